#pragma once

#include <string>

// `chattr +i` on a file or directory: even root cannot write it (nor, for a
// directory, create or remove anything in it) until Undo.
class Immutable {
 public:
  explicit Immutable(std::string path);
  ~Immutable() { Undo(); }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;

  void Undo();
  // False when the file system or the machine refuses the attribute.
  bool Applied() const { return applied_; }

 private:
  std::string path_;
  bool applied_ = false;
};
