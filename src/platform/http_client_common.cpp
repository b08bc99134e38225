// What both HTTP backends share: the host for messages, and the rule of
// where a request with secrets may go.
#include "platform/http_client.h"

#include "platform/text.h"

namespace tavzip {

std::string HostOf(const std::string& url) {
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A user name in the address is no part of the host.
    if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    return host;
}

bool SecretsMayGoTo(const std::string& url) {
    const std::string scheme = UpperCase(url.substr(0, url.find("://")));
    if (url.find("://") == std::string::npos) return false;
    if (scheme == "HTTPS") return true;
    if (scheme != "HTTP") return false;
    std::string host = UpperCase(HostOf(url));
    if (host.rfind("[::1]", 0) == 0) return host.size() == 5 || host[5] == ':';
    host = host.substr(0, host.find(':'));
    return host == "127.0.0.1" || host == "LOCALHOST";
}

std::string NotSecureText(const std::string& url) {
    return "The sign-in service's address " + url.substr(0, url.find_first_of("?#")) +
           " is not an https address; sign-in sends secrets only over https (plain http only to this computer).";
}

}  // namespace tavzip
