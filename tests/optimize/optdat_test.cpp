// The optimizer data of the deprecated interior-point path: the compressed
// primal form of a problem with every bound kind, a free row with a cost
// and a fixed column, checked field by field; the restore of the primal
// form from given solver results, with the flipped and the ranged cases;
// and the settings' defaults and clamps of the homogeneous iteration.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cpub/fatal_expect.h"
#include "optimize/homoptlp.h"
#include "optimize/optdat.h"
#include "optimize/optslv_fixture.h"

namespace {

using namespace optslvtest;

// Rows: r0 LO >= 1, r1 UP <= 3, r2 FR with cost 2, r3 RA [−4, 2] (the
// upper side has the smaller magnitude), r4 FX = 2. Columns: x0 LO >= 0,
// x1 UP <= 2 (flipped), x2 RA [−3, −1] (flipped), x3 FX = 0.5, x4 FR.
Lp everykind()
{
  Lp lp =
      dense({1, -1, 1, 2, 1},
            {{1, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {1, 0, 0, 0, 1}, {1, -1, 0, 0, 0}, {1, 0, 0, 1, 0}},
            {LO, UP, FR, RA, FX}, {1, -inf, -inf, -4, 2}, {inf, 3, inf, 2, 2}, {LO, UP, RA, FX, FR},
            {0, -inf, -3, 0.5, -inf}, {inf, 2, -1, 0.5, inf});
  lp.cc = {0, 0, 2, 0, 0};
  return lp;
}

TEST(OptimizerData, CompressedPrimalForm)
{
  Env env;
  Lp lp = everykind();
  spmatt *A = columnstore(env, lp);
  ASSERT_NE(A, nullptr);
  const optlpt l = lprecord(env, lp, A);
  Solution sol(lp.m, lp.n);
  homoptlp_settings sett;
  sett.solveform = 1;
  EXPECT_EQ(optdat_checkbounds(&sett, &l, &sol.rec), 0);
  EXPECT_EQ(sol.rec.prosta, 0);
  optdatt *od = nullptr;
  ASSERT_EQ(optdat_create(&sett, &l, &sol.rec, &od), 0);
  ASSERT_NE(od, nullptr);
  EXPECT_EQ(od->dualform, 0);
  // Kept rows r0, r1, r3, r4; the free row with a cost numbered upwards
  // from mc. Kept columns x0, x1, x2, x4; the fixed column after them.
  EXPECT_EQ(od->mc, 4);
  EXPECT_EQ(od->rowmap, (std::vector<int32_t>{0, 1, 4, 2, 3}));
  EXPECT_EQ(od->nkept, 4);
  EXPECT_EQ(od->colmap, (std::vector<int32_t>{0, 1, 2, 4, 3}));
  // Slack columns of r0, r1, r3 follow as 4, 5, 6.
  EXPECT_EQ(od->nc, 7);
  EXPECT_EQ(od->nlow, 6);
  EXPECT_EQ(od->nu, 2);
  EXPECT_EQ(od->nfree, 1);
  EXPECT_EQ(od->vlist, (std::vector<int32_t>{0, 1, 4, 5, 2, 6, 3}));
  EXPECT_EQ(od->uc, (std::vector<double>{2, 6}));
  // Shifts: x1 = 2 − x1′, x2 = −1 − x2′, x3 = 0.5; the free row's cost
  // enters the costs of x0 and x4.
  EXPECT_DOUBLE_EQ(od->cfixc, -2.0 - 1.0 + 1.0);
  EXPECT_EQ(od->cc0, (std::vector<double>{3, 1, -1, 3, 0, 0, 0}));
  EXPECT_EQ(od->bc, (std::vector<double>{-1, 2, 4, 1.5}));
  // Column x1 flipped; the slack of the UP row and of the RA row taken
  // from its upper side enter with +1, that of the LO row with −1.
  const auto column = [&](int32_t q) {
    std::vector<std::pair<int32_t, double>> v;
    for (int64_t e = od->acbegin[q]; e < od->acbegin[q + 1]; ++e)
      v.push_back({od->acindex[e], od->acvalue[e]});
    return v;
  };
  using col = std::vector<std::pair<int32_t, double>>;
  EXPECT_EQ(column(1), (col{{0, -1}, {1, -1}, {2, 1}}));
  EXPECT_EQ(column(4), (col{{0, -1}}));
  EXPECT_EQ(column(5), (col{{1, 1}}));
  EXPECT_EQ(column(6), (col{{2, 1}}));
  // The free row's dual is its negated cost; the fixed items are set.
  EXPECT_EQ(sol.y[2], -2.0);
  EXPECT_EQ(sol.skc[2], 2);
  EXPECT_EQ(sol.skc[4], 5);
  EXPECT_EQ(sol.xc[4], 2.0);
  EXPECT_EQ(sol.skx[3], 5);

  // Solver results on the form: every kept column at distance 1 from its
  // shifted bound except the UP column and the slack of the RA row, which
  // sit at their lower bound (status 3); the ranged column at both bounds
  // with the smaller reduced cost below.
  od->x = {1, 0, 0, 1, 1, 1, 0};
  od->s = {0, 5, 0.25, 0, 0, 0, 7};
  od->y = {0.5, -0.5, 1.5, 2.5};
  od->xu = {2, 6};
  od->su = {0.5, 0};
  od->yu = {-0.5, -3};
  od->sk = {2, 3, 3, 2, 2, 2, 3};
  od->sku = {3, 2};
  ASSERT_EQ(optdat_restore(&l, od, &sol.rec), 0);
  // x1: UP at the compressed lower bound comes back at its upper bound.
  EXPECT_EQ(sol.skx[1], 4);
  EXPECT_EQ(sol.xx[1], 2.0);
  EXPECT_EQ(sol.sux[1], 5.0);
  // x2: flipped ranged column at both sides; s < su picks the upper side
  // of x2′, which is the lower bound of x2.
  EXPECT_EQ(sol.skx[2], 3);
  EXPECT_EQ(sol.xx[2], -1.0);
  EXPECT_EQ(sol.slx[2], 0.5);
  EXPECT_EQ(sol.sux[2], 0.25);
  // x0 and the free x4 as they are; x3 fixed.
  EXPECT_EQ(sol.xx[0], 1.0);
  EXPECT_EQ(sol.xx[4], 1.0);
  EXPECT_EQ(sol.skx[3], 5);
  EXPECT_EQ(sol.xx[3], 0.5);
  // r1 (UP): xc = buc − s, suc = −y; r3 (RA from its upper side): xc = buc
  // − x, slc = −yu, suc = s, at its upper bound; r2 (FR): activity and the
  // negated cost as dual.
  EXPECT_EQ(sol.xc[1], 2.0);
  EXPECT_EQ(sol.y[1], -0.5);
  EXPECT_EQ(sol.suc[1], 0.5);
  EXPECT_EQ(sol.skc[3], 4);
  EXPECT_EQ(sol.xc[3], 2.0);
  EXPECT_EQ(sol.slc[3], 3.0);
  EXPECT_EQ(sol.suc[3], 7.0);
  EXPECT_EQ(sol.xc[2], 2.0);
  EXPECT_EQ(sol.y[2], -2.0);
  // The fixed column's reduced cost: c − aᵀy = 2 − 2.5.
  EXPECT_EQ(sol.slx[3], 0.0);
  EXPECT_EQ(sol.sux[3], 0.5);
  optdat_free(&od);
  EXPECT_EQ(od, nullptr);
  spmat_destroy(&A);
}

// A certificate from the solver maps without bounds and costs.
TEST(OptimizerData, RestoreOfACertificateDropsBoundsAndCosts)
{
  Env env;
  Lp lp = everykind();
  spmatt *A = columnstore(env, lp);
  ASSERT_NE(A, nullptr);
  const optlpt l = lprecord(env, lp, A);
  Solution sol(lp.m, lp.n);
  homoptlp_settings sett;
  sett.solveform = 1;
  optdatt *od = nullptr;
  ASSERT_EQ(optdat_create(&sett, &l, &sol.rec, &od), 0);
  od->x.assign(od->nc, 0.0);
  od->s.assign(od->nc, 0.0);
  od->y = {1, 0, 0, 0};
  od->xu.assign(od->nu, 0.0);
  od->su.assign(od->nu, 0.0);
  od->yu.assign(od->nu, 0.0);
  od->sk.assign(od->nc, 3);
  od->sku.assign(od->nu, 2);
  sol.rec.prosta = 4;
  sol.rec.solsta = 5;
  ASSERT_EQ(optdat_restore(&l, od, &sol.rec), 0);
  EXPECT_EQ(sol.xx[3], 0.0);  // the fixed column's bound vanishes
  EXPECT_EQ(sol.y[2], 0.0);   // and so does the free row's cost
  EXPECT_EQ(sol.y[0], 1.0);
  EXPECT_EQ(sol.slc[0], 1.0);
  optdat_free(&od);
  spmat_destroy(&A);
}

// Rows: r0 RA [1, 4], r1 LO >= 2, r2 FX = 3. Columns: x0 LO >= 0, x1 FR,
// x2 RA [0, 5], each in two rows. min x0 + 2 x1 + 3 x2: optimum 7 at
// (0, 2, 1).
Lp smalldual()
{
  return dense({1, 2, 3}, {{1, 1, 0}, {1, 0, 2}, {0, 1, 1}}, {RA, LO, FX}, {1, 2, 3}, {4, inf, 3},
               {LO, FR, RA}, {0, -inf, 0}, {inf, inf, 5});
}

// The optimizer data of lp built in the dual form (created: the code of
// the build), released with the record.
struct DualRecord {
  explicit DualRecord(Lp problem)
      : lp(std::move(problem)), A(columnstore(env, lp)), l(lprecord(env, lp, A)), sol(lp.m, lp.n)
  {
    homoptlp_settings sett;
    sett.solveform = 2;
    created = A ? optdat_create(&sett, &l, &sol.rec, &od) : -1;
  }
  ~DualRecord()
  {
    optdat_free(&od);
    spmat_destroy(&A);
  }
  DualRecord(const DualRecord &) = delete;
  DualRecord &operator=(const DualRecord &) = delete;
  Env env;
  Lp lp;
  spmatt *A;
  optlpt l;
  Solution sol;
  optdatt *od = nullptr;
  int32_t created = -1;
};

// The sizes of a standard form: rows, columns, bounded below, bounded on
// both sides, free.
std::vector<int32_t> counts(const optdatt *od)
{
  return {od->mc, od->nc, od->nlow, od->nu, od->nfree};
}

// The dual form: one dual row per column, the ranged row's two multipliers,
// the fixed row's free dual, one bound column per column bound (none for
// the free column), and the negated dual objective.
TEST(OptimizerData, DualStandardForm)
{
  DualRecord d(smalldual());
  ASSERT_EQ(d.created, 0);
  const optdatt *od = d.od;
  ASSERT_EQ(od->dualform, 1);
  EXPECT_EQ(od->ndcol, 3);
  EXPECT_EQ(counts(od), (std::vector<int32_t>{3, 7, 6, 0, 1}));
  // r1's multiplier, the ranged pair of r0, the bound columns, then r2's
  // free dual.
  EXPECT_EQ(od->vlist, (std::vector<int32_t>{1, 0, 3, 4, 5, 6, 2}));
  EXPECT_EQ(od->cc0, (std::vector<double>{-1, -2, -3, 4, 0, 0, 5}));
  EXPECT_EQ(od->bc, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(od->cfixc, 0.0);
  const auto column = [&](int32_t q) {
    std::vector<std::pair<int32_t, double>> v;
    for (int64_t e = od->acbegin[q]; e < od->acbegin[q + 1]; ++e)
      v.push_back({od->acindex[e], od->acvalue[e]});
    return v;
  };
  using col = std::vector<std::pair<int32_t, double>>;
  EXPECT_EQ(column(0), (col{{0, 1}, {1, 1}}));
  EXPECT_EQ(column(3), (col{{0, -1}, {1, -1}}));
  EXPECT_EQ(column(1), (col{{0, 1}, {2, 2}}));
  EXPECT_EQ(column(2), (col{{1, 1}, {2, 1}}));
  EXPECT_EQ(column(4), (col{{0, 1}}));
  EXPECT_EQ(column(5), (col{{2, 1}}));
  EXPECT_EQ(column(6), (col{{2, -1}}));
  EXPECT_EQ(d.sol.skc[2], 5);
}

// A row's dual bounded below by its own row (−cc) and above by a column
// singleton, the upper bound the smaller in magnitude: the dual column is
// double-bounded with width ub − lb, shifted by ub and negated; the UP row
// r1 gives a negated column bounded below.
TEST(OptimizerData, DualBoundedOnBothSides)
{
  Lp lp =
      dense({2, 1}, {{1, 1}, {1, 0}}, {LO, UP}, {1, -inf}, {inf, 4}, {LO, LO}, {0, 0}, {inf, inf});
  lp.cc = {5, 0};
  DualRecord d(lp);
  ASSERT_EQ(d.created, 0);
  const optdatt *od = d.od;
  ASSERT_EQ(od->dualform, 1);
  EXPECT_EQ(counts(od), (std::vector<int32_t>{1, 3, 3, 1, 0}));
  EXPECT_EQ(od->vlist, (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(od->uc, (std::vector<double>{6.0}));
  EXPECT_EQ(od->lref[0], 0);
  EXPECT_EQ(od->uref[0], lp.m + 1);
  // D: the multipliers of r0 and r1 negated, x0's lower-bound column.
  EXPECT_EQ(od->acvalue, (std::vector<double>{-1, -1, 1}));
}

// A dual solve that proves its problem primal infeasible proves the LP
// dual infeasible: the statuses are exchanged on the way back, and every
// multiplier and bound column at zero leaves the ranged row and the columns
// between their bounds. A bound pair in a state the solver never reports
// is a fatal error that first prints the pair and its column on standard
// output (the message itself goes to the environment's log).
TEST(OptimizerData, DualRestoreOfACertificateAndAnImpossibleBoundPair)
{
  DualRecord d(smalldual());
  ASSERT_EQ(d.created, 0);
  optdatt *od = d.od;
  ASSERT_EQ(od->dualform, 1);
  od->x.assign(od->nc, 0.0);
  od->s.assign(od->nc, 0.0);
  od->y.assign(od->mc, 0.0);
  od->sk.assign(od->nc, 3);
  d.sol.rec.prosta = 4;
  d.sol.rec.solsta = 5;
  // x2's bound pair: columns 5 and 6, after x0's lower-bound column 4.
  optdatt broken = *od;
  broken.sk[5] = 0;
  ASSERT_EQ(optdat_restore(&d.l, od, &d.sol.rec), 0);
  EXPECT_EQ(d.sol.rec.prosta, 5);
  EXPECT_EQ(d.sol.rec.solsta, 6);
  EXPECT_EQ(d.sol.skc[0], 2);
  EXPECT_EQ(d.sol.skx, (std::vector<int32_t>{2, 2, 2}));
  EXPECT_FATAL(optdat_restore(&d.l, &broken, &d.sol.rec),
               "j=2.*csk\\[s\\]=0  dskx\\[s\\+1\\]=3.*cbl\\[j\\]=0\\.0+e\\+00  "
               "bux\\[j\\]=5\\.0+e\\+00.*s=5  dcc\\[s\\]=.*xj=");
}

// A basic record of the dual form whose statuses do not map tells the fault
// in the log and is dropped (both statuses unknown), where an interior
// record's fault would end the run: the interior answer still stands.
// Columns of the dual form: r0's multiplier 0, r1's 1, r2's free dual 2,
// r0's second multiplier 3, x0's lower-bound column 4, x2's pair 5 and 6.
TEST(OptimizerData, DualBasicRecordThatDoesNotMap)
{
  struct Case {
    const char *what;
    std::vector<int32_t> bsk;
    int32_t solsta;
    const char *told;
  };
  const std::vector<Case> cases = {
      {"a bound column out of the status range",
       {1, 1, 1, 3, 0, 3, 3},
       1,
       "LO: Unexpected status key bskx[4]=0\n"},
      {"a row multiplier out of the status range",
       {1, 0, 1, 3, 1, 3, 3},
       1,
       "Unexpected dski=0 bassol->solsta: 1 bassol->prosta: 1\n"},
      {"a solution status past the last one", {1, 1, 1, 3, 1, 3, 3}, 7, "Invalid solsta: 7\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DualRecord d(smalldual());
    ASSERT_EQ(d.created, 0);
    optdatt *od = d.od;
    ASSERT_EQ(od->nc, 7);
    od->bsk = c.bsk;
    od->bx.assign(od->nc, 0.0);
    od->by.assign(od->mc, 0.0);
    Solution bas(d.lp.m, d.lp.n);
    bas.rec.prosta = 1;
    bas.rec.solsta = c.solsta;
    d.env.printed.clear();
    EXPECT_EQ(optdat_restore(&d.l, od, nullptr, &bas.rec), 0);
    EXPECT_EQ(bas.rec.prosta, 0);
    EXPECT_EQ(bas.rec.solsta, 0);
    EXPECT_EQ(d.env.printed, c.told);
  }
}

TEST(HomogeneousSettings, DefaultsAndClamps)
{
  homoptlp_settings sett;
  sett.tolrelstep = 2.0;
  sett.tolstepsize = 0.0;
  sett.maxiter = -5;
  homslv_setdefaults(&sett);
  EXPECT_EQ(sett.tolrelstep, 0.9999);
  EXPECT_EQ(sett.maxiter, 400);
  sett.tolrelstep = 2.0;
  sett.tolstepsize = 0.0;
  sett.maxiter = -5;
  homoptlp_clampsettings(&sett);
  EXPECT_EQ(sett.tolrelstep, 0.999995);
  EXPECT_EQ(sett.tolstepsize, 1e-10);
  EXPECT_EQ(sett.maxiter, 0);
  sett.tolrelstep = 0.01;
  homoptlp_clampsettings(&sett);
  EXPECT_EQ(sett.tolrelstep, 0.1);
}

}  // namespace
