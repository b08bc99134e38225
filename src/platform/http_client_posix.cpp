// HTTP requests on libcurl. Redirects are not followed (a token endpoint
// answers directly); the answer is capped, so a misbehaving server cannot
// fill the memory. The transfer runs on curl's multi interface, one slice of
// the command's wait at a time, so the window ticks between slices and a
// Cancel abandons the transfer within one.
#include "platform/http_client.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "platform/scope_guard.h"

namespace tavzip {

namespace {

size_t TakeBody(char* data, size_t size, size_t count, void* target) {
    auto* body = static_cast<std::string*>(target);
    const size_t bytes = size * count;
    if (body->size() + bytes > kHttpAnswerMax) return 0;  // curl stops with a write error
    body->append(data, bytes);
    return bytes;
}

// Runs the transfer of curl to its end, in slices of wait; curl's own time
// limit ends it. Raises EWaitCancelled when the wait is cancelled.
CURLcode Transfer(CURL* curl, TWait& wait) {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
    TScopeGuard releaseMulti([multi] { curl_multi_cleanup(multi); });
    curl_multi_add_handle(multi, curl);
    TScopeGuard removeHandle([multi, curl] { curl_multi_remove_handle(multi, curl); });
    int running = 1;
    curl_multi_perform(multi, &running);
    wait.WaitInSlices(-1, [multi, &running](int sliceMs) {
        if (running == 0) return true;
        curl_multi_poll(multi, nullptr, 0, sliceMs, nullptr);
        curl_multi_perform(multi, &running);
        return running == 0;
    });
    int left = 0;
    for (CURLMsg* message; (message = curl_multi_info_read(multi, &left)) != nullptr;)
        if (message->msg == CURLMSG_DONE) return message->data.result;
    return CURLE_RECV_ERROR;
}

}  // namespace

THttpResponse HttpPostForm(const std::string& url, const std::string& body, int32_t timeoutMs, TWait& wait) {
    if (!SecretsMayGoTo(url)) throw EHttpError(NotSecureText(url));
    wait.Tick();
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
    // One limit for the whole request: a server trickling its answer a
    // byte at a time is cut off like a silent one.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "TAVZip");
    if (const char* caFile = std::getenv("SSL_CERT_FILE"); caFile != nullptr && *caFile != '\0')
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
    struct curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    TScopeGuard freeHeaders([headers] { curl_slist_free_all(headers); });
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = Transfer(curl, wait);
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
