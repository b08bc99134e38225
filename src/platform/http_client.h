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
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform_error.h"

namespace tavzip {

class EHttpError : public EPlatformError { using EPlatformError::EPlatformError; };

struct THttpResponse {
    int Status = 0;
    std::string Body;
};

// POSTs body as application/x-www-form-urlencoded to url (https, or http for
// a server on this host) and returns the answer, whatever its status. Each
// step (connect, send, each wait for data) has timeoutMs.
THttpResponse HttpPostForm(const std::string& url, const std::string& body, int32_t timeoutMs);

}  // namespace tavzip
