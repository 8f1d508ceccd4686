// Parameters as text for the file formats: the setter of the OPF reader,
// the parsers of the task and JSON readers (with bit-exact "[hex]" doubles),
// and the names the writers print.
#include "param_fixture.h"

#include "zolma.h"
#include "zolma/messages/constnames_param.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

using ParamByText = ParamRecord;

TEST_F(ParamByText, ValueClassesDecideTheAcceptedText)
{
  // Both parameters start at 0, so a row that expects 4 or 1 afterwards proves that its text was
  // stored.
  ASSERT_EQ(zolmaparam_putintparam(&p, ZLM_IPAR_OPTIMIZER, 0), 0);
  ASSERT_EQ(zolmaparam_putintparam(&p, ZLM_IPAR_ANA_SOL_BASIS, 0), 0);
  struct Case {
    const char *name, *text;
    int32_t code;
    int32_t index, value;  // the integer parameter and its value afterwards
  };
  // The rows share p and depend on their order, because a refused row expects the value that the
  // last accepted row left: " +8" stores 8, and "", "ZLM_ON" and "-3" must then leave 8.
  // Enumerated and on/off parameters take only the full symbolic name, while a plain integer reads
  // its leading digits, so "7abc" gives 7. Too large a number becomes INT32_MAX before the limits
  // are tested: LOG accepts it, SIM_SEED answers 1215.
  const Case cases[] = {
      {"ZLM_IPAR_OPTIMIZER", "ZLM_OPTIMIZER_FREE", 0, ZLM_IPAR_OPTIMIZER, 4},
      {"ZLM_IPAR_OPTIMIZER", "FREE", 1217, ZLM_IPAR_OPTIMIZER, 4},
      {"ZLM_IPAR_OPTIMIZER", "4", 1217, ZLM_IPAR_OPTIMIZER, 4},
      {"ZLM_IPAR_OPTIMIZER", "ZLM_SCALING_FREE", 1217, ZLM_IPAR_OPTIMIZER, 4},
      {"ZLM_IPAR_SIM_SCALING_METHOD", "ZLM_SCALING_METHOD_FREE", 0, ZLM_IPAR_SIM_SCALING_METHOD, 1},
      {"ZLM_IPAR_ANA_SOL_BASIS", "ZLM_ON", 0, ZLM_IPAR_ANA_SOL_BASIS, 1},
      {"ZLM_IPAR_ANA_SOL_BASIS", "1", 1217, ZLM_IPAR_ANA_SOL_BASIS, 1},
      {"ZLM_IPAR_ANA_SOL_BASIS", "ON", 1217, ZLM_IPAR_ANA_SOL_BASIS, 1},
      {"ZLM_IPAR_ANA_SOL_BASIS", "ZLM_OFF", 0, ZLM_IPAR_ANA_SOL_BASIS, 0},
      {"ZLM_IPAR_LOG", "7abc", 0, ZLM_IPAR_LOG, 7},
      {"ZLM_IPAR_LOG", " +8", 0, ZLM_IPAR_LOG, 8},
      {"ZLM_IPAR_LOG", "", 1217, ZLM_IPAR_LOG, 8},
      {"ZLM_IPAR_LOG", "ZLM_ON", 1217, ZLM_IPAR_LOG, 8},
      {"ZLM_IPAR_LOG", "-3", 1216, ZLM_IPAR_LOG, 8},
      {"ZLM_IPAR_LOG", "99999999999", 0, ZLM_IPAR_LOG, INT32_MAX},  // saturates
      {"ZLM_IPAR_SIM_SEED", "99999999999", 1215, ZLM_IPAR_SIM_SEED, 23456},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.text);
    EXPECT_EQ(constnames_putparambytext(&p, c.name, c.text), c.code);
    EXPECT_EQ(zolmaparam_getint(&p, c.index), c.value);
    if (c.code == 0) {
      EXPECT_TRUE(reports.empty());
    }
    if (c.code != 0) {
      const Report r = takeone();
      EXPECT_EQ(r.code, c.code);
      // Only a 1217 report is checked for the offending text and the parameter name; for the limit
      // codes 1215 and 1216 the code alone is compared.
      if (c.code == 1217) {
        EXPECT_EQ(r.text, c.text);
      }
      if (c.code == 1217) {
        EXPECT_EQ(r.name, c.name);
      }
    }
  }
}

TEST_F(ParamByText, DoublesStringsAndNames)
{
  // A double is read as far as the text makes a number, so "1e-3xyz" stores 1e-3, and a leading
  // blank is skipped. "x1" has no number at its start and is refused.
  EXPECT_EQ(constnames_putparambytext(&p, "ZLM_DPAR_MIO_MAX_TIME", "1e-3xyz"), 0);
  EXPECT_EQ(zolmaparam_getdou(&p, ZLM_DPAR_MIO_MAX_TIME), 1e-3);
  EXPECT_EQ(constnames_putparambytext(&p, "ZLM_DPAR_MIO_MAX_TIME", " -2.5"), 0);
  EXPECT_EQ(zolmaparam_getdou(&p, ZLM_DPAR_MIO_MAX_TIME), -2.5);
  EXPECT_EQ(constnames_putparambytext(&p, "ZLM_DPAR_MIO_MAX_TIME", "x1"), 1217);
  EXPECT_EQ(takeone().text, "x1");
  // "NAN" does read as a number, so the refusal comes from the limits (1216) and not from the text
  // (1217). A range test written as value < lower would let NaN through, since comparisons with
  // NaN are false.
  EXPECT_EQ(constnames_putparambytext(&p, "ZLM_DPAR_INTPNT_TOL_REL_GAP", "NAN"), 1216);
  EXPECT_EQ(takeone().code, 1216);
  EXPECT_EQ(constnames_putparambytext(&p, "ZLM_SPAR_STAT_NAME", "\"x y\""), 0);
  EXPECT_STREQ(zolmaparam_getstr(&p, ZLM_SPAR_STAT_NAME), "x y");

  // The value "1" would suit ZLM_IPAR_LOG, so the name alone causes each failure: wrong case,
  // missing or unknown prefix, the prefix of another type, or a trailing blank.
  for (const char *name : {"ZLM_IPAR_log", "ZLM_IPAR", "ZLM_", "", "iparam.log", "ZLM_XPAR_LOG",
                           "ZLM_DPAR_LOG", "ZLM_IPAR_LOG "}) {
    EXPECT_EQ(constnames_putparambytext(&p, name, "1"), 1206) << name;
    const Report r = takeone();
    EXPECT_EQ(r.code, 1206);
    EXPECT_EQ(r.text, name);
  }
}

TEST(ParamParse, IntegerTexts)
{
  struct Case {
    const char *name, *text;
    int32_t known, valid;
    int64_t value;
  };
  // These names come without the ZLM_IPAR_ prefix, and the parser differs from the setter above:
  // "+5" and " 5" are refused here, and constants pass with or without ZLM_. The group part stays
  // required, so "BRANCH_DIR_PSEUDOCOST" is valid and "UP" is not. A number can be parsed and
  // still be invalid, as 32750 for SIM_SEED.
  const Case cases[] = {
      {"LOG", "5", 1, 1, 5},
      {"LOG", "5 apples", 1, 1, 5},
      {"LOG", "-1", 1, 0, -1},  // below the lower limit 0
      {"LOG", "+5", 1, 0, 0},
      {"LOG", " 5", 1, 0, 0},
      {"LOG", "-", 1, 0, 0},
      {"LOG", "ZLM_ON", 1, 0, 0},
      {"MAX_NUM_WARNINGS", "-7", 1, 1, -7},  // no limits
      {"MAX_NUM_WARNINGS", "9223372036854775807", 1, 0, INT64_MAX},  // beyond the 32-bit slot
      {"MAX_NUM_WARNINGS", "9223372036854775808", 1, 0, 0},          // beyond 64 bits
      {"SIM_SEED", "32750", 1, 0, 32750},
      {"MIO_BRANCH_DIR", "ZLM_BRANCH_DIR_UP", 1, 1, 1},
      {"MIO_BRANCH_DIR", "BRANCH_DIR_PSEUDOCOST", 1, 1, 7},
      {"MIO_BRANCH_DIR", "UP", 1, 0, 0},
      {"MIO_BRANCH_DIR", "1", 1, 0, 0},
      {"ANA_SOL_BASIS", "ON", 1, 1, 1},
      {"ANA_SOL_BASIS", "ZLM_OFF", 1, 1, 0},
      {"ANA_SOL_BASIS", "1", 1, 0, 0},
      {"ZLM_IPAR_LOG", "5", 0, 0, 0},
      {"log", "5", 0, 0, 0},
      {"UPPER_OBJ_CUT", "5", 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.text);
    // The flags start at 9, which is neither 0 nor 1, so a parser that leaves one of them
    // unwritten fails the comparison.
    int32_t index = -1, known = 9, valid = 9;
    int64_t value = 0;
    EXPECT_EQ(constnames_parseintparam(c.name, c.text, &index, &value, &known, &valid), c.valid);
    EXPECT_EQ(known, c.known);
    EXPECT_EQ(valid, c.valid);
    if (c.known) {
      EXPECT_EQ(index, zolmaparam_lookup(ZOLMAPARAM_TYPE_INT, c.name));
    }
    // A 0 in the table means that the value is not compared. Refused numbers that were readable
    // are still compared, such as -1 for LOG.
    if (c.value != 0) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(ParamParse, DoubleTexts)
{
  struct Case {
    const char *name, *text;
    int32_t known, valid;
    uint64_t bits;  // the value's bit pattern when valid
  };
  // Brackets hold up to 16 hex digits in either case, taken as one number: "[1]" sets only the
  // lowest bit and "[]" gives 0.0. The closing bracket is required, and text after it is ignored.
  // Without brackets the text is read as decimal, so "2.5e1 s" is 25.0, whose bits are
  // 0x4039000000000000.
  const Case cases[] = {
      {"MIO_MAX_TIME", "[3ff0000000000000]", 1, 1, 0x3ff0000000000000},
      {"MIO_MAX_TIME", "[3FF0000000000000] trailing", 1, 1, 0x3ff0000000000000},
      {"MIO_MAX_TIME", "[3ff0000000000000", 1, 0, 0},
      {"MIO_MAX_TIME", "[3ff00000000000001]", 1, 0, 0},  // a 17th digit
      {"MIO_MAX_TIME", "[3ff0x]", 1, 0, 0},
      {"MIO_MAX_TIME", "[]", 1, 1, 0},
      {"MIO_MAX_TIME", "[1]", 1, 1, 1},  // the smallest subnormal
      {"MIO_MAX_TIME", "[8000000000000000]", 1, 1, 0x8000000000000000},
      {"MIO_MAX_TIME", "[7ff8000000000000]", 1, 1, 0x7ff8000000000000},
      {"MIO_MAX_TIME", "2.5e1 s", 1, 1, 0x4039000000000000},
      {"MIO_MAX_TIME", "abc", 1, 0, 0},
      {"DATA_SYM_MAT_TOL", "1e-5", 1, 0, 0},  // above 1e-6
      {"DATA_SYM_MAT_TOL", "[3ee4f8b588e368f1]", 1, 0, 0},  // 1e-5: limits apply here too
      {"DATA_SYM_MAT_TOL", "[3e7ad7f29abcaf48]", 1, 1, 0x3e7ad7f29abcaf48},  // 1e-7
      {"INTPNT_TOL_REL_GAP", "[7ff8000000000000]", 1, 0, 0},  // NaN meets a limit
      {"INTPNT_TOL_REL_GAP", "nan", 1, 0, 0},
      {"UPPER_OBJ_CUT", "inf", 1, 1, 0x7ff0000000000000},
      {"LOG", "1", 0, 0, 0},
      {"ZLM_DPAR_MIO_MAX_TIME", "1", 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.text);
    int32_t index = -1, known = 9, valid = 9;
    double value = 0;
    constnames_parsedouparam(c.name, c.text, &index, &value, &known, &valid);
    EXPECT_EQ(known, c.known);
    if (c.known) {
      EXPECT_EQ(index, zolmaparam_lookup(ZOLMAPARAM_TYPE_DOU, c.name));
    }
    EXPECT_EQ(valid, c.valid);
    if (c.valid) {
      uint64_t bits = 0;
      // The bits are compared because NaN is unequal to itself and -0.0 equals 0.0: a comparison
      // of doubles would fail the first and miss a lost sign in the second.
      std::memcpy(&bits, &value, sizeof bits);
      EXPECT_EQ(bits, c.bits);
    }
  }
}

// A double written in the bracketed form reads back bit for bit.
TEST(ParamParse, BracketedDoublesRoundTrip)
{
  const double values[] = {0.1,  -1e-300, 4.9e-324, 1.0 / 3.0, -0.0, INF, -INF,
                           1e308, 2.2250738585072014e-308, std::nextafter(1.0, 2.0)};
  for (double v : values) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    char text[32];
    // Zero padding gives 16 digits for small patterns too, so 4.9e-324 becomes
    // "[0000000000000001]".
    std::snprintf(text, sizeof text, "[%016" PRIx64 "]", bits);
    int32_t index = -1, known = 0, valid = 0;
    double back = 0;
    constnames_parsedouparam("LOWER_OBJ_CUT", text, &index, &back, &known, &valid);
    EXPECT_EQ(valid, 1) << text;
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
  }
}

TEST(ParamParse, StringNames)
{
  struct Case {
    const char *name;
    int32_t known, index;
  };
  // The lookup wants the bare name in exact case and of the string type. Since index starts at -1,
  // an unknown name may either leave it alone or write -1.
  for (const Case &c : {Case{"STAT_NAME", 1, 23}, Case{"BAS_SOL_FILE_NAME", 1, 0},
                        Case{"PARAM_COMMENT_SIGN", 1, 6}, Case{"stat_name", 0, -1},
                        Case{"ZLM_SPAR_STAT_NAME", 0, -1}, Case{"LOG", 0, -1}}) {
    int32_t index = -1, known = 9;
    constnames_sparam_index(c.name, &index, &known);
    EXPECT_EQ(known, c.known) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
}

TEST(ParamNamesForWriters, ValueNamesAndDoubleNames)
{
  struct Case {
    int32_t index, value, result;
    const char *name, *prefix, *member;
  };
  // The prefix belongs to the value's group and not to the parameter: SIM_DUAL_SELECTION goes with
  // SIM_SELECTION_. On/off values have an empty prefix, and plain integers have neither prefix nor
  // member but still succeed. A value outside the group gives 0 and keeps the name, while a bad
  // index loses the name as well.
  const Case cases[] = {
      {ZLM_IPAR_OPTIMIZER, 6, 1, "OPTIMIZER", "OPTIMIZER_", "INTPNT"},
      {ZLM_IPAR_OPTIMIZER, 10, 0, "OPTIMIZER", nullptr, nullptr},
      {ZLM_IPAR_OPTIMIZER, -1, 0, "OPTIMIZER", nullptr, nullptr},
      {ZLM_IPAR_SIM_DUAL_SELECTION, 3, 1, "SIM_DUAL_SELECTION", "SIM_SELECTION_", "DEVEX"},
      {ZLM_IPAR_ANA_SOL_BASIS, 1, 1, "ANA_SOL_BASIS", "", "ON"},
      {ZLM_IPAR_ANA_SOL_BASIS, 0, 1, "ANA_SOL_BASIS", "", "OFF"},
      {ZLM_IPAR_ANA_SOL_BASIS, -1, 0, "ANA_SOL_BASIS", nullptr, nullptr},
      {ZLM_IPAR_ANA_SOL_BASIS, 2, 0, "ANA_SOL_BASIS", nullptr, nullptr},
      {ZLM_IPAR_LOG, 12345, 1, "LOG", nullptr, nullptr},
      {187, 0, 0, nullptr, nullptr, nullptr},
      {-1, 0, 0, nullptr, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.value));
    // The pointers start at a text no row expects, so an expected null has to be written by the
    // call.
    const char *name = "x", *prefix = "x", *member = "x";
    EXPECT_EQ(constnames_iparam_valuename(c.index, c.value, &name, &prefix, &member), c.result);
    // Equal pointers cover null against null; strcmp runs only when both are set. Null and an
    // empty text stay different, as LOG and ANA_SOL_BASIS require.
    auto same = [](const char *a, const char *b) {
      return a == b || (a && b && std::strcmp(a, b) == 0);
    };
    EXPECT_TRUE(same(name, c.name)) << (name ? name : "(null)");
    EXPECT_TRUE(same(prefix, c.prefix)) << (prefix ? prefix : "(null)");
    EXPECT_TRUE(same(member, c.member)) << (member ? member : "(null)");
  }
  EXPECT_STREQ(constnames_dparam_name(66), "UPPER_OBJ_CUT");
  EXPECT_STREQ(constnames_dparam_name(0), "ANA_SOL_INFEAS_TOL");
  EXPECT_EQ(constnames_dparam_name(68), nullptr);
  EXPECT_EQ(constnames_dparam_name(-1), nullptr);
}

TEST(ParamNamesForWriters, IparValToSymNam)
{
  struct Case {
    int32_t index, value;
    const char *text;
  };
  // The text is ZLM_ followed by the group prefix and the member. Where there is no such name, for
  // a plain integer, an unlisted value or a bad index, the call still answers 0 and the buffer
  // becomes empty.
  const Case cases[] = {
      {ZLM_IPAR_OPTIMIZER, 4, "ZLM_OPTIMIZER_FREE"},
      {ZLM_IPAR_OPTIMIZER, 10, ""},
      {ZLM_IPAR_LOG, 3, ""},
      {ZLM_IPAR_ANA_SOL_BASIS, 0, "ZLM_OFF"},
      {ZLM_IPAR_ANA_SOL_BASIS, 1, "ZLM_ON"},
      {ZLM_IPAR_ANA_SOL_BASIS, 2, ""},
      {ZLM_IPAR_MIO_QCQO_REFORMULATION_METHOD, 3, "ZLM_MIO_QCQO_REFORMULATION_METHOD_EIGEN_VAL_METHOD"},
      {ZLM_IPAR_REMOTE_USE_COMPRESSION, 3, "ZLM_COMPRESS_ZSTD"},
      {-1, 0, ""},
      {187, 0, ""},
  };
  for (const Case &c : cases) {
    char buf[1024];
    // Old content in the buffer shows that the empty answer is really written.
    std::strcpy(buf, "stale");
    EXPECT_EQ(ZLM_iparvaltosymnam(nullptr, c.index, c.value, buf), 0);
    EXPECT_STREQ(buf, c.text) << c.index << " " << c.value;
  }
  EXPECT_EQ(ZLM_iparvaltosymnam(nullptr, ZLM_IPAR_OPTIMIZER, 4, nullptr), 0);
}

}  // namespace
