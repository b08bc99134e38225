// The rules that tell an example build from the survey's and a server on
// this computer from one elsewhere, and the throttle of the byte count.

#include "app/build_settings.h"

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/update_throttle.h"

namespace tavzip {
namespace {

TEST(BuildSettingsTest, ReservedMailDomainsAreTheExampleAndTestNames) {
    const struct {
        const char* Address;
        bool Reserved;
    } cases[] = {
        {"survey@support.example.com", true}, {"survey@EXAMPLE.ORG", true},   {"a@example.net.", true},
        {"a@school.example", true},           {"a@mail.test", true},          {"a@x.invalid", true},
        {"a@localhost", true},                {"survey@tavora.edu.au", false}, {"a@notexample.com", false},
        {"a@example.com.au", false},          {"a@testing.org", false},       {"a@examples", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsReservedMailDomain(c.Address), c.Reserved) << c.Address;
    EXPECT_EQ(BuiltWithoutSurveyMailbox(), IsReservedMailDomain(SupportMailbox()));
}

TEST(BuildSettingsTest, AWebAddressIsReservedByItsHost) {
    const struct {
        const char* Address;
        bool Reserved;
    } cases[] = {
        {"https://survey.example.com/upload?action=tavupload", true},
        {"http://survey.test:8080/?action=tavupload", true},
        {"https://upload.example?action=tavupload", true},
        {"https://survey.tavora.edu.au/upload?action=tavupload", false},
        {"https://example.com.au/upload?action=tavupload", false},
        {"https://tavora.edu.au/example.com/?action=tavupload", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsReservedWebAddress(c.Address), c.Reserved) << c.Address;
}

// The tests are built with the example addresses: the build says it is an
// example, and its refusal to mail sends nobody to the placeholder page.
TEST(BuildSettingsTest, AnExampleBuildAdvisesNoPlaceholderUploadPage) {
    ASSERT_TRUE(BuiltWithoutSurveyMailbox());
    ASSERT_TRUE(BuiltWithoutSurveyUploadPage());
    EXPECT_TRUE(IsExampleBuild());
    EXPECT_EQ(texts::BuiltWithoutMailbox,
              "This copy of TAV Zip was built without the survey's mailbox, so it cannot mail the archive.\r\r"
              "Use Copy file instead, or get the TAV Zip package that the survey hands out.");
}

TEST(BuildSettingsTest, LoopbackHostsAreLocalhostAnd127) {
    const struct {
        const char* Host;
        bool Loopback;
    } cases[] = {
        {"127.0.0.1", true},  {"127.1.2.3", true},        {"LOCALHOST", true},   {"localhost.", true},
        {"127.0.0", false},   {"127.0.0.1.example", false}, {"10.0.0.1", false}, {"smtp.school.example", false},
        {"1270.0.0.1", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLoopbackHost(c.Host), c.Loopback) << c.Host;
}

TEST(UpdateThrottleTest, ShowsTheFirstValueThenAtMostOneATenthOfASecond) {
    using std::chrono::milliseconds;
    const TUpdateThrottle::TimePoint t0{};
    TUpdateThrottle throttle;
    const struct {
        int AtMs;
        bool Due;
    } steps[] = {{1000, true}, {1001, false}, {1099, false}, {1100, true}, {1150, false}, {1250, true}, {5000, true}};
    for (const auto& s : steps) EXPECT_EQ(throttle.Due(t0 + milliseconds(s.AtMs)), s.Due) << s.AtMs;
    throttle.Reset();  // a new span shows its first value at once
    EXPECT_TRUE(throttle.Due(t0 + milliseconds(5001)));
}

}  // namespace
}  // namespace tavzip
