#include "driver/write/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
// windows.h must come first.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace natjoin {

namespace fs = std::filesystem;

namespace {

std::error_code lastErrno() {
  return std::error_code(errno, std::generic_category());
}

#if defined(_WIN32)

// False for an existing file that the system does not keep on a disk (a
// device, a pipe).
bool onDisk(const fs::path& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_DISK;
}

// CON, NUL, COM1 and the like name devices in every folder, with any
// extension; so do other files not on a disk.
bool namesDevice(const fs::path& path) {
  std::wstring stem = path.stem().native();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) {
    return c < 128 ? static_cast<wchar_t>(std::toupper(static_cast<int>(c))) : c;
  });
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices)
    if (stem == device) return true;
  const bool port =
      stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0);
  return port || path.native().rfind(L"\\\\.\\", 0) == 0 || !onDisk(path);
}

int processId() {
  return _getpid();
}

std::error_code createExclusive(const fs::path& path) {
  const int fd =
      _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return lastErrno();
  _close(fd);
  return {};
}

std::error_code replaceFile(const fs::path& from, const fs::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

void keepOwner(const fs::path&, const fs::path&) {}
void removeOnSignal(const fs::path&) {}
void keepOnSignal() {}

#else

// A device, or a link to a descriptor of the process (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N): on the way to `path`'s file, or the file
// itself.
bool namesDevice(const fs::path& path) {
  std::error_code error;
  fs::path at = fs::absolute(path, error);
  for (int hop = 0; hop < 40 && !error; ++hop) {
    const std::string text = at.lexically_normal().string();
    if (text.rfind("/dev/", 0) == 0 || text.rfind("/proc/", 0) == 0) return true;
    if (!fs::is_symlink(at, error)) break;
    const fs::path link = fs::read_symlink(at, error);
    at = link.is_absolute() ? link : at.parent_path() / link;
  }
  return false;
}

int processId() {
  return static_cast<int>(getpid());
}

std::error_code createExclusive(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return lastErrno();
  ::close(fd);
  return {};
}

std::error_code replaceFile(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return lastErrno();
}

// A run by another user (root) keeps the output's owner and group.
void keepOwner(const fs::path& from, const fs::path& to) {
  struct stat old {};
  if (::stat(from.c_str(), &old) != 0) return;
  if (old.st_uid != geteuid() || old.st_gid != getegid())
    (void)!::chown(to.c_str(), old.st_uid, old.st_gid);
}

// Ended by a signal while the temporary file exists, the run removes it
// first. The name is kept where a signal handler may read it.
char gTemporary[4096];
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void removeAndRaise(int signal) {
  ::unlink(gTemporary);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void removeOnSignal(const fs::path& path) {
  const std::string& name = path.native();
  if (name.size() >= sizeof(gTemporary)) return;
  std::memcpy(gTemporary, name.c_str(), name.size() + 1);
  for (int signal : kCleanedSignals) {
    struct sigaction action {
    }, old{};
    action.sa_handler = removeAndRaise;
    sigemptyset(&action.sa_mask);
    // A signal that the caller ignores (nohup) stays ignored.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
      sigaction(signal, &action, nullptr);
  }
}

void keepOnSignal() {
  for (int signal : kCleanedSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == removeAndRaise)
      std::signal(signal, SIG_DFL);
  }
}

#endif

// The file that writing to `path` replaces: `path` itself, or the file its
// links lead to, so that a link stays a link. False when the output must be
// written directly.
bool replaceable(const fs::path& path, fs::path& target) {
  std::error_code error;
  if (namesDevice(path)) return false;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) {
    target = path;
    return !fs::is_symlink(path, error);  // a dangling link is written through
  }
  if (error || status.type() != fs::file_type::regular) return false;
  if (fs::hard_link_count(path, error) != 1 || error) return false;
  target = fs::canonical(path, error);
  return !error;
}

// A name beside `target` that no file holds, made into an empty file.
bool makeTemporary(const fs::path& target, fs::path& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path name(".");
    name += target.filename();
    name += ".natjoin-" + std::to_string(processId()) + "-" + std::to_string(attempt);
    temporary = target;
    temporary.replace_filename(name);
    const std::error_code error = createExclusive(temporary);
    if (!error) return true;
    if (error != std::errc::file_exists) break;
  }
  temporary.clear();
  return false;
}

// Opens `path` for writing from its start, truncated, or (`append`) from
// its end. A file made empty for the run is opened to append: opening it
// with truncation makes ext4 flush the whole file to disk when it is
// closed (its guard for a file rewritten in place), which on a large
// output costs a tenth of a second the run need not wait for.
bool openStream(const fs::path& path, std::ofstream& stream, std::error_code& error,
                bool append = false) {
  errno = 0;
  stream.open(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  error = stream ? std::error_code() : lastErrno();
  return bool(stream);
}

}  // namespace

bool openOutput(const fs::path& path, OutputFile& out, std::error_code& error) {
  out.target = path;
  out.temporary.clear();
  fs::path target;
  if (!replaceable(path, target)) return openStream(path, out.stream, error);
  std::error_code ignored;
  const bool exists = fs::exists(target, ignored);
  if (exists) {
    // Opened as a direct run would open it, without changing it: an output
    // that cannot be written is refused for the same reason.
    errno = 0;
    std::ofstream probe(target, std::ios::binary | std::ios::in | std::ios::out);
    if (!probe) {
      error = lastErrno();
      return false;
    }
  }
  if (!makeTemporary(target, out.temporary)) return openStream(path, out.stream, error);
  removeOnSignal(out.temporary);
  out.target = target;
  if (!openStream(out.temporary, out.stream, error, true)) {
    discardOutput(out);
    out.target = path;
    return openStream(path, out.stream, error);
  }
  if (exists) {
    fs::permissions(out.temporary, fs::status(target, ignored).permissions(), ignored);
    keepOwner(target, out.temporary);
  }
  return true;
}

bool commitOutput(OutputFile& out, std::error_code& error) {
  errno = 0;
  out.stream.close();
  if (!out.stream) {
    error = lastErrno();
    discardOutput(out);
    return false;
  }
  if (out.temporary.empty()) return true;
  error = replaceFile(out.temporary, out.target);
  if (error) {
    discardOutput(out);
    return false;
  }
  keepOnSignal();
  out.temporary.clear();
  return true;
}

void discardOutput(OutputFile& out) {
  if (out.stream.is_open()) out.stream.close();
  if (out.temporary.empty()) return;
  std::error_code ignored;
  fs::remove(out.temporary, ignored);
  keepOnSignal();
  out.temporary.clear();
}

}  // namespace natjoin
