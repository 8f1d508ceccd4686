// The parameter tables: samples against the published defaults and limits,
// the index order of the names, the byte-ordered search and the value sets.
#include "zolma.h"
#include "zolma/messages/strtab.h"
#include "zolma/zolmaparam_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

TEST(ParamTable, IntegerSamples)
{
  struct Case {
    int32_t index;
    const char *name;
    int32_t dflt, check, lower, upper, values;
  };
  // The upper column counts only for ZOLMAPARAM_CHECK_RANGE. READ_MPS_WIDTH has default 1024,
  // lower limit 80 and upper 0, where the 0 is a filler and not a limit. With
  // ZOLMAPARAM_CHECK_NONE both limit columns are fillers.
  const Case cases[] = {
      {ZLM_IPAR_LOG, "LOG", 10, ZOLMAPARAM_CHECK_LOWER, 0, 0, ZOLMAPARAM_VALUES_NUMBER},
      {ZLM_IPAR_MAX_NUM_WARNINGS, "MAX_NUM_WARNINGS", 10, ZOLMAPARAM_CHECK_NONE, 0, 0,
       ZOLMAPARAM_VALUES_NUMBER},
      {ZLM_IPAR_OPTIMIZER, "OPTIMIZER", 4, ZOLMAPARAM_CHECK_RANGE, 0, 9, ZOLMAPARAM_VS_OPTIMIZER},
      {ZLM_IPAR_NUM_THREADS, "NUM_THREADS", 0, ZOLMAPARAM_CHECK_LOWER, 0, 0,
       ZOLMAPARAM_VALUES_NUMBER},
      {ZLM_IPAR_SIM_SEED, "SIM_SEED", 23456, ZOLMAPARAM_CHECK_RANGE, 0, 32749,
       ZOLMAPARAM_VALUES_NUMBER},
      {ZLM_IPAR_SENSITIVITY_TYPE, "SENSITIVITY_TYPE", 0, ZOLMAPARAM_CHECK_RANGE, 0, 0,
       ZOLMAPARAM_VS_SENSITIVITY_TYPE},
      {ZLM_IPAR_READ_MPS_WIDTH, "READ_MPS_WIDTH", 1024, ZOLMAPARAM_CHECK_LOWER, 80, 0,
       ZOLMAPARAM_VALUES_NUMBER},
      {ZLM_IPAR_WRITE_LP_LINE_WIDTH, "WRITE_LP_LINE_WIDTH", 80, ZOLMAPARAM_CHECK_LOWER, 40, 0,
       ZOLMAPARAM_VALUES_NUMBER},
      {ZLM_IPAR_INTPNT_MAX_NUM_COR, "INTPNT_MAX_NUM_COR", -1, ZOLMAPARAM_CHECK_LOWER, -1, 0,
       ZOLMAPARAM_VALUES_NUMBER},
      {ZLM_IPAR_MT_SPINCOUNT, "MT_SPINCOUNT", 0, ZOLMAPARAM_CHECK_RANGE, 0, 1000000000,
       ZOLMAPARAM_VALUES_NUMBER},
      {ZLM_IPAR_ANA_SOL_BASIS, "ANA_SOL_BASIS", 1, ZOLMAPARAM_CHECK_RANGE, 0, 1,
       ZOLMAPARAM_VALUES_ONOFF},
      {ZLM_IPAR_REMOTE_USE_COMPRESSION, "REMOTE_USE_COMPRESSION", 3, ZOLMAPARAM_CHECK_RANGE, 0, 3,
       ZOLMAPARAM_VS_COMPRESS},
      {ZLM_IPAR_WRITE_SOL_VARIABLES, "WRITE_SOL_VARIABLES", 1, ZOLMAPARAM_CHECK_RANGE, 0, 1,
       ZOLMAPARAM_VALUES_ONOFF},
      // The indices without a published parameter: inert, default 0, any value.
      {8, "BI_UNUSED_8", 0, ZOLMAPARAM_CHECK_NONE, 0, 0, ZOLMAPARAM_VALUES_NUMBER},
      {29, "INTPNT_UNUSED_29", 0, ZOLMAPARAM_CHECK_NONE, 0, 0, ZOLMAPARAM_VALUES_NUMBER},
      {33, "INTPNT_UNUSED_33", 0, ZOLMAPARAM_CHECK_NONE, 0, 0, ZOLMAPARAM_VALUES_NUMBER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The row is found through the index constant, so comparing its name catches a table and
    // constants that have slipped apart.
    const zolmaparam_introw &r = zolmaparam_inttable[c.index];
    EXPECT_STREQ(r.name, c.name);
    EXPECT_EQ(r.dflt, c.dflt);
    EXPECT_EQ(r.check, c.check);
    EXPECT_EQ(r.lower, c.lower);
    EXPECT_EQ(r.upper, c.upper);
    EXPECT_EQ(r.values, c.values);
  }
  // The loop would still pass if the constants and the table moved together, so two indices are
  // fixed as plain numbers. 186 is the last of the 187 integer parameters.
  EXPECT_EQ(ZLM_IPAR_LOG, 34);
  EXPECT_EQ(ZLM_IPAR_WRITE_SOL_VARIABLES, 186);
}

TEST(ParamTable, DoubleAndStringSamples)
{
  struct Case {
    int32_t index;
    const char *name;
    double dflt;
    int32_t check;
    double lower, upper;
  };
  // Values are compared exactly, without a tolerance: the table must hold the same double that the
  // literal here gives. Infinity compares equal to itself, so the two objective cuts need no
  // special case.
  const Case cases[] = {
      {ZLM_DPAR_UPPER_OBJ_CUT, "UPPER_OBJ_CUT", INF, ZOLMAPARAM_CHECK_NONE, 0, 0},
      {ZLM_DPAR_LOWER_OBJ_CUT, "LOWER_OBJ_CUT", -INF, ZOLMAPARAM_CHECK_NONE, 0, 0},
      {ZLM_DPAR_INTPNT_TOL_REL_GAP, "INTPNT_TOL_REL_GAP", 1e-8, ZOLMAPARAM_CHECK_LOWER, 1e-14, 0},
      {ZLM_DPAR_DATA_SYM_MAT_TOL, "DATA_SYM_MAT_TOL", 1e-12, ZOLMAPARAM_CHECK_RANGE, 1e-16, 1e-6},
      {ZLM_DPAR_INTPNT_TOL_REL_STEP, "INTPNT_TOL_REL_STEP", 0.9999, ZOLMAPARAM_CHECK_RANGE,
       0.0001, 0.999999},
      {ZLM_DPAR_DATA_TOL_AIJ_HUGE, "DATA_TOL_AIJ_HUGE", 1e20, ZOLMAPARAM_CHECK_LOWER, 0, 0},
      {ZLM_DPAR_HEARTBEAT_SIM_FREQ_TICKS, "HEARTBEAT_SIM_FREQ_TICKS", 1e9,
       ZOLMAPARAM_CHECK_LOWER, -1, 0},
      {ZLM_DPAR_UPPER_OBJ_CUT_FINITE_TRH, "UPPER_OBJ_CUT_FINITE_TRH", 5e29, ZOLMAPARAM_CHECK_NONE,
       0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const zolmaparam_dourow &r = zolmaparam_doutable[c.index];
    EXPECT_STREQ(r.name, c.name);
    EXPECT_EQ(r.dflt, c.dflt);
    EXPECT_EQ(r.check, c.check);
    EXPECT_EQ(r.lower, c.lower);
    EXPECT_EQ(r.upper, c.upper);
  }
  // The comment sign is the one string parameter with a default that is not empty.
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_STR; ++i)
    EXPECT_STREQ(zolmaparam_strtable[i].dflt, i == ZLM_SPAR_PARAM_COMMENT_SIGN ? "%" : "")
        << zolmaparam_strtable[i].name;
  EXPECT_STREQ(zolmaparam_strtable[ZLM_SPAR_STAT_NAME].name, "STAT_NAME");
  EXPECT_EQ(ZLM_SPAR_STAT_NAME, 23);
}

// Names sort with '_' before every letter and digit; the byte-ordered
// lookups find every name at its index.
TEST(ParamTable, IndicesFollowTheNameOrder)
{
  EXPECT_EQ(ZLM_IPAR_OPF_WRITE_SOL_ITR, 107);
  EXPECT_EQ(ZLM_IPAR_OPF_WRITE_SOLUTIONS, 108);
  // In ASCII the underscore (0x5F) comes after the capital V (0x56), so plain byte order would put
  // SOLVE_FORM before SOL_READ_WIDTH. The indices have it the other way round.
  EXPECT_EQ(ZLM_IPAR_SOL_READ_WIDTH, 162);
  EXPECT_EQ(ZLM_IPAR_SOLVE_FORM, 163);
  EXPECT_EQ(ZLM_IPAR_SIM_PRECISION, 148);
  EXPECT_EQ(ZLM_IPAR_SIM_PRECISION_BOOST, 149);
  // The same rule puts SIM_ names before SIMPLEX_ names, although P sorts before the underscore in
  // ASCII.
  EXPECT_EQ(ZLM_DPAR_SIM_PRECISION_SCALING_NORMAL, 64);
  EXPECT_EQ(ZLM_DPAR_SIMPLEX_ABS_TOL_PIV, 65);

  for (int32_t type = ZOLMAPARAM_TYPE_DOU; type <= ZOLMAPARAM_TYPE_STR; ++type) {
    const int32_t n = zolmaparam_count(type);
    for (int32_t i = 0; i < n; ++i) {
      const std::string name = zolmaparam_barename(type, i);
      // The search works in byte order while the indices follow the other order, so a found
      // position has to be turned back into an index. This round trip checks that for each name.
      EXPECT_EQ(zolmaparam_lookup(type, name.c_str()), i) << name;
      if (i > 0) {
        // Replacing the underscore with byte 1 puts it below letters and digits, so an ordinary
        // string comparison then gives the order of the indices. The strict less-than also rules
        // out duplicate names.
        std::string a = zolmaparam_barename(type, i - 1), b = name;
        for (std::string *s : {&a, &b})
          for (char &c : *s)
            if (c == '_') c = '\x01';
        EXPECT_LT(a, b) << name;
      }
    }
    // Both ends are bounded: the count and -1 give null rather than a neighbouring entry.
    EXPECT_EQ(zolmaparam_barename(type, n), nullptr);
    EXPECT_EQ(zolmaparam_barename(type, -1), nullptr);
  }
  EXPECT_EQ(zolmaparam_count(ZOLMAPARAM_TYPE_DOU), 68);
  EXPECT_EQ(zolmaparam_count(ZOLMAPARAM_TYPE_INT), 187);
  EXPECT_EQ(zolmaparam_count(ZOLMAPARAM_TYPE_STR), 24);
  EXPECT_EQ(zolmaparam_count(0), -1);
  EXPECT_EQ(zolmaparam_lookup(ZOLMAPARAM_TYPE_INT, "log"), -1);
  // LOG_ is the beginning of longer names such as LOG_SIM_FREQ, but only a complete name matches.
  // Case matters as well, and a name is searched only within its own type.
  EXPECT_EQ(zolmaparam_lookup(ZOLMAPARAM_TYPE_INT, "LOG_"), -1);
  EXPECT_EQ(zolmaparam_lookup(ZOLMAPARAM_TYPE_DOU, "LOG"), -1);
}

TEST(ParamTable, StrtabBsearch)
{
  // The array must be sorted by plain bytes for the search to work, which is why BA comes before
  // B_C here.
  const char *const names[] = {"A", "BA", "B_C", "C", "D", "E"};  // in byte order '_' > 'A'
  struct Case {
    int32_t n;
    const char *key;
    int32_t expected;
  };
  // Sizes 0 to 6 cover the empty array and both odd and even lengths. The missing keys fall before
  // the first name (the empty string), after the last (F) and between two names (CC, between C and
  // D). B also checks that a mere prefix of BA is no match.
  const Case cases[] = {
      {0, "A", -1},  {1, "A", 0},   {1, "B", -1},  {2, "BA", 1},  {2, "AA", -1},
      {6, "A", 0},   {6, "E", 5},   {6, "BA", 1},  {6, "B_C", 2}, {6, "C", 3},
      {6, "D", 4},   {6, "B", -1},  {6, "", -1},   {6, "F", -1},  {6, "CC", -1},
      {3, "B_C", 2}, {3, "BA", 1},  {4, "B_C", 2}, {5, "C", 3},   {5, "D", 4},
  };
  for (const Case &c : cases)
    EXPECT_EQ(strtab_bsearch(c.n, names, c.key), c.expected) << c.n << " " << c.key;
}

TEST(ParamTable, ValueSets)
{
  // A member's value is its position in the set, starting at 0.
  EXPECT_EQ(zolmaparam_setmember(ZOLMAPARAM_VS_OPTIMIZER, "FREE"), 4);
  EXPECT_EQ(zolmaparam_setmember(ZOLMAPARAM_VS_OPTIMIZER, "PRIMAL_SIMPLEX"), 9);
  EXPECT_EQ(zolmaparam_setmember(ZOLMAPARAM_VS_OPTIMIZER, "CONCURRENT"), 0);
  EXPECT_EQ(zolmaparam_setmember(ZOLMAPARAM_VS_OPTIMIZER, "free"), -1);
  EXPECT_EQ(zolmaparam_setmember(ZOLMAPARAM_VS_SENSITIVITY_TYPE, "BASIS"), 0);
  // The number of sets is the first invalid set index, and it gives -1 like an unknown member.
  EXPECT_EQ(zolmaparam_setmember(ZOLMAPARAM_NUM_VALUESETS, "FREE"), -1);
  for (int32_t s = 0; s < ZOLMAPARAM_NUM_VALUESETS; ++s)
    for (int32_t v = 0; v < zolmaparam_setcount(s); ++v)
      EXPECT_EQ(zolmaparam_setmember(s, zolmaparam_setname(s, v)), v);
  // The optimizer values run from 0 to 9, so 10 is the first one without a name.
  EXPECT_EQ(zolmaparam_setname(ZOLMAPARAM_VS_OPTIMIZER, 10), nullptr);
  EXPECT_STREQ(zolmaparam_setprefix(ZOLMAPARAM_VS_MIO_MODE), "MIO_MODE_");

  // A symbolic parameter accepts exactly the values of its set.
  for (const zolmaparam_introw &r : zolmaparam_inttable) {
    if (r.values >= 0) {
      // Values start at 0, so the upper limit must be the count less one: 10 optimizers give an
      // upper limit of 9. Adding a member to a set therefore means raising the limit of each
      // parameter that uses it.
      EXPECT_EQ(r.upper, zolmaparam_setcount(r.values) - 1) << r.name;
    }
  }

  struct Case {
    const char *name;
    int32_t known, value;
  };
  // The same word can have a different value in each set: FREE is 4, 0 and 1 here. SCALING_ is
  // also the beginning of SCALING_METHOD_, so a lookup that stopped at the first matching prefix
  // could miss METHOD_FREE. The leading ZLM_ is required, and a prefix without a member is
  // unknown.
  const Case cases[] = {
      {"ZLM_ON", 1, 1},
      {"ZLM_OFF", 1, 0},
      {"ZLM_OPTIMIZER_FREE", 1, 4},
      {"ZLM_SCALING_FREE", 1, 0},
      {"ZLM_SCALING_METHOD_FREE", 1, 1},
      {"ZLM_MIO_QCQO_REFORMULATION_METHOD_RELAX_SDP", 1, 5},
      {"OPTIMIZER_FREE", 0, 0},
      {"ZLM_OPTIMIZER_", 0, 0},
      {"ZLM_on", 0, 0},
      {"", 0, 0},
  };
  for (const Case &c : cases) {
    int32_t v = -7;
    EXPECT_EQ(zolmaparam_symbolvalue(c.name, &v), c.known) << c.name;
    // The output is checked only for a known name, so callers should read it only when the result
    // is 1.
    if (c.known) {
      EXPECT_EQ(v, c.value) << c.name;
    }
  }
}

}  // namespace
