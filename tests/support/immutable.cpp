/*
 * Runs chattr through the shell and remembers whether it worked, so that Undo acts once.
 */
#include "support/immutable.h"

#include <cstdlib>

Immutable::Immutable(std::string path) : path_(std::move(path)) {
  applied_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
}

void Immutable::Undo() {
  if (applied_) std::system(("chattr -i '" + path_ + "'").c_str());
  applied_ = false;
}
