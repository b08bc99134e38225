// TLS client over a channel, with OpenSSL 3.
//
// The library never sees the socket: it works on two memory buffers, and this
// file moves the bytes between them and the channel below (Flush sends what
// the library has written, Fill gives it what the peer sent). So the time
// limits, the error codes and the absence of SIGPIPE are those of the channel
// below, and the library cannot block on its own. The certificate checks are
// the library's (chain, dates, host name or IP address), set up per
// connection; SSL_CERT_FILE replaces the system's roots when set.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdlib>

#include "platform/scope_guard.h"
#include "platform/socket.h"
#include "platform/tls_channel.h"
#include "platform/tls_channel_common.h"

namespace tavzip {

namespace {

// The library's reason for its last failure ("unsupported protocol"); the
// error queue is emptied.
std::string LibraryReason() {
    const unsigned long code = ERR_peek_last_error();
    const char* text = code != 0 ? ERR_reason_error_string(code) : nullptr;
    ERR_clear_error();
    return text != nullptr ? text : "no reason given";
}

}  // namespace

struct TTlsChannel::TImpl {
    explicit TImpl(TChannel& channel) : lower(channel) {}
    ~TImpl() {
        if (ssl != nullptr) SSL_free(ssl);  // frees both buffers
        if (context != nullptr) SSL_CTX_free(context);
    }

    // Sends everything the library has written, straight from its buffer
    // and in one go, so a full record (16,384 bytes of data with its header
    // and tag) leaves in one send rather than cut at 16,384. The buffer is
    // emptied even when the send fails: the stream is broken then, and
    // nothing of it may be sent twice.
    void Flush(const TDeadline& deadline) {
        char* pending = nullptr;
        const long size = BIO_get_mem_data(toPeer, &pending);
        if (size <= 0) return;
        TScopeGuard emptied([this] { BIO_reset(toPeer); });
        WriteAll(lower, pending, static_cast<size_t>(size), deadline);
    }
    // Gives the library what the peer sent; false when the peer ended the stream.
    bool Fill(const TDeadline& deadline) {
        char chunk[16384];
        const size_t n = lower.Read(chunk, sizeof chunk, deadline.Remaining());
        if (n == 0) return false;
        BIO_write(fromPeer, chunk, static_cast<int>(n));
        return true;
    }

    std::string HandshakeFailure(const std::string& hostName) {
        const long verify = SSL_get_verify_result(ssl);
        if (verify != X509_V_OK) {
            ERR_clear_error();
            const std::string why = X509_verify_cert_error_string(verify);
            switch (verify) {
            case X509_V_ERR_CERT_HAS_EXPIRED:
                return CertificateFailureText(TCertificateProblem::Expired, hostName, why);
            case X509_V_ERR_CERT_NOT_YET_VALID:
                return CertificateFailureText(TCertificateProblem::NotYetValid, hostName, why);
            case X509_V_ERR_HOSTNAME_MISMATCH:
            case X509_V_ERR_IP_ADDRESS_MISMATCH:
                return CertificateFailureText(TCertificateProblem::WrongName, hostName, why);
            default:
                return CertificateFailureText(TCertificateProblem::Untrusted, hostName, why);
            }
        }
        const unsigned long code = ERR_peek_last_error();
        if (ERR_GET_LIB(code) == ERR_LIB_SSL && ERR_GET_REASON(code) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
            ERR_clear_error();
            return "The server closed the connection during the TLS handshake.";
        }
        return "The TLS handshake with the server failed (" + LibraryReason() + ").";
    }

    TChannel& lower;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    BIO* fromPeer = nullptr;  // owned by ssl
    BIO* toPeer = nullptr;    // owned by ssl
    bool established = false;
};

TTlsChannel::TTlsChannel(TChannel& lower) : impl_(std::make_unique<TImpl>(lower)) {}

TTlsChannel::~TTlsChannel() = default;

void TTlsChannel::Handshake(const std::string& hostName, int timeoutMs) {
    TImpl& t = *impl_;
    ERR_clear_error();
    t.context = SSL_CTX_new(TLS_client_method());
    if (t.context == nullptr) throw ETlsError("TLS cannot be started (" + LibraryReason() + ").");
    SSL_CTX_set_min_proto_version(t.context, TLS1_2_VERSION);
    SSL_CTX_set_verify(t.context, SSL_VERIFY_PEER, nullptr);
    const char* caFile = std::getenv("SSL_CERT_FILE");
    if (caFile != nullptr && *caFile != '\0') {
        if (SSL_CTX_load_verify_locations(t.context, caFile, nullptr) != 1)
            throw ETlsError("The CA certificates in " + std::string(caFile) + " (SSL_CERT_FILE) cannot be read (" +
                            LibraryReason() + ").");
    } else if (SSL_CTX_set_default_verify_paths(t.context) != 1) {
        throw ETlsError("The system's CA certificates cannot be read (" + LibraryReason() + ").");
    }

    t.ssl = SSL_new(t.context);
    t.fromPeer = BIO_new(BIO_s_mem());
    t.toPeer = BIO_new(BIO_s_mem());
    if (t.ssl == nullptr || t.fromPeer == nullptr || t.toPeer == nullptr) {
        if (t.fromPeer != nullptr) BIO_free(t.fromPeer);
        if (t.toPeer != nullptr) BIO_free(t.toPeer);
        t.fromPeer = t.toPeer = nullptr;
        throw ETlsError("TLS cannot be started (" + LibraryReason() + ").");
    }
    BIO_set_mem_eof_return(t.fromPeer, -1);  // empty means "more to come", not end of stream
    SSL_set_bio(t.ssl, t.fromPeer, t.toPeer);
    // An address is checked against the certificate's IP entries, a name
    // against its DNS names (and sent as the server name).
    X509_VERIFY_PARAM* checks = SSL_get0_param(t.ssl);
    X509_VERIFY_PARAM_set_hostflags(checks, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_ip_asc(checks, hostName.c_str()) != 1) {
        ERR_clear_error();
        if (SSL_set1_host(t.ssl, hostName.c_str()) != 1 || SSL_set_tlsext_host_name(t.ssl, hostName.c_str()) != 1)
            throw ETlsError("The host name " + hostName + " cannot be checked (" + LibraryReason() + ").");
    }
    SSL_set_connect_state(t.ssl);

    const TDeadline deadline(timeoutMs);
    try {
        for (;;) {
            ERR_clear_error();
            const int result = SSL_do_handshake(t.ssl);
            if (result == 1) {
                t.Flush(deadline);
                t.established = true;
                return;
            }
            const int error = SSL_get_error(t.ssl, result);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                // The alert that tells the server why goes out if it can.
                try {
                    t.Flush(TDeadline(0));
                } catch (const ESocketError&) {
                }
                throw ETlsError(t.HandshakeFailure(hostName));
            }
            t.Flush(deadline);
            if (error == SSL_ERROR_WANT_READ && !t.Fill(deadline))
                throw ETlsError("The server closed the connection during the TLS handshake.");
        }
    } catch (const ESocketError& e) {
        RaiseHandshakeChannelFailure(e);
    }
}

size_t TTlsChannel::Read(void* buffer, size_t count, int timeoutMs) {
    TImpl& t = *impl_;
    if (!t.established) throw ETlsError("TLS read before the handshake.");
    const TDeadline deadline(timeoutMs);
    for (;;) {
        ERR_clear_error();
        size_t n = 0;
        const int result = SSL_read_ex(t.ssl, buffer, count, &n);
        if (result == 1) return n;
        const int error = SSL_get_error(t.ssl, result);
        if (error == SSL_ERROR_ZERO_RETURN) return 0;  // the peer's close_notify
        if (error == SSL_ERROR_WANT_READ) {
            t.Flush(deadline);
            if (!t.Fill(deadline)) return 0;
            continue;
        }
        if (error == SSL_ERROR_WANT_WRITE) {
            t.Flush(deadline);
            continue;
        }
        throw ETlsError("The TLS connection failed (" + LibraryReason() + ").");
    }
}

size_t TTlsChannel::Write(const void* buffer, size_t count, int timeoutMs) {
    TImpl& t = *impl_;
    if (!t.established) throw ETlsError("TLS write before the handshake.");
    const TDeadline deadline(timeoutMs);
    for (;;) {
        ERR_clear_error();
        size_t n = 0;
        const int result = SSL_write_ex(t.ssl, buffer, count, &n);
        if (result == 1) {
            t.Flush(deadline);
            return n;
        }
        const int error = SSL_get_error(t.ssl, result);
        if (error == SSL_ERROR_WANT_WRITE) {
            t.Flush(deadline);
            continue;
        }
        if (error == SSL_ERROR_WANT_READ) {
            t.Flush(deadline);
            if (!t.Fill(deadline)) throw ESocketError(wsaeconnreset);
            continue;
        }
        throw ETlsError("The TLS connection failed (" + LibraryReason() + ").");
    }
}

std::string TTlsChannel::Protocol() const { return impl_->established ? SSL_get_version(impl_->ssl) : std::string(); }

}  // namespace tavzip
