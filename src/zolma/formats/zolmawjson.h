// JSON writer of tasks and solutions: the emitter that every JSON document
// of the library is written through, the name tables of the enumeration
// codes, the section writers of "Task/data" and the document writers.
//
// The emitter appends JSON syntax to a buffered writer: members (key
// scopes that raise the depth), objects, arrays, strings with the format's
// escapes, integers, and doubles in their shortest round-trip form (an
// infinity as 1e500 with its sign). Indented layout puts each member on a
// line of its own, 3 spaces per depth level. The emitter keeps no stack:
// the writers open and close scopes in order, and a scope closes what it
// opened also while an exception passes.
//
// Failures travel as exceptions: a task query's code as ZLM::ZolmaError
// (already reported), an allocation failure as std::bad_alloc, a stream
// failure as the stream layer's exception.
#ifndef ZOLMA_ZOLMA_ZOLMAWJSON_H
#define ZOLMA_ZOLMA_ZOLMAWJSON_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "cpub/gio.h"
#include "cpub/sysenvstr.h"
#include "zolma/formats/zolmaformats.h"

struct zlmtaskt;

struct wjson_emitter {
  zlmtaskt *task;
  ZLM::IO::BufferedWriter &out;
  bool indent;
  int32_t indent_width;
  int32_t depth;
  // A checking pass: the document is walked and every text tested as it
  // would be written, but nothing is formatted or handed to out.
  bool dry = false;
};

// Scratch arrays of the writers, allocated through the task's environment.
template <class T>
using wjson_vector = std::vector<T, sysenv_allocator<T>>;

// n zero values (none for n below 1).
template <class T>
wjson_vector<T> wjson_scratch(sysenvt *env, int64_t n)
{
  return wjson_vector<T>(static_cast<size_t>(n > 0 ? n : 0), T{}, sysenv_allocator<T>(env));
}

// ---- Emitter primitives --------------------------------------------------------------

// Bytes into the buffered writer; dropped when it is closed or failed.
void wjson_put(wjson_emitter &e, char c);
void wjson_putbytes(wjson_emitter &e, const char *bytes, size_t n);
// Indented layout only: a line feed, then depth * indent_width + extra spaces.
void wjson_newline(wjson_emitter &e, int32_t extra);
// Opens a key scope (depth + 1): an optional ",", the line break, "key":.
void wjson_key(wjson_emitter &e, std::string_view name, bool comma);
void wjson_string(wjson_emitter &e, std::string_view bytes);
void wjson_int32(wjson_emitter &e, int32_t v);
void wjson_int64(wjson_emitter &e, int64_t v);
void wjson_number(wjson_emitter &e, double v);
void wjson_int32_array(wjson_emitter &e, const int32_t *v, int64_t n);
void wjson_int64_array(wjson_emitter &e, const int64_t *v, int64_t n);
void wjson_number_array(wjson_emitter &e, const double *v, int64_t n);
void wjson_close_object(wjson_emitter &e);
void wjson_close_array(wjson_emitter &e);

// A member whose value follows at once: the key scope ends with the object.
class wjson_keyscope {
public:
  wjson_keyscope(wjson_emitter &e, std::string_view name, bool comma) : e_(e)
  {
    wjson_key(e, name, comma);
  }
  ~wjson_keyscope() { --e_.depth; }
  wjson_keyscope(const wjson_keyscope &) = delete;
  wjson_keyscope &operator=(const wjson_keyscope &) = delete;

private:
  wjson_emitter &e_;
};

// An object or array whose opening bracket has been put. close() puts the
// closing bracket; a scope left by an exception puts it too, dropping any
// failure of that last write (the first failure is the one that travels).
class wjson_bracketscope {
public:
  wjson_bracketscope(wjson_emitter &e, bool object) : e_(e), object_(object)
  {
    wjson_put(e, object ? '{' : '[');
  }
  ~wjson_bracketscope();
  void close();
  wjson_bracketscope(const wjson_bracketscope &) = delete;
  wjson_bracketscope &operator=(const wjson_bracketscope &) = delete;

private:
  wjson_emitter &e_;
  bool object_;
  bool open_ = true;
};

// Members with a plain value.
void wjson_key_string(wjson_emitter &e, std::string_view name, std::string_view value, bool comma);
void wjson_key_cstring(wjson_emitter &e, std::string_view name, const char *value, bool comma);
void wjson_key_int32(wjson_emitter &e, std::string_view name, int32_t v, bool comma);
void wjson_key_int64(wjson_emitter &e, std::string_view name, int64_t v, bool comma);
void wjson_key_number(wjson_emitter &e, std::string_view name, double v, bool comma);
void wjson_key_int32_array(wjson_emitter &e, std::string_view name, const int32_t *v, int64_t n,
                           bool comma);
void wjson_key_int64_array(wjson_emitter &e, std::string_view name, const int64_t *v, int64_t n,
                           bool comma);
void wjson_key_number_array(wjson_emitter &e, std::string_view name, const double *v, int64_t n,
                            bool comma);
// A member whose value is an array of n strings, string i given by name(i).
template <class Name>
void wjson_key_string_array(wjson_emitter &e, std::string_view key, int64_t n, Name name,
                            bool comma)
{
  wjson_keyscope k(e, key, comma);
  wjson_bracketscope a(e, false);
  for (int64_t i = 0; i < n; ++i) {
    if (i > 0) wjson_put(e, ',');
    wjson_string(e, name(i));
  }
  a.close();
}
// "key":[v0,...] at the current position, with no line break or depth change.
void wjson_inline_int32_array(wjson_emitter &e, std::string_view name, const int32_t *v,
                              int64_t n);
// The line break at the current depth, then "}".
void wjson_end_document(wjson_emitter &e);

// ---- Name tables (the empty text for a code outside the table) ----------------------

// The names of each table in code order, ended by a null entry; the reader
// looks names up in the same lists.
extern const char *const wjson_boundkey_names[];
extern const char *const wjson_vartype_names[];
extern const char *const wjson_conetype_names[];
extern const char *const wjson_domaintype_names[];
extern const char *const wjson_solution_names[];
extern const char *const wjson_prosta_names[];
extern const char *const wjson_solsta_names[];
extern const char *const wjson_statuskey_names[];

const char *wjson_boundkey_name(int32_t code);
const char *wjson_conetype_name(int32_t code);
const char *wjson_domaintype_name(int32_t code);
const char *wjson_solution_name(int32_t code);
const char *wjson_prosta_name(int32_t code);
const char *wjson_solsta_name(int32_t code);
const char *wjson_statuskey_name(int32_t code);

// ---- Section writers of "Task/data" --------------------------------------------------
// Each writes its member into the open "Task/data" object (after a "," when
// comma is set) and returns true, or writes nothing and returns comma.

bool wjson_write_var(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_con(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_barvar(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_objective(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_a(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_bara(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_afe(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_afe_f(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_afe_g(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_afe_barf(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_domains(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_acc(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_djc(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_matrixstore(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_qcon(zlmtaskt *task, wjson_emitter &e, bool comma);
bool wjson_write_qcone(zlmtaskt *task, wjson_emitter &e, bool comma);

// ---- Documents -----------------------------------------------------------------------

// The JSON task file. Each extra text "key=value" becomes one string member
// of "Task/INFO" (a text without "=" is a key with an empty value).
void wjson_write_task(zlmtaskt *task, ZLM::IO::AbstractWriter &out, zolmaformats_texts *extra);
// The JSON solution file: name, defined solutions and information items.
void wjson_write_solution_file(zlmtaskt *task, ZLM::IO::AbstractWriter &out);

#endif
