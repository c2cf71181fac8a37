/*
 * Checks an export request, reads the table's rows inside one read transaction and passes them to
 * the writer of the chosen format. ExportTable refuses a bad authority name before it opens the
 * output or the database. WKT and CSV go through WriteText to either a file or the caller's
 * stream, while a PROJ database is filled row by row at the output's temporary path. The read
 * transaction ends before the output is committed, and an exception on the way skips that commit.
 */
#include "lib/export/table_export.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "lib/cli/untrusted_text.h"
#include "lib/export/csv_export.h"
#include "lib/export/output_file.h"
#include "lib/export/proj_database.h"
#include "lib/figures/ellipsoid_formats.h"
#include "lib/user_database/read_session.h"

namespace {

// The ASCII ranges are spelled out, so the locale has no say and each byte of a UTF-8 letter is
// refused.
bool AuthorityCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// Writes one ellipsoid a line; a row whose name holds a line break would
// break the line, and WKT has no escape for one: it is left out instead.
TExportSummary WriteWkt(const TPlainDatabase& file, const std::optional<std::string>& authority,
                        std::ostream& out) {
  TExportSummary summary;
  // Kept apart because the assignment from ExportRows replaces summary.leftOut once the callbacks
  // are done.
  std::vector<TLeftOutRow> broken;
  summary.leftOut = ExportRows(file, [&](const TExportableRow& row) {
    if (row.name.find_first_of("\r\n") != std::string::npos) {
      broken.push_back(
          {row.position, row.code, row.name, "a name with a line break, which WKT cannot hold"});
      return;
    }
    out << (authority ? EllipsoidWkt2(row.name, row.semiMajorAxis, row.inverseFlattening,
                                      *authority, row.code)
                      : EllipsoidWkt2(row.name, row.semiMajorAxis, row.inverseFlattening))
        << "\n";
    ++summary.written;
  });
  summary.leftOut.insert(summary.leftOut.end(), broken.begin(), broken.end());
  // Merges the two lists by row position: 2 and 9 from ExportRows with a broken 5 give 2, 5, 9.
  std::stable_sort(
      summary.leftOut.begin(), summary.leftOut.end(),
      [](const TLeftOutRow& a, const TLeftOutRow& b) { return a.position < b.position; });
  return summary;
}

// Writes the format's text to `out`; the rows are read in `file`'s open
// read transaction.
TExportSummary WriteText(const TPlainDatabase& file, const TExportRequest& request,
                         std::ostream& out) {
  if (request.format == TExportFormat::Wkt) return WriteWkt(file, request.authority, out);
  TExportSummary summary;
  summary.written = WriteCsv(file, out);
  return summary;
}

}  // namespace

void CheckAuthorityName(const std::string& authority) {
  // The loop below would let an empty name pass.
  if (authority.empty()) throw std::runtime_error("the authority name is empty");
  for (char c : authority)
    if (!AuthorityCharacter(c))
      throw std::runtime_error("the authority name '" + Excerpt(authority) +
                               "' may hold only letters, digits and '_'");
}

void CheckNewAuthority(const std::string& authority, const std::string& projDatabase) {
  CheckAuthorityName(authority);
  // Upper changes ASCII letters only, which is enough after the check above: "epsg" is looked up
  // as "EPSG".
  if (ProjAuthorities(projDatabase).contains(Upper(authority)))
    throw std::runtime_error("PROJ has an authority '" + authority + "' of its own (" +
                             projDatabase + "); choose another name");
}

TExportSummary ExportTable(const TExportRequest& request, std::ostream& stream) {
  std::string projDatabase;
  if (request.format == TExportFormat::ProjDatabase) {
    projDatabase = InstalledProjDatabase();
    // A missing authority becomes "" and is refused here, so the later *request.authority has a
    // value.
    CheckNewAuthority(request.authority.value_or(""), projDatabase);
  } else if (request.authority) {
    CheckAuthorityName(*request.authority);
  }
  std::optional<TOutputFile> output;
  if (request.output) output.emplace(*request.output, request.replace, request.database);

  // Every row from one state of the file.
  const TReadSession reading(request.database);
  const TPlainDatabase& file = reading.File();
  TExportSummary summary;
  if (request.format == TExportFormat::ProjDatabase) {
    TProjAuxiliaryDatabase aux(
        output->TemporaryPath(), projDatabase, *request.authority,
        request.ellipsoidsOnly ? TProjObjects::EllipsoidsOnly : TProjObjects::WithGeographicCrs);
    summary.leftOut = ExportRows(file, [&](const TExportableRow& row) {
      aux.Add(row);
      ++summary.written;
    });
    file.Exec("COMMIT");
    aux.Commit();
  } else if (output) {
    std::ofstream out(output->TemporaryPath(), std::ios::binary | std::ios::trunc);
    summary = WriteText(file, request, out);
    file.Exec("COMMIT");
    // Closing flushes the last buffered bytes, so the test comes after it; the stream's error
    // state also keeps any earlier failure to open or write.
    out.close();
    if (!out) throw std::runtime_error(*request.output + ": cannot be written");
  } else {
    summary = WriteText(file, request, stream);
    file.Exec("COMMIT");
  }
  if (output) output->Commit();
  return summary;
}
