// The server's logger. Every line is "[QUORVANE]" followed by the local date
// (yyyy/mm/dd), a blank, the local time (hh:mm:ss), a blank and the text; at
// the debug level the time is followed by the short source file name and the
// line of the logging call ("file.cpp:12: "). A line end is added when the
// text lacks one. Lines are written whole, from any thread.
//
// Printers that always write: Printf/Println, Errorf/Error, Fatalf/Fatal
// (then the process ends with status 1), Panicf/Panic (then it aborts).
// Printers by level: Warning* from level 1, Info* from 2, Debug* from 3.
#pragma once

#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>

namespace serverlog {

enum LogLevel {
  LogLevelCritical = 0,
  LogLevelWarning = 1,
  LogLevelInfo = 2,
  LogLevelDebug = 3,
  LogLevelAll = 4,
};

// Sets which level printers write; level 3 and above also adds the source
// position to every line. Levels below 0 act as 0. Called at start-up.
void SetLogLevel(int level);
// Sends all later lines to the file descriptor (2 at the start).
void SetOutput(int fd);
// True when the printers of `level` write.
bool enabled(int level);

// Writes one line from a printf-style template.
void write_line(const char *file, int line, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// Writes one line, then ends the process with status 1 without clean-up.
[[noreturn]] void fatal_line(const char *file, int line, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Writes one line, then aborts.
[[noreturn]] void panic_line(const char *file, int line, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

namespace detail {
template <class T>
constexpr bool is_text = std::is_convertible_v<const T &, std::string>;

inline void join(std::ostringstream &, bool) {}
// Operands separated by blanks always (`always`) or only between two
// operands that are not both texts.
template <class A, class... R>
void join(std::ostringstream &os, bool always, const A &a, const R &...rest) {
  os << a;
  if constexpr (sizeof...(R) > 0) {
    using Next = std::tuple_element_t<0, std::tuple<R...>>;
    if (always || !(is_text<A> && is_text<Next>)) os << ' ';
    join(os, always, rest...);
  }
}
}  // namespace detail

// Operands as one text: blanks between all of them.
template <class... A>
std::string sprintln(const A &...a) {
  std::ostringstream os;
  detail::join(os, true, a...);
  return os.str();
}
// Operands as one text: blanks only between two operands that are not both texts.
template <class... A>
std::string sprint(const A &...a) {
  std::ostringstream os;
  detail::join(os, false, a...);
  return os.str();
}

}  // namespace serverlog

#define SRVLOG_PRINTF(...) ::serverlog::write_line(__FILE__, __LINE__, __VA_ARGS__)
#define SRVLOG_ERRORF(...) ::serverlog::write_line(__FILE__, __LINE__, __VA_ARGS__)
#define SRVLOG_FATALF(...) ::serverlog::fatal_line(__FILE__, __LINE__, __VA_ARGS__)
#define SRVLOG_PANICF(...) ::serverlog::panic_line(__FILE__, __LINE__, __VA_ARGS__)
#define SRVLOG_LEVELF(level, ...)                                                  \
  do {                                                                             \
    if (::serverlog::enabled(level)) ::serverlog::write_line(__FILE__, __LINE__, __VA_ARGS__); \
  } while (0)
#define SRVLOG_WARNINGF(...) SRVLOG_LEVELF(::serverlog::LogLevelWarning, __VA_ARGS__)
#define SRVLOG_INFOF(...) SRVLOG_LEVELF(::serverlog::LogLevelInfo, __VA_ARGS__)
#define SRVLOG_DEBUGF(...) SRVLOG_LEVELF(::serverlog::LogLevelDebug, __VA_ARGS__)

#define SRVLOG_PRINTLN(...) SRVLOG_PRINTF("%s", ::serverlog::sprintln(__VA_ARGS__).c_str())
#define SRVLOG_ERROR(...) SRVLOG_PRINTF("%s", ::serverlog::sprintln(__VA_ARGS__).c_str())
#define SRVLOG_FATAL(...) SRVLOG_FATALF("%s", ::serverlog::sprintln(__VA_ARGS__).c_str())
#define SRVLOG_PANIC(...) SRVLOG_PANICF("%s", ::serverlog::sprintln(__VA_ARGS__).c_str())
#define SRVLOG_WARNING(...) SRVLOG_WARNINGF("%s", ::serverlog::sprint(__VA_ARGS__).c_str())
#define SRVLOG_INFO(...) SRVLOG_INFOF("%s", ::serverlog::sprint(__VA_ARGS__).c_str())
#define SRVLOG_DEBUG(...) SRVLOG_DEBUGF("%s", ::serverlog::sprint(__VA_ARGS__).c_str())
