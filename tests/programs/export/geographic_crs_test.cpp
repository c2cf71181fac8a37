// The geographic CRS the PROJ database defines on each exported ellipsoid,
// as GIS clients resolve it through PROJ_AUX_DB: projinfo, gdalsrsinfo and
// pyproj find ACME:CODE as a CRS on the ellipsoid ACME:CODE with its
// figures to the last bit, and PROJ builds an operation from it to WGS 84.
// Spheres (INV_F 0, B = A) go through every format as spheres.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "programs/export/exported_rows.h"
#include "support/database_file.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

const std::string kGdalsrsinfo = "/usr/bin/gdalsrsinfo";  // gdal-bin

// Codes as text ('0042'), doubles that need 17 digits, a sphere and one
// whose radius needs 17 digits, and rows left out: INV_F 0 without B = A is
// no sphere, and a slipped digit.
const std::string kCustomTable =
    "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
    "DOUBLE);"
    "INSERT INTO ELLIPSOIDS VALUES "
    "('Zero forty two', '0042', 6378137, 6356752.3142451793, 298.257223563),"
    "('Seventeen digits', 'C17', 6378136.9999999991, 6356752.3, 298.25642000000011),"
    "('Authalic sphere', 'S1', 6370997, 6370997, 0),"
    "('Flat zero', 'NS', 6378137, 6356752, 0),"
    "('Slipped', 'SL', 63781370, 63567523, 298.257223563),"
    "('Sphere of seventeen digits', 'S17', 6371007.1809185012, 6371007.1809185012, 0);";

// The rows of `database` that `where` selects.
std::vector<ExportedRow> RowsOf(const std::string& database, const std::string& where) {
  return SelectedRows(database, "SELECT CODE, NAME, A, INV_F FROM ELLIPSOIDS WHERE " + where);
}

std::string CrsName(const std::string& ellipsoid) {
  return "Unknown datum based upon the " + ellipsoid + " ellipsoid";
}

CommandResult ExportProjDb(const std::string& database, const std::string& output,
                           std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {kExport,    "--database", database,
                                        "--format", "proj-db",    "--authority",
                                        "ACME",     "--output",   output};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return RunCommand(arguments);
}

class ExportCrsTest : public ::testing::Test {
 protected:
  UserHome home;
};

}  // namespace

TEST_F(ExportCrsTest, EveryClientResolvesEachCodeAsACrsOnItsEllipsoidToTheLastBit) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> create;
    std::string exported;   // the rows written, as SQL: pyproj reads them all
    std::string byCommand;  // the rows the command-line clients read, as SQL
    std::vector<std::string> leftOut;
  };
  const std::vector<Case> cases = {
      {"the sample", CreateSampleDatabase, "1", "CODE IN ('7001', '7030')", {}},
      {"custom ellipsoids",
       [](const std::string& path) { ExecSql(path, kCustomTable); },
       "CODE IN ('0042', 'C17', 'S1', 'S17')",
       "CODE IN ('0042', 'C17', 'S1', 'S17')",
       {"NS", "SL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string database = home.File(std::string(c.name) + ".s3db");
    c.create(database);
    const std::string aux = home.File(std::string(c.name) + ".db");
    const CommandResult exported = ExportProjDb(database, aux);
    ASSERT_EQ(exported.exitCode, c.leftOut.empty() ? 0 : 1) << exported.errors;
    const std::vector<ExportedRow> rows = RowsOf(database, c.exported);
    ASSERT_FALSE(rows.empty());

    // pyproj, both ways a script names a CRS: the CRS's ellipsoid is the
    // ellipsoid ACME:CODE, with the table's doubles to the last bit, also
    // those that need 17 digits.
    std::string script = "import pyproj, struct\nb = lambda x: struct.pack('<d', x).hex()\n";
    std::string expected;
    for (const ExportedRow& row : rows) {
      script += "e = pyproj.crs.Ellipsoid.from_authority('ACME', '" + row.code + "')\n";
      for (const std::string& crs : {"pyproj.CRS.from_authority('ACME', '" + row.code + "')",
                                     "pyproj.CRS.from_user_input('ACME:" + row.code + "')"})
        script += "c = " + crs +
                  "\nprint(c.name, c.datum.name, c.is_geographic, c.to_authority(), "
                  "b(c.ellipsoid.semi_major_metre), b(c.ellipsoid.inverse_flattening), "
                  "b(e.semi_major_metre), b(e.inverse_flattening), sep='|')\n";
      const std::string figures = DoubleBytes(row.a) + "|" + DoubleBytes(row.invF);
      const std::string line = CrsName(row.name) + "|" + CrsName(row.name) + "|True|('ACME', '" +
                               row.code + "')|" + figures + "|" + figures + "\n";
      expected += line + line;
    }
    const CommandResult pyproj = WithAuxDb(aux, {"/usr/bin/python3", "-c", script});
    EXPECT_EQ(pyproj.output, expected) << pyproj.errors;

    for (const ExportedRow& row : RowsOf(database, c.byCommand)) {
      SCOPED_TRACE(row.code);
      const CommandResult wkt =
          WithAuxDb(aux, {kProjinfo, "-o", "WKT2:2019", "-q", "ACME:" + row.code});
      EXPECT_EQ(wkt.exitCode, 0) << wkt.errors;
      EXPECT_EQ(
          wkt.output.rfind("GEOGCRS[\"" + CrsName(row.name) + "\",\n    DATUM[\"" +
                               CrsName(row.name) + "\",\n        ELLIPSOID[\"" + row.name + "\",",
                           0),
          0u)
          << wkt.output;
      EXPECT_NE(wkt.output.find("CS[ellipsoidal,2]"), std::string::npos) << wkt.output;
      EXPECT_NE(wkt.output.find("SCOPE[\"Not known.\"],\n        AREA[\"World.\"]"),
                std::string::npos)
          << wkt.output;
      // The ellipsoid is still found as one under the same code.
      const CommandResult ellipsoid = WithAuxDb(
          aux, {kProjinfo, "-k", "ellipsoid", "-o", "WKT2:2019", "-q", "ACME:" + row.code});
      EXPECT_EQ(ellipsoid.output.rfind("ELLIPSOID[\"" + row.name + "\",", 0), 0u)
          << ellipsoid.output << ellipsoid.errors;

      // GDAL reads the CRS as PROJ writes it.
      const CommandResult proj =
          WithAuxDb(aux, {kProjinfo, "-o", "PROJ", "-q", "ACME:" + row.code});
      const CommandResult gdal = WithAuxDb(aux, {kGdalsrsinfo, "-o", "proj4", "ACME:" + row.code});
      EXPECT_EQ(gdal.exitCode, 0) << gdal.errors;
      EXPECT_EQ(proj.output.rfind("+proj=longlat ", 0), 0u) << proj.output;
      // gdalsrsinfo writes it between blank lines, without the CRS's type.
      ASSERT_NE(proj.output.find(" +type=crs"), std::string::npos) << proj.output;
      std::string asGdal = proj.output;
      asGdal.replace(asGdal.find(" +type=crs"), asGdal.npos, "\n\n");
      EXPECT_EQ(gdal.output, '\n' + asGdal);

      const CommandResult operation =
          WithAuxDb(aux, {kProjinfo, "-s", "ACME:" + row.code, "-t", "EPSG:4326", "-o", "PROJ"});
      EXPECT_EQ(operation.exitCode, 0) << operation.errors;
      EXPECT_NE(operation.output.find("from " + CrsName(row.name) + " to WGS 84"),
                std::string::npos)
          << operation.output;
      EXPECT_NE(operation.output.find("PROJ string:\n+proj="), std::string::npos)
          << operation.output;
    }
    for (const std::string& code : c.leftOut) {
      const CommandResult missing = WithAuxDb(aux, {kProjinfo, "-q", "-o", "PROJ", "ACME:" + code});
      EXPECT_NE(missing.exitCode, 0) << code << " was exported: " << missing.output;
    }
  }
}

// PROJ reads a REAL of its databases as SQLite's 15-digit text: a figure
// that needs more is held as the bytes of its shortest text, a BLOB (a text
// would be turned back into a REAL by the FLOAT affinity of the views PROJ
// reads the file through); the others stay REALs, as in proj.db.
TEST_F(ExportCrsTest, EachFigureIsHeldAsARealUnlessItNeedsMoreThan15Digits) {
  ExecSql(home.Database(), kCustomTable);
  const std::string aux = home.File("acme.db");
  ASSERT_EQ(ExportProjDb(home.Database(), aux).exitCode, 1);
  EXPECT_EQ(QueryValue(aux,
                       "SELECT group_concat(held, ' | ') FROM (SELECT code || ' ' || "
                       "typeof(semi_major_axis) || ' ' || CAST(semi_major_axis AS TEXT) || ' ' "
                       "|| typeof(inv_flattening) || ' ' || CAST(inv_flattening AS TEXT) || ' ' "
                       "|| quote(semi_minor_axis) AS held FROM ellipsoid ORDER BY code)"),
            "0042 real 6378137.0 real 298.257223563 NULL | "
            "C17 blob 6378136.999999999 blob 298.2564200000001 NULL | "
            "S1 real 6370997.0 real 0.0 NULL | "
            "S17 blob 6371007.180918501 real 0.0 NULL");
}

// A PROJ whose proj.db declares a figure TEXT would hold a REAL as SQLite's
// 15-digit text, which is not the double: the export refuses the file, and
// the next export, with the installed PROJ, writes it.
TEST_F(ExportCrsTest, AFigureNotHeldAsPROJWouldReadItExactlyRefusesTheFile) {
  ExecSql(home.Database(), kCustomTable);
  const std::string projData = home.File("proj-data");
  std::filesystem::create_directory(projData);
  std::filesystem::copy_file("/usr/share/proj/proj.db", projData + "/proj.db");
  ExecSql(projData + "/proj.db",
          "PRAGMA writable_schema = ON;"
          "UPDATE sqlite_master SET sql = replace(sql, 'semi_major_axis FLOAT', "
          "'semi_major_axis TEXT') WHERE name = 'ellipsoid';");
  ASSERT_EQ(QueryValue(projData + "/proj.db",
                       "SELECT type FROM pragma_table_info('ellipsoid') WHERE name = "
                       "'semi_major_axis'"),
            "TEXT");
  const std::string aux = home.File("acme.db");
  const CommandResult refused =
      RunCommand({"/usr/bin/env", "PROJ_DATA=" + projData, kExport, "--database", home.Database(),
                  "--format", "proj-db", "--authority", "ACME", "--output", aux});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.errors,
            "ellipsoid-editor-export: the PROJ database would not give the semi_major_axis of "
            "the ellipsoid 0042 to the last bit; nothing was written\n");
  EXPECT_FALSE(std::filesystem::exists(aux));

  const CommandResult written = ExportProjDb(home.Database(), aux);
  EXPECT_EQ(written.exitCode, 1) << written.errors;
  EXPECT_EQ(QueryValue(aux, "SELECT typeof(semi_major_axis) FROM ellipsoid WHERE code = '0042'"),
            "real");
}

TEST_F(ExportCrsTest, EllipsoidsOnlyWritesNoDatumNorCrs) {
  ExecSql(home.Database(), kCustomTable);
  const std::string aux = home.File("only.db");
  const CommandResult exported = ExportProjDb(home.Database(), aux, {"--ellipsoids-only"});
  EXPECT_EQ(exported.exitCode, 1) << exported.errors;
  EXPECT_EQ(QueryValue(aux,
                       "SELECT group_concat(code, ' ') FROM (SELECT code FROM ellipsoid "
                       "ORDER BY code)"),
            "0042 C17 S1 S17");
  for (const std::string table : {"geodetic_datum", "geodetic_crs", "usage"})
    EXPECT_EQ(QueryValue(aux, "SELECT group_concat(code) FROM " + table), std::nullopt) << table;
  const CommandResult crs = WithAuxDb(aux, {kProjinfo, "-q", "-o", "PROJ", "ACME:0042"});
  EXPECT_NE(crs.exitCode, 0) << crs.output;
  const CommandResult ellipsoid =
      WithAuxDb(aux, {kProjinfo, "-k", "ellipsoid", "-q", "-o", "PROJ", "ACME:0042"});
  EXPECT_EQ(ellipsoid.exitCode, 0) << ellipsoid.errors;
  // The flag belongs to the PROJ database alone.
  const CommandResult wkt =
      RunCommand({kExport, "--database", home.Database(), "--format", "wkt", "--ellipsoids-only"});
  EXPECT_EQ(wkt.exitCode, 2);
  EXPECT_EQ(wkt.output, "");
}

TEST_F(ExportCrsTest, ASphereIsExportedAsOneInEveryFormat) {
  ExecSql(home.Database(), kCustomTable);
  // The PROJ database holds it as proj.db holds ESRI's spheres: 1/f 0 and
  // no semi-minor axis.
  const std::string aux = home.File("acme.db");
  ASSERT_EQ(ExportProjDb(home.Database(), aux).exitCode, 1);
  const std::string esri = *QueryValue(
      "/usr/share/proj/proj.db",
      "SELECT quote(inv_flattening) || ' ' || quote(semi_minor_axis) FROM ellipsoid WHERE "
      "auth_name = 'ESRI' AND name = 'Sphere_ARC_INFO'");
  EXPECT_EQ(esri, "0.0 NULL");
  EXPECT_EQ(QueryValue(aux,
                       "SELECT quote(semi_major_axis) || ' ' || quote(inv_flattening) || ' ' "
                       "|| quote(semi_minor_axis) FROM ellipsoid WHERE code = 'S1'"),
            "6370997.0 " + esri);
  const CommandResult json =
      WithAuxDb(aux, {kProjinfo, "-k", "ellipsoid", "-o", "PROJJSON", "-q", "ACME:S1"});
  EXPECT_NE(json.output.find("\"radius\": 6370997"), std::string::npos) << json.output;

  // WKT2 writes 1/f 0, which PROJ reads back as a sphere.
  const CommandResult wkt = RunCommand(
      {kExport, "--database", home.Database(), "--format", "wkt", "--authority", "ACME"});
  EXPECT_EQ(wkt.exitCode, 1) << wkt.errors;
  const std::string line =
      "ELLIPSOID[\"Authalic sphere\",6370997,0,LENGTHUNIT[\"metre\",1],ID[\"ACME\",\"S1\"]]";
  EXPECT_NE(wkt.output.find(line + "\n"), std::string::npos) << wkt.output;
  const CommandResult read = RunCommand({kProjinfo, "-o", "PROJJSON", "-q", line});
  EXPECT_NE(read.output.find("\"radius\": 6370997"), std::string::npos) << read.output;
  EXPECT_EQ(wkt.errors,
            "ellipsoid-editor-export: row 4 (NS, Flat zero) left out: INV_F 0 lies outside the "
            "plausible 250 to 350\n"
            "ellipsoid-editor-export: row 5 (SL, Slipped) left out: A 63781370 lies outside the "
            "plausible 6300000 to 6400000 m\n");

  const CommandResult csv = RunCommand({kExport, "--database", home.Database(), "--format", "csv"});
  EXPECT_NE(csv.output.find("\r\nAuthalic sphere,S1,6370997,6370997,0\r\n"), std::string::npos)
      << csv.output;
}
