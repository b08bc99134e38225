// Command-line parsing: a table of which options each command accepts keeps
// the usage errors precise ("--to is not an option of check").

#include "cli/command_line.h"

#include <map>
#include <set>

#include "platform/console_io.h"

namespace tavzip::cli {

namespace {

// Keys must match exactly and are case-sensitive, so "Zip" or "CHECK" is reported as an unknown
// command.
const std::map<std::string, TCommand> kCommands = {
    {"check", TCommand::Check}, {"zip", TCommand::Zip},   {"send", TCommand::Send},
    {"copy", TCommand::Copy},   {"list", TCommand::List},  {"signin", TCommand::SignIn},
    {"signout", TCommand::SignOut},
};

// Every command in kCommands needs an entry here, because ParseCommandLine reads this map with
// at(), which throws on a missing key. An empty set, as for list, rejects every option.
const std::map<TCommand, std::set<std::string>> kAccepted = {
    {TCommand::Check, {"--data"}},
    {TCommand::Zip, {"--data", "--scis"}},
    {TCommand::Send, {"--data", "--user", "--password-stdin"}},
    {TCommand::Copy, {"--to"}},
    {TCommand::List, {}},
    {TCommand::SignIn, {"--data", "--device"}},
    {TCommand::SignOut, {"--data"}},
};

}  // namespace

std::string UsageText() {
    // The text from FolderArgumentHelp is joined directly to the sentence starting " Without
    // --data", so the two read as one paragraph.
    return std::string("Usage: tavzip-cli COMMAND [OPTIONS]\n"
           "\n"
           "Packs $Details.txt, CAT.DBF and COAUTH.DBF of a library installation into a dated\n"
           "archive next to this program and delivers it to the support desk.\n"
           "\n"
           "Commands:\n"
           "  check [--data FOLDER]            check the data folder and show its backup date\n"
           "  zip --scis ID [--data FOLDER]    create the archive TAV<ID>-yymmddhhmm.ZIP\n"
           "  send [--data FOLDER] [--user NAME] [--password-stdin]\n"
           "                                   mail the newest archive to the support mailbox\n"
           "  copy --to FOLDER                 copy the newest archive into FOLDER\n"
           "  list                             list the archives next to this program\n"
           "  signin [--data FOLDER] [--device]\n"
           "                                   sign in to the mailbox named in TAVZip.ini, in the\n"
           "                                   browser or, with --device, with a code\n"
           "  signout [--data FOLDER]          forget that sign-in\n"
           "  --help                           show this text\n"
           "  --version                        show the program's version\n"
           "\n") +
           FolderArgumentHelp() +
           " Without --data the\n"
           "drives C: to Z: are searched for the folders Pelmark and Korvane. When the\n"
           "mail settings ask for a login, the password is asked for on the terminal, or\n"
           "read from standard input with --password-stdin. When TAVZip.ini next to this\n"
           "program names a sign-in Provider, send uses the sign-in kept by signin instead.\n"
           "\n"
           "Exit status: 0 when the command succeeded, 1 when it failed, 2 on a usage error.\n";
}

std::optional<TOptions> ParseCommandLine(const std::vector<std::string>& arguments, std::string& error) {
    TOptions options;
    if (arguments.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    const std::string& first = arguments[0];
    // Help and version are recognised as the command word only in the first position; after a
    // command, only the --help option is recognised.
    if (first == "--help" || first == "-h" || first == "help") {
        options.Command = TCommand::Help;
        return options;
    }
    if (first == "--version") {
        options.Command = TCommand::Version;
        return options;
    }
    const auto command = kCommands.find(first);
    if (command == kCommands.end()) {
        error = "unknown command \"" + first + "\"";
        return std::nullopt;
    }
    options.Command = command->second;
    const std::set<std::string>& accepted = kAccepted.at(options.Command);

    // Arguments are checked in order, and the first problem ends parsing, so at most one error is
    // reported.
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        const size_t eq = name.find('=');
        // Only arguments starting with "--" are split, at the first '=': "--data=C:\X=Y" gives the
        // name "--data" and the value "C:\X=Y". A bare "a=b" stays whole and fails as an unknown
        // option.
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // --help wins for every command, even though no accepted set lists it, and any later
        // arguments are not checked.
        if (name == "--help") {
            options.Command = TCommand::Help;
            return options;
        }
        // --password is refused with its own message before the accepted-set check, so no command
        // can ever take it.
        if (name == "--password") {
            error = "a password is never taken from the command line; use --password-stdin or the prompt";
            return std::nullopt;
        }
        // Options are checked against this command's set only: "list --data X" fails here.
        if (accepted.count(name) == 0) {
            error = "\"" + name + "\" is not an option of " + first;
            return std::nullopt;
        }
        if (name == "--device") {
            if (value) {
                error = "--device takes no value";
                return std::nullopt;
            }
            options.Device = true;
            continue;
        }
        if (name == "--password-stdin") {
            if (value) {
                error = "--password-stdin takes no value";
                return std::nullopt;
            }
            options.PasswordFromStdin = true;
            continue;
        }
        if (!value) {
            // A value not given after '=' is taken from the next argument, whatever that argument
            // is: "--data --scis" makes "--scis" the data folder.
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            value = arguments[++i];
        }
        // An empty value, whether from "--data=" or an empty next argument, is refused for every
        // option except --user.
        if (value->empty() && name != "--user") {
            error = name + " needs a value";
            return std::nullopt;
        }
        // A repeated option keeps its last value.
        if (name == "--data") options.DataFolder = value;
        else if (name == "--scis") options.ScisId = value;
        else if (name == "--user") options.User = value;
        else if (name == "--to") options.CopyTo = value;
    }
    // Required options are checked only after all arguments have been read, so their position on
    // the line does not matter.
    if (options.Command == TCommand::Zip && !options.ScisId) {
        error = "zip needs --scis ID";
        return std::nullopt;
    }
    if (options.Command == TCommand::Copy && !options.CopyTo) {
        error = "copy needs --to FOLDER";
        return std::nullopt;
    }
    return options;
}

}  // namespace tavzip::cli
