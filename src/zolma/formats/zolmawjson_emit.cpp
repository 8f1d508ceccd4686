// The JSON emitter and the name tables of the JSON writers (zolmawjson.h).
//
// Strings are written byte by byte as stored: the quotation mark and the
// backslash escaped, the control bytes below 0x20 as their short escape or
// \u00xx, every other byte (UTF-8 sequences included) unchanged; a text
// that is no sequence of such characters is refused with
// ZLM_RES_ERR_INVALID_UTF8, since the reader could not take it back. Integers
// are plain decimals; a double is fmt's shortest round-trip text (so it
// reads back to the same double), an infinity 1e500 with its sign, which
// overflows back to the infinity when read, and a not-a-number NaN, which
// the library's JSON reader takes back.
#include "zolma/formats/zolmawjson.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "zolma.h"
#include "zolma/formats/zolmarjson.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaerror.h"

namespace {

bool writable(const wjson_emitter &e)
{
  return !e.dry && !e.out.is_closed() && !e.out.has_failed();
}

// The escape of a byte that cannot stand in a JSON string as it is; an
// empty view for a byte that can.
std::string_view escape(unsigned char c, char (&hex)[7])
{
  switch (c) {
  case '"': return "\\\"";
  case '\\': return "\\\\";
  case 0x08: return "\\b";
  case 0x09: return "\\t";
  case 0x0A: return "\\n";
  case 0x0C: return "\\f";
  case 0x0D: return "\\r";
  default: break;
  }
  if (c >= 0x20) return {};
  static const char digits[] = "0123456789abcdef";
  hex[0] = '\\';
  hex[1] = 'u';
  hex[2] = '0';
  hex[3] = '0';
  hex[4] = digits[c >> 4];
  hex[5] = digits[c & 15];
  return {hex, 6};
}

template <class T>
void putformatted(wjson_emitter &e, T v)
{
  if (e.dry) return;
  // What "{}" writes, without parsing a format per number: the plain
  // decimal of an integer, and for a double the compiled form (at most 24
  // bytes, the room needed for the longest shortest text).
  char text[40];
  char *end = text;
  if constexpr (std::is_integral_v<T>)
    end = std::to_chars(text, text + sizeof text, v).ptr;
  else
    end = fmt::format_to(text, FMT_COMPILE("{}"), v);
  wjson_putbytes(e, text, static_cast<size_t>(end - text));
}

template <class T, void (*Put)(wjson_emitter &, T)>
void putarray(wjson_emitter &e, const T *v, int64_t n)
{
  if (e.dry) return;  // numbers are never refused
  wjson_put(e, '[');
  for (int64_t i = 0; i < n; ++i) {
    if (i > 0) wjson_put(e, ',');
    Put(e, v[i]);
  }
  wjson_put(e, ']');
}

// Entry code of a null-ended name list; "" outside it.
const char *lookup(int32_t code, const char *const *names)
{
  if (code < 0) return "";
  for (int32_t k = 0; names[k]; ++k)
    if (k == code) return names[k];
  return "";
}

}  // namespace

// ---- Primitives ----------------------------------------------------------------------

void wjson_put(wjson_emitter &e, char c)
{
  if (writable(e)) e.out.write(&c, 1);
}

void wjson_putbytes(wjson_emitter &e, const char *bytes, size_t n)
{
  if (n > 0 && writable(e)) e.out.write_all(bytes, n);
}

void wjson_newline(wjson_emitter &e, int32_t extra)
{
  if (!e.indent || e.dry) return;
  wjson_put(e, '\n');
  if (e.out.line_mode()) e.out.flush_buffer();
  static const char spaces[] = "                                                                ";
  int64_t n = static_cast<int64_t>(e.depth) * e.indent_width + extra;
  while (n > 0) {
    const int64_t k = n < 64 ? n : 64;
    wjson_putbytes(e, spaces, static_cast<size_t>(k));
    n -= k;
  }
}

void wjson_key(wjson_emitter &e, std::string_view name, bool comma)
{
  ++e.depth;
  if (comma) wjson_put(e, ',');
  wjson_newline(e, 0);
  wjson_string(e, name);
  wjson_put(e, ':');
}

// Whether the JSON reader takes the bytes back as they are: every byte from
// 0x80 up belongs to a multi-byte character, a lead byte 0xC0 to 0xFE with
// the number of continuation bytes (0x80 to 0xBF) that it announces. An
// escape cannot stand for a lone byte from 0x80 up (\u00e9 reads as two
// bytes), so a text that breaks this rule has no JSON form.
namespace {
bool readsback(std::string_view bytes)
{
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i++]);
    if (lead < 0x80) continue;
    if (lead < 0xC0 || lead == 0xFF) return false;
    for (int k = rjson_continuations(lead); k > 0; --k, ++i)
      if (i >= bytes.size() || (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}
}  // namespace

void wjson_string(wjson_emitter &e, std::string_view bytes)
{
  // Writing such a text would give a file that the reader refuses: the
  // write fails instead, before the text.
  if (!readsback(bytes))
    zolmaerror_raise(
        resreport_report(e.task, ZLM_RES_ERR_INVALID_UTF8, "Invalid UTF-8 text encountered.\n"));
  wjson_put(e, '"');
  size_t run = 0;
  char hex[7];
  for (size_t i = 0; i < bytes.size(); ++i) {
    const std::string_view esc = escape(static_cast<unsigned char>(bytes[i]), hex);
    if (esc.empty()) continue;
    wjson_putbytes(e, bytes.data() + run, i - run);
    wjson_putbytes(e, esc.data(), esc.size());
    run = i + 1;
  }
  wjson_putbytes(e, bytes.data() + run, bytes.size() - run);
  wjson_put(e, '"');
}

void wjson_int32(wjson_emitter &e, int32_t v) { putformatted(e, v); }

void wjson_int64(wjson_emitter &e, int64_t v) { putformatted(e, v); }

void wjson_number(wjson_emitter &e, double v)
{
  if (std::isinf(v)) {
    wjson_putbytes(e, v < 0 ? "-1e500" : "1e500", v < 0 ? 6 : 5);
  } else if (std::isnan(v)) {
    wjson_putbytes(e, "NaN", 3);
  } else {
    putformatted(e, v);
  }
}

void wjson_int32_array(wjson_emitter &e, const int32_t *v, int64_t n)
{
  putarray<int32_t, wjson_int32>(e, v, n);
}

void wjson_int64_array(wjson_emitter &e, const int64_t *v, int64_t n)
{
  putarray<int64_t, wjson_int64>(e, v, n);
}

void wjson_number_array(wjson_emitter &e, const double *v, int64_t n)
{
  putarray<double, wjson_number>(e, v, n);
}

void wjson_close_object(wjson_emitter &e)
{
  wjson_newline(e, 0);
  wjson_put(e, '}');
}

void wjson_close_array(wjson_emitter &e) { wjson_put(e, ']'); }

wjson_bracketscope::~wjson_bracketscope()
{
  if (!open_) return;
  try {
    close();
  } catch (...) {
  }
}

void wjson_bracketscope::close()
{
  open_ = false;
  if (object_) wjson_close_object(e_);
  else wjson_close_array(e_);
}

// ---- Members -------------------------------------------------------------------------

void wjson_key_string(wjson_emitter &e, std::string_view name, std::string_view value, bool comma)
{
  wjson_keyscope k(e, name, comma);
  wjson_string(e, value);
}

void wjson_key_cstring(wjson_emitter &e, std::string_view name, const char *value, bool comma)
{
  wjson_key_string(e, name, value ? value : "", comma);
}

void wjson_key_int32(wjson_emitter &e, std::string_view name, int32_t v, bool comma)
{
  wjson_keyscope k(e, name, comma);
  wjson_int32(e, v);
}

void wjson_key_int64(wjson_emitter &e, std::string_view name, int64_t v, bool comma)
{
  wjson_keyscope k(e, name, comma);
  wjson_int64(e, v);
}

void wjson_key_number(wjson_emitter &e, std::string_view name, double v, bool comma)
{
  wjson_keyscope k(e, name, comma);
  wjson_number(e, v);
}

void wjson_key_int32_array(wjson_emitter &e, std::string_view name, const int32_t *v, int64_t n,
                           bool comma)
{
  wjson_keyscope k(e, name, comma);
  wjson_int32_array(e, v, n);
}

void wjson_key_int64_array(wjson_emitter &e, std::string_view name, const int64_t *v, int64_t n,
                           bool comma)
{
  wjson_keyscope k(e, name, comma);
  wjson_int64_array(e, v, n);
}

void wjson_key_number_array(wjson_emitter &e, std::string_view name, const double *v, int64_t n,
                            bool comma)
{
  wjson_keyscope k(e, name, comma);
  wjson_number_array(e, v, n);
}

void wjson_inline_int32_array(wjson_emitter &e, std::string_view name, const int32_t *v,
                              int64_t n)
{
  wjson_string(e, name);
  wjson_put(e, ':');
  wjson_int32_array(e, v, n);
}

void wjson_end_document(wjson_emitter &e) { wjson_close_object(e); }

// ---- Name tables ---------------------------------------------------------------------

const char *const wjson_boundkey_names[] = {"lo", "up", "fx", "fr", "ra", nullptr};
const char *const wjson_vartype_names[] = {"cont", "int", nullptr};
const char *const wjson_conetype_names[] = {"quad", "rquad", "pexp", "dexp",
                                            "ppow", "dpow",  "zero", nullptr};
const char *const wjson_domaintype_names[] = {
    "r",    "rzero", "rplus", "rminus", "quad",  "rquad",   "pexp",
    "dexp", "ppow",  "dpow",  "pgeom",  "dgeom", "svecpsd", nullptr};
const char *const wjson_solution_names[] = {"interior", "basic", "integer", nullptr};
const char *const wjson_prosta_names[] = {"unknown",     "prim_and_dual_feas",
                                          "prim_feas",   "dual_feas",
                                          "prim_infeas", "dual_infeas",
                                          "prim_and_dual_infeas", "ill_posed",
                                          "prim_infeas_or_unbounded", nullptr};
const char *const wjson_solsta_names[] = {"unknown",           "optimal",
                                          "prim_feas",         "dual_feas",
                                          "prim_and_dual_feas", "prim_infeas_cer",
                                          "dual_infeas_cer",   "prim_illposed_cer",
                                          "dual_illposed_cer", "integer_optimal",
                                          nullptr};
const char *const wjson_statuskey_names[] = {"unk", "bas", "supbas", "low",
                                             "upr", "fix", "inf",    nullptr};

const char *wjson_boundkey_name(int32_t code) { return lookup(code, wjson_boundkey_names); }
const char *wjson_conetype_name(int32_t code) { return lookup(code, wjson_conetype_names); }
const char *wjson_domaintype_name(int32_t code) { return lookup(code, wjson_domaintype_names); }
const char *wjson_solution_name(int32_t code) { return lookup(code, wjson_solution_names); }
const char *wjson_prosta_name(int32_t code) { return lookup(code, wjson_prosta_names); }
const char *wjson_solsta_name(int32_t code) { return lookup(code, wjson_solsta_names); }
const char *wjson_statuskey_name(int32_t code) { return lookup(code, wjson_statuskey_names); }
