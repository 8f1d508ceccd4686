// The OPF tokenizer: bytes of a buffered reader become tokens (words,
// quoted strings, numbers, operators, raw text and tags). Start and end tags
// are checked against the stack of open tags, so every end tag must close
// the innermost open tag; [comment] blocks disappear; the parameters of a
// tag are read into a list; whole sections can be skipped.
//
// Positions: lines and columns count from 1, a tab is one column, and a
// token's position is that of the first character appended to its text.
// Errors: SyntaxError for a byte that starts no token, EOFError for the end
// of the input inside a quoted string or a comment block, MismatchedTagError
// for an end tag that closes no open tag of its name. Nesting is handled
// without recursion, so deep input cannot exhaust the stack. Every byte but
// the end of the input is an ordinary byte (255 included).
#include "zolma/formats/zolmaropf.h"

#include "zolma/formats/zolmaformats.h"

namespace {

using kind = ropf_token_kind;

bool asciiletter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool asciidigit(int c) { return c >= '0' && c <= '9'; }
bool blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool tagblank(int c) { return blank(c) || c == '\v' || c == '\f'; }
bool iswordstart(int c) { return asciiletter(c) || c == '_'; }
bool iswordbyte(int c)
{
  return asciiletter(c) || asciidigit(c) || c == '_' || c == '@' || c == '{' || c == '}';
}
int tolowerascii(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The byte that an escape "\c" stands for.
char unescape(int c)
{
  switch (c) {
  case '0': return '\0';
  case 'b': return '\b';
  case 'f': return '\f';
  case 'n': return '\n';
  case 'r': return '\r';
  case 't': return '\t';
  default: return static_cast<char>(c);
  }
}

int ropf_peek_char(ropf_tokenizer &t)
{
  if (t.peeked == ropf_tokenizer::NOPEEK) t.peeked = t.reader->get_byte();
  return t.peeked;
}

int ropf_get_char(ropf_tokenizer &t)
{
  const int c = ropf_peek_char(t);
  t.peeked = ropf_tokenizer::NOPEEK;
  if (c == '\n') {
    ++t.line;
    t.column = 0;
  }
  ++t.column;
  return c;
}

void ropf_append_char(ropf_tokenizer &t, char c)
{
  if (t.text.empty()) {
    t.start_line = t.line;
    t.start_column = t.column - 1;
  }
  if (t.text.size() >= ZOLMAFORMATS_LONGEST_TOKEN) ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
  t.text.push_back(c);
}

// Appends the run of bytes that keep pred true (none of them a line feed)
// to the token text, scanning the reader's buffer without a call per byte.
template <class Pred>
void takerun(ropf_tokenizer &t, Pred pred)
{
  if (t.peeked != ropf_tokenizer::NOPEEK) {
    if (!pred(t.peeked)) return;
    ropf_append_char(t, static_cast<char>(ropf_get_char(t)));
  }
  for (;;) {
    uint64_t n = 0;
    const uint8_t *p = t.reader->held_bytes(&n);
    uint64_t k = 0;
    while (k < n && pred(p[k])) ++k;
    if (k > 0) {
      if (t.text.empty()) {
        t.start_line = t.line;
        t.start_column = t.column;
      }
      if (t.text.size() + k > ZOLMAFORMATS_LONGEST_TOKEN)
        ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
      t.text.append(reinterpret_cast<const char *>(p), k);
      t.column += static_cast<int64_t>(k);
      t.reader->hand_out(k);
    }
    if (k < n || n == 0) return;
  }
}

void skipblanks(ropf_tokenizer &t)
{
  if (t.peeked != ropf_tokenizer::NOPEEK) {
    if (!blank(t.peeked)) return;
    ropf_get_char(t);
  }
  for (;;) {
    uint64_t n = 0;
    const uint8_t *p = t.reader->held_bytes(&n);
    uint64_t k = 0;
    for (; k < n && blank(p[k]); ++k) {
      if (p[k] == '\n') {
        ++t.line;
        t.column = 0;
      }
      ++t.column;
    }
    t.reader->hand_out(k);
    if (k < n || n == 0) return;
  }
}

// A '#' comment: up to and including the line feed, or to the end.
void skiplinecomment(ropf_tokenizer &t)
{
  for (;;) {
    const int c = ropf_get_char(t);
    if (c < 0 || c == '\n') return;
  }
}

std::string_view innermost(const ropf_tokenizer &t)
{
  const int64_t start = t.tagstarts.back();
  return std::string_view(t.tagnames.data() + start, t.tagnames.size() - static_cast<size_t>(start));
}

kind ropf_lex_word(ropf_tokenizer &t)
{
  if (!iswordstart(ropf_peek_char(t))) ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
  takerun(t, [](int c) { return iswordbyte(c); });
  return kind::Word;
}

kind ropf_lex_qstring(ropf_tokenizer &t)
{
  const int quote = ropf_get_char(t);
  if (quote != '"' && quote != '\'') ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
  for (;;) {
    int c = ropf_get_char(t);
    if (c < 0) ropf_raise<ZLM::opf::EOFError>(t, __LINE__);
    if (c == quote) return kind::QString;
    if (c == '\\') {
      c = ropf_get_char(t);
      if (c < 0) ropf_raise<ZLM::opf::EOFError>(t, __LINE__);
      ropf_append_char(t, unescape(c));
    } else {
      ropf_append_char(t, static_cast<char>(c));
    }
  }
}

void takedigits(ropf_tokenizer &t)
{
  takerun(t, [](int c) { return asciidigit(c); });
}

kind ropf_lex_number(ropf_tokenizer &t)
{
  bool isfloat = false;
  if (ropf_peek_char(t) == '.') {
    ropf_append_char(t, static_cast<char>(ropf_get_char(t)));
    if (!asciidigit(ropf_peek_char(t))) return kind::DOT;
    takedigits(t);
    isfloat = true;
  } else {
    takedigits(t);
    if (ropf_peek_char(t) == '.') {
      ropf_append_char(t, static_cast<char>(ropf_get_char(t)));
      takedigits(t);
      isfloat = true;
    }
  }
  const int e = ropf_peek_char(t);
  if (e == 'e' || e == 'E') {
    ropf_append_char(t, static_cast<char>(ropf_get_char(t)));
    const int s = ropf_peek_char(t);
    if (s == '+' || s == '-') ropf_append_char(t, static_cast<char>(ropf_get_char(t)));
    if (!asciidigit(ropf_peek_char(t))) ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
    takedigits(t);
    isfloat = true;
  }
  return isfloat ? kind::Float : kind::Integer;
}

// At '[': a start tag (pushed) or an end tag (checked and popped).
kind lextag(ropf_tokenizer &t)
{
  ropf_get_char(t);
  const bool endtag = ropf_peek_char(t) == '/';
  if (endtag) ropf_get_char(t);
  while (tagblank(ropf_peek_char(t))) ropf_get_char(t);
  int c = ropf_peek_char(t);
  while (asciiletter(c) || asciidigit(c) || c == '_') {
    ropf_append_char(t, static_cast<char>(tolowerascii(ropf_get_char(t))));
    c = ropf_peek_char(t);
  }
  if (!endtag) {
    ropf_tag_stack_push(t, ropf_token_text(t));
    t.intag = true;
    return kind::ScopeOpen;
  }
  while (tagblank(ropf_peek_char(t))) ropf_get_char(t);
  kind k = kind::ScopeCloseParam;
  if (ropf_peek_char(t) == ']') {
    ropf_get_char(t);
    k = kind::ScopeClose;
  } else {
    t.intag = true;
  }
  if (t.tagstarts.empty() || innermost(t) != ropf_token_text(t))
    ropf_raise<ZLM::opf::MismatchedTagError>(t, __LINE__);
  t.tagnames.resize(static_cast<size_t>(t.tagstarts.back()));
  t.tagstarts.pop_back();
  return k;
}

kind lexintag(ropf_tokenizer &t)
{
  for (;;) {
    skipblanks(t);
    const int c = ropf_peek_char(t);
    if (c == '#') {
      skiplinecomment(t);
      continue;
    }
    if (c == '"' || c == '\'') return ropf_lex_qstring(t);
    if (c == '=' || c == ']') {
      ropf_append_char(t, static_cast<char>(ropf_get_char(t)));
      if (c == '=') return kind::EQ;
      t.intag = false;
      return kind::BRACKETRIGHT;
    }
    return ropf_lex_word(t);
  }
}

kind singlechar(int c)
{
  switch (c) {
  case '(': return kind::PARLEFT;
  case ')': return kind::PARRIGHT;
  case '*': return kind::MULTIPLY;
  case '+': return kind::PLUS;
  case ',': return kind::COMMA;
  case '-': return kind::MINUS;
  case '/': return kind::DIVIDE;
  case ':': return kind::COLON;
  case ';': return kind::SEMICOLON;
  case '=': return kind::EQ;
  case '^': return kind::HAT;
  case ']': return kind::BRACKETRIGHT;
  default: return kind::None;
  }
}

kind lexnormal(ropf_tokenizer &t)
{
  for (;;) {
    skipblanks(t);
    const int c = ropf_peek_char(t);
    if (c < 0) return kind::Eof;
    if (c == '#') {
      skiplinecomment(t);
      continue;
    }
    if (c == '"' || c == '\'') return ropf_lex_qstring(t);
    if (const kind k = singlechar(c); k != kind::None) {
      ropf_append_char(t, static_cast<char>(ropf_get_char(t)));
      return k;
    }
    if (c == '<' || c == '>') {
      ropf_append_char(t, static_cast<char>(ropf_get_char(t)));
      if (ropf_peek_char(t) == '=') ropf_append_char(t, static_cast<char>(ropf_get_char(t)));
      return c == '<' ? kind::LTEQ : kind::GTEQ;
    }
    if (c == '.' || asciidigit(c)) return ropf_lex_number(t);
    if (iswordstart(c)) return ropf_lex_word(t);
    if (c == '[') return lextag(t);
    ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
  }
}

// Raw text up to a '[' outside quotes or the end of the input. Quote
// characters stay in the text and open or close quoted stretches; a
// backslash takes the next byte (escape letters decoded).
kind lextext(ropf_tokenizer &t)
{
  int quote = 0;
  int64_t stretches = 0;
  bool openedfirst = false;
  size_t lastclose = 0;
  for (;;) {
    int c = ropf_peek_char(t);
    if (c < 0 || (c == '[' && quote == 0)) {
      if (t.text.empty()) return c < 0 ? kind::Eof : lextag(t);
      t.wholequoted = openedfirst && stretches == 1 && quote == 0 && lastclose == t.text.size();
      return kind::Text;
    }
    ropf_get_char(t);
    if (c == '\\') {
      c = ropf_get_char(t);
      if (c >= 0) ropf_append_char(t, unescape(c));
      continue;
    }
    if (c == '"' || c == '\'') {
      if (quote == 0) {
        quote = c;
        ++stretches;
        openedfirst = openedfirst || t.text.empty();
      } else if (quote == c) {
        quote = 0;
        lastclose = t.text.size() + 1;
      }
    }
    ropf_append_char(t, static_cast<char>(c));
  }
}

// Skips the rest of a [comment] block whose start tag was just read: its
// parameters, then everything up to the end tag that closes it. Comment
// blocks inside are plain tags here; they only have to be balanced.
void ropf_skip_comment(ropf_tokenizer &t)
{
  const int64_t depth = ropf_tag_depth(t);
  t.skipping = true;
  while (t.intag) ropf_next_token(t, false);
  while (ropf_tag_depth(t) >= depth) {
    if (ropf_next_token(t, true) == kind::Eof) ropf_raise<ZLM::opf::EOFError>(t, __LINE__);
  }
  while (t.intag) ropf_next_token(t, false);
  t.skipping = false;
}

}  // namespace

ropf_tokenizer::ropf_tokenizer(ZLM::IO::BufferedReader &in, sysenvt *e)
    : reader(&in),
      env(e),
      text(sysenv_makestring(e)),
      tagnames(sysenv_makestring(e)),
      tagstarts(sysenv_allocator<int64_t>(e)),
      peeked(NOPEEK)
{
}

void ropf_tag_stack_push(ropf_tokenizer &t, std::string_view name)
{
  t.tagstarts.push_back(static_cast<int64_t>(t.tagnames.size()));
  t.tagnames.append(name.data(), name.size());
}

ropf_token_kind ropf_next_token(ropf_tokenizer &t, bool text_mode)
{
  for (;;) {
    t.text.clear();
    t.wholequoted = false;
    kind k;
    if (t.intag)
      k = lexintag(t);
    else
      k = text_mode ? lextext(t) : lexnormal(t);
    t.kind = k;
    if (k == kind::ScopeOpen && !t.skipping && ropf_token_text(t) == "comment") {
      ropf_skip_comment(t);
      continue;
    }
    return k;
  }
}

// ---- Tag parameters -------------------------------------------------------------------------

ropf_tag_params::ropf_tag_params(sysenvt *env)
    : buffer(sysenv_makestring(env)), bounds(sysenv_allocator<int64_t>(env))
{
}

std::string_view ropf_tag_params::key(int64_t i) const
{
  const int64_t b = bounds[3 * i], e = bounds[3 * i + 1];
  return std::string_view(buffer.data() + b, static_cast<size_t>(e - b));
}

std::string_view ropf_tag_params::value(int64_t i) const
{
  const int64_t b = bounds[3 * i + 1], e = bounds[3 * i + 2];
  return std::string_view(buffer.data() + b, static_cast<size_t>(e - b));
}

void ropf_parse_tag_params(ropf_tokenizer &t, ropf_tag_params &list)
{
  list.buffer.clear();
  list.bounds.clear();
  const auto offset = [&list] { return static_cast<int64_t>(list.buffer.size()); };
  kind k = ropf_next_token(t, false);
  for (;;) {
    if (k == kind::BRACKETRIGHT) break;
    if (k == kind::Word) {
      const int64_t start = offset();
      list.buffer.append(t.text);
      k = ropf_next_token(t, false);
      if (k == kind::EQ) {
        const int64_t keyend = offset();
        k = ropf_next_token(t, false);
        if (k != kind::Word && k != kind::QString) ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
        list.buffer.append(t.text);
        list.bounds.insert(list.bounds.end(), {start, keyend, offset()});
        k = ropf_next_token(t, false);
      } else {
        list.bounds.insert(list.bounds.end(), {start, start, offset()});
      }
      continue;
    }
    if (k == kind::QString) {
      const int64_t start = offset();
      list.buffer.append(t.text);
      list.bounds.insert(list.bounds.end(), {start, start, offset()});
      k = ropf_next_token(t, false);
      if (k == kind::EQ) ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
      continue;
    }
    ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
  }
  ropf_next_token(t, false);
}

// ---- Skipping sections ----------------------------------------------------------------------

void ropf_skip_section(ropf_tokenizer &t, int64_t depth)
{
  while (ropf_tag_depth(t) >= depth) {
    if (t.kind == kind::Eof) ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
    ropf_next_token(t, true);
  }
  // The section's end tag is current; one with parameters is read to its ']'.
  while (t.intag) {
    if (ropf_next_token(t, false) == kind::Eof) ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
  }
  ropf_next_token(t, false);
}
