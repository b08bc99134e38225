// The command line and the standard streams of a console program, in UTF-8.
//
// On Linux both are UTF-8 already. On Windows the arguments a program gets
// in argv are in the ANSI code page, which cannot hold every name (a Greek
// or Cyrillic folder name is lost there), and bytes
// written to a console are read in the console's code page. So there the
// arguments come from the wide command line, and text for a console goes
// through the console's wide output; redirected to a pipe or a file, the
// streams carry the UTF-8 bytes as they are.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tavzip {

// The program's arguments after its own name, as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// How the host writes a folder the user names, for help texts: a Linux
// path ("/media/stick") beside a drive path, or on Windows a drive path
// alone ("E:\Copies").
const char* FolderArgumentHelp();

// Standard output and standard error for UTF-8 text.
std::ostream& ConsoleOut();
std::ostream& ConsoleErr();

}  // namespace tavzip
