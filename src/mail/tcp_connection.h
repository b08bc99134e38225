// TIdTCPConnection: the line-oriented command and reply channel.
//
// Writing is unbuffered outside a TIdWriteBuffering span: every WriteText /
// WriteLine is handed to the socket by its own send before the call returns.
// Within such a span (the message text of DATA) writes gather in a buffer
// that goes out in sends of kWriteBufferSize bytes, one full TLS record
// each, and whatever is left goes out before the next reply is read. Reading goes through InputBuffer:
// ReadLine searches it for the terminator (scanning only bytes it has not
// searched before), receives more when needed, and enforces MaxLineLength so
// that a peer sending an endless line cannot make the buffer grow without
// bound. ReadReply gathers one numeric reply of one or several lines into
// LastReply; CheckReply turns an unaccepted code into EIdProtocolReplyError.
//
// Failures of the platform socket are raised as EIdSocketError with the
// Windows-style code; a peer that closed is noticed on the next read or send
// ("Connection Closed Gracefully.").
//
// Reads and writes go through a channel: the socket itself, or TLS over it
// once StartTLS has run (in place, on the open connection). No wait is
// endless unless asked for: a whole reply (or a line read on its own) must
// arrive within ReadTimeout, and each write must be taken by the peer within
// WriteTimeout, so a server that trickles bytes or reads too slowly ends the
// command as surely as a silent one ("Read timed out.", "Write timed out.").
//
// The command that uses the connection may hand it its wait (SetWait): every
// read, write and connect then waits in the wait's slices, ticking it (a
// window stays painted), and a cancelled wait ends the one running with
// EWaitCancelled, leaving the connection as it is for the command to drop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mail/component.h"
#include "mail/input_buffer.h"
#include "mail/rfc_reply.h"
#include "platform/socket.h"
#include "platform/tls_channel.h"
#include "platform/wait.h"

namespace tavzip {

enum TIdMaxLineAction { maException, maSplit };

using TNotifyEvent = std::function<void(TIdComponent& Sender)>;

class TIdTCPConnection : public TIdComponent {
public:
    TIdTCPConnection() = default;
    ~TIdTCPConnection() override;

    int32_t MaxLineLength = 16384;            // 0 = no limit
    TIdMaxLineAction MaxLineAction = maException;
    int32_t ReadTimeout = 0;                  // ms for a whole reply; 0 = wait without limit
    int32_t WriteTimeout = 0;                 // ms for each write; 0 = wait without limit
    int32_t RecvBufferSize = 32768;
    int32_t SendBufferSize = 32768;           // kept, not used
    TNotifyEvent OnDisconnected;

    TIdInputBuffer& InputBuffer() { return inputBuffer_; }
    TIdRFCReply& LastReply() { return lastReply_; }
    TTcpSocket* IOHandler() { return ioHandler_.get(); }
    // The wait every read, write and connect goes through; null: plain host
    // waits. Not owned; the command clears it before the wait ends.
    void SetWait(TWait* wait);
    TWait* Wait() const { return wait_; }
    bool ClosedGracefully() const { return closedGracefully_; }
    // The last ReadLine was cut at MaxLineLength (maSplit).
    bool ReadLnSplit() const { return readLnSplit_; }

    virtual void Disconnect();
    virtual bool IsConnected();

    // Runs the TLS handshake on the open connection, checking the server's
    // certificate for hostName, within ReadTimeout; every read and write
    // after it is encrypted. A failure (EIdTLSError naming the reason, or
    // the timeout) closes the connection, so nothing more is sent. Bytes the
    // server sent before the handshake are refused the same way.
    void StartTLS(const std::string& hostName);
    bool TLSActive() const { return tls_ != nullptr; }

    void WriteBytes(const void* buffer, int32_t count);
    // Sends what a TIdWriteBuffering span has gathered. A failed send drops
    // the rest of it and raises as an unbuffered write would.
    void FlushWriteBuffer();
    static constexpr size_t kWriteBufferSize = 16384;
    void WriteText(const std::string& text);
    void WriteLine(const std::string& line);
    void WriteLines(const std::vector<std::string>& lines);

    // One line without its terminator (LF when empty; a CR before an LF
    // terminator is dropped too).
    std::string ReadLine(const std::string& terminator = std::string());
    // The next line that is not blank, trimmed of blanks and controls.
    std::string ReadNonBlankLine();
    // Reads one complete reply into LastReply. A reply of more lines than
    // kMaxReplyLines keeps its first kMaxReplyLines - 1 lines and its last.
    void ReadReply();
    static constexpr size_t kMaxReplyLines = 1000;
    // Raises EIdProtocolReplyError unless code is accepted (an empty list
    // accepts every code). Returns code. The error shows the reply's first
    // kShownReplyLines lines and says how many more there were.
    int CheckReply(int code, const std::vector<int>& accepted);
    static constexpr size_t kShownReplyLines = 10;
    // After a failed write: reads the reply the server sent before it
    // stopped reading (a refusal of the message), when a whole line of it
    // is already here. False when there is none.
    bool ReadPendingReply();
    // WriteLine, ReadReply, CheckReply; returns the reply code.
    int SendCommand(const std::string& command, const std::vector<int>& accepted);

protected:
    // Raises EIdConnClosedGracefully when the connection is gone and raise is
    // set, unless bytes are still buffered and ignoreBuffer is clear.
    void CheckForDisconnect(bool raise, bool ignoreBuffer);
    // The receive step: waits for data and appends one receive to InputBuffer.
    void ReadFromStack();
    // The channel reads and writes go through: TLS when started, else the socket.
    TChannel& Channel();
    // Closes the socket and forgets the TLS layer over it.
    void CloseChannel();
    // Moves what the peer has sent and nobody read yet into InputBuffer,
    // without waiting (a write failed; the socket may be about to close).
    void KeepPendingInput();
    // Hands count bytes to the channel, each send within WriteTimeout;
    // reports the work of each send when reportWork is set.
    void SendBytes(const char* bytes, size_t count, bool reportWork);

    // Sleeps milliseconds through the wait, if any.
    void Pause(int milliseconds);

    std::unique_ptr<TTcpSocket> ioHandler_;
    std::unique_ptr<TTlsChannel> tls_;  // over *ioHandler_; reset before it
    TWait* wait_ = nullptr;
    TIdInputBuffer inputBuffer_;
    bool closedGracefully_ = false;

private:
    // The time left for the reply being read (-1: no limit).
    int RemainingReadTime() const;
    // Starts the reply's time limit unless one is running; the holder that
    // started it ends it.
    class TReadSpan;

    TIdRFCReply lastReply_;
    bool readDeadlineSet_ = false;
    std::chrono::steady_clock::time_point readDeadline_{};
    bool readLnSplit_ = false;
    bool readLnTimedOut_ = false;
    friend class TIdWriteBuffering;
    friend class TIdWriteCounting;
    int64_t* countWrites_ = nullptr;  // TIdWriteCounting's total
    bool bufferWrites_ = false;
    std::string writeBuffer_;
};

// Gathers the connection's writes for its lifetime (see above). Bytes still
// gathered when it ends, which happens only when an exception left the
// span before a reply was read, are dropped.
class TIdWriteBuffering {
public:
    explicit TIdWriteBuffering(TIdTCPConnection& connection);
    ~TIdWriteBuffering();
    TIdWriteBuffering(const TIdWriteBuffering&) = delete;
    TIdWriteBuffering& operator=(const TIdWriteBuffering&) = delete;

private:
    TIdTCPConnection& connection_;
};

// Counts the connection's writes into size for its lifetime instead of
// sending them, with the work and status events silent: the length of what a
// sequence of writes would send, found before anything is sent.
class TIdWriteCounting {
public:
    TIdWriteCounting(TIdTCPConnection& connection, int64_t& size);
    ~TIdWriteCounting();
    TIdWriteCounting(const TIdWriteCounting&) = delete;
    TIdWriteCounting& operator=(const TIdWriteCounting&) = delete;

private:
    TIdTCPConnection& connection_;
    TIdStatusEvent onStatus_;
    TWorkBeginEvent onWorkBegin_;
    TWorkEvent onWork_;
    TWorkEndEvent onWorkEnd_;
};

// Turns a platform socket failure into the channel's EIdSocketError.
[[noreturn]] void RaiseIdSocketError(const ESocketError& error);

}  // namespace tavzip
