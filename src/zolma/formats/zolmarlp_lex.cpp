// The LP tokenizer (see zolmarlp.h). Bytes come from the buffered reader's
// buffer: runs of white space, comments, name bytes and digits are scanned
// in the buffer itself and handed out at once, single bytes are looked at
// in place and taken one at a time; every byte read from the source is
// counted once (a line feed starts a new line at column 0) and a byte given
// back keeps its position on the push-back stack. Keywords are matched
// without regard to ASCII case; "subject to", "subj to" and "delayed rows" need one blank
// between the words and white space after them, else the first word is a
// plain name and the bytes looked at are read again.
#include "zolma/formats/zolmarlp.h"

#include "zolma/formats/zolmaformats.h"

namespace {

bool isdigitbyte(int c) { return c >= '0' && c <= '9'; }
bool iswhite(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Byte classes: bit 1 a byte that may begin a name, bit 2 a byte that may
// continue one, bit 4 white space other than the line feed and the comment
// mark, bit 8 a byte of a keyword (a letter or a full stop), bit 16 the
// first letter of a keyword; -1 (the end) is in none.
struct nameclasses {
  uint8_t bits[256] = {};
  constexpr nameclasses()
  {
    for (int c = 0; c < 256; ++c) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      const bool digit = c >= '0' && c <= '9';
      bool start = letter, more = letter || digit;
      for (const char *p = "@`!#$%&'(,;?_{|}~"; *p; ++p) start = start || c == *p;
      for (const char *p = "@`\"!#$%&'(),./;?[]_{|}~"; *p; ++p) more = more || c == *p;
      const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\\';
      bool initial = false;
      for (const char *p = "bdegimsBDEGIMS"; *p; ++p) initial = initial || c == *p;
      bits[c] = static_cast<uint8_t>((start ? 1 : 0) | (more ? 2 : 0) | (blank ? 4 : 0) |
                                     (letter || c == '.' ? 8 : 0) | (initial ? 16 : 0));
    }
  }
};
constexpr nameclasses kNameClasses;

bool isnamestart(int c) { return c >= 0 && (kNameClasses.bits[c & 255] & 1) != 0; }
bool isnamebyte(int c) { return c >= 0 && (kNameClasses.bits[c & 255] & 2) != 0; }

char lowerascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void count(rlp_lexer &lx, int c)
{
  if (c == '\n') {
    ++lx.line;
    lx.column = 0;
  } else {
    ++lx.column;
  }
}

[[noreturn]] void syntaxerror(const rlp_lexer &lx, int32_t sourceline)
{
  throw ZLM::lp::SyntaxError{lx.line, lx.column, "src/zolma/zolmarlp", sourceline};
}

void append(rlp_lexer &lx, int c)
{
  if (lx.text.size() >= ZOLMAFORMATS_LONGEST_TOKEN) syntaxerror(lx, __LINE__);
  lx.text.push_back(static_cast<char>(c));
}

// The token's text into the lexer's own string, before bytes after it are
// taken (which may move the source's buffer).
void keeptext(rlp_lexer &lx)
{
  if (lx.view.data() == lx.text.data()) return;
  lx.text.assign(lx.view.data(), lx.view.size());
  lx.view = std::string_view(lx.text.data(), lx.text.size());
}

// Takes the next byte with its position: from the push-back stack, or read
// from the source and counted; -1 at the end of the input.
int take(rlp_lexer &lx, rlp_byte *taken)
{
  if (!lx.pushback.empty()) {
    *taken = lx.pushback.back();
    lx.pushback.pop_back();
    return taken->byte;
  }
  const int c = lx.source->get_byte();
  if (c < 0) {
    if (!lx.atend) ++lx.column;
    lx.atend = true;
    return -1;
  }
  *taken = rlp_byte{static_cast<uint8_t>(c), lx.line, lx.column};
  count(lx, c);
  return c;
}

// Appends the next bytes to the token text while inrun holds for them (a
// run holds no line feed): in the source's buffer a whole run is copied and
// handed out at once.
template <class InRun>
void appendrun(rlp_lexer &lx, InRun inrun)
{
  for (;;) {
    if (!lx.pushback.empty()) {
      if (!inrun(rlp_peek(lx))) return;
      append(lx, rlp_get(lx));
      continue;
    }
    uint64_t n = 0;
    const uint8_t *p = lx.source->held_bytes(&n);
    if (n == 0) {
      rlp_peek(lx);  // the end of the input
      return;
    }
    uint64_t k = 0;
    while (k < n && inrun(p[k])) ++k;
    if (lx.text.size() + k > ZOLMAFORMATS_LONGEST_TOKEN) syntaxerror(lx, __LINE__);
    lx.text.append(reinterpret_cast<const char *>(p), k);
    lx.source->hand_out(k);
    lx.column += static_cast<int64_t>(k);
    if (k < n) return;
  }
}

// Skips white space and comments (a backslash to the end of its line).
void skipblank(rlp_lexer &lx)
{
  bool comment = false;
  for (;;) {
    if (!lx.pushback.empty()) {
      const int c = rlp_peek(lx);
      if (c == '\n')
        comment = false;
      else if (c == '\\')
        comment = true;
      else if (c < 0 || (!comment && !iswhite(c)))
        return;
      rlp_get(lx);
      continue;
    }
    uint64_t n = 0;
    const uint8_t *p = lx.source->held_bytes(&n);
    if (n == 0) return;
    uint64_t k = 0;
    for (; k < n; ++k) {
      const uint8_t c = p[k];
      if (c == '\n') {
        comment = false;
        ++lx.line;
        lx.column = 0;
      } else if (comment || (kNameClasses.bits[c] & 4) != 0) {
        comment = comment || c == '\\';
        ++lx.column;
      } else {
        break;
      }
    }
    lx.source->hand_out(k);
    if (k < n) return;
  }
}

constexpr std::string_view kInfinity[] = {"infinity", "inf"};
constexpr std::string_view kMaximize[] = {"max", "maximize", "maximum"};
constexpr std::string_view kMinimize[] = {"min", "minimize", "minimum"};
constexpr std::string_view kBounds[] = {"bound", "bounds"};
constexpr std::string_view kBinary[] = {"bin", "binary", "binaries", "integer", "integers"};
constexpr std::string_view kGeneral[] = {"gen", "general", "generals"};
constexpr std::string_view kEnd[] = {"end"};
constexpr std::string_view kSuchThat[] = {"s.t.", "st"};
constexpr std::string_view kDelayed[] = {"delayed"};
constexpr std::string_view kSubject[] = {"subj", "subject"};

// The look-ahead of a two-word keyword: one blank, the word (upper case
// here), one white-space byte. The bytes are consumed when all match and
// read again otherwise.
bool secondword(rlp_lexer &lx, const char *word)
{
  bool match = rlp_get_recorded(lx) == ' ';
  for (const char *w = word; match && *w; ++w) {
    int c = rlp_get_recorded(lx);
    if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    match = c == *w;
  }
  match = match && iswhite(rlp_get_recorded(lx));
  if (match)
    lx.record.clear();
  else
    rlp_unrecord(lx);
  return match;
}

template <size_t N>
bool inlist(std::string_view text, const std::string_view (&words)[N])
{
  for (const std::string_view word : words)
    if (rlp_keyword_equal(text, word)) return true;
  return false;
}

int32_t keyword(rlp_lexer &lx)
{
  const std::string_view w = rlp_token_text(lx);
  // Every keyword above has 2 to 8 bytes, letters and full stops, and
  // begins with one of seven letters: most names are told apart without
  // the lists.
  const auto bits = [](char c) { return kNameClasses.bits[static_cast<uint8_t>(c)]; };
  if (w.size() < 2 || w.size() > 8 || !(bits(w[0]) & 16) || !(bits(w.back()) & 8))
    return TOKEN_STRING;
  for (const char c : w)
    if (!(bits(c) & 8)) return TOKEN_STRING;
  if (inlist(w, kInfinity)) return TOKEN_KW_INFINITY;
  if (inlist(w, kMaximize)) return TOKEN_KW_MAXIMIZE;
  if (inlist(w, kMinimize)) return TOKEN_KW_MINIMIZE;
  if (inlist(w, kBounds)) return TOKEN_KW_BOUNDS;
  if (inlist(w, kBinary)) return TOKEN_KW_BINARY;
  if (inlist(w, kGeneral)) return TOKEN_KW_GENERAL;
  if (inlist(w, kEnd)) return TOKEN_KW_END;
  if (inlist(w, kSuchThat)) return TOKEN_KW_SUCHTHAT;
  const bool delayed = inlist(w, kDelayed), subject = !delayed && inlist(w, kSubject);
  if (!delayed && !subject) return TOKEN_STRING;
  keeptext(lx);
  if (delayed && secondword(lx, "ROWS")) return TOKEN_KW_DELAYEDROWS;
  if (subject && secondword(lx, "TO")) return TOKEN_KW_SUCHTHAT;
  return TOKEN_STRING;
}

int32_t number(rlp_lexer &lx)
{
  bool isfloat = false;
  appendrun(lx, [](int b) { return isdigitbyte(b); });
  if (rlp_peek(lx) == '.') {
    append(lx, rlp_get(lx));
    isfloat = true;
    appendrun(lx, [](int b) { return isdigitbyte(b); });
  }
  const int e = rlp_peek(lx);
  if (e == 'e' || e == 'E') {
    append(lx, rlp_get(lx));
    isfloat = true;
    const int s = rlp_peek(lx);
    if (s == '+' || s == '-') append(lx, rlp_get(lx));
    if (!isdigitbyte(rlp_peek(lx))) syntaxerror(lx, __LINE__);
    appendrun(lx, [](int b) { return isdigitbyte(b); });
  }
  return isfloat ? TOKEN_FLOAT : TOKEN_INTEGER;
}

int32_t labelcheck(rlp_lexer &lx, int32_t kind)
{
  if (rlp_peek(lx) != ':') return kind;
  rlp_get(lx);
  if (rlp_peek(lx) != ':') return TOKEN_LABEL;
  rlp_get(lx);
  return TOKEN_DCLABEL;
}

int32_t operatorkind(int c)
{
  switch (c) {
  case '*': return TOKEN_ASTERISK;
  case '+': return TOKEN_PLUS;
  case '/': return TOKEN_DIVIDE;
  case ':': return TOKEN_COLON;
  case '[': return TOKEN_LBRACKET;
  case ']': return TOKEN_RBRACKET;
  case '^': return TOKEN_HAT;
  default: return TOKEN_NA;
  }
}

// A token that begins with an operator or relation byte; TOKEN_NA for any
// other byte.
int32_t symbol(rlp_lexer &lx, int c)
{
  if (const int32_t k = operatorkind(c); k != TOKEN_NA) {
    append(lx, rlp_get(lx));
    return k;
  }
  if (c != '-' && c != '<' && c != '>' && c != '=') return TOKEN_NA;
  append(lx, rlp_get(lx));
  const int d = rlp_peek(lx);
  switch (c) {
  case '-':
    if (d != '>') return TOKEN_MINUS;
    append(lx, rlp_get(lx));
    return TOKEN_IMPLIES;
  case '<':
  case '>':
    if (d == '=') append(lx, rlp_get(lx));
    return c == '<' ? TOKEN_LEQ : TOKEN_GEQ;
  default:
    if (d != '<' && d != '>') return TOKEN_EQ;
    append(lx, rlp_get(lx));
    return d == '<' ? TOKEN_LEQ : TOKEN_GEQ;
  }
}

}  // namespace

rlp_lexer::rlp_lexer(ZLM::IO::BufferedReader &in, sysenvt *e)
    : env(e),
      pushback(sysenv_allocator<rlp_byte>(e)),
      record(sysenv_allocator<rlp_byte>(e)),
      text(sysenv_makestring(e)),
      source(&in)
{
}

int rlp_peek(rlp_lexer &lx)
{
  if (!lx.pushback.empty()) return lx.pushback.back().byte;
  uint64_t n = 0;
  const uint8_t *p = lx.source->held_bytes(&n);
  if (n > 0) return *p;  // counted when it is taken
  rlp_byte end{};
  return take(lx, &end);
}

int rlp_get(rlp_lexer &lx)
{
  rlp_byte b{};
  return take(lx, &b);
}

int rlp_get_recorded(rlp_lexer &lx)
{
  rlp_byte b{};
  const int c = take(lx, &b);
  if (c >= 0) lx.record.push_back(b);
  return c;
}

void rlp_unrecord(rlp_lexer &lx)
{
  while (!lx.record.empty()) {
    lx.pushback.push_back(lx.record.back());
    lx.record.pop_back();
  }
}

void rlp_skip_line(rlp_lexer &lx)
{
  for (;;) {
    const int c = rlp_get(lx);
    if (c < 0 || c == '\n') return;
  }
}

bool rlp_keyword_equal(std::string_view text, std::string_view word)
{
  if (text.size() != word.size()) return false;
  for (size_t k = 0; k < text.size(); ++k)
    if (lowerascii(text[k]) != lowerascii(word[k])) return false;
  return true;
}

bool rlp_keyword_in_list(std::string_view text, const char *const *words, int count)
{
  for (int k = 0; k < count; ++k)
    if (rlp_keyword_equal(text, words[k])) return true;
  return false;
}

namespace {

// The end of a number that starts at p[0] (a digit or "."), or 0 when the
// number may run past the buffer's end or its exponent lacks a digit.
uint64_t numberend(const uint8_t *p, uint64_t n, bool *isfloat)
{
  uint64_t k = 0;
  while (k < n && isdigitbyte(p[k])) ++k;
  if (k < n && p[k] == '.') {
    *isfloat = true;
    ++k;
    while (k < n && isdigitbyte(p[k])) ++k;
  }
  if (k < n && (p[k] == 'e' || p[k] == 'E')) {
    *isfloat = true;
    ++k;
    if (k < n && (p[k] == '+' || p[k] == '-')) ++k;
    if (k >= n || !isdigitbyte(p[k])) return 0;
    while (k < n && isdigitbyte(p[k])) ++k;
  }
  return k < n ? k : 0;
}

// An operator or relation of one or two bytes at p[0]; its length, or 0.
uint64_t symbolend(const uint8_t *p, uint64_t n, int32_t *kind)
{
  const int c = p[0];
  if ((*kind = operatorkind(c)) != TOKEN_NA) return 1;
  if (c != '-' && c != '<' && c != '>' && c != '=') return 0;
  if (n < 2) return 0;
  const int d = p[1];
  switch (c) {
  case '-': *kind = d == '>' ? TOKEN_IMPLIES : TOKEN_MINUS; return d == '>' ? 2 : 1;
  case '<':
  case '>': *kind = c == '<' ? TOKEN_LEQ : TOKEN_GEQ; return d == '=' ? 2 : 1;
  default:
    if (d != '<' && d != '>') {
      *kind = TOKEN_EQ;
      return 1;
    }
    *kind = d == '<' ? TOKEN_LEQ : TOKEN_GEQ;
    return 2;
  }
}

// The common token read in the source's buffer: a name, a number or an
// operator that ends inside the buffer, with nothing given back. False
// (nothing taken) for everything else, which the byte-wise path reads.
bool buffertoken(rlp_lexer &lx)
{
  if (!lx.pushback.empty()) return false;
  uint64_t n = 0;
  const uint8_t *p = lx.source->held_bytes(&n);
  if (n == 0) return false;
  const int c = p[0];
  int32_t kind = TOKEN_NA;
  uint64_t k = 0;
  if (isnamestart(c)) {
    k = 1;
    while (k < n && isnamebyte(p[k])) ++k;
    if (k >= n) return false;
    kind = TOKEN_STRING;
  } else if (isdigitbyte(c) || c == '.') {
    bool isfloat = false;
    k = numberend(p, n, &isfloat);
    kind = isfloat ? TOKEN_FLOAT : TOKEN_INTEGER;
  } else if (c != '"') {
    k = symbolend(p, n, &kind);
  }
  if (k == 0) return false;
  lx.tokline = lx.line;
  lx.tokcolumn = lx.column;
  lx.view = std::string_view(reinterpret_cast<const char *>(p), k);
  // A name ends inside the buffer: its next byte is there to see. A
  // keyword's look-ahead that fails gives back a blank, never a colon.
  const bool colon = kind == TOKEN_STRING && p[k] == ':';
  lx.source->hand_out(k);
  lx.column += static_cast<int64_t>(k);
  if (kind == TOKEN_STRING) {
    kind = keyword(lx);
    if (kind == TOKEN_STRING && colon) {
      keeptext(lx);
      kind = labelcheck(lx, kind);
    }
  }
  lx.kind = kind;
  return true;
}

}  // namespace

namespace {

// A token read byte by byte: one that runs to the end of the buffer, a
// quoted name, a label, or one after bytes given back.
[[gnu::noinline]] int32_t bytewisetoken(rlp_lexer &lx)
{
  const int c = rlp_peek(lx);
  lx.tokline = rlp_read_line(lx);
  lx.tokcolumn = rlp_read_column(lx);
  lx.text.clear();

  int32_t kind;
  if (c < 0) syntaxerror(lx, __LINE__);
  if (c == '"') {
    rlp_get(lx);
    for (int d = rlp_get(lx); d >= 0 && d != '"'; d = rlp_get(lx)) append(lx, d);
    kind = labelcheck(lx, TOKEN_QSTRING);
  } else if (const int32_t k = symbol(lx, c); k != TOKEN_NA) {
    kind = k;
  } else if (isdigitbyte(c) || c == '.') {
    kind = number(lx);
  } else {
    if (!isnamestart(c)) syntaxerror(lx, __LINE__);
    append(lx, rlp_get(lx));
    appendrun(lx, [](int b) { return isnamebyte(b); });
    lx.view = std::string_view(lx.text.data(), lx.text.size());
    kind = keyword(lx);
    if (kind == TOKEN_STRING) kind = labelcheck(lx, kind);
  }
  lx.view = std::string_view(lx.text.data(), lx.text.size());
  lx.kind = kind;
  return kind;
}

}  // namespace

int32_t rlp_next_token(rlp_lexer &lx)
{
  skipblank(lx);
  if (buffertoken(lx)) return lx.kind;
  return bytewisetoken(lx);
}
