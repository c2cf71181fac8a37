// The layers of src/ as the includes show them. Each folder may include its
// own headers and those of the layers below it, never one above or beside:
//
//   app -> main -> controls -> binding -> data, rules
//   main -> figures -> rules;  main -> proj
//
// data, rules and proj include nothing of ours but their own headers. The
// companion programs beside the editor (backup, restore, check, open) sit
// on the side: they share the command-line conventions (cli), plain SQLite
// access (plain_sqlite) and the safety copies (safety_copies), and take from
// main only where the database lives (main/database_location.h), never the
// window or Qt. Benchmarks
// and fuzz targets are built from production code only, never from the
// tests' support code.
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

// Folder -> the folders its files may include from (itself included).
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"app", {"app", "main", "controls", "binding", "data", "rules", "figures", "proj"}},
    {"main", {"main", "controls", "binding", "data", "rules", "figures", "proj"}},
    {"controls", {"controls", "binding", "data", "rules"}},
    {"binding", {"binding", "data", "rules"}},
    {"data", {"data"}},
    {"rules", {"rules"}},
    {"figures", {"figures", "rules"}},
    {"proj", {"proj"}},
    {"cli", {"cli"}},
    {"plain_sqlite", {"plain_sqlite"}},
    {"safety_copies", {"safety_copies", "plain_sqlite", "main"}},
    {"backup", {"backup", "cli", "safety_copies"}},
    {"restore", {"restore", "cli", "safety_copies", "plain_sqlite", "main"}},
    {"check", {"check", "cli", "plain_sqlite", "rules", "main"}},
    {"open", {"open", "cli", "main"}},
};

// What a folder outside the editor's own chain may include from main.
const std::set<std::string> kCompanionsTakeFromMain = {"main/database_location.h"};
const std::set<std::string> kEditorChain = {"app", "main", "controls", "binding", "data", "rules"};

bool IsSource(const fs::path& file) {
  const std::string ext = file.extension().string();
  return ext == ".h" || ext == ".cpp";
}

// Calls `visit(line number, line, included path)` for each quoted include.
template <typename Visit>
void ForEachInclude(const fs::path& file, Visit visit) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::smatch match;
    if (std::regex_search(line, match, include)) visit(number, line, match[1].str());
  }
}

std::string Where(const fs::path& file, int number, const std::string& line) {
  return fs::relative(file, kRoot).string() + ":" + std::to_string(number) + ": " + line;
}

}  // namespace

TEST(IncludeLayers, EverySourceFolderIsALayer) {
  for (const auto& entry : fs::directory_iterator(kRoot / "src")) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(kMayInclude.contains(entry.path().filename().string()))
        << entry.path() << " is in no layer";
  }
}

TEST(IncludeLayers, NoIncludePointsUpOrSideways) {
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kRoot / "src")) {
    if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
    const std::string layer = fs::relative(entry.path(), kRoot / "src").begin()->string();
    const auto allowed = kMayInclude.find(layer);
    if (allowed == kMayInclude.end()) continue;  // reported above
    ForEachInclude(entry.path(),
                   [&](int number, const std::string& line, const std::string& target) {
                     ++checked;
                     const std::string targetLayer = fs::path(target).begin()->string();
                     if (fs::path(target).has_parent_path()) {
                       EXPECT_TRUE(allowed->second.contains(targetLayer))
                           << Where(entry.path(), number, line) << "  (" << layer
                           << " may not include " << targetLayer << ")";
                       if (!kEditorChain.contains(layer) && targetLayer == "main") {
                         EXPECT_TRUE(kCompanionsTakeFromMain.contains(target))
                             << Where(entry.path(), number, line) << "  (" << layer
                             << " takes only where the database lives from main)";
                       }
                     } else {
                       // A bare name is a generated header of the same folder (a form's ui_).
                       EXPECT_TRUE(target.starts_with("ui_")) << Where(entry.path(), number, line);
                     }
                   });
  }
  EXPECT_GT(checked, 50);  // the scan found the sources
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
