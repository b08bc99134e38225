// The process's affinity mask counts; a process in a processor group of its
// own sees only that group's processors, which is what it may run on.

#include "platform/processors.h"

#include <bit>

#include "platform/windows_api.h"

namespace tavzip {

unsigned AvailableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1u;
}

}  // namespace tavzip
