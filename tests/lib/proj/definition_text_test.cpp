// Which kind of definition a clipboard text is, before PROJ is asked.
#include "lib/proj/definition_text.h"

#include <gtest/gtest.h>

#include <string>

// Checks how ClassifyDefinition sorts a text into a form and what it hands on with it. The table
// compares form, text and authority for short inputs, where a refused text must leave the other
// two empty. The second test takes huge inputs and steps just past kMaxProjParameters and
// kMaxDefinitionBytes, so it follows those constants if they change.
TEST(DefinitionText, Forms) {
  const struct {
    // A std::string with an explicit length keeps the NUL in the last row: all 16 bytes reach the
    // classifier, where a C string would end after 12.
    std::string text;
    TDefinitionForm form;
    // A code is handed on without its authority and WKT is unchanged. Bare axes gain +proj=longlat
    // in front and +type=crs behind, while the utm row, which has both, stays as it is.
    std::string handedOn;
    std::string authority = "";
  } cases[] = {
      {"EPSG:7030", TDefinitionForm::AuthorityCode, "7030", "EPSG"},
      {" \n epsg:4326\t", TDefinitionForm::AuthorityCode, "4326", "EPSG"},
      {"ESRI:107001", TDefinitionForm::AuthorityCode, "107001", "ESRI"},
      {"IGNF:ELG037", TDefinitionForm::AuthorityCode, "ELG037", "IGNF"},
      {"urn:ogc:def:ellipsoid:EPSG::7030", TDefinitionForm::AuthorityCode, "7030", "EPSG"},
      {"URN:OGC:DEF:crs:EPSG:9.8.1:4326", TDefinitionForm::AuthorityCode, "4326", "EPSG"},
      {"urn:ogc:def:unit:EPSG::9001", TDefinitionForm::None, ""},
      {"urn:ogc:def:ellipsoid:EPSG:7030", TDefinitionForm::None, ""},  // no version part
      {"EPSG:" + std::string(33, '1'), TDefinitionForm::None, ""},
      {"EPSG:70 30", TDefinitionForm::None, ""},
      {"EPSG;7030", TDefinitionForm::None, ""},
      {"+a=6378137 +rf=298.257223563", TDefinitionForm::ProjString,
       "+proj=longlat +a=6378137 +rf=298.257223563 +type=crs"},
      {"+proj=utm +zone=32 +ellps=intl +type=crs", TDefinitionForm::ProjString,
       "+proj=utm +zone=32 +ellps=intl +type=crs"},
      {"+zone=32 +x_0=500000", TDefinitionForm::None, ""},  // PROJ would take WGS 84
      {"+x=1 +xa=2", TDefinitionForm::None, ""},            // "+a=" only after a blank
      {"ELLIPSOID[\"WGS 84\",6378137,298.257223563]", TDefinitionForm::Wkt,
       "ELLIPSOID[\"WGS 84\",6378137,298.257223563]"},
      {"SPHEROID  (\"x\")", TDefinitionForm::Wkt, "SPHEROID  (\"x\")"},
      {"1ELLIPSOID[]", TDefinitionForm::None, ""},
      {"garbage", TDefinitionForm::None, ""},
      {"", TDefinitionForm::None, ""},
      {std::string("ELLIPSOID[\"a\0b\"]", 16), TDefinitionForm::None,
       ""},  // PROJ would stop at NUL
  };
  for (const auto& c : cases) {
    const TDefinitionText read = ClassifyDefinition(c.text);
    EXPECT_EQ(read.form, c.form) << c.text;
    EXPECT_EQ(read.text, c.handedOn) << c.text;
    EXPECT_EQ(read.authority, c.authority) << c.text;
  }
}

// Megabytes, and a million nested brackets: classified at once, no recursion;
// beyond the bounds no definition is handed to PROJ.
TEST(DefinitionText, HugeTexts) {
  // Size alone does not make a text TooLarge: four megabytes that resemble no definition are still
  // None.
  EXPECT_EQ(ClassifyDefinition(std::string(1 << 22, 'x')).form, TDefinitionForm::None);
  const std::string nested = "A" + std::string(1 << 20, '[');
  EXPECT_EQ(ClassifyDefinition(nested).form, TDefinitionForm::TooLarge);
  std::string parameters = "+a=6378137 +rf=298.257223563";
  while (parameters.size() < 4'000'000) parameters += " +x_0=1";
  EXPECT_EQ(ClassifyDefinition(parameters).form, TDefinitionForm::TooLarge);
  // At the bounds, still a definition.
  std::string most = "+a=6378137";
  // Counting starts at 1 because +a is already the first parameter, so the text ends with exactly
  // kMaxProjParameters of them and one more goes over.
  for (size_t i = 1; i < kMaxProjParameters; ++i) most += " +x_0=1";
  EXPECT_EQ(ClassifyDefinition(most).form, TDefinitionForm::ProjString);
  EXPECT_EQ(ClassifyDefinition(most + " +y_0=1").form, TDefinitionForm::TooLarge);
  // The fixed characters take 17 bytes, 11 before the name and 6 after it, so wkt(100) holds a
  // name of 83. A size below 17 would wrap around.
  const auto wkt = [](size_t bytes) {
    return "ELLIPSOID[\"" + std::string(bytes - 17, 'n') + "\",1,2]";
  };
  ASSERT_EQ(wkt(kMaxDefinitionBytes).size(), kMaxDefinitionBytes);
  EXPECT_EQ(ClassifyDefinition(wkt(kMaxDefinitionBytes)).form, TDefinitionForm::Wkt);
  EXPECT_EQ(ClassifyDefinition(wkt(kMaxDefinitionBytes + 1)).form, TDefinitionForm::TooLarge);
  // A long name within the bound must come back whole, not cut.
  const std::string name = "ELLIPSOID[\"" + std::string(40000, 'n') + "\",6378137,298.257223563]";
  EXPECT_EQ(ClassifyDefinition(name).text, name);
}
