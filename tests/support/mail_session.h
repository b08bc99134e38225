// What the mail tests do again and again: a message as the mail command
// makes it, sent the way the command sends it, and a look through the lines
// a server recorded. Header only: it needs the mail library, which only the
// mail tests link.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "mail/smtp_client.h"

namespace tavzip::testing {

// The library's mail to the survey mailbox: the school's subject and body
// line, and the archive at attachmentPath (a drive path) attached.
inline void FillSurveyMessage(TIdMessage& message, const std::string& school, const std::string& attachmentPath) {
    message.From.Address = "library@school.example";
    message.Recipients.SetAddressText("survey@support.example.com");
    message.Subject = "TAV Data from " + school;
    message.Body = {"Attached is TAV archive file from " + school + "."};
    TIdAttachment::Create(message.MessageParts, attachmentPath);
}

// Connect, Send, and always Disconnect, as the mail command does; the error
// text, "" on success.
inline std::string SendAsTheMailCommand(TIdSMTP& smtp, TIdMessage& message) {
    std::string error;
    try {
        smtp.Connect(1000);
        smtp.Send(message);
    } catch (const std::exception& e) {
        error = e.what();
    }
    try {
        if (smtp.IsConnected()) smtp.Disconnect();
    } catch (const std::exception&) {
    }
    return error;
}

// Whether any of lines starts with prefix.
inline bool AnyLineStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& line : lines)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace tavzip::testing
