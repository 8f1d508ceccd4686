// The presolve object's own services: save and restore, the queues, the
// stage limits, the matrix cleaning, the gather functions, the shape of
// affine conic constraints and the counts table.
#include <gtest/gtest.h>

#include <cmath>

#include "cpub/bsto.h"
#include "cpub/fatal_expect.h"
#include "cpub/stkbuf.h"
#include "prslv/afcoco.h"
#include "prslv/prlogred.h"
#include "prslv_fixture.h"

namespace {

// c0: x0 + 2 x1, c1: x1 - x2 (free), c2: 3 x0 + x2; x1 fixed.
Lp small()
{
  // Of the six entries only three are live, meaning in a row that is not free and a column that is
  // not fixed: c0 with x0, c2 with x0 and c2 with x2. The counts expected by the tests below
  // follow from this.
  Lp lp;
  lp.bkc = {BK_LO, BK_FR, BK_UP};
  lp.blc = {1.0, -kInf, -kInf};
  lp.buc = {kInf, kInf, 4.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_FX, BK_LO};
  lp.blx = {0.0, 2.0, 0.0};
  lp.bux = {5.0, 2.0, kInf};
  lp.cx = {1.0, 1.0, 1.0};
  lp.cols = {{{0, 1.0}, {2, 3.0}}, {{0, 2.0}, {1, 1.0}}, {{1, -1.0}, {2, 1.0}}};
  return lp;
}

TEST(PrslvObject, EmptyProblemSavesNothingAndRestoresTheConstant)
{
  TestEnv env = make_test_env();
  prslv *p = prslv_create(env.get(), nullptr, nullptr, nullptr, 0, 0);
  ASSERT_NE(p, nullptr);
  // With no rows and columns the block size is still 1, not 0.
  EXPECT_EQ(p->stk_store->blocksize, 1);
  EXPECT_EQ(p->stk_closed, 1);
  p->cfix = 2.5;
  ASSERT_EQ(prslv_save_problem(p), 0);
  // There is nothing to copy, so both arrays stay null after a successful save. The constant is
  // kept apart from them, which is why the restore below still brings back 2.5.
  EXPECT_EQ(p->saved_dbl, nullptr);
  EXPECT_EQ(p->saved_int, nullptr);
  p->cfix = -1.0;
  prslv_settings settings;
  // Set before the call to show that prslv_init_settings leaves this field alone; a caller has to
  // give it a value itself.
  settings.lindep_new = 7;
  prslv_init_settings(&settings);
  EXPECT_EQ(settings.lindep_new, 7);
  EXPECT_EQ(settings.max_num_reductions, -1);
  EXPECT_EQ(settings.max_stage_passes, 50);
  EXPECT_EQ(settings.tolx, 1e-6);
  EXPECT_EQ(settings.tolaij, 1e-12);
  EXPECT_EQ(settings.lindep_abs_work_trh, 100);
  prslv_restore_problem(&settings, p);
  EXPECT_EQ(p->cfix, 2.5);
  prslv_free(&p);
  EXPECT_EQ(p, nullptr);
  // The first call set p to null, so this one checks that freeing a null object does nothing.
  prslv_free(&p);
}

// n lower-bounded columns over one ranged row.
Lp wide(int32_t n)
{
  Lp lp;
  lp.bkc = {BK_RA};
  lp.blc = {1.0};
  lp.buc = {10.0};
  lp.cc = {0.0};
  for (int32_t j = 0; j < n; ++j) {
    lp.bkx.push_back(BK_LO);
    lp.blx.push_back(0.0);
    lp.bux.push_back(kInf);
    // The costs 1, 2, 3 and so on differ by column, so an entry restored to the wrong place would
    // show.
    lp.cx.push_back(1.0 + j);
    lp.cols.push_back({{0, 1.0}});
  }
  return lp;
}

// The saved copy shrinks to the changed entries when they are few, keeps
// its full size when they are many, and both restore the saved arrays bit
// for bit (a zero's sign, a key and the constant included).
TEST(PrslvObject, CompactedSavedCopyRestoresTheChangedEntries)
{
  // 40 columns make the full copy large enough that two changed columns are worth compacting and
  // 40 are not.
  const struct {
    const char *name;
    int32_t changed_columns;
    bool compact;
  } cases[] = {{"none changed", 0, true}, {"few changed", 2, true}, {"all changed", 40, false}};
  for (const auto &c : cases) {
    Lp original = wide(40);
    PresolveFixture f(original);
    prslv *p = f.p();
    p->cfix = 1.5;
    ASSERT_EQ(prslv_save_problem(p), 0) << c.name;
    Lp &now = f.lp();
    for (int32_t j = 0; j < c.changed_columns; ++j) {
      now.bkx[j] = BK_FX;
      // The comparison with the saved copy has to go by bits: under == this change would go
      // unnoticed and the sign would be lost on restore.
      now.blx[j] = -0.0;  // differs from 0.0 in its bits only
      now.bux[j] = -0.0;
      now.cx[j] = 7.0;
    }
    if (c.changed_columns > 0) now.bkc[0] = BK_FR, now.buc[0] = kInf;
    p->cfix = -3.0;
    // Compacting compares the saved arrays with the present ones, so it has to run after the
    // changes and before the restore.
    prslv_compact_saved(p);
    // Null full arrays mark the compact form. The restore must work from either form, and with no
    // changes at all it still has to reset the constant.
    EXPECT_EQ(p->saved_dbl == nullptr, c.compact) << c.name;
    EXPECT_EQ(p->saved_int == nullptr, c.compact) << c.name;
    // Each changed column differs in four entries (bkx, blx, bux, cx) and row 0 in two (bkc, buc),
    // so two columns give 4 * 2 + 2 = 10.
    if (c.compact)
      EXPECT_EQ(p->saved_nchanged, c.changed_columns > 0 ? 4 * c.changed_columns + 2 : 0) << c.name;
    prslv_restore_problem(&f.settings(), p);
    EXPECT_EQ(p->cfix, 1.5) << c.name;
    EXPECT_EQ(now.bkc, original.bkc) << c.name;
    EXPECT_EQ(now.blc, original.blc) << c.name;
    EXPECT_EQ(now.buc, original.buc) << c.name;
    EXPECT_EQ(now.cc, original.cc) << c.name;
    EXPECT_EQ(now.bkx, original.bkx) << c.name;
    EXPECT_EQ(now.cx, original.cx) << c.name;
    EXPECT_EQ(now.bux, original.bux) << c.name;
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs a check of its own.
    for (int32_t j = 0; j < 40; ++j)
      EXPECT_FALSE(std::signbit(now.blx[j])) << c.name << " column " << j;
    EXPECT_EQ(now.blx, original.blx) << c.name;
  }
}

TEST(PrslvObject, QueuesKeepFirstInFirstOutAndIgnoreRepeats)
{
  PresolveFixture f(small());
  prslv_marks &marks = f.work().marks;
  // The second 2 and the second 0 arrive while the first ones still wait, so they are dropped and
  // the earlier places kept: 2, 0, 2, 1, 0 pops as 2, 0, 1.
  for (int32_t i : {2, 0, 2, 1, 0}) prslv_markset_add(&marks, i);
  for (int32_t j : {1, 1, 2}) prslv_marklist_add(&marks, j);
  EXPECT_EQ(marks.ncon, 3);
  EXPECT_EQ(marks.nvar, 2);
  std::vector<int32_t> order;
  // An empty queue answers with its end mark, consent for rows and varsent for columns, not with a
  // negative index.
  for (int32_t i; (i = prslv_markset_pop(&marks)) != marks.consent;) order.push_back(i);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 0, 1}));
  // Once drained, head and tail must both be back at the end mark, or the next add would link to a
  // member that has already left.
  EXPECT_EQ(marks.conhead, marks.consent);
  EXPECT_EQ(marks.contail, marks.consent);
  prslv_markset_add(&marks, 0);  // a popped member may come again
  EXPECT_EQ(prslv_markset_pop(&marks), 0);
  EXPECT_EQ(prslv_marklist_pop(&marks), 1);
  EXPECT_EQ(prslv_marklist_pop(&marks), 2);
  EXPECT_EQ(prslv_marklist_pop(&marks), marks.varsent);
}

TEST(PrslvObject, StageLimitsApplyToTheLimitedStagesOnly)
{
  PresolveFixture f(small());
  prslv_stats &stats = f.stats();
  prslv_settings &s = f.settings();
  systimert t;
  // Stage 14 has used up its 50 passes and is refused, stage 16 has one left at 49, and stage 13
  // has no limit, so even 500 is accepted.
  stats.stage_count[14] = 50;
  stats.stage_count[16] = 49;
  stats.stage_count[13] = 500;
  EXPECT_EQ(prslv_stage_begin(f.p(), &s, &stats, 14, &t), 0);
  EXPECT_EQ(prslv_stage_begin(f.p(), &s, &stats, 16, &t), 1);
  EXPECT_EQ(prslv_stage_begin(f.p(), &s, &stats, 13, &t), 1);
  // A negative limit switches the check off, so the stage refused above may now begin.
  s.max_stage_passes = -1;
  EXPECT_EQ(prslv_stage_begin(f.p(), &s, &stats, 14, &t), 1);
  prslv_stage_end(f.p(), &s, &stats, nullptr, 14, &t);
  // The refused begin added nothing; the accepted begin and its end together add one, from 50 to
  // 51.
  EXPECT_EQ(stats.stage_count[14], 51);
}

TEST(PrslvObject, CleaningDropsFreeRowsAndEmptiesFixedColumns)
{
  PresolveFixture f(small());
  prslv *p = f.p();
  // Odd starting values show that the outputs stay untouched when the column has no active entry.
  // A caller has to set them first if it wants to recognise that case.
  int32_t i = -5;
  double aij = -5.0;
  f.lp().bkc[0] = BK_FR;
  f.lp().bkc[2] = BK_FR;
  prslv_col_first_active(p, 0, &i, &aij);  // every row of column 0 is free
  EXPECT_EQ(i, -5);
  EXPECT_EQ(aij, -5.0);
  f.lp().bkc[2] = BK_UP;
  prslv_col_first_active(p, 0, &i, &aij);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(aij, 3.0);
  // Rows 0 and 1 are free now; column 1 is fixed without live entries.
  std::vector<int32_t> varnz = {1, 0, 1};
  int64_t nnz = 0;
  stkbuft *stkbuf = stkbuf_create(f.env(), 100, 1 << 12, 8, 0, 0, 0, 0, 0);
  // Column 0 loses its entry in row 0 and column 2 the one in row 1, which leaves one entry each
  // and nnz = 2.
  prslv_clean_a(p, 1, varnz.data(), &nnz, stkbuf);
  stkbuf_destroy(&stkbuf);
  Lp now = f.current();
  EXPECT_EQ(nnz, 2);
  EXPECT_EQ(now.cols[0], (std::vector<std::pair<int32_t, double>>{{2, 3.0}}));
  EXPECT_TRUE(now.cols[1].empty());
  EXPECT_EQ(now.cols[2], (std::vector<std::pair<int32_t, double>>{{2, 1.0}}));
  EXPECT_EQ(p->a->used, 2);  // packed again
  int64_t kept = 0;
  std::vector<int32_t> keep = {1, 0, 1};
  // The row-wise copy was not touched by the cleaning above. Here the flags in keep decide about
  // rows, not their bound keys: row 0 is free but stays, without the fixed x1.
  prslv_clean_arow(p, f.acolt(), keep.data(), 0, &kept, nullptr);
  EXPECT_EQ(kept, 3);  // row 0 keeps x0, row 2 keeps x0 and x2
  EXPECT_EQ(f.acolt()->end[1], f.acolt()->begin[1]);
}

TEST(PrslvObject, GatherFunctionsListActiveEntriesAndCheckTheirCounts)
{
  PresolveFixture f(small());
  prslv_work &w = f.work();
  // The view points at the counts of the work record, so the change to varnz[0] further down is
  // seen through it.
  prslv_gatherview view = {f.env(),           w.conz,   w.varnz,  f.lp().bkc.data(),
                           f.lp().bkx.data(), f.p()->a, f.acolt()};
  // idx is filled from the front, while val is indexed by row in this mode, so val needs room for
  // every row and not just for the entries found.
  int32_t idx[3];
  double val[3] = {0, 0, 0};
  EXPECT_EQ(prslv_gather_col(&view, 0, 0, idx, val), 2);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 2);
  EXPECT_EQ(val[2], 3.0);                                 // scattered by row
  EXPECT_EQ(prslv_gather_row(&view, 1, 0, idx, val), 1);  // x1 is fixed
  EXPECT_EQ(val[0], 1.0);
  // The second argument chooses between row (1) and column (0). Null outputs ask for the count
  // alone.
  EXPECT_EQ(prslv_gather_rowcol(&view, 1, 2, nullptr, nullptr), 2);
  EXPECT_EQ(prslv_gather_rowcol(&view, 0, 2, nullptr, nullptr), 1);  // row 1 is free
  // Column 0 has two live entries. The gather compares what it finds with the stored count, so a 3
  // here must be fatal.
  w.varnz[0] = 3;
  EXPECT_FATAL(prslv_gather_col(&view, 0, 0, nullptr, nullptr), "Variable. varnz\\[0\\]: 3 != 2");
  EXPECT_FATAL(prslv_gather_row(&view, 0, 0, nullptr, nullptr), "Assertion failed");
}

TEST(PrslvObject, RootsOfAffineConicConstraints)
{
  PresolveFixture f(small());
  // Room for six constraints with 20 members in all, the sum of the dimensions below: 3 + 4 + 3 +
  // 4 + 4 + 2.
  afcocot *acc = afcoco_create(f.env(), f.menv(), 3, 6, 20);
  // The object only borrows the container; the test frees it itself.
  f.p()->acc = acc;
  const int64_t m[4] = {0, 1, 2, 0};
  const double w[2] = {0.3, 0.7};
  struct Case {
    int32_t type;
    int64_t dim;
    int64_t roots;
  } cases[] = {{AFCOCO_TYPE_QUAD, 3, 1}, {AFCOCO_TYPE_RQUAD, 4, 2}, {AFCOCO_TYPE_PPOW, 3, 2},
               {AFCOCO_TYPE_DPOW, 4, 2}, {AFCOCO_TYPE_PGM, 4, 3},   {AFCOCO_TYPE_DGM, 2, 1}};
  for (const Case &c : cases) {
    bool pow = c.type == AFCOCO_TYPE_PPOW || c.type == AFCOCO_TYPE_DPOW;
    // Only the power cones take a weight vector, and its length 2 is their number of roots. The
    // geometric mean cones have one root less than their dimension: 4 gives 3 and 2 gives 1.
    afcoco_append(acc, c.type, c.dim, pow ? afcoco_newvec(acc, 2, w) : nullptr, m);
    EXPECT_EQ(prslv_acc_shape(f.p(), acc->count - 1), c.roots) << c.type;
  }
  afcoco_free(&acc);
  afcocot *exp = afcoco_create(f.env(), f.menv(), 3, 1, 3);
  afcoco_append(exp, AFCOCO_TYPE_PEXP, 3, nullptr, m);
  f.p()->acc = exp;
  // The exponential cone has no root count, so asking for its shape is fatal.
  EXPECT_FATAL(prslv_acc_shape(f.p(), 0), "acc->type\\[0\\]==8");
  afcoco_free(&exp);
}

TEST(PrslvObject, CountsTablePrintsBelowTheLogLevel)
{
  PresolveFixture f(small());
  prslv_sol sol{};
  sol.itrprosta = 4;
  prslv_print_counts("here.cpp", 12, &f.settings(), f.p(), &f.stats(), &sol, 2);
  EXPECT_TRUE(captured().empty());
  // The table is printed at level 2, so raising log_level to 3 lets it through.
  f.settings().log_level = 3;
  prslv_print_counts("here.cpp", 12, &f.settings(), f.p(), &f.stats(), &sol, 2);
  EXPECT_NE(captured().find("here.cpp(12)\n"), std::string::npos);
  // small() has no fixed row and one fixed column, x1. Two rows are not free and two columns are
  // not fixed, hence the 2s in the next check.
  EXPECT_NE(captured().find("Fixed         0        0        1        1\n"), std::string::npos);
  EXPECT_NE(captured().find("Active        2        2        2        2\n"), std::string::npos);
  EXPECT_NE(captured().find("Problem status: 4\n"), std::string::npos);
}

}  // namespace
