// Enumeration name tables: every enumeration of the interface joins its
// member names and values in both directions. A name is written
// "ZLM_" + prefix + member ("ZLM_BRANCH_DIR_FREE"); the tables hold the
// members without "ZLM_" and without the prefix.
//
// Each enumeration is one list of members in declaration order, from which
// the sorted name table (plain byte order), its parallel value table and,
// for enumerations whose values run from 0 without gaps, the position table
// (value -> place among the sorted names) are derived when the library is
// compiled. Lookups report failure only by their result (false, null, -1).
#ifndef ZOLMA_ZOLMA_CONSTNAMES_H
#define ZOLMA_ZOLMA_CONSTNAMES_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct constnames_member
{
  const char *name;  // member name without "ZLM_" and the prefix
  int32_t value;
  const char *text = nullptr;  // one-line description (response codes only)
};

// Run-time view of one enumeration's derived tables.
struct constnames_enum
{
  const char *prefix;             // "BRANCH_DIR_"; "" for the on/off keys
  int32_t count;
  const constnames_member *members; // declaration order
  const char *const *sorted;        // names in byte order
  const int32_t *sortedvalue;       // value of the name at each sorted place
  const int32_t *position;          // place of each value's name; null when values have gaps
};

// Derived tables of an enumeration with N members, computed at compile time.
template <size_t N>
struct constnames_tables
{
  std::array<const char *, N> sorted{};
  std::array<int32_t, N> sortedvalue{};
  std::array<int32_t, N> position{};
  bool dense = false;  // values are exactly 0 .. N-1
};

template <size_t N>
constexpr constnames_tables<N> constnames_derive(const constnames_member (&members)[N])
{
  constnames_tables<N> t;
  std::array<size_t, N> order{};
  for (size_t i = 0; i < N; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::string_view(members[a].name) < std::string_view(members[b].name);
  });
  for (size_t k = 0; k < N; ++k) {
    t.sorted[k] = members[order[k]].name;
    t.sortedvalue[k] = members[order[k]].value;
  }
  std::array<bool, N> seen{};
  t.dense = true;
  for (size_t k = 0; k < N; ++k) {
    const int32_t v = t.sortedvalue[k];
    if (v < 0 || static_cast<size_t>(v) >= N || seen[static_cast<size_t>(v)]) {
      t.dense = false;
      break;
    }
    seen[static_cast<size_t>(v)] = true;
    t.position[static_cast<size_t>(v)] = static_cast<int32_t>(k);
  }
  return t;
}

template <size_t N>
constexpr constnames_enum constnames_view(const char *prefix, const constnames_member (&members)[N],
                                          const constnames_tables<N> &t)
{
  return constnames_enum{prefix,          static_cast<int32_t>(N),
                         members,         t.sorted.data(),
                         t.sortedvalue.data(), t.dense ? t.position.data() : nullptr};
}

// Generic lookups over one enumeration.
//
// From a name of length n: with `prefixed` set, an optional leading "ZLM_"
// is dropped, the enumeration's prefix must follow with at least one more
// character, and is dropped; the rest must equal a member name exactly.
bool constnames_lookup(const constnames_enum &e, const char *text, size_t n, bool prefixed,
                       int32_t *value);
// The same with a zero-terminated name, prefix required.
bool constnames_lookupstr(const constnames_enum &e, const char *text, int32_t *value);
// The member name of a value (without prefix), or null.
const char *constnames_valuename(const constnames_enum &e, int32_t value);

// Position of a name in a byte-sorted array [first, last), or -1.
int64_t constnames_name_index(const char *const *first, const char *const *last, const char *text,
                              size_t n);

// The enumerations, one per group name.
extern const constnames_enum constnames_basindtype;
extern const constnames_enum constnames_boundkey;
extern const constnames_enum constnames_mark;
extern const constnames_enum constnames_simprecision;
extern const constnames_enum constnames_simdegen;
extern const constnames_enum constnames_transpose;
extern const constnames_enum constnames_uplo;
extern const constnames_enum constnames_simreform;
extern const constnames_enum constnames_simdupvec;
extern const constnames_enum constnames_simhotstart;
extern const constnames_enum constnames_intpnthotstart;
extern const constnames_enum constnames_callbackcode;
extern const constnames_enum constnames_compresstype;
extern const constnames_enum constnames_conetype;
extern const constnames_enum constnames_domaintype;
extern const constnames_enum constnames_nametype;
extern const constnames_enum constnames_symmattype;
extern const constnames_enum constnames_dataformat;
extern const constnames_enum constnames_solformat;
extern const constnames_enum constnames_dinfitem;
extern const constnames_enum constnames_liinfitem;
extern const constnames_enum constnames_iinfitem;
extern const constnames_enum constnames_inftype;
extern const constnames_enum constnames_iomode;
extern const constnames_enum constnames_branchdir;
extern const constnames_enum constnames_miqcqoreformmethod;
extern const constnames_enum constnames_miodatapermmethod;
extern const constnames_enum constnames_miocontsoltype;
extern const constnames_enum constnames_miomode;
extern const constnames_enum constnames_mionodeseltype;
extern const constnames_enum constnames_miovarseltype;
extern const constnames_enum constnames_mpsformat;
extern const constnames_enum constnames_objsense;
extern const constnames_enum constnames_onoffkey;
extern const constnames_enum constnames_optimizertype;
extern const constnames_enum constnames_orderingtype;
extern const constnames_enum constnames_presolvemode;
extern const constnames_enum constnames_foldingmode;
extern const constnames_enum constnames_fixingmethod;
extern const constnames_enum constnames_parametertype;
extern const constnames_enum constnames_problemitem;
extern const constnames_enum constnames_problemtype;
extern const constnames_enum constnames_prosta;
extern const constnames_enum constnames_rescodetype;
extern const constnames_enum constnames_scalingtype;
extern const constnames_enum constnames_scalingmethod;
extern const constnames_enum constnames_sensitivitytype;
extern const constnames_enum constnames_simseltype;
extern const constnames_enum constnames_solitem;
extern const constnames_enum constnames_solsta;
extern const constnames_enum constnames_soltype;
extern const constnames_enum constnames_solveform;
extern const constnames_enum constnames_stakey;
extern const constnames_enum constnames_startpointtype;
extern const constnames_enum constnames_streamtype;
extern const constnames_enum constnames_variabletype;
extern const constnames_enum constnames_rescode;
// Private information items: names only (prefixes "DINF_PRIVATE_" and so
// on are those of the statistics file; the values are the indices).
extern const constnames_enum constnames_dinfprivate;
extern const constnames_enum constnames_iinfprivate;
extern const constnames_enum constnames_liinfprivate;

// Lookup from a name (pointer and length) with the prefix rule above, per
// enumeration; true and the value, or false with the output untouched.
bool constnames_basindtype_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_simprecision_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_simdegen_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_simhotstart_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_intpnthotstart_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_callbackcode_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_compresstype_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_conetype_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_dinfitem_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_liinfitem_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_iinfitem_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_branchdir_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_miqcqoreformmethod_fromname(const char *text, size_t n, bool prefixed,
                                            int32_t *value);
bool constnames_miodatapermmethod_fromname(const char *text, size_t n, bool prefixed,
                                           int32_t *value);
bool constnames_miomode_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_mionodeseltype_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_miovarseltype_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_mpsformat_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_onoffkey_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_optimizertype_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_orderingtype_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_presolvemode_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_foldingmode_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_fixingmethod_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_rescode_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_scalingtype_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_scalingmethod_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_sensitivitytype_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_simseltype_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_solveform_fromname(const char *text, size_t n, bool prefixed, int32_t *value);
bool constnames_startpointtype_fromname(const char *text, size_t n, bool prefixed, int32_t *value);

// Name of a value, without the enumeration's prefix, or null.
const char *constnames_boundkey_name(int32_t value);
const char *constnames_callbackcode_name(int32_t value);
const char *constnames_conetype_name(int32_t value);
const char *constnames_dinfitem_name(int32_t value);
const char *constnames_iinfitem_name(int32_t value);
const char *constnames_liinfitem_name(int32_t value);
const char *constnames_dinfprivate_name(int32_t value);
const char *constnames_iinfprivate_name(int32_t value);
const char *constnames_liinfprivate_name(int32_t value);
const char *constnames_rescode_name(int32_t code);

// Value from a zero-terminated name; the prefix is required after an
// optional "ZLM_".
bool constnames_callbackcode_fromstr(const char *text, int32_t *value);
bool constnames_conetype_fromstr(const char *text, int32_t *value);
bool constnames_dinfitem_fromstr(const char *text, int32_t *value);
bool constnames_iinfitem_fromstr(const char *text, int32_t *value);
bool constnames_liinfitem_fromstr(const char *text, int32_t *value);
bool constnames_rescode_fromstr(const char *text, int32_t *value);

// Longest full callback-code name with its closing zero.
constexpr size_t CONSTNAMES_CALLBACK_FULLNAME_MAX = 64;
// Writes "ZLM_CALLBACK_" + the code's name, or "[UNDEFINED CODE]" for a code
// without a name, into a buffer of at least CONSTNAMES_CALLBACK_FULLNAME_MAX bytes.
void constnames_callbackcode_fullname(int32_t code, char *buffer);

#endif
