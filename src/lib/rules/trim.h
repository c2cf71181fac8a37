#pragma once

#include <string>
#include <string_view>

// Returns `text` without the bytes below 33 (control characters and the space)
// at either end. Bytes of 128 and above, which belong to non-ASCII UTF-8
// characters, are never removed.
std::string Trim(std::string_view text);
