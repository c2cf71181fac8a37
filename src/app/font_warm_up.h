#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Prepares the fonts on a second thread while the main thread connects to the
// display and builds the window.
//
// Before the first text can be laid out, fontconfig parses its configuration,
// dozens of XML files, and the toolkit lists every installed font; together
// they cost about as much as connecting to the display. Constructed before the
// application object, the thread loads the configuration at once; told that
// the application object exists, it goes on to fill the toolkit's font list.
// Both libraries initialise under their own locks, so the main thread's first
// text waits at most for the part still running and never sees half of it.
class FontWarmUp {
 public:
  FontWarmUp();
  ~FontWarmUp();  // Finish()
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

  // The application object exists; it must outlive the thread: call Finish()
  // before it is destroyed.
  void ApplicationReady();
  // Waits for the thread, which skips the font list if ApplicationReady never
  // came. Idempotent.
  void Finish();

 private:
  enum class Next { Wait, FillFontList, Stop };
  void Run();
  void Tell(Next next);

  std::mutex mutex_;
  std::condition_variable told_;
  Next next_ = Next::Wait;
  std::thread thread_;  // last: starts once the members above exist
};
