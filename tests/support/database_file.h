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

// The file's bytes, to show that something left it untouched.
std::string FileBytes(const std::string& path);
// Writes `bytes` over the file from the start of its page `page` (1-based,
// 4096-byte pages, the sample's page size).
void OverwritePage(const std::string& path, int page, const std::string& bytes);
