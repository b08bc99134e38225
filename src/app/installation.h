// TInstallation: what the data folder check found about the installation,
// the snapshot every command reads.
//
// The window keeps one and hands it to the commands read-only: only the
// start of the window (program folder, archive list), the data folder check
// (folders, mail settings, school title) and the archive command's listing
// of the archive it made write it. A command that needs a value reads it
// here, so what it acts on is what the check showed.
#pragma once

#include <cstdint>
#include <string>

#include "app/archive_paths.h"

namespace tavzip {

struct TInstallation {
    std::string ExeFolder;     // program folder, ending in "\"
    std::string DataFolder;    // data folder (ends in "\" after a check)
    std::string BackupFolder;  // DataFolder + "Backup\"
    std::string MailHost;
    int32_t MailPort = 0;
    std::string MailFrom;
    bool MailAuthenticate = false;
    std::string DetailsTitle;  // first line of $Details.txt
    // Why the "Port" setting cannot be used (it is not a number); empty
    // when it can. The mail command shows it instead of connecting.
    std::string MailPortProblem;
    TArchiveList ArchiveList;  // archives next to the program; Newest() is sent and copied
};

}  // namespace tavzip
