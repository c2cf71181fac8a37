// The import of a CSV file into ELLIPSOIDS: all rows or none. Every record
// meets the rules of a New entry (imported_row.h); a code the table has
// already, or that an earlier line of the file has, is refused unless
// replacing is asked for (then the table's rows with that code are deleted
// first; the file's own duplicates stay refused). Codes are compared as CODE
// stores them (code_form.h): '07030' is the code 7030 in a CODE INTEGER
// column. Any refusal refuses the whole import and writes nothing.
//
// The import writes as every companion program does (write_session.h): it
// holds the database from its first read to its commit, reads the file
// once and the table once to decide, keeping every row it decided on
// (memory grows with the file), takes a safety copy, inserts the rows kept,
// checking what each statement changed, and reads the table back before the
// commit: each row inserted is there once, with the values bound. What the
// file becomes after it was read changes nothing; it may be a pipe.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/import/imported_row.h"

struct TImportRequest {
  std::string database;
  std::string csv;
  bool dryRun = false;  // decide and report, write nothing (read as every reader reads)
  bool replace = false;
};

struct TRefusedLine {
  long line;
  std::string reason;
};

struct TImportResult {
  long rows = 0;                      // the rows inserted, or that would be
  long replaced = 0;                  // the table's rows deleted for them, or that would be
  std::vector<TRefusedLine> refused;  // in the file's order; nothing written when any
  bool headerRefused = false;         // the one refusal is of the header, no row
  // Lines whose code differs from one the table holds only by leading zeros
  // (7030 where the table has 07030): inserted as a code of their own, but a
  // spreadsheet may have dropped the zeros.
  std::vector<TRefusedLine> notes;
  std::vector<std::string> copyNotes;  // what the safety copy had to say
  std::string copyPath;                // the copy that holds the file as it was
};

// A value of a row the table holds now: NULL, a number or a text.
struct TTableValue {
  bool isNull = false;
  bool isNumber = false;
  double number = 0;
  std::string text;  // as SQLite renders it; empty when NULL
};
struct TTableRow {
  TTableValue name, a, b, invF;
};

// A row the import inserts (or would), with the table's rows it replaces;
// those rows themselves in a dry run alone, in the table's order.
struct TImportedLine {
  long line;
  const TImportedRow& row;
  long replaces;
  std::vector<TTableRow> replacedRows;
};

// Runs the import; calls `report` for each row to be inserted, in the
// file's order, once the whole file has been decided on and none refused.
// Throws TSqliteError (Locked() when another program holds the database:
// nothing was written) or std::runtime_error (the file cannot be read, no
// safety copy could be taken, a statement changed another number of rows
// than it should, the table read back does not hold the rows inserted);
// then nothing was written either.
TImportResult ImportCsv(const TImportRequest& request,
                        const std::function<void(const TImportedLine&)>& report);
