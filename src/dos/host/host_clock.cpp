/*
 * Gives the current local time to the minute, without year or seconds.
 */
#include <ctime>

#include "dos/host_platform.h"

namespace dos {

LocalTime HostClock::Now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  ::localtime_s(&parts, &now);
#else
  ::localtime_r(&now, &parts);
#endif
  LocalTime time;
  // tm_mon counts from 0: December's 11 becomes 12.
  time.month = parts.tm_mon + 1;
  time.day = parts.tm_mday;
  time.hour = parts.tm_hour;
  time.minute = parts.tm_min;
  return time;
}

}  // namespace dos
