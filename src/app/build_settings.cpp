// Build settings: the build passes them as compile definitions of this
// library; the fallbacks keep a stray build honest rather than silent.

#include "app/build_settings.h"

#include <algorithm>

#include "mail/tcp_client.h"

#ifndef TAVZIP_SUPPORT_MAILBOX
#define TAVZIP_SUPPORT_MAILBOX "survey@support.example.com"
#endif
#ifndef TAVZIP_UPLOAD_PAGE
#define TAVZIP_UPLOAD_PAGE "https://survey.example.com/upload?action=tavupload"
#endif
#ifndef TAVZIP_VERSION
#define TAVZIP_VERSION "0.0.0.0"
#endif

namespace tavzip {

const std::string& SupportMailbox() {
    static const std::string value = TAVZIP_SUPPORT_MAILBOX;
    return value;
}

const std::string& UploadPageAddress() {
    static const std::string value = TAVZIP_UPLOAD_PAGE;
    return value;
}

const std::string& ProgramVersion() {
    static const std::string value = TAVZIP_VERSION;
    return value;
}

const std::string& ApplicationTitle() {
    static const std::string value = "TAV Zip";
    return value;
}

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// Whether name is suffix itself or a name under it ("a.example.com").
bool IsOrUnder(const std::string& name, const std::string& suffix) {
    if (name == suffix) return true;
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           name[name.size() - suffix.size() - 1] == '.';
}

}  // namespace

bool IsReservedMailDomain(const std::string& address) {
    const size_t at = address.rfind('@');
    std::string domain = Lower(at == std::string::npos ? address : address.substr(at + 1));
    while (!domain.empty() && domain.back() == '.') domain.pop_back();  // a rooted name
    for (const char* reserved : {"example.com", "example.net", "example.org", "example", "test", "invalid", "localhost"})
        if (IsOrUnder(domain, reserved)) return true;
    return false;
}

bool IsLoopbackHost(const std::string& host) {
    const std::string name = Lower(host);
    if (name == "localhost" || name == "localhost.") return true;
    return name.rfind("127.", 0) == 0 && TIdTCPClient::IsDottedQuad(name);
}

bool BuiltWithoutSurveyMailbox() { return IsReservedMailDomain(SupportMailbox()); }

bool IsReservedWebAddress(const std::string& address) {
    // The host lies between the scheme and the first of port, path, query
    // or fragment.
    const size_t scheme = address.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = address.find_first_of(":/?#", start);
    return IsReservedMailDomain(address.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

bool BuiltWithoutSurveyUploadPage() { return IsReservedWebAddress(UploadPageAddress()); }

bool IsExampleBuild() { return BuiltWithoutSurveyMailbox() || BuiltWithoutSurveyUploadPage(); }

}  // namespace tavzip
