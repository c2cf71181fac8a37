#include "gui/window/new_from_epsg.h"

#include <QLineEdit>

#include "gui/controls/message_dlg.h"
#include "gui/window/ellipsoid_search.h"
#include "gui/window/epsg_dialog.h"
#include "gui/window/frm_set_ellipsoid.h"
#include "lib/data/data_source.h"
#include "lib/data/sql_query.h"
#include "lib/figures/shortest_number.h"

namespace {

// Replaces the box's text as a person pasting over all of it would: the box
// asks for edit state and flags the text as unsaved.
void TypeOver(QLineEdit* box, const std::string& text) {
  box->selectAll();
  box->insert(QString::fromStdString(text));
}

}  // namespace

void NewFromEpsg(TfrmSetEllipsoid& form) {
  TSQLQuery* records = form.BrowseRecordSet();
  if (records == nullptr || !records->Active()) return;
  const TEpsgList list = ListEpsgEllipsoids();
  if (list.status != TEpsgListStatus::Listed) {
    MessageDlg(kEpsgCaption,
               list.status == TEpsgListStatus::ProjMissing ? kEpsgProjMissing : kEpsgNoDatabase,
               mtInformation, MsgDlgSet({mbOK}), 0);
    return;
  }

  TEpsgDialog dialog(&form, list, NamesByCode(*records));
  if (dialog.exec() != QDialog::Accepted) return;
  const TEpsgEllipsoid& taken = *dialog.Taken();
  if (!form.NewRecordState()) {
    form.cmdNew->click();
    if (!form.NewRecordState()) return;  // New could not start: it said why
  }
  TypeOver(form.dbcboEllipsoidName->lineEdit(), taken.name);
  TypeOver(form.dbtxtEllipsoidCode, taken.code);
  TypeOver(form.dbtxtSemiMajorAxis, ShortestBoxText(taken.semiMajorAxis));
  TypeOver(form.dbtxtFlattening, ShortestBoxText(*InverseFlatteningTaken(taken)));
  // Written into the row as when the boxes are left, so that moving into a
  // box later shows the values rather than dropping them.
  if (TDataSource* source = form.DataSource()) source->Notify(TDataEvent::UpdateRecord, nullptr);
}
