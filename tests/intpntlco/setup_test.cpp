// The set-up entry of the conic interior point end to end: dimensions,
// low-rank column patterns, the factorization object's set-up, power-of-two
// scaling and unscaling, and the mapping of the iterate back (division by
// tau). The normal equations are solved with the dense back end of the
// fixture; the data must come back unchanged.
#include "conic_fixture.h"
#include "intpntlco/intpntco_setup.h"

namespace {

struct SetupCase {
  int32_t numloli = 0;
  int32_t nq = 0, nr = 0;
  std::vector<int32_t> conestart;
  int32_t m = 0, n = 0;
  Vec A, b, c, bz;
};

struct SetupResult {
  int32_t result, prosta, solsta;
  Vec x, y;
  Vec A, b, c, bz;  // the data after the run
};

SetupResult runsetup(const SetupCase &sc, int32_t scaling) {
  Layout l;
  ConicEnv ce(l);
  sysenvt *sys = ce.env.get();
  bufenv *buf2 = bufenv_create(sys, 64, 0);
  spmatt *A = makespmat(sys, ce.menv, sc.m, sc.n, sc.A);
  spmatt *At = nullptr;
  spmat_transpose(A, nullptr, 0, 0, &At);
  const int32_t numcone = sc.nq + sc.nr;
  const int32_t conecounts[7] = {0, sc.nq, sc.nr, 0, 0, 0, 0};
  const int32_t simple[3] = {0, sc.nq, sc.nr};
  std::vector<int32_t> zeros(2 * numcone + 2, 0), first(numcone + 1, sc.numloli);
  Vec c = sc.c, b = sc.b, bz = sc.bz, powalpha(numcone + 1, 0.0);
  const int32_t nz = sc.numloli;
  SetupResult r;
  r.x.assign(sc.n, 0.0);
  r.y.assign(sc.m, 0.0);
  Vec xz(nz + 1), yz(nz + 1), sz(nz + 1), s(sc.n + 1), yfx(1), barx(1), bars(1);
  std::vector<int32_t> bndkind(nz + 1), conekind(numcone + 1);
  int32_t prosta = -1, solsta = -1;
  ce.sett.scaling = scaling;
  DenseBackend dense;
  const int32_t dummy = 0;
  intpnt_run(densebackend(), &dense, sys, ce.cotton, ce.buf, buf2, ce.menv, "test", &ce.sett,
             sc.m, numcone, sc.n, 0, sc.numloli, 0, 0, 0, 0, 0, 0, conecounts, simple,
             sc.conestart.data(), zeros.data(), zeros.data(), zeros.data(), zeros.data(),
             first.data(), zeros.data(), nullptr, zeros.data(), zeros.data(), powalpha.data(),
             &dummy, nullptr, c.data(), nullptr, 0.0, A, At, nullptr, b.data(), bz.data(),
             nullptr, &prosta, &solsta, bndkind.data(), conekind.data(), r.x.data(), barx.data(),
             xz.data(), r.y.data(), yz.data(), yfx.data(), s.data(), bars.data(), sz.data(),
             &ce.info, nullptr, nullptr);
  r.result = ce.info.result;
  r.prosta = prosta;
  r.solsta = solsta;
  r.b = b;
  r.c = c;
  r.bz = bz;
  r.A.assign(static_cast<size_t>(sc.m) * sc.n, 0.0);
  for (int32_t j = 0; j < sc.n; ++j)
    for (int64_t p = A->begin[j]; p < A->end[j]; ++p)
      r.A[A->index[p] + static_cast<size_t>(j) * sc.m] = A->value[p];
  spmat_destroy(&At);
  spmat_destroy(&A);
  bufenv_destroy(&buf2);
  return r;
}

TEST(ConicSetup, ScaledConeProblemSolvesAndRestoresData) {
  // min x0 s.t. (x0, x1, x2) in Q3, 1e6 x1 = 3e6, 1e6 x2 = 4e6: x0 = 5.
  SetupCase sc;
  sc.nq = 1;
  sc.conestart = {0, 3};
  sc.m = 2;
  sc.n = 3;
  sc.A = {0, 0, 1e6, 0, 0, 1e6};
  sc.b = {3e6, 4e6};
  sc.c = {1, 0, 0};
  for (int32_t scaling : {0, 1}) {
    SetupResult r = runsetup(sc, scaling);
    ASSERT_EQ(r.result, 0) << "scaling " << scaling;
    EXPECT_EQ(r.prosta, 1);
    EXPECT_EQ(r.solsta, 1);
    EXPECT_NEAR(r.x[0], 5.0, 1e-6);
    EXPECT_NEAR(r.x[1], 3.0, 1e-6);
    EXPECT_NEAR(r.x[2], 4.0, 1e-6);
    EXPECT_EQ(r.A, sc.A);
    EXPECT_EQ(r.b, sc.b);
    EXPECT_EQ(r.c, sc.c);
  }
}

TEST(ConicSetup, ScaledLinearColumnsAndBounds) {
  // min x0 + 2 x1 s.t. 8 x0 + 8 x1 = 8, x0 >= 0, x1 >= 0.5 (bound rows
  // -x + t = -l): x = (0.5, 0.5), objective 1.5.
  SetupCase sc;
  sc.numloli = 2;
  sc.conestart = {2};
  sc.m = 1;
  sc.n = 2;
  sc.A = {8.0, 8.0};
  sc.b = {8.0};
  sc.c = {1.0, 2.0};
  sc.bz = {0.0, -0.5};
  for (int32_t scaling : {0, 1}) {
    SetupResult r = runsetup(sc, scaling);
    ASSERT_EQ(r.result, 0) << "scaling " << scaling;
    EXPECT_EQ(r.solsta, 1);
    EXPECT_NEAR(r.x[0], 0.5, 1e-6);
    EXPECT_NEAR(r.x[1], 0.5, 1e-6);
    EXPECT_NEAR(8.0 * r.y[0], 8.0 * 0.125, 1e-6);  // dual: 8 y = 1 at x0's active row
    EXPECT_EQ(r.A, sc.A);
    EXPECT_EQ(r.b, sc.b);
    EXPECT_EQ(r.c, sc.c);
    EXPECT_EQ(r.bz, sc.bz);
  }
}

TEST(ConicSetup, EmptyProblemIsOptimalAtOnce) {
  SetupCase sc;
  sc.conestart = {0};
  SetupResult r = runsetup(sc, 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.prosta, 1);
  EXPECT_EQ(r.solsta, 1);
}

}  // namespace
