// The window's life: creation, close and destruction.
#include "main/frm_set_ellipsoid.h"

#include "data/data_source.h"
#include "data/sql_query.h"
#include "data/sql_transaction.h"
#include "data/sqlite3_connection.h"
#include "main/database_location.h"
#include "main/ellipsoid_sql.h"

TfrmSetEllipsoid* frmSetEllipsoid = nullptr;

TfrmSetEllipsoid::TfrmSetEllipsoid(QWidget* parent) : TForm(parent) {
  setupUi(this);
  // setupUi has to run first: it creates the labels resized here and the controls used below.
  for (QLabel* label : findChildren<QLabel*>()) label->adjustSize();
  LoadLayoutBindings({
      .notify = {{"FormCreate", [this] { FormCreate(); }},
                 {"FormDestroy", [this] { FormDestroy(); }},
                 {"cmdOKClick", [this] { cmdOKClick(); }},
                 {"cmdCancelClick", [this] { cmdCancelClick(); }},
                 {"cmdNewClick", [this] { cmdNewClick(); }},
                 {"cmdApplyClick", [this] { cmdApplyClick(); }},
                 {"cmdDeleteClick", [this] { cmdDeleteClick(); }}},
      .close = {{"FormClose", [this](TCloseAction& action) { FormClose(action); }}},
  });
  dbcboEllipsoidName->setFocus();
}

TfrmSetEllipsoid::~TfrmSetEllipsoid() {
  // FormDestroy is also bound to a layout event and may have run already. It nulls each pointer it
  // deletes, and deleting a null pointer does nothing.
  FormDestroy();
}

// Ties the objects together before anything is opened: connection and transaction to each other,
// the query to both. Then the connection is opened, the transaction started and the query run, in
// that order, since each needs the one before. The controls reach the rows through the data
// source.
void TfrmSetEllipsoid::FormCreate() {
  FDatabaseFile = DatabaseFilePath();
  FDBCon = new TSQLite3Connection();
  FTrans = new TSQLTransaction();
  FSQL = new TSQLQuery();
  FDataSource = new TDataSource();
  FDBCon->DatabaseName = FDatabaseFile;
  FDBCon->SetTransaction(FTrans);
  FTrans->SetDatabase(FDBCon);
  FSQL->SetDatabase(FDBCon);
  FSQL->SetTransaction(FTrans);
  FDBCon->SetConnected(true);
  FTrans->SetActive(true);
  FDataSource->SetDataSet(FSQL);
  FDataSource->AutoEdit = true;
  FSQL->Close();
  FSQL->SQL.Clear();
  FSQL->SQL.SetText(kSelectEllipsoids);
  FSQL->Open();

  dbcboEllipsoidName->SetDataSource(FDataSource);
  dbcboEllipsoidName->setDataField("NAME");
  dbtxtEllipsoidCode->SetDataSource(FDataSource);
  dbtxtEllipsoidCode->setDataField("CODE");
  dbtxtSemiMajorAxis->SetDataSource(FDataSource);
  dbtxtSemiMajorAxis->setDataField("A");
  dbtxtFlattening->SetDataSource(FDataSource);
  dbtxtFlattening->setDataField("INV_F");
  DBNavigator1->SetDataSource(FDataSource);

  // While this is false, Apply updates the row with the entered code; cmdNewClick sets it, and
  // Apply then inserts.
  FNewRecordState = false;
}

void TfrmSetEllipsoid::FormClose(TCloseAction& /*action: caFree stands*/) {
  FTrans->EndTransaction();
  FSQL->Close();
  FDBCon->Close();
}

// The connection goes last, because the transaction and the query were given a pointer to it in
// FormCreate.
void TfrmSetEllipsoid::FormDestroy() {
  delete FTrans;
  FTrans = nullptr;
  delete FSQL;
  FSQL = nullptr;
  delete FDataSource;
  FDataSource = nullptr;
  delete FDBCon;
  FDBCon = nullptr;
}

void TfrmSetEllipsoid::cmdOKClick() {
  FSQL->Close();
  FDBCon->Close();
  FTrans->EndTransaction();
  close();
}

// Leaves the transaction, the query and the connection as they are: ending them is the work of
// FormClose.
void TfrmSetEllipsoid::cmdCancelClick() {
  close();
}
