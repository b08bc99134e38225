// HTTP requests on libcurl. Redirects are not followed (a token endpoint
// answers directly); the answer is capped, so a misbehaving server cannot
// fill the memory.
#include "platform/http_client.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "platform/scope_guard.h"

namespace tavzip {

namespace {

constexpr size_t kMaxAnswer = 1 << 20;

size_t TakeBody(char* data, size_t size, size_t count, void* target) {
    auto* body = static_cast<std::string*>(target);
    const size_t bytes = size * count;
    if (body->size() + bytes > kMaxAnswer) return 0;  // curl stops with a write error
    body->append(data, bytes);
    return bytes;
}

std::string HostOf(const std::string& url) {
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const size_t end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

THttpResponse HttpPostForm(const std::string& url, const std::string& body, int32_t timeoutMs) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (curl == nullptr) throw EHttpError("The sign-in service cannot be reached: out of memory.");
    TScopeGuard release([curl] { curl_easy_cleanup(curl); });

    THttpResponse response;
    char problem[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.Body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, problem);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    // No bytes for timeoutMs ends the request, as a silent mail server does.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((timeoutMs + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "TAVZip");
    if (const char* caFile = std::getenv("SSL_CERT_FILE"); caFile != nullptr && *caFile != '\0')
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
    struct curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    TScopeGuard freeHeaders([headers] { curl_slist_free_all(headers); });
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        const std::string why = problem[0] != '\0' ? problem : curl_easy_strerror(result);
        throw EHttpError("The sign-in service at " + HostOf(url) + " cannot be reached (" + why + ").");
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.Status = static_cast<int>(status);
    return response;
}

}  // namespace tavzip
