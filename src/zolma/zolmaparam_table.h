// The description of every parameter: name, default, check kind, limits and,
// for an integer parameter whose values are symbolic constants, the value set
// of those constants. One record per parameter, in index order; the lookups
// by name use byte-ordered views derived from the same records when the
// library is compiled. Everything here is constant data.
#ifndef ZOLMA_ZOLMA_ZOLMAPARAM_TABLE_H
#define ZOLMA_ZOLMA_ZOLMAPARAM_TABLE_H

#include <cstdint>

#include "zolma.h"

constexpr int32_t ZOLMAPARAM_NUM_DOU = 68;
constexpr int32_t ZOLMAPARAM_NUM_INT = 187;
constexpr int32_t ZOLMAPARAM_NUM_STR = 24;

// Kind type codes, the values of ZLM_PAR_INVALID_TYPE, ZLM_PAR_DOU_TYPE,
// ZLM_PAR_INT_TYPE and ZLM_PAR_STR_TYPE.
enum zolmaparam_type : int32_t {
  ZOLMAPARAM_TYPE_INVALID = 0,
  ZOLMAPARAM_TYPE_DOU = 1,
  ZOLMAPARAM_TYPE_INT = 2,
  ZOLMAPARAM_TYPE_STR = 3,
};

// How a new value is tested. Kinds 2 and 4 behave alike; the table uses
// 0, 3 and 4. A limit that the kind does not use is stored as 0.
enum zolmaparam_check : int32_t {
  ZOLMAPARAM_CHECK_LOWER = 0,  // value >= lower
  ZOLMAPARAM_CHECK_UPPER = 1,  // value <= upper
  ZOLMAPARAM_CHECK_BOTH = 2,   // lower <= value <= upper
  ZOLMAPARAM_CHECK_NONE = 3,   // every value
  ZOLMAPARAM_CHECK_RANGE = 4,  // lower <= value <= upper
};

// Value sets of the symbolic integer parameters (each named by an
// enumeration, zolmaparam_setenum).
enum zolmaparam_valueset_id : int32_t {
  ZOLMAPARAM_VS_BI,
  ZOLMAPARAM_VS_BRANCH_DIR,
  ZOLMAPARAM_VS_COMPRESS,
  ZOLMAPARAM_VS_FIXING,
  ZOLMAPARAM_VS_FOLDING_MODE,
  ZOLMAPARAM_VS_INTPNT_HOTSTART,
  ZOLMAPARAM_VS_MIO_DATA_PERMUTATION_METHOD,
  ZOLMAPARAM_VS_MIO_MODE,
  ZOLMAPARAM_VS_MIO_NODE_SELECTION,
  ZOLMAPARAM_VS_MIO_QCQO_REFORMULATION_METHOD,
  ZOLMAPARAM_VS_MIO_VAR_SELECTION,
  ZOLMAPARAM_VS_MPS_FORMAT,
  ZOLMAPARAM_VS_OPTIMIZER,
  ZOLMAPARAM_VS_ORDER_METHOD,
  ZOLMAPARAM_VS_PRESOLVE_MODE,
  ZOLMAPARAM_VS_SCALING,
  ZOLMAPARAM_VS_SCALING_METHOD,
  ZOLMAPARAM_VS_SENSITIVITY_TYPE,
  ZOLMAPARAM_VS_SIM_DEGEN,
  ZOLMAPARAM_VS_SIM_HOTSTART,
  ZOLMAPARAM_VS_SIM_PRECISION,
  ZOLMAPARAM_VS_SIM_SELECTION,
  ZOLMAPARAM_VS_SOLVE,
  ZOLMAPARAM_VS_STARTING_POINT,
  ZOLMAPARAM_NUM_VALUESETS,
  // Value classes that are not sets.
  ZOLMAPARAM_VALUES_NUMBER = -2,  // plain numbers, checked by the limits only
  ZOLMAPARAM_VALUES_ONOFF = -1,   // ZLM_OFF (0) and ZLM_ON (1)
};

struct constnames_enum;

// The enumeration that names the values of a value set: its prefix (without
// "ZLM_", ending in '_') and member names come from the enumeration name
// tables, so one table serves both the parameters and the name lookups.
const constnames_enum &zolmaparam_setenum(int32_t set);
const char *zolmaparam_setprefix(int32_t set);
int32_t zolmaparam_setcount(int32_t set);
// Member name of value v of a set, or null outside the set.
const char *zolmaparam_setname(int32_t set, int32_t value);

struct zolmaparam_introw {
  int32_t id;        // the ZLM_IPAR_ constant, equal to the row's index
  const char *name;  // bare name, without "ZLM_IPAR_"
  int32_t dflt;
  int32_t check;     // zolmaparam_check
  int32_t lower;
  int32_t upper;
  int32_t values;    // a zolmaparam_valueset_id or a value class
};

struct zolmaparam_dourow {
  int32_t id;        // the ZLM_DPAR_ constant, equal to the row's index
  const char *name;  // bare name, without "ZLM_DPAR_"
  double dflt;
  int32_t check;
  double lower;
  double upper;
};

struct zolmaparam_strrow {
  int32_t id;        // the ZLM_SPAR_ constant, equal to the row's index
  const char *name;  // bare name, without "ZLM_SPAR_"
  const char *dflt;
};

extern const zolmaparam_introw zolmaparam_inttable[ZOLMAPARAM_NUM_INT];
extern const zolmaparam_dourow zolmaparam_doutable[ZOLMAPARAM_NUM_DOU];
extern const zolmaparam_strrow zolmaparam_strtable[ZOLMAPARAM_NUM_STR];

// Test of a new value against a check kind and its limits: 0 when accepted,
// 1216 (too small) when the kind tests the lower limit and the value is not
// at least that, 1215 (too large) when the kind tests the upper limit and the
// value is not at most that. A NaN therefore fails every limit it meets.
template <typename T>
constexpr int32_t zolmaparam_checklimits(int32_t check, T value, T lower, T upper)
{
  if (check == ZOLMAPARAM_CHECK_NONE) return 0;
  if (check != ZOLMAPARAM_CHECK_UPPER) {
    if (!(value >= lower)) return ZLM_RES_ERR_PARAM_IS_TOO_SMALL;
    if (check == ZOLMAPARAM_CHECK_LOWER) return 0;
  }
  return value <= upper ? 0 : ZLM_RES_ERR_PARAM_IS_TOO_LARGE;
}

// The same for an integer parameter given a 64-bit value: a value outside the
// 32-bit range of the parameter's slot fails as too small or too large even
// where the kind sets no limit on that side.
constexpr int32_t zolmaparam_checklint(int32_t check, int64_t value, int32_t lower, int32_t upper)
{
  const int32_t code = zolmaparam_checklimits<int64_t>(check, value, lower, upper);
  if (code != 0) return code;
  if (value < INT32_MIN) return ZLM_RES_ERR_PARAM_IS_TOO_SMALL;
  if (value > INT32_MAX) return ZLM_RES_ERR_PARAM_IS_TOO_LARGE;
  return 0;
}

// Number of parameters of a kind (1, 2, 3), or -1 for another type code.
int32_t zolmaparam_count(int32_t type);
// Full-name prefix of a kind: "ZLM_DPAR_", "ZLM_IPAR_", "ZLM_SPAR_"; null for
// another type code.
const char *zolmaparam_prefix(int32_t type);
// Bare name of parameter index of a kind; null outside the kind's range.
const char *zolmaparam_barename(int32_t type, int32_t index);
// Index of a bare name (exact, case-sensitive) among the parameters of a
// kind, by binary search over the byte-ordered names; -1 when absent.
int32_t zolmaparam_lookup(int32_t type, const char *bare);
// Value of member name (exact, without prefix) in value set, or -1.
int32_t zolmaparam_setmember(int32_t set, const char *member);
// Value of a constant of the value sets by its full name: "ZLM_OFF",
// "ZLM_ON", or "ZLM_" + a set's prefix + a member ("ZLM_OPTIMIZER_FREE").
// 1 and the value when known, else 0.
int32_t zolmaparam_symbolvalue(const char *name, int32_t *value);

#endif
