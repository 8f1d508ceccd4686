// The pivot of the classic dual simplex: after an update of either phase,
// the duals, reduced costs, basic values, infeasibility list (and in the
// dual-infeasible phase the marks with their count and sum) are those of the
// new basis computed afresh; the leaving variable sits at a bound its key
// has; the basic-value update stores what the list needs.
#include "simplex/dsimplexupdate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "columns.h"
#include "lu/lu.h"
#include "rowproblem.h"
#include "simplex/bsimplex.h"
#include "simplex/simplexlist.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

using simplextest::Env;

// A sparse work vector with its storage.
struct Vec {
  std::vector<int32_t> list, marker;
  std::vector<double> value;
  int32_t count = 0;
  explicit Vec(int32_t d) : list(d + 1, 0), marker(d + 1, 0), value(d + 1, 0.0) {}
  dsimplexworkvect w() { return {list.data(), marker.data(), value.data(), &count}; }
  void set(const std::vector<double> &v)
  {
    count = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(v.size()); ++i)
      if (v[i] != 0.0) {
        value[i] = v[i];
        marker[i] = 1;
        list[count++] = i;
      }
  }
};

// An infeasibility list over m positions.
struct List {
  std::vector<int32_t> items, marks;
  std::vector<double> values;
  simplexlistt l{};
  explicit List(int32_t m) : items(m + 1, 0), marks(m + 1, 0), values(m + 1, 0.0)
  {
    simplex_list_init(m, 0, m, 0, items.data(), marks.data(), values.data(), &l);
  }
};

// A random problem with a factored heading, its nonbasic values at bounds,
// and the dense algebra to recompute everything a pivot should leave.
struct Fixture {
  Env env;
  int32_t m, n;
  std::vector<std::vector<std::pair<int32_t, double>>> cols;
  std::unique_ptr<Columns> a;
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, blx, bux, cc, c, wcc, wc;
  std::vector<int32_t> skc, skx, basis;
  std::vector<double> xc, xx, xb, y, slc, slx, roww, colw;
  lut *lu = nullptr;

  Fixture(int32_t m_, int32_t n_, uint32_t seed) : m(m_), n(n_), cols(n_)
  {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < m; ++i)
        if (std::fabs(u(gen)) < 0.6) cols[j].push_back({i, std::round(8.0 * u(gen)) / 4.0 + 0.1});
    a = std::make_unique<Columns>(env.sys, m, cols);
    const int32_t keys[] = {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_RA, ZLM_BK_FR, ZLM_BK_RA};
    auto fill = [&](int32_t len, std::vector<int32_t> *bk, std::vector<double> *bl,
                    std::vector<double> *bu, std::vector<double> *cost) {
      for (int32_t k = 0; k < len; ++k) {
        bk->push_back(keys[gen() % 5]);
        bl->push_back(std::round(4.0 * u(gen)) - 2.0);
        bu->push_back(bl->back() + 1.0 + std::round(3.0 * std::fabs(u(gen))));
        cost->push_back(std::round(8.0 * u(gen)) / 2.0);
      }
    };
    fill(m, &bkc, &blc, &buc, &cc);
    fill(n, &bkx, &blx, &bux, &c);
    wcc = cc;
    wc = c;
    skc.assign(m, ZLM_SK_BAS);
    skx.assign(n, ZLM_SK_LOW);
    xc.assign(m, 0.0);
    xx.assign(n, 0.0);
    for (int32_t i = 0; i < m; ++i) basis.push_back(i);
    roww.assign(m, 1.0);
    colw.assign(n, 1.0);
    EXPECT_EQ(ludat_create(env.sys, m, m, &lu), 0);
  }
  ~Fixture() { ludat_free(&lu); }
  Fixture(const Fixture &) = delete;
  Fixture &operator=(const Fixture &) = delete;

  int32_t &sk(int32_t k) { return k < m ? skc[k] : skx[k - m]; }
  double &val(int32_t k) { return k < m ? xc[k] : xx[k - m]; }
  double &rc(int32_t k) { return k < m ? slc[k] : slx[k - m]; }
  int32_t key(int32_t k) const { return k < m ? bkc[k] : bkx[k - m]; }
  double lo(int32_t k) const { return k < m ? blc[k] : blx[k - m]; }
  double up(int32_t k) const { return k < m ? buc[k] : bux[k - m]; }

  // Column of variable k, dense.
  std::vector<double> column(int32_t k) const
  {
    std::vector<double> v(m, 0.0);
    if (k < m) {
      v[k] = -1.0;
    } else {
      for (const auto &[i, x] : cols[k - m]) v[i] = x;
    }
    return v;
  }
  double dot(int32_t k, const std::vector<double> &r) const
  {
    const std::vector<double> v = column(k);
    double s = 0.0;
    for (int32_t i = 0; i < m; ++i) s += v[i] * r[i];
    return s;
  }

  bool factor()
  {
    return simplex_lufactor(env.sys, m, n, a->a, basis.data(), lu, 0, nullptr, 0, nullptr) == 0;
  }

  // Puts the structurals named into the heading at the first positions and
  // every other variable at a bound of its key; false when singular.
  bool start(const std::vector<int32_t> &inbasis)
  {
    for (int32_t i = 0; i < m; ++i) basis[i] = i;
    for (int32_t t = 0; t < static_cast<int32_t>(inbasis.size()); ++t) basis[t] = inbasis[t];
    std::vector<int32_t> isbasic(m + n, 0);
    for (int32_t k : basis) isbasic[k] = 1;
    for (int32_t k = 0; k < m + n; ++k) {
      if (isbasic[k]) {
        sk(k) = ZLM_SK_BAS;
        val(k) = 0.0;
        continue;
      }
      switch (key(k)) {
      case ZLM_BK_LO:
        sk(k) = ZLM_SK_LOW;
        val(k) = lo(k);
        break;
      case ZLM_BK_UP:
        sk(k) = ZLM_SK_UPR;
        val(k) = up(k);
        break;
      case ZLM_BK_FR:
        sk(k) = ZLM_SK_SUPBAS;
        val(k) = 0.0;
        break;
      default: sk(k) = (k % 2) ? ZLM_SK_UPR : ZLM_SK_LOW; val(k) = (k % 2) ? up(k) : lo(k);
      }
    }
    if (!factor()) return false;
    y = duals();
    slc.assign(m, 0.0);
    slx.assign(n, 0.0);
    for (int32_t k = 0; k < m + n; ++k) rc(k) = isbasic[k] ? 0.0 : cost(k) - dot(k, y);
    xb = basic_values();
    return true;
  }
  double cost(int32_t k) const { return k < m ? wcc[k] : wc[k - m]; }

  // B' y = c_B.
  std::vector<double> duals()
  {
    std::vector<double> cb(m), yy(m);
    for (int32_t i = 0; i < m; ++i) cb[i] = cost(basis[i]);
    lubslv_solvedense(lu, cb.data(), yy.data());
    return yy;
  }
  // B xB = rhs.
  std::vector<double> solve(std::vector<double> rhs)
  {
    std::vector<double> x(m);
    lufslv_solvedense(lu, rhs.data(), x.data());
    return x;
  }
  // B xB = -N xN.
  std::vector<double> basic_values()
  {
    std::vector<double> rhs(m, 0.0);
    for (int32_t k = 0; k < m + n; ++k) {
      if (sk(k) == ZLM_SK_BAS) continue;
      const std::vector<double> v = column(k);
      for (int32_t i = 0; i < m; ++i) rhs[i] -= v[i] * val(k);
    }
    return solve(rhs);
  }
  // Row r of B^-1.
  std::vector<double> rho(int32_t r)
  {
    std::vector<double> e(m, 0.0), out(m);
    e[r] = 1.0;
    lubslv_solvedense(lu, e.data(), out.data());
    return out;
  }

  dsimplexupdatat data(double *obj, int32_t *refcount, simplexlistt *list)
  {
    dsimplexupdatat d{};
    d.m = m;
    d.n = n;
    d.a = a->a;
    d.work = {bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data()};
    d.problem = d.work;
    d.skc = skc.data();
    d.skx = skx.data();
    d.xc = xc.data();
    d.xx = xx.data();
    d.basis = basis.data();
    d.xb = xb.data();
    d.objval = obj;
    d.y = y.data();
    d.slc = slc.data();
    d.slx = slx.data();
    d.cc = cc.data();
    d.c = c.data();
    d.wcc = wcc.data();
    d.wc = wc.data();
    d.roww = roww.data();
    d.colw = colw.data();
    d.refcount = refcount;
    d.lu = lu;
    d.infeas = list;
    return d;
  }
};

// The violation of x for key bk against [l, u]; zero bounds with zero set.
double violation(int32_t bk, double l, double u, double x, double tol, bool zero)
{
  if (bk == ZLM_BK_FR) return 0.0;
  if (zero) l = u = 0.0;
  if (simplex_haslower(bk) && l - x > tol) return l - x;
  if (simplex_hasupper(bk) && x - u > tol) return x - u;
  return 0.0;
}

TEST(DualUpdateXb, ListValuesByPhaseTypeAndKey)
{
  Env env;
  const int32_t m = 5;
  // Positions hold the logicals 0..4; keys LO, UP, RA [1, 2], FR, FX [0, 0].
  const std::vector<int32_t> bkc = {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_RA, ZLM_BK_FR, ZLM_BK_FX};
  const std::vector<double> blc = {1.0, -1e30, 1.0, -1e30, 0.0};
  const std::vector<double> buc = {1e30, 2.0, 2.0, 1e30, 0.0};
  const std::vector<double> cc = {1.0, 2.0, 3.0, 4.0, 5.0};
  const std::vector<double> roww = {4.0, 0.0, 1.0, 1.0, 9.0};
  const std::vector<double> colw = {1.0};
  const std::vector<int32_t> basis = {0, 1, 2, 3, 4};
  const int32_t bkx[1] = {0};
  const double bx[1] = {0.0};
  struct Case {
    int32_t phase, type;
    std::vector<double> xb0, dir;
    std::vector<double> listed;  // expected list values, -1 for positions not listed
  };
  const double tol = 1e-6;
  const std::vector<Case> cases = {
      // Feasible phase, violations against the bounds; type 2 stores them raw;
      // exactly tolx beyond a bound is feasible.
      {3, 2, {0.0, 0.0, 0.0, 0.0, 0.0}, {0.5, 3.0, 2.5, -7.0, 1e-6}, {0.5, 1.0, 0.5, -1, -1}},
      // Steepest-edge types divide by the square root of the weight (0: raw).
      {3, 3, {0.0, 0.0, 0.0, 0.0, 0.0}, {0.5, 3.0, 2.5, -7.0, 0.3}, {0.25, 1.0, 0.5, -1, 0.1}},
      // Infeasible phase: zero bounds; LO at 0.5 is feasible, at -0.5 not.
      {0, 2, {0.0, 0.0, 0.0, 0.0, 0.0}, {-0.5, 0.5, 0.5, 9.0, -2.0}, {0.5, 0.5, 0.5, -1, 2.0}},
      {0, 2, {0.0, 0.0, 0.0, 0.0, 0.0}, {0.5, -0.5, 0.0, -9.0, 0.0}, {-1, -1, -1, -1, -1}},
  };
  for (const Case &cs : cases) {
    for (int32_t dense = 0; dense < 2; ++dense) {
      Vec dir(m);
      dir.set(cs.dir);
      if (dense) dir.count = m;  // the full walk
      List list(m);
      std::vector<double> xb = cs.xb0;
      double obj = 1.0;
      dsimplex_update_xb(env.sys, cs.phase, cs.type, tol, m,
                         {bkc.data(), blc.data(), buc.data(), bkx, bx, bx}, cc.data(), nullptr,
                         roww.data(), colw.data(), xb.data(), &obj, basis.data(), 1.0, dir.w(),
                         &list.l, 4 * m, 2 * m, 2 * m);
      double expobj = 1.0;
      for (int32_t i = 0; i < m; ++i) {
        EXPECT_DOUBLE_EQ(xb[i], cs.xb0[i] + cs.dir[i]);
        EXPECT_EQ(dir.value[i], 0.0);
        EXPECT_EQ(dir.marker[i], 0);
        expobj += cs.dir[i] * cc[i];
        if (cs.listed[i] < 0) {
          EXPECT_EQ(list.marks[i], 0) << "position " << i << " phase " << cs.phase;
        } else {
          EXPECT_EQ(list.marks[i], 1) << "position " << i << " phase " << cs.phase;
          EXPECT_NEAR(list.values[i], cs.listed[i], 1e-12) << "position " << i;
        }
      }
      EXPECT_NEAR(obj, expobj, 1e-12);
    }
  }
}

// Fatal messages go to the standard error stream.
void to_stderr(sysenvt *sys)
{
  sysenv_setprintfunc(sys, 0, nullptr, [](void *, const char *text) { std::fputs(text, stderr); });
}

void update_xb_with_type_zero()
{
  Env env;
  to_stderr(env.sys);
  int32_t bk[1] = {0}, basis[1] = {0};
  double b[1] = {0.0}, xb[1] = {0.0}, obj = 0.0;
  Vec dir(1);
  List list(1);
  const dsimplexboundsett bounds{bk, b, b, bk, b, b};
  dsimplex_update_xb(env.sys, 3, 0, 1e-6, 1, bounds, b, b, b, b, xb, &obj, basis, 1.0, dir.w(),
                     &list.l, 4, 2, 2);
}

TEST(DualUpdateXbDeath, UnknownPricingTypeIsFatal)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(update_xb_with_type_zero(), "Error in dsimplex_update_xb");
}

// A dual pivot of the fixture: leaving position r, entering q, with rho,
// the pivot row, the entering column and the dual step of the ratio test.
struct Pivot {
  Vec rho, prow, alpha, dxb, drhs, tau;
  double td = 0.0, alpharq = 0.0, wr = 0.0;
  Pivot(Fixture &f, int32_t r, int32_t q)
      : rho(f.m), prow(f.n), alpha(f.m), dxb(f.m), drhs(f.m), tau(f.m)
  {
    const std::vector<double> rh = f.rho(r);
    rho.set(rh);
    std::vector<double> pr(f.n, 0.0);
    for (int32_t j = 0; j < f.n; ++j)
      if (f.skx[j] != ZLM_SK_BAS) pr[j] = f.dot(f.m + j, rh);
    prow.set(pr);
    alpha.set(f.solve(f.column(q)));
    alpharq = f.dot(q, rh);
    td = f.rc(q) / alpharq;
    for (double v : rh) wr += v * v;
  }
  dsimplexupdvecst vecs() { return {rho.w(), prow.w(), alpha.w(), dxb.w(), drhs.w(), tau.w()}; }
};

// The first (r, q) with a pivot of a usable size whose leaving variable has
// a lower bound, or false.
bool choose(Fixture &f, int32_t *r, int32_t *q)
{
  for (int32_t rr = 0; rr < f.m; ++rr) {
    const int32_t p = f.basis[rr];
    if (!simplex_haslower(f.key(p)) || f.key(p) == ZLM_BK_FX) continue;
    const std::vector<double> rh = f.rho(rr);
    for (int32_t k = 0; k < f.m + f.n; ++k) {
      if (f.sk(k) == ZLM_SK_BAS || f.key(k) == ZLM_BK_FX) continue;
      if (std::fabs(f.dot(k, rh)) > 0.3) {
        *r = rr;
        *q = k;
        return true;
      }
    }
  }
  return false;
}

TEST(DualUpdateFeasible, PivotLeavesTheValuesOfTheNewBasis)
{
  int32_t tried = 0;
  for (uint32_t seed = 1; seed < 40; ++seed) {
    for (int32_t type : {2, 4}) {
      Fixture f(6, 9, seed);
      if (!f.start({6, 7, 8})) continue;
      int32_t r = 0, q = 0;
      if (!choose(f, &r, &q)) continue;
      ++tried;
      simplexparamt par;
      simplex_default_settings(&par);
      simplexstatt stat{};
      stat.slot = 2;
      stat.seed = 23456;
      Pivot pv(f, r, q);
      const int32_t p = f.basis[r];
      List list(f.m);
      // The list as the loop keeps it: every infeasible position listed.
      for (int32_t i = 0; i < f.m; ++i) {
        const int32_t k = f.basis[i];
        const double viol = violation(f.key(k), f.lo(k), f.up(k), f.xb[i], 1e-6, false);
        if (viol > 0.0) simplex_list_set(nullptr, &list.l, i, viol);
      }
      double obj = 0.0;
      int32_t refcount = 0, solsta = 3;
      dsimplexupdatat d = f.data(&obj, &refcount, &list.l);
      // The LU of the new basis (the update of the loop comes first).
      std::vector<int32_t> old = f.basis;
      f.basis[r] = q;
      ASSERT_TRUE(f.factor());
      f.basis = old;
      const double dp = -pv.td;
      dsimplexpivott piv{r, q, &pv.td, pv.alpharq, 1, 1, dp, 0, 0.0, pv.wr, 0, 0};
      dsimplex_update_feasible(f.env.sys, &par, &stat, type, 1e-6, 1e-9, d, piv, &solsta, pv.vecs(),
                               4 * f.m, std::vector<int32_t>(4 * f.m).data(), 4 * f.m,
                               std::vector<double>(4 * f.m).data());
      EXPECT_EQ(f.basis[r], q);
      EXPECT_EQ(f.sk(q), ZLM_SK_BAS);
      // p went to a bound of its key.
      ASSERT_TRUE(f.sk(p) == ZLM_SK_LOW || f.sk(p) == ZLM_SK_UPR);
      EXPECT_EQ(f.val(p), f.sk(p) == ZLM_SK_LOW ? f.lo(p) : f.up(p));
      // Everything agrees with the new basis computed afresh.
      const std::vector<double> y = f.duals(), xb = f.basic_values();
      for (int32_t i = 0; i < f.m; ++i) {
        EXPECT_NEAR(f.y[i], y[i], 1e-9) << "seed " << seed;
        EXPECT_NEAR(f.xb[i], xb[i], 1e-9) << "seed " << seed;
        const int32_t k = f.basis[i];
        const double viol = violation(f.key(k), f.lo(k), f.up(k), xb[i], 1e-6, false);
        if (std::fabs(viol) > 1e-8) {
          EXPECT_EQ(list.marks[i], 1);
          const double w = k < f.m ? f.roww[k] : f.colw[k - f.m];
          EXPECT_NEAR(list.values[i], type == 4 ? viol / std::sqrt(w) : viol, 1e-8);
        } else {
          EXPECT_EQ(list.values[i], 0.0);
        }
      }
      for (int32_t k = 0; k < f.m + f.n; ++k) {
        if (f.sk(k) == ZLM_SK_BAS && k != q) continue;
        const double want = k == q ? 0.0 : f.cost(k) - f.dot(k, y);
        EXPECT_NEAR(f.rc(k), want, 1e-9) << "variable " << k << " seed " << seed;
      }
      EXPECT_EQ(pv.prow.count, 0);
    }
  }
  EXPECT_GT(tried, 20);
}

// Where the leaving variable goes in the feasible phase, by key, new
// reduced cost, sign rule and side; without a basis change only the
// reduced costs move.
TEST(DualUpdateFeasible, LeavingBoundByKeySignRuleAndSide)
{
  struct Case {
    int32_t bk;
    double lo, up, xp, dp;
    int32_t signrule, lea_on_low, change;
    int32_t sk;  // expected status (ZLM_SK_BAS: stays basic)
    double x;
  };
  const std::vector<Case> cases = {
      // Sign rule, ranged, |dp| < tols, exactly midway: the upper bound.
      {ZLM_BK_RA, 0.0, 2.0, 1.0, 0.0, 1, 1, 1, ZLM_SK_UPR, 2.0},
      {ZLM_BK_RA, 0.0, 2.0, 0.5, 0.0, 1, 0, 1, ZLM_SK_LOW, 0.0},
      // Sign rule, free: superbasic at 0.
      {ZLM_BK_FR, -1e30, 1e30, 3.0, 0.0, 1, 1, 1, ZLM_SK_SUPBAS, 0.0},
      // Without it the sign of dp decides first, then the side.
      {ZLM_BK_RA, 0.0, 2.0, 1.0, 1.0, 0, 0, 1, ZLM_SK_LOW, 0.0},
      {ZLM_BK_RA, 0.0, 2.0, 1.0, -1.0, 0, 1, 1, ZLM_SK_UPR, 2.0},
      {ZLM_BK_RA, 0.0, 2.0, 1.0, 0.0, 0, 1, 1, ZLM_SK_LOW, 0.0},
      {ZLM_BK_UP, -1e30, 2.0, 1.0, 0.0, 0, 0, 1, ZLM_SK_UPR, 2.0},
      {ZLM_BK_FX, 1.0, 1.0, 3.0, -1.0, 0, 0, 1, ZLM_SK_FIX, 1.0},
      // No basis change: the heading and x_B stay.
      {ZLM_BK_RA, 0.0, 2.0, 1.0, 0.0, 0, 1, 0, ZLM_SK_BAS, 1.0},
  };
  for (const Case &cs : cases) {
    Fixture f(2, 2, 5);
    f.cols = {{{0, 1.0}, {1, 1.0}}, {{1, 2.0}}};
    f.a = std::make_unique<Columns>(f.env.sys, 2, f.cols);
    f.bkx = {cs.bk, ZLM_BK_RA};
    f.blx = {cs.lo, 0.0};
    f.bux = {cs.up, 1.0};
    ASSERT_TRUE(f.start({2}));
    f.xb[0] = cs.xp;
    Pivot pv(f, 0, 0);  // logical 0 enters at position 0
    List list(2);
    double obj = 0.0;
    int32_t refcount = 0, solsta = 3;
    simplexparamt par;
    simplex_default_settings(&par);
    simplexstatt stat{};
    stat.slot = 2;
    const std::vector<double> slc = f.slc;
    const dsimplexpivott piv{
        0, 0, &pv.td, pv.alpharq, cs.lea_on_low, cs.change, cs.dp, cs.signrule, 0.0, 1.0, 0, 0};
    std::vector<int32_t> iw(8);
    std::vector<double> dw(8);
    dsimplex_update_feasible(f.env.sys, &par, &stat, 2, 1e-6, 1e-9,
                             f.data(&obj, &refcount, &list.l), piv, &solsta, pv.vecs(), 8,
                             iw.data(), 8, dw.data());
    EXPECT_EQ(f.skx[0], cs.sk) << "key " << cs.bk << " dp " << cs.dp;
    EXPECT_EQ(f.slx[0], cs.dp);
    if (cs.change) {
      EXPECT_EQ(f.xx[0], cs.x);
      EXPECT_EQ(f.basis[0], 0);
    } else {
      EXPECT_EQ(f.basis[0], 2);
      EXPECT_EQ(f.xb[0], cs.xp);
      // The dual step moved the logicals along rho.
      for (int32_t i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(f.slc[i], slc[i] + pv.td * f.rho(0)[i]);
    }
  }
}

// A structural with only an upper bound that must leave at its lower one.
void leave_upper_only_at_lower()
{
  Fixture f(2, 2, 3);
  to_stderr(f.env.sys);
  f.bkx = {ZLM_BK_UP, ZLM_BK_UP};
  f.bux = {1.0, 1.0};
  f.cols = {{{0, 1.0}}, {{1, 1.0}}};
  f.a = std::make_unique<Columns>(f.env.sys, 2, f.cols);
  f.start({2});
  Pivot pv(f, 0, 0);
  List list(2);
  double obj = 0.0;
  int32_t refcount = 0, solsta = 3;
  simplexparamt par;
  simplex_default_settings(&par);
  simplexstatt stat{};
  stat.slot = 2;
  const dsimplexpivott piv{0, 0, &pv.td, pv.alpharq, 1, 1, 0.0, 0, 0.0, 1.0, 0, 0};
  std::vector<int32_t> iw(8);
  std::vector<double> dw(8);
  dsimplex_update_feasible(f.env.sys, &par, &stat, 2, 1e-6, 1e-9, f.data(&obj, &refcount, &list.l),
                           piv, &solsta, pv.vecs(), 8, iw.data(), 8, dw.data());
}

TEST(DualUpdateFeasibleDeath, LeavingSideWithoutItsBoundIsFatal)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(leave_upper_only_at_lower(),
               "Error in dsimplex_update_feasible lea_on_low 1 lo 0 up 1");
}

// The marks of the dual-infeasible phase recounted from the reduced costs.
void recount(Fixture &f, double tols, std::vector<int32_t> *markc, std::vector<int32_t> *markx,
             int32_t *num, double *sum)
{
  *num = 0;
  *sum = 0.0;
  markc->assign(f.m, 0);
  markx->assign(f.n, 0);
  for (int32_t k = 0; k < f.m + f.n; ++k) {
    const int32_t s = f.sk(k);
    if (s == ZLM_SK_BAS) continue;
    const int32_t bk = f.key(k);
    if (bk == ZLM_BK_FX || bk == ZLM_BK_RA) continue;
    const double d = f.rc(k);
    int32_t mk = 0;
    if (d < -tols && (s == ZLM_SK_LOW || s == ZLM_SK_SUPBAS)) mk = 1;
    if (d > tols && (s == ZLM_SK_UPR || s == ZLM_SK_SUPBAS)) mk = 2;
    if (mk) {
      ++*num;
      *sum += std::fabs(d);
    }
    (k < f.m ? (*markc)[k] : (*markx)[k - f.m]) = mk;
  }
}

// The auxiliary basic values: B xB = -sum of a_k v_k, v_k +1 below, -1 above.
std::vector<double> aux_values(Fixture &f, const std::vector<int32_t> &markc,
                               const std::vector<int32_t> &markx)
{
  std::vector<double> rhs(f.m, 0.0);
  for (int32_t k = 0; k < f.m + f.n; ++k) {
    const int32_t mk = k < f.m ? markc[k] : markx[k - f.m];
    if (f.sk(k) == ZLM_SK_BAS || mk == 0) continue;
    const double v = mk == 1 ? 1.0 : -1.0;
    const std::vector<double> col = f.column(k);
    for (int32_t i = 0; i < f.m; ++i) rhs[i] -= col[i] * v;
  }
  return f.solve(rhs);
}

TEST(DualUpdateInfeasible, MarksCountsAndAuxiliaryValuesFollowThePivot)
{
  int32_t tried = 0, changed = 0;
  const double tols = 1e-9;
  for (uint32_t seed = 1; seed < 400; ++seed) {
    Fixture f(6, 9, seed);
    if (!f.start({6, 7, 8})) continue;
    int32_t r = 0, q = 0;
    if (!choose(f, &r, &q)) continue;
    const int32_t p = f.basis[r];
    if (f.key(p) == ZLM_BK_RA) continue;  // the boxed flag is off: RA leaves unmarked
    std::vector<int32_t> markc, markx;
    int32_t numdbi = 0;
    double sumdbi = 0.0;
    recount(f, tols, &markc, &markx, &numdbi, &sumdbi);
    f.xb = aux_values(f, markc, markx);
    ++tried;
    simplexparamt par;
    simplex_default_settings(&par);
    par.tols[2] = tols;
    simplexstatt stat{};
    stat.slot = 2;
    stat.seed = 23456;
    Pivot pv(f, r, q);
    List list(f.m);
    for (int32_t i = 0; i < f.m; ++i) {
      const double viol = violation(f.key(f.basis[i]), 0.0, 0.0, f.xb[i], 1e-6, true);
      if (viol > 0.0) simplex_list_set(nullptr, &list.l, i, viol);
    }
    double obj = 0.0;
    int32_t refcount = 0, solsta = 0, o1 = 0, o2 = 0, o3 = 0;
    dsimplexupdatat d = f.data(&obj, &refcount, &list.l);
    std::vector<int32_t> old = f.basis;
    f.basis[r] = q;
    ASSERT_TRUE(f.factor());
    f.basis = old;
    const double dp = -pv.td;
    dsimplexpivott piv{r, q, &pv.td, pv.alpharq, 1, 1, dp, 1, 0.0, pv.wr, 0, 0};
    dsimplexmarkst marks{markc.data(), markx.data(), &numdbi, &sumdbi, 0};
    const int32_t entry = numdbi;
    const std::vector<int32_t> startc = markc, startx = markx;
    dsimplex_update_infeasible(f.env.sys, &par, &stat, 2, 1e-6, d, marks, piv, &solsta, &o1, &o2,
                               &o3, pv.vecs(), 4 * f.m, std::vector<int32_t>(4 * f.m).data(),
                               4 * f.m, std::vector<double>(4 * f.m).data());
    EXPECT_EQ(f.basis[r], q);
    if (markc != startc || markx != startx) ++changed;
    std::vector<int32_t> wantc, wantx;
    int32_t wantnum = 0;
    double wantsum = 0.0;
    recount(f, tols, &wantc, &wantx, &wantnum, &wantsum);
    EXPECT_EQ(markc, wantc) << "seed " << seed;
    EXPECT_EQ(markx, wantx) << "seed " << seed;
    EXPECT_EQ(numdbi, wantnum) << "seed " << seed;
    EXPECT_NEAR(sumdbi, wantsum, 1e-9) << "seed " << seed;
    const std::vector<double> y = f.duals();
    for (int32_t i = 0; i < f.m; ++i) EXPECT_NEAR(f.y[i], y[i], 1e-9);
    if (entry > 0 && numdbi == 0) {
      EXPECT_EQ(o1, 1);
      EXPECT_EQ(o2, 2);
      EXPECT_EQ(o3, 1);
      EXPECT_EQ(sumdbi, 0.0);
      continue;
    }
    const std::vector<double> xb = aux_values(f, markc, markx);
    for (int32_t i = 0; i < f.m; ++i) EXPECT_NEAR(f.xb[i], xb[i], 1e-9) << "seed " << seed;
    for (int32_t i = 0; i < f.m; ++i) {
      const int32_t k = f.basis[i];
      const double viol = violation(f.key(k), 0.0, 0.0, xb[i], 1e-6, true);
      if (viol > 1e-8) {
        EXPECT_EQ(list.marks[i], 1) << "seed " << seed << " position " << i;
      } else if (list.marks[i]) {
        EXPECT_EQ(list.values[i], 0.0);
      }
    }
    EXPECT_EQ(pv.drhs.count, 0);
  }
  EXPECT_GT(tried, 20);
  EXPECT_GT(changed, 10);
}

}  // namespace
