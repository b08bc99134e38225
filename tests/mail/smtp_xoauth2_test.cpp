// Sign-in's login against a scripted server: a bearer token goes over TLS
// only, so a server that offers no STARTTLS is refused right after EHLO,
// before RSET or any AUTH, with the sentence the user sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/smtp_client.h"
#include "support/mail_peers.h"
#include "support/mail_session.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

TEST(SmtpXOAuth2Test, AServerWithoutTlsIsRefusedBeforeAnyLogin) {
    testing::TSmtpRecord record;
    testing::TSmtpPlay play;
    play.Ehlo = "250-peer.test\r\n250-AUTH LOGIN XOAUTH2\r\n250 HELP\r\n";
    testing::TScriptServer server([&](testing::TScriptPeer& peer) { testing::PlaySmtp(peer, play, record); });
    testing::TTempDrive drive;
    drive.WriteFile("out/TAV1-2612151030.ZIP", "zip");
    TIdMessage message;
    testing::FillSurveyMessage(message, "Hillside", drive.Path("out\\TAV1-2612151030.ZIP"));
    TIdSMTP smtp;
    smtp.Host = "127.0.0.1";
    smtp.Port = server.Port();
    smtp.HeloName = "client.test";
    smtp.SetAuthenticationType(atXOAuth2);
    smtp.Username = "office@school.example";
    smtp.AccessToken = "token-never-sent-in-clear";
    EXPECT_EQ(testing::SendAsTheMailCommand(smtp, message), kSignInNeedsTLS);
    server.Finish();
    EXPECT_EQ(record.Commands, (std::vector<std::string>{"EHLO client.test", "QUIT"}));
    EXPECT_FALSE(smtp.IsConnected());
}

}  // namespace
}  // namespace tavzip
