// Parameters as text for the file formats (see constnames_param.h), and the
// exported ZLM_iparvaltosymnam. Everything reads the constant parameter
// tables; only constnames_putparambytext changes a value, through the
// checked puts of the parameter record.
#include "zolma/messages/constnames_param.h"

#include "zolma.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// strtod in the "C" locale, whatever locale the host program has set.
double cstrtod(const char *text, char **end)
{
  // Created on the first call and kept for the life of the process; initialization of a local
  // static is thread-safe.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // Under a locale with a decimal comma, plain strtod would read "1.5" as 1. It serves only as the
  // fallback when the locale object could not be created.
  return c ? strtod_l(text, end, c) : std::strtod(text, end);
}

// C strtol in base 10, saturated to the 32-bit range; false when nothing of
// the text converts.
bool leadingint32(const char *text, int32_t *value)
{
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Only a text without any leading number fails; "12abc" gives 12.
  if (end == text) return false;
  *value = v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
  return true;
}

// An optional '-' and at least one decimal digit, read as a signed 64-bit
// integer; the conversion stops at the first other character. False when
// there are no digits or the number does not fit in 64 bits.
bool leadingint64(const char *text, int64_t *value)
{
  const bool negative = *text == '-';
  const char *c = negative ? text + 1 : text;
  // Unlike strtol, this refuses leading blanks and a '+' sign.
  if (*c < '0' || *c > '9') return false;
  // The negative range reaches one further, to 2^63, so INT64_MIN can be read.
  const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX};
  uint64_t magnitude = 0;
  for (; *c >= '0' && *c <= '9'; ++c) {
    const uint64_t digit = static_cast<uint64_t>(*c - '0');
    // Tested before multiplying, so the magnitude cannot wrap. At 922337203685477580 a next digit
    // 8 is refused for a positive number, whose bound is then ...579, but accepted after '-',
    // where it is ...580.
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

int hexdigit(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "[" up to 16 hexadecimal digits "]": the double with that bit pattern
// (fewer digits give the low-order bits; "[]" gives +0.0).
bool bracketedbits(const char *text, double *value)
{
  uint64_t bits = 0;
  const char *c = text + 1;
  // The closing zero is no hex digit, so the loop cannot run past the text. "[3ff0000000000000]"
  // gives 1.0; a 17th digit is left over and fails the ']' test.
  for (int n = 0; n < 16 && hexdigit(*c) >= 0; ++n, ++c)
    bits = bits << 4 | static_cast<uint64_t>(hexdigit(*c));
  if (*c != ']') return false;
  std::memcpy(value, &bits, sizeof bits);
  return true;
}

const char *skipzlm(const char *text)
{
  return std::strncmp(text, "ZLM_", 4) == 0 ? text + 4 : text;
}

// Value of "ON"/"OFF" or of prefix + member of a value set; -1 otherwise.
int32_t setvalue(int32_t values, const char *text)
{
  // On/off keys carry no prefix of their own, so they are matched before a set prefix is asked
  // for.
  if (values == ZOLMAPARAM_VALUES_ONOFF) {
    if (std::strcmp(text, "ON") == 0) return 1;
    if (std::strcmp(text, "OFF") == 0) return 0;
    return -1;
  }
  const char *prefix = zolmaparam_setprefix(values);
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(text, prefix, n) != 0) return -1;
  return zolmaparam_setmember(values, text + n);
}

int32_t valuetexterror(zolmaparamt *p, const char *text, const char *name)
{
  return zolmaparam_fail(p, ZLM_RES_ERR_PARAM_VALUE_STR, 0, text, name);
}

int32_t putintbytext(zolmaparamt *p, int32_t i, const char *name, const char *text)
{
  const int32_t values = zolmaparam_inttable[i].values;
  int32_t v = -1;
  if (values == ZOLMAPARAM_VALUES_NUMBER) {
    if (!leadingint32(text, &v)) return valuetexterror(p, text, name);
  } else {
    // On/off and symbolic values are full constant names; numbers are refused.
    if (std::strncmp(text, "ZLM_", 4) == 0) v = setvalue(values, text + 4);
    // v is still -1 when "ZLM_" is missing, so that case and an unknown member end in the same
    // error.
    if (v < 0) return valuetexterror(p, text, name);
  }
  return zolmaparam_putintparam(p, i, v);
}

}  // namespace

int32_t constnames_putparambytext(zolmaparamt *p, const char *name, const char *text)
{
  const char *full = name ? name : "";
  const char *value = text ? text : "";
  int32_t type = ZOLMAPARAM_TYPE_INVALID;
  // Relies on the type constants being consecutive from DOU to STR. The matching 9-character
  // prefix selects the type, and only then is the name read from its tenth character.
  for (int32_t kind = ZOLMAPARAM_TYPE_DOU; kind <= ZOLMAPARAM_TYPE_STR; ++kind)
    if (std::strncmp(full, zolmaparam_prefix(kind), 9) == 0) type = kind;
  const int32_t i = type == ZOLMAPARAM_TYPE_INVALID ? -1 : zolmaparam_lookup(type, full + 9);
  if (i < 0) return zolmaparam_fail(p, ZLM_RES_ERR_PARAM_NAME, 0, full);

  switch (type) {
  case ZOLMAPARAM_TYPE_STR:
    // Passes the original text, so a null reaches the string put as null, whereas the numeric
    // types see "".
    return zolmaparam_putstrparam(p, i, text);
  case ZOLMAPARAM_TYPE_DOU: {
    char *end = nullptr;
    const double v = cstrtod(value, &end);
    // Empty or null text converts nothing and is an error; characters after a valid number are
    // ignored.
    if (end == value) return valuetexterror(p, value, full);
    return zolmaparam_putdouparam(p, i, v);
  }
  default:
    return putintbytext(p, i, full, value);
  }
}

// Checks a bare parameter name and a value text without storing anything in a parameter record.
// known tells whether the name exists, valid whether the value is acceptable; the result equals
// valid. index is written only for a known name.
int32_t constnames_parseintparam(const char *name, const char *text, int32_t *index,
                                 int64_t *value, int32_t *known, int32_t *valid)
{
  *known = 0;
  *valid = 0;
  const int32_t i = name ? zolmaparam_lookup(ZOLMAPARAM_TYPE_INT, name) : -1;
  if (i < 0) return 0;
  *known = 1;
  *index = i;
  if (!text) return 0;

  const zolmaparam_introw &row = zolmaparam_inttable[i];
  if (row.values != ZOLMAPARAM_VALUES_NUMBER) {
    // "ZLM_" is optional here, while constnames_putparambytext insists on it for symbolic values.
    const int32_t v = setvalue(row.values, skipzlm(text));
    if (v >= 0) {
      *value = v;
      *valid = 1;
    }
    return *valid;
  }
  int64_t v = 0;
  // Read in 64 bits so that a number too large for the parameter is not cut down before the limit
  // check. A number outside the limits is still stored in value, with valid left 0.
  if (!leadingint64(text, &v)) return 0;
  *value = v;
  *valid = zolmaparam_checklint(row.check, v, row.lower, row.upper) == 0 ? 1 : 0;
  return *valid;
}

int32_t constnames_parsedouparam(const char *name, const char *text, int32_t *index,
                                 double *value, int32_t *known, int32_t *valid)
{
  *known = 0;
  *valid = 0;
  const int32_t i = name ? zolmaparam_lookup(ZOLMAPARAM_TYPE_DOU, name) : -1;
  if (i < 0) return 0;
  *known = 1;
  *index = i;
  if (!text) return 0;

  double v = 0.0;
  // A bracketed text carries the exact bit pattern and so avoids decimal rounding; any other text
  // is read as a decimal number.
  if (text[0] == '[') {
    if (!bracketedbits(text, &v)) return 0;
  } else {
    char *end = nullptr;
    v = cstrtod(text, &end);
    if (end == text) return 0;
  }
  *value = v;
  const zolmaparam_dourow &row = zolmaparam_doutable[i];
  *valid = zolmaparam_checklimits(row.check, v, row.lower, row.upper) == 0 ? 1 : 0;
  return *valid;
}

void constnames_sparam_index(const char *name, int32_t *index, int32_t *known)
{
  *known = 0;
  const int32_t i = name ? zolmaparam_lookup(ZOLMAPARAM_TYPE_STR, name) : -1;
  if (i < 0) return;
  *known = 1;
  *index = i;
}

int32_t constnames_iparam_valuename(int32_t index, int32_t value, const char **name,
                                    const char **prefix, const char **member)
{
  *name = nullptr;
  *prefix = nullptr;
  *member = nullptr;
  // The unsigned comparison also rejects negative indices: -1 becomes 4294967295.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(ZOLMAPARAM_NUM_INT)) return 0;
  const zolmaparam_introw &row = zolmaparam_inttable[index];
  *name = row.name;
  // A plain number has no symbolic form: the result is 1 but prefix and member stay null, so
  // callers must test member.
  if (row.values == ZOLMAPARAM_VALUES_NUMBER) return 1;
  const auto v = static_cast<uint32_t>(value);
  if (row.values == ZOLMAPARAM_VALUES_ONOFF) {
    if (v > 1) return 0;
    *prefix = "";
    *member = v == 1 ? "ON" : "OFF";
    return 1;
  }
  const char *setname = zolmaparam_setname(row.values, value);
  // On this failure name is already set, so the caller can still tell which parameter it was.
  if (!setname) return 0;
  *prefix = zolmaparam_setprefix(row.values);
  *member = setname;
  return 1;
}

const char *constnames_dparam_name(int32_t index)
{
  return zolmaparam_barename(ZOLMAPARAM_TYPE_DOU, index);
}

ZLMrescodee ZLM_iparvaltosymnam(ZLMenv_t env, ZLMint32t whichparam, ZLMint32t whichvalue,
                                char *symbolicname)
{
  if (!symbolicname) return 0;
  // Cleared first, because the function returns 0 in every case; an empty string is the only sign
  // that the value has no symbolic name.
  symbolicname[0] = '\0';
  const char *name = nullptr, *prefix = nullptr, *member = nullptr;
  // The test of member keeps number parameters from passing null to "%s". The caller's buffer must
  // hold ZOLMAPARAM_NAME_SLOT bytes.
  if (constnames_iparam_valuename(whichparam, whichvalue, &name, &prefix, &member) && member)
    std::snprintf(symbolicname, ZOLMAPARAM_NAME_SLOT, "ZLM_%s%s", prefix, member);
  return 0;
}
