// Shared set-up of the conic interior-point tests: environments and a state
// record over a described layout (linear variables, cones by family and
// size, semidefinite blocks), with dense references for the checks.
#ifndef ZOLMA_TESTS_INTPNTLCO_CONIC_FIXTURE_H
#define ZOLMA_TESTS_INTPNTLCO_CONIC_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "cpub/test_env.h"
#include "intpntlco/intpntco.h"
#include "math/mathenv.h"
#include "math/mosm.h"
#include "cpub/spmat.h"

using Vec = std::vector<double>;

// A layout: counts of the linear and bound classes, cone sizes per family,
// block orders.
struct Layout {
  // Variables are laid out linear first, then the cones, so numbnd1 + numbnd2 is the index of the
  // first cone's first variable. In the slack offset numbnd2 counts twice.
  int32_t numbnd1 = 0, numbnd2 = 0;
  std::vector<int32_t> quad, rot;
  // Exponential and power cones have order 3, so a count or a list of exponents describes them,
  // while quad and rot carry one order per cone.
  int32_t numexp = 0;
  std::vector<double> pow;  // exponents
  std::vector<int32_t> sdp;
  int32_t m = 0;
};

// A system environment that keeps memory statistics, so that the fixture
// can check that everything a test made was released.
inline TestEnv make_conic_env() {
  sysenvt *env = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (env) sysenv_setprintfunc(env, 0, nullptr, test_env_print);
  return TestEnv(env);
}

// Owns the environments and the arrays that st points into. The constructor takes raw pointers to
// its own vectors and to sett and info, so none of those vectors may be resized afterwards and st
// must not be used once this object is gone.
struct ConicEnv {
  TestEnv env = make_conic_env();
  bufenv *buf = nullptr;
  mathenvt *menv = nullptr;
  cottont *cotton = nullptr;
  intpntsettingst sett{};
  optinfot info{};
  intpntcot st{};
  intpntco_iter sc{};
  std::vector<int32_t> conestart, cnt1, cnt2, cnt3, cnt4, firstslack, sdpdim;
  std::vector<int64_t> vecofs, packofs, fullofs;
  std::vector<double> powalpha;
  Vec work;

  // Builds the record in dependency order: the buffer environment needs the system one, and the
  // math environment needs both. With numbnd1 = 2, numbnd2 = 1, quad = {3} and numexp = 1,
  // conestart becomes 3, 6, 9, numvar 9 and the slack offset 4.
  explicit ConicEnv(const Layout &l, int32_t threads = 1) {
    sysenvt *sys = env.get();
    buf = bufenv_create(sys, 64, 0);
    menv = mathenv_create(sys, buf);
    cotton = cotton_create(sys, threads);
    optdat_setdefaults(&sett);
    st.env = sys;
    st.cotton = cotton;
    st.mathenv = menv;
    st.numthreads = threads;
    st.sett = &sett;
    st.info = &info;
    st.numbnd1 = l.numbnd1;
    st.numbnd2 = l.numbnd2;
    st.numquad = static_cast<int32_t>(l.quad.size());
    st.numrot = static_cast<int32_t>(l.rot.size());
    st.numexp = l.numexp;
    st.numpow = static_cast<int32_t>(l.pow.size());
    st.densequad = st.numquad;
    st.denserot = st.numrot;
    st.numcone = st.numquad + st.numrot + st.numexp + st.numpow;
    st.numcon = l.m;
    int32_t pos = l.numbnd1 + l.numbnd2;
    // One entry more than there are cones: cone k covers conestart[k] up to conestart[k + 1]. The
    // push order quad, rot, exponential, power fixes the cone numbering that powalpha relies on
    // below.
    conestart.push_back(pos);
    for (int32_t d : l.quad) conestart.push_back(pos += d);
    for (int32_t d : l.rot) conestart.push_back(pos += d);
    for (int32_t i = 0; i < l.numexp; ++i) conestart.push_back(pos += 3);
    for (size_t i = 0; i < l.pow.size(); ++i) conestart.push_back(pos += 3);
    st.numvar = pos;
    // Indexed by cone number over all families; entries of cones that are not power cones stay 0.
    powalpha.assign(st.numcone, 0.0);
    for (size_t i = 0; i < l.pow.size(); ++i)
      powalpha[st.numquad + st.numrot + st.numexp + i] = l.pow[i];
    cnt1.assign(2 * st.numcone + 2, 0);
    cnt2 = cnt3 = cnt4 = cnt1;
    // Every cone gets the same offset, just past the linear variables' slacks, so the cones'
    // ranges of slacks are all empty.
    firstslack.assign(st.numcone + 1, l.numbnd1 + 2 * l.numbnd2);
    // The pointers are taken only now that the vectors have their final size, since a later
    // push_back could move the storage.
    st.conestart = conestart.data();
    st.conecnt1 = cnt1.data();
    st.conecnt2 = cnt2.data();
    st.conecnt3 = cnt3.data();
    st.conecnt4 = cnt4.data();
    st.conefirstslack = firstslack.data();
    st.powalpha = powalpha.data();
    // Copied, so that st.sdpdim stays valid after the caller's Layout is gone.
    sdpdim = l.sdp;
    st.numsdp = static_cast<int32_t>(l.sdp.size());
    // Running offsets per block for three storage forms: a vector of length d, a packed triangle
    // and a full square. Orders {2, 3} give vecofs 0, 2, 5, packofs 0, 3, 9 and fullofs 0, 4, 13,
    // hence sdplen 9.
    vecofs.push_back(0);
    packofs.push_back(0);
    fullofs.push_back(0);
    for (int32_t d : l.sdp) {
      vecofs.push_back(vecofs.back() + d);
      packofs.push_back(packofs.back() + d * (d + 1) / 2);
      fullofs.push_back(fullofs.back() + static_cast<int64_t>(d) * d);
      st.sdpmaxdim = std::max(st.sdpmaxdim, d);
    }
    st.sdplen = packofs.back();
    st.sdpdim = sdpdim.data();
    st.sdpvecofs = vecofs.data();
    st.sdppackofs = packofs.data();
    st.sdpfullofs = fullofs.data();
    work.assign(1 << 16, 0.0);
  }
  // Tears down in reverse order of creation. The system environment is released from its holder
  // first, so that it is destroyed here and its return value can be tested; it must go last, as
  // the others were created from it.
  ~ConicEnv() {
    cotton_destroy(&cotton);
    mathenv_free(&menv);
    bufenv_destroy(&buf);
    sysenvt *sys = env.release();
    EXPECT_EQ(0, sysenv_destroy(&sys)) << "memory left allocated";
  }
  // Each call describes the whole buffer from position 0, so two records in use at once share the
  // same memory.
  intpntco_work w() { return intpntco_work{0, static_cast<int64_t>(work.size()), work.data()}; }
  int32_t nl() const { return intpntco_nlin(&st); }
};

// Dense references.
using Mat = std::vector<double>;  // column-major n x n

// Computes op(A) op(B), where ta and tb select the transpose by swapping the index order. The
// result is a fresh matrix, so A and B may be the same object.
inline Mat matmul(const Mat &A, const Mat &B, int32_t n, bool ta = false, bool tb = false) {
  Mat C(static_cast<size_t>(n) * n, 0.0);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (int32_t k = 0; k < n; ++k)
        s += (ta ? A[k + i * n] : A[i + k * n]) * (tb ? B[j + k * n] : B[k + j * n]);
      C[i + j * n] = s;
    }
  return C;
}

// Draws one triangle and mirrors it, so the result is exactly symmetric, but it need not be
// positive definite.
inline Mat randsym(std::mt19937 &g, int32_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Mat A(static_cast<size_t>(n) * n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < n; ++i) A[i + j * n] = A[j + i * n] = u(g);
  return A;
}

inline Vec packed(const Mat &A, int32_t n) {
  Vec p(static_cast<size_t>(n) * (n + 1) / 2);
  intpntco_pack(n, A.data(), p.data());
  return p;
}

inline Mat unpacked(const double *p, int32_t n) {
  Mat A(static_cast<size_t>(n) * n);
  intpntco_unpack(n, p, A.data());
  return A;
}

// A normalized NT vector of a quadratic cone of order n (w'Jw = 1, w0 > 0).
inline Vec hyperpoint(std::mt19937 &g, int32_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec w(n, 0.0);
  double r = 0.0;
  for (int32_t i = 1; i < n; ++i) {
    w[i] = u(g);
    r += w[i] * w[i];
  }
  // Solves w0^2 - r = 1 for the positive root: a tail of (0.6, 0.8) has r = 1 and gives w0 =
  // sqrt(2). The order n must be at least 1.
  w[0] = std::sqrt(1.0 + r);
  return w;
}

// Random problem data: the costs c, the right-hand side b and the bound
// values bz, drawn from u(-1, 1) and hung on the state.
inline void randomproblemdata(intpntcot &st, std::mt19937 &g, Vec &c, Vec &b, Vec &bz)
{
  // Sizes come from st, so its layout must be set first. The vectors stay the caller's and must
  // outlive their use through st without being resized.
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  c.resize(st.numvar);
  b.resize(st.numcon);
  bz.resize(intpntco_nbnd(&st));
  for (auto &a : c) a = u(g);
  for (auto &a : b) a = u(g);
  for (auto &a : bz) a = u(g);
  st.objc = c.data();
  st.rhsb = b.data();
  st.bndval = bz.data();
}

// The iteration record's column-solution slots x, X, z, f and y, sized and
// hung on it.
inline void attachcolsol(intpntco_iter &sc, Vec (&colsol)[5], int32_t n, int32_t nX, int32_t nb,
                         int32_t nf, int32_t m)
{
  colsol[0].resize(n);
  colsol[1].resize(nX);
  colsol[2].resize(nb);
  colsol[3].resize(nf);
  colsol[4].resize(m);
  sc.colsolx = colsol[0].data();
  sc.colsolX = colsol[1].data();
  sc.colsolz = colsol[2].data();
  sc.colsolf = colsol[3].data();
  sc.colsoly = colsol[4].data();
}

// A matrix by columns from a dense m x n column-major array (zeros dropped).
inline spmatt *makespmat(sysenvt *sys, mathenvt *menv, int32_t m, int32_t n, const Vec &dense) {
  spmatt *A = spmat_create(sys, menv, std::max(n, 1), std::max(m, 1));
  if (!A) return nullptr;
  spmat_setvlen(A, m);
  spmat_setnvec(A, n);
  // ends[j] is the entry count through column j, so column j starts at ends[j - 1], or at 0 for
  // the first. The 2 x 2 array (1, 0, 2, 3) gives idx 0, 0, 1, val 1, 2, 3 and ends 1, 3.
  std::vector<int64_t> ends;
  std::vector<int32_t> idx;
  std::vector<double> val;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < m; ++i)
      if (dense[i + static_cast<size_t>(j) * m] != 0.0) {
        idx.push_back(i);
        val.push_back(dense[i + static_cast<size_t>(j) * m]);
      }
    ends.push_back(static_cast<int64_t>(idx.size()));
  }
  // At least one entry is requested even for an all-zero matrix. On failure the half-built matrix
  // is destroyed here, so the caller gets either a loaded matrix or null.
  if (!spmat_alloc(A, std::max<int64_t>(1, static_cast<int64_t>(idx.size())), 1)) {
    spmat_destroy(&A);
    return nullptr;
  }
  if (n > 0) spmat_load(A, ends.data(), idx.data(), val.data());
  return A;
}

// A dense normal-equation back end: the factor step forms
// N = A S00 S01 A' + Abar(R R' Abar'(y) R R') column by column from the
// scaling callbacks and factors N + r I by Cholesky; the solve follows the
// reduced system y = N^-1 (yin + A S00 xin + Abar(R Xin R')),
// x = S01 A'y - xin, X = R'(Abar'y)R - Xin.
struct DenseBackend {
  // Holds N first and is then overwritten by its Cholesky factor. Only the lower triangle is
  // meaningful after factor; the upper one keeps old entries of N.
  Mat L;
  int32_t m = 0;
  // Returns 0, or 4 when a pivot is not positive. Column i of N is found by applying the whole
  // operator to the unit vector e_i.
  static int32_t factor(intpntcot *st, intpntco_iter *sc, void *data)
  {
    DenseBackend *b = static_cast<DenseBackend *>(data);
    const int32_t m = st->numcon, n = st->numvar;
    b->m = m;
    b->L.assign(static_cast<size_t>(m) * m, 0.0);
    intpntco_cbcontext ctx{st, sc, sc->scale};
    Vec x(n), e(m), col(m), X(st->sdplen + 1);
    std::vector<double> work(1 << 16);
    for (int32_t i = 0; i < m; ++i) {
      std::fill(e.begin(), e.end(), 0.0);
      e[i] = 1.0;
      intpntco_mulAt(st, 0.0, x.data(), 1.0, e.data());
      double *v = x.data();
      intpntco_mulscaling_cb(&ctx, 0, 1, 1, &v);
      intpntco_mulscaling_cb(&ctx, 0, 0, 1, &v);
      intpntco_mulA(st, 0.0, col.data(), 1.0, x.data());
      if (st->sdplen > 0 && st->sdpcon) {
        mosm_multy(st->sdpcon, 0.0, X.data(), 1.0, e.data());
        double *pX = X.data();
        intpntco_sdpprod_cb(&ctx, 1, 1, &pX, 0, static_cast<int64_t>(work.size()), work.data());
        intpntco_sdpprod_cb(&ctx, 0, 1, &pX, 0, static_cast<int64_t>(work.size()), work.data());
        // Adds to col, so it has to follow the intpntco_mulA call, which overwrites col.
        mosm_mulx(st->sdpcon, 1.0, col.data(), 1.0, X.data());
      }
      for (int32_t r = 0; r < m; ++r) b->L[r + static_cast<size_t>(i) * m] = col[r];
      b->L[i + static_cast<size_t>(i) * m] += st->regabs;
    }
    // In-place Cholesky, column by column, using the finished columns to the left. For N = (4, 2;
    // 2, 5) it gives L = (2, 0; 1, 2).
    for (int32_t j = 0; j < m; ++j) {
      double d = b->L[j + j * m];
      for (int32_t k = 0; k < j; ++k) d -= b->L[j + k * m] * b->L[j + k * m];
      // Written as a negation so that a NaN pivot is rejected too.
      if (!(d > 0.0)) return 4;
      d = std::sqrt(d);
      b->L[j + j * m] = d;
      for (int32_t i = j + 1; i < m; ++i) {
        double s = b->L[i + j * m];
        for (int32_t k = 0; k < j; ++k) s -= b->L[i + k * m] * b->L[j + k * m];
        b->L[i + j * m] = s / d;
      }
    }
    return 0;
  }
  // Needs a successful factor with the same data. xout and yout serve as work space on the way,
  // and xin and Xin are read again at the end, so they must not overlap xout and Xout.
  static int32_t solve(intpntcot *st, intpntco_cbcontext *ctx, const double *xin,
                       const double *Xin, const double *yin, double *xout, double *Xout,
                       double *yout, intpntco_work *w, void *data) {
    DenseBackend *b = static_cast<DenseBackend *>(data);
    const int32_t m = st->numcon, n = st->numvar;
    for (int32_t i = 0; i < m; ++i) yout[i] = yin[i];
    for (int32_t i = 0; i < n; ++i) xout[i] = xin[i];
    intpntco_mulscaling_cb(ctx, 0, 0, 1, &xout);
    // A copy, because the scaling works in place and Xin is still needed for the final
    // subtraction.
    Vec X(st->sdplen + 1);
    if (st->sdplen > 0) {
      std::copy(Xin, Xin + st->sdplen, X.begin());
      double *pX = X.data();
      intpntco_sdpprod_cb(ctx, 0, 1, &pX, w->pos, w->size, w->buf);
      if (st->sdpcon) mosm_mulx(st->sdpcon, 1.0, yout, 1.0, X.data());
    }
    intpntco_mulA(st, 1.0, yout, 1.0, xout);
    // Forward substitution with L; yout now holds the complete right-hand side of the reduced
    // system.
    for (int32_t j = 0; j < m; ++j) {
      double s = yout[j];
      for (int32_t k = 0; k < j; ++k) s -= b->L[j + k * m] * yout[k];
      yout[j] = s / b->L[j + j * m];
    }
    // Back substitution with L', reading column j of L below the diagonal as row j of L'.
    for (int32_t j = m - 1; j >= 0; --j) {
      double s = yout[j];
      for (int32_t k = j + 1; k < m; ++k) s -= b->L[k + j * m] * yout[k];
      yout[j] = s / b->L[j + j * m];
    }
    // The scaled xin in xout is already folded into yout, so xout can be overwritten with A'y.
    intpntco_mulAt(st, 0.0, xout, 1.0, yout);
    intpntco_mulscaling_cb(ctx, 0, 1, 1, &xout);
    for (int32_t i = 0; i < n; ++i) xout[i] -= xin[i];
    if (st->sdplen > 0) {
      if (st->sdpcon) mosm_multy(st->sdpcon, 0.0, Xout, 1.0, yout);
      intpntco_sdpprod_cb(ctx, 1, 1, &Xout, w->pos, w->size, w->buf);
      for (int64_t i = 0; i < st->sdplen; ++i) Xout[i] -= Xin[i];
    }
    return 0;
  }
};

// One shared table of the two functions; the factor itself lives in the DenseBackend passed as
// data, so several states can use the table with an object each.
inline const intpntco_backend *densebackend() {
  static const intpntco_backend b{DenseBackend::factor, DenseBackend::solve};
  return &b;
}

#endif
