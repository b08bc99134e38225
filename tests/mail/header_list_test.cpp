// Header lines: setting values with folding at 78, reading them unfolded,
// removing them, and the wrapper itself. Includes the folded encoded subject
// that must never leave an empty line inside the header section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/header_coder.h"
#include "mail/header_list.h"

namespace tavzip {
namespace {

TEST(WrapHeaderLineTest, LinesUpTo79CharactersStayWhole) {
    for (size_t length : {10u, 78u, 79u}) {
        std::string line = "Subject: ";
        while (line.size() < length) line += line.size() % 5 == 4 ? ' ' : 'w';
        line.back() = 'z';
        EXPECT_EQ(WrapHeaderLine(line, "\r\n ", "\t ,", 78), line) << length;
    }
}

TEST(WrapHeaderLineTest, LongerLinesBreakAfterTheLastBreakCharacterWithinTheColumn) {
    // "Subject: " and words of five letters: spaces fall at 9, 15, 21, ...
    std::string line = "Subject:";
    while (line.size() < 80) line += " wwwww";
    line.resize(80);
    const size_t lastSpace = line.rfind(' ', 77);  // last space among the first 78
    const std::string wrapped = WrapHeaderLine(line, "\r\n ", "\t ,", 78);
    EXPECT_EQ(wrapped, line.substr(0, lastSpace + 1) + "\r\n " + line.substr(lastSpace + 1));
}

TEST(WrapHeaderLineTest, QuotedTextAndLongWordsAreNotCut) {
    const std::string word(120, 'x');
    EXPECT_EQ(WrapHeaderLine("X-Long: " + word, "\r\n ", "\t ,", 78), "X-Long: \r\n " + word);
    const std::string quoted = "To: \"" + std::string(40, 'a') + " " + std::string(40, 'b') + "\" <a@b>";
    const std::string wrapped = WrapHeaderLine(quoted, "\r\n ", "\t ,", 78);
    // Breaks fall before and after the quoted name, never inside it.
    EXPECT_EQ(wrapped, "To: \r\n " + quoted.substr(4, 84) + "\r\n <a@b>");
}

TEST(SetHeaderValueTest, FoldsAndTrimsAndReadsBackUnfolded) {
    TIdHeaderList list;
    std::string value;
    for (int i = 0; i < 30; ++i) value += "word" + std::to_string(i) + " ";
    value += "end";
    SetHeaderValue(list, "Subject", value);
    ASSERT_GT(list.Count(), 1u);
    for (size_t i = 0; i < list.Count(); ++i) {
        EXPECT_LE(list.Lines[i].size(), 79u);
        EXPECT_NE(list.Lines[i].back(), ' ');
        if (i > 0) {
            EXPECT_EQ(list.Lines[i].substr(0, 2).find_first_not_of(' '), 1u) << list.Lines[i];
        }
    }
    EXPECT_EQ(GetHeaderValue(list, "subject"), value);
}

TEST(SetHeaderValueTest, ReplacesInPlaceAndEmptyValueRemovesTheLineAndItsContinuations) {
    TIdHeaderList list;
    list.Lines = {"From: a@b", "Subject: old", " continued", "\tmore", "To: c@d"};
    SetHeaderValue(list, "SUBJECT", "new");  // found without regard to case, written as given
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"From: a@b", "SUBJECT: new", "To: c@d"}));
    list.Lines = {"From: a@b", "Subject: old", " continued", "To: c@d"};
    SetHeaderValue(list, "Subject", "");
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"From: a@b", "To: c@d"}));
    SetHeaderValue(list, "Cc", "");
    SetHeaderValue(list, "X-Priority", "3");
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"From: a@b", "To: c@d", "X-Priority: 3"}));
    EXPECT_EQ(GetHeaderValue(list, "Cc"), "");
    list.FoldLines = false;
    SetHeaderValue(list, "X-Long", std::string(50, 'a') + " " + std::string(50, 'b'));
    EXPECT_EQ(list.Lines.back().size(), 8u + 101u);
}

// A school title of twenty "é", a blank and three more "é": the encoded word
// continues onto a second one (CR LF TAB), the wrapper breaks at that TAB, and
// the piece that held only the TAB must not become an empty header line.
TEST(SetHeaderValueTest, FoldedEncodedSubjectLeavesNoEmptyLine) {
    std::string subject = "TAV Data from ";
    subject += std::string(20, '\xE9') + " " + std::string(3, '\xE9');
    const std::string encoded = EncodeHeaderText(subject, "", 'Q', bit8, "ISO-8859-1");
    ASSERT_NE(encoded.find("?=\r\n\t=?"), std::string::npos) << "the encoded word must continue";

    TIdHeaderList list;
    SetHeaderValue(list, "Subject", encoded);
    std::string nineteen;
    for (int i = 0; i < 19; ++i) nineteen += "=E9";
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"Subject: TAV Data from", " =?ISO-8859-1?Q?" + nineteen + "?=",
                                                    " =?ISO-8859-1?Q?=E9_=E9=E9=E9?="}));
    for (const auto& line : list.Lines) EXPECT_FALSE(line.empty());
}

}  // namespace
}  // namespace tavzip
