// The product-form factors of the quadratic and rotated cone blocks:
// F·Fᵀ·p = H·p and H·F⁻ᵀ·F⁻¹·p = p against a dense H, in every mode, with
// and without a diagonal shift, and the shifted (regularised) build.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "ipo_fixture.h"

namespace {

using Vec = std::vector<double>;
using Mat = std::vector<Vec>;

// One test case for a pair of equal cone blocks. `list` holds the positions kept out of the dense
// product w·wᵀ, which enter H through their diagonal alone. `mode` is the group mode expected for
// that list, and it also selects the formula in denseH.
struct Case {
  const char *name;
  uint32_t type;
  int32_t dim;
  std::vector<int32_t> list;
  int32_t mode;
  bool shift;
};

class IpoFactors : public ::testing::TestWithParam<Case> {};

// Builds the reference H entry by entry, independent of the factor routines. Mode 0 uses `w` and
// `eta` alone and ignores `D` and `P`. The other modes start from the diagonal `D` and add w·wᵀ
// over the positions in `P`.
Mat denseH(const Case &c, const Vec &w, double eta, const Vec &D, const std::vector<int32_t> &P)
{
  int32_t n = c.dim;
  Mat H(n, Vec(n, 0.0));
  bool rot = c.type == IPO_CONE_ROTQ;
  if (c.mode == 0) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) H[i][j] = w[i] * w[j];
    if (rot) {
      H[0][1] -= eta;
      H[1][0] -= eta;
      for (int i = 2; i < n; ++i) H[i][i] += eta;
    } else {
      H[0][0] -= eta;
      for (int i = 1; i < n; ++i) H[i][i] += eta;
    }
    return H;
  }
  for (int i = 0; i < n; ++i) H[i][i] = D[i];
  for (int i : P)
    for (int j : P) H[i][j] += w[i] * w[j];
  // `D` already covers the roots, so the cone's sign change has to be subtracted. With both roots
  // in `P`, eta comes off all four entries of the leading 2 × 2 part: for D = eta the diagonal is
  // left at w[i]² and the off-diagonal at w[0]·w[1] - eta, as in mode 0. With one root in `P`,
  // only its diagonal entry changes.
  if (rot) {
    for (int i : P)
      for (int j : P)
        if (i < 2 && j < 2) H[i][j] -= eta;
  } else if (c.mode == 2) {
    // With D[0] = eta this leaves w[0]² - eta, the root entry of mode 0.
    H[0][0] -= 2 * eta;
  }
  return H;
}

Vec mul(const Mat &H, const Vec &p)
{
  Vec r(p.size(), 0.0);
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = 0; j < p.size(); ++j) r[i] += H[i][j] * p[j];
  return r;
}

TEST_P(IpoFactors, ProductsMatchTheBlock)
{
  const Case &c = GetParam();
  IpoEnv e;
  IpoProblem pb(e, {{c.type, 2, c.dim, c.list}}, 0, 0, 0, 0, {}, {}, {}, {}, {});
  ipoauxt *w = nullptr;
  ASSERT_EQ(0, ipo_aux_create(&pb.p, &w));
  // denseH relies on `c.mode`, so the mode the library chose from the list must agree before the
  // products mean anything.
  EXPECT_EQ(static_cast<uint32_t>(c.mode), w->groupmode[0]);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  int32_t n = pb.p.n;
  // Interior points: a large root (or roots) and a small body.
  for (int32_t j = 0; j < 2; ++j)
    for (int32_t i = 0; i < c.dim; ++i) {
      // Roots of x are at least 1.5 and those of s at least 1, while body entries stay within 0.5.
      // In the largest case, dimension 5 with one root, the body norm is at most sqrt(4·0.25) = 1.
      bool root = i == 0 || (c.type == IPO_CONE_ROTQ && i == 1);
      pb.x[j * c.dim + i] = root ? 2.0 + u(rng) : u(rng);
      pb.s[j * c.dim + i] = root ? 1.5 + u(rng) : u(rng);
    }
  ipo_cones_setscaling(w, pb.p.x, pb.p.s, w->eta, w->w, w->lambda);
  Vec r(n, 0.0);
  if (c.shift)
    for (int32_t i = 0; i < n; ++i)
      if (c.mode != 1 || c.type != IPO_CONE_ROTQ) r[i] = 0.3 + 0.1 * i;
  iposcalsett set;
  ipo_scalset_current(&set, w);
  iposcalviewt view;
  if (c.type == IPO_CONE_QUAD) ipo_quadcone_scalingview(&view, w, &set, 0);
  else ipo_rotqcone_scalingview(&view, w, &set, 0);
  auto build = [&](const iposcalviewt *v) {
    if (c.type == IPO_CONE_QUAD) ipo_quadcone_buildfactors(w, c.dim, 2, r.data(), v);
    else ipo_rotqcone_buildfactors(w, c.dim, 2, r.data(), v);
  };
  // `flag` 1 applies the transpose and 0 the factor itself, here and in `applyinv`. Hence the
  // order 1, 0 below forms F·Fᵀ, while 0, 1 on the inverse forms F⁻ᵀ·F⁻¹.
  auto apply = [&](const iposcalviewt *v, int flag, Vec &p) {
    if (c.type == IPO_CONE_QUAD) ipo_quadcone_applyfactor(w, flag, c.dim, 2, v, p.data());
    else ipo_rotqcone_applyfactor(w, flag, c.dim, 2, v, p.data());
  };
  auto applyinv = [&](const iposcalviewt *v, int flag, Vec &p) {
    if (c.type == IPO_CONE_QUAD) ipo_quadcone_applyfactorinv(w, flag, c.dim, 2, v, p.data());
    else ipo_rotqcone_applyfactorinv(w, flag, c.dim, 2, v, p.data());
  };
  // Reads w, eta and d through the view, so it must run after the build that fills that view's
  // set. A shift reaches the reference H only through d.
  auto check = [&](const iposcalviewt *v) {
    for (int32_t j = 0; j < 2; ++j) {
      Vec wv(ipo_scalview_conevec(w, v, j), ipo_scalview_conevec(w, v, j) + c.dim);
      double eta = *ipo_scalview_coneeta(w, v, j);
      Vec D(c.dim);
      std::vector<int32_t> P;
      for (int32_t i = 0; i < c.dim; ++i) {
        D[i] = v->set->d[j * c.dim + i];
        bool listed = false;
        for (int32_t q : c.list) listed = listed || q == i;
        if (!listed || c.mode == 0) P.push_back(i);
      }
      Mat H = denseH(c, wv, eta, D, P);
      Vec p(n, 0.0), q(c.dim);
      // The vector is zero outside block j, so each block is compared on its own.
      for (int32_t i = 0; i < c.dim; ++i) p[j * c.dim + i] = q[i] = u(rng);
      Vec f = p;
      apply(v, 1, f);
      apply(v, 0, f);
      Vec hp = mul(H, q);
      for (int32_t i = 0; i < c.dim; ++i) EXPECT_NEAR(hp[i], f[j * c.dim + i], 1e-10) << "F·Fᵀ entry " << i;
      Vec g = p;
      applyinv(v, 0, g);
      applyinv(v, 1, g);
      Vec gq(g.begin() + j * c.dim, g.begin() + (j + 1) * c.dim);
      Vec back = mul(H, gq);
      for (int32_t i = 0; i < c.dim; ++i) EXPECT_NEAR(q[i], back[i], 1e-10) << "H·F⁻ᵀF⁻¹ entry " << i;
      // Needs no H: it ties the stored inverse to the same F, not merely to some other factor of
      // the same block.
      Vec t = p;
      apply(v, 0, t);
      applyinv(v, 0, t);
      for (int32_t i = 0; i < c.dim; ++i) EXPECT_NEAR(q[i], t[j * c.dim + i], 1e-10) << "F⁻¹F entry " << i;
    }
  };
  build(&view);
  check(&view);
  // The shifted build into the regularised set: ξ = 0 reproduces η, and the
  // shifted factors are again consistent.
  w->boosts = 1;
  ASSERT_EQ(0, ipo_aux_makeregular(w));
  iposcalsett rset;
  ipo_scalset_regular(&rset, w);
  // The copy keeps the view's other fields; only the set it points to is exchanged.
  iposcalviewt rview = view;
  rview.set = &rset;
  // Both rounds build from the unshifted `view`, so the second does not add to the first.
  for (double xi : {0.0, 0.25}) {
    if (c.type == IPO_CONE_QUAD) ipo_quadcone_buildshiftedfactors(w, c.dim, 2, xi, r.data(), &view, &rview);
    else ipo_rotqcone_buildshiftedfactors(w, c.dim, 2, xi, r.data(), &view, &rview);
    if (xi == 0.0)
      for (int32_t j = 0; j < 2; ++j) EXPECT_NEAR(w->eta[j], w->reta[j], 1e-12);
    check(&rview);
  }
  ipo_aux_free(&w);
  EXPECT_EQ(nullptr, w);
}

// The lists decide the mode: empty for mode 0, containing a root for mode 1, body positions only
// for mode 2.
INSTANTIATE_TEST_SUITE_P(
    Modes, IpoFactors,
    ::testing::Values(Case{"QuadMode0", IPO_CONE_QUAD, 4, {}, 0, false},
                      Case{"QuadMode1", IPO_CONE_QUAD, 4, {0, 2}, 1, false},
                      Case{"QuadMode1Shift", IPO_CONE_QUAD, 5, {0}, 1, true},
                      Case{"QuadMode2", IPO_CONE_QUAD, 4, {2}, 2, false},
                      Case{"QuadMode2Shift", IPO_CONE_QUAD, 5, {1, 3}, 2, true},
                      Case{"RotMode0", IPO_CONE_ROTQ, 4, {}, 0, false},
                      Case{"RotMode1", IPO_CONE_ROTQ, 4, {0, 3}, 1, false},
                      Case{"RotMode2", IPO_CONE_ROTQ, 5, {2, 4}, 2, false},
                      Case{"RotMode2Shift", IPO_CONE_ROTQ, 4, {3}, 2, true},
                      Case{"RotMode1SecondRoot", IPO_CONE_ROTQ, 4, {1}, 1, false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// 2M + M·G·M for symmetric 2 × 2 matrices stored as (m11, m12, m22).
std::array<double, 3> quadform(const double M[3], double g11, double g12, double g22)
{
  // G·M is not symmetric in general, so all four entries are needed; the final result is, so three
  // suffice. The form arises from (I + V·M·Vᵀ)² = I + V·(2M + M·G·M)·Vᵀ with G = Vᵀ·V.
  const double GM11 = g11 * M[0] + g12 * M[1], GM12 = g11 * M[1] + g12 * M[2];
  const double GM21 = g12 * M[0] + g22 * M[1], GM22 = g12 * M[1] + g22 * M[2];
  return {2 * M[0] + M[0] * GM11 + M[1] * GM21, 2 * M[1] + M[0] * GM12 + M[1] * GM22,
          2 * M[2] + M[1] * GM12 + M[2] * GM22};
}

}  // namespace

TEST(IpoFactorCoefficients, ClosedFormsSolveTheirQuadraticEquations)
{
  // The cross signature S = [[0, 1], [1, 0]] of the rotated mode-1 inverse;
  // a representation of a positive definite block has (1 + s23)² > s22·s33.
  struct Cross {
    double s22, s23, s33;
  };
  // The second case comes near the bound: 1.6² = 2.56 against 3.0·0.7 = 2.1.
  for (const Cross &c :
       {Cross{0.5, 0.1, 0.25}, Cross{3.0, 0.6, 0.7}, Cross{1.0, 0.0, 1.0}, Cross{0.02, 0.3, 4.0}}) {
    double M[3];
    ipo_rotqcone_crosscoef(c.s22, c.s23, c.s33, M);
    const auto r = quadform(M, c.s22, c.s23, c.s33);
    EXPECT_NEAR(r[0], 0.0, 1e-12) << c.s22 << " " << c.s23 << " " << c.s33;
    EXPECT_NEAR(r[1], 1.0, 1e-12);
    EXPECT_NEAR(r[2], 0.0, 1e-12);
  }
  // The stored two-vector inverse: G̃ = Σ vᵢvⱼ/D⁻¹ with the cross term over
  // the common positions only (here 2 and 5), then 2M̃ + M̃G̃M̃ = diag(σ₁, σ₂).
  const std::vector<double> dinv = {0.5, 2.0, 0.25, 1.0, 4.0, 0.8};
  const std::vector<int32_t> i1 = {0, 2, 5}, i2 = {1, 2, 3, 5};
  const std::vector<double> v1 = {0.3, -0.7, 0.2}, v2 = {0.4, 0.1, -0.5, 0.6};
  const double g11 = 0.3 * 0.3 / 0.5 + 0.7 * 0.7 / 0.25 + 0.2 * 0.2 / 0.8;
  const double g22 = 0.4 * 0.4 / 2.0 + 0.1 * 0.1 / 0.25 + 0.5 * 0.5 / 1.0 + 0.6 * 0.6 / 0.8;
  // Position 2 gives -0.28 and position 5 gives 0.15, so g12 = -0.13. Pairing entries by their
  // place in the lists instead of by position would give another value.
  const double g12 = -0.7 * 0.1 / 0.25 + 0.2 * 0.6 / 0.8;
  // Each slot takes a negative weight once. With g11 = 2.19 and g22 = 0.82, 1 - 0.3·2.19 = 0.343
  // and 1 - 0.3·0.82 = 0.754 stay positive, which a real square root needs.
  for (const auto &sig : {std::pair{-0.3, 0.9}, std::pair{1.0, -0.3}}) {
    double M[3];
    ipo_factor_sqrtcoef2inv(dinv.data(), sig.first, 3, i1.data(), v1.data(), sig.second, 4,
                            i2.data(), v2.data(), M);
    const auto r = quadform(M, g11, g12, g22);
    EXPECT_NEAR(r[0], sig.first, 1e-12);
    EXPECT_NEAR(r[1], 0.0, 1e-12);
    EXPECT_NEAR(r[2], sig.second, 1e-12);
  }
}
