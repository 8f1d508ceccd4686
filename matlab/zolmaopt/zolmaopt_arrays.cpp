// zolmaopt: printing in the command window and the small array checks and
// copies that every part of the module uses.
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zolmaopt.h"

namespace zolmaopt {

namespace {

void vprint_line(const char *fmt, va_list ap)
{
  char buffer[2048];
  // The text is formatted here and then printed through "%s", so percent signs in the result are
  // not read as a format again. The drawnow that follows makes the line appear at once during a
  // long call.
  std::vsnprintf(buffer, sizeof buffer, fmt, ap);  // longer text is cut to fit
  mexPrintf("%s", buffer);
  mexEvalString("drawnow");
}

}  // namespace

void print_line(const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  vprint_line(fmt, ap);
  va_end(ap);
}

void print_error(int code, const char *fmt, ...)
{
  char text[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  print_line("*** Error(%d): %s\n", code, text);
}

// The copy belongs to the caller, to be released with mxFree. Null is returned for a null or
// non-char array.
char *get_string(const mxArray *a)
{
  if (!a || !mxIsChar(a)) return nullptr;
  size_t len = mxGetM(a) * mxGetN(a);
  auto *s = static_cast<char *>(mxCalloc((len + 1) * 2, 1));
  if (!s) return nullptr;
  mxGetString(a, s, len + 1);
  return s;
}

bool is_dense_vector(const mxArray *a)
{
  return a && !mxIsSparse(a) && (mxGetM(a) == 1 || mxGetN(a) == 1);
}

// Needs a non-null array, unlike is_dense_vector. For n = 0 an empty array of any class passes; a
// sparse vector passes only as a column and only when sparse_ok is set.
bool is_vector_of_length(const mxArray *a, size_t n, bool sparse_ok)
{
  if (n == 0 && mxIsEmpty(a)) return true;
  if (mxIsEmpty(a)) return false;
  if (!mxIsDouble(a) && !mxIsSparse(a)) return false;
  if (mxIsSparse(a)) return sparse_ok && mxGetM(a) == n && mxGetN(a) == 1;
  return (mxGetM(a) == 1 && mxGetN(a) == n) || (mxGetM(a) == n && mxGetN(a) == 1);
}

size_t count_elements(const mxArray *a)
{
  return a ? mxGetM(a) * mxGetN(a) : 0;
}

bool parse_int_arg(const char *text, int *value)
{
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value would look
  // like an error.
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (end == text) {
    // An empty or blank text reads as 0.
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != 0) return false;
    *value = 0;
    return true;
  }
  // Text after a space is ignored: "12 abc" gives 12, while "12abc" is refused.
  if (*end != 0 && *end != ' ') return false;
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

bool truncate_index(double v, long long *out)
{
  // The limits lie one beyond the 32-bit range because the fraction is dropped afterwards:
  // 2147483647.9 passes and gives 2147483647. Writing the test as a negation makes NaN fail too.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
  *out = static_cast<long long>(std::trunc(v));
  return true;
}

bool is_scalar_double(const mxArray *a)
{
  return a && mxIsDouble(a) && !mxIsSparse(a) && mxGetM(a) == 1 && mxGetN(a) == 1;
}

mxArray *field(const mxArray *s, const char *name)
{
  // Looks at the first element of a struct array only. The null result for an absent field can go
  // straight into present.
  return mxIsStruct(s) ? mxGetField(s, 0, name) : nullptr;
}

bool present(const mxArray *a)
{
  return a && !mxIsEmpty(a);
}

}  // namespace zolmaopt
