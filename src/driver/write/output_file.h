// The output file of a run, replaced only by a run that succeeds.
//
// Where the output is a regular file (or does not exist yet), the run
// writes a temporary file beside it and, once everything is written, puts
// that file in the output's place in one step: a failed or interrupted run
// leaves the previous output as it was. The temporary file takes the old
// output's permissions, so the output keeps them. Outputs that are not
// regular files (a pipe, a device, a terminal, /dev/stdout), files with
// more than one name (whose names must keep sharing them), and outputs in a
// folder where no file can be made are written directly, with truncation.
#pragma once

#include <filesystem>
#include <fstream>
#include <system_error>

namespace natjoin {

struct OutputFile {
  std::filesystem::path target;     // the file that the run writes
  std::filesystem::path temporary;  // where it is written; empty: straight into target
  std::ofstream stream;
};

// Opens the output `path` for writing as above. False when it cannot be
// written, with the system's reason in `error` (empty when it gave none):
// the reason that opening the output itself gives, so that an output that
// cannot be written is refused as it would be without a temporary file.
bool openOutput(const std::filesystem::path& path, OutputFile& out, std::error_code& error);

// Closes the stream and puts what was written in the output's place. False
// when that fails, with the reason in `error`; the output is then as it
// was and the temporary file is gone. For a stream that wrote everything.
bool commitOutput(OutputFile& out, std::error_code& error);

// Closes the stream and removes the temporary file, if any: the output is
// left as it was (a direct output keeps what was written to it).
void discardOutput(OutputFile& out);

}  // namespace natjoin
