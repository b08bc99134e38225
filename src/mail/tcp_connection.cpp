/*
 * Implements the command and reply channel over a socket or a TLS layer on it. Writes pass
 * WriteBytes, which counts them (TIdWriteCounting), gathers them (TIdWriteBuffering) or sends them
 * at once, always ending in SendBytes. Reads pass ReadLine, which fills inputBuffer_ through
 * ReadFromStack, and ReadReply builds lastReply_ from those lines for CheckReply. A TReadSpan held
 * by the outermost read shares one deadline across nested reads, and CheckForDisconnect turns a
 * peer that closed into EIdConnClosedGracefully.
 */
#include "mail/tcp_connection.h"

#include <algorithm>

#include "mail/errors.h"
#include "mail/text_util.h"
#include "platform/clock.h"

namespace tavzip {

// Keeps the platform message and its numeric code, so callers can still test for codes such as the
// timeout.
void RaiseIdSocketError(const ESocketError& error) { throw EIdSocketError(error.what(), error.Code()); }

namespace {

using Clock = std::chrono::steady_clock;

// A limit in milliseconds as the channel takes it: 0 (none) becomes -1.
int ChannelLimit(int32_t timeoutMs) { return timeoutMs <= 0 ? -1 : timeoutMs; }

}  // namespace

// ReadReply opens a span and each ReadLine inside it opens another; only the first owns the
// deadline, so all lines of one reply share a single ReadTimeout.
class TIdTCPConnection::TReadSpan {
public:
    explicit TReadSpan(TIdTCPConnection& connection) : connection_(connection), owner_(!connection.readDeadlineSet_) {
        if (owner_) {
            connection_.readDeadlineSet_ = true;
            connection_.readDeadline_ = Clock::now() + std::chrono::milliseconds(connection_.ReadTimeout);
        }
    }
    ~TReadSpan() {
        if (owner_) connection_.readDeadlineSet_ = false;
    }
    TReadSpan(const TReadSpan&) = delete;
    TReadSpan& operator=(const TReadSpan&) = delete;

private:
    TIdTCPConnection& connection_;
    bool owner_;
};

// The TLS layer is dropped before the socket is closed, as CloseChannel does.
TIdTCPConnection::~TIdTCPConnection() { CloseChannel(); }

// A socket that already exists gets the wait at once; Connect hands it to a newly created one.
void TIdTCPConnection::SetWait(TWait* wait) {
    wait_ = wait;
    if (ioHandler_) ioHandler_->SetWait(wait);
}

// Without a wait the sleep blocks plainly; with one, the wait's own Pause may end the call early
// when it is cancelled.
void TIdTCPConnection::Pause(int milliseconds) {
    if (wait_ != nullptr) wait_->Pause(milliseconds);
    else SleepMilliseconds(static_cast<uint32_t>(milliseconds));
}

// Callers check that ioHandler_ is set and open before using this when no TLS is active.
TChannel& TIdTCPConnection::Channel() {
    if (tls_) return *tls_;
    return *ioHandler_;
}

// The socket object stays, so a later Connect can reuse it; only Disconnect destroys it.
void TIdTCPConnection::CloseChannel() {
    tls_.reset();
    if (ioHandler_) ioHandler_->Close();
}

// With ReadTimeout 5000 and a span started 3200 ms ago, 1800 is left; past the deadline the result
// is 0, never negative. Outside any span a read gets the whole ReadTimeout.
int TIdTCPConnection::RemainingReadTime() const {
    if (ReadTimeout <= 0) return -1;
    if (!readDeadlineSet_) return ReadTimeout;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(readDeadline_ - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

void TIdTCPConnection::StartTLS(const std::string& hostName) {
    if (!ioHandler_ || !ioHandler_->IsOpen()) throw EIdNotConnected();
    // tls_ is set only after a successful handshake, so a failure leaves reads and writes on the
    // plain socket until the channel closes.
    try {
        // Whatever came before the handshake was not protected by it.
        if (!inputBuffer_.Empty()) throw EIdTLSError("The server sent data before the TLS handshake.");
        auto tls = std::make_unique<TTlsChannel>(*ioHandler_);
        try {
            // ReadTimeout 0 becomes -1, a handshake without limit.
            tls->Handshake(hostName, ChannelLimit(ReadTimeout));
        } catch (const ETlsError& e) {
            throw EIdTLSError(e.what());
        } catch (const ESocketError& e) {
            if (e.Code() == wsaetimedout) throw EIdReadTimeout();
            RaiseIdSocketError(e);
        }
        tls_ = std::move(tls);
    } catch (...) {
        CloseChannel();
        throw;
    }
}

// The socket object is destroyed here, so a later CheckForDisconnect finds no ioHandler_ and does
// nothing.
void TIdTCPConnection::Disconnect() {
    ReportStatus(hsDisconnecting);
    closedGracefully_ = true;
    tls_.reset();
    if (ioHandler_) {
        ioHandler_->Close();
        ioHandler_.reset();
    }
    if (OnDisconnected) OnDisconnected(*this);
    ReportStatus(hsDisconnected);
}

bool TIdTCPConnection::IsConnected() {
    // Without raising, this still closes a socket whose peer was seen to close, so the answer
    // reflects it.
    CheckForDisconnect(false, false);
    return ioHandler_ && ioHandler_->IsOpen();
}

// Gone means the peer closed (closedGracefully_ set by a 0-byte read or send) or the socket was
// closed otherwise. ReadLine passes ignoreBuffer true because its buffer then holds only an
// incomplete line that can never finish.
void TIdTCPConnection::CheckForDisconnect(bool raise, bool ignoreBuffer) {
    bool gone = false;
    if (closedGracefully_ && ioHandler_) {
        if (ioHandler_->IsOpen()) {
            CloseChannel();
            ReportStatus(hsDisconnected);
            if (OnDisconnected) OnDisconnected(*this);
        }
        gone = true;
    } else if (!closedGracefully_ && ioHandler_ && !ioHandler_->IsOpen()) {
        gone = true;
    }
    if (gone && raise && (inputBuffer_.Empty() || ignoreBuffer)) throw EIdConnClosedGracefully();
}

// Counting mode returns before the connection is checked, so sizes can be found while
// disconnected.
void TIdTCPConnection::WriteBytes(const void* buffer, int32_t count) {
    if (count <= 0) return;
    if (countWrites_ != nullptr) {
        *countWrites_ += count;
        if (wait_ != nullptr) wait_->Tick();  // counting a large message takes a moment
        return;
    }
    CheckForDisconnect(true, false);
    if (!ioHandler_ || !ioHandler_->IsOpen()) throw EIdNotConnected();
    const char* bytes = static_cast<const char*>(buffer);
    if (!bufferWrites_) {
        SendBytes(bytes, static_cast<size_t>(count), true);
        return;
    }
    writeBuffer_.append(bytes, static_cast<size_t>(count));
    // Buffered bytes are reported once here, which is why their sends below pass reportWork false.
    AddWork(wmWrite, count);
    if (writeBuffer_.size() < kWriteBufferSize) return;
    // Full sends only; the tail waits for more.
    const size_t full = writeBuffer_.size() - writeBuffer_.size() % kWriteBufferSize;
    try {
        SendBytes(writeBuffer_.data(), full, false);
    } catch (...) {
        writeBuffer_.clear();
        throw;
    }
    writeBuffer_.erase(0, full);
}

void TIdTCPConnection::FlushWriteBuffer() {
    if (writeBuffer_.empty()) return;
    std::string pending;
    // The buffer is emptied before any check, so a failing send or a closed connection drops the
    // rest, as the header says.
    pending.swap(writeBuffer_);
    CheckForDisconnect(true, false);
    if (!ioHandler_ || !ioHandler_->IsOpen()) throw EIdNotConnected();
    SendBytes(pending.data(), pending.size(), false);
}

void TIdTCPConnection::SendBytes(const char* bytes, size_t total, bool reportWork) {
    size_t sent = 0;
    // One deadline covers the whole call; each Write gets what is left of it, clamped at 0, or -1
    // when WriteTimeout is not positive.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max<int32_t>(WriteTimeout, 0));
    while (sent < total) {
        size_t n = 0;
        try {
            int limit = -1;
            if (WriteTimeout > 0)
                limit = static_cast<int>(std::max<int64_t>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
            n = Channel().Write(bytes + sent, total - sent, limit);
        } catch (const ESocketError& e) {
            // A timeout leaves the connection open and raises at once.
            if (e.Code() == wsaetimedout) throw EIdWriteTimeout();
            // Before the error goes out, bytes the server already sent are kept so
            // ReadPendingReply can still show its reply.
            KeepPendingInput();
            if (e.Code() == wsaeshutdown || e.Code() == wsaeconnaborted || e.Code() == wsaeconnreset)
                CloseChannel();
            RaiseIdSocketError(e);
        } catch (const ETlsError& e) {
            CloseChannel();
            throw EIdTLSError(e.what());
        }
        if (n == 0) {
            closedGracefully_ = true;
            CheckForDisconnect(true, false);
            // Reached when input is still buffered: CheckForDisconnect closed the socket without
            // raising, so the send fails as not connected.
            if (!ioHandler_->IsOpen()) throw EIdNotConnected();
        }
        if (reportWork) AddWork(wmWrite, static_cast<int32_t>(n));
        sent += n;
    }
}

TIdWriteBuffering::TIdWriteBuffering(TIdTCPConnection& connection) : connection_(connection) {
    connection_.bufferWrites_ = true;
}

TIdWriteBuffering::~TIdWriteBuffering() {
    connection_.bufferWrites_ = false;
    // Bytes still gathered are dropped, not sent.
    connection_.writeBuffer_.clear();
}

TIdWriteCounting::TIdWriteCounting(TIdTCPConnection& connection, int64_t& size)
    : connection_(connection),
      onStatus_(std::move(connection.OnStatus)),
      onWorkBegin_(std::move(connection.OnWorkBegin)),
      onWork_(std::move(connection.OnWork)),
      onWorkEnd_(std::move(connection.OnWorkEnd)) {
    // A moved-from std::function is left in an unspecified state, so each event is cleared
    // explicitly.
    connection_.OnStatus = nullptr;
    connection_.OnWorkBegin = nullptr;
    connection_.OnWork = nullptr;
    connection_.OnWorkEnd = nullptr;
    connection_.countWrites_ = &size;
}

TIdWriteCounting::~TIdWriteCounting() {
    connection_.countWrites_ = nullptr;
    // Restores the events saved at construction, replacing any set during the span.
    connection_.OnStatus = std::move(onStatus_);
    connection_.OnWorkBegin = std::move(onWorkBegin_);
    connection_.OnWork = std::move(onWork_);
    connection_.OnWorkEnd = std::move(onWorkEnd_);
}

void TIdTCPConnection::WriteText(const std::string& text) {
    WriteBytes(text.data(), static_cast<int32_t>(text.size()));
}

void TIdTCPConnection::WriteLine(const std::string& line) { WriteText(line + "\r\n"); }

void TIdTCPConnection::WriteLines(const std::vector<std::string>& lines) {
    // Outside a buffering span each line goes out as its own send.
    for (const auto& line : lines) WriteLine(line);
}

void TIdTCPConnection::ReadFromStack() {
    if (!ioHandler_ || !ioHandler_->IsOpen()) throw EIdNotConnected();
    // One receive of up to RecvBufferSize bytes (at least 1) within the reply's remaining time;
    // the loop body always returns or raises on its first pass.
    std::string chunk(static_cast<size_t>(std::max<int32_t>(RecvBufferSize, 1)), '\0');
    for (;;) {
        size_t n = 0;
        try {
            n = Channel().Read(chunk.data(), chunk.size(), RemainingReadTime());
        } catch (const ESocketError& e) {
            if (e.Code() == wsaetimedout) throw EIdReadTimeout();
            // A shutdown or abort with bytes already buffered is taken as end of stream so those
            // bytes can still be read; with nothing buffered it is raised. Other codes, reset
            // included, are raised directly.
            if (e.Code() == wsaeshutdown || e.Code() == wsaeconnaborted) {
                CloseChannel();
                if (inputBuffer_.Empty()) RaiseIdSocketError(e);
                n = 0;
            } else {
                RaiseIdSocketError(e);
            }
        } catch (const ETlsError& e) {
            CloseChannel();
            throw EIdTLSError(e.what());
        }
        if (n == 0) {
            // CheckForDisconnect raises here only when nothing is buffered; otherwise the caller
            // goes on with what is buffered.
            closedGracefully_ = true;
            CheckForDisconnect(true, false);
            return;
        }
        inputBuffer_.Append(chunk.data(), n);
        return;
    }
}

std::string TIdTCPConnection::ReadLine(const std::string& terminator) {
    // In a buffering span, the command the reply answers is still in the buffer and must be sent
    // before the wait.
    FlushWriteBuffer();  // what the reply answers goes out first
    const TReadSpan span(*this);
    readLnSplit_ = false;
    readLnTimedOut_ = false;
    const std::string term = terminator.empty() ? std::string("\n") : terminator;
    const size_t limit = MaxLineLength > 0 ? static_cast<size_t>(MaxLineLength) : 0;
    size_t searched = 0;  // bytes already searched without a match
    for (;;) {
        // Searching resumes term.size() - 1 bytes before the old end, so a terminator split across
        // receives is found: with term "\r\n" and "ABC\r" searched, the next pass starts at 3.
        const size_t from = searched >= term.size() ? searched - (term.size() - 1) : 0;
        const size_t p = inputBuffer_.Find(term, from);
        // A terminator at p == limit still passes; a line longer than the limit, or a buffer past
        // it with no terminator, does not.
        const bool tooLong = limit > 0 && (p != std::string::npos ? p > limit : inputBuffer_.Size() > limit);
        if (tooLong) {
            if (MaxLineAction == maException) throw EIdReadLnMaxLineLengthExceeded();
            readLnSplit_ = true;
            // The rest of the long line stays buffered for the next call.
            std::string part = inputBuffer_.Extract(limit);
            AddWork(wmRead, static_cast<int32_t>(part.size()));
            return part;
        }
        if (p != std::string::npos) {
            std::string line = inputBuffer_.Extract(p + term.size());
            // The work counted includes the terminator.
            AddWork(wmRead, static_cast<int32_t>(line.size()));
            line.resize(p);
            // Only the default LF terminator drops a CR; an explicit "\r\n" terminator is removed
            // whole.
            if (term == "\n" && !line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        searched = inputBuffer_.Size();
        CheckForDisconnect(true, true);
        ReadFromStack();
    }
}

std::string TIdTCPConnection::ReadNonBlankLine() {
    for (;;) {
        std::string line = Trim(ReadLine());
        if (!line.empty()) return line;
    }
}

void TIdTCPConnection::ReadReply() {
    const TReadSpan span(*this);
    std::vector<std::string> lines;
    size_t leftOut = 0;
    lines.push_back(ReadNonBlankLine());
    const std::string first = lines.front();
    // A fourth character '-' marks a multi-line reply ("250-SIZE"); it ends at a line starting
    // with the same code and a space (case ignored) or at a line shorter than four characters.
    if (first.size() > 3 && first[3] == '-') {
        const std::string endMarker = first.substr(0, 3) + " ";
        for (;;) {
            std::string line = ReadNonBlankLine();
            const bool last = line.size() < 4 || SameText(line.substr(0, 4), endMarker);
            // An endless reply must not exhaust memory: lines beyond the cap
            // are read and dropped, except the last one.
            if (lines.size() < kMaxReplyLines || last) {
                if (lines.size() == kMaxReplyLines) {
                    lines.pop_back();
                    ++leftOut;
                }
                lines.push_back(std::move(line));
            } else {
                ++leftOut;
            }
            if (last) break;
        }
    }
    lastReply_.ParseLines(lines);
    lastReply_.LinesLeftOut = leftOut;
}

int TIdTCPConnection::CheckReply(int code, const std::vector<int>& accepted) {
    // The error carries lastReply_.NumericCode, not the code argument.
    if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), code) == accepted.end()) {
        // A server may answer with thousands of lines; the user reads a few.
        const std::vector<std::string>& text = lastReply_.Text;
        const size_t shown = std::min(text.size(), kShownReplyLines);
        std::string message = JoinLinesCrLf(std::vector<std::string>(text.begin(), text.begin() + shown));
        // With 25 text lines and 500 left out by ReadReply, 10 are shown and 515 more are counted.
        const size_t more = text.size() - shown + lastReply_.LinesLeftOut;
        if (more > 0)
            message += "(" + std::to_string(more) + (more == 1 ? " more line" : " more lines") +
                       " of the server's reply left out)\r\n";
        throw EIdProtocolReplyError(message, lastReply_.NumericCode);
    }
    return code;
}

void TIdTCPConnection::KeepPendingInput() {
    if (!ioHandler_ || !ioHandler_->IsOpen()) return;
    // Enough for any reply a client shows; a peer that keeps sending does
    // not hold the failure up.
    constexpr size_t kPendingLimit = 65536;
    try {
        char chunk[4096];
        // The limit is checked before each 4096-byte read, so the buffer can end up to 4095 bytes
        // past it.
        while (inputBuffer_.Size() < kPendingLimit) {
            const size_t n = Channel().Read(chunk, sizeof chunk, 0);
            if (n == 0) break;
            inputBuffer_.Append(chunk, n);
        }
    } catch (const std::exception&) {
        // Nothing more is waiting, or the connection is gone: keep what came.
    }
}

bool TIdTCPConnection::ReadPendingReply() {
    KeepPendingInput();
    // Without a full line buffered, ReadReply would block waiting for the server.
    if (inputBuffer_.Find("\n", 0) == std::string::npos) return false;
    try {
        ReadReply();
        return true;
    } catch (const EIdException&) {
        // Any channel failure while reading the reply counts as no reply.
        return false;
    }
}

int TIdTCPConnection::SendCommand(const std::string& command, const std::vector<int>& accepted) {
    WriteLine(command);
    ReadReply();
    return CheckReply(lastReply_.NumericCode, accepted);
}

}  // namespace tavzip
