// The crash's piece of a piecewise-linear group: the scan over the group's
// pieces by |cost|·1e6 plus the distance of 0 from the group's range, the
// groups of the view, and the crash basis that puts the chosen piece in
// place of a candidate of the group.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/siminfo.h"
#include "simng/siminit.h"
#include "simng/simstate.h"
#include "task_fixture.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

struct piece {
  double cost, lo, up;
};

// One row: an ordinary column (0), then the pieces of one group (columns
// 1..p), each with the entry 1 in row 0, then a second ordinary column.
struct group_view {
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b{0.0}, bl, bu;
  lopro lp;

  explicit group_view(const std::vector<piece> &pieces)
  {
    add({0.0, 0.0, 1.0});
    for (const piece &p : pieces) add(p);
    add({5.0, 0.0, 1.0});
    EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
    const int32_t first = 1, size = static_cast<int32_t>(pieces.size());
    int64_t ticks = 0;
    if (size > 0) EXPECT_TRUE(lopro_set_groups(lp, 1, &first, &size, ticks));
  }
  void add(const piece &p)
  {
    sub.push_back(0);
    val.push_back(1.0);
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(p.cost);
    bl.push_back(p.lo);
    bu.push_back(p.up);
  }
  int32_t choose(int32_t k)
  {
    int64_t ticks = 0;
    return siminit_pwl_piece(lp, lp.c.data(), lp.l.data(), lp.u.data(), k, &ticks);
  }
};

TEST(SimCrashPiece, TheScanStopsAtTheFirstPieceThatDoesNotImprove)
{
  struct scan_case {
    const char *what;
    std::vector<piece> pieces;
    int32_t want;  // the chosen piece, 0 for the group's first
  };
  const scan_case cases[] = {
      {"one piece is examined and kept", {{4.0, 0.0, INF}}, 0},
      {"the cheapest first piece stops the scan at once",
       {{0.0, 0.0, 1.0}, {1.0, 0.0, 1.0}, {2.0, 0.0, INF}},
       0},
      // x = p0 + p1 + p2 with p0 ≤ −1: at p0 the range (−∞, −1] misses 0
      // (1e6 + 1), at p1 [−1, 1] holds it (0), at p2 [1, ∞) misses it again.
      {"the range holds 0 at the second piece",
       {{-1.0, -INF, -1.0}, {0.0, 0.0, 2.0}, {2.0, 0.0, INF}},
       1},
      {"a tie keeps the earlier piece", {{0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}, {0.0, 0.0, INF}}, 0},
      // |c| falls faster than the distance grows: 3e6, 2e6 + 1, 1e6 + 2.
      {"the last piece", {{-3.0, 0.0, 1.0}, {-2.0, 0.0, 1.0}, {-1.0, 0.0, INF}}, 2},
      // The lower bounds of the later pieces shift the range: with p1 ≥ 2
      // the range at p0 is [2, 3] (3e6 + 2), at p1 [3, 5] (2e6 + 3), at p2
      // [5, ∞) with |c| 4: worse, so p1.
      {"later lower bounds move the range",
       {{-3.0, 0.0, 1.0}, {-2.0, 2.0, 4.0}, {4.0, 0.0, INF}},
       1},
      // A stop at the second piece even though the third (its cost out of
      // order) would score less.
      {"no look past a piece that does not improve",
       {{-1.0, 0.0, 1.0}, {2.0, 0.0, 1.0}, {0.0, 0.0, INF}},
       0},
  };
  for (const scan_case &k : cases) {
    group_view g(k.pieces);
    const int32_t p = static_cast<int32_t>(k.pieces.size());
    // Every piece as the candidate gives the same choice.
    for (int32_t cand = 1; cand <= p; ++cand) EXPECT_EQ(g.choose(cand), 1 + k.want) << k.what;
    // Ordinary columns and the logical stay.
    EXPECT_EQ(g.choose(0), 0) << k.what;
    EXPECT_EQ(g.choose(p + 1), p + 1) << k.what;
    EXPECT_EQ(g.choose(p + 2), p + 2) << k.what;
  }

  // An empty group (no pieces) leaves the candidate.
  group_view g({{1.0, 0.0, 1.0}, {2.0, 0.0, INF}});
  g.lp.pwlsize[0] = 0;
  EXPECT_EQ(g.choose(2), 2);
}

TEST(SimCrashPiece, ViewGroupsAreCheckedAndAPlainViewHasNone)
{
  group_view g({{1.0, 0.0, 1.0}, {2.0, 0.0, INF}});
  EXPECT_EQ(g.lp.numpwl, 1);
  EXPECT_EQ(g.lp.numpwlcol, 2);
  EXPECT_EQ(g.lp.colpwl, (std::vector<int32_t>{-1, 0, 0, -1, -1}));
  int64_t ticks = 0;
  // Overlapping groups, a group past the caller's columns, an empty group.
  const int32_t first[2] = {1, 2}, size[2] = {2, 2};
  EXPECT_FALSE(lopro_set_groups(g.lp, 2, first, size, ticks));
  EXPECT_EQ(g.lp.numpwl, 0);
  EXPECT_EQ(g.lp.colpwl, (std::vector<int32_t>(5, -1)));
  const int32_t late = 3, two = 2, none = 0;
  EXPECT_FALSE(lopro_set_groups(g.lp, 1, &late, &two, ticks));
  EXPECT_FALSE(lopro_set_groups(g.lp, 1, &late, &none, ticks));
  // Building the view again drops its groups.
  EXPECT_TRUE(lopro_set_groups(g.lp, 1, first, size, ticks));
  EXPECT_TRUE(lopro_build(g.lp, zolmatest::simlpinput(1, g.ptr, g.sub, g.val, g.c, g.b, g.bl, g.bu),
                          false));
  EXPECT_EQ(g.lp.numpwl, 0);
  EXPECT_EQ(g.lp.colpwl, (std::vector<int32_t>(5, -1)));
}

TEST(SimCrashPiece, TheCrashBasisTakesTheGroupsPieceAndMarksTheGroup)
{
  TestEnv env = make_test_env();
  // The range holds 0 at the second piece; the first-singleton rule takes
  // the first piece when the ordinary column 0 is fixed.
  group_view g({{-1.0, -INF, -1.0}, {0.0, 0.0, 2.0}, {2.0, 0.0, INF}});
  g.lp.u[0] = 0.0;
  const lopro &lp = g.lp;
  std::vector<int32_t> rows(1, -5);
  int64_t ticks = 0;
  siminit_singleton_rows(lp, lp.l.data(), lp.u.data(), rows.data(), &ticks);
  EXPECT_EQ(rows[0], 1);
  siminit_pwl_candidates(lp, lp.c.data(), lp.l.data(), lp.u.data(), rows.data(), &ticks);
  EXPECT_EQ(rows[0], 2);

  // Mode 3 makes the chosen piece basic in place of the candidate; the
  // group's byte is set, and cleared by a basis without a piece.
  const int32_t nt = lp.ntot;
  std::vector<int32_t> head(1), where(nt);
  std::vector<uint8_t> sta(nt), basic(1, 7);
  int64_t nnz = 0;
  const int32_t cand = 3;
  siminit_basis(env.get(), lp, lp.l.data(), lp.u.data(), 3, &cand, 0, head.data(), where.data(),
                sta.data(), &nnz, &ticks, lp.c.data(), basic.data());
  EXPECT_EQ(head[0], 2);
  EXPECT_EQ(where[2], 0);
  EXPECT_EQ(where[3], -1);
  EXPECT_EQ(sta[2], SIM_BS);
  EXPECT_EQ(sta[3], SIM_LL);
  EXPECT_EQ(basic[0], 1);
  const int32_t ordinary = 4;
  siminit_basis(env.get(), lp, lp.l.data(), lp.u.data(), 3, &ordinary, 0, head.data(), where.data(),
                sta.data(), &nnz, &ticks, lp.c.data(), basic.data());
  EXPECT_EQ(head[0], 4);
  EXPECT_EQ(basic[0], 0);
  // Mode 0 installs the candidate as it is.
  siminit_basis(env.get(), lp, lp.l.data(), lp.u.data(), 0, &cand, 0, head.data(), where.data(),
                sta.data(), &nnz, &ticks, lp.c.data(), basic.data());
  EXPECT_EQ(head[0], 3);
  EXPECT_EQ(basic[0], 1);
}

// The task's view of a term: one row x − z = 0 with x the term of three
// pieces (cost −3 on (−∞, 0], 0 on [−5, 0], 3 on [0, ∞)) and z ∈ [−2, 3].
// The primal crash's first singleton of the row is the term's first piece;
// the term's rule takes the second, whose range holds 0. Loaded as plain
// columns, the first stays.
TEST(SimCrashPiece, ThePrimalCrashOfATaskTakesTheTermsPiece)
{
  for (const bool term : {true, false}) {
    simtask_test::Env env;
    simtask_test::TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_OPTIMIZER, 2);
    t->set_lparam(SIM_LPAR_MAX_ITER, 0);
    ASSERT_EQ(t->new_problem(1, 4, term ? 1 : 0, 8), SIM_RES_OK);
    const double b = 0.0;
    ASSERT_EQ(t->append_cons(1, &b), SIM_RES_OK);
    const int32_t r0 = 0;
    const double one = 1.0, minus = -1.0;
    const piece pieces[3] = {{-3.0, -INF, 0.0}, {0.0, -5.0, 0.0}, {3.0, 0.0, INF}};
    for (int32_t k = 0; k < 3; ++k) {
      const piece &p = pieces[k];
      const bool shared = term && k > 0;
      ASSERT_EQ(t->append_var(p.cost, shared ? 0 : 1, shared ? nullptr : &r0,
                              shared ? nullptr : &one, p.lo > -INF, p.lo, p.up < INF,
                              p.up < INF ? p.up : 0.0, 0, term ? k : 0, term ? 3 : 1),
                SIM_RES_OK)
          << k;
    }
    ASSERT_EQ(t->append_var(0.0, 1, &r0, &minus, 1, -2.0, 1, 3.0, 0, 0, 1), SIM_RES_OK);
    int32_t stop = -1;
    t->optimize(&stop);
    ASSERT_TRUE(t->holder.s64);
    const simtask_state<R64> &st = *t->holder.s64;
    EXPECT_EQ(st.view.numpwl, term ? 1 : 0);
    EXPECT_EQ(st.view.numpwlcol, term ? 3 : 0);
    const std::vector<int32_t> groups =
        term ? std::vector<int32_t>({0, 0, 0, -1, -1}) : std::vector<int32_t>(5, -1);
    EXPECT_EQ(st.view.colpwl, groups);
    ASSERT_TRUE(st.alg);
    ASSERT_EQ(st.alg->head.size(), 1u);
    EXPECT_EQ(st.alg->head[0], term ? 1 : 0) << term;
    const std::vector<uint8_t> marked = term ? std::vector<uint8_t>(1, 1) : std::vector<uint8_t>();
    EXPECT_EQ(st.alg->pwl_basic, marked) << term;
  }
}

}  // namespace
