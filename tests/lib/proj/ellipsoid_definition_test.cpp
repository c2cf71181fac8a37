// Definitions read through the PROJ library the editor loads at run time.
#include "lib/proj/ellipsoid_definition.h"

#include <gtest/gtest.h>

#include "lib/proj/proj_library.h"

namespace {

// Checks ReadEllipsoidDefinition from the text to the finished figures, using the real PROJ
// library. Accepted texts must give status Read with the expected name, code and axes; others must
// give NotADefinition, or ProjMissing when the library cannot be loaded. The loaded library is
// shared between tests, so the one that swaps it has to load the usual one again before it ends.
struct Expected {
  const char* text;
  const char* name;
  // Unlike an empty name, an empty code is compared: it says that no EPSG code may be reported, as
  // for the ESRI row.
  const char* code;
  double a;
  double second;  // 1/f, or b when bGiven
  bool bGiven;
};

}  // namespace

// A datum or CRS code leads to the ellipsoid beneath it, and the code reported is the ellipsoid's:
// EPSG:4326 and EPSG:6326 both give 7030.
TEST(EllipsoidDefinition, EachFormReadsToItsEllipsoid) {
  const Expected cases[] = {
      {R"(ELLIPSOID["WGS 84",6378137,298.257223563,LENGTHUNIT["metre",1]])", "WGS 84", "", 6378137,
       298.257223563, false},
      {R"(  SPHEROID["Bessel 1841",6377397.155,299.1528128,AUTHORITY["EPSG","7004"]]
)",
       "Bessel 1841", "7004", 6377397.155, 299.1528128, false},
      {R"(ELLIPSOID["Clarke 1866 ft",20925832.16,294.978698214,LENGTHUNIT["US survey foot",0.304800609601219]])",
       "Clarke 1866 ft", "", 20925832.16 * 0.304800609601219, 294.978698214, false},
      {"+a=6378136.6 +rf=298.25642", "", "", 6378136.6, 298.25642, false},
      {"+proj=longlat +a=6378137 +b=6356752.314245", "", "", 6378137, 6356752.314245, true},
      {"+ellps=intl", "International 1924 (Hayford 1909, 1910)", "", 6378388, 297, false},
      // PROJ's own ellipsoid list, which carries no EPSG codes.
      {"+proj=utm +zone=47 +ellps=evrst30 +units=m", "Everest 1830", "", 6377276.345, 300.8017,
       false},
      {"EPSG:7030", "WGS 84", "7030", 6378137, 298.257223563, false},
      {"epsg:4326", "WGS 84", "7030", 6378137, 298.257223563, false},
      {"EPSG:6326", "WGS 84", "7030", 6378137, 298.257223563, false},
      // The other identifiers PROJ takes: an OGC URN, other authorities.
      {"urn:ogc:def:ellipsoid:EPSG::7030", "WGS 84", "7030", 6378137, 298.257223563, false},
      {"urn:ogc:def:crs:EPSG::4326", "WGS 84", "7030", 6378137, 298.257223563, false},
      {"ESRI:107001", "WGS_1966", "", 6378145, 298.25, false},
      {"IGNF:RGF93G", "GRS 1980", "7019", 6378137, 298.257222101, false},
  };
  for (const Expected& c : cases) {
    const TDefinitionReading reading = ReadEllipsoidDefinition(c.text);
    ASSERT_EQ(reading.status, TDefinitionStatus::Read) << c.text;
    const TEllipsoidDefinition& d = reading.definition;
    // +a +rf texts name no ellipsoid unless PROJ recognises the figure.
    if (*c.name != '\0') {
      EXPECT_EQ(d.name, c.name) << c.text;
    }
    EXPECT_EQ(d.code, c.code) << c.text;
    // The Clarke row's 20925832.16 feet come to about 6378206.4 metres, compared here to within a
    // micrometre.
    EXPECT_NEAR(d.semiMajorAxis, c.a, 1e-6) << c.text;  // feet: PROJ's own product
    EXPECT_EQ(d.semiMinorAxisGiven, c.bGiven) << c.text;
    // Only the figure the text itself gave is compared, and exactly: b for the +b row, 1/f for the
    // others.
    EXPECT_EQ(c.bGiven ? d.semiMinorAxis : d.inverseFlattening, c.second) << c.text;
  }
}

TEST(EllipsoidDefinition, ASphereReadsWithoutFlattening) {
  for (const char* text :
       {"+R=6371000", R"(ELLIPSOID["Sphere",6371000,0,LENGTHUNIT["metre",1]])", "EPSG:7035"}) {
    const TDefinitionReading reading = ReadEllipsoidDefinition(text);
    ASSERT_EQ(reading.status, TDefinitionStatus::Read) << text;
    // With a equal to b, a / (a - b) has no value, so 0 marks a sphere.
    EXPECT_EQ(reading.definition.inverseFlattening, 0) << text;
    EXPECT_EQ(reading.definition.semiMinorAxis, reading.definition.semiMajorAxis) << text;
  }
}

TEST(EllipsoidDefinition, TextsThatAreNoDefinition) {
  for (const char* text :
       {"", "   ", "garbage", "WGS 84", "6378137 298.257223563", "EPSG:", "EPSG:99999999",
        "NOSUCH:7030", "ESRI:999999999", "+proj=nonesuch +a=1", "ELLIPSOID[", "ELLIPSOID[\"x\"]",
        R"(UNIT["metre",1])", "+a=6378137 +rf=abc"}) {
    // Some of these are well formed, such as EPSG:99999999 or the UNIT text, yet lead to no
    // ellipsoid. This status also needs PROJ loaded, or the answer would be ProjMissing.
    EXPECT_EQ(ReadEllipsoidDefinition(text).status, TDefinitionStatus::NotADefinition) << text;
  }
}

// A machine without PROJ: every reading says so; with PROJ back, it reads.
TEST(EllipsoidDefinition, WithoutTheLibraryEveryReadingSaysSo) {
  ReloadProjLibraryForTesting("libproj-not-installed.so.25");
  EXPECT_FALSE(ProjLibrary().Loaded());
  EXPECT_NE(ProjLibrary().LoadError().find("libproj-not-installed.so.25"), std::string::npos);
  // Even garbage gives ProjMissing here, so the lack of the library is reported ahead of any
  // verdict on such a text.
  for (const char* text : {"EPSG:7030", "garbage"})
    EXPECT_EQ(ReadEllipsoidDefinition(text).status, TDefinitionStatus::ProjMissing) << text;
  // Without this reload later tests in the same process would find no PROJ. The checks above are
  // EXPECT, not ASSERT, so a failure there still reaches it.
  ReloadProjLibraryForTesting(kProjSoname);
  EXPECT_EQ(ReadEllipsoidDefinition("EPSG:7030").status, TDefinitionStatus::Read);
}
