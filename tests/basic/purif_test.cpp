// The purification from interior solutions to basic ones: small problems
// from points on or near their optimal faces, infeasible and unbounded ones,
// and public Netlib instances through the legacy interior-point optimizer,
// each basic result judged by the shared checker and the basis check.
#include "basic/purif.h"
#include "basic/purifbas.h"
#include "basic/purifblk.h"
#include "basic/purifext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "basic/fatal_to_stderr.h"
#include "common/checker.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "prslv/optdat.h"
#include "simplex/rowproblem.h"
#include "zolma.h"

namespace {

using simplextest::make;
using simplextest::Row;
using zolmatest::Problem;
using zolmatest::Solution;

struct Outcome {
  Solution sol;
  std::vector<int32_t> skc, skx;
  std::vector<purif_basisentry> basis;
  std::vector<double> xb;
  purif_info info{};
  std::string log;
};

// An interior point: column values, row duals and bound duals in the
// minimization form.
struct Interior {
  std::vector<double> xx, y, slx, sux;
};

// Status keys of an interior point: a column is taken at a bound when its
// distance to the bound is smaller than the bound's dual, otherwise it is
// superbasic (the complementarity indicator of interior-point methods).
int32_t classify(int32_t bk, double bl, double bu, double v, double sl, double su)
{
  if (bk == ZLM_BK_FX) return ZLM_SK_FIX;
  const bool lo = (bk == ZLM_BK_LO || bk == ZLM_BK_RA) && v - bl < sl;
  const bool up = (bk == ZLM_BK_UP || bk == ZLM_BK_RA) && bu - v < su;
  if (lo && (!up || v - bl <= bu - v)) return ZLM_SK_LOW;
  if (up) return ZLM_SK_UPR;
  return ZLM_SK_SUPBAS;
}

// A problem of the checker as the purification takes it (minimization
// form, the matrix by columns), with the system environment of one run.
struct View {
  explicit View(const Problem &p) : m(p.numcon), n(p.numvar)
  {
    sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(sys, nullptr);
    sysenv_setprintfunc(sys, 0, &printed,
                        [](void *h, const char *text) { *static_cast<std::string *>(h) += text; });
    std::vector<std::vector<std::pair<int32_t, double>>> cols(n);
    for (size_t t = 0; t < p.aval.size(); ++t) cols[p.asubj[t]].push_back({p.asubi[t], p.aval[t]});
    begin.assign(n + 1, 0);
    end.assign(n + 1, 0);
    for (int32_t j = 0; j < n; ++j) {
      begin[j] = static_cast<int64_t>(index.size());
      for (const auto &[i, v] : cols[j]) {
        index.push_back(i);
        value.push_back(v);
      }
      end[j] = static_cast<int64_t>(index.size());
    }
    index.push_back(0);
    value.push_back(0.0);
    a = spmat_createover(sys, nullptr, std::max(n, 1), std::max(m, 1), n, m, 0,
                         static_cast<int64_t>(index.size()), begin.data(), end.data(), index.data(),
                         value.data());
    const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
    c = p.c;
    for (double &v : c) v *= sgn;
    prob = {m,
            n,
            c.data(),
            sgn * p.cfix,
            a,
            p.bkc.data(),
            p.blc.data(),
            p.buc.data(),
            p.bkx.data(),
            p.blx.data(),
            p.bux.data()};
  }
  ~View()
  {
    spmat_destroy(&a);
    sysenv_destroy(&sys);
  }
  View(const View &) = delete;
  View &operator=(const View &) = delete;
  int32_t m, n;
  sysenvt *sys = nullptr;
  spmatt *a = nullptr;
  std::vector<int64_t> begin, end;
  std::vector<int32_t> index;
  std::vector<double> value, c;
  purif_problem prob{};
  std::string printed;  // the run's log lines
};

Outcome purify(const Problem &p, const Interior &in, int32_t prlev = 0, uint32_t mode = 0,
               void *hookhandle = nullptr, purif_hookfunc hook = nullptr)
{
  View view(p);
  const int32_t m = view.m, n = view.n;
  std::vector<int32_t> iskx(n);
  for (int32_t j = 0; j < n; ++j)
    iskx[j] = classify(p.bkx[j], p.blx[j], p.bux[j], in.xx[j], in.slx[j], in.sux[j]);
  const purif_interior interior{nullptr, iskx.data(), in.xx.data(),
                                in.y.empty() ? nullptr : in.y.data()};
  Outcome r;
  Solution &s = r.sol;
  s = simplextest::zero_solution(m, n);
  r.skc.assign(m, 0);
  r.skx.assign(n, 0);
  r.basis.assign(m, {});
  r.xb.assign(m, 0.0);
  purif_result res{r.basis.data(), r.skc.data(), r.skx.data(), s.xc.data(),
                   s.xx.data(),    r.xb.data(),  s.y.data(),   s.slc.data(),
                   s.suc.data(),   s.slx.data(), s.sux.data()};
  purif_settings param;
  purif_default_settings(&param);
  param.prlev = prlev;
  param.mode = mode;
  purif_optimize(view.sys, &param, &view.prob, &interior, &res, &r.info, hookhandle, hook);
  r.log = view.printed;
  s.prosta = r.info.prosta;
  s.solsta = r.info.solsta;
  return r;
}

void expect_optimal(const Problem &p, const Outcome &r, double optimum, const std::string &what)
{
  ASSERT_EQ(r.sol.solsta, 1) << what << " termcode " << r.info.termcode;
  EXPECT_EQ(r.sol.prosta, 1) << what;
  const zolmatest::Check k = zolmatest::check(p, r.sol, 1.0, 1e-6);
  std::printf("%s: %lld clean iterations, pobj %.12e\n", what.c_str(),
              static_cast<long long>(r.info.cleaniter), k.pobj);
  const double scale = 1.0 + std::fabs(optimum);
  EXPECT_LE(k.pviol, 1e-6 * scale) << what;
  EXPECT_LE(k.dviol, 1e-6 * scale) << what;
  EXPECT_NEAR(k.pobj, optimum, 1e-9 * scale) << what;
  EXPECT_NEAR(k.dobj, optimum, 1e-9 * scale) << what;
  EXPECT_EQ(zolmatest::check_basis(p, r.skc, r.skx, r.sol, 1e-9), "") << what;
}

constexpr double kInf = 1e30;

// Interior points chosen by hand: in the relative interior of an optimal
// face (so the crash meets more superbasic columns than rows), beside a
// degenerate vertex, with free and fixed columns and a ranged row.
TEST(Purification, SmallProblemsFromTheirOptimalFaces)
{
  struct Case {
    const char *name;
    Problem p;
    Interior in;
    double optimum;
  };
  const Case cases[] = {
      // min -x1 - x2 subject to x1 + x2 <= 2, 0 <= x <= 1.5: the optimal face
      // is the segment x1 + x2 = 2, here at its midpoint.
      {"optimal face",
       make(2, {-1, -1}, {{{{0, 1}, {1, 1}}, ZLM_BK_UP, -kInf, 2}}, {ZLM_BK_RA, ZLM_BK_RA}, {0, 0},
            {1.5, 1.5}),
       {{1.0, 1.0}, {-1.0}, {0, 0}, {0, 0}},
       -2.0},
      // A free column, a fixed one and a ranged row: min x1 + 2 x2 + x3,
      // x1 + x2 in [1, 3], x1 - x3 = 0, x2 = 0.5, x1 free, x3 >= 0.
      {"free fixed ranged",
       make(3, {1, 2, 1},
            {{{{0, 1}, {1, 1}}, ZLM_BK_RA, 1, 3}, {{{0, 1}, {2, -1}}, ZLM_BK_FX, 0, 0}},
            {ZLM_BK_FR, ZLM_BK_FX, ZLM_BK_LO}, {-kInf, 0.5, 0}, {kInf, 0.5, kInf}),
       {{0.5, 0.5, 0.5}, {1.0, 1.0}, {0, 0, 0}, {0, 0, 0}},
       2.0},
      // Degenerate: three rows meet at the optimal vertex (1, 1) of
      // min -x1 - x2 with x1 <= 1, x2 <= 1, x1 + x2 <= 2; the point lies
      // just inside it.
      {"degenerate vertex",
       make(2, {-1, -1},
            {{{{0, 1}}, ZLM_BK_UP, -kInf, 1},
             {{{1, 1}}, ZLM_BK_UP, -kInf, 1},
             {{{0, 1}, {1, 1}}, ZLM_BK_UP, -kInf, 2}},
            {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInf, kInf}),
       {{1.0 - 1e-9, 1.0 - 1e-9}, {-0.5, -0.5, -0.5}, {1e-9, 1e-9}, {0, 0}},
       -2.0},
      // Far from any optimum, with duals that price nothing: the phases reach
      // some basis and the clean phase finishes the job.
      {"far point",
       make(
           3, {-1, -2, 1},
           {{{{0, 1}, {1, 1}, {2, 1}}, ZLM_BK_UP, -kInf, 4}, {{{0, 1}, {1, -1}}, ZLM_BK_RA, -1, 1}},
           {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_LO}, {0, 0, 0}, {3, 3, kInf}),
       {{0.5, 0.5, 0.5}, {0.0, 0.0}, {0, 0, 0}, {0, 0, 0}},
       -6.5},
  };
  for (const Case &c : cases) expect_optimal(c.p, purify(c.p, c.in), c.optimum, c.name);
  // The crash's block ordering at print level 5 on the optimal face: both
  // columns are superbasic and one row takes part; the one column matched
  // to it is reached from the other, so the block is empty.
  const Outcome five = purify(cases[0].p, cases[0].in, 5);
  expect_optimal(cases[0].p, five, cases[0].optimum, "print level 5");
  EXPECT_NE(five.log.find("Blkord.   nrowc   :  1         csze    :  2         maxtran :  1     "
                          "    blksze  :  0       \n"),
            std::string::npos)
      << five.log;
  EXPECT_EQ(purify(cases[0].p, cases[0].in, 4).log.find("Blkord."), std::string::npos);
  // At the degenerate vertex both columns are matched among three rows and
  // form the block.
  const Outcome vertex = purify(cases[2].p, cases[2].in, 5);
  expect_optimal(cases[2].p, vertex, cases[2].optimum, "vertex at print level 5");
  EXPECT_NE(vertex.log.find("Blkord.   nrowc   :  3         csze    :  2         maxtran :  2     "
                            "    blksze  :  2       \n"),
            std::string::npos)
      << vertex.log;
  // The printed summary leaves the outcome alone.
  const Outcome printed = purify(cases[0].p, cases[0].in, 2);
  expect_optimal(cases[0].p, printed, cases[0].optimum, "printed");
  EXPECT_EQ(printed.skx, purify(cases[0].p, cases[0].in).skx);
}

// The heading agrees with the statuses: m entries, no artificial left, each
// entry's variable basic and named once, and xb the value of each.
void expect_valid_heading(const Problem &p, const Outcome &r, const std::vector<double> &xb,
                          const std::string &what)
{
  const int32_t m = p.numcon, n = p.numvar;
  int32_t basic = 0;
  for (int32_t v : r.skc) basic += v == PURIF_SK_BS;
  for (int32_t v : r.skx) basic += v == PURIF_SK_BS;
  EXPECT_EQ(basic, m) << what;
  std::vector<int32_t> seen(n + m, 0);
  for (int32_t k = 0; k < m; ++k) {
    const purif_basisentry &e = r.basis[k];
    ASSERT_NE(e.vt, PURIF_VT_ART) << what << " position " << k;
    const bool col = e.vt == PURIF_VT_STRUCT;
    ASSERT_TRUE(e.j >= 0 && e.j < (col ? n : m)) << what;
    EXPECT_EQ(col ? r.skx[e.j] : r.skc[e.j], PURIF_SK_BS) << what << " position " << k;
    EXPECT_EQ(++seen[col ? e.j : n + e.j], 1) << what << " position " << k;
    const double v = col ? r.sol.xx[e.j] : r.sol.xc[e.j];
    EXPECT_NEAR(xb[k], v, 1e-9 * (1.0 + std::fabs(v))) << what << " position " << k;
  }
}

// Interior points whose purification needs no simplex: the primal phase
// moves the superbasic columns to bounds or into the basis, the dual phase
// removes the basic reduced costs, and the basis it reaches is optimal.
// A form without rows (a dual form whose rows were all column
// singletons, or a problem presolve emptied) has an empty basis: every
// column is nonbasic. Superbasic columns at a bound go to it, one of zero
// cost strictly inside to its nearer bound, a free one of zero cost to
// zero, and the answer is optimal without the clean phase. Each interior
// point below leaves some columns superbasic (their bound duals are 0).
TEST(Purification, AFormWithoutRowsPutsItsColumnsAtTheirBounds)
{
  const Problem p =
      make(7, {-1, 1, 0, 0, 0, 2, -3}, {},
           {ZLM_BK_UP, ZLM_BK_LO, ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_FR, ZLM_BK_LO, ZLM_BK_FX},
           {-kInf, -3, -1, 0, -kInf, 2, 1}, {1, kInf, 4, 2, kInf, kInf, 1});
  struct Case {
    const char *what;
    Interior in;
  };
  const Case cases[] = {
      {"at their bounds",
       {{1, -3, 4, 0, 0, 2, 1}, {}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}}},
      {"zero costs inside, bounds within rounding",
       {{1 - 1e-9, -3 + 1e-9, 2.5, 0.5, 7, 2 + 1e-8, 1},
        {},
        {0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0}}},
  };
  const std::vector<int32_t> statuses{ZLM_SK_UPR,    ZLM_SK_LOW, ZLM_SK_UPR, ZLM_SK_LOW,
                                      ZLM_SK_SUPBAS, ZLM_SK_LOW, ZLM_SK_FIX};
  for (const Case &k : cases) {
    const Outcome r = purify(p, k.in);
    expect_optimal(p, r, -3.0, k.what);
    EXPECT_EQ(r.info.cleaniter, 0) << k.what;
    EXPECT_EQ(r.skx, statuses) << k.what;
    EXPECT_EQ(r.sol.xx[4], 0.0) << k.what;
  }
}

TEST(Purification, PhasesReachAnOptimalBasisWithoutTheSimplex)
{
  struct Case {
    const char *name;
    Problem p;
    Interior in;
    double optimum;
    bool eliminates;  // superbasic columns outnumber what the crash can place
    int32_t rankdef;  // m minus the rank of the crash basis
  };
  const Case cases[] = {
      // The optimal face x1 + x2 = 2 of min -x1 - x2 over 0 <= x <= 1.5: two
      // superbasic columns for one row.
      {"segment",
       make(2, {-1, -1}, {{{{0, 1}, {1, 1}}, ZLM_BK_UP, -kInf, 2}}, {ZLM_BK_RA, ZLM_BK_RA}, {0, 0},
            {1.5, 1.5}),
       {{1.0, 1.0}, {-1.0}, {0, 0}, {0, 0}},
       -2.0,
       true,
       0},
      // min x1 + x2 + x3 + x4 over a 2 by 2 transportation problem (supplies
      // 1 and 2, demands 1.5 and 1.5): every feasible point is optimal; the
      // centre has four superbasic columns for four rows, one of them
      // dependent, so the crash needs an artificial.
      {"transportation",
       make(4, {1, 1, 1, 1},
            {{{{0, 1}, {1, 1}}, ZLM_BK_FX, 1, 1},
             {{{2, 1}, {3, 1}}, ZLM_BK_FX, 2, 2},
             {{{0, 1}, {2, 1}}, ZLM_BK_FX, 1.5, 1.5},
             {{{1, 1}, {3, 1}}, ZLM_BK_FX, 1.5, 1.5}},
            {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_LO}, {0, 0, 0, 0}, {kInf, kInf, kInf, kInf}),
       {{0.5, 0.5, 1.0, 1.0}, {1.0, 0.0, 0.0, 0.0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       3.0,
       true,
       1},
      // Degenerate: three rows meet at the optimal vertex (1, 1) of
      // min -x1 - x2 with x1 <= 1, x2 <= 1, x1 + x2 <= 2, and the duals
      // split the cost over all three.
      {"degenerate vertex",
       make(2, {-1, -1},
            {{{{0, 1}}, ZLM_BK_UP, -kInf, 1},
             {{{1, 1}}, ZLM_BK_UP, -kInf, 1},
             {{{0, 1}, {1, 1}}, ZLM_BK_UP, -kInf, 2}},
            {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInf, kInf}),
       {{1.0 - 1e-9, 1.0 - 1e-9}, {-0.5, -0.5, -0.5}, {1e-9, 1e-9}, {0, 0}},
       -2.0,
       false,
       1},
      // A free column and a ranged row: min x1 + 2 x2 with x1 + x2 in
      // [1, 3], x1 - x2 >= -1, x1 free, x2 in [0, 4]; the optimum is the
      // vertex (1, 0) where the interior point sits.
      {"free column",
       make(2, {1, 2},
            {{{{0, 1}, {1, 1}}, ZLM_BK_RA, 1, 3}, {{{0, 1}, {1, -1}}, ZLM_BK_LO, -1, kInf}},
            {ZLM_BK_FR, ZLM_BK_RA}, {-kInf, 0}, {kInf, 4}),
       {{1.0, 1e-9}, {1.0, 0.0}, {0, 1.0}, {0, 0}},
       1.0,
       false,
       0},
      // A degenerate dual step: min -x1 + 2 x2 with -x1 + x2 = 0, x >= 0,
      // from the vertex 0 with both columns at their bound, so the crash
      // leaves an artificial, and the extreme dual y = 1 at which x1 has
      // reduced cost 0. Zeroing the artificial's y is blocked at once by
      // x1, which must enter the basis with the step 0; left out, the duals
      // of the basis (y = 0) would price x1 at -1.
      {"degenerate dual step",
       make(2, {-1, 2}, {{{{0, -1}, {1, 1}}, ZLM_BK_FX, 0, 0}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInf, kInf}),
       {{0.0, 0.0}, {1.0}, {1e-12, 1.0}, {0, 0}},
       0.0,
       false,
       1},
  };
  for (const Case &c : cases) {
    // One phase alone leaves the other's work to the clean phase.
    for (const uint32_t mode : {1u, 2u}) {
      const Outcome one = purify(c.p, c.in, 0, mode);
      expect_optimal(c.p, one, c.optimum, c.name + std::string(mode == 1 ? " primal" : " dual"));
      EXPECT_EQ(mode == 1 ? one.info.dualiter : one.info.primaliter, 0) << c.name;
    }
    const Outcome r = purify(c.p, c.in);
    expect_optimal(c.p, r, c.optimum, c.name);
    EXPECT_EQ(r.info.cleaniter, 0) << c.name;
    // Every crash basis here has a factor and an inverse of finite norm.
    EXPECT_EQ(r.info.rankdef, c.rankdef) << c.name;
    EXPECT_GT(r.info.factornnz, 0) << c.name;
    EXPECT_GE(r.info.nrminvbasis, 1.0) << c.name;
    // The phases' factor leaves its work counters: the crash's and the
    // final factorizations at least.
    EXPECT_GE(r.info.luwork.numfactor, 2) << c.name;
    if (c.eliminates) EXPECT_GT(r.info.primaliter, 0) << c.name;
    expect_valid_heading(c.p, r, r.xb, c.name);
  }
}

// Rows whose activity at the classified column values misses the bound
// the interior point put them at: K copies of min x1 + x2 with
// x1 - x2 >= 1e-4, x >= 0, from an interior point short of the optimum
// (x1 = 5e-5, taken at its bound 0 by its larger dual 1e-3). The crash has
// no superbasic column and leaves each row to its artificial, which carries
// the gap -1e-4; zeroing the artificial's dual (0.999) moves it alone and
// leaves the gap, while the step that closes the gap prices x1 out (its
// reduced cost 1e-3 blocks) and x1 takes the artificial's place at 1e-4:
// the optimal basis without the simplex. One copy goes through the dual
// iterations on the basis factor, a hundred through the null block.
TEST(Purification, ArtificialsCarryingARowGapLeaveForAColumnThatTakesItUp)
{
  for (const int32_t k : {1, 100}) {
    std::vector<double> c;
    std::vector<Row> rows;
    std::vector<int32_t> bkx;
    std::vector<double> blx, bux;
    Interior in;
    for (int32_t b = 0; b < k; ++b) {
      rows.push_back({{{2 * b, 1.0}, {2 * b + 1, -1.0}}, ZLM_BK_LO, 1e-4, kInf});
      for (const double cost : {1.0, 1.0}) {
        c.push_back(cost);
        bkx.push_back(ZLM_BK_LO);
        blx.push_back(0.0);
        bux.push_back(kInf);
      }
      in.xx.insert(in.xx.end(), {5e-5, 1e-6});
      in.y.push_back(0.999);
      in.slx.insert(in.slx.end(), {1e-3, 1.999});
      in.sux.insert(in.sux.end(), {0.0, 0.0});
    }
    const Problem p = make(2 * k, c, rows, bkx, blx, bux);
    const std::string name = "row gap, " + std::to_string(k) + " rows";
    const Outcome r = purify(p, in);
    expect_optimal(p, r, 1e-4 * k, name);
    EXPECT_EQ(r.info.cleaniter, 0) << name;
    for (int32_t b = 0; b < k; ++b) {
      EXPECT_EQ(r.skx[2 * b], ZLM_SK_BAS) << name << " copy " << b;
      EXPECT_NEAR(r.sol.xx[2 * b], 1e-4, 1e-12) << name << " copy " << b;
    }
    expect_valid_heading(p, r, r.xb, name);
  }
}

// Many transportation problems side by side, each with costs 1 on its flows
// (every feasible flow is optimal) and dearer direct columns at 0, from the
// centre of the optimal face: the crash leaves thousands of superbasic
// columns, which the primal phase eliminates in groups on leading blocks of
// the ordered basis. Alone the problems split into independent parts;
// inactive rows across all of them join them into one.
TEST(Purification, ManySuperbasicColumnsAreEliminatedInGroups)
{
  constexpr int32_t S = 4, D = 8, K = 100;
  const double supply[S] = {1, 2, 3, 4};
  const double demand[D] = {0.5, 1, 1.5, 2, 0.5, 1.5, 1, 2};
  for (const int32_t coupling : {0, 3}) {
    const std::string what = coupling ? "coupled" : "apart";
    const int32_t perblock = S * D + D;
    const int32_t n = K * perblock;
    std::vector<double> c(n), blx(n, 0.0), bux(n, 10.0), xx(n, 0.0), slx(n, 0.0);
    std::vector<int32_t> bkx(n, ZLM_BK_RA);
    std::vector<Row> rows;
    Interior in;
    for (int32_t b = 0; b < K; ++b) {
      const int32_t base = b * perblock;
      for (int32_t i = 0; i < S; ++i) {
        Row r{{}, ZLM_BK_FX, supply[i], supply[i]};
        for (int32_t j = 0; j < D; ++j) r.entries.push_back({base + i * D + j, 1.0});
        if (i == 0)
          for (int32_t j = 0; j < D; ++j) r.entries.push_back({base + S * D + j, 1.0});
        rows.push_back(r);
        in.y.push_back(1.0);
      }
      for (int32_t j = 0; j < D; ++j) {
        Row r{{}, ZLM_BK_FX, demand[j], demand[j]};
        for (int32_t i = 0; i < S; ++i) r.entries.push_back({base + i * D + j, 1.0});
        r.entries.push_back({base + S * D + j, 1.0});
        rows.push_back(r);
        in.y.push_back(0.0);
      }
      for (int32_t t = 0; t < S * D; ++t) {
        c[base + t] = 1.0;
        xx[base + t] = supply[t / D] * demand[t % D] / 10.0;
      }
      for (int32_t j = 0; j < D; ++j) {
        c[base + S * D + j] = 3.0;
        slx[base + S * D + j] = 2.0;
      }
    }
    for (int32_t k = 0; k < coupling; ++k) {
      Row r{{}, ZLM_BK_RA, 0.0, 0.0};
      double act = 0.0;
      for (int32_t j = k; j < n; j += 7 + k)
        if (c[j] == 1.0) {
          r.entries.push_back({j, 1.0});
          act += xx[j];
        }
      r.bu = 2.0 * act;
      rows.push_back(r);
      in.y.push_back(0.0);
    }
    in.xx = xx;
    in.slx = slx;
    in.sux.assign(n, 0.0);
    const Problem p = make(n, c, rows, bkx, blx, bux);
    const Outcome r = purify(p, in);
    expect_optimal(p, r, 10.0 * K, what);
    EXPECT_GT(r.info.phasecount[0], 0) << what;
    // Apart, each group is solved on the parts its columns touch.
    if (!coupling) EXPECT_GT(r.info.phasecount[1], r.info.phasecount[0]) << what;
    EXPECT_EQ(r.info.cleaniter, 0) << what;
    expect_valid_heading(p, r, r.xb, what);
  }
  // A random sparse problem whose costs the duals y0 price out (every
  // feasible point is optimal), from a random interior point: its basis
  // keeps a kernel that no triangular ordering removes.
  constexpr int32_t m = 400, n = 4000;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> inside(0.1, 0.9), value(-1.0, 1.0);
  std::uniform_int_distribution<int32_t> anyrow(0, m - 1);
  std::vector<Row> rows(m, Row{{}, ZLM_BK_FX, 0.0, 0.0});
  Interior in;
  in.y.resize(m);
  for (double &v : in.y) v = value(gen);
  std::vector<double> c(n, 0.0);
  double optimum = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    in.xx.push_back(inside(gen));
    std::vector<int32_t> picked;
    while (picked.size() < 3) {
      const int32_t i = anyrow(gen);
      if (std::find(picked.begin(), picked.end(), i) != picked.end()) continue;
      picked.push_back(i);
      const double a = value(gen);
      rows[i].entries.push_back({j, a});
      rows[i].bl += a * in.xx[j];
      c[j] += a * in.y[i];
    }
    optimum += c[j] * in.xx[j];
  }
  for (Row &r : rows) r.bu = r.bl;
  in.slx.assign(n, 0.0);
  in.sux.assign(n, 0.0);
  const Problem p = make(n, c, rows, std::vector<int32_t>(n, ZLM_BK_RA),
                         std::vector<double>(n, 0.0), std::vector<double>(n, 1.0));
  const Outcome r = purify(p, in);
  expect_optimal(p, r, optimum, "random");
  EXPECT_GT(r.info.phasecount[0], 0);
  expect_valid_heading(p, r, r.xb, "random");
  // A stop asked at the poll of the 1000th primal iteration (inside the
  // first group) ends the run there with termcode 5 and no status.
  std::vector<int32_t> codes;
  const auto stop = [](void *handle, int32_t code, const purif_info *) -> int32_t {
    static_cast<std::vector<int32_t> *>(handle)->push_back(code);
    return code == 13 ? 3 : 0;
  };
  const Outcome stopped = purify(p, in, 0, 0, &codes, stop);
  EXPECT_EQ(stopped.info.termcode, 5);
  EXPECT_EQ(stopped.info.solsta, 0);
  EXPECT_EQ(stopped.info.primaliter, 1000);
  EXPECT_EQ(stopped.info.dualiter, 0);
  EXPECT_EQ(codes, (std::vector<int32_t>{9, 10, 11, 12, 13, 14, 27}));
}

// The dual ratio test: the step -d of the basic variable's reduced cost
// d = 2 unless a nonbasic reduced cost would take the wrong sign first;
// among limits within the tolerance the larger pivot wins.
TEST(PurificationDual, RatioTest)
{
  purif_settings param;
  purif_default_settings(&param);
  purif_state s;
  s.param = &param;
  // Variables: 0 at its lower bound (s = 0.5), 1 at its lower bound
  // (s = 1 + 1e-7), 2 fixed, 3 nonbasic free (status SB), 4 at its upper
  // bound (s = -0.25).
  s.sk = {PURIF_SK_LO, PURIF_SK_LO, PURIF_SK_FX, PURIF_SK_SB, PURIF_SK_UP};
  s.bk = {PURIF_BK_LO, PURIF_BK_RA, PURIF_BK_FX, PURIF_BK_FR, PURIF_BK_RA};
  const std::vector<double> dk = {0.5, 1.0 + 1e-7, 3.0, 0.0, -0.25};
  struct Case {
    const char *name;
    std::vector<int32_t> touched;
    std::vector<double> alpha;
    int32_t blocking;
    double step;
    double d = 2.0;
    int32_t side = 0;
    bool violated = false;
  };
  // The step is negative (d > 0): a column at its lower bound limits it when
  // its alpha is positive, one at its upper bound when it is negative. One
  // side given: the step towards d + t = 0 as before when it lies on that
  // side, else none; for a violated bound the first block on that side,
  // whatever d, and no step when nothing blocks.
  const Case cases[] = {
      {"nothing touched", {}, {0, 0, 0, 0, 0}, -1, -2.0},
      {"fixed never blocks", {2}, {0, 0, 50.0, 0, 0}, -1, -2.0},
      {"wrong side", {0, 4}, {-1.0, 0, 0, 0, 1.0}, -1, -2.0},
      {"lower bound limits", {0}, {1.0, 0, 0, 0, 0}, 0, -0.5},
      {"upper bound limits", {4}, {0, 0, 0, 0, -1.0}, 4, -0.25},
      {"larger pivot within the tolerance", {0, 1}, {1.0, 2.0, 0, 0, 0}, 1, -(1.0 + 1e-7) / 2},
      {"free nonbasic blocks at once", {0, 3}, {1.0, 0, 0, 1e-3, 0}, 3, 0.0},
      {"tiny alpha ignored", {0}, {1e-9, 0, 0, 0, 0}, -1, -2.0},
      {"one side towards zero", {0}, {1.0, 0, 0, 0, 0}, 0, -0.5, 2.0, -1},
      {"one side, zero on the other", {0}, {-1.0, 0, 0, 0, 0}, -1, 0.0, 2.0, 1},
      {"violated: first block up", {0, 4}, {-1.0, 0, 0, 0, 1.0}, 4, 0.25, 2.0, 1, true},
      {"violated: first block down", {0}, {1.0, 0, 0, 0, 0}, 0, -0.5, -0.1, -1, true},
      {"violated, nothing blocks", {0}, {1.0, 0, 0, 0, 0}, -1, 0.0, 2.0, 1, true},
  };
  for (const Case &c : cases) {
    double t = 99.0;
    const int32_t q =
        purif_dual_ratiotest(s, dk.data(), static_cast<int32_t>(c.touched.size()), c.touched.data(),
                             c.alpha.data(), c.d, c.side, c.violated, &t);
    EXPECT_EQ(q, c.blocking) << c.name;
    EXPECT_NEAR(t, c.step, 1e-12) << c.name;
  }
}

// The certificates come from the clean phase when the interior point is
// no solution: an infeasible and an unbounded problem.
TEST(Purification, CertificatesOfInfeasibleAndUnboundedProblems)
{
  // x1 + x2 >= 3 with 0 <= x <= 1: primal infeasible.
  const Problem infeasible = make(2, {1, 1}, {{{{0, 1}, {1, 1}}, ZLM_BK_LO, 3, kInf}},
                                  {ZLM_BK_RA, ZLM_BK_RA}, {0, 0}, {1, 1});
  const Outcome a = purify(infeasible, {{0.5, 0.5}, {0.0}, {0, 0}, {0, 0}});
  ASSERT_EQ(a.sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  const zolmatest::Check ka = zolmatest::check(infeasible, a.sol, 0.0, 1e-9);
  EXPECT_LE(ka.dviol, 1e-9);
  EXPECT_GT(ka.dobj, 0.0);
  // min -x1 with x1 - x2 <= 1, x >= 0: unbounded.
  const Problem unbounded = make(2, {-1, 0}, {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInf, 1}},
                                 {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInf, kInf});
  const Outcome b = purify(unbounded, {{2.0, 2.0}, {0.0}, {0, 0}, {0, 0}});
  ASSERT_EQ(b.sol.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  const zolmatest::Check kb = zolmatest::check(unbounded, b.sol, 0.0, 1e-9);
  EXPECT_LE(kb.pviol, 1e-9);
  EXPECT_LT(kb.pobj, 0.0);
}

// Dual only (mode 2) on unbounded problems: the phases find no ray, the
// clean-up simplex does and writes it without statuses. The ray comes back
// on a basis: one basic entry per row, each basic item named once by the
// heading, a nonbasic column the ray moves along superbasic and every other
// nonbasic item at a bound of its key, where the ray has it at zero.
TEST(Purification, CleanUpRaysComeBackOnABasis)
{
  struct Case {
    const char *name;
    Problem p;
    std::vector<double> xx;
  };
  const Case cases[] = {
      // min -x1 with x1 - x2 <= 1, x >= 0.
      {"one row",
       make(2, {-1, 0}, {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInf, 1}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInf, kInf}),
       {2.0, 2.0}},
      // min -x1 - x2 + x3 with x1 - x2 <= 1, x1 + 2 x2 + x3 >= 1,
      // -3 <= x1 - x2 + x3 <= 5, x >= 0: along (1, 1, 0).
      {"three rows",
       make(3, {-1, -1, 1},
            {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInf, 1},
             {{{0, 1}, {1, 2}, {2, 1}}, ZLM_BK_LO, 1, kInf},
             {{{0, 1}, {1, -1}, {2, 1}}, ZLM_BK_RA, -3, 5}},
            {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_LO}, {0, 0, 0}, {kInf, kInf, kInf}),
       {3.0, 3.0, 0.5}},
  };
  for (const Case &c : cases) {
    const int32_t m = c.p.numcon, n = c.p.numvar;
    const Outcome r = purify(c.p,
                             {c.xx, std::vector<double>(m, 0.0), std::vector<double>(n, 0.0),
                              std::vector<double>(n, 0.0)},
                             0, 2);
    ASSERT_EQ(r.sol.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER) << c.name;
    EXPECT_GT(r.info.cleaniter, 0) << c.name;
    const zolmatest::Check k = zolmatest::check(c.p, r.sol, 0.0, 1e-9);
    EXPECT_LE(k.pviol, 1e-9) << c.name;
    EXPECT_LT(k.pobj, 0.0) << c.name;
    std::vector<int32_t> named(m + n, 0);
    for (const purif_basisentry &e : r.basis) {
      ASSERT_NE(e.vt, PURIF_VT_ART) << c.name;
      ++named[e.vt == PURIF_VT_STRUCT ? e.j : n + e.j];
    }
    for (int32_t v = 0; v < m + n; ++v) {
      const int32_t sk = v < n ? r.skx[v] : r.skc[v - n];
      const double x = v < n ? r.sol.xx[v] : r.sol.xc[v - n];
      EXPECT_NE(sk, ZLM_SK_UNK) << c.name << " item " << v;
      EXPECT_EQ(named[v], sk == ZLM_SK_BAS ? 1 : 0) << c.name << " item " << v;
      if (sk == ZLM_SK_SUPBAS) EXPECT_NE(x, 0.0) << c.name << " item " << v;
      if (sk == ZLM_SK_LOW || sk == ZLM_SK_UPR) EXPECT_EQ(x, 0.0) << c.name << " item " << v;
    }
  }
}

// Primal only (mode 1): a superbasic column whose reduced cost pays in a
// direction that no bound limits gives the ray by itself, without the
// simplex; a column with a limit moves the way that pays and the run ends
// optimal. Each outcome judged by the checker on the problem.
TEST(Purification, PrimalOnlyDirectionsAndTheirRay)
{
  // min -x1 with x1 - x2 <= 1, x >= 0: unbounded along x1 = x2.
  const Problem unbounded = make(2, {-1, 0}, {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInf, 1}},
                                 {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInf, kInf});
  // min -x1 with x1 + x2 <= 4, 0 <= x <= 3: the optimum -3 at x1 = 3.
  const Problem bounded = make(2, {-1, 0}, {{{{0, 1}, {1, 1}}, ZLM_BK_UP, -kInf, 4}},
                               {ZLM_BK_RA, ZLM_BK_RA}, {0, 0}, {3, 3});
  struct Case {
    const char *name;
    const Problem *p;
    std::vector<double> xx;
  };
  const Case cases[] = {
      {"ray from the interior", &unbounded, {2.0, 2.0}},
      {"ray from beside the row's bound", &unbounded, {1.5, 0.6}},
      {"bounded", &bounded, {1.0, 1.0}},
  };
  for (const Case &c : cases) {
    const Outcome r = purify(*c.p, {c.xx, {0.0}, {0, 0}, {0, 0}}, 0, 1);
    EXPECT_EQ(r.info.cleaniter, 0) << c.name;
    // One column solve per candidate taken up (no polish in mode 1).
    EXPECT_GT(r.info.primaliter, 0) << c.name;
    EXPECT_EQ(r.info.stagecount[PURIF_STAGE_PRIMALSOLVE], r.info.primaliter) << c.name;
    const zolmatest::Check k = zolmatest::check(*c.p, r.sol, 0.0, 1e-9);
    if (c.p == &unbounded) {
      ASSERT_EQ(r.sol.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER) << c.name;
      EXPECT_EQ(r.info.prosta, 5) << c.name;
      EXPECT_EQ(r.info.certvalid, 1) << c.name;
      EXPECT_LE(k.pviol, 1e-9) << c.name;
      EXPECT_LT(k.pobj, 0.0) << c.name;
      // The column that proved it is at one unit along the ray.
      EXPECT_EQ(std::fabs(r.sol.xx[r.info.certindex]), 1.0) << c.name;
    } else {
      expect_optimal(*c.p, r, -3.0, c.name);
    }
  }
}

// The test of a certificate on the problem itself, whatever the statuses:
// a Farkas ray needs duals whose signs have their bounds and a positive
// bound part; a ray of unboundedness needs every bound's recession cone
// (within the tolerance relative to its size) and a negative cost.
TEST(Purification, CertificateTest)
{
  struct Case {
    const char *name;
    bool upper2;  // x2 has its upper bound 1 (else none)
    int32_t prosta;
    std::vector<double> v;  // y for prosta 4, x for prosta 5
    bool holds;
  };
  // Primal infeasible: x1 + x2 >= 3 with 0 <= x <= 1 (x2 without its upper
  // bound the problem is feasible). Unbounded: min -x1 with x1 - x2 <= 1.
  const Case cases[] = {
      {"farkas", true, 4, {1.0}, true},
      {"farkas scaled", true, 4, {1e-7}, true},
      {"farkas wrong sign", true, 4, {-1.0}, false},
      {"farkas missing bound", false, 4, {1.0}, false},
      {"farkas zero", true, 4, {0.0}, false},
      {"ray", true, 5, {1.0, 1.0}, true},
      {"ray within tolerance", true, 5, {1.0, 1.0 - 1e-9}, true},
      {"ray leaves the row's cone", true, 5, {1.0, 0.0}, false},
      {"ray leaves a column's cone", true, 5, {-1.0, -1.0}, false},
      {"ray without descent", true, 5, {0.0, 1.0}, false},
      {"no certificate", true, 1, {1.0}, false},
  };
  purif_settings param;
  purif_default_settings(&param);
  for (const Case &c : cases) {
    const Problem p = c.prosta == 4 ? make(2, {0, 0}, {{{{0, 1}, {1, 1}}, ZLM_BK_LO, 3, kInf}},
                                           {ZLM_BK_RA, c.upper2 ? ZLM_BK_RA : ZLM_BK_LO}, {0, 0},
                                           {1, c.upper2 ? 1 : kInf})
                                    : make(2, {-1, 0}, {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInf, 1}},
                                           {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInf, kInf});
    View view(p);
    std::vector<double> y(1, 0.0), xx(2, 0.0);
    if (c.prosta == 5)
      xx = c.v;
    else
      y = c.v;
    purif_result res{};
    res.y = y.data();
    res.xx = xx.data();
    EXPECT_EQ(purif_certificateholds(&param, &view.prob, &res, c.prosta), c.holds) << c.name;
  }
}

// A small problem for the purification's inner routines, built column by
// column, with the result arrays a basis and its values come in: the system
// environment, the matrix and the state live as long as the builder.
struct Rig {
  Rig()
  {
    sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(sys, nullptr);
    purif_default_settings(&param);
  }
  ~Rig()
  {
    finish();
    spmat_destroy(&a);
    sysenv_destroy(&sys);
  }
  Rig(const Rig &) = delete;
  Rig &operator=(const Rig &) = delete;

  int32_t column(const std::vector<std::pair<int32_t, double>> &entries, double c)
  {
    begin.push_back(static_cast<int64_t>(index.size()));
    for (const auto &[i, v] : entries) {
      index.push_back(i);
      value.push_back(v);
    }
    end.push_back(static_cast<int64_t>(index.size()));
    cost.push_back(c);
    return static_cast<int32_t>(cost.size()) - 1;
  }

  // m rows of one key and one pair of bounds, every column of one key and
  // pair; the arrays stay open to changes before make().
  void bounds(int32_t m, int32_t bkr, double bl, double bu, int32_t bkcol, double lo, double up)
  {
    const size_t n = cost.size();
    bkc.assign(m, bkr);
    blc.assign(m, bl);
    buc.assign(m, bu);
    bkx.assign(n, bkcol);
    blx.assign(n, lo);
    bux.assign(n, up);
  }

  // The matrix, the problem record and the result record; result arrays
  // not sized yet start with FX rows at blc, LO columns at 0 and zero
  // basic values, an artificial basis and, with duals, y = 0.
  void make(bool duals)
  {
    const int32_t m = static_cast<int32_t>(bkc.size()), n = static_cast<int32_t>(cost.size());
    a = spmat_createover(sys, nullptr, n, m, n, m, 0, static_cast<int64_t>(index.size()),
                         begin.data(), end.data(), index.data(), value.data());
    ASSERT_NE(a, nullptr);
    prob = {m,          n,          cost.data(), cfix,       a,         bkc.data(),
            blc.data(), buc.data(), bkx.data(),  blx.data(), bux.data()};
    if (basis.empty()) {
      basis.resize(m);
      for (int32_t i = 0; i < m; ++i) basis[i] = {PURIF_VT_ART, i};
    }
    if (skc.empty()) skc.assign(m, PURIF_SK_FX);
    if (skx.empty()) skx.assign(n, PURIF_SK_LO);
    if (xc.empty()) xc = blc;
    if (xx.empty()) xx.assign(n, 0.0);
    if (xb.empty()) xb.assign(m, 0.0);
    if (duals && y.empty()) y.assign(m, 0.0);
    res = {basis.data(), skc.data(), skx.data(), xc.data(), xx.data(), xb.data(),
           nullptr,      nullptr,    nullptr,    nullptr,   nullptr};
    if (duals) res.y = y.data();
  }

  // The state on the interior statuses (the result's own when none) and
  // its first factor.
  bool start(const int32_t *iskx = nullptr)
  {
    started = purif_state_init(&s, sys, &param, &prob, nullptr, iskx ? iskx : skx.data(), &res);
    return started && purif_state_factor(&s) == 0;
  }

  void finish()
  {
    if (started) purif_state_finish(&s, &res);
    started = false;
  }

  sysenvt *sys = nullptr;
  std::vector<int64_t> begin, end;
  std::vector<int32_t> index;
  std::vector<double> value, cost;
  double cfix = 0.0;
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, blx, bux;
  spmatt *a = nullptr;
  purif_problem prob{};
  std::vector<purif_basisentry> basis;
  std::vector<int32_t> skc, skx;
  std::vector<double> xc, xx, xb, y;
  purif_result res{};
  purif_info info{};  // outlives finish(), which writes the factor's counters into it
  purif_settings param;
  purif_state s;
  bool started = false;
};

// The primal check on x1 = b (a fixed row, x1 basic in [0, 1]) with an
// empty column x2 at its lower bound: a basic value exactly tolx outside
// its bound is not counted, one further out is; a ray reads every bound as
// 0 and leaves cfix out, and the fixed row's activity x1 = 1 of the ray
// is left as its residual. The print switch gives the begin, objective and
// end lines, and when positive a bound line per violating basic variable.
TEST(PurificationCheck, PrimalMeasures)
{
  const double tol = std::ldexp(1.0, -20);
  struct Case {
    const char *name;
    double b;
    int32_t prosta, checkprint;
    int32_t numviol;
    double maxviol, obj, pnorm, feasieq;
  };
  const Case cases[] = {
      {"within by equality", 1.0 + tol, 0, 0, 0, tol, 3.0 * (1.0 + tol) + 5.0, 1.0 + tol, 0.0},
      {"beyond", 1.0 + 2.0 * tol, 0, 1, 1, 2.0 * tol, 3.0 * (1.0 + 2.0 * tol) + 5.0, 1.0 + 2 * tol,
       0.0},
      // x1 = 1 leaves its recession cone; the fixed row's is {0}, which the
      // ray's activity 1 misses by its residual.
      {"ray", 1.0, 5, 0, 1, 1.0, 3.0, 0.0, 1.0},
      {"printed", 1.0, 0, -1, 0, 0.0, 8.0, 1.0, 0.0},
  };
  for (const Case &c : cases) {
    Rig r;
    std::string printed;
    sysenv_setprintfunc(r.sys, 0, &printed,
                        [](void *h, const char *text) { *static_cast<std::string *>(h) += text; });
    r.column({{0, 1.0}}, 3.0);
    r.column({}, 1.0);
    r.cfix = 5.0;
    r.bounds(1, PURIF_BK_FX, c.b, c.b, PURIF_BK_RA, 0.0, 1.0);
    r.bkx[1] = PURIF_BK_LO;
    r.bux[1] = kInf;
    r.basis = {{PURIF_VT_STRUCT, 0}};
    r.skx = {PURIF_SK_BS, PURIF_SK_LO};
    r.xx = {c.b, 0.0};
    r.xb = {c.b};
    r.make(false);
    const double ixx[2] = {0.5, 0.5};
    r.param.tolx = tol;
    r.param.checkprint = c.checkprint;
    purif_info info{};
    info.prosta = c.prosta;
    purif_primal_check(r.sys, &r.param, &r.prob, ixx, &r.res, &info);
    EXPECT_EQ(info.pnumviol, c.numviol) << c.name;
    EXPECT_EQ(info.pmaxviol, c.maxviol) << c.name;
    EXPECT_EQ(info.pobj, c.obj) << c.name;
    EXPECT_EQ(info.pnorm, c.pnorm) << c.name;
    EXPECT_EQ(info.pfeasieq, c.feasieq) << c.name;
    EXPECT_EQ(info.pxbsum, c.b) << c.name;
    const bool lines = c.checkprint != 0;
    EXPECT_EQ(printed.find("). begin prosta: ") != std::string::npos, lines) << c.name;
    EXPECT_EQ(printed.find("usrwobj=") != std::string::npos, lines) << c.name;
    EXPECT_EQ(printed.find("). end") != std::string::npos, lines) << c.name;
    EXPECT_EQ(printed.find("oxx") != std::string::npos, c.checkprint > 0) << c.name;
  }
}

// A ray whose basis left a row superbasic (a classic simplex ray that moved
// a nonbasic row's activity) is measured, not refused: the row's activity
// against the recession cone of its key. On the row x0 - x1 >= 0 with the
// ray x = (1, 1 + a), activity -a: in the cone for a <= 0, a violation
// of a beyond it; an FR row holds either way.
TEST(PurificationCheck, RayWithASuperbasicRowIsMeasured)
{
  struct Case {
    const char *name;
    int32_t bkc;
    double a;
    int32_t numviol;
    double maxviol;
  };
  const Case cases[] = {
      {"in the cone", PURIF_BK_LO, -0.5, 0, 0.0},
      {"on its bound", PURIF_BK_LO, 0.0, 0, 0.0},
      {"out of the cone", PURIF_BK_LO, 0.25, 1, 0.25},
      {"free row", PURIF_BK_FR, 0.25, 0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.column({{0, 1.0}}, -1.0);
    r.column({{0, -1.0}}, 0.0);
    r.bounds(1, c.bkc, 0.0, kInf, PURIF_BK_LO, 0.0, kInf);
    r.basis = {{PURIF_VT_STRUCT, 0}};
    r.skc = {PURIF_SK_SB};
    r.skx = {PURIF_SK_BS, PURIF_SK_SB};
    r.xc = {-c.a};
    r.xx = {1.0, 1.0 + c.a};
    r.xb = {1.0};
    r.make(false);
    purif_info info{};
    info.prosta = 5;
    purif_primal_check(r.sys, &r.param, &r.prob, nullptr, &r.res, &info);
    EXPECT_EQ(info.pnumviol, c.numviol);
    EXPECT_EQ(info.pmaxviol, c.maxviol);
    EXPECT_EQ(info.pobj, -1.0);
  }
}

// The basic values' sum counts a basic row's activity beside the basic
// columns' values: x0 basic at 2 on row 0 (x0 = 2), row 1's logical basic
// at its activity -0.5 (x0 - x1 in [-1, 1] with x1 at 2.5).
TEST(PurificationCheck, BasicValuesSumTakesBasicRows)
{
  Rig r;
  r.column({{0, 1.0}, {1, 1.0}}, 1.0);
  r.column({{1, -1.0}}, 0.0);
  r.bounds(2, PURIF_BK_FX, 2.0, 2.0, PURIF_BK_LO, 0.0, kInf);
  r.bkc[1] = PURIF_BK_RA;
  r.blc[1] = -1.0;
  r.buc[1] = 1.0;
  r.basis = {{PURIF_VT_STRUCT, 0}, {PURIF_VT_SLACK, 1}};
  r.skc = {PURIF_SK_FX, PURIF_SK_BS};
  r.skx = {PURIF_SK_BS, PURIF_SK_SB};
  r.xc = {2.0, -0.5};
  r.xx = {2.0, 2.5};
  r.xb = {2.0, -0.5};
  r.make(false);
  purif_info info{};
  purif_primal_check(r.sys, &r.param, &r.prob, nullptr, &r.res, &info);
  EXPECT_EQ(info.pnumviol, 0);
  EXPECT_EQ(info.pfeasieq, 0.0);
  EXPECT_EQ(info.pxbsum, 2.5);
}

// The primal check refuses statuses its keys cannot hold and basis entries
// outside the problem, in the solution and in the ray case alike: on the
// row x1 = 1 with x1 basic and x2 an empty column, each case changes one
// key, status or entry.
TEST(PurificationCheckDeathTest, PrimalStatusesThatTheKeysCannotHold)
{
  struct Case {
    const char *name;
    int32_t prosta;
    int32_t bkx2, skx2, bkc, skc;
    purif_basisentry entry;
    const char *message;
  };
  const purif_basisentry x1{PURIF_VT_STRUCT, 0};
  const Case cases[] = {
      {"at a lower bound it lacks", 0, PURIF_BK_FR, PURIF_SK_LO, PURIF_BK_FX, PURIF_SK_FX, x1,
       "LO error"},
      {"fixed without a lower bound", 5, PURIF_BK_UP, PURIF_SK_FX, PURIF_BK_FX, PURIF_SK_FX, x1,
       "LO error"},
      {"at an upper bound it lacks", 0, PURIF_BK_LO, PURIF_SK_UP, PURIF_BK_FX, PURIF_SK_FX, x1,
       "2. UP error"},
      {"ray at an upper bound it lacks", 5, PURIF_BK_LO, PURIF_SK_UP, PURIF_BK_FX, PURIF_SK_FX, x1,
       "1. UP error"},
      {"unknown column status", 0, PURIF_BK_LO, PURIF_SK_IF, PURIF_BK_FX, PURIF_SK_FX, x1,
       "2. csk"},
      {"ray with an unknown column status", 5, PURIF_BK_LO, PURIF_SK_IF, PURIF_BK_FX, PURIF_SK_FX,
       x1, "ocsk\\[1\\]=6"},
      {"unknown row status", 0, PURIF_BK_LO, PURIF_SK_LO, PURIF_BK_LO, 7, x1, "orsk"},
      {"column outside the problem",
       0,
       PURIF_BK_LO,
       PURIF_SK_LO,
       PURIF_BK_FX,
       PURIF_SK_FX,
       {PURIF_VT_STRUCT, 2},
       "Basis error"},
      {"unknown entry kind", 0, PURIF_BK_LO, PURIF_SK_LO, PURIF_BK_FX, PURIF_SK_FX, {3, 0}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.column({{0, 1.0}}, 3.0);
    r.column({}, 1.0);
    r.bounds(1, c.bkc, 1.0, 1.0, PURIF_BK_RA, 0.0, 1.0);
    r.bkx[1] = c.bkx2;
    r.basis = {c.entry};
    r.skc = {c.skc};
    r.skx = {PURIF_SK_BS, c.skx2};
    r.xx = {1.0, 0.0};
    r.xb = {1.0};
    r.make(false);
    sysenv_putfatalfunc(r.sys, nullptr, fataltostderr);
    purif_info info{};
    info.prosta = c.prosta;
    EXPECT_DEATH(purif_primal_check(r.sys, &r.param, &r.prob, nullptr, &r.res, &info), c.message);
  }
  // The same record with the statuses its keys hold passes in both cases
  // (the ray leaves cfix out).
  for (const int32_t prosta : {0, 5}) {
    Rig r;
    r.column({{0, 1.0}}, 3.0);
    r.column({}, 1.0);
    r.cfix = 5.0;
    r.bounds(1, PURIF_BK_FX, 1.0, 1.0, PURIF_BK_RA, 0.0, 1.0);
    r.basis = {x1};
    r.skx = {PURIF_SK_BS, PURIF_SK_UP};
    r.xx = {1.0, 1.0};
    r.xb = {1.0};
    r.make(false);
    purif_info info{};
    info.prosta = prosta;
    purif_primal_check(r.sys, &r.param, &r.prob, nullptr, &r.res, &info);
    EXPECT_EQ(info.pobj, prosta == 5 ? 4.0 : 9.0) << prosta;
  }
}

// The primal check against a dense computation on seeded random problems:
// rows of every key at their statuses or with their slacks basic, columns
// at their bounds, superbasic or basic, and artificials in the basis, all
// values perturbed. The right-hand side r = xc_N - A_N x_N and the residual
// r - (A_B x_B - slacks + artificials) are recomputed from the dense
// matrix; the violations count the basic slots only. The work passed in
// holds the residual afterwards. Read as a ray, the same values are
// measured against the recession cones of every row and column.
TEST(PurificationCheck, PrimalMeasuresMatchADenseComputation)
{
  std::mt19937 rng(20261221);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  const int32_t keys[] = {PURIF_BK_LO, PURIF_BK_UP, PURIF_BK_FX, PURIF_BK_FR, PURIF_BK_RA};
  for (int32_t trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    const int32_t m = 3 + trial % 5, n = 4 + trial % 7;
    Rig r;
    std::vector<std::vector<double>> dense(m, std::vector<double>(n, 0.0));
    for (int32_t j = 0; j < n; ++j) {
      std::vector<std::pair<int32_t, double>> entries;
      for (int32_t i = 0; i < m; ++i)
        if (rng() % 2 == 0) {
          dense[i][j] = std::round(8.0 * uni(rng)) / 4.0;
          if (dense[i][j] != 0.0) entries.push_back({i, dense[i][j]});
        }
      r.column(entries, uni(rng));
    }
    r.cfix = uni(rng);
    r.bounds(m, PURIF_BK_FX, 0.0, 0.0, PURIF_BK_RA, 0.0, 0.0);
    auto boundsof = [&](int32_t bk, double *bl, double *bu) {
      *bl = bk == PURIF_BK_UP || bk == PURIF_BK_FR ? -kInf : std::round(4.0 * uni(rng)) / 2.0;
      *bu = bk == PURIF_BK_LO || bk == PURIF_BK_FR ? kInf
            : bk == PURIF_BK_FX                    ? *bl
                                                   : *bl + 1.0 + (rng() % 3);
    };
    for (int32_t i = 0; i < m; ++i) {
      r.bkc[i] = keys[rng() % 5];
      boundsof(r.bkc[i], &r.blc[i], &r.buc[i]);
    }
    for (int32_t j = 0; j < n; ++j) {
      r.bkx[j] = keys[rng() % 5];
      boundsof(r.bkx[j], &r.blx[j], &r.bux[j]);
    }
    // Nonbasic statuses the keys hold; the basic slots take what is left.
    r.skc.assign(m, PURIF_SK_SB);
    r.xc.assign(m, 0.0);
    r.skx.assign(n, PURIF_SK_SB);
    r.xx.assign(n, 0.0);
    std::vector<double> rowval(m, 0.0), colval(n, 0.0);
    auto atbound = [&](int32_t bk, double bl, double bu, int32_t *sk) {
      if (bk == PURIF_BK_FX)
        *sk = PURIF_SK_FX;
      else if (bk == PURIF_BK_LO || (bk == PURIF_BK_RA && rng() % 2 == 0))
        *sk = PURIF_SK_LO;
      else if (bk == PURIF_BK_UP || bk == PURIF_BK_RA)
        *sk = PURIF_SK_UP;
      else
        *sk = PURIF_SK_SB;
      return *sk == PURIF_SK_LO || *sk == PURIF_SK_FX ? bl : *sk == PURIF_SK_UP ? bu : uni(rng);
    };
    for (int32_t i = 0; i < m; ++i) {
      rowval[i] = atbound(r.bkc[i], r.blc[i], r.buc[i], &r.skc[i]);
      r.xc[i] = rowval[i];
    }
    for (int32_t j = 0; j < n; ++j) {
      colval[j] = atbound(r.bkx[j], r.blx[j], r.bux[j], &r.skx[j]);
      r.xx[j] = colval[j];
    }
    r.basis.assign(m, {PURIF_VT_ART, 0});
    r.xb.assign(m, 0.0);
    std::vector<double> art(m, 0.0);
    double maxviol = 0.0, xbsum = 0.0;
    int32_t numviol = 0;
    for (int32_t p = 0; p < m; ++p) {
      const double xb = 2.0 * uni(rng);
      r.xb[p] = xb;
      xbsum += std::fabs(xb);
      double v = 0.0;
      const int32_t kind = static_cast<int32_t>(rng() % 3);
      if (kind == 0 && r.skc[p] != PURIF_SK_BS) {
        r.basis[p] = {PURIF_VT_SLACK, p};
        r.skc[p] = PURIF_SK_BS;
        rowval[p] = xb;
        r.xc[p] = xb;
        v = optdat_boundviolation(xb, r.bkc[p], r.blc[p], r.buc[p]);
      } else if (kind == 1 && r.skx[p % n] != PURIF_SK_BS) {
        const int32_t j = p % n;
        r.basis[p] = {PURIF_VT_STRUCT, j};
        r.skx[j] = PURIF_SK_BS;
        colval[j] = xb;
        r.xx[j] = xb;
        v = optdat_boundviolation(xb, r.bkx[j], r.blx[j], r.bux[j]);
      } else {
        r.basis[p] = {PURIF_VT_ART, p};
        art[p] = xb;
        v = std::fabs(xb);
      }
      maxviol = std::max(maxviol, v);
      numviol += v > r.param.tolx;
    }
    r.make(false);
    double rhssum = 0.0, rhsmax = 0.0, residsum = 0.0, residmax = 0.0, obj = r.cfix;
    std::vector<double> resid(m);
    for (int32_t i = 0; i < m; ++i) {
      double rhs = r.skc[i] == PURIF_SK_BS ? 0.0 : rowval[i];
      double full = rowval[i] - art[i];
      for (int32_t j = 0; j < n; ++j) {
        if (r.skx[j] != PURIF_SK_BS) rhs -= dense[i][j] * colval[j];
        full -= dense[i][j] * colval[j];
      }
      rhssum += std::fabs(rhs);
      rhsmax = std::max(rhsmax, std::fabs(rhs));
      resid[i] = full;
      residsum += std::fabs(full);
      residmax = std::max(residmax, std::fabs(full));
    }
    for (int32_t j = 0; j < n; ++j) obj += r.cost[j] * colval[j];
    std::vector<double> work(m + 1, 7.0);
    purif_info info{};
    purif_primal_check(r.sys, &r.param, &r.prob, nullptr, &r.res, &info,
                       static_cast<int64_t>(work.size()), work.data());
    const double eps = 1e-12;
    EXPECT_EQ(info.pnumviol, numviol);
    EXPECT_NEAR(info.pmaxviol, std::max(maxviol, residmax), eps);
    EXPECT_NEAR(info.prhssum, rhssum, eps);
    EXPECT_NEAR(info.pnorm, rhsmax, eps);
    EXPECT_NEAR(info.presidsum, residsum, eps);
    EXPECT_NEAR(info.pfeasieq, residmax, eps);
    EXPECT_NEAR(info.pxbsum, xbsum, eps);
    EXPECT_NEAR(info.pobj, obj, eps);
    for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(std::fabs(work[i]), std::fabs(resid[i]), eps);
    EXPECT_EQ(work[m], 7.0);
    // The same values read as a ray: rows and columns against bounds 0
    // (a fixed row's activity must be 0), the artificials by their size.
    double raymax = 0.0, rayresidmax = 0.0, rayobj = 0.0;
    int32_t raynum = 0;
    const auto ray = [&](double v) {
      raymax = std::max(raymax, v);
      raynum += v > r.param.tolx;
    };
    for (int32_t i = 0; i < m; ++i) {
      double ri = r.bkc[i] == PURIF_BK_FX ? 0.0 : r.xc[i];
      if (r.bkc[i] != PURIF_BK_FX) ray(optdat_boundviolation(r.xc[i], r.bkc[i], 0.0, 0.0));
      for (int32_t j = 0; j < n; ++j) ri -= dense[i][j] * r.xx[j];
      rayresidmax = std::max(rayresidmax, std::fabs(ri));
    }
    for (int32_t j = 0; j < n; ++j) {
      ray(optdat_boundviolation(r.xx[j], r.bkx[j], 0.0, 0.0));
      rayobj += r.cost[j] * r.xx[j];
    }
    for (int32_t p = 0; p < m; ++p)
      if (r.basis[p].vt == PURIF_VT_ART) ray(std::fabs(r.xb[p]));
    purif_info rayinfo{};
    rayinfo.prosta = 5;
    purif_primal_check(r.sys, &r.param, &r.prob, nullptr, &r.res, &rayinfo);
    EXPECT_EQ(rayinfo.pnumviol, raynum);
    EXPECT_NEAR(rayinfo.pmaxviol, std::max(raymax, rayresidmax), eps);
    EXPECT_NEAR(rayinfo.pfeasieq, rayresidmax, eps);
    EXPECT_EQ(rayinfo.pnorm, 0.0);
    EXPECT_EQ(rayinfo.prhssum, 0.0);
    EXPECT_NEAR(rayinfo.pobj, rayobj, eps);
    EXPECT_NEAR(rayinfo.pxbsum, xbsum, eps);
  }
}

// Work shorter than the m entries of r is fatal.
TEST(PurificationCheckDeathTest, PrimalWorkShorterThanTheRows)
{
  Rig r;
  r.column({{0, 1.0}, {1, 1.0}}, 1.0);
  r.bounds(2, PURIF_BK_FX, 1.0, 1.0, PURIF_BK_LO, 0.0, kInf);
  r.make(false);
  sysenv_putfatalfunc(r.sys, nullptr, fataltostderr);
  double work[1] = {0.0};
  purif_info info{};
  EXPECT_DEATH(purif_primal_check(r.sys, &r.param, &r.prob, nullptr, &r.res, &info, 1, work),
               "Work space");
}

// The dual check on one row x1 + x2 = 0 with y = -0.5 (v = c + 0.5 a):
// column x1 of cost 0 and key FR gets v = 0.5. Unknown (0) it counts as
// infeasible by 0.5, at its lower bound (3) or basic (1) by nothing; a
// status beyond FX is fatal. Column x2 (cost -0.5, v = 0) stays at its
// lower bound throughout.
TEST(PurificationCheckDeathTest, DualMeasuresByStatus)
{
  struct Case {
    int32_t sk;
    int32_t numviol;
    double sumviol;
  };
  const Case cases[] = {
      {PURIF_SK_UN, 1, 0.5}, {PURIF_SK_LO, 0, 0.0}, {PURIF_SK_BS, 0, 0.0}, {PURIF_SK_IF, 0, 0.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << c.sk);
    Rig r;
    r.column({{0, 1.0}}, 0.0);
    r.column({{0, 1.0}}, -0.5);
    r.bounds(1, PURIF_BK_FX, 0.0, 0.0, PURIF_BK_LO, 0.0, kInf);
    r.bkx[0] = PURIF_BK_FR;
    r.skx = {c.sk, PURIF_SK_LO};
    r.y = {-0.5};
    r.make(true);
    sysenv_putfatalfunc(r.sys, nullptr, fataltostderr);
    purif_info info{};
    if (c.sk > PURIF_SK_FX) {
      EXPECT_DEATH(purif_dual_check(r.sys, &r.param, &r.prob, &r.res, &info),
                   "Unknown variable status oskx\\[0\\]: 6");
    } else {
      purif_dual_check(r.sys, &r.param, &r.prob, &r.res, &info);
      EXPECT_EQ(info.dnumviol, c.numviol);
      EXPECT_EQ(info.dsumviol, c.sumviol);
    }
  }
}

// The basis helpers: a saved status comes back only over SB and only when
// it is a bound status; slack and artificial entries move to their own rows.
TEST(PurificationHelpers, RestoreStatusAndSortBasisByRow)
{
  const int32_t saved[] = {PURIF_SK_LO, PURIF_SK_BS, PURIF_SK_SB, PURIF_SK_UP, PURIF_SK_LO};
  int32_t skx[] = {PURIF_SK_SB, PURIF_SK_SB, PURIF_SK_SB, PURIF_SK_SB, PURIF_SK_BS};
  purif_restorestatus(5, saved, skx);
  const std::vector<int32_t> want = {PURIF_SK_LO, PURIF_SK_SB, PURIF_SK_SB, PURIF_SK_UP,
                                     PURIF_SK_BS};
  EXPECT_EQ(std::vector<int32_t>(skx, skx + 5), want);

  purif_basisentry basis[] = {
      {PURIF_VT_ART, 2}, {PURIF_VT_STRUCT, 7}, {PURIF_VT_SLACK, 0}, {PURIF_VT_SLACK, 3}};
  const int32_t positions[] = {0, 1, 2, 3};
  purif_sortbasisbyrow(4, positions, basis);
  EXPECT_EQ(basis[0].vt, PURIF_VT_SLACK);
  EXPECT_EQ(basis[0].j, 0);
  EXPECT_EQ(basis[1].vt, PURIF_VT_STRUCT);
  EXPECT_EQ(basis[2].vt, PURIF_VT_ART);
  EXPECT_EQ(basis[2].j, 2);
  EXPECT_EQ(basis[3].j, 3);
}

// Small tasks through the legacy optimizer: without constraints, with an
// empty row and an empty column, a cycling-prone degenerate one, infeasible
// and unbounded. From a
// certificate of the interior point the basis identification makes a basic
// certificate, judged by the checker on the problem, unless the basis is
// asked for only from feasible solutions.
TEST(LegacyInteriorPointTasks, EdgeCases)
{
  struct Case {
    const char *name;
    void (*make)(ZLMtask_t);
    int32_t solsta;  // of the interior and of the basic solution
    double optimum;
  };
  const Case cases[] = {
      {"no constraints",
       [](ZLMtask_t t) {
         ZLM_appendvars(t, 2);
         ZLM_putcj(t, 0, 1.0);
         ZLM_putcj(t, 1, -1.0);
         ZLM_putvarbound(t, 0, ZLM_BK_RA, -1.0, 2.0);
         ZLM_putvarbound(t, 1, ZLM_BK_RA, -1.0, 2.0);
       },
       ZLM_SOL_STA_OPTIMAL, -3.0},
      {"empty row and column",
       [](ZLMtask_t t) {
         ZLM_appendvars(t, 3);
         ZLM_appendcons(t, 2);
         ZLM_putcj(t, 0, 1.0);
         ZLM_putcj(t, 2, 2.0);
         ZLM_putaij(t, 0, 0, 1.0);
         ZLM_putaij(t, 0, 2, 1.0);
         ZLM_putconbound(t, 0, ZLM_BK_LO, 1.0, 1e30);
         ZLM_putconbound(t, 1, ZLM_BK_RA, -1.0, 1.0);
         for (int32_t j = 0; j < 3; ++j) ZLM_putvarbound(t, j, ZLM_BK_RA, 0.0, 4.0);
       },
       ZLM_SOL_STA_OPTIMAL, 1.0},
      // Beale's example, on which the simplex with the textbook rule cycles
      // from the degenerate vertex 0: min -3/4 x0 + 20 x1 - 1/2 x2 + 6 x3
      // with 1/4 x0 - 8 x1 - x2 + 9 x3 <= 0, 1/2 x0 - 12 x1 - 1/2 x2 + 3 x3
      // <= 0, x2 <= 1, x >= 0; the optimum -5/4 at x0 = x2 = 1.
      {"Beale's cycling example",
       [](ZLMtask_t t) {
         ZLM_appendvars(t, 4);
         ZLM_appendcons(t, 3);
         const double c[] = {-0.75, 20.0, -0.5, 6.0};
         const double r0[] = {0.25, -8.0, -1.0, 9.0}, r1[] = {0.5, -12.0, -0.5, 3.0};
         for (int32_t j = 0; j < 4; ++j) {
           ZLM_putcj(t, j, c[j]);
           ZLM_putaij(t, 0, j, r0[j]);
           ZLM_putaij(t, 1, j, r1[j]);
           ZLM_putvarbound(t, j, ZLM_BK_LO, 0.0, 1e30);
         }
         ZLM_putaij(t, 2, 2, 1.0);
         for (int32_t i = 0; i < 2; ++i) ZLM_putconbound(t, i, ZLM_BK_UP, -1e30, 0.0);
         ZLM_putconbound(t, 2, ZLM_BK_UP, -1e30, 1.0);
       },
       ZLM_SOL_STA_OPTIMAL, -1.25},
      {"infeasible",
       [](ZLMtask_t t) {
         ZLM_appendvars(t, 2);
         ZLM_appendcons(t, 1);
         ZLM_putaij(t, 0, 0, 1.0);
         ZLM_putaij(t, 0, 1, 1.0);
         ZLM_putconbound(t, 0, ZLM_BK_LO, 3.0, 1e30);
         ZLM_putvarbound(t, 0, ZLM_BK_RA, 0.0, 1.0);
         ZLM_putvarbound(t, 1, ZLM_BK_RA, 0.0, 1.0);
       },
       ZLM_SOL_STA_PRIM_INFEAS_CER, 0.0},
      // min -x1 with x1 - x2 <= 1, x >= 0.
      {"unbounded",
       [](ZLMtask_t t) {
         ZLM_appendvars(t, 2);
         ZLM_appendcons(t, 1);
         ZLM_putcj(t, 0, -1.0);
         ZLM_putaij(t, 0, 0, 1.0);
         ZLM_putaij(t, 0, 1, -1.0);
         ZLM_putconbound(t, 0, ZLM_BK_UP, -1e30, 1.0);
         ZLM_putvarbound(t, 0, ZLM_BK_LO, 0.0, 1e30);
         ZLM_putvarbound(t, 1, ZLM_BK_LO, 0.0, 1e30);
       },
       ZLM_SOL_STA_DUAL_INFEAS_CER, 0.0},
      // min -x0 + x1 with 1 <= x1 <= 5 and x0 >= 0 in no row.
      {"unbounded empty column",
       [](ZLMtask_t t) {
         ZLM_appendvars(t, 2);
         ZLM_appendcons(t, 1);
         ZLM_putcj(t, 0, -1.0);
         ZLM_putcj(t, 1, 1.0);
         ZLM_putaij(t, 0, 1, 1.0);
         ZLM_putconbound(t, 0, ZLM_BK_RA, 1.0, 5.0);
         ZLM_putvarbound(t, 0, ZLM_BK_LO, 0.0, 1e30);
         ZLM_putvarbound(t, 1, ZLM_BK_LO, 0.0, 1e30);
       },
       ZLM_SOL_STA_DUAL_INFEAS_CER, 0.0},
  };
  for (const Case &c : cases) {
    for (const int32_t basis : {ZLM_BI_ALWAYS, ZLM_BI_IF_FEASIBLE}) {
      for (const int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF}) {
        const std::string what = std::string(c.name) +
                                 (basis == ZLM_BI_ALWAYS ? "" : " if feasible") +
                                 (presolve == ZLM_PRESOLVE_MODE_OFF ? " no presolve" : "");
        SCOPED_TRACE(what);
        ZLMenv_t env = nullptr;
        ZLMtask_t task = nullptr;
        ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
        c.make(task);
        const Problem p = zolmatest::gather(task);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, basis), 0);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
        ASSERT_EQ(ZLM_optimize(task), 0);
        int32_t solsta = -1;
        ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
        EXPECT_EQ(solsta, c.solsta);
        const bool certificate = c.solsta != ZLM_SOL_STA_OPTIMAL;
        ZLMbooleant defined = 0;
        ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
        EXPECT_EQ(defined != 0, !certificate || basis == ZLM_BI_ALWAYS);
        if (defined) {
          Outcome r;
          r.sol = zolmatest::fetch(task, p, ZLM_SOL_BAS);
          r.skc.assign(p.numcon, 0);
          r.skx.assign(p.numvar, 0);
          ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, r.skc.data()), 0);
          ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, r.skx.data()), 0);
          if (!certificate) {
            expect_optimal(p, r, c.optimum, what);
          } else {
            EXPECT_EQ(r.sol.solsta, c.solsta);
            const zolmatest::Check k = zolmatest::check(p, r.sol, 0.0, 1e-9);
            if (c.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
              EXPECT_LE(k.dviol, 1e-9);
              EXPECT_GT(k.dobj, 0.0);
            } else {
              EXPECT_LE(k.pviol, 1e-9);
              EXPECT_LT(k.pobj, 0.0);
              // The primal phase alone (primal only, priced by the reduced
              // costs) finds the ray: the simplex is not needed.
              int64_t clean = -1;
              ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_BI_CLEAN_ITER, &clean), 0);
              EXPECT_EQ(clean, 0);
            }
          }
        }
        ZLM_deletetask(&task);
        ZLM_deleteenv(&env);
      }
    }
  }
}

// The progress callback sees the interior point begin, its set-up begin
// and end, its iterations and its end, then the basis identification begin
// and end. A stop at the first iteration ends the run with the user's
// termination and no basis identification; a stop at the identification's
// begin leaves the interior solution without a basic one.
TEST(LegacyInteriorPointTasks, ProgressCallbacks)
{
  struct Seen {
    std::vector<int32_t> codes;
    int32_t stopat = -1;
  };
  const auto record = [](ZLMtask_t, void *handle, ZLMint32t code, const ZLMrealt *,
                         const ZLMint32t *, const ZLMint64t *) -> ZLMint32t {
    Seen *seen = static_cast<Seen *>(handle);
    seen->codes.push_back(code);
    return code == seen->stopat ? 1 : 0;
  };
  for (const int32_t stopat :
       {int32_t{-1}, int32_t{ZLM_CALLBACK_INTPNT}, int32_t{ZLM_CALLBACK_BEGIN_BI},
        int32_t{ZLM_CALLBACK_BEGIN_BI_PRIMAL}, int32_t{ZLM_CALLBACK_END_BI_DUAL}}) {
    SCOPED_TRACE(stopat);
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    Seen seen;
    seen.stopat = stopat;
    ASSERT_EQ(ZLM_putcallbackfunc(task, record, &seen), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ZLMrescodee trm = 0;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const auto at = [&](int32_t code) {
      return std::find(seen.codes.begin(), seen.codes.end(), code) - seen.codes.begin();
    };
    const auto none = static_cast<std::ptrdiff_t>(seen.codes.size());
    const int32_t order[] = {ZLM_CALLBACK_BEGIN_INTPNT, ZLM_CALLBACK_BEGIN_INTPNT_SETUP,
                             ZLM_CALLBACK_END_INTPNT_SETUP, ZLM_CALLBACK_INTPNT,
                             ZLM_CALLBACK_END_INTPNT};
    for (size_t k = 0; k < std::size(order); ++k) {
      ASSERT_LT(at(order[k]), none) << k;
      if (k > 0) EXPECT_LT(at(order[k - 1]), at(order[k])) << k;
    }
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
    if (stopat == ZLM_CALLBACK_INTPNT) {
      EXPECT_EQ(trm, ZLM_RES_TRM_USER_CALLBACK);
      EXPECT_EQ(std::count(seen.codes.begin(), seen.codes.end(), ZLM_CALLBACK_INTPNT), 1);
      EXPECT_EQ(at(ZLM_CALLBACK_BEGIN_BI), none);
      EXPECT_FALSE(defined);
      int32_t solsta = -1;
      ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
      EXPECT_EQ(solsta, ZLM_SOL_STA_UNKNOWN);
    } else if (stopat == ZLM_CALLBACK_BEGIN_BI) {
      EXPECT_LT(at(ZLM_CALLBACK_END_INTPNT), at(ZLM_CALLBACK_BEGIN_BI));
      EXPECT_EQ(trm, ZLM_RES_TRM_USER_CALLBACK);
      EXPECT_EQ(at(ZLM_CALLBACK_END_BI), none);
      EXPECT_FALSE(defined);
    } else if (stopat != -1) {
      // A stop inside the basis identification ends it at once: no phase
      // after it runs and no basic solution is reported.
      EXPECT_EQ(trm, ZLM_RES_TRM_USER_CALLBACK);
      EXPECT_LT(at(stopat), at(ZLM_CALLBACK_END_BI));
      if (stopat == ZLM_CALLBACK_BEGIN_BI_PRIMAL) EXPECT_EQ(at(ZLM_CALLBACK_BEGIN_BI_DUAL), none);
      EXPECT_EQ(std::count(seen.codes.begin(), seen.codes.end(), stopat), 1);
      EXPECT_FALSE(defined);
    } else {
      EXPECT_EQ(trm, ZLM_RES_OK);
      // The phases of the basis identification report in their order.
      const int32_t phases[] = {ZLM_CALLBACK_END_INTPNT,
                                ZLM_CALLBACK_BEGIN_BI,
                                ZLM_CALLBACK_BEGIN_BI_INITIALIZE,
                                ZLM_CALLBACK_END_BI_INITIALIZE,
                                ZLM_CALLBACK_BEGIN_BI_PRIMAL,
                                ZLM_CALLBACK_END_BI_PRIMAL,
                                ZLM_CALLBACK_BEGIN_BI_DUAL,
                                ZLM_CALLBACK_END_BI_DUAL,
                                ZLM_CALLBACK_END_BI};
      for (size_t k = 1; k < std::size(phases); ++k) {
        ASSERT_LT(at(phases[k]), none) << k;
        EXPECT_LT(at(phases[k - 1]), at(phases[k])) << k;
      }
      EXPECT_TRUE(defined);
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

// The clean phase's simplex iterations reach the callback, so a stop there
// ends the run at that iteration: pilot87 in the
// dual form, from the interior point the iteration limit leaves (the
// identification still runs). After 25 iterations the path's own
// identification takes the basis after some seventy-five clean iterations
// (a point at the fast termination needs none to a few tens, by the
// rounding of the dense kernels OpenBLAS picks for the processor); after 19
// it gives up at its exchange limit and the identification on the problem
// itself follows. A stop at half the heartbeats the whole run sends after
// the dual phase leaves no basic solution, no identification after the
// stopped one, and (with one identification) only a part of the clean
// iterations of the run without the stop.
TEST(LegacyInteriorPointTasks, StopInsideTheCleanPhase)
{
  struct Seen {
    bool clean = false;
    int32_t heartbeats = 0, stopat = -1, identifications = 0;
  };
  const auto record = [](ZLMtask_t, void *handle, ZLMint32t code, const ZLMrealt *,
                         const ZLMint32t *, const ZLMint64t *) -> ZLMint32t {
    Seen *seen = static_cast<Seen *>(handle);
    if (code == ZLM_CALLBACK_BEGIN_BI) ++seen->identifications;
    if (code == ZLM_CALLBACK_END_BI_DUAL) seen->clean = true;
    if (seen->clean && code == ZLM_CALLBACK_HEARTBEAT) ++seen->heartbeats;
    return seen->heartbeats == seen->stopat ? 1 : 0;
  };
  struct Case {
    int32_t maxiter, identifications;
  };
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/pilot87.mps.gz";
  for (const Case c : {Case{25, 1}, Case{19, 2}}) {
    ZLMint64t full = 0;
    int32_t heartbeats = 0;
    for (const bool stop : {false, true}) {
      SCOPED_TRACE(testing::Message() << "limit " << c.maxiter << (stop ? " stopped" : " whole"));
      ZLMenv_t env = nullptr;
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      Seen seen;
      if (stop) seen.stopat = heartbeats / 2;
      ASSERT_EQ(ZLM_putcallbackfunc(task, record, &seen), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_MAX_ITERATIONS, c.maxiter), 0);
      ZLMrescodee trm = 0;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      EXPECT_TRUE(seen.clean);
      ZLMbooleant defined = 1;
      ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
      ZLMint64t clean = 0;
      ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_BI_CLEAN_ITER, &clean), 0);
      if (!stop) {
        EXPECT_EQ(trm, ZLM_RES_TRM_MAX_ITERATIONS);
        EXPECT_TRUE(defined);
        EXPECT_EQ(seen.identifications, c.identifications);
        EXPECT_GE(clean, 20);
        EXPECT_GT(seen.heartbeats, 10);
        full = clean;
        heartbeats = seen.heartbeats;
      } else {
        EXPECT_EQ(trm, ZLM_RES_TRM_USER_CALLBACK);
        EXPECT_FALSE(defined);
        EXPECT_EQ(seen.identifications, 1);
        EXPECT_GT(clean, 0);
        if (c.identifications == 1) EXPECT_LT(clean, full);
      }
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
  }
}

// pilot87 in the dual form, its iteration stopped after 19 iterations: the
// identification on the problem itself hands its clean phase a basis from
// which the simplex ends on a basis whose factor errs far above the
// rounding (its solve left rows off by 4.8). Its values, refined once,
// still missed a row by 1.2e-4 beside a point of size 1.6e4; the simplex
// labelled them optimal and the purification refused them: no basic
// solution. Refined until their residual stops falling, they are the
// optimum of the basis.
TEST(LegacyInteriorPointTasks, TheCleanPhaseEndsOnTheValuesOfItsBasis)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/pilot87.mps.gz";
  const zolmatest::Problem p = zolmatest::readproblem(path);
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_MAX_ITERATIONS, 19), 0);
  ZLMrescodee trm = 0;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_TRM_MAX_ITERATIONS);
  ZLMbooleant defined = 0;
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
  ASSERT_TRUE(defined);
  const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(p, bas, 1.0, 1e-9);
  const zolmatest::Relative rel = zolmatest::relative(p, c);
  EXPECT_LE(rel.primal, 1e-9);
  EXPECT_LE(rel.dual, 1e-9);
  EXPECT_NEAR(c.pobj, 301.71034733, 1e-7);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

struct Instance {
  const char *file;
  double optimum;
};

// The whole legacy interior-point path through the task: the interior
// solution and the basic one, each judged by the checker, the basic one by
// the basis check as well; maximization is covered by negating the
// objective of an instance, the dual form by the form parameter on the small
// instances.
class LegacyInteriorPoint : public ::testing::TestWithParam<Instance> {};

TEST_P(LegacyInteriorPoint, BasicSolutionAtTheReference)
{
  const Instance &c = GetParam();
  const std::string file = c.file;
  const bool small = file == "afiro.mps.gz" || file == "adlittle.mps.gz" || file == "sc50a.mps.gz";
  struct Variant {
    int32_t sense, form;
    const char *label;
  };
  for (const Variant v : {Variant{ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_SOLVE_FREE, ""},
                          Variant{ZLM_OBJECTIVE_SENSE_MAXIMIZE, ZLM_SOLVE_FREE, " max"},
                          Variant{ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_SOLVE_DUAL, " dual form"}}) {
    const int32_t sense = v.sense;
    if (sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE && file != "afiro.mps.gz") continue;
    if (v.form == ZLM_SOLVE_DUAL && !small) continue;
    const std::string what = file + v.label;
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    double optimum = c.optimum;
    if (sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE) {
      int32_t n = 0;
      ZLM_getnumvar(task, &n);
      for (int32_t j = 0; j < n; ++j) {
        double cj = 0.0;
        ZLM_getcj(task, j, &cj);
        ZLM_putcj(task, j, -cj);
      }
      ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
      optimum = -optimum;
    }
    const Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, v.form), 0);
    ZLMrescodee trm;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0) << what;
    const Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    EXPECT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL) << what;
    const double scale = 1.0 + std::fabs(optimum);
    const zolmatest::Check ki = zolmatest::check(p, itr, 1.0, 1e-6);
    EXPECT_NEAR(ki.pobj, optimum, 1e-6 * scale) << what;
    Outcome r;
    r.sol = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    r.skc.assign(p.numcon, 0);
    r.skx.assign(p.numvar, 0);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, r.skc.data()), 0) << what;
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, r.skx.data()), 0) << what;
    int64_t clean = 0;
    ZLM_getlintinf(task, ZLM_LIINF_BI_CLEAN_ITER, &clean);
    r.info.cleaniter = clean;
    expect_optimal(p, r, optimum, what);
    // The purification's own phases do the work on afiro and say so.
    int64_t primal = 0, dual = 0;
    ZLM_getlintinf(task, ZLM_LIINF_BI_PRIMAL_ITER, &primal);
    ZLM_getlintinf(task, ZLM_LIINF_BI_DUAL_ITER, &dual);
    if (file == "afiro.mps.gz") EXPECT_GT(primal + dual, 0) << what;
    // From the interior optimum of the free form the phases reach an
    // optimal basis themselves on these instances: the clean phase is a
    // fallback, not part of the work. 80bau3b is the exception when the
    // dense kernels round without fused multiply-adds (OpenBLAS's Prescott
    // and Sandybridge cores): its interior optimum is a little rougher, the
    // primal phase's refinement leaves three basic values outside their
    // bounds, and the clean phase repairs them.
    const bool rough = file == "80bau3b.mps.gz";
    if (v.form == ZLM_SOLVE_FREE && !rough) EXPECT_EQ(clean, 0) << what;
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

// A rough interior point (loose gap and feasibility tolerances) leaves more
// to the purification: superbasic columns off the optimal face and duals
// that price badly. The basic solution must still be optimal and valid.
TEST(LegacyInteriorPointTasks, RoughInteriorPointsStillGiveOptimalBases)
{
  const Instance cases[] = {{"afiro.mps.gz", -4.6475314286E+02},
                            {"sc50a.mps.gz", -6.4575077059E+01},
                            {"e226.mps.gz", -11.6389290724},
                            {"scfxm1.mps.gz", 1.8416759028E+04}};
  for (const Instance &c : cases) {
    SCOPED_TRACE(c.file);
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    const Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_TOL_REL_GAP, 1e-4), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_TOL_PFEAS, 1e-5), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_TOL_DFEAS, 1e-5), 0);
    ZLMrescodee trm;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    Outcome r;
    r.sol = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    r.skc.assign(p.numcon, 0);
    r.skx.assign(p.numvar, 0);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, r.skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, r.skx.data()), 0);
    expect_optimal(p, r, c.optimum, c.file);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

const Instance kNetlib[] = {
    {"afiro.mps.gz", -4.6475314286E+02},  {"adlittle.mps.gz", 2.2549496316E+05},
    {"sc50a.mps.gz", -6.4575077059E+01},  {"e226.mps.gz", -11.6389290724},
    {"25fv47.mps.gz", 5.5018458883E+03},  {"scfxm1.mps.gz", 1.8416759028E+04},
    {"degen3.mps.gz", -9.8729400000E+02}, {"stocfor2.mps.gz", -3.9024408538E+04},
    {"perold.mps.gz", -9.3807552782E+03}, {"woodw.mps.gz", 1.3044763331E+00},
    {"qap8.mps.gz", 2.0350000000E+02},    {"80bau3b.mps.gz", 987224.1924},
    {"fit2p.mps.gz", 6.8464293294E+04},   {"pilot87.mps.gz", 301.7103473},
};

INSTANTIATE_TEST_SUITE_P(Instances, LegacyInteriorPoint, ::testing::ValuesIn(kNetlib),
                         [](const ::testing::TestParamInfo<Instance> &info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace

// The primal polish on one row x1 + x2 = 2 with x1 in [0, 1] basic at 2 (a
// violation of 1) and x2 in [0, 3] at its lower bound: x2 rises until x1
// reaches its upper bound and leaves there, when x2's reduced cost is zero;
// with a reduced cost the move would break dual feasibility and is not
// made.
TEST(PurificationPolish, RepairsBoundViolationsWithoutLosingDualFeasibility)
{
  struct Case {
    const char *name;
    double c2;       // cost of x2 (x1 costs 0)
    double bu1;      // upper bound of x1
    bool exchanged;  // x2 enters, x1 leaves at its upper bound
  };
  const Case cases[] = {
      {"violation, zero reduced cost", 0.0, 1.0, true},
      {"violation, reduced cost", 1.0, 1.0, false},
      {"no violation", 0.0, 2.5, false},
  };
  for (const Case &c : cases) {
    Rig r;
    r.column({{0, 1.0}}, 0.0);
    r.column({{0, 1.0}}, c.c2);
    r.bounds(1, PURIF_BK_FX, 2.0, 2.0, PURIF_BK_RA, 0.0, 3.0);
    r.bux[0] = c.bu1;
    r.basis = {{PURIF_VT_STRUCT, 0}};
    r.skx = {PURIF_SK_BS, PURIF_SK_LO};
    r.xx = {2.0, 0.0};
    r.xb = {2.0};
    r.make(false);
    ASSERT_TRUE(r.start()) << c.name;
    purif_state &s = r.s;
    purif_state_basicvalues(&s);
    purif_info info{};
    EXPECT_EQ(purif_primal_polish(&s, &info), 0) << c.name;
    // The basis operations work in the state's scratch, sized once, and
    // leave the half that a column replacement reads clear.
    const purif_worksizes w = purif_state_worksizes(1, 2);
    EXPECT_EQ(static_cast<int64_t>(s.iscratch.size()), w.iscratch) << c.name;
    EXPECT_EQ(static_cast<int64_t>(s.dscratch.size()), w.dscratch) << c.name;
    EXPECT_EQ(static_cast<int64_t>(s.flags.size()), w.flags) << c.name;
    EXPECT_EQ(s.dscratch[0], 0.0) << c.name;
    EXPECT_EQ(info.primaliter, c.exchanged ? 1 : 0) << c.name;
    EXPECT_EQ(s.sk[0], c.exchanged ? PURIF_SK_UP : PURIF_SK_BS) << c.name;
    EXPECT_EQ(s.sk[1], c.exchanged ? PURIF_SK_BS : PURIF_SK_LO) << c.name;
    EXPECT_EQ(s.basis[0].index, c.exchanged ? 1 : 0) << c.name;
    // The row holds with the values the polish leaves.
    const double x1 = c.exchanged ? s.x[0] : s.xb[0], x2 = c.exchanged ? s.xb[0] : s.x[1];
    EXPECT_NEAR(x1 + x2, 2.0, 1e-12) << c.name;
    if (c.exchanged) {
      EXPECT_NEAR(x1, 1.0, 1e-12) << c.name;
      EXPECT_NEAR(x2, 1.0, 1e-12) << c.name;
    }
  }
}

// A superbasic column left between its bounds while the basic values are
// feasible (x1 + x2 = 2, x1 basic in [0, 2.5], x2 at 0.5 in [0, 3]): the
// polish still moves it, the way its reduced cost does not raise the
// objective, to its own bound or into the basis in the place of the basic
// variable that reaches a bound first. Nothing superbasic is left.
TEST(PurificationPolish, MovesASuperbasicColumnWithoutBoundErrors)
{
  struct Case {
    const char *name;
    double c2;
    bool exchanged;  // x2 enters, x1 leaves at 0
    double x1, x2;
  };
  const Case cases[] = {
      {"decreasing pays: to its lower bound", 1.0, false, 2.0, 0.0},
      {"increasing pays: into the basis", -1.0, true, 0.0, 2.0},
  };
  for (const Case &c : cases) {
    Rig r;
    r.column({{0, 1.0}}, 0.0);
    r.column({{0, 1.0}}, c.c2);
    r.bounds(1, PURIF_BK_FX, 2.0, 2.0, PURIF_BK_RA, 0.0, 3.0);
    r.bux[0] = 2.5;
    r.basis = {{PURIF_VT_STRUCT, 0}};
    r.skx = {PURIF_SK_BS, PURIF_SK_SB};
    r.xx = {1.5, 0.5};
    r.xb = {1.5};
    r.make(false);
    ASSERT_TRUE(r.start()) << c.name;
    purif_state &s = r.s;
    purif_state_basicvalues(&s);
    purif_info info{};
    EXPECT_EQ(purif_primal_polish(&s, &info), 0) << c.name;
    EXPECT_EQ(info.primaliter, 1) << c.name;
    EXPECT_EQ(s.sk[0], c.exchanged ? PURIF_SK_LO : PURIF_SK_BS) << c.name;
    EXPECT_EQ(s.sk[1], c.exchanged ? PURIF_SK_BS : PURIF_SK_LO) << c.name;
    EXPECT_EQ(s.basis[0].index, c.exchanged ? 1 : 0) << c.name;
    const double x1 = c.exchanged ? s.x[0] : s.xb[0], x2 = c.exchanged ? s.xb[0] : s.x[1];
    EXPECT_NEAR(x1, c.x1, 1e-12) << c.name;
    EXPECT_NEAR(x2, c.x2, 1e-12) << c.name;
  }
}

// The dual phase's null block crash on rows x_i + z_i = 1 (all basic
// variables artificial, so every row is a null row), x_i at 0 with cost 0
// (zero reduced cost at y = 0), z_i at 0 with cost 1; row 1 has no x_1 but
// a zero-cost column u in rows 0 and 1, which becomes a singleton once x_0
// has taken row 0. From 98 null rows on every row gets its column (u on
// row 1), the artificials leave and the basic values satisfy the rows; with
// 97 null rows nothing is crashed.
TEST(PurificationDual, NullBlockCrash)
{
  for (const int32_t m : {97, 98, 150}) {
    SCOPED_TRACE(testing::Message() << m << " rows");
    Rig r;
    // Columns: x_i (i != 1), then z_i, then u.
    for (int32_t i = 0; i < m; ++i)
      if (i != 1) r.column({{i, 1.0}}, 0.0);
    for (int32_t i = 0; i < m; ++i) r.column({{i, 1.0}}, 1.0);
    const int32_t u = r.column({{0, 1.0}, {1, 1.0}}, 0.0);
    r.bounds(m, PURIF_BK_FX, 1.0, 1.0, PURIF_BK_RA, 0.0, 2.0);
    r.make(true);
    ASSERT_TRUE(r.start());
    purif_state &s = r.s;
    purif_info info{};
    ASSERT_EQ(purif_dual(&s, r.y.data(), &info), 0);
    const bool crash = m >= 98;
    EXPECT_EQ(info.dualcrash, crash ? m : 0);
    EXPECT_EQ(info.dualiter, 0);
    purif_state_basicvalues(&s);
    int32_t artificials = 0;
    for (int32_t p = 0; p < m; ++p) {
      if (s.basis[p].kind == BASVAR_ARTIFICIAL) {
        ++artificials;
        continue;
      }
      // Each crashed column stands at its own row and carries it (x = 1),
      // except that u carries rows 0 and 1, which leaves x_0 at 0.
      const int32_t j = s.basis[p].index;
      EXPECT_EQ(j, p == 1 ? u : (p == 0 ? 0 : p - 1)) << p;
      EXPECT_NEAR(s.xb[p], p == 0 ? 0.0 : 1.0, 1e-12) << p;
      EXPECT_EQ(s.sk[j], PURIF_SK_BS);
    }
    EXPECT_EQ(artificials, crash ? 0 : m);
    // The duals stay those the crash was handed.
    for (int32_t i = 0; i < m; ++i) EXPECT_EQ(r.y[i], 0.0);
  }
}

// The null block's set-up checks its rows before the crash: a null row
// whose logical is marked basic besides its artificial, a basis that lost
// track of its columns, is fatal.
TEST(PurificationDualDeathTest, NullBlockSetUpChecksItsRows)
{
  const int32_t m = 98, n = m;
  Rig r;
  for (int32_t j = 0; j < n; ++j) r.column({{j, 1.0}}, 1.0);
  r.bounds(m, PURIF_BK_FX, 1.0, 1.0, PURIF_BK_RA, 0.0, 2.0);
  r.make(true);
  ASSERT_TRUE(r.start());
  purif_info info{};
  sysenv_putfatalfunc(r.sys, nullptr, fataltostderr);
  r.s.sk[n + 5] = PURIF_SK_BS;
  EXPECT_DEATH(purif_dual(&r.s, r.y.data(), &info), "Constraint variable in the basis on 5");
}

// The rows start from the interior solution's activities when it has them
// (else from those of its column values): a row inside its bounds starts
// superbasic, one at a bound starts there. The hook sees the start at the
// crash's first code; the run ends optimal from either start.
TEST(Purification, RowsStartFromTheInteriorActivities)
{
  struct Case {
    const char *name;
    bool given;
    double xc;
    int32_t status;
  };
  const Case cases[] = {{"from the columns, at the lower bound", false, 0.0, PURIF_SK_LO},
                        {"given inside the bounds", true, 2.0, PURIF_SK_SB},
                        {"given at the upper bound", true, 3.0, PURIF_SK_UP}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.column({{0, 1.0}}, 1.0);
    r.bounds(1, PURIF_BK_RA, 1.0, 3.0, PURIF_BK_RA, 0.0, 5.0);
    r.make(true);
    const int32_t iskx[] = {PURIF_SK_SB};
    const double xx[] = {1.0}, y[] = {0.5}, xc[] = {c.xc};
    const purif_interior in{nullptr, iskx, xx, y, c.given ? xc : nullptr};
    struct Seen {
      const purif_result *res;
      int32_t status = -1;
    } seen{&r.res};
    const auto hook = [](void *handle, int32_t code, const purif_info *) -> int32_t {
      auto *h = static_cast<Seen *>(handle);
      if (code == 10) h->status = h->res->skc[0];
      return 0;
    };
    purif_info info{};
    purif_optimize(r.sys, &r.param, &r.prob, &in, &r.res, &info, &seen, hook);
    EXPECT_EQ(seen.status, c.status);
    EXPECT_EQ(info.solsta, 1);
    // x = 1 is basic, the row at its lower bound.
    EXPECT_EQ(r.skx[0], PURIF_SK_BS);
    EXPECT_EQ(r.skc[0], PURIF_SK_LO);
    EXPECT_NEAR(r.xx[0], 1.0, 1e-12);
  }
}

// The group phase walks the rows of the ordered basis once and counts off
// the entries of each superbasic column: a row pattern that lists a column
// in a row its column does not reach (twice in the walk) is fatal, and the
// pattern as the columns have it passes.
TEST(PurificationPrimalDeathTest, GroupWalkCountsEachEntryOnce)
{
  for (const bool corrupt : {false, true}) {
    SCOPED_TRACE(corrupt ? "corrupt row pattern" : "consistent row pattern");
    Rig r;
    for (int32_t j = 0; j < 3; ++j) r.column({{j, 1.0}}, 1.0);
    r.bounds(3, PURIF_BK_FX, 1.0, 1.0, PURIF_BK_RA, 0.0, 2.0);
    r.skx.assign(3, PURIF_SK_SB);
    r.xx.assign(3, 1.0);
    r.make(false);
    ASSERT_TRUE(r.start());
    if (!corrupt) {
      EXPECT_EQ(purif_primal_groups(&r.s), 0);
      continue;
    }
    sysenv_putfatalfunc(r.sys, nullptr, fataltostderr);
    // Row 1 names column 0 in place of column 1.
    r.s.rcol[r.s.rbeg[1]] = 0;
    EXPECT_DEATH(purif_primal_groups(&r.s), "nnzj\\[j\\]<0");
  }
}

// A basis position takes a column or a row's logical: an index past the
// logicals (an artificial) is fatal, and a logical is accepted.
TEST(PurificationDeathTest, ReplacementTakesVariablesOnly)
{
  Rig r;
  r.column({{0, 1.0}, {1, 1.0}}, 1.0);
  r.bounds(2, PURIF_BK_RA, 0.0, 2.0, PURIF_BK_RA, 0.0, 2.0);
  r.make(true);
  ASSERT_TRUE(r.start());
  sysenv_putfatalfunc(r.sys, nullptr, fataltostderr);
  bool accepted = false, refactored = false;
  EXPECT_DEATH(purif_state_replace(&r.s, 0, r.s.n + r.s.m, &accepted, &refactored),
               "Artificial can not be incomming");
  EXPECT_DEATH(purif_state_replace(&r.s, 0, -1, &accepted, &refactored),
               "Artificial can not be incomming");
  EXPECT_EQ(purif_state_replace(&r.s, 1, r.s.n + 1, &accepted, &refactored), 0);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(r.s.basis[1].kind, BASVAR_SLACK);
  EXPECT_EQ(r.s.basis[1].index, 1);
}

// Singleton insertion in the dual phase's sub-problems: 1001 blocks of two
// rows, p_b (cost 1, in both rows, at its lower bound in the interior
// solution) basic with the artificial of the second row; q_b (cost 1) has
// its one entry a in that row, t_b (cost 0) its one entry in the first.
// With y = 0.5 on the second rows, p_b and the artificial are candidates
// and each block is a part of its own, where q_b takes the artificial's
// place before any dual step when |a| is at least 0.001.
TEST(PurificationDual, SingletonInsertionPivotThreshold)
{
  constexpr int32_t K = 1001, m = 2 * K, n = 3 * K;
  for (const double entry : {1e-3, -1e-3, 0.999e-3}) {
    SCOPED_TRACE(testing::Message() << "a = " << entry);
    Rig r;
    for (int32_t b = 0; b < K; ++b) {
      r.column({{2 * b, 1.0}, {2 * b + 1, 1.0}}, 1.0);
      r.column({{2 * b + 1, entry}}, 1.0);
      r.column({{2 * b, 1.0}}, 0.0);
    }
    r.bounds(m, PURIF_BK_FX, 1.0, 1.0, PURIF_BK_RA, 0.0, 2.0);
    const std::vector<int32_t> iskx(n, PURIF_SK_LO);
    r.basis.resize(m);
    r.skx.assign(n, PURIF_SK_LO);
    r.y.assign(m, 0.0);
    for (int32_t b = 0; b < K; ++b) {
      r.basis[2 * b] = {PURIF_VT_STRUCT, 3 * b};
      r.basis[2 * b + 1] = {PURIF_VT_ART, 2 * b + 1};
      r.skx[3 * b] = PURIF_SK_BS;
      r.y[2 * b + 1] = 0.5;
    }
    r.make(true);
    ASSERT_TRUE(r.start(iskx.data()));
    purif_info info{};
    ASSERT_EQ(purif_dual(&r.s, r.y.data(), &info), 0);
    const bool inserted = std::fabs(entry) >= 1e-3;
    EXPECT_EQ(info.dualcrash, inserted ? K : 0);
    EXPECT_EQ(info.phasecount[2], K);
    r.finish();
    // Either way the dual steps end dual feasible.
    purif_info check{};
    purif_dual_check(r.sys, &r.param, &r.prob, &r.res, &check);
    EXPECT_EQ(check.dnumviol, 0);
    EXPECT_LE(check.dmaxviol, r.param.tols);
  }
}

// Rows a_i + b_i = 1 (a_i of cost -1, b_i of cost 0, both in [0, 2], at 0
// in the interior point) from duals y_i = -3 below the optimal -1: the crash
// basis is all artificials, every row a null row, and no column of zero
// reduced cost to crash in. The row walk makes one dual step per row: a_i
// blocks at y_i = -1 and takes the artificial's place. Column u (cost
// -4.5, in rows 0 and 1) blocks first on row 0 and enters there, which
// takes row 1 out of the null block and leaves it to the iterations on the
// factor. With 97 rows the null block is not treated and the iterations do
// it all. In mode 2 row 0 asks for 7 of a_0 + b_0 + u (at most 6 in the
// bounds): the walk's first row proves primal infeasibility by itself.
struct NullRows {
  Problem p;
  Interior in;
  double optimum = 0.0;
};

NullRows nullrows(int32_t m, double rhs0)
{
  NullRows f;
  const int32_t n = 2 * m + 1, u = 2 * m;
  std::vector<double> c(n, 0.0);
  std::vector<Row> rows;
  for (int32_t i = 0; i < m; ++i) {
    c[2 * i] = -1.0;
    Row r{{{2 * i, 1.0}, {2 * i + 1, 1.0}}, ZLM_BK_FX, i == 0 ? rhs0 : 1.0, i == 0 ? rhs0 : 1.0};
    if (i < 2) r.entries.push_back({u, 1.0});
    rows.push_back(r);
  }
  c[u] = -4.5;
  f.p = make(n, c, rows, std::vector<int32_t>(n, ZLM_BK_RA), std::vector<double>(n, 0.0),
             std::vector<double>(n, 2.0));
  f.in.xx.assign(n, 0.0);
  f.in.y.assign(m, -3.0);
  f.in.slx.assign(n, 0.0);
  f.in.sux.assign(n, 0.0);
  for (int32_t j = 0; j < n; ++j) f.in.slx[j] = 1.0;
  f.optimum = -4.5 - (m - 2);
  return f;
}

// The driver's log from print level 2: the crash basis's factor with its
// thresholds and rank (the rows the walk takes are artificial in the
// crash), the primal phase's section and what the phases left for the
// checks. The work a run takes is that of the phases' state.
TEST(Purification, DriverLogAndWorkSize)
{
  const NullRows f = nullrows(98, 1.0);
  const Outcome r = purify(f.p, f.in, 2);
  expect_optimal(f.p, r, f.optimum, "print level 2");
  for (const char *line :
       {"Factor initial basis guess\n  tolrpiv: ",
        // No column is superbasic: the crash leaves every row to its
        // artificial, which the factor of the basis takes as it is.
        "Basis dimmension: 98 Rank: 0\nBasis dimension: 98 Rank: 98\nnnz(L): 0 nnz(U): ",
        "Check iteration: 0\n  # superbasics: 0\n  # unknowns   : 0\n", "  # artificials: "})
    EXPECT_NE(r.log.find(line), std::string::npos) << line << " in\n" << r.log;
  // The factor's statistics follow its size and again the estimate of its
  // inverse's norm.
  const size_t norm = r.log.find("nrminvbasis: ");
  ASSERT_NE(norm, std::string::npos) << r.log;
  EXPECT_NE(r.log.find("\nmin(|d|): ", norm), std::string::npos) << r.log;
  EXPECT_LT(r.log.find("min(|d|): "), norm) << r.log;
  EXPECT_EQ(purify(f.p, f.in, 0).log.find("Check iteration"), std::string::npos);
  // The first check iteration accepts the phases' solution: no polish, no
  // second iteration.
  EXPECT_EQ(r.log.find("Check iteration: 1"), std::string::npos);
  EXPECT_EQ(r.log.find("Primal polish"), std::string::npos);
  // The primal phase's section from level 2, its final block's from 3.
  EXPECT_NE(r.log.find("--- BEGIN Purifcation primal\n"), std::string::npos);
  EXPECT_NE(r.log.find("--- END Purifcation primal ["), std::string::npos);
  EXPECT_EQ(r.log.find("Final block"), std::string::npos);
  const std::string three = purify(f.p, f.in, 3).log;
  for (const char *line : {"--- BEGIN Final block.\n", "--- END Final block [",
                           "# super basics: 0\n", "--- BEGIN Crash basis\n",
                           "# super basics: 0\nSolver status : ", "\nProblem status: UNKNOWN\n"})
    EXPECT_NE(three.find(line), std::string::npos) << line;
  // The crash's section only opens, from level 3.
  EXPECT_EQ(r.log.find("Crash basis"), std::string::npos);
  EXPECT_EQ(three.find("--- END Crash basis"), std::string::npos);
  // The null block's and the dual phase's final problem's sections close
  // with their time; the final problem's table has its labels to the left.
  for (const std::string end : {"--- END Null block [", "--- END Final problem ["}) {
    const size_t at = three.find(end);
    ASSERT_NE(at, std::string::npos) << end << " in\n" << three;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(three[at + end.size()]))) << three;
  }
  EXPECT_NE(three.find("Blkred.   : dim(B)    :       98|sbas|    : "), std::string::npos) << three;
  int64_t isize = 0, dsize = 0;
  purif_work_size(98, 197, &isize, &dsize);
  const purif_worksizes w = purif_state_worksizes(98, 197);
  EXPECT_GE(isize, w.iwork + w.marks + w.uiwork + w.iscratch + w.flags);
  EXPECT_GE(dsize, w.dwork + w.udwork + w.dscratch);
  EXPECT_GE(isize, 2 * 98 + 1 + 98 + 197);
}

TEST(PurificationDual, NullRowWalkAndItsCertificate)
{
  for (const int32_t m : {97, 98, 150}) {
    const std::string what = std::to_string(m) + " rows";
    const NullRows f = nullrows(m, 1.0);
    const Outcome r = purify(f.p, f.in);
    expect_optimal(f.p, r, f.optimum, what);
    expect_valid_heading(f.p, r, r.xb, what);
    EXPECT_EQ(r.info.cleaniter, 0) << what;
    // The walk brings u and every a_i but a_1 in; a_1 enters by the
    // iterations on the factor.
    EXPECT_EQ(r.info.dualcrash, m >= 98 ? m - 1 : 0) << what;
    // The null block's and the dual phase's log lines leave the outcome
    // alone.
    EXPECT_EQ(purify(f.p, f.in, 3).skx, r.skx) << what;
    const NullRows g = nullrows(m, 7.0);
    const Outcome z = purify(g.p, g.in, 0, 2);
    ASSERT_EQ(z.sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << what;
    EXPECT_EQ(z.sol.prosta, ZLM_PRO_STA_PRIM_INFEAS) << what;
    const zolmatest::Check k = zolmatest::check(g.p, z.sol, 0.0, 1e-9);
    EXPECT_LE(k.dviol, 1e-9) << what;
    EXPECT_GT(k.dobj, 0.0) << what;
    // Found by the walk, or without the null block by the iterations'
    // test of the basic values, the certificate needs no clean phase.
    EXPECT_EQ(z.info.certvalid, 1) << what;
    EXPECT_EQ(z.info.cleaniter, 0) << what;
    // Row 0's artificial gives it (y_0 = 1 against its row -e_0 of B⁻¹),
    // after a dual step at each other row when the iterations find it.
    EXPECT_EQ(z.info.certkind, PURIF_VT_ART) << what;
    EXPECT_EQ(z.info.certindex, 0) << what;
    EXPECT_EQ(z.info.certsign, -1.0) << what;
    EXPECT_EQ(z.info.dualiter, m >= 98 ? 0 : m) << what;
  }
}

// In mode 2 each dual iteration on the whole basis first asks whether the
// basic variable at its position can meet its bounds when the nonbasic
// variables range over theirs; when it cannot, the row of the basis
// inverse is a Farkas ray. The rows' artificials are the candidates here
// (one row, no null block): with no column able to move the activity
// towards the row's bound, with a ranged row whose logical (nonbasic
// beside the artificial) has room that does not suffice, and with columns
// free to move that fall short together. A feasible row gets no
// certificate and its basis is optimal.
TEST(PurificationDual, IterationsProvePrimalInfeasibility)
{
  struct Case {
    const char *name;
    Problem p;
    Interior in;
    bool infeasible;
    double optimum;
  };
  const Case cases[] = {
      {"no column moves towards the row",
       make(2, {0, 0}, {{{{0, 1}, {1, 1}}, ZLM_BK_FX, 3, 3}}, {ZLM_BK_RA, ZLM_BK_RA}, {0, 0},
            {1, 1}),
       {{1, 1}, {1}, {0, 0}, {1, 1}},
       true,
       0.0},
      {"ranged row out of reach",
       make(2, {0, 0}, {{{{0, 1}, {1, 1}}, ZLM_BK_RA, 5, 8}}, {ZLM_BK_RA, ZLM_BK_RA}, {0, 0},
            {1, 1}),
       {{1, 1}, {1}, {0, 0}, {1, 1}},
       true,
       0.0},
      {"columns fall short together",
       make(3, {0, 0, 0}, {{{{0, 1}, {1, 1}, {2, 1}}, ZLM_BK_FX, 10, 10}},
            {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA}, {0, 0, 0}, {2, 2, 2}),
       {{0, 0, 0}, {-1}, {1, 1, 1}, {0, 0, 0}},
       true,
       0.0},
      {"feasible row",
       make(2, {1, 2}, {{{{0, 1}, {1, 1}}, ZLM_BK_FX, 1.5, 1.5}}, {ZLM_BK_RA, ZLM_BK_RA}, {0, 0},
            {1, 1}),
       {{1, 0.5}, {1.5}, {0, 0}, {1, 0}},
       false,
       2.0},
  };
  for (const Case &c : cases) {
    for (const int32_t prlev : {0, 1}) {
      const std::string what = std::string(c.name) + " at print level " + std::to_string(prlev);
      const Outcome r = purify(c.p, c.in, prlev, 2);
      if (!c.infeasible) {
        expect_optimal(c.p, r, c.optimum, what);
        EXPECT_EQ(r.info.certvalid, 0) << what;
        continue;
      }
      ASSERT_EQ(r.sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << what;
      EXPECT_EQ(r.sol.prosta, ZLM_PRO_STA_PRIM_INFEAS) << what;
      const zolmatest::Check k = zolmatest::check(c.p, r.sol, 0.0, 1e-9);
      EXPECT_LE(k.dviol, 1e-9) << what;
      EXPECT_GT(k.dobj, 0.0) << what;
      // The dual phase's own certificate, at its first iteration.
      EXPECT_EQ(r.info.certvalid, 1) << what;
      EXPECT_EQ(r.info.certkind, PURIF_VT_ART) << what;
      EXPECT_EQ(r.info.dualiter, 1) << what;
      EXPECT_EQ(r.info.cleaniter, 0) << what;
    }
  }
}

// Infeasible problems whose Farkas ray the interior point gives only
// roughly: fixed rows over columns in [0, 1], random integer entries, and
// right-hand sides pushed off along a chosen ray y* far enough that
// y*'b exceeds what y*'A x reaches over the box; the interior duals are y*
// perturbed and the columns sit near the bounds that the ray's reduced
// costs name. The first basis seldom has a row of its inverse that proves
// the infeasibility alone; the dual steps that bring each basic variable
// towards its place (one side of the ratio test) reach one, so that every
// certificate comes from the dual phase itself, where steps by the sign of
// the reduced costs leave some to the clean phase. Each is judged by the
// checker as a certificate.
TEST(PurificationDual, OneSidedStepsReachTheCertificate)
{
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int32_t trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(testing::Message() << "problem " << trial);
    const int32_t m = 4 + trial % 7, n = m + 2 + trial % 5;
    std::vector<std::vector<double>> a(m, std::vector<double>(n, 0.0));
    for (auto &row : a)
      for (double &v : row)
        if (unit(gen) < 0.4) v = std::round(8.0 * unit(gen) - 4.0);
    std::vector<double> ray(m), x0(n), g(n, 0.0);
    for (double &v : ray) v = unit(gen) < 0.5 ? 0.0 : 2.0 * unit(gen) - 1.0;
    ray[0] = 1.0;
    for (double &v : x0) v = unit(gen);
    double reach = 0.0, at = 0.0, norm = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      for (int32_t i = 0; i < m; ++i) g[j] += a[i][j] * ray[i];
      reach += std::max(g[j], 0.0);
      at += g[j] * x0[j];
    }
    for (double v : ray) norm += v * v;
    const double gap = reach - at + 0.5 + unit(gen);
    std::vector<Row> rows(m);
    for (int32_t i = 0; i < m; ++i) {
      Row &row = rows[i];
      double b = gap * ray[i] / norm;
      for (int32_t j = 0; j < n; ++j) {
        b += a[i][j] * x0[j];
        if (a[i][j] != 0.0) row.entries.push_back({j, a[i][j]});
      }
      row.bk = ZLM_BK_FX;
      row.bl = row.bu = b;
    }
    std::vector<double> c(n);
    for (double &v : c) v = unit(gen);
    const Problem p = make(n, c, rows, std::vector<int32_t>(n, ZLM_BK_RA),
                           std::vector<double>(n, 0.0), std::vector<double>(n, 1.0));
    Interior in;
    in.y = ray;
    for (double &v : in.y) v += 0.05 * (unit(gen) - 0.5);
    in.xx.assign(n, 0.5);
    in.slx.assign(n, 0.0);
    in.sux.assign(n, 0.0);
    for (int32_t j = 0; j < n; ++j) {
      if (-g[j] > 0.0) in.slx[j] = -g[j];
      if (-g[j] < 0.0) in.sux[j] = g[j];
      if (-g[j] > 1e-3) in.xx[j] = 1e-3;
      if (-g[j] < -1e-3) in.xx[j] = 1.0 - 1e-3;
    }
    const Outcome r = purify(p, in, 0, 2);
    ASSERT_EQ(r.sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    EXPECT_EQ(r.sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
    const zolmatest::Check k = zolmatest::check(p, r.sol, 0.0, 1e-9);
    EXPECT_LE(k.dviol, 1e-9);
    EXPECT_GT(k.dobj, 0.0);
    EXPECT_EQ(r.info.certvalid, 1);
    EXPECT_EQ(r.info.cleaniter, 0);
  }
}

// Many small degenerate transportation problems side by side (2 by 2,
// unit supplies and demands, the diagonal flows optimal, and a dear
// singleton column on each row), from interior duals in the middle of the
// dual optimal face: the crash leaves an artificial with a nonzero dual on
// two rows of each problem, whose basis falls into two parts of a
// diagonal flow and an artificial each. Half of the problems cost nothing
// on the diagonal and are priced out by duals 0; their part of the basis
// needs no dual step and is split off. The parts of the others are solved
// as sub-problems on their own factors, where a singleton column first
// takes the artificial's place (an off-diagonal flow entering one part
// leaves the problem's other part to the whole basis). Coupled, one loose row joins the
// off-diagonal flows of all problems (its logical basic, in the split part), and a second joins the
// diagonal flows of every 50th problem into one part.
struct DualFace {
  Problem p;
  Interior in;
  double optimum = 0.0;
};

DualFace dualface(int32_t K, bool coupling, bool random)
{
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int32_t n = 8 * K;
  std::vector<double> c(n), xx(n, 0.0), slx(n, 0.0);
  std::vector<Row> rows;
  DualFace f;
  Interior &in = f.in;
  for (int32_t b = 0; b < K; ++b) {
    // Columns x11, x12, x21, x22 of problem b and the singletons of its
    // rows s1, s2, d1, d2.
    const int32_t j = 8 * b;
    const bool priced = b % 2 == 0;
    rows.push_back({{{j, 1.0}, {j + 1, 1.0}, {j + 4, 1.0}}, ZLM_BK_FX, 1.0, 1.0});
    rows.push_back({{{j + 2, 1.0}, {j + 3, 1.0}, {j + 5, 1.0}}, ZLM_BK_FX, 1.0, 1.0});
    rows.push_back({{{j, 1.0}, {j + 2, 1.0}, {j + 6, 1.0}}, ZLM_BK_FX, 1.0, 1.0});
    rows.push_back({{{j + 1, 1.0}, {j + 3, 1.0}, {j + 7, 1.0}}, ZLM_BK_FX, 1.0, 1.0});
    const double diag = priced ? 1.0 : 0.0;
    c[j] = c[j + 3] = diag;
    c[j + 1] = c[j + 2] = diag + 1.0;
    for (int32_t t = 0; t < 4; ++t) {
      in.y.push_back(diag / 2.0);
      c[j + 4 + t] = 5.0;
      slx[j + 4 + t] = 5.0 - diag / 2.0;
    }
    xx[j] = xx[j + 3] = 1.0;
    slx[j + 1] = slx[j + 2] = 1.0;
    if (random) {
      // Other costs with the diagonal still the cheaper pair, and duals
      // off the dual optimal face.
      c[j] = unit(gen);
      c[j + 3] = unit(gen);
      c[j + 1] = c[j] + 0.5 + unit(gen);
      c[j + 2] = c[j + 3] + 0.5 + unit(gen);
      for (int32_t t = 0; t < 4; ++t) {
        in.y[4 * b + t] = 2.0 * unit(gen) - 1.0;
        slx[j + 4 + t] = 1.0 + unit(gen);
      }
    }
    f.optimum += c[j] + c[j + 3];
  }
  if (coupling) {
    Row off{{}, ZLM_BK_RA, -1.0, 1.0}, diagonal{{}, ZLM_BK_RA, -1.0, 1.0e3};
    for (int32_t b = 0; b < K; ++b) {
      off.entries.push_back({8 * b + 1, 1.0});
      if (b % 50 == 0) diagonal.entries.push_back({8 * b, 1.0});
    }
    rows.push_back(off);
    rows.push_back(diagonal);
    in.y.push_back(0.0);
    in.y.push_back(0.0);
  }
  in.xx = xx;
  in.slx = slx;
  in.sux.assign(n, 0.0);
  f.p = make(n, c, rows, std::vector<int32_t>(n, ZLM_BK_RA), std::vector<double>(n, 0.0),
             std::vector<double>(n, 10.0));
  return f;
}

TEST(PurificationDual, SubProblemsOfManyCandidates)
{
  constexpr int32_t K = 1400;
  for (const std::string what : {"apart", "coupled", "random duals"}) {
    const bool coupling = what != "apart", random = what == "random duals";
    const DualFace f = dualface(K, coupling, random);
    const Problem &p = f.p;
    const Outcome r = purify(p, f.in);
    expect_optimal(p, r, f.optimum, what);
    expect_valid_heading(p, r, r.xb, what);
    EXPECT_GT(r.info.dualiter, 1000) << what;
    EXPECT_GT(r.info.phasecount[2], K / 4) << what;
    if (random) continue;
    // Parts solved alone, the positions split off and the singletons.
    EXPECT_EQ(r.info.cleaniter, 0) << what;
    EXPECT_GE(r.info.phasecount[3], 2 * K) << what;
    EXPECT_GE(r.info.dualcrash, K / 2) << what;
    // The sub-problems' log lines leave the outcome alone.
    if (coupling) continue;
    const Outcome logged = purify(p, f.in, 4);
    EXPECT_EQ(logged.skx, r.skx);
    // The log of the first round (whitespace runs read as one space): the
    // 4K positions with K candidates reduce to the 2K rows of the priced
    // problems, K blocks of 2 rows, solved one by one.
    std::string log;
    for (const char ch : logged.log)
      if (!std::isspace(static_cast<unsigned char>(ch)) || (!log.empty() && log.back() != ' '))
        log += std::isspace(static_cast<unsigned char>(ch)) ? ' ' : ch;
    for (const std::string &line :
         {"rsze: " + std::to_string(K),
          "Blk. red.: dim(B): " + std::to_string(4 * K) + " |sbas|: " + std::to_string(K),
          "Blk. red.: dim(B11): " + std::to_string(2 * K) + " dim(B): " + std::to_string(2 * K),
          "Blk. ana.: num. blks: " + std::to_string(K) + " max dim.: 2",
          std::string("Sub pro.: dim(B): 2 num piv.: 1")})
      EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // Each priced problem brings two candidates: 1000 of them stay with the
  // whole basis, 1002 are split.
  for (const int32_t k : {1000, 1002}) {
    const DualFace f = dualface(k, false, false);
    const Outcome r = purify(f.p, f.in);
    expect_optimal(f.p, r, f.optimum, std::to_string(k));
    EXPECT_EQ(r.info.phasecount[2] > 0, k > 1000) << k;
  }
}

// A basis the checks refuse goes to the clean phase: min x0 + 2·x1 with
// x0 + x1 = 1 and both in [0, 1], from the interior point x = (0, 1) with
// y = 2 (x0 at its bound with a wrong reduced cost of -1). From print level
// 3 the summary of the checks' figures comes right before the clean phase,
// at level 2 only the checks' own.
TEST(Purification, SummaryBeforeTheCleanPhase)
{
  Interior in;
  in.xx = {0.0, 1.0};
  in.y = {2.0};
  in.slx = {1.0, 0.0};
  in.sux = {0.0, 0.0};
  const Problem p = make(2, {1.0, 2.0}, {Row{{{0, 1.0}, {1, 1.0}}, ZLM_BK_FX, 1.0, 1.0}},
                         {ZLM_BK_RA, ZLM_BK_RA}, {0.0, 0.0}, {1.0, 1.0});
  for (const int32_t prlev : {2, 3}) {
    SCOPED_TRACE(testing::Message() << "print level " << prlev);
    const Outcome r = purify(p, in, prlev);
    expect_optimal(p, r, 1.0, "wrong duals");
    EXPECT_EQ(r.info.cleaniter, 1);
    // Two check iterations, each with its summary, then the one before
    // the clean phase.
    const size_t clean = r.log.find(
        "Obj       : 2.0000000000e+00   1.0000000000e+00  \n"
        "--- BEGIN Purification clean\n");
    ASSERT_NE(clean, std::string::npos) << r.log;
    int32_t summaries = 0;
    for (size_t at = r.log.find("Summary"); at < clean; at = r.log.find("Summary", at + 1))
      ++summaries;
    EXPECT_EQ(summaries, prlev >= 3 ? 3 : 2) << r.log;
  }
}

// A basis that is one connected lower triangular chain: column b_j has
// the entries 1 in row j and 0.5 in row j + 1, each b_j at its lower bound
// in the interior solution with cost 1, so that all 2500 positions are
// candidates of the dual phase; beside each a slack-like column e_j at its
// lower bound. The chain is one part, which its triangular order (every
// row a singleton in turn) splits into leading blocks of 1001 and 2002
// places before the whole: three factorizations of sub-problems. Cheap
// e_j (cost 0.3 on every seventh row) block steps and enter inside the
// leading blocks. Either way the duals leave every basic reduced cost at 0
// and every nonbasic one at its sign; the blocking run logs its blocks
// (print level 4), which leaves the outcome alone.
TEST(PurificationDual, TriangularChainInLeadingBlocks)
{
  constexpr int32_t N = 2500;
  for (const bool blocking : {false, true}) {
    SCOPED_TRACE(blocking ? "blocking" : "no blocking");
    Rig r;
    for (int32_t j = 0; j < N; ++j) {
      if (j + 1 < N)
        r.column({{j, 1.0}, {j + 1, 0.5}}, 1.0);
      else
        r.column({{j, 1.0}}, 1.0);
    }
    for (int32_t j = 0; j < N; ++j) r.column({{j, 1.0}}, blocking && j % 7 == 0 ? 0.3 : 10.0);
    r.bounds(N, PURIF_BK_FX, 1.5, 1.5, PURIF_BK_RA, 0.0, 10.0);
    r.blc[0] = r.buc[0] = 1.0;
    const std::vector<int32_t> iskx(2 * N, PURIF_SK_LO);
    r.basis.resize(N);
    r.skx.assign(2 * N, PURIF_SK_LO);
    r.xx.assign(2 * N, 0.0);
    r.xb.assign(N, 1.0);
    for (int32_t j = 0; j < N; ++j) {
      r.basis[j] = {PURIF_VT_STRUCT, j};
      r.skx[j] = PURIF_SK_BS;
      r.xx[j] = 1.0;
    }
    r.make(false);
    std::vector<double> y(N, 0.0);
    r.param.prlev = blocking ? 4 : 0;
    ASSERT_TRUE(r.start(iskx.data()));
    purif_state &s = r.s;
    purif_info &info = r.info;
    s.info = &info;
    ASSERT_EQ(purif_dual(&s, y.data(), &info), 0);
    EXPECT_EQ(info.prosta, 0);
    EXPECT_EQ(info.phasecount[2], 3);
    EXPECT_GE(info.dualiter, N);
    int32_t entered = 0;
    for (int32_t k = 0; k < 2 * N; ++k) {
      double d = r.cost[k];
      for (int64_t t = r.begin[k]; t < r.end[k]; ++t) d -= r.value[t] * y[r.index[t]];
      if (s.sk[k] == PURIF_SK_BS) {
        EXPECT_NEAR(d, 0.0, 1e-9) << k;
        entered += k >= N;
      } else {
        EXPECT_EQ(s.sk[k], PURIF_SK_LO) << k;
        EXPECT_GE(d, -1e-9) << k;
      }
    }
    EXPECT_EQ(entered > 0, blocking);
  }
}

// The crash basis's conditioning: rows x0 + x1 = 1 and 1e-7·x1 + x2 = 1
// with x0 and x1 basic (pivot 1e-7 on row 1 once x0 takes row 0). The
// tiny pivot makes the factor be made again with the stricter thresholds:
// x1 gives way to the artificial of row 1, superbasic at its value, and the
// relative threshold stays at the square root of its value. A basis of
// unit pivots is kept as it is.
TEST(PurificationHelpers, CrashBasisConditioning)
{
  for (const double small : {1e-7, 1.0}) {
    SCOPED_TRACE(testing::Message() << "entry " << small);
    Rig r;
    r.column({{0, 1.0}}, 1.0);
    r.column({{0, 1.0}, {1, small}}, 1.0);
    r.column({{1, 1.0}}, 1.0);
    r.bounds(2, PURIF_BK_FX, 1.0, 1.0, PURIF_BK_LO, 0.0, INFINITY);
    r.basis = {{PURIF_VT_STRUCT, 0}, {PURIF_VT_STRUCT, 1}};
    r.skx = {PURIF_SK_BS, PURIF_SK_BS, PURIF_SK_LO};
    r.xx = {0.5, 0.5, 0.0};
    r.xb = {0.5, 0.5};
    r.make(false);
    r.param.tolrelpiv = 0.05;
    ASSERT_TRUE(r.start());
    purif_state &s = r.s;
    sysenvt *sys = r.sys;
    purif_settings &param = r.param;
    // The settings' relative pivot threshold is the factor's.
    const double relpiv = ludat_gettol(s.lu, LU_TOL_RELPIV);
    EXPECT_DOUBLE_EQ(relpiv, 0.05);
    const double abspiv = ludat_gettol(s.lu, LU_TOL_ABSPIV);
    // From print level 2 the refactorization tells why, with the new
    // thresholds and the artificial it inserted.
    std::string printed;
    sysenv_setprintfunc(sys, 0, &printed,
                        [](void *h, const char *text) { *static_cast<std::string *>(h) += text; });
    param.prlev = 2;
    ASSERT_EQ(purif_state_conditioned(&s), 0);
    param.prlev = 0;
    const bool refactored = small < 1e-6;
    EXPECT_EQ(printed.find("Basis is ill-conditioned. Increase pivot tolerance and refactor.\n") !=
                  std::string::npos,
              refactored)
        << printed;
    EXPECT_EQ(printed.find("Inserted 1 artificials in the basis. Basis dimmension: 2 \n") !=
                  std::string::npos,
              refactored)
        << printed;
    // The refactorization's own lines: its rank and the artificials it
    // inserted, nothing of the crash's factorization.
    if (refactored)
      EXPECT_NE(printed.find("  tolapiv: 1.000000e-02\nBasis dimmension: 2 Rank: 1\nInserted 1 "),
                std::string::npos)
          << printed;
    EXPECT_EQ(printed.find("Refactor the basis"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("nnz(L)"), std::string::npos) << printed;
    printed.clear();
    int32_t artificials = 0;
    for (int32_t p = 0; p < 2; ++p) artificials += s.basis[p].kind == BASVAR_ARTIFICIAL;
    EXPECT_EQ(artificials, refactored ? 1 : 0);
    EXPECT_EQ(s.sk[1], refactored ? PURIF_SK_SB : PURIF_SK_BS);
    EXPECT_DOUBLE_EQ(ludat_gettol(s.lu, LU_TOL_RELPIV), refactored ? std::sqrt(relpiv) : relpiv);
    EXPECT_DOUBLE_EQ(ludat_gettol(s.lu, LU_TOL_ABSPIV), abspiv);
    EXPECT_TRUE(ludat_isfactored(s.lu));
    // The factor's statistics line: by the print level, and only of a
    // factor that is there.
    purif_printfactorstats(sys, &param, s.lu, 1);
    EXPECT_EQ(printed, "");
    param.prlev = 1;
    purif_printfactorstats(sys, &param, s.lu, 1);
    EXPECT_EQ(printed.rfind("min(|d|): ", 0), 0u) << printed;
    EXPECT_NE(printed.find(" max(|u|): "), std::string::npos) << printed;
    EXPECT_EQ(printed.back(), '\n');
    printed.clear();
    ludat_invalidate(s.lu);
    purif_printfactorstats(sys, &param, s.lu, 1);
    EXPECT_EQ(printed, "");
  }
}

// The clean phase from an all-artificial basis of x0 + x1 = 2 (costs 1 and
// 2, both in [0, 3] at 0): the simplex finishes at x0 = 2. From print level
// 1 the phase first checks the solution it starts from and prints the
// checks' lines; the checks' figures do not reach the outcome.
TEST(PurificationClean, ChecksTheStartAndLeavesTheOutcomeToTheSimplex)
{
  for (const int32_t prlev : {0, 1, 10}) {
    SCOPED_TRACE(testing::Message() << "print level " << prlev);
    Rig r;
    std::string printed;
    sysenv_setprintfunc(r.sys, 0, &printed,
                        [](void *h, const char *text) { *static_cast<std::string *>(h) += text; });
    r.column({{0, 1.0}}, 1.0);
    r.column({{0, 1.0}}, 2.0);
    r.bounds(1, PURIF_BK_FX, 2.0, 2.0, PURIF_BK_RA, 0.0, 3.0);
    r.make(true);
    r.param.prlev = prlev;
    purif_info info{};
    purif_clean(r.sys, &r.param, &r.prob, &r.res, &info);
    EXPECT_EQ(info.termcode, 0);
    EXPECT_EQ(info.prosta, 1);
    EXPECT_EQ(info.solsta, 1);
    EXPECT_EQ(info.pnumviol, 0);
    EXPECT_EQ(info.pmaxviol, 0.0);
    EXPECT_EQ(r.basis[0].vt, PURIF_VT_STRUCT);
    EXPECT_EQ(r.basis[0].j, 0);
    EXPECT_NEAR(r.xx[0], 2.0, 1e-12);
    EXPECT_NEAR(r.y[0], 1.0, 1e-12);
    EXPECT_EQ(printed.find("Checking solution\n") != std::string::npos, prlev > 0) << printed;
    EXPECT_EQ(printed.find("). begin prosta: 0") != std::string::npos, prlev > 0) << printed;
    // From level 10 the start passes the checks once more, before the
    // simplex moves it (its objective is 0, the simplex's 2).
    const size_t again = printed.find("): Checking solution second time, param->prlev=10\n");
    EXPECT_EQ(
        printed.find("src\\basic\\purifcle(") != std::string::npos && again != std::string::npos,
        prlev > 9)
        << printed;
    if (prlev > 9)
      EXPECT_NE(printed.find("usrwobj=1.000000e+00  pobj=0.000000e+00 ", again), std::string::npos)
          << printed;
  }
}

// Column replacements the factor rejects as unstable: on the basis of x0 =
// e_0 and x1 = e_1, x2 = (1, 1e-12) at x1's place has the pivot 1e-12. Each
// rejection keeps the basis and its factor and leaves the lu's result code;
// the first exchange accepted after ten of them (x3 = 2·e_1 at x1's place)
// factors the basis anew, by the pivot rule the phase asks for (the dual
// phase's careful rule 2), while nine leave the update in place.
TEST(PurificationHelpers, TroubledUpdatesRefactorByThePhasesRule)
{
  struct Case {
    int32_t rejected, rule;
    bool refactored;
  };
  const Case cases[] = {{9, 2, false}, {10, 2, true}, {10, 0, true}, {11, 2, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rejected << " rejected, rule " << c.rule);
    Rig r;
    r.column({{0, 1.0}}, 0.0);
    r.column({{1, 1.0}}, 0.0);
    r.column({{0, 1.0}, {1, 1e-12}}, 0.0);
    r.column({{1, 2.0}}, 0.0);
    r.bounds(2, PURIF_BK_FX, 1.0, 1.0, PURIF_BK_LO, 0.0, INFINITY);
    r.basis = {{PURIF_VT_STRUCT, 0}, {PURIF_VT_STRUCT, 1}};
    r.skx = {PURIF_SK_BS, PURIF_SK_BS, PURIF_SK_LO, PURIF_SK_LO};
    r.xx = {1.0, 1.0, 0.0, 0.0};
    r.xb = {1.0, 1.0};
    r.make(false);
    ASSERT_TRUE(r.start());
    purif_state &s = r.s;
    s.troublerule = c.rule;
    bool accepted = true, refactored = true;
    for (int32_t t = 0; t < c.rejected; ++t) {
      ASSERT_EQ(purif_state_replace(&s, 1, 2, &accepted, &refactored), 0);
      EXPECT_FALSE(accepted);
      EXPECT_FALSE(refactored);
      EXPECT_EQ(s.lresp, LU_RES_UNSTABLE);
      EXPECT_EQ(s.basis[1].index, 1);
      EXPECT_TRUE(ludat_isfactored(s.lu));
    }
    EXPECT_EQ(s.troubled, c.rejected);
    ASSERT_EQ(purif_state_replace(&s, 1, 3, &accepted, &refactored), 0);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(refactored, c.refactored);
    EXPECT_EQ(s.lresp, LU_RES_OK);
    EXPECT_EQ(s.basis[1].index, 3);
    EXPECT_EQ(s.troubled, c.refactored ? 0 : c.rejected);
    EXPECT_EQ(ludat_getpivotrule(s.lu), c.refactored && c.rule != 0 ? c.rule : 1);
    EXPECT_EQ(ludat_getnumupdates(s.lu), c.refactored ? 0 : 1);
    // The factor is that of the basis: B⁻¹ (1, 2) = (1, 1).
    double rhs[2] = {1.0, 2.0}, w[2] = {0.0, 0.0};
    purif_state_ftran(&s, rhs, w);
    EXPECT_NEAR(w[0], 1.0, 1e-14);
    EXPECT_NEAR(w[1], 1.0, 1e-14);
  }
}

// The clean phase's progress: on the basis of x1 for x0 + x1 = 2 with the
// costs 1 and 2 the simplex makes one exchange (x0 enters). The hook sees
// the simplex begin and end under the purification's codes (19 or 20, 25
// or 26; log lines at most one per iteration, other iterations as the quiet
// 90), and at the end the
// figures of that side as valid, the other side's flag cleared; the
// iteration is counted once (the simplex keeps its count in two slots).
TEST(PurificationClean, ProgressReachesTheHookWithThePhasesFigures)
{
  struct Event {
    int32_t code;
    purif_info info;
  };
  for (const bool hooked : {false, true}) {
    SCOPED_TRACE(hooked ? "with a hook" : "without a hook");
    Rig r;
    r.column({{0, 1.0}}, 1.0);
    r.column({{0, 1.0}}, 2.0);
    r.bounds(1, PURIF_BK_FX, 2.0, 2.0, PURIF_BK_RA, 0.0, 3.0);
    r.basis = {{PURIF_VT_STRUCT, 1}};
    r.skx = {PURIF_SK_LO, PURIF_SK_BS};
    r.xx = {0.0, 2.0};
    r.xb = {2.0};
    r.y = {2.0};
    r.make(true);
    r.param.cleanflag = 1;
    r.param.objsign = -1.0;
    r.param.logfreq = 1;
    purif_info info{};
    std::vector<Event> seen;
    const purif_hookfunc hook = [](void *h, int32_t code, const purif_info *at) -> int32_t {
      static_cast<std::vector<Event> *>(h)->push_back({code, *at});
      return 0;
    };
    purif_clean(r.sys, &r.param, &r.prob, &r.res, &info, &seen, hooked ? hook : nullptr);
    EXPECT_EQ(info.termcode, 0);
    EXPECT_EQ(info.solsta, 1);
    EXPECT_NEAR(r.xx[0], 2.0, 1e-12);
    EXPECT_EQ(info.cleaniter, 1);
    EXPECT_GE(info.cleantime, 0);
    if (!hooked) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    std::vector<const Event *> told;
    int64_t lastrow = -1;
    for (const Event &e : seen) {
      EXPECT_TRUE(e.code == 90 || (e.code >= 19 && e.code <= 26)) << e.code;
      EXPECT_FALSE(e.info.cleanprimalvalid && e.info.cleandualvalid);
      if (e.code != 90) told.push_back(&e);
      if (e.code != 21 && e.code != 22) continue;
      EXPECT_NE(e.info.cleaniter, lastrow) << "one log line per iteration";
      lastrow = e.info.cleaniter;
    }
    ASSERT_GE(told.size(), 2u);
    EXPECT_TRUE(told.front()->code == 19 || told.front()->code == 20) << told.front()->code;
    const Event &last = *told.back();
    ASSERT_TRUE(last.code == 25 || last.code == 26) << last.code;
    EXPECT_EQ(last.info.cleaniter, 1);
    EXPECT_EQ(last.info.cleanprimalvalid, last.code == 25 ? 1 : 0);
    EXPECT_EQ(last.info.cleandualvalid, last.code == 26 ? 1 : 0);
    EXPECT_TRUE(std::isfinite(last.code == 25 ? last.info.cleanpobj : last.info.cleandobj));
  }
}

// A basic variable that the interior solution holds strictly inside its
// bounds takes part in the dual steps only when its reduced cost
// contradicts that place by complementarity (ten times its distance to the
// bound the sign names): x0 + x1 = 2 with the costs 1 and 0, x0 basic at 2
// (interior status SB), x1 at its lower bound. With y = 0.9 the reduced
// cost 0.1 of x0 is left to the interior point's accuracy; with y = -50 it
// is 51, and the step brings x1 into the basis, x0 leaving at its lower
// bound: the optimal basis, every reduced cost of the right sign. At
// exactly ten times the distance (y = -19) the place stands.
TEST(PurificationDual, BasicVariablesInsideTheirBoundsStepOnlyWhenTheirDualContradicts)
{
  for (const double y0 : {0.9, -50.0, 1.0 - 20.0, 1.0 - 20.5}) {
    SCOPED_TRACE(testing::Message() << "y = " << y0);
    Rig r;
    r.column({{0, 1.0}}, 1.0);
    r.column({{0, 1.0}}, 0.0);
    r.bounds(1, PURIF_BK_FX, 2.0, 2.0, PURIF_BK_RA, 0.0, 10.0);
    r.basis = {{PURIF_VT_STRUCT, 0}};
    r.skx = {PURIF_SK_BS, PURIF_SK_LO};
    r.xx = {2.0, 0.0};
    r.xb = {2.0};
    r.y = {y0};
    r.make(true);
    const std::vector<int32_t> iskx = {PURIF_SK_SB, PURIF_SK_LO};
    ASSERT_TRUE(r.start(iskx.data()));
    purif_info info{};
    ASSERT_EQ(purif_dual(&r.s, r.y.data(), &info), 0);
    const bool steps = 1.0 - y0 > 10.0 * 2.0;
    EXPECT_EQ(info.dualiter, steps ? 1 : 0);
    if (!steps) {
      EXPECT_EQ(r.y[0], y0);
      EXPECT_EQ(r.s.basis[0].index, 0);
      continue;
    }
    EXPECT_EQ(r.s.basis[0].kind, BASVAR_VARIABLE);
    EXPECT_EQ(r.s.basis[0].index, 1);
    EXPECT_EQ(r.s.sk[0], PURIF_SK_LO);
    EXPECT_NEAR(r.y[0], 0.0, 1e-12);
  }
}

// The duals' refinement on the basis (x0, slack of row 1, artificial of
// row 2): Bᵀy = c_B reads 2y0 + y1 + 3y2 = 4, -y1 = 0 and -y2 = 0 (the
// artificial is -e of its row in the factor, like the slack), so one step
// from a perturbed y reaches y = (2, 0, 0); a residual within tols leaves
// y as it is.
TEST(PurificationHelpers, DualsRefinedAgainstTheBasicCosts)
{
  for (const double tols : {1e-9, 1.0}) {
    SCOPED_TRACE(testing::Message() << "tols " << tols);
    Rig r;
    r.column({{0, 2.0}, {1, 1.0}, {2, 3.0}}, 4.0);
    r.column({{1, 1.0}}, 0.0);
    r.bounds(3, PURIF_BK_FX, 1.0, 1.0, PURIF_BK_LO, 0.0, INFINITY);
    r.bkc[1] = PURIF_BK_RA;
    r.buc[1] = 5.0;
    r.basis = {{PURIF_VT_STRUCT, 0}, {PURIF_VT_SLACK, 1}, {PURIF_VT_ART, 2}};
    r.skc = {PURIF_SK_FX, PURIF_SK_BS, PURIF_SK_FX};
    r.skx = {PURIF_SK_BS, PURIF_SK_LO};
    r.xx = {0.5, 0.0};
    r.xb = {0.5, 0.5, 0.0};
    r.param.tols = tols;
    r.make(true);
    ASSERT_TRUE(r.start());
    double y[3] = {1.999, 0.01, -0.02};
    purif_state_refineduals(&r.s, y);
    if (tols < 0.1) {
      EXPECT_NEAR(y[0], 2.0, 1e-14);
      EXPECT_NEAR(y[1], 0.0, 1e-14);
      EXPECT_NEAR(y[2], 0.0, 1e-14);
    } else {
      EXPECT_EQ(y[0], 1.999);
      EXPECT_EQ(y[1], 0.01);
      EXPECT_EQ(y[2], -0.02);
    }
  }
}

// A stop asked by the hook at the start (code 9) runs nothing: no crash and
// none of its codes, the end code 27 still; a stop at code 10 leaves the
// crash's work out but sends its code 11. Either way the basis is all
// artificial, the termcode is the stop's and no status is given.
// A basis the first check iteration refuses: min x1 + 2 x2 with
// x1 + x2 = 2, 0 <= x <= 3, from the interior point (0, 2) with duals 2,
// where x1 sits at its bound with the reduced cost -1. The polish runs, the
// second check iteration refuses the basis too, and the clean phase finds
// x1 = 2.
TEST(Purification, SecondCheckIterationAfterThePolish)
{
  const Problem p = make(2, {1, 2}, {{{{0, 1}, {1, 1}}, ZLM_BK_FX, 2, 2}}, {ZLM_BK_RA, ZLM_BK_RA},
                         {0, 0}, {3, 3});
  const Outcome r = purify(p, {{0.0, 2.0}, {2.0}, {1.0, 0.0}, {0.0, 0.0}}, 2);
  expect_optimal(p, r, 2.0, "refused basis");
  EXPECT_GT(r.info.cleaniter, 0);
  const size_t first = r.log.find("Check iteration: 0\n"), polish = r.log.find("Primal polish\n"),
               second = r.log.find("Check iteration: 1\n");
  ASSERT_NE(first, std::string::npos) << r.log;
  ASSERT_NE(polish, std::string::npos) << r.log;
  ASSERT_NE(second, std::string::npos) << r.log;
  EXPECT_LT(first, polish);
  EXPECT_LT(polish, second);
  EXPECT_EQ(r.log.find("Check iteration: 2"), std::string::npos);
}

// A superbasic column whose own bounds stop both directions goes the way
// its reduced cost by the interior duals asks for: min -x2 with
// x1 + x2 = 2, x1 in [0, 4], x2 in [0, 1], from (1.5, 0.5) with duals 0.
// x2 rises to its upper bound, where its reduced cost -1 has the sign its
// status asks for, and the phases' basis is optimal without the simplex
// (down, by the pivots' tie, it would end at its lower bound with the
// wrong sign for the clean phase to repair).
TEST(Purification, SuperbasicColumnsMoveTheWayTheirPriceAsks)
{
  const Problem p = make(2, {0, -1}, {{{{0, 1}, {1, 1}}, ZLM_BK_FX, 2, 2}}, {ZLM_BK_RA, ZLM_BK_RA},
                         {0, 0}, {4, 1});
  const Outcome r = purify(p, {{1.5, 0.5}, {0.0}, {0.0, 0.0}, {0.0, 0.0}});
  expect_optimal(p, r, -1.0, "priced direction");
  EXPECT_EQ(r.info.cleaniter, 0);
  EXPECT_EQ(r.skx[1], ZLM_SK_UPR);
}

TEST(Purification, StopAtTheStartLeavesTheCrashOut)
{
  const Problem p = make(2, {1, 2}, {{{{0, 1}, {1, 1}}, ZLM_BK_FX, 1, 1}}, {ZLM_BK_RA, ZLM_BK_RA},
                         {0, 0}, {1, 1});
  const Interior in{{0.5, 0.5}, {0.0}, {0, 0}, {0, 0}};
  struct Case {
    int32_t stopat;
    std::vector<int32_t> codes;
    int64_t crashcount;
  };
  const Case cases[] = {{9, {9, 27}, 0}, {10, {9, 10, 11, 27}, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "stop at " << c.stopat);
    struct Seen {
      int32_t stopat;
      std::vector<int32_t> codes;
    } seen{c.stopat, {}};
    const auto hook = [](void *handle, int32_t code, const purif_info *) -> int32_t {
      auto *s = static_cast<Seen *>(handle);
      s->codes.push_back(code);
      return code == s->stopat ? 3 : 0;
    };
    const Outcome r = purify(p, in, 0, 0, &seen, hook);
    EXPECT_EQ(seen.codes, c.codes);
    EXPECT_EQ(r.info.termcode, 5);
    EXPECT_EQ(r.info.solsta, 0);
    EXPECT_EQ(r.info.prosta, 0);
    EXPECT_EQ(r.info.numart_basic, 1);
    EXPECT_EQ(r.info.basisnnz, 0);
    EXPECT_EQ(r.info.stagecount[PURIF_STAGE_CRASH], c.crashcount);
    EXPECT_EQ(r.basis[0].vt, PURIF_VT_ART);
  }
}
