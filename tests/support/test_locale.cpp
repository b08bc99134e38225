/*
 * Compiles a locale with localedef into a per-user temporary folder, at most once across runs. It
 * then sets LOCPATH to that folder in this process. It returns "" on success and the failure text
 * otherwise.
 */
#include "support/test_locale.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_drive.h"

namespace tavzip::testing {

namespace fs = std::filesystem;

std::string ProvideLocale(const std::string& name) {
    // The uid in the name gives each user a separate folder.
    const std::string folder = (fs::temp_directory_path() / ("tavzip-test-locales-" + std::to_string(getuid()))).string();
    const std::string target = folder + "/" + name;
    // An LC_TIME entry marks a locale that is already compiled.
    if (!fs::exists(target + "/LC_TIME")) {
        // Compiled beside the target and renamed into place, so test programs
        // running at the same time never see half a locale.
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        const std::string scratch = MakeHostTempFolder("locale");
        // "pl_PL.UTF-8" splits into source "pl_PL" and charmap "UTF-8". A name without a dot uses
        // UTF-8.
        const std::string source = name.substr(0, name.find('.'));
        const std::string charmap = name.find('.') == std::string::npos ? "UTF-8" : name.substr(name.find('.') + 1);
        std::string output;
        const int status = RunCommand("localedef -i " + ShellQuote(source) + " -f " + ShellQuote(charmap) + " " +
                                          ShellQuote(scratch + "/" + name),
                                      &output);
        // Success is judged by the compiled output existing, not by localedef's exit status.
        if (!fs::exists(scratch + "/" + name + "/LC_TIME")) {
            RemoveHostTree(scratch);
            return "localedef could not compile " + name + " (status " + std::to_string(status) +
                   "; Debian's locales package holds the sources): " + output;
        }
        // The rename error is ignored, so one that fails because another program already placed
        // the locale there only leaves the scratch copy to be removed.
        fs::rename(scratch + "/" + name, target, ignored);
        RemoveHostTree(scratch);
    }
    setenv("LOCPATH", folder.c_str(), 1);
    return {};
}

}  // namespace tavzip::testing
