// The one setting: the directory of datums.s3db.
#include <gtest/gtest.h>

#include "main/database_location.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/temp_dir.h"

TEST(DatabaseLocation, DefaultsToTheXdgDataDirectory) {
  EditorSession session;
  // getenv must find XDG_DATA_HOME here, because a std::string cannot be built from a null
  // pointer.
  EXPECT_EQ(DatabaseFilePath(),
            std::string(getenv("XDG_DATA_HOME")) + "/ellipsoid-editor/datums.s3db");
}

TEST(DatabaseLocation, TheConfiguredDirectoryIsOpened) {
  TempDir elsewhere;
  // Constructed after the directory, the session is destroyed before it, so the configured
  // directory exists for as long as the session does.
  EditorSession session(elsewhere.Path());
  session.CreateSampleDatabase();
  TfrmSetEllipsoid* form = session.Start();
  EXPECT_EQ(form->DatabaseFile(), elsewhere.File("datums.s3db"));
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");
}
