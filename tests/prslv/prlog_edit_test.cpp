// Problem edits and the reductions built on them keep the per-key counts,
// the active-entry counts and the activity bounds equal to a recomputation
// from scratch, and fixings keep the objective on the feasible set.
#include <gtest/gtest.h>

#include "prslv/prlogred.h"
#include "prslv_fixture.h"

namespace {

// Rows of every key and columns of every key but FX, with mixed signs.
Lp mixed()
{
  Lp lp;
  lp.bkc = {BK_LO, BK_UP, BK_RA, BK_FX, BK_FR};
  lp.blc = {-3.0, -kInf, -2.0, 1.5, -kInf};
  lp.buc = {kInf, 8.0, 6.0, 1.5, kInf};
  lp.cc = {0.5, 0.0, -1.0, 2.0, 0.0};
  lp.bkx = {BK_LO, BK_UP, BK_RA, BK_FR, BK_RA, BK_LO};
  lp.blx = {0.0, -kInf, -1.0, -kInf, 0.0, 1.0};
  lp.bux = {kInf, 4.0, 3.0, kInf, 2.0, kInf};
  lp.cx = {1.0, -2.0, 0.5, 0.0, 3.0, -1.0};
  lp.cols = {{{0, 1.0}, {1, 2.0}, {3, -1.0}}, {{0, -1.5}, {2, 1.0}, {4, 1.0}},
             {{1, 1.0}, {2, -2.0}, {3, 0.5}}, {{0, 0.25}, {4, -1.0}},
             {{1, -1.0}, {2, 3.0}, {3, 1.0}}, {{0, 2.0}, {2, 1.0}}};
  return lp;
}

TEST(PrslvEdits, SequenceKeepsCountsActivityAndObjective)
{
  PresolveFixture f(mixed());
  f.expect_consistent();
  prslv *p = f.p();
  const prslv_settings *st = &f.settings();
  prslv_stats *stats = &f.stats();
  prslv_work *work = &f.work();
  // A point that agrees with every value the fixings below choose.
  std::vector<double> x = {2.0, -1.0, 0.5, 0.7, 0.5, 1.0};
  double before = f.objective(x);
  auto col = [&](int32_t j, auto body) {
    std::vector<int32_t> r = f.colrows(j);
    std::vector<double> v = f.colvals(j);
    return body(static_cast<int32_t>(r.size()), r.data(), v.data());
  };

  prslv_chgvarbound(st, p, stats, work, 2, 0.5, BK_LO, -0.5, 3.0);
  f.expect_consistent();
  prslv_chgvarbound(st, p, stats, work, 3, 0.0, BK_RA, -1.0, 2.0);
  f.expect_consistent();
  col(1, [&](int32_t n, const int32_t *r, const double *v) {
    prslv_updconact(st, p, work, 1, n, r, v, BK_RA, -3.0, 4.0);
    prslv_putvarbound(st, p, stats, 1, p->cx[1], BK_RA, -3.0, 4.0);
    return 0;
  });
  f.expect_consistent();

  col(0, [&](int32_t n, const int32_t *r, const double *v) {
    prslv_elimfixvar(st, p, stats, work, 0, n, r, v, 2.0);
    return 0;
  });
  f.expect_consistent();
  EXPECT_DOUBLE_EQ(f.objective(x), before);
  EXPECT_DOUBLE_EQ(p->blc[0], -3.0 - 2.0);
  EXPECT_DOUBLE_EQ(p->buc[1], 8.0 - 4.0);

  EXPECT_EQ(col(4,
                [&](int32_t n, const int32_t *r, const double *v) {
                  return prslv_removefixvar(st, p, &f.sol(), stats, work, 4, n, r, v, 0.5, 0);
                }),
            0);
  f.expect_consistent();
  EXPECT_DOUBLE_EQ(f.objective(x), before);

  EXPECT_EQ(col(5,
                [&](int32_t n, const int32_t *r, const double *v) {
                  return prslv_fixcolbound(st, p, &f.sol(), stats, work, PRSLV_DUMP_CURRENT, 5, n,
                                           r, v, 1, 0);
                }),
            0);
  f.expect_consistent();
  EXPECT_DOUBLE_EQ(f.objective(x), before);

  EXPECT_EQ(col(2,
                [&](int32_t n, const int32_t *r, const double *v) {
                  return prslv_relaxcolbound(st, p, &f.sol(), stats, work, 2, n, r, v, 1, 0,
                                             nullptr);
                }),
            0);
  f.expect_consistent();
  EXPECT_EQ(p->bkx[2], BK_FR);  // the lower bound of a LO column

  std::vector<int32_t> rc = f.rowcols(2);
  std::vector<double> rv = f.rowvals(2);
  int32_t refused = -1;
  EXPECT_EQ(prslv_dropconbound(st, p, &f.sol(), stats, work, 2, static_cast<int32_t>(rc.size()),
                               rc.data(), rv.data(), 1, 1, &refused),
            0);
  f.expect_consistent();
  EXPECT_DOUBLE_EQ(f.objective(x), before);
  EXPECT_EQ(p->bkc[2], BK_FR);

  int32_t free_before = stats->free_con_after;
  prslv_freecon(st, p, stats, work->conz, 0.0, 4);
  EXPECT_EQ(stats->free_con_after, free_before);
  f.expect_consistent();
}

TEST(PrslvEdits, FixingSkipsFreeRowsAndMovesOnlyTheInfinitePart)
{
  PresolveFixture f(mixed());
  prslv *p = f.p();
  prslv_work *work = &f.work();
  // Column 3 is free with entries in row 0 and the free row 4.
  std::vector<int32_t> r = f.colrows(3);
  std::vector<double> v = f.colvals(3);
  double cfix = p->cfix, bl4 = p->blc[4];
  int32_t minninf0 = work->minninf[0], maxninf0 = work->maxninf[0];
  prslv_elimfixvar(&f.settings(), p, &f.stats(), work, 3, 2, r.data(), v.data(), 0.0);
  EXPECT_EQ(p->blc[4], bl4);
  EXPECT_EQ(p->cfix, cfix);
  // A free variable contributes one infinite term to both activities of row 0.
  EXPECT_EQ(work->minninf[0], minninf0 - 1);
  EXPECT_EQ(work->maxninf[0], maxninf0 - 1);
  f.expect_consistent();
  EXPECT_EQ(prslv_keptconatbound(&f.settings(), p, &f.sol(), 0, 1), 1);
  EXPECT_EQ(prslv_keptconatbound(&f.settings(), p, &f.sol(), 1, 0), 1);
}

}  // namespace
