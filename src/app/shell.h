// The shell's open operation, as the website command sees it.
#pragma once

#include <string>

namespace tavzip {

class TShell {
public:
    virtual ~TShell() = default;
    // Hands document to the desktop's default handler. Returns the shell's
    // result: above 32 on success, else an error code (0, 2, 3, 11, ...).
    virtual int Open(const std::string& document) = 0;
};

// The host's shell: the desktop's URL opener (see platform/shell_open.h).
class THostShell : public TShell {
public:
    int Open(const std::string& document) override;
};

// The program's one host shell (it keeps no state).
TShell& HostShell();

}  // namespace tavzip
