// The line layer of the MPS reader (see readmps.h).
//
// Fixed forms: a data line starts with a blank; its fields sit in the
// columns 2-4 (code), 5-13 (first name), 15-23 (second name), 25-36 (first
// number), 40-48 (third name) and 50-61 (second number). The strict form
// keeps a number inside its columns, the relaxed form lets it run on. Free
// form: fields are tokens separated by blanks and tabs. Columns below are
// 0-based indexes into the line (column c is index c - 1).
#include "zolma/formats/readmps.h"

#include <array>
#include <cstring>
#include <string_view>

#include "cpub/dtoaenv.h"
#include "cpub/sysenv.h"
#include "cpub/sysfile.h"
#include "zolma.h"
#include "zolma/messages/logmsg.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/readmps";

struct keyword {
  const char *text;
  int32_t section;
};

// In the order of comparison; the first match decides.
constexpr keyword kKeywords[] = {
    {"NAME", READMPS_NAME},         {"OBJSENSE", READMPS_OBJSENSE},
    {"OBJNAME", READMPS_OBJNAME},   {"ROWS", READMPS_ROWS},
    {"COLUMNS", READMPS_COLUMNS},   {"RHS", READMPS_RHS},
    {"RANGES", READMPS_RANGES},     {"BOUNDS", READMPS_BOUNDS},
    {"SETS", READMPS_SETS},         {"QUADOBJ", READMPS_QUADOBJ},
    {"QSECTION", READMPS_QSECTION}, {"QMATRIX", READMPS_QMATRIX},
    {"QCMATRIX", READMPS_QCMATRIX}, {"INDICATORS", READMPS_INDICATORS},
    {"CSECTION", READMPS_CSECTION}, {"ENDATA", READMPS_ENDATA},
};

constexpr size_t NUMBER_TEXT = 256;

// A short decimal: an optional '-', at most 15 digits with at most one
// point. Its value is the quotient of two exact doubles, which the division
// rounds correctly, as the number converter would.
bool shortdecimal(const char *t, size_t n, double *value)
{
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = n > 0 && t[0] == '-';
  uint64_t m = 0;
  int digits = 0, fraction = -1;
  for (size_t k = negative ? 1 : 0; k < n; ++k) {
    const char c = t[k];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return false;
      m = 10 * m + static_cast<uint64_t>(c - '0');
      if (fraction >= 0) ++fraction;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  const double v =
      fraction > 0 ? static_cast<double>(m) / kPowers[fraction] : static_cast<double>(m);
  *value = negative ? -v : v;
  return true;
}

// A free-form number token of n characters: "." is 0, one leading '+' is
// skipped, the rest must parse completely.
bool parsenumber(dtoaenv *numenv, const char *token, size_t n, double *value)
{
  if (n == 0 || n >= NUMBER_TEXT) return false;
  if (n == 1 && token[0] == '.') {
    *value = 0.0;
    return true;
  }
  const size_t skip = token[0] == '+' ? 1 : 0;
  if (shortdecimal(token + skip, n - skip, value)) return true;
  char text[NUMBER_TEXT];
  std::memcpy(text, token, n);
  text[n] = '\0';
  const char *start = text + skip;
  if (*start == '\0') return false;
  const char *end = start;
  *value = dtoaenv_strtod(numenv, start, &end);
  return end == text + n && end != start;
}

bool isseparator(char c) { return c == ' ' || c == '\t'; }

// Whether n bytes hold a zero byte, eight at a time: a word has one exactly
// when (w - 0x01..01) & ~w & 0x80..80 is not zero. Lines are short, and a
// library search costs more to set up than this loop takes.
bool haszerobyte(const char *s, size_t n)
{
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, s + i, 8);
    if ((w - kOnes) & ~w & kHighs) return true;
  }
  for (; i < n; ++i)
    if (s[i] == '\0') return true;
  return false;
}

// The characters that end a token of the free form: the separators and
// the zero byte.
constexpr auto kEndsToken = [] {
  std::array<bool, 256> t{};
  t[' '] = t['\t'] = t[0] = true;
  return t;
}();

// A name field of the fixed forms: [begin, end) after trailing blanks are
// removed; terminated once the whole line has been examined.
struct span {
  size_t begin = 0, end = 0;
  bool present = false;
};

class fixedline {
public:
  fixedline(readmpst *r) : r_(r), s_(r->line), n_(r->length) {}

  char at(size_t i) const { return i < n_ ? s_[i] : '\0'; }
  bool blankorend(size_t i) const { return i >= n_ || s_[i] == ' '; }

  // The text of [first, last] (clipped to the line) without trailing blanks.
  span field(size_t first, size_t last) const
  {
    span f;
    f.begin = first;
    size_t e = last + 1 < n_ ? last + 1 : n_;
    if (e < first) e = first;
    while (e > first && s_[e - 1] == ' ') --e;
    f.end = e;
    f.present = true;
    return f;
  }

  // A number field in the columns [b, n] from the scan position pos.
  // absent: nothing there; fails: a token that does not parse, or (strict)
  // runs past n. The scan position moves past the token.
  readmps_outcome number(size_t b, size_t n, bool required, size_t *pos, double *value,
                         readmps_outcome bad)
  {
    *value = 0.0;
    bool absent = n_ <= b;
    for (size_t i = *pos; !absent && i < b; ++i)
      if (s_[i] != ' ') absent = true;
    size_t t = b;
    if (!absent) {
      while (t <= n && t < n_ && s_[t] == ' ') ++t;
      if (t > n || t >= n_) absent = true;
    }
    if (absent) {
      if (required) return fail(bad, b);
      return READMPS_LINE_READ;
    }
    size_t e = t;
    while (e < n_ && s_[e] != ' ') ++e;
    if (r_->form == READMPS_STRICT && e > n + 1) return fail(bad, t);
    if (!parsenumber(r_->numenv, s_ + t, e - t, value)) return fail(bad, t);
    *pos = e;
    return READMPS_LINE_READ;
  }

  readmps_outcome fail(readmps_outcome o, size_t pos)
  {
    r_->errpos = static_cast<uint32_t>(pos);
    return o;
  }

  bool hastab(const span &f) const
  {
    for (size_t i = f.begin; i < f.end; ++i)
      if (s_[i] == '\t') return true;
    return false;
  }

  const char *terminate(const span &f)
  {
    if (!f.present || f.end == f.begin) return &r_->empty;
    s_[f.end] = '\0';
    return s_ + f.begin;
  }

  size_t length() const { return n_; }
  sysenvt *env() const { return r_->env; }

private:
  readmpst *r_;
  char *s_;
  size_t n_;
};

// Fields 3 to 6 of the fixed forms from the scan position after field 2
// (ending before column 15). The header arguments use the same steps.
readmps_outcome fixedtail(fixedline &l, bool required4, span *f3, double *f4, span *f5,
                          double *f6, bool *required6)
{
  const size_t n = l.length();
  if (n < 15) return l.fail(READMPS_BAD_FIELD2, n);
  *f3 = l.field(14, 22);
  if (!l.blankorend(23)) return l.fail(READMPS_BAD_FIELD2, 23);
  size_t pos = 23;
  if (readmps_outcome o = l.number(24, 35, required4, &pos, f4, READMPS_BAD_FIELD3)) return o;
  for (size_t i = pos; i < 39 && i < n; ++i)
    if (l.at(i) != ' ') {
      sysenv_printf(l.env(), "Not blank: %d %d\n",
                    static_cast<int>(static_cast<unsigned char>(l.at(i))), static_cast<int>(i));
      return l.fail(READMPS_BAD_FIELD4, i);
    }
  size_t rest = pos;
  while (rest < n && l.at(rest) == ' ') ++rest;
  if (rest >= n) return READMPS_LINE_READ;
  if (pos > 39) return l.fail(READMPS_BAD_FIELD4, pos);
  *f5 = l.field(39, 47);
  if (!l.blankorend(48)) return l.fail(READMPS_BAD_FIELD4, 48);
  if (n <= 48) return READMPS_LINE_READ;
  pos = 48;
  *required6 = required4;
  return l.number(49, 60, required4, &pos, f6, READMPS_BAD_FIELD5);
}

// Whether field 4 (and field 6) must be present on a data line.
bool numberrequired(int32_t section, const char *f1, const char *f3)
{
  switch (section) {
  case READMPS_COLUMNS: return !readmps_ismarker(f3);
  case READMPS_RHS:
  case READMPS_QSECTION:
  case READMPS_QCMATRIX: return true;
  case READMPS_BOUNDS:
    for (const char *t : {"LO", "UP", "FX", "LI", "UI"})
      if (std::strcmp(f1, t) == 0) return true;
    return false;
  default: return false;
  }
}

readmps_outcome tabs(fixedline &l, const span &f2, const span &f3, const span &f5)
{
  if (l.hastab(f2)) return l.fail(READMPS_TAB_FIELD2, f2.begin);
  if (l.hastab(f3)) return l.fail(READMPS_TAB_FIELD3, f3.begin);
  if (l.hastab(f5)) return l.fail(READMPS_TAB_FIELD5, f5.begin);
  return READMPS_LINE_READ;
}

// The fields of a fixed data line, cut but not yet terminated.
struct fixedfields {
  span f1, f2, f3, f5;
  double f4 = 0.0, f6 = 0.0;
};

readmps_outcome fixedparse(readmpst *r, fixedline &l, int32_t section, fixedfields *f)
{
  const size_t n = l.length();
  if (l.at(0) != ' ') return READMPS_NOT_DATA;
  const size_t L = n < 4 ? n : 4;
  f->f1 = l.field(1, L > 0 ? L - 1 : 0);
  if (L <= 1) f->f1.end = 1;
  if (f->f1.end == 4 && !l.blankorend(4)) return l.fail(READMPS_BAD_CODE, 4);
  if (n < 4) return l.fail(READMPS_BAD_FIELD1, n);
  f->f2 = l.field(4, 12);
  if (!l.blankorend(13)) return l.fail(READMPS_BAD_FIELD1, 13);
  if (section == READMPS_ROWS || section == READMPS_CSECTION) {
    for (size_t i = 13; i < n; ++i)
      if (l.at(i) != ' ') return l.fail(READMPS_BAD_FIELD2, i);
  } else {
    // Field 4's requirement depends on fields 1 and 3, which are known
    // only once field 3 is cut: terminate copies to decide.
    const span t3 = n >= 15 ? l.field(14, 22) : span{};
    char code[4] = {0}, second[16] = {0};
    const span &f1 = f->f1;
    std::memcpy(code, r->line + f1.begin, f1.end - f1.begin < 3 ? f1.end - f1.begin : 3);
    if (t3.present)
      std::memcpy(second, r->line + t3.begin, t3.end - t3.begin < 15 ? t3.end - t3.begin : 15);
    const bool required = numberrequired(section, code, second);
    bool required6 = false;
    if (readmps_outcome o = fixedtail(l, required, &f->f3, &f->f4, &f->f5, &f->f6, &required6))
      return o;
  }
  return tabs(l, f->f2, f->f3, f->f5);
}

// A marker line of a fixed form by its words rather than its columns: the
// column name, the word 'MARKER' and the marker keyword, separated by blanks
// wherever they stand (files often put the two quoted words outside fields
// 3 and 5). A column name of several words must keep to the columns of
// field 2. Lines with a tab or with other words are not marker lines.
bool markerwords(const readmpst *r, fixedfields *f)
{
  const char *s = r->line;
  const size_t n = r->length;
  if (n == 0 || s[0] != ' ' || std::memchr(s, '\t', n)) return false;
  constexpr std::string_view kMarker = "'MARKER'";
  span words[3];
  size_t count = 0, namewords = 0;
  bool marker = false;
  for (size_t i = 0; i < n;) {
    while (i < n && s[i] == ' ') ++i;
    if (i >= n) break;
    span w;
    w.begin = i;
    while (i < n && s[i] != ' ') ++i;
    w.end = i;
    w.present = true;
    if (!marker && namewords > 0 && std::string_view(s + w.begin, w.end - w.begin) == kMarker) {
      marker = true;
      words[1] = w;
      count = 2;
      continue;
    }
    if (!marker) {
      // Words before the marker word make up the column name.
      if (namewords++ == 0) words[0] = w;
      words[0].end = w.end;
      count = 1;
      continue;
    }
    if (count == 3) return false;
    words[count++] = w;
  }
  if (!marker || count != 3) return false;
  if (namewords > 1 && (words[0].begin < 4 || words[0].end > 13)) return false;
  f->f1 = span{};
  f->f2 = words[0];
  f->f3 = words[1];
  f->f5 = words[2];
  f->f4 = f->f6 = 0.0;
  return true;
}

readmps_outcome fixeddata(readmpst *r, int32_t section, readmps_fields *out)
{
  fixedline l(r);
  fixedfields f;
  readmps_outcome o = fixedparse(r, l, section, &f);
  // A COLUMNS line that the columns do not read, or read as a marker line,
  // is tried as a marker line by its words; any other line keeps the
  // columns' reading.
  if (section == READMPS_COLUMNS && o != READMPS_NOT_DATA) {
    const bool columnmarker =
        o == READMPS_LINE_READ && std::string_view(r->line + f.f3.begin, f.f3.end - f.f3.begin) ==
                                      std::string_view("'MARKER'");
    if ((o != READMPS_LINE_READ || columnmarker) && markerwords(r, &f)) {
      r->errpos = 0;
      o = READMPS_LINE_READ;
    }
  }
  if (o != READMPS_LINE_READ) return o;
  out->f1 = l.terminate(f.f1);
  out->f2 = l.terminate(f.f2);
  out->f3 = l.terminate(f.f3);
  out->f5 = l.terminate(f.f5);
  out->f4 = f.f4;
  out->f6 = f.f6;
  return READMPS_LINE_READ;
}

// ---- Free form -------------------------------------------------------------------------

class tokenizer {
public:
  explicit tokenizer(readmpst *r) : r_(r), s_(r->line), n_(r->length) {}

  // The next token, terminated in place; the empty text when none is left.
  const char *next(size_t *size = nullptr)
  {
    while (p_ < n_ && isseparator(s_[p_])) ++p_;
    if (p_ >= n_) {
      if (size) *size = 0;
      return &r_->empty;
    }
    const size_t b = p_;
    // The line ends in a zero byte, which stops the scan as a separator
    // does; a zero byte inside the line belongs to the token.
    for (;;) {
      while (!kEndsToken[static_cast<unsigned char>(s_[p_])]) ++p_;
      if (s_[p_] != '\0' || p_ >= n_) break;
      ++p_;
    }
    if (size) *size = p_ - b;
    start_ = b;
    if (p_ < n_) s_[p_++] = '\0';
    return s_ + b;
  }

  // The next token as a number (a missing token is 0).
  bool number(double *value)
  {
    size_t size = 0;
    const char *t = next(&size);
    *value = 0.0;
    if (size == 0) return true;
    return parsenumber(r_->numenv, t, size, value);
  }

  size_t position() const { return p_; }
  size_t tokenstart() const { return start_; }
  // Whether anything but blanks follows the current position; a tab counts.
  bool trailing() const
  {
    for (size_t i = p_; i < n_; ++i)
      if (s_[i] != ' ') return true;
    return false;
  }

private:
  readmpst *r_;
  char *s_;
  size_t n_;
  size_t p_ = 0;
  size_t start_ = 0;
};

readmps_outcome freedata(readmpst *r, int32_t section, readmps_fields *out)
{
  // A line of blanks only (empty once its trailing blanks are gone) is a
  // data line whose fields are all empty, not a header.
  if (r->length > 0 && r->line[0] != ' ') return READMPS_NOT_DATA;
  tokenizer t(r);
  const bool coded =
      section == READMPS_ROWS || section == READMPS_BOUNDS || section == READMPS_INDICATORS;
  if (coded) out->f1 = t.next();
  // A token followed by a tab ends in a separator that next() overwrote;
  // the CSECTION test looks at the raw text after the name.
  if (section == READMPS_CSECTION) {
    const char *name = r->line;
    size_t p = 0;
    while (p < r->length && isseparator(name[p])) ++p;
    const size_t b = p;
    while (p < r->length && !isseparator(name[p])) ++p;
    for (size_t i = p; i < r->length; ++i)
      if (name[i] != ' ') {
        r->errpos = static_cast<uint32_t>(i);
        return READMPS_BAD_FIELD2;
      }
    if (p < r->length) r->line[p] = '\0';
    out->f2 = p > b ? r->line + b : &r->empty;
    return READMPS_LINE_READ;
  }
  out->f2 = t.next();
  if (section == READMPS_ROWS || section == READMPS_OBJNAME) return READMPS_LINE_READ;
  out->f3 = t.next();
  if (!readmps_ismarker(out->f3) && !t.number(&out->f4)) {
    r->errpos = static_cast<uint32_t>(t.tokenstart());
    return READMPS_BAD_FIELD3;
  }
  out->f5 = t.next();
  if (out->f5[0] != '\0' && !t.number(&out->f6)) {
    r->errpos = static_cast<uint32_t>(t.tokenstart());
    return READMPS_BAD_FIELD5;
  }
  return READMPS_LINE_READ;
}

// ---- Headers ---------------------------------------------------------------------------

readmps_outcome freeheaderargs(readmpst *r, size_t start, int32_t section, readmps_fields *a)
{
  tokenizer t(r);
  while (t.position() < start) t.next();
  a->f3 = t.next();
  if (section != READMPS_CSECTION) return READMPS_LINE_READ;
  if (!t.number(&a->f4)) {
    r->errpos = static_cast<uint32_t>(t.tokenstart());
    return READMPS_BAD_FIELD3;
  }
  a->f5 = t.next();
  return READMPS_LINE_READ;
}

readmps_outcome fixedheaderargs(readmpst *r, size_t start, readmps_fields *a)
{
  fixedline l(r);
  for (size_t i = start; i < 14 && i < l.length(); ++i)
    if (l.at(i) != ' ') return l.fail(READMPS_BAD_FIELD2, i);
  span f3, f5;
  double f4 = 0.0, f6 = 0.0;
  bool required6 = false;
  if (readmps_outcome o = fixedtail(l, false, &f3, &f4, &f5, &f6, &required6)) return o;
  if (readmps_outcome o = tabs(l, span{}, f3, f5)) return o;
  a->f3 = l.terminate(f3);
  a->f5 = l.terminate(f5);
  a->f4 = f4;
  return READMPS_LINE_READ;
}

void clearfields(readmpst *r, readmps_fields *f)
{
  f->f1 = f->f2 = f->f3 = f->f5 = &r->empty;
  f->f4 = f->f6 = 0.0;
}

}  // namespace

// ---- Reader life cycle -------------------------------------------------------------------

readmpst *readmps_create(sysenvt *env, dtoaenv *numenv, int32_t form, int32_t width,
                         int32_t debug, void *handle, readmps_linefunc source)
{
  SYSENV_ASSERT(env, numenv != nullptr);
  readmpst *r = SYSENV_CALLOC(env, 1, readmpst);
  if (!r) return nullptr;
  const uint64_t capacity = static_cast<uint64_t>(width > 0 ? width : 1) + 1;
  r->line = SYSENV_CALLOC(env, capacity, char);
  r->debugcopy = SYSENV_CALLOC(env, capacity, char);
  if (!r->line || !r->debugcopy) {
    SYSENV_FREE(env, r->debugcopy);
    SYSENV_FREE(env, r->line);
    SYSENV_FREE(env, r);
    return nullptr;
  }
  r->env = env;
  r->numenv = numenv;
  r->capacity = capacity;
  r->debug = debug;
  r->form = form == READMPS_STRICT || form == READMPS_RELAXED ? form : READMPS_FREE;
  r->sourcehandle = handle;
  r->source = source;
  return r;
}

void readmps_delete(readmpst **reader)
{
  if (!reader || !*reader) return;
  readmpst *r = *reader;
  SYSENV_FREE(r->env, r->debugcopy);
  SYSENV_FREE(r->env, r->line);
  SYSENV_FREE(r->env, r);
  *reader = nullptr;
}

const char *readmps_debugline(const readmpst *reader)
{
  return reader->debug ? reader->debugcopy : nullptr;
}

// ---- Lines ---------------------------------------------------------------------------------

readmps_outcome readmps_nextline(readmpst *r)
{
  r->errpos = 0;
  for (;;) {
    ++r->lineno;
    uint64_t length = 0;
    const int32_t s = r->source(r->sourcehandle, r->capacity, &length, r->line);
    if (s == 1) return READMPS_END_OF_FILE;
    if (s != 0) return READMPS_READ_FAILURE;
    r->length = length;
    // A zero byte can only be data that is not text (an empty line has
    // length 0); skipping it as an empty line would never end on an
    // endless source such as /dev/zero.
    if (haszerobyte(r->line, length)) return READMPS_NUL_BYTE;
    if (length > 0 && r->line[0] != '*') break;
  }
  if (r->debug) std::memcpy(r->debugcopy, r->line, r->length + 1);
  while (r->length > 0 && r->line[r->length - 1] == ' ') r->line[--r->length] = '\0';
  return READMPS_LINE_READ;
}

readmps_outcome readmps_header(readmpst *r, int32_t *section, readmps_fields *args)
{
  clearfields(r, args);
  *section = -1;
  for (const keyword &k : kKeywords) {
    const size_t n = std::strlen(k.text);
    if (std::strncmp(r->line, k.text, n) != 0) continue;
    *section = k.section;
    if (k.section != READMPS_QSECTION && k.section != READMPS_QCMATRIX &&
        k.section != READMPS_CSECTION)
      return READMPS_LINE_READ;
    if (r->form == READMPS_FREE) return freeheaderargs(r, n, k.section, args);
    return fixedheaderargs(r, n, args);
  }
  return READMPS_BAD_FIELD1;
}

readmps_outcome readmps_nameline(readmpst *r, uint64_t capacity, char *name)
{
  const char *p = std::strchr(r->line, ' ');
  if (!p) {
    name[0] = '\0';
    return READMPS_LINE_READ;
  }
  while (*p == ' ') ++p;
  sysenv_strlcpy(capacity, name, p);
  return READMPS_LINE_READ;
}

readmps_outcome readmps_dataline(readmpst *r, int32_t section, readmps_fields *fields)
{
  clearfields(r, fields);
  if (section == READMPS_NAME) return READMPS_LINE_READ;
  if (section == READMPS_OBJSENSE) {
    if (r->length > 0 && r->line[0] != ' ') return READMPS_BAD_CODE;
    tokenizer t(r);
    fields->f1 = t.next();
    return READMPS_LINE_READ;
  }
  SYSENV_ASSERT(r->env, section >= READMPS_OBJNAME && section <= READMPS_CSECTION);
  if (r->form == READMPS_FREE) return freedata(r, section, fields);
  return fixeddata(r, section, fields);
}

// ---- Line source and status ---------------------------------------------------------------

int32_t mps_readline_cb(void *handle, uint64_t capacity, uint64_t *length, char *buffer)
{
  buffer[0] = '\0';
  int32_t status = 0;
  sysfile_getline(static_cast<sysfilet *>(handle), capacity, length, buffer, &status);
  const int32_t r = zolmasys_ioerrtores(status);
  if (r == ZLM_RES_OK) return 0;
  return r == ZLM_RES_ERR_END_OF_FILE ? 1 : 2;
}

int32_t mps_check_status(zlmtaskt *task, readmpst *reader, readmps_outcome outcome)
{
  int32_t r = ZLM_RES_OK;
  switch (outcome) {
  case READMPS_LINE_READ:
  case READMPS_NOT_DATA: return ZLM_RES_OK;
  case READMPS_END_OF_FILE: r = resreport_err_end_of_file(SRC, __LINE__, task); break;
  case READMPS_BAD_FIELD1:
  case READMPS_BAD_FIELD2:
  case READMPS_BAD_FIELD3:
  case READMPS_BAD_FIELD4:
  case READMPS_BAD_FIELD5:
    r = resreport_err_mps_inv_field(SRC, __LINE__, task, outcome - READMPS_BAD_FIELD1 + 1);
    break;
  case READMPS_TAB_FIELD2: r = resreport_err_mps_tab_in_field2(SRC, __LINE__, task); break;
  case READMPS_TAB_FIELD3: r = resreport_err_mps_tab_in_field3(SRC, __LINE__, task); break;
  case READMPS_TAB_FIELD5: r = resreport_err_mps_tab_in_field5(SRC, __LINE__, task); break;
  default: r = resreport_err_mps_file(SRC, __LINE__, task); break;
  }
  mps_report_location(task, reader);
  return r;
}

void mps_report_location(zlmtaskt *task, readmpst *reader)
{
  logmsg_erroratlinepos(task, reader->lineno, reader->errpos);
  if (reader->debug) {
    ZLM_echotask(task, ZLM_STREAM_ERR, "%s\n", reader->debugcopy);
    for (uint32_t i = 0; i < reader->errpos; ++i) ZLM_echotask(task, ZLM_STREAM_MSG, " ");
    ZLM_echotask(task, ZLM_STREAM_MSG, "^\n");
  } else {
    ZLM_echotask(task, ZLM_STREAM_ERR, "Turn debugging by setting ZLM_IPAR_READ_DEBUG ZLM_ON.\n");
  }
}
