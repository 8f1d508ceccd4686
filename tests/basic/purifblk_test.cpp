// Orderings of the purification's basis: the triangular ordering and the
// reduction to the rows a superbasic set touches, judged by the block
// structure they promise on small bases with shuffled slots.
#include "basic/purifblk.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "basic/fatal_to_stderr.h"
#include "cpub/sysenv.h"

namespace {

void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// A basis over m rows and the columns listed by their rows; basis entries
// by slot, xb the slot number so that moves of the contents show.
struct Fixture {
  Fixture(int32_t rows, const std::vector<std::vector<int32_t>> &cols,
          const std::vector<purif_basisentry> &entries, int32_t prlev = 0)
      : m(rows), n(static_cast<int32_t>(cols.size())), basis(entries)
  {
    sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    sysenv_putfatalfunc(sys, nullptr, fataltostderr);
    sysenv_setprintfunc(sys, 0, &printed, collect);
    param.prlev = prlev;
    std::vector<std::vector<int32_t>> byrow(m);
    for (int32_t j = 0; j < n; ++j) {
      cbeg.push_back(static_cast<int64_t>(crow.size()));
      for (int32_t i : cols[j]) {
        crow.push_back(i);
        byrow[i].push_back(j);
      }
      cend.push_back(static_cast<int64_t>(crow.size()));
    }
    for (int32_t i = 0; i < m; ++i) {
      rbeg.push_back(static_cast<int64_t>(rcol.size()));
      rcol.insert(rcol.end(), byrow[i].begin(), byrow[i].end());
    }
    rbeg.push_back(static_cast<int64_t>(rcol.size()));
    crow.push_back(0);
    rcol.push_back(0);
    skx.assign(n, PURIF_SK_LO);
    for (const purif_basisentry &e : basis)
      if (e.vt == PURIF_VT_STRUCT) skx[e.j] = PURIF_SK_BS;
    for (int32_t s = 0; s < m; ++s) xb.push_back(100.0 * basis[s].vt + basis[s].j);
    P.resize(m);
    std::iota(P.begin(), P.end(), 0);
    Pinv = P;
    order = {m, m, P.data(), Pinv.data()};
    pattern = {cbeg.data(), cend.data(), crow.data(), rbeg.data(), rcol.data()};
  }
  ~Fixture() { sysenv_destroy(&sys); }
  Fixture(const Fixture &) = delete;
  Fixture &operator=(const Fixture &) = delete;

  void triangularize()
  {
    purif_primal_triangularize(sys, &param, n, &order, pattern, basis.data(), skx.data(), xb.data(),
                               &v, &g);
  }

  // The rows of the entry in slot s.
  std::vector<int32_t> rowsof(int32_t s) const
  {
    const purif_basisentry &e = basis[s];
    if (e.vt != PURIF_VT_STRUCT) return {e.j};
    return std::vector<int32_t>(crow.begin() + cbeg[e.j], crow.begin() + cend[e.j]);
  }
  // Every entry kept its basic value, and Pinv inverts P.
  void expectconsistent() const
  {
    for (int32_t s = 0; s < m; ++s) {
      EXPECT_EQ(xb[s], 100.0 * basis[s].vt + basis[s].j) << "slot " << s;
      EXPECT_EQ(Pinv[P[s]], s);
    }
  }

  sysenvt *sys = nullptr;
  purif_settings param{};
  std::string printed;
  int32_t m, n;
  std::vector<int64_t> cbeg, cend, rbeg;
  std::vector<int32_t> crow, rcol, skx, P, Pinv;
  std::vector<purif_basisentry> basis;
  std::vector<double> xb;
  purif_order order{};
  purif_pattern pattern{};
  int32_t v = -1, g = -1;
};

purif_basisentry col(int32_t j) { return {PURIF_VT_STRUCT, j}; }
purif_basisentry slack(int32_t i) { return {PURIF_VT_SLACK, i}; }
purif_basisentry art(int32_t i) { return {PURIF_VT_ART, i}; }

TEST(PurifTriangularize, TriangularBasisIsOrderedWholly)
{
  // Columns of a triangular matrix over rows 0..3 (column k has rows k..3
  // turned around), shuffled over the slots, and a slack of row 1 sitting
  // in slot 3.
  Fixture f(5, {{3}, {2, 3}, {0, 2, 3}, {4, 0}}, {col(2), col(0), col(1), slack(1), col(3)});
  f.triangularize();
  EXPECT_EQ(f.g, 5);
  EXPECT_EQ(f.v, 0);
  // The unit column is in the slot of its row, at the front.
  EXPECT_EQ(f.basis[1].vt, PURIF_VT_SLACK);
  EXPECT_EQ(f.P[0], 1);
  // Upper triangular in the position order.
  for (int32_t p = 0; p < f.g; ++p)
    for (int32_t i : f.rowsof(f.P[p])) EXPECT_LE(f.Pinv[i], p) << "position " << p;
  f.expectconsistent();
}

TEST(PurifTriangularize, RowSingletonsGoToTheEndAroundAKernel)
{
  // Columns 0..2 form a cycle over rows 0..2 (no singletons); column 3 is
  // the only one in row 3; an artificial of row 4.
  Fixture f(5, {{0, 1}, {1, 2}, {0, 2}, {3, 0}}, {col(3), col(0), art(4), col(2), col(1)}, 4);
  f.triangularize();
  // No column singletons: g is the number of unit columns.
  EXPECT_EQ(f.g, 1);
  EXPECT_EQ(f.v, 1);
  EXPECT_EQ(f.P[4], 3);
  EXPECT_EQ(f.basis[3].j, 3);
  for (int32_t p = f.order.dim - f.v; p < f.order.dim; ++p)
    for (int32_t j = 0; j < f.n; ++j)
      for (int64_t t = f.cbeg[j]; t < f.cend[j]; ++t)
        if (f.crow[t] == f.P[p]) {
          int32_t at = -1;
          for (int32_t s = 0; s < f.m; ++s)
            if (f.basis[s].vt == PURIF_VT_STRUCT && f.basis[s].j == j) at = f.Pinv[s];
          EXPECT_GE(at, p);
        }
  EXPECT_NE(f.printed.find("Tri. |nrow|: 5 |B11|: 1 |B22|: 3 |B33|: 1\n"), std::string::npos)
      << f.printed;
  // The section closes with its time.
  const size_t end = f.printed.find("--- END Triangularization [");
  ASSERT_NE(end, std::string::npos) << f.printed;
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(f.printed[end + 27]))) << f.printed;
  f.expectconsistent();
}

TEST(PurifTriangularizeDeath, TwoUnitColumnsOnOneRow)
{
  Fixture f(2, {}, {slack(0), art(0)});
  EXPECT_DEATH(f.triangularize(), "Singular basis");
}

TEST(PurifTriangularizeDeath, StructuralColumnWithoutBasicStatus)
{
  Fixture f(2, {{0}, {1}}, {col(0), col(1)});
  f.skx[1] = PURIF_SK_SB;
  EXPECT_DEATH(f.triangularize(), "i: 1 j: 1");
}

TEST(PurifReduce, UntouchedRowsLeaveWithTheirColumns)
{
  // A superbasic column on rows 0 and 1. Row 2 holds its slack, row 3 is
  // reached only by column 2 (sitting in slot 1): both go behind.
  Fixture f(4, {{0, 1}, {1}, {3, 0}, {0, 1}}, {col(0), col(2), slack(2), col(1)});
  const std::vector<int32_t> sb = {3};
  EXPECT_EQ(purif_primal_reduce(f.sys, &f.order, 0, nullptr, 1, sb.data(), f.pattern,
                                f.basis.data(), f.xb.data(), f.skx.data()),
            0);
  EXPECT_EQ(f.order.dim, 2);
  // No leading column has an entry in a trailing row.
  for (int32_t p = 0; p < f.order.dim; ++p) {
    EXPECT_EQ(f.basis[f.P[p]].vt, PURIF_VT_STRUCT);
    for (int32_t i : f.rowsof(f.P[p])) EXPECT_LT(f.Pinv[i], f.order.dim);
  }
  for (int32_t p = f.order.dim; p < f.m; ++p) {
    const purif_basisentry e = f.basis[f.P[p]];
    EXPECT_TRUE(e.vt == PURIF_VT_SLACK || e.j == 2) << "position " << p;
  }
  f.expectconsistent();
}

TEST(PurifReduce, EveryRowTouchedLeavesTheOrder)
{
  Fixture f(3, {{0, 1}, {1, 2}, {2}, {0, 1, 2}}, {col(1), col(0), col(2)});
  const std::vector<int32_t> sb = {3};
  const std::vector<int32_t> before = f.P;
  EXPECT_EQ(purif_primal_reduce(f.sys, &f.order, 0, nullptr, 1, sb.data(), f.pattern,
                                f.basis.data(), f.xb.data(), f.skx.data()),
            0);
  EXPECT_EQ(f.order.dim, 3);
  EXPECT_EQ(f.P, before);
  f.expectconsistent();
}

// A structurally nonsingular basis of m slots: a random row for each
// column's diagonal, a few more entries per column, about a quarter unit
// columns, all shuffled over the slots; and nsb columns outside the basis.
struct RandomBasis {
  std::vector<std::vector<int32_t>> cols;
  std::vector<purif_basisentry> entries;
  int32_t nsb = 0;
};

RandomBasis randombasis(uint32_t seed, int32_t m, int32_t nsb)
{
  std::mt19937 rng(seed);
  std::vector<int32_t> diag(m);
  std::iota(diag.begin(), diag.end(), 0);
  std::shuffle(diag.begin(), diag.end(), rng);
  RandomBasis b;
  const auto extra = [&](std::vector<int32_t> &rows, int32_t count) {
    for (int32_t e = 0; e < count; ++e) {
      const int32_t i = static_cast<int32_t>(rng() % m);
      if (std::find(rows.begin(), rows.end(), i) == rows.end()) rows.push_back(i);
    }
  };
  for (int32_t k = 0; k < m; ++k) {
    if (rng() % 4 == 0) {
      b.entries.push_back(rng() % 2 ? slack(diag[k]) : art(diag[k]));
      continue;
    }
    std::vector<int32_t> rows = {diag[k]};
    extra(rows, static_cast<int32_t>(rng() % 3));
    b.entries.push_back(col(static_cast<int32_t>(b.cols.size())));
    b.cols.push_back(rows);
  }
  std::shuffle(b.entries.begin(), b.entries.end(), rng);
  for (int32_t k = 0; k < nsb; ++k) {
    std::vector<int32_t> rows;
    extra(rows, 2);
    b.cols.push_back(rows);
  }
  b.nsb = nsb;
  return b;
}

// The position of each structural column in the basis, -1 outside it.
std::vector<int32_t> positions(const Fixture &f)
{
  std::vector<int32_t> at(f.n, -1);
  for (int32_t s = 0; s < f.m; ++s)
    if (f.basis[s].vt == PURIF_VT_STRUCT) at[f.basis[s].j] = f.Pinv[s];
  return at;
}

TEST(PurifTriangularize, RandomBasesGetTheirBlockStructure)
{
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const RandomBasis b = randombasis(seed, 30 + static_cast<int32_t>(seed), 0);
    Fixture f(30 + static_cast<int32_t>(seed), b.cols, b.entries);
    f.triangularize();
    f.expectconsistent();
    const std::vector<int32_t> at = positions(f);
    ASSERT_LE(f.g + f.v, f.m) << "seed " << seed;
    for (int32_t p = 0; p < f.g; ++p) {
      const int32_t s = f.P[p];
      if (f.basis[s].vt != PURIF_VT_STRUCT) EXPECT_EQ(f.basis[s].j, s) << "seed " << seed;
      for (int32_t i : f.rowsof(s)) EXPECT_LE(f.Pinv[i], p) << "seed " << seed;
    }
    for (int32_t p = f.m - f.v; p < f.m; ++p) {
      const int32_t r = f.P[p];
      EXPECT_EQ(f.basis[r].vt, PURIF_VT_STRUCT) << "seed " << seed;
      for (int64_t t = f.rbeg[r]; t < f.rbeg[r + 1]; ++t)
        EXPECT_GE(at[f.rcol[t]], p) << "seed " << seed;
    }
  }
}

TEST(PurifReduce, RandomBasesSeparateTheUntouchedRows)
{
  int32_t shrunk = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const int32_t m = 40;
    const RandomBasis b = randombasis(seed, m, 1 + static_cast<int32_t>(seed % 4));
    Fixture f(m, b.cols, b.entries);
    std::vector<int32_t> sb;
    for (int32_t k = 0; k < b.nsb; ++k) sb.push_back(f.n - b.nsb + k);
    ASSERT_EQ(purif_primal_reduce(f.sys, &f.order, 0, nullptr, b.nsb, sb.data(), f.pattern,
                                  f.basis.data(), f.xb.data(), f.skx.data()),
              0);
    f.expectconsistent();
    const int32_t dim = f.order.dim;
    shrunk += dim < m;
    for (int32_t p = 0; p < dim; ++p)
      for (int32_t i : f.rowsof(f.P[p])) EXPECT_LT(f.Pinv[i], dim) << "seed " << seed;
    for (int32_t j : sb)
      for (int64_t t = f.cbeg[j]; t < f.cend[j]; ++t)
        EXPECT_LT(f.Pinv[f.crow[t]], dim) << "seed " << seed;
  }
  // Two entries per superbasic column leave most rows untouched.
  EXPECT_GT(shrunk, 20);
}

}  // namespace
