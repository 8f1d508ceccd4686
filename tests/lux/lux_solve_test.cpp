// Factor-and-solve residuals of the lux object in both value types, on
// random sparse bases with slack columns, a dense block (dense tail), a
// staircase and a large hypersparse basis: dense solves, sparse solves under
// each strategy, the separate L and U solves, and the simplex-engine solves
// that consume their right-hand side. The zero-kept buffers must come back
// all zero.
#include "lux/lux_ops.h"
#include "lux_fixture.h"

namespace {

template <class V>
class LuxSolve : public ::testing::Test {};
using ValueTypes = ::testing::Types<double, ddnum>;
TYPED_TEST_SUITE(LuxSolve, ValueTypes);

struct shape {
  const char *name;
  testmatrix B;
};

std::vector<shape> shapes()
{
  return {
      {"sparse40", random_matrix(40, 3, 0.2, 1)},
      {"slackheavy200", random_matrix(200, 4, 0.6, 2)},
      {"dense30", dense_matrix(30, 3)},
      {"staircase300", staircase_matrix(300, 10, 4)},
      {"nucleus500", random_matrix(500, 5, 0.0, 5)},
      {"hypersparse3000", random_matrix(3000, 2, 0.5, 6)},
  };
}

std::vector<double> random_rhs(int32_t n, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> b(n);
  for (double &v : b) v = d(gen);
  return b;
}

TYPED_TEST(LuxSolve, DenseAndSparseSolvesHaveSmallResiduals)
{
  using V = TypeParam;
  for (const shape &s : shapes()) {
    SCOPED_TRACE(s.name);
    const testmatrix &B = s.B;
    const int32_t n = B.n;
    luxholder<V> h(n);
    ASSERT_EQ(h.factor(B), LUX_OK);
    EXPECT_TRUE(lux_isfactored(h.lu));
    EXPECT_EQ(lux_getstat(h.lu, 3), n);
    luxbuffers<V> buf(h.lu);
    std::vector<double> b = random_rhs(n, 11);
    std::vector<V> bv(n), x(n);
    for (int32_t i = 0; i < n; ++i) bv[i] = fromdouble<V>(b[i]);
    int64_t work = 0;
    for (int32_t flag : {1, 0}) {
      SCOPED_TRACE(flag);
      ASSERT_EQ(lux_solvedense(h.lu, flag, bv.data(), x.data(), buf.dense.size(), buf.dense.data(),
                               &work),
                0);
      EXPECT_LT(residual(B, x, b, flag != 1), 1e-10);
      EXPECT_GT(work, 0);
    }
    // Sparse solves with a sparse right-hand side under each strategy.
    std::vector<int32_t> bidx;
    std::vector<V> bsp(n, fromdouble<V>(0.0));
    std::vector<double> bd(n, 0.0);
    for (int32_t i = 0; i < n; i += 7) {
      bidx.push_back(i);
      bsp[i] = bv[i];
      bd[i] = b[i];
    }
    for (int32_t strategy : {0, 1, 2}) {
      lux_putiparam(h.lu, 5, strategy);
      for (int32_t flag : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "strategy " << strategy << " flag " << flag);
        std::vector<V> xs(n, fromdouble<V>(0.0));
        std::vector<int32_t> xidx(n);
        int32_t nx = -1;
        ASSERT_EQ(lux_solvesparse(h.lu, flag, 0.0, static_cast<int32_t>(bidx.size()), bsp.data(),
                                  bidx.data(), &nx, xs.data(), xidx.data(), buf.sparse.size(),
                                  buf.sparse.data(), buf.zeroed.size(), buf.zeroed.data(), &work),
                  0);
        EXPECT_LT(residual(B, xs, bd, flag != 1), 1e-10);
        EXPECT_TRUE(buf.zeroed_clean());
        // The listed positions are distinct and cover every non-zero.
        std::vector<char> listed(n, 0);
        for (int32_t t = 0; t < nx; ++t) {
          EXPECT_FALSE(listed[xidx[t]]);
          listed[xidx[t]] = 1;
        }
        for (int32_t i = 0; i < n; ++i) {
          if (!listed[i]) {
            EXPECT_EQ(todouble(xs[i]), 0.0);
          }
        }
      }
    }
  }
}

// B x = b as L then U with the separate sparse solves, and Bᵀ as Uᵀ then Lᵀ.
TYPED_TEST(LuxSolve, SeparateLAndUSolvesComposeToB)
{
  using V = TypeParam;
  const testmatrix B = random_matrix(400, 4, 0.3, 21);
  const int32_t n = B.n;
  luxholder<V> h(n);
  ASSERT_EQ(h.factor(B), LUX_OK);
  luxbuffers<V> buf(h.lu);
  std::vector<double> b = random_rhs(n, 5);
  std::vector<V> bv(n);
  std::vector<int32_t> all(n);
  for (int32_t i = 0; i < n; ++i) {
    bv[i] = fromdouble<V>(b[i]);
    all[i] = i;
  }
  for (int32_t flag : {1, 0}) {
    std::vector<V> t(n, fromdouble<V>(0.0)), x(n, fromdouble<V>(0.0));
    std::vector<int32_t> tidx(n), xidx(n);
    int32_t nt = 0, nx = 0;
    int64_t work = 0;
    auto L = [&](const std::vector<V> &in, const int32_t *idx, int32_t cnt, std::vector<V> &out,
                 std::vector<int32_t> &oidx, int32_t *nout) {
      lux_lsolve(h.lu, flag, 0.0, cnt, in.data(), idx, nout, out.data(), oidx.data(),
                 buf.index.size(), buf.index.data(), buf.zeroed.size(), buf.zeroed.data(), &work);
    };
    auto U = [&](const std::vector<V> &in, const int32_t *idx, int32_t cnt, std::vector<V> &out,
                 std::vector<int32_t> &oidx, int32_t *nout) {
      lux_usolve(h.lu, flag, 0.0, cnt, in.data(), idx, nout, out.data(), oidx.data(),
                 buf.index.size(), buf.index.data(), buf.zeroed.size(), buf.zeroed.data(), &work);
    };
    if (flag == 1) {
      L(bv, all.data(), n, t, tidx, &nt);
      U(t, tidx.data(), nt, x, xidx, &nx);
    } else {
      U(bv, all.data(), n, t, tidx, &nt);
      L(t, tidx.data(), nt, x, xidx, &nx);
    }
    EXPECT_LT(residual(B, x, b, flag != 1), 1e-10) << "flag " << flag;
    EXPECT_TRUE(buf.zeroed_clean());
  }
}

// The simplex-engine solves: L then U with scattered and packed results, the
// transposed pair, and the consumed right-hand side.
TYPED_TEST(LuxSolve, SimplexSolvesConsumeTheirRightHandSide)
{
  using V = TypeParam;
  const testmatrix B = random_matrix(600, 3, 0.5, 31);
  const int32_t n = B.n;
  const V zero = fromdouble<V>(0.0);
  for (int32_t strategy : {0, 1, 2}) {
    SCOPED_TRACE(strategy);
    luxholder<V> h(n);
    ASSERT_EQ(h.factor(B), LUX_OK);
    lux_putiparam(h.lu, 5, strategy);
    luxbuffers<V> buf(h.lu);
    std::vector<double> bd(n, 0.0);
    std::vector<V> rhs(n, zero);
    std::vector<int32_t> ridx;
    for (int32_t i = 3; i < n; i += 37) {
      bd[i] = 1.0 + i % 5;
      rhs[i] = fromdouble<V>(bd[i]);
      ridx.push_back(i);
    }
    int64_t work = 0;
    auto clean = [&](const std::vector<V> &v) {
      return std::all_of(v.begin(), v.end(), [](const V &e) { return todouble(e) == 0.0; });
    };
    // B x = b: lsolvecol (scattered) then usolvecol / usolverow.
    for (bool packed : {false, true}) {
      std::vector<V> b = rhs, t(n, zero), x(n, zero);
      std::vector<int32_t> bidx = ridx, tidx(n), xidx(n);
      int32_t nb = static_cast<int32_t>(bidx.size()), nt = 0, nx = 0;
      ASSERT_EQ(lux_lsolvecol(h.lu, 1, 0.0, &nb, b.data(), bidx.data(), &nt, t.data(), tidx.data(),
                              buf.index.size(), buf.index.data(), buf.zeroed.size(),
                              buf.zeroed.data(), &work),
                0);
      EXPECT_EQ(nb, 0);
      EXPECT_TRUE(clean(b));
      auto usolve = packed ? lux_usolverow<V> : lux_usolvecol<V>;
      ASSERT_EQ(usolve(h.lu, 1, 0.0, &nt, t.data(), tidx.data(), &nx, x.data(), xidx.data(),
                       buf.index.size(), buf.index.data(), buf.zeroed.size(), buf.zeroed.data(),
                       &work),
                0);
      EXPECT_EQ(nt, 0);
      EXPECT_TRUE(clean(t));
      EXPECT_EQ(h.lu->usolvennz, nx);
      std::vector<V> full(n, zero);
      for (int32_t k = 0; k < nx; ++k) full[xidx[k]] = packed ? x[k] : x[xidx[k]];
      EXPECT_LT(residual(B, full, bd, false), 1e-10) << "packed " << packed;
      EXPECT_TRUE(buf.zeroed_clean());
    }
    // Bᵀ x = b: usolvecol transposed then lsolvecol / lsolverow transposed.
    for (bool packed : {false, true}) {
      std::vector<V> b = rhs, t(n, zero), x(n, zero);
      std::vector<int32_t> bidx = ridx, tidx(n), xidx(n);
      int32_t nb = static_cast<int32_t>(bidx.size()), nt = 0, nx = 0;
      ASSERT_EQ(lux_usolvecol(h.lu, 0, 0.0, &nb, b.data(), bidx.data(), &nt, t.data(), tidx.data(),
                              buf.index.size(), buf.index.data(), buf.zeroed.size(),
                              buf.zeroed.data(), &work),
                0);
      auto lsolve = packed ? lux_lsolverow<V> : lux_lsolvecol<V>;
      ASSERT_EQ(lsolve(h.lu, 0, 0.0, &nt, t.data(), tidx.data(), &nx, x.data(), xidx.data(),
                       buf.index.size(), buf.index.data(), buf.zeroed.size(), buf.zeroed.data(),
                       &work),
                0);
      EXPECT_TRUE(clean(b));
      EXPECT_TRUE(clean(t));
      std::vector<V> full(n, zero);
      for (int32_t k = 0; k < nx; ++k) full[xidx[k]] = packed ? x[k] : x[xidx[k]];
      EXPECT_LT(residual(B, full, bd, true), 1e-10) << "packed " << packed;
      EXPECT_TRUE(buf.zeroed_clean());
    }
  }
}

// The double-double object solves to well beyond double precision: its
// residual, evaluated in double-double, is far below a double's rounding.
TEST(LuxDoubleDouble, ResidualBeyondDoublePrecision)
{
  const testmatrix B = random_matrix(300, 4, 0.2, 41);
  const int32_t n = B.n;
  luxholder<ddnum> h(n);
  ASSERT_EQ(h.factor(B), LUX_OK);
  luxbuffers<ddnum> buf(h.lu);
  std::vector<ddnum> b(n), x(n);
  for (int32_t i = 0; i < n; ++i) b[i] = ddnum{1.0 / (i + 3.0), 0.0};
  int64_t work = 0;
  ASSERT_EQ(lux_solvedense(h.lu, 1, b.data(), x.data(), buf.dense.size(), buf.dense.data(), &work),
            0);
  // r = B x - b in double-double.
  std::vector<ddnum> r(n, ddnum{0.0, 0.0});
  for (int32_t j = 0; j < n; ++j)
    for (size_t q = 0; q < B.rows[j].size(); ++q) {
      ddnum a{B.vals[j][q], 0.0};
      ddnum_fma(&r[B.rows[j][q]], &a, &x[j], &r[B.rows[j][q]]);
    }
  double worst = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    ddnum d;
    ddnum_sub(&d, &r[i], &b[i]);
    worst = std::max(worst, std::fabs(d.hi));
  }
  EXPECT_LT(worst, 1e-25);
}

// A search that runs out of its budget falls back to the sweep and gives
// exactly the sweep's result, with the accumulator left clean.
TYPED_TEST(LuxSolve, AbandonedSearchEqualsTheSweep)
{
  using V = TypeParam;
  const testmatrix B = random_matrix(300, 4, 0.1, 51);
  const int32_t n = B.n;
  luxholder<V> h(n);
  ASSERT_EQ(h.factor(B), LUX_OK);
  luxbuffers<V> buf(h.lu);
  std::vector<V> b(n);
  std::vector<int32_t> all(n);
  for (int32_t i = 0; i < n; ++i) {
    b[i] = fromdouble<V>(1.0 + (i % 3));
    all[i] = i;
  }
  // The search gives up with positions finished and others on its stack:
  // the marks it set must all be cleared, or the next search goes wrong.
  for (auto solve : {lux_lsolve<V>, lux_usolve<V>})
    for (int32_t flag : {1, 0}) {
      std::vector<std::vector<V>> x(2, std::vector<V>(n, fromdouble<V>(0.0)));
      std::vector<std::vector<int32_t>> xidx(2, std::vector<int32_t>(n));
      int32_t nx[2] = {0, 0};
      int64_t work[2] = {0, 0};
      const int32_t strategy[2] = {3, 2};  // always search with a budget; always sweep
      for (int32_t s = 0; s < 2; ++s) {
        lux_putiparam(h.lu, 5, strategy[s]);
        solve(h.lu, flag, 0.0, n, b.data(), all.data(), &nx[s], x[s].data(), xidx[s].data(),
              buf.index.size(), buf.index.data(), buf.zeroed.size(), buf.zeroed.data(), &work[s]);
        EXPECT_TRUE(buf.zeroed_clean());
      }
      ASSERT_EQ(nx[0], nx[1]);
      EXPECT_GT(work[0], work[1]);  // the abandoned search is paid for
      for (int32_t t = 0; t < nx[0]; ++t) {
        EXPECT_EQ(xidx[0][t], xidx[1][t]);
        EXPECT_EQ(todouble(x[0][xidx[0][t]]), todouble(x[1][xidx[1][t]]));
      }
    }
}

// The double-double kernels with FMA products and through the dispatching
// functions compute the same exact products: identical factors and results.
TEST(LuxDoubleDouble, KernelsWithAndWithoutFmaAgree)
{
  const testmatrix B = random_matrix(250, 4, 0.3, 61);
  const int32_t n = B.n;
  luxholder<ddnum> a(n), b(n);
  b.lu->ops = &luxops_ddcall;
  ASSERT_EQ(a.factor(B), LUX_OK);
  ASSERT_EQ(b.factor(B), LUX_OK);
  luxbuffers<ddnum> abuf(a.lu), bbuf(b.lu);
  std::vector<ddnum> rhs(n), xa(n), xb(n);
  for (int32_t i = 0; i < n; ++i) rhs[i] = ddnum{1.0 / (1.0 + i), 0.0};
  int64_t work = 0;
  for (int32_t flag : {1, 0}) {
    lux_solvedense(a.lu, flag, rhs.data(), xa.data(), abuf.dense.size(), abuf.dense.data(), &work);
    lux_solvedense(b.lu, flag, rhs.data(), xb.data(), bbuf.dense.size(), bbuf.dense.data(), &work);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(xa[i].hi, xb[i].hi);
      EXPECT_EQ(xa[i].lo, xb[i].lo);
    }
  }
}

}  // namespace
