// The command line as UTF-8 text, and file paths made from it, so that any
// file name works: on Windows the wide command line is read, since the
// narrow one loses every character outside the ANSI code page; elsewhere
// the arguments are bytes and stay as they are.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace natjoin {

// The arguments after the program's name.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The path that a UTF-8 argument names.
std::filesystem::path pathOf(const std::string& argument);

}  // namespace natjoin
