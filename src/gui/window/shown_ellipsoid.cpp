#include "gui/window/shown_ellipsoid.h"

#include "gui/window/frm_set_ellipsoid.h"
#include "lib/rules/str_to_float.h"
#include "lib/rules/trim.h"

TNumberEntry ReadNumber(const QString& text) {
  TNumberEntry entry;
  entry.isNumber = TryStrToFloat(text.toStdString(), entry.value);
  return entry;
}

TShownEllipsoid ReadShownEllipsoid(const TfrmSetEllipsoid& form) {
  return {Trim(form.dbcboEllipsoidName->Text().toStdString()),
          Trim(form.dbtxtEllipsoidCode->Text().toStdString()),
          ReadNumber(form.dbtxtSemiMajorAxis->Text()), ReadNumber(form.dbtxtFlattening->Text())};
}
