// The message writer on the wire: the exact lines of the mail command's
// message, the work events of the body section, leading-dot doubling, empty
// and several attachments, and a file that cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "mail/coder_3to4.h"
#include "mail/message_client.h"
#include "platform/platform_error.h"
#include "support/failing_read.h"
#include "support/mail_peers.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TScriptPeer;
using testing::TScriptServer;

const std::string kBoundaryLine = "--=_NextPart_2rfkindysadvnqw3nerasdf";

class MessageClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        message_.From.Address = "library@school.example";
        message_.Recipients.SetAddressText("survey@support.example.com");
        message_.Subject = "TAV Data from Hillside";
        message_.Body = {"Attached is TAV archive file from Hillside."};
        client_.OnWorkBegin = [this](TIdComponent&, TWorkMode mode, int32_t max) {
            EXPECT_EQ(mode, wmWrite);
            EXPECT_EQ(max, 0);
            ++begins_;
        };
        client_.OnWork = [this](TIdComponent&, TWorkMode, int32_t count) { counts_.push_back(count); };
        client_.OnWorkEnd = [this](TIdComponent&, TWorkMode) { ++ends_; };
        client_.OnStatus = [this](TIdComponent&, TIdStatus status, const std::string& text) {
            if (status == hsStatusText) statuses_.push_back(text);
        };
    }
    std::string Attach(const std::string& name, const std::string& bytes) {
        drive_.WriteFile("out/" + name, bytes);
        TIdAttachment::Create(message_.MessageParts, drive_.Path("out\\" + name));
        return bytes;
    }
    // Writes the message to a peer and returns the lines it received.
    std::vector<std::string> Write(bool expectError = false) {
        TScriptServer server([](TScriptPeer& peer) { peer.ReadToEnd(); });
        client_.Host = "127.0.0.1";
        client_.Port = server.Port();
        client_.Connect(1000);
        if (expectError) {
            EXPECT_THROW(client_.WriteMessage(message_, false), EPlatformError);
        } else {
            client_.WriteMessage(message_, false);
        }
        client_.Disconnect();
        return server.Finish();
    }
    // The lines after the header section's blank line.
    static std::vector<std::string> BodySection(const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].empty()) return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.end());
        return {};
    }
    static std::vector<std::string> Base64Lines(const std::string& bytes) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < bytes.size(); i += 57) lines.push_back(EncodeBase64(bytes.substr(i, 57)));
        return lines;
    }
    static std::vector<std::string> PartHeader(const std::string& name, const std::string& type = "application/octet-stream",
                                               const std::string& transfer = "base64") {
        return {"", kBoundaryLine, "Content-Type: " + type + ";", "        name=\"" + name + "\"",
                "Content-Transfer-Encoding: " + transfer, "Content-Disposition: attachment;",
                "        filename=\"" + name + "\"", ""};
    }
    std::vector<std::string> TextPart(const std::vector<std::string>& body) {
        std::vector<std::string> lines = {"This is a multi-part message in MIME format", "", kBoundaryLine,
                                          "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", ""};
        lines.insert(lines.end(), body.begin(), body.end());
        return lines;
    }

    testing::TTempDrive drive_;
    TIdMessage message_;
    TIdMessageClient client_;
    int begins_ = 0;
    int ends_ = 0;
    std::vector<int32_t> counts_;
    std::vector<std::string> statuses_;
};

TEST_F(MessageClientFixture, MailCommandMessageLineByLineWithItsWorkEvents) {
    const std::string bytes = Attach("TAV42-2612151030.ZIP", std::string(1000, '\x9C'));
    const std::vector<std::string> lines = Write();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "From: library@school.example");
    EXPECT_EQ(lines[6], "X-Priority: 3");
    EXPECT_EQ(lines[7], "");
    std::vector<std::string> expected = TextPart(message_.Body);
    const auto header = PartHeader("TAV42-2612151030.ZIP");
    expected.insert(expected.end(), header.begin(), header.end());
    const auto base64 = Base64Lines(bytes);
    expected.insert(expected.end(), base64.begin(), base64.end());
    expected.push_back("");
    expected.push_back(kBoundaryLine + "--");
    const std::vector<std::string> body = BodySection(lines);
    EXPECT_EQ(body, expected);

    // One work span over the body section: an event per line, running totals.
    EXPECT_EQ(begins_, 1);
    EXPECT_EQ(ends_, 1);
    ASSERT_EQ(counts_.size(), body.size());
    EXPECT_EQ(std::vector<int32_t>(counts_.begin(), counts_.begin() + 3), (std::vector<int32_t>{45, 47, 85}));
    int32_t total = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        total += static_cast<int32_t>(body[i].size() + 2);
        EXPECT_EQ(counts_[i], total) << i;
    }
    const size_t firstBase64 = expected.size() - base64.size() - 2;
    EXPECT_EQ(counts_[firstBase64 + 1] - counts_[firstBase64], 78);
    EXPECT_EQ(statuses_, (std::vector<std::string>{"Encoding text", "Encoding attachment"}));
    // Defaults stay in the part.
    auto& part = dynamic_cast<TIdAttachment&>(message_.MessageParts[0]);
    EXPECT_EQ(part.ContentTransfer(), "base64");
    EXPECT_EQ(part.ContentType(), "application/octet-stream");
    EXPECT_EQ(part.ContentDisposition(), "attachment");
}

// The text part: ASCII in lines a server takes keeps its bytes under 7bit;
// bytes outside ASCII (a title in the system's code page) get the charset
// the Subject names and quoted-printable; a line too long for a message is
// carried in soft-broken quoted-printable lines a reader joins again.
TEST_F(MessageClientFixture, TheTextPartNamesItsCharsetAndFitsItsLines) {
    const std::string latin = "Attached is TAV archive file from \xC9" "cole Sainte-Th\xE9r\xE8se.";
    const std::string longAscii = "Attached is TAV archive file from " + std::string(970, 'H') + ".";
    const struct {
        std::string Line;
        std::vector<std::string> Part;  // the text part's lines after the boundary line
    } cases[] = {
        {"a=b " + std::string(994, 'x'),
         {"Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "", "a=b " + std::string(994, 'x')}},
        {latin,
         {"Content-Type: text/plain; charset=\"ISO-8859-1\"", "Content-Transfer-Encoding: quoted-printable", "",
          "Attached is TAV archive file from =C9cole Sainte-Th=E9r=E8se."}},
        {".\xA0 trailing ",
         {"Content-Type: text/plain; charset=\"ISO-8859-1\"", "Content-Transfer-Encoding: quoted-printable", "",
          "..=A0 trailing=20"}},
        {longAscii, {}},  // checked below
    };
    for (const auto& c : cases) {
        message_.Body = {c.Line};
        Attach("TAV42-2612151030.ZIP", "zip");
        const std::vector<std::string> body = BodySection(Write());
        message_.MessageParts.Clear();
        ASSERT_GT(body.size(), 4u);
        const auto end = std::find(body.begin() + 3, body.end(), kBoundaryLine) - 1;  // the blank before it
        const std::vector<std::string> part(body.begin() + 3, end);
        if (!c.Part.empty()) {
            EXPECT_EQ(part, c.Part);
            continue;
        }
        ASSERT_GE(part.size(), 4u);
        EXPECT_EQ(part[0], "Content-Type: text/plain");
        EXPECT_EQ(part[1], "Content-Transfer-Encoding: quoted-printable");
        std::string joined;
        for (size_t i = 3; i < part.size(); ++i) {
            EXPECT_LE(part[i].size(), 76u);
            const bool soft = i + 1 < part.size();
            if (soft) EXPECT_EQ(part[i].back(), '=');
            joined += soft ? part[i].substr(0, part[i].size() - 1) : part[i];
        }
        EXPECT_EQ(joined, longAscii);
    }
}

TEST_F(MessageClientFixture, LeadingDotsOfBodyLinesAreDoubled) {
    message_.Body = {".hidden", ".", "plain", ""};
    Attach("a.zip", "x");
    const auto body = BodySection(Write());
    const auto text = TextPart({"..hidden", "..", "plain", ""});
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(text.size())), text);
}

TEST_F(MessageClientFixture, EmptyAndSeveralAttachmentsInTheirOrder) {
    Attach("empty.zip", "");
    Attach("second.zip", std::string(58, 'q'));
    auto& third = TIdAttachment::Create(message_.MessageParts, drive_.Path("out\\second.zip"));
    third.SetContentTransfer("BASE64");  // other case: kept, and no default type
    // 58 bytes in base64: a full line of 57 bytes (76 characters), then one
    // line for the last byte.
    std::string fullLine;
    for (int i = 0; i < 19; ++i) fullLine += "cXFx";
    const std::vector<std::string> secondLines = {fullLine, "cQ=="};
    std::vector<std::string> expected = TextPart(message_.Body);
    for (const auto& l : PartHeader("empty.zip")) expected.push_back(l);
    expected.push_back("");
    for (const auto& l : PartHeader("second.zip")) expected.push_back(l);
    for (const auto& l : secondLines) expected.push_back(l);
    expected.push_back("");
    auto header = PartHeader("second.zip", "", "BASE64");
    for (const auto& l : header) expected.push_back(l);
    for (const auto& l : secondLines) expected.push_back(l);
    expected.push_back("");
    expected.push_back(kBoundaryLine + "--");
    EXPECT_EQ(BodySection(Write()), expected);
}

TEST_F(MessageClientFixture, UnreadableAttachmentRaisesTheFileErrorAndClosesTheSpan) {
    TIdAttachment::Create(message_.MessageParts, drive_.Path("out\\missing.zip"));
    const auto lines = Write(/*expectError=*/true);
    EXPECT_EQ(begins_, 1);
    EXPECT_EQ(ends_, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "");  // the part header's blank line; nothing after
    EXPECT_EQ(lines[lines.size() - 2], "        filename=\"missing.zip\"");
}

// The attachment is read to its end and must hold the bytes it had when it
// was opened: a file another program extends or shortens while it is sent,
// or one whose read fails on the host, ends the message with an error and
// never with its closing boundary.
TEST_F(MessageClientFixture, AnAttachmentThatChangesOrFailsWhileSentRaises) {
    const std::string host = drive_.HostPath("out/TAV42-2612151030.ZIP");
    const struct {
        const char* what;
        bool memory;  // the process's own memory file, whose reads fail
        std::function<void()> change;
        std::string message;
    } cases[] = {
        {"grows", false, [host] { testing::WriteHostFile(host, testing::ReadHostFile(host) + "more"); },
         "The file TAV42-2612151030.ZIP changed while it was being sent: 200000 bytes when it was opened, more read"},
        {"shrinks", false, [host] { testing::WriteHostFile(host, testing::ReadHostFile(host).substr(0, 100000)); },
         "The file TAV42-2612151030.ZIP changed while it was being sent: 200000 bytes when it was opened, 100000 read"},
        {"fails", true, nullptr, std::string("Read error in file \"C:\\proc\\self\\mem\": ") + std::strerror(EIO)},
    };
    for (const auto& c : cases) {
        if (c.memory && !testing::TFailingRead::Available()) continue;  // no such file on this host
        TIdMessage& message = message_;
        message.MessageParts.Clear();
        if (c.memory) {
            TIdAttachment::Create(message.MessageParts, "C:\\proc\\self\\mem");
        } else {
            Attach("TAV42-2612151030.ZIP", std::string(200000, 'z'));
        }
        std::function<void()> change = c.change;
        client_.OnWork = [&change](TIdComponent&, TWorkMode, int32_t count) {
            if (count > 1000 && change) std::exchange(change, nullptr)();
        };
        TScriptServer server([](TScriptPeer& peer) { peer.ReadToEnd(); });
        client_.Host = "127.0.0.1";
        client_.Port = server.Port();
        client_.Connect(1000);
        try {
            client_.WriteMessage(message, false);
            ADD_FAILURE() << c.what << ": sent without an error";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.message) << c.what;
        }
        client_.Disconnect();
        const std::vector<std::string> lines = server.Finish();
        EXPECT_EQ(std::find(lines.begin(), lines.end(), kBoundaryLine + "--"), lines.end()) << c.what;
        EXPECT_FALSE(change) << c.what << ": the change never ran";
    }
}

TEST_F(MessageClientFixture, MessageWithoutPartsIsItsBodyLines) {
    message_.Body = {"one", ".two"};
    const auto lines = Write();
    EXPECT_EQ(BodySection(lines), (std::vector<std::string>{"one", "..two"}));
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "MIME-Version: 1.0"), lines.end());
}

}  // namespace
}  // namespace tavzip
