// The LO dualizer on small problems with known duals: the numbering of the
// multipliers, their objective coefficients and bounds, the rows served
// piecewise, fixed variables folded into the constant, and the way back
// from a dual solution to the primal one with its statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/checker.h"
#include "cpub/sysenv.h"
#include "lo/dualizelo.h"
#include "prslv/lo.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// min c'x, blc <= A x <= buc, blx <= x <= bux, A by columns.
struct Lp {
  std::vector<double> c, blc, buc, blx, bux;
  std::vector<int32_t> colnz, sub;
  std::vector<int64_t> colptr;
  std::vector<double> val;
  double cfix = 0.0;
  dualizelo_problem view() const
  {
    dualizelo_problem p;
    p.numvar = static_cast<int32_t>(c.size());
    p.numcon = static_cast<int32_t>(blc.size());
    p.c = c.data();
    p.cfix = cfix;
    p.acolnz = colnz.data();
    p.acolptr = colptr.data();
    p.acolsub = sub.data();
    p.acolval = val.data();
    p.blc = blc.data();
    p.buc = buc.data();
    p.blx = blx.data();
    p.bux = bux.data();
    return p;
  }
};

// Rows: r0 equality 3, r1 ranged [1, 4], r2 free. Columns: x0 boxed [0, 2]
// in r0, r1; x1 free in r1, r2; x2 fixed at 5 in r0, r1.
Lp sample()
{
  Lp lp;
  lp.c = {1.0, -2.0, 0.5};
  lp.blc = {3.0, 1.0, -kInf};
  lp.buc = {3.0, 4.0, kInf};
  lp.blx = {0.0, -kInf, 5.0};
  lp.bux = {2.0, kInf, 5.0};
  lp.colnz = {2, 2, 2};
  lp.colptr = {0, 2, 4};
  lp.sub = {0, 1, 1, 2, 0, 1};
  lp.val = {1.0, 2.0, -1.0, 7.0, 1.0, 3.0};
  lp.cfix = 10.0;
  return lp;
}

class Dualizer : public ::testing::Test {
protected:
  sysenvt *sys = nullptr;
  dualizelo *d = nullptr;
  Lp lp = sample();
  dualizelo_problem view = lp.view();
  void SetUp() override
  {
    d = dualizelo_create(sys, nullptr, &view);
    ASSERT_NE(d, nullptr);
  }
  void TearDown() override
  {
    dualizelo_free(&d);
    EXPECT_EQ(d, nullptr);
  }
};

TEST_F(Dualizer, MultipliersAreNumberedWithTheirCostsAndSigns)
{
  // r0: one free multiplier (0); r1: lower (1) and upper (2); r2 none;
  // x0: lower (3) and upper (4); x1 none; x2 fixed, eliminated.
  ASSERT_EQ(dualizelo_getnvardual(d), 5);
  ASSERT_EQ(dualizelo_getncondual(d), 2);
  std::vector<double> c(5), bl(5), bu(5);
  ASSERT_EQ(dualizelo_getcslice(d, 0, 5, c.data()), 0);
  ASSERT_EQ(dualizelo_getvarboundslice(d, 0, 5, bl.data(), bu.data()), 0);
  // fixact = A x2 = (5, 15, 0).
  const std::vector<double> wantc = {3.0 - 5.0, 1.0 - 15.0, 4.0 - 15.0, 0.0, 2.0};
  const std::vector<double> wantbl = {-kInf, 0.0, -kInf, 0.0, -kInf};
  const std::vector<double> wantbu = {kInf, kInf, 0.0, kInf, 0.0};
  EXPECT_EQ(c, wantc);
  EXPECT_EQ(bl, wantbl);
  EXPECT_EQ(bu, wantbu);
  double cfix = 0.0;
  ASSERT_EQ(dualizelo_getcfix(d, &cfix), 0);
  EXPECT_DOUBLE_EQ(cfix, 10.0 + 0.5 * 5.0);
}

TEST_F(Dualizer, RowsListColumnEntriesThenBoundMultipliers)
{
  int64_t nz = 0;
  ASSERT_EQ(dualizelo_getnumanz(d, &nz), 0);
  EXPECT_EQ(nz, 5 + 2);
  int32_t sub[8], cnt = 0;
  double val[8], bl = 0, bu = 0;
  ASSERT_EQ(dualizelo_getrow(d, 0, &bl, &cnt, sub, val, &bu), 0);
  // x0: r0 (equality multiplier 0), r1 (1 then 2), its bounds (3, 4).
  ASSERT_EQ(cnt, 5);
  EXPECT_EQ(std::vector<int32_t>(sub, sub + cnt), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(std::vector<double>(val, val + cnt), (std::vector<double>{1, 2, 2, 1, 1}));
  EXPECT_EQ(bl, 1.0);
  EXPECT_EQ(bu, 1.0);
  // x1 (free): r1 only, the free row r2 has no multiplier.
  ASSERT_EQ(dualizelo_getrow(d, 1, &bl, &cnt, sub, val, &bu), 0);
  ASSERT_EQ(cnt, 2);
  EXPECT_EQ(std::vector<int32_t>(sub, sub + cnt), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(bl, -2.0);
}

TEST_F(Dualizer, DualSolutionMapsBackToPrimalValuesAndStatuses)
{
  // A dual point: multiplier of r1's lower bound positive (r1 at its lower
  // bound), x0's lower-bound multiplier at zero, its upper one negative.
  std::vector<int32_t> varsta = {LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_PRIMAL_INTERIOR,
                                 LO_ACT_STA_ON_UP, LO_ACT_STA_ON_LOW, LO_ACT_STA_PRIMAL_INTERIOR};
  std::vector<double> v = {0.5, 1.5, 0.0, 0.0, -3.0};
  std::vector<int32_t> consta = {LO_ACT_STA_FIXED, LO_ACT_STA_FIXED};
  std::vector<double> lower = {2.0, 0.0}, upper = {0.0, 1.0};
  dualizelo_sol in;
  in.is_basic = 0;
  in.solsta = LO_SOL_STA_OPTIMAL;
  in.con_act_status = consta.data();
  in.var_act_status = varsta.data();
  in.xx = v.data();
  in.slc = lower.data();
  in.suc = upper.data();
  dualizelo_sol out;
  EXPECT_EQ(dualizelo_getprimalsol(d, &out), 3);
  ASSERT_EQ(dualizelo_soltoprimal(d, &in), 0);
  std::vector<int32_t> skc(3), skx(3);
  std::vector<double> xx(3), slc(3), suc(3), slx(3), sux(3);
  out.con_act_status = skc.data();
  out.var_act_status = skx.data();
  out.xx = xx.data();
  out.slc = slc.data();
  out.suc = suc.data();
  out.slx = slx.data();
  out.sux = sux.data();
  ASSERT_EQ(dualizelo_getprimalsol(d, &out), 0);
  EXPECT_EQ(out.solsta, LO_SOL_STA_OPTIMAL);
  EXPECT_EQ(xx, (std::vector<double>{2.0, -1.0, 5.0}));
  EXPECT_EQ(skc[1], LO_ACT_STA_ON_LOW);
  EXPECT_EQ(skc[2], LO_ACT_STA_PRIMAL_INTERIOR);
  EXPECT_EQ(skx[0], LO_ACT_STA_ON_UP);
  EXPECT_EQ(skx[2], LO_ACT_STA_FIXED);
  EXPECT_DOUBLE_EQ(slc[0], 0.5);
  EXPECT_DOUBLE_EQ(slc[1], 1.5);
  EXPECT_DOUBLE_EQ(sux[0], 3.0);
  // The fixed column's reduced cost: c − Aᵀy with y = slc − suc.
  const double z = 0.5 - (1.0 * 0.5 + 3.0 * 1.5);
  EXPECT_DOUBLE_EQ(slx[2] - sux[2], z);
}

TEST(DualizerStatus, CertificatesSwapAndDropTheConstants)
{
  Lp lp = sample();
  const dualizelo_problem view = lp.view();
  dualizelo *d = dualizelo_create(nullptr, nullptr, &view);
  ASSERT_NE(d, nullptr);
  std::vector<int32_t> varsta(5, LO_ACT_STA_PRIMAL_INTERIOR), consta(2, LO_ACT_STA_FIXED);
  std::vector<double> v(5, 0.0), lower(2, 0.0), upper(2, 0.0);
  dualizelo_sol in;
  in.con_act_status = consta.data();
  in.var_act_status = varsta.data();
  in.xx = v.data();
  in.slc = lower.data();
  in.suc = upper.data();
  const int32_t pairs[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}, {4, 5}, {5, 4}};
  for (const auto &pr : pairs) {
    in.solsta = pr[0];
    ASSERT_EQ(dualizelo_soltoprimal(d, &in), 0);
    std::vector<int32_t> skc(3), skx(3);
    std::vector<double> xx(3), slc(3), suc(3), slx(3), sux(3);
    dualizelo_sol out{0,          -1,         skc.data(), skx.data(), xx.data(),
                      slc.data(), suc.data(), slx.data(), sux.data()};
    ASSERT_EQ(dualizelo_getprimalsol(d, &out), 0);
    EXPECT_EQ(out.solsta, pr[1]);
    // A certificate carries no fixed values.
    EXPECT_EQ(xx[2], pr[0] >= 4 ? 0.0 : 5.0);
  }
  dualizelo_free(&d);
}

TEST(DualizerEdge, AllFixedVariablesLeaveOnlyConstraintMultipliers)
{
  Lp lp;
  lp.c = {2.0};
  lp.blc = {1.0};
  lp.buc = {kInf};
  lp.blx = {3.0};
  lp.bux = {3.0};
  lp.colnz = {1};
  lp.colptr = {0};
  lp.sub = {0};
  lp.val = {4.0};
  const dualizelo_problem view = lp.view();
  dualizelo *d = dualizelo_create(nullptr, nullptr, &view);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(dualizelo_getncondual(d), 0);
  EXPECT_EQ(dualizelo_getnvardual(d), 1);
  double c = 0.0, cfix = 0.0;
  ASSERT_EQ(dualizelo_getcslice(d, 0, 1, &c), 0);
  ASSERT_EQ(dualizelo_getcfix(d, &cfix), 0);
  EXPECT_EQ(c, 1.0 - 12.0);
  EXPECT_EQ(cfix, 6.0);
  dualizelo_free(&d);
  dualizelo_free(&d);
}

}  // namespace

namespace {

// Statuses of the primal variables from those of their bound multipliers
// and dual constraint, one bound kind at a time: x0 in [0, ∞) (multiplier
// 0), x1 in (−∞, 5] (multiplier 1), x2 in [1, 3] (2, 3), x3 in [0, 2]
// (4, 5), over one free row that has no multiplier.
TEST(DualizerStatus, VariableStatusesFollowTheirMultipliers)
{
  Lp lp;
  lp.c = {1.0, 1.0, 1.0, 1.0};
  lp.blc = {-kInf};
  lp.buc = {kInf};
  lp.blx = {0.0, -kInf, 1.0, 0.0};
  lp.bux = {kInf, 5.0, 3.0, 2.0};
  lp.colnz = {1, 1, 1, 1};
  lp.colptr = {0, 1, 2, 3};
  lp.sub = {0, 0, 0, 0};
  lp.val = {1.0, 1.0, 1.0, 1.0};
  const dualizelo_problem view = lp.view();
  dualizelo *d = dualizelo_create(nullptr, nullptr, &view);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(dualizelo_getnvardual(d), 6);
  ASSERT_EQ(dualizelo_getncondual(d), 4);
  enum : int32_t {
    U = LO_ACT_STA_UNKNOWN,
    B = LO_ACT_STA_BASIC,
    L = LO_ACT_STA_ON_LOW,
    H = LO_ACT_STA_ON_UP,
    F = LO_ACT_STA_FIXED,
    P = LO_ACT_STA_PRIMAL_INTERIOR,
    D = LO_ACT_STA_DUAL_INTERIOR,
  };
  const struct {
    int32_t var, slo, sup, rs, basic, expected;
  } cases[] = {
      // lower bound only
      {0, U, 0, F, 1, U},
      {0, P, 0, F, 0, L},
      {0, L, 0, B, 1, L},  // nonbasic at the 0 of its multiplier: its bound
      {0, L, 0, B, 0, P},
      {0, L, 0, F, 1, B},
      // upper bound only
      {1, 0, U, F, 0, U},
      {1, 0, L, F, 0, U},
      {1, 0, B, F, 1, H},
      {1, 0, H, B, 1, P},
      {1, 0, H, F, 1, B},
      {1, 0, D, F, 1, P},
      // both bounds, neither at zero
      {2, B, H, F, 1, L},
      {2, L, P, F, 0, H},
      {2, L, H, F, 1, B},
      {2, L, H, B, 1, P},
      {2, B, B, F, 1, P},
      {2, U, U, F, 1, P},
      // both bounds, the lower one at zero
      {3, B, B, F, 1, L},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "x" << c.var << " " << c.slo << "/" << c.sup << " row "
                                    << c.rs << " basic " << c.basic);
    std::vector<int32_t> varsta(6, LO_ACT_STA_ON_LOW), consta(4, LO_ACT_STA_FIXED);
    varsta[1] = varsta[3] = varsta[5] = LO_ACT_STA_ON_UP;
    const int32_t lo[] = {0, -1, 2, 4}, up[] = {-1, 1, 3, 5};
    if (lo[c.var] >= 0) varsta[lo[c.var]] = c.slo;
    if (up[c.var] >= 0) varsta[up[c.var]] = c.sup;
    consta[c.var] = c.rs;
    std::vector<double> v(6, 0.0), lower(4, 0.0), upper(4, 0.0);
    dualizelo_sol in;
    in.is_basic = c.basic;
    in.solsta = 1;
    in.con_act_status = consta.data();
    in.var_act_status = varsta.data();
    in.xx = v.data();
    in.slc = lower.data();
    in.suc = upper.data();
    ASSERT_EQ(dualizelo_soltoprimal(d, &in), 0);
    std::vector<int32_t> skc(1), skx(4);
    std::vector<double> xx(4), slc(1), suc(1), slx(4), sux(4);
    dualizelo_sol out{0,          -1,         skc.data(), skx.data(), xx.data(),
                      slc.data(), suc.data(), slx.data(), sux.data()};
    ASSERT_EQ(dualizelo_getprimalsol(d, &out), 0);
    EXPECT_EQ(skx[c.var], c.expected);
  }
  dualizelo_free(&d);
}

// A dual solution whose statuses no multiplier of its sign can have (fixed,
// a code outside the enumeration, a lower multiplier on its infinite side)
// is broken: mapping it back stops with the dump of what is wrong. Rows r0
// ≥ 1, r1 ≤ 2, r2 in [0, 4]; x0 ≥ 0 and x1 ≤ 3 in every row. Multipliers:
// r0 lower 0, r1 upper 1, r2 lower 2 and upper 3, x0 lower 4, x1 upper 5.
// An upper multiplier said to be on its lower side is read as not known.
TEST(DualizerStatusDeath, ImpossibleMultiplierStatusesStop)
{
  Lp lp;
  lp.c = {1.0, -1.0};
  lp.blc = {1.0, -kInf, 0.0};
  lp.buc = {kInf, 2.0, 4.0};
  lp.blx = {0.0, -kInf};
  lp.bux = {kInf, 3.0};
  lp.colnz = {3, 3};
  lp.colptr = {0, 3};
  lp.sub = {0, 1, 2, 0, 1, 2};
  lp.val = {1.0, 1.0, 1.0, 1.0, -1.0, 2.0};
  const dualizelo_problem view = lp.view();
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  sysenv_setprintfunc(sys, 0, nullptr, [](void *, const char *text) { std::fputs(text, stderr); });
  sysenv_putfatalfunc(sys, nullptr, [](void *, const char *, int, const char *message, int) {
    std::fputs(message, stderr);
    return 0;
  });
  dualizelo *d = dualizelo_create(sys, nullptr, &view);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(dualizelo_getnvardual(d), 6);
  ASSERT_EQ(dualizelo_getncondual(d), 2);
  const int32_t L = LO_ACT_STA_ON_LOW, H = LO_ACT_STA_ON_UP, F = LO_ACT_STA_FIXED;
  const struct {
    int32_t k, status;
    const char *dump;
  } cases[] = {
      {0, F, "var_act_status\\[dual_lo_j\\]: 4"},
      {0, H, "var_act_status\\[dual_lo_j\\]: 3"},
      {1, F, "dual_var_lo: -inf dual_var_up: 0.0+e\\+00.*var_act_status\\[1\\]: 4"},
      {1, 9, "var_act_status\\[1\\]: 9"},
      {2, H, "con_lo\\[i\\]: 0.0+e\\+00 con_up\\[i\\]: 4.0+e\\+00.*is_basic: 1.*2 3.*3 3"},
      {3, F, "2 3.*2 4.*var_act_status\\[2\\]: 2"},
      {4, H, "var_act_status\\[4\\]: 3"},
      {5, F, "dual_j: 5 sol_to_dual->var_act_status\\[dual_j\\]: 4"},
      {5, -1, "dual_j: 5 sol_to_dual->var_act_status\\[dual_j\\]: -1"},
  };
  std::vector<int32_t> consta(2, LO_ACT_STA_FIXED);
  std::vector<double> v(6, 0.0), lower(2, 0.0), upper(2, 0.0);
  auto run = [&](std::vector<int32_t> varsta) {
    dualizelo_sol in{1, 1, consta.data(), varsta.data(), v.data(), lower.data(), upper.data()};
    return dualizelo_soltoprimal(d, &in);
  };
  const std::vector<int32_t> fine{L, H, L, H, L, H};
  ASSERT_EQ(run(fine), 0);
  for (const auto &c : cases) {
    std::vector<int32_t> varsta = fine;
    varsta[c.k] = c.status;
    EXPECT_DEATH(run(varsta), c.dump) << c.k << " " << c.status;
  }
  // r1's multiplier on its lower (infinite) side: r1 not known.
  std::vector<int32_t> varsta = fine;
  varsta[1] = L;
  ASSERT_EQ(run(varsta), 0);
  std::vector<int32_t> skc(3), skx(2);
  std::vector<double> xx(2), slc(3), suc(3), slx(2), sux(2);
  dualizelo_sol out{0,          -1,         skc.data(), skx.data(), xx.data(),
                    slc.data(), suc.data(), slx.data(), sux.data()};
  ASSERT_EQ(dualizelo_getprimalsol(d, &out), 0);
  EXPECT_EQ(skc[1], LO_ACT_STA_UNKNOWN);
  EXPECT_EQ(skc[0], LO_ACT_STA_BASIC);
  dualizelo_free(&d);
  sysenv_destroy(&sys);
}

}  // namespace

namespace {

// A basis of the dual mapped back must be a basis of the primal: the
// primal here is as the LO driver hands it over (equality rows A x = b).
// The dual's statuses give one per dual variable (y per row, then the
// bound multipliers) and one per dual constraint (its logical).
struct Mapped {
  int32_t solsta = -1;
  std::vector<int32_t> skc, skx;
  zolmatest::Solution sol;
};

zolmatest::Problem asproblem(const Lp &lp)
{
  zolmatest::Problem p;
  p.numcon = static_cast<int32_t>(lp.blc.size());
  p.numvar = static_cast<int32_t>(lp.c.size());
  p.c = lp.c;
  p.cfix = lp.cfix;
  p.blc = lp.blc;
  p.buc = lp.buc;
  p.blx = lp.blx;
  p.bux = lp.bux;
  auto key = [](double l, double u) {
    if (l == u) return ZLM_BK_FX;
    if (l > -kInf && u < kInf) return ZLM_BK_RA;
    if (l > -kInf) return ZLM_BK_LO;
    return u < kInf ? ZLM_BK_UP : ZLM_BK_FR;
  };
  for (int32_t i = 0; i < p.numcon; ++i) p.bkc.push_back(key(lp.blc[i], lp.buc[i]));
  for (int32_t j = 0; j < p.numvar; ++j) {
    p.bkx.push_back(key(lp.blx[j], lp.bux[j]));
    for (int32_t k = 0; k < lp.colnz[j]; ++k) {
      p.asubi.push_back(lp.sub[lp.colptr[j] + k]);
      p.asubj.push_back(j);
      p.aval.push_back(lp.val[lp.colptr[j] + k]);
    }
  }
  return p;
}

int32_t statuskey(int32_t s)
{
  switch (s) {
  case LO_ACT_STA_BASIC: return ZLM_SK_BAS;
  case LO_ACT_STA_ON_LOW: return ZLM_SK_LOW;
  case LO_ACT_STA_ON_UP: return ZLM_SK_UPR;
  case LO_ACT_STA_FIXED: return ZLM_SK_FIX;
  case LO_ACT_STA_PRIMAL_INTERIOR: return ZLM_SK_SUPBAS;
  default: return ZLM_SK_UNK;
  }
}

Mapped mapback(const Lp &lp, int32_t solsta, std::vector<int32_t> varsta,
               std::vector<int32_t> consta, std::vector<double> v, std::vector<double> x)
{
  Mapped out;
  const dualizelo_problem view = lp.view();
  dualizelo *d = dualizelo_create(nullptr, nullptr, &view);
  EXPECT_NE(d, nullptr);
  if (!d) return out;
  EXPECT_EQ(dualizelo_getnvardual(d), static_cast<int32_t>(varsta.size()));
  EXPECT_EQ(dualizelo_getncondual(d), static_cast<int32_t>(consta.size()));
  std::vector<double> lower(x.size()), upper(x.size());
  for (size_t r = 0; r < x.size(); ++r) {
    lower[r] = std::max(x[r], 0.0);
    upper[r] = std::max(-x[r], 0.0);
  }
  dualizelo_sol in{1, solsta, consta.data(), varsta.data(), v.data(), lower.data(), upper.data()};
  EXPECT_EQ(dualizelo_soltoprimal(d, &in), 0);
  const size_t m = lp.blc.size(), n = lp.c.size();
  std::vector<int32_t> skc(m), skx(n);
  std::vector<double> slc(m), suc(m);
  zolmatest::Solution &s = out.sol;
  s.xx.resize(n);
  s.slx.resize(n);
  s.sux.resize(n);
  s.snx.assign(n, 0.0);
  dualizelo_sol primal{0,          -1,         skc.data(),   skx.data(),  s.xx.data(),
                       slc.data(), suc.data(), s.slx.data(), s.sux.data()};
  EXPECT_EQ(dualizelo_getprimalsol(d, &primal), 0);
  dualizelo_free(&d);
  out.solsta = primal.solsta;
  for (int32_t t : skc) out.skc.push_back(statuskey(t));
  for (int32_t t : skx) out.skx.push_back(statuskey(t));
  s.xc.assign(m, 0.0);
  for (size_t j = 0; j < n; ++j)
    for (int32_t k = 0; k < lp.colnz[j]; ++k)
      s.xc[lp.sub[lp.colptr[j] + k]] += lp.val[lp.colptr[j] + k] * s.xx[j];
  s.y.resize(m);
  for (size_t i = 0; i < m; ++i) s.y[i] = slc[i] - suc[i];
  s.slc = slc;
  s.suc = suc;
  return out;
}

// Rows x0 + 2x1 + x3 = 4 and x1 + x2 − x3 = 3; x0, x1, x2 ≥ 0, x3 ≤ 0.
// Dual variables: y0, y1, then the multipliers of x0, x1, x2 (lower) and
// x3 (upper); dual constraints one per column.
Lp standard(std::vector<double> c)
{
  Lp lp;
  lp.c = std::move(c);
  lp.blc = lp.buc = {4.0, 3.0};
  lp.blx = {0.0, 0.0, 0.0, -kInf};
  lp.bux = {kInf, kInf, kInf, 0.0};
  lp.colnz = {1, 2, 1, 2};
  lp.colptr = {0, 1, 3, 4};
  lp.sub = {0, 0, 1, 1, 0, 1};
  lp.val = {1.0, 2.0, 1.0, 1.0, 1.0, -1.0};
  return lp;
}

enum : int32_t {
  B = LO_ACT_STA_BASIC,
  L = LO_ACT_STA_ON_LOW,
  H = LO_ACT_STA_ON_UP,
  F = LO_ACT_STA_FIXED,
  P = LO_ACT_STA_PRIMAL_INTERIOR,
};

TEST(DualizerBasis, AllLogicalBasisOfTheDualIsTheAllLogicalBasisOfThePrimal)
{
  // Every dual constraint's logical basic, the free y nonbasic at 0, the
  // bound multipliers at their 0 bound: the primal's row logicals are its
  // basis and every column sits on its bound at 0.
  const Lp lp = standard({1.0, 1.0, 1.0, -1.0});
  const Mapped got = mapback(lp, LO_SOL_STA_UNKNOWN, {P, P, L, L, L, H}, {B, B, B, B},
                             std::vector<double>(6, 0.0), std::vector<double>(4, 0.0));
  EXPECT_EQ(got.solsta, LO_SOL_STA_UNKNOWN);
  EXPECT_EQ(got.skc, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_BAS}));
  EXPECT_EQ(got.skx, (std::vector<int32_t>{ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_UPR}));
  EXPECT_EQ(zolmatest::check_basis(asproblem(lp), got.skc, got.skx, got.sol, 1e-9), "");
}

TEST(DualizerBasis, DegenerateOptimalDualBasisWithBasicLogicalsMapsToAnOptimalBasis)
{
  // c = (1, 3, 1, −1): y = (1, 1) makes x1's reduced cost 0, and the dual's
  // optimal basis {y0, y1, logical of x1's constraint, x3's multiplier}
  // keeps x1's multiplier nonbasic. The primal basis is {x0, x2} with x1 on
  // its lower bound and x3 on its upper one: x = (4, 0, 3, 0).
  const Lp lp = standard({1.0, 3.0, 1.0, -1.0});
  const Mapped got = mapback(lp, LO_SOL_STA_OPTIMAL, {B, B, L, L, L, B}, {F, B, F, F},
                             {1.0, 1.0, 0.0, 0.0, 0.0, -1.0}, {4.0, 0.0, 3.0, 0.0});
  EXPECT_EQ(got.solsta, LO_SOL_STA_OPTIMAL);
  EXPECT_EQ(got.skx, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_UPR}));
  const zolmatest::Problem p = asproblem(lp);
  EXPECT_EQ(zolmatest::check_basis(p, got.skc, got.skx, got.sol, 1e-9), "");
  const zolmatest::Check ck = zolmatest::check(p, got.sol, 1.0, 1e-9);
  EXPECT_LE(ck.pviol, 1e-12);
  EXPECT_LE(ck.dviol, 1e-12);
  EXPECT_NEAR(ck.pobj, ck.dobj, 1e-12);
}

TEST(DualizerBasis, CertificateOfTheDualMapsToARayWithABasis)
{
  // min −x0 with x0 − x1 = 0, x ≥ 0 is unbounded along (1, 1). The dual
  // (y0 + z0 = −1, −y0 + z1 = 0, z ≥ 0) is infeasible; its certificate's
  // basis holds y0 and the logical of x1's constraint, the row the
  // certificate (1, 1) was read from. The primal gets the ray with the
  // basis {x0} and x1 nonbasic on its bound.
  Lp lp;
  lp.c = {-1.0, 0.0};
  lp.blc = lp.buc = {0.0};
  lp.blx = {0.0, 0.0};
  lp.bux = {kInf, kInf};
  lp.colnz = {1, 1};
  lp.colptr = {0, 1};
  lp.sub = {0, 0};
  lp.val = {1.0, -1.0};
  const Mapped got =
      mapback(lp, LO_SOL_STA_PRIM_INFEAS_CER, {B, L, L}, {F, B}, {0.0, 0.0, 0.0}, {1.0, 1.0});
  EXPECT_EQ(got.solsta, LO_SOL_STA_DUAL_INFEAS_CER);
  EXPECT_EQ(got.skc, (std::vector<int32_t>{ZLM_SK_FIX}));
  EXPECT_EQ(got.skx, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_LOW}));
  const zolmatest::Problem p = asproblem(lp);
  // The basis judged at the origin of the recession cone (every bound 0).
  zolmatest::Solution origin = got.sol;
  origin.xx.assign(2, 0.0);
  origin.xc.assign(1, 0.0);
  EXPECT_EQ(zolmatest::check_basis(p, got.skc, got.skx, origin, 1e-9), "");
  const zolmatest::Check ck = zolmatest::check(p, got.sol, 0.0, 1e-9);
  EXPECT_LE(ck.pviol, 1e-12);
  EXPECT_LT(ck.pobj, 0.0);
}

}  // namespace
