// The OPF reader's own types: the tokenizer over a buffered byte reader, the
// model that the parse phase fills before the task is touched, the error
// classes of the reader and the routines that the driver, the section
// parsers and the loader share.
//
// Reading has two phases. The parse phase turns the whole text into a
// ropf_model (variables and constraints numbered in the order in which their
// names first occur); only then does ropf_load_task put the model into the
// task. Inside the reader every failure is an exception: one of the
// ZLM::opf error classes (carrying the input position of the current token),
// std::bad_alloc, or an already reported response code (ZLM::ZolmaError).
// The entry points (zolmaformats.h, zolma.h) turn them into response codes.
#ifndef ZOLMA_ZOLMA_ZOLMAROPF_H
#define ZOLMA_ZOLMA_ZOLMAROPF_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "cpub/gio.h"
#include "cpub/sysenvstr.h"
#include "zolma/formats/zolmanametable.h"

struct zlmtaskt;
struct dtoaenv;

// A growable list whose storage comes from the reading task's environment.
template <class T>
using ropf_list = std::vector<T, sysenv_allocator<T>>;

// ---- Errors ----------------------------------------------------------------------------

namespace ZLM::opf {

// The input position is where the current token began (line and column from
// 1; both 0 before the first token).
struct BaseError {
  const char *source_file;
  int32_t source_line;
  int64_t input_line;
  int64_t input_column;
};
struct SyntaxError : BaseError {};
struct EOFError : BaseError {};
struct MismatchedTagError : BaseError {};
struct DuplicateBoundError : BaseError {};
struct DuplicateConstraintNameError : BaseError {};
struct UnknownConeTypeError : BaseError {};
struct IncorrectNumberOfParametersError : BaseError {};
struct UnknownSectionError : BaseError {};
struct DualIntegerSolutionError : BaseError {};
struct DuplicateConeEntryError : BaseError {
  int64_t variable;  // model index of the variable already in a cone
};

}  // namespace ZLM::opf

// ---- Tokenizer ---------------------------------------------------------------------------

enum class ropf_token_kind : int32_t {
  None = 0,
  Word = 1,     // a letter or '_', then letters, digits, '_', '@', '{', '}'
  QString = 2,  // quoted text, escapes decoded
  Integer = 3,
  Float = 4,
  Inf = 5,  // never produced
  Text = 6,  // raw text in text mode
  PLUS = 7,
  MINUS = 8,
  MULTIPLY = 9,
  DIVIDE = 10,
  HAT = 11,
  COMMA = 12,
  DOT = 13,  // '.' not followed by a digit
  COLON = 14,
  SEMICOLON = 15,
  EQ = 16,
  GT = 17,  // never produced
  LT = 18,  // never produced
  GTEQ = 19,  // '>' or '>='
  LTEQ = 20,  // '<' or '<='
  PARLEFT = 21,
  PARRIGHT = 22,
  BRACKETRIGHT = 23,
  ScopeOpen = 24,        // "[name": the text is the lower-cased name
  ScopeClose = 25,       // "[/name]"
  ScopeCloseParam = 26,  // "[/name" followed by parameters
  Eof = 27,
};

struct ropf_tokenizer {
  ropf_tokenizer(ZLM::IO::BufferedReader &in, sysenvt *env);

  ZLM::IO::BufferedReader *reader;
  sysenvt *env;
  sysenv_string text;  // text of the current token
  ropf_token_kind kind = ropf_token_kind::None;
  int64_t start_line = 0;  // where the current token's first character stood
  int64_t start_column = 0;
  bool intag = false;  // inside a tag, up to its ']'
  int64_t line = 1;
  int64_t column = 1;
  sysenv_string tagnames;       // the names of the open tags, back to back
  ropf_list<int64_t> tagstarts;  // where each open tag's name begins
  int peeked;                    // the byte looked at, -1 at the end, NOPEEK for none
  bool wholequoted = false;      // a Text token that is exactly one quoted stretch
  bool skipping = false;         // inside a comment block being skipped

  static constexpr int NOPEEK = -2;
};

// Reads the next token (text_mode: raw text between tags) and makes it
// current. Throws SyntaxError, EOFError and MismatchedTagError.
ropf_token_kind ropf_next_token(ropf_tokenizer &t, bool text_mode);
inline std::string_view ropf_token_text(const ropf_tokenizer &t)
{
  return std::string_view(t.text.data(), t.text.size());
}
// Opens the empty bottom entry of the tag stack (the driver, before the
// first token).
void ropf_tag_stack_push(ropf_tokenizer &t, std::string_view name);
// The number of open tags.
inline int64_t ropf_tag_depth(const ropf_tokenizer &t)
{
  return static_cast<int64_t>(t.tagstarts.size());
}

// Raises an error class at the current token's position.
template <class E>
[[noreturn]] void ropf_raise(const ropf_tokenizer &t, int32_t source_line)
{
  E e{};
  e.source_file = "src/zolma/zolmaropf";
  e.source_line = source_line;
  e.input_line = t.start_line;
  e.input_column = t.start_column;
  throw e;
}

// The parameters of one tag: keys and values back to back in one buffer. A
// parameter written without '=' has an empty key.
struct ropf_tag_params {
  explicit ropf_tag_params(sysenvt *env);
  int64_t count() const { return static_cast<int64_t>(bounds.size() / 3); }
  std::string_view key(int64_t i) const;
  std::string_view value(int64_t i) const;
  bool haskey(int64_t i) const { return !key(i).empty(); }

  sysenv_string buffer;
  ropf_list<int64_t> bounds;  // per parameter: key start, key end (= value start), value end
};

// Reads the parameters of the current start tag (or end tag with
// parameters) up to its ']' into list, then one more token.
void ropf_parse_tag_params(ropf_tokenizer &t, ropf_tag_params &list);
// Skips the section whose tag is open at stack depth depth, up to and
// including its end tag; the token after it becomes current.
void ropf_skip_section(ropf_tokenizer &t, int64_t depth);

// ---- Model -------------------------------------------------------------------------------

// Names in order of first occurrence with hashed lookup (zolmanametable.h).
// Empty names are never looked up: each is an item of its own.
struct ropf_name_table {
  explicit ropf_name_table(sysenvt *env) : table(env) {}
  int64_t size() const { return table.count(); }
  std::string_view name(int64_t i) const { return table.view(static_cast<int32_t>(i)); }

  zolmafmt_names table;
};

// -1 for an empty name or one not in the table.
int64_t ropf_name_table_find(const ropf_name_table &table, std::string_view name);
int64_t ropf_name_table_intern(ropf_name_table &table, std::string_view name, bool *isnew);
int64_t ropf_name_table_intern_hashed(ropf_name_table &table, std::string_view name, uint64_t hash,
                                      bool *isnew);
int64_t ropf_name_table_add_unnamed(ropf_name_table &table);

// Zero-terminated texts back to back.
struct ropf_textlist {
  explicit ropf_textlist(sysenvt *env);
  int64_t count() const { return static_cast<int64_t>(starts.size()); }
  const char *get(int64_t i) const { return bytes.data() + starts[i]; }
  void push(std::string_view text);

  sysenv_string bytes;
  ropf_list<int64_t> starts;
};

// One [solution] block: parallel lists per listed variable and constraint.
struct ropf_solution {
  ropf_solution(sysenvt *env, int32_t kind);

  int32_t kind;  // ZLM_SOL_ITR, ZLM_SOL_BAS or ZLM_SOL_ITG
  ropf_list<int64_t> variables;
  ropf_list<int64_t> constraints;
  ropf_list<int32_t> skx, skc;
  ropf_list<double> xx, slx, sux, snx;
  ropf_list<double> xc, slc, suc, y;
};

struct ropf_model {
  explicit ropf_model(sysenvt *env);
  ~ropf_model();
  ropf_model(const ropf_model &) = delete;
  ropf_model &operator=(const ropf_model &) = delete;

  sysenvt *env;
  dtoaenv *number_parser = nullptr;
  sysenv_string problem_name;
  sysenv_string objective_name;
  ropf_name_table variable_names;
  ropf_name_table constraint_names;
  ropf_textlist cone_names;
  double default_lower = 0.0;
  double default_upper = 0.0;
  ropf_list<uint8_t> cone_member;
  int32_t sense = 0;
  ropf_list<int64_t> c_sub;
  ropf_list<double> c_val;
  double cfix = 0.0;
  ropf_list<int64_t> a_ptr;  // one more entry than constraints
  ropf_list<int64_t> a_sub;
  ropf_list<double> a_val;
  ropf_list<int64_t> qc_subi, qc_subj;
  ropf_list<double> qc_val;
  ropf_list<int64_t> qc_ptr;  // one more entry than constraints
  ropf_list<int64_t> qo_subi, qo_subj;
  ropf_list<double> qo_val;
  ropf_list<int32_t> cone_type;
  ropf_list<double> cone_par;
  ropf_list<int64_t> cone_sub;
  ropf_list<int64_t> cone_ptr;  // one more entry than cones
  ropf_list<int64_t> variable_order;
  ropf_list<double> blx, bux;
  ropf_list<uint8_t> blx_given, bux_given, blx_inf, bux_inf;
  ropf_list<double> blc, buc;
  ropf_list<uint8_t> blc_fin, buc_fin;
  // Per variable and per constraint: the bounds were last given by "=". Equal
  // finite bounds are fixed then, and ranged when inequalities gave them (a
  // range written as "0 <= x <= 0" reads back as it was written).
  ropf_list<uint8_t> bx_equal, bc_equal;
  ropf_list<int64_t> integer_variables;
  ropf_tag_params tag_params;
  ropf_list<ropf_solution> solutions;
  ropf_textlist params;  // name, value, name, value, ...
  // Linear terms of the expression being read whose names are not looked
  // up yet (zolmaropf_parse.cpp): names back to back, their starts, hashes
  // and coefficients.
  sysenv_string pending_names;
  ropf_list<size_t> pending_at;
  ropf_list<uint64_t> pending_hash;
  ropf_list<double> pending_val;
};

// A variable's model index, created (free, at the default bound values) when
// the name is new; every empty name creates a variable.
int64_t ropf_model_var_index(ropf_model &m, std::string_view name);
// The same with the name's hash (zolmafmt_names::hash) given.
int64_t ropf_model_var_index_hashed(ropf_model &m, std::string_view name, uint64_t hash);
// A constraint's index, created (free, empty row) when the name is new;
// every empty name creates a constraint.
int64_t ropf_model_con_index(ropf_model &m, std::string_view name);

// ---- Sections, driver and loader ---------------------------------------------------------

// Each is called with its start tag current and leaves the token after its
// end tag current.
void ropf_parse_objective(ropf_model &m, ropf_tokenizer &t);
void ropf_parse_constraints(ropf_model &m, ropf_tokenizer &t);
void ropf_parse_bounds(ropf_model &m, ropf_tokenizer &t);
void ropf_parse_integer(ropf_model &m, ropf_tokenizer &t);
void ropf_parse_variables(ropf_model &m, ropf_tokenizer &t);
void ropf_parse_solutions(ropf_model &m, ropf_tokenizer &t);
void ropf_parse_problemname(ropf_model &m, ropf_tokenizer &t);
void ropf_parse_vendor(ropf_model &m, ropf_tokenizer &t);

// Puts the model into the (empty) task; throws an already reported response
// code (ZLM::ZolmaError) or std::bad_alloc.
void ropf_load_task(const ropf_model &m, zlmtaskt *task);

// The read driver: parse, then load; every exception passes.
void ropf_read_task(zlmtaskt *task, ZLM::IO::BufferedReader &in);
// ropf_read_stream without a buffer of its own: reader errors reported and
// raised as ZLM::ZolmaError.
void ropf_read_reader(zlmtaskt *task, ZLM::IO::BufferedReader &in);

#endif
