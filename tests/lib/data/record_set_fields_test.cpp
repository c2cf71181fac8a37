// The browse record set's fields: kinds from declared types, widths, lookup.
#include <gtest/gtest.h>

#include "lib/data/database_error.h"
#include "lib/data/database_objects.h"
#include "support/database_file.h"
#include "support/temp_dir.h"

// Builds throwaway SQLite files, opens them through TDatabaseObjects and checks how the record set
// describes and returns its columns. A field's kind comes from the declared column type when that
// is recognised and otherwise from the value in the first row, so the inserted data matters as
// much as the CREATE TABLE. The remaining tests cover lookup by name and the text, number and NULL
// values that fields hand back.
TEST(FieldKinds, FromTheDeclaredTypeOrTheFirstValue) {
  TempDir dir;
  const std::string path = dir.File("kinds.s3db");
  // The last four columns declare no type, so the real, NULL, integer and text values in this one
  // row are what decides their kinds.
  ExecSql(path,
          "CREATE TABLE T (v40 VARCHAR(40), v VARCHAR, vbig VARCHAR(9000),"
          " t TEXT, dp DOUBLE PRECISION, r REAL, f FLOAT, i INTEGER, bi BIGINT, ch CHARACTER(20),"
          " dt DATETIME, d DATE, n NUMERIC(10,2), n5 NUMERIC(10,5), b BLOB, nofloat, nonull,"
          " noint, notext);"
          "INSERT INTO T VALUES ('a','b','c','e',1.5,2.5,3.5,4,5,'f','g','h',1,2,x'00',"
          " 6.5, NULL, 7, 'x');");
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM T");
  // VARCHAR without a length gets width 255, and 9000 is capped at 8192. NUMERIC splits by scale:
  // 2 digits give ftBCD, 5 give ftFMTBcd. An undeclared column whose first value is NULL falls
  // back to a string of 255.
  const struct {
    const char* name;
    TFieldType type;
    int size;
  } cases[] = {
      {"v40", TFieldType::ftString, 40},     {"v", TFieldType::ftString, 255},
      {"vbig", TFieldType::ftString, 8192},  {"t", TFieldType::ftMemo, 0},
      {"dp", TFieldType::ftFloat, 0},        {"r", TFieldType::ftFloat, 0},
      {"f", TFieldType::ftFloat, 0},         {"i", TFieldType::ftInteger, 0},
      {"bi", TFieldType::ftLargeint, 0},     {"ch", TFieldType::ftString, 20},
      {"dt", TFieldType::ftDateTime, 0},     {"d", TFieldType::ftDate, 0},
      {"n", TFieldType::ftBCD, 0},           {"n5", TFieldType::ftFMTBcd, 0},
      {"b", TFieldType::ftBlob, 0},          {"nofloat", TFieldType::ftFloat, 0},
      {"nonull", TFieldType::ftString, 255}, {"noint", TFieldType::ftLargeint, 0},
      {"notext", TFieldType::ftString, 255},
  };
  // Lookup by name alone would not notice an extra column, so the count is compared first.
  ASSERT_EQ(db.query.FieldCount(), std::size(cases));
  for (const auto& c : cases) {
    const TField& field = db.query.FieldByName(c.name);
    EXPECT_EQ(field.DataType(), c.type) << c.name;
    EXPECT_EQ(field.Size(), c.size) << c.name;
  }
}

TEST(FieldKinds, BigintIsNoIntegerPrefixAndFallsBackToTheValue) {
  // "BIGINT" begins with none of the prefixes; its first value decides.
  EXPECT_EQ(FieldKindOfDeclaredType("BIGINT").type, TFieldType::ftUnknown);
  // Unlike NUMERIC(10,2) above, NUMBER is not recognised.
  EXPECT_EQ(FieldKindOfDeclaredType("NUMBER").type, TFieldType::ftUnknown);
  // Lower case matches too, and the next line shows that blanks around the length are skipped.
  EXPECT_EQ(FieldKindOfDeclaredType("datetime").type, TFieldType::ftDateTime);
  EXPECT_EQ(FieldKindOfDeclaredType("VARCHAR( 12 )").size, 12);
  EXPECT_EQ(FieldKindOfDeclaredType("VARCHAR(abc)").size, 255);  // SQLite refuses it in DDL
}

TEST(FieldLookup, LowerCaseColumnsAreFoundByUpperCaseNames) {
  TempDir dir;
  const std::string path = dir.File("lower.s3db");
  ExecSql(path,
          "CREATE TABLE ELLIPSOIDS (name VARCHAR(50), code VARCHAR(8), a DOUBLE, inv_f DOUBLE);"
          "INSERT INTO ELLIPSOIDS VALUES ('WGS 84', '7030', 6378137, 298.257223563);");
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  EXPECT_EQ(db.query.FieldByName("NAME").AsString(), "WGS 84");
  // Exact comparison: any rounding between file and field would fail here.
  EXPECT_EQ(db.query.FieldByName("INV_F").AsFloat(), 298.257223563);
  try {
    // The table has a, but no b in either case; the message must quote the name as it was asked
    // for.
    db.query.FieldByName("B");
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Field not found : \"B\"");
  }
}

TEST(FieldValues, TextComesBackByteForByteAndIsHeldWholeBeyondItsWidth) {
  TempDir dir;
  const std::string path = dir.File("text.s3db");
  // Five sequences of three bytes, 15 bytes in all, which is the declared width of NAME.
  const std::string thai = "\xE0\xB8\x97\xE0\xB8\xA3\xE0\xB8\x87\xE0\xB8\xA3\xE0\xB8\xB5";
  ExecSql(path,
          "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(15), CODE VARCHAR(4), A DOUBLE);"
          "INSERT INTO ELLIPSOIDS VALUES ('" +
              thai + "', '123456789', NULL);");
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  EXPECT_EQ(db.query.FieldByName("NAME").AsString(), thai);
  // SQLite does not enforce VARCHAR lengths, so nine characters sit in a VARCHAR(4) and must not
  // be cut to the field's width.
  EXPECT_EQ(db.query.FieldByName("CODE").AsString(), "123456789");
  EXPECT_TRUE(db.query.FieldByName("A").IsNull());
}
