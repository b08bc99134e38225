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

// Whether the address's domain is one reserved for examples and tests:
// example.com, example.net, example.org, or a name under the top-level
// names example, test, invalid or localhost (any letter case).
bool IsReservedMailDomain(const std::string& address);
// Whether host names this computer itself: "localhost" or 127.x.x.x.
bool IsLoopbackHost(const std::string& host);
// Whether this build still carries a placeholder instead of the survey's
// mailbox. Such a copy mails nothing to the world: its Send refuses unless
// the mail server is on this computer (a demo's or a test's sink).
bool BuiltWithoutSurveyMailbox();
// Whether the host of a web address ("https://host:port/path?query") lies in
// a domain reserved for examples and tests, as IsReservedMailDomain tells.
bool IsReservedWebAddress(const std::string& address);
// Whether the upload page of this build is still such a placeholder.
bool BuiltWithoutSurveyUploadPage();
// An example build: its mailbox or its upload page is a placeholder. The
// window says so in its caption, so nobody takes it for the survey's copy.
bool IsExampleBuild();

}  // namespace tavzip
