// The table as a PROJ auxiliary database: a file with the schema of the
// installed PROJ's own proj.db whose ellipsoid table holds every exported
// row as AUTHORITY:CODE, and, unless asked for the ellipsoids alone, beside
// each ellipsoid a geodetic datum and a geographic 2D CRS on it with the
// same AUTHORITY:CODE (PROJ keeps a table per kind of object, and looks a
// bare AUTHORITY:CODE up as a CRS first). PROJ reads it beside proj.db
// (PROJ_AUX_DB) and refuses a file that lacks any of proj.db's tables.
#pragma once

#include <optional>
#include <set>
#include <string>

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

// The name EPSG gives the datum and the CRS it defines on a bare ellipsoid.
std::string UnknownDatumName(const std::string& ellipsoidName);

enum class TProjObjects { EllipsoidsOnly, WithGeographicCrs };

// Writes into the empty file at `path`, in one transaction, holding one row
// at a time: the schema of `projDatabase` (tables, indexes, views and
// triggers, in its order; the views and triggers last), its layout version,
// and each row added as an
// ellipsoid of `authority` in metres on the Earth, with a and 1/f as stored
// (a sphere, 1/f 0, with no semi-minor axis, as proj.db holds ESRI's) and
// its code as the text it is (every code column of the tables written
// declared TEXT). With TProjObjects::WithGeographicCrs, beside it: the datum
// UnknownDatumName() on it and Greenwich (EPSG:8901), and the geographic 2D
// CRS of that name on the datum in EPSG's latitude/longitude in degrees
// (EPSG:6422), each with a usage of EPSG's extent "World" (1262) and scope
// "Not known." (1024), as EPSG gives its own unknown-datum CRSs one.
class TProjAuxiliaryDatabase {
 public:
  // Throws TSqliteError.
  TProjAuxiliaryDatabase(const std::string& path, const std::string& projDatabase,
                         const std::string& authority, TProjObjects objects);
  // Throws TSqliteError, or std::runtime_error when an object was not
  // written as one row.
  void Add(const TExportableRow& row);
  // Throws TSqliteError, or std::runtime_error when a code was not written
  // as text; nothing is committed then.
  void Commit();

 private:
  void Insert(TPlainStatement& insert, const TExportableRow& row, const char* what);

  TPlainDatabase file_;
  std::string projDatabase_;
  std::optional<TPlainStatement> ellipsoid_, datum_, crs_, usage_;
};
