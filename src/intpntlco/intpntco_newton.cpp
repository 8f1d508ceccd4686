// The scaled homogeneous Newton system of the conic interior point: the
// scaling products handed to the normal-equation solve, the operator of the
// system (its residual), the reduced solve that eliminates the bound rows,
// fixed entries and complementarity and calls the back end's solve, the
// refined solve with the tau column and iterative refinement, the residual
// right-hand side and the search-direction assembly.
//
// Scaled coordinates: a cone direction dx stands for the unscaled x^ = W^-1 dx
// (quadratic and rotated cones), M dx (exponential and power cones, M the
// mat3dir table), R dX R' (semidefinite blocks, R the block's NT factor);
// linear entries are unscaled. The dual parts are ds = W^-1 s^, M' s^ and
// R' S^ R. Failures of the solve are recorded in the state's status word.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cpub/sysenv.h"
#include "homo/ipfac.h"
#include "intpntlco/intpntco.h"
#include "math/mathenv.h"
#include "math/mosm.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kInvSqrt2 = 0.7071067811865475;

inline void rotate(double *v) {
  const double a = v[0], b = v[1];
  v[0] = (a + b) * kInvSqrt2;
  v[1] = (a - b) * kInvSqrt2;
}

inline double dot(int64_t n, const double *a, const double *b) {
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

inline double maxabs(int64_t n, const double *a) {
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s = std::fmax(s, std::fabs(a[i]));
  return s;
}

inline double sumsq(int64_t n, const double *a) { return dot(n, a, a); }

// x += a*u over n entries.
inline void axpy(int64_t n, double a, const double *u, double *x) {
  for (int64_t i = 0; i < n; ++i) x[i] += a * u[i];
}

}  // namespace

// ---------------------------------------------------------------------------
// Scaling products.

void intpntco_mullowrank(const int32_t *conestart, const intpntco_iter *sc, double *x, int32_t k,
                         int32_t forward, int32_t order)
{
  const int32_t nl = conestart[0];
  const int32_t s = conestart[k], n = conestart[k + 1] - s;
  double *v = x + s;
  const double *d = sc->scale + s;
  const double *u = sc->lru + (s - nl);
  const double *w = sc->lrv + (s - nl);
  auto term = [&](double c, const double *z, double sign) {
    if (c == 0.0) return;  // a NaN coefficient counts as non-zero
    axpy(n, sign * c * dot(n, z, v), z, v);
  };
  auto mul = [&]() {
    for (int32_t i = 0; i < n; ++i) v[i] *= d[i];
  };
  auto div = [&]() {
    for (int32_t i = 0; i < n; ++i) v[i] /= d[i];
  };
  if (forward) {
    const double a = sc->lrcoef[2 * k], b = sc->lrcoef[2 * k + 1];
    if (order) {
      mul();
      term(a, u, -1.0);
      term(b, w, -1.0);
    } else {
      term(b, w, -1.0);
      term(a, u, -1.0);
      mul();
    }
  } else {
    const double a = sc->lrcoefinv[2 * k], b = sc->lrcoefinv[2 * k + 1];
    if (order) {
      term(b, w, 1.0);
      term(a, u, 1.0);
      div();
    } else {
      div();
      term(a, u, 1.0);
      term(b, w, 1.0);
    }
  }
}

void intpntco_mulscaling(const intpntcot *st, const intpntco_iter *sc, const double *scale,
                         double *x, int32_t mode, int32_t order)
{
  const int32_t nl = intpntco_nlin(st);
  for (int32_t i = 0; i < nl; ++i) x[i] = mode ? x[i] * scale[i] : x[i] / scale[i];
  if (st->numcone > 0) {
    const int32_t q = st->numquad, r = st->numrot;
    for (int32_t k = 0; k < q + r; ++k) {
      const int32_t s = st->conestart[k], n = st->conestart[k + 1] - s;
      const bool rot = k >= q;
      const bool dense = rot ? k < q + st->denserot : k < st->densequad;
      if (dense) {
        if (rot) rotate(x + s);
        intpntco_qscale(sc->eta[k], sc->wpoint + (s - nl), x + s, n, mode);
        if (rot) rotate(x + s);
      } else {
        intpntco_mullowrank(st->conestart, sc, x, k, mode, order);
      }
    }
  }
  if (st->numexp + st->numpow > 0)
    intpntco_mul3x3(st, mode ? sc->mat3fwd : sc->mat3inv, x + nl, order);
}

void intpntco_mulfactor(const intpntcot *st, const intpntco_iter *sc, double *x, int32_t mode)
{
  const int32_t nl = intpntco_nlin(st);
  for (int32_t i = 0; i < nl; ++i) x[i] *= sc->scale[i];
  if (st->numcone <= 0) return;
  const int32_t q = st->numquad, r = st->numrot;
  for (int32_t k = 0; k < q + r; ++k) {
    const bool rot = k >= q;
    const bool dense = rot ? k < q + st->denserot : k < st->densequad;
    if (dense) continue;
    const int32_t s = st->conestart[k], n = st->conestart[k + 1] - s;
    auto wfwd = [&]() {
      if (rot) rotate(x + s);
      intpntco_qscale(sc->eta[k], sc->wpoint + (s - nl), x + s, n, 0);
      if (rot) rotate(x + s);
    };
    if (mode) {
      wfwd();
      intpntco_mullowrank(st->conestart, sc, x, k, 1, 1);
    } else {
      intpntco_mullowrank(st->conestart, sc, x, k, 1, 0);
      wfwd();
    }
  }
  const int32_t nqr = q + r, n3 = st->numexp + st->numpow;
  for (int32_t c = 0; c < n3; ++c) {
    const int32_t k = nqr + c;
    const int32_t cnt = st->conecnt1[2 * k] + st->conecnt2[2 * k] + st->conecnt3[2 * k] +
                        st->conecnt4[2 * k];
    if (cnt <= 0) continue;
    const double *A = sc->mat3fac + 9 * c, *B = sc->mat3fwd + 9 * c;
    double *y = x + st->conestart[k];
    if (mode == 0) {
      intpntco_mat3vec(B, y, 0);
      intpntco_mat3vec(A, y, 0);
    } else {
      intpntco_mat3vec(A, y, 1);
      intpntco_mat3vec(B, y, 1);
    }
  }
}

void intpntco_mulscaling_cb(void *context, int32_t flag1, int32_t flag2, int32_t count,
                            double **vectors) {
  intpntco_cbcontext *c = static_cast<intpntco_cbcontext *>(context);
  for (int32_t i = 0; i < count; ++i)
    intpntco_mulscaling(c->st, c->sc, c->scale, vectors[i], flag1 == 0 ? 1 : 0,
                        flag2 != 0 ? 1 : 0);
}

void intpntco_sdpprod_cb(void *context, int32_t mode, int32_t count, double **vectors,
                         int64_t workpos, int64_t worksize, double *workbuf) {
  intpntco_cbcontext *c = static_cast<intpntco_cbcontext *>(context);
  for (int32_t i = 0; i < count; ++i)
    intpntco_sdpscale(c->st, c->sc->sdpscaling, vectors[i], vectors[i], mode,
                      intpntco_work{workpos, worksize, workbuf});
}

// ---------------------------------------------------------------------------
// The operator of the Newton system.

void intpntco_newtonresidual(intpntcot *st, intpntco_iter *sc, const double *dx, const double *dX,
                             const double *dz, const double *dy, const double *df, double dtau,
                             const double *rx, const double *rz, const double *rf, const double *ry,
                             const double *rg, double *ey, double *ez, double *ef, double *ex,
                             double *eg, bool subtract, intpntco_work w)
{
  const int32_t n = st->numvar, m = st->numcon, nl = intpntco_nlin(st);
  const int32_t nb = intpntco_nbnd(st), nfx = st->numfix;
  const int64_t nbar = st->sdplen;
  const double dts = sc->tauscale;
  double *W1 = intpntco_slice(st->mathenv, &w, nb);
  // x^ in ex.
  intpntco_zero(ex, n + nbar);
  intpntco_copy(ex, dx, n);
  intpntco_mulqcones(st, sc->eta, sc->wpoint, ex + nl, 1);
  if (st->numexp + st->numpow > 0) intpntco_mul3x3(st, sc->mat3dir, ex + nl, 0);
  if (nbar > 0) intpntco_sdpscale(st, sc->sdpscaling, dX, ex + n, 0, w);
  // Fixed rows.
  for (int32_t i = 0; i < nfx; ++i) ef[i] = -(st->fixval[i] * dtau) / dts + ex[st->fixidx[i]];
  // Constraint rows.
  intpntco_amul(st, 0.0, ey, 1.0, ex);
  if (nbar > 0 && st->sdpcon) {
    systimert t;
    intpntco_timerbegin(st, &t);
    mosm_mulx(st->sdpcon, 1.0, ey, 1.0, ex + n);
    intpntco_timerend(st, 51, &t);
  }
  for (int32_t i = 0; i < m; ++i) ey[i] -= (st->rhsb[i] * dtau) / dts;
  // Bound rows.
  if (nb > 0) {
    const double *d = sc->bndscale;
    for (int32_t i = 0; i < nb; ++i) {
      W1[i] = d[i] * dz[i];
      ez[i] = -(st->bndval[i] * dtau) / dts;
    }
    intpntco_bndtrans(st, 1.0, ex, ez, 0);
    for (int32_t i = 0; i < nb; ++i) ez[i] = d[i] * ez[i] + dz[i];
  }
  // Gap row.
  double g = dot(n, st->objc, ex) - dot(m, st->rhsb, dy) - dot(nb, st->bndval, W1) -
             dot(nfx, st->fixval, df);
  if (nbar > 0 && st->sdpobj) {
    double cX = 0.0;
    mosm_mulx(st->sdpobj, 1.0, &cX, 1.0, ex + n);
    g += cX;
  }
  *eg = g / dts - dtau;
  // x rows.
  for (int32_t i = 0; i < n; ++i) ex[i] = (st->objc[i] * dtau) / dts;
  if (nb > 0) intpntco_bndtrans(st, -1.0, W1, ex, 1);
  for (int32_t i = 0; i < nfx; ++i) ex[st->fixidx[i]] -= df[i];
  intpntco_atrans(st, 1.0, ex, -1.0, dy);
  intpntco_mulqcones(st, sc->eta, sc->wpoint, ex + nl, 1);
  if (st->numexp + st->numpow > 0) intpntco_mul3x3(st, sc->mat3dir, ex + nl, 1);
  for (int32_t i = nl; i < n; ++i) ex[i] += dx[i];
  // Semidefinite rows.
  if (nbar > 0) {
    double *ebar = ex + n;
    if (st->sdpcon) {
      systimert t;
      intpntco_timerbegin(st, &t);
      mosm_multy(st->sdpcon, 0.0, ebar, -1.0, dy);
      intpntco_timerend(st, 53, &t);
    } else {
      intpntco_zero(ebar, nbar);
    }
    if (st->sdpobj) {
      const double one = 1.0;
      mosm_multy(st->sdpobj, 1.0, ebar, dtau / dts, &one);
    }
    intpntco_sdpscale(st, sc->sdpscaling, ebar, ebar, 1, w);
    for (int64_t i = 0; i < nbar; ++i) ebar[i] += dX[i];
  }
  if (subtract) {
    for (int64_t i = 0; i < n + nbar; ++i) ex[i] -= rx[i];
    for (int32_t i = 0; i < nb; ++i) ez[i] -= rz[i];
    for (int32_t i = 0; i < nfx; ++i) ef[i] -= rf[i];
    for (int32_t i = 0; i < m; ++i) ey[i] -= ry[i];
    *eg -= *rg;
  }
}

// ---------------------------------------------------------------------------
// Reduced solve.

void intpntco_reducedsolve(intpntcot *st, intpntco_iter *sc, double *x, double *X, double *z,
                           double *f, double *y, const double *rx, const double *rz,
                           const double *rf, const double *ry, intpntco_work w)
{
  systimert timer;
  intpntco_timerbegin(st, &timer);
  mathenvt *menv = st->mathenv;
  const int32_t n = st->numvar, m = st->numcon, nl = intpntco_nlin(st);
  const int32_t nb = intpntco_nbnd(st), nfx = st->numfix;
  const int64_t nbar = st->sdplen;
  double *X1 = intpntco_slice(menv, &w, n);
  double *X2 = intpntco_slice(menv, &w, nbar);
  double *X3 = intpntco_slice(menv, &w, m);
  double *X4 = intpntco_slice(menv, &w, n);
  double *X5 = intpntco_slice(menv, &w, nb);
  intpntco_zero(X1, n);
  const double *d = sc->bndscale;
  if (nb > 0) {
    for (int32_t i = 0; i < nb; ++i) X5[i] = d[i] * rz[i];
    intpntco_bndtrans(st, -1.0, X5, X1, 1);
  }
  for (int64_t i = 0; i < nbar; ++i) X2[i] = -rx[n + i];
  // Fixed entries of the cones in low-rank form.
  for (int32_t k = st->densequad; k < st->numquad; ++k) {
    const int32_t s = st->conestart[k], e = st->conestart[k + 1];
    const int32_t h = st->conecnt4[2 * k], t = st->conecnt4[2 * k + 1];
    if (!h && !t) continue;
    const double eta2 = sc->eta[k] * sc->eta[k];
    const double *wp = sc->wpoint - nl;
    int32_t j = st->conefixofs[k];
    double acc = 0.0;
    if (h) {
      const double v = -eta2 * rf[j++];
      X1[s] = v;
      acc = v * wp[s];
    }
    if (t) {
      const double v = -eta2 * rf[j];
      X1[e - 1] = v;
      acc += v * wp[e - 1];
    }
    if (acc != 0.0)
      for (int32_t i = s + h; i < e - t; ++i) X1[i] += -2.0 * acc * wp[i];
  }
  for (int32_t k = st->numquad + st->denserot; k < st->numquad + st->numrot; ++k) {
    const int32_t s = st->conestart[k], e = st->conestart[k + 1];
    const int32_t h = st->conecnt4[2 * k], t = st->conecnt4[2 * k + 1];
    if (!h && !t) continue;
    const double eta2 = sc->eta[k] * sc->eta[k];
    const double *wp = sc->wpoint - nl;
    const double w1 = wp[s], w2 = wp[s + 1];
    int32_t j = st->conefixofs[k];
    double acc = 0.0;
    if (h) {
      const double v = -eta2 * rf[j];
      X1[s] = v;
      X1[s + 1] -= eta2 * rf[j];
      acc = (w1 + w2) * v / kSqrt2;
      ++j;
    }
    if (t) {
      const double v = -eta2 * rf[j];
      X1[e - 1] = v;
      acc += v * wp[e - 1];
    }
    if (acc != 0.0) {
      const double a2 = 2.0 * acc;
      if (!h) X1[s] += -(w1 + w2) * a2 / kSqrt2;
      X1[s + 1] += -(w1 - w2) * a2 / kSqrt2;
      for (int32_t i = s + 2; i < e - t; ++i) X1[i] += -a2 * wp[i];
    }
  }
  const int32_t nqr = intpntco_nqr(st), n3 = st->numexp + st->numpow;
  for (int32_t c = 0; c < n3; ++c) {
    const int32_t k = nqr + c;
    const int32_t cnt = st->conecnt4[2 * k];
    if (cnt <= 0) continue;
    const int32_t p = st->conestart[k];
    const double *M = sc->mat3fac + 9 * c;
    double MtM[9];
    for (int32_t a = 0; a < 3; ++a)
      for (int32_t b = 0; b < 3; ++b)
        MtM[a + 3 * b] = M[3 * a] * M[3 * b] + M[3 * a + 1] * M[3 * b + 1] +
                         M[3 * a + 2] * M[3 * b + 2];
    const int32_t j = st->conefixofs[k];
    const int32_t *pos = st->cone3fixpos + st->cone3fixofs[c];
    double acc[3] = {0.0, 0.0, 0.0};
    for (int32_t l = 0; l < cnt; ++l) {
      const int32_t r = pos[l] - p;
      for (int32_t a = 0; a < 3; ++a) acc[a] += rf[j + l] * MtM[a + 3 * r];
    }
    for (int32_t l = 0; l < cnt; ++l) acc[pos[l] - p] = -rf[j + l];
    for (int32_t a = 0; a < 3; ++a) X1[p + a] += acc[a];
  }
  intpntco_mulscaling(st, sc, sc->scale, X1, 1, 1);
  intpntco_copy(X4, rx, n);
  intpntco_mulfactor(st, sc, X4, 1);
  for (int32_t i = 0; i < nfx; ++i) X4[st->fixidx[i]] = 0.0;
  for (int32_t i = 0; i < n; ++i) X1[i] -= X4[i];
  intpntco_copy(X3, ry, m);
  const double *cbscale = sc->scale;
  if (sc->usealtscale) {
    for (int32_t i = 0; i < nl; ++i) X1[i] = X1[i] * sc->altscale[i] / sc->scale[i];
    cbscale = sc->altscale;
  }
  intpntco_cbcontext ctx{st, sc, cbscale};
  // The back end's solve takes m further doubles from the position on,
  // without a check of its own.
  SYSENV_ASSERT(st->env, w.pos + m + menv->alignunit <= w.size);
  const int32_t res =
      st->backend ? st->backend->solve(st, &ctx, X1, X2, X3, x, X, y, &w, st->backenddata) : -1;
  if (res != 0) mathenv_statusset(&st->status, res == 1 ? 1 : 12);
  if (sc->usealtscale)
    for (int32_t i = 0; i < nl; ++i) x[i] = x[i] / (sc->scale[i] / sc->altscale[i]);
  intpntco_mulfactor(st, sc, x, 0);
  intpntco_copy(X1, x, n);
  intpntco_mulqcones(st, sc->eta, sc->wpoint, X1 + nl, 1);
  if (n3 > 0) intpntco_mul3x3(st, sc->mat3dir, X1 + nl, 0);
  if (nb > 0) {
    intpntco_zero(z, nb);
    intpntco_bndtrans(st, -1.0, X1, z, 0);
    for (int32_t i = 0; i < nb; ++i) z[i] = d[i] * z[i] + rz[i];
  }
  for (int32_t i = nl; i < n; ++i) X1[i] = x[i] - rx[i];
  intpntco_mulqcones(st, sc->eta, sc->wpoint, X1 + nl, 0);
  if (n3 > 0) intpntco_mul3x3(st, sc->mat3fac, X1 + nl, 1);
  for (int32_t i = 0; i < nfx; ++i) f[i] = X1[st->fixidx[i]];
  intpntco_timerend(st, 58, &timer);
}

// ---------------------------------------------------------------------------
// Refined solve.

namespace {

struct blocks {
  double *x, *X, *z, *f, *y;
};

double blockdot(const intpntcot *st, const double *gx, const double *gz, const double *gf,
                const double *gy, const blocks &u) {
  const int32_t n = st->numvar;
  double s = dot(n, gx, u.x) + dot(intpntco_nbnd(st), gz, u.z) + dot(st->numfix, gf, u.f) +
             dot(st->numcon, gy, u.y);
  for (int32_t j = 0; j < st->numsdp; ++j) {
    const int64_t o = st->sdppackofs[j];
    s += intpntco_packeddot(st->sdpdim[j], gx + n + o, u.X + o);
  }
  return s;
}

void blockaxpy(const intpntcot *st, double a, const blocks &u, const blocks &v) {
  axpy(st->numvar, a, u.x, v.x);
  axpy(st->sdplen, a, u.X, v.X);
  axpy(intpntco_nbnd(st), a, u.z, v.z);
  axpy(st->numfix, a, u.f, v.f);
  axpy(st->numcon, a, u.y, v.y);
}

struct resnorms {
  double pres, presz, presfx, dres, gres;
  double max() const {
    return std::fmax(std::fmax(std::fmax(pres, presz), std::fmax(presfx, dres)), gres);
  }
};

resnorms norms(const intpntcot *st, const double *ey, const double *ez, const double *ef,
               const double *ex, double eg) {
  return resnorms{maxabs(st->numcon, ey), maxabs(intpntco_nbnd(st), ez),
                  maxabs(st->numfix, ef), maxabs(st->numvar + st->sdplen, ex), std::fabs(eg)};
}

// The solution blocks (x, X, z, f, y, tau) and the residual blocks
// (y, z, f, x with X, tau) of the Newton system as single vectors.
void packsolution(const intpntcot *st, const double *x, const double *X, const double *z,
                  const double *f, const double *y, double tau, double *v)
{
  const int32_t n = st->numvar, nb = intpntco_nbnd(st), nfx = st->numfix, m = st->numcon;
  const int64_t nbar = st->sdplen;
  double *p = std::copy(x, x + n, v);
  p = std::copy(X, X + nbar, p);
  p = std::copy(z, z + nb, p);
  p = std::copy(f, f + nfx, p);
  p = std::copy(y, y + m, p);
  *p = tau;
}

void unpacksolution(const intpntcot *st, const double *v, double *x, double *X, double *z,
                    double *f, double *y, double *tau)
{
  const int32_t n = st->numvar, nb = intpntco_nbnd(st), nfx = st->numfix, m = st->numcon;
  const int64_t nbar = st->sdplen;
  std::copy(v, v + n, x);
  v += n;
  std::copy(v, v + nbar, X);
  v += nbar;
  std::copy(v, v + nb, z);
  v += nb;
  std::copy(v, v + nfx, f);
  v += nfx;
  std::copy(v, v + m, y);
  *tau = v[m];
}

void packresidual(const intpntcot *st, const double *ey, const double *ez, const double *ef,
                  const double *ex, double eg, double *v)
{
  const int32_t nb = intpntco_nbnd(st), nfx = st->numfix, m = st->numcon;
  const int64_t nx = st->numvar + st->sdplen;
  double *p = std::copy(ey, ey + m, v);
  p = std::copy(ez, ez + nb, p);
  p = std::copy(ef, ef + nfx, p);
  p = std::copy(ex, ex + nx, p);
  *p = eg;
}

// Corrections kept for the orthogonalization of the refinement: all of
// them, as far as their storage (a correction and its image per step) stays
// within this many doubles, and at least 8; beyond that the kept ones are
// dropped and the orthogonalization starts again.
constexpr size_t kMinDirections = 8;
constexpr int64_t kDirectionStorage = int64_t{1} << 23;

// The share of the iterate's primal residual that the primal error of an
// unrefined solve may reach once that residual is inside its tolerance, and
// that of a refinement step kept without halving the largest residual.
constexpr double kPrimalErrorShare = 0.1;

}  // namespace

void intpntco_refinedsolve(intpntcot *st, intpntco_iter *sc, double *x, double *X, double *z,
                           double *f, double *y, double *dtau, const double *gx, const double *gz,
                           const double *gf, const double *gy, const double *rx, const double *rz,
                           const double *rf, const double *ry, const double *rg, int32_t colflag,
                           int32_t refine, intpntco_work w)
{
  systimert timer, rtimer;
  intpntco_timerbegin(st, &timer);
  mathenvt *menv = st->mathenv;
  const int32_t n = st->numvar;
  const blocks u{sc->colsolx, sc->colsolX, sc->colsolz, sc->colsolf, sc->colsoly};
  if (colflag) intpntco_reducedsolve(st, sc, u.x, u.X, u.z, u.f, u.y, gx, gz, gf, gy, w);
  intpntco_reducedsolve(st, sc, x, X, z, f, y, rx, rz, rf, ry, w);
  const blocks sol{x, X, z, f, y};
  const double denom = 1.0 + blockdot(st, gx, gz, gf, gy, u);
  const double t = -(*rg + blockdot(st, gx, gz, gf, gy, sol)) / denom;
  *dtau = t;
  blockaxpy(st, t, u, sol);
  // With exponential or power cones every solve is refined, not only those
  // of a repeated iteration: their 3x3 scalings leave the plain solve off
  // the primal equations by a part that grows as mu falls, and the primal
  // residual then rose over the last iterations instead of falling with the
  // step (LogExpCR-n20-m400 with FMA kernels: from 5e-7 to 3e-6, ending
  // 7e-8 off its equality rows per row after postsolve; refined, 5e-9 and
  // 1e-11, in 20 iterations instead of 22).
  const bool repeated = refine != 0;
  if (st->numexp + st->numpow > 0) refine = 1;
  const int32_t loglevel = st->sett ? st->sett->loglevel : 0;
  // Once the iterate's primal residual is inside its tolerance the step
  // test lets it grow within that room, so a direction whose own primal
  // error is a sizeable part of the residual spends the room on rounding:
  // the residual then rose step by step instead of falling with the steps
  // (CONT-050's dual form without presolve: unrefined errors of 3e-9 on a
  // residual of 2e-11 took it from 2e-10 to 2e-8 of its scale over the last
  // three steps, eight times that on the rows as handed in, and the answer
  // missed the quadratic problem's reduced costs 15 times over; refined,
  // the residual stays near 1e-10 until the factorization gives out at the
  // optimum, and the answer holds on the task). Such a solve is refined
  // like one of a repeated iteration; its primal error is measured first.
  const double tau = sc->tauscale > 0.0 ? sc->taulambda / sc->tauscale : 0.0;
  // A repeated iteration on the way to a certificate (tau below kappa) is
  // refined under the long budget as well. There the residuals that the
  // step has to cut fall with tau while the direction's own error stays at
  // the rounding of the large iterate, and a plain refinement leaves it
  // many times the residual: every step then raised the primal residual,
  // was refused, and the run stalled short of the certificate (DUAL2 with
  // the ball |x|^2 <= 0.0089, dual form: tau 7.7e-9 against kappa 7e-3,
  // directions 1e-6 off the primal equations on a residual of 1.6e-11).
  const bool tocertificate = repeated && tau < sc->taulambda * sc->tauscale;
  const bool primalinside = !refine && st->sett && sc->pfeas > 0.0 &&
                            sc->pfeas <= tau * (1.0 + 1.0 / sc->rnrmb) * st->sett->tolpfeas;
  if (!refine && loglevel < 2 && !primalinside) {
    intpntco_timerend(st, 57, &timer);
    return;
  }
  intpntco_timerbegin(st, &rtimer);
  const int32_t m = st->numcon, nb = intpntco_nbnd(st), nfx = st->numfix;
  const int64_t nbar = st->sdplen;
  double *ey = intpntco_slice(menv, &w, m), *ez = intpntco_slice(menv, &w, nb);
  double *ef = intpntco_slice(menv, &w, nfx), *ex = intpntco_slice(menv, &w, n + nbar);
  double *fy = intpntco_slice(menv, &w, m), *fz = intpntco_slice(menv, &w, nb);
  double *ff = intpntco_slice(menv, &w, nfx), *fx = intpntco_slice(menv, &w, n + nbar);
  const blocks c{intpntco_slice(menv, &w, n), intpntco_slice(menv, &w, nbar),
                 intpntco_slice(menv, &w, nb), intpntco_slice(menv, &w, nfx),
                 intpntco_slice(menv, &w, m)};
  double eg = 0.0, fg = 0.0;
  intpntco_newtonresidual(st, sc, x, X, z, y, f, *dtau, rx, rz, rf, ry, rg, ey, ez, ef, ex, &eg,
                          true, w);
  resnorms old = norms(st, ey, ez, ef, ex, eg);
  if (primalinside &&
      std::fmax(old.pres, std::fmax(old.presz, old.presfx)) > kPrimalErrorShare * sc->pfeas)
    refine = 1;
  if (loglevel > 1)
    sysenv_printf(st->env,
                  "%-10s: %d  %-7s: %-8.2e  %-7s: %-8.2e  %-7s: %-8.2e  %-7s: %-8.2e  %-7s: "
                  "%-8.2e\n",
                  "Itref step", 0, "pres", old.pres, "presz", old.presz, "presfx", old.presfx,
                  "dres", old.dres, "gres", old.gres);
  if (refine) {
    // Generalized conjugate residuals with the factor as the preconditioner:
    // each correction (the solve of the current residual) is made orthogonal,
    // in the residual space, to the kept earlier ones, and the step along it
    // minimizes the residual. A factor that is poor in a few directions only
    // (a pivot lifted by the Cholesky's tolerance, as on a dense row over free
    // variables of a huge scaling) is then mended in about as many steps,
    // where a plain refinement stalls. A factor whose Cholesky boosted
    // pivots is poor in such directions, and its refinement gets the long
    // budget of the 3x3 cones: CVXQP2_M's dual form without presolve boosts
    // about 180 pivots from its 16th iteration on, where three steps left
    // the directions 7e-8 off the primal equations, and the run stalled.
    // The kept corrections are not dropped within the budget: a restart
    // after every 8 steps lost what the earlier ones had mended and reached
    // no better in 100 steps.
    const bool boosted = st->fac && ipfac_getcount(st->fac, 18) > 0;
    const bool longbudget = st->numexp + st->numpow > 0 || boosted || tocertificate;
    const int32_t maxsteps = longbudget ? 100 : 3;
    // Under the long budget of the 3x3 cones alone (no lifted pivots, not
    // on the way to a certificate) a step that lowers the largest residual
    // without halving it is kept only when it leaves the primal error
    // within a tenth of the iterate's primal residual or below the best
    // one's. The largest residual there is the dual one, and corrections
    // that cut it a little can cost the primal equations much: a planted
    // dual power-cone problem, presolved, had its refinement take the dual
    // error from 1.6e-5 to 1e-5 while the primal one rose from 5.7e-9 to
    // 1.2e-7, 80 times the iterate's primal residual; every step then
    // raised that residual, was refused, and the run stalled from its 11th
    // iteration 2.6e-7 off the optimum (unknown; without presolve it ends
    // optimal in 13).
    const bool guardprimal = st->numexp + st->numpow > 0 && !boosted && !tocertificate;
    const int64_t nx = n + nbar;
    const int64_t lc = nx + nb + nfx + m + 1, lf = m + nb + nfx + nx + 1;
    const size_t keep =
        std::max(kMinDirections, static_cast<size_t>(kDirectionStorage / (lc + lf)));
    std::vector<std::vector<double>> dirc, dirf;
    std::vector<double> cv(lc), fv(lf), ev(lf), cur(lc), best(lc);
    packsolution(st, x, X, z, f, y, *dtau, cur.data());
    best = cur;
    resnorms top = old;
    const int32_t maxidle = maxsteps > 3 ? (boosted || tocertificate ? 3 : 2) : 1;
    int32_t idle = 0;
    for (int32_t k = 1; k <= maxsteps; ++k) {
      if (st->info)
        optinfo_putint(st->info, OPTINFO_INT_REFINESTEPS,
                       optinfo_getint(st->info, OPTINFO_INT_REFINESTEPS) + 1);
      // Residual (with the right-hand side subtracted) as the new right-hand side.
      intpntco_reducedsolve(st, sc, c.x, c.X, c.z, c.f, c.y, ex, ez, ef, ey, w);
      const double dt = -(eg + blockdot(st, gx, gz, gf, gy, c)) / denom;
      blockaxpy(st, dt, u, c);
      intpntco_newtonresidual(st, sc, c.x, c.X, c.z, c.y, c.f, dt, nullptr, nullptr, nullptr,
                              nullptr, nullptr, fy, fz, ff, fx, &fg, false, w);
      packsolution(st, c.x, c.X, c.z, c.f, c.y, dt, cv.data());
      packresidual(st, fy, fz, ff, fx, fg, fv.data());
      packresidual(st, ey, ez, ef, ex, eg, ev.data());
      if (dirf.size() >= keep) {
        dirc.clear();
        dirf.clear();
      }
      for (size_t q = 0; q < dirf.size(); ++q) {
        const double b = dot(lf, fv.data(), dirf[q].data());
        axpy(lf, -b, dirf[q].data(), fv.data());
        axpy(lc, -b, dirc[q].data(), cv.data());
      }
      const double nf = std::sqrt(sumsq(lf, fv.data()));
      if (!(nf > 0.0) || !std::isfinite(nf)) break;
      for (double &v : fv) v /= nf;
      for (double &v : cv) v /= nf;
      const double alpha = -dot(lf, fv.data(), ev.data());
      axpy(lc, alpha, cv.data(), cur.data());
      unpacksolution(st, cur.data(), x, X, z, f, y, dtau);
      intpntco_newtonresidual(st, sc, x, X, z, y, f, *dtau, rx, rz, rf, ry, rg, ey, ez, ef, ex, &eg,
                              true, w);
      const resnorms now = norms(st, ey, ez, ef, ex, eg);
      const double ratio = now.max() / old.max();
      if (loglevel > 1)
        sysenv_printf(st->env,
                      "%-10s: %d  %-7s: %-8.2e  %-7s: %-8.2e  %-7s: %-8.2e  %-7s: %-8.2e  "
                      "%-7s: %-8.2e  %-10s: %-8.2e\n",
                      "Itref step", k, "pres", now.pres, "presz", now.presz, "presfx",
                      now.presfx, "dres", now.dres, "gres", now.gres, "Red. ratio", ratio);
      dirc.push_back(cv);
      dirf.push_back(fv);
      // A step that does not halve the best residual ends the refinement
      // (two in a row under the long budget of 3x3 cones, whose poor
      // directions may need a further correction); the best point is kept.
      // After lifted pivots a step is idle only when it cuts the best
      // residual by less than a tenth, three in a row: each lifted pivot
      // is a direction the factor gets wrong, and the corrections mend them
      // one by one, many steps cutting by 0.6 to 0.9 only. With halving
      // steps asked for, CVXQP2_M's dual form (175 lifted pivots at its
      // 16th iteration) stopped at 1e-3 of the first residual under
      // OpenBLAS's Nehalem kernels (cuts of 0.52 and 0.62 in a row had
      // stalled it under SkylakeX), and the run stalled; it reaches 2e-7
      // of it in about 30 steps.
      const double cut = boosted || tocertificate ? 0.9 : 0.5;
      const bool halved = now.max() < cut * top.max();
      idle = halved ? 0 : idle + 1;
      const bool keepsprimal =
          !guardprimal || halved || now.pres <= std::fmax(top.pres, kPrimalErrorShare * sc->pfeas);
      if (now.max() < top.max() && keepsprimal) {
        top = now;
        best = cur;
      }
      old = now;
      if (idle >= maxidle || !(top.max() > 0.0)) break;
    }
    unpacksolution(st, best.data(), x, X, z, f, y, dtau);
  }
  intpntco_timerend(st, 65, &rtimer);
  intpntco_timerend(st, 57, &timer);
}

// ---------------------------------------------------------------------------
// Residual right-hand side.

double intpntco_residualrhs(intpntcot *st, intpntco_iter *sc, double f, double *ry, double *rz,
                            double *rf, double *rx, double *rw, double *rg, intpntco_work w)
{
  const int32_t n = st->numvar, m = st->numcon, nl = intpntco_nlin(st);
  const int32_t nb = intpntco_nbnd(st), nfx = st->numfix;
  const int64_t nbar = st->sdplen;
  const double tau = sc->taulambda / sc->tauscale;
  const double kappa = sc->taulambda * sc->tauscale;
  for (int32_t i = 0; i < m; ++i) ry[i] = (f * tau) * st->rhsb[i] - f * sc->auxprimal[i];
  for (int32_t i = 0; i < nb; ++i) rz[i] = -f * (st->bndslack[i] - tau * st->bndval[i]);
  if (nb > 0) intpntco_bndtrans(st, -f, st->xpoint, rz, 0);
  for (int32_t i = 0; i < nfx; ++i)
    rf[i] = -f * (st->xpoint[st->fixidx[i]] - tau * st->fixval[i]);
  for (int32_t i = 0; i < n; ++i) rx[i] = -f * (tau * st->objc[i] - sc->auxdual[i]);
  if (nb > 0) intpntco_bndtrans(st, f, st->bnddual, rx, 1);
  for (int32_t i = 0; i < nfx; ++i) rx[st->fixidx[i]] += f * st->fixdual[i];
  intpntco_mulqcones(st, sc->eta, sc->wpoint, rx + nl, 1);
  if (st->numexp + st->numpow > 0) intpntco_mul3x3(st, sc->mat3dir, rx + nl, 1);
  intpntco_addlambda(st, f, sc->lambda, rx + nl);
  if (nbar > 0) {
    double *rbar = rx + n;
    for (int64_t i = 0; i < nbar; ++i) rbar[i] = f * sc->auxdualsdp[i];
    if (st->sdpobj) {
      const double one = 1.0;
      mosm_multy(st->sdpobj, 1.0, rbar, -f * tau, &one);
    }
    intpntco_sdpscale(st, sc->sdpscaling, rbar, rbar, 1, w);
    for (int32_t j = 0; j < st->numsdp; ++j) {
      const int32_t d = st->sdpdim[j];
      double *b = rbar + st->sdppackofs[j];
      const double *lam = sc->lambdasdp + st->sdpvecofs[j];
      int64_t p = 0;
      for (int32_t c = 0; c < d; ++c) {
        b[p] += f * lam[c];
        p += d - c;
      }
    }
  }
  for (int32_t i = 0; i < nb; ++i) rw[i] = -f * (st->bnddual[i] + st->bndslackdual[i]);
  *rg = -f * (kappa + sc->cx - sc->by);
  return sc->cx - sc->by;
}

// ---------------------------------------------------------------------------
// Search direction.

void intpntco_searchdir(intpntcot *st, intpntco_iter *sc, double gamma, double *dx, double *dX,
                        double *ds, double *dsc, double *dS, double *dxb, double *dy, double *dzbu,
                        double *dfix, double *dzb, double *dtau, double *dkappa, int32_t refine,
                        int32_t centring, int32_t keep, int32_t corrector, intpntco_work w)
{
  intpntco_searchdircol(st, sc, gamma, dx, dX, ds, dsc, dS, dxb, dy, dzbu, dfix, dzb, dtau, dkappa,
                        refine, centring, keep, corrector, 0, w);
}

void intpntco_affinesearch(intpntcot *st, intpntco_iter *sc, double *dx, double *dX, double *ds,
                           double *dsc, double *dS, double *dxb, double *dy, double *dzbu,
                           double *dfix, double *dzb, double *dtau, double *dkappa, int32_t refine,
                           intpntco_work w)
{
  intpntco_searchdircol(st, sc, 0.0, dx, dX, ds, dsc, dS, dxb, dy, dzbu, dfix, dzb, dtau, dkappa,
                        refine, 0, 0, 0, 1, w);
}

void intpntco_searchdircol(intpntcot *st, intpntco_iter *sc, double gamma, double *dx, double *dX,
                           double *ds, double *dsc, double *dS, double *dxb, double *dy,
                           double *dzbu, double *dfix, double *dzb, double *dtau, double *dkappa,
                           int32_t refine, int32_t centring, int32_t keep, int32_t corrector,
                           int32_t colflag, intpntco_work w)
{
  systimert timer;
  intpntco_timerbegin(st, &timer);
  mathenvt *menv = st->mathenv;
  const int32_t n = st->numvar, m = st->numcon, nl = intpntco_nlin(st);
  const int32_t nb = intpntco_nbnd(st), nfx = st->numfix;
  const int64_t nbar = st->sdplen;
  const int32_t nc = n - nl;
  if (!centring) gamma = 0.0;
  const double sig = sc->mu * gamma;
  double *ry = intpntco_slice(menv, &w, m), *ty = intpntco_slice(menv, &w, m);
  double *rb = intpntco_slice(menv, &w, nb), *ru = intpntco_slice(menv, &w, nb);
  double *tb = intpntco_slice(menv, &w, nb), *rbb = intpntco_slice(menv, &w, nb);
  double *rfix = intpntco_slice(menv, &w, nfx), *tfix = intpntco_slice(menv, &w, nfx);
  double *rx = intpntco_slice(menv, &w, n + nbar), *tx = intpntco_slice(menv, &w, n + nbar);
  double *xb = intpntco_slice(menv, &w, n + nbar);
  if (!keep) {
    intpntco_zero(dx + nl, nc);
    if (nbar > 0) intpntco_zero(dX, nbar);
    if (nb > 0) intpntco_zero(dxb, nb);
    *dtau = 0.0;
  }
  double rg = 0.0;
  const double lt = sc->taulambda;
  const double ctk = *dtau;
  if (!corrector) {
    intpntco_residualrhs(st, sc, 1.0 - gamma, ry, rb, rfix, rx, ru, &rg, w);
    *dkappa = (sig - ctk) / lt - lt;
  } else {
    intpntco_zero(ry, m);
    if (nb > 0) intpntco_zero(rb, nb);
    if (nb > 0) intpntco_zero(ru, nb);
    if (nfx > 0) intpntco_zero(rfix, nfx);
    intpntco_zero(rx, n + nbar);
    *dkappa = -ctk / lt;
  }
  // Complementarity right-hand sides.
  const int32_t nqr = intpntco_nqr(st);
  for (int32_t k = 0; k < nqr; ++k) {
    const int32_t p = st->conestart[k] - nl, len = st->conestart[k + 1] - st->conestart[k];
    if (len < 1) continue;
    const double *l = sc->lambda + p;
    const double *dd = dx + nl + p;
    double *z = ds + p;
    double r0 = -dd[0];
    if (!corrector) r0 += sig;
    double lr = 0.0, ll = 0.0;
    for (int32_t i = 1; i < len; ++i) {
      lr += l[i] * -dd[i];
      ll += l[i] * l[i];
    }
    const double z0 = (l[0] * r0 - lr) / (l[0] * l[0] - ll);
    z[0] = z0;
    for (int32_t i = 1; i < len; ++i) z[i] = (-dd[i] - z0 * l[i]) / l[0];
    if (!corrector)
      for (int32_t i = 0; i < len; ++i) z[i] -= l[i];
  }
  for (int32_t k = st->numquad; k < nqr; ++k) rotate(ds + st->conestart[k] - nl);
  const int32_t n3 = st->numexp + st->numpow;
  for (int32_t c = 0; c < n3; ++c) {
    const int32_t k = nqr + c, pos = st->conestart[k], p = pos - nl;
    double *z = ds + p;
    const double *dd = dx + pos;
    if (corrector) {
      // Corrector mode keeps the correction term and drops -lambda, as the
      // other families do: M' (-d).
      const double *M = sc->mat3dir + 9 * c;
      const double g[3] = {-dd[0], -dd[1], -dd[2]};
      z[0] = M[0] * g[0] + M[1] * g[1] + M[2] * g[2];
      z[1] = M[3] * g[0] + M[4] * g[1] + M[5] * g[2];
      z[2] = M[6] * g[0] + M[7] * g[1] + M[8] * g[2];
      continue;
    }
    const double *x = st->xpoint + pos;
    double gr[3];
    if (k - nqr < st->numexp) {
      const double L = std::log(x[0] / x[1]), Z = x[2] / x[1], q = x[1] * (L - Z);
      gr[0] = sig * (1.0 + L - Z) / (x[0] * (L - Z));
      gr[1] = -sig * (1.0 - 2.0 * L + Z) / q;
      gr[2] = -sig / q;
    } else {
      const double a = st->powalpha[k];
      const double P0 = std::pow(x[0], a) * std::pow(x[1], 1.0 - a);
      const double P = P0 * P0, Y = P - x[2] * x[2];
      gr[0] = -sig * (-2.0 * a * P / (x[0] * Y) - (1.0 - a) / x[0]);
      gr[1] = -sig * (-2.0 * (1.0 - a) * P / (x[1] * Y) - a / x[1]);
      gr[2] = -sig * 2.0 * x[2] / Y;
    }
    const double g[3] = {gr[0] - dd[0], gr[1] - dd[1], gr[2] - dd[2]};
    const double *M = sc->mat3dir + 9 * c;
    const double *l = sc->lambda + p;
    z[0] = M[0] * g[0] + M[1] * g[1] + M[2] * g[2] - l[0];
    z[1] = M[3] * g[0] + M[4] * g[1] + M[5] * g[2] - l[1];
    z[2] = M[6] * g[0] + M[7] * g[1] + M[8] * g[2] - l[2];
  }
  for (int32_t j = 0; j < st->numsdp; ++j) {
    const int32_t d = st->sdpdim[j];
    const double *lam = sc->lambdasdp + st->sdpvecofs[j];
    const double *D = dX + st->sdppackofs[j];
    double *o = dS + st->sdppackofs[j];
    int64_t p = 0;
    for (int32_t c = 0; c < d; ++c) {
      o[p] = corrector ? -D[p] / lam[c] : (sig - D[p]) / lam[c] - lam[c];
      ++p;
      for (int32_t r = c + 1; r < d; ++r, ++p) o[p] = -2.0 * D[p] / (lam[r] + lam[c]);
    }
  }
  for (int32_t i = 0; i < nb; ++i)
    dzb[i] = corrector ? -dxb[i] / sc->lambdab[i] : (sig - dxb[i]) / sc->lambdab[i] - sc->lambdab[i];
  // Tau column.
  const double th = sc->tauscale;
  for (int32_t i = 0; i < n; ++i) tx[i] = -sc->objx[i] / th;
  for (int64_t i = 0; i < nbar; ++i) tx[n + i] = -sc->objX[i] / th;
  for (int32_t i = 0; i < nfx; ++i) tfix[i] = st->fixval[i] / th;
  for (int32_t i = 0; i < m; ++i) ty[i] = st->rhsb[i] / th;
  for (int32_t i = 0; i < nb; ++i) {
    tb[i] = st->bndval[i] * sc->bndscale[i] / th;
    ru[i] -= sc->bndscale[i] * dzb[i];
  }
  // x block.
  intpntco_zero(xb, n);
  if (nb > 0) intpntco_bndtrans(st, 1.0, ru, xb, 1);
  intpntco_mulqcones(st, sc->eta, sc->wpoint, xb + nl, 1);
  if (n3 > 0) intpntco_mul3x3(st, sc->mat3dir, xb + nl, 1);
  for (int32_t i = 0; i < n; ++i) xb[i] += rx[i];
  for (int32_t i = 0; i < nc; ++i) xb[nl + i] += ds[i];
  for (int64_t i = 0; i < nbar; ++i) xb[n + i] = rx[n + i] + dS[i];
  double e = 0.0;
  for (int32_t i = 0; i < nb; ++i) {
    rbb[i] = sc->bndscale[i] * rb[i];
    e += st->bndval[i] * ru[i];
  }
  const double gap = (rg + e) / th - *dkappa;
  intpntco_refinedsolve(st, sc, dx, dX, dxb, dfix, dy, dtau, tx, tb, tfix, ty, xb, rbb, rfix, ry,
                        &gap, colflag, refine, w);
  for (int32_t i = 0; i < nc; ++i) ds[i] -= dx[nl + i];
  for (int64_t i = 0; i < nbar; ++i) dS[i] -= dX[i];
  // While the dual residual is the further from its tolerance, the
  // semidefinite dual direction comes from the dual equation itself:
  // R'(A'dy + dS^ - C dtau)R = -f R'(A'y + S - C tau)R, f the residual's
  // reduction. The solve meets that equation in the scaled space only,
  // whose errors R^-T (.) R^-1 magnifies by the condition of the scaling:
  // near an optimum with a large primal block the dual residual then grew
  // from step to step instead of shrinking with the step (hinf1: from 1e-10
  // to 5e-6 of its scale over ten steps, until the run stalled). The
  // complementarity rows take the solve's error instead, which the
  // centring corrects; while the primal residual is the further one the
  // solve's own direction is kept, whose complementarity is exact.
  const double pratio = sc->pfeas / ((1.0 + 1.0 / sc->rnrmb) * st->sett->tolpfeas);
  const double dratio = sc->dfeas / ((1.0 + 1.0 / sc->rnrmc) * st->sett->toldfeas);
  if (nbar > 0 && dratio > pratio) {
    const double fr = corrector ? 0.0 : 1.0 - gamma;
    double *u = xb + n, *cb = rx + n;
    intpntco_zero(cb, nbar);
    if (st->sdpobj) {
      const double one = 1.0;
      mosm_multy(st->sdpobj, 0.0, cb, 1.0, &one);
    }
    intpntco_zero(u, nbar);
    if (st->sdpcon) mosm_multy(st->sdpcon, 0.0, u, 1.0, dy);
    const double tau = sc->taulambda / sc->tauscale, dt = *dtau / sc->tauscale;
    for (int64_t i = 0; i < nbar; ++i)
      u[i] += fr * (sc->auxdualsdp[i] + st->ssdp[i] - tau * cb[i]) - dt * cb[i];
    intpntco_sdpscale(st, sc->sdpscaling, u, u, 1, w);
    for (int64_t i = 0; i < nbar; ++i) dS[i] = -u[i];
  }
  for (int32_t i = 0; i < nb; ++i) dzb[i] -= dxb[i];
  *dkappa -= *dtau;
  for (int32_t i = 0; i < nb; ++i) dzbu[i] = sc->bndscale[i] * dxb[i] + ru[i];
  for (int32_t k = st->numquad; k < nqr; ++k) {
    rotate(dx + st->conestart[k]);
    rotate(ds + st->conestart[k] - nl);
  }
  intpntco_timerend(st, 22, &timer);
  if (n3 > 0 && nc > 0) {
    double *t = xb;
    if (!corrector) {
      const double f = (1.0 - gamma) * st->tau + *dtau / th;
      for (int32_t i = 0; i < n; ++i)
        t[i] = st->objc[i] * f + (gamma - 1.0) * (sc->auxdual[i] + (i >= nl ? st->spoint[i - nl] : 0.0));
    } else {
      intpntco_zero(t, n + nbar);
      for (int32_t i = nl; i < n; ++i) t[i] = st->objc[i] * *dtau / th;
    }
    intpntco_atrans(st, 1.0, t, -1.0, dy);
    if (nb > 0) intpntco_bndtrans(st, -1.0, dzbu, t, 1);
    for (int32_t j = 0; j < nfx; ++j) t[st->fixidx[j]] -= dfix[j];
    if (!corrector) {
      if (nb > 0) intpntco_bndtrans(st, gamma - 1.0, st->bnddual, t, 1);
      for (int32_t j = 0; j < nfx; ++j) t[st->fixidx[j]] += (gamma - 1.0) * st->fixdual[j];
    }
    intpntco_copy(dsc, t + nl, nc);
  }
}
