/*
 * Holds the TLS code both builds share: writing a whole buffer through a channel, the sentence for
 * a refused certificate, and turning a handshake socket failure into ETlsError or a passed-on
 * timeout.
 */
#include "platform/tls_channel_common.h"

#include "platform/tls_channel.h"

namespace tavzip {

void WriteAll(TChannel& channel, const char* bytes, size_t count, const TDeadline& deadline) {
    size_t sent = 0;
    while (sent < count) {
        const size_t step = channel.Write(bytes + sent, count - sent, deadline.Remaining());
        // A write that takes nothing would loop forever, so it ends as an aborted connection.
        if (step == 0) throw ESocketError(wsaeconnaborted);
        sent += step;
    }
}

std::string CertificateFailureText(TCertificateProblem problem, const std::string& hostName,
                                   const std::string& reason) {
    switch (problem) {
    case TCertificateProblem::Expired:
        return "The server's certificate has expired (" + reason + ").";
    case TCertificateProblem::NotYetValid:
        return "The server's certificate is not valid yet (" + reason + ").";
    case TCertificateProblem::WrongName:
        return "The server's certificate is not made out to " + hostName + " (" + reason + ").";
    case TCertificateProblem::Untrusted:
        break;
    }
    // Untrusted, and any value outside the four cases, falls through to this sentence.
    return "The server's certificate is not trusted (" + reason + ").";
}

void RaiseHandshakeChannelFailure(const ESocketError& failure) {
    if (failure.Code() == wsaetimedout) throw failure;
    std::string why = SocketErrorText(failure.Code());  // "Connection reset by peer."
    // Drops the final full stop so the text sits inside the brackets.
    if (!why.empty() && why.back() == '.') why.pop_back();
    throw ETlsError("The connection was lost during the TLS handshake (" + why + ").", failure.Code());
}

}  // namespace tavzip
