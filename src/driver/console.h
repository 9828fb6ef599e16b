// What the tool says and waits for on the console.
#pragma once

#include <string_view>

namespace natjoin {

// Standard output and error carry their bytes unchanged, line ends too
// (Windows would otherwise write CR LF for each LF).
void writeStreamsAsBytes();

// Writes `message` to standard output as it stands, with no line end, and
// flushes it so that it shows while the tool waits.
void showMessage(std::string_view message);

// One formatted extraction of a character from standard input: white space
// is skipped, the first other character ends the wait; so does the end of
// standard input.
void waitForCharacter();

// The pause at the end of a successful run, only when standard input and
// output are both terminals (consoles): a prompt, then one key press, no
// Enter needed. On Windows the command interpreter does it ("PAUSE"). In
// scripts and pipes nothing is printed and nothing awaited; nor in the
// browser page.
void finalPause();

}  // namespace natjoin
