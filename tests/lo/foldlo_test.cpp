// The folding record on small problems: the coarsest equitable partition,
// the folded problem's data, unfolding, mirrored columns and the stop at
// the fold-factor limit.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "math/math_fixture.h"
#include "prslv/foldlo.h"
#include "prslv/lo.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Col {
  double c;
  std::vector<int32_t> sub;
  std::vector<double> val;
  double l, u;
};

foldlot *build(const std::vector<double> &b, const std::vector<Col> &cols,
               const MathEnv *m = nullptr)
{
  int64_t nz = 0;
  for (const Col &c : cols) nz += static_cast<int64_t>(c.sub.size());
  foldlot *f = foldlo_create(m ? m->env() : nullptr, m ? m->menv() : nullptr,
                             static_cast<int32_t>(b.size()), static_cast<int32_t>(cols.size()), nz);
  for (double v : b) EXPECT_EQ(foldlo_addrow(f, v), 0);
  for (const Col &c : cols)
    EXPECT_EQ(foldlo_addcol(f, c.c, static_cast<int32_t>(c.sub.size()), c.sub.data(), c.val.data(),
                            c.l, c.u),
              0);
  return f;
}

TEST(FoldLo, IdenticalColumnsFoldIntoOneCellWithDoubledBounds)
{
  // Two identical columns over rows with different right-hand sides.
  foldlot *f =
      build({1.0, 2.0}, {{3.0, {0, 1}, {1.0, 4.0}, 0.0, 5.0}, {3.0, {0, 1}, {1.0, 4.0}, 0.0, 5.0}});
  foldlo_putintparam(f, FOLDLO_IPAR_IGNORE_FACTOR_LIMIT, 1);
  int32_t folded = 0;
  ASSERT_EQ(foldlo_run(f, &folded), 0);
  ASSERT_EQ(folded, 1);
  EXPECT_STREQ(foldlo_statustext(foldlo_getintstat(f, 4)), "Applied successfully");
  ASSERT_EQ(foldlo_getnumfoldedcols(f), 1);
  ASSERT_EQ(foldlo_getnumfoldedrows(f), 2);
  EXPECT_EQ(foldlo_getfoldedcost(f, 0), 3.0);
  EXPECT_EQ(foldlo_getfoldedlower(f, 0), 0.0);
  EXPECT_EQ(foldlo_getfoldedupper(f, 0), 10.0);
  EXPECT_EQ(foldlo_getfoldedconstant(f), 0.0);
  int32_t sub[2];
  double val[2];
  ASSERT_EQ(foldlo_getfoldedcol(f, 0, sub, val), 2);
  EXPECT_EQ(val[0], 1.0);
  EXPECT_EQ(val[1], 4.0);
  EXPECT_EQ(foldlo_countfoldednz(f), 2);
  EXPECT_DOUBLE_EQ(foldlo_getdoustat(f, 9), 3.0 / 4.0);
  foldlo_dropdata(f);
  // The folded solution X = 1 gives each column 1/2.
  const int32_t frow[2] = {LO_ACT_STA_FIXED, LO_ACT_STA_FIXED}, fcol[1] = {LO_ACT_STA_ON_LOW};
  const double fx[1] = {1.0}, fy[2] = {2.0, -1.0}, fsl[1] = {0.5}, fsu[1] = {0.0};
  int32_t solsta = -1, rowsta[2], colsta[2];
  double x[2], y[2], sl[2], su[2];
  ASSERT_EQ(foldlo_unfold(f, LO_SOL_STA_OPTIMAL, frow, fcol, fx, fy, fsl, fsu, &solsta, rowsta,
                          colsta, x, y, sl, su),
            0);
  EXPECT_EQ(solsta, LO_SOL_STA_OPTIMAL);
  EXPECT_EQ(x[0], 0.5);
  EXPECT_EQ(x[1], 0.5);
  EXPECT_EQ(y[0], 2.0);
  EXPECT_EQ(sl[1], 0.5);
  EXPECT_EQ(colsta[1], LO_ACT_STA_ON_LOW);
  foldlo_free(&f);
  EXPECT_EQ(f, nullptr);
}

// With the split-identical setting a cell made only of identical columns
// is dissolved, while a cell of columns that differ (here two pairs swapped
// by the symmetry) stays; the key-tree steps are counted.
TEST(FoldLo, SplitIdenticalDissolvesCellsOfIdenticalColumns)
{
  const std::vector<Col> cols = {{3.0, {0, 1}, {1.0, 4.0}, 0.0, 5.0},
                                 {3.0, {0, 1}, {1.0, 4.0}, 0.0, 5.0},
                                 {1.0, {2, 3}, {1.0, 2.0}, 0.0, 5.0},
                                 {1.0, {2, 3}, {2.0, 1.0}, 0.0, 5.0}};
  const MathEnv m;
  for (const int32_t split : {0, 1}) {
    SCOPED_TRACE(split);
    foldlot *f = build({1.0, 2.0, 6.0, 6.0}, cols, &m);
    foldlo_putintparam(f, FOLDLO_IPAR_IGNORE_FACTOR_LIMIT, 1);
    foldlo_putintparam(f, FOLDLO_IPAR_SPLIT_IDENTICAL, split);
    int32_t folded = 0;
    ASSERT_EQ(foldlo_run(f, &folded), 0);
    ASSERT_EQ(folded, 1);
    int32_t ncol = 0, nrow = 0, colcell[4], rowcell[4];
    ASSERT_EQ(foldlo_getpartition(f, &nrow, rowcell, &ncol, colcell), 0);
    EXPECT_EQ(ncol, split ? 3 : 2);
    EXPECT_EQ(colcell[0] == colcell[1], split == 0);
    EXPECT_EQ(colcell[2], colcell[3]);
    EXPECT_EQ(rowcell[2], rowcell[3]);
    EXPECT_GT(foldlo_getlintstat(f, 2), 0);
    foldlo_free(&f);
  }
}

TEST(FoldLo, RowAndColumnOrbitsOfASymmetricProblem)
{
  // Rows 0 and 1 are exchanged with columns (0,1) and (2,3); row 2 is fixed.
  foldlot *f = build({4.0, 4.0, 5.0}, {{-1.0, {0, 2}, {1.0, 1.0}, 0.0, 3.0},
                                       {-2.0, {0, 2}, {2.0, 1.0}, 0.0, 3.0},
                                       {-1.0, {1, 2}, {1.0, 1.0}, 0.0, 3.0},
                                       {-2.0, {1, 2}, {2.0, 1.0}, 0.0, 3.0}});
  foldlo_putintparam(f, FOLDLO_IPAR_IGNORE_FACTOR_LIMIT, 1);
  int32_t folded = 0;
  ASSERT_EQ(foldlo_run(f, &folded), 0);
  ASSERT_EQ(folded, 1);
  int32_t nr = 0, nc = 0, rowcell[3], colcell[4];
  ASSERT_EQ(foldlo_getpartition(f, &nr, rowcell, &nc, colcell), 0);
  EXPECT_EQ(nr, 2);
  EXPECT_EQ(nc, 2);
  // Canonical numbering: cells by their smallest member.
  EXPECT_EQ(std::vector<int32_t>(rowcell, rowcell + 3), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(std::vector<int32_t>(colcell, colcell + 4), (std::vector<int32_t>{0, 1, 0, 1}));
  // Folded column 1 (x1, x3): row cell 0 coefficient (2 + 0)/2, row cell 1 (1 + 1)/2.
  int32_t sub[2];
  double val[2];
  ASSERT_EQ(foldlo_getfoldedcol(f, 1, sub, val), 2);
  EXPECT_EQ(sub[0], 0);
  EXPECT_EQ(val[0], 1.0);
  EXPECT_EQ(val[1], 1.0);
  foldlo_free(&f);
}

TEST(FoldLo, MirroredColumnFoldsAsLowerBoundedAndUnfoldsBack)
{
  foldlot *f = build({1.0}, {{2.0, {0}, {1.0}, -kInf, 5.0}, {1.0, {0}, {3.0}, 0.0, kInf}});
  foldlo_putintparam(f, FOLDLO_IPAR_IGNORE_FACTOR_LIMIT, 1);
  foldlo_putintparam(f, FOLDLO_IPAR_MIRROR_UPPER, 1);
  int32_t folded = 0;
  ASSERT_EQ(foldlo_run(f, &folded), 0);
  ASSERT_EQ(folded, 1);
  EXPECT_EQ(foldlo_getintstat(f, 5), 1);
  EXPECT_EQ(foldlo_getfoldedcost(f, 0), -2.0);
  EXPECT_EQ(foldlo_getfoldedlower(f, 0), -5.0);
  EXPECT_EQ(foldlo_getfoldedupper(f, 0), kInf);
  const int32_t frow[1] = {LO_ACT_STA_FIXED};
  const int32_t fcol[2] = {LO_ACT_STA_ON_LOW, LO_ACT_STA_PRIMAL_INTERIOR};
  const double fx[2] = {-5.0, 2.0}, fy[1] = {0.0}, fsl[2] = {1.0, 0.0}, fsu[2] = {0.0, 0.0};
  int32_t solsta = -1, rowsta[1], colsta[2];
  double x[2], y[1], sl[2], su[2];
  ASSERT_EQ(foldlo_unfold(f, LO_SOL_STA_OPTIMAL, frow, fcol, fx, fy, fsl, fsu, &solsta, rowsta,
                          colsta, x, y, sl, su),
            0);
  EXPECT_EQ(x[0], 5.0);
  EXPECT_EQ(colsta[0], LO_ACT_STA_ON_UP);
  EXPECT_EQ(su[0], 1.0);
  EXPECT_EQ(sl[0], 0.0);
  foldlo_free(&f);
}

TEST(FoldLo, OutcomesWithoutAFoldedProblem)
{
  // No nonzeros: too small.
  foldlot *f = build({1.0}, {{1.0, {}, {}, 0.0, 1.0}});
  int32_t folded = 1;
  ASSERT_EQ(foldlo_run(f, &folded), 0);
  EXPECT_EQ(folded, 0);
  EXPECT_EQ(foldlo_getintstat(f, 4), FOLDLO_STATUS_TOO_SMALL);
  foldlo_free(&f);
  // Ten distinct rows and columns (a diagonal with distinct values) refine
  // to single cells: above 0.8 of the elements the limit stops it.
  std::vector<double> b(10);
  std::vector<Col> cols;
  for (int32_t k = 0; k < 10; ++k) {
    b[k] = 1.0;
    cols.push_back({1.0, {k}, {1.0 + k}, 0.0, 1.0});
  }
  f = build(b, cols);
  ASSERT_EQ(foldlo_run(f, &folded), 0);
  EXPECT_EQ(folded, 0);
  EXPECT_EQ(foldlo_getintstat(f, 4), FOLDLO_STATUS_FACTOR_TOO_BIG);
  EXPECT_STREQ(foldlo_statustext(FOLDLO_STATUS_FACTOR_TOO_BIG), "Fold factor too big");
  foldlo_free(&f);
  // Distinct costs alone give ten column cells, already above the limit of
  // 0.8 * 12 elements: the run stops with the cells the values made, and
  // without the limit it refines on to the same single cells.
  for (int32_t ignore = 0; ignore < 2; ++ignore) {
    cols.clear();
    for (int32_t k = 0; k < 10; ++k) cols.push_back({1.0 + k, {k % 2}, {1.0}, 0.0, 1.0});
    f = build({1.0, 1.0}, cols);
    foldlo_putintparam(f, FOLDLO_IPAR_IGNORE_FACTOR_LIMIT, ignore);
    ASSERT_EQ(foldlo_run(f, &folded), 0);
    EXPECT_EQ(foldlo_getintstat(f, 4),
              ignore ? FOLDLO_STATUS_APPLIED : FOLDLO_STATUS_FACTOR_TOO_BIG);
    EXPECT_EQ(folded, ignore);
    EXPECT_EQ(foldlo_getintstat(f, 2), 10);
    EXPECT_EQ(foldlo_getintstat(f, 3), ignore ? 2 : 1);
    foldlo_free(&f);
  }
}

// A record that keeps only the partition (as presolve's fold check uses it)
// drops the values early; it must reach the outcome and the cell counts of
// a record that keeps everything, with the limit in force and without it.
TEST(FoldLo, DiscardingRecordReachesTheSameOutcome)
{
  // A transportation problem: 4 supplies, 6 demands, costs in three classes
  // by the arc's supply and demand modulo 3, so that some rows and columns
  // share orbits and others do not.
  const int32_t S = 4, T = 6;
  std::vector<double> b(S + T);
  for (int32_t s = 0; s < S; ++s) b[s] = 0.0;
  for (int32_t t = 0; t < T; ++t) b[S + t] = t % 2 ? 2.0 : 3.0;
  std::vector<Col> cols;
  for (int32_t s = 0; s < S; ++s)
    for (int32_t t = 0; t < T; ++t)
      cols.push_back({1.0 + (s + t) % 3, {s, S + t}, {1.0, 1.0}, 0.0, kInf});
  for (int32_t s = 0; s < S; ++s) cols.push_back({0.0, {s}, {-1.0}, -kInf, 5.0});
  for (int32_t ignore = 0; ignore < 2; ++ignore) {
    int32_t outcome[2][4];
    for (int32_t discard = 0; discard < 2; ++discard) {
      foldlot *f = build(b, cols);
      foldlo_putintparam(f, FOLDLO_IPAR_IGNORE_FACTOR_LIMIT, ignore);
      foldlo_putintparam(f, FOLDLO_IPAR_DISCARD, discard);
      int32_t folded = -1;
      ASSERT_EQ(foldlo_run(f, &folded), 0);
      outcome[discard][0] = folded;
      outcome[discard][1] = foldlo_getintstat(f, 2);
      outcome[discard][2] = foldlo_getintstat(f, 3);
      outcome[discard][3] = foldlo_getintstat(f, 4);
      EXPECT_EQ(foldlo_getnumcols(f), S * T + S);
      foldlo_free(&f);
    }
    SCOPED_TRACE(ignore);
    EXPECT_EQ(std::vector<int32_t>(outcome[0], outcome[0] + 4),
              std::vector<int32_t>(outcome[1], outcome[1] + 4));
    if (ignore) {
      EXPECT_EQ(outcome[1][0], 1);
      EXPECT_LT(outcome[1][1], S * T + S);
    }
  }
}

// Runs the folding with the analysis on (no fold-factor limit) and expects
// it to apply and the analysis to complete.
void runanalysis(foldlot *f)
{
  foldlo_putintparam(f, FOLDLO_IPAR_IGNORE_FACTOR_LIMIT, 1);
  foldlo_putintparam(f, FOLDLO_IPAR_ANALYZE, 1);
  int32_t folded = 0;
  ASSERT_EQ(foldlo_run(f, &folded), 0);
  ASSERT_EQ(folded, 1);
  EXPECT_EQ(foldlo_getintstat(f, 6), 1);
}

TEST(FoldLoAnalysis, OneElementCellsMakeEveryBlockTrivial)
{
  foldlot *f =
      build({1.0, 2.0}, {{1.0, {0}, {1.0}, 0.0, kInf}, {2.0, {0, 1}, {1.0, 3.0}, 0.0, kInf}});
  runanalysis(f);
  ASSERT_EQ(foldlo_getintstat(f, 2), 2);
  ASSERT_EQ(foldlo_getintstat(f, 3), 2);
  for (int32_t k = 7; k <= 10; ++k) EXPECT_EQ(foldlo_getintstat(f, k), 0) << k;
  EXPECT_EQ(foldlo_getintstat(f, 11), 2);
  EXPECT_EQ(foldlo_getintstat(f, 16), 2);
  EXPECT_EQ(foldlo_getlintstat(f, 5), 3);
  for (int32_t k : {3, 4, 6, 7}) EXPECT_EQ(foldlo_getlintstat(f, k), 0) << k;
  EXPECT_DOUBLE_EQ(foldlo_getdoustat(f, 8), 1.0);
  foldlo_free(&f);
}

TEST(FoldLoAnalysis, RunsInADiscardingRecordToo)
{
  foldlot *f =
      build({1.0, 2.0}, {{3.0, {0, 1}, {1.0, 4.0}, 0.0, 5.0}, {3.0, {0, 1}, {1.0, 4.0}, 0.0, 5.0}});
  foldlo_putintparam(f, FOLDLO_IPAR_DISCARD, 1);
  runanalysis(f);
  EXPECT_EQ(foldlo_getintstat(f, 7), 2);
  EXPECT_EQ(foldlo_getintstat(f, 8), 1);
  foldlo_free(&f);
}

TEST(FoldLoAnalysis, DuplicateCellsAreComparedExactlyAfterSorting)
{
  // The same entries stored in another order: a duplicate column cell.
  foldlot *f =
      build({1.0, 2.0}, {{3.0, {0, 1}, {1.0, 4.0}, 0.0, 5.0}, {3.0, {1, 0}, {4.0, 1.0}, 0.0, 5.0}});
  runanalysis(f);
  ASSERT_EQ(foldlo_getintstat(f, 2), 1);
  EXPECT_EQ(foldlo_getintstat(f, 7), 2);
  EXPECT_EQ(foldlo_getintstat(f, 8), 1);
  EXPECT_EQ(foldlo_getintstat(f, 21), 0);
  EXPECT_EQ(foldlo_getintstat(f, 12), 1);
  EXPECT_EQ(foldlo_getintstat(f, 16), 2);
  // (2 + 0 + 1 + 2 - 1 - 0 + 1) / (2 + 2 + 1)
  EXPECT_DOUBLE_EQ(foldlo_getdoustat(f, 8), 1.0);
  foldlo_free(&f);

  // Coefficients 1e-15 apart fold under the tolerance but are no duplicates.
  f = build({1.0}, {{3.0, {0}, {1.0}, 0.0, 5.0}, {3.0, {0}, {1.0 + 1e-15}, 0.0, 5.0}});
  runanalysis(f);
  ASSERT_EQ(foldlo_getintstat(f, 2), 1);
  EXPECT_EQ(foldlo_getintstat(f, 7), 0);
  EXPECT_EQ(foldlo_getintstat(f, 8), 0);
  EXPECT_EQ(foldlo_getintstat(f, 21), 1);
  // (0 + 0 + 1 + 1 + 1) / (1 + 2 + 1)
  EXPECT_DOUBLE_EQ(foldlo_getdoustat(f, 8), 3.0 / 4.0);
  foldlo_free(&f);
}

TEST(FoldLoAnalysis, KindsOfBlocks)
{
  struct Case {
    const char *name;
    std::vector<double> b;
    std::vector<Col> cols;
    int32_t kind;  // the 64-bit statistic that counts the one block
  };
  const std::vector<Case> cases = {
      {"permutation", {1.0, 1.0}, {{1.0, {0}, {1.0}, 0.0, kInf}, {1.0, {1}, {1.0}, 0.0, kInf}}, 3},
      {"cycle",
       {1.0, 1.0, 1.0},
       {{1.0, {0, 1}, {1.0, 1.0}, 0.0, kInf},
        {1.0, {1, 2}, {1.0, 1.0}, 0.0, kInf},
        {1.0, {2, 0}, {1.0, 1.0}, 0.0, kInf}},
       4},
      {"zero sum",
       {0.0, 0.0},
       {{1.0, {0, 1}, {1.0, -1.0}, 0.0, kInf}, {1.0, {0, 1}, {-1.0, 1.0}, 0.0, kInf}},
       6},
      {"non-uniform",
       {1.0, 1.0},
       {{1.0, {0, 1}, {1.0, 2.0}, 0.0, kInf}, {1.0, {0, 1}, {2.0, 1.0}, 0.0, kInf}},
       7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    foldlot *f = build(c.b, c.cols);
    runanalysis(f);
    ASSERT_EQ(foldlo_getintstat(f, 2), 1);
    ASSERT_EQ(foldlo_getintstat(f, 3), 1);
    EXPECT_EQ(foldlo_getintstat(f, 8) + foldlo_getintstat(f, 10), 0);
    EXPECT_EQ(foldlo_getintstat(f, 21), 1);
    EXPECT_EQ(foldlo_getintstat(f, 22), 1);
    for (int32_t k = 3; k <= 7; ++k) EXPECT_EQ(foldlo_getlintstat(f, k), k == c.kind ? 1 : 0) << k;
    foldlo_free(&f);
  }
}

}  // namespace
