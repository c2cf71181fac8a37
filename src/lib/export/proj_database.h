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
// PROJ reads every value of its databases as SQLite's text of it, which
// gives a REAL 15 significant digits: a figure whose 15-digit text reads
// back to it is stored as a REAL, as proj.db stores its own, and one that
// needs 16 or 17 digits as the bytes of its shortest text, a BLOB, which no
// column affinity turns back into a REAL (in this file or in the views PROJ
// reads it through). So PROJ and its clients read every figure to the last
// bit.
class TProjAuxiliaryDatabase {
 public:
  // Throws TSqliteError.
  TProjAuxiliaryDatabase(const std::string& path, const std::string& projDatabase,
                         const std::string& authority, TProjObjects objects);
  // Throws TSqliteError, or std::runtime_error when an object was not
  // written as one row.
  void Add(const TExportableRow& row);
  // Throws TSqliteError, or std::runtime_error when a code was not written
  // as text or a figure not as PROJ reads it exactly; nothing is committed
  // then.
  void Commit();

 private:
  void Insert(TPlainStatement& insert, const TExportableRow& row, const char* what);
  // Binds `value` to the ellipsoid insert's parameter `index`: a REAL when
  // SQLite's text of it reads back to it, else its shortest text as a BLOB.
  void BindFigure(int index, double value);
  // Throws std::runtime_error unless each figure of the ellipsoid table is
  // a REAL whose text reads back to it, or a BLOB of a double's shortest
  // text.
  void CheckFigures() const;

  TPlainDatabase file_;
  std::string projDatabase_;
  // SQLite's text of a bound double, as PROJ would read it from a REAL.
  std::optional<TPlainStatement> sqliteText_;
  std::optional<TPlainStatement> ellipsoid_, datum_, crs_, usage_;
};
