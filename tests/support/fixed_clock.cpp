// Preloaded (LD_PRELOAD) into a program that a test runs: the wall clock
// reads as ELLIPSOID_TEST_CLOCK_MS says (milliseconds since 1970, negative
// before it), every time it is read, as a clock that stands still. Other
// clocks, and a process without the variable, read as they are.
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

extern "C" int clock_gettime(clockid_t clock, struct timespec* time) {
  using Real = int (*)(clockid_t, struct timespec*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
  const char* fixed = std::getenv("ELLIPSOID_TEST_CLOCK_MS");
  if (fixed == nullptr || (clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE))
    return real(clock, time);
  const long long milliseconds = std::atoll(fixed);
  long long seconds = milliseconds / 1000, rest = milliseconds % 1000;
  if (rest < 0) {
    rest += 1000;
    seconds -= 1;
  }
  time->tv_sec = seconds;
  time->tv_nsec = rest * 1000000;
  return 0;
}
