// Factorization of quadratic terms: F^T F reproduces Q (up to the reported
// perturbation), positive semidefiniteness is decided within the tolerance,
// and the diagonal shortcut keeps the order of first appearance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "task_fixture.h"
#include "zolma/drivers/zolmaqo.h"

namespace {

struct Triplets {
  std::vector<int32_t> i, j;
  std::vector<double> v;
};

struct Outcome {
  int32_t rc = -1, ispsd = -1;
  double maxpert = -1.0;
  int32_t numrows = 0;
  std::vector<int32_t> rowvar;
  std::vector<std::vector<std::pair<int32_t, double>>> rows;
};

class QoFactorTest : public TaskTest {
protected:
  Outcome factor(int32_t n, const Triplets &q, double psdtol = 1e-12, double droptol = 0.0,
                 int32_t dim = -1)
  {
    qofactort *f = nullptr;
    Outcome out;
    EXPECT_EQ(zolmaqo_makefactor(task, n, static_cast<int64_t>(q.v.size()), &f), 0);
    out.rc = zolmaqo_factorq(f, psdtol, droptol, dim < 0 ? n : dim,
                             static_cast<int64_t>(q.v.size()), q.i.data(), q.j.data(),
                             q.v.data(), &out.ispsd, &out.maxpert);
    int32_t *rowvar = nullptr, *colidx = nullptr;
    int64_t *rowptr = nullptr;
    double *values = nullptr;
    zolmaqo_getfactor(f, &out.numrows, &rowvar, &rowptr, &colidx, &values);
    if (out.rc == 0 && out.ispsd == 1)
      for (int32_t r = 0; r < out.numrows; ++r) {
        out.rowvar.push_back(rowvar[r]);
        out.rows.emplace_back();
        for (int64_t k = rowptr[r]; k < rowptr[r + 1]; ++k)
          out.rows.back().emplace_back(colidx[k], values[k]);
      }
    zolmaqo_freefactor(task, &f);
    EXPECT_EQ(f, nullptr);
    return out;
  }
};

std::vector<double> dense(int32_t n, const Triplets &q)
{
  std::vector<double> Q(static_cast<size_t>(n) * n, 0.0);
  for (size_t k = 0; k < q.v.size(); ++k) {
    Q[q.i[k] * n + q.j[k]] = q.v[k];
    Q[q.j[k] * n + q.i[k]] = q.v[k];
  }
  return Q;
}

std::vector<double> ftf(int32_t n, const Outcome &o)
{
  std::vector<double> P(static_cast<size_t>(n) * n, 0.0);
  for (const auto &row : o.rows)
    for (const auto &a : row)
      for (const auto &b : row) P[a.first * n + b.first] += a.second * b.second;
  return P;
}

// Every factorized PSD matrix: F^T F equals Q within the perturbation, and
// each row starts with its pivot variable.
TEST_F(QoFactorTest, FactorReproducesPositiveSemidefiniteMatrices)
{
  struct Case {
    const char *name;
    int32_t n;
    Triplets q;
    bool perturbed;
  };
  const std::vector<Case> cases = {
      {"diagonal", 4, {{3, 1}, {3, 1}, {4.0, 9.0}}, false},
      {"dense 3x3", 3,
       {{0, 1, 1, 2, 2, 2}, {0, 0, 1, 0, 1, 2}, {4.0, 2.0, 5.0, -1.0, 1.0, 6.0}}, false},
      {"upper triangle given", 3, {{0, 0, 1, 2}, {0, 2, 1, 2}, {2.0, 1.0, 3.0, 2.0}}, false},
      {"singular", 2, {{0, 1, 1}, {0, 0, 1}, {1.0, 1.0, 1.0}}, true},
      {"large entries", 3, {{0, 1, 1, 2}, {0, 0, 1, 2}, {400.0, 100.0, 100.0, 0.01}}, false},
      {"tridiagonal 6", 6,
       {{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5},
        {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5},
        {2, -1, 2, -1, 2, -1, 2, -1, 2, -1, 2}},
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = factor(c.n, c.q, 1e-10);
    ASSERT_EQ(o.rc, 0);
    ASSERT_EQ(o.ispsd, 1);
    EXPECT_EQ(o.maxpert > 0.0, c.perturbed);
    for (size_t r = 0; r < o.rows.size(); ++r)
      if (!o.rows[r].empty()) EXPECT_EQ(o.rows[r][0].first, o.rowvar[r]);
    const std::vector<double> Q = dense(c.n, c.q), P = ftf(c.n, o);
    for (int32_t a = 0; a < c.n; ++a)
      for (int32_t b = 0; b < c.n; ++b)
        EXPECT_NEAR(P[a * c.n + b], Q[a * c.n + b], 1e-9 + (a == b ? 2 * o.maxpert : 0.0))
            << a << "," << b;
  }
}

TEST_F(QoFactorTest, DiagonalPathKeepsOrderOfAppearance)
{
  const Outcome o = factor(4, {{3, 1}, {3, 1}, {4.0, 9.0}});
  ASSERT_EQ(o.numrows, 2);
  EXPECT_EQ(o.rowvar, (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(o.rows[0], (std::vector<std::pair<int32_t, double>>{{3, 2.0}}));
  EXPECT_EQ(o.rows[1], (std::vector<std::pair<int32_t, double>>{{1, 3.0}}));
  EXPECT_EQ(o.maxpert, 0.0);
}

TEST_F(QoFactorTest, EmptyAndZeroDimension)
{
  Outcome o = factor(3, {});
  EXPECT_EQ(o.rc, 0);
  EXPECT_EQ(o.ispsd, 1);
  EXPECT_EQ(o.numrows, 0);
  EXPECT_EQ(o.maxpert, 0.0);
  o = factor(3, {{0}, {0}, {1.0}}, 1e-12, 0.0, 0);
  EXPECT_EQ(o.rc, 0);
  EXPECT_EQ(o.ispsd, 0);
  EXPECT_EQ(o.numrows, 0);
}

TEST_F(QoFactorTest, SlightlyNegativeDiagonalIsPerturbed)
{
  const Outcome o = factor(2, {{0}, {0}, {-1e-13}}, 1e-12);
  ASSERT_EQ(o.ispsd, 1);
  EXPECT_EQ(o.rows[0][0].second, 0.0);
  EXPECT_DOUBLE_EQ(o.maxpert, 1e-13);
}

// Not positive semidefinite is an answer, not an error.
TEST_F(QoFactorTest, IndefiniteMatricesAreRefused)
{
  const std::vector<std::pair<int32_t, Triplets>> cases = {
      {1, {{0}, {0}, {-2.0}}},
      {2, {{0, 1, 1}, {0, 0, 1}, {1.0, 2.0, 1.0}}},
      {2, {{1}, {0}, {1.0}}},
      {3, {{0, 1, 2, 2}, {0, 1, 2, 0}, {1.0, 1.0, -3.0, 0.5}}},
  };
  for (const auto &c : cases) {
    const Outcome o = factor(c.first, c.second, 1e-9);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.ispsd, 0);
  }
}

// Q = B^T B with more columns than rows of B is positive semidefinite and
// singular: every pivot beyond the rank is zero in exact arithmetic and a
// rounding error of either sign after the elimination. Such pivots, and the
// large entries of B that make them, must not make Q look indefinite, and
// the factor must reproduce Q within the rounding of its entries. Negating
// one diagonal entry by a visible amount must still be refused.
TEST_F(QoFactorTest, SingularPositiveSemidefiniteProductIsAccepted)
{
  for (const double spread : {1.0, 1e3}) {
    const int32_t rows = 1200, n = 1500;
    uint64_t seed = 12345;
    auto next = [&seed]() {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    // B: per row a band of entries plus a few far ones, values in
    // [-spread, spread].
    std::vector<std::vector<std::pair<int32_t, double>>> b(rows);
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t base = static_cast<int32_t>(next() * (n - 8));
      for (int32_t k = 0; k < 4; ++k)
        b[r].emplace_back(base + k, (2.0 * next() - 1.0) * (next() < 0.5 ? spread : 1.0));
      for (int32_t k = 0; k < 2; ++k)
        b[r].emplace_back(static_cast<int32_t>(next() * n), 2.0 * next() - 1.0);
    }
    std::vector<double> Q(static_cast<size_t>(n) * n, 0.0);
    for (const auto &row : b)
      for (const auto &x : row)
        for (const auto &y : row) Q[x.first * n + y.first] += x.second * y.second;
    Triplets q;
    double qmax = 0.0;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j <= i; ++j)
        if (Q[i * n + j] != 0.0) {
          q.i.push_back(i);
          q.j.push_back(j);
          q.v.push_back(Q[i * n + j]);
          qmax = std::max(qmax, std::fabs(Q[i * n + j]));
        }
    const Outcome o = factor(n, q, 1e-10);
    ASSERT_EQ(o.rc, 0);
    ASSERT_EQ(o.ispsd, 1) << "spread " << spread;
    const std::vector<double> P = ftf(n, o);
    double err = 0.0;
    for (size_t k = 0; k < P.size(); ++k) err = std::max(err, std::fabs(P[k] - Q[k]));
    EXPECT_LE(err, 1e-8 * qmax) << "spread " << spread;

    for (size_t k = 0; k < q.v.size(); ++k)
      if (q.i[k] == q.j[k] && q.v[k] > 0.0) {
        q.v[k] = -0.01 * q.v[k];
        break;
      }
    EXPECT_EQ(factor(n, q, 1e-10).ispsd, 0) << "spread " << spread;
  }
}

// One record serves several matrices in turn; its storage grows as needed.
TEST_F(QoFactorTest, RecordIsReused)
{
  qofactort *f = nullptr;
  ASSERT_EQ(zolmaqo_makefactor(task, 3, 6, &f), 0);
  const Triplets a{{0}, {0}, {1.0}};
  const Triplets b{{0, 1, 1, 2, 2, 2}, {0, 0, 1, 0, 1, 2}, {4.0, 2.0, 5.0, -1.0, 1.0, 6.0}};
  int32_t ispsd = 0;
  double pert = 0.0;
  for (const Triplets *q : {&a, &b, &a}) {
    ASSERT_EQ(zolmaqo_factorq(f, 1e-10, 0.0, 3, static_cast<int64_t>(q->v.size()), q->i.data(),
                              q->j.data(), q->v.data(), &ispsd, &pert),
              0);
    EXPECT_EQ(ispsd, 1);
    EXPECT_EQ(f->numrows, q == &a ? 1 : 3);
  }
  for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(f->map[v], 0);
  zolmaqo_freefactor(task, &f);
}

}  // namespace

namespace {

// Triplets arranged by row under a position map: row min, column max, in
// triplet order.
TEST(QoBuildUpper, RowsUnderThePositionMap)
{
  const int32_t subi[] = {2, 0, 1, 2}, subj[] = {0, 0, 2, 2};
  const double val[] = {1.0, 2.0, 3.0, 4.0};
  const int32_t pos[] = {1, 2, 0};  // variable -> position
  int32_t count[3];
  int64_t ptr[4];
  int32_t col[4];
  double v[4];
  zolmaqo_buildupper(nullptr, 4, subi, subj, val, 3, pos, count, ptr, col, v);
  EXPECT_EQ(std::vector<int32_t>(count, count + 3), (std::vector<int32_t>{3, 1, 0}));
  EXPECT_EQ(std::vector<int64_t>(ptr, ptr + 4), (std::vector<int64_t>{0, 3, 4, 4}));
  EXPECT_EQ(std::vector<int32_t>(col, col + 4), (std::vector<int32_t>{1, 2, 0, 1}));
  EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{1.0, 3.0, 4.0, 2.0}));
}

}  // namespace
