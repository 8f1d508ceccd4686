// Parameters through the exported functions of a task: defaults and reset,
// limits with the messages their reports carry, access by name and from
// text, and string values copied into caller buffers.
#include "task_fixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

class TaskParams : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    link(ZLM_STREAM_ERR, err);
  }
  Sink err;
};

TEST_F(TaskParams, DefaultsOfEachKindAndReset)
{
  struct IntCase {
    ZLMint32t index, value;
  } ints[] = {{ZLM_IPAR_LOG, 10}, {ZLM_IPAR_MAX_NUM_WARNINGS, 10}, {ZLM_IPAR_OPTIMIZER, 4},
              {ZLM_IPAR_NUM_THREADS, 0}, {ZLM_IPAR_SIM_SEED, 23456}, {ZLM_IPAR_BI_UNUSED_8, 0}};
  struct DouCase {
    ZLMint32t index;
    double value;
  } dous[] = {{ZLM_DPAR_INTPNT_TOL_REL_GAP, 1e-8},
              {ZLM_DPAR_UPPER_OBJ_CUT, std::numeric_limits<double>::infinity()},
              {ZLM_DPAR_LOWER_OBJ_CUT, -std::numeric_limits<double>::infinity()},
              {ZLM_DPAR_DATA_TOL_AIJ_HUGE, 1e20}};
  for (const IntCase &c : ints) ASSERT_EQ(ZLM_putintparam(task, c.index, c.value == 0 ? 1 : 0), 0);
  for (const DouCase &c : dous) ASSERT_EQ(ZLM_putdouparam(task, c.index, 0.5), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_PARAM_COMMENT_SIGN, "#"), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_NAME, "x"), 0);

  ASSERT_EQ(ZLM_resetparameters(task), 0);
  for (const IntCase &c : ints) {
    ZLMint32t v = -1;
    EXPECT_EQ(ZLM_getintparam(task, c.index, &v), 0);
    EXPECT_EQ(v, c.value) << c.index;
    ZLMint64t l = -1;
    EXPECT_EQ(ZLM_getlintparam(task, c.index, &l), 0);
    EXPECT_EQ(l, c.value);
  }
  for (const DouCase &c : dous) {
    double v = 0;
    EXPECT_EQ(ZLM_getdouparam(task, c.index, &v), 0);
    EXPECT_EQ(v, c.value) << c.index;
  }
  char text[16];
  EXPECT_EQ(ZLM_getstrparam(task, ZLM_SPAR_PARAM_COMMENT_SIGN, sizeof text, nullptr, text), 0);
  EXPECT_STREQ(text, "%");
  EXPECT_EQ(ZLM_getstrparam(task, ZLM_SPAR_STAT_NAME, sizeof text, nullptr, text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(err.pieces.empty());
}

// Refused values keep the old one and report with the parameter's name;
// a NaN fails every limit it meets.
TEST_F(TaskParams, LimitsAndTheirMessages)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::function<ZLMrescodee()> put;
    ZLMrescodee code;
    const char *message;
  } cases[] = {
      {[&] { return ZLM_putintparam(task, ZLM_IPAR_LOG, -1); }, ZLM_RES_ERR_PARAM_IS_TOO_SMALL,
       "The parameter value -1 is too small for parameter 'ZLM_IPAR_LOG'.\n"},
      {[&] { return ZLM_putintparam(task, ZLM_IPAR_SIM_SEED, 32750); },
       ZLM_RES_ERR_PARAM_IS_TOO_LARGE,
       "The parameter value 32750 is too large for parameter 'ZLM_IPAR_SIM_SEED'.\n"},
      {[&] { return ZLM_putlintparam(task, ZLM_IPAR_LOG, 1LL << 40); },
       ZLM_RES_ERR_PARAM_IS_TOO_LARGE,
       "The parameter value 1099511627776 is too large for parameter 'ZLM_IPAR_LOG'.\n"},
      {[&] { return ZLM_putdouparam(task, ZLM_DPAR_DATA_SYM_MAT_TOL, 1e30); },
       ZLM_RES_ERR_PARAM_IS_TOO_LARGE,
       "The parameter value 1e+30 is too large for parameter 'ZLM_DPAR_DATA_SYM_MAT_TOL'.\n"},
      {[&] { return ZLM_putdouparam(task, ZLM_DPAR_DATA_TOL_X, nan); },
       ZLM_RES_ERR_PARAM_IS_TOO_SMALL,
       "The parameter value nan is too small for parameter 'ZLM_DPAR_DATA_TOL_X'.\n"},
      {[&] { return ZLM_putdouparam(task, ZLM_DPAR_INTPNT_TOL_PATH, nan); },
       ZLM_RES_ERR_PARAM_IS_TOO_SMALL,
       "The parameter value nan is too small for parameter 'ZLM_DPAR_INTPNT_TOL_PATH'.\n"},
      {[&] { return ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS + 1000, 1); },
       ZLM_RES_ERR_PARAM_INDEX, "The parameter index 1099 is invalid for a parameter of type int.\n"},
      {[&] { return ZLM_resetstrparam(task, 24); }, ZLM_RES_ERR_PARAM_INDEX,
       "The parameter index 24 is invalid for a parameter of type string.\n"},
      {[&] {
         ZLMint32t len = 0;
         return ZLM_getstrparamlen(task, -1, &len);
       },
       ZLM_RES_ERR_PARAM_INDEX, "The parameter index -1 is invalid for a parameter of type str.\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.put(), c.code) << c.message;
    EXPECT_EQ(lastresponse(task).message, c.message);
  }
  ZLMint32t v = 0;
  ZLM_getintparam(task, ZLM_IPAR_LOG, &v);
  EXPECT_EQ(v, 10);
  ZLM_getintparam(task, ZLM_IPAR_SIM_SEED, &v);
  EXPECT_EQ(v, 23456);
  double d = 0;
  ZLM_getdouparam(task, ZLM_DPAR_DATA_TOL_X, &d);
  EXPECT_EQ(d, 1e-8);

  // The edges are accepted; a kind without limits takes anything.
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SEED, 32749), 0);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_MAX_NUM_WARNINGS, -5), 0);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_WIDTH, 79), ZLM_RES_ERR_PARAM_IS_TOO_SMALL);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_WIDTH, 80), 0);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SENSITIVITY_TYPE, 1), ZLM_RES_ERR_PARAM_IS_TOO_LARGE);
  EXPECT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, -7.5), 0);
  EXPECT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_TOL_PATH, 0.9999), 0);
  // Each failure reached the error channel once.
  EXPECT_EQ(err.pieces.size(), std::size(cases) + 2);
}

TEST_F(TaskParams, ByNameAndFromText)
{
  ZLMint32t index = -1;
  EXPECT_EQ(ZLM_isintparname(task, "ZLM_IPAR_LOG", &index), 0);
  EXPECT_EQ(index, 34);
  EXPECT_EQ(ZLM_isintparname(task, "iparam.log", &index), 0);
  EXPECT_EQ(index, 34);
  EXPECT_EQ(ZLM_isintparname(task, "LOG", &index), ZLM_RES_ERR_PARAM_NAME_INT);
  EXPECT_EQ(index, 187);
  EXPECT_EQ(lastresponse(task).message, "The parameter name 'LOG' is invalid for an int parameter.\n");
  EXPECT_EQ(ZLM_isdouparname(task, "dparam.intpnt_tol_rel_gap", &index), 0);
  EXPECT_EQ(index, ZLM_DPAR_INTPNT_TOL_REL_GAP);
  EXPECT_EQ(ZLM_isstrparname(task, "ZLM_SPAR_stat_key", &index), ZLM_RES_ERR_PARAM_NAME_STR);

  ZLMint32t type = -1;
  EXPECT_EQ(ZLM_whichparam(task, "ZLM_IPAR_LOG", &type, &index), 0);
  EXPECT_EQ(type, ZLM_PAR_INT_TYPE);
  EXPECT_EQ(index, 34);
  EXPECT_EQ(ZLM_whichparam(task, "iparam.log", &type, &index), 0);
  EXPECT_EQ(type, ZLM_PAR_INVALID_TYPE);
  EXPECT_EQ(index, 24);

  struct Case {
    const char *name, *value;
    ZLMrescodee code;
  } cases[] = {
      {"ZLM_IPAR_ LOG", "5", 0},
      {"ZLM_IPAR_ANA_SOL_BASIS", "ZLM_OFF", 0},
      {"ZLM_IPAR_OPTIMIZER", "ZLM_OPTIMIZER_DUAL_SIMPLEX", 0},
      {"ZLM_IPAR_OPTIMIZER", "abc", ZLM_RES_ERR_PARAM_VALUE_STR},
      {"ZLM_DPAR_MIO_MAX_TIME", "2.5e1", 0},
      {"ZLM_DPAR_MIO_MAX_TIME", "2.5x", ZLM_RES_ERR_PARAM_VALUE_STR},
      {"ZLM_SPAR_STAT_NAME", "\"a\\\"b\" tail", 0},
      {"ZLM_IPAR_NO_SUCH", "1", ZLM_RES_ERR_PARAM_NAME},
  };
  for (const Case &c : cases) EXPECT_EQ(ZLM_putparam(task, c.name, c.value), c.code) << c.name;
  ZLMint32t v = 0;
  EXPECT_EQ(ZLM_getnaintparam(task, "iparam.LOG", &v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(ZLM_getnaintparam(task, "ZLM_IPAR_ANA_SOL_BASIS", &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(ZLM_getnaintparam(task, "ZLM_IPAR_OPTIMIZER", &v), 0);
  EXPECT_EQ(v, ZLM_OPTIMIZER_DUAL_SIMPLEX);
  double d = 0;
  EXPECT_EQ(ZLM_getnadouparam(task, "ZLM_DPAR_MIO_MAX_TIME", &d), 0);
  EXPECT_EQ(d, 25.0);
  char text[16];
  ZLMint32t len = 0;
  EXPECT_EQ(ZLM_getnastrparam(task, "sparam.stat_name", sizeof text, &len, text), 0);
  EXPECT_STREQ(text, "a\"b");
  EXPECT_EQ(len, 3);
  EXPECT_EQ(ZLM_putnaintparam(task, "iparam.log", 7), 0);
  EXPECT_EQ(ZLM_putnadouparam(task, "ZLM_DPAR_MIO_MAX_TIME", 3.0), 0);
  EXPECT_EQ(ZLM_putnastrparam(task, "ZLM_SPAR_STAT_KEY", "k"), 0);
  EXPECT_EQ(ZLM_putnaintparam(task, "ZLM_IPAR_", 7), ZLM_RES_ERR_PARAM_NAME_INT);
  EXPECT_EQ(lastresponse(task).message,
            "The parameter name 'ZLM_IPAR_' is invalid for an int parameter.\n");
  EXPECT_EQ(ZLM_putparam(task, "ZLM_IPAR_OPTIMIZER", "abc"), ZLM_RES_ERR_PARAM_VALUE_STR);
  EXPECT_EQ(lastresponse(task).message,
            "The parameter value string 'abc' for parameter ZLM_IPAR_OPTIMIZER is incorrect.\n");
}

// The copy into a caller's buffer is always terminated inside it; a value
// that does not fit is cut and warning 66 is reported, the call succeeding.
TEST_F(TaskParams, StringCopiesStayInsideTheBuffer)
{
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_KEY, "abcde"), 0);
  struct Case {
    ZLMint32t size;
    const char *expected;
    bool warned;
  } cases[] = {{6, "abcde", false}, {5, "abcd", true}, {1, "", true}};
  for (const Case &c : cases) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    ZLMint32t len = -1;
    const ZLMint32t before = task->warncount[ZLM_RES_WRN_SPAR_MAX_LEN];
    EXPECT_EQ(ZLM_getstrparam(task, ZLM_SPAR_STAT_KEY, c.size, &len, buffer), 0);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(buffer[c.size], '#');
    EXPECT_EQ(len, 5);
    EXPECT_EQ(task->warncount[ZLM_RES_WRN_SPAR_MAX_LEN] - before, c.warned ? 1 : 0);
  }
  char untouched = '#';
  EXPECT_EQ(ZLM_getstrparam(task, ZLM_SPAR_STAT_KEY, -3, nullptr, &untouched), 0);
  EXPECT_EQ(untouched, '#');

  char *copy = nullptr;
  ASSERT_EQ(ZLM_getstrparamal(task, ZLM_SPAR_STAT_KEY, 10, &copy), 0);
  EXPECT_STREQ(copy, "abcde");
  for (int k = 5; k < 16; ++k) EXPECT_EQ(copy[k], '\0');
  ZLM_freetask(task, copy);
  ASSERT_EQ(ZLM_getnastrparamal(task, "sparam.stat_key", 0, &copy), 0);
  EXPECT_STREQ(copy, "abcde");
  ZLM_freetask(task, copy);
}

TEST_F(TaskParams, ResetOfAStringReportsAnAllocationFailure)
{
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_PARAM_COMMENT_SIGN, "#"), 0);
  failallocations(task->sys, true);
  EXPECT_EQ(ZLM_resetstrparam(task, ZLM_SPAR_PARAM_COMMENT_SIGN), ZLM_RES_ERR_SPACE);
  EXPECT_EQ(ZLM_resetparameters(task), ZLM_RES_ERR_SPACE);
  failallocations(task->sys, false);
  char text[4];
  EXPECT_EQ(ZLM_getstrparam(task, ZLM_SPAR_PARAM_COMMENT_SIGN, sizeof text, nullptr, text), 0);
  EXPECT_STREQ(text, "#");
}

TEST_F(TaskParams, CountsAndNames)
{
  struct Case {
    ZLMint32t type, count;
  } cases[] = {{ZLM_PAR_DOU_TYPE, 68}, {ZLM_PAR_INT_TYPE, 187}, {ZLM_PAR_STR_TYPE, 24}};
  for (const Case &c : cases) {
    ZLMint32t n = -1, m = -1;
    EXPECT_EQ(ZLM_getnumparam(task, c.type, &n), 0);
    EXPECT_EQ(ZLM_getparammax(task, c.type, &m), 0);
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(m, c.count);
  }
  ZLMint32t n = 5, m = 5;
  EXPECT_EQ(ZLM_getnumparam(task, 4, &n), ZLM_RES_ERR_PARAM_TYPE);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(ZLM_getparammax(task, 0, &m), ZLM_RES_ERR_PARAM_TYPE);
  EXPECT_EQ(m, -1);
  EXPECT_EQ(lastresponse(task).message, "The parameter type 0 is invalid.\n");
  char name[ZLM_MAX_STR_LEN];
  EXPECT_EQ(ZLM_getparamname(task, ZLM_PAR_INT_TYPE, 34, name), 0);
  EXPECT_STREQ(name, "ZLM_IPAR_LOG");
  EXPECT_EQ(ZLM_getparamname(task, ZLM_PAR_INT_TYPE, 187, name), ZLM_RES_ERR_PARAM_INDEX);
  EXPECT_EQ(lastresponse(task).message,
            "The parameter index 187 is invalid for a parameter of type integer.\n");
}

}  // namespace
