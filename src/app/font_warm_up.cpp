/*
 * Loads the fontconfig configuration on a worker thread, which then sleeps until one message tells
 * it to fill the font list or quit.
 */
#include "app/font_warm_up.h"

#include <fontconfig/fontconfig.h>
#include <QFontDatabase>
#include <QStringList>

FontWarmUp::FontWarmUp() : thread_([this] { Run(); }) {}

FontWarmUp::~FontWarmUp() {
  Finish();
}

void FontWarmUp::Finish() {
  Tell(Next::Stop);
  if (thread_.joinable()) thread_.join();
}

void FontWarmUp::ApplicationReady() {
  Tell(Next::FillFontList);
}

void FontWarmUp::Tell(Next next) {
  {
    std::lock_guard lock(mutex_);
    // The first message wins: the Stop from a later Finish() does not cancel a requested font
    // list.
    if (next_ != Next::Wait) return;
    next_ = next;
  }
  told_.notify_one();
}

void FontWarmUp::Run() {
  FcInit();
  std::unique_lock lock(mutex_);
  told_.wait(lock, [this] { return next_ != Next::Wait; });
  if (next_ != Next::FillFontList) return;
  lock.unlock();
  QFontDatabase::families();
}
