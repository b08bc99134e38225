// The parts of the clock that every host shares: the present moment through
// the host's local-time conversion, sleeping, and the MS-DOS packed forms.
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace tavzip {

TLocalDateTime Now() {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::system_clock::to_time_t(now);
    TLocalDateTime t = LocalTimeOf(seconds);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    t.millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    return t;
}

int32_t LocalUtcOffsetMinutes() {
    const TTimeZoneInfo info = LocalTimeZone();
    return info.Valid ? -info.Bias : 0;
}

void SleepMilliseconds(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint16_t DosDateOf(const TLocalDateTime& t) {
    const int year = t.year < 1980 ? 0 : (t.year > 2107 ? 127 : t.year - 1980);
    return static_cast<uint16_t>((year << 9) | (t.month << 5) | t.day);
}

uint16_t DosTimeOf(const TLocalDateTime& t) {
    return static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

int32_t DosDateTimeOf(const TLocalDateTime& t) {
    return static_cast<int32_t>((static_cast<uint32_t>(DosDateOf(t)) << 16) | DosTimeOf(t));
}

}  // namespace tavzip
