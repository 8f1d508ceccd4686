// Response-code catalogue: names, descriptions and classes of the codes, and
// the exported lookups over them.
#include "zolma.h"
#include "zolma/messages/constnames.h"
#include "zolma/zolmadef.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// One expected catalogue entry, with the name in its full form including the "ZLM_RES_" prefix.
struct CodeCase
{
  int32_t code;
  const char *name;
  const char *description;
};

// Codes whose descriptions other parts of the library and its callers rely on.
const CodeCase kFixedDescriptions[] = {
    {0, "ZLM_RES_OK", "No error occurred."},
    {1045, "ZLM_RES_ERR_THREAD_MUTEX_INIT", "Could not initialize a mutex."},
    {1046, "ZLM_RES_ERR_THREAD_MUTEX_LOCK", "Could not lock a mutex."},
    {1047, "ZLM_RES_ERR_THREAD_MUTEX_UNLOCK", "Could not unlock a mutex."},
    {1050, "ZLM_RES_ERR_UNKNOWN", "Unknown error."},
    {1051, "ZLM_RES_ERR_SPACE", "Out of space."},
    {1060, "ZLM_RES_ERR_NULL_ENV", "env is a null pointer."},
    {1061, "ZLM_RES_ERR_NULL_TASK", "task is a null pointer."},
    {1063, "ZLM_RES_ERR_NO_INIT_ENV", "Environment is not initialized."},
    {1064, "ZLM_RES_ERR_INVALID_TASK", "The task is invalid."},
    {1065, "ZLM_RES_ERR_NULL_POINTER", "An argument to a function is unexpectedly a null pointer."},
    {1066, "ZLM_RES_ERR_LIVING_TASKS", "Not all tasks associated with the environment have been deleted."},
    {1080, "ZLM_RES_ERR_SPACE_LEAKING", "ZOLMA is leaking memory."},
    {1255, "ZLM_RES_ERR_INV_BK", "Invalid bound key."},
    {1261, "ZLM_RES_ERR_INV_RESCODE", "Invalid response code."},
    {1262, "ZLM_RES_ERR_INV_IINF", "Invalid integer information item."},
    {1263, "ZLM_RES_ERR_INV_LIINF", "Invalid long integer information item."},
    {1264, "ZLM_RES_ERR_INV_DINF", "Invalid double information item."},
    {1269, "ZLM_RES_ERR_INV_SK_STR", "Invalid status key string encountered."},
    {1270, "ZLM_RES_ERR_INV_SK", "Invalid status key code encountered."},
    {1305, "ZLM_RES_ERR_CONE_TYPE", "Invalid cone type specified."},
    {1306, "ZLM_RES_ERR_CONE_TYPE_STR", "Invalid cone type specified."},
    {5010, "ZLM_RES_ERR_MIO_INTERNAL", "A fatal error occurred in the mixed integer optimizer.  Please contact ZOLMA support."},
    {22000, "ZLM_RES_ERR_UNDEF_SOLUTION", "The required solution is not defined."},
    {30001, "ZLM_RES_ERR_PRECISION_UNVAILABLE", "A floating point precision is not available."},
    {100000, "ZLM_RES_TRM_MAX_ITERATIONS", "The optimizer terminated at the maximum number of iterations."},
    {100001, "ZLM_RES_TRM_MAX_TIME", "The optimizer terminated at the maximum amount of time."},
    {100002, "ZLM_RES_TRM_OBJECTIVE_RANGE", "The optimizer terminated with an objective value outside the objective range."},
    {100006, "ZLM_RES_TRM_STALL", "The optimizer is terminated due to slow progress."},
    {100007, "ZLM_RES_TRM_USER_CALLBACK", "The user-defined progress callback function terminated the optimization."},
    {100008, "ZLM_RES_TRM_MIO_NUM_RELAXS", "The mixed-integer optimizer terminated as the maximum number of relaxations was reached."},
    {100009, "ZLM_RES_TRM_MIO_NUM_BRANCHES", "The mixed-integer optimizer terminated as the maximum number of branches was reached."},
    {100015, "ZLM_RES_TRM_NUM_MAX_NUM_INT_SOLUTIONS", "The mixed-integer optimizer terminated as the maximum number of feasible solutions was reached."},
    {100020, "ZLM_RES_TRM_MAX_NUM_SETBACKS", "The optimizer terminated as the maximum number of set-backs was reached."},
    {100025, "ZLM_RES_TRM_NUMERICAL_PROBLEM", "The optimizer terminated due to a numerical problem."},
    {100026, "ZLM_RES_TRM_ILL_CONDITIONED_BASIS", "The optimizer is terminated due to an extremely ill-conditioned basis matrix is encountered."},
    {100027, "ZLM_RES_TRM_LOST_RACE", "Lost a race."},
    {100028, "ZLM_RES_TRM_MAX_TICKS", "The optimizer terminated at the maximum amount of ticks."},
    {100030, "ZLM_RES_TRM_INTERNAL", "The optimizer terminated due to some internal reason."},
    {100031, "ZLM_RES_TRM_INTERNAL_STOP", "The optimizer terminated for internal reasons."},
    {100032, "ZLM_RES_TRM_SERVER_MAX_TIME", "remote server terminated zolma on time limit criteria."},
    {100033, "ZLM_RES_TRM_SERVER_MAX_MEMORY", "remote server terminated zolma on memory limit criteria."},
};

// Reads each entry through three routes that must agree: the exported call that copies into
// buffers, the internal lookup that returns the text itself, and the short-name conversion.
TEST(ResponseCodes, FixedDescriptionsAndNames)
{
  for (const CodeCase &c : kFixedDescriptions) {
    SCOPED_TRACE(c.code);
    // Filled beforehand so that a call that returns success without writing is noticed.
    char name[ZLM_MAX_STR_LEN] = "junk";
    char descr[ZLM_MAX_STR_LEN] = "junk";
    EXPECT_EQ(ZLM_getcodedesc(c.code, name, descr), ZLM_RES_OK);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(descr, c.description);
    EXPECT_STREQ(zolmadef_rescode_descr(c.code), c.description);
    char shortname[ZLM_MAX_STR_LEN];
    EXPECT_EQ(ZLM_rescodetostr(c.code, shortname), ZLM_RES_OK);
    // The conversion leaves the prefix out: 1051 gives "ERR_SPACE", where ZLM_getcodedesc gives
    // "ZLM_RES_ERR_SPACE".
    EXPECT_EQ(std::string("ZLM_RES_") + shortname, c.name);
  }
}

// Goes from code to name and back again. The internal table holds names without the prefix,
// whereas the string lookup wants it, so it is put in front for the way back.
TEST(ResponseCodes, SampledNamesAcrossTheCatalogue)
{
  const struct
  {
    int32_t code;
    const char *name;
  } cases[] = {
      {40, "WRN_SIM_PRECISION_BOOSTING_IS_UNVAILABLE"},
      {50, "WRN_OPEN_PARAM_FILE"},
      {981, "WRN_PTF_UNKNOWN_SECTION"},
      {1035, "ERR_OLDER_DLL"},
      {1051, "ERR_SPACE"},
      {1133, "ERR_MPS_INVALID_INDICATOR_QUADRATIC_CONSTRAINT"},
      {3942, "ERR_SYM_MAT_NOT_LOWER_TRINGULAR"},
      {7210, "ERR_CBF_UNSUPPORTED_CHANGE"},
      {8023, "ERR_SERVER_VERSION_MISMATCH"},
      {20050, "ERR_DUPLICATE_INDEX_IN_A_SPARSE_MATRIX"},
      {30000, "ERR_SIM_PRECISION_BOOSTING_IS_UNVAILABLE"},
      {100033, "TRM_SERVER_MAX_MEMORY"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(constnames_rescode_name(c.code), c.name);
    // -1 is not a code in the catalogue, so a lookup that leaves the value alone cannot pass.
    int32_t value = -1;
    EXPECT_TRUE(constnames_rescode_fromstr((std::string("ZLM_RES_") + c.name).c_str(), &value));
    EXPECT_EQ(value, c.code);
  }
}

// The interface treats unknown codes in two ways. ZLM_getcodedesc still returns success, with an
// empty name and a substitute sentence, so its result does not tell a caller that the code is
// unknown; ZLM_rescodetostr returns an error. The samples include gaps next to real codes, such as
// 41 after 40, and 100034, one past the last entry.
TEST(ResponseCodes, CodesOutsideTheCatalogue)
{
  for (int32_t code : {1, 41, -1, 999, 1058, 100034}) {
    SCOPED_TRACE(code);
    char name[ZLM_MAX_STR_LEN] = "junk";
    char descr[ZLM_MAX_STR_LEN] = "junk";
    EXPECT_EQ(ZLM_getcodedesc(code, name, descr), ZLM_RES_OK);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(std::string(descr),
              "No description for the code " + std::to_string(code) + " is available.");
    // The internal lookups signal an unknown code with a null pointer, so their callers must test
    // for it before using the text.
    EXPECT_EQ(zolmadef_rescode_descr(code), nullptr);
    EXPECT_EQ(constnames_rescode_name(code), nullptr);
    char shortname[ZLM_MAX_STR_LEN] = "junk";
    EXPECT_EQ(ZLM_rescodetostr(code, shortname), ZLM_RES_ERR_INV_RESCODE);
    // The buffer is emptied even though the call fails, so a caller that ignores the error reads
    // an empty string.
    EXPECT_STREQ(shortname, "");
  }
  // Both outputs are optional, for a known code as well as an unknown one.
  EXPECT_EQ(ZLM_getcodedesc(1051, nullptr, nullptr), ZLM_RES_OK);
  EXPECT_EQ(ZLM_getcodedesc(1, nullptr, nullptr), ZLM_RES_OK);
}

// The class follows from the number alone, whether or not the code exists: 0 is OK, other values
// below 1000 are warnings, 1000 to 9999 errors, and 10000 upwards terminations. Hence -7 has a
// class, and 20050 counts as a termination although its name begins with ERR_.
TEST(ResponseCodes, ResponseClassByRange)
{
  const struct
  {
    int32_t code;
    int32_t cls;
  } cases[] = {{-7, ZLM_RESPONSE_WRN},     {0, ZLM_RESPONSE_OK},      {999, ZLM_RESPONSE_WRN},
               {1000, ZLM_RESPONSE_ERR},   {9999, ZLM_RESPONSE_ERR},  {10000, ZLM_RESPONSE_TRM},
               {20050, ZLM_RESPONSE_TRM},  {30001, ZLM_RESPONSE_TRM}, {100007, ZLM_RESPONSE_TRM}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    // Starts as the unknown class, which no case expects, so the call has to write its answer.
    ZLMint32t cls = ZLM_RESPONSE_UNK;
    EXPECT_EQ(ZLM_getresponseclass(c.code, &cls), ZLM_RES_OK);
    EXPECT_EQ(cls, c.cls);
  }
  EXPECT_EQ(ZLM_getresponseclass(1051, nullptr), ZLM_RES_OK);
}

// Every entry: its name's kind matches the code's range, its description is
// one line that fits the interface's buffers, and name and code find each
// other in both directions.
TEST(ResponseCodes, CatalogueInvariants)
{
  // Walks the table itself rather than a list of known codes, so a newly added entry is checked
  // without touching the loop.
  const constnames_enum &e = constnames_rescode;
  int warnings = 0, errors = 0, terminations = 0;
  std::set<std::string> names;
  for (int32_t k = 0; k < e.count; ++k) {
    const constnames_member &m = e.members[k];
    const std::string name = m.name;
    SCOPED_TRACE(name);
    // Strictly rising values give both the order and the absence of duplicate codes.
    if (k > 0) {
      EXPECT_LT(e.members[k - 1].value, m.value);
    }
    // insert() reports false in second when the name is already in the set.
    EXPECT_TRUE(names.insert(name).second);
    if (m.value == 0) {
      EXPECT_EQ(name, "OK");
    } else if (name.rfind("WRN_", 0) == 0) {
      ++warnings;
      EXPECT_TRUE(m.value >= 40 && m.value <= 981);
    } else if (name.rfind("ERR_", 0) == 0) {
      ++errors;
      // Errors lie in two blocks. The second, from 20050 on, is above the range that
      // ZLM_getresponseclass reports as errors.
      EXPECT_TRUE((m.value >= 1035 && m.value <= 9999) || (m.value >= 20050 && m.value <= 30001));
    } else {
      // Whatever is neither OK, a warning nor an error must be a termination; a name with a new
      // kind of prefix fails here.
      EXPECT_EQ(name.rfind("TRM_", 0), 0u);
      ++terminations;
      EXPECT_TRUE(m.value >= 100000 && m.value <= 100033);
    }
    // This has to stop the test, since building a std::string from a null pointer is undefined.
    ASSERT_NE(m.text, nullptr);
    const std::string d = m.text;
    EXPECT_FALSE(d.empty());
    // Strictly less, because the buffer of ZLM_MAX_STR_LEN characters must also hold the
    // terminating zero.
    EXPECT_LT(d.size(), size_t{ZLM_MAX_STR_LEN});
    EXPECT_EQ(d.find('\n'), std::string::npos);
    EXPECT_EQ(d.back(), '.');
    int32_t value = -1;
    // Takes the short name with its length, unlike the prefixed string lookup used in the other
    // tests.
    EXPECT_TRUE(constnames_rescode_fromname(name.c_str(), name.size(), false, &value));
    EXPECT_EQ(value, m.value);
    EXPECT_STREQ(constnames_rescode_name(m.value), m.name);
  }
  // Exact totals, so adding or removing a code means changing them here: 59 + 462 + 17 and the
  // single OK make 538 + 1 = 539 entries.
  EXPECT_EQ(warnings, 59);
  EXPECT_EQ(errors, 462);
  EXPECT_EQ(terminations, 17);
}

// "RES_" is required, while the "ZLM_" before it may be missing. A bare short name, an unknown
// name, lower case and a prefix with nothing after it are each refused.
TEST(ResponseCodes, NameLookupNeedsThePrefix)
{
  int32_t value = 77;
  EXPECT_TRUE(constnames_rescode_fromstr("RES_ERR_SPACE", &value));
  EXPECT_EQ(value, 1051);
  // Set again because the successful lookup wrote 1051; the last check then shows that none of the
  // four failures touched the output.
  value = 77;
  EXPECT_FALSE(constnames_rescode_fromstr("ERR_SPACE", &value));
  EXPECT_FALSE(constnames_rescode_fromstr("ZLM_RES_ERR_NOT_A_CODE", &value));
  EXPECT_FALSE(constnames_rescode_fromstr("zlm_res_err_space", &value));
  EXPECT_FALSE(constnames_rescode_fromstr("ZLM_RES_", &value));
  EXPECT_EQ(value, 77);
}

}  // namespace
