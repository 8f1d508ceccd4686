// JSON task files written and read back: a task with every kind of data
// (linear, quadratic, conic with affine conic constraints and domains,
// disjunctive, semidefinite, integer, names, parameters, three solutions)
// comes back the same, in both layouts and through the file dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "jsonfile_fixture.h"

namespace {

using namespace jsonfile_test;

// The nonzeros of A in row and column order.
std::vector<std::tuple<int32_t, int32_t, double>> amatrix(ZLMtask_t t)
{
  ZLMint64t nz = 0;
  EXPECT_EQ(ZLM_getnumanz64(t, &nz), 0);
  std::vector<int32_t> i(nz), j(nz);
  std::vector<double> v(nz);
  EXPECT_EQ(ZLM_getatrip(t, nz, i.data(), j.data(), v.data()), 0);
  std::vector<std::tuple<int32_t, int32_t, double>> a;
  for (ZLMint64t k = 0; k < nz; ++k) a.emplace_back(i[k], j[k], v[k]);
  std::sort(a.begin(), a.end());
  return a;
}

// A JSON text without its "A" member, whose triplets come in the order the
// task stores them.
std::string withouta(std::string text)
{
  const size_t a = text.find("\"A\":");
  if (a == std::string::npos) return text;
  return text.erase(a, text.find('}', a) - a + 1);
}

std::string varname(ZLMtask_t t, int32_t j)
{
  char name[64] = {};
  EXPECT_EQ(ZLM_getvarname(t, j, sizeof name, name), 0);
  return name;
}

TEST_F(JsonTest, EveryKindOfDataComesBackInBothLayouts)
{
  jsonfulltask(task);
  ASSERT_FALSE(HasFatalFailure());
  for (const int32_t indent : {ZLM_OFF, ZLM_ON}) {
    SCOPED_TRACE(indent);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_JSON_INDENTATION, indent), 0);
    const std::string written = jsontask(task);
    ASSERT_EQ(read(written), 0) << lastresponse(copy).message;
    // The copy writes the same text: nothing was lost or changed, the
    // parameters (this one included) and the solution statuses neither.
    // Only the order of the triplets of A follows the task's storage.
    EXPECT_EQ(withouta(jsontask(copy)), withouta(written));
    EXPECT_EQ(amatrix(copy), amatrix(task));
  }

  EXPECT_EQ(varname(copy, 0), "a\nb\\c\xc3\xa9");
  EXPECT_EQ(varname(copy, 5), "x5");
  ZLMint32t bk = 0, sense = -1, type = -1;
  double bl = 0, bu = 0;
  ASSERT_EQ(ZLM_getvarbound(copy, 4, &bk, &bl, &bu), 0);
  EXPECT_EQ(bk, ZLM_BK_RA);
  EXPECT_EQ(bl, -1);
  EXPECT_EQ(bu, 3);
  double aij = 0;
  ASSERT_EQ(ZLM_getaij(copy, 1, 2, &aij), 0);
  EXPECT_EQ(aij, 0.125);
  ASSERT_EQ(ZLM_getobjsense(copy, &sense), 0);
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  ASSERT_EQ(ZLM_getvartype(copy, 1, &type), 0);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
  ZLMint32t ct = -1, nummem = 0, members[3] = {};
  double par = 0;
  ASSERT_EQ(ZLM_getcone(copy, 1, &ct, &par, &nummem, members), 0);
  EXPECT_EQ(ct, ZLM_CT_PPOW);
  EXPECT_EQ(par, 0.3);
  EXPECT_EQ(members[2], 5);
  double alpha[2] = {};
  ASSERT_EQ(ZLM_getpowerdomainalpha(copy, 1, alpha), 0);
  EXPECT_EQ(alpha[1], 2);
  ZLMint32t maxwarn = 0;
  ASSERT_EQ(ZLM_getintparam(copy, ZLM_IPAR_MAX_NUM_WARNINGS, &maxwarn), 0);
  EXPECT_EQ(maxwarn, 7);
  double doty[6] = {}, barx[6] = {};
  ASSERT_EQ(ZLM_getaccdotys(copy, ZLM_SOL_ITR, doty), 0);
  EXPECT_EQ(doty[5], 6);
  ASSERT_EQ(ZLM_getbarxj(copy, ZLM_SOL_ITR, 1, barx), 0);
  EXPECT_EQ(barx[4], 5);
  ZLMint32t skx[6] = {};
  ASSERT_EQ(ZLM_getskx(copy, ZLM_SOL_BAS, skx), 0);
  EXPECT_EQ(skx[4], ZLM_SK_UPR);
}

}  // namespace
