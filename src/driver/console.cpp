#include "driver/console.h"

#include <cstdlib>
#include <iostream>

#if defined(__EMSCRIPTEN__)
#elif defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace natjoin {

void writeStreamsAsBytes() {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void showMessage(std::string_view message) {
  std::cout << message << std::flush;
}

void waitForCharacter() {
  char c = 0;
  std::cin >> c;
}

#if defined(__EMSCRIPTEN__)

// The browser page has no console and no key to press.
void finalPause() {}

#elif defined(_WIN32)

void finalPause() {
  if (!_isatty(_fileno(stdin)) || !_isatty(_fileno(stdout))) return;
  std::cout << std::flush;
  (void)std::system("PAUSE");
}

#else

namespace {

// Reads one key with line editing and echo off; the terminal's mode is
// restored afterwards.
void readOneKey() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  char key = 0;
  (void)read(STDIN_FILENO, &key, 1);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

void finalPause() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  std::cout << "Press any key to continue . . . " << std::flush;
  readOneKey();
  std::cout << '\n' << std::flush;
}

#endif

}  // namespace natjoin
