// The window's life: creation, close and destruction.
#include "gui/window/frm_set_ellipsoid.h"

#include "gui/window/ellipsoid_sql.h"
#include "gui/window/lookup_keys.h"
#include "lib/data/database_objects.h"
#include "lib/location/database_location.h"

TfrmSetEllipsoid* frmSetEllipsoid = nullptr;

TfrmSetEllipsoid::TfrmSetEllipsoid(QWidget* parent) : TForm(parent) {
  setupUi(this);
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
  new TLookupKeys(*this);  // Go to, Details, Copy as WKT, Paste: owned by the window
  dbcboEllipsoidName->setFocus();
}

TfrmSetEllipsoid::~TfrmSetEllipsoid() {
  FormDestroy();
}

void TfrmSetEllipsoid::FormCreate() {
  FDatabase = std::make_unique<TDatabaseObjects>();
  FDBCon = &FDatabase->connection;
  FTrans = &FDatabase->transaction;
  FSQL = &FDatabase->query;
  FDataSource = &FDatabase->source;
  // A settings file that cannot be used stops creation here: the objects
  // exist, unconnected, and no database is opened in place of the one
  // configured.
  FDatabaseFile = DatabaseFilePath();
  FDatabase->Open(FDatabaseFile, kSelectEllipsoids);

  dbcboEllipsoidName->SetDataSource(FDataSource);
  dbcboEllipsoidName->setDataField("NAME");
  dbtxtEllipsoidCode->SetDataSource(FDataSource);
  dbtxtEllipsoidCode->setDataField("CODE");
  dbtxtSemiMajorAxis->SetDataSource(FDataSource);
  dbtxtSemiMajorAxis->setDataField("A");
  dbtxtFlattening->SetDataSource(FDataSource);
  dbtxtFlattening->setDataField("INV_F");
  DBNavigator1->SetDataSource(FDataSource);

  FNewRecordState = false;
}

void TfrmSetEllipsoid::FormClose(TCloseAction& /*action: caFree stands*/) {
  FTrans->EndTransaction();
  FSQL->Close();
  FDBCon->Close();
}

void TfrmSetEllipsoid::FormDestroy() {
  FDBCon = nullptr;
  FTrans = nullptr;
  FSQL = nullptr;
  FDataSource = nullptr;
  FDatabase.reset();  // the transaction, the record set, the data source, the connection
}

void TfrmSetEllipsoid::cmdOKClick() {
  FSQL->Close();
  FDBCon->Close();
  FTrans->EndTransaction();
  close();
}

void TfrmSetEllipsoid::cmdCancelClick() {
  close();
}
