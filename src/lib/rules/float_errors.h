// Errors of floating-point arithmetic and number conversion. They carry the
// messages the user sees in the application error dialog.
#pragma once

#include <stdexcept>
#include <string>

// A non-zero value divided by zero.
class EZeroDivide : public std::runtime_error {
 public:
  EZeroDivide() : std::runtime_error("Division by zero") {}
};

// An operation without a defined result, such as zero divided by zero.
class EInvalidOp : public std::runtime_error {
 public:
  EInvalidOp() : std::runtime_error("Invalid floating point operation") {}
};

// A result beyond the range of the type that must hold it.
class EOverflow : public std::runtime_error {
 public:
  EOverflow() : std::runtime_error("Floating point overflow") {}
};

// A text that cannot be converted to the value a field needs.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
