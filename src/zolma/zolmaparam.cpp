// Parameter metadata and a task's parameter values (see zolmaparam.h).
//
// Inputs: the parameter tables, the environment's metadata filled from them,
// and the values, names and texts that callers pass. Every stored value
// satisfies its parameter's check; a refused value leaves the old one in
// place. Failures are handed to the record's reporter once, where they are
// detected, and the reporter's result is returned.
#include "zolma/zolmaparam.h"

#include <fast_float/fast_float.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

// Allocations handed to callers name this module as their source.
constexpr const char *SOURCE = "src/zolma/zolmaparam";

// Indices are compared as unsigned, so a negative index is out of range.
bool outside(int32_t i, int32_t count)
{
  return static_cast<uint32_t>(i) >= static_cast<uint32_t>(count);
}

int32_t indexerror(const zolmaparamt *p, int32_t i, const char *word)
{
  return zolmaparam_fail(p, ZLM_RES_ERR_PARAM_INDEX, i, nullptr, nullptr, word);
}

int32_t nameslot(int32_t type, int32_t index)
{
  switch (type) {
  case ZOLMAPARAM_TYPE_DOU:
    return index;
  case ZOLMAPARAM_TYPE_INT:
    return ZOLMAPARAM_NUM_DOU + index;
  default:
    return ZOLMAPARAM_NUM_DOU + ZOLMAPARAM_NUM_INT + index;
  }
}

const char *intname(const zolmaparamt *p, int32_t i)
{
  return p->meta->names[nameslot(ZOLMAPARAM_TYPE_INT, i)];
}

const char *douname(const zolmaparamt *p, int32_t i)
{
  return p->meta->names[nameslot(ZOLMAPARAM_TYPE_DOU, i)];
}

void freestr(zolmaparamt *p, int32_t i)
{
  if (p->svalues[i]) SYSENV_FREE(p->env, p->svalues[i]);
  p->svalues[i] = nullptr;
}

// Checked store of an integer value (index already checked). The value text
// of a refusal is the value in decimal.
int32_t storeint(zolmaparamt *p, int32_t i, int64_t value)
{
  if (value == p->ivalues[i]) return 0;
  const zolmaparam_meta *m = p->meta;
  const int32_t code = zolmaparam_checklint(m->intcheck[i], value, m->intlower[i], m->intupper[i]);
  if (code != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return zolmaparam_fail(p, code, 0, text, intname(p, i));
  }
  p->ivalues[i] = static_cast<int32_t>(value);
  return 0;
}

// The unquoted form of a value that begins with a double quote: the text up
// to the closing quote, with backslash-quote standing for a quote. The
// result is never longer than the value minus its opening quote.
char *unquote(sysenvt *env, const char *value)
{
  char *copy = SYSENV_CALLOC(env, std::strlen(value), char);
  if (!copy) return nullptr;
  char *out = copy;
  for (const char *c = value + 1; *c != '\0' && *c != '"'; ++c) {
    if (c[0] == '\\' && c[1] == '"') ++c;
    *out++ = *c;
  }
  return copy;
}

// A decimal 32-bit integer filling the whole text (leading blanks and a sign
// allowed); the empty text reads as 0.
bool wholeint32(const char *text, int32_t *value)
{
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// A decimal number filling the whole, non-empty text.
bool wholedouble(const char *text, double *value)
{
  const char *end = text + std::strlen(text);
  if (end == text) return false;
  const fast_float::from_chars_result r = fast_float::from_chars(text, end, *value);
  return r.ptr == end && (r.ec == std::errc() || r.ec == std::errc::result_out_of_range);
}

int32_t isparname(zolmaparamt *p, int32_t type, const char *name, int32_t *index)
{
  static constexpr const char *dotted[] = {nullptr, "dparam.", "iparam.", "sparam."};
  static constexpr int32_t unknown[] = {0, ZLM_RES_ERR_PARAM_NAME_DOU,
                                        ZLM_RES_ERR_PARAM_NAME_INT,
                                        ZLM_RES_ERR_PARAM_NAME_STR};
  const char *text = name ? name : "";
  int32_t k = -1;
  if (std::strncmp(text, zolmaparam_prefix(type), 9) == 0) {
    k = zolmaparam_lookup(type, text + 9);
  } else if (std::strncmp(text, dotted[type], 7) == 0) {
    char key[1025];
    std::size_t n = 0;
    for (const char *c = text + 7; *c != '\0' && n < 1024; ++c, ++n)
      key[n] = (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
    key[n] = '\0';
    k = zolmaparam_lookup(type, key);
  }
  if (k >= 0) {
    if (index) *index = k;
    return 0;
  }
  if (index) *index = zolmaparam_count(type);
  return zolmaparam_fail(p, unknown[type], 0, text);
}

}  // namespace

int32_t zolmaparam_fail(const zolmaparamt *p, int32_t code, int64_t number, const char *text,
                        const char *name, const char *word)
{
  if (!p->report) return code < 1000 ? 0 : code;
  const zolmaparam_report r{code, number, text ? text : "", name ? name : "", word ? word : ""};
  return p->report(p->reporthandle, &r);
}

// ---- Metadata ---------------------------------------------------------------

int32_t zolmaparam_meta_fill(zolmaparam_meta *meta, sysenvt *env)
{
  std::memset(meta, 0, sizeof *meta);
  for (int32_t type = ZOLMAPARAM_TYPE_DOU; type <= ZOLMAPARAM_TYPE_STR; ++type)
    for (int32_t i = 0; i < zolmaparam_count(type); ++i)
      std::snprintf(meta->names[nameslot(type, i)], ZOLMAPARAM_NAME_SLOT, "%s%s",
                    zolmaparam_prefix(type), zolmaparam_barename(type, i));
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_INT; ++i) {
    const zolmaparam_introw &r = zolmaparam_inttable[i];
    meta->intdefault[i] = r.dflt;
    meta->intcheck[i] = r.check;
    meta->intlower[i] = r.lower;
    meta->intupper[i] = r.upper;
  }
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_DOU; ++i) {
    const zolmaparam_dourow &r = zolmaparam_doutable[i];
    meta->doudefault[i] = r.dflt;
    meta->doucheck[i] = r.check;
    meta->doulower[i] = r.lower;
    meta->douupper[i] = r.upper;
  }
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_STR; ++i) {
    meta->strdefault[i] = SYSENV_STRDUP(env, zolmaparam_strtable[i].dflt);
    if (!meta->strdefault[i]) {
      zolmaparam_meta_free(meta, env);
      return ZLM_RES_ERR_SPACE;
    }
  }
  return 0;
}

void zolmaparam_meta_free(zolmaparam_meta *meta, sysenvt *env)
{
  for (char *&s : meta->strdefault) {
    if (s) SYSENV_FREE(env, s);
    s = nullptr;
  }
}

const char *zolmaparam_meta_name(const zolmaparam_meta *meta, int32_t type, int32_t index)
{
  const int32_t count = zolmaparam_count(type);
  if (count < 0 || outside(index, count)) return nullptr;
  return meta->names[nameslot(type, index)];
}

// ---- Life cycle ---------------------------------------------------------------

void zolmaparam_init(zolmaparamt *p, sysenvt *env, const zolmaparam_meta *meta)
{
  std::memset(p, 0, sizeof *p);
  p->env = env;
  p->meta = meta;
}

void zolmaparam_sethooks(zolmaparamt *p, zolmaparam_reportfunc report, void *handle,
                         zolmaparam_symbolfunc symbolvalue)
{
  p->report = report;
  p->reporthandle = handle;
  p->symbolvalue = symbolvalue;
}

void zolmaparam_destroy(zolmaparamt *p)
{
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_STR; ++i) freestr(p, i);
}

int32_t zolmaparam_reset(zolmaparamt *p)
{
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_INT; ++i) zolmaparam_resetintparam(p, i);
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_DOU; ++i) zolmaparam_resetdouparam(p, i);
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_STR; ++i) {
    const int32_t r = zolmaparam_resetstrparam(p, i);
    if (r != 0) return r;
  }
  return 0;
}

// String values are copied exactly, not through the text form of the put,
// so a value that itself begins with a double quote reaches the copy intact.
int32_t zolmaparam_copy(zolmaparamt *dst, const zolmaparamt *src)
{
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_INT; ++i) {
    const int32_t r = zolmaparam_putlintparam(dst, i, src->ivalues[i]);
    if (r != 0) return r;
  }
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_DOU; ++i) {
    const int32_t r = zolmaparam_putdouparam(dst, i, src->dvalues[i]);
    if (r != 0) return r;
  }
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_STR; ++i) {
    freestr(dst, i);
    dst->svalues[i] = SYSENV_STRDUP(dst->env, src->svalues[i]);
    if (!dst->svalues[i]) return zolmaparam_fail(dst, ZLM_RES_ERR_SPACE);
  }
  return 0;
}

// ---- Internal accessors ---------------------------------------------------------

int32_t zolmaparam_getint(const zolmaparamt *p, int32_t i)
{
  SYSENV_ASSERT(p->env, !outside(i, ZOLMAPARAM_NUM_INT));
  return p->ivalues[i];
}

int64_t zolmaparam_getlint(const zolmaparamt *p, int32_t i)
{
  SYSENV_ASSERT(p->env, !outside(i, ZOLMAPARAM_NUM_INT));
  return p->ivalues[i];
}

double zolmaparam_getdou(const zolmaparamt *p, int32_t i) { return p->dvalues[i]; }

const char *zolmaparam_getstr(const zolmaparamt *p, int32_t i)
{
  SYSENV_ASSERT(p->env, !outside(i, ZOLMAPARAM_NUM_STR));
  return p->svalues[i];
}

// ---- Access by index --------------------------------------------------------------

int32_t zolmaparam_getdouparam(zolmaparamt *p, int32_t i, double *value)
{
  if (outside(i, ZOLMAPARAM_NUM_DOU)) return indexerror(p, i, "double");
  if (value) *value = p->dvalues[i];
  return 0;
}

int32_t zolmaparam_getintparam(zolmaparamt *p, int32_t i, int32_t *value)
{
  if (outside(i, ZOLMAPARAM_NUM_INT)) return indexerror(p, i, "int");
  if (value) *value = p->ivalues[i];
  return 0;
}

int32_t zolmaparam_getlintparam(zolmaparamt *p, int32_t i, int64_t *value)
{
  if (outside(i, ZOLMAPARAM_NUM_INT)) return indexerror(p, i, "int");
  if (value) *value = p->ivalues[i];
  return 0;
}

// Equality is numeric: -0.0 equals +0.0, and a NaN equals nothing, so a NaN
// always meets the limits (which refuse it unless the kind checks nothing).
int32_t zolmaparam_putdouparam(zolmaparamt *p, int32_t i, double value)
{
  if (outside(i, ZOLMAPARAM_NUM_DOU)) return indexerror(p, i, "double");
  if (value == p->dvalues[i]) return 0;
  const zolmaparam_meta *m = p->meta;
  const int32_t code =
      zolmaparam_checklimits(m->doucheck[i], value, m->doulower[i], m->douupper[i]);
  if (code != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return zolmaparam_fail(p, code, 0, text, douname(p, i));
  }
  p->dvalues[i] = value;
  return 0;
}

int32_t zolmaparam_putintparam(zolmaparamt *p, int32_t i, int32_t value)
{
  if (outside(i, ZOLMAPARAM_NUM_INT)) return indexerror(p, i, "int");
  return storeint(p, i, value);
}

int32_t zolmaparam_putlintparam(zolmaparamt *p, int32_t i, int64_t value)
{
  if (outside(i, ZOLMAPARAM_NUM_INT)) return indexerror(p, i, "int");
  return storeint(p, i, value);
}

// The old value goes first; when the new one cannot be allocated the slot
// stays null (reads as empty) and 1051 is reported.
int32_t zolmaparam_putstrparam(zolmaparamt *p, int32_t i, const char *value)
{
  if (outside(i, ZOLMAPARAM_NUM_STR)) return indexerror(p, i, "string");
  freestr(p, i);
  char *copy;
  if (!value || *value == '\0')
    copy = SYSENV_CALLOC(p->env, 1, char);
  else if (*value == '"')
    copy = unquote(p->env, value);
  else
    copy = SYSENV_STRDUP(p->env, value);
  if (!copy) return zolmaparam_fail(p, ZLM_RES_ERR_SPACE);
  p->svalues[i] = copy;
  return 0;
}

int32_t zolmaparam_resetdouparam(zolmaparamt *p, int32_t i)
{
  if (outside(i, ZOLMAPARAM_NUM_DOU)) return indexerror(p, i, "double");
  return zolmaparam_putdouparam(p, i, p->meta->doudefault[i]);
}

int32_t zolmaparam_resetintparam(zolmaparamt *p, int32_t i)
{
  if (outside(i, ZOLMAPARAM_NUM_INT)) return indexerror(p, i, "int");
  return zolmaparam_putintparam(p, i, p->meta->intdefault[i]);
}

// The default is copied before the old value goes, so a failed copy keeps
// the old value; the failure is reported as 1051.
int32_t zolmaparam_resetstrparam(zolmaparamt *p, int32_t i)
{
  if (outside(i, ZOLMAPARAM_NUM_STR)) return indexerror(p, i, "string");
  char *copy = SYSENV_STRDUP(p->env, p->meta->strdefault[i]);
  if (!copy) return zolmaparam_fail(p, ZLM_RES_ERR_SPACE);
  freestr(p, i);
  p->svalues[i] = copy;
  return 0;
}

int32_t zolmaparam_getstrparamlen(zolmaparamt *p, int32_t i, int32_t *len)
{
  if (outside(i, ZOLMAPARAM_NUM_STR)) return indexerror(p, i, "str");
  const char *s = p->svalues[i];
  if (len) *len = s ? static_cast<int32_t>(std::strlen(s)) : 0;
  return 0;
}

// Copies the value and its terminator into a buffer of size bytes. A value
// that does not fit is cut to its first size - 1 characters, still
// terminated, and warning 66 is reported. Nothing is written for a size of 0
// or less.
int32_t zolmaparam_getstrparam(zolmaparamt *p, int32_t i, int32_t size, int32_t *len, char *buffer)
{
  if (outside(i, ZOLMAPARAM_NUM_STR)) return indexerror(p, i, "str");
  const char *s = p->svalues[i] ? p->svalues[i] : "";
  const int32_t n = static_cast<int32_t>(std::strlen(s));
  if (len) *len = n;
  if (!buffer) return 0;
  const int32_t result = n >= size ? zolmaparam_fail(p, ZLM_RES_WRN_SPAR_MAX_LEN) : 0;
  if (size > 0) {
    const int32_t copied = n < size ? n : size - 1;
    std::memcpy(buffer, s, static_cast<std::size_t>(copied));
    buffer[copied] = '\0';
  }
  return result;
}

// The copy has extra zero bytes after the value's terminator, so a caller can
// append in place; a negative extra counts as 0.
int32_t zolmaparam_getstrparamal(zolmaparamt *p, int32_t i, int32_t extra, char **out)
{
  if (out) *out = nullptr;
  if (outside(i, ZOLMAPARAM_NUM_STR)) return indexerror(p, i, "str");
  const char *s = p->svalues[i] ? p->svalues[i] : "";
  const std::size_t n = std::strlen(s);
  const std::size_t bytes = n + 1 + static_cast<std::size_t>(extra > 0 ? extra : 0);
  auto *copy = static_cast<char *>(sysenv_calloc(p->env, SOURCE, __LINE__, bytes, 1));
  if (!copy) return zolmaparam_fail(p, ZLM_RES_ERR_SPACE);
  std::memcpy(copy, s, n);
  if (out)
    *out = copy;
  else
    SYSENV_FREE(p->env, copy);
  return 0;
}

// ---- Access by name -----------------------------------------------------------------

int32_t zolmaparam_isdouparname(zolmaparamt *p, const char *name, int32_t *index)
{
  return isparname(p, ZOLMAPARAM_TYPE_DOU, name, index);
}

int32_t zolmaparam_isintparname(zolmaparamt *p, const char *name, int32_t *index)
{
  return isparname(p, ZOLMAPARAM_TYPE_INT, name, index);
}

int32_t zolmaparam_isstrparname(zolmaparamt *p, const char *name, int32_t *index)
{
  return isparname(p, ZOLMAPARAM_TYPE_STR, name, index);
}

int32_t zolmaparam_getnadouparam(zolmaparamt *p, const char *name, double *value)
{
  int32_t i = 0;
  const int32_t r = zolmaparam_isdouparname(p, name, &i);
  return r != 0 ? r : zolmaparam_getdouparam(p, i, value);
}

int32_t zolmaparam_getnaintparam(zolmaparamt *p, const char *name, int32_t *value)
{
  int32_t i = 0;
  const int32_t r = zolmaparam_isintparname(p, name, &i);
  return r != 0 ? r : zolmaparam_getintparam(p, i, value);
}

int32_t zolmaparam_getnastrparam(zolmaparamt *p, const char *name, int32_t size, int32_t *len,
                                 char *buffer)
{
  int32_t i = 0;
  const int32_t r = zolmaparam_isstrparname(p, name, &i);
  return r != 0 ? r : zolmaparam_getstrparam(p, i, size, len, buffer);
}

int32_t zolmaparam_getnastrparamal(zolmaparamt *p, const char *name, int32_t extra, char **out)
{
  if (out) *out = nullptr;
  int32_t i = 0;
  const int32_t r = zolmaparam_isstrparname(p, name, &i);
  return r != 0 ? r : zolmaparam_getstrparamal(p, i, extra, out);
}

int32_t zolmaparam_putnadouparam(zolmaparamt *p, const char *name, double value)
{
  int32_t i = 0;
  const int32_t r = zolmaparam_isdouparname(p, name, &i);
  return r != 0 ? r : zolmaparam_putdouparam(p, i, value);
}

int32_t zolmaparam_putnaintparam(zolmaparamt *p, const char *name, int32_t value)
{
  int32_t i = 0;
  const int32_t r = zolmaparam_isintparname(p, name, &i);
  return r != 0 ? r : zolmaparam_putintparam(p, i, value);
}

int32_t zolmaparam_putnastrparam(zolmaparamt *p, const char *name, const char *value)
{
  int32_t i = 0;
  const int32_t r = zolmaparam_isstrparname(p, name, &i);
  return r != 0 ? r : zolmaparam_putstrparam(p, i, value);
}

// Integer texts: a whole decimal 32-bit integer, else the full name of a
// symbolic constant ("ZLM_ON"); double texts: a whole decimal number; string
// texts: as ZLM_putstrparam takes them (the quoted form applies).
int32_t zolmaparam_putparam(zolmaparamt *p, const char *name, const char *text)
{
  char clean[1024];
  std::size_t n = 0;
  bool toolong = false;
  for (const char *c = name ? name : ""; *c != '\0'; ++c) {
    if (*c == ' ') continue;
    if (n == sizeof clean - 1) {
      toolong = true;
      break;
    }
    clean[n++] = *c;
  }
  clean[n] = '\0';
  const char *value = text ? text : "";

  int32_t type = ZOLMAPARAM_TYPE_INVALID, i = 0;
  if (!toolong) zolmaparam_whichparam(p, clean, &type, &i);
  switch (type) {
  case ZOLMAPARAM_TYPE_STR:
    return zolmaparam_putstrparam(p, i, text);
  case ZOLMAPARAM_TYPE_INT: {
    int32_t v = 0;
    const zolmaparam_symbolfunc symbol = p->symbolvalue ? p->symbolvalue : zolmaparam_symbolvalue;
    if (!wholeint32(value, &v) && !symbol(value, &v))
      return zolmaparam_fail(p, ZLM_RES_ERR_PARAM_VALUE_STR, 0, value, clean);
    return zolmaparam_putintparam(p, i, v);
  }
  case ZOLMAPARAM_TYPE_DOU: {
    double v = 0.0;
    if (!wholedouble(value, &v))
      return zolmaparam_fail(p, ZLM_RES_ERR_PARAM_VALUE_STR, 0, value, clean);
    return zolmaparam_putdouparam(p, i, v);
  }
  default:
    return zolmaparam_fail(p, ZLM_RES_ERR_PARAM_NAME, 0, clean);
  }
}

int32_t zolmaparam_whichparam(zolmaparamt *p, const char *name, int32_t *type, int32_t *index)
{
  int32_t t = ZOLMAPARAM_TYPE_INVALID, k = ZOLMAPARAM_NUM_STR;
  for (int32_t kind = ZOLMAPARAM_TYPE_DOU; name && kind <= ZOLMAPARAM_TYPE_STR; ++kind) {
    if (std::strncmp(name, zolmaparam_prefix(kind), 9) != 0) continue;
    const int32_t found = zolmaparam_lookup(kind, name + 9);
    if (found >= 0) {
      t = kind;
      k = found;
    }
    break;
  }
  if (type) *type = t;
  if (index) *index = k;
  return 0;
}

// ---- Counts and names -------------------------------------------------------------------

int32_t zolmaparam_getparammax(zolmaparamt *p, int32_t type, int32_t *count)
{
  const int32_t n = zolmaparam_count(type);
  if (count) *count = n;
  return n < 0 ? zolmaparam_fail(p, ZLM_RES_ERR_PARAM_TYPE, type) : 0;
}

int32_t zolmaparam_getnumparam(zolmaparamt *p, int32_t type, int32_t *count)
{
  const int32_t n = zolmaparam_count(type);
  if (n < 0) return zolmaparam_fail(p, ZLM_RES_ERR_PARAM_TYPE, type);
  if (count) *count = n;
  return 0;
}

int32_t zolmaparam_getparamname(zolmaparamt *p, int32_t type, int32_t i, char *buffer)
{
  const char *word;
  switch (type) {
  case ZOLMAPARAM_TYPE_STR:
    word = "string";
    break;
  case ZOLMAPARAM_TYPE_INT:
    word = "integer";
    break;
  case ZOLMAPARAM_TYPE_DOU:
    word = "double";
    break;
  default:
    return zolmaparam_fail(p, ZLM_RES_ERR_PARAM_TYPE, type);
  }
  if (outside(i, zolmaparam_count(type))) return indexerror(p, i, word);
  if (buffer) std::strcpy(buffer, p->meta->names[nameslot(type, i)]);
  return 0;
}
