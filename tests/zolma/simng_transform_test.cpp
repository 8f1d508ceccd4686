// The transformation of a linear problem for the simplex engine: parallel
// columns that form one convex piecewise-linear variable, fixed rows and
// columns, the engine's numbering, scale factors and sorted columns.
#include "task_fixture.h"

#include "cpub/bitvec.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "zolma/drivers/zolmasimng_transform.h"
#include "zolma/zolmainfo_private.h"

#include <cmath>
#include <vector>

namespace {

// A problem in the transformation's terms: columns given as (row, value)
// lists, bounds per item.
struct Lp {
  int32_t m = 0;
  std::vector<std::vector<std::pair<int32_t, double>>> cols;
  std::vector<double> c;
  std::vector<int32_t> bkx;
  std::vector<double> blx, bux;
  std::vector<int32_t> bkc;
  std::vector<double> blc, buc;
  std::vector<int32_t> hotcon, hotvar;

  int32_t n() const { return static_cast<int32_t>(cols.size()); }
  void addcol(double cost, int32_t bk, double bl, double bu,
              std::vector<std::pair<int32_t, double>> entries)
  {
    cols.push_back(std::move(entries));
    c.push_back(cost);
    bkx.push_back(bk);
    blx.push_back(bl);
    bux.push_back(bu);
  }
  void addrow(int32_t bk, double bl, double bu)
  {
    bkc.push_back(bk);
    blc.push_back(bl);
    buc.push_back(bu);
    ++m;
  }
};

class Transform : public TaskTest {
protected:
  void TearDown() override
  {
    zolmasimng_freetransform(task, &rec);
    spmat_destroy(&a);
    TaskTest::TearDown();
  }
  // Builds the matrix of lp and transforms it with tolerance tol.
  void run(const Lp &lp, double tol = 1e-8)
  {
    zolmasimng_freetransform(task, &rec);
    spmat_destroy(&a);
    const int32_t m = lp.m, n = lp.n();
    a = spmat_create(task->sys, task->math, n + m, m);
    ASSERT_NE(a, nullptr);
    int64_t nz = 0;
    for (const auto &col : lp.cols) nz += static_cast<int64_t>(col.size());
    ASSERT_EQ(spmat_alloc(a, nz + m + 1, 1), 1);
    spmat_setnvec(a, n);
    spmat_setvlen(a, m);
    for (int32_t j = 0; j < n; ++j) {
      const int32_t len = static_cast<int32_t>(lp.cols[j].size());
      ASSERT_EQ(spmat_reservevec(a, j, len), 1);
      for (int32_t k = 0; k < len; ++k) {
        a->index[a->begin[j] + k] = lp.cols[j][k].first;
        a->value[a->begin[j] + k] = lp.cols[j][k].second;
      }
    }
    rec = SYSENV_CALLOC(task->sys, 1, simngtransformt);
    ASSERT_NE(rec, nullptr);
    const std::vector<double> rowcost(static_cast<size_t>(m) + 1, 0.0);
    std::vector<int32_t> hotcon = lp.hotcon, hotvar = lp.hotvar;
    hotcon.resize(static_cast<size_t>(bitvec_numwords(m)) + 1, 0);
    hotvar.resize(static_cast<size_t>(bitvec_numwords(n)) + 1, 0);
    ASSERT_EQ(zolmasimng_transform(task, tol, m, n, rowcost.data(), lp.c.data(), a, lp.bkc.data(),
                                   lp.blc.data(), lp.buc.data(), lp.bkx.data(), lp.blx.data(),
                                   lp.bux.data(), hotcon.data(), hotvar.data(), rec),
              ZLM_RES_OK);
  }
  int32_t pieceof(int32_t j) const
  {
    return rec->colmap[j] < rec->numcol ? rec->piece[rec->colmap[j]] : -1;
  }
  // The scaled coefficient of variable j in row i.
  double scaled(int32_t j, int32_t i, double v) const
  {
    return rec->rowscale[i] * v * rec->colscale[j];
  }
  int32_t pinf(int32_t item) const { return task->iinfprivate[item]; }

  spmatt *a = nullptr;
  simngtransformt *rec = nullptr;
};

// Three multiples (1, 2 and 4 times) of one column with rising unit costs
// (1, 2, 3): a first piece bounded above, a ranged middle and a last piece
// bounded below. The middle member decides whether they form a variable.
Lp threepieces(int32_t midbk, double midpivot)
{
  Lp lp;
  lp.addrow(ZLM_BK_LO, 6.0, 1e30);
  lp.addrow(ZLM_BK_LO, 2.0, 1e30);
  lp.addcol(1.0, ZLM_BK_UP, -1e30, 1.0, {{0, 1.0}, {1, 1.0}});
  lp.addcol(2.0 * midpivot, midbk, 0.0, 1.0, {{0, midpivot}, {1, midpivot}});
  lp.addcol(12.0, ZLM_BK_LO, 0.0, 1e30, {{0, 4.0}, {1, 4.0}});
  lp.addcol(5.0, ZLM_BK_LO, 0.0, 1e30, {{0, 1.0}});
  return lp;
}

TEST_F(Transform, ParallelColumnsBecomeOnePiecewiseLinearVariable)
{
  struct Case {
    const char *name;
    int32_t midbk;
    double midpivot;
    int32_t pieces;  // of the variable formed, 0: none
  };
  const Case cases[] = {
      {"ranged middle", ZLM_BK_RA, 2.0, 3},
      {"free middle", ZLM_BK_FR, 2.0, 0},
      {"middle pivot above 1000", ZLM_BK_RA, 1000.5, 0},
  };
  for (const Case &cs : cases) {
    run(threepieces(cs.midbk, cs.midpivot));
    EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NUM_POTENTIAL), 3) << cs.name;
    EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NUM_VARIABLES), cs.pieces ? 1 : 0) << cs.name;
    EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NUM_USED), cs.pieces) << cs.name;
    if (cs.pieces == 0) {
      for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(pieceof(j), 0) << cs.name << " column " << j;
      EXPECT_EQ(rec->numanz, 2 + 2 + 2 + 1 + 2) << cs.name;
      continue;
    }
    // Consecutive engine columns, pieces 1, 2, 3, and one scaled pivot.
    EXPECT_EQ(rec->colmap[1], rec->colmap[0] + 1);
    EXPECT_EQ(rec->colmap[2], rec->colmap[0] + 2);
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(pieceof(j), j + 1);
    EXPECT_EQ(pieceof(3), 0);
    EXPECT_NEAR(scaled(1, 0, 2.0), scaled(0, 0, 1.0), 1e-15);
    EXPECT_NEAR(scaled(2, 0, 4.0), scaled(0, 0, 1.0), 1e-15);
    EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_MAX_NUM_BREAKPOINTS), 2);
    EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_MIN_NUM_BREAKPOINTS), 2);
    EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_MAX_NZ), 2);
    EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NZ_REDUCTION), 4);
    // Only the first piece carries entries: 2 + 0 + 0, the single-entry
    // column 1, the two slacks 2.
    EXPECT_EQ(rec->numanz, 5);
  }
}

// A pivot above 1000 ends the variable before it: of four multiples the
// first two stay one variable of two pieces.
TEST_F(Transform, LargePivotEndsTheVariableBeforeIt)
{
  Lp lp;
  lp.addrow(ZLM_BK_LO, 6.0, 1e30);
  lp.addcol(1.0, ZLM_BK_UP, -1e30, 1.0, {{0, 1.0}});
  lp.addcol(4.0, ZLM_BK_RA, 0.0, 1.0, {{0, 2.0}});
  lp.addcol(3001.5, ZLM_BK_RA, 0.0, 1.0, {{0, 1000.5}});
  lp.addcol(1e6, ZLM_BK_LO, 0.0, 1e30, {{0, 2000.0}});
  run(lp);
  EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NUM_POTENTIAL), 4);
  EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NUM_VARIABLES), 1);
  EXPECT_EQ(pieceof(0), 1);
  EXPECT_EQ(pieceof(1), 2);
  EXPECT_EQ(pieceof(2), 0);
  EXPECT_EQ(pieceof(3), 0);
}

TEST_F(Transform, DetectionOffLeavesEveryColumnOrdinaryAndTheStatisticsAlone)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DETECT_PWL, 0), 0);
  task->iinfprivate[ZOLMA_PIINF_SIMPLEX_PWL_NUM_VARIABLES] = -7;
  run(threepieces(ZLM_BK_RA, 2.0));
  for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(pieceof(j), 0);
  EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NUM_VARIABLES), -7);
}

// Fixed items by range against the tolerance, a hot-start basic row kept
// out of the fixed rows, and the numbering: pieces, kept slacks, ordinary
// variables, then the free row's slack and the fixed variables from the top.
TEST_F(Transform, ClassificationAndNumbering)
{
  const double tol = 1e-6;
  Lp lp;
  lp.addrow(ZLM_BK_RA, 1.0, 1.0);  // zero range, hot-start basic
  lp.addrow(ZLM_BK_RA, 1.0, 1.0);  // zero range
  lp.addrow(ZLM_BK_FR, -1e30, 1e30);
  lp.addcol(1.0, ZLM_BK_RA, 0.0, tol / 2, {{0, 1.0}, {2, 3.0}});
  lp.addcol(1.0, ZLM_BK_RA, 0.0, 2 * tol, {{0, 2.0}, {1, 1.0}, {2, 1.0}});
  lp.hotcon = {1};
  run(lp, tol);
  EXPECT_FALSE(bitvec_get(rec->fixedrows, 0));
  EXPECT_TRUE(bitvec_get(rec->fixedrows, 1));
  EXPECT_FALSE(bitvec_get(rec->fixedrows, 2));
  EXPECT_TRUE(bitvec_get(rec->fixedcols, 0));
  EXPECT_FALSE(bitvec_get(rec->fixedcols, 1));
  EXPECT_EQ(rec->numrow, 2);
  EXPECT_EQ(rec->rowmap[0], 0);
  EXPECT_EQ(rec->rowmap[1], 1);
  EXPECT_EQ(rec->rowmap[2], 2);
  EXPECT_TRUE(bitvec_get(rec->slackrows, 0));
  EXPECT_FALSE(bitvec_get(rec->slackrows, 2));
  // Slacks 0, 1, then variable 1; the free row's slack 4, variable 0 at 3.
  EXPECT_EQ(rec->numcol, 3);
  EXPECT_EQ(rec->colmap[2], 0);
  EXPECT_EQ(rec->colmap[3], 1);
  EXPECT_EQ(rec->colmap[1], 2);
  EXPECT_EQ(rec->colmap[4], 4);
  EXPECT_EQ(rec->colmap[0], 3);
  // Variable 1 has two entries in kept rows, each slack one.
  EXPECT_EQ(rec->numanz, 4);
}

TEST_F(Transform, ScaleFactors)
{
  // Rows scaled by the largest entry of columns with two or more entries,
  // columns by their largest scaled entry, slacks to a unit coefficient.
  Lp lp;
  lp.addrow(ZLM_BK_UP, -1e30, 4.0);
  lp.addrow(ZLM_BK_UP, -1e30, 4.0);
  lp.addcol(1.0, ZLM_BK_LO, 0.0, 1e30, {{0, 16.0}, {1, 1.0}});
  lp.addcol(1.0, ZLM_BK_LO, 0.0, 1e30, {{0, 4.0}, {1, 100.0}});
  lp.addcol(1.0, ZLM_BK_LO, 0.0, 1e30, {{0, 400.0}});
  run(lp);
  EXPECT_DOUBLE_EQ(rec->rowscale[0], 0.25);
  EXPECT_DOUBLE_EQ(rec->rowscale[1], 0.1);
  EXPECT_DOUBLE_EQ(rec->colscale[0], 0.5);  // max(4, 0.1) -> 1/2
  EXPECT_DOUBLE_EQ(rec->colscale[1], 1.0 / std::sqrt(10.0));
  EXPECT_DOUBLE_EQ(rec->colscale[2], 0.1);  // 0.25 * 400 = 100
  EXPECT_DOUBLE_EQ(rec->colscale[3], 4.0);
  EXPECT_DOUBLE_EQ(rec->colscale[4], 10.0);
  // The crash candidate of row 0 is column 2 (scaled coefficient 10),
  // row 1 keeps its slack.
  EXPECT_TRUE(bitvec_get(rec->crash, rec->colmap[2]));
  EXPECT_FALSE(bitvec_get(rec->crash, rec->colmap[3]));
  EXPECT_TRUE(bitvec_get(rec->crash, rec->colmap[4]));

  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SCALING, ZLM_SCALING_NONE), 0);
  run(lp);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(rec->rowscale[i], 1.0);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(rec->colscale[k], 1.0);
  // Without scaling only the pieces of a variable get factors 1/v.
  run(threepieces(ZLM_BK_RA, 2.0));
  EXPECT_EQ(rec->colscale[0], 1.0);
  EXPECT_EQ(rec->colscale[1], 0.5);
  EXPECT_EQ(rec->colscale[2], 0.25);
  EXPECT_EQ(rec->colscale[3], 1.0);
}

TEST_F(Transform, UnsortedColumnIsSortedAndGivesTheSameRecord)
{
  Lp sorted = threepieces(ZLM_BK_RA, 2.0);
  sorted.addrow(ZLM_BK_UP, -1e30, 9.0);
  sorted.addcol(2.0, ZLM_BK_LO, 0.0, 1e30, {{0, 1.0}, {1, -3.0}, {2, 5.0}});
  Lp unsorted = sorted;
  unsorted.cols[4] = {{2, 5.0}, {0, 1.0}, {1, -3.0}};
  run(sorted);
  const int32_t items = sorted.n() + sorted.m;
  const std::vector<int32_t> colmap(rec->colmap, rec->colmap + items);
  const std::vector<int32_t> piece(rec->piece, rec->piece + items);
  const std::vector<double> colscale(rec->colscale, rec->colscale + items);
  const std::vector<double> rowscale(rec->rowscale, rec->rowscale + sorted.m);
  const int64_t numanz = rec->numanz;
  run(unsorted);
  for (int32_t j = 0; j < unsorted.n(); ++j)
    for (int64_t p = a->begin[j] + 1; p < a->end[j]; ++p)
      EXPECT_LT(a->index[p - 1], a->index[p]) << "column " << j;
  EXPECT_EQ(a->value[a->begin[4]], 1.0);
  EXPECT_EQ(std::vector<int32_t>(rec->colmap, rec->colmap + items), colmap);
  EXPECT_EQ(std::vector<int32_t>(rec->piece, rec->piece + items), piece);
  EXPECT_EQ(std::vector<double>(rec->colscale, rec->colscale + items), colscale);
  EXPECT_EQ(std::vector<double>(rec->rowscale, rec->rowscale + sorted.m), rowscale);
  EXPECT_EQ(rec->numanz, numanz);
}

}  // namespace
