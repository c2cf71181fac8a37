// SHA-256 (FIPS 180-4), for names that must not collide: the tag that ties a
// safety copy to its database's path.
#pragma once

#include <string>
#include <string_view>

// The digest of `bytes` as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view bytes);
