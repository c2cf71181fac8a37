#pragma once

#include <thread>

// Loads the fontconfig configuration on a second thread.
//
// Before the first text can be laid out, fontconfig parses its configuration,
// dozens of XML files, which takes about as long as connecting to the display
// and loading the platform plugins. Started before the application object,
// the two overlap. Fontconfig initialises itself atomically, so the toolkit's
// own first use is safe at any moment; Finish() only bounds the thread's life.
class FontConfigWarmUp {
 public:
  FontConfigWarmUp();
  ~FontConfigWarmUp();
  FontConfigWarmUp(const FontConfigWarmUp&) = delete;
  FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

  // Waits until the configuration is loaded. Idempotent.
  void Finish();

 private:
  std::thread thread_;
};
