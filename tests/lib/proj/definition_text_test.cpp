// Which kind of definition a clipboard text is, before PROJ is asked.
#include "lib/proj/definition_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(DefinitionText, Forms) {
  const struct {
    std::string text;
    TDefinitionForm form;
    std::string handedOn;
  } cases[] = {
      {"EPSG:7030", TDefinitionForm::EpsgCode, "7030"},
      {" \n epsg:4326\t", TDefinitionForm::EpsgCode, "4326"},
      {"EPSG:1234567890", TDefinitionForm::None, ""},  // ten digits
      {"EPSG:70a", TDefinitionForm::None, ""},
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
  }
}

// Megabytes, and a million nested brackets: classified at once, no recursion.
TEST(DefinitionText, HugeTexts) {
  EXPECT_EQ(ClassifyDefinition(std::string(1 << 22, 'x')).form, TDefinitionForm::None);
  const std::string nested = "A" + std::string(1 << 20, '[');
  EXPECT_EQ(ClassifyDefinition(nested).form, TDefinitionForm::Wkt);
  const std::string name = "ELLIPSOID[\"" + std::string(40000, 'n') + "\",6378137,298.257223563]";
  EXPECT_EQ(ClassifyDefinition(name).text, name);
}
