// HTTP requests for the sign-in service: one form POST over HTTPS whose
// answer (status and body) is handed back as it came.
//
// The Linux side runs on libcurl with the certificate rules of the mail
// connection (the system's roots, replaced by SSL_CERT_FILE when set); the
// Windows side on WinHTTP with the system's proxy settings and roots. A
// transport failure (no answer in time, no connection, a certificate that
// fails its check) raises EHttpError whose message is a sentence naming the
// host; the request body never appears in it, since it carries codes and
// tokens.
//
// The request carries codes and tokens, so it goes only over https, or as
// plain http to this computer (a school's test server, the tests' own): any
// other address is refused before a byte is sent.
//
// The whole request, connect to last byte of the answer, has one time limit,
// so a server that trickles its answer cannot hold the program. It waits
// through the command's TWait: the window stays alive, and a Cancel abandons
// the request at once with EWaitCancelled.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform_error.h"
#include "platform/wait.h"

namespace tavzip {

class EHttpError : public EPlatformError { using EPlatformError::EPlatformError; };

struct THttpResponse {
    int Status = 0;
    std::string Body;
};

// The answer is capped at this size; a longer one is a transport failure.
inline constexpr size_t kHttpAnswerMax = 1 << 20;

// POSTs body as application/x-www-form-urlencoded to url and returns the
// answer, whatever its status, within timeoutMs.
THttpResponse HttpPostForm(const std::string& url, const std::string& body, int32_t timeoutMs, TWait& wait);

// "host" or "host:port" of url, for messages.
std::string HostOf(const std::string& url);
// url may carry secrets: https, or http to 127.0.0.1, [::1] or localhost.
bool SecretsMayGoTo(const std::string& url);
// The sentence for an address that SecretsMayGoTo refuses.
std::string NotSecureText(const std::string& url);

}  // namespace tavzip
