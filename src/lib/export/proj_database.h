// The table as a PROJ auxiliary database: a file with the schema of the
// installed PROJ's own proj.db whose ellipsoid table holds every exported
// row as AUTHORITY:CODE. PROJ reads it beside proj.db (PROJ_AUX_DB) and
// refuses a file that lacks any of proj.db's tables.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "lib/export/exportable_rows.h"

// The double PROJ reads for `stored`: PROJ takes every value of its
// databases as SQLite's text, which gives a number 15 significant digits.
// The file holds each double to the last bit; a value that needs 16 or 17
// digits reaches PROJ rounded to 15.
double AsProjReadsIt(double stored);

// The proj.db the installed PROJ reads (it honours PROJ_DATA). Throws
// std::runtime_error when PROJ finds none.
std::string InstalledProjDatabase();

// The authorities `projDatabase` defines objects of ("EPSG", "ESRI", "PROJ"
// ...), upper case. Throws TSqliteError.
std::set<std::string> ProjAuthorities(const std::string& projDatabase);

// Writes into the empty file at `path`, in one transaction: the schema of
// `projDatabase` (tables, indexes, views and triggers, in its order), its
// layout version, and each row as an ellipsoid of `authority` in metres on
// the Earth, with a and 1/f as stored and its code as the text it is (the
// ellipsoid table's code column declared TEXT). Throws TSqliteError, or
// std::runtime_error when a row was not written as one row or a code not as
// text.
void WriteProjAuxiliaryDatabase(const std::string& path, const std::string& projDatabase,
                                const std::string& authority,
                                const std::vector<TExportableRow>& rows);
