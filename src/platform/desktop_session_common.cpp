// The answer a test put in place of the system's high-contrast setting.

#include "platform/desktop_session.h"
#include "platform/desktop_session_host.h"

namespace tavzip {

namespace {

std::optional<bool>& Answer() {
    static std::optional<bool> answer;
    return answer;
}

}  // namespace

bool HighContrastOn() { return Answer() ? *Answer() : SystemHighContrastOn(); }

void SetHighContrastAnswer(std::optional<bool> answer) { Answer() = answer; }

}  // namespace tavzip
