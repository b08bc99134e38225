// Locales for tests that need a real language: compiled once from the
// host's locale sources (Debian's locales package) with localedef into a
// folder of their own, which LOCPATH then names, so nothing is installed
// system-wide and the host's configured locales do not matter.
#pragma once

#include <string>

namespace tavzip::testing {

// Makes the locale `name` ("pl_PL.UTF-8") loadable from LocaleFolder():
// compiles it when it is not compiled yet. Returns an empty string on
// success, else why it failed.
//
// LOCPATH is left alone: glibc keeps a little memory for every locale it
// loads from a LOCPATH folder, which the sanitizer build's leak check would
// report. Set it in the child process that uses the locale.
std::string ProvideLocale(const std::string& name);
// The folder LOCPATH must name.
std::string LocaleFolder();

}  // namespace tavzip::testing
