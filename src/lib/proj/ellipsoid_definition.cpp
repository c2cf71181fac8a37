/*
 * Turns a text into an ellipsoid's axes, flattening, name and EPSG code through PROJ. The text is
 * classified first, and its form decides whether PROJ looks up a code or parses a string. The
 * resulting object is either an ellipsoid or something that has one, whose parameters are then
 * read. PROJ's objects are held by owners that destroy them on each return path.
 */
#include "lib/proj/ellipsoid_definition.h"

#include "lib/proj/definition_text.h"
#include "lib/proj/proj_library.h"

namespace {

// Owns a PJ object of the loaded library.
class TObject {
 public:
  TObject(TProjLibrary& library, PJ* object) : library_(library), object_(object) {}
  ~TObject() {
    if (object_ != nullptr) library_.destroy(object_);
  }
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  PJ* get() const { return object_; }

 private:
  TProjLibrary& library_;
  PJ* object_;
};

// The first category that knows the code wins, so an ellipsoid comes before a CRS or datum with
// the same code. EPSG:4326 is no ellipsoid and is found on the second try, as a CRS.
PJ* FromDatabase(TProjLibrary& proj, const std::string& authority, const std::string& code) {
  for (PJ_CATEGORY category : {PJ_CATEGORY_ELLIPSOID, PJ_CATEGORY_CRS, PJ_CATEGORY_DATUM}) {
    if (PJ* object = proj.create_from_database(proj.Context(), authority.c_str(), code.c_str(),
                                               category, false, nullptr))
      return object;
  }
  return nullptr;
}

// The object the text defines, or nullptr when it is none PROJ reads.
PJ* CreateObject(TProjLibrary& proj, const TDefinitionText& definition) {
  switch (definition.form) {
    case TDefinitionForm::AuthorityCode:
      return FromDatabase(proj, definition.authority, definition.text);
    case TDefinitionForm::ProjString:
    case TDefinitionForm::Wkt:
      return proj.create(proj.Context(), definition.text.c_str());
    case TDefinitionForm::None:
    case TDefinitionForm::TooLarge:
      break;
  }
  return nullptr;
}

}  // namespace

TDefinitionReading ReadEllipsoidDefinition(std::string_view text) {
  TProjLibrary& proj = ProjLibrary();
  if (!proj.Loaded()) return {TDefinitionStatus::ProjMissing, {}};

  const TDefinitionText classified = ClassifyDefinition(text);
  if (classified.form == TDefinitionForm::TooLarge) return {TDefinitionStatus::TooLarge, {}};
  const TObject object(proj, CreateObject(proj, classified));
  // A default reading has the status NotADefinition; text classified as None also ends here, with
  // a null object.
  if (object.get() == nullptr) return {};
  const bool isEllipsoid = proj.get_type(object.get()) == PJ_TYPE_ELLIPSOID;
  // Stays null when the object is itself the ellipsoid, so that it is not destroyed twice.
  const TObject ownEllipsoid(
      proj, isEllipsoid ? nullptr : proj.get_ellipsoid(proj.Context(), object.get()));
  PJ* ellipsoid = isEllipsoid ? object.get() : ownEllipsoid.get();
  if (ellipsoid == nullptr) return {};

  TDefinitionReading reading{TDefinitionStatus::Read, {}};
  TEllipsoidDefinition& definition = reading.definition;
  int semiMinorComputed = 1;
  if (!proj.ellipsoid_get_parameters(proj.Context(), ellipsoid, &definition.semiMajorAxis,
                                     &definition.semiMinorAxis, &semiMinorComputed,
                                     &definition.inverseFlattening))
    return {};
  // PROJ sets the flag to 0 when the definition gave b itself.
  definition.semiMinorAxisGiven = semiMinorComputed == 0;
  const char* name = proj.get_name(ellipsoid);
  // PROJ's placeholder for a missing name is left out. Names are copied while the object that owns
  // them lives.
  if (name != nullptr && std::string_view(name) != "unknown") definition.name = name;
  const char* authority = proj.get_id_auth_name(ellipsoid, 0);
  const char* code = proj.get_id_code(ellipsoid, 0);
  // Another authority's identifier, such as an ESRI one, leaves the code empty.
  if (authority != nullptr && code != nullptr && std::string_view(authority) == "EPSG")
    definition.code = code;
  return reading;
}
