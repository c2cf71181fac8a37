// How copies are named and recognised, through the backup and restore
// programs: one list per file whichever name reaches it, copies of two files
// that older names could not tell apart, a clock that repeats or lies before
// 1970, and a record of the last copy that cannot be written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <unordered_map>

#include "programs/backup/backup_program.h"
#include "support/database_file.h"
#include "support/program.h"
#include "support/user_home.h"

namespace fs = std::filesystem;

namespace {

const std::string kRestore = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-restore";

// The paths `restore --database DATABASE --list` prints, in its order.
std::vector<std::string> Listed(const std::string& database) {
  const CommandResult list = RunCommand({kRestore, "--database", database, "--list"});
  EXPECT_EQ(list.exitCode, 0) << list.errors;
  std::vector<std::string> paths;
  std::istringstream lines(list.output);
  for (std::string line; std::getline(lines, line);) {
    const auto start = line.find("  /");
    const std::string path = start == std::string::npos ? line : line.substr(start + 2);
    paths.push_back(path.substr(0, path.find("  (")));
  }
  return paths;
}

// The tag copies were named with before: FNV-1a, 32 bits, of the resolved
// path.
std::string OlderTag(const std::string& path) {
  std::uint32_t hash = 2166136261u;
  for (const unsigned char byte : path) hash = (hash ^ byte) * 16777619u;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", hash);
  return tag;
}

// The backup program run with the wall clock standing at `milliseconds`.
CommandResult BackupAt(const std::string& database, long long milliseconds) {
  const std::string preload = ELLIPSOID_FIXED_CLOCK;
  setenv("LD_PRELOAD", preload.c_str(), 1);
  setenv("ELLIPSOID_TEST_CLOCK_MS", std::to_string(milliseconds).c_str(), 1);
  const CommandResult result = Backup(database);
  unsetenv("LD_PRELOAD");
  unsetenv("ELLIPSOID_TEST_CLOCK_MS");
  return result;
}

class CopyNames : public ::testing::Test {
 protected:
  std::string Copy(const std::string& name) const { return home.CopyDirectory() + "/" + name; }
  std::vector<std::string> CopyPaths() const {
    std::vector<std::string> paths;
    for (const std::string& name : home.CopyNames()) paths.push_back(Copy(name));
    return paths;
  }
  UserHome home;
};

}  // namespace

// proj/datums.s3db is a link to ../shared/geodesy.sqlite: copies taken by
// either name, or by a relative one, are one list, named after the file.
TEST_F(CopyNames, OneFileHasOneListWhicheverNameReachesIt) {
  const std::string target = home.File("shared/geodesy.sqlite"),
                    link = home.File("proj/datums.s3db");
  fs::create_directories(home.File("shared"));
  fs::create_directories(home.File("proj"));
  CreateSampleDatabase(target);
  fs::create_symlink("../shared/geodesy.sqlite", link);
  const std::string relative = fs::relative(link).string();
  ASSERT_FALSE(relative.starts_with("/"));

  ASSERT_EQ(Backup(link).exitCode, 0);
  Change(target, 1);
  ASSERT_EQ(Backup(target).exitCode, 0);
  const auto copies = CopyPaths();
  ASSERT_EQ(copies.size(), 2u);
  for (const std::string& name : home.CopyNames())
    EXPECT_TRUE(std::regex_match(
        name, std::regex(R"(geodesy-\d{4}-\d\d-\d\dT\d{6}\.\d{3}Z-[0-9a-f]{32}\.s3db)")))
        << name;
  for (const std::string& name : {link, target, relative}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Listed(name), copies);
    // Unchanged since the copy taken last, by whichever name.
    const CommandResult unchanged = Backup(name);
    EXPECT_EQ(unchanged.exitCode, 0) << unchanged.errors;
    EXPECT_EQ(CopyPaths(), copies) << "the same file was copied again";
  }
}

// Two paths whose older eight-digit tags are equal (found by a search):
// each file keeps its own copies, retention of one never removes the other's,
// and a copy under the older name is listed, marked, and never removed.
TEST_F(CopyNames, TwoFilesThatShareAShortTagNeverShareCopies) {
  const std::string base = fs::canonical(home.Path()).string() + "/d";
  std::unordered_map<std::string, int> seen;
  std::string first, second;
  for (int n = 0; n < 4'000'000 && first.empty(); ++n) {
    const std::string path = base + std::to_string(n) + "/datums.s3db";
    const auto [found, fresh] = seen.emplace(OlderTag(path), n);
    if (!fresh) {
      first = base + std::to_string(found->second) + "/datums.s3db";
      second = path;
    }
  }
  ASSERT_FALSE(first.empty()) << "no two paths share a tag";
  ASSERT_EQ(OlderTag(first), OlderTag(second));
  for (const std::string& database : {first, second}) {
    fs::create_directories(fs::path(database).parent_path());
    CreateSampleDatabase(database);
  }
  ASSERT_EQ(Backup(first).exitCode, 0);
  const auto firstsCopies = CopyPaths();
  ASSERT_EQ(firstsCopies.size(), 1u);
  fs::create_directories(home.CopyDirectory());
  const std::string older = Copy("datums-2026-01-01T000000.000Z-" + OlderTag(first) + ".s3db");
  fs::copy_file(firstsCopies[0], older);

  for (int n = 1; n <= 11; ++n) {
    Change(second, n);
    ASSERT_EQ(Backup(second).exitCode, 0);
  }
  EXPECT_TRUE(fs::exists(firstsCopies[0])) << "the other file's retention removed its copy";
  EXPECT_TRUE(fs::exists(older)) << "retention removed a copy under an older name";
  EXPECT_EQ(Listed(first), (std::vector<std::string>{older, firstsCopies[0]}));
  const auto secondsList = Listed(second);
  ASSERT_EQ(secondsList.size(), 11u);
  EXPECT_EQ(secondsList[0], older);
  EXPECT_EQ(NameOf7030(secondsList[10]), "Changed 11");
  const CommandResult list = RunCommand({kRestore, "--database", second, "--list"});
  EXPECT_NE(list.output.find(older + "  (named by an older version: perhaps a copy of another "
                                     "file)\n"),
            std::string::npos)
      << list.output;
  // Unchanged since its own last copy.
  ASSERT_EQ(Backup(first).exitCode, 0);
  EXPECT_EQ(Listed(first), (std::vector<std::string>{older, firstsCopies[0]}));
}

// A clock that stands still, before 1970: every copy gets a name of its own
// in the shape the list reads, none replaces another, and retention keeps
// the newest ten.
TEST_F(CopyNames, AClockThatStandsStillBefore1970NeverCostsACopy) {
  CreateSampleDatabase(home.Database());
  const long long before1970 = -781;  // 1969-12-31 23:59:59.219 UTC
  ASSERT_EQ(BackupAt(home.Database(), before1970).exitCode, 0);
  ASSERT_EQ(home.CopyNames().size(), 1u);
  EXPECT_TRUE(home.CopyNames()[0].starts_with("datums-1969-12-31T235959.219Z-"))
      << home.CopyNames()[0];
  std::vector<std::string> taken = CopyPaths();
  for (int n = 1; n <= 11; ++n) {
    Change(home.Database(), n);
    const CommandResult result = BackupAt(home.Database(), before1970);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors, "");
    const auto listed = Listed(home.Database());
    ASSERT_EQ(listed.size(), std::min(n + 1, 10)) << testing::PrintToString(listed);
    EXPECT_NE(listed.back(), taken.back()) << "no copy of its own name";
    EXPECT_EQ(NameOf7030(listed.back()), "Changed " + std::to_string(n));
    EXPECT_EQ(NameOf7030(taken.back()), n == 1 ? "WGS 84" : "Changed " + std::to_string(n - 1))
        << "a copy was replaced";
    taken.push_back(listed.back());
  }
  const std::vector<std::string> newest(taken.end() - 10, taken.end());
  EXPECT_EQ(Listed(home.Database()), newest);
  EXPECT_EQ(CopyPaths(), newest);
}

// With the record of the last copy unwritable (a directory in its place),
// each run on a changed or unchanged file takes a copy and says its record was
// not written, and retention still keeps ten.
TEST_F(CopyNames, ARecordThatCannotBeWrittenNeverPilesUpCopies) {
  CreateSampleDatabase(home.Database());
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  std::string record;
  for (const std::string& name : home.HiddenNames())
    if (name.ends_with(".last")) record = Copy(name);
  ASSERT_FALSE(record.empty());
  fs::remove(record);
  fs::create_directory(record);

  for (int run = 1; run <= 13; ++run) {
    const CommandResult result = Backup(home.Database());
    EXPECT_EQ(result.exitCode, 0);
    const auto copies = CopyPaths();
    ASSERT_EQ(copies.size(), std::min(run + 1, 10));
    EXPECT_TRUE(std::regex_match(
        result.errors,
        std::regex("ellipsoid-editor-backup: the copy " + copies.back() +
                   " was taken, but its record could not be written \\(.*\\), so the next start "
                   "takes another copy\n")))
        << result.errors;
  }
}
