#pragma once

#include <string>
#include <string_view>

// Names of parameters and fields match regardless of the case of ASCII
// letters; other bytes, those of UTF-8 characters included, must be equal.
bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b);

std::string AsciiUpper(std::string_view text);
