// The console of a Linux program: argv and the standard streams are UTF-8.

#include "platform/console_io.h"

#include <iostream>

namespace tavzip {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

const char* FolderArgumentHelp() { return "FOLDER is a host path (/media/stick) or a drive path (E:\\)."; }

std::ostream& ConsoleOut() { return std::cout; }

std::ostream& ConsoleErr() { return std::cerr; }

}  // namespace tavzip
