// A cloned task reads back the same problem data: A, the affine
// expressions with F, g and their semidefinite terms, domains, affine
// conic and disjunctive constraints.
#include "probdata_fixture.h"

namespace {

class CloneTest : public ProbTest {};

TEST_F(CloneTest, ProblemDataReadsBackTheSame)
{
  appendcons(2);
  appendvars(3);
  const int32_t dim[1] = {2};
  ASSERT_EQ(ZLM_appendbarvars(task, 1, dim), 0);
  const int32_t subi[3] = {0, 1, 1}, subj[3] = {2, 0, 1};
  const double val[3] = {1.5, -2.0, 4.0};
  ASSERT_EQ(ZLM_putaijlist(task, 3, subi, subj, val), 0);
  ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  const ZLMint32t fvar[2] = {1, 2};
  const double fval[2] = {7.0, 8.0};
  ASSERT_EQ(ZLM_putafefrow(task, 2, 2, fvar, fval), 0);
  ASSERT_EQ(ZLM_putafeg(task, 1, -3.0), 0);
  const int32_t r[1] = {1}, c[1] = {0};
  const double v[1] = {1.0};
  ZLMint64t mat = -1;
  ASSERT_EQ(ZLM_appendsparsesymmat(task, 2, 1, r, c, v, &mat), 0);
  const double w[1] = {2.5};
  ASSERT_EQ(ZLM_putafebarfentry(task, 0, 0, 1, &mat, w), 0);
  ZLMint64t quad = -1, pow = -1;
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &quad), 0);
  const double alpha[1] = {0.3};
  ASSERT_EQ(ZLM_appendprimalpowerconedomain(task, 2, 1, alpha, &pow), 0);
  const ZLMint64t afes[3] = {2, 0, 1};
  const double b[3] = {1, 2, 3};
  ASSERT_EQ(ZLM_appendacc(task, quad, 3, afes, b), 0);
  ASSERT_EQ(ZLM_appenddjcs(task, 1), 0);
  const ZLMint64t terms[1] = {1};
  ASSERT_EQ(ZLM_putdjc(task, 0, 1, &pow, 2, afes, b, 1, terms), 0);

  ZLMtask_t copy = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &copy), 0);
  for (ZLMtask_t t : {task, copy}) {
    double a = 0;
    EXPECT_EQ(ZLM_getaij(t, 1, 1, &a), 0);
    EXPECT_EQ(a, 4.0);
    ZLMint64t nnz = 0;
    EXPECT_EQ(ZLM_getnumanz64(t, &nnz), 0);
    EXPECT_EQ(nnz, 3);
    ZLMint32t n = 0, idx[3];
    double fv[3];
    EXPECT_EQ(ZLM_getafefrow(t, 2, &n, idx, fv), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(fv[1], 8.0);
    double g = 0;
    EXPECT_EQ(ZLM_getafeg(t, 1, &g), 0);
    EXPECT_EQ(g, -3.0);
    ZLMint64t numtrip = 0;
    EXPECT_EQ(ZLM_getafebarfnumblocktriplets(t, &numtrip), 0);
    EXPECT_EQ(numtrip, 1);
    ZLMint64t ta = -1;
    ZLMint32t tv = -1, tk = -1, tl = -1;
    double tx = 0;
    EXPECT_EQ(ZLM_getafebarfblocktriplet(t, 1, &numtrip, &ta, &tv, &tk, &tl, &tx), 0);
    EXPECT_EQ(tx, 2.5);
    double back = 0;
    EXPECT_EQ(ZLM_getpowerdomainalpha(t, pow, &back), 0);
    EXPECT_EQ(back, 0.3);
    ZLMint64t accafe[3];
    EXPECT_EQ(ZLM_getaccafeidxlist(t, 0, accafe), 0);
    EXPECT_EQ((std::vector<int64_t>(accafe, accafe + 3)), (std::vector<int64_t>{2, 0, 1}));
    double djcb[2];
    EXPECT_EQ(ZLM_getdjcb(t, 0, djcb), 0);
    EXPECT_EQ(djcb[1], 2.0);
  }
  EXPECT_EQ(ZLM_deletetask(&copy), 0);
}

// A clone of a task that has room for matrix variables but none of them
// keeps its semidefinite term store in step with the constraints through
// removals and appends (the store once missed the appends, and the next
// removal stopped the process).
TEST_F(CloneTest, RowsOfAnEmptySemidefiniteStoreFollowTheConstraints)
{
  appendcons(3);
  appendvars(2);
  ASSERT_EQ(ZLM_putmaxnumbarvar(task, 1), 0);
  ZLMtask_t copy = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &copy), 0);
  const int32_t all[3] = {0, 1, 2};
  ASSERT_EQ(ZLM_removecons(copy, 3, all), 0);
  ASSERT_EQ(ZLM_appendcons(copy, 3), 0);
  ASSERT_EQ(ZLM_removecons(copy, 3, all), 0);
  int32_t m = -1;
  ASSERT_EQ(ZLM_getnumcon(copy, &m), 0);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(ZLM_deletetask(&copy), 0);
}

}  // namespace
