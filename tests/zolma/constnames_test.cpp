// Enumeration name tables: lookups by name with and without prefix, names by
// value, the sorted-table invariants of every enumeration and the order of
// the large enumerations.
#include "zolma/messages/constnames.h"
#include "zolma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

const constnames_enum *const kAllEnums[] = {
    &constnames_basindtype,      &constnames_boundkey,          &constnames_mark,
    &constnames_simprecision,    &constnames_simdegen,          &constnames_transpose,
    &constnames_uplo,            &constnames_simreform,         &constnames_simdupvec,
    &constnames_simhotstart,     &constnames_intpnthotstart,    &constnames_callbackcode,
    &constnames_compresstype,    &constnames_conetype,          &constnames_domaintype,
    &constnames_nametype,        &constnames_symmattype,        &constnames_dataformat,
    &constnames_solformat,       &constnames_dinfitem,          &constnames_liinfitem,
    &constnames_iinfitem,        &constnames_inftype,           &constnames_iomode,
    &constnames_branchdir,       &constnames_miqcqoreformmethod, &constnames_miodatapermmethod,
    &constnames_miocontsoltype,  &constnames_miomode,           &constnames_mionodeseltype,
    &constnames_miovarseltype,   &constnames_mpsformat,         &constnames_objsense,
    &constnames_onoffkey,        &constnames_optimizertype,     &constnames_orderingtype,
    &constnames_presolvemode,    &constnames_foldingmode,       &constnames_fixingmethod,
    &constnames_parametertype,   &constnames_problemitem,       &constnames_problemtype,
    &constnames_prosta,          &constnames_rescodetype,       &constnames_scalingtype,
    &constnames_scalingmethod,   &constnames_sensitivitytype,   &constnames_simseltype,
    &constnames_solitem,         &constnames_solsta,            &constnames_soltype,
    &constnames_solveform,       &constnames_stakey,            &constnames_startpointtype,
    &constnames_streamtype,      &constnames_variabletype,      &constnames_rescode,
    &constnames_dinfprivate,     &constnames_iinfprivate,       &constnames_liinfprivate,
};

// Sorted names strictly ascending in byte order with their values, each
// member found by its full name, and each value's name found again through
// the position table.
TEST(ConstNames, SortedTablesOfEveryEnumeration)
{
  for (const constnames_enum *e : kAllEnums) {
    SCOPED_TRACE(e->prefix);
    for (int32_t k = 1; k < e->count; ++k)
      EXPECT_LT(std::string_view(e->sorted[k - 1]), std::string_view(e->sorted[k]));
    for (int32_t k = 0; k < e->count; ++k) {
      const constnames_member &m = e->members[k];
      const std::string full = std::string("ZLM_") + e->prefix + m.name;
      int32_t value = -1;
      EXPECT_TRUE(constnames_lookup(*e, full.c_str(), full.size(), true, &value)) << full;
      EXPECT_EQ(value, m.value) << full;
      EXPECT_EQ(constnames_name_index(e->sorted, e->sorted + e->count, m.name, strlen(m.name)),
                std::find(e->sorted, e->sorted + e->count, std::string_view(m.name)) - e->sorted);
      EXPECT_STREQ(constnames_valuename(*e, m.value), m.name);
    }
    // Every enumeration but the response codes runs from 0 without gaps.
    EXPECT_EQ(e->position != nullptr, e != &constnames_rescode);
    EXPECT_EQ(constnames_valuename(*e, -1), nullptr);
  }
}

// Values of the callback codes and the information items follow the
// alphabetical order of the names with '_' before every letter and digit.
TEST(ConstNames, ValueOrderIsAlphabeticalWithUnderscoreFirst)
{
  auto key = [](std::string s) {
    for (char &c : s)
      if (c == '_') c = ' ';
    return s;
  };
  for (const constnames_enum *e : {&constnames_callbackcode, &constnames_dinfitem,
                                   &constnames_iinfitem, &constnames_liinfitem,
                                   &constnames_iinfprivate, &constnames_liinfprivate}) {
    SCOPED_TRACE(e->prefix);
    for (int32_t k = 0; k < e->count; ++k) {
      EXPECT_EQ(e->members[k].value, k);
      if (k > 0) {
        EXPECT_LT(key(e->members[k - 1].name), key(e->members[k].name));
      }
    }
  }
}

struct LookupCase
{
  const constnames_enum *e;
  const char *text;
  bool prefixed;
  bool found;
  int32_t value;
};

TEST(ConstNames, LookupByName)
{
  const LookupCase cases[] = {
      {&constnames_branchdir, "ZLM_BRANCH_DIR_FREE", true, true, 0},
      {&constnames_branchdir, "BRANCH_DIR_FREE", true, true, 0},
      {&constnames_branchdir, "FREE", true, false, 0},
      {&constnames_branchdir, "FREE", false, true, 0},
      {&constnames_branchdir, "PSEUDOCOST", false, true, 7},
      {&constnames_branchdir, "zlm_branch_dir_free", true, false, 0},
      {&constnames_branchdir, "ZLM_BRANCH_DIR_FREEX", true, false, 0},
      {&constnames_branchdir, "ZLM_BRANCH_DIR_FRE", true, false, 0},
      {&constnames_basindtype, "ZLM_BI_", true, false, 0},
      {&constnames_basindtype, "BI_", true, false, 0},
      {&constnames_basindtype, "BI_SOMETIMES", true, false, 0},
      {&constnames_basindtype, "ZLM_BI_NEVER", true, true, 0},
      {&constnames_basindtype, "ZLM_ZLM_BI_NEVER", true, false, 0},
      {&constnames_onoffkey, "ZLM_ON", true, true, 1},
      {&constnames_onoffkey, "OFF", true, true, 0},
      {&constnames_onoffkey, "ZLM_", true, false, 0},
      {&constnames_onoffkey, "", true, false, 0},
      {&constnames_callbackcode, "CALLBACK_BEGIN_BI", true, true, 0},
      {&constnames_callbackcode, "CALLBACK_BEGIN_BI_DUAL", true, true, 1},
      {&constnames_callbackcode, "CALLBACK_BEGIN_B", true, false, 0},
      {&constnames_callbackcode, "ZLM_CALLBACK_WRITE_OPF", true, true, 153},
      {&constnames_iinfitem, "ZLM_IINF_STO_NUM_A_REALLOC", true, true, 137},
      {&constnames_iinfitem, "IINF_INTPNT_ITER", true, true, 18},
      {&constnames_iinfitem, "INTPNT_ITER", true, false, 0},
      {&constnames_liinfitem, "ZLM_LIINF_SIMPLEX_ITER", true, true, 18},
      {&constnames_dinfitem, "ZLM_DINF_WRITE_DATA_TIME", true, true, 133},
      {&constnames_optimizertype, "ZLM_OPTIMIZER_MIXED_INT", true, true, 7},
      {&constnames_conetype, "CT_QUAD", true, true, 0},
      {&constnames_conetype, "QUAD", true, false, 0},
  };
  for (const LookupCase &c : cases) {
    SCOPED_TRACE(c.text);
    int32_t value = -99;
    EXPECT_EQ(constnames_lookup(*c.e, c.text, strlen(c.text), c.prefixed, &value), c.found);
    EXPECT_EQ(value, c.found ? c.value : -99);
  }
  // A length shorter than the text limits the name that is looked up.
  int32_t value = -1;
  EXPECT_TRUE(constnames_branchdir_fromname("UPPER", 2, false, &value));
  EXPECT_EQ(value, 1);
}

TEST(ConstNames, NamesByValue)
{
  EXPECT_STREQ(constnames_boundkey_name(0), "LO");
  EXPECT_STREQ(constnames_boundkey_name(4), "RA");
  EXPECT_EQ(constnames_boundkey_name(5), nullptr);
  EXPECT_EQ(constnames_boundkey_name(-1), nullptr);
  EXPECT_STREQ(constnames_conetype_name(3), "DEXP");
  EXPECT_EQ(constnames_conetype_name(7), nullptr);
  EXPECT_STREQ(constnames_rescode_name(0), "OK");
  EXPECT_STREQ(constnames_rescode_name(50), "WRN_OPEN_PARAM_FILE");
  EXPECT_STREQ(constnames_rescode_name(1051), "ERR_SPACE");
  EXPECT_EQ(constnames_rescode_name(1), nullptr);
  EXPECT_STREQ(constnames_dinfprivate_name(148), "UNFOLD_BI_PRIMAL_TIME");
  EXPECT_EQ(constnames_dinfprivate_name(149), nullptr);
  EXPECT_STREQ(constnames_iinfprivate_name(168), "VERSION_REVISION");
  EXPECT_EQ(constnames_iinfprivate_name(169), nullptr);
  EXPECT_STREQ(constnames_liinfprivate_name(0), "BI_EXPECTED_NUM_DUAL_PUSHES");
  EXPECT_EQ(constnames_liinfprivate_name(99), nullptr);
  // Values whose declaration order differs from their value order.
  EXPECT_STREQ(constnames_valuename(constnames_optimizertype, 0), "CONCURRENT");
  EXPECT_STREQ(constnames_valuename(constnames_soltype, 0), "ITR");
  EXPECT_STREQ(constnames_valuename(constnames_onoffkey, 1), "ON");
}

TEST(ConstNames, ZeroTerminatedLookups)
{
  int32_t value = 42;
  EXPECT_TRUE(constnames_conetype_fromstr("ZLM_CT_QUAD", &value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(constnames_conetype_fromstr("CT_DPOW", &value));
  EXPECT_EQ(value, 5);
  value = 42;
  EXPECT_FALSE(constnames_conetype_fromstr("QUAD", &value));
  EXPECT_FALSE(constnames_conetype_fromstr(nullptr, &value));
  EXPECT_FALSE(constnames_callbackcode_fromstr("ZLM_CALLBACK_", &value));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(constnames_dinfitem_fromstr("DINF_OPTIMIZER_TIME", &value));
  EXPECT_EQ(value, 52);
  EXPECT_TRUE(constnames_liinfitem_fromstr("ZLM_LIINF_RD_NUMANZ", &value));
  EXPECT_EQ(value, 15);
  EXPECT_FALSE(constnames_iinfitem_fromstr("ZLM_DINF_OPTIMIZER_TIME", &value));
}

TEST(ConstNames, NameIndexInSortedArray)
{
  const char *const names[] = {"A", "AB", "B", "BA_C", "C"};
  const char *const *end = names + std::size(names);
  EXPECT_EQ(constnames_name_index(names, end, "A", 1), 0);
  EXPECT_EQ(constnames_name_index(names, end, "AB", 2), 1);
  EXPECT_EQ(constnames_name_index(names, end, "BA_C", 4), 3);
  EXPECT_EQ(constnames_name_index(names, end, "C", 1), 4);
  EXPECT_EQ(constnames_name_index(names, end, "BA", 2), -1);
  EXPECT_EQ(constnames_name_index(names, end, "D", 1), -1);
  EXPECT_EQ(constnames_name_index(names, end, "", 0), -1);
  EXPECT_EQ(constnames_name_index(names, names, "A", 1), -1);
}

TEST(ConstNames, CallbackCodeNames)
{
  const struct
  {
    int32_t code;
    const char *name;
  } cases[] = {
      {0, "BEGIN_BI"},
      {18, "BEGIN_INTPNT_SETUP"},
      {20, "BEGIN_LOCAL_ORDER"},
      {42, "BEGIN_UNDUALIZE_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX"},
      {99, "END_UNDUALIZE_BI_OPIMIZER_PRIMAL_DUAL_SIMPLEX"},
      {112, "HEARTBEAT"},
      {113, "IM_DUAL_SENSIVITY"},
      {121, "IM_PRIMAL_SENSIVITY"},
      {125, "IM_SIMPLEX"},
      {153, "WRITE_OPF"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(constnames_callbackcode_name(c.code), c.name);
    char full[ZLM_MAX_STR_LEN];
    EXPECT_EQ(ZLM_callbackcodetostr(c.code, full), ZLM_RES_OK);
    EXPECT_EQ(std::string(full), std::string("ZLM_CALLBACK_") + c.name);
  }
  for (int32_t code : {154, -1}) {
    EXPECT_EQ(constnames_callbackcode_name(code), nullptr);
    char full[ZLM_MAX_STR_LEN] = "junk";
    EXPECT_EQ(ZLM_callbackcodetostr(code, full), ZLM_RES_OK);
    EXPECT_STREQ(full, "[UNDEFINED CODE]");
  }
  EXPECT_EQ(ZLM_callbackcodetostr(0, nullptr), ZLM_RES_OK);
  // Every code from 0 to 153 has a name.
  for (int32_t code = 0; code < 154; ++code) {
    EXPECT_NE(constnames_callbackcode_name(code), nullptr) << code;
  }
}

TEST(ConstNames, InformationItemNames)
{
  struct ItemCase
  {
    ZLMrescodee (*tostr)(ZLMint32t, char *);
    int32_t item;
    const char *name;
    ZLMrescodee result;
  };
  const ItemCase cases[] = {
      {ZLM_dinfitemtostr, 0, "ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_DENSITY", ZLM_RES_OK},
      {ZLM_dinfitemtostr, 133, "WRITE_DATA_TIME", ZLM_RES_OK},
      {ZLM_dinfitemtostr, 134, "", ZLM_RES_ERR_INV_DINF},
      {ZLM_dinfitemtostr, -1, "", ZLM_RES_ERR_INV_DINF},
      {ZLM_iinfitemtostr, 0, "ANA_PRO_NUM_CON", ZLM_RES_OK},
      {ZLM_iinfitemtostr, 137, "STO_NUM_A_REALLOC", ZLM_RES_OK},
      {ZLM_iinfitemtostr, 138, "", ZLM_RES_ERR_INV_IINF},
      {ZLM_liinfitemtostr, 18, "SIMPLEX_ITER", ZLM_RES_OK},
      {ZLM_liinfitemtostr, 27, "UNFOLD_BI_PRIMAL_ITER", ZLM_RES_OK},
      {ZLM_liinfitemtostr, 28, "", ZLM_RES_ERR_INV_LIINF},
  };
  for (const ItemCase &c : cases) {
    SCOPED_TRACE(c.item);
    char text[ZLM_MAX_STR_LEN] = "junk";
    EXPECT_EQ(c.tostr(c.item, text), c.result);
    EXPECT_STREQ(text, c.name);
  }
  // The header's enumerators name the same indices.
  EXPECT_STREQ(constnames_dinfitem_name(ZLM_DINF_OPTIMIZER_TIME), "OPTIMIZER_TIME");
  EXPECT_STREQ(constnames_iinfitem_name(ZLM_IINF_INTPNT_ITER), "INTPNT_ITER");
  EXPECT_STREQ(constnames_liinfitem_name(ZLM_LIINF_SIMPLEX_ITER), "SIMPLEX_ITER");
}

}  // namespace
