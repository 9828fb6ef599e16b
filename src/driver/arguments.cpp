/*
 * Hands the program its command line as UTF-8 strings, the program's own name left out, and turns
 * such a string into a path.
 */
#include "driver/arguments.h"

#if defined(_WIN32)
#include <windows.h>
// windows.h must come first.
#include <shellapi.h>
#endif

namespace natjoin {

#if defined(_WIN32)

namespace {

std::string utf8Of(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  // With length -1 the size counts the closing zero, so the string is made one shorter and that
  // zero lands on its terminator.
  std::string out(static_cast<std::size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i)
    arguments.push_back(utf8Of(wide[i]));
  LocalFree(wide);
  return arguments;
}

#else

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  // With argc 0 both ends are argv, which gives an empty list.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#endif

std::filesystem::path pathOf(const std::string& argument) {
  return std::filesystem::u8path(argument);
}

}  // namespace natjoin
