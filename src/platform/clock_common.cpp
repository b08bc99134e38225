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

// The packed forms hold 1980-01-01 00:00:00 to 2107-12-31 23:59:58; a
// moment outside that range takes the nearest end, so stamps keep their order.
namespace {
TLocalDateTime InDosRange(const TLocalDateTime& t) {
    TLocalDateTime r = t;
    if (t.year < 1980) {
        r.year = 1980;
        r.month = r.day = 1;
        r.hour = r.minute = r.second = 0;
    } else if (t.year > 2107) {
        r.year = 2107;
        r.month = 12;
        r.day = 31;
        r.hour = 23;
        r.minute = r.second = 59;
    }
    return r;
}
}  // namespace

uint16_t DosDateOf(const TLocalDateTime& t) {
    const TLocalDateTime r = InDosRange(t);
    return static_cast<uint16_t>(((r.year - 1980) << 9) | (r.month << 5) | r.day);
}

uint16_t DosTimeOf(const TLocalDateTime& t) {
    const TLocalDateTime r = InDosRange(t);
    return static_cast<uint16_t>((r.hour << 11) | (r.minute << 5) | (r.second / 2));
}

int32_t DosDateTimeOf(const TLocalDateTime& t) {
    return static_cast<int32_t>((static_cast<uint32_t>(DosDateOf(t)) << 16) | DosTimeOf(t));
}

}  // namespace tavzip
