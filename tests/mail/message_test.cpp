// The message model and its header section: the exact header lines of the
// mail command's message, empty fields, address forms, dates and zones, and
// the model's errors.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "mail/encoded_words.h"
#include "mail/errors.h"
#include "mail/message.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

// Tests the message model and the header lines built from it. A helper fills a message the way the
// mail command does, BuildHeaderList turns it into a header list whose Lines are checked in order,
// and GetHeaderValue reads a folded field back as one value. Addresses are checked through
// FormatAddressItem and SetAddressText, and dates through FormatMessageDate and
// EncodeDateTime/DecodeDateTime. Each test builds its own message, so no state passes between
// them. The build time changes from run to run, so the Date value is matched by shape only: day
// name, day, month, four-digit year, time and signed four-digit zone.
const std::regex kDatePattern(R"((Sun|Mon|Tue|Wed|Thu|Fri|Sat), \d{1,2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d [+-]\d{4})");

// The message as the mail command fills it.
void FillMailCommandMessage(TIdMessage& message) {
    message.From.Address = "library@school.example";
    message.Recipients.SetAddressText("survey@support.example.com");
    message.Subject = "TAV Data from Hillside School";
    message.Body = {"Attached is TAV archive file from Hillside School."};
    // The file is never created on disk: these tests build header lines only, and the one
    // attachment part is what gives the message its multipart Content-Type.
    TIdAttachment::Create(message.MessageParts, "C:\\Pelmark\\TAV12345-2612151030.ZIP");
}

TEST(BuildHeaderListTest, MailCommandMessageHasExactlyTheseLines) {
    TIdMessage message;
    FillMailCommandMessage(message);
    const auto headers = BuildHeaderList(message);
    ASSERT_EQ(headers->Count(), 7u);
    const std::vector<std::string>& l = headers->Lines;
    EXPECT_EQ(l[0], "From: library@school.example");
    EXPECT_EQ(l[1], "Subject: TAV Data from Hillside School");
    EXPECT_EQ(l[2], "To: survey@support.example.com");
    EXPECT_EQ(l[3], "Content-Type: multipart/mixed; boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\"");
    // 14 + 17 + 10 + 34 boundary characters + 1 closing quote = 76, which is within the 78-column
    // fold, so the field stays on one line.
    EXPECT_EQ(l[3].size(), 76u);
    EXPECT_EQ(l[4], "MIME-Version: 1.0");
    ASSERT_EQ(l[5].substr(0, 6), "Date: ");
    EXPECT_TRUE(std::regex_match(l[5].substr(6), kDatePattern)) << l[5];
    EXPECT_EQ(l[6], "X-Priority: 3");
    // Building leaves the multipart type in the message and nothing else changed.
    EXPECT_EQ(message.ContentType, "multipart/mixed; boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\"");
    // Building must leave the parts and the recipients as they were.
    EXPECT_EQ(message.MessageParts.AttachmentCount, 1);
    EXPECT_EQ(message.Recipients.Count(), 1u);
}

TEST(BuildHeaderListTest, EveryFieldInItsPlaceAndExtraHeadersLast) {
    TIdMessage message;
    FillMailCommandMessage(message);
    message.From.Name = "Hillside Library";
    // The comma inside the quoted name must not split it into a third address.
    message.CCList.SetAddressText("a@x.example, \"Smith, J\" <b@x.example>");
    message.BccList.SetAddressText("hidden@x.example");
    message.NewsGroups = {"school.news", "library"};
    message.ContentTransferEncoding = "7bit";
    message.Sender.Address = "sender@x.example";
    message.ReplyTo.SetAddressText("reply@x.example");
    message.Organization = "Hillside";
    message.ReceiptRecipient.Address = "receipt@x.example";
    message.References = "<1@x>";
    message.Priority = mpHighest;
    message.CharSet = "ISO-8859-1";
    message.ExtraHeaders.Add("X-Mailer: Test");
    // An extra header is appended after the built fields as it stands, even when it repeats a
    // built field such as From.
    message.ExtraHeaders.Add("From: duplicate@x.example");
    const auto headers = BuildHeaderList(message);
    std::vector<std::string> names;
    for (const auto& line : headers->Lines)
        if (line[0] != ' ' && line[0] != '\t') names.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(names, (std::vector<std::string>{"From", "Subject", "To", "Cc", "Newsgroups", "Content-Type",
                                               "MIME-Version", "Content-Transfer-Encoding", "Sender", "Reply-To",
                                               "Organization", "Disposition-Notification-To", "References", "Date",
                                               "X-Priority", "X-Mailer", "From"}));
    EXPECT_EQ(GetHeaderValue(*headers, "From"), "\"Hillside Library\" <library@school.example>");
    EXPECT_EQ(GetHeaderValue(*headers, "Cc"), "a@x.example, \"Smith, J\" <b@x.example>");
    // Newsgroups are joined with a bare comma, with no blank after it.
    EXPECT_EQ(GetHeaderValue(*headers, "Newsgroups"), "school.news,library");
    // mpHighest is written as X-Priority 1.
    EXPECT_EQ(GetHeaderValue(*headers, "X-Priority"), "1");
    const std::string all = [&] {
        std::string s;
        for (const auto& line : headers->Lines) s += line + "\n";
        return s;
    }();
    EXPECT_EQ(all.find("hidden@x.example"), std::string::npos) << "Bcc must not be written";
    // The charset goes on its own continuation line, the type keeps no charset.
    const size_t index = static_cast<size_t>(headers->IndexOfName("Content-Type"));
    // With a charset the field folds: the boundary moves to a continuation line that starts with a
    // space, and the charset goes to one that starts with a tab.
    EXPECT_EQ(std::vector<std::string>(headers->Lines.begin() + index, headers->Lines.begin() + index + 3),
              (std::vector<std::string>{"Content-Type: multipart/mixed;",
                                        " boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\";",
                                        "\tcharset=\"ISO-8859-1\""}));
    EXPECT_EQ(message.ContentType.find("charset"), std::string::npos);
}

TEST(BuildHeaderListTest, AddressForms) {
    struct {
        std::string name, address, expected;
    } const cases[] = {
        {"", "a@b.example", "a@b.example"},
        {"Ann Lee", "a@b.example", "\"Ann Lee\" <a@b.example>"},
        {"Ann \"The\" Lee\\", "a@b.example", "\"Ann \\\"The\\\" Lee\\\\\" <a@b.example>"},
        {"Ren\xE9" "e Lee", "a@b.example", "=?ISO-8859-1?Q?Ren=E9e?= Lee <a@b.example>"},
    };
    for (const auto& c : cases) {
        TIdEMailAddressItem item;
        item.Name = c.name;
        item.Address = c.address;
        EXPECT_EQ(FormatAddressItem(item, 'Q', bit8, "ISO-8859-1"), c.expected);
    }
}

TEST(BuildHeaderListTest, DateOfTheBuildOrTheExplicitDate) {
    TIdMessage message;
    FillMailCommandMessage(message);
    // The flag is true while no Date is set, and assigning a Date clears it.
    EXPECT_TRUE(message.UseNowForDate());
    TLocalDateTime t = testing::LocalDateTime(2004, 12, 7, 9, 5, 3);
    message.Date = EncodeDateTime(t);
    EXPECT_FALSE(message.UseNowForDate());
    const std::string date = GetHeaderValue(*BuildHeaderList(message), "Date");
    // The first 25 characters stop before the zone, which depends on the host: "Tue, " 5 + "7 " 2
    // + "Dec " 4 + "2004 " 5 + "09:05:03 " 9.
    EXPECT_EQ(date.substr(0, 25), "Tue, 7 Dec 2004 09:05:03 ");
    // Setting the flag to either value clears Date back to 0.
    message.SetUseNowForDate(false);  // either value resets the date
    EXPECT_EQ(message.Date, 0);
}

TEST(MessageDateTest, FormatAndZones) {
    TLocalDateTime t = testing::LocalDateTime(2004, 12, 7, 9, 5, 3);
    // Offsets are given in minutes: 630 is 10 h 30 min and gives +1030, and -570 gives -0930.
    EXPECT_EQ(FormatMessageDate(t, 630), "Tue, 7 Dec 2004 09:05:03 +1030");
    EXPECT_EQ(FormatMessageDate(t, -300), "Tue, 7 Dec 2004 09:05:03 -0500");
    EXPECT_EQ(FormatMessageDate(t, 0), "Tue, 7 Dec 2004 09:05:03 +0000");
    EXPECT_EQ(FormatMessageDate(t, -570), "Tue, 7 Dec 2004 09:05:03 -0930");
    t.year = 2026;
    t.month = 2;
    t.day = 28;
    t.hour = 23;
    EXPECT_EQ(FormatMessageDate(t, 60), "Sat, 28 Feb 2026 23:05:03 +0100");
    const TLocalDateTime back = DecodeDateTime(EncodeDateTime(t));
    EXPECT_EQ(back.year, 2026);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 28);
    EXPECT_EQ(back.hour, 23);
    EXPECT_EQ(back.second, 3);
    // 28 February 2026 is a Saturday, so a dayOfWeek of 6 counts Sunday as 0.
    EXPECT_EQ(back.dayOfWeek, 6);
    // Both sources of the local offset must format to the same zone.
    EXPECT_EQ(FormatZone(LocalZoneOffset()), FormatZone(LocalUtcOffsetMinutes()));
}

// Folding breaks a header only at blanks, so a word too long for one line
// (a school title without blanks) is written as encoded words instead; a
// subject whose lines fit keeps its bytes, up to the 998 characters a line
// may hold. (The round trip through a mail reader is in the real-server
// tests.)
TEST(BuildHeaderListTest, ASubjectWordTooLongForALineBecomesEncodedWords) {
    const struct {
        std::string Subject;
        std::vector<std::string> Kept;  // the Subject lines when it is kept; empty: encoded
    } cases[] = {
        {std::string(997, 'k'), {"Subject:", " " + std::string(997, 'k')}},
        {"TAV Data from " + std::string(997, 'w'), {"Subject: TAV Data from", " " + std::string(997, 'w')}},
        {std::string(998, 'k'), {}},
        {"TAV Data from " + std::string(998, 'w'), {}},
        {"TAV Data from Big " + std::string(3000, 'w') + " School \xC9" "cole", {}},
    };
    for (const auto& c : cases) {
        TIdMessage message;
        message.Subject = c.Subject;
        const auto headers = BuildHeaderList(message);
        const size_t at = static_cast<size_t>(headers->IndexOfName("Subject"));
        std::vector<std::string> lines = {headers->Lines[at]};
        // Collects the Subject line and every continuation line after it.
        for (size_t i = at + 1; i < headers->Lines.size() && (headers->Lines[i][0] == ' ' || headers->Lines[i][0] == '\t'); ++i)
            lines.push_back(headers->Lines[i]);
        if (!c.Kept.empty()) {
            EXPECT_EQ(lines, c.Kept) << c.Subject.size();
            continue;
        }
        EXPECT_GT(lines.size(), 10u);
        for (const std::string& line : lines) EXPECT_LE(line.size(), 78u) << line;
        if (c.Subject.rfind("TAV Data from ", 0) == 0)
            EXPECT_EQ(GetHeaderValue(*headers, "Subject").rfind("TAV Data from ", 0), 0u) << "plain words stay";
        // Read back as a mail reader does, the words give the subject's bytes.
        std::string folded;
        // Rebuilds the folded value as a reader would see it: the text after "Subject:", then CR
        // LF and each continuation line.
        for (const std::string& line : lines) folded += (folded.empty() ? line.substr(line.find(':') + 1) : "\r\n" + line);
        EXPECT_EQ(testing::DecodeHeaderText(folded.substr(folded.find_first_not_of(' '))), c.Subject) << c.Subject.size();
        // The first encoded word sits on the first continuation line and names ISO-8859-1.
        EXPECT_NE(lines[1].find("=?ISO-8859-1?Q?"), std::string::npos);
    }
}

TEST(MessageModelTest, PartsEncodersAndErrors) {
    TIdMessage message;
    // A bare message part cannot be created directly.
    EXPECT_THROW(TIdMessagePart part(message.MessageParts), EIdCanNotCreateMessagePart);
    try {
        // An encoder name with no registered encoder is rejected with its name in the message.
        message.SetAttachmentEncoding("BINHEX");
        FAIL();
    } catch (const EIdException& e) {
        EXPECT_STREQ(e.what(), "Message encoder not found: BINHEX");
    }
    TIdAttachment& a = TIdAttachment::Create(message.MessageParts, "T:\\out\\TAV1-2601010000.ZIP");
    // FileName keeps only the text after the last backslash, or after the drive colon when there
    // is no backslash.
    EXPECT_EQ(a.FileName, "TAV1-2601010000.ZIP");
    EXPECT_EQ(TIdAttachment::Create(message.MessageParts, "D:name.zip").FileName, "name.zip");
    EXPECT_EQ(message.MessageParts.Count(), 2u);
    // meUU is reported as "UUE". Once a text part is added, building fails, because UU allows only
    // a body and attachments.
    message.SetEncoding(meUU);
    EXPECT_EQ(message.AttachmentEncoding(), "UUE");
    TIdText::Create(message.MessageParts, {"text"});
    try {
        BuildHeaderList(message);
        FAIL();
    } catch (const EIdMessageException& e) {
        EXPECT_STREQ(e.what(), "Invalid Encoding. UU only allows Body and Attachments");
    }
    message.SetEncoding(meMIME);
    EXPECT_EQ(message.AttachmentEncoding(), "MIME");
    // Clearing removes the parts and resets the priority to normal.
    ClearMessage(message);
    EXPECT_EQ(message.MessageParts.Count(), 0u);
    EXPECT_EQ(message.Priority, mpNormal);
}

TEST(AddressListTest, SetAddressText) {
    TIdEMailAddressList list;
    list.SetAddressText("survey@support.example.com");
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Items[0].Address, "survey@support.example.com");
    EXPECT_EQ(list.Items[0].Name, "");
    // Text that is only blanks gives an empty list.
    list.SetAddressText("  ");
    EXPECT_EQ(list.Count(), 0u);
    // Both ";" and "," separate addresses, and a parenthesised comment becomes the name. The empty
    // "<>" and the empty entry between ",," are dropped, leaving 3 items.
    list.SetAddressText("\"Lee, Ann\" <a@x.example>; b@x.example (Bob), <>,, c@x.example");
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Items[0].Name, "Lee, Ann");
    EXPECT_EQ(list.Items[0].Address, "a@x.example");
    EXPECT_EQ(list.Items[1].Name, "Bob");
    EXPECT_EQ(list.Items[1].Address, "b@x.example");
    EXPECT_EQ(list.Items[2].Address, "c@x.example");
    TIdEMailAddressItem item;
    // Text after a complete angle-bracket address cannot be parsed.
    EXPECT_THROW(item.SetText("Ann <a@x.example> @y"), EIdEmailParseError);
}

}  // namespace
}  // namespace tavzip
