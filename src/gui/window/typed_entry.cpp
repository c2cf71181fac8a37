/*
 * Enters text into the boxes through the line edit's own selection and insertion, then passes the
 * two numbers on to the row.
 */
#include "gui/window/typed_entry.h"

#include <QLineEdit>

#include "gui/window/frm_set_ellipsoid.h"
#include "lib/data/data_source.h"
#include "lib/figures/shortest_number.h"

void TypeOver(QLineEdit* box, const std::string& text) {
  // insert() replaces the selection, so nothing of the old text stays.
  box->selectAll();
  box->insert(QString::fromStdString(text));
}

void TypeExactNumbers(TfrmSetEllipsoid& form, double semiMajorAxis, double inverseFlattening) {
  const QString a = QString::fromStdString(ShortestBoxText(semiMajorAxis));
  const QString invF = QString::fromStdString(ShortestBoxText(inverseFlattening));
  TypeOver(form.dbtxtSemiMajorAxis, a.toStdString());
  TypeOver(form.dbtxtFlattening, invF.toStdString());
  if (TDataSource* source = form.DataSource()) source->Notify(TDataEvent::UpdateRecord, nullptr);
  // Has to follow UpdateRecord: writing a field can re-show it in its 15-digit form, which would
  // replace these texts.
  form.dbtxtSemiMajorAxis->ShowWritten(a);
  form.dbtxtFlattening->ShowWritten(invF);
}
