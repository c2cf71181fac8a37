// The WKT2 text of every sample ellipsoid, read back by PROJ itself (linked
// here directly, apart from the editor's loader), gives the same name and the
// same a and 1/f bit for bit.
#include <gtest/gtest.h>
#include <proj.h>

#include <sqlite3.h>

#include <cstring>

#include "lib/figures/ellipsoid_formats.h"
#include "support/database_file.h"
#include "support/temp_dir.h"

namespace {

struct ReadBack {
  std::string name;
  double a = 0, b = 0, invF = 0;
};

ReadBack ThroughProj(const std::string& wkt) {
  PJ_CONTEXT* context = proj_context_create();
  proj_log_level(context, PJ_LOG_NONE);
  ReadBack back;
  if (PJ* ellipsoid = proj_create(context, wkt.c_str())) {
    EXPECT_EQ(proj_get_type(ellipsoid), PJ_TYPE_ELLIPSOID) << wkt;
    back.name = proj_get_name(ellipsoid);
    int computed = 0;
    proj_ellipsoid_get_parameters(context, ellipsoid, &back.a, &back.b, &computed, &back.invF);
    proj_destroy(ellipsoid);
  } else {
    ADD_FAILURE() << "PROJ does not read " << wkt;
  }
  proj_context_destroy(context);
  return back;
}

struct SampleRow {
  std::string name;
  double a, invF;
};

// Read with sqlite3_column_double: a text rendering could round the doubles.
std::vector<SampleRow> SampleRows(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  std::vector<SampleRow> rows;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT NAME, A, INV_F FROM ELLIPSOIDS", -1, &select, nullptr),
            SQLITE_OK);
  while (sqlite3_step(select) == SQLITE_ROW) {
    rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                    sqlite3_column_double(select, 1), sqlite3_column_double(select, 2)});
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return rows;
}

bool SameBits(double x, double y) {
  return std::memcmp(&x, &y, sizeof x) == 0;
}

}  // namespace

TEST(WktRoundTrip, EverySampleEllipsoidBitForBit) {
  TempDir directory;
  const std::string path = directory.File("datums.s3db");
  CreateSampleDatabase(path);
  const std::vector<SampleRow> rows = SampleRows(path);
  ASSERT_EQ(rows.size(), 49u);
  for (const auto& [name, a, invF] : rows) {
    const std::string wkt = EllipsoidWkt2(name, a, invF);
    const ReadBack back = ThroughProj(wkt);
    EXPECT_EQ(back.name, name) << wkt;
    EXPECT_TRUE(SameBits(back.a, a)) << wkt;
    EXPECT_TRUE(SameBits(back.invF, invF)) << wkt;
  }
}

TEST(WktRoundTrip, ANameWithDoubleQuotes) {
  const std::string name = R"(Test "quoted" ellipsoid)";
  const std::string wkt = EllipsoidWkt2(name, 6378136.6, 298.25642);
  const ReadBack back = ThroughProj(wkt);
  EXPECT_EQ(back.name, name);
  EXPECT_TRUE(SameBits(back.a, 6378136.6));
  EXPECT_TRUE(SameBits(back.invF, 298.25642));
}

// A sphere (1/f 0) in both texts the editor gives out: PROJ reads each back
// as a sphere of the same radius. PROJ refuses "+a=… +rf=0" outright.
TEST(WktRoundTrip, ASphereInWktAndAsAProjString) {
  const double radius = 6371007;
  const ReadBack back = ThroughProj(EllipsoidWkt2("Authalic sphere", radius, 0));
  EXPECT_EQ(back.name, "Authalic sphere");
  EXPECT_TRUE(SameBits(back.a, radius));
  EXPECT_TRUE(SameBits(back.b, radius));
  EXPECT_EQ(back.invF, 0);

  PJ_CONTEXT* context = proj_context_create();
  proj_log_level(context, PJ_LOG_NONE);
  const std::string crs = "+proj=longlat " + EllipsoidProjString(radius, 0) + " +type=crs";
  PJ* geographic = proj_create(context, crs.c_str());
  ASSERT_NE(geographic, nullptr) << crs;
  PJ* ellipsoid = proj_get_ellipsoid(context, geographic);
  ASSERT_NE(ellipsoid, nullptr) << crs;
  double a = 0, b = 0, invF = -1;
  int computed = 0;
  proj_ellipsoid_get_parameters(context, ellipsoid, &a, &b, &computed, &invF);
  EXPECT_TRUE(SameBits(a, radius)) << crs;
  EXPECT_TRUE(SameBits(b, radius)) << crs;
  EXPECT_EQ(invF, 0) << crs;
  proj_destroy(ellipsoid);
  proj_destroy(geographic);
  proj_context_destroy(context);
}
