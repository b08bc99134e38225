// Console view and services.

#include "cli/console_view.h"

#include <ostream>

#include "platform/terminal_prompt.h"

namespace tavzip::cli {

std::string TConsoleView::ConsoleText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void TConsoleView::Flush(bool failed) {
    for (size_t i = 0; i < pending_.size(); ++i) {
        const bool toErr = pending_[i].IsError || (failed && i + 1 == pending_.size());
        (toErr ? err_ : out_) << ConsoleText(pending_[i].Text) << '\n';
    }
    pending_.clear();
    out_.flush();
    err_.flush();
}

void TConsoleView::Error(const std::string& text) { err_ << "tavzip-cli: " << ConsoleText(text) << std::endl; }

void TConsoleView::Info(const std::string& text) { out_ << ConsoleText(text) << std::endl; }

bool TGivenFolderBrowser::Execute() {
    SelectionChanged(folder_);
    SetChosenFolder(folder_);
    return true;
}

bool TConsoleCredentials::GetCredentials(std::string& user, std::string& password) {
    std::optional<std::string> name = user_;
    if (!name) name = PromptOnTerminal("Mail user name: ", true);
    if (!name) {
        view_.Error("the mail server needs a login: give --user NAME (no terminal to ask on)");
        return false;
    }
    std::optional<std::string> secret =
        passwordFromStdin_ ? ReadStandardInputLine() : PromptOnTerminal("Mail password for " + *name + ": ", false);
    if (!secret) {
        view_.Error(passwordFromStdin_ ? "no password on standard input"
                                       : "the mail server needs a password: use --password-stdin (no terminal to ask on)");
        return false;
    }
    // The dialog's OK button needs both fields filled.
    if (!TAuthenticateRules::OkEnabled(*name, *secret)) {
        view_.Error("the user name and the password must not be empty");
        return false;
    }
    user = *name;
    password = *secret;
    return true;
}

}  // namespace tavzip::cli
