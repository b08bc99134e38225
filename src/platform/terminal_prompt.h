// Asking the user for a line of text on the terminal, with or without echo,
// for console programs. The prompt and the answer use the controlling
// terminal (/dev/tty), so standard input and output stay free for data.
#pragma once

#include <optional>
#include <string>

namespace tavzip {

// Writes prompt to the terminal and reads one line (without its end). With
// echo false the typed characters are not shown. nullopt when the process
// has no terminal or the input ends before a line.
std::optional<std::string> PromptOnTerminal(const std::string& prompt, bool echo);

// Reads one line from standard input without its end (LF or CR LF);
// nullopt when the input is empty.
std::optional<std::string> ReadStandardInputLine();

}  // namespace tavzip
