// TLS client over a channel, with the system's Schannel (SSPI).
//
// Schannel is a token machine: it never touches the socket. The handshake
// hands it what the server sent (InitializeSecurityContext) and sends the
// token it returns, until it says the context is complete; records are then
// sealed with EncryptMessage and opened with DecryptMessage. All reads and
// writes go through the channel below, so the time limits, the error codes
// and the abort of the plain socket hold for TLS as well.
//
// Buffers. `incoming` holds bytes read from the server that Schannel has not
// consumed: a partial record (SEC_E_INCOMPLETE_MESSAGE asks for more), or
// what follows a complete one (an EXTRA buffer says how many of the last
// bytes were left). `plain` holds decrypted bytes not yet given to the
// caller: one record may carry more than the caller asks for.
//
// Certificates. The credentials ask for manual validation, so Schannel
// checks nothing itself and the handshake's end is where the program
// decides. The server's chain is built against the system's stores and
// judged in this order:
//   1. the chain's own trust status: a root outside the trusted store, a
//      missing issuer, a bad signature, a revoked or unusable certificate
//      refuse it (the SSL policy alone is not enough: some implementations
//      pass a chain whose root nobody trusts);
//   2. the dates of the server's certificate;
//   3. the name: an IPv4 address must be one of the certificate's IP
//      entries (checked here, like the Linux build); a name is checked by
//      the system's SSL policy, which also re-checks the rest.
// The reasons in brackets are worded like the Linux build's, so the user
// reads the same sentence on both.
//
// TLS 1.2 is the version offered: the credential structure this file uses
// does not carry TLS 1.3 on the Windows versions that know it, and every
// mail server speaks 1.2.
#include "platform/tls_channel.h"

// clang-format off
#include "platform/windows_api.h"
#include <wincrypt.h>
#define SECURITY_WIN32
#include <security.h>
#include <schannel.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/scope_guard.h"
#include "platform/socket.h"
#include "platform/tls_channel_common.h"

namespace tavzip {

namespace {

constexpr unsigned long kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                          ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                          ISC_REQ_MANUAL_CRED_VALIDATION;

std::string Hex(unsigned long code) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lX", code);
    return text;
}

// A short reason for a failed SSPI call, for the sentence around it.
std::string SecurityReason(SECURITY_STATUS status) {
    switch (static_cast<unsigned long>(status)) {
    case static_cast<unsigned long>(SEC_E_ALGORITHM_MISMATCH):
        return "no protocol version or cipher in common";
    case static_cast<unsigned long>(SEC_E_ILLEGAL_MESSAGE):
        return "the server sent a message that is not TLS, or an alert";
    case static_cast<unsigned long>(SEC_E_DECRYPT_FAILURE):
    case static_cast<unsigned long>(SEC_E_MESSAGE_ALTERED):
        return "a record failed its integrity check";
    case static_cast<unsigned long>(SEC_E_INTERNAL_ERROR):
        return "internal error of the TLS provider";
    case static_cast<unsigned long>(SEC_E_UNSUPPORTED_FUNCTION):
        return "the TLS provider does not support this request";
    default:
        return "status " + Hex(static_cast<unsigned long>(status));
    }
}

// Whether text is a dotted IPv4 address; its four bytes in network order.
bool ParseIPv4(const std::string& text, unsigned char (&bytes)[4]) {
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
        unsigned value = 0;
        size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || value > 255) return false;
        bytes[part] = static_cast<unsigned char>(value);
    }
    return at == text.size();
}

// Whether the certificate's subject alternative names hold this IPv4 address.
bool NamesAddress(PCCERT_CONTEXT certificate, const unsigned char (&address)[4]) {
    const CERT_INFO* info = certificate->pCertInfo;
    const CERT_EXTENSION* extension =
        CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
    if (extension == nullptr) return false;
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                             extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size))
        return false;
    bool found = false;
    for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == 4 &&
                std::memcmp(entry.IPAddress.pbData, address, 4) == 0;
    }
    LocalFree(names);
    return found;
}

// The refusal of a chain by its trust status, or "" when it is trusted.
// Revocation is not asked for, so its "unknown" bits mean nothing here.
std::string TrustFailure(const CERT_CHAIN_CONTEXT& chain, PCCERT_CONTEXT server, const std::string& hostName) {
    const DWORD status = chain.TrustStatus.dwErrorStatus &
                         ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
    if (status == CERT_TRUST_NO_ERROR) return std::string();
    const auto untrusted = [&](const std::string& reason) {
        return CertificateFailureText(TCertificateProblem::Untrusted, hostName, reason);
    };
    if (status & CERT_TRUST_IS_PARTIAL_CHAIN) return untrusted("unable to get local issuer certificate");
    if (status & CERT_TRUST_IS_UNTRUSTED_ROOT) {
        const bool selfSigned = chain.cChain > 0 && chain.rgpChain[0]->cElement == 1;
        return untrusted(selfSigned ? "self-signed certificate" : "self-signed certificate in certificate chain");
    }
    if (status & CERT_TRUST_IS_NOT_SIGNATURE_VALID) return untrusted("certificate signature failure");
    if (status & CERT_TRUST_IS_REVOKED) return untrusted("certificate revoked");
    if (status & CERT_TRUST_IS_NOT_TIME_VALID) {
        const LONG when = CertVerifyTimeValidity(nullptr, server->pCertInfo);
        if (when < 0)
            return CertificateFailureText(TCertificateProblem::NotYetValid, hostName, "certificate is not yet valid");
        if (when > 0) return CertificateFailureText(TCertificateProblem::Expired, hostName, "certificate has expired");
        return untrusted("an issuer's certificate is out of its dates");
    }
    if (status & (CERT_TRUST_IS_NOT_VALID_FOR_USAGE | CERT_TRUST_CTL_IS_NOT_VALID_FOR_USAGE))
        return untrusted("unsuitable certificate purpose");
    if (status & CERT_TRUST_IS_CYCLIC) return untrusted("the certificate chain loops");
    return untrusted("chain status " + Hex(status));
}

// The refusal by the SSL policy, or "" when it passes.
std::string PolicyFailure(const CERT_CHAIN_CONTEXT& chain, const std::string& hostName, bool checkName) {
    std::wstring serverName = WideOf(hostName);
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = checkName ? serverName.data() : nullptr;
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS result{};
    result.cbSize = sizeof result;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, &chain, &policy, &result))
        return CertificateFailureText(TCertificateProblem::Untrusted, hostName,
                                      "the SSL policy could not be checked, error " + Hex(GetLastError()));
    switch (static_cast<unsigned long>(result.dwError)) {
    case 0:
        return std::string();
    case static_cast<unsigned long>(CERT_E_CN_NO_MATCH):
        return CertificateFailureText(TCertificateProblem::WrongName, hostName, "hostname mismatch");
    case static_cast<unsigned long>(CERT_E_EXPIRED):
        return CertificateFailureText(TCertificateProblem::Expired, hostName, "certificate has expired");
    case static_cast<unsigned long>(CERT_E_UNTRUSTEDROOT):
        return CertificateFailureText(TCertificateProblem::Untrusted, hostName, "self-signed certificate in certificate chain");
    case static_cast<unsigned long>(CERT_E_CHAINING):
        return CertificateFailureText(TCertificateProblem::Untrusted, hostName, "unable to get local issuer certificate");
    case static_cast<unsigned long>(CERT_E_WRONG_USAGE):
        return CertificateFailureText(TCertificateProblem::Untrusted, hostName, "unsuitable certificate purpose");
    default:
        return CertificateFailureText(TCertificateProblem::Untrusted, hostName,
                                      "SSL policy error " + Hex(static_cast<unsigned long>(result.dwError)));
    }
}

}  // namespace

struct TTlsChannel::TImpl {
    explicit TImpl(TChannel& channel) : lower(channel) {}
    ~TImpl() {
        if (haveContext) DeleteSecurityContext(&context);
        if (haveCredentials) FreeCredentialsHandle(&credentials);
    }

    // Appends what the server sent to incoming; false when it ended the stream.
    bool Fill(const TDeadline& deadline) {
        char chunk[16384];
        const size_t n = lower.Read(chunk, sizeof chunk, deadline.Remaining());
        if (n == 0) return false;
        incoming.append(chunk, n);
        return true;
    }
    // Keeps the last `unused` bytes of incoming: those Schannel left (an
    // EXTRA buffer) after the records it took.
    void KeepUnused(unsigned long unused) {
        incoming.erase(0, incoming.size() - std::min<size_t>(unused, incoming.size()));
    }
    static unsigned long ExtraBytes(const SecBuffer& buffer) {
        return buffer.BufferType == SECBUFFER_EXTRA ? buffer.cbBuffer : 0;
    }
    // Sends a token Schannel produced and gives its memory back.
    void SendToken(SecBuffer& token, const TDeadline& deadline) {
        if (token.pvBuffer == nullptr) return;
        const TScopeGuard release([&token] {
            FreeContextBuffer(token.pvBuffer);
            token.pvBuffer = nullptr;
        });
        WriteAll(lower, static_cast<const char*>(token.pvBuffer), token.cbBuffer, deadline);
    }

    // Runs the token exchange until the context is complete; used for the
    // handshake and for a renegotiation the server starts later. What the
    // server sent after its last handshake message stays in incoming.
    void Negotiate(const TDeadline& deadline, bool firstCall) {
        bool needInput = !firstCall && incoming.empty();
        bool firstServerRecord = firstCall;
        for (;;) {
            if (needInput && !Fill(deadline))
                throw ETlsError("The server closed the connection during the TLS handshake.");
            needInput = false;
            // The server's first bytes must open a TLS record (a handshake
            // message or an alert, version 3.x). Schannel would read anything
            // else as the header of a long record and wait for it to the time
            // limit; a server answering in clear is refused at once instead.
            if (!firstCall && firstServerRecord) {
                if (incoming.size() < 2) {
                    needInput = true;
                    continue;
                }
                const auto type = static_cast<unsigned char>(incoming[0]);
                if ((type != 0x16 && type != 0x15) || incoming[1] != 0x03)
                    throw ETlsError("The TLS handshake with the server failed (the server's answer is not TLS).");
                firstServerRecord = false;
            }

            SecBuffer in[2] = {{static_cast<unsigned long>(incoming.size()), SECBUFFER_TOKEN, incoming.data()},
                               {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
            SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
            SecBufferDesc outDesc{SECBUFFER_VERSION, 1, out};
            unsigned long attributes = 0;
            const SECURITY_STATUS status = InitializeSecurityContextW(
                &credentials, haveContext ? &context : nullptr, target.empty() ? nullptr : target.data(), kContextRequest,
                0, 0, firstCall ? nullptr : &inDesc, 0, &context, &outDesc, &attributes, nullptr);
            if (!haveContext && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED ||
                                 status == SEC_I_INCOMPLETE_CREDENTIALS || status == SEC_E_INCOMPLETE_MESSAGE))
                haveContext = true;
            firstCall = false;

            if (status == SEC_E_INCOMPLETE_MESSAGE) {  // a record is not whole yet
                needInput = true;
                continue;
            }
            // A failure may still carry an alert for the server; it goes if it can.
            if (FAILED(status)) {
                try {
                    SendToken(out[0], TDeadline(0));
                } catch (const ESocketError&) {
                }
                throw ETlsError("The TLS handshake with the server failed (" + SecurityReason(status) + ").");
            }
            SendToken(out[0], deadline);
            KeepUnused(ExtraBytes(in[1]));
            if (status == SEC_E_OK) return;
            if (status == SEC_I_CONTINUE_NEEDED || status == SEC_I_INCOMPLETE_CREDENTIALS) {
                // No client certificate is offered; an empty answer goes on.
                needInput = incoming.empty();
                continue;
            }
            throw ETlsError("The TLS handshake with the server failed (" + SecurityReason(status) + ").");
        }
    }

    // The server's certificate judged as the opening comment says; "" when
    // it is accepted.
    std::string CertificateFailure(const std::string& hostName) {
        PCCERT_CONTEXT server = nullptr;
        if (QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &server) != SEC_E_OK ||
            server == nullptr)
            return CertificateFailureText(TCertificateProblem::Untrusted, hostName, "the server sent no certificate");
        std::string failure;
        CERT_CHAIN_PARA chainPara{};
        chainPara.cbSize = sizeof chainPara;
        LPSTR serverUsage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
        chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
        chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
        chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = serverUsage;
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        if (!CertGetCertificateChain(nullptr, server, nullptr, server->hCertStore, &chainPara, 0, nullptr, &chain)) {
            failure = CertificateFailureText(TCertificateProblem::Untrusted, hostName,
                                             "its chain could not be built, error " + Hex(GetLastError()));
        } else {
            failure = TrustFailure(*chain, server, hostName);
            unsigned char address[4];
            const bool isAddress = ParseIPv4(hostName, address);
            if (failure.empty() && isAddress && !NamesAddress(server, address))
                failure = CertificateFailureText(TCertificateProblem::WrongName, hostName, "IP address mismatch");
            if (failure.empty()) failure = PolicyFailure(*chain, hostName, !isAddress);
            CertFreeCertificateChain(chain);
        }
        CertFreeCertificateContext(server);
        return failure;
    }

    TChannel& lower;
    CredHandle credentials{};
    CtxtHandle context{};
    bool haveCredentials = false;
    bool haveContext = false;
    bool established = false;
    bool closed = false;  // the server's close_notify came
    std::wstring target;  // the server name sent (SNI); empty for an address
    SecPkgContext_StreamSizes sizes{};
    std::string incoming;   // received, not yet decrypted
    std::string plain;      // decrypted, not yet read
    size_t plainAt = 0;
};

TTlsChannel::TTlsChannel(TChannel& lower) : impl_(std::make_unique<TImpl>(lower)) {}

TTlsChannel::~TTlsChannel() = default;

void TTlsChannel::Handshake(const std::string& hostName, int timeoutMs) {
    TImpl& t = *impl_;
    SCHANNEL_CRED settings{};
    settings.dwVersion = SCHANNEL_CRED_VERSION;
    settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
    wchar_t package[] = UNISP_NAME_W;
    TimeStamp expiry{};
    const SECURITY_STATUS acquired = AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr,
                                                               &settings, nullptr, nullptr, &t.credentials, &expiry);
    if (acquired != SEC_E_OK) throw ETlsError("TLS cannot be started (" + SecurityReason(acquired) + ").");
    t.haveCredentials = true;
    // The name goes to the server (SNI) unless it is an address.
    unsigned char address[4];
    t.target = ParseIPv4(hostName, address) ? std::wstring() : WideOf(hostName);

    const TDeadline deadline(timeoutMs);
    try {
        t.Negotiate(deadline, true);
    } catch (const ESocketError& e) {
        RaiseHandshakeChannelFailure(e);
    }
    const std::string refusal = t.CertificateFailure(hostName);
    if (!refusal.empty()) throw ETlsError(refusal);
    const SECURITY_STATUS sized = QueryContextAttributesW(&t.context, SECPKG_ATTR_STREAM_SIZES, &t.sizes);
    if (sized != SEC_E_OK) throw ETlsError("The TLS connection failed (" + SecurityReason(sized) + ").");
    t.established = true;
}

size_t TTlsChannel::Read(void* buffer, size_t count, int timeoutMs) {
    TImpl& t = *impl_;
    if (!t.established) throw ETlsError("TLS read before the handshake.");
    if (count == 0) return 0;
    const TDeadline deadline(timeoutMs);
    while (t.plainAt == t.plain.size()) {
        if (t.closed) return 0;
        t.plain.clear();
        t.plainAt = 0;
        if (t.incoming.empty() && !t.Fill(deadline)) return 0;
        SecBuffer buffers[4] = {{static_cast<unsigned long>(t.incoming.size()), SECBUFFER_DATA, t.incoming.data()},
                                {0, SECBUFFER_EMPTY, nullptr},
                                {0, SECBUFFER_EMPTY, nullptr},
                                {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = DecryptMessage(&t.context, &description, 0, nullptr);
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            if (!t.Fill(deadline)) return 0;
            continue;
        }
        if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE && status != SEC_I_CONTEXT_EXPIRED)
            throw ETlsError("The TLS connection failed (" + SecurityReason(status) + ").");
        // Decrypted in place: take the data out before incoming moves.
        unsigned long unused = 0;
        for (const SecBuffer& b : buffers) {
            if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0)
                t.plain.assign(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
            unused += TImpl::ExtraBytes(b);
        }
        t.KeepUnused(unused);
        if (status == SEC_I_CONTEXT_EXPIRED) t.closed = true;  // the server's close_notify
        if (status == SEC_I_RENEGOTIATE) {
            try {
                t.Negotiate(deadline, false);
            } catch (const ESocketError& e) {
                RaiseHandshakeChannelFailure(e);
            }
        }
    }
    const size_t n = std::min(count, t.plain.size() - t.plainAt);
    std::memcpy(buffer, t.plain.data() + t.plainAt, n);
    t.plainAt += n;
    return n;
}

size_t TTlsChannel::Write(const void* buffer, size_t count, int timeoutMs) {
    TImpl& t = *impl_;
    if (!t.established) throw ETlsError("TLS write before the handshake.");
    if (count == 0) return 0;
    const TDeadline deadline(timeoutMs);
    const size_t n = std::min<size_t>(count, t.sizes.cbMaximumMessage);
    std::string record(t.sizes.cbHeader + n + t.sizes.cbTrailer, '\0');
    std::memcpy(record.data() + t.sizes.cbHeader, buffer, n);
    SecBuffer buffers[4] = {{t.sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                            {static_cast<unsigned long>(n), SECBUFFER_DATA, record.data() + t.sizes.cbHeader},
                            {t.sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + t.sizes.cbHeader + n},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = EncryptMessage(&t.context, 0, &description, 0);
    if (status != SEC_E_OK) throw ETlsError("The TLS connection failed (" + SecurityReason(status) + ").");
    // The trailer may come out shorter than its room.
    const size_t length = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
    WriteAll(t.lower, record.data(), length, deadline);
    return n;
}

std::string TTlsChannel::Protocol() const {
    if (!impl_->established) return std::string();
    SecPkgContext_ConnectionInfo info{};
    if (QueryContextAttributesW(&impl_->context, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK) return "TLS";
    if (info.dwProtocol & SP_PROT_TLS1_3_CLIENT) return "TLSv1.3";
    if (info.dwProtocol & SP_PROT_TLS1_2_CLIENT) return "TLSv1.2";
    return "TLS";
}

}  // namespace tavzip
