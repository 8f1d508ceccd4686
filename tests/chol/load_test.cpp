// Loading values into the factor storage: whole matrices (unsorted rows,
// diagonal only), the accumulating loads (a column, a panel, an outer
// product into a panel, a signed dense product over rows), and the product
// sum_j s_j a_j a_j^T + paired terms through hand-built product programs
// using every operation kind, each against the values that loadvalues
// stores for the same matrix.
#include <algorithm>
#include <random>
#include <set>

#include "chol/chol_fixture.h"
#include "cpub/cotton.h"
#include "math/spaat.h"

namespace {

// The stored lower trapezoids of every panel (the loaded matrix).
std::vector<double> stored(const Factor &f) { return f.dense_l(); }

// The loop runs over a's length, so b must hold at least as many entries. The result is an
// absolute difference, not scaled by the values' size, and is 0.0 for empty input.
double maxdiff(const std::vector<double> &a, const std::vector<double> &b)
{
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

// The loaded permuted lower triangle as a dense matrix, for comparison.
std::vector<double> permuted_lower(const SymMatrix &A, const std::vector<int32_t> &perm)
{
  // Both indices of an entry go through the inverse permutation, because perm maps a factor
  // position to an original index and the entries carry original ones. The result is a
  // column-major n x n array whose strict upper triangle stays zero, the same layout as stored()
  // gives.
  const int32_t n = A.n;
  std::vector<int32_t> inv(n);
  for (int32_t k = 0; k < n; ++k) inv[perm[k]] = k;
  std::vector<double> D(static_cast<size_t>(n) * n, 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t t = A.start[j]; t < A.start[j] + A.cnt[j]; ++t) {
      // The permutation can turn an entry of A's lower triangle into one above the diagonal, so
      // the larger index is taken as the row. With inv[5] = 1 and inv[2] = 4, entry (5, 2) lands
      // in row 4, column 1. The value is assigned and not added, which relies on A holding a
      // position once.
      int32_t a = inv[A.rows[t]], b = inv[j];
      if (a < b) std::swap(a, b);
      D[a + static_cast<size_t>(b) * n] = A.vals[t];
    }
  return D;
}

// Compares with tolerance 0.0, since loading only moves values to their places and does no
// arithmetic that could round.
TEST(LoadValues, MatchesThePermutedLowerTriangle)
{
  const SymMatrix mats[] = {laplacian(9, 2), random_spd(120, 4, 2), random_spd(30, 0, 1)};
  for (const SymMatrix &A : mats) {
    CholEnv ce(1);
    Factor f(ce, A.n);
    ASSERT_EQ(f.analyze(A, 4, 4), 0);
    ASSERT_EQ(f.load(A), 0);
    const std::vector<double> expect = permuted_lower(A, f.perm());
    EXPECT_EQ(maxdiff(stored(f), expect), 0.0);
    // The same rows given in reverse order load the same values.
    Pattern R;
    std::vector<double> vals;
    f.rows_of(A, R, vals);
    for (int32_t k = 0; k < A.n; ++k) {
      // Rows and values are reversed over the same range, so a value stays beside its row index;
      // only the order within the row list changes.
      std::reverse(R.rows.begin() + R.start[k], R.rows.begin() + R.start[k] + R.cnt[k]);
      std::reverse(vals.begin() + R.start[k], vals.begin() + R.start[k] + R.cnt[k]);
    }
    spcholt *o = f.get();
    // The storage still holds the first load here. A load that added to it instead of replacing it
    // would double the values and fail the exact comparison below.
    ASSERT_EQ(o->ops.loadvalues(o, 0, R.cnt.data(), R.start.data(), R.rows.data(), vals.data()),
              0);
    EXPECT_EQ(maxdiff(stored(f), expect), 0.0);
  }
}

// A base matrix with a dense clique on some rows, analysed; accumulating
// loads of the clique's products must equal loading the sum directly.
class Accumulate : public testing::Test {
 protected:
  // Analyses the base matrix once per test. The tests then call load(base) to reset the values,
  // while the panels, the permutation and the clique's row list stay fixed.
  void SetUp() override
  {
    std::map<std::pair<int32_t, int32_t>, double> e;
    const int32_t n = 60;
    for (int32_t i = 0; i < n; ++i) {
      e[{i, i}] = 10.0 + i;
      if (i + 1 < n) e[{i + 1, i}] = 0.5;
    }
    // The clique's entries put all positions that the products write into the analysed pattern;
    // without them an update could meet a position with no storage. Rows 20, 21 and 22 are
    // neighbours, so the path's 0.5 at (21, 20) and (22, 21) is overwritten by 0.25.
    for (int32_t a : clique)
      for (int32_t b : clique)
        if (a > b) e[{a, b}] = 0.25;
    base = from_entries(n, e);
    f = std::make_unique<Factor>(ce, n);
    ASSERT_EQ(f->analyze(base, 4, 6), 0);
    // inv takes an original index to its factor position. The clique is mapped through it and then
    // sorted, because the permutation need not keep the clique's order and the loads get their
    // rows ascending in factor numbering.
    inv.assign(n, 0);
    for (int32_t k = 0; k < n; ++k) inv[f->perm()[k]] = k;
    for (int32_t a : clique) rows.push_back(inv[a]);
    std::sort(rows.begin(), rows.end());
  }
  // base + alpha (V1 V1^T - V2 V2^T) over the clique rows (in factor
  // numbering), V column-major m x b, the first c columns positive.
  SymMatrix plus_product(double alpha, const std::vector<double> &V, int32_t b, int32_t c) const
  {
    // Builds the expected sum in the original numbering as a new matrix, so that permuted_lower
    // can bring it to factor numbering by the same route as a plain load. Row i of V belongs to
    // rows[i], the sorted factor position, not to clique[i].
    const int32_t m = static_cast<int32_t>(rows.size());
    std::map<std::pair<int32_t, int32_t>, double> e;
    for (int32_t j = 0; j < base.n; ++j)
      for (int64_t t = base.start[j]; t < base.start[j] + base.cnt[j]; ++t)
        e[{base.rows[t], j}] = base.vals[t];
    for (int32_t i = 0; i < m; ++i)
      for (int32_t l = 0; l < m; ++l) {
        // The double loop meets a pair of rows in both orders, and the test on a and bb keeps the
        // one in the original lower triangle. A diagonal pair, i equal to l, is met once and kept.
        int32_t a = f->perm()[rows[i]], bb = f->perm()[rows[l]];
        if (a < bb) continue;
        double s = 0.0;
        // Columns q < c count positive and the rest negative: with b = 3 and c = 2 the sum is v0
        // v0^T + v1 v1^T - v2 v2^T.
        for (int32_t q = 0; q < b; ++q) s += (q < c ? 1 : -1) * V[i + q * m] * V[l + q * m];
        e[{a, bb}] += alpha * s;
      }
    return from_entries(base.n, e);
  }

  // Declared before f, which is built from it, so that it is constructed first and destroyed after
  // the factor.
  CholEnv ce{2};
  const std::vector<int32_t> clique{3, 8, 11, 20, 21, 22, 40, 57};
  SymMatrix base;
  std::unique_ptr<Factor> f;
  // inv maps original to factor numbering; rows is the clique in factor numbering, ascending.
  std::vector<int32_t> inv, rows;
};

// Signed products in both modes: all positive, all negative, mixed.
TEST_F(Accumulate, DenseProductOverRows)
{
  const int32_t m = static_cast<int32_t>(rows.size()), b = 3;
  std::vector<double> V(static_cast<size_t>(m) * b);
  for (size_t i = 0; i < V.size(); ++i) V[i] = std::sin(1.0 + i);
  spcholt *o = f->get();
  // The three values of c give three positive columns, none, and two positive with one negative.
  for (int32_t c : {3, 0, 2}) {
    SCOPED_TRACE(c);
    // The product is added to what is stored, so the base is loaded again before the next one;
    // otherwise the earlier products would remain in the sum.
    ASSERT_EQ(f->load(base), 0);
    ASSERT_EQ(o->ops.adddense(o, ce.cotton(), 2, 0.5, 1, m, b, c, rows.data(), V.data(), m), 0);
    EXPECT_LT(maxdiff(stored(*f), permuted_lower(plus_product(0.5, V, b, c), f->perm())), 1e-14);
  }
  // Mode 0: V row-major m x b, all positive.
  std::vector<double> Vr(static_cast<size_t>(m) * b);
  // The same V transposed in memory: entry (i, q) moves from i + q * m to i * b + q, and the
  // leading dimension passed below changes from m to b. All b columns count positive here, so the
  // minus sign of the update comes from alpha alone.
  for (int32_t i = 0; i < m; ++i)
    for (int32_t q = 0; q < b; ++q) Vr[i * b + q] = V[i + q * m];
  ASSERT_EQ(f->load(base), 0);
  ASSERT_EQ(o->ops.adddense(o, ce.cotton(), 2, -1.5, 0, m, b, b, rows.data(), Vr.data(), b), 0);
  EXPECT_LT(maxdiff(stored(*f), permuted_lower(plus_product(-1.5, V, b, b), f->perm())), 1e-14);
}

// An outer product into one panel: its own rows first (t of them), the
// rest below; one column or several.
TEST_F(Accumulate, OuterProductIntoOnePanel)
{
  spcholt *o = f->get();
  // The panel that holds the clique's first column in factor numbering. Its row list rl begins
  // with the panel's own w columns, followed by the rows below them.
  const int32_t p = o->colpanel[rows[0]];
  const int32_t *rl = o->rowidx + o->rowoffset[p];
  const int32_t r = o->rows[p], w = o->width[p];
  // Inverse of the row list: map[row] is the row's position in the panel, and -1 marks rows the
  // panel does not have. The update uses it to find the target positions.
  std::vector<int32_t> map(base.n, -1);
  for (int32_t k = 0; k < r; ++k) map[rl[k]] = k;
  // The panel's rows from its first clique row on, in list order.
  std::vector<int32_t> vr;
  // Taking the rest of the list from the first clique row gives rows that all lie in the panel,
  // with the panel's own columns ahead of the others, as the update expects.
  for (int32_t k = map[rows[0]]; k < r; ++k) vr.push_back(rl[k]);
  const int32_t m = static_cast<int32_t>(vr.size());
  for (int32_t k : {1, 4}) {
    SCOPED_TRACE(k);
    std::vector<double> V(static_cast<size_t>(m) * k);
    for (size_t i = 0; i < V.size(); ++i) V[i] = std::cos(0.7 * i);
    ASSERT_EQ(f->load(base), 0);
    std::vector<double> expect = stored(*f);
    // t counts the leading rows of vr that are columns of this panel. With w = 6, r = 10 and the
    // first clique row at position 2, vr has 8 rows, and those at positions 2 to 5 give t = 4.
    int32_t t = 0;
    while (t < std::min(w, m) && map[vr[t]] < w) ++t;
    // Only the first t rows can serve as target columns, and l stops at i to stay in the lower
    // triangle. Products between two rows below the panel's columns belong to other panels and are
    // not part of this update.
    for (int32_t i = 0; i < m; ++i)
      for (int32_t l = 0; l < std::min(i + 1, t); ++l) {
        double s = 0.0;
        for (int32_t q = 0; q < k; ++q) s += V[i + q * m] * V[l + q * m];
        expect[vr[i] + static_cast<size_t>(vr[l]) * base.n] += s;
      }
    ASSERT_EQ(o->ops.updatesuper(o, ce.cotton(), 2, p, map.data(), 1.0, 1, m, k, vr.data(),
                                 V.data(), m),
              0);
    EXPECT_LT(maxdiff(stored(*f), expect), 1e-14);
  }
}

// A dense vector into one column (its used entries are consumed), and a
// scaled block into one panel in both layouts.
TEST_F(Accumulate, ColumnAndPanel)
{
  spcholt *o = f->get();
  const int32_t n = base.n;
  ASSERT_EQ(f->load(base), 0);
  std::vector<double> expect = stored(*f);
  // Column j is in general not the panel's first, so the used part of x begins at position j -
  // first in the row list. This works because the panel's own columns are consecutive and lead the
  // list.
  const int32_t j = rows[1], p = o->colpanel[j];
  const int32_t *rl = o->rowidx + o->rowoffset[p];
  const int32_t first = rl[0];
  std::vector<double> x(n);
  for (int32_t i = 0; i < n; ++i) x[i] = 1.0 + i;
  // x is indexed by factor row number over the full length n, not by position in the panel. Its
  // entries for rows outside this panel's list, or above j, must not reach the factor.
  for (int32_t k = j - first; k < o->rows[p]; ++k) expect[rl[k] + static_cast<size_t>(j) * n] += x[rl[k]];
  o->ops.addcolumn(o, j, x.data());
  // One addition per entry is done on both sides with the same operands, so the match is exact.
  EXPECT_EQ(maxdiff(stored(*f), expect), 0.0);
  // The used entries must come back as zero, which lets a caller use x again as a work vector
  // without clearing it.
  for (int32_t k = j - first; k < o->rows[p]; ++k) EXPECT_EQ(x[rl[k]], 0.0);

  const int32_t w = o->width[p], r = o->rows[p];
  for (int32_t colmajor : {0, 1}) {
    std::vector<double> B(static_cast<size_t>(r) * w);
    for (size_t i = 0; i < B.size(); ++i) B[i] = 0.1 * i;
    // Different factors in the two rounds check the scaled and the unscaled addition, each in its
    // own layout; the leading dimension is w by rows and r by columns.
    const double alpha = colmajor ? 1.0 : 2.0;
    // There is no reload in this test: the expected values start from what the column load and the
    // previous round left, so the additions pile up.
    const std::vector<double> before = stored(*f);
    expect = before;
    for (int32_t k = 0; k < r; ++k)
      for (int32_t l = 0; l < std::min(k + 1, w); ++l)
        expect[rl[k] + static_cast<size_t>(rl[l]) * n] +=
            alpha * (colmajor ? B[k + static_cast<size_t>(l) * r] : B[k * w + l]);
    ASSERT_EQ(o->ops.addpanel(o, p, colmajor, alpha, B.data(), colmajor ? r : w), 0);
    EXPECT_LT(maxdiff(stored(*f), expect), 1e-14);
  }
}

// ---- The product through product programs --------------------------------------------------

// Columns of A in factor numbering (rows ascending) with their signs.
struct Columns {
  // Per-column lists, filled by add or directly. The flat arrays below are built from them by
  // flatten, and these are what the loads read.
  std::vector<std::vector<int32_t>> rows;
  std::vector<std::vector<double>> vals;
  // Bit c % 32 of word c / 32 is set when column c counts positive.
  std::vector<int32_t> signbits;
  std::vector<int32_t> cnt;
  std::vector<int64_t> start;
  std::vector<int32_t> flatrows;
  std::vector<double> flatvals;
  // Returns the column's index, which the programs use to name it. The values are made after
  // duplicates are removed, so there is one per remaining row, and the seed makes columns with
  // equal rows differ in values.
  int32_t add(std::vector<int32_t> r, double seed)
  {
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    std::vector<double> v;
    for (size_t i = 0; i < r.size(); ++i) v.push_back(std::sin(seed + 1.3 * i) + 0.1);
    rows.push_back(r);
    vals.push_back(v);
    return static_cast<int32_t>(rows.size()) - 1;
  }
  // Call it once, after the last column is added: it appends to the flat arrays, so a second call
  // would store the columns twice. start[c] is the flat length before column c is appended.
  void flatten()
  {
    for (size_t c = 0; c < rows.size(); ++c) {
      start.push_back(static_cast<int64_t>(flatrows.size()));
      cnt.push_back(static_cast<int32_t>(rows[c].size()));
      flatrows.insert(flatrows.end(), rows[c].begin(), rows[c].end());
      flatvals.insert(flatvals.end(), vals[c].begin(), vals[c].end());
    }
    // One word more than the full ones covers the remainder: 40 columns take 2 words. Columns with
    // c % 3 == 1 stay negative, so column 34 has bit 2 of word 1 clear and column 33 has bit 1 of
    // it set.
    signbits.assign(rows.size() / 32 + 1, 0);
    for (size_t c = 0; c < rows.size(); ++c)
      if (c % 3 != 1) signbits[c / 32] |= 1 << (c % 32);
  }
  // Reads signbits, so it is valid only after flatten.
  double sign(size_t c) const { return (signbits[c / 32] >> (c % 32)) & 1 ? 1.0 : -1.0; }
};

// A paired term: x y^T + y x^T for two sparse columns.
struct Term {
  // Entry k of v1 belongs to row r1[k], and likewise v2 to r2; the two row lists may overlap.
  std::vector<int32_t> r1, r2;
  std::vector<double> v1, v2;
};

// Each column goes to one group and each group to one kind of operation, in a panel's program or
// in the global one. A column named in both would be counted twice in the factor and miss the
// dense result.
TEST(LoadProduct, EveryOperationKindMatchesTheDenseProduct)
{
  const int32_t n = 90;
  // The factor pattern: a path plus the cliques of every column and term,
  // taken in the identity order (the columns are built in factor numbering).
  std::mt19937_64 gen(12);
  // Draws until count distinct rows of [lo, hi) are found, so the range must hold at least that
  // many. The set hands them back ascending, as the row lists need.
  auto pick = [&](int32_t count, int32_t lo, int32_t hi) {
    std::set<int32_t> s;
    while (static_cast<int32_t>(s.size()) < count) s.insert(lo + static_cast<int32_t>(gen() % (hi - lo)));
    return std::vector<int32_t>(s.begin(), s.end());
  };
  Columns A;
  std::vector<int32_t> ordinary, tail, nested, gdense, tailruns, densecols, singles, doubles;
  for (int32_t i = 0; i < 12; ++i) ordinary.push_back(A.add(pick(1 + i % 5, 0, n), i));
  const std::vector<int32_t> trows = pick(10, 30, n);
  for (int32_t i = 0; i < 5; ++i) tail.push_back(A.add(trows, 20.0 + i));
  const std::vector<int32_t> nrows = pick(14, 10, n);
  for (int32_t i = 0; i < 6; ++i)
    nested.push_back(A.add(std::vector<int32_t>(nrows.begin() + 2 * i, nrows.end()), 30.0 + i));
  const std::vector<int32_t> grows = pick(8, 0, n);
  for (int32_t i = 0; i < 4; ++i) gdense.push_back(A.add(grows, 40.0 + i));
  const std::vector<int32_t> rrows = pick(10, 5, n);
  for (int32_t len : {10, 9, 9, 6, 5})
    tailruns.push_back(A.add(std::vector<int32_t>(rrows.end() - len, rrows.end()), 50.0 + len));
  const std::vector<int32_t> drows = pick(15, 0, n);
  // Column i leaves out the rows with (k + i) % 3 == 0. A row is missing from exactly one of the
  // three columns, so the columns differ while their union is all 15 rows.
  for (int32_t i = 0; i < 3; ++i) {
    std::vector<int32_t> r;
    for (size_t k = 0; k < drows.size(); ++k)
      if ((k + i) % 3 != 0) r.push_back(drows[k]);
    densecols.push_back(A.add(r, 60.0 + i));
  }
  for (int32_t i = 0; i < 3; ++i) singles.push_back(A.add(pick(1, 0, n), 70.0 + i));
  for (int32_t i = 0; i < 5; ++i) doubles.push_back(A.add(pick(2, 0, n), 80.0 + i));
  // The signs used for the dense product below exist only from here on.
  A.flatten();
  std::vector<Term> terms(2);
  for (int32_t t = 0; t < 2; ++t) {
    terms[t].r1 = pick(4, 0, n);
    terms[t].r2 = pick(3, 0, n);
    for (size_t k = 0; k < terms[t].r1.size(); ++k) terms[t].v1.push_back(0.3 + k);
    for (size_t k = 0; k < terms[t].r2.size(); ++k) terms[t].v2.push_back(-0.2 * k + 0.5);
  }

  // Dense M and its pattern (with a path so that the matrix is connected).
  std::vector<double> M(static_cast<size_t>(n) * n, 0.0);
  std::map<std::pair<int32_t, int32_t>, double> pattern;
  for (int32_t i = 0; i < n; ++i) {
    pattern[{i, i}] = 1.0;
    if (i + 1 < n) pattern[{i + 1, i}] = 1.0;
  }
  // Folds a position into the lower triangle, adds the value and marks the position in the
  // pattern. A value of 0.0 still marks it, which the paired terms use below.
  auto touch = [&](int32_t a, int32_t b, double v) {
    if (a < b) std::swap(a, b);
    M[a + static_cast<size_t>(b) * n] += v;
    pattern[{a, b}] = 1.0;
  };
  for (size_t c = 0; c < A.rows.size(); ++c)
    for (size_t i = 0; i < A.rows[c].size(); ++i)
      for (size_t l = 0; l <= i; ++l)
        touch(A.rows[c][i], A.rows[c][l], A.sign(c) * A.vals[c][i] * A.vals[c][l]);
  for (const Term &t : terms) {
    for (size_t i = 0; i < t.r1.size(); ++i)
      for (size_t l = 0; l < t.r2.size(); ++l) {
        const double v = t.v1[i] * t.v2[l];
        // Off the diagonal, x y^T and y x^T put v at two mirrored places, of which the lower
        // triangle keeps one. On the diagonal both fall on the same entry: with 3 in x and 2 in y
        // at row 4, entry (4, 4) gets 12.
        touch(t.r1[i], t.r2[l], t.r1[i] == t.r2[l] ? 2 * v : v);
      }
    std::vector<int32_t> all(t.r1);
    all.insert(all.end(), t.r2.begin(), t.r2.end());
    for (int32_t a : all)
      for (int32_t b : all) touch(a, b, 0.0);
  }
  SymMatrix P = from_entries(n, pattern);
  CholEnv ce(2);
  Factor f(ce, n);
  ASSERT_EQ(f.analyze(P, 0, 4), 0);
  spcholt *o = f.get();
  // The programs below use the columns' own row numbers as factor positions, which holds only
  // under the identity permutation.
  for (int32_t k = 0; k < n; ++k) ASSERT_EQ(f.perm()[k], k);

  // Block programs, panel by panel.
  auto first_at = [&](int32_t c, int32_t row) {
    // Position of the column's first entry at or below the given row; it equals the column's
    // length when none is left.
    return static_cast<int32_t>(std::lower_bound(A.rows[c].begin(), A.rows[c].end(), row) -
                                A.rows[c].begin());
  };
  std::vector<std::vector<int32_t>> programs(o->npanels);
  for (int32_t k = 0; k < o->npanels; ++k) {
    const int32_t f0 = o->rowidx[o->rowoffset[k]], w = o->width[k];
    // A column acts on this block when its first row from f0 on is one of the block's w columns.
    // Earlier rows were handled by the panels before, and a column whose next row lies further
    // down waits for a later panel.
    auto inblock = [&](int32_t c) {
      const int32_t p = first_at(c, f0);
      return p < static_cast<int32_t>(A.rows[c].size()) && A.rows[c][p] < f0 + w;
    };
    // The first word counts the operations and goes up by one with each operation appended.
    std::vector<int32_t> prog{0};
    std::vector<int32_t> pairs;
    for (int32_t c : ordinary)
      if (inblock(c)) pairs.insert(pairs.end(), {c, first_at(c, f0)});
    // The tail group: a dense tail block where its first remaining row is
    // inside the block.
    if (inblock(tail[0])) {
      // The group's columns have the same rows, so the first one answers for all, and L is the
      // number of rows still left from f0 on.
      const int32_t L = static_cast<int32_t>(trows.size()) - first_at(tail[0], f0);
      prog.insert(prog.end(), {1, static_cast<int32_t>(tail.size()), L});
      prog.insert(prog.end(), tail.begin(), tail.end());
      ++prog[0];
    }
    // The nested group: runs by first row in the block (pairs on single
    // columns).
    std::vector<std::pair<int32_t, int32_t>> members;  // (first row, column)
    for (int32_t c : nested)
      if (inblock(c)) members.push_back({A.rows[c][first_at(c, f0)], c});
    std::sort(members.begin(), members.end());
    if (!members.empty()) {
      // With one column in the block all members start at the same row, and they are put as
      // (column, position) pairs into the column operation instead.
      if (w == 1) {
        for (auto &mc : members) pairs.insert(pairs.end(), {mc.second, first_at(mc.second, f0)});
      } else {
        // Runs by equal first row. The members are suffixes of one row list, so the same first row
        // means the same remaining rows. If a block of columns 30 to 33 meets nrows[4..6] = 30,
        // 31, 33, nested columns 0 to 2 form a run of length 10 and column 3 one of length 8.
        std::vector<int32_t> op{2, 0};
        for (size_t i = 0; i < members.size();) {
          size_t j = i;
          while (j < members.size() && members[j].first == members[i].first) ++j;
          const int32_t c0 = members[i].second;
          op.insert(op.end(), {static_cast<int32_t>(j - i),
                               static_cast<int32_t>(A.rows[c0].size()) - first_at(c0, f0)});
          for (size_t q = i; q < j; ++q) op.push_back(members[q].second);
          ++op[1];
          i = j;
        }
        prog.insert(prog.end(), op.begin(), op.end());
        ++prog[0];
      }
    }
    // Written last because the nested group can still add pairs above; an empty list writes no
    // operation.
    if (!pairs.empty()) {
      prog.insert(prog.end(), {0, static_cast<int32_t>(pairs.size() / 2)});
      prog.insert(prog.end(), pairs.begin(), pairs.end());
      ++prog[0];
    }
    programs[k] = prog;
  }

  // Global operations.
  std::vector<int32_t> global;
  std::vector<int64_t> gpos;
  // gpos takes the start of an operation just before it is appended. No end position is added, so
  // its size is the number of operations.
  gpos.push_back(0);
  global.insert(global.end(), {1, static_cast<int32_t>(gdense.size()),
                               static_cast<int32_t>(grows.size())});
  global.insert(global.end(), gdense.begin(), gdense.end());
  gpos.push_back(static_cast<int64_t>(global.size()));
  // Two runs of (column, start position) pairs, each headed by its column count and its longest
  // length: three columns of 10, 9 and 9 rows, then two of 6 and 5.
  global.insert(global.end(), {3, 2, 3, 10, tailruns[0], 0, tailruns[1], 0, tailruns[2], 0, 2, 6,
                               tailruns[3], 0, tailruns[4], 0});
  gpos.push_back(static_cast<int64_t>(global.size()));
  std::vector<int32_t> dunion;
  for (int32_t c : densecols) dunion.insert(dunion.end(), A.rows[c].begin(), A.rows[c].end());
  std::sort(dunion.begin(), dunion.end());
  dunion.erase(std::unique(dunion.begin(), dunion.end()), dunion.end());
  global.insert(global.end(), {4, static_cast<int32_t>(densecols.size()),
                               static_cast<int32_t>(dunion.size())});
  global.insert(global.end(), dunion.begin(), dunion.end());
  for (int32_t c : densecols) global.insert(global.end(), {c, 0});
  gpos.push_back(static_cast<int64_t>(global.size()));
  global.insert(global.end(), {6, static_cast<int32_t>(singles.size()), o->npanels});
  for (int32_t c : singles) global.insert(global.end(), {c, 0});
  for (int32_t k = 0; k < o->npanels; ++k) {
    const int32_t f0 = o->rowidx[o->rowoffset[k]], w = o->width[k];
    const int32_t *rl = o->rowidx + o->rowoffset[k];
    std::vector<int32_t> entries;
    for (int32_t c : doubles) {
      const int32_t r0 = A.rows[c][0], r1 = A.rows[c][1];
      // A column of two entries belongs to the panel that holds its first row, where all three of
      // its products are stored.
      if (r0 < f0 || r0 >= f0 + w) continue;
      const int32_t pos2 = static_cast<int32_t>(std::find(rl, rl + o->rows[k], r1) - rl);
      const int32_t pos1 = static_cast<int32_t>(std::find(rl, rl + o->rows[k], r0) - rl);
      entries.insert(entries.end(), {c, 0, pos2});
      // Entries have three fields on a panel of one column and four on a wider one, where the
      // first row's position is needed too. The count written below divides by the matching size.
      if (w >= 2) entries.push_back(pos1);
    }
    global.insert(global.end(), {k, static_cast<int32_t>(entries.size() / (w == 1 ? 3 : 4))});
    global.insert(global.end(), entries.begin(), entries.end());
  }
  // Paired terms: triples per panel.
  Columns T1, T2;
  // Column t of T1 and column t of T2 are the two halves of term t.
  for (const Term &t : terms) {
    T1.rows.push_back(t.r1);
    T1.vals.push_back(t.v1);
    T2.rows.push_back(t.r2);
    T2.vals.push_back(t.v2);
  }
  T1.flatten();
  T2.flatten();

  // The product loads add to the storage, so it must start from zero.
  o->ops.clearvalues(o);
  for (int32_t k = 0; k < o->npanels; ++k) {
    const int32_t f0 = o->rowidx[o->rowoffset[k]], w = o->width[k];
    std::vector<int32_t> triples;
    for (int32_t t = 0; t < 2; ++t) {
      const auto &r1 = terms[t].r1, &r2 = terms[t].r2;
      const int32_t p1 = static_cast<int32_t>(std::lower_bound(r1.begin(), r1.end(), f0) - r1.begin());
      const int32_t p2 = static_cast<int32_t>(std::lower_bound(r2.begin(), r2.end(), f0) - r2.begin());
      const bool in1 = p1 < static_cast<int32_t>(r1.size()) && r1[p1] < f0 + w;
      const bool in2 = p2 < static_cast<int32_t>(r2.size()) && r2[p2] < f0 + w;
      // A term matters here if one column has a row in the block and the other still has a row
      // from f0 on. With r1 = {5, 20}, r2 = {3, 8} and a block starting at 20, row 20 is inside,
      // but its products lie in columns 3 and 8 of earlier panels, so no triple is written.
      if ((in1 && p2 < static_cast<int32_t>(r2.size())) || (in2 && p1 < static_cast<int32_t>(r1.size())))
        triples.insert(triples.end(), {t, p1, p2});
    }
    ASSERT_EQ(o->ops.loadproduct(o, ce.cotton(), 2, k, n, programs[k].data(), A.signbits.data(),
                                 A.cnt.data(), A.start.data(), A.flatrows.data(),
                                 A.flatvals.data(), 2, static_cast<int32_t>(triples.size() / 3),
                                 triples.data(), T1.cnt.data(), T1.start.data(),
                                 T1.flatrows.data(), T1.flatvals.data(), T2.cnt.data(),
                                 T2.start.data(), T2.flatrows.data(), T2.flatvals.data()),
              0);
  }
  // The global operations spread over many panels and are added once, after the panel programs.
  ASSERT_EQ(o->ops.loadcolumns(o, ce.cotton(), 2, n, static_cast<int32_t>(gpos.size()),
                               gpos.data(), global.data(), A.signbits.data(), A.cnt.data(),
                               A.start.data(), A.flatrows.data(), A.flatvals.data()),
            0);
  const std::vector<double> got = stored(f);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < n; ++i)
      ASSERT_NEAR(got[i + static_cast<size_t>(j) * n], M[i + static_cast<size_t>(j) * n], 1e-13)
          << i << " " << j;
}

int32_t block_function(void *user, cottont *cotton, int32_t nthreads, int32_t k, int32_t n,
                       const int32_t *program, const int32_t *signbits, const int32_t *colcount,
                       const int64_t *colstart, const int32_t *rowidx, const double *values,
                       int32_t nterms, int32_t termcount, const int32_t *triples,
                       const int32_t *count1, const int64_t *start1, const int32_t *rows1,
                       const double *values1, const int32_t *count2, const int64_t *start2,
                       const int32_t *rows2, const double *values2)
{
  // Adapter for spaat_evaluate: user is the factor object given there, and the arguments pass
  // through unchanged to its own panel load.
  spcholt *o = static_cast<spcholt *>(user);
  return o->ops.loadproduct(o, cotton, nthreads, k, n, program, signbits, colcount, colstart,
                            rowidx, values, nterms, termcount, triples, count1, start1, rows1,
                            values1, count2, start2, rows2, values2);
}

int32_t global_function(void *user, cottont *cotton, int32_t nthreads, int32_t n,
                        int32_t nglobal, const int64_t *globalpos, const int32_t *program,
                        const int32_t *signbits, const int32_t *colcount,
                        const int64_t *colstart, const int32_t *rowidx, const double *values)
{
  // The counterpart for the global operations, with the same user object.
  spcholt *o = static_cast<spcholt *>(user);
  return o->ops.loadcolumns(o, cotton, nthreads, n, nglobal, globalpos, program, signbits,
                            colcount, colstart, rowidx, values);
}

// The product program compiled from A's pattern against the factor's panels
// and evaluated in parallel chunks: dense columns, global and block dense
// tails, tail runs, runs, single columns, singletons and doubletons.
TEST(LoadProduct, CompiledProgramMatchesTheDenseProduct)
{
  const int32_t n = 1000;
  std::mt19937_64 gen(77);
  auto pick = [&](int32_t count, int32_t lo, int32_t hi) {
    std::set<int32_t> s;
    while (static_cast<int32_t>(s.size()) < count)
      s.insert(lo + static_cast<int32_t>(gen() % (hi - lo)));
    return std::vector<int32_t>(s.begin(), s.end());
  };
  Columns A;
  // Row ranges apart, so that no two groups share trailing rows; in the
  // nested groups the longer columns come later.
  for (int32_t i = 0; i < 40; ++i) A.add(pick(800, 0, 850), i);  // dense columns
  const std::vector<int32_t> g = pick(200, 100, 650);
  for (int32_t i = 0; i < 32; ++i) A.add(g, 100.0 + i);  // a global dense tail
  const std::vector<int32_t> t = pick(170, 700, 880);
  // Column i drops the first 3 * (7 - i % 8) rows: 149 rows are left for i % 8 = 0 and all 170 for
  // i % 8 = 7, with eight columns of each length.
  for (int32_t i = 0; i < 64; ++i)
    A.add(std::vector<int32_t>(t.begin() + (7 - i % 8) * 3, t.end()), 200.0 + i);  // tail runs
  const std::vector<int32_t> d = pick(50, 300, 600);
  for (int32_t i = 0; i < 8; ++i) A.add(d, 300.0 + i);  // a block dense tail
  const std::vector<int32_t> r = pick(60, 900, n);
  for (int32_t i = 0; i < 8; ++i)
    A.add(std::vector<int32_t>(r.begin() + 3 * (7 - i), r.end()), 400.0 + i);  // runs
  for (int32_t i = 0; i < 100; ++i) A.add(pick(3 + i % 6, 0, 650), 500.0 + i);
  for (int32_t i = 0; i < 10; ++i) A.add(pick(1, 0, n), 700.0 + i);
  for (int32_t i = 0; i < 10; ++i) A.add(pick(2, 0, n), 800.0 + i);
  A.flatten();
  // The factor of the product's pattern (a path keeps it connected).
  std::map<std::pair<int32_t, int32_t>, double> pattern;
  for (int32_t i = 0; i < n; ++i) {
    pattern[{i, i}] = 1.0;
    if (i + 1 < n) pattern[{i + 1, i}] = 1.0;
  }
  std::vector<double> M(static_cast<size_t>(n) * n, 0.0);
  for (size_t c = 0; c < A.rows.size(); ++c)
    for (size_t i = 0; i < A.rows[c].size(); ++i)
      for (size_t l = 0; l <= i; ++l) {
        M[A.rows[c][i] + static_cast<size_t>(A.rows[c][l]) * n] +=
            A.sign(c) * A.vals[c][i] * A.vals[c][l];
        pattern[{A.rows[c][i], A.rows[c][l]}] = 1.0;
      }
  CholEnv ce(4);
  Factor f(ce, n);
  ASSERT_EQ(f.analyze(from_entries(n, pattern), 0), 0);
  spcholt *o = f.get();
  // The columns' row numbers serve as factor positions, so the ordering must be the identity.
  ASSERT_EQ(f.perm(), [] {
    std::vector<int32_t> id(1000);
    for (int32_t k = 0; k < 1000; ++k) id[k] = k;
    return id;
  }());
  for (int32_t nthreads : {1, 2}) {
    spaatt *prog = spaat_create(ce.env(), ce.menv(), ce.bufa(), ce.bufb(), 0, nthreads, n,
                                static_cast<int32_t>(A.cnt.size()), A.cnt.data(), A.start.data(),
                                A.flatrows.data(), 0, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, o->npanels, o->width, o->rows, o->rowoffset, o->rowidx);
    ASSERT_NE(prog, nullptr);
    // The kinds of operation that occur; global ones are shifted by 10 so that, for instance, a
    // global dense tail (11) stays apart from a block one (1).
    std::set<int32_t> kinds;
    for (int32_t q = 0; q < prog->nglobal; ++q) kinds.insert(10 + prog->program[prog->globalpos[q]]);
    for (int32_t k = 0; k < prog->nblocks; ++k) {
      const int32_t *list = prog->program + prog->blockpos[k];
      const int32_t *op = list + 1;
      for (int32_t q = 0; q < list[0]; ++q) {
        kinds.insert(op[0]);
        if (op[0] == SB_COLUMNS) {
          op += 2 + 2 * op[1];
        } else if (op[0] == SB_DENSE) {
          op += 3 + op[1];
        } else {
          // The operations have no stored length, so the walk must work it out to find the next
          // one. For 2, 2, 3, 10, a, b, c, 1, 8, d the length goes from 2 to 7 after the first run
          // and to 10 after the second.
          int32_t len = 2;
          for (int32_t run = 0; run < op[1]; ++run) len += 2 + op[len];
          op += len;
        }
      }
    }
    // Which kinds are chosen is checked only for the program compiled for one thread; for two
    // threads the values alone are compared.
    if (nthreads == 1)
      EXPECT_EQ(kinds, (std::set<int32_t>{0, 1, 2, 11, 13, 14, 16}));
    o->ops.clearvalues(o);
    // The null arguments stand for the paired terms, which this program was compiled without. The
    // factor o is passed as the user object that the two adapters cast back.
    ASSERT_EQ(spaat_evaluate(prog, ce.cotton(), 4, 0, A.signbits.data(), A.cnt.data(),
                             A.start.data(), A.flatrows.data(), A.flatvals.data(), nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, o,
                             block_function, global_function, nullptr),
              0);
    const std::vector<double> got = stored(f);
    double err = 0.0;
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = j; i < n; ++i)
        err = std::max(err, std::fabs(got[i + static_cast<size_t>(j) * n] -
                                      M[i + static_cast<size_t>(j) * n]));
    EXPECT_LT(err, 1e-11);
    // Each round compiles its own program, so it is freed before the next.
    spaat_free(&prog);
  }
}

// A panel whose program is empty and that has no paired terms is left alone.
TEST(LoadProduct, EmptyProgramLeavesThePanel)
{
  CholEnv ce(1);
  SymMatrix A = laplacian(4, 2);
  Factor f(ce, A.n);
  ASSERT_EQ(f.analyze(A, 0), 0);
  ASSERT_EQ(f.load(A), 0);
  const std::vector<double> before = stored(f);
  spcholt *o = f.get();
  // A count of zero operations and nothing after it. The column and term arrays are passed as
  // null, so the call must return before it reads them.
  const int32_t empty[] = {0};
  ASSERT_EQ(o->ops.loadproduct(o, ce.cotton(), 1, 0, A.n, empty, nullptr, nullptr, nullptr,
                               nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(stored(f), before);
}

}  // namespace
