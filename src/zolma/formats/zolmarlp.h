// The LP reader's tokenizer: bytes of a buffered reader become the tokens
// of the LP format (names, labels, numbers, operators, relations and the
// keywords, two-word ones included), with a push-back stack for look-ahead
// and line and column counts (both from 0) for the error messages; a byte
// given back keeps the position at which it was read. A place
// where no token can begin raises ZLM::lp::SyntaxError, which the entry
// points report as ZLM_RES_ERR_LP_FILE_FORMAT.
#ifndef ZOLMA_ZOLMA_ZOLMARLP_H
#define ZOLMA_ZOLMA_ZOLMARLP_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "cpub/gio.h"
#include "cpub/sysenvstr.h"
#include "zolma/formats/zolmanametable.h"

struct zlmtaskt;

namespace ZLM::lp {

struct SyntaxError {
  int64_t line;
  int64_t column;
  const char *source_file;
  int32_t source_line;
};

}  // namespace ZLM::lp

// Token kinds; the tokenizer never produces TOKEN_LE, TOKEN_GE,
// TOKEN_KW_ALLOTHER, TOKEN_ERROR or TOKEN_NA ("<" is TOKEN_LEQ, ">" TOKEN_GEQ).
enum rlp_token_kind : int32_t {
  TOKEN_PLUS,
  TOKEN_MINUS,
  TOKEN_ASTERISK,
  TOKEN_HAT,
  TOKEN_EQ,
  TOKEN_LE,
  TOKEN_LEQ,
  TOKEN_GE,
  TOKEN_GEQ,
  TOKEN_COLON,
  TOKEN_LBRACKET,
  TOKEN_RBRACKET,
  TOKEN_DIVIDE,
  TOKEN_IMPLIES,
  TOKEN_KW_BOUNDS,
  TOKEN_KW_SUCHTHAT,
  TOKEN_KW_DELAYEDROWS,
  TOKEN_KW_INFINITY,
  TOKEN_KW_BINARY,
  TOKEN_KW_GENERAL,
  TOKEN_KW_MINIMIZE,
  TOKEN_KW_MAXIMIZE,
  TOKEN_KW_ALLOTHER,
  TOKEN_KW_END,
  TOKEN_LABEL,
  TOKEN_DCLABEL,
  TOKEN_STRING,
  TOKEN_QSTRING,
  TOKEN_INTEGER,
  TOKEN_FLOAT,
  TOKEN_ERROR,
  TOKEN_NA,
};

template <class T>
using rlp_list = std::vector<T, sysenv_allocator<T>>;

// A byte that was read from the source and given back, with its position.
struct rlp_byte {
  uint8_t byte;
  int64_t line;
  int64_t column;
};

struct rlp_lexer {
  rlp_lexer(ZLM::IO::BufferedReader &in, sysenvt *env);

  sysenvt *env;
  // Bytes given back; the top is read next. A byte only looked at stays in
  // the source's buffer, uncounted, until it is taken.
  rlp_list<rlp_byte> pushback;
  rlp_list<rlp_byte> record;    // bytes taken by a two-word keyword look-ahead
  int32_t kind = TOKEN_NA;
  // The current token's text: names without quotes and label colons,
  // keywords' first word. It lies in the source's buffer, valid until the
  // next byte is taken, or in text.
  std::string_view view;
  sysenv_string text;
  int64_t tokline = 0;
  int64_t tokcolumn = 0;
  ZLM::IO::BufferedReader *source;
  int64_t line = 0;    // line feeds read so far
  int64_t column = 0;  // bytes read since the last line feed (one more at the end)
  bool atend = false;
};

int rlp_peek(rlp_lexer &lx);
int rlp_get(rlp_lexer &lx);
int rlp_get_recorded(rlp_lexer &lx);
void rlp_unrecord(rlp_lexer &lx);
void rlp_skip_line(rlp_lexer &lx);
// Reads the next token and makes it current; throws ZLM::lp::SyntaxError.
int32_t rlp_next_token(rlp_lexer &lx);
inline std::string_view rlp_token_text(const rlp_lexer &lx) { return lx.view; }
// The position of the next byte to be read.
inline int64_t rlp_read_line(const rlp_lexer &lx)
{
  return lx.pushback.empty() ? lx.line : lx.pushback.back().line;
}
inline int64_t rlp_read_column(const rlp_lexer &lx)
{
  return lx.pushback.empty() ? lx.column : lx.pushback.back().column;
}

bool rlp_keyword_equal(std::string_view text, std::string_view word);
bool rlp_keyword_in_list(std::string_view text, const char *const *words, int count);

// The names of the variables a read knows (the task's and those read so
// far), numbered as the variables. Variables whose names repeat an earlier
// one or are empty keep their place in the numbering but are never found.
using rlp_names = zolmafmt_names;

// The parser: builds the problem in the task as the text is read; reports
// its errors and raises their codes (ZLM::ZolmaError), lets
// ZLM::lp::SyntaxError and std::bad_alloc through.
void rlp_parse(zlmtaskt *task, rlp_lexer &lx);
// rlp_parse over a new lexer on the reader.
void rlp_read(zlmtaskt *task, ZLM::IO::BufferedReader &in);

#endif
