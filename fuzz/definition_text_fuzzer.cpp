// Any clipboard text: ClassifyDefinition ends (no recursion, so no stack
// overflow on long or nested texts) and what it hands PROJ is of its form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/proj/definition_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TDefinitionText definition = ClassifyDefinition(text);
  switch (definition.form) {
    case TDefinitionForm::None:
      if (!definition.text.empty()) std::abort();
      break;
    case TDefinitionForm::AuthorityCode:
      if (definition.text.empty() || definition.text.size() > 32) std::abort();
      if (definition.authority.empty()) std::abort();
      for (char c : definition.text) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                             (c >= 'a' && c <= 'z') || c == '_' || c == '-' || c == '.';
        if (!allowed) std::abort();
      }
      break;
    case TDefinitionForm::TooLarge:
      // Refused before PROJ sees it: nothing is handed on.
      // Only a text beyond the size bound, or a PROJ string of more
      // parameters than there can be "+" signs below the bound, is too large.
      if (!definition.text.empty()) std::abort();
      if (size <= kMaxDefinitionBytes &&
          std::count(text.begin(), text.end(), '+') <= std::ptrdiff_t(kMaxProjParameters))
        std::abort();
      break;
    case TDefinitionForm::ProjString:
      if (definition.text.find("+type=") == std::string::npos ||
          definition.text.find("+proj=") == std::string::npos)
        std::abort();
      [[fallthrough]];
    case TDefinitionForm::Wkt:
      // PROJ reads the text up to its first NUL: none may cut it short.
      if (definition.text.find('\0') != std::string::npos) std::abort();
      if (definition.text.size() > size + 30) std::abort();
      break;
  }
  return 0;
}
