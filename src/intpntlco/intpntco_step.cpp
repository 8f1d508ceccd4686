// Step control of the conic interior point: the termination classification
// of a point, the complementarity and step coefficients of a direction, and
// the largest primal and dual steps that keep the iterate inside every cone
// (bound pairs, the tau-kappa pair, quadratic and rotated cones in closed
// form, exponential and power cones by test and bisection, semidefinite
// blocks by their smallest eigenvalue in a parallel loop).
#include <cmath>
#include <limits>

#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "intpntlco/intpntco.h"
#include "math/mathenv.h"

namespace {

// Minimum and maximum that take the other operand when one is NaN.
inline double nmin(double a, double b) { return std::fmin(a, b); }
inline double nmax(double a, double b) { return std::fmax(a, b); }

}  // namespace

// The result is the cube of 1 - aalpha while that gap is at most 0.5 and a quarter of the gap
// above it. With aalpha = 0.9 it is 0.1 * 0.01 = 0.001; with aalpha = 0.2 it is 0.8 * 0.25 = 0.2.
// A full step, or a NaN, ends at the floor of 1e-16, so an active centering never returns zero.
double intpntco_centering(double aalpha, int32_t centering)
{
  if (!centering) return 0.0;
  const double a = 1.0 - aalpha;
  const double g = a * std::fmin(a * a, 0.25);
  return g > 1e-16 ? g : 1e-16;
}

void intpntco_qjordan(double *p, const double *q, int32_t len)
{
  // The product overwrites p. The inner product needs the old tail of p, so it is summed first,
  // and p[0] is stored last, which also lets q be p itself. For p = (2, 1) and q = (3, 4) the
  // result is (10, 11).
  if (len < 1) return;
  const double p0 = p[0];
  double s = 0.0;
  for (int32_t i = 0; i < len; ++i) s += p[i] * q[i];
  for (int32_t i = 1; i < len; ++i) p[i] = q[i] * p0 + p[i] * q[0];
  p[0] = s;
}

// A negative maxnumcor asks for an automatic choice: the smaller M is against T, the more
// correctors are allowed. With T = 1 and M = 0.05 the first test fails (0.5 against 0.25) and the
// second holds (0.15 against 0.2), giving 3.
int32_t intpntco_correctorlimit(double T, double M, int32_t maxnumcor, int32_t expow)
{
  if (expow) return 0;
  if (maxnumcor >= 0) return maxnumcor;
  if (10 * M < 0.25 * T) return 10;
  if (3 * M < 0.2 * T) return 3;
  if (M < 0.15 * T) return 1;
  return 0;
}

// Each candidate verdict gets a ratio, t, v or w, telling by what factor its tolerances are
// missed, where 1 means met. The strict tests at 1 come first, then those relaxed up to omega.
// When none passes, both outputs stay 0.
void intpntco_classify(const intpntsettingst *sett, double nrm_x, double nrm_s, double rho_b,
                       double rho_c, double rho_c2, double cx, double by, double pfeas,
                       double dfeas, double dfeas2, double pfeasinf, double dfeasinf, double tau,
                       double omega, int32_t *prosta, int32_t *solsta)
{
  *prosta = 0;
  *solsta = 0;
  const double ep = sett->tolpfeas, ed = sett->toldfeas, eg = sett->tolrelgap,
               ei = sett->tolinfeas;
  // A measure that is NaN does not meet its tolerance (one of 0 is not
  // tested): the ratio becomes NaN, which is at most nothing, so no verdict
  // that needs it passes. The comparisons alone would leave the ratio as it
  // was and let a point with a NaN residual or objective end optimal.
  double t;
  // Written as a negation so that a NaN tau also lands here; the divisions by tau below need it
  // positive.
  if (!(tau > 0.0)) {
    t = 1e30;
  } else {
    t = 1.0;
    const double qp = (1.0 + 1.0 / rho_b) * ep * tau;
    if (qp < pfeas && ep > 0.0) t = pfeas / qp;
    const double qd = (1.0 + 1.0 / rho_c) * ed * tau;
    // Multiplying t into the bound asks whether this ratio exceeds the largest so far, so t ends
    // as the worst of them. With qp = qd = 1e-8, pfeas = 3e-8 and dfeas = 2e-8, t becomes 3 and
    // stays there.
    if (t * qd < dfeas && ed > 0.0) t = dfeas / qd;
    const double qd2 = (1.0 + 1.0 / rho_c2) * ed * tau;
    if (t * qd2 < dfeas2 && ed > 0.0) t = dfeas2 / qd2;
    const double pc = cx / tau, db = by / tau;
    // The gap is relative to the smaller objective, with 1 added so that objectives near zero do
    // not blow it up: 100 against 101 gives 1/101.
    const double g = std::fabs(pc - db) / (1.0 + nmin(std::fabs(pc), std::fabs(db)));
    if (g > eg * t) t = g / eg;
    if ((ep > 0.0 && std::isnan(pfeas)) ||
        (ed > 0.0 && (std::isnan(dfeas) || std::isnan(dfeas2))) || std::isnan(g))
      t = std::numeric_limits<double>::quiet_NaN();
  }
  double v = 1e30;
  // The residual is measured against by, so the length of the certificate does not matter. With by
  // = 2, ei = 1e-8 and dfeasinf = 5e-8, v is 2.5. Without a positive by there is no certificate
  // and v stays at 1e30.
  if (by > 0.0) v = (ei > 0.0 && dfeasinf > by * ei) ? dfeasinf / (by * ei) : 1.0;
  double w = 1e30;
  if (cx < 0.0) w = (ei > 0.0 && pfeasinf > -cx * ei) ? pfeasinf / (-cx * ei) : 1.0;

  auto set = [&](int32_t p, int32_t s) {
    *prosta = p;
    *solsta = s;
  };
  // A verdict needs a ratio of at most 1 that neither rival beats, and the order settles ties in
  // favour of t. A NaN t fails its own test, while nmin drops it from the other two, so
  // certificates can still be found.
  if (t <= nmin(nmin(v, w), 1.0)) return set(1, 1);
  if (v <= nmin(nmin(w, t), 1.0)) return set(4, 5);
  if (w <= nmin(nmin(v, t), 1.0)) return set(5, 6);
  // Under the relaxed bound the ratio must also be at least 100 times below its rivals: t = 50
  // with omega = 100 passes against 1e30 but not against v = 4000, where the limit is 40.
  if (t <= nmin(0.01 * nmin(v, w), omega)) return set(1, 1);
  const double G = nmax(nmax(pfeasinf, dfeasinf), nmax(std::fabs(by), std::fabs(cx)));
  const double E = nmax(nrm_x, nrm_s);
  const double F = nmax(E, 1.0);
  // J further limits the relaxed certificates by how large the measures are beside the norm of the
  // point. With F = 1, ei = 1e-8 and G = 5e-8, it allows a ratio up to 5.
  const double J = (F * ei < G && E > 1e-12) ? G / (F * ei) : 1.0;
  if (v <= nmin(J, nmin(0.01 * nmin(w, t), omega))) return set(4, 5);
  if (w <= nmin(J, nmin(0.01 * nmin(v, t), omega))) return set(5, 6);
  // Here residuals and objectives all vanish relative to the point. The lower bound on E keeps a
  // point that is itself nearly zero from passing.
  if (G < F * omega * ei && E > 1e-10) return set(7, nrm_s > nrm_x ? 7 : 8);
}

void intpntco_stepcoefs(const intpntcot *st, const intpntco_iter *sc, const double *dx,
                        const double *dX, const double *dxb, const double *ds, const double *dS,
                        const double *dzb, double dtau, double dkappa, double *comp1, double *comp2,
                        double *conelin, double *conequad, double *conepx, double *coneds,
                        double *conexx, double *coness, double *sdplin, double *sdpquad)
{
  intpntco_comp1(st, sc, dx, dX, ds, dS, dxb, dzb, dtau, dkappa, comp1);
  const int32_t nl = intpntco_nlin(st);
  const int32_t nc = st->numvar - nl;
  const int32_t nb = intpntco_nbnd(st);
  double c2 = dtau * dkappa;
  // dx covers the linear variables too, whereas ds starts after them, hence the offset on one
  // side.
  for (int32_t i = 0; i < nc; ++i) c2 += dx[nl + i] * ds[i];
  for (int32_t j = 0; j < st->numsdp; ++j) {
    const int64_t o = st->sdppackofs[j];
    const double q = intpntco_packeddot(st->sdpdim[j], dX + o, dS + o);
    c2 += q;
    sdpquad[j] = q;
    double lin = 0.0;
    const double *lam = sc->lambdasdp + st->sdpvecofs[j];
    int64_t p = 0;
    const int32_t d = st->sdpdim[j];
    for (int32_t c = 0; c < d; ++c) {
      lin += lam[c] * (dX[o + p] + dS[o + p]);
      // Packed columns shrink by one entry each, so this moves to the next diagonal entry: for d =
      // 3 the positions are 0, 3 and 5.
      p += d - c;
    }
    sdplin[j] = lin;
  }
  for (int32_t i = 0; i < nb; ++i) c2 += dxb[i] * dzb[i];
  *comp2 = c2;
  const int32_t nqr = intpntco_nqr(st);
  for (int32_t k = 0; k < nqr; ++k) {
    const int32_t p = st->conestart[k] - nl;
    const int32_t n = st->conestart[k + 1] - st->conestart[k];
    const double *l = sc->lambda + p;
    const double *x = dx + nl + p;
    const double *s = ds + p;
    double lin = 0.0, quad = 0.0, px = 0.0, ps = 0.0, xx = 0.0, ss = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      lin += l[i] * (x[i] + s[i]);
      quad += x[i] * s[i];
      // The signs give the form l'Jl, whose value along a step a is l'Jl + a * conepx + a * a *
      // conexx. This is why the mixed terms are doubled below. For l = (2, 1) and x = (-1, 0) it
      // reads 3 - 4a + a * a, which is zero at a = 1.
      const double sgn = i == 0 ? 1.0 : -1.0;
      px += sgn * l[i] * x[i];
      ps += sgn * l[i] * s[i];
      xx += sgn * x[i] * x[i];
      ss += sgn * s[i] * s[i];
    }
    conelin[k] = lin;
    conequad[k] = quad;
    conepx[k] = 2.0 * px;
    coneds[k] = 2.0 * ps;
    conexx[k] = xx;
    coness[k] = ss;
  }
}

// The coefficients stored in sc belong to one direction. intpntco_maxstep reads the cone ones, so
// this must run for the same direction beforehand.
void intpntco_dirproducts(intpntcot *st, intpntco_iter *sc, const double *dx, const double *dX,
                          const double *dxb, const double *ds, const double *dS, const double *dzb,
                          double dtau, double dkappa)
{
  intpntco_stepcoefs(st, sc, dx, dX, dxb, ds, dS, dzb, dtau, dkappa, &sc->comp1, &sc->comp2,
                     sc->conelin, sc->conequad, sc->conepx, sc->coneds, sc->conexx, sc->coness,
                     sc->sdplin, sc->sdpquad);
}

namespace {

// Largest step of a quadratic cone with scaled point l (order n, l'Jl = F)
// along d, given the current bound a and the cheap-test coefficients.
double qconestep(const double *l, const double *d, int32_t n, double F, double lin, double quad,
                 double a) {
  // Both conditions are needed, because the determinant is also positive in the mirrored cone,
  // where the head is negative. If both hold at a, convexity covers the shorter steps too.
  if (!(l[0] + a * d[0] < 0.0 || (quad * a + lin) * a + F < 0.0)) return a;
  double beta;
  if (n == 1) {
    beta = -F / (l[0] * d[0]);
  } else {
    const double rf = std::sqrt(F);
    double H = 0.0;
    for (int32_t i = 1; i < n; ++i) H += l[i] * d[i];
    const double X = d[0] - H / (l[0] + rf);
    double M = 0.0;
    for (int32_t i = 1; i < n; ++i) {
      const double v = rf * d[i] - X * l[i];
      M += v * v;
    }
    M = std::sqrt(M);
    // The denominator is F times the smallest eigenvalue of the direction seen from l. For l = (2,
    // 1), d = (-1, 0) and F = 3, H is 0 and M is 1, so beta = -3 / (-2 - 1) = 1, where l + d = (1,
    // 1) lies on the boundary.
    beta = -F / (l[0] * d[0] - H - M);
  }
  return beta > 0.0 ? nmin(beta, a) : a;
}

// Finds a step that passes the test, assuming the passing steps form an interval from 0, as they
// do in a convex cone. Since lo has itself been tested unless it is still 0, the result errs on
// the short side, by less than 1e-5. From a = 1 this takes 17 halvings.
template <class Test>
double bisect(double a, Test test) {
  if (test(a)) return a;
  if (a < 1e-5) return 0.0;
  double lo = 0.0, hi = a, gap = a;
  while (gap >= 1e-5) {
    const double mid = (lo + hi) * 0.5;
    if (test(mid)) {
      lo = mid;
      gap = hi - lo;
    } else {
      gap = mid - lo;
      hi = mid;
    }
  }
  return lo;
}

// One frame is shared by the parallel items. Each writes its own result entry and its own range of
// work; the status is common to them.
struct sdpstepframe {
  intpntcot *st;
  const double *dirs;   // dX then dS
  const double *eig;
  double *work;         // primal blocks, then dual blocks
  double *result;
  int32_t *status;
};

void intpntco_sdpstep_body(int32_t index, void *frame) {
  sdpstepframe *f = static_cast<sdpstepframe *>(frame);
  intpntcot *st = f->st;
  const int32_t nb = st->numsdp;
  // The upper half of the indices are dual blocks: with three blocks, index 4 is the dual side of
  // block 1.
  const int32_t e = index < nb ? index : index - nb;
  const int32_t k = st->sdpdim[e];
  const double *D = f->dirs + (index < nb ? 0 : st->sdplen) + st->sdppackofs[e];
  double *M = f->work + (index < nb ? 0 : st->sdpfullofs[nb]) + st->sdpfullofs[e];
  if (k < 1) {
    f->result[index] = 1.0;
    return;
  }
  systimert t;
  intpntco_timerbegin(st, &t);
  f->result[index] =
      intpntco_sdpblockstep(st->mathenv, D, f->eig + st->sdpvecofs[e], M, k, f->status);
  intpntco_timerend(st, 48, &t);
}

}  // namespace

// Scales D on both sides by the inverse root of lambda, which must be positive, so the block stays
// semidefinite while 1 + a * lmin is not negative. For lambda = (4, 1) and D = diag(-2, 0), lmin
// is -0.5 and the step is 2.
double intpntco_sdpblockstep(mathenvt *menv, const double *D, const double *lambda, double *M,
                             int32_t k, int32_t *status) {
  int64_t p = 0;
  for (int32_t j = 0; j < k; ++j) {
    M[j + static_cast<int64_t>(j) * k] = D[p++] / lambda[j];
    for (int32_t i = j + 1; i < k; ++i, ++p)
      M[i + static_cast<int64_t>(j) * k] = D[p] / (std::sqrt(lambda[i]) * std::sqrt(lambda[j]));
  }
  double lmin = 0.0;
  menv->k.mineig(menv, MATHENV_LOWER, &lmin, k, M, k, status);
  // Other workers may set the same status at this moment, hence the atomic read.
  if (__atomic_load_n(status, __ATOMIC_SEQ_CST) != 0) return 0.0;
  return lmin >= 0.0 ? 1.0 : -1.0 / lmin;
}

// The primal and dual steps start at no more than 1 and can only shrink from cone to cone.
// Bisection comes after the closed forms for linear and quadratic cones, so it starts from an
// already shortened step.
void intpntco_maxstep(intpntcot *st, intpntco_iter *sc, const double *dx, const double *dX,
                      const double *dxb, const double *ds, const double *dsc, const double *dS,
                      const double *dzb, const double *dtau, const double *dkappa, double *alphap,
                      double *alphad, intpntco_work w)
{
  const int32_t nb = intpntco_nbnd(st);
  const int32_t nl = intpntco_nlin(st);
  double gp = -1.0, gd = -1.0;
  for (int32_t i = 0; i < nb; ++i) {
    const double l = sc->lambdab[i];
    // gp is the negated step. With l = 0.5 and dxb = -2, 0.5 < 2 holds and gp becomes -0.25. For a
    // positive l, a zero or positive dxb never passes the test, so there is no division by zero.
    if (l < gp * dxb[i]) gp = l / dxb[i];
    if (l < gd * dzb[i]) gd = l / dzb[i];
  }
  double ap = -gp, ad = -gd;
  const double lt = sc->taulambda;
  if (lt + ad * *dkappa < 0.0) ad = nmin(-lt / *dkappa, ad);
  if (lt + ap * *dtau < 0.0) ap = nmin(-lt / *dtau, ap);

  const int32_t nqr = intpntco_nqr(st);
  for (int32_t k = 0; k < nqr; ++k) {
    const int32_t p = st->conestart[k] - nl;
    const int32_t n = st->conestart[k + 1] - st->conestart[k];
    if (n < 1) continue;
    const double *l = sc->lambda + p;
    ap = qconestep(l, dx + nl + p, n, sc->conedet[k], sc->conepx[k], sc->conexx[k], ap);
    ad = qconestep(l, ds + p, n, sc->conedet[k], sc->coneds[k], sc->coness[k], ad);
  }

  const int32_t n3 = st->numexp + st->numpow;
  for (int32_t c = 0; c < n3; ++c) {
    const int32_t k = nqr + c;
    const int32_t pos = st->conestart[k];
    const double *M = sc->mat3dir + 9 * c;
    const double *d = dx + pos;
    // The 3 by 3 matrix, stored by columns, takes dx to the coordinates of xpoint, where the cone
    // tests run. The dual side uses dsc as given.
    const double h[3] = {M[0] * d[0] + M[3] * d[1] + M[6] * d[2],
                         M[1] * d[0] + M[4] * d[1] + M[7] * d[2],
                         M[2] * d[0] + M[5] * d[1] + M[8] * d[2]};
    const double *x = st->xpoint + pos;
    const double *s = st->spoint + (pos - nl);
    const double *r = dsc + (pos - nl);
    if (c < st->numexp) {
      ap = bisect(ap, [&](double a) {
        const double x0 = x[0] + a * h[0], x1 = x[1] + a * h[1], x2 = x[2] + a * h[2];
        // x1 is checked first because the quotient and the inequality mean nothing for a
        // non-positive x1.
        return x1 > 0.0 && x0 >= x1 * std::exp(x2 / x1);
      });
      ad = bisect(ad, [&](double a) {
        const double s0 = s[0] + a * r[0], s1 = s[1] + a * r[1], s2 = s[2] + a * r[2];
        // This is the dual exponential cone; at s1 = 0 and s2 = -1 it asks for s0 >= exp(-1),
        // about 0.368.
        return s2 < 0.0 && s0 >= -s2 * std::exp((s2 - s1) / -s2);
      });
    } else {
      const double al = st->powalpha[k];
      ap = bisect(ap, [&](double a) {
        const double x0 = x[0] + a * h[0], x1 = x[1] + a * h[1], x2 = x[2] + a * h[2];
        return x0 > 0.0 && x1 > 0.0 && std::pow(x0, al) * std::pow(x1, 1.0 - al) >= std::fabs(x2);
      });
      ad = bisect(ad, [&](double a) {
        const double s0 = s[0] + a * r[0], s1 = s[1] + a * r[1], s2 = s[2] + a * r[2];
        // The dual cone divides by al and 1 - al, so al must lie strictly between 0 and 1. With al
        // = 0.5 and s0 = s1 = 1 the bound on |s2| is 2, where the primal bound would be 1.
        return s0 > 0.0 && s1 > 0.0 &&
               std::pow(s0 / al, al) * std::pow(s1 / (1.0 - al), 1.0 - al) >= std::fabs(s2);
      });
    }
  }

  if (st->numsdp > 0) {
    mathenvt *menv = st->mathenv;
    const int32_t nsdp = st->numsdp;
    double *res = intpntco_slice(menv, &w, 2 * static_cast<int64_t>(nsdp));
    double *dirs = intpntco_slice(menv, &w, 2 * st->sdplen);
    double *work = intpntco_slice(menv, &w, 2 * st->sdpfullofs[nsdp]);
    // Both directions go into one array so that the loop body reaches the dual half by adding
    // sdplen.
    for (int64_t i = 0; i < st->sdplen; ++i) {
      dirs[i] = dX[i];
      dirs[st->sdplen + i] = dS[i];
    }
    sdpstepframe f{st, dirs, sc->lambdasdp, work, res, &st->status};
    cotton_for32(st->cotton, st->numthreads >= 2, 0, 2 * nsdp, 1, intpntco_sdpstep_body, &f);
    // After a failure the block results are not used and the steps keep their bounds from the
    // other cones, so the caller has to look at the status.
    if (__atomic_load_n(&st->status, __ATOMIC_SEQ_CST) == 0) {
      double mp = res[0], md = res[nsdp];
      for (int32_t e = 1; e < nsdp; ++e) {
        mp = nmin(mp, res[e]);
        md = nmin(md, res[nsdp + e]);
      }
      ap = nmin(ap, mp);
      ad = nmin(ad, md);
    }
  }
  *alphap = ap;
  *alphad = ad;
}
