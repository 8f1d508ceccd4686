// Building blocks of the conic interior point's Newton system: the settings
// defaults, the information record, work-buffer slices and profile timers,
// the Nesterov-Todd scaling of quadratic and rotated quadratic cones (whole
// runs of cones and single cones), the 3x3 products of the exponential and
// power cones, the bound map B, the products with A, and the congruence
// scaling of semidefinite blocks. Nothing here allocates; failures of dense
// kernels go to the state's status word.
#include <cmath>
#include <cstring>

#include "cpub/cotton.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacops.h"
#include "intpntlco/intpntco.h"
#include "math/mathenv.h"
#include "math/mosm.h"

namespace {

constexpr double kInvSqrt2 = 0.7071067811865475;

inline void rotate(double *v) {
  const double a = v[0], b = v[1];
  v[0] = (a + b) * kInvSqrt2;
  v[1] = (a - b) * kInvSqrt2;
}

}  // namespace

void optdat_setdefaults(intpntsettingst *s)
{
  std::memset(s, 0, sizeof(*s));
  s->maxiter = 200;
  s->loglevel = 0;
  s->numthreads = 1;
  s->dtol1 = 1e-13;
  s->offcoltrh = 30;
  s->scaling = 1;
  s->tolnearrel = 100.0;
  s->tolpfeas = 1e-10;
  s->toldfeas = 1e-10;
  s->dtol2 = 1e-10;
  s->tolrelgap = 1e-8;
  s->tolmured = 1e-8;
  s->tolinfeas = 1e-8;
  s->tolpath = 1e-8;
  s->tolstepsize = 1e-10;
  s->dval1 = 10.0;
  s->startmode = 2;
  s->startpsafe = 1.0;
  s->startdsafe = 1.0;
  s->dval4 = 10.0;
  s->dval5 = 0.1;
  s->dval6 = 0.25;
  s->tolrelstep = 0.9999;
  s->dval8 = 0.9999;
  s->iword6 = 1;
  s->maxnumcor = -1;
  s->dval9 = 0.1;
  s->dval10 = 100.0;
  s->dval11 = 100.0;
  s->dval12 = 100.0;
  s->objscale = 1.0;
}

void optinfo_reset(sysenvt *env, optinfot *info) {
  std::memset(info->intitems, 0, sizeof(info->intitems));
  std::memset(info->lintitems, 0, sizeof(info->lintitems));
  std::memset(info->douitems, 0, sizeof(info->douitems));
  for (bigint &w : info->work) bigint_zero(&w);
  for (int32_t i = 0; i < OPTINFO_NUMTIMER; ++i) {
    info->timercounts[i] = 0;
    sysenv_timerzero(env, &info->timers[i]);
  }
  for (int32_t i = 0; i < OPTINFO_NUMTICK; ++i) {
    info->tickcounts[i] = 0;
    osutil_zeroticks(&info->ticks[i]);
  }
  info->lock = 0;
}

double optinfo_getdouble(const optinfot *info, int32_t i) { return info->douitems[i]; }
int64_t optinfo_getitem(const optinfot *info, int32_t i) { return info->lintitems[i]; }
int64_t optinfo_getlong(const optinfot *info, int32_t i) { return info->ticks[i]; }
bigint *optinfo_getwork(optinfot *info, int32_t i) { return &info->work[i]; }
systimert *optinfo_getworkrec(optinfot *info, int32_t i) { return &info->timers[i]; }

int32_t optinfo_getint(const optinfot *info, int32_t i) {
  return (i >= 0 && i < OPTINFO_NUMINT) ? info->intitems[i] : 0;
}

void optinfo_putint(optinfot *info, int32_t i, int32_t value) {
  if (i >= 0 && i < OPTINFO_NUMINT) info->intitems[i] = value;
}

void optinfo_putdouble(optinfot *info, int32_t i, double value) {
  if (i >= 0 && i < OPTINFO_NUMDOU) info->douitems[i] = value;
}

double *intpntco_slice(mathenvt *menv, intpntco_work *w, int64_t n) {
  double *p = nullptr;
  menv->k.getslice(menv, __FILE__, __LINE__, &w->pos, w->buf, w->size, n, &p);
  if (n > 0) SYSENV_ASSERT(menv->env, w->pos <= w->size);
  return p;
}

void intpntco_copy(double *to, const double *from, int64_t n) {
  if (n > 0) std::memcpy(to, from, sizeof(double) * static_cast<size_t>(n));
}

void intpntco_zero(double *to, int64_t n) {
  if (n > 0) std::memset(to, 0, sizeof(double) * static_cast<size_t>(n));
}

void intpntco_timerbegin(const intpntcot *st, systimert *t) {
  if (st->sett && st->sett->timinglevel > 0) sysenv_timerstart(st->env, t);
}

void intpntco_timerend(intpntcot *st, int32_t entry, const systimert *t) {
  if (!st->sett || st->sett->timinglevel <= 0 || !st->info) return;
  if (entry < 0 || entry >= OPTINFO_NUMTIMER) return;
  optinfot *info = st->info;
  int32_t expected = 0;
  while (!__atomic_compare_exchange_n(&info->lock, &expected, 1, false, __ATOMIC_ACQUIRE,
                                      __ATOMIC_RELAXED))
    expected = 0;
  sysenv_timeraccum(st->env, &info->timers[entry], nullptr, t);
  info->timercounts[entry] += 1;
  __atomic_store_n(&info->lock, 0, __ATOMIC_RELEASE);
}

// ---------------------------------------------------------------------------
// Packed symmetric storage.

void intpntco_unpack(int32_t n, const double *P, double *A) {
  int64_t p = 0;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < n; ++i, ++p) {
      A[i + static_cast<int64_t>(j) * n] = P[p];
      A[j + static_cast<int64_t>(i) * n] = P[p];
    }
}

void intpntco_pack(int32_t n, const double *A, double *P) {
  int64_t p = 0;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < n; ++i, ++p) P[p] = A[i + static_cast<int64_t>(j) * n];
}

double intpntco_packeddot(int32_t n, const double *P, const double *Q) {
  double diag = 0.0, off = 0.0;
  int64_t p = 0;
  for (int32_t j = 0; j < n; ++j) {
    diag += P[p] * Q[p];
    ++p;
    for (int32_t i = j + 1; i < n; ++i, ++p) off += P[p] * Q[p];
  }
  return diag + 2.0 * off;
}

// ---------------------------------------------------------------------------
// Quadratic-cone scaling. W = eta [[w0, wr'], [wr, I + wr wr'/(1 + w0)]],
// W^-1 = (1/eta) [[w0, -wr'], [-wr, I + wr wr'/(1 + w0)]].

void intpntco_qscale(double eta, const double *w, double *v, int32_t n, int32_t inverse)
{
  if (n < 1) return;
  const double w1 = w[0] + 1.0;
  if (!inverse) {
    double zeta = 0.0;
    for (int32_t i = 0; i < n; ++i) zeta += w[i] * v[i];
    const double t = (zeta + v[0]) / w1;
    v[0] = (w1 * t - v[0]) * eta;
    for (int32_t i = 1; i < n; ++i) v[i] = (w[i] * t + v[i]) * eta;
  } else {
    double d = 0.0;
    for (int32_t i = 1; i < n; ++i) d += w[i] * v[i];
    const double t = (v[0] * w1 - d) / w1;
    const double mu = 1.0 / eta;
    v[0] = (w1 * t - v[0]) * mu;
    for (int32_t i = 1; i < n; ++i) v[i] = (v[i] - w[i] * t) * mu;
  }
}

// Nesterov-Todd scaling of one quadratic cone after a step, from its scaled
// pair x^ = lambda + a dx^, s^ = lambda + a ds^ (quadratic coordinates) and
// the current scaling theta W(w): theta+ = theta sqrt(zeta/xi), w+ = W(w) w'
// with w' = (s_ + J x_)/(2g), and lambda+ = sqrt(xi zeta) (g, (W(w) v)_rest).
// Working on the scaled pair, which stays well inside its cone, avoids the
// cancellation in x0^2 - |x_rest|^2 of an unscaled pair near the boundary.
// 0, or 6 when a scaled point is not strictly inside the cone. v is scratch
// of len entries.
int32_t intpntco_qupdate(const double *xh, const double *sh, int32_t n, double theta,
                         const double *w, double *thetanew, double *wnew, double *lambda,
                         double *det, double *v)
{
  double xr = 0.0, sr = 0.0;
  for (int32_t i = 1; i < n; ++i) {
    xr += xh[i] * xh[i];
    sr += sh[i] * sh[i];
  }
  const double dx = (xh[0] - std::sqrt(xr)) * (xh[0] + std::sqrt(xr));
  const double ds = (sh[0] - std::sqrt(sr)) * (sh[0] + std::sqrt(sr));
  if (!(dx > 0.0) || !(ds > 0.0) || !(xh[0] > 0.0) || !(sh[0] > 0.0)) return 6;
  const double xi = std::sqrt(dx), zeta = std::sqrt(ds);
  double xs = 0.0;  // x_' s_ with x_ = x^/xi, s_ = s^/zeta
  for (int32_t i = 0; i < n; ++i) xs += (xh[i] / xi) * (sh[i] / zeta);
  const double g = std::sqrt(0.5 * (1.0 + xs));
  // w' = (s_ + J x_)/(2g), kept in v.
  v[0] = (sh[0] / zeta + xh[0] / xi) / (2.0 * g);
  for (int32_t i = 1; i < n; ++i) v[i] = (sh[i] / zeta - xh[i] / xi) / (2.0 * g);
  // w+ = W(w) w'.
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += w[i] * v[i];
  const double t = (sum + v[0]) / (w[0] + 1.0);
  wnew[0] = sum;
  for (int32_t i = 1; i < n; ++i) wnew[i] = v[i] + t * w[i];
  // c = <w, s_ - J x_>/(2g (1 + w+_0)); v = ((1 - c)/2) s_ - ((1 + c)/2) J x_.
  double wu = w[0] * (sh[0] / zeta - xh[0] / xi);
  for (int32_t i = 1; i < n; ++i) wu += w[i] * (sh[i] / zeta + xh[i] / xi);
  const double c = wu / (2.0 * g * (1.0 + wnew[0]));
  v[0] = 0.5 * (1.0 - c) * (sh[0] / zeta) - 0.5 * (1.0 + c) * (xh[0] / xi);
  for (int32_t i = 1; i < n; ++i)
    v[i] = 0.5 * (1.0 - c) * (sh[i] / zeta) + 0.5 * (1.0 + c) * (xh[i] / xi);
  intpntco_qscale(1.0, w, v, n, 0);
  const double r = std::sqrt(xi * zeta);
  lambda[0] = r * g;
  for (int32_t i = 1; i < n; ++i) lambda[i] = r * v[i];
  *thetanew = theta * std::sqrt(zeta / xi);
  double lr = 0.0;
  for (int32_t i = 1; i < n; ++i) lr += lambda[i] * lambda[i];
  *det = (lambda[0] - std::sqrt(lr)) * (lambda[0] + std::sqrt(lr));
  return 0;
}

namespace {

// One run of cones in either direction; rotated cones change coordinates
// before and after. The size records order the cones of size 2, then 3, then
// the rest; the small classes go through the same formulas.
void qrange(sysenvt *env, const int32_t *start, const double *eta, const double *w, double *v,
            int32_t first, int32_t end, const int32_t *sizes, int32_t inverse, bool rotated) {
  SYSENV_ASSERT(env, !sizes || (sizes[0] == 0 && sizes[1] == 0));
  const int32_t base = start[0];
  for (int32_t k = first; k < end; ++k) {
    const int32_t p = start[k] - base;
    const int32_t n = start[k + 1] - start[k];
    SYSENV_ASSERT(env, !rotated || n >= 2);
    double *x = v + p;
    if (rotated) rotate(x);
    intpntco_qscale(eta[k], w + p, x, n, inverse);
    if (rotated) rotate(x);
  }
}

}  // namespace

void intpntco_qscale(sysenvt *env, const int32_t *start, const double *eta, const double *w,
                     double *v, int32_t first, int32_t end, const int32_t *sizes)
{
  qrange(env, start, eta, w, v, first, end, sizes, 0, false);
}

void intpntco_qinvscale(sysenvt *env, const int32_t *start, const double *eta, const double *w,
                        double *v, int32_t first, int32_t end, const int32_t *sizes)
{
  qrange(env, start, eta, w, v, first, end, sizes, 1, false);
}

// The forward scaling of a run of rotated cones. With a size record the
// cones of order 2 and 3 at the head of the run take closed forms; the rest,
// and every cone without a record, go through the general loop.
void intpntco_rqscale(sysenvt *env, const int32_t *start, const double *eta, const double *w,
                      double *v, int32_t first, int32_t end, const int32_t *sizes)
{
  SYSENV_ASSERT(env, !sizes || (sizes[0] == 0 && sizes[1] == 0));
  if (!sizes || first >= end) {
    qrange(env, start, eta, w, v, first, end, sizes, 0, true);
    return;
  }
  const int32_t base = start[0];
  int32_t k = first;
  int64_t p = start[first] - base;
  for (int32_t c = 0; c < sizes[2] && k < end; ++c, ++k, p += 2) {
    double *x = v + p;
    const double *wk = w + p;
    const double e = eta[k], w1 = wk[0] + 1.0;
    const double y1 = (x[0] + x[1]) * kInvSqrt2, y2 = (x[0] - x[1]) * kInvSqrt2;
    const double t = y1 + wk[1] * y2 / w1;
    const double z1 = e * (w1 * t - y1), z2 = e * (t * wk[1] + y2);
    x[0] = (z1 + z2) * kInvSqrt2;
    x[1] = (z1 - z2) * kInvSqrt2;
  }
  for (int32_t c = 0; c < sizes[3] && k < end; ++c, ++k, p += 3) {
    double *x = v + p;
    const double *wk = w + p;
    const double e = eta[k], w1 = wk[0] + 1.0;
    const double y1 = (x[0] + x[1]) * kInvSqrt2, y2 = (x[0] - x[1]) * kInvSqrt2, y3 = x[2];
    const double t = y1 + (wk[1] * y2 + wk[2] * y3) / w1;
    const double z1 = e * (w1 * t - y1), z2 = e * (y2 + t * wk[1]), z3 = e * (t * wk[2] + y3);
    x[0] = (z1 + z2) * kInvSqrt2;
    x[1] = (z1 - z2) * kInvSqrt2;
    x[2] = z3;
  }
  qrange(env, start, eta, w, v, k, end, nullptr, 0, true);
}

void intpntco_rinvscale(sysenvt *env, const int32_t *start, const double *eta, const double *w,
                        double *v, int32_t first, int32_t end, const int32_t *sizes)
{
  qrange(env, start, eta, w, v, first, end, sizes, 1, true);
}

void intpntco_mulqcones(intpntcot *st, const double *eta, const double *wpoint, double *v,
                        int32_t flag)
{
  if (st->numcone <= 0) return;
  systimert t;
  intpntco_timerbegin(st, &t);
  const int32_t q = st->numquad, r = st->numrot;
  const int32_t bounds[5] = {0, st->densequad, q, q + st->denserot, q + r};
  // Simple and other quadratic cones, then simple and other rotated cones.
  using kernel = void (*)(sysenvt *, const int32_t *, const double *, const double *, double *,
                          int32_t, int32_t, const int32_t *);
  static constexpr kernel kernels[2][2] = {{intpntco_qscale, intpntco_rqscale},
                                           {intpntco_qinvscale, intpntco_rinvscale}};
  for (int32_t run = 0; run < 4; ++run) {
    kernels[flag ? 1 : 0][run >= 2 ? 1 : 0](st->env, st->conestart, eta, wpoint, v, bounds[run],
                                            bounds[run + 1], nullptr);
  }
  intpntco_timerend(st, 54, &t);
}

// ---------------------------------------------------------------------------

void intpntco_addlambda(const intpntcot *st, double alpha, const double *lambda, double *v)
{
  const int32_t nqr = intpntco_nqr(st);
  const int32_t base = st->conestart ? st->conestart[0] : 0;
  for (int32_t k = 0; k < st->numcone; ++k) {
    const int32_t p = st->conestart[k] - base;
    const int32_t n = st->conestart[k + 1] - st->conestart[k];
    int32_t i = 0;
    if (k >= st->numquad && k < nqr && n >= 2) {
      v[p] += alpha * (lambda[p] + lambda[p + 1]) / 1.4142135623730951;
      v[p + 1] += alpha * (lambda[p] - lambda[p + 1]) / 1.4142135623730951;
      i = 2;
    }
    for (; i < n; ++i) v[p + i] += alpha * lambda[p + i];
  }
}

void intpntco_amul(intpntcot *st, double alpha, double *y, double beta, const double *x)
{
  systimert t;
  intpntco_timerbegin(st, &t);
  const int32_t m = st->numcon;
  if (st->fac && st->numvar >= 1 && m >= 1) {
    // Through the factorization object's chunked product.
    if (alpha == 0.0) std::memset(y, 0, sizeof(double) * static_cast<size_t>(m));
    const int32_t res = ipfac_mulmatrix(st->fac, st->amat, st->amat2, 1, beta, x, st->numvar,
                                        alpha, y, m);
    SYSENV_ASSERT(st->env, res == 0);
    intpntco_timerend(st, 50, &t);
    return;
  }
  for (int32_t i = 0; i < m; ++i) y[i] = alpha == 0.0 ? 0.0 : alpha * y[i];
  if (st->numvar >= 1 && st->amat) {
    const spmatt *A = st->amat;
    for (int32_t j = 0; j < st->numvar; ++j) {
      const double xj = beta * x[j];
      if (xj == 0.0) continue;
      for (int64_t p = A->begin[j]; p < A->end[j]; ++p) y[A->index[p]] += A->value[p] * xj;
    }
  }
  intpntco_timerend(st, 50, &t);
}

void intpntco_atrans(intpntcot *st, double beta, double *x, double gamma, const double *y)
{
  if (st->numvar < 1) return;
  systimert t;
  intpntco_timerbegin(st, &t);
  if (st->fac && st->numcon >= 1) {
    if (beta == 0.0) std::memset(x, 0, sizeof(double) * static_cast<size_t>(st->numvar));
    ipfac_mulblock(st->fac, st->amat, 1, gamma, y, st->numcon, beta, x, st->numvar);
    intpntco_timerend(st, 52, &t);
    return;
  }
  const spmatt *A = st->amat;
  for (int32_t j = 0; j < st->numvar; ++j) {
    double s = 0.0;
    if (A)
      for (int64_t p = A->begin[j]; p < A->end[j]; ++p) s += A->value[p] * y[A->index[p]];
    x[j] = (beta == 0.0 ? 0.0 : beta * x[j]) + gamma * s;
  }
  intpntco_timerend(st, 52, &t);
}

namespace {

// Walks the bound rows: visit(position, slack, coefficient) for every
// (primal entry, bound slack) incidence of B.
template <class Visit>
void bndwalk(const intpntcot *st, Visit visit) {
  int32_t slack = 0;
  for (int32_t i = 0; i < st->numbnd1; ++i) visit(i, slack++, -1.0);
  for (int32_t i = 0; i < st->numbnd2; ++i) {
    const int32_t pos = st->numbnd1 + i;
    visit(pos, slack++, -1.0);
    visit(pos, slack++, 1.0);
  }
  const int32_t nqr = intpntco_nqr(st);
  for (int32_t k = 0; k < st->numcone; ++k) {
    int32_t sl = st->conefirstslack ? st->conefirstslack[k] : slack;
    const int32_t s = st->conestart[k];
    const int32_t lo0 = st->conecnt1[2 * k], up0 = st->conecnt2[2 * k];
    const int32_t two0 = st->conecnt3[2 * k];
    const int32_t lo1 = st->conecnt1[2 * k + 1], up1 = st->conecnt2[2 * k + 1];
    const int32_t two1 = st->conecnt3[2 * k + 1];
    // A lower bound x >= l is the row -x + t = -l, an upper bound x <= u
    // the row x + t = u.
    if (k < nqr) {
      const bool rot = k >= st->numquad;
      int32_t pos = rot ? s + st->conecnt4[2 * k] : s;
      for (int32_t c = 0; c < lo0; ++c) visit(pos++, sl++, -1.0);
      for (int32_t c = 0; c < up0; ++c) visit(pos++, sl++, 1.0);
      for (int32_t c = 0; c < two0; ++c) {
        visit(pos, sl++, -1.0);
        visit(pos++, sl++, 1.0);
      }
      pos = s + (rot ? 2 : 1);
      for (int32_t c = 0; c < lo1; ++c) visit(pos++, sl++, -1.0);
      for (int32_t c = 0; c < up1; ++c) visit(pos++, sl++, 1.0);
      for (int32_t c = 0; c < two1; ++c) {
        visit(pos, sl++, -1.0);
        visit(pos++, sl++, 1.0);
      }
    } else {
      SYSENV_ASSERT(st->env, lo1 + up1 == 0 && two1 == 0);
      const int32_t *list = st->cone3fixpos + st->cone3fixofs[k - nqr] + st->conecnt4[2 * k];
      for (int32_t c = 0; c < two0; ++c) {
        visit(*list, sl++, -1.0);
        visit(*list++, sl++, 1.0);
      }
      for (int32_t c = 0; c < lo0; ++c) visit(*list++, sl++, -1.0);
      for (int32_t c = 0; c < up0; ++c) visit(*list++, sl++, 1.0);
    }
    slack = sl;
  }
}

}  // namespace

void intpntco_bndtrans(const intpntcot *st, double alpha, const double *in, double *out,
                       int32_t flag)
{
  if (flag)
    bndwalk(st, [&](int32_t pos, int32_t sl, double c) { out[pos] += alpha * c * in[sl]; });
  else
    bndwalk(st, [&](int32_t pos, int32_t sl, double c) { out[sl] += alpha * c * in[pos]; });
}

void intpntco_lambdadot(const intpntcot *st, const intpntco_iter *sc, const double *p,
                        const double *P, const double *q, const double *Q, const double *pz,
                        const double *qz, double ptau, double qtau, double *out)
{
  const int32_t nl = intpntco_nlin(st);
  const int32_t nc = st->numvar - nl;
  double s = sc->taulambda * (ptau + qtau);
  for (int32_t i = 0; i < nc; ++i) s += sc->lambda[i] * (p[nl + i] + q[i]);
  const int32_t nb = intpntco_nbnd(st);
  for (int32_t i = 0; i < nb; ++i) s += sc->lambdab[i] * (pz[i] + qz[i]);
  for (int32_t j = 0; j < st->numsdp; ++j) {
    const int32_t d = st->sdpdim[j];
    const double *Pj = P + st->sdppackofs[j];
    const double *Qj = Q + st->sdppackofs[j];
    const double *lam = sc->lambdasdp + st->sdpvecofs[j];
    // The diagonal of packed column c lies at the column's first position.
    int64_t o = 0;
    for (int32_t c = 0; c < d; ++c) {
      s += lam[c] * (Pj[o] + Qj[o]);
      o += d - c;
    }
  }
  *out = s;
}

void intpntco_mul3x3(const intpntcot *st, const double *mats, double *v, int32_t flag)
{
  systimert t;
  intpntco_timerbegin(st, &t);
  const int32_t nqr = intpntco_nqr(st);
  const int32_t n3 = st->numexp + st->numpow;
  const int32_t base = st->conestart ? st->conestart[0] : 0;
  for (int32_t c = 0; c < n3; ++c) {
    const double *M = mats + 9 * c;
    intpntco_mat3vec(M, v + (st->conestart[nqr + c] - base), flag);
  }
  if (n3 > 0) intpntco_timerend(const_cast<intpntcot *>(st), 56, &t);
}

// ---------------------------------------------------------------------------
// Semidefinite congruence.

void intpntco_sdpcongr(mathenvt *menv, const double *P, double *Q, double *R, int32_t n,
                       int32_t flag, int32_t *status)
{
  if (n < 1) return;
  // With T the lower triangle of Q with halved diagonal, Q = T + T'.
  for (int32_t i = 0; i < n; ++i) Q[i + static_cast<int64_t>(i) * n] *= 0.5;
  std::memcpy(R, P, sizeof(double) * static_cast<size_t>(n) * static_cast<size_t>(n));
  // flag 0: R := P T, Q := (P T) P'; flag 1: R := T' P, Q := (T' P)' P.
  if (flag == 0) {
    menv->k.trmm(menv, MATHENV_COLMAJOR, MATHENV_RIGHT, MATHENV_LOWER, MATHENV_NOTRANS,
                 MATHENV_NONUNIT, n, n, 1.0, Q, n, R, n, status);
    menv->k.gemm(menv, MATHENV_COLMAJOR, MATHENV_NOTRANS, MATHENV_TRANS, n, n, n, 1.0, R, n, P, n,
                 0.0, Q, n, status);
  } else {
    menv->k.trmm(menv, MATHENV_COLMAJOR, MATHENV_LEFT, MATHENV_LOWER, MATHENV_TRANS,
                 MATHENV_NONUNIT, n, n, 1.0, Q, n, R, n, status);
    menv->k.gemm(menv, MATHENV_COLMAJOR, MATHENV_TRANS, MATHENV_NOTRANS, n, n, n, 1.0, R, n, P, n,
                 0.0, Q, n, status);
  }
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < n; ++i)
      R[i + static_cast<int64_t>(j) * n] =
          Q[i + static_cast<int64_t>(j) * n] + Q[j + static_cast<int64_t>(i) * n];
}

namespace {

struct sdpscaleframe {
  intpntcot *st;
  const double *R;
  double *X;
  double *Y;
  int32_t mode;
  int32_t *status;
};

// Y := R X R' (mode 0) or R' X R (mode 1) on the packed lower triangle of an
// order-3 block, written out.
void congr3(const double *R, const double *x, double *y, int32_t mode) {
  const double X[9] = {x[0], x[1], x[2], x[1], x[3], x[4], x[2], x[4], x[5]};
  double P[9];  // P(i, j) = R(i, j) (mode 0) or R(j, i) (mode 1), column-major
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = 0; i < 3; ++i) P[i + 3 * j] = mode == 0 ? R[i + 3 * j] : R[j + 3 * i];
  double T[9];  // T = P X
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = 0; i < 3; ++i)
      T[i + 3 * j] = P[i] * X[3 * j] + P[i + 3] * X[1 + 3 * j] + P[i + 6] * X[2 + 3 * j];
  double Z[9];  // Z = T P'
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = j; i < 3; ++i)
      Z[i + 3 * j] = T[i] * P[j] + T[i + 3] * P[j + 3] + T[i + 6] * P[j + 6];
  y[0] = Z[0];
  y[1] = Z[1];
  y[2] = Z[2];
  y[3] = Z[4];
  y[4] = Z[5];
  y[5] = Z[8];
}

}  // namespace

void intpntco_sdpscale_body(int32_t j, void *frame)
{
  sdpscaleframe *f = static_cast<sdpscaleframe *>(frame);
  intpntcot *st = f->st;
  if (__atomic_load_n(f->status, __ATOMIC_SEQ_CST) != 0) return;
  const int32_t n = st->sdpdim[j];
  const int64_t o = st->sdpfullofs[j];
  if (n == 3) {
    congr3(f->R + o, f->X + o, f->Y + o, f->mode);
    return;
  }
  intpntco_sdpcongr(st->mathenv, f->R + o, f->X + o, f->Y + o, n, f->mode, f->status);
}

void intpntco_sdpscale(intpntcot *st, const double *R, const double *in, double *out, int32_t mode,
                       intpntco_work w)
{
  if (st->numsdp <= 0) return;
  systimert t;
  intpntco_timerbegin(st, &t);
  const int64_t full = st->sdpfullofs[st->numsdp];
  double *X = intpntco_slice(st->mathenv, &w, full);
  double *Y = intpntco_slice(st->mathenv, &w, full);
  for (int32_t j = 0; j < st->numsdp; ++j) {
    const int32_t n = st->sdpdim[j];
    const double *p = in + st->sdppackofs[j];
    double *x = X + st->sdpfullofs[j];
    if (n == 3) {
      std::memcpy(x, p, 6 * sizeof(double));
      continue;
    }
    int64_t q = 0;
    for (int32_t c = 0; c < n; ++c)
      for (int32_t r = c; r < n; ++r, ++q) x[r + static_cast<int64_t>(c) * n] = p[q];
  }
  sdpscaleframe f{st, R, X, Y, mode, &st->status};
  cotton_for32(st->cotton, st->numthreads >= 2, 0, st->numsdp, 1, intpntco_sdpscale_body, &f);
  for (int32_t j = 0; j < st->numsdp; ++j) {
    const int32_t n = st->sdpdim[j];
    double *p = out + st->sdppackofs[j];
    const double *y = Y + st->sdpfullofs[j];
    if (n == 3) {
      std::memcpy(p, y, 6 * sizeof(double));
      continue;
    }
    int64_t q = 0;
    for (int32_t c = 0; c < n; ++c)
      for (int32_t r = c; r < n; ++r, ++q) p[q] = y[r + static_cast<int64_t>(c) * n];
  }
  intpntco_timerend(st, 55, &t);
}
