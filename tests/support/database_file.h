// A database file for a test, and plain look-ups into it through a connection
// of the test's own.
#pragma once

#include <optional>
#include <string>
#include <vector>

using SqlRow = std::vector<std::optional<std::string>>;  // nullopt: NULL

// Runs `sql` (several statements allowed) on the file; fails the test on error.
void ExecSql(const std::string& path, const std::string& sql);
// The rows of a query, values as text.
std::vector<SqlRow> QuerySql(const std::string& path, const std::string& sql);
// The single value of a query; nullopt for NULL or no row.
std::optional<std::string> QueryValue(const std::string& path, const std::string& sql);
double QueryDouble(const std::string& path, const std::string& sql);
// Waits up to `seconds` until another connection (the editor's, say) holds a
// read on the file, probing with an exclusive lock that SQLite then refuses;
// takes and writes nothing. False when none did in time.
bool WaitUntilAnotherConnectionReads(const std::string& path, double seconds);
// "ok" for a sound file.
std::string IntegrityCheck(const std::string& path);

// Creates the sample database (the reference ellipsoids) at `path`.
void CreateSampleDatabase(const std::string& path);
// The SQL of the sample database.
std::string SampleDatabaseSql();
// Creates at `path` a table as real ones are: the sample's rows in a table
// without a primary key, and among them three rows coded 7043 (the sample's
// 'WGS 72', 'WGS 72 (Transit)' and 'WGS 72 typo' with a = 6378153), two
// rows with a NULL code ('No code 1', 'No code 2'), two identical rows
// ('Twin', code TWIN), and 7046's a and 7042's 1/f as EPSG gives them, with
// 17 significant digits (kA7046, kInvF7042); B is stored as given, not
// derived.
void CreateRealTable(const std::string& path);
inline constexpr double kA7046 = 6377483.8652804187;
inline constexpr double kInvF7042 = 300.80172554335490;

// The file's bytes, to show that something left it untouched.
std::string FileBytes(const std::string& path);
// Writes `bytes` over the file from the start of its page `page` (1-based,
// 4096-byte pages, the sample's page size).
void OverwritePage(const std::string& path, int page, const std::string& bytes);
