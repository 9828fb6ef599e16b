// A stream buffer for tests of read failures.
#pragma once

#include <ios>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

namespace natjoin {

// A stream buffer that gives `text` and then fails as a device error would,
// within the same read; like a file it knows how far it has got.
class FailingBuf : public std::streambuf {
 public:
  explicit FailingBuf(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  int_type underflow() override { throw std::runtime_error("device error"); }
  pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override {
    return pos_type(gptr() - eback());
  }

 private:
  std::string text_;
};

}  // namespace natjoin
