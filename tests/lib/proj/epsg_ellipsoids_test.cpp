// The EPSG ellipsoids through the editor's run-time loader, against PROJ's
// database file read directly with SQLite.
#include "lib/proj/epsg_ellipsoids.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/figures/ellipsoid_figures.h"
#include "lib/proj/proj_library.h"
#include "support/temp_dir.h"

namespace {

struct TExpected {
  std::string name;
  double a = 0;       // metres
  double second = 0;  // 1/f, or b in metres when bGiven
  bool bGiven = false;
  std::vector<std::string> aliases;
};

// The database's own rows: every EPSG ellipsoid not deprecated, lengths
// converted to metres with its unit's factor, and its aliases.
std::map<std::string, TExpected> EllipsoidsInTheDatabase(const std::string& path) {
  sqlite3* database = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::map<std::string, TExpected> expected;
  const auto run = [&](const char* sql, auto&& row) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(database, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
    sqlite3_finalize(statement);
  };
  const auto text = [](sqlite3_stmt* statement, int column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
  };
  run("SELECT e.code, e.name, e.semi_major_axis * u.conv_factor, e.inv_flattening,"
      " e.semi_minor_axis * u.conv_factor FROM ellipsoid e JOIN unit_of_measure u"
      " ON u.auth_name = e.uom_auth_name AND u.code = e.uom_code"
      " WHERE e.auth_name = 'EPSG' AND e.deprecated = 0",
      [&](sqlite3_stmt* statement) {
        TExpected& entry = expected[text(statement, 0)];
        entry.name = text(statement, 1);
        entry.a = sqlite3_column_double(statement, 2);
        entry.bGiven = sqlite3_column_type(statement, 3) == SQLITE_NULL;
        entry.second = sqlite3_column_double(statement, entry.bGiven ? 4 : 3);
      });
  run("SELECT code, alt_name FROM alias_name WHERE table_name = 'ellipsoid'"
      " AND auth_name = 'EPSG' ORDER BY rowid",
      [&](sqlite3_stmt* statement) {
        const auto found = expected.find(text(statement, 0));
        if (found != expected.end()) found->second.aliases.push_back(text(statement, 1));
      });
  sqlite3_close(database);
  return expected;
}

}  // namespace

// Every ellipsoid, each with the database's name, numbers to the last bit
// and aliases; by code in numeric order.
TEST(EpsgEllipsoids, ListsEveryEllipsoidOfTheDatabaseExactly) {
  ReloadProjLibraryForTesting(kProjSoname);
  const TEpsgList list = ListEpsgEllipsoids();
  ASSERT_EQ(list.status, TEpsgListStatus::Listed);
  EXPECT_EQ(list.datasetVersion,
            ProjLibrary().context_get_database_metadata(ProjLibrary().Context(), "EPSG.VERSION"));
  EXPECT_TRUE(list.datasetVersion.starts_with("v"));
  const std::map<std::string, TExpected> expected =
      EllipsoidsInTheDatabase(ProjLibrary().context_get_database_path(ProjLibrary().Context()));
  ASSERT_FALSE(expected.empty());

  std::vector<std::string> listed;
  for (const TEpsgEllipsoid& ellipsoid : list.ellipsoids) {
    listed.push_back(ellipsoid.code);
    const auto found = expected.find(ellipsoid.code);
    ASSERT_NE(found, expected.end()) << ellipsoid.code;
    const TExpected& e = found->second;
    EXPECT_EQ(ellipsoid.name, e.name);
    EXPECT_EQ(ellipsoid.semiMajorAxis, e.a) << e.name;
    EXPECT_EQ(ellipsoid.aliases, e.aliases) << e.name;
    // PROJ gives a sphere (b = a in the file) as one of 1/f = 0.
    const bool sphere = e.bGiven && e.a == e.second;
    EXPECT_EQ(ellipsoid.IsSphere(), sphere) << e.name;
    EXPECT_EQ(ellipsoid.semiMinorAxisGiven, e.bGiven && !sphere) << e.name;
    if (sphere) {
      EXPECT_EQ(ellipsoid.inverseFlattening, 0) << e.name;
    } else {
      EXPECT_EQ(e.bGiven ? ellipsoid.semiMinorAxis : ellipsoid.inverseFlattening, e.second)
          << e.name;
    }
  }
  EXPECT_EQ(listed.size(), expected.size());
  // Given a and b, PROJ's own 1/f is the one the editor derives (a / (a - b)
  // rounded once): the entry takes PROJ's double either way.
  for (const TEpsgEllipsoid& ellipsoid : list.ellipsoids) {
    if (!ellipsoid.semiMinorAxisGiven) continue;
    EXPECT_EQ(InverseFlatteningFromAxes(ellipsoid.semiMajorAxis, ellipsoid.semiMinorAxis),
              ellipsoid.inverseFlattening)
        << ellipsoid.name;
  }
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), [](const auto& l, const auto& r) {
    return std::stoi(l) < std::stoi(r);
  }));
  // The ones the dialog is shown with.
  const auto byCode = [&](const std::string& code) {
    return *std::find_if(list.ellipsoids.begin(), list.ellipsoids.end(),
                         [&](const TEpsgEllipsoid& e) { return e.code == code; });
  };
  EXPECT_EQ(byCode("7019").name, "GRS 1980");
  EXPECT_EQ(byCode("7019").inverseFlattening, 298.257222101);
  EXPECT_EQ(byCode("7024").aliases, std::vector<std::string>{"Krasovsky_1940"});
  EXPECT_TRUE(byCode("7048").IsSphere());
  EXPECT_EQ(byCode("7007").semiMajorAxis, 20926348 * 0.3047972654);  // Clarke's foot
}

TEST(EpsgEllipsoids, WithoutProjNothingIsListed) {
  ReloadProjLibraryForTesting("libproj-not-installed.so.25");
  const TEpsgList list = ListEpsgEllipsoids();
  EXPECT_EQ(list.status, TEpsgListStatus::ProjMissing);
  EXPECT_TRUE(list.ellipsoids.empty());
  ReloadProjLibraryForTesting(kProjSoname);
  EXPECT_EQ(ListEpsgEllipsoids().status, TEpsgListStatus::Listed);
}

// PROJ without its database (its data folder pointed at an empty one).
TEST(EpsgEllipsoids, WithoutProjsDatabaseNothingIsListed) {
  const char* empty = "/nonexistent-proj-data";
  setenv("PROJ_DATA", empty, 1);
  ReloadProjLibraryForTesting(kProjSoname);
  const TEpsgList list = ListEpsgEllipsoids();
  EXPECT_EQ(list.status, TEpsgListStatus::NoDatabase);
  EXPECT_TRUE(list.ellipsoids.empty());
  unsetenv("PROJ_DATA");
  ReloadProjLibraryForTesting(kProjSoname);
  EXPECT_EQ(ListEpsgEllipsoids().status, TEpsgListStatus::Listed);
}

// Another program holding an exclusive lock on PROJ's database (a copy in a
// folder of the test's own): the aliases are still listed.
TEST(EpsgEllipsoids, AnExclusiveLockOnProjsDatabaseKeepsTheAliases) {
  TempDir data;
  const std::string folder = data.File("proj data");
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(ProjLibrary().context_get_database_path(ProjLibrary().Context()),
                             folder + "/proj.db");
  setenv("PROJ_DATA", folder.c_str(), 1);
  ReloadProjLibraryForTesting(kProjSoname);
  ASSERT_EQ(std::string(ProjLibrary().context_get_database_path(ProjLibrary().Context())),
            folder + "/proj.db");
  ASSERT_EQ(ListEpsgEllipsoids().status, TEpsgListStatus::Listed);  // PROJ has read its schema

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder + "/proj.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The lock is in force: a reader of its own is refused.
  sqlite3* reader = nullptr;
  sqlite3_open_v2((folder + "/proj.db").c_str(), &reader, SQLITE_OPEN_READONLY, nullptr);
  EXPECT_EQ(sqlite3_exec(reader, "SELECT COUNT(*) FROM alias_name", nullptr, nullptr, nullptr),
            SQLITE_BUSY);
  sqlite3_close(reader);

  const TEpsgList list = ListEpsgEllipsoids();
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  unsetenv("PROJ_DATA");
  ReloadProjLibraryForTesting(kProjSoname);

  ASSERT_EQ(list.status, TEpsgListStatus::Listed);
  const auto krassowsky = std::find_if(list.ellipsoids.begin(), list.ellipsoids.end(),
                                       [](const TEpsgEllipsoid& e) { return e.code == "7024"; });
  ASSERT_NE(krassowsky, list.ellipsoids.end());
  EXPECT_EQ(krassowsky->aliases, std::vector<std::string>{"Krasovsky_1940"});
}
