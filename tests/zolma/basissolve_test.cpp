// Solves with the basis of the basic solution, checked against a dense
// elimination of the same basis matrix.
#include "task_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "zolma/zolmatask.h"

namespace {

class BasisSolve : public TaskTest {
protected:
  // Constraints with the given columns (dense, m rows) and a basic solution
  // whose basic variables are the listed slacks and structurals.
  void build(int m, const std::vector<std::vector<double>> &columns,
             const std::vector<int> &basicslacks, const std::vector<int> &basicvars)
  {
    const int n = static_cast<int>(columns.size());
    ASSERT_EQ(ZLM_appendcons(task, m), 0);
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i)
        if (columns[j][i] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, columns[j][i]), 0);
    std::vector<ZLMint32t> skc(m, ZLM_SK_LOW), skx(n, ZLM_SK_LOW);
    for (int i : basicslacks) skc[i] = ZLM_SK_BAS;
    for (int j : basicvars) skx[j] = ZLM_SK_BAS;
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc.data(), skx.data(), nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    this->columns = columns;
    this->m = m;
  }

  // The basis matrix by the heading (slack columns -e_i, or +e_i).
  std::vector<std::vector<double>> basismatrix(const std::vector<ZLMint32t> &heading, double slack)
  {
    std::vector<std::vector<double>> b(m, std::vector<double>(m, 0.0));
    for (int k = 0; k < m; ++k) {
      const int v = heading[k];
      if (v < m)
        b[v][k] = slack;
      else
        for (int i = 0; i < m; ++i) b[i][k] = columns[v - m][i];
    }
    return b;
  }

  // Dense Gaussian elimination with partial pivoting.
  static std::vector<double> densesolve(std::vector<std::vector<double>> a, std::vector<double> b)
  {
    const int n = static_cast<int>(b.size());
    for (int c = 0; c < n; ++c) {
      int p = c;
      for (int r = c + 1; r < n; ++r)
        if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
      std::swap(a[p], a[c]);
      std::swap(b[p], b[c]);
      for (int r = c + 1; r < n; ++r) {
        const double f = a[r][c] / a[c][c];
        for (int k = c; k < n; ++k) a[r][k] -= f * a[c][k];
        b[r] -= f * b[c];
      }
    }
    std::vector<double> x(n);
    for (int r = n - 1; r >= 0; --r) {
      double s = b[r];
      for (int k = r + 1; k < n; ++k) s -= a[r][k] * x[k];
      x[r] = s / a[r][r];
    }
    return x;
  }

  std::vector<std::vector<double>> columns;
  int m = 0;
};

TEST_F(BasisSolve, SparseSolvesMatchADenseElimination)
{
  // 5 constraints, 4 structurals; basis: structurals 0, 1, 3 and slacks 2, 4.
  build(5,
        {{4, 1, 0, 0, 2}, {1, 5, 0, 1, 0}, {0, 0, 7, 0, 1}, {0, 2, 1, 6, 0}},
        {2, 4}, {0, 1, 3});
  std::vector<ZLMint32t> heading(5);
  ASSERT_EQ(ZLM_initbasissolve(task, heading.data()), 0);
  for (int plusone : {0, 1}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_BASIS_SOLVE_USE_PLUS_ONE, plusone), 0);
    const auto b = basismatrix(heading, plusone ? 1.0 : -1.0);
    for (int transp : {0, 1}) {
      // Right-hand side with entries at positions 0 and 3.
      std::vector<double> rhs = {1.5, 0, 0, -2.0, 0};
      std::vector<double> val = rhs;
      std::vector<ZLMint32t> sub = {3, 0, 0, 0, 0};
      ZLMint32t numnzout = -1;
      ASSERT_EQ(ZLM_solvewithbasis(task, transp, 2, sub.data(), val.data(), &numnzout), 0);
      auto mat = b;
      if (transp)
        for (int i = 0; i < 5; ++i)
          for (int k = 0; k < 5; ++k) mat[i][k] = b[k][i];
      const std::vector<double> x = densesolve(mat, rhs);
      std::vector<double> got(5, 0.0);
      for (int k = 0; k < numnzout; ++k) got[sub[k]] = val[sub[k]];
      for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(got[i], x[i], 1e-12) << "plusone " << plusone << " transp " << transp;
      for (int i = 0; i < 5; ++i)
        if (std::fabs(x[i]) > 1e-14) EXPECT_NE(std::find(sub.begin(), sub.begin() + numnzout, i), sub.begin() + numnzout);
    }
  }
}

// The lu refuses a basis column that lists a row twice; the task's matrix
// holds an entry once, the later of two writes, so the basis factors.
TEST_F(BasisSolve, AnEntryWrittenTwiceEntersTheBasisOnce)
{
  build(2, {{4, 1}, {0, 2}}, {}, {0, 1});
  ASSERT_EQ(ZLM_putaij(task, 0, 0, 3.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 0, 5.0), 0);
  std::vector<ZLMint32t> heading(2);
  ASSERT_EQ(ZLM_initbasissolve(task, heading.data()), 0);
  columns[0][0] = 5.0;
  const std::vector<double> x = densesolve(basismatrix(heading, -1.0), {1.0, 1.0});
  std::vector<ZLMint32t> sub = {0, 1};
  std::vector<double> val = {1.0, 1.0};
  ZLMint32t numnz = 0;
  ASSERT_EQ(ZLM_solvewithbasis(task, 0, 2, sub.data(), val.data(), &numnz), 0);
  std::vector<double> got(2, 0.0);
  for (int k = 0; k < numnz; ++k) got[sub[k]] = val[sub[k]];
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(got[i], x[i], 1e-14);
}

TEST_F(BasisSolve, SlackSignFollowsThePlusOneParameter)
{
  // Slack of constraint 0 basic; the other basic column has no entry in row 0.
  build(2, {{1, 0}, {0, 3}}, {0}, {1});
  ASSERT_EQ(ZLM_initbasissolve(task, nullptr), 0);
  for (int plusone : {1, 0}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_BASIS_SOLVE_USE_PLUS_ONE, plusone), 0);
    ZLMint32t sub[2] = {0, 0};
    double val[2] = {1.0, 0.0};
    ZLMint32t numnz = 0;
    ASSERT_EQ(ZLM_solvewithbasis(task, 0, 1, sub, val, &numnz), 0);
    ASSERT_EQ(numnz, 1);
    EXPECT_EQ(sub[0], 0);  // position 0 holds the slack of constraint 0
    EXPECT_EQ(val[0], plusone ? 1.0 : -1.0);
  }
}

TEST_F(BasisSolve, ConditionEstimates)
{
  // B = [-e_1, (2, -3)]: ||B||_1 = 5 and ||B^-1||_1 = 2.
  build(2, {{2, -3}}, {1}, {0});
  double norm = 0, inverse = 0;
  ASSERT_EQ(ZLM_basiscond(task, &norm, &inverse), 0);
  EXPECT_DOUBLE_EQ(norm, 5.0);
  EXPECT_DOUBLE_EQ(inverse, 2.0);
}

TEST_F(BasisSolve, EmptyBasisOfATaskWithoutConstraints)
{
  // No rows: the basis is empty, not singular; both norms of the empty
  // matrix are 0.
  build(0, {{}, {}}, {}, {});
  ZLMint32t none = -7;
  EXPECT_EQ(ZLM_initbasissolve(task, &none), 0);
  EXPECT_EQ(none, -7);
  double norm = -2, inverse = -2;
  ASSERT_EQ(ZLM_basiscond(task, &norm, &inverse), 0);
  EXPECT_EQ(norm, 0.0);
  EXPECT_EQ(inverse, 0.0);
  ZLMint32t numnz = 7;
  EXPECT_EQ(ZLM_solvewithbasis(task, 0, 0, &none, &norm, &numnz), 0);
  EXPECT_EQ(numnz, 0);
}

TEST_F(BasisSolve, Refusals)
{
  double norm = 0, inverse = 0;
  build(2, {{1, 0}, {0, 3}}, {0}, {1});
  ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_BAS), 0);
  EXPECT_EQ(ZLM_basiscond(task, &norm, &inverse), ZLM_RES_ERR_NO_BASIS_SOL);
  EXPECT_EQ(norm, -1.0);
  EXPECT_EQ(inverse, -1.0);
  ZLMint32t sub[2] = {0, 0};
  double val[2] = {1.0, 0.0};
  ZLMint32t numnz = 7;
  EXPECT_EQ(ZLM_solvewithbasis(task, 0, 1, sub, val, &numnz), ZLM_RES_ERR_BASIS);

  // A singular basis: two equal basic columns.
  TearDown();
  SetUp();
  build(2, {{1, 2}, {1, 2}}, {}, {0, 1});
  Sink sink;
  ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_MSG, &sink, Sink::receive), 0);
  EXPECT_EQ(ZLM_initbasissolve(task, nullptr), ZLM_RES_ERR_BASIS_SINGULAR);
  EXPECT_NE(sink.all().find("Singular basis\n"), std::string::npos);

  // After a constraint is appended the prepared basis no longer fits.
  TearDown();
  SetUp();
  build(2, {{1, 0}, {0, 3}}, {0}, {1});
  ASSERT_EQ(ZLM_initbasissolve(task, nullptr), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  EXPECT_EQ(ZLM_solvewithbasis(task, 0, 1, sub, val, &numnz), ZLM_RES_ERR_BASIS);
  EXPECT_EQ(numnz, 0);

  // Positions outside the rows or listed twice are refused.
  TearDown();
  SetUp();
  build(2, {{1, 0}, {0, 3}}, {0}, {1});
  ASSERT_EQ(ZLM_initbasissolve(task, nullptr), 0);
  ZLMint32t bad[2] = {1, 1};
  EXPECT_EQ(ZLM_solvewithbasis(task, 0, 2, bad, val, &numnz), ZLM_RES_ERR_INDEX_IS_NOT_UNIQUE);
  bad[1] = 2;
  EXPECT_EQ(ZLM_solvewithbasis(task, 0, 2, bad, val, &numnz), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM_solvewithbasis(task, 0, 3, bad, val, &numnz), ZLM_RES_ERR_ARG_IS_TOO_LARGE);
  EXPECT_EQ(ZLM_solvewithbasis(nullptr, 0, 0, bad, val, &numnz), ZLM_RES_ERR_NULL_TASK);
}

// pilot87's optimal basis is ill-conditioned (a condition estimate of 2e8).
// Factored from a column copy whose entries come in the order a row-wise
// read of A leaves, the threshold LU at its default pivot tolerance gave
// solves that missed some columns by half of them; every basic solve must
// meet its right-hand side to the rounding the condition allows.
TEST_F(BasisSolve, IllConditionedBasisSolvesMeetTheirRightHandSides)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/pilot87.mps.gz";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  ZLMint32t numcon = 0, numvar = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &numcon), 0);
  ASSERT_EQ(ZLM_getnumvar(task, &numvar), 0);
  std::vector<std::vector<ZLMint32t>> colsub(numvar);
  std::vector<std::vector<double>> colval(numvar);
  for (ZLMint32t j = 0; j < numvar; ++j) {
    ZLMint32t nz = 0;
    ASSERT_EQ(ZLM_getacolnumnz(task, j, &nz), 0);
    colsub[j].resize(nz);
    colval[j].resize(nz);
    ASSERT_EQ(ZLM_getacol(task, j, &nz, colsub[j].data(), colval[j].data()), 0);
  }
  for (ZLMint32t i = 0; i < numcon; ++i) {
    ZLMint32t nz = 0;
    ASSERT_EQ(ZLM_getarownumnz(task, i, &nz), 0);
    std::vector<ZLMint32t> sub(nz + 1);
    std::vector<double> val(nz + 1);
    ASSERT_EQ(ZLM_getarow(task, i, &nz, sub.data(), val.data()), 0);
  }
  std::vector<ZLMint32t> heading(numcon);
  ASSERT_EQ(ZLM_initbasissolve(task, heading.data()), 0);
  double worst = 0.0;
  for (ZLMint32t j = 0; j < numvar; ++j) {
    std::vector<ZLMint32t> sub(numcon);
    std::vector<double> w(numcon, 0.0);
    const auto nz = static_cast<ZLMint32t>(colsub[j].size());
    for (ZLMint32t e = 0; e < nz; ++e) {
      sub[e] = colsub[j][e];
      w[sub[e]] = colval[j][e];
    }
    ZLMint32t nzout = 0;
    ASSERT_EQ(ZLM_solvewithbasis(task, 0, nz, sub.data(), w.data(), &nzout), 0);
    // The residual a_j - B w over the rows, B's slack columns -e_i.
    std::vector<double> r(numcon, 0.0);
    for (ZLMint32t e = 0; e < nz; ++e) r[colsub[j][e]] += colval[j][e];
    for (ZLMint32t e = 0; e < nzout; ++e) {
      const ZLMint32t p = sub[e], k = heading[p];
      if (k < numcon)
        r[k] += w[p];
      else
        for (size_t f = 0; f < colsub[k - numcon].size(); ++f)
          r[colsub[k - numcon][f]] -= colval[k - numcon][f] * w[p];
    }
    for (double v : r) worst = std::max(worst, std::fabs(v));
  }
  EXPECT_LT(worst, 1e-6);
}

// A solve is linear in its right-hand side whatever its size: the answers
// for 1e-12 b and for b agree after scaling (an absolute drop tolerance in
// the solves once made 25fv47's differ by 1.3e4 times their size).
TEST_F(BasisSolve, TinyRightHandSidesScaleTheAnswer)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/25fv47.mps.gz";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  ZLMint32t numcon = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &numcon), 0);
  ASSERT_EQ(ZLM_initbasissolve(task, nullptr), 0);
  double worst = 0.0;
  for (ZLMint32t i = 0; i < numcon; i += 7)
    for (const ZLMint32t transp : {0, 1}) {
      std::vector<double> answer[2];
      for (int s = 0; s < 2; ++s) {
        const double size = s == 0 ? 1.0 : 1e-12;
        std::vector<ZLMint32t> sub(numcon);
        std::vector<double> v(numcon, 0.0);
        sub[0] = i;
        v[i] = size;
        ZLMint32t nz = 0;
        ASSERT_EQ(ZLM_solvewithbasis(task, transp, 1, sub.data(), v.data(), &nz), 0);
        answer[s].assign(numcon, 0.0);
        for (ZLMint32t e = 0; e < nz; ++e) answer[s][sub[e]] = v[sub[e]] / size;
      }
      double norm = 0.0, diff = 0.0;
      for (ZLMint32t k = 0; k < numcon; ++k) {
        norm = std::max(norm, std::fabs(answer[0][k]));
        diff = std::max(diff, std::fabs(answer[0][k] - answer[1][k]));
      }
      worst = std::max(worst, diff / norm);
    }
  EXPECT_LT(worst, 1e-9);
}

// A basis whose nucleus fills in until the LU finishes it as a dense block
// (rows of x_i and four random columns, as in an LP whose optimal basis is
// mostly structural): the solves through the interface meet their
// right-hand sides, with the slacks' columns -e_i.
TEST_F(BasisSolve, AFillingBasisSolvesThroughItsDenseBlock)
{
  const int m = 2600;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> small(-0.1, 0.1);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  ASSERT_EQ(ZLM_appendvars(task, m), 0);
  std::vector<std::vector<std::pair<int, double>>> cols(m);
  for (int i = 0; i < m; ++i) {
    std::vector<int> sub{i};
    while (sub.size() < 5) {
      const int j = static_cast<int>(rng() % m);
      if (std::find(sub.begin(), sub.end(), j) == sub.end()) sub.push_back(j);
    }
    for (size_t k = 0; k < sub.size(); ++k) {
      const double v = k == 0 ? 1.0 : small(rng);
      ASSERT_EQ(ZLM_putaij(task, i, sub[k], v), 0);
      cols[sub[k]].push_back({i, v});
    }
  }
  // A sixth of the positions hold slacks.
  std::vector<ZLMint32t> skc(m, ZLM_SK_LOW), skx(m, ZLM_SK_BAS);
  for (int j = 0; j < m; ++j)
    if (rng() % 6 == 0) {
      skc[j] = ZLM_SK_BAS;
      skx[j] = ZLM_SK_LOW;
    }
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc.data(), skx.data(), nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  std::vector<ZLMint32t> heading(m);
  ASSERT_EQ(ZLM_initbasissolve(task, heading.data()), 0);
  EXPECT_GE(ludat_getworkcounters(task->basisobject->lu)->densedim, 512);
  EXPECT_EQ(ludat_getworkcounters(task->basisobject->lu)->numfactor, 1);
  // B v (v by position, the result by row) and Bᵀ v (v by row, the result
  // by position).
  auto times = [&](const std::vector<double> &v, bool transposed) {
    std::vector<double> out(m, 0.0);
    for (int p = 0; p < m; ++p) {
      const int k = heading[p];
      std::vector<std::pair<int, double>> column{{k, -1.0}};
      if (k >= m) column = cols[k - m];
      for (const auto &[i, a] : column) {
        if (transposed)
          out[p] += a * v[i];
        else
          out[i] += a * v[p];
      }
    }
    return out;
  };
  std::vector<double> v(m);
  for (int p = 0; p < m; ++p) v[p] = 1.0 + (p % 7) / 7.0;
  for (const ZLMint32t transp : {0, 1}) {
    SCOPED_TRACE(transp ? "transposed" : "plain");
    std::vector<double> x = times(v, transp != 0);
    std::vector<ZLMint32t> sub(m);
    for (int i = 0; i < m; ++i) sub[i] = i;
    ZLMint32t nz = 0;
    ASSERT_EQ(ZLM_solvewithbasis(task, transp, m, sub.data(), x.data(), &nz), 0);
    double err = 0.0;
    for (int p = 0; p < m; ++p) err = std::max(err, std::fabs(x[p] - v[p]));
    EXPECT_LT(err, 1e-9);
  }
}

// The 5-point operator of a 60 x 60 grid (4.5 on the diagonal, -0.9 to
// -1.1 beside it) as a basis of structurals: at the LU's default pivot
// threshold the Markowitz stage takes off-diagonal pivots and U grows to
// 1e10 times the matrix. The basis solve's factor is made once, at a
// threshold that keeps the solves exact to the rounding of the data.
TEST_F(BasisSolve, AGridOperatorIsFactoredOnceAndSolvedExactly)
{
  const int g = 60, m = g * g;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  ASSERT_EQ(ZLM_appendvars(task, m), 0);
  std::vector<std::vector<std::pair<int, double>>> cols(m);
  for (int x = 0; x < g; ++x)
    for (int y = 0; y < g; ++y) {
      const int j = x * g + y;
      cols[j].push_back({j, 4.5});
      if (x > 0) cols[j].push_back({j - g, -1.0});
      if (x + 1 < g) cols[j].push_back({j + g, -1.1});
      if (y > 0) cols[j].push_back({j - 1, -1.0});
      if (y + 1 < g) cols[j].push_back({j + 1, -0.9});
      for (const auto &[i, a] : cols[j]) ASSERT_EQ(ZLM_putaij(task, i, j, a), 0);
    }
  std::vector<ZLMint32t> skc(m, ZLM_SK_LOW), skx(m, ZLM_SK_BAS);
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc.data(), skx.data(), nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  std::vector<ZLMint32t> heading(m);
  ASSERT_EQ(ZLM_initbasissolve(task, heading.data()), 0);
  EXPECT_EQ(ludat_getworkcounters(task->basisobject->lu)->numfactor, 1);

  // b = B v by row; the solve gives x by position. The backward error
  // max |b - B x| / (|B|_inf |x|_inf + |b|_inf).
  std::vector<double> v(m), b(m, 0.0), rowsize(m, 0.0);
  for (int p = 0; p < m; ++p) v[p] = 1.0 + (p % 7) / 7.0;
  for (int p = 0; p < m; ++p)
    for (const auto &[i, a] : cols[heading[p] - m]) {
      b[i] += a * v[p];
      rowsize[i] += std::fabs(a);
    }
  std::vector<double> x(b);
  std::vector<ZLMint32t> sub(m);
  for (int i = 0; i < m; ++i) sub[i] = i;
  ZLMint32t nz = 0;
  ASSERT_EQ(ZLM_solvewithbasis(task, 0, m, sub.data(), x.data(), &nz), 0);
  std::vector<double> bx(m, 0.0);
  for (int p = 0; p < m; ++p)
    for (const auto &[i, a] : cols[heading[p] - m]) bx[i] += a * x[p];
  double err = 0, bmax = 0, amax = 0, xmax = 0;
  for (int i = 0; i < m; ++i) {
    err = std::max(err, std::fabs(bx[i] - b[i]));
    bmax = std::max(bmax, std::fabs(b[i]));
    amax = std::max(amax, rowsize[i]);
    xmax = std::max(xmax, std::fabs(x[i]));
  }
  EXPECT_LT(err / (amax * xmax + bmax), 1e-12);
}

}  // namespace
