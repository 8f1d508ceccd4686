// The tokens and values of the JSON reader (zolmarjson.h): the cursor with
// its line and column, keys, strings (JSON escapes, UTF-8 checked), numbers
// (integers of a given width, doubles with the extra forms Infinity and NaN
// after an optional minus sign), skipped values, arrays of numbers, name
// tables, arrays of symbolic names and list collections.
//
// Every fault is reported at the cursor's position with its JSON code (1175
// syntax, 1176 string, 1177 number overflow, 1178 format) and raised.
// Readers append to their destinations as they go; a failed read leaves
// what it had appended, and the caller discards the whole parse.
#include "zolma/formats/zolmarjson.h"

#include <cmath>
#include <limits>

#include "cpub/dtoaenv.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmagenname.h"

namespace {

const char *const SRC = "src/zolma/zolmarjson_lex";

bool is_space(int b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }
bool is_digit(int b) { return b >= '0' && b <= '9'; }

int hexvalue(int b)
{
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

[[noreturn]] void string_error(zlmtaskt *task, const rjson_cursor &c)
{
  zolmaerror_raise(resreport_err_json_string(SRC, __LINE__, task, c.line, c.column));
}

bool iscontinuation(int b) { return b >= 0x80 && b <= 0xBF; }

void pututf8(rjson_text &text, uint32_t cp)
{
  if (cp < 0x80) {
    text.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The byte an escape letter stands for; -1 for a letter that is no escape
// (u is handled apart).
int escaped(int b)
{
  switch (b) {
  case '"': return '"';
  case '\\': return '\\';
  case '/': return '/';
  case 'b': return 0x08;
  case 'f': return 0x0C;
  case 'n': return 0x0A;
  case 'r': return 0x0D;
  case 't': return 0x09;
  default: return -1;
  }
}

// After a backslash: the escape, into text when given. A fault is a syntax
// error; the end of input a string error when reading (text given).
void escape(zlmtaskt *task, rjson_cursor &c, rjson_text *text)
{
  const int b = rjson_peek_raw(c);
  if (b < 0 && text) string_error(task, c);
  if (b == 'u') {
    rjson_next_char(c);
    uint32_t cp = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hexvalue(rjson_peek_raw(c));
      if (h < 0) rjson_syntax_error(task, c);
      rjson_next_char(c);
      cp = cp * 16 + static_cast<uint32_t>(h);
    }
    if (text) pututf8(*text, cp);
    return;
  }
  const int v = escaped(b);
  if (v < 0) rjson_syntax_error(task, c);
  rjson_next_char(c);
  if (text) text->push_back(static_cast<char>(v));
}

// Digits while they come, copied to text when given.
void digits(rjson_cursor &c, rjson_text *text)
{
  while (is_digit(rjson_peek_raw(c))) {
    if (text && text->size() >= ZOLMAFORMATS_LONGEST_TOKEN) return;  // a syntax error next
    const int b = rjson_next_char(c);
    if (text) text->push_back(static_cast<char>(b));
  }
}

// At least one digit, else a syntax error.
void required_digits(zlmtaskt *task, rjson_cursor &c, rjson_text *text)
{
  if (!is_digit(rjson_peek_raw(c))) rjson_syntax_error(task, c);
  digits(c, text);
}

// The number grammar after the optional minus sign: integer part, fraction
// and exponent, copied to text when given.
void number_body(zlmtaskt *task, rjson_cursor &c, rjson_text *text)
{
  const int b = rjson_peek_raw(c);
  if (b == '0') {
    rjson_next_char(c);
    if (text) text->push_back('0');
  } else if (b >= '1' && b <= '9') {
    digits(c, text);
  } else {
    rjson_syntax_error(task, c);
  }
  if (rjson_peek_raw(c) == '.') {
    rjson_next_char(c);
    if (text) text->push_back('.');
    required_digits(task, c, text);
  }
  const int e = rjson_peek_raw(c);
  if (e == 'e' || e == 'E') {
    rjson_next_char(c);
    if (text) text->push_back('e');
    const int sign = rjson_peek_raw(c);
    if (sign == '+' || sign == '-') {
      rjson_next_char(c);
      if (text) text->push_back(static_cast<char>(sign));
    }
    required_digits(task, c, text);
  }
}

// The rest of a word after its first letter, else a syntax error.
void word(zlmtaskt *task, rjson_cursor &c, const char *rest)
{
  for (const char *p = rest; *p; ++p) {
    if (rjson_peek_raw(c) != static_cast<unsigned char>(*p)) rjson_syntax_error(task, c);
    rjson_next_char(c);
  }
}

// A quoted string, its content appended to text; without text the string
// is only tested, every fault a syntax error, and a multi-byte character
// takes all the continuation bytes that follow its first byte.
void scan_string(zlmtaskt *task, rjson_cursor &c, rjson_text *text)
{
  auto fault = [&] {
    if (text) string_error(task, c);
    rjson_syntax_error(task, c);
  };
  auto take = [&] {
    const int b = rjson_next_char(c);
    if (text) text->push_back(static_cast<char>(b));
  };
  rjson_expect(task, c, '"', false);
  for (uint64_t n = 0;; ++n) {
    if (n >= ZOLMAFORMATS_LONGEST_TOKEN) fault();
    const int b = rjson_peek_raw(c);
    if (b == '"') {
      rjson_next_char(c);
      return;
    }
    if (b == '\\') {
      rjson_next_char(c);
      escape(task, c, text);
    } else if (b >= 0 && b < 0x80) {
      take();
    } else if (b >= 0xC0 && b <= 0xFE) {
      take();
      if (!text) {
        while (iscontinuation(rjson_peek_raw(c))) take();
        continue;
      }
      for (int k = rjson_continuations(b); k > 0; --k) {
        if (!iscontinuation(rjson_peek_raw(c))) fault();
        take();
      }
    } else {
      fault();
    }
  }
}

template <class T>
T read_integer(zlmtaskt *task, rjson_cursor &c)
{
  int b = rjson_peek(c);
  if (b == '0') {
    rjson_next_char(c);
    return 0;
  }
  const bool negative = b == '-';
  if (negative) {
    rjson_next_char(c);
    b = rjson_peek_raw(c);
  }
  if (b < '1' || b > '9') rjson_syntax_error(task, c);
  // The whole range of T: the writer writes its most negative value too.
  const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
  uint64_t magnitude = 0;
  while (is_digit(b = rjson_peek_raw(c))) {
    const uint64_t d = static_cast<uint64_t>(b - '0');
    if (magnitude > (largest - d) / 10)
      zolmaerror_raise(resreport_err_json_number_overflow(SRC, __LINE__, task, c.line, c.column));
    magnitude = magnitude * 10 + d;
    rjson_next_char(c);
  }
  return negative ? static_cast<T>(0 - magnitude) : static_cast<T>(magnitude);
}

template <class T, class Read>
void read_array(zlmtaskt *task, rjson_cursor &c, rjson_array<T> &a, Read read)
{
  rjson_frame(task, c, '[', false, true, false, [&] { rjson_append(a, read()); });
}

template <class T, class ReadInner>
void read_lists(zlmtaskt *task, rjson_cursor &c, rjson_lists<T> &l, ReadInner inner)
{
  rjson_frame(task, c, '[', false, true, false, [&] {
    rjson_append(l.offsets, static_cast<int64_t>(l.data.size()));
    inner();
  });
  rjson_append(l.offsets, static_cast<int64_t>(l.data.size()));
}

}  // namespace

// ---- Cursor --------------------------------------------------------------------------

int rjson_peek(rjson_cursor &c)
{
  while (is_space(rjson_peek_raw(c))) rjson_next_char(c);
  return rjson_peek_raw(c);
}

void rjson_syntax_error(zlmtaskt *task, const rjson_cursor &c)
{
  zolmaerror_raise(resreport_err_json_syntax(SRC, __LINE__, task, c.line, c.column));
}

void rjson_format_error(zlmtaskt *task, const rjson_cursor &c)
{
  zolmaerror_raise(resreport_err_json_format(SRC, __LINE__, task, c.line, c.column));
}

void rjson_expect(zlmtaskt *task, rjson_cursor &c, char byte, bool format)
{
  if (rjson_peek(c) != static_cast<unsigned char>(byte)) {
    if (format) rjson_format_error(task, c);
    rjson_syntax_error(task, c);
  }
  rjson_next_char(c);
}

bool rjson_accept(rjson_cursor &c, char byte)
{
  if (rjson_peek(c) != static_cast<unsigned char>(byte)) return false;
  rjson_next_char(c);
  return true;
}

// ---- Keys and strings ----------------------------------------------------------------

void rjson_read_key(zlmtaskt *task, rjson_cursor &c, rjson_text &key)
{
  key.clear();
  rjson_expect(task, c, '"', true);
  for (;;) {
    const int b = rjson_peek_raw(c);
    if (b < 0 || b >= 0x80 || b == '\\') rjson_format_error(task, c);
    if (key.size() >= ZOLMAFORMATS_LONGEST_TOKEN) rjson_format_error(task, c);
    rjson_next_char(c);
    if (b == '"') break;
    key.push_back(static_cast<char>(b));
  }
  rjson_expect(task, c, ':', true);
}

void rjson_read_string(zlmtaskt *task, rjson_cursor &c, rjson_text &text)
{
  scan_string(task, c, &text);
}

void rjson_skip_string(zlmtaskt *task, rjson_cursor &c) { scan_string(task, c, nullptr); }

// ---- Numbers -------------------------------------------------------------------------

double rjson_read_double(zlmtaskt *task, rjson_cursor &c, rjson_text &scratch)
{
  scratch.clear();
  const bool negative = rjson_peek(c) == '-';
  if (negative) rjson_next_char(c);
  const int b = rjson_peek_raw(c);
  if (b == 'I' || b == 'N') {
    rjson_next_char(c);
    word(task, c, b == 'I' ? "nfinity" : "aN");
    const double v = b == 'I' ? std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::quiet_NaN();
    return negative ? -v : v;
  }
  number_body(task, c, &scratch);
  const double v = dtoaenv_strtod(nullptr, scratch.c_str(), nullptr);
  return negative ? -v : v;
}

int32_t rjson_read_int32(zlmtaskt *task, rjson_cursor &c) { return read_integer<int32_t>(task, c); }

int64_t rjson_read_int64(zlmtaskt *task, rjson_cursor &c) { return read_integer<int64_t>(task, c); }

void rjson_skip_number(zlmtaskt *task, rjson_cursor &c)
{
  if (rjson_peek(c) == '-') rjson_next_char(c);
  number_body(task, c, nullptr);
}

// ---- Skipped values ------------------------------------------------------------------

void rjson_skip_compound(zlmtaskt *task, rjson_cursor &c)
{
  const int open = rjson_peek(c);
  if (open != '[' && open != '{') rjson_syntax_error(task, c);
  rjson_next_char(c);
  for (int64_t depth = 1; depth > 0;) {
    const int b = rjson_peek_raw(c);
    if (b < 0) rjson_syntax_error(task, c);
    if (b == '"') {
      rjson_skip_string(task, c);
      continue;
    }
    if (b == '[' || b == '{') ++depth;
    if (b == ']' || b == '}') --depth;
    rjson_next_char(c);
  }
}

void rjson_skip_value(zlmtaskt *task, rjson_cursor &c)
{
  const int b = rjson_peek(c);
  if (b == '"') rjson_skip_string(task, c);
  else if (b == '[' || b == '{') rjson_skip_compound(task, c);
  else if (b == '-' || is_digit(b)) rjson_skip_number(task, c);
  else rjson_syntax_error(task, c);
}

// ---- Arrays, names and lists ---------------------------------------------------------

void rjson_read_int32_array(zlmtaskt *task, rjson_cursor &c, rjson_array<int32_t> &a)
{
  read_array(task, c, a, [&] { return rjson_read_int32(task, c); });
}

void rjson_read_int64_array(zlmtaskt *task, rjson_cursor &c, rjson_array<int64_t> &a)
{
  read_array(task, c, a, [&] { return rjson_read_int64(task, c); });
}

void rjson_read_double_array(zlmtaskt *task, rjson_cursor &c, rjson_text &scratch,
                             rjson_array<double> &a)
{
  read_array(task, c, a, [&] { return rjson_read_double(task, c, scratch); });
}

rjson_names::rjson_names(sysenvt *env)
    : text(sysenv_makestring(env)), offsets(1, 0, sysenv_allocator<int64_t>(env))
{
}

void rjson_read_name_list(zlmtaskt *task, rjson_cursor &c, rjson_names &names)
{
  names.text.clear();
  names.offsets.clear();
  rjson_frame(task, c, '[', true, true, true, [&] {
    rjson_append(names.offsets, static_cast<int64_t>(names.text.size()));
    rjson_read_string(task, c, names.text);
    names.text.push_back('\0');
  });
  rjson_append(names.offsets, static_cast<int64_t>(names.text.size()));
}

int32_t rjson_lookup(std::string_view name, const char *const *names, const int32_t *codes)
{
  for (int32_t k = 0; names[k]; ++k)
    if (name == names[k]) return codes ? codes[k] : k;
  return -1;
}

void rjson_read_enum_array(zlmtaskt *task, rjson_cursor &c, rjson_text &scratch,
                           rjson_array<int32_t> &a, const char *const *names,
                           const int32_t *codes)
{
  rjson_frame(task, c, '[', true, true, true, [&] {
    scratch.clear();
    rjson_read_string(task, c, scratch);
    const int32_t code = rjson_lookup(scratch, names, codes);
    if (code < 0) rjson_format_error(task, c);
    rjson_append(a, code);
  });
}

void rjson_read_int32_lists(zlmtaskt *task, rjson_cursor &c, rjson_lists<int32_t> &l)
{
  read_lists(task, c, l, [&] { rjson_read_int32_array(task, c, l.data); });
}

void rjson_read_int64_lists(zlmtaskt *task, rjson_cursor &c, rjson_lists<int64_t> &l)
{
  read_lists(task, c, l, [&] { rjson_read_int64_array(task, c, l.data); });
}

void rjson_read_double_lists(zlmtaskt *task, rjson_cursor &c, rjson_text &scratch,
                             rjson_lists<double> &l)
{
  read_lists(task, c, l, [&] { rjson_read_double_array(task, c, scratch, l.data); });
}
