// The PTF tokenizer: a character cursor over a buffered reader with one
// character of look-ahead. A comment ('#' to the end of its line) reads as
// the line feed that ends it, except inside quoted names; a line feed counts
// a line; the column is the 1-based byte column of the next unread byte.
// The readers of keywords, names (plain, quoted with escapes, with an
// optional "@" id), integers, sizes and floats take exactly one lexical item
// and raise ZLM::ptf::syntax_error at the cursor on a fault.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cpub/dtoaenv.h"
#include "zolma/formats/zolmarptf.h"

namespace {

// Supplies the PTF parser with characters, lexical items and indentation counts, and holds the
// maps that number names. The readers test peek() before they consume, so a fault is reported at
// the offending byte and a finished item leaves the cursor just behind it. measure_next_line turns
// layout into a number, and the two skipping methods use it to find where an indented block ends.
// The name maps pack a name and its id into one table key, from which both can be read back.
const char *const SRC = "src/zolma/zolmarptf";

// The test for c > 0 matters because strchr also finds the terminating zero of the set, which
// would make a zero byte a member. End of input and bytes from 128 up are refused as well.
bool in(int c, const char *set) { return c > 0 && c < 128 && std::strchr(set, c) != nullptr; }
bool letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

bool rptf_is_delimiter(int c) { return (c >= 0 && c < 0x20) || c == ' ' || in(c, "()*+,-/:;<>[]{}"); }
// A tab ends a token, as control characters do, but it is not a blank: skip_blanks stops at it and
// it never counts as indentation.
bool rptf_is_blank(int c) { return c == ' ' || c == '\r'; }
bool rptf_is_name_start(int c) { return letter(c) || c == '_'; }
// The minus is allowed inside a name although it is also a delimiter, so "x-1" is one name and a
// subtraction needs a blank before its sign. Ids do not allow it.
bool rptf_is_name_char(int c) { return rptf_is_name_start(c) || digit(c) || in(c, "!-.|"); }
bool rptf_is_id_char(int c) { return letter(c) || digit(c) || c == '_'; }

namespace {

// Follows a token: a delimiter or the end.
bool ends_token(int c) { return c < 0 || rptf_is_delimiter(c); }

}  // namespace

rptf_tokenizer::rptf_tokenizer(dtoaenv *n, ZLM::IO::BufferedReader &r) : numbers(n), reader(r) {}

// A line longer than the reported column can hold shows the largest one,
// never a column that wrapped to a negative number.
int32_t rptf_tokenizer::column() const
{
  return static_cast<int32_t>(std::min<int64_t>(taken() - line_start + 1, INT32_MAX));
}

// A byte as it stands, comments included (quoted names).
int rptf_tokenizer::raw_next()
{
  int c;
  // The look-ahead character was already taken from the reader, so it must go out first to keep
  // the order.
  if (peeked_ != NOPEEK) {
    c = peeked_;
    peeked_ = NOPEEK;
  } else {
    c = reader.get_byte();
  }
  if (c == '\n') {
    ++line;
    // Set after the line feed is taken, so that the next byte has column 1.
    line_start = taken();
  }
  return c;
}

void rptf_tokenizer::fail(int32_t source_line, std::string_view message) const
{
  fail_at(source_line, line, column(), message);
}

void rptf_tokenizer::fail_at(int32_t source_line, int32_t l, int32_t c, std::string_view message) const
{
  throw ZLM::ptf::syntax_error{SRC, source_line, l, c, std::string(message)};
}

// Appends the longest run of accepted characters, copying straight from the reader's buffer. This
// bypasses next(), so the predicate must refuse line feeds and '#', or line counting and comments
// would be missed; the name and digit predicates do.
template <class Pred>
void rptf_tokenizer::take_run(sysenv_string &text, Pred pred)
{
  if (peeked_ != NOPEEK) {
    if (!pred(peeked_)) return;
    text.push_back(static_cast<char>(next()));
  }
  for (;;) {
    uint64_t n = 0;
    const uint8_t *p = reader.held_bytes(&n);
    uint64_t k = 0;
    while (k < n && pred(p[k])) ++k;
    text.append(reinterpret_cast<const char *>(p), k);
    reader.hand_out(k);
    // If the whole buffer matched, the run may go on in the next one, so the loop asks again; no
    // held bytes means the input has ended.
    if (k < n || n == 0) return;
  }
}

// Stays on the current line, since a line feed is not a blank, and returns the next character
// without taking it.
int rptf_tokenizer::skip_blanks()
{
  while (rptf_is_blank(peek())) next();
  return peek();
}

void rptf_tokenizer::expect_keyword(std::string_view keyword, int32_t source_line)
{
  for (const char k : keyword) {
    if (peek() != static_cast<unsigned char>(k))
      fail(source_line, "Expected keyword '" + std::string(keyword) + "'");
    next();
  }
  // Without this test a longer word that merely begins with the keyword would pass.
  if (!ends_token(peek())) fail(source_line, "Expected keyword '" + std::string(keyword) + "'");
}

void rptf_tokenizer::read_keyword(sysenv_string &text)
{
  text.clear();
  if (!rptf_is_name_start(peek())) fail(__LINE__, "Expected keyword ''");
  while (rptf_is_name_char(peek())) text.push_back(static_cast<char>(next()));
  if (!ends_token(peek())) fail(__LINE__, "Expected keyword '" + std::string(text) + "'");
}

int rptf_tokenizer::expect_end_of_line(std::string_view message, int32_t source_line)
{
  const int c = skip_blanks();
  if (c == '\n') return next();
  // The end of input serves as a line end too, so a last line without a line feed is accepted.
  if (c < 0) return -1;
  fail(source_line, message);
}

// Moves to the first line with content and returns its count of leading blanks. Empty lines and
// comment lines are passed over: a line of two blanks followed by one with four blanks and an x
// gives 4.
uint32_t rptf_tokenizer::measure_next_line()
{
  if (peek() == '\n') next();
  uint32_t count = 0;
  for (;;) {
    const int c = peek();
    if (rptf_is_blank(c)) {
      ++count;
      next();
    } else if (c == '\n') {
      count = 0;
      next();
    } else {
      // Zero at the end of input is never deeper than any owner, so it closes all open blocks.
      return c < 0 ? 0 : count;
    }
  }
}

// Skips whole lines while they are indented beyond `limit` and stops at the first content of the
// line that is not. It expects the cursor at the end of a line. With limit 2 and lines at 4, 6 and
// 2 it passes two and reports 2.
void rptf_tokenizer::skip_deeper_lines(uint32_t limit, uint32_t &indentation)
{
  for (;;) {
    indentation = measure_next_line();
    if (peek() < 0) {
      indentation = 0;
      return;
    }
    if (indentation <= limit) return;
    while (peek() >= 0 && peek() != '\n') next();
  }
}

// `indentation` is left untouched when the next item is on the same line, so callers must set it
// beforehand to a value above `limit`.
void rptf_tokenizer::skip_continuation(uint32_t limit, uint32_t &indentation)
{
  for (;;) {
    const int c = skip_blanks();
    if (c < 0) {
      indentation = 0;
      return;
    }
    if (c != '\n') return;
    indentation = measure_next_line();
    if (peek() < 0) {
      indentation = 0;
      return;
    }
    if (indentation <= limit) return;
  }
}

void rptf_tokenizer::take_quoted(sysenv_string &name)
{
  // raw_next is used throughout, because next() would read a '#' inside the quotes as a comment.
  raw_next();  // the opening apostrophe
  for (;;) {
    int c = raw_next();
    if (c < 0 || c == '\'') return;
    if (c == '\n' || c == '\r') fail(__LINE__, "Invalid quoted name");
    if (c != '\\') {
      name.push_back(static_cast<char>(c));
      continue;
    }
    c = raw_next();
    switch (c) {
    case 'n': name.push_back('\n'); break;
    case 'r': name.push_back('\r'); break;
    case 't': name.push_back('\t'); break;
    case 'b': name.push_back('\b'); break;
    // The zero escape is kept as a backslash and a '0', as is \x00 below. A real zero byte would
    // cut the name short where the loader passes it on as a C string.
    case '0': name.append("\\0"); break;
    case 'x': {
      int value = 0;
      // Exactly two digits are read, with letters in lower case only: \x4a gives 16*4 + 10 = 74.
      for (int k = 0; k < 2; ++k) {
        const int h = raw_next();
        if (digit(h))
          value = 16 * value + (h - '0');
        else if (h >= 'a' && h <= 'f')
          value = 16 * value + (h - 'a' + 10);
        else
          fail(__LINE__, "Invalid quoted name");
      }
      if (value == 0)
        name.append("\\0");
      else
        name.push_back(static_cast<char>(value));
      break;
    }
    case -1: return;
    // Any other character stands for itself, which is how an apostrophe or a backslash gets into a
    // name.
    default: name.push_back(static_cast<char>(c)); break;
    }
  }
}

// Appends to `id` without clearing it, so the caller must hand over an empty string.
void rptf_tokenizer::take_id(sysenv_string &id)
{
  next();  // the at sign
  if (!rptf_is_id_char(peek())) fail(__LINE__, "Invalid name id");
  while (rptf_is_id_char(peek())) id.push_back(static_cast<char>(next()));
}

void rptf_tokenizer::read_name(int32_t source_line, sysenv_string &name)
{
  name.clear();
  const int c = peek();
  if (c == '\'') {
    take_quoted(name);
    return;
  }
  if (!rptf_is_name_start(c)) fail(source_line, "Invalid name");
  take_run(name, [](int b) { return rptf_is_name_char(b); });
  // An at sign may follow directly, because read_name_id then goes on to take the id.
  if (!ends_token(peek()) && peek() != '@') fail(source_line, "Invalid name");
}

// Either part may be missing: "@7" gives an empty name with id 7, and "x" gives an empty id.
void rptf_tokenizer::read_name_id(int32_t source_line, sysenv_string &name, sysenv_string &id)
{
  name.clear();
  id.clear();
  const int c = peek();
  if (c == '@') {
    take_id(id);
    return;
  }
  if (c != '\'' && !rptf_is_name_start(c)) fail(source_line, "Invalid name");
  read_name(source_line, name);
  if (peek() == '@') take_id(id);
}

int rptf_tokenizer::expect_char(int c, int32_t source_line)
{
  if (peek() != c) fail(source_line, "");
  return next();
}

int32_t rptf_tokenizer::read_index()
{
  return static_cast<int32_t>(read_bounded_integer(INT32_MAX, __LINE__));
}

uint64_t rptf_tokenizer::read_bounded_integer(uint64_t maximum, int32_t source_line)
{
  if (!digit(peek())) fail(source_line, "Expected an integer");
  uint64_t value = 0;
  while (digit(peek())) {
    const auto d = static_cast<uint64_t>(peek() - '0');
    // Tests value * 10 + d against the maximum without computing it, so nothing can overflow. With
    // maximum 127 and 12 read so far, a 7 passes since (127-7)/10 = 12, and an 8 fails since
    // (127-8)/10 = 11. The first comparison keeps maximum - d from wrapping.
    if (maximum < d || (maximum - d) / 10 < value) fail(source_line, "Integer value out of bounds");
    value = value * 10 + d;
    next();
  }
  return value;
}

int64_t rptf_tokenizer::read_size()
{
  expect_char('(', __LINE__);
  skip_blanks();
  const auto n = static_cast<int64_t>(read_bounded_integer(INT64_MAX, __LINE__));
  expect_char(')', __LINE__);
  return n;
}

// Takes no sign; read_signed_float adds that. The digits are collected in `text`, with ".5" turned
// into "0.5" before conversion.
double rptf_tokenizer::read_float(sysenv_string &text)
{
  text.clear();
  if (peek() == '.') {
    text.push_back('0');
    next();
    const int c = peek();
    if (digit(c)) {
      text.push_back('.');
      take_run(text, digit);
    } else if (rptf_is_blank(c) || c == '\t' || c == '\n') {
      // A lone point before a blank, a tab or a line feed counts as zero.
      return 0.0;
    } else {
      fail(__LINE__, "Expected a float value");
    }
  } else {
    if (!digit(peek())) fail(__LINE__, "Invalid float format");
    take_run(text, digit);
    if (peek() == '.') {
      text.push_back(static_cast<char>(next()));
      take_run(text, digit);
    }
  }
  if (peek() == 'e' || peek() == 'E') {
    text.push_back(static_cast<char>(next()));
    if (peek() == '+' || peek() == '-') text.push_back(static_cast<char>(next()));
    if (!digit(peek())) fail(__LINE__, "Invalid float format");
    take_run(text, digit);
  }
  // A number must be set off from what follows, so "2x" is refused while "2 x" is a number and a
  // name.
  if (!ends_token(peek())) fail(__LINE__, "Invalid float format");
  return numparse_todoublevalue(numbers, text.data(), text.size());
}

double rptf_tokenizer::read_signed_float(sysenv_string &text)
{
  double sign = 1.0;
  if (peek() == '+' || peek() == '-') {
    if (next() == '-') sign = -1.0;
    skip_blanks();
  }
  return sign * read_float(text);
}

// `value` is left as it was for "inf", so the caller must preset it and look at the flag first.
void rptf_tokenizer::read_bound_value(sysenv_string &text, int32_t &infinite, double &value)
{
  if (peek() != 'i') {
    infinite = 0;
    value = read_float(text);
    return;
  }
  for (const char k : std::string_view("inf")) {
    if (peek() != k) fail(__LINE__, "");
    next();
  }
  if (!ends_token(peek())) fail(__LINE__, "Invalid float format");
  infinite = 1;
}

// ---- Name maps -------------------------------------------------------------------------------

namespace ZLM::ptf {

base_nameidmap::base_nameidmap(sysenvt *env, int64_t, int64_t)
    : table_(env), key_(sysenv_allocator<char>(env))
{}

// The id's length goes last, so that pairs with equal joined text stay distinct: ab with id 1 ends
// in 1, a with id b1 ends in 2. The view points into the shared buffer key_ and holds only until
// the next call.
std::string_view base_nameidmap::tablekey(std::string_view name, std::string_view id) const
{
  key_.assign(name.begin(), name.end());
  key_.insert(key_.end(), id.begin(), id.end());
  if (id.size() < 255) {
    key_.push_back(static_cast<char>(id.size()));
  } else {
    // A length of 255 or more takes eight bytes, lowest first, then the marker 255. For 300 these
    // begin with 44 and 1.
    const uint64_t n = id.size();
    for (int k = 0; k < 8; ++k) key_.push_back(static_cast<char>((n >> (8 * k)) & 0xff));
    key_.push_back(static_cast<char>(255));
  }
  return std::string_view(key_.data(), key_.size());
}

// The key read back from its end: the id's length, then the id and the name.
std::pair<std::string_view, std::string_view> base_nameidmap::key_of(int64_t i) const
{
  const std::string_view key = table_.view(static_cast<int32_t>(i));
  // Only anonymous items have an empty key, since a packed key has at least its length byte.
  if (key.empty()) return {key, key};
  const auto last = static_cast<uint8_t>(key.back());
  size_t suffix = 1, idlength = last;
  if (last == 255) {
    suffix = 9;
    idlength = 0;
    for (size_t k = 0; k < 8; ++k)
      idlength |= static_cast<size_t>(static_cast<uint8_t>(key[key.size() - 9 + k])) << (8 * k);
  }
  const size_t namelength = key.size() - suffix - idlength;
  return {key.substr(0, namelength), key.substr(namelength, idlength)};
}

std::string_view base_nameidmap::name_of(int64_t i) const { return key_of(i).first; }

std::string base_nameidmap::text_of(int64_t i) const
{
  const auto [name, id] = key_of(i);
  std::string text(name);
  if (!id.empty()) text.append("@").append(id);
  return text;
}

// Anonymous items are never found. When the second value is false, the index 0 means nothing.
std::pair<int64_t, bool> base_nameidmap::find(std::string_view name, std::string_view id) const
{
  if (name.empty() && id.empty()) return {0, false};
  const std::string_view key = tablekey(name, id);
  const int32_t i = table_.find(key, zolmafmt_names::hash(key));
  return i >= 0 ? std::pair<int64_t, bool>(i, true) : std::pair<int64_t, bool>(0, false);
}

uint64_t base_nameidmap::hash_of(std::string_view name, std::string_view id) const
{
  return zolmafmt_names::hash(tablekey(name, id));
}

std::pair<int64_t, bool> base_nameidmap::insert(std::string_view name, std::string_view id)
{
  if (name.empty() && id.empty()) return {add_anonymous(1), true};
  return insert_hashed(name, id, hash_of(name, id));
}

// `hash` must be hash_of for this same pair. The second value returned tells whether the item is
// new.
std::pair<int64_t, bool> base_nameidmap::insert_hashed(std::string_view name, std::string_view id,
                                                       uint64_t hash)
{
  if (name.empty() && id.empty()) return {add_anonymous(1), true};
  const std::string_view key = tablekey(name, id);
  if (const int32_t found = table_.find(key, hash); found >= 0) return {found, false};
  const int64_t t = table_.add(key, hash, true);
  if (static_cast<int64_t>(name.size()) > longest_) longest_ = static_cast<int64_t>(name.size());
  return {t, true};
}

// Adds n consecutive items with empty keys outside the lookup and returns the index of the first,
// so each call yields new items and never an existing one.
int64_t base_nameidmap::add_anonymous(int64_t n)
{
  const int64_t first = size();
  for (int64_t k = 0; k < n; ++k) table_.add(std::string_view(), 0, false);
  return first;
}

// Afterwards items can still be read back by index, which the loader does for names, but no longer
// looked up by name.
void base_nameidmap::drop_lookup() { table_.drop_index(); }

void base_nameidmap::drop_keys() { table_.drop_names(); }

}  // namespace ZLM::ptf
