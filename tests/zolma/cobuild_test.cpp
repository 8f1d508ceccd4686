// Conic problem building: zero cones to equality rows, ACCs to rows with
// slack columns and cones (badly scaled ones divided by one factor), power
// weights normalised, maximization signs, and semidefinite ACCs tied to new
// blocks with their scaled-vector rows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cotask_fixture.h"
#include "math/mosm.h"
#include "prslv/afcoco.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

// Converts small tasks into conic problems and compares the rows, columns, cones and matrix blocks
// with values worked out by hand. Each test fills its task, calls build() once, and then reads
// prob directly or through column(), weights() and members(), which need a finished build because
// they follow its pointers. One test goes on to write made-up cone duals into the problem and
// store them as the task's solution, which checks the way back. No optimizer is run.
struct Task : CoTask {
  zolmacoprobt prob{};
  bool built = false;
  Task(int32_t numcon, int32_t numvar) : CoTask(numcon, numvar) {}
  ~Task()
  {
    // This body runs before the CoTask base is destroyed, so the task handle can still be passed
    // here.
    if (built) zolmaco_freeproblem(task, &prob);
  }
  int32_t build()
  {
    // Set before the call so that a build that fails halfway is released as well; prob starts
    // zeroed.
    built = true;
    return zolmaco_buildproblem(task, &prob);
  }
  // Entries (row, value) of column j in storage order.
  std::vector<std::pair<int32_t, double>> column(int32_t j) const
  {
    std::vector<std::pair<int32_t, double>> out;
    // Each column has its own start and end, so whatever lies between one column's end and the
    // next one's start is not read.
    for (int64_t k = prob.aptrb[j]; k < prob.aptre[j]; ++k)
      out.emplace_back(prob.asub[k], prob.aval[k]);
    return out;
  }
  std::vector<double> weights(int64_t i) const
  {
    // A cone without weights has a null entry, which becomes an empty vector.
    const afcocovect *w = prob.cones->weights[i];
    return w ? std::vector<double>(w->values, w->values + w->n) : std::vector<double>{};
  }
  std::vector<int64_t> members(int64_t i) const
  {
    const int64_t *m = afcoco_getfrows(prob.cones, i);
    return std::vector<int64_t>(m, m + prob.cones->dim[i]);
  }
};

using Entries = std::vector<std::pair<int32_t, double>>;

TEST(CoBuild, LinearTaskAndMaximizationSigns)
{
  Task t(2, 3);
  ASSERT_EQ(ZLM_putaij(t.task, 1, 2, 4.0), 0);
  ASSERT_EQ(ZLM_putaij(t.task, 0, 2, 3.0), 0);
  ASSERT_EQ(ZLM_putcj(t.task, 2, 5.0), 0);
  ASSERT_EQ(ZLM_putcfix(t.task, 1.5), 0);
  ASSERT_EQ(ZLM_putconbound(t.task, 1, ZLM_BK_RA, -1.0, 2.0), 0);
  ASSERT_EQ(ZLM_putvarbound(t.task, 0, ZLM_BK_LO, 0.5, 0.0), 0);
  ASSERT_EQ(ZLM_putobjsense(t.task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(t.build(), 0);
  EXPECT_EQ(t.prob.numrow, 2);
  EXPECT_EQ(t.prob.numcol, 3);
  EXPECT_EQ(t.prob.numbar, 0);
  EXPECT_EQ(t.prob.cones->count, 0);
  // Maximizing becomes minimizing with the signs turned: the cost 5 and the constant 1.5 are
  // stored as -5 and -1.5, while the bounds stay as given.
  EXPECT_EQ(t.prob.c[2], -5.0);
  EXPECT_EQ(t.prob.cfix, -1.5);
  EXPECT_EQ(t.prob.bkc[1], ZLM_BK_RA);
  EXPECT_EQ(t.prob.buc[1], 2.0);
  EXPECT_EQ(t.prob.bkx[0], ZLM_BK_LO);
  EXPECT_EQ(t.prob.blx[0], 0.5);
  Entries col2 = t.column(2);
  // Row 1 was put before row 0; sorting keeps the check free of the order in which the build
  // stores them.
  std::sort(col2.begin(), col2.end());
  EXPECT_EQ(col2, (Entries{{0, 3.0}, {1, 4.0}}));
  EXPECT_EQ(t.prob.acap, 2 + 2);
  EXPECT_EQ(t.prob.aextra, 2);
}

// These cones act on variables directly, so no column is added. The zero cone becomes three rows
// fixed at 0 below the task's single row, and only the power cone enters the cone list.
TEST(CoBuild, LegacyConesZeroRowsAndPowerWeights)
{
  Task t(1, 8);
  ASSERT_EQ(ZLM_putaij(t.task, 0, 5, 2.0), 0);
  const int32_t zero[] = {5, 2, 7}, pow[] = {0, 1, 3};
  ASSERT_EQ(ZLM_appendcone(t.task, ZLM_CT_ZERO, 0.0, 3, zero), 0);
  ASSERT_EQ(ZLM_appendcone(t.task, ZLM_CT_PPOW, 0.3, 3, pow), 0);
  ASSERT_EQ(t.build(), 0);
  EXPECT_EQ(t.prob.numrow, 4);
  EXPECT_EQ(t.prob.numcol, 8);
  for (int32_t r = 1; r < 4; ++r) {
    EXPECT_EQ(t.prob.bkc[r], ZLM_BK_FX);
    EXPECT_EQ(t.prob.blc[r], 0.0);
    EXPECT_EQ(t.prob.buc[r], 0.0);
  }
  // The row follows the place in the member list, not the variable's index: 5, 2 and 7 get rows 1,
  // 2 and 3.
  EXPECT_EQ(t.column(5), (Entries{{0, 2.0}, {1, 1.0}}));  // task entries come first
  EXPECT_EQ(t.column(2), (Entries{{2, 1.0}}));
  EXPECT_EQ(t.column(7), (Entries{{3, 1.0}}));
  ASSERT_EQ(t.prob.cones->count, 1);
  EXPECT_EQ(t.prob.cones->type[0], static_cast<uint32_t>(AFCOCO_TYPE_PPOW));
  EXPECT_EQ(t.members(0), (std::vector<int64_t>{0, 1, 3}));
  const std::vector<double> w = t.weights(0);
  ASSERT_EQ(w.size(), 2u);
  // The one exponent 0.3 gives the first two members weights that sum to 1; the third member has
  // none. The comparison allows a few units of rounding in 0.7.
  EXPECT_DOUBLE_EQ(w[0], 0.3);
  EXPECT_DOUBLE_EQ(w[1], 0.7);
  EXPECT_EQ(t.prob.conestaptr[0], 0);
  EXPECT_EQ(t.prob.conedualptr[0], 0);
}

TEST(CoBuild, AccRowsSlacksAndDomains)
{
  Task t(1, 2);
  // The five expressions become x0 + 3, 2 x1, 1 - x0, x1 and x0.
  ASSERT_EQ(ZLM_appendafes(t.task, 5), 0);
  ASSERT_EQ(ZLM_putafefentry(t.task, 0, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putafeg(t.task, 0, 3.0), 0);
  ASSERT_EQ(ZLM_putafefentry(t.task, 1, 1, 2.0), 0);
  ASSERT_EQ(ZLM_putafefentry(t.task, 2, 0, -1.0), 0);
  ASSERT_EQ(ZLM_putafeg(t.task, 2, 1.0), 0);
  ASSERT_EQ(ZLM_putafefentry(t.task, 3, 1, 1.0), 0);
  ASSERT_EQ(ZLM_putafefentry(t.task, 4, 0, 1.0), 0);
  int64_t rplus = 0, quad = 0, ppow = 0;
  ASSERT_EQ(ZLM_appendrplusdomain(t.task, 1, &rplus), 0);
  ASSERT_EQ(ZLM_appendquadraticconedomain(t.task, 3, &quad), 0);
  const double alpha[] = {2.0, 6.0};
  ASSERT_EQ(ZLM_appendprimalpowerconedomain(t.task, 3, 2, alpha, &ppow), 0);
  ASSERT_EQ(ZLM_appendaccseq(t.task, rplus, 1, 0, nullptr), 0);
  const double b[] = {0.5, 0.0, 0.0};
  ASSERT_EQ(ZLM_appendaccseq(t.task, quad, 3, 1, b), 0);
  const int64_t powafe[] = {0, 2, 4};  // AFE 0 listed twice
  ASSERT_EQ(ZLM_appendacc(t.task, ppow, 3, powafe, nullptr), 0);
  ASSERT_EQ(t.build(), 0);

  // The rows are the task's one, one for RPLUS and three for each cone. RPLUS is expressed by a
  // bound and needs no slack, so only the two cones add columns.
  EXPECT_EQ(t.prob.numrow, 1 + 1 + 3 + 3);
  EXPECT_EQ(t.prob.numcol, 2 + 3 + 3);
  EXPECT_EQ(t.prob.accrowbase, 1);
  // RPLUS row: b - g = -3 as lower bound.
  EXPECT_EQ(t.prob.bkc[1], ZLM_BK_LO);
  EXPECT_EQ(t.prob.blc[1], -3.0);
  EXPECT_EQ(t.prob.buc[1], 0.0);
  // Quadratic cone rows: fixed at b - g, slack columns 2..4 with -1.
  EXPECT_EQ(t.prob.bkc[2], ZLM_BK_FX);
  // A slack row reads F x - s = b - g, so s = F x + g - b is what lies in the cone. Row 2 has 0.5
  // - 0, and row 3 has 0 - 1 from the offset of AFE 2.
  EXPECT_EQ(t.prob.blc[2], 0.5);
  EXPECT_EQ(t.prob.blc[3], -1.0);
  for (int32_t j = 2; j < 5; ++j) {
    // Row and column numbers agree only because two rows, the task's and the RPLUS one, precede
    // these rows just as two variables precede the slacks.
    EXPECT_EQ(t.column(j), (Entries{{j, -1.0}}));
    EXPECT_EQ(t.prob.bkx[j], ZLM_BK_FR);
    EXPECT_EQ(t.prob.c[j], 0.0);
  }
  ASSERT_EQ(t.prob.cones->count, 2);
  EXPECT_EQ(t.prob.cones->type[0], static_cast<uint32_t>(AFCOCO_TYPE_QUAD));
  EXPECT_EQ(t.members(0), (std::vector<int64_t>{2, 3, 4}));
  EXPECT_EQ(t.prob.cones->type[1], static_cast<uint32_t>(AFCOCO_TYPE_PPOW));
  EXPECT_EQ(t.members(1), (std::vector<int64_t>{5, 6, 7}));
  // The weights 2 and 6 are divided by their sum 8.
  EXPECT_EQ(t.weights(1), (std::vector<double>{0.25, 0.75}));
  // The first cone takes one place in the first array and three, its dimension, in the dual array,
  // so the second cone starts at 1 and 3.
  EXPECT_EQ(t.prob.conestaptr[1], 1);
  EXPECT_EQ(t.prob.conedualptr[1], 3);
  // Column 0 holds the rows of AFEs 0, 2, 4 in ACC order (AFE 0 twice).
  EXPECT_EQ(t.column(0), (Entries{{1, 1.0}, {3, -1.0}, {5, 1.0}, {6, -1.0}, {7, 1.0}}));
  EXPECT_EQ(t.prob.blc[5], -3.0);
}

// An ACC whose rows are all far from 1 is divided, slacks included, by
// one power of two: the geometric mean of its rows' largest entries
// rounded down. A linear domain and an ACC with a row within a factor 8
// of 1 keep their rows; the ACC's duals are its slacks' cone duals over
// the factor.
TEST(CoBuild, BadlyScaledAccRowsShareOneFactor)
{
  Task t(0, 2);
  ASSERT_EQ(ZLM_appendafes(t.task, 7), 0);
  const double small[][2] = {{3e-6, 0.0}, {0.0, 1e-6}, {2e-6, 5e-7}};
  for (int64_t e = 0; e < 3; ++e)
    for (int32_t j = 0; j < 2; ++j)
      if (small[e][j] != 0.0) ASSERT_EQ(ZLM_putafefentry(t.task, e, j, small[e][j]), 0);
  // This offset exceeds the row's largest coefficient 3e-6 but must not enter the mean: with 4e-6
  // in its place the mean would be (8e-18)^(1/3) = 2e-6, which rounds down to 2^-19 instead of
  // 2^-20.
  ASSERT_EQ(ZLM_putafeg(t.task, 0, 4e-6), 0);
  ASSERT_EQ(ZLM_putafefentry(t.task, 3, 0, 1e-6), 0);  // R+ row
  ASSERT_EQ(ZLM_putafefentry(t.task, 4, 0, 4e3), 0);   // quadratic, mean 32 beside a row of 2
  ASSERT_EQ(ZLM_putafefentry(t.task, 5, 1, 2.0), 0);
  ASSERT_EQ(ZLM_putafefentry(t.task, 6, 1, 4.0), 0);
  int64_t quad = 0, rplus = 0;
  ASSERT_EQ(ZLM_appendquadraticconedomain(t.task, 3, &quad), 0);
  ASSERT_EQ(ZLM_appendrplusdomain(t.task, 1, &rplus), 0);
  ASSERT_EQ(ZLM_appendaccseq(t.task, quad, 3, 0, nullptr), 0);
  ASSERT_EQ(ZLM_appendaccseq(t.task, rplus, 1, 3, nullptr), 0);
  ASSERT_EQ(ZLM_appendaccseq(t.task, quad, 3, 4, nullptr), 0);
  ASSERT_EQ(t.build(), 0);

  // Mean (6e-18)^(1/3) = 1.8e-6, so the factor is 2^-20.
  const double f = std::ldexp(1.0, -20);
  EXPECT_EQ(t.prob.accfactor[0], f);
  EXPECT_EQ(t.prob.accfactor[1], 1.0);
  EXPECT_EQ(t.prob.accfactor[2], 1.0);
  // Dividing by a power of two changes only the exponent, so exact comparison holds. Rows 3 and 4
  // belong to ACCs with factor 1 and keep their entries.
  EXPECT_EQ(t.column(0), (Entries{{0, 3e-6 / f}, {2, 2e-6 / f}, {3, 1e-6}, {4, 4e3}}));
  EXPECT_EQ(t.column(1), (Entries{{1, 1e-6 / f}, {2, 5e-7 / f}, {5, 2.0}, {6, 4.0}}));
  // The offset is divided along with the row; otherwise the row would describe another set.
  EXPECT_EQ(t.prob.blc[0], -4e-6 / f);
  EXPECT_EQ(t.prob.buc[0], -4e-6 / f);
  // Columns 2 to 4 belong to rows 0 to 2 and columns 5 to 7 to rows 4 to 6, since row 3 is the R+
  // row without a slack. The coefficient is -1 in the divided rows too, because the slack itself
  // stands for the divided value.
  for (int32_t j = 2; j < 8; ++j) EXPECT_EQ(t.column(j), (Entries{{j < 5 ? j - 2 : j - 1, -1.0}}));

  // Statuses and duals are written by hand so that the store step is tested alone; the six duals
  // are 1 to 6 in cone order.
  t.prob.prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
  t.prob.solsta = ZLM_SOL_STA_OPTIMAL;
  for (int64_t k = 0; k < t.prob.conedim; ++k) t.prob.conedual[k] = 1.0 + k;
  ASSERT_EQ(zolmasol_alloc(t.task, ZLM_SOL_ITR), 0);
  ASSERT_EQ(zolmaco_storesolution(t.task, &t.prob), 0);
  std::vector<double> doty(3);
  ASSERT_EQ(ZLM_getaccdoty(t.task, ZLM_SOL_ITR, 0, doty.data()), 0);
  // A dual u on the divided slack s / f pairs as u (s / f) = (u / f) s, so the undivided ACC has
  // the dual u / f.
  EXPECT_EQ(doty, (std::vector<double>{1.0 / f, 2.0 / f, 3.0 / f}));
  ASSERT_EQ(ZLM_getaccdoty(t.task, ZLM_SOL_ITR, 2, doty.data()), 0);
  // ACC 1 has no cone, so the duals of ACC 2 follow directly after the first three and start at 4.
  EXPECT_EQ(doty, (std::vector<double>{4.0, 5.0, 6.0}));
}

TEST(CoBuild, SemidefiniteAccGetsBlockAndScaledVectorRows)
{
  Task t(0, 1);
  const int32_t dim = 2;
  ASSERT_EQ(ZLM_appendbarvars(t.task, 1, &dim), 0);
  const int32_t si[] = {0, 1}, sj[] = {0, 0};
  const double sv[] = {1.0, 0.5};
  int64_t mat = 0;
  ASSERT_EQ(ZLM_appendsparsesymmat(t.task, 2, 2, si, sj, sv, &mat), 0);
  const double one = 1.0;
  ASSERT_EQ(ZLM_putbarcj(t.task, 0, 1, &mat, &one), 0);
  ASSERT_EQ(ZLM_appendafes(t.task, 3), 0);
  const double two = 2.0;
  ASSERT_EQ(ZLM_putafebarfentry(t.task, 1, 0, 1, &mat, &two), 0);
  int64_t svec = 0;
  // Length 3 is the lower triangle of a 2 by 2 matrix, 2 * 3 / 2, which gives the new block its
  // dimension 2.
  ASSERT_EQ(ZLM_appendsvecpsdconedomain(t.task, 3, &svec), 0);
  ASSERT_EQ(ZLM_appendaccseq(t.task, svec, 3, 0, nullptr), 0);
  ASSERT_EQ(ZLM_putobjsense(t.task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(t.build(), 0);

  EXPECT_EQ(t.prob.numrow, 3);
  // The new block takes the part of the slacks, so no column is added and the cone list stays
  // empty.
  EXPECT_EQ(t.prob.numcol, 1);
  ASSERT_EQ(t.prob.numbar, 2);
  EXPECT_EQ(t.prob.bardim[0], 2);
  EXPECT_EQ(t.prob.bardim[1], 2);
  EXPECT_EQ(t.prob.barlen, 6);
  EXPECT_EQ(t.prob.cones->count, 0);
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(t.prob.bkc[r], ZLM_BK_FX);

  // Objective: the task's matrix, negated for maximization; empty second block.
  ASSERT_EQ(mosm_getnummat(t.prob.barc, 0), 1);
  EXPECT_EQ(mosm_getnummat(t.prob.barc, 1), 0);
  int32_t rows[4], cols[4];
  double vals[4];
  int32_t row = -1;
  int64_t nnz = 0;
  mosm_getmat(t.prob.barc, 0, 0, &row, &nnz);
  ASSERT_EQ(nnz, 2);
  mosm_getmattriplets(t.prob.barc, 0, 0, rows, cols, vals);
  // Comparing the sum, -(1 + 0.5), leaves the order of the two triplets open.
  EXPECT_EQ(vals[0] + vals[1], -1.5);

  // Constraints: barF of AFE 1 at row 1 in block 0; block 1 ties the rows.
  ASSERT_EQ(mosm_getnummat(t.prob.bara, 0), 1);
  mosm_getmat(t.prob.bara, 0, 0, &row, &nnz);
  EXPECT_EQ(row, 1);
  ASSERT_EQ(mosm_getnummat(t.prob.bara, 1), 3);
  // The rows follow the lower triangle column by column: (0, 0), (1, 0), (1, 1). The scaled vector
  // holds sqrt(2) X10, and a matrix product counts an off-diagonal entry twice, so 2 v X10 =
  // -sqrt(2) X10 gives v = -1 / sqrt(2).
  const double expect[3][3] = {{0, 0, -1.0}, {1, 0, -1.0 / std::sqrt(2.0)}, {1, 1, -1.0}};
  for (int32_t k = 0; k < 3; ++k) {
    mosm_getmat(t.prob.bara, 1, k, &row, &nnz);
    EXPECT_EQ(row, k);
    ASSERT_EQ(nnz, 1);
    mosm_getmattriplets(t.prob.bara, 1, k, rows, cols, vals);
    EXPECT_EQ(rows[0], expect[k][0]);
    EXPECT_EQ(cols[0], expect[k][1]);
    EXPECT_EQ(vals[0], expect[k][2]);
  }
}

}  // namespace
