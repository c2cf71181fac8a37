/*
 * Turns the form's boxes into trimmed texts and parsed numbers. Both routes for a number box end
 * in ReadNumber, a stored double by way of its shortest text, so stored and typed digits go
 * through one conversion.
 */
#include "gui/window/shown_ellipsoid.h"

#include <cmath>
#include <optional>
#include <variant>

#include "gui/controls/db_edit.h"
#include "gui/window/frm_set_ellipsoid.h"
#include "lib/figures/shortest_number.h"
#include "lib/rules/str_to_float.h"
#include "lib/rules/trim.h"

TNumberEntry ReadNumber(const QString& text) {
  TNumberEntry entry;
  entry.isNumber = TryStrToFloat(text.toStdString(), entry.value);
  return entry;
}

TNumberEntry ReadStoredNumber(double value) {
  if (!std::isfinite(value)) return {};
  return ReadNumber(QString::fromStdString(ShortestBoxText(value)));
}

TNumberEntry ReadNumberBox(const TDBEdit& box) {
  if (const std::optional<TValue> shown = box.ShownFieldValue()) {
    // A shown value that holds no double, a null or an integer say, falls through to the box's
    // text.
    if (const double* value = std::get_if<double>(&*shown)) return ReadStoredNumber(*value);
  }
  return ReadNumber(box.Text());
}

TShownEllipsoid ReadShownEllipsoid(const TfrmSetEllipsoid& form) {
  return {Trim(form.dbcboEllipsoidName->Text().toStdString()),
          Trim(form.dbtxtEllipsoidCode->Text().toStdString()),
          ReadNumberBox(*form.dbtxtSemiMajorAxis), ReadNumberBox(*form.dbtxtFlattening)};
}
