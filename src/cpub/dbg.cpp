// Array dumps and the console pager. A dump is formatted piece by piece
// (header, one piece per value, newline), each piece handed to the print
// function; the environment forms use the environment's print sinks. The
// pager reads one key from the terminal in non-canonical mode without echo
// and without signal keys, and restores the terminal's settings afterwards.
#include "cpub/dbg.h"

#include "cpub/sysenv.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace {

// Pieces longer than the buffer are cut, as the environment's printing does.
constexpr size_t kPieceSize = 1048;

void piece(dbg_printfunc print, void *handle, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

void piece(dbg_printfunc print, void *handle, const char *format, ...)
{
  char text[kPieceSize];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  print(handle, text);
}

void to_sinks(void *handle, const char *text)
{
  sysenv_printf(static_cast<sysenvt *>(handle), "%s", text);
}

void prompt(const char *file, int line)
{
  std::printf("--- MORE --- %s:%d\n", file, line);
  std::fflush(stdout);
}

// One byte from the terminal on standard input, or -1 when none could be read.
int read_key()
{
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return -1;
  unsigned char key = 0;
  ssize_t got;
  do {
    got = read(STDIN_FILENO, &key, 1);
  } while (got < 0 && errno == EINTR);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return got == 1 ? key : -1;
}

int wait_for_key(const char *file, int line)
{
  prompt(file, line);
  int key = read_key();
  if (key == 3 || key == 'q' || key == 'Q') std::exit(1);
  return key < 0 ? 0 : key;
}

}  // namespace

void dbg_writeintarray(dbg_printfunc print, void *handle, const char *name, int64_t n,
                       const int32_t *values)
{
  if (name) piece(print, handle, "%s:", name);
  for (int64_t i = 0; i < n; ++i) piece(print, handle, " %d", values[i]);
  print(handle, "\n");
}

void dbg_writeint64array(dbg_printfunc print, void *handle, const char *name, int64_t n,
                         const int64_t *values)
{
  if (name) piece(print, handle, "%s:", name);
  for (int64_t i = 0; i < n; ++i)
    piece(print, handle, " %lld", static_cast<long long>(values[i]));
  print(handle, "\n");
}

void dbg_writedoublearray(dbg_printfunc print, void *handle, const char *name, int64_t n,
                          const double *values)
{
  piece(print, handle, "%s:", name ? name : "");
  for (int64_t i = 0; i < n; ++i) piece(print, handle, " %f", values[i]);
  print(handle, "\n");
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void dbg_writedoublearrayfmt(dbg_printfunc print, void *handle, const char *itemformat,
                             const char *name, int64_t n, const double *values)
{
  piece(print, handle, "%s:", name ? name : "");
  for (int64_t i = 0; i < n; ++i) {
    char text[kPieceSize];
    std::snprintf(text, sizeof text, itemformat, values[i]);
    print(handle, text);
  }
  print(handle, "\n");
}
#pragma GCC diagnostic pop

void dbg_printintarray(sysenvt *env, const char *name, int64_t n, const int32_t *values)
{
  dbg_writeintarray(to_sinks, env, name, n, values);
}

void dbg_printint64array(sysenvt *env, const char *name, int64_t n, const int64_t *values)
{
  dbg_writeint64array(to_sinks, env, name, n, values);
}

void dbg_printdoublearray(sysenvt *env, const char *name, int64_t n, const double *values)
{
  dbg_writedoublearray(to_sinks, env, name, n, values);
}

void dbg_printdoublearrayfmt(sysenvt *env, const char *itemformat, const char *name, int64_t n,
                             const double *values)
{
  dbg_writedoublearrayfmt(to_sinks, env, itemformat, name, n, values);
}

void dbg_more(const char *file, int line)
{
  if (!isatty(STDIN_FILENO)) return;
  wait_for_key(file, line);
}

int dbg_morekey(const char *file, int line)
{
  if (!isatty(STDIN_FILENO)) return 0;
  int key = wait_for_key(file, line);
  if (key == 'l') prompt(file, line);
  return key;
}
