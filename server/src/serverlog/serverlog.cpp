// The levelled line logger: prefix, local date and time, optional source
// position, one write per line.
#include "serverlog/serverlog.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace serverlog {

namespace {
// Before SetLogLevel every level printer is off and lines carry no source
// position.
std::atomic<int> g_level{-1};
std::atomic<int> g_fd{2};
// Held by emit across the whole loop of writes, so that a line the kernel takes in several pieces
// is not mixed with another thread's.
std::mutex g_write_mux;

// Returns a pointer into `file`, not a copy: "src/tasks/relay.cpp" gives "relay.cpp", and a name
// without a slash comes back as it is.
const char *short_name(const char *file) {
  const char *slash = std::strrchr(file, '/');
  return slash ? slash + 1 : file;
}

std::string format_line(const char *file, int line, const char *fmt, va_list ap) {
  char head[96];
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  int n = std::snprintf(head, sizeof head, "[QUORVANE]%04d/%02d/%02d %02d:%02d:%02d ", tm.tm_year + 1900,
                        tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out(head, static_cast<size_t>(n));
  if (g_level.load() >= LogLevelDebug) {
    out += short_name(file);
    out += ':' + std::to_string(line) + ": ";
  }
  // The first vsnprintf uses up `ap`, so the second pass for a long text needs a copy taken
  // beforehand.
  va_list ap2;
  va_copy(ap2, ap);
  char small[512];
  int len = std::vsnprintf(small, sizeof small, fmt, ap);
  // A text of 511 bytes is the longest that fits, since the terminator takes the last byte.
  if (len >= 0 && static_cast<size_t>(len) < sizeof small) {
    out.append(small, static_cast<size_t>(len));
  } else if (len >= 0) {
    // vsnprintf reports the length without the terminator: a text of 600 bytes needs 601 here, and
    // pop_back then drops the zero byte.
    std::string big(static_cast<size_t>(len) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, ap2);
    big.pop_back();
    out += big;
  }
  va_end(ap2);
  if (out.empty() || out.back() != '\n') out += '\n';
  return out;
}

void emit(const std::string &text) {
  std::lock_guard l(g_write_mux);
  int fd = g_fd.load();
  size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0) {
      // An interrupted write is retried from `done`; after another error the rest of the line is
      // dropped.
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<size_t>(w);
  }
}
}  // namespace

void SetLogLevel(int level) { g_level.store(level < 0 ? 0 : level); }

void SetOutput(int fd) { g_fd.store(fd); }

bool enabled(int level) { return g_level.load() >= level; }

void write_line(const char *file, int line, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = format_line(file, line, fmt, ap);
  va_end(ap);
  emit(text);
}

void fatal_line(const char *file, int line, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = format_line(file, line, fmt, ap);
  va_end(ap);
  emit(text);
  // No exit handlers or static destructors run; the line is already out, as emit writes without
  // buffering.
  _exit(1);
}

void panic_line(const char *file, int line, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = format_line(file, line, fmt, ap);
  va_end(ap);
  emit(text);
  std::abort();
}

}  // namespace serverlog
