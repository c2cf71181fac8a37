// The layers of src/ as the includes show them. A folder's place says what it
// is, and every include is written from src/:
//
//   programs/<name>   each executable's thin entry; may include gui/app and
//                     the libraries, never another program
//   gui/app           the editor's application object
//   gui/window        the window and its dialogs
//   gui/controls      the data-aware controls and the message dialog on Qt
//   lib/<name>        the libraries; they include only libraries below them,
//                     never gui/ or programs/
//
// Within lib/: binding -> data, rules; figures -> rules; data -> row_identity;
// rules, proj, location, cli, row_identity, plain_sqlite and memory stand alone;
// user_database is the companion programs' one owner of the user's database
// file (on plain_sqlite, safety_copies and row_identity); safety_copies, check, restore,
// open, launch, export and import are the companion programs' own logic
// (export reads rows as the checker does; check loads PROJ through lib/proj). Benchmarks and fuzz
// targets are built from production code only, never from the tests' support
// code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = ELLIPSOID_SOURCE_ROOT;

const std::set<std::string> kGroups = {"programs", "gui", "lib"};

// Folder (group/name) -> the folders its files may include from, besides
// itself.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"gui/app", {"gui/window", "gui/controls", "lib/binding", "lib/data", "lib/rules"}},
    {"gui/window",
     {"gui/controls", "lib/binding", "lib/data", "lib/rules", "lib/figures", "lib/proj",
      "lib/location", "lib/safety_copies", "lib/check"}},
    {"gui/controls", {"lib/binding", "lib/data", "lib/rules"}},
    {"lib/binding", {"lib/data", "lib/rules"}},
    {"lib/data", {"lib/row_identity"}},
    {"lib/row_identity", {}},
    {"lib/rules", {}},
    {"lib/figures", {"lib/rules"}},
    {"lib/proj", {}},
    {"lib/location", {}},
    {"lib/cli", {}},
    {"lib/plain_sqlite", {}},
    {"lib/memory", {}},
    {"lib/safety_copies", {"lib/plain_sqlite", "lib/location"}},
    {"lib/user_database", {"lib/plain_sqlite", "lib/safety_copies", "lib/row_identity"}},
    {"lib/restore", {"lib/user_database", "lib/safety_copies", "lib/plain_sqlite", "lib/location"}},
    {"lib/check",
     {"lib/cli", "lib/user_database", "lib/plain_sqlite", "lib/rules", "lib/figures", "lib/proj",
      "lib/location", "lib/safety_copies", "lib/memory"}},
    {"lib/open", {"lib/location"}},
    {"lib/export",
     {"lib/check", "lib/cli", "lib/figures", "lib/rules", "lib/user_database", "lib/plain_sqlite",
      "lib/location"}},
    {"lib/import",
     {"lib/check", "lib/cli", "lib/rules", "lib/user_database", "lib/plain_sqlite",
      "lib/safety_copies", "lib/location", "lib/memory"}},
    {"lib/launch", {"lib/safety_copies", "lib/location"}},
    {"programs/editor", {"gui/app"}},
    {"programs/launcher", {"lib/launch"}},
    {"programs/database_path", {"lib/location"}},
    {"programs/backup", {"lib/cli", "lib/user_database", "lib/safety_copies"}},
    {"programs/restore", {"lib/cli", "lib/restore", "lib/safety_copies", "lib/location"}},
    {"programs/check", {"lib/cli", "lib/check", "lib/location", "lib/safety_copies"}},
    {"programs/open", {"lib/cli", "lib/open", "lib/location"}},
    {"programs/export", {"lib/cli", "lib/export", "lib/location"}},
    {"programs/import",
     {"lib/cli", "lib/import", "lib/figures", "lib/location", "lib/plain_sqlite"}},
};

bool IsSource(const fs::path& file) {
  const std::string ext = file.extension().string();
  return ext == ".h" || ext == ".cpp";
}

// A layout includes the headers of the widgets it places.
bool IsLayout(const fs::path& file) {
  return file.extension() == ".ui";
}

// The first two components of `path`, relative to src/: "gui/window".
std::string FolderOf(const fs::path& path) {
  auto part = path.begin();
  if (part == path.end()) return {};
  std::string folder = part->string();
  if (++part == path.end()) return folder;
  return folder + "/" + part->string();
}

// Calls `visit(line number, line, included path)` for each quoted include
// and each header a layout names.
template <typename Visit>
void ForEachInclude(const fs::path& file, Visit visit) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)"|<header>([^<]+)</header>)re");
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::smatch match;
    if (std::regex_search(line, match, include)) {
      visit(number, line, match[1].matched ? match[1].str() : match[2].str());
    }
  }
}

std::string Where(const fs::path& file, int number, const std::string& line) {
  return fs::relative(file, kRoot).string() + ":" + std::to_string(number) + ": " + line;
}

}  // namespace

TEST(IncludeLayers, EverySourceFolderIsALayer) {
  for (const auto& group : fs::directory_iterator(kRoot / "src")) {
    if (!group.is_directory()) continue;
    const std::string groupName = group.path().filename().string();
    EXPECT_TRUE(kGroups.contains(groupName)) << group.path() << " is no group";
    for (const auto& entry : fs::directory_iterator(group.path())) {
      if (!entry.is_directory()) continue;
      const std::string folder = groupName + "/" + entry.path().filename().string();
      EXPECT_TRUE(kMayInclude.contains(folder)) << folder << " is in no layer";
    }
  }
}

// A program's folder holds its entry alone: the logic it runs lives in a
// library, where its tests and the other programs can reach it.
TEST(IncludeLayers, EachProgramFolderHoldsOneEntry) {
  for (const auto& program : fs::directory_iterator(kRoot / "src" / "programs")) {
    if (!program.is_directory()) continue;
    int sources = 0;
    for (const auto& entry : fs::directory_iterator(program.path())) {
      if (IsSource(entry.path())) ++sources;
    }
    EXPECT_LE(sources, 1) << program.path() << " holds more than its entry";
  }
}

TEST(IncludeLayers, NoIncludePointsUpOrSideways) {
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kRoot / "src")) {
    if (!entry.is_regular_file() || !(IsSource(entry.path()) || IsLayout(entry.path()))) continue;
    const std::string folder = FolderOf(fs::relative(entry.path(), kRoot / "src"));
    const auto allowed = kMayInclude.find(folder);
    if (allowed == kMayInclude.end()) continue;  // reported above
    ForEachInclude(entry.path(),
                   [&](int number, const std::string& line, const std::string& target) {
                     ++checked;
                     if (!fs::path(target).has_parent_path()) {
                       // A bare name is a generated header of the same folder (a form's ui_).
                       EXPECT_TRUE(target.starts_with("ui_")) << Where(entry.path(), number, line);
                       return;
                     }
                     const std::string targetFolder = FolderOf(target);
                     EXPECT_TRUE(targetFolder == folder || allowed->second.contains(targetFolder))
                         << Where(entry.path(), number, line) << "  (" << folder
                         << " may not include " << targetFolder << ")";
                   });
  }
  EXPECT_GT(checked, 50);  // the scan found the sources
}

// The companion programs reach the user's database file, and its safety
// copies, through lib/user_database alone: no other folder of theirs opens
// a database. The files below open PROJ's own database and the one the
// export creates, never the user's.
const std::set<std::string> kCompanionFolders = {"lib/check",  "lib/restore", "lib/import",
                                                 "lib/export", "lib/launch",  "lib/open"};
const std::set<std::string> kOpensOtherDatabases = {"src/lib/check/epsg_checks.cpp",
                                                    "src/lib/export/proj_database.cpp"};

// Whether a line of C++ opens a database: SQLite's open calls, or a
// TPlainDatabase made (named, temporary or on the heap), not one referred to.
bool OpensADatabase(const std::string& line) {
  static const std::regex opens(
      R"re(\bsqlite3_open|\bTPlainDatabase\s*[({]|\bTPlainDatabase\s+\w+\s*[({]|<TPlainDatabase>)re");
  return std::regex_search(line, opens);
}

TEST(IncludeLayers, TheDatabaseOpenerIsRecognised) {
  for (const char* line : {"  const TPlainDatabase file(path, SQLITE_OPEN_READONLY);",
                           "  ReadRows(TPlainDatabase(path, TPlainDatabase::TForReading{}), c);",
                           "  auto db = std::make_unique<TPlainDatabase>(path, 0);",
                           "  sqlite3_open_v2(path.c_str(), &db, flags, nullptr);",
                           "  TPlainDatabase file{path, SQLITE_OPEN_READWRITE};"})
    EXPECT_TRUE(OpensADatabase(line)) << line;
  for (const char* line : {"void Read(const TPlainDatabase& file);",
                           "  const TPlainDatabase& f = "
                           "reading.File();",
                           "// a TPlainDatabase is opened by the owner"})
    EXPECT_FALSE(OpensADatabase(line)) << line;
}

TEST(IncludeLayers, CompanionsOpenTheUsersFileOnlyThroughItsOwner) {
  int scanned = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kRoot / "src")) {
    if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
    const fs::path relative = fs::relative(entry.path(), kRoot);
    const std::string folder = FolderOf(fs::relative(entry.path(), kRoot / "src"));
    if (!kCompanionFolders.contains(folder) && !folder.starts_with("programs/")) continue;
    if (kOpensOtherDatabases.contains(relative.string())) continue;
    ++scanned;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
      EXPECT_FALSE(OpensADatabase(line))
          << Where(entry.path(), number, line) << "  (open it through lib/user_database)";
  }
  EXPECT_GT(scanned, 20);  // the scan found the companions' sources
}

TEST(IncludeLayers, BenchmarksAndFuzzersUseNoTestSupport) {
  for (const char* folder : {"bench", "fuzz"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      ForEachInclude(
          entry.path(), [&](int number, const std::string& line, const std::string& target) {
            EXPECT_FALSE(target.starts_with("support/")) << Where(entry.path(), number, line);
          });
    }
  }
}
