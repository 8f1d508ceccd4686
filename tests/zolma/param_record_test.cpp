// A task's parameter values: defaults and reset, the checks by kind with
// their codes and message arguments, string values, name rules, the text
// setter, counts and names, copy.
#include "param_fixture.h"

#include "zolma.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using ParamDefaults = ParamRecord;
using ParamChecks = ParamRecord;
using ParamStrings = ParamRecord;
using ParamNames = ParamRecord;
using ParamText = ParamRecord;

TEST_F(ParamDefaults, ResetGivesTheDefaultsAgain)
{
  // Runs twice, on the record SetUp has just reset and again after the changes below, so both
  // states are held to the same values.
  auto expectdefaults = [&] {
    EXPECT_EQ(zolmaparam_getint(&p, ZLM_IPAR_LOG), 10);
    EXPECT_EQ(zolmaparam_getint(&p, ZLM_IPAR_MAX_NUM_WARNINGS), 10);
    EXPECT_EQ(zolmaparam_getint(&p, ZLM_IPAR_OPTIMIZER), 4);
    EXPECT_EQ(zolmaparam_getint(&p, ZLM_IPAR_NUM_THREADS), 0);
    EXPECT_EQ(zolmaparam_getint(&p, ZLM_IPAR_SIM_SEED), 23456);
    EXPECT_EQ(zolmaparam_getdou(&p, ZLM_DPAR_UPPER_OBJ_CUT), INF);
    EXPECT_EQ(zolmaparam_getdou(&p, ZLM_DPAR_LOWER_OBJ_CUT), -INF);
    EXPECT_EQ(zolmaparam_getdou(&p, ZLM_DPAR_INTPNT_TOL_REL_GAP), 1e-8);
    EXPECT_STREQ(zolmaparam_getstr(&p, ZLM_SPAR_PARAM_COMMENT_SIGN), "%");
    EXPECT_STREQ(zolmaparam_getstr(&p, ZLM_SPAR_STAT_NAME), "");
  };
  expectdefaults();
  // Reads the slots directly, so the whole integer array is compared with the table and not just
  // the few parameters sampled above.
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_INT; ++i)
    EXPECT_EQ(p.ivalues[i], zolmaparam_inttable[i].dflt) << zolmaparam_inttable[i].name;

  // Each new value differs from its default (3 for 10, 6 for 4, 7.5 for infinity, "#" for "%",
  // "run" for the empty string), so a reset that skipped one of the three kinds would fail the
  // second pass.
  EXPECT_EQ(zolmaparam_putintparam(&p, ZLM_IPAR_LOG, 3), 0);
  EXPECT_EQ(zolmaparam_putintparam(&p, ZLM_IPAR_OPTIMIZER, 6), 0);
  EXPECT_EQ(zolmaparam_putdouparam(&p, ZLM_DPAR_UPPER_OBJ_CUT, 7.5), 0);
  EXPECT_EQ(zolmaparam_putstrparam(&p, ZLM_SPAR_PARAM_COMMENT_SIGN, "#"), 0);
  EXPECT_EQ(zolmaparam_putstrparam(&p, ZLM_SPAR_STAT_NAME, "run"), 0);
  EXPECT_EQ(zolmaparam_reset(&p), 0);
  expectdefaults();
  EXPECT_TRUE(reports.empty());
}

TEST_F(ParamDefaults, MetadataHoldsFullNamesAndOwnedStringDefaults)
{
  EXPECT_STREQ(zolmaparam_meta_name(meta, ZOLMAPARAM_TYPE_DOU, 0), "ZLM_DPAR_ANA_SOL_INFEAS_TOL");
  EXPECT_STREQ(zolmaparam_meta_name(meta, ZOLMAPARAM_TYPE_INT, ZLM_IPAR_LOG), "ZLM_IPAR_LOG");
  EXPECT_STREQ(zolmaparam_meta_name(meta, ZOLMAPARAM_TYPE_STR, 23), "ZLM_SPAR_STAT_NAME");
  // There are 24 string parameters, so 24 is the first index past the end, and 0 is not a
  // parameter type. Both give null.
  EXPECT_EQ(zolmaparam_meta_name(meta, ZOLMAPARAM_TYPE_STR, 24), nullptr);
  EXPECT_EQ(zolmaparam_meta_name(meta, 0, 0), nullptr);
  // names is one flat array in the order double, integer, string. With 68 doubles, 67 is the last
  // double and 68 the first integer; after 187 integers the first string is at 68 + 187 = 255.
  EXPECT_STREQ(meta->names[67], "ZLM_DPAR_UPPER_OBJ_CUT_FINITE_TRH");
  EXPECT_STREQ(meta->names[68], "ZLM_IPAR_ANA_SOL_BASIS");
  EXPECT_STREQ(meta->names[68 + 187], "ZLM_SPAR_BAS_SOL_FILE_NAME");
  EXPECT_EQ(meta->intupper[ZLM_IPAR_SIM_SEED], 32749);
  EXPECT_EQ(meta->doulower[ZLM_DPAR_INTPNT_TOL_REL_GAP], 1e-14);
  // The task's value is its own copy, not the environment's default.
  EXPECT_STREQ(meta->strdefault[ZLM_SPAR_PARAM_COMMENT_SIGN], "%");
  EXPECT_NE(zolmaparam_getstr(&p, ZLM_SPAR_PARAM_COMMENT_SIGN),
            meta->strdefault[ZLM_SPAR_PARAM_COMMENT_SIGN]);
}

TEST_F(ParamChecks, IntegerLimitsByKind)
{
  struct Case {
    int32_t index;
    int64_t value;
    int32_t code;  // 0 stored, else the refusal
  };
  // Limits are inclusive: 32749 is stored and 32750 is refused. Code 1215 means above the upper
  // limit and 1216 below the lower one. SENSITIVITY_TYPE has the range 0 to 0, so even 1 is too
  // large.
  const Case cases[] = {
      {ZLM_IPAR_LOG, -1, 1216},           // kind 0: lower limit 0
      {ZLM_IPAR_LOG, 1000000, 0},         // no upper limit
      {ZLM_IPAR_SIM_SEED, 32750, 1215},   // kind 4: 0 to 32749
      {ZLM_IPAR_SIM_SEED, 32749, 0},
      {ZLM_IPAR_SIM_SEED, -1, 1216},
      {ZLM_IPAR_SENSITIVITY_TYPE, 1, 1215},
      {ZLM_IPAR_READ_MPS_WIDTH, 79, 1216},
      {ZLM_IPAR_WRITE_LP_LINE_WIDTH, 39, 1216},
      {ZLM_IPAR_WRITE_LP_LINE_WIDTH, 40, 0},
      {ZLM_IPAR_MAX_NUM_WARNINGS, -5, 0},  // kind 3: anything
      {ZLM_IPAR_LOG_MIO_FREQ, INT32_MIN, 0},
      {ZLM_IPAR_INTPNT_UNUSED_30, 123456, 0},
      {ZLM_IPAR_INTPNT_MAX_NUM_COR, -2, 1216},
      // 64-bit values outside the 32-bit slot are refused, limits or not.
      {ZLM_IPAR_MAX_NUM_WARNINGS, int64_t{1} << 40, 1215},
      {ZLM_IPAR_MAX_NUM_WARNINGS, -(int64_t{1} << 40), 1216},
      {ZLM_IPAR_LOG, int64_t{1} << 33, 1215},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(zolmaparam_inttable[c.index].name) + " " + std::to_string(c.value));
    // The rows share one record, so this is whatever an earlier row left. The last row, for
    // example, must leave the 1000000 stored by the second.
    const int32_t before = p.ivalues[c.index];
    // The 64-bit setter must check the range before it narrows. The low 32 bits of both 1 << 40
    // and 1 << 33 are 0, a value these parameters accept, so narrowing first would store 0 and
    // report nothing.
    EXPECT_EQ(zolmaparam_putlintparam(&p, c.index, c.value), c.code);
    if (c.code == 0) {
      EXPECT_TRUE(reports.empty());
      int64_t got = 0;
      EXPECT_EQ(zolmaparam_getlintparam(&p, c.index, &got), 0);
      EXPECT_EQ(got, c.value);
    } else {
      const Report r = takeone();
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.text, std::to_string(c.value));
      // The table holds names without their prefix, whereas a report carries the full name.
      EXPECT_EQ(r.name, std::string("ZLM_IPAR_") + zolmaparam_inttable[c.index].name);
      EXPECT_EQ(p.ivalues[c.index], before);
    }
  }
  // The 32-bit setter must refuse with the same code and the same decimal text.
  EXPECT_EQ(zolmaparam_putintparam(&p, ZLM_IPAR_LOG, -1), 1216);
  EXPECT_EQ(takeone().text, "-1");
}

TEST_F(ParamChecks, DoubleLimitsByKindAndNaN)
{
  struct Case {
    int32_t index;
    double value;
    int32_t code;
    // The expected text is spelled out because std::to_string uses fixed notation and would turn
    // 1e-15 into 0.000000. It is null for values that are stored, which make no report.
    const char *text;
  };
  // Infinity is treated as an ordinary large number: a parameter with only a lower limit stores
  // it, and one with an upper limit refuses it with 1215. DATA_SYM_MAT_TOL has both limits, and
  // NaN gets 1216 there, the code of the lower one.
  const Case cases[] = {
      {ZLM_DPAR_INTPNT_TOL_REL_GAP, 1e-15, 1216, "1e-15"},
      {ZLM_DPAR_INTPNT_TOL_REL_GAP, 1e-14, 0, nullptr},
      {ZLM_DPAR_DATA_SYM_MAT_TOL, 1e-5, 1215, "1e-05"},
      {ZLM_DPAR_DATA_SYM_MAT_TOL, 1e-6, 0, nullptr},
      {ZLM_DPAR_DATA_SYM_MAT_TOL, 1e-17, 1216, "1e-17"},
      {ZLM_DPAR_OPTIMIZER_MAX_TIME, -123.0, 0, nullptr},  // kind 3
      {ZLM_DPAR_UPPER_OBJ_CUT, -INF, 0, nullptr},
      {ZLM_DPAR_INTPNT_TOL_REL_GAP, INF, 0, nullptr},
      {ZLM_DPAR_INTPNT_TOL_PATH, INF, 1215, "inf"},
      // NaN fails every limit it meets, and only a kind without limits takes it.
      {ZLM_DPAR_INTPNT_TOL_REL_GAP, NaN, 1216, "nan"},
      {ZLM_DPAR_DATA_SYM_MAT_TOL, NaN, 1216, "nan"},
      {ZLM_DPAR_OPTIMIZER_MAX_TIME, NaN, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(zolmaparam_doutable[c.index].name) + " " + std::to_string(c.value));
    const double before = p.dvalues[c.index];
    EXPECT_EQ(zolmaparam_putdouparam(&p, c.index, c.value), c.code);
    double got = 0;
    // Read back on both paths, since a refusal must leave the old value readable.
    EXPECT_EQ(zolmaparam_getdouparam(&p, c.index, &got), 0);
    if (c.code == 0) {
      EXPECT_TRUE(reports.empty());
      // NaN does not compare equal to itself, so a stored NaN needs the second half of the test.
      EXPECT_TRUE(got == c.value || (std::isnan(got) && std::isnan(c.value)));
    } else {
      const Report r = takeone();
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.text, c.text);
      EXPECT_EQ(r.name, std::string("ZLM_DPAR_") + zolmaparam_doutable[c.index].name);
      // Compares bytes, which would also hold for an old value of NaN, where == would fail.
      EXPECT_EQ(std::memcmp(&got, &before, sizeof got), 0);
    }
  }
}

// Every by-index function refuses an index outside its kind, negative ones
// included, naming the kind with its own word.
TEST_F(ParamChecks, IndexOutOfRange)
{
  // Output targets for the calls below. They can stay uninitialised because each call is expected
  // to be refused and their contents are not read afterwards.
  double d;
  int32_t v;
  int64_t l;
  char buf[64];
  char *al = nullptr;
  struct Case {
    const char *word;
    int32_t count;
    // Wraps functions with different signatures as one call that takes just the index, so a single
    // loop can drive them all.
    std::function<int32_t(int32_t)> call;
  };
  // The words are matched exactly and depend on the function as well as the kind. Integers are
  // "int" to the getters and setters but "integer" to zolmaparam_getparamname; strings are
  // "string" when written or reset and "str" when read.
  const Case cases[] = {
      {"double", 68, [&](int32_t i) { return zolmaparam_getdouparam(&p, i, &d); }},
      {"double", 68, [&](int32_t i) { return zolmaparam_putdouparam(&p, i, 1.0); }},
      {"double", 68, [&](int32_t i) { return zolmaparam_resetdouparam(&p, i); }},
      {"int", 187, [&](int32_t i) { return zolmaparam_getintparam(&p, i, &v); }},
      {"int", 187, [&](int32_t i) { return zolmaparam_getlintparam(&p, i, &l); }},
      {"int", 187, [&](int32_t i) { return zolmaparam_putintparam(&p, i, 1); }},
      {"int", 187, [&](int32_t i) { return zolmaparam_putlintparam(&p, i, 1); }},
      {"int", 187, [&](int32_t i) { return zolmaparam_resetintparam(&p, i); }},
      {"string", 24, [&](int32_t i) { return zolmaparam_putstrparam(&p, i, "x"); }},
      {"string", 24, [&](int32_t i) { return zolmaparam_resetstrparam(&p, i); }},
      {"str", 24, [&](int32_t i) { return zolmaparam_getstrparamlen(&p, i, &v); }},
      {"str", 24, [&](int32_t i) { return zolmaparam_getstrparam(&p, i, 64, &v, buf); }},
      {"str", 24, [&](int32_t i) { return zolmaparam_getstrparamal(&p, i, 0, &al); }},
      {"integer", 187, [&](int32_t i) { return zolmaparam_getparamname(&p, 2, i, buf); }},
      {"double", 68, [&](int32_t i) { return zolmaparam_getparamname(&p, 1, i, buf); }},
      {"string", 24, [&](int32_t i) { return zolmaparam_getparamname(&p, 3, i, buf); }},
  };
  for (const Case &c : cases) {
    // The count itself is the first bad index: 68 doubles have the indices 0 to 67.
    for (int32_t i : {c.count, -1}) {
      SCOPED_TRACE(std::string(c.word) + " " + std::to_string(i));
      EXPECT_EQ(c.call(i), 1210);
      const Report r = takeone();
      EXPECT_EQ(r.number, i);
      EXPECT_EQ(r.word, c.word);
    }
  }
  // The refused calls allocated no copy, so there is nothing to free here.
  EXPECT_EQ(al, nullptr);
}

TEST_F(ParamStrings, QuotedAndPlainValues)
{
  struct Case {
    const char *value;
    const char *stored;
  };
  // A value that starts with a quote is read up to the next unescaped quote, and the rest is
  // dropped: "a\"b" tail is stored as a"b. A backslash before another character stays, as in x\y,
  // and a missing closing quote means reading to the end. Without a leading quote the value is
  // taken literally, inner quotes included.
  const Case cases[] = {
      {"\"a\\\"b\" tail", "a\"b"}, {"\"", ""},          {nullptr, ""},
      {"", ""},                    {"abc", "abc"},      {"\"x\\y\"", "x\\y"},
      {"\"open", "open"},          {"a \"b\"", "a \"b\""}, {"\"\\\"\"", "\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(null)");
    EXPECT_EQ(zolmaparam_putstrparam(&p, ZLM_SPAR_STAT_NAME, c.value), 0);
    // EXPECT_STREQ tells a null pointer from an empty string, so putting null must store a real
    // empty string.
    EXPECT_STREQ(zolmaparam_getstr(&p, ZLM_SPAR_STAT_NAME), c.stored);
  }
}

TEST_F(ParamStrings, CopyOutBoundedByTheBuffer)
{
  ASSERT_EQ(zolmaparam_putstrparam(&p, ZLM_SPAR_STAT_KEY, "abcde"), 0);
  int32_t len = -1;
  EXPECT_EQ(zolmaparam_getstrparamlen(&p, ZLM_SPAR_STAT_KEY, &len), 0);
  // The length leaves out the terminator, so a full copy of "abcde" needs 6 bytes.
  EXPECT_EQ(len, 5);

  // Too small: cut to size - 1 characters and terminated inside the
  // buffer, warning 66, result 0.
  char buf[8];
  // The filler shows which bytes the call touches.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(zolmaparam_getstrparam(&p, ZLM_SPAR_STAT_KEY, 5, &len, buf), 0);
  // Both strings are built with an explicit length so that the comparison runs past the
  // terminator. Size 5 must give four characters and a zero in bytes 0 to 4, and byte 5 must still
  // be the filler.
  EXPECT_EQ(std::string(buf, 6), std::string("abcd\0#", 6));
  EXPECT_EQ(takeone().code, 66);

  std::memset(buf, '#', sizeof buf);
  // Exactly 5 characters plus the terminator, so nothing is cut and no warning is due.
  EXPECT_EQ(zolmaparam_getstrparam(&p, ZLM_SPAR_STAT_KEY, 6, &len, buf), 0);
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(buf[6], '#');
  EXPECT_TRUE(reports.empty());

  // No buffer: only the length.
  len = -1;
  // A null buffer is a plain length query and gives no warning, unlike size 0 with a real buffer
  // in the loop below.
  EXPECT_EQ(zolmaparam_getstrparam(&p, ZLM_SPAR_STAT_KEY, 0, &len, nullptr), 0);
  EXPECT_EQ(len, 5);
  EXPECT_TRUE(reports.empty());

  // Sizes of 0 or less write nothing.
  for (int32_t size : {0, -1, INT32_MIN}) {
    std::memset(buf, '#', sizeof buf);
    // The length pointer may be null too. INT32_MIN is included because size - 1 would overflow,
    // so the sign has to be tested before the subtraction.
    EXPECT_EQ(zolmaparam_getstrparam(&p, ZLM_SPAR_STAT_KEY, size, nullptr, buf), 0);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(takeone().code, 66);
  }

  // An empty value fits a one-byte buffer.
  std::memset(buf, '#', sizeof buf);
  // STAT_NAME still has its empty default here, and its terminator alone fills the one byte.
  EXPECT_EQ(zolmaparam_getstrparam(&p, ZLM_SPAR_STAT_NAME, 1, &len, buf), 0);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(len, 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ParamStrings, AllocatedCopyWithRoomToAppend)
{
  ASSERT_EQ(zolmaparam_putstrparam(&p, ZLM_SPAR_STAT_KEY, "abc"), 0);
  char *copy = nullptr;
  // The third argument is extra room beyond the string and its terminator.
  ASSERT_EQ(zolmaparam_getstrparamal(&p, ZLM_SPAR_STAT_KEY, 10, &copy), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, "abc", 3), 0);
  // 3 characters, 1 terminator and 10 extra bytes make 14, so indices 3 to 13 must all be zero. A
  // caller can then append up to 10 characters and still have a terminated string.
  for (int k = 3; k < 14; ++k) EXPECT_EQ(copy[k], '\0') << k;
  EXPECT_NE(copy, zolmaparam_getstr(&p, ZLM_SPAR_STAT_KEY));
  // The caller owns the copy and frees it through the same environment, which has to happen before
  // TearDown destroys that environment.
  SYSENV_FREE(env, copy);

  // An invalid non-null pointer that is not dereferenced. It shows that a failed lookup overwrites
  // the output with null, so the caller is not left with a stale pointer.
  copy = reinterpret_cast<char *>(1);
  EXPECT_EQ(zolmaparam_getnastrparamal(&p, "sparam.nope", 0, &copy), 1209);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(takeone().text, "sparam.nope");
}

TEST_F(ParamNames, FullAndDottedForms)
{
  struct Case {
    int32_t type;
    const char *name;
    int32_t index;  // -1: unknown
  };
  // A full name must match exactly, case included. In the dotted form the prefix must be lower
  // case, but the part after the dot may use either case. A name of another kind counts as
  // unknown, and so do null and the empty string.
  const Case cases[] = {
      {ZOLMAPARAM_TYPE_INT, "ZLM_IPAR_LOG", 34},
      {ZOLMAPARAM_TYPE_INT, "iparam.log", 34},
      {ZOLMAPARAM_TYPE_INT, "iparam.LOG", 34},
      {ZOLMAPARAM_TYPE_INT, "iparam.Log_Sim_Freq", ZLM_IPAR_LOG_SIM_FREQ},
      {ZOLMAPARAM_TYPE_INT, "ZLM_IPAR_log", -1},
      {ZOLMAPARAM_TYPE_INT, "IPARAM.LOG", -1},
      {ZOLMAPARAM_TYPE_INT, "LOG", -1},
      {ZOLMAPARAM_TYPE_INT, "ZLM_DPAR_UPPER_OBJ_CUT", -1},
      {ZOLMAPARAM_TYPE_INT, "", -1},
      {ZOLMAPARAM_TYPE_INT, nullptr, -1},
      {ZOLMAPARAM_TYPE_DOU, "ZLM_DPAR_UPPER_OBJ_CUT", 66},
      {ZOLMAPARAM_TYPE_DOU, "dparam.upper_obj_cut", 66},
      {ZOLMAPARAM_TYPE_DOU, "dparam.LOG", -1},
      {ZOLMAPARAM_TYPE_STR, "ZLM_SPAR_PARAM_COMMENT_SIGN", 6},
      {ZOLMAPARAM_TYPE_STR, "sparam.param_comment_sign", 6},
      {ZOLMAPARAM_TYPE_STR, "iparam.param_comment_sign", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    // The start value -5 is neither a valid index nor a count, so it reveals a lookup that leaves
    // the output unwritten.
    int32_t index = -5, code = 0, unknown = 0;
    switch (c.type) {
    case ZOLMAPARAM_TYPE_INT:
      // The comma sets the result and this kind's own unknown-name code in one statement.
      code = zolmaparam_isintparname(&p, c.name, &index), unknown = 1208;
      break;
    case ZOLMAPARAM_TYPE_DOU:
      code = zolmaparam_isdouparname(&p, c.name, &index), unknown = 1207;
      break;
    default:
      code = zolmaparam_isstrparname(&p, c.name, &index), unknown = 1209;
    }
    if (c.index >= 0) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(index, c.index);
      EXPECT_TRUE(reports.empty());
    } else {
      EXPECT_EQ(code, unknown);
      // An unknown name yields the count, one past the last valid index. For integers that is 187,
      // which the by-index functions refuse with 1210.
      EXPECT_EQ(index, zolmaparam_count(c.type));
      const Report r = takeone();
      EXPECT_EQ(r.code, unknown);
      // A null name is reported as empty text.
      EXPECT_EQ(r.text, c.name ? c.name : "");
    }
  }
}

TEST_F(ParamNames, ByNameGetAndPut)
{
  // Written through the dotted name and read through the full one, so both spellings must reach
  // the same slot.
  EXPECT_EQ(zolmaparam_putnaintparam(&p, "iparam.log", 4), 0);
  int32_t v = 0;
  EXPECT_EQ(zolmaparam_getnaintparam(&p, "ZLM_IPAR_LOG", &v), 0);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(zolmaparam_putnaintparam(&p, "ZLM_IPAR_LOG", -4), 1216);
  EXPECT_EQ(takeone().name, "ZLM_IPAR_LOG");

  EXPECT_EQ(zolmaparam_putnadouparam(&p, "dparam.mio_max_time", 9.5), 0);
  double d = 0;
  EXPECT_EQ(zolmaparam_getnadouparam(&p, "ZLM_DPAR_MIO_MAX_TIME", &d), 0);
  EXPECT_EQ(d, 9.5);

  // The quoting rules hold for the by-name setter too: only the q between the quotes is stored.
  EXPECT_EQ(zolmaparam_putnastrparam(&p, "sparam.stat_name", "\"q\" x"), 0);
  char buf[16];
  int32_t len = 0;
  EXPECT_EQ(zolmaparam_getnastrparam(&p, "ZLM_SPAR_STAT_NAME", sizeof buf, &len, buf), 0);
  EXPECT_STREQ(buf, "q");

  // A failed lookup stops the call: nothing else is done or reported.
  v = 77;
  EXPECT_EQ(zolmaparam_getnaintparam(&p, "ZLM_IPAR_NOPE", &v), 1208);
  EXPECT_EQ(v, 77);
  // takeone expects exactly one report, so the call must stop at 1208 and not go on to the
  // by-index getter, which would add a 1210 for index 187.
  EXPECT_EQ(takeone().code, 1208);
}

TEST_F(ParamNames, WhichParam)
{
  struct Case {
    const char *name;
    int32_t type, index;
  };
  // Only full names are recognised here; the dotted form is not. A name that is not found gives
  // type 0 and index 24.
  const Case cases[] = {
      {"ZLM_IPAR_LOG", 2, 34},
      {"ZLM_DPAR_UPPER_OBJ_CUT", 1, 66},
      {"ZLM_SPAR_STAT_NAME", 3, 23},
      {"ZLM_IPAR_INTPNT_UNUSED_31", 2, 31},
      {"iparam.log", 0, 24},
      {"ZLM_IPAR_log", 0, 24},
      {"ZLM_IPAR_", 0, 24},
      {"", 0, 24},
  };
  for (const Case &c : cases) {
    int32_t type = -1, index = -1;
    // The result is 0 even for an unknown name and nothing is reported, so a caller has to look at
    // the type to tell whether the name was found.
    EXPECT_EQ(zolmaparam_whichparam(&p, c.name, &type, &index), 0) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(ParamText, PutParamFromText)
{
  struct Case {
    const char *name, *text;
    int32_t code;
  };
  // The rows run in order on one record, and the checks after the loop see the last value stored.
  // A number must use up the whole text, so "12a" fails with 1217, as does 99999999999, which does
  // not fit in 32 bits. By contrast "-1" and "nan" are read successfully and then refused by the
  // limits with 1216. Blanks inside a name are dropped.
  const Case cases[] = {
      {"ZLM_IPAR_ LOG", "5", 0},
      {" ZLM_IPAR_ANA_SOL_BASIS ", "ZLM_OFF", 0},
      {"ZLM_IPAR_OPTIMIZER", "ZLM_OPTIMIZER_INTPNT", 0},
      {"ZLM_IPAR_MIO_SEED", "", 0},  // the empty text reads as 0
      {"ZLM_IPAR_MIO_SEED", " 12", 0},
      {"ZLM_IPAR_LOG", "abc", 1217},
      {"ZLM_IPAR_LOG", "12a", 1217},
      {"ZLM_IPAR_LOG", "99999999999", 1217},
      {"ZLM_IPAR_LOG", "-1", 1216},
      {"ZLM_IPAR_SIM_SEED", "ZLM_ON", 0},  // any symbolic constant's value
      {"ZLM_DPAR_MIO_MAX_TIME", "1e-5", 0},
      {"ZLM_DPAR_MIO_MAX_TIME", "1e-5x", 1217},
      {"ZLM_DPAR_MIO_MAX_TIME", "", 1217},
      {"ZLM_DPAR_MIO_MAX_TIME", ".", 1217},
      {"ZLM_DPAR_MIO_MAX_TIME", "+1", 1217},
      {"ZLM_DPAR_INTPNT_TOL_REL_GAP", "nan", 1216},
      {"ZLM_DPAR_UPPER_OBJ_CUT", "-inf", 0},
      {"ZLM_SPAR_STAT_NAME", "\"a b\" c", 0},
      {"ZLM_IPAR_NOPE", "1", 1206},
      {"iparam.log", "1", 1206},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.text);
    EXPECT_EQ(zolmaparam_putparam(&p, c.name, c.text), c.code);
    if (c.code == 0) {
      EXPECT_TRUE(reports.empty());
    }
    if (c.code != 0) {
      EXPECT_EQ(takeone().code, c.code);
    }
  }
  // Still the 5 from the first row, because the later rows for this parameter all fail.
  EXPECT_EQ(zolmaparam_getint(&p, ZLM_IPAR_LOG), 5);
  // The default is 1, so this 0 comes from ZLM_OFF.
  EXPECT_EQ(zolmaparam_getint(&p, ZLM_IPAR_ANA_SOL_BASIS), 0);
  EXPECT_EQ(zolmaparam_getint(&p, ZLM_IPAR_OPTIMIZER), 6);
  // The empty text stored 0 first, then " 12" replaced it, leading blank and all.
  EXPECT_EQ(zolmaparam_getint(&p, ZLM_IPAR_MIO_SEED), 12);
  EXPECT_EQ(zolmaparam_getint(&p, ZLM_IPAR_SIM_SEED), 1);
  EXPECT_EQ(zolmaparam_getdou(&p, ZLM_DPAR_MIO_MAX_TIME), 1e-5);
  // The refused "nan" left the default in place.
  EXPECT_EQ(zolmaparam_getdou(&p, ZLM_DPAR_INTPNT_TOL_REL_GAP), 1e-8);
  EXPECT_EQ(zolmaparam_getdou(&p, ZLM_DPAR_UPPER_OBJ_CUT), -INF);
  EXPECT_STREQ(zolmaparam_getstr(&p, ZLM_SPAR_STAT_NAME), "a b");

  // The message arguments: the value text and the blank-free name.
  EXPECT_EQ(zolmaparam_putparam(&p, "ZLM_IPAR_ LOG", "abc"), 1217);
  Report r = takeone();
  EXPECT_EQ(r.text, "abc");
  EXPECT_EQ(r.name, "ZLM_IPAR_LOG");
  EXPECT_EQ(zolmaparam_putparam(&p, "ZLM_IPAR_ NOPE", "1"), 1206);
  // For an unknown name the text argument is the name itself, not the value that was to be set.
  EXPECT_EQ(takeone().text, "ZLM_IPAR_NOPE");
}

TEST_F(ParamText, SymbolLookupIsReplaceable)
{
  // The full table of constants knows names the parameter tables do not.
  zolmaparam_sethooks(&p, &ParamRecord::record, this, [](const char *name, int32_t *value) {
    // The lookup returns 1 and writes the value when it knows the name; otherwise it returns 0.
    // The lambda captures nothing, which is what lets it convert to a plain function pointer.
    if (std::strcmp(name, "ZLM_STREAM_WRN") != 0) return 0;
    *value = 3;
    return 1;
  });
  EXPECT_EQ(zolmaparam_putparam(&p, "ZLM_IPAR_LOG", "ZLM_STREAM_WRN"), 0);
  EXPECT_EQ(zolmaparam_getint(&p, ZLM_IPAR_LOG), 3);
  // The default lookup accepts ZLM_ON, as the previous test shows. Its refusal here proves that
  // the hook replaces that lookup and does not merely extend it.
  EXPECT_EQ(zolmaparam_putparam(&p, "ZLM_IPAR_LOG", "ZLM_ON"), 1217);
  EXPECT_EQ(takeone().code, 1217);
}

TEST_F(ParamNames, CountsAndNames)
{
  struct Case {
    int32_t type, count;
  };
  for (const Case c : {Case{1, 68}, Case{2, 187}, Case{3, 24}}) {
    // The two counting functions must agree on every valid type.
    int32_t n = 0, m = 0;
    EXPECT_EQ(zolmaparam_getparammax(&p, c.type, &n), 0);
    EXPECT_EQ(zolmaparam_getnumparam(&p, c.type, &m), 0);
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(m, c.count);
  }
  for (int32_t type : {0, 4, -1}) {
    int32_t n = 99, m = 99;
    EXPECT_EQ(zolmaparam_getparammax(&p, type, &n), 1218);
    EXPECT_EQ(takeone().number, type);
    EXPECT_EQ(zolmaparam_getnumparam(&p, type, &m), 1218);
    EXPECT_EQ(takeone().number, type);
    // On a bad type the two differ: zolmaparam_getparammax writes -1, whereas
    // zolmaparam_getnumparam leaves its output as it was.
    EXPECT_EQ(n, -1);
    EXPECT_EQ(m, 99);
  }

  // zolmaparam_getparamname is given no buffer size, so the caller must provide the room. The
  // first name below has 48 characters and fills all 49 bytes with its terminator.
  char buf[49];
  EXPECT_EQ(zolmaparam_getparamname(&p, 1, ZLM_DPAR_PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION, buf),
            0);
  EXPECT_STREQ(buf, "ZLM_DPAR_PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION");
  EXPECT_EQ(std::strlen(buf), 48u);
  EXPECT_EQ(zolmaparam_getparamname(&p, 2, ZLM_IPAR_BI_UNUSED_8, buf), 0);
  EXPECT_STREQ(buf, "ZLM_IPAR_BI_UNUSED_8");
  // Index 0 would be valid for any real type, so the refusal is about the type, and the report
  // carries the type as its number.
  EXPECT_EQ(zolmaparam_getparamname(&p, 0, 0, buf), 1218);
  EXPECT_EQ(takeone().number, 0);
}

TEST_F(ParamRecord, CopyGivesEqualIndependentValues)
{
  ASSERT_EQ(zolmaparam_putintparam(&p, ZLM_IPAR_LOG, 2), 0);
  ASSERT_EQ(zolmaparam_putintparam(&p, ZLM_IPAR_MAX_NUM_WARNINGS, -3), 0);
  // NaN makes a copy that checks itself with == fail, so this value has to be tested with isnan
  // below.
  ASSERT_EQ(zolmaparam_putdouparam(&p, ZLM_DPAR_OPTIMIZER_MAX_TIME, NaN), 0);
  ASSERT_EQ(zolmaparam_putdouparam(&p, ZLM_DPAR_MIO_MAX_TIME, -0.0), 0);
  ASSERT_EQ(zolmaparam_putstrparam(&p, ZLM_SPAR_STAT_NAME, "plain"), 0);
  // A stored value that begins with a quote (set through the quoted form).
  ASSERT_EQ(zolmaparam_putstrparam(&p, ZLM_SPAR_STAT_KEY, "\"\\\"k\\\"\""), 0);
  // The stored value is "k" with its quotes. If the copy went through the quoting setter, the
  // value would be parsed again and lose them, so the strings have to be copied as they stand.
  ASSERT_STREQ(zolmaparam_getstr(&p, ZLM_SPAR_STAT_KEY), "\"k\"");

  zolmaparamt q{};
  zolmaparam_init(&q, env, meta);
  // The target is initialised and reset first, so the copy replaces strings that it already holds.
  ASSERT_EQ(zolmaparam_reset(&q), 0);
  ASSERT_EQ(zolmaparam_copy(&q, &p), 0);
  EXPECT_EQ(std::memcmp(q.ivalues, p.ivalues, sizeof q.ivalues), 0);
  EXPECT_TRUE(std::isnan(zolmaparam_getdou(&q, ZLM_DPAR_OPTIMIZER_MAX_TIME)));
  EXPECT_EQ(zolmaparam_getdou(&q, ZLM_DPAR_INTPNT_TOL_REL_GAP), 1e-8);
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_STR; ++i) {
    EXPECT_STREQ(zolmaparam_getstr(&q, i), zolmaparam_getstr(&p, i)) << i;
    // Each record needs its own strings. Shared ones would be released by the destroy below and
    // then again when TearDown destroys p.
    EXPECT_NE(zolmaparam_getstr(&q, i), zolmaparam_getstr(&p, i)) << i;
  }
  // Must come before TearDown, which frees the metadata and the environment that q also uses.
  zolmaparam_destroy(&q);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ParamRecord, AccessorAssertsItsIndex)
{
  // These accessors return the value itself and have no error code to give, so a bad index ends
  // the process. EXPECT_DEATH runs the call in a child process, which leaves p usable here, and
  // the empty pattern matches any output.
  EXPECT_DEATH(zolmaparam_getint(&p, ZOLMAPARAM_NUM_INT), "");
  EXPECT_DEATH(zolmaparam_getstr(&p, -1), "");
}

}  // namespace
