// The command line of tavzip-cli: one command word and its options.
//
//   tavzip-cli check [--data FOLDER]
//   tavzip-cli zip --scis ID [--data FOLDER]
//   tavzip-cli send [--data FOLDER] [--user NAME] [--password-stdin]
//   tavzip-cli copy --to FOLDER
//   tavzip-cli list
//   tavzip-cli signin [--data FOLDER] [--device]
//   tavzip-cli signout [--data FOLDER]
//   tavzip-cli --help | --version
//
// Options take their value as the next argument or after "=". A password is
// never accepted on the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavzip::cli {

enum class TCommand { Help, Version, Check, Zip, Send, Copy, List, SignIn, SignOut };

struct TOptions {
    TCommand Command = TCommand::Help;
    std::optional<std::string> DataFolder;
    std::optional<std::string> ScisId;
    std::optional<std::string> User;
    bool PasswordFromStdin = false;
    bool Device = false;  // signin: with a code instead of the browser
    std::optional<std::string> CopyTo;
};

// Parses argv[1..]; on a usage error returns nullopt and sets error.
std::optional<TOptions> ParseCommandLine(const std::vector<std::string>& arguments, std::string& error);

// The --help text.
std::string UsageText();

}  // namespace tavzip::cli
