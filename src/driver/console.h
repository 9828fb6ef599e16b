// What the tool says and waits for on the console.
#pragma once

#include <string_view>

namespace natjoin {

// Writes `message` to standard output as it stands, with no line end, and
// flushes it so that it shows while the tool waits.
void showMessage(std::string_view message);

// One formatted extraction of a character from standard input: white space
// is skipped, the first other character ends the wait; so does the end of
// standard input.
void waitForCharacter();

// The pause at the end of a successful run. Windows' command interpreter
// does it ("PAUSE"). Elsewhere it is done here when standard input and
// output are both terminals: a prompt, then one key press, no Enter needed;
// in scripts and pipes nothing is printed and nothing awaited.
void finalPause();

}  // namespace natjoin
