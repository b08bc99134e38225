/*
 * Compiles a locale with localedef into a per-user temporary folder, the one LocaleFolder names,
 * once across runs. A finished copy is renamed into place from a scratch folder. It returns "" on
 * success and the failure text otherwise.
 */
#include "support/test_locale.h"

#include <unistd.h>

#include <filesystem>

#include "support/temp_drive.h"

namespace tavzip::testing {

namespace fs = std::filesystem;

// The uid keeps each user's compiled locales apart.
std::string LocaleFolder() {
    return (fs::temp_directory_path() / ("tavzip-test-locales-" + std::to_string(getuid()))).string();
}

std::string ProvideLocale(const std::string& name) {
    const std::string folder = LocaleFolder();
    const std::string target = folder + "/" + name;
    // An LC_TIME entry marks a locale that is already compiled.
    if (!fs::exists(target + "/LC_TIME")) {
        // Compiled beside the target and renamed into place, so test programs
        // running at the same time never see half a locale.
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        const std::string scratch = MakeHostTempFolder("locale");
        // "pl_PL.UTF-8" gives source "pl_PL" and charmap "UTF-8". Without a dot the charmap is
        // UTF-8.
        const std::string source = name.substr(0, name.find('.'));
        const std::string charmap = name.find('.') == std::string::npos ? "UTF-8" : name.substr(name.find('.') + 1);
        std::string output;
        const int status = RunCommand("localedef -i " + ShellQuote(source) + " -f " + ShellQuote(charmap) + " " +
                                          ShellQuote(scratch + "/" + name),
                                      &output);
        // The compiled output decides success, and the exit status only goes into the message.
        if (!fs::exists(scratch + "/" + name + "/LC_TIME")) {
            RemoveHostTree(scratch);
            return "localedef could not compile " + name + " (status " + std::to_string(status) +
                   "; Debian's locales package holds the sources): " + output;
        }
        // The rename error is ignored, so a locale another program placed first stays, and the
        // scratch copy is removed.
        fs::rename(scratch + "/" + name, target, ignored);
        RemoveHostTree(scratch);
    }
    return {};
}

}  // namespace tavzip::testing
