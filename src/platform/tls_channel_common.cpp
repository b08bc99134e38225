#include "platform/tls_channel_common.h"

#include "platform/tls_channel.h"

namespace tavzip {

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
    return "The server's certificate is not trusted (" + reason + ").";
}

void RaiseHandshakeChannelFailure(const ESocketError& failure) {
    if (failure.Code() == wsaetimedout) throw failure;
    std::string why = SocketErrorText(failure.Code());  // "Connection reset by peer."
    if (!why.empty() && why.back() == '.') why.pop_back();
    throw ETlsError("The connection was lost during the TLS handshake (" + why + ").", failure.Code());
}

}  // namespace tavzip
