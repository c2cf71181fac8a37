#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "gui/controls/form.h"
#include "lib/rules/ellipsoid_rules.h"
#include "ui_frm_set_ellipsoid.h"

class TDataSource;
class TDatabaseObjects;
class TSQLQuery;
class TSQLTransaction;
class TSQLite3Connection;

// The ellipsoid window: one row of ELLIPSOIDS at a time in four bound
// controls, a navigator over the browse record set, and the commands New,
// Apply, Delete, OK and Cancel.
//
// One transaction is open from creation to close; every write is committed at
// once with CommitRetaining, and closing rolls back whatever is uncommitted.
// The commands write through short-lived statement objects of their own; the
// browse record set shows what it loaded until Delete reloads it.
class TfrmSetEllipsoid : public TForm, public Ui::TfrmSetEllipsoid {
  Q_OBJECT

 public:
  explicit TfrmSetEllipsoid(QWidget* parent = nullptr);
  ~TfrmSetEllipsoid() override;

  // Handlers, bound by name from the layout.
  void FormCreate();
  void FormClose(TCloseAction& action);
  void FormDestroy();
  void cmdOKClick();
  void cmdCancelClick();
  void cmdNewClick();
  void cmdApplyClick();
  void cmdDeleteClick();

  // Read access for inspection.
  TSQLite3Connection* Connection() const { return FDBCon; }
  TSQLTransaction* Transaction() const { return FTrans; }
  TSQLQuery* BrowseRecordSet() const { return FSQL; }
  TDataSource* DataSource() const { return FDataSource; }
  const std::string& DatabaseFile() const { return FDatabaseFile; }
  bool NewRecordState() const { return FNewRecordState; }

 private:
  // Where the keyboard focus goes once New and Apply have disabled
  // themselves (Qt would pass it on along the tab chain). Never to a command
  // a second key press would run by mistake, nor to a selected text the next
  // key would replace.
  void FocusAfterNew();
  void FocusAfterApply();
  // Shows the warning of a refused entry, then moves the focus to its box.
  void WarnRefused(TEllipsoidCheck refusal, const std::string& warning);
  // Runs `write` (one command's statement) and commits it, or rolls it back
  // when `write` returns false (it changed nothing). When any step up to the
  // commit fails, rolls the write back, begins the next transaction
  // and throws the error with `notSavedNote` after SQLite's text. Returns the
  // error that followed a successful commit (ECommittedError), else null:
  // the caller settles the window as after success, then raises it.
  std::exception_ptr WriteAndCommit(const std::function<bool()>& write,
                                    const std::string& notSavedNote);
  // "ROLLBACK" and "BEGIN", dropping their errors: what a failed command left
  // in the transaction goes, and the next command finds one open.
  void RollBackCommand();

  // The owner of the four database objects; the F pointers name its members
  // while it exists and are null otherwise.
  std::unique_ptr<TDatabaseObjects> FDatabase;
  TSQLite3Connection* FDBCon = nullptr;
  TSQLTransaction* FTrans = nullptr;
  TSQLQuery* FSQL = nullptr;
  TDataSource* FDataSource = nullptr;
  std::string FDatabaseFile;
  bool FNewRecordState = false;
};

extern TfrmSetEllipsoid* frmSetEllipsoid;
