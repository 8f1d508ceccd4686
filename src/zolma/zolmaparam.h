// Parameter metadata and parameter values.
//
// zolmaparam_meta is the per-environment description of every parameter
// (full names in 128-byte slots, defaults, check kinds, limits, owned copies
// of the string defaults), filled once from the parameter tables.
//
// zolmaparamt is the record of a task's parameter values with every operation
// the exported parameter functions perform: checked get, put and reset by
// index and by name, the text setter, the kind-and-index search of a full
// name, counts and names, copy. Each operation returns the response code of
// the exported function it stands for. A failure is handed once to the
// record's reporter, where it is detected, with the arguments of its message;
// the reporter's result is returned (an error reporter returns its code, a
// warning reporter 0). Without a reporter errors return their code and
// warnings 0. Nothing here checks a task handle: the exported functions do.
#ifndef ZOLMA_ZOLMA_ZOLMAPARAM_H
#define ZOLMA_ZOLMA_ZOLMAPARAM_H

#include "cpub/sysenv.h"
#include "zolma.h"
#include "zolma/zolmaparam_table.h"

#include <cstdint>

constexpr int32_t ZOLMAPARAM_NAME_SLOT = 128;
constexpr int32_t ZOLMAPARAM_NUM_ALL = ZOLMAPARAM_NUM_DOU + ZOLMAPARAM_NUM_INT + ZOLMAPARAM_NUM_STR;


struct zolmaparam_meta {
  // Full names: the double parameters, then the integer, then the string
  // parameters, each in index order.
  char names[ZOLMAPARAM_NUM_ALL][ZOLMAPARAM_NAME_SLOT];
  int32_t intdefault[ZOLMAPARAM_NUM_INT];
  int32_t intcheck[ZOLMAPARAM_NUM_INT];
  int32_t intlower[ZOLMAPARAM_NUM_INT];
  int32_t intupper[ZOLMAPARAM_NUM_INT];
  double doudefault[ZOLMAPARAM_NUM_DOU];
  int32_t doucheck[ZOLMAPARAM_NUM_DOU];
  double doulower[ZOLMAPARAM_NUM_DOU];
  double douupper[ZOLMAPARAM_NUM_DOU];
  char *strdefault[ZOLMAPARAM_NUM_STR];  // owned, allocated on the environment
};

// Fills the metadata from the tables; 0, or 1051 when a string default cannot
// be copied (then nothing stays allocated).
int32_t zolmaparam_meta_fill(zolmaparam_meta *meta, sysenvt *env);
void zolmaparam_meta_free(zolmaparam_meta *meta, sysenvt *env);
// Full name of parameter index of a kind (type code 1, 2, 3); null outside.
const char *zolmaparam_meta_name(const zolmaparam_meta *meta, int32_t type, int32_t index);

// A failure to report, with the arguments of its message in field order:
// 1206-1209 text (the name); 1210 number (the index), word (the kind);
// 1215, 1216, 1217 text (the value as text), name (the parameter's name);
// 1218 number (the type code); 66 and 1051 none.
struct zolmaparam_report {
  int32_t code;
  int64_t number;
  const char *text;
  const char *name;
  const char *word;
};
typedef int32_t (*zolmaparam_reportfunc)(void *handle, const zolmaparam_report *report);
// Value of a symbolic constant by its full name ("ZLM_ON"); 1 when known.
typedef int32_t (*zolmaparam_symbolfunc)(const char *name, int32_t *value);

struct zolmaparamt;
// Hands a failure to the record's reporter and returns its result; without a
// reporter an error returns its code and a warning 0. Null texts read as "".
int32_t zolmaparam_fail(const zolmaparamt *p, int32_t code, int64_t number = 0,
                        const char *text = nullptr, const char *name = nullptr,
                        const char *word = nullptr);

struct zolmaparamt {
  sysenvt *env;                  // allocator of the string values
  const zolmaparam_meta *meta;   // the environment's descriptions
  zolmaparam_reportfunc report;  // null: nothing is reported
  void *reporthandle;
  zolmaparam_symbolfunc symbolvalue;  // null: the constants of the value sets
  int32_t ivalues[ZOLMAPARAM_NUM_INT];
  double dvalues[ZOLMAPARAM_NUM_DOU];
  char *svalues[ZOLMAPARAM_NUM_STR];  // owned; null reads as the empty string
};

// Life cycle. Init leaves every value zero and every string null; reset
// gives every parameter its default (the task's ZLM_resetparameters).
void zolmaparam_init(zolmaparamt *p, sysenvt *env, const zolmaparam_meta *meta);
void zolmaparam_sethooks(zolmaparamt *p, zolmaparam_reportfunc report, void *handle,
                         zolmaparam_symbolfunc symbolvalue);
void zolmaparam_destroy(zolmaparamt *p);
int32_t zolmaparam_reset(zolmaparamt *p);
// Copies every value of src into dst (used when a task is cloned).
int32_t zolmaparam_copy(zolmaparamt *dst, const zolmaparamt *src);

// Internal accessors, read where a value is used, with constant indices.
int32_t zolmaparam_getint(const zolmaparamt *p, int32_t i);  // asserts 0 <= i < 187
int64_t zolmaparam_getlint(const zolmaparamt *p, int32_t i);
double zolmaparam_getdou(const zolmaparamt *p, int32_t i);  // unchecked
const char *zolmaparam_getstr(const zolmaparamt *p, int32_t i);  // may be null; asserts

// Access by index.
int32_t zolmaparam_getdouparam(zolmaparamt *p, int32_t i, double *value);
int32_t zolmaparam_getintparam(zolmaparamt *p, int32_t i, int32_t *value);
int32_t zolmaparam_getlintparam(zolmaparamt *p, int32_t i, int64_t *value);
int32_t zolmaparam_putdouparam(zolmaparamt *p, int32_t i, double value);
int32_t zolmaparam_putintparam(zolmaparamt *p, int32_t i, int32_t value);
int32_t zolmaparam_putlintparam(zolmaparamt *p, int32_t i, int64_t value);
int32_t zolmaparam_putstrparam(zolmaparamt *p, int32_t i, const char *value);
int32_t zolmaparam_resetdouparam(zolmaparamt *p, int32_t i);
int32_t zolmaparam_resetintparam(zolmaparamt *p, int32_t i);
int32_t zolmaparam_resetstrparam(zolmaparamt *p, int32_t i);
int32_t zolmaparam_getstrparamlen(zolmaparamt *p, int32_t i, int32_t *len);
int32_t zolmaparam_getstrparam(zolmaparamt *p, int32_t i, int32_t size, int32_t *len, char *buffer);
// The copy is allocated on the record's allocator; free it with SYSENV_FREE.
int32_t zolmaparam_getstrparamal(zolmaparamt *p, int32_t i, int32_t extra, char **out);

// Access by name: "ZLM_IPAR_LOG" exactly, or "iparam.log" with the bare name
// in any case (and likewise dparam., sparam.).
int32_t zolmaparam_isdouparname(zolmaparamt *p, const char *name, int32_t *index);
int32_t zolmaparam_isintparname(zolmaparamt *p, const char *name, int32_t *index);
int32_t zolmaparam_isstrparname(zolmaparamt *p, const char *name, int32_t *index);
int32_t zolmaparam_getnadouparam(zolmaparamt *p, const char *name, double *value);
int32_t zolmaparam_getnaintparam(zolmaparamt *p, const char *name, int32_t *value);
int32_t zolmaparam_getnastrparam(zolmaparamt *p, const char *name, int32_t size, int32_t *len,
                                 char *buffer);
int32_t zolmaparam_getnastrparamal(zolmaparamt *p, const char *name, int32_t extra, char **out);
int32_t zolmaparam_putnadouparam(zolmaparamt *p, const char *name, double value);
int32_t zolmaparam_putnaintparam(zolmaparamt *p, const char *name, int32_t value);
int32_t zolmaparam_putnastrparam(zolmaparamt *p, const char *name, const char *value);
// Sets a parameter of any kind from its full name (blanks ignored) and a
// value text.
int32_t zolmaparam_putparam(zolmaparamt *p, const char *name, const char *text);
// Kind (type code) and index of a full name; type 0 and index 24 when no
// parameter has that name. Always 0.
int32_t zolmaparam_whichparam(zolmaparamt *p, const char *name, int32_t *type, int32_t *index);

// Counts and names.
int32_t zolmaparam_getparammax(zolmaparamt *p, int32_t type, int32_t *count);
int32_t zolmaparam_getnumparam(zolmaparamt *p, int32_t type, int32_t *count);
// Copies the full name (at most 48 characters and the terminator).
int32_t zolmaparam_getparamname(zolmaparamt *p, int32_t type, int32_t i, char *buffer);

#endif
