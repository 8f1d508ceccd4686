// The set-up entry of the conic interior point end to end: dimensions,
// low-rank column patterns, the factorization object's set-up, power-of-two
// scaling and unscaling, and the mapping of the iterate back (division by
// tau). The normal equations are solved with the dense back end of the
// fixture; the data must come back unchanged.
#include "conic_fixture.h"
#include "intpntlco/intpntco_setup.h"
#include "math/mosm.h"

namespace {

struct SetupCase {
  int32_t numloli = 0, numrali = 0;
  int32_t nq = 0, nr = 0, ne = 0;
  std::vector<int32_t> conestart;
  int32_t m = 0, n = 0;
  Vec A, b, c, bz;
  // Bounded and fixed cone members (per cone head and tail counts), each
  // cone's first bound slack and first fixed entry, the fixed values.
  std::vector<int32_t> cnt1, cnt2, cnt3, cnt4, firstslack, fixfirst, fixedlist;
  Vec bfx;
  int32_t numloco = 0, numupco = 0, numraco = 0;
  bool simple = true;  // the cones have no bounded or fixed members
};

struct SetupResult {
  int32_t result, prosta, solsta;
  Vec x, y;
  Vec A, b, c, bz;  // the data after the run
  Vec scaledb;      // the right-hand side the first factorization saw
  // The largest over the smallest entry of the matrix it saw.
  double spread = 0.0;
  std::vector<int32_t> bndkind, conekind;  // kind codes of the last affine direction
};

// Failures the back end makes up: the first factorcount factorizations
// return factorcode, and the first directioncount solves leave the kernel
// failure code directioncode in the run's status word.
struct Faults {
  int32_t factorcode = 0, factorcount = 0;
  int32_t directioncode = 0, directioncount = 0;
};

// The dense back end, keeping the scaled right-hand side of the first
// factorization.
struct RecordingBackend {
  DenseBackend dense;
  Vec firstb;
  double spread = 0.0;
  Faults faults;
  static int32_t factor(intpntcot *st, intpntco_iter *sc, void *data)
  {
    RecordingBackend *b = static_cast<RecordingBackend *>(data);
    if (b->firstb.empty()) {
      b->firstb.assign(st->rhsb, st->rhsb + st->numcon);
      double lo = HUGE_VAL, hi = 0.0;
      const spmatt *A = st->amat;
      for (int32_t j = 0; j < A->nvec; ++j)
        for (int64_t p = A->begin[j]; p < A->end[j]; ++p) {
          lo = std::fmin(lo, std::fabs(A->value[p]));
          hi = std::fmax(hi, std::fabs(A->value[p]));
        }
      b->spread = hi > 0.0 ? hi / lo : 1.0;
    }
    if (b->faults.factorcount > 0) {
      --b->faults.factorcount;
      return b->faults.factorcode;
    }
    return DenseBackend::factor(st, sc, &b->dense);
  }
  static int32_t solve(intpntcot *st, intpntco_cbcontext *ctx, const double *xin, const double *Xin,
                       const double *yin, double *xout, double *Xout, double *yout,
                       intpntco_work *w, void *data)
  {
    RecordingBackend *b = static_cast<RecordingBackend *>(data);
    if (b->faults.directioncount > 0) {
      --b->faults.directioncount;
      mathenv_statusset(&st->status, b->faults.directioncode);
    }
    return DenseBackend::solve(st, ctx, xin, Xin, yin, xout, Xout, yout, w, &b->dense);
  }
};

const intpntco_backend *recordingbackend()
{
  static const intpntco_backend b{RecordingBackend::factor, RecordingBackend::solve};
  return &b;
}

SetupResult runsetup(const SetupCase &sc, int32_t scaling, bool production = false,
                     bool ipo = false, int32_t blkschur = 0, const Faults &faults = {})
{
  Layout l;
  ConicEnv ce(l);
  sysenvt *sys = ce.env.get();
  bufenv *buf2 = bufenv_create(sys, 64, 0);
  spmatt *A = makespmat(sys, ce.menv, sc.m, sc.n, sc.A);
  spmatt *At = nullptr;
  spmat_transpose(A, nullptr, 0, 0, &At);
  const int32_t numcone = sc.nq + sc.nr + sc.ne;
  const int32_t conecounts[7] = {0, sc.nq, sc.nr, sc.ne, 0, 0, 0};
  const int32_t simple[3] = {0, sc.simple ? sc.nq : 0, sc.simple ? sc.nr : 0};
  std::vector<int32_t> fixedlist = sc.fixedlist;
  fixedlist.push_back(0);
  std::vector<int32_t> zeros(2 * numcone + 2, 0), first(numcone + 1, sc.numloli);
  std::vector<int32_t> c1 = zeros, c2 = zeros, c3 = zeros, c4 = zeros, fixfirst(numcone + 1, 0);
  if (!sc.cnt2.empty()) std::copy(sc.cnt2.begin(), sc.cnt2.end(), c2.begin());
  if (!sc.cnt1.empty()) std::copy(sc.cnt1.begin(), sc.cnt1.end(), c1.begin());
  if (!sc.cnt3.empty()) std::copy(sc.cnt3.begin(), sc.cnt3.end(), c3.begin());
  if (!sc.cnt4.empty()) std::copy(sc.cnt4.begin(), sc.cnt4.end(), c4.begin());
  if (!sc.firstslack.empty()) std::copy(sc.firstslack.begin(), sc.firstslack.end(), first.begin());
  if (!sc.fixfirst.empty()) std::copy(sc.fixfirst.begin(), sc.fixfirst.end(), fixfirst.begin());
  Vec bfx = sc.bfx;
  bfx.push_back(0.0);
  Vec c = sc.c, b = sc.b, bz = sc.bz, powalpha(numcone + 1, 0.0);
  const int32_t nz = static_cast<int32_t>(sc.bz.size());
  SetupResult r;
  r.x.assign(sc.n, 0.0);
  r.y.assign(sc.m, 0.0);
  Vec xz(nz + 1), yz(nz + 1), sz(nz + 1), s(sc.n + 1), yfx(1), barx(1), bars(1);
  std::vector<int32_t> bndkind(nz + 1), conekind(numcone + 1);
  int32_t prosta = -1, solsta = -1;
  ce.sett.scaling = scaling;
  ce.sett.blkschur = blkschur;
  RecordingBackend dense;
  dense.faults = faults;
  const int32_t dummy = 0;
  if (ipo)
    intpnt_ipo_setup(sys, ce.cotton, ce.buf, buf2, ce.menv, "test", &ce.sett,
             sc.m, numcone, sc.n, 0, sc.numloli, 0, 0, 0, 0, 0, 0, conecounts, simple,
             sc.conestart.data(), c1.data(), c2.data(), c3.data(), c4.data(),
             first.data(), fixfirst.data(), nullptr, zeros.data(), zeros.data(), powalpha.data(),
             &dummy, nullptr, c.data(), nullptr, 0.0, A, At, nullptr, b.data(), bz.data(),
             bfx.data(), &prosta, &solsta, bndkind.data(), conekind.data(), r.x.data(), barx.data(),
             xz.data(), r.y.data(), yz.data(), yfx.data(), s.data(), bars.data(), sz.data(),
             &ce.info, nullptr, nullptr);
  else
    intpnt_run(production ? nullptr : recordingbackend(), &dense, sys, ce.cotton, ce.buf, buf2,
               ce.menv, "test", &ce.sett, sc.m, numcone, sc.n, 0, sc.numloli, sc.numrali,
               sc.numloco, sc.numupco, sc.numraco, 0, static_cast<int32_t>(sc.fixedlist.size()),
               conecounts, simple, sc.conestart.data(), c1.data(), c2.data(), c3.data(), c4.data(),
               first.data(), fixfirst.data(), fixedlist.data(), zeros.data(), zeros.data(),
               powalpha.data(), &dummy, nullptr, c.data(), nullptr, 0.0, A, At, nullptr, b.data(),
               bz.data(), bfx.data(), &prosta, &solsta, bndkind.data(), conekind.data(), r.x.data(),
               barx.data(), xz.data(), r.y.data(), yz.data(), yfx.data(), s.data(), bars.data(),
               sz.data(), &ce.info, nullptr, nullptr);
  r.result = ce.info.result;
  r.scaledb = dense.firstb;
  r.spread = dense.spread;
  r.bndkind.assign(bndkind.begin(), bndkind.begin() + nz);
  r.conekind.assign(conekind.begin(), conekind.begin() + numcone);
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

// min x0 s.t. (x0, x1, x2) in Q3, 1e6 x1 = 3e6, 1e6 x2 = 4e6: x0 = 5.
SetupCase scaledconecase()
{
  SetupCase sc;
  sc.nq = 1;
  sc.conestart = {0, 3};
  sc.m = 2;
  sc.n = 3;
  sc.A = {0, 0, 1e6, 0, 0, 1e6};
  sc.b = {3e6, 4e6};
  sc.c = {1, 0, 0};
  return sc;
}

TEST(ConicSetup, ScaledConeProblemSolvesAndRestoresData)
{
  const SetupCase sc = scaledconecase();
  for (int32_t variant : {0, 1, 2, 3}) {
    const int32_t scaling = variant & 1;
    SetupResult r = runsetup(sc, scaling, variant >= 2);
    ASSERT_EQ(r.result, 0) << "variant " << variant;
    EXPECT_EQ(r.prosta, 1);
    EXPECT_EQ(r.solsta, 1);
    EXPECT_NEAR(r.x[0], 5.0, 1e-6);
    EXPECT_NEAR(r.x[1], 3.0, 1e-6);
    EXPECT_NEAR(r.x[2], 4.0, 1e-6);
    // The quadratic cone's kind code of the last affine direction: 7 to 10.
    if (!r.conekind.empty()) {
      EXPECT_GE(r.conekind[0], 7) << "variant " << variant;
      EXPECT_LE(r.conekind[0], 10) << "variant " << variant;
    }
    EXPECT_EQ(r.A, sc.A);
    EXPECT_EQ(r.b, sc.b);
    EXPECT_EQ(r.c, sc.c);
  }
}

TEST(ConicSetup, KernelFailuresAreNumericalNotAStop)
{
  // The cone problem above with failures of the back end: a dense kernel
  // that failed in the factorization (2), a pivot that was not positive (4)
  // and a failed eigenvalue routine on the direction (its kernel code 5). A
  // failure or two is retried and the run ends at the optimum; one that
  // persists ends the run as numerical trouble, never as a user stop.
  const SetupCase sc = scaledconecase();
  struct Case {
    const char *name;
    Faults faults;
    int32_t result;
  };
  const Case cases[] = {
      {"dense kernel in the factor once", {2, 1, 0, 0}, 0},
      {"bad pivot once", {4, 1, 0, 0}, 0},
      {"eigenvalue routine on the direction twice", {0, 0, MATHENV_ERR_EIG, 2}, 0},
      {"dense kernel in the factor always", {2, 1000, 0, 0}, INTPNTCO_NUMERICAL},
      {"eigenvalue routine on the direction always",
       {0, 0, MATHENV_ERR_EIG, 1000},
       INTPNTCO_NUMERICAL},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    SetupResult r = runsetup(sc, 0, false, false, 0, k.faults);
    EXPECT_EQ(r.result, k.result);
    if (k.result == 0) {
      EXPECT_EQ(r.solsta, 1);
      EXPECT_NEAR(r.x[0], 5.0, 1e-6);
    } else {
      EXPECT_NE(r.solsta, 1);
    }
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
  for (int32_t variant : {0, 1, 2, 3}) {
    const int32_t scaling = variant & 1;
    SetupResult r = runsetup(sc, scaling, variant >= 2);
    ASSERT_EQ(r.result, 0) << "variant " << variant;
    EXPECT_EQ(r.solsta, 1);
    EXPECT_NEAR(r.x[0], 0.5, 1e-6);
    EXPECT_NEAR(r.x[1], 0.5, 1e-6);
    EXPECT_NEAR(8.0 * r.y[0], 8.0 * 0.125, 1e-6);  // dual: 8 y = 1 at x0's active row
    // Every bound row carries 2 (primal step not larger) or 3.
    ASSERT_EQ(r.bndkind.size(), 2u);
    for (int32_t kind : r.bndkind) EXPECT_TRUE(kind == 2 || kind == 3) << kind;
    EXPECT_EQ(r.A, sc.A);
    EXPECT_EQ(r.b, sc.b);
    EXPECT_EQ(r.c, sc.c);
    EXPECT_EQ(r.bz, sc.bz);
  }
}

// Row magnitudes skip the singleton columns without cost among the first
// numloli + 2 numrali columns, the bound-row count of the linear variables:
// with one ranged variable that reaches the first cone member. Here that
// member's coefficient 1024 is the row's only large one, so the row keeps
// the factor 1 (it was divided by 2048 when only the first numloli +
// numrali columns were skipped).
TEST(ConicSetup, RowMagnitudeSkipsCostlessSingletonsUpToTheBoundRowCount)
{
  // min x0 + x2 s.t. x0 + 1024 x1 + x2 = 1, x0 in [0, 4], (x1, x2) in Q2.
  SetupCase sc;
  sc.numrali = 1;
  sc.nq = 1;
  sc.conestart = {1, 3};
  sc.m = 1;
  sc.n = 3;
  sc.A = {1.0, 1024.0, 1.0};
  sc.b = {1.0};
  sc.c = {1.0, 0.0, 1.0};
  sc.bz = {0.0, 4.0};
  SetupResult r = runsetup(sc, 1);
  ASSERT_EQ(r.scaledb.size(), 1u);
  EXPECT_EQ(r.scaledb[0], 1.0);
  EXPECT_EQ(r.A, sc.A);
  EXPECT_EQ(r.b, sc.b);
}

// The geometric balancing sets the row factors that the maximum pass
// takes: row i is divided by the power of two above max_j |a_ij| / c_j
// whatever the balancing's own factor of the row. Balanced without bound,
// x0's column (1 in row 0, 1e-12 in row 1) got a small factor and row 0,
// whose largest entry is 1, the factor 2048: the residual of row 0 as
// handed in is that factor times the scaled one. (A planted QP's conic
// form had row factors of 2^24 where their largest entries were 2^17, and
// ended unknown.) No row's factor (b_i over the b_i the first factorization
// saw) exceeds 16 times the power of two above its largest entry, the
// answer holds, and the data come back exactly.
TEST(ConicSetup, BalancingRaisesNoRowFactorFarBeyondItsLargestEntry)
{
  // min x0 + 2 x1 + x2 s.t. x0 + x1 + x2 = 3, 1e-12 x0 + x2 = 1 + 1e-12,
  // x >= 0: x = (2, 0, 1) to 1e-12.
  SetupCase sc;
  sc.numloli = 3;
  sc.conestart = {3};
  sc.m = 2;
  sc.n = 3;
  sc.A = {1.0, 1e-12, 1.0, 0.0, 1.0, 1.0};
  sc.b = {3.0, 1.0 + 1e-12};
  sc.c = {1.0, 2.0, 1.0};
  sc.bz = {0.0, 0.0, 0.0};
  SetupResult r = runsetup(sc, 1);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.solsta, 1);
  ASSERT_EQ(r.scaledb.size(), 2u);
  EXPECT_LE(sc.b[0] / r.scaledb[0], 32.0);
  EXPECT_LE(sc.b[1] / r.scaledb[1], 32.0);
  EXPECT_NEAR(r.x[0], 2.0, 1e-6);
  EXPECT_NEAR(r.x[1], 0.0, 1e-6);
  EXPECT_NEAR(r.x[2], 1.0, 1e-6);
  EXPECT_EQ(r.A, sc.A);
  EXPECT_EQ(r.b, sc.b);
}

// A certificate is judged on the problem as handed in, not only on the
// scaled one: the balancing gives x2's column (1 in a row whose other entry
// is 1e-12) a large factor, and the dual ray's residual there, small in the
// scaled problem, was 1.1 beside a b'y of 1. Scaled, the feasible problem
// below ended with a certificate of primal infeasibility.
TEST(ConicSetup, CertificateOfTheScaledProblemHoldsOnTheProblemAsHandedIn)
{
  // min x0 + x1 + x2 s.t. x0 + x1 = 2, 1e-12 x0 + x2 = 1 + 1e-12, x >= 0:
  // objective 3, x2 = 1 to 1e-12.
  SetupCase sc;
  sc.numloli = 3;
  sc.conestart = {3};
  sc.m = 2;
  sc.n = 3;
  sc.A = {1.0, 1e-12, 1.0, 0.0, 0.0, 1.0};
  sc.b = {2.0, 1.0 + 1e-12};
  sc.c = {1.0, 1.0, 1.0};
  sc.bz = {0.0, 0.0, 0.0};
  for (int32_t variant : {0, 1, 2, 3}) {
    SCOPED_TRACE(variant);
    SetupResult r = runsetup(sc, variant & 1, variant >= 2);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.prosta, 1);
    ASSERT_EQ(r.solsta, 1);
    EXPECT_NEAR(r.x[0] + r.x[1], 2.0, 1e-6);
    EXPECT_NEAR(r.x[2], 1.0, 1e-6);
    EXPECT_GE(std::fmin(r.x[0], r.x[1]), -1e-8);
    EXPECT_NEAR(r.y[0], 1.0, 1e-6);
    EXPECT_NEAR(r.y[1], 1.0, 1e-6);
    EXPECT_EQ(r.A, sc.A);
    EXPECT_EQ(r.b, sc.b);
  }
}

// The members of a cone of free variables are balanced like the bounded
// linear columns beside other cones as well. Here the free columns f1
// (1e6 in row 0) and f2 (1e-6 in row 1) keep an entry spread of 1e12 when
// they carry no factors, and the balancing of x0 alone gains too little to
// be kept; balanced, the first factorization sees a spread below 1e6.
// Unbalanced, the conic forms of planted QPs (free variables beside the
// epigraph cones) ended unknown twice as often.
TEST(ConicSetup, FreeVariablesBesideOtherConesAreBalanced)
{
  // min x0 + u s.t. 1e6 f1 + 1e-6 x0 + u = 1e6, 1e-6 f2 + x0 + v = 1e-6,
  // x0 >= 0, (t, f1, f2) in Q3 (t free of entries and cost), (u, v) in Q2:
  // x0 = u = v = 0, f1 = f2 = 1 (f2 known only through its row).
  SetupCase sc;
  sc.numloli = 1;
  sc.nq = 2;
  sc.conestart = {1, 4, 6};
  sc.m = 2;
  sc.n = 6;
  sc.A = {1e-6, 1.0, 0.0, 0.0, 1e6, 0.0, 0.0, 1e-6, 1.0, 0.0, 0.0, 1.0};
  sc.b = {1e6, 1e-6};
  sc.c = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  sc.bz = {0.0};
  SetupResult r = runsetup(sc, 1);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.solsta, 1);
  EXPECT_LE(r.spread, 1e6);
  EXPECT_NEAR(r.x[2], 1.0, 1e-6);
  EXPECT_NEAR(r.x[0] + r.x[4], 0.0, 1e-6);
  EXPECT_NEAR(1e-6 * r.x[3] + r.x[0] + r.x[5], 1e-6, 1e-9);
  EXPECT_EQ(r.A, sc.A);
  EXPECT_EQ(r.b, sc.b);
  EXPECT_EQ(r.c, sc.c);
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

namespace {

// A semidefinite block with large diagonal data: min <[[2,1],[1,2]], X> s.t.
// 16 trace X = 16. The block's coordinates and the row are scaled by powers
// of two; the solution comes back in the caller's scale and both stores are
// restored exactly.
void scaledsdp(bool production) {
  SCOPED_TRACE(production ? "factorization object" : "dense back end");
  Layout l;
  ConicEnv ce(l);
  sysenvt *sys = ce.env.get();
  bufenv *buf2 = bufenv_create(sys, 64, 0);
  mosmt *bara = mosm_create(sys, ce.menv, 1, 1, 1, 2);
  mosm_addrows(bara, 1);
  mosm_beginblock(bara, 2);
  const int32_t ar[2] = {0, 1}, ac[2] = {0, 1};
  const double av[2] = {16.0, 16.0};
  mosm_addmat(bara, 0, 2, ar, ac, av);
  mosm_endblock(bara);
  mosmt *barc = mosm_create(sys, ce.menv, 1, 1, 1, 3);
  mosm_addrows(barc, 1);
  mosm_beginblock(barc, 2);
  const int32_t cr[3] = {0, 1, 1}, cc[3] = {0, 0, 1};
  const double cv[3] = {2.0, 1.0, 2.0};
  mosm_addmat(barc, 0, 3, cr, cc, cv);
  mosm_endblock(barc);
  const Vec abefore(bara->val, bara->val + bara->nz), cbefore(barc->val, barc->val + barc->nz);
  spmatt *A = makespmat(sys, ce.menv, 1, 0, Vec());
  const int32_t conecounts[7] = {0, 0, 0, 0, 0, 0, 0}, simple[3] = {0, 0, 0};
  const int32_t conestart[1] = {0}, zero[2] = {0, 0}, bardim[1] = {2};
  Vec b = {16.0}, c(1), bz(1), x(1), barx(3), xz(1), y(1), yz(1), yfx(1), s(1), bars(3), sz(1);
  int32_t prosta = -1, solsta = -1, kinds[2];
  const int32_t dummy = 0;
  DenseBackend dense;
  intpnt_run(production ? nullptr : densebackend(), &dense, sys, ce.cotton, ce.buf, buf2, ce.menv, "sdp", &ce.sett, 1,
             0, 0, 1, 0, 0, 0, 0, 0, 0, 0, conecounts, simple, conestart, zero, zero, zero, zero,
             zero, zero, nullptr, zero, zero, nullptr, &dummy, bardim, c.data(), barc, 0.0, A,
             nullptr, bara, b.data(), bz.data(), nullptr, &prosta, &solsta, kinds, kinds, x.data(),
             barx.data(), xz.data(), y.data(), yz.data(), yfx.data(), s.data(), bars.data(),
             sz.data(), &ce.info, nullptr, nullptr);
  ASSERT_EQ(ce.info.result, 0);
  EXPECT_EQ(solsta, 1);
  EXPECT_NEAR(barx[0], 0.5, 1e-6);
  EXPECT_NEAR(barx[1], -0.5, 1e-6);
  EXPECT_NEAR(barx[2], 0.5, 1e-6);
  EXPECT_NEAR(16.0 * y[0], 1.0, 1e-6);  // the smallest eigenvalue of C
  EXPECT_EQ(Vec(bara->val, bara->val + bara->nz), abefore);
  EXPECT_EQ(Vec(barc->val, barc->val + barc->nz), cbefore);
  mosm_free(&bara);
  mosm_free(&barc);
  spmat_destroy(&A);
  bufenv_destroy(&buf2);
}

TEST(ConicSetup, ScaledSemidefiniteBlockRestoresStores) {
  scaledsdp(false);
  scaledsdp(true);
}

}  // namespace

namespace {

// The linear-conic optimizer as the back end: the same problems, the same
// answers, the data untouched; cones with bounded and fixed members through
// both back ends (and the homogeneous method on the factorization object).
TEST(ConicSetup, LinearConicBackEndAndConeMembers) {
  SetupCase q;
  q.nq = 1;
  q.conestart = {0, 3};
  q.m = 2;
  q.n = 3;
  q.A = {0, 0, 1, 0, 0, 1};
  q.b = {3, 4};
  q.c = {1, 0, 0};
  SetupResult r = runsetup(q, 0, false, true);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.solsta, 1);
  EXPECT_NEAR(r.x[0], 5.0, 1e-5);
  SetupCase l;
  l.numloli = 2;
  l.conestart = {2};
  l.m = 1;
  l.n = 2;
  l.A = {8.0, 8.0};
  l.b = {8.0};
  l.c = {1.0, 2.0};
  l.bz = {0.0, -0.5};
  SetupResult t = runsetup(l, 0, false, true);
  ASSERT_EQ(t.result, 0);
  EXPECT_EQ(t.solsta, 1);
  EXPECT_NEAR(t.x[0], 0.5, 1e-5);
  EXPECT_NEAR(t.x[1], 0.5, 1e-5);
  EXPECT_EQ(t.A, l.A);
  EXPECT_EQ(t.bz, l.bz);
  // A rotated cone: min t s.t. 2 t u >= x^2, u = 1, x = 2.
  SetupCase rq = q;
  rq.nq = 0;
  rq.nr = 1;
  rq.b = {1, 2};
  SetupResult v = runsetup(rq, 0, false, true);
  ASSERT_EQ(v.result, 0);
  EXPECT_EQ(v.solsta, 1);
  EXPECT_NEAR(v.x[0], 2.0, 1e-5);
  // An exponential cone is refused with 12 and no statuses.
  SetupCase ex = q;
  ex.nq = 0;
  ex.ne = 1;
  SetupResult w = runsetup(ex, 0, false, true);
  EXPECT_EQ(w.result, 12);
  EXPECT_EQ(w.prosta, 0);
  EXPECT_EQ(w.solsta, 0);
  // Bounded members: min t s.t. (t, a, b) in Q3, a >= 3, 1 <= b <= 2:
  // t = sqrt(10) (no constraint rows).
  SetupCase bq;
  bq.nq = 1;
  bq.conestart = {0, 3};
  bq.m = 0;
  bq.n = 3;
  bq.c = {1, 0, 0};
  bq.cnt1 = {0, 1};
  bq.cnt3 = {0, 1};
  bq.firstslack = {0};
  bq.bz = {-3.0, -1.0, 2.0};
  bq.numloco = 1;
  bq.numraco = 1;
  bq.simple = false;
  for (int32_t variant : {0, 1, 2}) {
    SetupResult bb = runsetup(bq, 0, variant == 1, variant == 2);
    ASSERT_EQ(bb.result, 0) << variant;
    EXPECT_EQ(bb.solsta, 1);
    EXPECT_NEAR(bb.x[0], std::sqrt(10.0), 1e-5);
  }
  // An upper-bounded member: min t s.t. (t, a, b) in Q3, a <= -3, b = 4 by
  // a row: t = 5 at a = -3.
  SetupCase uq;
  uq.nq = 1;
  uq.conestart = {0, 3};
  uq.m = 1;
  uq.n = 3;
  uq.A = {0, 0, 1};
  uq.b = {4};
  uq.c = {1, 0, 0};
  uq.cnt2 = {0, 1};
  uq.firstslack = {0};
  uq.bz = {-3.0};
  uq.numupco = 1;
  uq.simple = false;
  for (int32_t variant : {0, 1, 2}) {
    SetupResult ub = runsetup(uq, 0, variant == 1, variant == 2);
    ASSERT_EQ(ub.result, 0) << variant;
    EXPECT_EQ(ub.solsta, 1);
    EXPECT_NEAR(ub.x[0], 5.0, 1e-5) << variant;
    EXPECT_NEAR(ub.x[1], -3.0, 1e-5) << variant;
  }
  // A fixed last member: x2 = 4, x1 = 3 by a row: x0 = 5.
  SetupCase fq;
  fq.nq = 1;
  fq.conestart = {0, 3};
  fq.m = 1;
  fq.n = 3;
  fq.A = {0, 1, 0};
  fq.b = {3};
  fq.c = {1, 0, 0};
  fq.cnt4 = {0, 1};
  fq.bfx = {4.0};
  fq.fixedlist = {2};
  fq.simple = false;
  for (int32_t variant : {0, 1, 2}) {
    SetupResult ff = runsetup(fq, 0, variant == 1, variant == 2);
    ASSERT_EQ(ff.result, 0) << variant;
    EXPECT_EQ(ff.solsta, 1);
    EXPECT_NEAR(ff.x[0], 5.0, 1e-5);
  }
  // A rotated cone with a fixed first root (the column-pair case): min x1
  // s.t. 2 x0 x1 >= x2^2, x0 = 1 fixed, x2 = 2 by a row: x1 = 2.
  SetupCase fr;
  fr.nr = 1;
  fr.conestart = {0, 3};
  fr.m = 1;
  fr.n = 3;
  fr.A = {0, 0, 1};
  fr.b = {2};
  fr.c = {0, 1, 0};
  fr.cnt4 = {1, 0};
  fr.bfx = {1.0};
  fr.fixedlist = {0};
  fr.simple = false;
  for (int32_t variant : {0, 1, 2}) {
    SetupResult rr = runsetup(fr, 0, variant == 1, variant == 2);
    ASSERT_EQ(rr.result, 0) << variant;
    EXPECT_EQ(rr.solsta, 1);
    EXPECT_NEAR(rr.x[1], 2.0, 1e-5);
  }
}

// A column in every row is a dense column of the factorization; through the
// dense-column kernel and through the block-Schur record the run ends at the
// same optimum: min Σ x_i + (m/2)·t s.t. x_i + t = b_i, x, t >= 0, whose
// answer is t = min b = 1, x_i = b_i − 1.
TEST(ConicSetup, DenseColumnThroughEitherRoute)
{
  const int32_t m = 300;
  SetupCase q;
  q.m = m;
  q.n = m + 1;
  q.numloli = m + 1;
  q.conestart = {m + 1};
  q.A.assign(static_cast<size_t>(m) * (m + 1), 0.0);
  for (int32_t i = 0; i < m; ++i) {
    q.A[i + static_cast<size_t>(i) * m] = 1.0;
    q.A[i + static_cast<size_t>(m) * m] = 1.0;
    q.b.push_back(1.0 + 0.01 * ((i * 37) % m));
    q.c.push_back(1.0);
  }
  q.c.push_back(0.5 * m);
  q.bz.assign(m + 1, 0.0);
  for (int32_t record : {0, 1}) {
    SCOPED_TRACE(record);
    SetupResult r = runsetup(q, 0, true, false, record);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.solsta, 1);
    EXPECT_NEAR(r.x[m], 1.0, 1e-6);
    for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(r.x[i] + r.x[m], q.b[i], 1e-6);
  }
}

}  // namespace

namespace {

// Out of memory at every allocation of a run: the set-up answers 1 (or
// finishes when the allocations suffice) and releases everything.
TEST(ConicSetup, OutOfMemoryAtEveryAllocation) {
  int32_t finished = 0, outofspace = 0;
  for (int64_t limit = 0; limit < 2000 && finished == 0; ++limit) {
    sysenvt *sys = sysenv_create(1, 1, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!sys) continue;
    bufenv *buf = bufenv_create(sys, 64, 0), *buf2 = bufenv_create(sys, 64, 0);
    mathenvt *menv = buf ? mathenv_create(sys, buf) : nullptr;
    cottont *cotton = menv ? cotton_create(sys, 1) : nullptr;
    const Vec dense = {0, 0, 1e6, 0, 0, 1e6};
    spmatt *A = cotton && buf2 ? makespmat(sys, menv, 2, 3, dense) : nullptr;
    if (A && A->index && A->value) {
      intpntsettingst sett;
      optdat_setdefaults(&sett);
      optinfot info;
      const int32_t conecounts[7] = {0, 1, 0, 0, 0, 0, 0}, simple[3] = {0, 1, 0};
      const int32_t conestart[2] = {0, 3}, zeros[4] = {0, 0, 0, 0}, first[2] = {0, 0};
      Vec b = {3e6, 4e6}, c = {1, 0, 0}, bz(1), bfx(1), x(3), y(2), s(3), none(1);
      int32_t prosta, solsta, kinds[2];
      const int32_t dummy = 0;
      DenseBackend backend;
      intpnt_run(densebackend(), &backend, sys, cotton, buf, buf2, menv, "oom", &sett, 2, 1, 3,
                 0, 0, 0, 0, 0, 0, 0, 0, conecounts, simple, conestart, zeros, zeros, zeros,
                 zeros, first, zeros, nullptr, zeros, zeros, none.data(), &dummy, nullptr,
                 c.data(), nullptr, 0.0, A, nullptr, nullptr, b.data(), bz.data(), bfx.data(),
                 &prosta, &solsta, kinds, kinds, x.data(), none.data(), none.data(), y.data(),
                 none.data(), none.data(), s.data(), none.data(), none.data(), &info, nullptr,
                 nullptr);
      EXPECT_TRUE(info.result == 0 || info.result == 1) << info.result << " at " << limit;
      if (info.result == 1) ++outofspace;
      if (info.result == 0) {
        ++finished;
        EXPECT_EQ(solsta, 1);
        EXPECT_NEAR(x[0], 5.0, 1e-6);
        EXPECT_EQ(b[0], 3e6);  // the data restored
      }
    }
    spmat_destroy(&A);
    cotton_destroy(&cotton);
    mathenv_free(&menv);
    bufenv_destroy(&buf2);
    bufenv_destroy(&buf);
    EXPECT_EQ(0, sysenv_destroy(&sys)) << "memory left allocated at limit " << limit;
  }
  EXPECT_EQ(finished, 1);
  EXPECT_GT(outofspace, 0);
}

}  // namespace
