// The sign-in's portable pieces: the digest behind the code challenge, the
// text forms of its requests, the [SignIn] settings with their presets and
// the sentences for what is missing, and the loopback listener the browser
// comes back to (a real socket, a real HTTP client).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/http_client.h"
#include "platform/loopback_listener.h"
#include "platform/socket.h"
#include "signin/form_text.h"
#include "platform/sha256.h"
#include "signin/signin_settings.h"

namespace tavzip {
namespace {

// Writes each digest byte as two lower-case hex digits, high nibble first, so it can be compared
// with the expected strings.
std::string Hex(const std::array<uint8_t, 32>& digest) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(Sha256Test, KnownDigestsAcrossThePaddingBoundaries) {
    struct TCase {
        std::string Data;
        const char* Digest;
    };
    // Padding appends a 0x80 byte and an 8-byte length. So 3 bytes fit one 64-byte block, while 56
    // bytes need 56+1+8=65 and spill into a second block. The million-byte row runs through many
    // blocks.
    const TCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Hex(Sha256(c.Data)), c.Digest) << c.Data.size() << " bytes";
}

TEST(FormTextTest, ChallengeEncodingAndQueries) {
    // An S256 challenge as Python's hashlib and base64 make it.
    const auto digest = Sha256("dBjftJeZ4CVP-mJ92IcxPdZP5ijXp2Iy7c9cktrp0dw");
    // The 32-byte digest becomes 43 characters, with no '=' padding.
    EXPECT_EQ(Base64Url(std::string(digest.begin(), digest.end())), "-L_awZKn1_BpnBEylAhv6wxu-93sYECkFnrTEDvNb60");
    // 0xFB 0xFF splits into the 6-bit values 62, 63 and 60, the last with two zero bits added.
    // This alphabet writes them as '-', '_' and '8', where standard base64 has '+' and '/', and it
    // leaves the padding off.
    EXPECT_EQ(Base64Url("\xfb\xff"), "-_8");
    // One byte gives two characters, again without padding.
    EXPECT_EQ(Base64Url("a"), "YQ");

    // The reserved ':' and '/' are percent-encoded in upper-case hex and a space becomes %20
    // rather than '+', while '~' stays as an unreserved character.
    EXPECT_EQ(FormText({{"redirect_uri", "http://localhost:5/callback"}, {"scope", "a b~"}}),
              "redirect_uri=http%3A%2F%2Flocalhost%3A5%2Fcallback&scope=a%20b~");
    // The query mixes a decoded escape, '+' for a space, an empty value, a bad escape, a repeated
    // key, an empty pair and a key with no '='.
    const auto query = ParseQuery("code=a%2Fb&state=x+y&empty=&bad=%zz&code=second&&flag");
    EXPECT_EQ(query.at("code"), "a/b");  // the first of two
    EXPECT_EQ(query.at("state"), "x y");
    EXPECT_EQ(query.at("empty"), "");
    // An escape whose two characters are not hex digits is kept as written.
    EXPECT_EQ(query.at("bad"), "%zz");
    // A key with no '=' maps to an empty value.
    EXPECT_EQ(query.at("flag"), "");

    // Decoding undoes encoding at every tail length; padding is allowed,
    // a stray character or a lone last one is not text of this kind.
    for (const std::string bytes : {"", "a", "ab", "abc", "\xfb\xff\xfe\x00"})
        EXPECT_EQ(Base64UrlDecode(Base64Url(bytes)), bytes) << bytes.size();
    // Trailing '=' padding is accepted and ignored.
    EXPECT_EQ(Base64UrlDecode("YWI="), "ab");
    // '+' belongs to standard base64, not to this alphabet, so the text is refused.
    EXPECT_EQ(Base64UrlDecode("YW+I"), std::nullopt);
    // Five characters leave one lone 6-bit character at the end, which cannot complete a byte.
    EXPECT_EQ(Base64UrlDecode("YWJjZ"), std::nullopt);
}

TEST(SignInSettingsTest, EachPresetsReturnAddressScopeAndRevocation) {
    struct TCase {
        const char* Ini;
        const char* Redirect;  // with port 1234
        const char* Scope;
        const char* RevokeUrl;
    };
    const TCase cases[] = {
        {"Provider=microsoft\nClientId=a\n", "http://localhost:1234",
         "openid email profile https://outlook.office.com/SMTP.Send offline_access", ""},
        {"Provider=google\nClientId=a\nClientSecret=s\n", "http://127.0.0.1:1234",
         "openid email https://mail.google.com/", "https://oauth2.googleapis.com/revoke"},
        {"Provider=custom\nClientId=a\nTokenUrl=https://t\nAuthorizeUrl=https://a\nScope=mail\n",
         "http://127.0.0.1:1234", "mail", ""},
        {"Provider=custom\nClientId=a\nTokenUrl=https://t\nAuthorizeUrl=https://a\nRevokeUrl=https://r\n"
         "RedirectUri=http://LOCALHOST:8400/back/here\n",
         "http://localhost:1234/back/here", "", "https://r"},
    };
    for (const TCase& c : cases) {
        // The second argument is the fallback mailbox, used when the section has no Mailbox key.
        const TSignInSettings s =
            ReadSignInSettings(TIniFile::FromText(std::string("[SignIn]\n") + c.Ini), "office@school.example");
        ASSERT_EQ(s.Problem(), "") << c.Ini;
        // Each redirect address gets the listener's port, 1234 here, in place of its own.
        // Microsoft uses localhost, while google and custom use 127.0.0.1. A custom RedirectUri
        // keeps its path, has its host lower-cased and loses its own port.
        EXPECT_EQ(LoopbackRedirectOf(s.RedirectUri)->WithPort(1234), c.Redirect) << c.Ini;
        EXPECT_EQ(s.Scope, c.Scope) << c.Ini;
        // Only the google preset and a custom RevokeUrl give a revocation address.
        EXPECT_EQ(s.RevokeUrl, c.RevokeUrl) << c.Ini;
    }
    // An address with no path is requested as "/".
    EXPECT_EQ(LoopbackRedirectOf("http://localhost")->RequestPath(), "/");
    EXPECT_EQ(LoopbackRedirectOf("http://127.0.0.1:9/cb")->RequestPath(), "/cb");
    // Only an address the listener can be at, and a path that cannot bend the request line.
    for (const char* refused : {"https://127.0.0.1", "http://school.example/cb", "http://127.0.0.2", "http://[::1]",
                                "http://127.0.0.1:x/", "http://127.0.0.1:123456", "http://127.0.0.1/a b",
                                "http://127.0.0.1/a?b", "127.0.0.1"})
        EXPECT_FALSE(LoopbackRedirectOf(refused).has_value()) << refused;
    // A RedirectUri off this computer leaves the settings with a Problem that names the key and
    // the accepted forms.
    const TSignInSettings elsewhere = ReadSignInSettings(
        TIniFile::FromText("[SignIn]\nProvider=custom\nClientId=a\nTokenUrl=https://t\nAuthorizeUrl=https://a\n"
                           "RedirectUri=https://school.example/back\n"),
        "office@school.example");
    EXPECT_EQ(elsewhere.Problem(),
              "The key RedirectUri in section [SignIn] of TAVZip.ini must be an address on this computer: "
              "http://127.0.0.1 or http://localhost, a port and a path may follow.");
}

TEST(SignInSettingsTest, PresetsOverridesAndMissingKeys) {
    struct TCase {
        const char* Ini;
        const char* Provider;
        const char* TokenUrl;
        bool Device;
        const char* Problem;
    };
    const TCase cases[] = {
        {"", "", "", false, ""},
        {"[SignIn]\nProvider=\n", "", "", false, ""},
        {"[SignIn]\nProvider=Microsoft\nClientId=abc\n", "microsoft",
         "https://login.microsoftonline.com/organizations/oauth2/v2.0/token", true, ""},
        {"[SignIn]\nProvider=microsoft\nClientId=abc\nTenant=school.example\n", "microsoft",
         "https://login.microsoftonline.com/school.example/oauth2/v2.0/token", true, ""},
        {"[SignIn]\nProvider=microsoft\n", "microsoft",
         "https://login.microsoftonline.com/organizations/oauth2/v2.0/token", true,
         "Sign-in needs the key ClientId in section [SignIn] of TAVZip.ini (no client ID for microsoft was built "
         "into this program)."},
        {"[SignIn]\nProvider=google\nClientId=abc\n", "google", "https://oauth2.googleapis.com/token", false,
         "Sign-in needs the key ClientSecret in section [SignIn] of TAVZip.ini (Google requires the client secret "
         "of the program's registration)."},
        {"[SignIn]\nProvider=google\nClientId=abc\nClientSecret=s\nDeviceUrl=https://x/device\n", "google",
         "https://oauth2.googleapis.com/token", false, ""},
        {"[SignIn]\nProvider=custom\nClientId=abc\nAuthorizeUrl=https://id.school.example/a\n", "custom", "", false,
         "Sign-in needs the key TokenUrl in section [SignIn] of TAVZip.ini."},
        {"[SignIn]\nProvider=custom\nClientId=abc\nTokenUrl=https://id/t\nDeviceUrl=https://id/d\n", "custom",
         "https://id/t", true, ""},
        {"[SignIn]\nProvider=yahoo\n", "yahoo", "", false,
         "The key Provider in section [SignIn] of TAVZip.ini is \"yahoo\"; it must be microsoft, google or custom."},
    };
    // Active() holds whenever a provider is named, even an unknown one such as yahoo, so that row
    // also expects the fallback mailbox.
    for (const TCase& c : cases) {
        const TSignInSettings s = ReadSignInSettings(TIniFile::FromText(c.Ini), "library@school.example");
        // The provider is matched without regard to case and stored lower-cased, as the
        // "Microsoft" row shows.
        EXPECT_EQ(s.ProviderName, c.Provider) << c.Ini;
        EXPECT_EQ(s.Active(), std::string(c.Provider) != "") << c.Ini;
        // The microsoft token address uses the organizations tenant unless a Tenant key names
        // another. Google has a fixed address, and custom takes TokenUrl as given, which is empty
        // when the key is missing.
        EXPECT_EQ(s.TokenUrl, c.TokenUrl) << c.Ini;
        // The device flow is offered by the microsoft preset and by custom when DeviceUrl is set;
        // google's row with a DeviceUrl still expects none.
        EXPECT_EQ(s.DeviceFlowOffered(), c.Device) << c.Ini;
        // An empty or absent provider gives no problem at all. Otherwise the message names the
        // missing key in TAVZip.ini and, for the presets, why it is needed.
        EXPECT_EQ(s.Problem(), c.Problem) << c.Ini;
        if (s.Active()) {
            EXPECT_EQ(s.Mailbox, "library@school.example") << c.Ini;
        }
    }
    // A Mailbox key in the section supplies the mailbox when the fallback argument is empty.
    const TSignInSettings microsoft =
        ReadSignInSettings(TIniFile::FromText("[SignIn]\nProvider=microsoft\nMailbox=office@school.example\n"), "");
    EXPECT_EQ(microsoft.Scope, "openid email profile https://outlook.office.com/SMTP.Send offline_access");
    EXPECT_EQ(microsoft.Mailbox, "office@school.example");
    // With neither a Mailbox key nor a fallback, the missing Mailbox is the problem reported.
    const TSignInSettings nobody = ReadSignInSettings(TIniFile::FromText("[SignIn]\nProvider=custom\nClientId=a\n"
                                                                         "TokenUrl=https://t\nAuthorizeUrl=https://a\n"),
                                                      "");
    EXPECT_EQ(nobody.Problem(),
              "Sign-in needs the key Mailbox in section [SignIn] of TAVZip.ini (PELEDIT.INI names no From address "
              "either).");
}

// A client on another thread: sends request, returns what came back.
std::string Fetch(uint16_t port, const std::string& request) {
    TTcpSocket socket;
    socket.Allocate();
    socket.Connect("127.0.0.1", port);
    socket.Write(request.data(), request.size(), 5000);
    std::string answer;
    char buffer[4096];
    // Reads until Read returns 0, that is until the server closes the connection, so the whole
    // response, body included, is collected.
    for (size_t got; (got = socket.Read(buffer, sizeof buffer, 5000)) > 0;) answer.append(buffer, got);
    return answer;
}

TEST(LoopbackListenerTest, OtherPathsGet404AndTheCallbackIsAnswered) {
    TLoopbackListener listener;
    listener.Open();
    // Port() reports the port Open bound, which the client threads need in order to connect.
    const uint16_t port = listener.Port();
    std::string icon, callback;
    // The icon request comes first and is answered with 404, while the wait goes on for the
    // callback path.
    std::thread browser([&] {
        icon = Fetch(port, "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n");
        callback = Fetch(port, "GET /callback?code=c&state=s HTTP/1.1\r\nHost: localhost\r\n\r\n");
    });
    TWait wait;
    // The returned target includes the query, and the callback's connection is still open for
    // Answer to reply on.
    const auto target = listener.WaitForRequest("/callback", 10000, wait);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(*target, "/callback?code=c&state=s");
    // Answer must come before the join, because the browser thread's second Fetch reads until the
    // listener closes the connection after answering.
    listener.Answer("<p>done</p>");
    browser.join();
    EXPECT_EQ(icon.rfind("HTTP/1.1 404 ", 0), 0u) << icon;
    EXPECT_EQ(callback.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << callback;
    // The body follows the blank line that ends the response head.
    EXPECT_NE(callback.find("\r\n\r\n<p>done</p>"), std::string::npos) << callback;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The wait ends on its limit (not before), when asked to stop, and on a
// Cancel from another thread within a slice or so.
TEST(LoopbackListenerTest, TheWaitEndsOnItsLimitWhenStoppedAndWhenCancelled) {
    TLoopbackListener listener;
    listener.Open();
    TWait plain;
    auto start = std::chrono::steady_clock::now();
    // No client connects, so the wait runs its full 400 ms and returns empty; the upper bound
    // catches a wait that overruns its limit by far.
    EXPECT_FALSE(listener.WaitForRequest("/", 400, plain).has_value());
    EXPECT_GE(SecondsSince(start), 0.4);
    EXPECT_LT(SecondsSince(start), 2.0);

    int asked = 0;
    // The extra callback is asked during the wait and ends it on its third call with no request,
    // long before the 60 s limit.
    EXPECT_FALSE(listener.WaitForRequest("/", 60000, plain, [&asked] { return ++asked == 3; }).has_value());
    EXPECT_EQ(asked, 3);

    TWait cancelled;
    std::thread user([&cancelled] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancelled.Cancel();
    });
    start = std::chrono::steady_clock::now();
    // A Cancel from another thread makes the wait throw rather than return empty.
    EXPECT_THROW(listener.WaitForRequest("/", 60000, cancelled), EWaitCancelled);
    const double took = SecondsSince(start);
    user.join();
    EXPECT_GE(took, 0.2);
    EXPECT_LT(took, 1.0);  // the goal is a quarter second
}

// Local processes that connect and dribble or say nothing hold neither the
// browser's callback nor the wait: the callback is answered at once, the
// idle ones are dropped after the head's limit.
TEST(LoopbackListenerTest, SlowAndSilentClientsHoldNothing) {
    TLoopbackListener listener;
    listener.Open();
    const uint16_t port = listener.Port();
    std::atomic<bool> done{false};
    // The silent client's socket is kept here so that its connection stays open while the listener
    // waits.
    std::vector<std::unique_ptr<TTcpSocket>> idle;
    std::string dropped;  // what the dribbling client got at the end
    std::thread slow([&] {
        auto silent = std::make_unique<TTcpSocket>();
        silent->Allocate();
        silent->Connect("127.0.0.1", port);
        idle.push_back(std::move(silent));
        TTcpSocket dribble;
        dribble.Allocate();
        dribble.Connect("127.0.0.1", port);
        const std::string head = "GET /callback?state=slow HTTP/1.1\r\nHost: x\r\n\r\n";
        try {
            // All bytes but the last are sent, so the head never completes; done stops the dribble
            // early.
            for (size_t i = 0; i < head.size() - 1 && !done; ++i) {
                dribble.Write(&head[i], 1, 1000);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            char byte;
            // A Read of 0 means the listener closed the connection; any byte would mean the
            // unfinished request was answered.
            dropped = dribble.Read(&byte, 1, 5000) == 0 ? "closed" : "answered";
        } catch (const EPlatformError&) {
            dropped = "closed";
        }
    });
    // The pause lets both slow clients connect before the real callback, so the listener has to
    // deal with them while it waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the slow ones connect first
    std::string callback;
    std::thread browser([&] { callback = Fetch(port, "GET /callback?state=right HTTP/1.1\r\nHost: x\r\n\r\n"); });
    TWait wait;
    const auto start = std::chrono::steady_clock::now();
    const auto target = listener.WaitForRequest("/callback", 10000, wait);
    const double took = SecondsSince(start);
    listener.Answer("<p>done</p>");
    browser.join();
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(*target, "/callback?state=right");
    // The callback is served within a second even though the two slow connections came first.
    EXPECT_LT(took, 1.0);
    EXPECT_NE(callback.find("<p>done</p>"), std::string::npos);
    // Waiting on, the dribbler is cut off at the head's limit.
    EXPECT_FALSE(listener.WaitForRequest("/callback", TLoopbackListener::kRequestHeadLimitMs + 1000, wait).has_value());
    // Set after the long wait so that the dribbler, if it still has bytes to send, stops and goes
    // on to its Read.
    done = true;
    slow.join();
    EXPECT_EQ(dropped, "closed");
}

// A token server that answers a byte every 100 ms: the request ends on its
// one time limit, or at once on a Cancel, not when the server lets go.
TEST(HttpClientTest, ATricklingServerIsCutOffAndACancelIsSeenAtOnce) {
    struct TCase {
        const char* Name;
        int LimitMs;
        int CancelAfterMs;  // 0: no Cancel
        double AtLeast, Below;
    };
    const TCase cases[] = {
        {"the time limit", 1000, 0, 1.0, 3.0},
        {"a Cancel", 60000, 200, 0.2, 1.0},  // the goal is a quarter second
    };
    for (const TCase& c : cases) {
        TTcpSocket server;
        // Port 0 lets the system choose a free port, which LocalPort reads back for the URL.
        server.Listen("127.0.0.1", 0, 4);
        std::atomic<bool> done{false};
        std::thread trickle([&] {
            TTcpSocket peer;
            server.AcceptInto(peer);
            char request[4096];
            peer.Read(request, sizeof request, 5000);
            // The 1000-byte body at one byte per 100 ms would take about 100 s, so only the limit
            // or a Cancel can end the request within the bounds below.
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'x');
            try {
                for (size_t i = 0; i < answer.size() && !done; ++i) {
                    peer.Write(&answer[i], 1, 1000);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            } catch (const EPlatformError&) {
            }
        });
        TWait wait;
        std::thread user([&] {
            // With no Cancel the user thread does nothing, and the request must fail with
            // EHttpError at its limit.
            if (c.CancelAfterMs == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.CancelAfterMs));
            wait.Cancel();
        });
        const auto start = std::chrono::steady_clock::now();
        const std::string url = "http://127.0.0.1:" + std::to_string(server.LocalPort()) + "/token";
        if (c.CancelAfterMs == 0)
            EXPECT_THROW(HttpPostForm(url, "grant_type=x", c.LimitMs, wait), EHttpError) << c.Name;
        else
            EXPECT_THROW(HttpPostForm(url, "grant_type=x", c.LimitMs, wait), EWaitCancelled) << c.Name;
        const double took = SecondsSince(start);
        // Set before the joins so the trickling server stops writing. Its write errors after the
        // client has gone are caught and dropped.
        done = true;
        user.join();
        trickle.join();
        EXPECT_GE(took, c.AtLeast) << c.Name;
        EXPECT_LT(took, c.Below) << c.Name;
    }
}

// Codes and tokens go over https, or plain http only to this computer.
TEST(HttpClientTest, SecretsGoOnlyOverHttpsOrToThisComputer) {
    for (const char* allowed : {"https://login.school.example/token", "HTTPS://x/", "http://127.0.0.1:8080/t",
                                "http://localhost/t", "http://[::1]:9/t"})
        EXPECT_TRUE(SecretsMayGoTo(allowed)) << allowed;
    // Refused are hosts that merely begin with a loopback name, other schemes, option-like text
    // and a malformed IPv6 host.
    for (const char* refused : {"http://login.school.example/token", "http://127.0.0.1.school.example/t",
                                "http://localhost.school.example/", "javascript:alert(1)", "file:///etc/passwd",
                                "--help", "ftp://127.0.0.1/", "http://[::1]x/"})
        EXPECT_FALSE(SecretsMayGoTo(refused)) << refused;
    TWait wait;
    // A refresh token bound for plain http to another host makes the post throw EHttpError.
    EXPECT_THROW(HttpPostForm("http://login.school.example/token", "refresh_token=secret", 1000, wait), EHttpError);
}

}  // namespace
}  // namespace tavzip
