// Factorization of a range or a list of supernodes against the whole-matrix
// factorization: normal matrices A·D·Aᵀ of netlib instances and grid
// Laplacians, factored in two ranges (cut at a supernode's end and inside a
// supernode), all supernodes listed in order, and the leaf supernodes first
// then the rest; the failures report the whole factorization's code.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "chol/chol_fixture.h"
#include "common/checker.h"
#include "math/spchol/spchol_detail.h"
#include "zolma.h"

namespace {

// D scaled normal matrix A·D·Aᵀ + shift·I of an instance's constraint
// matrix, D in [0.5, 2] at random; with repeat, A's first row is repeated
// as a last row.
SymMatrix normal_matrix(const std::string &file, double shift, uint64_t seed, bool repeat = false)
{
  const zolmatest::Problem p =
      zolmatest::readproblem(std::string(ZOLMA_TEST_DATA_DIR) + "/" + file);
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dval(0.5, 2.0);
  std::vector<std::map<int32_t, double>> cols(p.numvar);
  for (size_t k = 0; k < p.aval.size(); ++k) {
    cols[p.asubj[k]][p.asubi[k]] += p.aval[k];
    if (repeat && p.asubi[k] == 0) cols[p.asubj[k]][p.numcon] += p.aval[k];
  }
  const int32_t m = p.numcon + (repeat ? 1 : 0);
  std::map<std::pair<int32_t, int32_t>, double> e;
  for (int32_t i = 0; i < m; ++i) e[{i, i}] = shift;
  for (const auto &col : cols) {
    const double d = dval(gen);
    for (const auto &a : col)
      for (const auto &b : col)
        if (a.first >= b.first) e[{a.first, b.first}] += d * a.second * b.second;
  }
  return from_entries(m, e);
}

// The stored factor values, panel by panel (w·r each).
std::vector<double> factor_values(const spcholt *o)
{
  std::vector<double> v;
  for (int32_t p = 0; p < o->npanels; ++p) {
    const double *V = o->values + o->valoffset[p];
    v.insert(v.end(), V, V + static_cast<int64_t>(o->width[p]) * o->rows[p]);
  }
  return v;
}

// An analysed object of A: factored whole once (its status and values
// kept), then loaded again for the factorization in pieces.
struct Pieces {
  Factor f;
  int32_t status = -1;
  std::vector<double> whole, perturbation;
  Pieces(const CholEnv &ce, const SymMatrix &A, int32_t maxwidth) : f(ce, A.n)
  {
    EXPECT_EQ(f.analyze(A, 4, maxwidth), 0);
    EXPECT_EQ(f.load(A), 0);
    status = f.factor(&perturbation);
    whole = factor_values(f.get());
    EXPECT_EQ(f.load(A), 0);
  }
  spcholt *get() const { return f.get(); }
  // max |L_pieces - L_whole| / max |L_whole|.
  double difference() const
  {
    const std::vector<double> v = factor_values(f.get());
    double diff = 0.0, scale = 0.0;
    for (size_t k = 0; k < v.size(); ++k) {
      diff = std::max(diff, std::fabs(v[k] - whole[k]));
      scale = std::max(scale, std::fabs(whole[k]));
    }
    return diff / scale;
  }
};

// The first panel after the middle that starts a supernode, and one inside a
// supernode of several panels (-1 when there is none).
int32_t cut_at_supernode(const spcholt *o)
{
  for (int32_t p = o->npanels / 2; p < o->npanels; ++p)
    if (o->sched->position[p] == 1) return p;
  return o->npanels;
}
int32_t cut_inside_supernode(const spcholt *o)
{
  for (int32_t p = o->npanels / 3; p < o->npanels; ++p)
    if (o->sched->position[p] > 1) return p;
  return -1;
}

// The panels of the supernodes without children, then all the others.
void leaves_then_rest(const spcholt *o, std::vector<int32_t> &leaves, std::vector<int32_t> &rest)
{
  const spchol_sched *s = o->sched;
  for (int32_t F = 0; F < o->npanels; F += s->toend[F]) {
    std::vector<int32_t> &into = s->childcount[F] == 0 ? leaves : rest;
    for (int32_t p = F; p < F + s->toend[F]; ++p) into.push_back(p);
  }
}

struct Case {
  const char *name;
  SymMatrix (*make)();
};

SymMatrix afiro() { return normal_matrix("netlib/afiro.mps.gz", 1e-6, 1); }
SymMatrix adlittle() { return normal_matrix("netlib/adlittle.mps.gz", 1e-6, 2); }
SymMatrix scfxm1() { return normal_matrix("netlib/scfxm1.mps.gz", 1e-6, 3); }
SymMatrix e226() { return normal_matrix("netlib/e226.mps.gz", 1e-6, 4); }
SymMatrix lap3() { return laplacian(12, 3); }

const Case kCases[] = {
    {"afiro", afiro}, {"adlittle", adlittle}, {"scfxm1", scfxm1}, {"e226", e226}, {"lap3", lap3}};

// Every way of splitting the work gives the whole factorization's values to
// rounding, with the default and a narrow panel width (supernodes of several
// panels), on one thread and on four; the solves work on the result. The
// pieces' updates reach the dense kernels in other shapes, whose summation
// order OpenBLAS picks by shape and processor: e226's values differ from
// the whole factor's by up to 1.1e-12 of the largest with its SSE kernels.
TEST(FactorRange, PiecesGiveTheWholeFactor)
{
  constexpr double kRounding = 1e-11;
  for (const Case &c : kCases) {
    const SymMatrix A = c.make();
    for (int32_t maxwidth : {0, 6})
      for (int32_t threads : {1, 4}) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " width " << maxwidth << " threads " << threads);
        CholEnv ce(threads);
        {
          Pieces f(ce, A, maxwidth);
          ASSERT_EQ(f.status, 0);
          const int32_t np = f.get()->npanels, cut = cut_at_supernode(f.get());
          EXPECT_EQ(spchol_factorrange(f.get(), ce.cotton(), 0, cut, nullptr, nullptr), 0);
          EXPECT_EQ(spchol_factorrange(f.get(), ce.cotton(), cut, np, nullptr, nullptr), 0);
          EXPECT_LT(f.difference(), kRounding);
          EXPECT_LT(f.f.solve_residual(A, threads, 3), 1e-12);
        }
        {
          Pieces f(ce, A, maxwidth);
          ASSERT_EQ(f.status, 0);
          const int32_t np = f.get()->npanels, cut = cut_inside_supernode(f.get());
          if (maxwidth == 6 && c.make != afiro) EXPECT_GT(cut, 0);
          if (cut > 0) {
            EXPECT_EQ(spchol_factorrange(f.get(), ce.cotton(), 0, cut, nullptr, nullptr), 0);
            EXPECT_EQ(spchol_factorrange(f.get(), ce.cotton(), cut, cut, nullptr, nullptr), 0);
            EXPECT_EQ(spchol_factorrange(f.get(), ce.cotton(), cut, np, nullptr, nullptr), 0);
            EXPECT_LT(f.difference(), kRounding);
          }
        }
        {
          Pieces f(ce, A, maxwidth);
          ASSERT_EQ(f.status, 0);
          std::vector<int32_t> all(f.get()->npanels);
          for (int32_t p = 0; p < f.get()->npanels; ++p) all[p] = p;
          EXPECT_EQ(spchol_factorsupernodes(f.get(), ce.cotton(), static_cast<int32_t>(all.size()),
                                            all.data(), nullptr, nullptr),
                    0);
          EXPECT_LT(f.difference(), kRounding);
        }
        {
          Pieces f(ce, A, maxwidth);
          ASSERT_EQ(f.status, 0);
          std::vector<int32_t> leaves, rest;
          leaves_then_rest(f.get(), leaves, rest);
          EXPECT_FALSE(leaves.empty());
          EXPECT_EQ(
              spchol_factorsupernodes(f.get(), ce.cotton(), static_cast<int32_t>(leaves.size()),
                                      leaves.data(), nullptr, nullptr),
              0);
          EXPECT_EQ(spchol_factorsupernodes(f.get(), ce.cotton(), static_cast<int32_t>(rest.size()),
                                            rest.data(), nullptr, nullptr),
                    0);
          EXPECT_LT(f.difference(), kRounding);
          EXPECT_LT(f.f.solve_residual(A, threads, 5), 1e-12);
        }
      }
  }
}

// Failures and perturbed pivots: an indefinite matrix stops every way with
// the whole factorization's code 3; a singular one (A·Aᵀ of a netlib matrix
// with dependent rows, no shift) is factored with the same perturbations
// at the same columns, whether in pieces or whole.
TEST(FactorRange, FailuresAndPerturbationsAsTheWhole)
{
  CholEnv ce(2);
  SymMatrix B = laplacian(10, 2);
  for (int32_t j = 0; j < B.n; ++j) B.vals[B.start[j]] -= 4.5;
  {
    Pieces f(ce, B, 0);
    ASSERT_EQ(f.status, 3);
    const int32_t np = f.get()->npanels;
    EXPECT_EQ(spchol_factorrange(f.get(), ce.cotton(), 0, np, nullptr, nullptr), 3);
  }
  {
    Pieces f(ce, B, 0);
    std::vector<int32_t> all(f.get()->npanels);
    for (int32_t p = 0; p < f.get()->npanels; ++p) all[p] = p;
    EXPECT_EQ(spchol_factorsupernodes(f.get(), ce.cotton(), static_cast<int32_t>(all.size()),
                                      all.data(), nullptr, nullptr),
              3);
  }
  // A row of A repeated makes the normal matrix singular: a pivot the rule
  // lifts, at the same column with the same value in pieces as whole.
  SymMatrix S = normal_matrix("netlib/adlittle.mps.gz", 0.0, 9, true);
  Pieces f(ce, S, 0);
  ASSERT_EQ(f.status, 0);
  std::vector<double> pp(S.n, 0.0);
  int32_t n1 = -1, n2 = -1;
  const int32_t np = f.get()->npanels, cut = np / 2;
  ASSERT_EQ(spchol_factorrange(f.get(), ce.cotton(), 0, cut, &n1, pp.data()), 0);
  ASSERT_EQ(spchol_factorrange(f.get(), ce.cotton(), cut, np, &n2, pp.data()), 0);
  int32_t count = 0;
  for (int32_t k = 0; k < S.n; ++k) {
    EXPECT_NEAR(pp[k], f.perturbation[k], 1e-9 * std::max(1.0, std::fabs(f.perturbation[k]))) << k;
    count += f.perturbation[k] != 0.0;
  }
  EXPECT_GT(count, 0);
  EXPECT_EQ(n1 + n2, count);
  EXPECT_LT(f.difference(), 1e-9);
}

}  // namespace
