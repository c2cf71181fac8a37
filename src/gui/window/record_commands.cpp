// The record commands New, Apply and Delete.
#include <exception>
#include <functional>

#include "gui/controls/message_dlg.h"
#include "gui/window/ellipsoid_sql.h"
#include "gui/window/frm_set_ellipsoid.h"
#include "gui/window/rows_with_code.h"
#include "gui/window/shown_ellipsoid.h"
#include "gui/window/window_texts.h"
#include "lib/data/database_error.h"
#include "lib/data/database_objects.h"
#include "lib/data/sql_transaction.h"
#include "lib/rules/ellipsoid_rules.h"
#include "lib/rules/str_to_float.h"
#include "lib/rules/trim.h"

namespace {

void ShowWarning(const std::string& text) {
  MessageDlg(kWarningCaption, QString::fromStdString(text), mtConfirmation, MsgDlgSet({mbOK}), 0);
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

// Asked after an update or delete by `code` changed several rows and before
// it is committed: a code shared by several rows makes one command act on all
// of them, which one row shown never announces. The write is rolled back
// first, so that the question lists the rows as the file holds them, not as
// the write left them. The write lock is taken again before they are read
// and held while the user answers, so no other program can change the rows
// between the list and the write done again after Yes: the write meets the
// rows listed and no others. (A write that meets a stale snapshot is run
// again on a fresh one, so a read alone would not hold them.) When none or
// one row has the code by then, nothing is asked. No is the default answer.
bool ConfirmSharedCode(TSQLTransaction& transaction, TSQLQuery& statement, const std::string& code,
                       const char* command) {
  transaction.RollbackRetaining();
  statement.Close();
  statement.SQL.Clear();
  statement.SQL.SetText(kTakeWriteLock);
  statement.ExecSQL();
  const TRowsWithCode listed = ReadRowsWithCode(statement, code);
  if (listed.count <= 1) return true;
  return MessageDlg(
             kWarningCaption,
             QString::fromStdString(SharedCodeQuestion(code, listed.count, listed.first, command)),
             mtConfirmation, MsgDlgSet({mbYes, mbNo}), 0, mbNo) == mrYes;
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

// Invariant between commands: the transaction holds nothing uncommitted.
// Apply and Delete commit their write before they end, or roll it back when
// any step up to that commit fails and say so. No change waits out of sight
// for a later commit, no refused commit keeps its lock, and no later fault
// can take an earlier change down with it.
std::exception_ptr TfrmSetEllipsoid::WriteAndCommit(const std::function<bool()>& write,
                                                    const std::string& notSavedNote) {
  try {
    if (write()) {
      FTrans->CommitRetaining();
    } else {
      FTrans->RollbackRetaining();
    }
  } catch (const ECommittedError&) {
    return std::current_exception();  // the next statement begins again when needed
  } catch (const EDatabaseError& error) {
    RollBackCommand();
    std::string message = error.what();
    if (!message.empty() && message.back() != '.') message += '.';
    throw EDatabaseError(message + "\n\n" + notSavedNote);
  }
  return nullptr;
}

void TfrmSetEllipsoid::RollBackCommand() {
  try {
    FTrans->RollbackRetaining();
  } catch (const EDatabaseError&) {
    // The command's own error is the one to report; the next statement
    // begins the transaction again.
  }
}

void TfrmSetEllipsoid::cmdApplyClick() {
  const auto statement = FDatabase->NewStatement();
  const std::string name = Trim(dbcboEllipsoidName->Text().toStdString());
  const std::string code = Trim(dbtxtEllipsoidCode->Text().toStdString());
  if (name.empty() || code.empty()) return;
  const TNumberEntry a = ReadNumberBox(*dbtxtSemiMajorAxis);
  const TNumberEntry invF = ReadNumberBox(*dbtxtFlattening);

  if (FNewRecordState) {
    const TEllipsoidCheck check = CheckNewEllipsoid(a, invF);
    if (check != TEllipsoidCheck::Accepted) return WarnRefused(check, NewEntryRefusal(check));
    const long double b = DeriveSemiMinorAxis(a.value, invF.value);
    const std::exception_ptr afterCommit = WriteAndCommit(
        [&] {
          WriteEllipsoid(*statement, kInsertEllipsoid, name, code, a.value, b, invF.value);
          return true;
        },
        NotSavedNote(code, true));
    cmdApply->setEnabled(false);
    cmdNew->setEnabled(true);
    FNewRecordState = false;
    FocusAfterApply();
    if (afterCommit) std::rethrow_exception(afterCommit);
  } else {
    // An update has no bounds, but never writes a number that was not read.
    const TEllipsoidCheck check = CheckUpdatedEllipsoid(a, invF);
    if (check != TEllipsoidCheck::Accepted) return WarnRefused(check, UpdateRefusal(check));
    const long double b = DeriveSemiMinorAxis(a.value, invF.value);
    // An update that matched no row changed nothing, but it took the write
    // lock: it is rolled back, which gives the lock back without waiting for
    // other programs' reads as a commit would.
    // Several rows with the code are all updated only when the user says so;
    // otherwise the update is rolled back like a refused one and Apply stays on.
    bool declined = false;
    const std::exception_ptr afterCommit = WriteAndCommit(
        [&] {
          WriteEllipsoid(*statement, kUpdateEllipsoid, name, code, a.value, b, invF.value);
          if (statement->RowsAffected() > 1) {
            declined = !ConfirmSharedCode(*FTrans, *statement, code, "Apply");
            if (declined) return false;
            WriteEllipsoid(*statement, kUpdateEllipsoid, name, code, a.value, b, invF.value);
          }
          return statement->RowsAffected() > 0;
        },
        NotSavedNote(code, false));
    if (declined) return;
    if (statement->RowsAffected() == 0) {
      // Apply stays on, so that the code can be corrected and the entry
      // applied again.
      ShowWarning(NoEllipsoidWarning(code, "updated"));
      dbtxtEllipsoidCode->setFocus();
    } else {
      cmdApply->setEnabled(false);
      FocusAfterApply();
    }
    if (afterCommit) std::rethrow_exception(afterCommit);
  }
}

void TfrmSetEllipsoid::cmdDeleteClick() {
  const auto statement = FDatabase->NewStatement();
  const std::string code = dbtxtEllipsoidCode->Text().toStdString();
  if (MessageDlg(kDeleteCaption, kDeleteConfirmation, mtConfirmation, MsgDlgSet({mbOK, mbCancel}),
                 0) != mrOK)
    return;
  // An error after the commit point is raised once the table is reloaded:
  // the deletion is in the file, and the reload begins the transaction again.
  // The confirmation speaks of one ellipsoid: when the code is shared, the
  // rows it removed are named and the deletion waits for a second answer.
  bool declined = false;
  const std::exception_ptr afterCommit = WriteAndCommit(
      [&] {
        const auto remove = [&] {
          statement->Close();
          statement->SQL.Clear();
          statement->SQL.SetText(kDeleteEllipsoid);
          statement->ParamByName("CODE").SetAsString(code);
          statement->ExecSQL();
        };
        remove();
        if (statement->RowsAffected() > 1) {
          declined = !ConfirmSharedCode(*FTrans, *statement, code, "Delete");
          if (declined) return false;
          remove();
        }
        // Committed even when no row had the code, as the reload follows.
        return true;
      },
      NotDeletedNote(code));
  // Declined, nothing was deleted: the window stays as it was, as after a
  // refused delete.
  if (declined) return;
  const bool deletedAny = statement->RowsAffected() > 0;
  // Only now that the deletion is in the file are the boxes given up: a
  // refused delete leaves what the user typed, and a pending New entry, for
  // the retry to act on. The pending changes of the browse record set are
  // dropped, not written: they hold rows Apply already wrote, stale B values
  // and rows emptied by New, and the reload below discards them anyway. A
  // closed record set has none to drop, and the reload opens it.
  FSQL->CancelUpdates();
  try {
    FSQL->Close();
    FSQL->SQL.Clear();
    FSQL->SQL.SetText(kSelectEllipsoids);
    FSQL->Open();
    FTrans->CommitRetaining();
  } catch (const EDatabaseError&) {
    // The deletion is committed; only the reload failed. A closed record set
    // would leave every row out of reach until the next Delete, so it is
    // opened once more; its own failure adds nothing to the first error.
    RollBackCommand();
    try {
      FSQL->Open();
    } catch (const EDatabaseError&) {
    }
    throw;
  }
  if (afterCommit) std::rethrow_exception(afterCommit);
  if (!deletedAny) ShowWarning(NoEllipsoidWarning(code, "deleted"));
}
