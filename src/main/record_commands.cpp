// The record commands New, Apply and Delete.
#include "controls/message_dlg.h"
#include "data/database_error.h"
#include "data/database_objects.h"
#include "data/sql_transaction.h"
#include "main/ellipsoid_sql.h"
#include "main/frm_set_ellipsoid.h"
#include "main/window_texts.h"
#include "rules/ellipsoid_rules.h"
#include "rules/str_to_float.h"
#include "rules/trim.h"

namespace {

void ShowWarning(const std::string& text) {
  MessageDlg(kWarningCaption, QString::fromStdString(text), mtConfirmation, MsgDlgSet({mbOK}), 0);
}

TNumberEntry ReadNumber(const QString& text) {
  TNumberEntry entry;
  entry.isNumber = TryStrToFloat(text.toStdString(), entry.value);
  return entry;
}

// Runs the insert or update statement with the five values of an entry. The
// numbers are rounded to doubles before anything runs.
void WriteEllipsoid(TSQLQuery& statement, const char* sql, const std::string& name,
                    const std::string& code, long double a, long double b, long double invF) {
  const double boundA = ToStatementDouble(a);
  const double boundB = ToStatementDouble(b);
  const double boundInvF = ToStatementDouble(invF);
  statement.Close();
  statement.SQL.Clear();
  statement.SQL.SetText(sql);
  statement.ParamByName("NAME").SetAsString(name);
  statement.ParamByName("CODE").SetAsString(code);
  statement.ParamByName("A").SetAsFloat(boundA);
  statement.ParamByName("B").SetAsFloat(boundB);
  statement.ParamByName("INV_F").SetAsFloat(boundInvF);
  statement.ExecSQL();
}

}  // namespace

void TfrmSetEllipsoid::cmdNewClick() {
  dbcboEllipsoidName->SetReadOnly(false);
  dbtxtSemiMajorAxis->SetReadOnly(false);
  dbtxtFlattening->SetReadOnly(false);
  dbtxtEllipsoidCode->SetReadOnly(false);
  dbcboEllipsoidName->SetText("");
  dbtxtSemiMajorAxis->SetText("");
  dbtxtFlattening->SetText("");
  dbtxtEllipsoidCode->SetText("");
  cmdApply->setEnabled(true);
  cmdNew->setEnabled(false);
  FocusAfterNew();
  DBNavigator1->BtnClick(nbInsert);
  FNewRecordState = true;
}

void TfrmSetEllipsoid::WarnRefused(TEllipsoidCheck refusal, const std::string& warning) {
  ShowWarning(warning);
  if (refusal == TEllipsoidCheck::SemiMajorAxisRefused) {
    dbtxtSemiMajorAxis->setFocus();
  } else {
    dbtxtFlattening->setFocus();
  }
}

// A full disk or an I/O error makes SQLite roll the whole transaction back:
// the entry then exists only on the screen, and Apply comes back so that the
// same entry can be applied once the fault is gone. A busy commit keeps the
// write in the open transaction, which the next command's commit carries, so
// Apply stays off.
void TfrmSetEllipsoid::CommitEntry() {
  try {
    FTrans->CommitRetaining();
  } catch (const EDatabaseError&) {
    if (!FTrans->Active()) {
      cmdApply->setEnabled(true);
      cmdNew->setEnabled(!FNewRecordState);
    }
    throw;
  }
}

void TfrmSetEllipsoid::cmdApplyClick() {
  const auto statement = FDatabase->NewStatement();
  const std::string name = Trim(dbcboEllipsoidName->Text().toStdString());
  const std::string code = Trim(dbtxtEllipsoidCode->Text().toStdString());
  if (name.empty() || code.empty()) return;
  const TNumberEntry a = ReadNumber(dbtxtSemiMajorAxis->Text());
  const TNumberEntry invF = ReadNumber(dbtxtFlattening->Text());

  if (FNewRecordState) {
    const TEllipsoidCheck check = CheckNewEllipsoid(a, invF);
    if (check != TEllipsoidCheck::Accepted) return WarnRefused(check, NewEntryRefusal(check));
    const long double b = DeriveSemiMinorAxis(a.value, invF.value);
    WriteEllipsoid(*statement, kInsertEllipsoid, name, code, a.value, b, invF.value);
    cmdApply->setEnabled(false);
    cmdNew->setEnabled(true);
    CommitEntry();
    FNewRecordState = false;
  } else {
    // An update has no bounds, but never writes a number that was not read.
    const TEllipsoidCheck check = CheckUpdatedEllipsoid(a, invF);
    if (check != TEllipsoidCheck::Accepted) return WarnRefused(check, UpdateRefusal(check));
    const long double b = DeriveSemiMinorAxis(a.value, invF.value);
    WriteEllipsoid(*statement, kUpdateEllipsoid, name, code, a.value, b, invF.value);
    // Nothing written, nothing to commit: the state stays so that the code
    // can be corrected and the entry applied again.
    if (statement->RowsAffected() == 0) {
      ShowWarning(NoEllipsoidWarning(code, "updated"));
      dbtxtEllipsoidCode->setFocus();
      return;
    }
    cmdApply->setEnabled(false);
    CommitEntry();
  }
  FocusAfterApply();
}

void TfrmSetEllipsoid::cmdDeleteClick() {
  const auto statement = FDatabase->NewStatement();
  const std::string code = dbtxtEllipsoidCode->Text().toStdString();
  if (MessageDlg(kDeleteCaption, kDeleteConfirmation, mtConfirmation, MsgDlgSet({mbOK, mbCancel}),
                 0) != mrOK)
    return;
  statement->Close();
  statement->SQL.SetText(kDeleteEllipsoid);
  statement->ParamByName("CODE").SetAsString(code);
  statement->ExecSQL();
  const bool deletedAny = statement->RowsAffected() > 0;
  // The pending changes of the browse record set are dropped, not written:
  // they hold rows Apply already wrote, stale B values and rows emptied by
  // New, and the reload below discards them anyway. Nothing between the
  // delete and its commit reads the boxes, so no text typed there can leave
  // the delete run but uncommitted. A closed record set has none to drop,
  // and the reload opens it.
  FSQL->CancelUpdates();
  FTrans->CommitRetaining();
  FSQL->Close();
  FSQL->SQL.Clear();
  FSQL->SQL.SetText(kSelectEllipsoids);
  FSQL->Open();
  FTrans->CommitRetaining();
  if (!deletedAny) ShowWarning(NoEllipsoidWarning(code, "deleted"));
}
