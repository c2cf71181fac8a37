// The message of the error an action raises, for comparing with the text a
// user would see.
#pragma once

#include <functional>
#include <string>

// Runs `action`; returns the message of the `Error` it raises, or
// "(no error)". An error of another type passes on and fails the test.
template <typename Error>
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.what();
  }
  return "(no error)";
}
