// Locales for tests that need a real language: compiled once from the
// host's locale sources (Debian's locales package) with localedef into a
// folder of their own, which LOCPATH then names, so nothing is installed
// system-wide and the host's configured locales do not matter.
#pragma once

#include <string>

namespace tavzip::testing {

// Makes the locale `name` ("pl_PL.UTF-8") loadable: compiles it when it is
// not compiled yet and points LOCPATH at its folder. Returns an empty
// string on success, else why it failed.
std::string ProvideLocale(const std::string& name);

}  // namespace tavzip::testing
