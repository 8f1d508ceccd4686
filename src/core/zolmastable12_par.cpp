// Information items, integer and double parameters, and names of the
// snake-case interface.
//
// Items and parameters go by the library's constant names without "ZLM_",
// in lower case ("iinf_ana_pro_num_con", "dpar_ana_sol_infeas_tol"). The
// five name tables and the tables of symbolic parameter values
// ("optimizer_intpnt", "on") are derived once from the library's own
// tables; within a family the names sort by bytes in index order, so a
// binary search gives the index. Lookups are exact and case-sensitive and
// report nothing: an unknown name is a result (-1, 0 or null), except in
// ZLM12_put_param_str, where a name of no family is ZLM_RES_ERR_PARAM_NAME.
//
// Names of the task and of its items live in the inner task; the
// objective's name lives in the handle until the objective sync writes it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/zolmastable12.h"
#include "zolma/messages/constnames.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmaparam_table.h"

namespace {

// The cast to unsigned char matters because std::tolower is undefined for a negative int other
// than EOF, which a plain char above 127 can become where char is signed.
std::string lowered(std::string_view text)
{
  std::string s(text);
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One family's names in index order (which is byte order).
struct nametable {
  // Held as a bare pointer, so it must outlive the table; the callers of maketable pass string
  // literals. The entries in names already contain this prefix.
  const char *prefix;
  std::vector<std::string> names;

  // Maps an index to its full name, or to null when the index is out of range. The pointer refers
  // into the table's own string, so it stays valid as long as the table does and must not be
  // freed.
  const char *name(int32_t index) const
  {
    // The sign is tested before the cast, since a negative index turned into size_t would become a
    // huge number.
    return index >= 0 && static_cast<size_t>(index) < names.size() ? names[index].c_str() : nullptr;
  }

  // The index of a name with the family's prefix, or -1.
  int32_t find(const char *text) const
  {
    // Rejects null and names of another family before the search, so "dpar_x" looked up in the
    // "ipar_" table costs one short comparison.
    if (!text || std::strncmp(text, prefix, std::strlen(prefix)) != 0) return -1;
    const std::string_view key(text);
    // The binary search works only while names is in byte order. Nothing here sorts it, so a
    // source table out of order would make existing names impossible to find.
    const auto it =
        std::lower_bound(names.begin(), names.end(), key,
                         [](const std::string &a, std::string_view b) { return a < b; });
    // lower_bound gives the first name not less than the key, which may be a different name or the
    // end. The equality test turns such a near miss into -1, so a shortened name does not match a
    // longer one.
    return it != names.end() && *it == key ? static_cast<int32_t>(it - names.begin()) : -1;
  }
};

// Builds a table by asking name(k) for k from 0 to count - 1 and putting the prefix before the
// lowered result. The order is kept as it comes, because the position in names is the index handed
// to the library.
template <class Name>
nametable maketable(const char *prefix, int32_t count, Name name)
{
  nametable t{prefix, {}};
  t.names.reserve(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) t.names.push_back(prefix + lowered(name(k)));
  return t;
}

const nametable &iinftable()
{
  // Built at the first call and kept until the program ends; C++ makes this initialisation happen
  // once even when threads race for it. The name pointers handed to callers rely on this lifetime.
  // The other four tables work the same way.
  static const nametable t =
      maketable("iinf_", constnames_iinfitem.count, constnames_iinfitem_name);
  return t;
}

const nametable &liinftable()
{
  static const nametable t =
      maketable("liinf_", constnames_liinfitem.count, constnames_liinfitem_name);
  return t;
}

const nametable &dinftable()
{
  static const nametable t =
      maketable("dinf_", constnames_dinfitem.count, constnames_dinfitem_name);
  return t;
}

const nametable &intparamtable()
{
  static const nametable t =
      maketable("ipar_", ZOLMAPARAM_NUM_INT, [](int32_t k) { return zolmaparam_inttable[k].name; });
  // The index in this table is also the row in zolmaparam_inttable and the number passed to
  // ZLM_getintparam and ZLM_putintparam, so the three must stay in step.
  return t;
}

const nametable &douparamtable()
{
  static const nametable t =
      maketable("dpar_", ZOLMAPARAM_NUM_DOU, [](int32_t k) { return zolmaparam_doutable[k].name; });
  return t;
}

// The symbolic values of an integer parameter: a prefix and the names, in
// byte order, with their values.
struct valuetable {
  std::string prefix;
  std::vector<std::string> names;
  // Runs parallel to names: values[k] belongs to names[k]. Sorting one without the other would
  // break both lookups.
  zlm12_vector<int32_t> values;

  // The value of a whole text among the names, or -1 (zlm12_find_value_name).
  int32_t find(const char *text) const
  {
    const std::string_view key(text);
    const auto it =
        std::lower_bound(names.begin(), names.end(), key,
                         [](const std::string &a, std::string_view b) { return a < b; });
    return it != names.end() && *it == key ? values[it - names.begin()] : -1;
  }

  // Goes from a value back to its name. The scan is linear because the entries are ordered by
  // name, not by value; if two names share a value, the first in byte order is returned. A value
  // without a name gives null.
  const char *name(int32_t value) const
  {
    for (size_t k = 0; k < values.size(); ++k)
      if (values[k] == value) return names[k].c_str();
    return nullptr;
  }
};

valuetable makevalues(std::string prefix, const constnames_member *members, int32_t count)
{
  // Name and value are paired before sorting so that each value moves along with its name.
  std::vector<std::pair<std::string, int32_t>> entries;
  for (int32_t k = 0; k < count; ++k)
    entries.emplace_back(prefix + lowered(members[k].name), members[k].value);
  std::sort(entries.begin(), entries.end());
  // The prefix is moved away only here, after the loop above has used it for the last time.
  valuetable t{std::move(prefix), {}, {}};
  for (auto &e : entries) {
    t.names.push_back(std::move(e.first));
    t.values.push_back(e.second);
  }
  return t;
}

// The table of integer parameter index, or null when its values are plain
// numbers.
const valuetable *valuesof(int32_t index)
{
  // Holds one table per value set at the set's own number, followed by the on/off table as the
  // last element. The vector is never changed after it is built, so pointers to its elements stay
  // valid.
  static const std::vector<valuetable> sets = [] {
    std::vector<valuetable> v;
    for (int32_t s = 0; s < ZOLMAPARAM_NUM_VALUESETS; ++s) {
      const constnames_enum &e = zolmaparam_setenum(s);
      v.push_back(makevalues(lowered(zolmaparam_setprefix(s)), e.members, e.count));
    }
    const constnames_enum &onoff = constnames_onoffkey;
    // This has to be pushed last, because the lookup below takes the on/off table with
    // sets.back().
    v.push_back(makevalues("", onoff.members, onoff.count));
    return v;
  }();
  // The index is not checked here; callers pass one that a lookup in intparamtable has already
  // found.
  const int32_t set = zolmaparam_inttable[index].values;
  if (set == ZOLMAPARAM_VALUES_ONOFF) return &sets.back();
  if (set >= 0 && set < ZOLMAPARAM_NUM_VALUESETS) return &sets[set];
  return nullptr;
}

// Reads one integer parameter. The response code is not passed on, so callers must supply a valid
// index; v starts at 0 to give a defined result if the call writes nothing.
int32_t intvalue(ZLMtask_t task, int32_t index)
{
  int32_t v = 0;
  ZLM_getintparam(task, index, &v);
  return v;
}

double douvalue(ZLMtask_t task, int32_t index)
{
  double v = 0.0;
  ZLM_getdouparam(task, index, &v);
  return v;
}

// True only when at least one character follows the prefix: "dpar_x" passes for "dpar_", while
// "dpar_" alone does not and so counts as a name of no family.
bool startswith(const char *text, const char *prefix)
{
  const size_t n = std::strlen(prefix);
  return std::strncmp(text, prefix, n) == 0 && std::strlen(text) > n;
}

// Reports a text that cannot be converted and hands back the reporter's code, so that both text
// setters below can return it directly.
int32_t badvalue(ZLMtask_t task, const char *value, const char *name)
{
  return resreport_err_param_value_str(__FILE__, __LINE__, task, value, name);
}

// A double parameter from text (C conversion; nothing may follow the number).
int32_t putdoutext(ZLMtask_t task, const char *name, const char *value, int32_t *done)
{
  const int32_t index = douparamtable().find(name);
  // An unknown name after the right prefix is not an error: the caller has already set done to 0,
  // and that is how it learns that nothing was stored.
  if (index < 0) return ZLM_RES_OK;
  char *end = nullptr;
  const double v = std::strtod(value, &end);
  // strtod leaves end at the first character it could not use. For "1e-6" that is the terminating
  // zero; for "1e-6x" it is the "x", and the text is refused before the parameter is touched.
  if (*end != '\0') return badvalue(task, value, name);
  const int32_t r = ZLM_putdouparam(task, index, v);
  if (r == ZLM_RES_OK && done) *done = 1;
  return r;
}

// An integer parameter from a decimal number or a name of its values.
int32_t putinttext(ZLMtask_t task, const char *name, const char *value, int32_t *done)
{
  const int32_t index = intparamtable().find(name);
  if (index < 0) return ZLM_RES_OK;
  char *end = nullptr;
  // Parsed as 64 bits so that a text such as "3000000000" reaches the library with its real value
  // instead of being cut to 32 bits here.
  const long long number = std::strtoll(value, &end, 10);
  int32_t r = ZLM_RES_OK;
  // Tells a number from a name. "12" is consumed to its end and stored as a number;
  // "optimizer_intpnt" stops at its first letter and goes to the name lookup; "12abc" stops at
  // "a", is no name either, and is refused.
  if (*end == '\0') {
    r = ZLM_putlintparam(task, index, number);
  } else {
    const valuetable *t = valuesof(index);
    // Gives -1 both for a parameter with plain number values, where t is null, and for a name
    // missing from the table. A name from another parameter's set is therefore refused too.
    const int32_t v =
        t && std::strncmp(value, t->prefix.c_str(), t->prefix.size()) == 0 ? t->find(value) : -1;
    if (v < 0) return badvalue(task, value, name);
    r = ZLM_putintparam(task, index, v);
  }
  if (r == ZLM_RES_OK && done) *done = 1;
  return r;
}

// Copies at most size - 1 bytes of text and a terminating zero.
void copycut(const std::string &text, int32_t size, char *buffer)
{
  // The size must be at least 1, since size - 1 becomes unsigned; callers check this first. With
  // size 5, "optimizer" is cut to "opti" and the zero takes the fifth byte.
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The length of an item's name, or -1 when the library refuses the index.
template <class Index>
int32_t namelen2(zlm12_task *h, Index i, ZLMrescodee (*len)(ZLMtask_t, Index, ZLMint32t *))
{
  // Shared by the functions ending in _len2, which return the length itself rather than a response
  // code. A length of 0 is a valid answer for an unnamed item, so a failure needs the distinct
  // value -1. Index is 32 or 64 bits wide to match the library function passed in.
  return zlm12_value<int32_t>(h, -1, [&] {
    int32_t n = 0;
    return len(h->task, i, &n) == ZLM_RES_OK ? n : -1;
  });
}

}  // namespace

// ---- Tables ---------------------------------------------------------------------------------

ZLMint32t ZLM12_get_num_iinf(void)
{
  // Valid indices for the name and value functions of this family run from 0 to this count minus
  // 1.
  return constnames_iinfitem.count;
}
ZLMint32t ZLM12_get_num_liinf(void)
{
  return constnames_liinfitem.count;
}
ZLMint32t ZLM12_get_num_dinf(void)
{
  return constnames_dinfitem.count;
}
ZLMint32t ZLM12_get_num_int_param(void)
{
  return ZOLMAPARAM_NUM_INT;
}
ZLMint32t ZLM12_get_num_double_param(void)
{
  return ZOLMAPARAM_NUM_DOU;
}

// Returns a pointer into the static table, which the caller must not free, or null for an index
// out of range. The four functions that follow behave alike for their own families.
const char *ZLM12_get_iinf_name(ZLMint32t index)
{
  return iinftable().name(index);
}
const char *ZLM12_get_liinf_name(ZLMint32t index)
{
  return liinftable().name(index);
}
const char *ZLM12_get_dinf_name(ZLMint32t index)
{
  return dinftable().name(index);
}
const char *ZLM12_get_int_param_name(ZLMint32t index)
{
  return intparamtable().name(index);
}
const char *ZLM12_get_double_param_name(ZLMint32t index)
{
  return douparamtable().name(index);
}

// The inverse of the name lookup: the returned index gives back the same name, and an unknown or
// null name gives -1.
ZLMint32t ZLM12_get_iinf_index(const char *name)
{
  return iinftable().find(name);
}
ZLMint32t ZLM12_get_liinf_index(const char *name)
{
  return liinftable().find(name);
}
ZLMint32t ZLM12_get_dinf_index(const char *name)
{
  return dinftable().find(name);
}
ZLMint32t ZLM12_get_int_param_index(const char *name)
{
  return intparamtable().find(name);
}
ZLMint32t ZLM12_get_double_param_index(const char *name)
{
  return douparamtable().find(name);
}

// ---- Information items ----------------------------------------------------------------------

ZLMint32t ZLM12_get_iinf(zlm12_task *h, ZLMint32t index, ZLMint32t *value)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The name table doubles as the range check, so a bad index is reported here with the error of
    // its own item family and never reaches the library call below.
    if (!iinftable().name(index))
      return resreport_err_inf_int_index(__FILE__, __LINE__, h->task, index);
    return ZLM_getintinf(h->task, index, value);
  });
}

ZLMint32t ZLM12_get_liinf(zlm12_task *h, ZLMint32t index, ZLMint64t *value)
{
  return zlm12_call(h, [&]() -> int32_t {
    // Same check as for the 32-bit items, but against the table of 64-bit items, whose indices are
    // numbered separately.
    if (!liinftable().name(index))
      return resreport_err_inf_lint_index(__FILE__, __LINE__, h->task, index);
    return ZLM_getlintinf(h->task, index, value);
  });
}

ZLMint32t ZLM12_get_dinf(zlm12_task *h, ZLMint32t index, ZLMrealt *value)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (!dinftable().name(index))
      return resreport_err_inf_dou_index(__FILE__, __LINE__, h->task, index);
    return ZLM_getdouinf(h->task, index, value);
  });
}

// ---- Parameters by name ---------------------------------------------------------------------

ZLMint32t ZLM12_get_int_param(zlm12_task *h, const char *name, ZLMint32t *value)
{
  return zlm12_value<int32_t>(h, 0, [&] {
    const int32_t index = intparamtable().find(name);
    if (index < 0) return 0;
    // A null value is allowed, which lets a caller test whether a parameter exists without reading
    // it.
    if (value) *value = intvalue(h->task, index);
    return 1;
  });
}

ZLMint32t ZLM12_get_double_param(zlm12_task *h, const char *name, ZLMrealt *value)
{
  return zlm12_value<int32_t>(h, 0, [&] {
    const int32_t index = douparamtable().find(name);
    if (index < 0) return 0;
    if (value) *value = douvalue(h->task, index);
    return 1;
  });
}

ZLMint32t ZLM12_put_int_param(zlm12_task *h, const char *name, ZLMint32t value, ZLMint32t *done)
{
  return zlm12_call(h, [&]() -> int32_t {
    // Cleared before anything can fail, which leaves three distinct outcomes: OK with done 1 means
    // stored, OK with done 0 means unknown name, and an error code comes with done 0.
    if (done) *done = 0;
    const int32_t index = intparamtable().find(name);
    if (index < 0) return ZLM_RES_OK;
    const int32_t r = ZLM_putintparam(h->task, index, value);
    if (r == ZLM_RES_OK && done) *done = 1;
    return r;
  });
}

// Follows the same contract for done as the integer version. An integer parameter's name is not
// found in this table and so counts as unknown.
ZLMint32t ZLM12_put_double_param(zlm12_task *h, const char *name, ZLMrealt value, ZLMint32t *done)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (done) *done = 0;
    const int32_t index = douparamtable().find(name);
    if (index < 0) return ZLM_RES_OK;
    const int32_t r = ZLM_putdouparam(h->task, index, value);
    if (r == ZLM_RES_OK && done) *done = 1;
    return r;
  });
}

// An integer text outside the 32-bit range is refused by the library as too
// small or too large.
ZLMint32t ZLM12_put_param_str(zlm12_task *h, const char *name, const char *value, ZLMint32t *done)
{
  return zlm12_call(h, [&]() -> int32_t {
    // Must come before the calls below, because the two text setters only ever write 1 to done.
    if (done) *done = 0;
    if (name && value && startswith(name, "dpar_")) return putdoutext(h->task, name, value, done);
    if (name && value && startswith(name, "ipar_")) return putinttext(h->task, name, value, done);
    // Reached when the name has neither prefix, and also when name or value is null. A null name
    // is reported as an empty text.
    return resreport_err_param_name(__FILE__, __LINE__, h->task, name ? name : "");
  });
}

// Gives the space needed for the text, without the terminating zero, so a buffer needs one byte
// more. Symbolic values give the exact length; numbers give a fixed upper bound.
ZLMint32t ZLM12_get_param_str_len(zlm12_task *h, const char *name)
{
  return zlm12_value<int32_t>(h, 0, [&]() -> int32_t {
    // An upper bound: the "%e" text is at most 14 characters for a finite double, as in
    // "-1.797693e+308".
    if (douparamtable().find(name) >= 0) return 24;
    const int32_t index = intparamtable().find(name);
    if (index < 0) return 0;
    const valuetable *t = valuesof(index);
    const char *text = t ? t->name(intvalue(h->task, index)) : nullptr;
    // The longest 32-bit decimal is "-2147483648", which has 11 characters. The same number is
    // returned when a symbolic parameter holds a value that has no name.
    return text ? static_cast<int32_t>(std::strlen(text)) : 11;
  });
}

void ZLM12_get_param_str(zlm12_task *h, const char *name, ZLMint32t size, char *buffer)
{
  zlm12_void(h, [&] {
    // The size test protects the write to buffer[0] just below and meets the precondition of
    // copycut.
    if (!name || size < 1 || !buffer) return;
    // Makes an unknown name produce an empty text instead of leaving old buffer contents in place.
    buffer[0] = '\0';
    char text[64];
    if (const int32_t d = douparamtable().find(name); d >= 0) {
      // Six digits follow the point, so 1e-8 becomes "1.000000e-08". Values with more digits are
      // rounded in the text.
      std::snprintf(text, sizeof text, "%e", douvalue(h->task, d));
      copycut(text, size, buffer);
      return;
    }
    const int32_t index = intparamtable().find(name);
    if (index < 0) return;
    const int32_t v = intvalue(h->task, index);
    if (const valuetable *t = valuesof(index)) {
      const char *valuename = t->name(v);
      // For a parameter with symbolic values the number itself is never written; a value without a
      // name gives an empty text.
      copycut(valuename ? valuename : "", size, buffer);
      return;
    }
    std::snprintf(text, sizeof text, "%d", v);
    copycut(text, size, buffer);
  });
}

// ---- Parameters as arrays -------------------------------------------------------------------

void ZLM12_get_all_int_params(zlm12_task *h, ZLMint32t count, ZLMint32t *values)
{
  zlm12_void(h, [&] {
    if (!values) return;  // nothing to fill
    // A count beyond the number of parameters leaves the extra elements unwritten, and a count of
    // zero or less fills nothing.
    for (int32_t k = 0; k < std::min(count, ZOLMAPARAM_NUM_INT); ++k)
      values[k] = intvalue(h->task, k);
  });
}

void ZLM12_get_all_double_params(zlm12_task *h, ZLMint32t count, ZLMrealt *values)
{
  zlm12_void(h, [&] {
    if (!values) return;  // nothing to fill
    // The array position is the parameter index, the same order that ZLM12_get_double_param_name
    // uses.
    for (int32_t k = 0; k < std::min(count, ZOLMAPARAM_NUM_DOU); ++k)
      values[k] = douvalue(h->task, k);
  });
}

// Every value is checked against its parameter's limits before any is
// stored; the first violation is reported with the lower-case name.
ZLMint32t ZLM12_put_all_int_params(zlm12_task *h, ZLMint32t count, const ZLMint32t *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    // A short array sets just the first count parameters and leaves the others as they are;
    // elements beyond the last parameter are ignored.
    const int32_t n = std::min(count, ZOLMAPARAM_NUM_INT);
    // Has to run before the loops, which read values without a test of their own.
    if (const int32_t r = zolmaframe_checkarrays(h->task, n, {{values, "values"}})) return r;
    // This pass only reads. Keeping it apart from the storing loop means that a value outside its
    // limits at, say, position 5 leaves parameters 0 to 4 unchanged.
    for (int32_t k = 0; k < n; ++k) {
      const zolmaparam_introw &p = zolmaparam_inttable[k];
      const int32_t r = zolmaparam_checklimits<int32_t>(p.check, values[k], p.lower, p.upper);
      if (r == ZLM_RES_OK) continue;
      const std::string text = std::to_string(values[k]);
      const char *pname = intparamtable().name(k);
      // The check's code picks the report: too small has its own, and any other failure is
      // reported as too large.
      return r == ZLM_RES_ERR_PARAM_IS_TOO_SMALL
                 ? resreport_err_param_is_too_small(__FILE__, __LINE__, h->task, text.c_str(),
                                                    pname)
                 : resreport_err_param_is_too_large(__FILE__, __LINE__, h->task, text.c_str(),
                                                    pname);
    }
    // If the library still refuses a value here, the loop stops with its code, and the parameters
    // stored before that one keep their new values.
    for (int32_t k = 0; k < n; ++k)
      if (const int32_t r = ZLM_putintparam(h->task, k, values[k])) return r;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_put_all_double_params(zlm12_task *h, ZLMint32t count, const ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    const int32_t n = std::min(count, ZOLMAPARAM_NUM_DOU);
    if (const int32_t r = zolmaframe_checkarrays(h->task, n, {{values, "values"}})) return r;
    for (int32_t k = 0; k < n; ++k) {
      const zolmaparam_dourow &p = zolmaparam_doutable[k];
      // The limits come from the same row as the name, so the k-th value is compared with the
      // bounds of the k-th parameter.
      const int32_t r = zolmaparam_checklimits<double>(p.check, values[k], p.lower, p.upper);
      if (r == ZLM_RES_OK) continue;
      char text[64];
      // Shortens the value to six significant digits for the message only; the check above used
      // the full value.
      std::snprintf(text, sizeof text, "%g", values[k]);
      const char *pname = douparamtable().name(k);
      return r == ZLM_RES_ERR_PARAM_IS_TOO_SMALL
                 ? resreport_err_param_is_too_small(__FILE__, __LINE__, h->task, text, pname)
                 : resreport_err_param_is_too_large(__FILE__, __LINE__, h->task, text, pname);
    }
    for (int32_t k = 0; k < n; ++k)
      if (const int32_t r = ZLM_putdouparam(h->task, k, values[k])) return r;
    return ZLM_RES_OK;
  });
}

// ---- Task and objective names ---------------------------------------------------------------

ZLMint32t ZLM12_get_task_name_len(zlm12_task *h)
{
  // The length does not count the terminating zero. n starts at 0, so a call that writes nothing
  // gives the length of an empty name.
  return zlm12_value<int32_t>(h, 0, [&] {
    int32_t n = 0;
    ZLM_gettasknamelen(h->task, &n);
    return n;
  });
}

// Fetches the whole name first and then cuts it to the caller's buffer, so a buffer that is too
// small gives a shortened name rather than a failure.
void ZLM12_get_task_name(zlm12_task *h, ZLMint32t size, char *buffer)
{
  zlm12_void(h, [&] {
    if (size < 1 || !buffer) return;
    int32_t n = 0;
    ZLM_gettasknamelen(h->task, &n);
    // One byte more than the length, for the terminating zero the library writes: a name of 5
    // characters needs 6 bytes. The resize below removes that byte again.
    std::string name(static_cast<size_t>(n) + 1, '\0');
    ZLM_gettaskname(h->task, n + 1, name.data());
    name.resize(static_cast<size_t>(n));
    copycut(name, size, buffer);
  });
}

ZLMint32t ZLM12_put_task_name(zlm12_task *h, const char *name)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_puttaskname(h->task, name); });
}

ZLMint32t ZLM12_get_obj_name_len(zlm12_task *h)
{
  // Read from the handle, without a library call, so a name just put is seen at once.
  return zlm12_value<int32_t>(h, 0, [&] { return static_cast<int32_t>(h->objective_name.size()); });
}

void ZLM12_get_obj_name(zlm12_task *h, ZLMint32t size, char *buffer)
{
  zlm12_void(h, [&] {
    // A name that does not fit is cut to size - 1 bytes. With no usable buffer nothing is written.
    if (size >= 1 && buffer) copycut(h->objective_name, size, buffer);
  });
}

ZLMint32t ZLM12_put_obj_name(zlm12_task *h, const char *name)
{
  return zlm12_call(h, [&]() -> int32_t {
    // A null name clears the stored one; testing it is necessary because a std::string must not be
    // assigned from a null pointer.
    h->objective_name = name ? name : "";
    return ZLM_RES_OK;
  });
}

// ---- Item names -----------------------------------------------------------------------------

ZLMint32t ZLM12_get_var_name_len(zlm12_task *h, ZLMint32t j, ZLMint32t *length)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_getvarnamelen(h->task, j, length); });
}

ZLMint32t ZLM12_get_var_name(zlm12_task *h, ZLMint32t j, ZLMint32t size, char *buffer)
{
  // The size goes straight to the library, so what happens with a buffer that is too small is
  // decided there and not by copycut.
  return zlm12_call(h, [&]() -> int32_t { return ZLM_getvarname(h->task, j, size, buffer); });
}

ZLMint32t ZLM12_put_var_name(zlm12_task *h, ZLMint32t j, const char *name)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putvarname(h->task, j, name); });
}

ZLMint32t ZLM12_get_var_name_len2(zlm12_task *h, ZLMint32t j)
{
  // The template argument must match the index type of the library function; variables and bar
  // variables use 32 bits.
  return namelen2<int32_t>(h, j, ZLM_getvarnamelen);
}

ZLMint32t ZLM12_get_barvar_name_len(zlm12_task *h, ZLMint32t j, ZLMint32t *length)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_getbarvarnamelen(h->task, j, length); });
}

ZLMint32t ZLM12_get_barvar_name(zlm12_task *h, ZLMint32t j, ZLMint32t size, char *buffer)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_getbarvarname(h->task, j, size, buffer); });
}

ZLMint32t ZLM12_put_barvar_name(zlm12_task *h, ZLMint32t j, const char *name)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putbarvarname(h->task, j, name); });
}

ZLMint32t ZLM12_get_barvar_name_len2(zlm12_task *h, ZLMint32t j)
{
  return namelen2<int32_t>(h, j, ZLM_getbarvarnamelen);
}

// Names of con items are kept as names of the library's acc items. The index passes through
// unchanged and is 64 bits wide, so the getter, the setter and both length functions must all stay
// with the acc calls.
ZLMint32t ZLM12_get_con_name_len(zlm12_task *h, ZLMint64t i, ZLMint32t *length)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_getaccnamelen(h->task, i, length); });
}

ZLMint32t ZLM12_get_con_name(zlm12_task *h, ZLMint64t i, ZLMint32t size, char *buffer)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_getaccname(h->task, i, size, buffer); });
}

ZLMint32t ZLM12_put_con_name(zlm12_task *h, ZLMint64t i, const char *name)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putaccname(h->task, i, name); });
}

ZLMint32t ZLM12_get_con_name_len2(zlm12_task *h, ZLMint64t i)
{
  // Uses the 64-bit form of the helper, as the djc version does, because the library takes these
  // indices as 64-bit numbers.
  return namelen2<int64_t>(h, i, ZLM_getaccnamelen);
}

ZLMint32t ZLM12_get_djc_name_len(zlm12_task *h, ZLMint64t i, ZLMint32t *length)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_getdjcnamelen(h->task, i, length); });
}

ZLMint32t ZLM12_get_djc_name(zlm12_task *h, ZLMint64t i, ZLMint32t size, char *buffer)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_getdjcname(h->task, i, size, buffer); });
}

// Passes index and name on unchanged and returns the library's code; nothing is kept in the
// handle, so the getters above read the name back from the inner task.
ZLMint32t ZLM12_put_djc_name(zlm12_task *h, ZLMint64t i, const char *name)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putdjcname(h->task, i, name); });
}

ZLMint32t ZLM12_get_djc_name_len2(zlm12_task *h, ZLMint64t i)
{
  return namelen2<int64_t>(h, i, ZLM_getdjcnamelen);
}
