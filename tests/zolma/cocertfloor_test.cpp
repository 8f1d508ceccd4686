// The conic driver's test of a certificate stored on a task, measured by
// the data each entry meets. The objective must exceed the rounding its own
// terms can carry, each datum times the ray's entry that meets it, not the
// ray's largest entry times the largest datum of the whole problem; a
// residual of a Farkas vector is charged at its own row's or column's
// bound, not at the largest one; an improving ray's row residual is
// measured by that row's own terms. A true certificate whose large entries
// or residuals meet small data holds, however large the data elsewhere; a
// feasible problem's vector whose objective is the rounding of its sum, or
// whose residual sits on a free column, fails, and so does a bounded
// problem's ray whose row residual is large beside that row's terms or
// takes the objective to mend. A ray that leaves a cone, or the
// semidefinite cone of a matrix variable, is charged what moving it back
// costs, however small its miss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "common/envtask.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
#include "zolma/zolmasol.h"

namespace {

const double kInf = 1e30;

struct Bound {
  int32_t bk;
  double lo, up;
};

// A small LP (dense rows) with a certificate to store as the interior
// solution: duals of the rows and of the columns' bounds for a certificate
// of primal infeasibility, the columns' ray for one of dual infeasibility.
struct Case {
  const char *name;
  std::vector<Bound> cols;
  std::vector<double> c;
  std::vector<Bound> rows;
  std::vector<std::vector<double>> a;
  int32_t solsta;
  std::vector<double> slc, suc, slx, sux;  // a certificate of primal infeasibility
  std::vector<double> xx;                  // a certificate of dual infeasibility
  double objective;                        // the certificate's objective as reported
  double residual;                         // its largest residual
  bool holds;
  std::vector<std::vector<int32_t>> cones = {};  // members head first
  int32_t conetype = ZLM_CT_QUAD;                // the cones' type
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

// 2^-52, the spacing of the doubles just above 1.
const double kUlp = std::ldexp(1.0, -52);

const Case kCases[] = {
    // x fixed at 1e-4 against 2 x >= 3e-4: y = 2e6 and the fixed column's
    // dual 4e6 give 600 - 400 = 200 exactly. The free row z <= 1e8 takes no
    // part; the ray's largest entry times that bound asked for 400.
    {"SmallBoundBesideALargeOne",
     {{ZLM_BK_FX, 1e-4, 1e-4}, {ZLM_BK_LO, 0.0, kInf}},
     {0.0, 0.0},
     {{ZLM_BK_LO, 3e-4, kInf}, {ZLM_BK_UP, -kInf, 1e8}},
     {{2.0, 0.0}, {0.0, 1.0}},
     ZLM_SOL_STA_PRIM_INFEAS_CER,
     {2e6, 0.0},
     {0.0, 0.0},
     {0.0, 0.0},
     {4e6, 0.0},
     {},
     200.0,
     0.0,
     true},
    // min -1e-6 x0 + 1e7 x1 over x >= 0 improves along (1e6, 0) by 1: the
    // costly column that the ray leaves alone asked for 10.
    {"SmallCostBesideALargeOne",
     {{ZLM_BK_LO, 0.0, kInf}, {ZLM_BK_LO, 0.0, kInf}},
     {-1e-6, 1e7},
     {},
     {},
     ZLM_SOL_STA_DUAL_INFEAS_CER,
     {},
     {},
     {0.0, 0.0},
     {0.0, 0.0},
     {1e6, 0.0},
     -1.0,
     0.0,
     true},
    // x0 >= 1, x1..x4 >= 0.75 ulp, x0 + ... + x4 <= 1 + 3 ulp is feasible
    // (at the lower bounds, exactly). Its vector y = (1, 1, 1, 1, 1, -1) has
    // no residual, and summed in row order each 0.75 ulp rounds up to one:
    // its objective is 1 ulp, 2.2e-16, from terms of size 2.
    {"FeasibleWithARoundedObjective",
     {{ZLM_BK_FR, -kInf, kInf},
      {ZLM_BK_FR, -kInf, kInf},
      {ZLM_BK_FR, -kInf, kInf},
      {ZLM_BK_FR, -kInf, kInf},
      {ZLM_BK_FR, -kInf, kInf}},
     {0.0, 0.0, 0.0, 0.0, 0.0},
     {{ZLM_BK_LO, 1.0, kInf},
      {ZLM_BK_LO, 0.75 * kUlp, kInf},
      {ZLM_BK_LO, 0.75 * kUlp, kInf},
      {ZLM_BK_LO, 0.75 * kUlp, kInf},
      {ZLM_BK_LO, 0.75 * kUlp, kInf},
      {ZLM_BK_UP, -kInf, 1.0 + 3.0 * kUlp}},
     {{1, 0, 0, 0, 0},
      {0, 1, 0, 0, 0},
      {0, 0, 1, 0, 0},
      {0, 0, 0, 1, 0},
      {0, 0, 0, 0, 1},
      {1, 1, 1, 1, 1}},
     ZLM_SOL_STA_PRIM_INFEAS_CER,
     {1.0, 1.0, 1.0, 1.0, 1.0, 0.0},
     {0.0, 0.0, 0.0, 0.0, 0.0, 1.0},
     {0.0, 0.0, 0.0, 0.0, 0.0},
     {0.0, 0.0, 0.0, 0.0, 0.0},
     {},
     kUlp,
     0.0,
     false},
    // The first vector with the fixed column's dual short by 1e-3: the
    // residual, times the bound of 1e8 elsewhere, outweighed the objective,
    // while absorbed by that column's own dual it costs 1e-7.
    {"ResidualAtItsOwnSmallBound",
     {{ZLM_BK_FX, 1e-4, 1e-4}, {ZLM_BK_LO, 0.0, kInf}},
     {0.0, 0.0},
     {{ZLM_BK_LO, 3e-4, kInf}, {ZLM_BK_UP, -kInf, 1e8}},
     {{2.0, 0.0}, {0.0, 1.0}},
     ZLM_SOL_STA_PRIM_INFEAS_CER,
     {2e6, 0.0},
     {0.0, 0.0},
     {0.0, 0.0},
     {4e6 - 1e-3, 0.0},
     {},
     600.0 - 1e-4 * (4e6 - 1e-3),
     1e-3,
     true},
    // A free column w in the first row (2 x + 1e-9 w >= 3e-4) makes the
    // problem feasible; the same vector leaves w a residual of 2e-3 that no
    // bound can absorb.
    {"ResidualOnAFreeColumn",
     {{ZLM_BK_FX, 1e-4, 1e-4}, {ZLM_BK_LO, 0.0, kInf}, {ZLM_BK_FR, -kInf, kInf}},
     {0.0, 0.0, 0.0},
     {{ZLM_BK_LO, 3e-4, kInf}, {ZLM_BK_UP, -kInf, 1e8}},
     {{2.0, 0.0, 1e-9}, {0.0, 1.0, 0.0}},
     ZLM_SOL_STA_PRIM_INFEAS_CER,
     {2e6, 0.0},
     {0.0, 0.0},
     {0.0, 0.0, 0.0},
     {4e6, 0.0, 0.0},
     {},
     200.0,
     2e-3,
     false},
    // min -x0 with 1e6 x0 - 1e6 x1 = 0 and x1 >= 0 improves along (1, 1);
    // the ray (1, 1 + 1e-11) misses the row by 1e-5, 5e-12 of its terms,
    // which its largest residual held to 1e-6 of the objective.
    {"RayMissesARowOfLargeTerms",
     {{ZLM_BK_FR, -kInf, kInf}, {ZLM_BK_LO, 0.0, kInf}},
     {-1.0, 0.0},
     {{ZLM_BK_FX, 0.0, 0.0}},
     {{1e6, -1e6}},
     ZLM_SOL_STA_DUAL_INFEAS_CER,
     {},
     {},
     {0.0, 0.0},
     {0.0, 0.0},
     {1.0, 1.0 + 1e-11},
     -1.0,
     1e6 * (1.0 + 1e-11) - 1e6,
     true},
    // min -x0 with 1e-5 x0 <= 0 is bounded: the same miss of 1e-5 is the
    // whole of that row's terms.
    {"RayMissesARowOfItsOwnSize",
     {{ZLM_BK_FR, -kInf, kInf}},
     {-1.0},
     {{ZLM_BK_UP, -kInf, 0.0}},
     {{1e-5}},
     ZLM_SOL_STA_DUAL_INFEAS_CER,
     {},
     {},
     {0.0},
     {0.0},
     {1.0},
     -1.0,
     1e-5,
     false},
    // min -x0 with -x0 + 1e12 x1 - 1e12 x2 >= 0, x1 = x2 and x0 >= 0 is
    // bounded: (1, 1, 1) misses the first row by 1, 5e-13 of its terms,
    // but only moving x0 back by 1 mends it, and that takes the objective.
    {"RayWhoseRowTakesItsObjective",
     {{ZLM_BK_LO, 0.0, kInf}, {ZLM_BK_FR, -kInf, kInf}, {ZLM_BK_FR, -kInf, kInf}},
     {-1.0, 0.0, 0.0},
     {{ZLM_BK_LO, 0.0, kInf}, {ZLM_BK_FX, 0.0, 0.0}},
     {{-1.0, 1e12, -1e12}, {0.0, 1.0, -1.0}},
     ZLM_SOL_STA_DUAL_INFEAS_CER,
     {},
     {},
     {0.0, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {1.0, 1.0, 1.0},
     -1.0,
     1.0,
     false},
    // min 1e7 x0 + x2 with x0 >= |x1| and x2 >= 0 is bounded: the ray
    // (-1e-12, 0, 0) misses the cone by 1e-12, 1e-7 of its objective
    // -1e-5, but that miss on the costly head is the whole descent.
    {"RayLeavesACostlyCone",
     {{ZLM_BK_FR, -kInf, kInf}, {ZLM_BK_FR, -kInf, kInf}, {ZLM_BK_LO, 0.0, kInf}},
     {1e7, 0.0, 1.0},
     {},
     {},
     ZLM_SOL_STA_DUAL_INFEAS_CER,
     {},
     {},
     {0.0, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {-1e-12, 0.0, 0.0},
     1e7 * -1e-12,
     1e-12,
     false,
     {{0, 1}}},
    // The same with (x0, x1, x2) in the primal exponential cone, x0 >= x1
    // exp(x2 / x1) with x0, x1 >= 0: min 1e7 x0 + x1 is bounded at 0.
    {"RayLeavesACostlyExponentialCone",
     {{ZLM_BK_FR, -kInf, kInf}, {ZLM_BK_FR, -kInf, kInf}, {ZLM_BK_FR, -kInf, kInf}},
     {1e7, 1.0, 0.0},
     {},
     {},
     ZLM_SOL_STA_DUAL_INFEAS_CER,
     {},
     {},
     {0.0, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {-1e-12, 0.0, 0.0},
     1e7 * -1e-12,
     1e-12,
     false,
     {{0, 1, 2}},
     ZLM_CT_PEXP},
    // min -x1 with x0 >= |x1| and x0 - x1 = 0 improves along (1, 1); the
    // ray (1, 1 + 1e-15) misses the cone and the row by 1e-15, which costs
    // nothing beside its objective.
    {"RayAtItsConesBoundary",
     {{ZLM_BK_FR, -kInf, kInf}, {ZLM_BK_FR, -kInf, kInf}},
     {0.0, -1.0},
     {{ZLM_BK_FX, 0.0, 0.0}},
     {{1.0, -1.0}},
     ZLM_SOL_STA_DUAL_INFEAS_CER,
     {},
     {},
     {0.0, 0.0},
     {0.0, 0.0},
     {1.0, 1.0 + 1e-15},
     -(1.0 + 1e-15),
     1.1e-15,
     true,
     {{0, 1}}},
};

class CoCertificateFloor : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CoCertificateFloor, JudgedByTheDataItsEntriesMeet)
{
  const Case &c = GetParam();
  const auto n = static_cast<int32_t>(c.cols.size()), m = static_cast<int32_t>(c.rows.size());
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putvarbound(task, j, c.cols[j].bk, c.cols[j].lo, c.cols[j].up), 0);
    ASSERT_EQ(ZLM_putcj(task, j, c.c[j]), 0);
  }
  for (int32_t i = 0; i < m; ++i) {
    ASSERT_EQ(ZLM_putconbound(task, i, c.rows[i].bk, c.rows[i].lo, c.rows[i].up), 0);
    for (int32_t j = 0; j < n; ++j)
      if (c.a[i][j] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, c.a[i][j]), 0);
  }
  for (const std::vector<int32_t> &k : c.cones)
    ASSERT_EQ(ZLM_appendcone(task, c.conetype, 0.0, static_cast<int32_t>(k.size()), k.data()), 0);
  const bool primalcer = c.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER;
  std::vector<int32_t> skc(m, ZLM_SK_BAS), skx(n, ZLM_SK_BAS);
  std::vector<double> y(m), xc(m, 0.0), xx = primalcer ? std::vector<double>(n, 0.0) : c.xx;
  std::vector<double> slc = primalcer ? c.slc : std::vector<double>(m, 0.0);
  std::vector<double> suc = primalcer ? c.suc : std::vector<double>(m, 0.0);
  for (int32_t i = 0; i < m; ++i) y[i] = slc[i] - suc[i];
  const std::vector<double> snx(n, 0.0);
  ASSERT_EQ(
      ZLM_putsolution(task, ZLM_SOL_ITR, skc.data(), skx.data(), nullptr, xc.data(), xx.data(),
                      y.data(), slc.data(), suc.data(), c.slx.data(), c.sux.data(), snx.data()),
      0);
  zolmasol_setprosta(task, ZLM_SOL_ITR,
                     primalcer ? ZLM_PRO_STA_PRIM_INFEAS : ZLM_PRO_STA_DUAL_INFEAS);
  zolmasol_setsolsta(task, ZLM_SOL_ITR, c.solsta);
  double pobj = 0.0, dobj = 0.0, viol[9] = {};
  ASSERT_EQ(ZLM_getsolutioninfo(task, ZLM_SOL_ITR, &pobj, &viol[0], &viol[1], &viol[2], &viol[3],
                                &viol[4], &dobj, &viol[5], &viol[6], &viol[7], &viol[8]),
            0);
  EXPECT_EQ(primalcer ? dobj : pobj, c.objective);
  EXPECT_NEAR(*std::max_element(std::begin(viol), std::end(viol)), c.residual, 1e-9);
  EXPECT_EQ(zolmaco_certholds(task, 1e-8), c.holds);
}

INSTANTIATE_TEST_SUITE_P(Vectors, CoCertificateFloor, ::testing::ValuesIn(kCases));

// min <C, X> over a 2 x 2 semidefinite X with a diagonal C and no rows,
// and a ray X of dual infeasibility to store (packed lower triangle): a ray
// that leaves the semidefinite cone is charged what moving X back costs,
// its miss times the identity's cost, however small the miss beside its
// objective.
struct SdpRayCase {
  const char *name;
  double c11, c22;
  std::vector<double> barx;
  bool holds;
};

std::ostream &operator<<(std::ostream &os, const SdpRayCase &c) { return os << c.name; }

const SdpRayCase kSdpRayCases[] = {
    // min 1e7 X11 + X22 is bounded (at 0): the ray diag(-1e-12, 0) misses
    // the cone by 1e-12, 1e-7 of its objective -1e-5, and that miss on the
    // costly entry is the whole descent.
    {"RayLeavesTheConeOnACostlyEntry", 1e7, 1.0, {-1e-12, 0.0, 0.0}, false},
    // min -X11 + X22 improves along diag(1, 0); the miss of 1e-15 on X22
    // costs nothing beside the objective -1.
    {"RayAtTheConesBoundary", -1.0, 1.0, {1.0, 0.0, -1e-15}, true},
};

class CoCertificateSdpRay : public EnvTaskTest, public ::testing::WithParamInterface<SdpRayCase> {};

TEST_P(CoCertificateSdpRay, ChargedForLeavingTheCone)
{
  const SdpRayCase &c = GetParam();
  const int32_t dim = 2;
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  const int32_t sub[] = {0, 1};
  const double cval[] = {c.c11, c.c22};
  int64_t cidx = 0;
  ASSERT_EQ(ZLM_appendsparsesymmat(task, 2, 2, sub, sub, cval, &cidx), 0);
  const double one = 1.0;
  ASSERT_EQ(ZLM_putbarcj(task, 0, 1, &cidx, &one), 0);
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITR, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(ZLM_putbarxj(task, ZLM_SOL_ITR, 0, c.barx.data()), 0);
  zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_DUAL_INFEAS);
  zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_DUAL_INFEAS_CER);
  EXPECT_EQ(zolmaco_certholds(task, 1e-8), c.holds);
}

INSTANTIATE_TEST_SUITE_P(Rays, CoCertificateSdpRay, ::testing::ValuesIn(kSdpRayCases));

// Certificates of ill-posedness on x >= 0 in two columns. The primal kind:
// the duals y = -1 of the row x0 + x1 = b and 1 of both bounds meet their
// residuals exactly, and b'y = -b: with b = 0 the only point is 0 (ill-posed),
// with b = -1 there is none (infeasible, so ill-posed as well), with b = 1
// the point (0.5, 0.5) is strictly feasible. The dual kind: the direction
// (1, 1) of the row x0 - x1 = 0 with costs c has c'd = c0 + c1: 0 leaves
// the duals without a strictly feasible point (ill-posed), -1 without any
// (unbounded), while with costs (1, 1) y = 0 is strictly feasible.
TEST(CoIllPosedCertificate, ItsObjectiveIsNotOnTheSideOfAPoint)
{
  const struct {
    bool primalkind;
    double b, c0, c1;
    bool holds;
  } cases[] = {
      {true, 0.0, 0.0, 0.0, true},  {true, -1.0, 0.0, 0.0, true},  {true, 1.0, 0.0, 0.0, false},
      {false, 0.0, 0.0, 0.0, true}, {false, 0.0, -1.0, 0.0, true}, {false, 0.0, 1.0, 1.0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.primalkind ? "primal" : "dual") + " kind, b " + std::to_string(c.b) +
                 " c " + std::to_string(c.c0) + " " + std::to_string(c.c1));
    EnvTask e;
    ZLMtask_t task = e.task;
    ASSERT_EQ(ZLM_appendvars(task, 2), 0);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    for (int32_t j = 0; j < 2; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_LO, 0.0, kInf), 0);
    ASSERT_EQ(ZLM_putcj(task, 0, c.c0), 0);
    ASSERT_EQ(ZLM_putcj(task, 1, c.c1), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 1, c.primalkind ? 1.0 : -1.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, c.b, c.b), 0);
    int32_t skc[1] = {ZLM_SK_BAS}, skx[2] = {ZLM_SK_BAS, ZLM_SK_BAS};
    double xc[1] = {0.0}, y[1] = {c.primalkind ? -1.0 : 0.0}, slc[1] = {0.0};
    double suc[1] = {c.primalkind ? 1.0 : 0.0}, snx[2] = {0.0, 0.0};
    double xx[2] = {c.primalkind ? 0.0 : 1.0, c.primalkind ? 0.0 : 1.0};
    double slx[2] = {c.primalkind ? 1.0 : 0.0, c.primalkind ? 1.0 : 0.0}, sux[2] = {0.0, 0.0};
    ASSERT_EQ(
        ZLM_putsolution(task, ZLM_SOL_ITR, skc, skx, nullptr, xc, xx, y, slc, suc, slx, sux, snx),
        0);
    zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_ILL_POSED);
    zolmasol_setsolsta(
        task, ZLM_SOL_ITR,
        c.primalkind ? ZLM_SOL_STA_PRIM_ILLPOSED_CER : ZLM_SOL_STA_DUAL_ILLPOSED_CER);
    EXPECT_EQ(zolmaco_illposedholds(task, 1e-8), c.holds);
  }
}

}  // namespace
