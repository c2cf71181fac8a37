/*
 * Turns an ellipsoid chosen from PROJ's list into a pending New entry. The list is read first,
 * then the codes in it are looked up in the database for the dialog, and only an accepted choice
 * touches the main window's boxes.
 */
#include "gui/window/new_from_epsg.h"

#include <QLineEdit>

#include "gui/controls/message_dlg.h"
#include "gui/window/ellipsoid_search.h"
#include "gui/window/epsg_dialog.h"
#include "gui/window/frm_set_ellipsoid.h"
#include "gui/window/typed_entry.h"
#include "lib/data/sql_query.h"
#include "lib/data/sql_transaction.h"
#include "lib/data/sqlite3_connection.h"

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

  std::vector<std::string> codes;
  for (const TEpsgEllipsoid& ellipsoid : list.ellipsoids) codes.push_back(ellipsoid.code);
  TEpsgDialog dialog(&form, list, NamesOfCodes(*form.Connection(), *form.Transaction(), codes));
  if (dialog.exec() != QDialog::Accepted) return;
  const TEpsgEllipsoid& taken = *dialog.Taken();
  if (!form.NewRecordState()) {
    // The click runs the New command, which empties the four boxes, so it has to come before they
    // are filled. It returns no result; NewRecordState() tells whether it worked.
    form.cmdNew->click();
    if (!form.NewRecordState()) return;  // New could not start: it said why
  }
  TypeOver(form.dbcboEllipsoidName->lineEdit(), taken.name);
  TypeOver(form.dbtxtEllipsoidCode, taken.code);
  TypeExactNumbers(form, taken.semiMajorAxis, *InverseFlatteningTaken(taken));
}
