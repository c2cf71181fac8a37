// The sample database: its B column is what the editor itself derives from the
// numbers it shows, so an Apply right after opening keeps every B.
#include <gtest/gtest.h>

#include "lib/rules/ellipsoid_rules.h"
#include "lib/rules/float_to_text.h"
#include "lib/rules/str_to_float.h"
#include "support/database_file.h"
#include "support/temp_dir.h"

TEST(SampleDatabase, HoldsTheReferenceEllipsoidsWithBDerivedInExtendedPrecision) {
  TempDir dir;
  const std::string path = dir.File("datums.s3db");
  CreateSampleDatabase(path);
  const auto rows = QuerySql(path,
                             "SELECT CODE, printf('%!.17g', A), printf('%!.17g', B),"
                             " printf('%!.17g', INV_F) FROM ELLIPSOIDS");
  auto shown = [](long double value) { return FloatToDisplayText(static_cast<double>(value)); };
  ASSERT_EQ(rows.size(), 49u);
  for (const auto& row : rows) {
    long double a = 0, b = 0, invF = 0;
    ASSERT_TRUE(TryStrToFloat(*row[1], a));
    ASSERT_TRUE(TryStrToFloat(*row[2], b));
    ASSERT_TRUE(TryStrToFloat(*row[3], invF));
    ASSERT_TRUE(TryStrToFloat(shown(a), a));
    ASSERT_TRUE(TryStrToFloat(shown(invF), invF));
    EXPECT_EQ(static_cast<double>(b), ToStatementDouble(DeriveSemiMinorAxis(a, invF))) << *row[0];
  }
  EXPECT_EQ(QueryValue(path, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"), "WGS 84");
}
