// The eliminator: free and implied-free columns substituted out through
// their pivot rows under the fill and value limits, constraint singletons
// turned into bounds, and the entry store's merged vectors. Each history is
// solved reduced, postsolved and checked against the original optimum.
#include <gtest/gtest.h>

#include <string>

#include "cpub/bitvec.h"
#include "cpub/spmat.h"
#include "prslv/prselim.h"
#include "prslv/prslvstk.h"
#include "reduce_check.h"
#include "seeded_lp.h"

namespace {

int32_t eliminate(PresolveFixture &f)
{
  return prslv_eliminate(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                         &f.work(), f.acolt(), nullptr, nullptr, nullptr);
}

// c0: 2 x0 + x1 = 4, c1: 3 x0 + x2 <= 10; x0 free, x1, x2 in [0, 10];
// min x0 - x2.
Lp free_equality()
{
  Lp lp;
  lp.bkc = {BK_FX, BK_UP};
  lp.blc = {4.0, -kInf};
  lp.buc = {4.0, 10.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_FR, BK_RA, BK_RA};
  lp.blx = {-kInf, 0.0, 0.0};
  lp.bux = {kInf, 10.0, 10.0};
  lp.cx = {1.0, 0.0, -1.0};
  lp.cols = {{{0, 2.0}, {1, 3.0}}, {{0, 1.0}}, {{1, 1.0}}};
  return lp;
}

// x0 in [0, 10] is implied free by c0: x0 + x1 + x2 = 2 with x1, x2 in
// [0, 1] (x0 in [0, 2]); c1: x0 - x3 >= -1, c2: x0 + x2 + x3 <= 3;
// min -x1 - x2 + x3 with x3 in [0, 4].
Lp implied_free()
{
  Lp lp;
  lp.bkc = {BK_FX, BK_LO, BK_UP};
  lp.blc = {2.0, -1.0, -kInf};
  lp.buc = {2.0, kInf, 3.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_RA, BK_RA};
  lp.blx = {0.0, 0.0, 0.0, 0.0};
  lp.bux = {10.0, 1.0, 1.0, 4.0};
  lp.cx = {0.0, -1.0, -1.0, 1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}, {2, 1.0}}, {{0, 1.0}}, {{0, 1.0}, {2, 1.0}}, {{1, -1.0}, {2, 1.0}}};
  return lp;
}

// A free x0 in the inequality c0: x0 + x1 >= 1 and in c1: x0 - x1 <= 3:
// x0 stays and stands for c0's activity afterwards. min x0 + 2 x1, x1 in
// [0, 5].
Lp free_inequality()
{
  Lp lp;
  lp.bkc = {BK_LO, BK_UP};
  lp.blc = {1.0, -kInf};
  lp.buc = {kInf, 3.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_FR, BK_RA};
  lp.blx = {-kInf, 0.0};
  lp.bux = {kInf, 5.0};
  lp.cx = {1.0, 2.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, -1.0}}};
  return lp;
}

// A singleton constraint c1: 2 x1 <= 3 beside c0: x0 + x1 + x2 >= 1.
Lp singleton_row()
{
  Lp lp;
  lp.bkc = {BK_LO, BK_UP};
  lp.blc = {1.0, -kInf};
  lp.buc = {kInf, 3.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_RA, BK_LO, BK_RA};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {2.0, kInf, 2.0};
  lp.cx = {3.0, 1.0, 2.0};
  lp.cols = {{{0, 1.0}}, {{0, 1.0}, {1, 2.0}}, {{0, 1.0}}};
  return lp;
}

// A block of two equality doubletons around x0: c0: x0 + x1 = 2,
// c1: x0 - 2 x2 = 0; x1, x2 also in c2: x1 + x2 + x3 <= 5; min -x3 + x1,
// x0 in [0, 4], x1, x2, x3 in [0, 3].
Lp doubleton_block()
{
  Lp lp;
  lp.bkc = {BK_FX, BK_FX, BK_UP};
  lp.blc = {2.0, 0.0, -kInf};
  lp.buc = {2.0, 0.0, 5.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_RA, BK_RA};
  lp.blx = {0.0, 0.0, 0.0, 0.0};
  lp.bux = {4.0, 3.0, 3.0, 3.0};
  lp.cx = {0.0, 1.0, 0.0, -1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {2, 1.0}}, {{1, -2.0}, {2, 1.0}}, {{2, 1.0}}};
  return lp;
}

struct Case {
  const char *name;
  Lp (*make)();
  int32_t eliminations;  // at least
  bool basic;
};

TEST(PrslvEliminator, HistoriesRecoverTheOptimum)
{
  const Case cases[] = {
      {"free column in an equality", free_equality, 1, true},
      {"implied-free column", implied_free, 1, true},
      {"free column in an inequality", free_inequality, 1, true},
      {"singleton constraint", singleton_row, 0, true},
      {"doubleton block", doubleton_block, 1, true},
  };
  for (const Case &c : cases) {
    Lp original = c.make();
    PresolveFixture f(original);
    ASSERT_EQ(eliminate(f), 0) << c.name;
    EXPECT_GE(f.stats().eliminations + f.stats().doubleton_blocks, c.eliminations) << c.name;
    EXPECT_EQ(f.stats().elim_runs, 1) << c.name;
    EXPECT_EQ(f.stats().status, 0) << c.name;
    // After the final compaction the row copy is the transpose of a.
    for (int32_t i = 0; i < f.p()->numcon; ++i)
      if (f.lp().bkc[i] != BK_FR) {
        EXPECT_EQ(f.acolt()->end[i] - f.acolt()->begin[i], f.work().conz[i]) << c.name;
      }
    expect_recovers(f, original, c.basic, c.name, 1e-8);
  }
}

// c0: x0 + x1 + x2 = 1e5, c1: 0.5 x0 - x2 <= 3; x0 free, x1 in [0, 2e5],
// x2 in [0, 10]; min -x0 + 0.1 x2 (x0 = 26, x2 = 10). Taking x0 out
// through c0 would move 5e4 into c1, whose bound is 3.
Lp swamping_pivot()
{
  Lp lp;
  lp.bkc = {BK_FX, BK_UP};
  lp.blc = {1e5, -kInf};
  lp.buc = {1e5, 3.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_FR, BK_RA, BK_RA};
  lp.blx = {-kInf, 0.0, 0.0};
  lp.bux = {kInf, 2e5, 10.0};
  lp.cx = {-1.0, 0.0, 0.1};
  lp.cols = {{{0, 1.0}, {1, 0.5}}, {{0, 1.0}}, {{0, 1.0}, {1, -1.0}}};
  return lp;
}

// Where the interior point gives the final answer, the reduced problem
// meets c1 only relative to the constant the substitution moved there, so
// the pivot stays; an answer that passes through the basis clean-up
// recovers its digits there, and the pivot is taken.
TEST(PrslvEliminator, GeneralPivotThatSwampsARowStaysForAnInteriorAnswer)
{
  Lp original = swamping_pivot();
  for (int32_t basis : {0, 1}) {
    PresolveFixture f(original);
    f.sol().baswanted = basis;
    ASSERT_EQ(eliminate(f), 0);
    EXPECT_EQ(f.stats().status, 0);
    EXPECT_EQ(f.stats().eliminations, basis) << "basis " << basis;
    EXPECT_EQ(f.lp().bkc[0], basis ? BK_FR : BK_FX) << "basis " << basis;
    expect_recovers(f, original, basis != 0, "swamping pivot", 1e-8);
  }
}

TEST(PrslvEliminator, NoFillBudgetLeavesColumnsButWorksSingletons)
{
  Lp original = singleton_row();
  PresolveFixture f(original);
  f.settings().elim_max_fill = 0;
  ASSERT_EQ(eliminate(f), 0);
  EXPECT_EQ(f.stats().eliminations, 0);
  EXPECT_EQ(f.lp().bkc[1], BK_FR);  // the singleton became a bound of x1
  expect_recovers(f, original, true, "singleton without fill budget", 1e-8);
}

TEST(PrslvEliminator, BoundedColumnThatIsNotImpliedFreeStays)
{
  // x0, x1 in [0, 1] in c0: x0 + x1 <= 3 and c1: x0 + 3 x1 <= 4: the rows
  // imply upper bounds above the columns' own and no lower bounds.
  Lp lp;
  lp.bkc = {BK_UP, BK_UP};
  lp.blc = {-kInf, -kInf};
  lp.buc = {3.0, 4.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA};
  lp.blx = {0.0, 0.0};
  lp.bux = {1.0, 1.0};
  lp.cx = {-1.0, -1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 3.0}}};
  PresolveFixture f(lp);
  ASSERT_EQ(eliminate(f), 0);
  EXPECT_EQ(f.stats().eliminations, 0);
  EXPECT_EQ(f.lp().bkx[0], BK_RA);
  EXPECT_EQ(f.lp().bkx[1], BK_RA);
  expect_recovers(f, lp, true, "not implied free", 1e-8);
}

int32_t stop_at(void *handle, int32_t code, prslv_stats *)
{
  auto *seen = static_cast<std::string *>(handle);
  *seen += std::to_string(code) + " ";
  return code == PRSLV_EVENT_ELIM_BEGIN ? 3 : 0;
}

int32_t record(void *handle, int32_t code, prslv_stats *)
{
  *static_cast<std::string *>(handle) += std::to_string(code) + " ";
  return 0;
}

TEST(PrslvEliminator, ProgressEvents)
{
  {
    // No elimination (a multiple of 100): one heartbeat at the end.
    Lp original = singleton_row();
    PresolveFixture f(original);
    f.settings().elim_max_fill = 0;
    std::string seen;
    ASSERT_EQ(prslv_eliminate(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                              &f.work(), f.acolt(), nullptr, &seen, record),
              0);
    EXPECT_EQ(seen, "44 90 45 ");
  }
  {
    // Without rows the stage only reports its begin and end.
    Lp lp;
    lp.bkx = {BK_LO};
    lp.blx = {0.0};
    lp.bux = {kInf};
    lp.cx = {1.0};
    lp.cols = {{}};
    PresolveFixture f(lp);
    std::string seen;
    ASSERT_EQ(prslv_eliminate(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                              &f.work(), f.acolt(), nullptr, &seen, record),
              0);
    EXPECT_EQ(seen, "44 45 ");
    EXPECT_EQ(f.stats().elim_runs, 1);
  }
}

TEST(PrslvEliminator, StopAtBeginStillReportsTheEnd)
{
  Lp original = free_equality();
  PresolveFixture f(original);
  std::string seen;
  int32_t r = prslv_eliminate(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                              &f.work(), f.acolt(), nullptr, &seen, stop_at);
  EXPECT_EQ(r, 5);
  EXPECT_EQ(seen, "44 45 ");
  EXPECT_EQ(f.stats().eliminations, 0);
  EXPECT_EQ(f.stats().elim_runs, 1);
}

// The store: a list entry overrides the stored one, a list zero hides it,
// and the excess of a merged vector stays in its list until compaction.
TEST(PrslvEliminatorStore, MergedVectorsAndCompaction)
{
  Lp lp;
  lp.bkc = {BK_UP, BK_UP, BK_UP};
  lp.blc = {-kInf, -kInf, -kInf};
  lp.buc = {1.0, 1.0, 1.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_LO, BK_LO};
  lp.blx = {0.0, 0.0};
  lp.bux = {kInf, kInf};
  lp.cx = {1.0, 1.0};
  lp.cols = {{{0, 1.0}, {1, 2.0}}, {{1, 3.0}}};
  PresolveFixture f(lp);
  prslv *p = f.p();
  prselim_store *s = prselim_store_create(p, 64);
  ASSERT_NE(s, nullptr);
  std::vector<int32_t> list(4), marks(2, 0);
  std::vector<double> dense(4);
  int32_t rows[2] = {1, 2};
  int32_t col = 0;
  double vals[2] = {0.0, 5.0};  // hides (1, 0), adds (2, 0)
  prselim_insert_block(__LINE__, f.env(), s, 2, 1, rows, &col, vals);
  EXPECT_EQ(s->nfree, 60);
  int32_t n = 0;
  prselim_merge_col(p, &f.stats(), s, 0, &n, list.data(), dense.data(), marks.data());
  bitvec_clearlisted(n, marks.data(), list.data());
  ASSERT_EQ(n, 2);
  EXPECT_EQ(list[0], 2);
  EXPECT_EQ(dense[2], 5.0);
  EXPECT_EQ(list[1], 0);
  // The column holds both in its storage now; its list is empty.
  EXPECT_EQ(p->a->end[0] - p->a->begin[0], 2);
  EXPECT_EQ(s->colhead[0], s->capacity);
  std::vector<int32_t> conz = {1, 1, 1}, varnz = {2, 1};
  prselim_scratch sc{};
  std::vector<int32_t> l2(4), cnt(2), m2(2, 0);
  std::vector<double> d2(4);
  sc.list2 = l2.data();
  sc.dense2 = d2.data();
  sc.marks2 = m2.data();
  sc.count = cnt.data();
  prselim_compact(p, &f.stats(), conz.data(), varnz.data(), f.acolt(), s, &sc);
  EXPECT_EQ(s->nfree, s->capacity);
  EXPECT_EQ(f.colrows(0), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(f.colvals(0), (std::vector<double>{1.0, 5.0}));
  EXPECT_EQ(f.rowcols(1), (std::vector<int32_t>{1}));
  prselim_store_free(p, &s);
  EXPECT_EQ(s, nullptr);
}


// Seeded small problems; those with an optimum must keep it through
// elimination and postsolve.
Lp random_lp(uint32_t seed)
{
  return seeded_lp(seed, SeedShape{3, 1, 4, 1, false, false, 12345u});
}

TEST(PrslvEliminator, SeededProblemsKeepTheirOptimum)
{
  int32_t checked = 0, eliminated = 0;
  for (uint32_t seed = 0; seed < 300; ++seed) {
    Lp original = random_lp(seed);
    if (!tinylp::solve(original)) continue;
    PresolveFixture f(original);
    ASSERT_EQ(eliminate(f), 0) << seed;
    if (f.stats().status != 0) continue;
    ++checked;
    eliminated += f.stats().eliminations + f.stats().doubleton_blocks > 0;
    expect_recovers(f, original, true, "seed " + std::to_string(seed), 1e-7);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(checked, 50);
  EXPECT_GT(eliminated, 10);
}


// Two split free variables u = x0 - x1 and v = x2 - x3 tied by the
// homogeneous equality c0: u + v = 0; c1: u + x4 = 3; c2: v + x5 >= -2.
Lp split_chain()
{
  Lp lp;
  lp.bkc = {BK_FX, BK_FX, BK_LO};
  lp.blc = {0.0, 3.0, -2.0};
  lp.buc = {0.0, 3.0, kInf};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_LO, BK_LO, BK_LO, BK_LO, BK_RA, BK_RA};
  lp.blx = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  lp.bux = {kInf, kInf, kInf, kInf, 10.0, 10.0};
  lp.cx = {1.0, 1.0, 1.0, 1.0, 1.0, 0.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}},   {{0, -1.0}, {1, -1.0}}, {{0, 1.0}, {2, 1.0}},
             {{0, -1.0}, {2, -1.0}}, {{1, 1.0}},             {{2, 1.0}}};
  return lp;
}

TEST(PrslvEliminator, SplitChainCollapsesIntoItsFirstPair)
{
  Lp original = split_chain();
  PresolveFixture f(original);
  f.settings().elim_max_fill = 0;  // only the short constraints and the chains
  ASSERT_EQ(eliminate(f), 0);
  bool chain = false;
  for (int64_t k = 0; k < f.p()->stk_num; ++k) chain = chain || std::abs(f.p()->stk_types[k]) == PAIRCHAIN;
  EXPECT_TRUE(chain);
  EXPECT_EQ(f.lp().bkx[2], BK_FX);
  EXPECT_EQ(f.lp().bkx[3], BK_FX);
  EXPECT_EQ(f.lp().bkc[0], BK_FR);
  expect_recovers(f, original, true, "split chain", 1e-8);
}

TEST(PrslvEliminator, SplitChainNeedsTwoPairsAndNoKeptSolution)
{
  Lp original = split_chain();
  {
    PresolveFixture f(original);
    f.settings().elim_max_fill = 0;
    f.settings().update_dual = 1;
    ASSERT_EQ(eliminate(f), 0);
    EXPECT_NE(f.lp().bkx[2], BK_FX);
  }
  {
    // Costs that make moving a pair together pay (1 + -2 < 0): no pair.
    Lp lp = original;
    lp.cx[1] = -2.0;
    lp.bkx[1] = BK_RA;
    lp.bux[1] = 5.0;
    PresolveFixture f(lp);
    f.settings().elim_max_fill = 0;
    ASSERT_EQ(eliminate(f), 0);
    for (int64_t k = 0; k < f.p()->stk_num; ++k) EXPECT_NE(std::abs(f.p()->stk_types[k]), PAIRCHAIN);
  }
}


// Columns that may not leave (as members of a cone): the block around x0
// is only simplified, each step column keeping its doubleton entry.
// c0: x0 + x1 = 1, c1: x0 - x2 = 0, c2: x1 + 2 x2 + x3 <= 4,
// c3: x0 + x3 >= 0.5; min x3 - x1, all in [0, 3].
TEST(PrslvEliminator, BlockOfColumnsThatMayNotLeaveIsSimplified)
{
  Lp lp;
  lp.bkc = {BK_FX, BK_FX, BK_UP, BK_LO};
  lp.blc = {1.0, 0.0, -kInf, 0.5};
  lp.buc = {1.0, 0.0, 4.0, kInf};
  lp.cc = {0.0, 0.0, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_RA, BK_RA};
  lp.blx = {0.0, 0.0, 0.0, 0.0};
  lp.bux = {3.0, 3.0, 3.0, 3.0};
  lp.cx = {0.0, -1.0, 0.0, 1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}, {3, 1.0}},
             {{0, 1.0}, {2, 1.0}},
             {{1, -1.0}, {2, 2.0}},
             {{2, 1.0}, {3, 1.0}}};
  for (int32_t basis : {0, 1}) {
    PresolveFixture f(lp);
    f.settings().elim_max_fill = 0;
    f.settings().basis_records = basis;
    for (int32_t j : {0, 1, 2}) f.work().varok[j] = 0;
    ASSERT_EQ(eliminate(f), 0);
    EXPECT_EQ(f.stats().simpl_blocks, basis ? 0 : 1);
    if (!basis) {
      EXPECT_EQ(f.colrows(1), (std::vector<int32_t>{0}));
      EXPECT_EQ(f.colrows(2), (std::vector<int32_t>{1}));
    }
    expect_recovers(f, lp, basis != 0, "simplified block", 1e-8);
  }
}


// The seeded problems with some columns that may not leave: blocks are
// simplified instead of eliminated (interior postsolve only).
TEST(PrslvEliminator, SeededProblemsWithFixedMembership)
{
  int32_t checked = 0, simplified = 0;
  for (uint32_t seed = 0; seed < 300; ++seed) {
    Lp original = random_lp(seed);
    if (!tinylp::solve(original)) continue;
    PresolveFixture f(original);
    for (int32_t j = 0; j < original.n(); ++j)
      if ((seed >> (j % 8)) & 1u) f.work().varok[j] = 0;
    ASSERT_EQ(eliminate(f), 0) << seed;
    if (f.stats().status != 0) continue;
    ++checked;
    simplified += f.stats().simpl_blocks > 0;
    expect_recovers(f, original, false, "seed " + std::to_string(seed), 1e-7);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(checked, 50);
  EXPECT_GT(simplified, 0);
}

}  // namespace
