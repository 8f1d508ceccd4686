// Byte streams: descriptor streams, string streams, the buffered reader with
// line reads, and stream copying.
#include "base/io.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace base {

IoResult FdReader::Read(void *buf, size_t len) {
  if (len == 0) return {};
  for (;;) {
    ssize_t n = ::read(fd_, buf, len);
    if (n > 0) return {static_cast<size_t>(n), {}};
    if (n == 0) return {0, kEOF};
    if (errno == EINTR) continue;
    return {0, Error::from_errno("read", errno)};
  }
}

IoResult FdWriter::Write(const void *buf, size_t len) {
  const char *p = static_cast<const char *>(buf);
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::write(fd_, p + done, len - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    return {done, Error::from_errno("write", errno)};
  }
  return {done, {}};
}

IoResult StringWriter::Write(const void *buf, size_t len) {
  data.append(static_cast<const char *>(buf), len);
  return {len, {}};
}

IoResult StringReader::Read(void *buf, size_t len) {
  if (pos_ >= data_.size()) return {0, kEOF};
  size_t n = std::min(len, data_.size() - pos_);
  std::memcpy(buf, data_.data() + pos_, n);
  pos_ += n;
  return {n, {}};
}

BufReader::BufReader(Reader *src, size_t size) : src_(src), buf_(new char[size]), size_(size) {}

BufReader::~BufReader() { delete[] buf_; }

bool BufReader::fill() {
  if (err_) return false;
  if (r_ > 0) {
    std::memmove(buf_, buf_ + r_, w_ - r_);
    w_ -= r_;
    r_ = 0;
  }
  // A source that keeps delivering nothing is taken as ended after a while.
  for (int tries = 0; tries < 100; ++tries) {
    IoResult res = src_->Read(buf_ + w_, size_ - w_);
    w_ += res.n;
    if (res.err) {
      err_ = res.err;
      return res.n > 0;
    }
    if (res.n > 0) return true;
  }
  err_ = kEOF;
  return false;
}

IoResult BufReader::Read(void *buf, size_t len) {
  if (len == 0) return {};
  if (r_ == w_) {
    if (err_) {
      Error e = err_;
      err_ = {};
      return {0, e};
    }
    if (len >= size_) {
      // Large reads bypass the buffer.
      IoResult res = src_->Read(buf, len);
      return res;
    }
    r_ = w_ = 0;
    fill();
    if (r_ == w_) {
      Error e = err_;
      err_ = {};
      return {0, e};
    }
  }
  size_t n = std::min(len, w_ - r_);
  std::memcpy(buf, buf_ + r_, n);
  r_ += n;
  return {n, {}};
}

Error BufReader::ReadLine(std::string &line) {
  line.clear();
  for (;;) {
    const char *start = buf_ + r_;
    const void *nl = std::memchr(start, '\n', w_ - r_);
    if (nl) {
      size_t n = static_cast<const char *>(nl) - start;
      line.assign(start, n);
      r_ += n + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return {};
    }
    if (w_ - r_ == size_) {
      // Full buffer without a line end: hand it out as a piece, keeping a
      // final CR back so that a CR LF split across pieces is still removed.
      size_t n = size_;
      if (buf_[size_ - 1] == '\r') --n;
      line.assign(start, n);
      r_ += n;
      return {};
    }
    if (err_) {
      if (r_ == w_) {
        Error e = err_;
        err_ = {};
        return e;
      }
      line.assign(start, w_ - r_);
      r_ = w_;
      return {};
    }
    fill();
  }
}

CopyResult copy(Writer &dst, Reader &src) {
  static constexpr size_t kChunk = 32 * 1024;
  std::unique_ptr<char[]> buf(new char[kChunk]);
  CopyResult out;
  for (;;) {
    IoResult r = src.Read(buf.get(), kChunk);
    if (r.n > 0) {
      IoResult w = dst.Write(buf.get(), r.n);
      out.n += static_cast<int64_t>(w.n);
      if (w.err) {
        out.err = w.err;
        return out;
      }
    }
    if (r.err) {
      if (!r.err.eof()) out.err = r.err;
      return out;
    }
  }
}

Error read_all(Reader &src, std::string &out) {
  char buf[4096];
  for (;;) {
    IoResult r = src.Read(buf, sizeof buf);
    out.append(buf, r.n);
    if (r.err) return r.err.eof() ? Error() : r.err;
  }
}

IoResult read_full(Reader &src, void *buf, size_t len) {
  char *p = static_cast<char *>(buf);
  size_t got = 0;
  while (got < len) {
    IoResult r = src.Read(p + got, len - got);
    got += r.n;
    if (r.err) {
      if (got == len) break;
      return {got, r.err};
    }
    if (r.n == 0) return {got, kEOF};
  }
  return {got, {}};
}

}  // namespace base
