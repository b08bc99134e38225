// The command and reply channel against a scripted loopback peer: the line
// reader (both line ends, the maximum line length), the reply reader
// (multi-line replies, blank lines, odd first lines), the reply error text,
// unbuffered and buffered writes, closing, and the work and status events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/errors.h"
#include "mail/tcp_client.h"
#include "support/mail_peers.h"

namespace tavzip {
namespace {

using testing::TScriptPeer;
using testing::TScriptServer;

// A client connected to a peer that sends `bytes` and then waits for the
// client to close.
struct TConnected {
    // The script copies bytes and the flag by value, so it never refers to the constructor's
    // arguments after the constructor returns. With closeAfterSend the peer hangs up right after
    // sending; otherwise it keeps reading until the client closes.
    explicit TConnected(const std::string& bytes, bool closeAfterSend = false)
        : server([bytes, closeAfterSend](TScriptPeer& peer) {
              peer.Send(bytes);
              if (closeAfterSend) {
                  peer.Close();
                  return;
              }
              peer.ReadToEnd();
          }) {
        client.Host = "127.0.0.1";
        client.Port = server.Port();
        client.Connect(1000);
    }
    // Disconnect comes first so that the peer's ReadToEnd sees the close and Finish can return.
    ~TConnected() {
        client.Disconnect();
        server.Finish();
    }
    // The server is declared before the client, so its port exists when the constructor body
    // connects. Members are destroyed in reverse order, so the client goes first.
    TScriptServer server;
    TIdTCPClient client;
};

struct TReplyCase {
    const char* name;
    std::string bytes;
    int code;
    std::string textCode;
    std::vector<std::string> text;
    // For example, "250 B" is left over when a short continuation line cuts the reply off early.
    std::string next;  // the line that must follow the reply, "" for none
};

class ReplyReaderTest : public ::testing::TestWithParam<TReplyCase> {};

// "next line" is appended after each reply to show that ReadReply takes exactly one reply and
// leaves the following line unread.
TEST_P(ReplyReaderTest, ParsesOneReplyAndLeavesTheRest) {
    const TReplyCase& c = GetParam();
    TConnected link(c.bytes + "next line\r\n");
    link.client.ReadReply();
    // NumericCode is 0 whenever the first three characters are not digits, as in the "abc def" and
    // "2a0" cases. TextCode keeps those three characters as they came.
    EXPECT_EQ(link.client.LastReply().NumericCode, c.code);
    EXPECT_EQ(link.client.LastReply().TextCode, c.textCode);
    EXPECT_EQ(link.client.LastReply().Text, c.text);
    EXPECT_EQ(link.client.ReadLine(), c.next.empty() ? "next line" : c.next);
}

// In "ShortContinuationEndsReply", "ok" is too short to carry a code, so the reply ends with an
// empty text line and "250 B" stays unread. In "EndMarkerWithoutRegardToCase", "2A0 y" closes a
// reply that began "2a0-".
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyReaderTest,
    ::testing::Values(
        TReplyCase{"MultiLine", "220-first\r\n220-second\r\n220 ready\r\n", 220, "220", {"first", "second", "ready"}, ""},
        TReplyCase{"TwoLines", "250-A\r\n250 B\r\n", 250, "250", {"A", "B"}, ""},
        TReplyCase{"BlankLinesBeforeAndBetween", "\r\n  \r\n250-a\r\n\r\n\t\r\n250-b\r\n\r\n250 c\r\n", 250, "250",
                   {"a", "b", "c"}, ""},
        TReplyCase{"ShortContinuationEndsReply", "250-A\r\nok\r\n250 B\r\n", 250, "250", {"A", ""}, "250 B"},
        TReplyCase{"EndMarkerWithoutRegardToCase", "2a0-x\r\n2A0 y\r\n", 0, "2a0", {"x", "y"}, ""},
        TReplyCase{"CodeAlone", "250\r\n", 250, "250", {""}, ""},
        TReplyCase{"NotANumber", "abc def\r\n", 0, "abc", {"def"}, ""},
        TReplyCase{"BareLineFeeds", "250-one\n250 two\n", 250, "250", {"one", "two"}, ""},
        TReplyCase{"InnerCarriageReturnKept", "250 a\rb\r\n", 250, "250", {"a\rb"}, ""},
        TReplyCase{"SingleLineEnhancedCode", "535 5.7.0 Authentication failed\r\n", 535, "535",
                   {"5.7.0 Authentication failed"}, ""},
        TReplyCase{"TrailingBlanksTrimmed", "250 ok  \r\n", 250, "250", {"ok"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The exception text is every reply text line followed by CR LF, so "535-5.7.0 first" and "535
// second" give "5.7.0 first\r\nsecond\r\n". The leading enhanced code stays at the front.
TEST(ReplyErrorTest, MessageIsTheTextLinesEachEndedByCrLf) {
    TConnected link("535-5.7.0 first\r\n535 second\r\n250\r\n");
    link.client.ReadReply();
    try {
        link.client.CheckReply(link.client.LastReply().NumericCode, {235});
        FAIL() << "accepted";
    } catch (const EIdProtocolReplyError& e) {
        EXPECT_STREQ(e.what(), "5.7.0 first\r\nsecond\r\n");
        EXPECT_EQ(e.ReplyErrorCode(), 535);
        EXPECT_EQ(std::string(e.what()).substr(0, 5), "5.7.0");
    }
    // A code alone gives a message of CR LF only; an empty list accepts all.
    link.client.ReadReply();
    // The second reply is "250" alone. Its single text line is empty, so a rejection of it yields
    // just "\r\n".
    EXPECT_EQ(link.client.CheckReply(250, {}), 250);
    try {
        link.client.CheckReply(250, {354});
        FAIL() << "accepted";
    } catch (const EIdProtocolReplyError& e) {
        EXPECT_STREQ(e.what(), "\r\n");
    }
}

// An empty list of allowed codes returns the code without raising, even for 500. The peer's
// transcript shows that both commands went out as written.
TEST(SendCommandTest, WritesTheLineAndReturnsTheCodeAlsoWhenEveryCodeIsAccepted) {
    std::vector<std::string> seen;
    TScriptServer server([](TScriptPeer& peer) {
        peer.ReadLine();
        peer.Send("500 what\r\n");
        peer.ReadLine();
        peer.Send("550 5.1.1 no such user\r\n");
        peer.ReadToEnd();
    });
    TIdTCPClient client;
    client.Host = "localhost";
    client.Port = server.Port();
    client.Connect(1000);
    EXPECT_EQ(client.SendCommand("NOOP", {}), 500);
    EXPECT_THROW(client.SendCommand("VRFY x", {250, 251}), EIdProtocolReplyError);
    client.Disconnect();
    EXPECT_EQ(server.Finish(), (std::vector<std::string>{"NOOP", "VRFY x"}));
}

// Lines around the maximum length of 16384 bytes before the terminator.
struct TLengthCase {
    const char* name;
    size_t bodyBytes;
    const char* ending;
    bool accepted;
};

class MaxLineLengthTest : public ::testing::TestWithParam<TLengthCase> {};

// The limit counts the CR before the LF. A 16384-byte body with a bare LF passes. The same body
// with CR LF is 16385 bytes and fails, while 16383 plus CR makes 16384 and passes. The endless
// line fails without waiting for any terminator.
TEST_P(MaxLineLengthTest, RejectsLinesOverTheLimit) {
    const TLengthCase& c = GetParam();
    const std::string body(c.bodyBytes, 'x');
    TConnected link(body + c.ending + "after\r\n");
    if (c.accepted) {
        EXPECT_EQ(link.client.ReadLine(), body);
        EXPECT_EQ(link.client.ReadLine(), "after");
    } else {
        try {
            link.client.ReadLine();
            FAIL() << "accepted";
        } catch (const EIdReadLnMaxLineLengthExceeded& e) {
            EXPECT_STREQ(e.what(), "Max line length exceeded.");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, MaxLineLengthTest,
                         ::testing::Values(TLengthCase{"Exactly16384BareLf", 16384, "\n", true},
                                           TLengthCase{"Exactly16384CrLf", 16384, "\r\n", false},
                                           TLengthCase{"Over16384BareLf", 16385, "\n", false},
                                           TLengthCase{"Just16383CrLf", 16383, "\r\n", true},
                                           TLengthCase{"EndlessLine", 200000, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a limit of 10, the 15-byte line comes back as 10 'a' with ReadLnSplit set. The remaining
// "bbbbb" follows with ReadLnSplit cleared. A limit of 0 then reads 40000 bytes in one line.
TEST(MaxLineLengthTest, SplitModeCutsTheLineAndZeroDisablesTheLimit) {
    TConnected link(std::string(10, 'a') + std::string(5, 'b') + "\r\n" + std::string(40000, 'z') + "\n");
    link.client.MaxLineLength = 10;
    link.client.MaxLineAction = maSplit;
    EXPECT_EQ(link.client.ReadLine(), std::string(10, 'a'));
    EXPECT_TRUE(link.client.ReadLnSplit());
    EXPECT_EQ(link.client.ReadLine(), "bbbbb");
    EXPECT_FALSE(link.client.ReadLnSplit());
    link.client.MaxLineLength = 0;
    EXPECT_EQ(link.client.ReadLine(), std::string(40000, 'z'));
}

TEST(ReadLineTest, ManyLinesInOneReceiveKeepTheirOrderAcrossCompaction) {
    // Far more than 32768 bytes of short lines arrive together: the buffer
    // compacts on the way and no line is lost or garbled.
    std::string bytes;
    // Each line is about 74 bytes, so 900 of them come to roughly 66000 bytes, twice the 32768
    // named above.
    for (int i = 0; i < 900; ++i) bytes += "250-line " + std::string(60, 'p') + std::to_string(i) + "\r\n";
    bytes += "250 end\r\n";
    TConnected link(bytes);
    link.client.ReadReply();
    // There are 900 numbered lines plus the final "end".
    ASSERT_EQ(link.client.LastReply().Text.size(), 901u);
    // Every seventh line is checked, which covers both ends of the run without comparing all 900.
    for (int i = 0; i < 900; i += 7)
        EXPECT_EQ(link.client.LastReply().Text[i], "line " + std::string(60, 'p') + std::to_string(i));
    EXPECT_EQ(link.client.LastReply().Text.back(), "end");
}

// There are 20000 continuation lines, far past the cap on kept reply lines.
TEST(ReadLineTest, AnEndlessReplyKeepsABoundedNumberOfLines) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += "250-line " + std::to_string(i) + "\r\n";
    bytes += "250 end\r\n220 next\r\n";
    TConnected link(bytes);
    link.client.ReadReply();
    const auto& text = link.client.LastReply().Text;
    ASSERT_EQ(text.size(), TIdTCPConnection::kMaxReplyLines);
    // The first lines and the closing "end" are kept, so the cut falls between them.
    EXPECT_EQ(text[998], "line 998");
    EXPECT_EQ(text.back(), "end");
    // The dropped lines were still consumed: the next read finds the 220 reply, not leftover 250
    // lines.
    link.client.ReadReply();  // the next reply is intact
    EXPECT_EQ(link.client.LastReply().NumericCode, 220);
}

TEST(ClosedConnectionTest, PeerCloseWhileAwaitingAReply) {
    // The peer closes in the middle of a multi-line reply. The client must raise rather than
    // return the partial reply, and it must mark itself disconnected.
    TConnected link("250-partial\r\n", /*closeAfterSend=*/true);
    try {
        link.client.ReadReply();
        FAIL() << "no error";
    } catch (const EIdConnClosedGracefully& e) {
        EXPECT_STREQ(e.what(), "Connection Closed Gracefully.");
    }
    EXPECT_FALSE(link.client.IsConnected());
}

TEST(ClosedConnectionTest, UnterminatedLastLineIsNotReturned) {
    // Bytes that arrive before the close without a line end are not handed out as a line.
    TConnected link("250 no line end", /*closeAfterSend=*/true);
    EXPECT_THROW(link.client.ReadLine(), EIdConnClosedGracefully);
}

TEST(ClosedConnectionTest, WritingAfterDisconnectRaisesNotConnected) {
    TConnected link("");
    link.client.Disconnect();
    EXPECT_FALSE(link.client.IsConnected());
    try {
        link.client.WriteLine("NOOP");
        FAIL() << "no error";
    } catch (const EIdNotConnected& e) {
        EXPECT_STREQ(e.what(), "Not Connected");
    }
    // A second Disconnect on a closed client does not raise.
    EXPECT_NO_THROW(link.client.Disconnect());  // safe when already closed
}

TEST(ClosedConnectionTest, WritingToAPeerThatWentAwayRaisesAChannelError) {
    // The peer closes at once; writing large amounts must give the channel's
    // error (reset or closed), never a signal that ends the process.
    TConnected link("", /*closeAfterSend=*/true);
    const std::string block(1 << 16, 'x');
    bool raised = false;
    // Up to 200 blocks of 64 KiB, about 12.5 MiB, give the host time to report the reset. Any
    // EIdException counts as the channel's error.
    for (int i = 0; i < 200 && !raised; ++i) {
        try {
            link.client.WriteText(block);
        } catch (const EIdException&) {
            raised = true;
        }
    }
    EXPECT_TRUE(raised);
}

TEST(WriteTest, EveryLineIsOneSendAndAnEmptyLineIsCrLf) {
    std::string received;
    TScriptServer server([&](TScriptPeer& peer) {
        for (const auto& line : peer.ReadToEnd()) received += "[" + line + "]";
    });
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    // Connect(0) waits for the connection with no time limit.
    client.Connect(0);  // blocking connect without a limit
    std::vector<int32_t> counts;
    client.OnWork = [&](TIdComponent&, TWorkMode mode, int32_t count) {
        EXPECT_EQ(mode, wmWrite);
        counts.push_back(count);
    };
    // This write happens before StartWork, so it raises no OnWork event.
    client.WriteLine("outside any span");  // no events
    client.StartWork(wmWrite, 0);
    client.WriteLine("");
    client.WriteText("abc");
    client.WriteText("");
    client.WriteLines({"d", ".e"});
    client.EndWork(wmWrite);
    client.Disconnect();
    server.Finish();
    EXPECT_EQ(received, "[outside any span][][abcd][.e]");
    // The counts are running totals: "" sends CR LF, giving 2. "abc" adds 3, giving 5. The empty
    // text adds no event. "d\r\n" adds 3 for 8, and ".e\r\n" adds 4 for 12. "[abcd]" shows that
    // "abc" and "d" formed one line on the wire. ".e" arrives unchanged.
    EXPECT_EQ(counts, (std::vector<int32_t>{2, 5, 8, 12}));
}

// Within a buffering span the lines gather and go out before a reply is
// read: the peer answers only once it has every line up to ".", so a line
// left in the buffer would leave the client waiting for the reply. The work
// events are those unbuffered writes give, one per line.
TEST(WriteTest, BufferedLinesGoOutWholeBeforeTheReplyIsRead) {
    std::vector<std::string> received;
    TScriptServer server([&](TScriptPeer& peer) {
        received = peer.ReadData();
        peer.Send("250 taken\r\n");
        peer.ReadToEnd();
    });
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.ReadTimeout = 10000;
    client.Connect(1000);
    std::vector<int32_t> counts;
    client.OnWork = [&](TIdComponent&, TWorkMode, int32_t count) { counts.push_back(count); };
    std::vector<std::string> lines;
    std::vector<int32_t> expected;
    int32_t total = 0;
    client.StartWork(wmWrite, 0);
    {
        // The buffering lasts until this block closes. The ReadLine inside it must still see the
        // reply, so the buffered lines are sent before the read.
        const TIdWriteBuffering buffering(client);
        // 2000 lines of 1 to 90 bytes: several full sends and a tail.
        for (int i = 0; i < 2000; ++i) {
            lines.push_back(std::string(static_cast<size_t>(i % 90), static_cast<char>('a' + i % 26)) + std::to_string(i));
            client.WriteLine(lines.back());
            // Each line counts its length plus CR LF. For example, i = 0 sends "0" and adds 3.
            expected.push_back(total += static_cast<int32_t>(lines.back().size() + 2));
        }
        client.WriteLine(".");
        // "." plus CR LF adds 3 to the last total.
        expected.push_back(total + 3);
        EXPECT_EQ(client.ReadLine(), "250 taken");
    }
    client.EndWork(wmWrite);
    // After the span ends, this line goes out unbuffered and must arrive last.
    client.WriteLine("after the span");
    client.Disconnect();
    const std::vector<std::string> transcript = server.Finish();
    EXPECT_EQ(received, lines);
    EXPECT_EQ(transcript.back(), "after the span");
    EXPECT_EQ(counts, expected);
}

// A peer that goes away while the client writes: the failure of a buffered
// send reaches the writer (or the read of the reply) as the channel's
// error; the reply is never taken for an answer.
TEST(WriteTest, AFailedBufferedSendFailsTheCommand) {
    TScriptServer server([](TScriptPeer& peer) {
        peer.ReadLine();
        // The peer closes while client data is still unread. On the host this resets the
        // connection instead of closing it in order.
        peer.Close();  // with unread data: the host resets the connection
    });
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.ReadTimeout = 10000;
    client.Connect(1000);
    std::string error;
    try {
        const TIdWriteBuffering buffering(client);
        // 40000 lines of 78 bytes each make about 3.1 MB, more than the peer will ever take.
        for (int i = 0; i < 40000; ++i) client.WriteLine(std::string(76, 'B'));
        client.WriteLine(".");
        client.ReadLine();
        ADD_FAILURE() << "the writes and the reply went through";
    } catch (const EIdException& e) {
        error = e.what();
    }
    // An error from the reset is either 10053 or 10054, and both begin with "1005".
    EXPECT_TRUE(error == "Connection Closed Gracefully." || error.rfind("Socket Error # 1005", 0) == 0) << error;
    // Disconnect may raise again after the failed send, so its error is swallowed here.
    try {
        client.Disconnect();
    } catch (const EIdException&) {
    }
    server.Finish();
}

// Only the outermost span sends begin and end events. The work count runs on through the nested
// span: 3 and then 4 give "work 1 7". Work in read mode, and work outside any span, sends no
// event.
TEST(WorkAccountingTest, NestedSpansReportOnlyTheOutermostBeginAndEnd) {
    TIdComponent component;
    std::vector<std::string> events;
    component.OnWorkBegin = [&](TIdComponent&, TWorkMode m, int32_t max) {
        events.push_back("begin " + std::to_string(m) + " " + std::to_string(max));
    };
    component.OnWork = [&](TIdComponent&, TWorkMode m, int32_t n) {
        events.push_back("work " + std::to_string(m) + " " + std::to_string(n));
    };
    component.OnWorkEnd = [&](TIdComponent&, TWorkMode m) { events.push_back("end " + std::to_string(m)); };
    component.AddWork(wmWrite, 5);  // outside any span
    component.StartWork(wmWrite, 100);
    component.AddWork(wmWrite, 3);
    component.StartWork(wmWrite, 7);
    component.AddWork(wmWrite, 4);
    component.AddWork(wmRead, 9);  // the read mode has no span
    component.EndWork(wmWrite);
    component.EndWork(wmWrite);
    component.AddWork(wmWrite, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"begin 1 100", "work 1 3", "work 1 7", "end 1"}));
}

TEST(StatusTest, TextsOfTheStatuses) {
    struct {
        TIdStatus status;
        const char* argument;
        const char* text;
    } const cases[] = {
        {hsResolving, "mail.example", "Resolving hostname mail.example."},
        {hsConnecting, "127.0.0.1", "Connecting to 127.0.0.1."},
        {hsConnected, "x", "Connected."},
        {hsDisconnecting, "", "Disconnecting."},
        {hsDisconnected, "", "Disconnected."},
        {hsStatusText, "Encoding attachment", "Encoding attachment"},
    };
    // Statuses without a placeholder, such as hsConnected given "x", ignore their argument.
    for (const auto& c : cases) EXPECT_EQ(TIdComponent::StatusText(c.status, c.argument), c.text);
}

TEST(StatusTest, ConnectAndDisconnectReportTheirSteps) {
    TScriptServer server([](TScriptPeer& peer) { peer.ReadToEnd(); });
    TIdTCPClient client;
    client.Host = "LocalHost";
    client.Port = server.Port();
    std::vector<std::string> statuses;
    client.OnStatus = [&](TIdComponent&, TIdStatus, const std::string& text) { statuses.push_back(text); };
    int connected = 0, disconnected = 0;
    client.OnConnected = [&](TIdComponent&) { ++connected; };
    client.OnDisconnected = [&](TIdComponent&) { ++disconnected; };
    client.Connect(1000);
    // Connecting again while already connected raises. It sends no further status and no second
    // OnConnected, as the counts below show.
    EXPECT_THROW(client.Connect(1000), EIdAlreadyConnected);
    client.Disconnect();
    server.Finish();
    EXPECT_EQ(statuses, (std::vector<std::string>{"Resolving hostname LocalHost.", "Connecting to 127.0.0.1.",
                                                  "Connected.", "Disconnecting.", "Disconnected."}));
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(disconnected, 1);
}

}  // namespace
}  // namespace tavzip
