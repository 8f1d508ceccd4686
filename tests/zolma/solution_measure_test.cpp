// Objective values, violations and norms of stored solutions, checked
// against hand computations: a small linear problem (with a quadratic
// variant) and a small conic problem with an affine conic constraint, a
// legacy cone, a matrix variable and a disjunctive constraint.
#include "solution_fixture.h"

#include <cmath>
#include <string>

#include "zolma/zolmabuf.h"

namespace {

class SolMeasure : public SolTest {
protected:
  // The linear problem of the fixture with a basic solution that violates
  // constraint 0 and variable 1 and has inexact duals:
  //   x = (0.5, -0.25), xc = (0.5, 0.75, 0.5), A x = (0.25, 0.75, 0.5)
  //   y = (1, 0.25, 0), slc = (1, 0.25, 0), suc = (0.75, 0, 0)
  //   slx = (0, 1), sux = (0.2, 0);  c - A'y = (-0.25, 1.25)
  void SetUp() override
  {
    SolTest::SetUp();
    makelp();
    const ZLMint32t skc[] = {ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_BAS}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc, skx, nullptr, xc, xx, y, slc, suc, slx,
                              sux, nullptr),
              0);
  }
  struct Info {
    double pobj = 7, pviolcon = 7, pviolvar = 7, pviolbarvar = 7, pviolcone = 7, pviolacc = 7,
           pvioldjc = 7, pviolitg = 7, dobj = 7, dviolcon = 7, dviolvar = 7, dviolbarvar = 7,
           dviolcone = 7, dviolacc = 7;
  };
  ZLMrescodee info(ZLMint32t s, Info &f)
  {
    return ZLM_getsolutioninfonew(task, s, &f.pobj, &f.pviolcon, &f.pviolvar, &f.pviolbarvar,
                                  &f.pviolcone, &f.pviolacc, &f.pvioldjc, &f.pviolitg, &f.dobj,
                                  &f.dviolcon, &f.dviolvar, &f.dviolbarvar, &f.dviolcone,
                                  &f.dviolacc);
  }

  const double xx[2] = {0.5, -0.25}, xc[3] = {0.5, 0.75, 0.5};
  const double y[3] = {1.0, 0.25, 0.0}, slc[3] = {1.0, 0.25, 0.0}, suc[3] = {0.75, 0.0, 0.0};
  const double slx[2] = {0.0, 1.0}, sux[2] = {0.2, 0.0};
};

TEST_F(SolMeasure, LinearProblemByHand)
{
  Info f;
  ASSERT_EQ(info(ZLM_SOL_BAS, f), 0);
  // c'x + cfix = 0.5 - 0.5 + 3.
  EXPECT_DOUBLE_EQ(f.pobj, 3.0);
  // cfix + (1*1 - 2*0.75) + 0*0.25 + (0*0 - 10*0.2) + 0*1.
  EXPECT_DOUBLE_EQ(f.dobj, 0.5);
  // Constraint 0: xc below its lower bound by 0.5 (more than |Ax - xc|);
  // variable 1 below its lower bound by 0.25.
  EXPECT_DOUBLE_EQ(f.pviolcon, 0.5);
  EXPECT_DOUBLE_EQ(f.pviolvar, 0.25);
  // Constraint 0: |y - slc + suc| = 0.75; variable 1: |1.25 - 1| = 0.25.
  EXPECT_DOUBLE_EQ(f.dviolcon, 0.75);
  EXPECT_DOUBLE_EQ(f.dviolvar, 0.25);
  // The measures the basic solution does not have stay 0.
  for (double v : {f.pviolbarvar, f.pviolcone, f.pviolacc, f.pvioldjc, f.pviolitg,
                   f.dviolbarvar, f.dviolcone, f.dviolacc})
    EXPECT_EQ(v, 0.0);

  double viol[2] = {};
  const ZLMint32t cons[] = {2, 0}, var1[] = {1};
  ASSERT_EQ(ZLM_getpviolcon(task, ZLM_SOL_BAS, 2, cons, viol), 0);
  EXPECT_DOUBLE_EQ(viol[0], 0.0);
  EXPECT_DOUBLE_EQ(viol[1], 0.5);
  ASSERT_EQ(ZLM_getdviolvar(task, ZLM_SOL_BAS, 1, var1, viol), 0);
  EXPECT_DOUBLE_EQ(viol[0], 0.25);
  const ZLMint32t bad[] = {0, 3};
  EXPECT_EQ(ZLM_getpviolcon(task, ZLM_SOL_BAS, 2, bad, viol), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(only(), "The index value 3 occurring in argument 'sub' is too large.");
  double obj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_BAS, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 3.0);
  ASSERT_EQ(ZLM_getdualobj(task, ZLM_SOL_BAS, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 0.5);

  // For a maximization the sign conditions of the bound duals turn around:
  // slc = 1 on the lower side of constraint 0 and slx = 1 on variable 1
  // are now violations.
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  double dcon = 0.0, dvar = 0.0;
  ASSERT_EQ(ZLM_getsolutioninfo(task, ZLM_SOL_BAS, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, &dcon, &dvar, nullptr, nullptr),
            0);
  EXPECT_DOUBLE_EQ(dcon, 1.0);
  EXPECT_DOUBLE_EQ(dvar, 1.0);
}

TEST_F(SolMeasure, CertificatesAreMeasuredWithoutConstants)
{
  // All values 0: constraint 0 with bounds [1, 2] is violated by 1 ...
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  double pobj = 0, pcon = 0, dobj = 0;
  auto measure = [&] {
    return ZLM_getsolutioninfo(task, ZLM_SOL_BAS, &pobj, &pcon, nullptr, nullptr, nullptr,
                               nullptr, &dobj, nullptr, nullptr, nullptr, nullptr);
  };
  ASSERT_EQ(measure(), 0);
  EXPECT_EQ(pcon, 1.0);
  EXPECT_EQ(pobj, 3.0);
  // ... but not as a certificate, whose objectives have no constant either.
  for (ZLMint32t s : {ZLM_SOL_STA_PRIM_INFEAS_CER, ZLM_SOL_STA_DUAL_ILLPOSED_CER}) {
    zolmasol_setsolsta(task, ZLM_SOL_BAS, s);
    ASSERT_EQ(measure(), 0);
    EXPECT_EQ(pcon, 0.0);
    EXPECT_EQ(pobj, 0.0);
    EXPECT_EQ(dobj, 0.0);
  }
  zolmasol_setsolsta(task, ZLM_SOL_BAS, ZLM_SOL_STA_PRIM_AND_DUAL_FEAS);
  ASSERT_EQ(measure(), 0);
  EXPECT_EQ(pcon, 1.0);
}

TEST_F(SolMeasure, MeasuresThatCannotBeComputedAreMinusOne)
{
  zolmabuf_releaseall(task);
  failallocations(task->sys, true);
  double pobj = 0, pcon = 0, pcone = 0, dobj = 0, dvar = 0;
  const ZLMrescodee r = ZLM_getsolutioninfo(task, ZLM_SOL_BAS, &pobj, &pcon, nullptr, nullptr,
                                            &pcone, nullptr, &dobj, nullptr, &dvar, nullptr,
                                            nullptr);
  failallocations(task->sys, false);
  EXPECT_EQ(r, ZLM_RES_ERR_SPACE);
  EXPECT_DOUBLE_EQ(pobj, 3.0);
  EXPECT_DOUBLE_EQ(dobj, 0.5);
  EXPECT_EQ(pcon, -1.0);
  EXPECT_EQ(dvar, -1.0);
  EXPECT_EQ(pcone, 0.0);  // not a measure of the basic solution
}

TEST_F(SolMeasure, QuadraticTermsEnterObjectivesAndActivities)
{
  // 1/2 x'Q0 x = x0^2 in the objective, 1/2 x'Q2 x = 2 x1^2 in constraint 2.
  const ZLMint32t i0[] = {0}, i1[] = {1};
  const double two[] = {2.0}, four[] = {4.0};
  ASSERT_EQ(ZLM_putqobj(task, 1, i0, i0, two), 0);
  ASSERT_EQ(ZLM_putqconk(task, 2, 1, i1, i1, four), 0);
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, nullptr, nullptr, nullptr, xc, xx, y, slc, suc, slx,
                            sux, nullptr),
            0);
  reports.clear();
  Info f;
  ASSERT_EQ(info(ZLM_SOL_BAS, f), 0);
  EXPECT_DOUBLE_EQ(f.pobj, 3.0 + 0.25);
  EXPECT_DOUBLE_EQ(f.dobj, 0.5 - 0.25);
  double viol[3] = {};
  const ZLMint32t all[] = {0, 1, 2};
  ASSERT_EQ(ZLM_getpviolcon(task, ZLM_SOL_BAS, 3, all, viol), 0);
  EXPECT_DOUBLE_EQ(viol[2], 0.125);  // activity 0.5 + 2 * 0.0625 against xc = 0.5
  // rx_0 = c_0 + (Q0 x)_0 - A_0'y = 1 + 1 - 1.25.
  ASSERT_EQ(ZLM_getdviolvar(task, ZLM_SOL_BAS, 1, all, viol), 0);
  EXPECT_DOUBLE_EQ(viol[0], 0.75 + 0.2);
}

TEST_F(SolMeasure, NormsAndIntegrality)
{
  double n[7];
  ASSERT_EQ(ZLM_getprimalsolutionnorms(task, ZLM_SOL_BAS, &n[0], &n[1], &n[2]), 0);
  EXPECT_EQ(n[0], 0.75);
  EXPECT_EQ(n[1], 0.5);
  EXPECT_EQ(n[2], 0.0);
  ASSERT_EQ(ZLM_getdualsolutionnorms(task, ZLM_SOL_BAS, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
                                     &n[6]),
            0);
  EXPECT_EQ(std::vector<double>(n, n + 7),
            (std::vector<double>{1.0, 1.0, 0.75, 1.0, 0.2, 0.0, 0.0}));

  ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_INT), 0);
  const double itgx[] = {2.25, 1.0};
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, itgx), 0);
  std::fill(n, n + 7, 5.0);
  ASSERT_EQ(ZLM_getdualsolutionnorms(task, ZLM_SOL_ITG, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
                                     &n[6]),
            0);
  EXPECT_EQ(std::vector<double>(n, n + 7), std::vector<double>(7, 0.0));
  double itg = 0.0;
  ASSERT_EQ(ZLM_getsolutioninfo(task, ZLM_SOL_ITG, nullptr, nullptr, nullptr, nullptr, nullptr,
                                &itg, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(itg, 0.25);
  double dobj = 0.0;
  EXPECT_EQ(ZLM_getdualobj(task, ZLM_SOL_ITG, &dobj), ZLM_RES_ERR_NO_DUAL_FOR_ITG_SOL);
  EXPECT_EQ(ZLM_getdviolcon(task, ZLM_SOL_ITG, 0, nullptr, &dobj), ZLM_RES_ERR_NO_DUAL_FOR_ITG_SOL);
}

// A conic problem over x = (x0, x1, x2): AFE k = x_k (AFE 0 with constant
// 0.5), ACC 0 in a quadratic cone of dimension 3 with b = (0.5, 0, 0) so
// that its activity is x; a legacy quadratic cone over (x0, x1, x2); a
// 2 x 2 matrix variable with barC = I; a DJC "x0 = 0 or x1 >= 1.5".
class SolConic : public SolTest {
protected:
  void SetUp() override
  {
    SolTest::SetUp();
    ASSERT_EQ(ZLM_appendvars(task, 3), 0);
    for (ZLMint32t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, 0, 0), 0);
    ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &quad), 0);
    ASSERT_EQ(ZLM_appendafes(task, 3), 0);
    for (ZLMint32t k = 0; k < 3; ++k) ASSERT_EQ(ZLM_putafefentry(task, k, k, 1.0), 0);
    ASSERT_EQ(ZLM_putafeg(task, 0, 0.5), 0);
    const double b[] = {0.5, 0.0, 0.0};
    ASSERT_EQ(ZLM_appendaccseq(task, quad, 3, 0, b), 0);
    const ZLMint32t members[] = {0, 1, 2};
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 3, members), 0);
    const ZLMint32t dims[] = {2};
    ASSERT_EQ(ZLM_appendbarvars(task, 1, dims), 0);
    const ZLMint32t di[] = {0, 1};
    const double ones[] = {1.0, 1.0};
    ZLMint64t eye = -1;
    ASSERT_EQ(ZLM_appendsparsesymmat(task, 2, 2, di, di, ones, &eye), 0);
    const double w[] = {1.0};
    ASSERT_EQ(ZLM_putbarcj(task, 0, 1, &eye, w), 0);
  }
  void point(ZLMint32t s, double x0, double x1, double x2)
  {
    const double x[] = {x0, x1, x2};
    ASSERT_EQ(ZLM_putxx(task, s, x), 0);
  }
  double accviolation()
  {
    const ZLMint64t list[] = {0};
    double v = -1.0;
    EXPECT_EQ(ZLM_getpviolacc(task, ZLM_SOL_ITR, 1, list, &v), 0);
    return v;
  }

  ZLMint64t quad = -1;
};

TEST_F(SolConic, AffineConicConstraintsAndCones)
{
  point(ZLM_SOL_ITR, 1.0, 1.0, 1.0);
  EXPECT_NEAR(accviolation(), (std::sqrt(2.0) - 1.0) / std::sqrt(2.0), 1e-15);
  const ZLMint32t cone0[] = {0};
  double v = -1.0;
  ASSERT_EQ(ZLM_getpviolcones(task, ZLM_SOL_ITR, 1, cone0, &v), 0);
  EXPECT_NEAR(v, (std::sqrt(2.0) - 1.0) / std::sqrt(2.0), 1e-15);
  point(ZLM_SOL_ITR, -2.0, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(accviolation(), 2.0);

  const ZLMint64t list[] = {0};
  EXPECT_EQ(ZLM_getpviolacc(task, ZLM_SOL_BAS, 1, list, &v), ZLM_RES_ERR_UNALLOWED_WHICHSOL);
  EXPECT_EQ(only(), "The code 1 is an unallowed value for whichsol.");
  const ZLMint64t badlist[] = {1};
  EXPECT_EQ(ZLM_getpviolacc(task, ZLM_SOL_BAS, 1, badlist, &v), ZLM_RES_ERR_ACC_INVALID_INDEX);
  reports.clear();

  // The ACC's activity F x + w g - w b keeps its constants g = 1 and
  // b = 0.5 except for a certificate (w = 0).
  ASSERT_EQ(ZLM_putafeg(task, 0, 1.0), 0);
  double act[3];
  point(ZLM_SOL_ITR, 1.0, 2.0, 3.0);
  for (ZLMint32t s : {ZLM_SOL_STA_UNKNOWN, ZLM_SOL_STA_PRIM_AND_DUAL_FEAS,
                      ZLM_SOL_STA_PRIM_INFEAS_CER, ZLM_SOL_STA_DUAL_ILLPOSED_CER}) {
    zolmasol_setsolsta(task, ZLM_SOL_ITR, s);
    ASSERT_EQ(ZLM_evaluateacc(task, ZLM_SOL_ITR, 0, act), 0);
    EXPECT_EQ(act[0], s >= ZLM_SOL_STA_PRIM_INFEAS_CER ? 1.0 : 1.5);
    EXPECT_EQ(act[1], 2.0);
  }
  // The basic solution is evaluated the same way; an undefined one is refused.
  EXPECT_EQ(ZLM_evaluateaccs(task, ZLM_SOL_BAS, act), ZLM_RES_ERR_UNDEF_SOLUTION);
  point(ZLM_SOL_BAS, 2.0, 0.0, 0.0);
  ASSERT_EQ(ZLM_evaluateaccs(task, ZLM_SOL_BAS, act), 0);
  EXPECT_EQ(act[0], 2.5);
}

TEST_F(SolConic, DualsOfTheAffineConicConstraint)
{
  // doty = (-1, 0, 0) lies outside the (self-dual) cone by 1 when
  // minimizing; the dual objective gains doty'(b - g) = -1 * (0.5 - 0.5).
  const double doty[] = {-1.0, 0.0, 0.0};
  ASSERT_EQ(ZLM_putaccdoty(task, ZLM_SOL_ITR, 0, doty), 0);
  const ZLMint64t list[] = {0};
  double v = -1.0;
  ASSERT_EQ(ZLM_getdviolacc(task, ZLM_SOL_ITR, 1, list, &v), 0);
  EXPECT_DOUBLE_EQ(v, 1.0);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_getdviolacc(task, ZLM_SOL_ITR, 1, list, &v), 0);
  EXPECT_DOUBLE_EQ(v, 0.0);
  ASSERT_EQ(ZLM_putafeg(task, 0, 2.0), 0);
  double dobj = 0.0;
  ASSERT_EQ(ZLM_getdualobj(task, ZLM_SOL_ITR, &dobj), 0);
  EXPECT_DOUBLE_EQ(dobj, -1.0 * (0.5 - 2.0));
  // The norm of y includes the ACC duals.
  double nrmy = 0.0;
  ASSERT_EQ(ZLM_getdualsolutionnorms(task, ZLM_SOL_ITR, &nrmy, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr),
            0);
  EXPECT_EQ(nrmy, 1.0);
}

TEST_F(SolConic, MatrixVariable)
{
  // barX = [[1, 2], [2, 1]] has eigenvalues -1 and 3; <I, barX> = 2.
  const double barx[] = {1.0, 2.0, 1.0}, bars[] = {1.0, 0.0, -1.0};
  ASSERT_EQ(ZLM_putbarxj(task, ZLM_SOL_ITR, 0, barx), 0);
  ASSERT_EQ(ZLM_putbarsj(task, ZLM_SOL_ITR, 0, bars), 0);
  const ZLMint32t j0[] = {0};
  double v = -1.0;
  ASSERT_EQ(ZLM_getpviolbarvar(task, ZLM_SOL_ITR, 1, j0, &v), 0);
  EXPECT_NEAR(v, 1.0, 1e-12);
  // barS has eigenvalue -1, and differs from barC - sum y_i barA_i = I by
  // (0, 0, 2).
  ASSERT_EQ(ZLM_getdviolbarvar(task, ZLM_SOL_ITR, 1, j0, &v), 0);
  EXPECT_NEAR(v, 2.0, 1e-12);
  double pobj = 0.0, nrm = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &pobj), 0);
  EXPECT_DOUBLE_EQ(pobj, 2.0);
  ASSERT_EQ(ZLM_getprimalsolutionnorms(task, ZLM_SOL_ITR, nullptr, nullptr, &nrm), 0);
  EXPECT_EQ(nrm, 2.0);

  // The basic solution has no matrix values: nothing is written for it.
  define(ZLM_SOL_BAS);
  v = -1.0;
  ASSERT_EQ(ZLM_getpviolbarvar(task, ZLM_SOL_BAS, 1, j0, &v), 0);
  EXPECT_EQ(v, -1.0);
  EXPECT_EQ(ZLM_getdviolbarvar(task, ZLM_SOL_BAS, 1, j0, &v), ZLM_RES_ERR_NO_BARS_FOR_SOLUTION);
  reports.clear();

  // The same matrix as a scaled vectorized semidefinite domain: the
  // off-diagonal entry carries sqrt(2).
  ZLMint64t psd = -1;
  ASSERT_EQ(ZLM_appendsvecpsdconedomain(task, 3, &psd), 0);
  const double b[] = {-1.0, -2.0 * std::sqrt(2.0), -1.0};
  ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, psd, 3, 3, b), 0);
  const ZLMint64t acc1[] = {1};
  ASSERT_EQ(ZLM_getpviolacc(task, ZLM_SOL_ITR, 1, acc1, &v), 0);
  EXPECT_NEAR(v, 1.0, 1e-12);
}

TEST_F(SolConic, DisjunctiveConstraintIsTheBestOfItsTerms)
{
  // x0 = 0 (violated by 1) or x1 - 1.5 >= 0 (violated by 0.5).
  ZLMint64t zero = -1, plus = -1;
  ASSERT_EQ(ZLM_appendrzerodomain(task, 1, &zero), 0);
  ASSERT_EQ(ZLM_appendrplusdomain(task, 1, &plus), 0);
  ASSERT_EQ(ZLM_appenddjcs(task, 1), 0);
  const ZLMint64t doms[] = {zero, plus}, afes[] = {0, 1}, terms[] = {1, 1};
  const double b[] = {0.5, 1.5};  // AFE 0 is x0 + 0.5
  ASSERT_EQ(ZLM_putdjc(task, 0, 2, doms, 2, afes, b, 2, terms), 0);
  point(ZLM_SOL_ITR, 1.0, 1.0, 0.0);
  const ZLMint64t list[] = {0};
  double v = -1.0;
  ASSERT_EQ(ZLM_getpvioldjc(task, ZLM_SOL_ITR, 1, list, &v), 0);
  EXPECT_DOUBLE_EQ(v, 0.5);
  point(ZLM_SOL_ITG, 1.0, 3.0, 0.0);
  double djc = -1.0;
  ASSERT_EQ(ZLM_getsolutioninfonew(task, ZLM_SOL_ITG, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, &djc, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
            0);
  EXPECT_EQ(djc, 0.0);
  EXPECT_EQ(ZLM_getpvioldjc(task, ZLM_SOL_ITG, 1, list, &v), ZLM_RES_ERR_UNALLOWED_WHICHSOL);
}

TEST_F(SolConic, QuadraticTermsWithConesAreRefused)
{
  define(ZLM_SOL_ITR);
  const ZLMint32t i0[] = {0};
  const double one[] = {1.0};
  ASSERT_EQ(ZLM_putqobj(task, 1, i0, i0, one), 0);
  double obj = 0.0, pcon = 5.0;
  EXPECT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &obj), ZLM_RES_ERR_MIXED_CONIC_AND_NL);
  EXPECT_EQ(only(), "The problem contains both conic and nonlinear constraints.");
  EXPECT_EQ(ZLM_getsolutioninfo(task, ZLM_SOL_ITR, &obj, &pcon, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            ZLM_RES_ERR_MIXED_CONIC_AND_NL);
  EXPECT_EQ(pcon, 0.0);
}

// The gradients of quadratic terms are summed in extended precision and
// rounded once. Q = 1e9 b b' with b = (1, 1, -1) at x = (u, v, fl(u + v)):
// b'x is the rounding error e of u + v, so Q x = 1e9 e b exactly, of order
// 1e-6 to 1e-5, while its terms are of order 1e11; their double sum was
// 1e-6 off or lost Q x altogether, and the dual residual with it. The same
// for a quadratic row's -y Q_0 x.
TEST_F(SolTest, QuadraticGradientsThatCancelAreKnownToTheirSize)
{
  struct Case {
    double u, v;
    bool row;  // Q in row 0 with y = -2, else in the objective
  };
  const Case cases[] = {
      {100.1, 37.3, false},   {123.456, 0.789, false}, {99.99, 1.23e-3, false},
      {123.456, 0.789, true}, {100.1, 37.3, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::to_string(k.u) + " " + std::to_string(k.v) + (k.row ? " row" : ""));
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ASSERT_EQ(ZLM_appendvars(t, 3), 0);
    ASSERT_EQ(ZLM_appendcons(t, 1), 0);
    for (ZLMint32t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putvarbound(t, j, ZLM_BK_FR, 0, 0), 0);
    ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_UP, 0, 1e3), 0);
    const ZLMint32t qi[] = {0, 1, 1, 2, 2, 2}, qj[] = {0, 0, 1, 0, 1, 2};
    const double qv[] = {1e9, 1e9, 1e9, -1e9, -1e9, 1e9};
    if (k.row)
      ASSERT_EQ(ZLM_putqconk(t, 0, 6, qi, qj, qv), 0);
    else
      ASSERT_EQ(ZLM_putqobj(t, 6, qi, qj, qv), 0);
    const double s = k.u + k.v, back = s - k.u;
    const double e = (k.u - (s - back)) + (k.v - back);  // u + v - s, exactly
    ASSERT_NE(e, 0.0);
    const double xx[] = {k.u, k.v, s}, xc[] = {0.0}, y[] = {k.row ? -2.0 : 0.0};
    const double suc[] = {k.row ? 2.0 : 0.0}, zero[] = {0.0, 0.0, 0.0};
    ASSERT_EQ(ZLM_putsolution(t, ZLM_SOL_ITR, nullptr, nullptr, nullptr, xc, xx, y, zero, suc, zero,
                              zero, zero),
              0);
    const double gradient = (k.row ? 2.0 : 1.0) * 1e9 * std::fabs(e);
    double viol[3] = {};
    const ZLMint32t all[] = {0, 1, 2};
    ASSERT_EQ(ZLM_getdviolvar(t, ZLM_SOL_ITR, 3, all, viol), 0);
    for (double v : viol) EXPECT_NEAR(v, gradient, 1e-7);  // the extended rounding: 4e-8
    if (k.row) {
      // The row's activity at a given point, as the fixed problem of an
      // integer solution reads it: 1/2 x'Qx = 5e8 e^2, from terms of 1e13
      // whose double sum was 2e-3 at (100.1, 37.3).
      double activity = 1.0;
      ASSERT_EQ(zolmasol_pointactivities(t, xx, nullptr, &activity), ZLM_RES_OK);
      EXPECT_NEAR(activity, 5e8 * e * e, 1e-5);
    }
    zolmabuf_releaseall(t);
    failallocations(t->sys, true);
    EXPECT_EQ(ZLM_getdviolvar(t, ZLM_SOL_ITR, 3, all, viol), ZLM_RES_ERR_SPACE);
    failallocations(t->sys, false);
    ZLM_deletetask(&t);
  }
}

}  // namespace
