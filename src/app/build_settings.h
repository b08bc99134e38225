// Values fixed when the program is built: the support mailbox the archives
// are mailed to, the upload page the website field starts with, and the
// program's own version (also its file version, "1.3.3.0").
#pragma once

#include <string>

namespace tavzip {

const std::string& SupportMailbox();
const std::string& UploadPageAddress();
const std::string& ProgramVersion();
// The application title: "TAV Zip".
const std::string& ApplicationTitle();

}  // namespace tavzip
