// The table of symbolic constants, status-key codes, result kinds, optimizer
// names, build information and the text of enumeration values.
#include "zolma/zolmadef.h"
#include "zolma.h"
#include "zolma/messages/zolmaenumtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

std::string constantname(int32_t i)
{
  char name[ZLM_MAX_STR_LEN];
  int32_t value = 0, length = 0;
  EXPECT_EQ(zolmadef_symbcon(i, sizeof name, name, &value, &length), ZOLMADEF_SYMBCON_OK);
  return name;
}

TEST(SymbolicConstants, ValueTextByFullName)
{
  const struct
  {
    const char *name;
    ZLMbooleant found;
    const char *value;
  } cases[] = {
      {"ZLM_STREAM_WRN", 1, "3"},
      {"STREAM_WRN", 0, ""},
      {"zlm_stream_wrn", 0, ""},
      {"ZLM_STREAM_", 0, ""},
      {"ZLM_MAX_STR_LEN", 1, "1024"},
      {"ZLM_ON", 1, "1"},
      {"ZLM_OFF", 1, "0"},
      {"ZLM_OPTIMIZER_FREE", 1, "4"},
      {"ZLM_SOL_ITR", 1, "0"},
      {"ZLM_SOL_ITEM_SNX", 1, "7"},
      {"ZLM_CALLBACK_WRITE_OPF", 1, "153"},
      {"ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX", 1, "42"},
      {"ZLM_RES_TRM_SERVER_MAX_MEMORY", 1, "100033"},
      {"ZLM_RES_ERR_SPACE", 1, "1051"},
      {"ZLM_RESPONSE_UNK", 1, "4"},
      {"ZLM_IINF_STO_NUM_A_REALLOC", 1, "137"},
      {"ZLM_DOMAIN_SVEC_PSD_CONE", 1, "12"},
      {"", 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    char value[16] = "junk";
    EXPECT_EQ(ZLM_symnamtovalue(c.name, value), c.found);
    EXPECT_STREQ(value, c.value);
  }
  char value[16] = "junk";
  EXPECT_EQ(ZLM_symnamtovalue(nullptr, value), 0);
  EXPECT_STREQ(value, "");
}

// The header's enumerators and the table agree (both describe the same
// constants).
TEST(SymbolicConstants, HeaderAgreesWithTable)
{
  const struct
  {
    const char *name;
    int32_t value;
  } cases[] = {
      {"ZLM_BI_IF_FEASIBLE", ZLM_BI_IF_FEASIBLE},
      {"ZLM_SIM_REFORMULATION_AGGRESSIVE", ZLM_SIM_REFORMULATION_AGGRESSIVE},
      {"ZLM_CALLBACK_IM_SIMPLEX", ZLM_CALLBACK_IM_SIMPLEX},
      {"ZLM_CT_ZERO", ZLM_CT_ZERO},
      {"ZLM_DATA_FORMAT_JSON_TASK", ZLM_DATA_FORMAT_JSON_TASK},
      {"ZLM_DINF_WRITE_DATA_TIME", ZLM_DINF_WRITE_DATA_TIME},
      {"ZLM_LIINF_UNFOLD_BI_PRIMAL_ITER", ZLM_LIINF_UNFOLD_BI_PRIMAL_ITER},
      {"ZLM_INF_LINT_TYPE", ZLM_INF_LINT_TYPE},
      {"ZLM_MIO_QCQO_REFORMULATION_METHOD_RELAX_SDP", ZLM_MIO_QCQO_REFORMULATION_METHOD_RELAX_SDP},
      {"ZLM_OPTIMIZER_PRIMAL_SIMPLEX", ZLM_OPTIMIZER_PRIMAL_SIMPLEX},
      {"ZLM_PRO_STA_PRIM_INFEAS_OR_UNBOUNDED", ZLM_PRO_STA_PRIM_INFEAS_OR_UNBOUNDED},
      {"ZLM_RES_ERR_DJC_TOTAL_NUM_TERMS_MISMATCH", ZLM_RES_ERR_DJC_TOTAL_NUM_TERMS_MISMATCH},
      {"ZLM_SOL_STA_INTEGER_OPTIMAL", ZLM_SOL_STA_INTEGER_OPTIMAL},
      {"ZLM_SOL_ITG", ZLM_SOL_ITG},
      {"ZLM_SK_INF", ZLM_SK_INF},
      {"ZLM_STARTING_POINT_CONSTANT", ZLM_STARTING_POINT_CONSTANT},
      {"ZLM_VAR_TYPE_INT", ZLM_VAR_TYPE_INT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t value = -1;
    EXPECT_TRUE(zolmadef_symbolvalue(c.name, &value));
    EXPECT_EQ(value, c.value);
  }
}

// Groups come in their fixed order, names are unique and every constant is
// found again by its name; the longest name is the 61-character callback code.
TEST(SymbolicConstants, TableOrderAndUniqueness)
{
  int32_t num = 0, maxlen = 0;
  zolmadef_symbcondim(&num, &maxlen);
  ASSERT_GT(num, 0);
  EXPECT_EQ(maxlen, 61);
  EXPECT_EQ(constantname(0), "ZLM_BI_NEVER");
  EXPECT_EQ(constantname(4), "ZLM_BK_LO");
  EXPECT_EQ(constantname(num - 1), "ZLM_VAR_TYPE_INT");
  std::set<std::string> names;
  size_t longest = 0;
  for (int32_t i = 0; i < num; ++i) {
    char name[ZLM_MAX_STR_LEN];
    int32_t value = -1, length = 0, found = -2;
    ASSERT_EQ(zolmadef_symbcon(i, sizeof name, name, &value, &length), ZOLMADEF_SYMBCON_OK);
    EXPECT_EQ(length, static_cast<int32_t>(strlen(name)));
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_TRUE(zolmadef_symbolvalue(name, &found)) << name;
    EXPECT_EQ(found, value) << name;
    longest = std::max(longest, strlen(name));
  }
  EXPECT_EQ(longest, 61u);
}

TEST(SymbolicConstants, CopyByIndex)
{
  int32_t num = 0;
  zolmadef_symbcondim(&num, nullptr);
  char name[8] = "junk";
  int32_t value = -1, length = -1;
  EXPECT_EQ(zolmadef_symbcon(-1, sizeof name, name, &value, &length),
            ZOLMADEF_SYMBCON_INDEX_TOO_SMALL);
  EXPECT_EQ(zolmadef_symbcon(num, sizeof name, name, &value, &length),
            ZOLMADEF_SYMBCON_INDEX_TOO_LARGE);
  EXPECT_STREQ(name, "junk");
  EXPECT_EQ(value, -1);

  // "ZLM_BI_NEVER" has 12 characters: a buffer of 5 holds "ZLM_".
  EXPECT_EQ(zolmadef_symbcon(0, 5, name, &value, &length), ZOLMADEF_SYMBCON_CUT);
  EXPECT_STREQ(name, "ZLM_");
  EXPECT_EQ(length, 12);
  EXPECT_EQ(value, 0);
  char exact[13];
  EXPECT_EQ(zolmadef_symbcon(0, 12, exact, &value, &length), ZOLMADEF_SYMBCON_CUT);
  EXPECT_STREQ(exact, "ZLM_BI_NEVE");
  EXPECT_EQ(zolmadef_symbcon(0, 13, exact, &value, &length), ZOLMADEF_SYMBCON_OK);
  EXPECT_STREQ(exact, "ZLM_BI_NEVER");
  EXPECT_EQ(zolmadef_symbcon(0, 0, nullptr, &value, &length), ZOLMADEF_SYMBCON_CUT);
}

TEST(SymbolicConstants, BuildInformation)
{
  char state[ZLM_MAX_STR_LEN], date[ZLM_MAX_STR_LEN];
  memset(state, 'x', sizeof state);
  memset(date, 'x', sizeof date);
  EXPECT_EQ(ZLM_getbuildinfo(state, date), ZLM_RES_OK);
  EXPECT_STREQ(state, "BETA");
  EXPECT_STREQ(date, "2026-12-7 11:39:16");
  EXPECT_EQ(state[ZLM_MAX_STR_LEN - 1], '\0');
  EXPECT_EQ(date[ZLM_MAX_STR_LEN - 1], '\0');
  EXPECT_EQ(ZLM_getbuildinfo(nullptr, nullptr), ZLM_RES_OK);
}

TEST(StatusKeys, CodesBothWays)
{
  const char *codes[] = {"UN", "BS", "SB", "LL", "UL", "EQ", "**"};
  for (int32_t key = 0; key < 7; ++key) {
    EXPECT_STREQ(zolmadef_sk_text(key), codes[key]);
    int32_t back = -1;
    EXPECT_EQ(zolmadef_sk_fromcode(nullptr, codes[key], &back), ZLM_RES_OK);
    EXPECT_EQ(back, key);
  }
  EXPECT_EQ(zolmadef_sk_text(7), nullptr);
  EXPECT_EQ(zolmadef_sk_text(-1), nullptr);
  for (const char *bad : {"bs", "B", "BSX", ""}) {
    int32_t key = -1;
    EXPECT_EQ(zolmadef_sk_fromcode(nullptr, bad, &key), ZLM_RES_ERR_INV_SK_STR) << bad;
    EXPECT_EQ(key, 7);
  }
}

TEST(ResultKinds, ResponseCodes)
{
  const struct
  {
    int32_t kind;
    int32_t code;
  } cases[] = {
      {0, ZLM_RES_OK},
      {1, ZLM_RES_ERR_SPACE},
      {2, ZLM_RES_TRM_MAX_ITERATIONS},
      {3, ZLM_RES_TRM_MAX_TIME},
      {4, ZLM_RES_ERR_UNKNOWN},
      {5, ZLM_RES_TRM_USER_CALLBACK},
      {6, ZLM_RES_TRM_STALL},
      {7, ZLM_RES_TRM_NUMERICAL_PROBLEM},
      {8, ZLM_RES_ERR_FACTOR},
      {12, ZLM_RES_ERR_INTERNAL},
      {15, ZLM_RES_TRM_OBJECTIVE_RANGE},
      {18, ZLM_RES_ERR_INV_PROBLEM},
      {21, ZLM_RES_ERR_BASIS},
      {23, ZLM_RES_ERR_INTERNAL},
      {24, ZLM_RES_ERR_POSTSOLVE},
      {26, ZLM_RES_ERR_BASIS_SINGULAR},
      {27, ZLM_RES_TRM_MAX_NUM_SETBACKS},
      {29, ZLM_RES_ERR_LU_MAX_NUM_TRIES},
      {31, ZLM_RES_ERR_UNB_STEP_SIZE},
      {35, ZLM_RES_ERR_UNKNOWN},
      {36, ZLM_RES_ERR_INTERNAL},
      {37, ZLM_RES_ERR_UNKNOWN},
      {-1, ZLM_RES_ERR_UNKNOWN},
  };
  for (const auto &c : cases)
    EXPECT_EQ(zolmadef_coderesponse(__FILE__, __LINE__, nullptr, c.kind), c.code) << c.kind;
}

TEST(OptimizerNames, DisplayNames)
{
  const struct
  {
    int32_t kind;
    const char *name;
  } cases[] = {{0, "unknown"},        {1, "conic"},         {2, "unknown"},
               {3, "dual simplex"},   {4, "free"},          {5, "free simplex"},
               {6, "interior-point"}, {7, "mixed integer"}, {8, "unknown"},
               {9, "primal simplex"}, {10, "unknown"},      {-3, "unknown"}};
  for (const auto &c : cases) {
    char name[64] = "junk";
    EXPECT_EQ(zolmadef_optimizername(c.kind, sizeof name, name), 0);
    EXPECT_STREQ(name, c.name) << c.kind;
  }
  char cut[5] = "junk";
  zolmadef_optimizername(6, sizeof cut, cut);
  EXPECT_STREQ(cut, "inte");
}

TEST(EnumerationText, StatusesAndProblemTypes)
{
  char text[ZLM_MAX_STR_LEN];
  EXPECT_EQ(ZLM_prostatostr(nullptr, 8, text), ZLM_RES_OK);
  EXPECT_STREQ(text, "PRIMAL_INFEASIBLE_OR_UNBOUNDED");
  EXPECT_EQ(ZLM_prostatostr(nullptr, 9, text), ZLM_RES_OK);
  EXPECT_STREQ(text, "INVALID CODE(9)");
  EXPECT_EQ(ZLM_prostatostr(nullptr, -2, text), ZLM_RES_OK);
  EXPECT_STREQ(text, "INVALID CODE(-2)");
  EXPECT_EQ(ZLM_solstatostr(nullptr, 9, text), ZLM_RES_OK);
  EXPECT_STREQ(text, "INTEGER_OPTIMAL");
  EXPECT_EQ(ZLM_solstatostr(nullptr, 10, text), ZLM_RES_OK);
  EXPECT_STREQ(text, "INVALID code(10)");
  EXPECT_EQ(ZLM_solstatostr(nullptr, 0, nullptr), ZLM_RES_OK);
  EXPECT_EQ(ZLM_prostatostr(nullptr, 0, nullptr), ZLM_RES_OK);

  EXPECT_STREQ(zolmaenum_probtypetext(0), "LO (linear optimization problem)");
  EXPECT_STREQ(zolmaenum_probtypetext(4), "MIXED (mixed nonlinear and conic optimization problem)");
  EXPECT_STREQ(zolmaenum_probtypetext(5), "INVALID");
  EXPECT_STREQ(zolmaenum_probtypetext(-1), "INVALID");
}

}  // namespace
