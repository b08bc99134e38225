// HTTP requests on WinHTTP: the system's proxy settings (automatic proxy
// included) and trusted roots, TLS as the system offers it. Redirects are
// not followed; the answer is capped as on the Linux side.
//
// WinHTTP's synchronous calls block, so the exchange runs on a thread of its
// own while the caller waits in slices of the command's wait. When the
// request's time is up or the wait is cancelled, the caller closes the
// request handle and leaves at once; the thread, which shares ownership of
// the handles and the answer, ends when its blocked call does (not every
// WinHTTP ends a blocked read on the close right away).
#include "platform/http_client.h"

#include "platform/windows_api.h"

#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace tavzip {

namespace {

[[noreturn]] void Fail(const std::string& url, DWORD code) {
    std::string why;
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT: why = "no answer in time"; break;
        case ERROR_WINHTTP_CANNOT_CONNECT: why = "the connection was refused"; break;
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: why = "the name is not known"; break;
        case ERROR_WINHTTP_SECURE_FAILURE: why = "its certificate is not trusted"; break;
        case ERROR_WINHTTP_CONNECTION_ERROR: why = "the connection was lost"; break;
        default: why = SystemErrorText(code); break;
    }
    throw EHttpError("The sign-in service at " + HostOf(url) + " cannot be reached (" + why + ").");
}

// Sends the request and reads its answer into response; the error code of
// the first call that failed, or ERROR_SUCCESS.
DWORD Exchange(HINTERNET request, const std::string& body, THttpResponse& response) {
    const wchar_t* headers = L"Content-Type: application/x-www-form-urlencoded\r\nAccept: application/json\r\n";
    if (!WinHttpSendRequest(request, headers, static_cast<DWORD>(-1L), const_cast<char*>(body.data()),
                            static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) ||
        !WinHttpReceiveResponse(request, nullptr))
        return GetLastError();
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return GetLastError();
    response.Status = static_cast<int>(status);
    std::vector<char> buffer(8192);
    for (;;) {
        DWORD got = 0;
        if (!WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) return GetLastError();
        if (got == 0) return ERROR_SUCCESS;
        if (response.Body.size() + got > kHttpAnswerMax) return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
        response.Body.append(buffer.data(), got);
    }
}

// One request's handles and outcome, owned by the caller and the exchange's
// thread together, so that either may be the last to let go.
struct TExchange {
    HINTERNET Session = nullptr;
    HINTERNET Connection = nullptr;
    HINTERNET Request = nullptr;
    std::string Body;
    THttpResponse Response;
    DWORD Failure = ERROR_SUCCESS;
    std::atomic<bool> Finished{false};
    std::atomic<bool> RequestClosed{false};

    void CloseRequest() {
        if (Request != nullptr && !RequestClosed.exchange(true)) WinHttpCloseHandle(Request);
    }
    ~TExchange() {
        CloseRequest();
        if (Connection != nullptr) WinHttpCloseHandle(Connection);
        if (Session != nullptr) WinHttpCloseHandle(Session);
    }
};

}  // namespace

THttpResponse HttpPostForm(const std::string& url, const std::string& body, int32_t timeoutMs, TWait& wait) {
    if (!SecretsMayGoTo(url)) throw EHttpError(NotSecureText(url));
    wait.Tick();
    const std::wstring wideUrl = WideOf(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) Fail(url, GetLastError());
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                              std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    auto exchange = std::make_shared<TExchange>();
    exchange->Body = body;
    // The system's proxy, found automatically where the network says so.
    exchange->Session = WinHttpOpen(L"TAVZip", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (exchange->Session == nullptr)  // systems before Windows 8.1 know no automatic proxy type
        exchange->Session = WinHttpOpen(L"TAVZip", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                        WINHTTP_NO_PROXY_BYPASS, 0);
    if (exchange->Session == nullptr) Fail(url, GetLastError());
    WinHttpSetTimeouts(exchange->Session, timeoutMs, timeoutMs, timeoutMs, timeoutMs);
    exchange->Connection = WinHttpConnect(exchange->Session, host.c_str(), parts.nPort, 0);
    if (exchange->Connection == nullptr) Fail(url, GetLastError());
    exchange->Request = WinHttpOpenRequest(exchange->Connection, L"POST", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
    if (exchange->Request == nullptr) Fail(url, GetLastError());
    DWORD noRedirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(exchange->Request, WINHTTP_OPTION_REDIRECT_POLICY, &noRedirects, sizeof noRedirects);

    std::thread worker([exchange] {
        exchange->Failure = Exchange(exchange->Request, exchange->Body, exchange->Response);
        exchange->Finished = true;
    });
    bool inTime = false;
    std::exception_ptr stopped;  // a Cancel, or whatever the wait's tick raised
    try {
        inTime = wait.WaitInSlices(timeoutMs, [&exchange](int sliceMs) {
            if (!exchange->Finished) Sleep(static_cast<DWORD>(std::min(sliceMs, 10)));
            return exchange->Finished.load();
        });
    } catch (...) {
        stopped = std::current_exception();
    }
    if (!inTime) {
        exchange->CloseRequest();  // ends the blocked call, where WinHTTP does so at once
        worker.detach();
        if (stopped) std::rethrow_exception(stopped);
        Fail(url, ERROR_WINHTTP_TIMEOUT);
    }
    worker.join();
    if (exchange->Failure != ERROR_SUCCESS) Fail(url, exchange->Failure);
    return exchange->Response;
}

}  // namespace tavzip
