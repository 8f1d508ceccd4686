// JSON reader of tasks and solutions: a cursor over a buffered byte stream
// that counts lines and columns, token and value readers that store
// straight into growable arrays, name tables and list collections, the
// parsers of "Task/data" and of the top level, and the loader that checks
// the parsed state and moves it into the task.
//
// Nothing is written into the task while the text is parsed: the whole file
// becomes the reader state, every cross-check runs next, and only then is
// the task emptied and rebuilt. A failure is reported once where it is
// found (JSON errors with the cursor's line and column) and raised as
// ZLM::ZolmaError; an allocation failure travels as std::bad_alloc.
#ifndef ZOLMA_ZOLMA_ZOLMARJSON_H
#define ZOLMA_ZOLMA_ZOLMARJSON_H

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "cpub/gio.h"
#include "cpub/sysenvstr.h"
#include "zolma/formats/zolmaformats.h"

struct zlmtaskt;

// ---- Tokens and values ---------------------------------------------------------------

template <class T>
using rjson_array = std::vector<T, sysenv_allocator<T>>;
using rjson_text = sysenv_string;

// Line and column are those of the first byte not yet consumed. The cursor
// holds at most one byte taken from the stream but not consumed yet.
struct rjson_cursor {
  explicit rjson_cursor(ZLM::IO::BufferedReader &reader) : in(reader) {}
  ZLM::IO::BufferedReader &in;
  int32_t line = 1;
  int32_t column = 1;
  int ahead = -1;
  bool has_ahead = false;
};

// Names back to back, each followed by a zero byte; offsets[i] is the start
// of name i and the last offset the text's length.
struct rjson_names {
  explicit rjson_names(sysenvt *env);
  int64_t count() const { return static_cast<int64_t>(offsets.size()) - 1; }
  const char *name(int64_t i) const { return text.data() + offsets[i]; }
  int64_t length(int64_t i) const { return offsets[i + 1] - offsets[i] - 1; }
  rjson_text text;
  rjson_array<int64_t> offsets;
};

// Inner arrays back to back; list i is data[offsets[i] .. offsets[i+1]).
template <class T>
struct rjson_lists {
  explicit rjson_lists(sysenvt *env) : data(sysenv_allocator<T>(env)), offsets(sysenv_allocator<int64_t>(env)) {}
  int64_t count() const { return offsets.empty() ? 0 : static_cast<int64_t>(offsets.size()) - 1; }
  int64_t size(int64_t i) const { return offsets[i + 1] - offsets[i]; }
  const T *list(int64_t i) const { return data.data() + offsets[i]; }
  rjson_array<T> data;
  rjson_array<int64_t> offsets;
};

template <class T>
void rjson_append(rjson_array<T> &a, T v)
{
  if (a.size() == a.capacity()) a.reserve(a.size() + a.size() / 2 + 1);
  a.push_back(v);
}

// The continuation bytes (0x80 to 0xBF) that a lead byte 0xC0 to 0xFE
// announces: the rule by which the reader takes texts, and by which the
// writer refuses a text the reader would not take back.
inline int rjson_continuations(int lead)
{
  if (lead <= 0xDF) return 1;
  if (lead <= 0xEF) return 2;
  if (lead <= 0xF7) return 3;
  if (lead <= 0xFB) return 4;
  if (lead <= 0xFD) return 5;
  return 6;
}

// The next byte, not consumed (whitespace is not skipped). Bytes are 0 to
// 255; the end of the input is -1.
inline int rjson_peek_raw(rjson_cursor &c)
{
  if (!c.has_ahead) {
    c.ahead = c.in.get_byte();
    c.has_ahead = true;
  }
  return c.ahead;
}
// Consumes the next byte and gives it; at the end the column still moves.
inline int rjson_next_char(rjson_cursor &c)
{
  const int b = rjson_peek_raw(c);
  if (b >= 0) c.has_ahead = false;
  if (b == '\n') {
    ++c.line;
    c.column = 1;
  } else {
    ++c.column;
  }
  return b;
}
// Skips whitespace and gives the next byte, not consumed.
int rjson_peek(rjson_cursor &c);
// The cursor's position in a raised error.
[[noreturn]] void rjson_syntax_error(zlmtaskt *task, const rjson_cursor &c);
[[noreturn]] void rjson_format_error(zlmtaskt *task, const rjson_cursor &c);
// Requires the next significant byte and consumes it; code 1175 or 1178.
void rjson_expect(zlmtaskt *task, rjson_cursor &c, char byte, bool format);
// Consumes the next significant byte when it is the given one.
bool rjson_accept(rjson_cursor &c, char byte);

void rjson_read_key(zlmtaskt *task, rjson_cursor &c, rjson_text &key);
void rjson_read_string(zlmtaskt *task, rjson_cursor &c, rjson_text &text);
void rjson_skip_string(zlmtaskt *task, rjson_cursor &c);
double rjson_read_double(zlmtaskt *task, rjson_cursor &c, rjson_text &scratch);
int32_t rjson_read_int32(zlmtaskt *task, rjson_cursor &c);
int64_t rjson_read_int64(zlmtaskt *task, rjson_cursor &c);
void rjson_skip_number(zlmtaskt *task, rjson_cursor &c);
void rjson_skip_compound(zlmtaskt *task, rjson_cursor &c);
void rjson_skip_value(zlmtaskt *task, rjson_cursor &c);
void rjson_read_int32_array(zlmtaskt *task, rjson_cursor &c, rjson_array<int32_t> &a);
void rjson_read_int64_array(zlmtaskt *task, rjson_cursor &c, rjson_array<int64_t> &a);
void rjson_read_double_array(zlmtaskt *task, rjson_cursor &c, rjson_text &scratch,
                             rjson_array<double> &a);
void rjson_read_name_list(zlmtaskt *task, rjson_cursor &c, rjson_names &names);
// Code of a name in a null-ended list (its position, or codes[position]
// when codes is given); -1 when absent.
int32_t rjson_lookup(std::string_view name, const char *const *names, const int32_t *codes);
void rjson_read_enum_array(zlmtaskt *task, rjson_cursor &c, rjson_text &scratch,
                           rjson_array<int32_t> &a, const char *const *names,
                           const int32_t *codes);
void rjson_read_int32_lists(zlmtaskt *task, rjson_cursor &c, rjson_lists<int32_t> &l);
void rjson_read_int64_lists(zlmtaskt *task, rjson_cursor &c, rjson_lists<int64_t> &l);
void rjson_read_double_lists(zlmtaskt *task, rjson_cursor &c, rjson_text &scratch,
                             rjson_lists<double> &l);

// Framing of an object or array: the opening bracket (1178 when missing,
// or 1175 with format false), then, unless the closing bracket follows at
// once (and empty is allowed), elements separated by commas, then the
// closing bracket (1175 when missing, or 1178 with close_format).
template <class Element>
void rjson_frame(zlmtaskt *task, rjson_cursor &c, char open, bool open_format, bool allow_empty,
                 bool close_format, Element element)
{
  rjson_expect(task, c, open, open_format);
  const char close = open == '{' ? '}' : ']';
  if (!allow_empty || rjson_peek(c) != close) {
    do element();
    while (rjson_accept(c, ','));
  }
  rjson_expect(task, c, close, close_format);
}

// ---- The parsed task -----------------------------------------------------------------

// Entries whose terms lie in flat arrays: entry k owns [term[k], term[k+1]).
struct rjson_bar {
  explicit rjson_bar(sysenvt *env);
  rjson_array<int64_t> row;  // expression index (barf) or constraint (bara), 32-bit for bara
  rjson_array<int32_t> var;
  rjson_array<double> weights;
  rjson_array<int64_t> matrices;
  rjson_array<int64_t> term;
};

// Entries of triplet terms ("Q" of the constraints, "MatrixStore").
struct rjson_triplets {
  explicit rjson_triplets(sysenvt *env);
  rjson_array<int32_t> head;  // the constraint (Q) or the dimension (MatrixStore)
  rjson_array<int64_t> term;
  rjson_array<int32_t> subi, subj;
  rjson_array<double> val;
};

struct rjson_taskdata {
  explicit rjson_taskdata(sysenvt *env);
  // "var" and "con"
  rjson_names varname, conname;
  rjson_array<int32_t> varbk, vartype, conbk;
  rjson_array<double> varbl, varbu, conbl, conbu;
  // "barvar"
  rjson_names barvarname;
  rjson_array<int32_t> barvardim;
  // "objective"
  int32_t sense = 0;
  bool sense_given = false;
  rjson_text objname;
  double cfix = 0.0;
  rjson_array<int32_t> csubj;
  rjson_array<double> cval;
  rjson_array<int32_t> qosubi, qosubj;
  rjson_array<double> qoval;
  rjson_bar barc;
  // "A"
  rjson_array<int32_t> asubi, asubj;
  rjson_array<double> aval;
  // "Q", "bara", "MatrixStore"
  rjson_triplets qcon;
  rjson_bar bara;
  rjson_triplets matrices;
  // "qcone"
  rjson_names conename;
  rjson_array<int32_t> conetype;
  rjson_array<double> conepar;
  rjson_lists<int32_t> conemembers;
  // "AFE"
  int64_t numafe = 0;
  rjson_array<int64_t> fsubi;
  rjson_array<int32_t> fsubj;
  rjson_array<double> fval;
  rjson_array<int64_t> gsubi;
  rjson_array<double> gval;
  rjson_bar barf;
  // "domains"
  rjson_names domainname;
  rjson_array<int32_t> domaintype;
  rjson_array<int64_t> domainsize, sizeoffsets;
  rjson_array<double> domainpar;
  rjson_array<int64_t> paroffsets;
  // "ACC"
  rjson_names accname;
  rjson_array<int64_t> accdomain;
  rjson_lists<int64_t> accafeidx;
  rjson_lists<double> accb;
  // "DJC"
  rjson_names djcname;
  rjson_lists<int64_t> djctermsize, djcdomain, djcafeidx;
  rjson_lists<double> djcb;
};

void rjson_read_data(zlmtaskt *task, rjson_taskdata &d, rjson_cursor &c);

// ---- Reader state --------------------------------------------------------------------

struct rjson_solution {
  explicit rjson_solution(sysenvt *env);
  int32_t prosta = 0, solsta = 0;
  bool prosta_given = false, solsta_given = false;
  rjson_array<int32_t> skc, skx, skn;
  rjson_array<double> xc, xx, y, slc, suc, slx, sux, snx;
  rjson_lists<double> doty, barx, bars;
};

// A new parsed solution: no status given, every vector empty. The record
// frees what it holds when it goes.
std::unique_ptr<rjson_solution> rjson_solution_new(sysenvt *env);

struct rjson_params {
  explicit rjson_params(sysenvt *env);
  rjson_names symname, symvalue;  // integer parameters with a symbolic value
  rjson_names intname;            // integer parameters with a numeric value
  rjson_array<int32_t> intvalue;
  rjson_names douname;
  rjson_array<double> douvalue;
  rjson_names strname;            // string parameters: names only
  // Name tables grow by appending here (a repeated group adds entries).
  void add(rjson_names &names, std::string_view name);
};

struct rjson_state {
  explicit rjson_state(sysenvt *env);
  rjson_text taskname;
  rjson_taskdata data;
  // Slots in solution-kind order: interior, basic, integer.
  std::unique_ptr<rjson_solution> solutions[3];
  rjson_params params;
};

void rjson_read_task(zlmtaskt *task, ZLM::IO::AbstractReader &in, zolmaformats_texts *extra);
void rjson_read_solution_file(zlmtaskt *task, ZLM::IO::AbstractReader &in);

// ---- Loading -------------------------------------------------------------------------

void rjson_load_task(rjson_state &s, zlmtaskt *task);
void rjson_check_solutions(const rjson_state &s, int32_t numvar, int32_t numcon, int32_t numcone,
                           int64_t numacc, int32_t numbarvar, const int32_t *dims, zlmtaskt *task);
void rjson_load_solution(const rjson_solution &sol, int32_t kind, zlmtaskt *task,
                         bool store_statuses);

#endif
