// The homogeneous LP iteration (see homoptlp.h).
//
// Newton system for a step toward the target γμ, residuals scaled by η = 1 − γ:
//
//   A dx − b dτ = η r_p,  dx + dw − u dτ = η r_u,  Aᵀdy + ds − dv − c dτ = η r_d,
//   −cᵀdx + bᵀdy − uᵀdv − dκ = η r_g,
//   S dx + X ds = r_xs,  V dw + W dv = r_wv,  κ dτ + τ dκ = r_τκ.
//
// Eliminating ds, dw, dv and dκ leaves, with D = S/X + V/W,
//
//   −D dx + Aᵀdy = r₁ + ĉ dτ,   A dx = η r_p + b dτ,
//
// ĉ = c − V u/W and r₁ = η r_d − r_xs/X + (r_wv − η V r_u)/W. Its solution is
// (dx₁, dy₁) + dτ (dx₂, dy₂), the second pair solved once per factorization,
// and dτ follows from the gap row.
#include "optimize/homoptlp.h"

#include <algorithm>
#include <cmath>

#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "homo/ipfac.h"
#include "homo/ipfacops.h"

namespace {

constexpr double kInf = 1e30;

double infnorm(const std::vector<double> &v)
{
  double r = 0.0;
  for (double a : v) r = std::max(r, std::fabs(a));
  return r;
}

double dot(const std::vector<double> &a, const std::vector<double> &b)
{
  double r = 0.0;
  for (size_t i = 0; i < a.size(); ++i) r += a[i] * b[i];
  return r;
}

// The iterate, or a direction.
struct point {
  std::vector<double> x, w, s, v, y;
  double tau = 1.0, kappa = 1.0;
};

struct solver {
  const homoptlp_problem *prob;
  const homoptlp_settings *sett;
  int32_t m, n;
  std::vector<char> up;   // column has an upper bound
  std::vector<double> u;  // finite upper bounds, 0 elsewhere
  ipfact *fac = nullptr;
  std::vector<double> dinv;
  std::vector<double> dx2, dy2;  // the tau column's solution
  // Residuals of the current iterate.
  std::vector<double> rp, ru, rd;
  double rg = 0.0;

  // y := y + α A x.
  void mulA(double alpha, const std::vector<double> &x, std::vector<double> &y) const
  {
    const spmatt *A = prob->A;
    for (int32_t j = 0; j < n; ++j) {
      if (x[j] == 0.0) continue;
      const double a = alpha * x[j];
      for (int64_t e = A->begin[j]; e < A->end[j]; ++e) y[A->index[e]] += a * A->value[e];
    }
  }
  // x := x + α Aᵀ y.
  void mulAt(double alpha, const std::vector<double> &y, std::vector<double> &x) const
  {
    const spmatt *A = prob->A;
    for (int32_t j = 0; j < n; ++j) {
      double t = 0.0;
      for (int64_t e = A->begin[j]; e < A->end[j]; ++e) t += A->value[e] * y[A->index[e]];
      x[j] += alpha * t;
    }
  }

  void residuals(const point &p)
  {
    rp.assign(m, 0.0);
    for (int32_t i = 0; i < m; ++i) rp[i] = prob->b[i] * p.tau;
    mulA(-1.0, p.x, rp);
    ru.assign(n, 0.0);
    rd.assign(n, 0.0);
    for (int32_t j = 0; j < n; ++j) {
      if (up[j]) ru[j] = u[j] * p.tau - p.x[j] - p.w[j];
      rd[j] = prob->c[j] * p.tau - p.s[j] + p.v[j];
    }
    mulAt(-1.0, p.y, rd);
    double cx = 0.0, by = 0.0, uv = 0.0;
    for (int32_t j = 0; j < n; ++j) cx += prob->c[j] * p.x[j];
    for (int32_t i = 0; i < m; ++i) by += prob->b[i] * p.y[i];
    for (int32_t j = 0; j < n; ++j) uv += u[j] * p.v[j];
    rg = p.kappa + cx - by + uv;
  }

  // Solves −D dx + Aᵀdy = r, A dx = q by the normal equations
  // A D⁻¹ Aᵀ dy = q + A D⁻¹ r, dx = D⁻¹ (Aᵀdy − r). The refinement measures
  // the residual q − A dx of the primal equation itself, where the
  // cancellation of large D⁻¹ shows.
  int32_t normalsolve(const std::vector<double> &r, const std::vector<double> &q,
                      std::vector<double> &dx, std::vector<double> &dy)
  {
    std::vector<double> rhs = q;
    std::vector<double> t(n);
    for (int32_t j = 0; j < n; ++j) t[j] = dinv[j] * r[j];
    mulA(1.0, t, rhs);
    dy.assign(m, 0.0);
    if (int32_t st = cholsolve(rhs, dy)) return st;
    const auto primal = [&](std::vector<double> &x) {
      x.assign(n, 0.0);
      mulAt(1.0, dy, x);
      for (int32_t j = 0; j < n; ++j) x[j] = dinv[j] * (x[j] - r[j]);
    };
    primal(dx);
    double last = HUGE_VAL;
    for (int32_t round = 0; round < 4; ++round) {
      std::vector<double> res = q;
      mulA(-1.0, dx, res);
      const double size = infnorm(res);
      if (!(size < 0.5 * last) || size == 0.0) break;
      last = size;
      std::vector<double> corr(m, 0.0);
      if (int32_t st = cholsolve(res, corr)) return st;
      std::vector<double> keep = dy;
      for (int32_t i = 0; i < m; ++i) dy[i] += corr[i];
      std::vector<double> trial;
      primal(trial);
      std::vector<double> after = q;
      mulA(-1.0, trial, after);
      if (!(infnorm(after) < size)) {
        dy.swap(keep);
        break;
      }
      dx.swap(trial);
    }
    return 0;
  }

  static void noscale(void *, int32_t, int32_t, int32_t, double **) {}

  int32_t cholsolve(std::vector<double> &rhs, std::vector<double> &out)
  {
    if (m == 0) return 0;
    std::vector<double> xin(std::max(n, 1), 0.0), xout(std::max(n, 1), 0.0), xbar(1, 0.0);
    double *xi = xin.data(), *xo = xout.data(), *yi = rhs.data(), *yo = out.data();
    double *xb = xbar.data();
    return ipfac_solvewithcallbacks(fac, 1, prob->A, nullptr, nullptr, this, noscale, nullptr, 1,
                                    &xi, &xb, &yi, &xo, &xb, &yo, 0, nullptr, nullptr);
  }

  // The direction for the right-hand sides (η, r_xs, r_wv, r_τκ) at p.
  int32_t direction(const point &p, double eta, const std::vector<double> &rxs,
                    const std::vector<double> &rwv, double rtk, point &d)
  {
    std::vector<double> r1(n), q(m);
    for (int32_t j = 0; j < n; ++j) {
      r1[j] = eta * rd[j] - rxs[j] / p.x[j];
      if (up[j]) r1[j] += (rwv[j] - eta * p.v[j] * ru[j]) / p.w[j];
    }
    for (int32_t i = 0; i < m; ++i) q[i] = eta * rp[i];
    std::vector<double> dx1, dy1;
    if (int32_t st = normalsolve(r1, q, dx1, dy1)) return st;
    // The gap row: −gᵀdx + bᵀdy + (uᵀV u/W + κ/τ) dτ = η r_g + uᵀ(r_wv − η V r_u)/W + r_τκ/τ
    // with g = c + V u/W.
    double num = eta * rg + rtk / p.tau, den = p.kappa / p.tau;
    for (int32_t j = 0; j < n; ++j) {
      double g = prob->c[j];
      if (up[j]) {
        g += p.v[j] * u[j] / p.w[j];
        num += u[j] * (rwv[j] - eta * p.v[j] * ru[j]) / p.w[j];
        den += u[j] * p.v[j] * u[j] / p.w[j];
      }
      num += g * dx1[j];
      den -= g * dx2[j];
    }
    for (int32_t i = 0; i < m; ++i) {
      num -= prob->b[i] * dy1[i];
      den += prob->b[i] * dy2[i];
    }
    const double dtau = den != 0.0 ? num / den : 0.0;
    d.x.assign(n, 0.0);
    d.s.assign(n, 0.0);
    d.w.assign(n, 0.0);
    d.v.assign(n, 0.0);
    d.y.assign(m, 0.0);
    for (int32_t i = 0; i < m; ++i) d.y[i] = dy1[i] + dtau * dy2[i];
    for (int32_t j = 0; j < n; ++j) {
      d.x[j] = dx1[j] + dtau * dx2[j];
      d.s[j] = (rxs[j] - p.s[j] * d.x[j]) / p.x[j];
      if (up[j]) {
        d.w[j] = eta * ru[j] - d.x[j] + u[j] * dtau;
        d.v[j] = (rwv[j] - p.v[j] * d.w[j]) / p.w[j];
      }
    }
    d.tau = dtau;
    d.kappa = (rtk - p.kappa * dtau) / p.tau;
    return 0;
  }

  // The largest steps in (0, 1] keeping the primal and the dual parts positive.
  static double ratio(const std::vector<double> &a, const std::vector<double> &da,
                      const std::vector<char> *mask)
  {
    double step = 1.0;
    for (size_t j = 0; j < a.size(); ++j) {
      if (mask && !(*mask)[j]) continue;
      if (da[j] < 0.0) step = std::min(step, -a[j] / da[j]);
    }
    return step;
  }
  void maxstep(const point &p, const point &d, double *ap, double *ad) const
  {
    double a = std::min(ratio(p.x, d.x, nullptr), ratio(p.w, d.w, &up));
    double b = std::min(ratio(p.s, d.s, nullptr), ratio(p.v, d.v, &up));
    if (d.tau < 0.0) a = std::min(a, -p.tau / d.tau);
    if (d.kappa < 0.0) b = std::min(b, -p.kappa / d.kappa);
    // τ and κ are shared by both halves: one common step.
    *ap = *ad = std::min(a, b);
  }

  static void axpy(double a, const std::vector<double> &x, std::vector<double> &y)
  {
    for (size_t i = 0; i < x.size(); ++i) y[i] += a * x[i];
  }
};

}  // namespace

namespace {

// The factorization of A Aᵀ for the start; 0, or the factorization's code.
int32_t factor(solver &sv, const spmatt *At, double reg)
{
  ipfac_putdouparam(sv.fac, IPFAC_DPAR_RELTOL, 1e-14);
  ipfac_putdouparam(sv.fac, IPFAC_DPAR_RELREG, 0.0);
  ipfac_putdouparam(sv.fac, IPFAC_RTOL_ABSSREGU, reg);
  return ipfac_factorkernel(sv.fac, sv.dinv.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                            sv.prob->A, At, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                            nullptr, nullptr, 0);
}

// The least-squares start: x̃ the least-norm solution of A x = b, ỹ the
// least-squares solution of Aᵀy = c and s̃ = c − Aᵀỹ, both shifted into the
// positive orthant by enough to balance their products. A failure leaves
// the plain start p as it is.
int32_t leastsquaresstart(solver &sv, const spmatt *At, point &p)
{
  const int32_t m = sv.m, n = sv.n;
  const homoptlp_problem *prob = sv.prob;
  sv.dinv.assign(n, 1.0);
  int32_t st = 0;
  for (double reg = 1e-12; reg <= 1e-4; reg *= 100.0) {
    st = factor(sv, At, reg);
    if (st != 2 && st != 4) break;
  }
  if (st == 1) return 1;
  if (st != 0) return 0;
  std::vector<double> zero(n, 0.0), b(prob->b, prob->b + m), c(prob->c, prob->c + n);
  std::vector<double> x, dy, ds, y;
  if (sv.normalsolve(zero, b, x, dy) != 0) return 0;
  std::vector<double> mz(m, 0.0);
  if (sv.normalsolve(c, mz, ds, y) != 0) return 0;
  // normalsolve gives ds = Aᵀy − c: s̃ = −ds.
  std::vector<double> s(n);
  for (int32_t j = 0; j < n; ++j) s[j] = -ds[j];
  double xmin = HUGE_VAL, smin = HUGE_VAL;
  for (int32_t j = 0; j < n; ++j) {
    xmin = std::min(xmin, x[j]);
    smin = std::min(smin, s[j]);
  }
  double dx = std::max(-1.5 * xmin, 0.0), dsh = std::max(-1.5 * smin, 0.0);
  double xs = 0.0, sx = 0.0, ss = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    xs += (x[j] + dx) * (s[j] + dsh);
    sx += x[j] + dx;
    ss += s[j] + dsh;
  }
  if (!(sx > 0.0) || !(ss > 0.0) || !std::isfinite(xs)) return 0;
  dx += 0.5 * xs / ss;
  dsh += 0.5 * xs / sx;
  if (!(dx > 0.0) || !(dsh > 0.0) || !std::isfinite(dx) || !std::isfinite(dsh)) return 0;
  double comp = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    p.x[j] = x[j] + dx;
    p.s[j] = s[j] + dsh;
    if (sv.up[j]) {
      p.x[j] = std::min(p.x[j], std::max(0.5 * sv.u[j], 1e-2 * dx));
      p.w[j] = std::max(sv.u[j] - p.x[j], dx);
      p.v[j] = p.s[j];
      comp += p.w[j] * p.v[j];
    }
    comp += p.x[j] * p.s[j];
  }
  p.y = y;
  p.tau = 1.0;
  p.kappa = std::max(comp / static_cast<double>(n), 1e-8);
  return 0;
}

int32_t iterate(const homoptlp_env *env, const homoptlp_settings *sett,
                const homoptlp_problem *prob, homoptlp_result *res)
{
  solver sv;
  sv.prob = prob;
  sv.sett = sett;
  const int32_t m = sv.m = prob->m, n = sv.n = prob->n;
  sv.up.assign(n, 0);
  sv.u.assign(n, 0.0);
  int32_t nu = 0;
  for (int32_t j = 0; j < n; ++j)
    if (prob->u && prob->u[j] < kInf) {
      sv.up[j] = 1;
      sv.u[j] = prob->u[j];
      ++nu;
    }
  res->x.assign(n, 0.0);
  res->s.assign(n, 0.0);
  res->v.assign(n, 0.0);
  res->y.assign(m, 0.0);
  res->term = 0;
  res->prosta = res->solsta = 0;
  res->iter = 0;

  // The factorization object over A; its set-up orders the rows once.
  spmatt *At = nullptr;
  spm32t *W = spm32_create(env->sys, env->mathenv, 0, std::max(n, 1), 1);
  spm32t *P = spm32_create(env->sys, env->mathenv, 0, std::max(n, 1), 1);
  spm32t *Q = spm32_create(env->sys, env->mathenv, 0, std::max(n, 1), 1);
  int32_t result = (W && P && Q) ? 0 : 1;
  if (result == 0 && spmat_transpose(prob->A, nullptr, 0, 0, &At) == 0) result = 1;
  if (result == 0 && m > 0) {
    sv.fac = ipfac_create(env->sys, env->cotton, env->buf, env->buf2, env->mathenv,
                          std::max(env->numthreads, 1), m, n, 0, 0, 0, 0);
    if (!sv.fac) result = 1;
    if (result == 0) {
      ipfac_putintparam(sv.fac, IPFAC_IPAR_LOGLEVEL, 0);
      ipfac_putintparam(sv.fac, IPFAC_IPAR_DENSECOLS, 1);
      ipfac_putordermethod(sv.fac, sett->ordermethod);
      const int32_t r = ipfac_setup(sv.fac, nullptr, nullptr, nullptr, W, P, Q, prob->A, At,
                                    nullptr, nullptr, nullptr);
      if (r != 0) result = r == 1 ? 1 : 8;
    }
  }

  point p;
  p.x.assign(n, 1.0);
  p.s.assign(n, 1.0);
  p.w.assign(n, 0.0);
  p.v.assign(n, 0.0);
  p.y.assign(m, 0.0);
  for (int32_t j = 0; j < n; ++j)
    if (sv.up[j]) {
      p.x[j] = sv.u[j] > 2.0 ? 1.0 : std::max(0.5 * sv.u[j], 1e-2);
      p.w[j] = std::max(sv.u[j] - p.x[j], 1.0);
      p.v[j] = 1.0;
    }
  if (result == 0 && m > 0 && sett->startingpoint == 0) result = leastsquaresstart(sv, At, p);
  std::vector<double> absb(prob->b, prob->b + m), absc(prob->c, prob->c + n);
  const double nb = infnorm(absb), nc = infnorm(absc), nuu = infnorm(sv.u);
  const double ncomp = static_cast<double>(n + nu + 1);
  int32_t stalls = 0;
  double reg = 1e-12;
  const int32_t maxiter = std::max(sett->maxiter, 1);

  while (result == 0) {
    sv.residuals(p);
    double comp = dot(p.x, p.s) + dot(p.w, p.v) + p.tau * p.kappa;
    const double mu = comp / ncomp;
    double cx = 0.0, by = 0.0, uv = 0.0;
    for (int32_t j = 0; j < n; ++j) cx += prob->c[j] * p.x[j];
    for (int32_t i = 0; i < m; ++i) by += prob->b[i] * p.y[i];
    for (int32_t j = 0; j < n; ++j) uv += sv.u[j] * p.v[j];
    const double pobj = cx / p.tau, dobj = (by - uv) / p.tau;
    const double pfeas = std::max(infnorm(sv.rp), infnorm(sv.ru)) / p.tau;
    const double dfeas = infnorm(sv.rd) / p.tau;
    res->pobj = pobj;
    res->dobj = dobj;
    res->pfeas = pfeas;
    res->dfeas = dfeas;
    res->mu = mu;
    // Optimality: residuals relative to the data, gap relative to the
    // objective.
    if (pfeas <= sett->tolpfeas * (1.0 + std::max(nb, nuu)) &&
        dfeas <= sett->toldfeas * (1.0 + nc) &&
        std::fabs(pobj - dobj) <=
            sett->tolrelgap * std::max(1.0, std::min(std::fabs(pobj), std::fabs(dobj)))) {
      const double inv = 1.0 / p.tau;
      for (int32_t j = 0; j < n; ++j) {
        res->x[j] = p.x[j] * inv;
        res->s[j] = p.s[j] * inv;
        res->v[j] = p.v[j] * inv;
      }
      for (int32_t i = 0; i < m; ++i) res->y[i] = p.y[i] * inv;
      res->prosta = res->solsta = 1;
      break;
    }
    // Infeasibility: rays measured against their own objective.
    {
      // Dual ray: bᵀy − uᵀv > 0, Aᵀy + s − v = 0.
      const double dray = by - uv;
      if (dray > 0.0) {
        std::vector<double> r(n, 0.0);
        sv.mulAt(1.0, p.y, r);
        for (int32_t j = 0; j < n; ++j) r[j] += p.s[j] - p.v[j];
        if (infnorm(r) <= sett->tolinfeas * dray * std::max(1.0, nc) && p.tau < p.kappa) {
          for (int32_t i = 0; i < m; ++i) res->y[i] = p.y[i] / dray;
          for (int32_t j = 0; j < n; ++j) {
            res->s[j] = p.s[j] / dray;
            res->v[j] = p.v[j] / dray;
          }
          res->prosta = 4;
          res->solsta = 5;
          break;
        }
      }
      // Primal ray: cᵀx < 0, A x = 0, x_U = 0.
      if (cx < 0.0) {
        std::vector<double> r(m, 0.0);
        sv.mulA(1.0, p.x, r);
        double e = infnorm(r);
        for (int32_t j = 0; j < n; ++j)
          if (sv.up[j]) e = std::max(e, p.x[j]);
        if (e <= sett->tolinfeas * (-cx) * std::max(1.0, nb) && p.tau < p.kappa) {
          for (int32_t j = 0; j < n; ++j) res->x[j] = sv.up[j] ? 0.0 : p.x[j] / (-cx);
          res->prosta = 5;
          res->solsta = 6;
          break;
        }
      }
    }
    if (res->iter >= maxiter) {
      result = 2;
      break;
    }
    // Factor A D⁻¹ Aᵀ.
    sv.dinv.assign(n, 0.0);
    for (int32_t j = 0; j < n; ++j) {
      double d = p.s[j] / p.x[j];
      if (sv.up[j]) d += p.v[j] / p.w[j];
      sv.dinv[j] = 1.0 / d;
    }
    // A failed factorization is retried with a larger regularization of
    // the pivots (dependent rows make A D⁻¹ Aᵀ singular).
    if (m > 0) {
      int32_t st = 0;
      for (;;) {
        ipfac_putdouparam(sv.fac, IPFAC_DPAR_RELTOL, 1e-14);
        ipfac_putdouparam(sv.fac, IPFAC_DPAR_RELREG, 0.0);
        ipfac_putdouparam(sv.fac, IPFAC_RTOL_ABSSREGU, reg);
        st = ipfac_factorkernel(sv.fac, sv.dinv.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                prob->A, At, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0);
        if (st != 2 && st != 4) break;
        if (reg >= 1e-4) break;
        reg *= 100.0;
      }
      if (st != 0) {
        result = st == 1 ? 1 : 8;
        break;
      }
    }
    {
      std::vector<double> chat(n), bb(prob->b, prob->b + m);
      for (int32_t j = 0; j < n; ++j)
        chat[j] = prob->c[j] - (sv.up[j] ? p.v[j] * sv.u[j] / p.w[j] : 0.0);
      if (int32_t st = sv.normalsolve(chat, bb, sv.dx2, sv.dy2)) {
        result = st == 1 ? 1 : 8;
        break;
      }
    }
    // Predictor: the affine direction toward zero.
    std::vector<double> rxs(n), rwv(n, 0.0);
    for (int32_t j = 0; j < n; ++j) {
      rxs[j] = -p.x[j] * p.s[j];
      if (sv.up[j]) rwv[j] = -p.w[j] * p.v[j];
    }
    point da;
    if (int32_t st = sv.direction(p, 1.0, rxs, rwv, -p.tau * p.kappa, da)) {
      result = st == 1 ? 1 : 8;
      break;
    }
    double ap = 0.0, ad = 0.0;
    sv.maxstep(p, da, &ap, &ad);
    // Mehrotra's centering: the gap an affine step would leave.
    double compaff = p.tau * p.kappa;
    {
      double t = (p.tau + ap * da.tau) * (p.kappa + ap * da.kappa);
      for (int32_t j = 0; j < n; ++j) {
        t += (p.x[j] + ap * da.x[j]) * (p.s[j] + ap * da.s[j]);
        if (sv.up[j]) t += (p.w[j] + ap * da.w[j]) * (p.v[j] + ap * da.v[j]);
      }
      compaff = std::max(t, 0.0);
    }
    const double ratioaff = comp > 0.0 ? compaff / comp : 0.0;
    const double gamma = std::min(1.0, std::max(ratioaff * ratioaff * ratioaff, 1e-3));
    // Corrector: target γμ with the second-order terms of the predictor.
    for (int32_t j = 0; j < n; ++j) {
      rxs[j] = gamma * mu - p.x[j] * p.s[j] - da.x[j] * da.s[j];
      if (sv.up[j]) rwv[j] = gamma * mu - p.w[j] * p.v[j] - da.w[j] * da.v[j];
    }
    const double rtk = gamma * mu - p.tau * p.kappa - da.tau * da.kappa;
    point d;
    if (int32_t st = sv.direction(p, 1.0 - gamma, rxs, rwv, rtk, d)) {
      result = st == 1 ? 1 : 8;
      break;
    }
    sv.maxstep(p, d, &ap, &ad);
    double alpha = std::min(1.0, sett->tolrelstep * ap);
    if (alpha < sett->tolstepsize) {
      if (++stalls >= 3) {
        result = 6;
        break;
      }
      alpha = 0.0;
    }
    solver::axpy(alpha, d.x, p.x);
    solver::axpy(alpha, d.s, p.s);
    solver::axpy(alpha, d.w, p.w);
    solver::axpy(alpha, d.v, p.v);
    solver::axpy(alpha, d.y, p.y);
    p.tau += alpha * d.tau;
    p.kappa += alpha * d.kappa;
    // Keep every complementarity variable strictly positive.
    for (int32_t j = 0; j < n; ++j) {
      p.x[j] = std::max(p.x[j], 1e-300);
      p.s[j] = std::max(p.s[j], 1e-300);
      if (sv.up[j]) {
        p.w[j] = std::max(p.w[j], 1e-300);
        p.v[j] = std::max(p.v[j], 1e-300);
      }
    }
    p.tau = std::max(p.tau, 1e-300);
    p.kappa = std::max(p.kappa, 1e-300);
    // Rescale so that the iterate stays of moderate size.
    const double size = std::max(p.tau, p.kappa);
    if (size > 1e8 || size < 1e-8) {
      const double f = 1.0 / size;
      for (auto *vec : {&p.x, &p.s, &p.w, &p.v, &p.y})
        for (double &a : *vec) a *= f;
      p.tau *= f;
      p.kappa *= f;
    }
    ++res->iter;
  }
  if (result == 0 && res->solsta == 0) result = 6;
  if (res->solsta == 0) {
    // The last iterate, unverified.
    const double inv = 1.0 / p.tau;
    for (int32_t j = 0; j < n; ++j) {
      res->x[j] = p.x[j] * inv;
      res->s[j] = p.s[j] * inv;
      res->v[j] = p.v[j] * inv;
    }
    for (int32_t i = 0; i < m; ++i) res->y[i] = p.y[i] * inv;
  }
  res->term = result;
  ipfac_free(&sv.fac);
  spmat_destroy(&At);
  spm32_destroy(&W);
  spm32_destroy(&P);
  spm32_destroy(&Q);
  return result;
}

// Geometric scaling of rows and columns, in powers of two so that scaling
// and unscaling round nothing: a few alternating passes, each scale the
// inverse square root of the largest times the smallest magnitude.
void scales(const homoptlp_problem *prob, std::vector<double> &r, std::vector<double> &f)
{
  const spmatt *A = prob->A;
  const int32_t m = prob->m, n = prob->n;
  r.assign(m, 1.0);
  f.assign(n, 1.0);
  const auto pow2 = [](double v) { return std::exp2(std::round(std::log2(v))); };
  for (int32_t pass = 0; pass < 4; ++pass) {
    std::vector<double> big(m, 0.0), small(m, HUGE_VAL);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = A->begin[j]; e < A->end[j]; ++e) {
        const double a = std::fabs(A->value[e]) * f[j];
        if (a == 0.0) continue;
        const int32_t i = A->index[e];
        big[i] = std::max(big[i], a);
        small[i] = std::min(small[i], a);
      }
    for (int32_t i = 0; i < m; ++i)
      r[i] = big[i] > 0.0 ? pow2(1.0 / std::sqrt(big[i] * small[i])) : 1.0;
    for (int32_t j = 0; j < n; ++j) {
      double hi = 0.0, lo = HUGE_VAL;
      for (int64_t e = A->begin[j]; e < A->end[j]; ++e) {
        const double a = std::fabs(A->value[e]) * r[A->index[e]];
        if (a == 0.0) continue;
        hi = std::max(hi, a);
        lo = std::min(lo, a);
      }
      f[j] = hi > 0.0 ? pow2(1.0 / std::sqrt(hi * lo)) : 1.0;
    }
  }
}

}  // namespace

int32_t homoptlp_optimize(const homoptlp_env *env, const homoptlp_settings *sett,
                          const homoptlp_problem *prob, homoptlp_result *res)
{
  if (!sett->scaling) return iterate(env, sett, prob, res);
  const int32_t m = prob->m, n = prob->n;
  std::vector<double> r, f;
  scales(prob, r, f);
  // The scaled problem R A F, R b, F c, F⁻¹ u over a copy of the values.
  const spmatt *A = prob->A;
  std::vector<double> value(static_cast<size_t>(std::max<int64_t>(A->size, 1)), 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = A->begin[j]; e < A->end[j]; ++e)
      value[e] = A->value[e] * r[A->index[e]] * f[j];
  std::vector<int64_t> begin(A->begin, A->begin + n), end(A->end, A->end + n);
  std::vector<int32_t> index(A->index, A->index + std::max<int64_t>(A->size, 1));
  begin.push_back(0);
  end.push_back(0);
  spmatt *As = spmat_createover(env->sys, env->mathenv, std::max(n, 1), std::max(m, 1), n, m, 0,
                                A->size, begin.data(), end.data(), index.data(), value.data());
  if (!As) {
    res->term = 1;
    return 1;
  }
  std::vector<double> b(m), c(n), u(n);
  for (int32_t i = 0; i < m; ++i) b[i] = prob->b[i] * r[i];
  for (int32_t j = 0; j < n; ++j) {
    c[j] = prob->c[j] * f[j];
    u[j] = prob->u && prob->u[j] < kInf ? prob->u[j] / f[j] : kInf;
  }
  const homoptlp_problem scaled{m, n, As, b.data(), c.data(), u.data()};
  const int32_t result = iterate(env, sett, &scaled, res);
  spmat_destroy(&As);
  for (int32_t j = 0; j < n && res->x.size() == static_cast<size_t>(n); ++j) {
    res->x[j] *= f[j];
    res->s[j] /= f[j];
    res->v[j] /= f[j];
  }
  for (int32_t i = 0; i < m && res->y.size() == static_cast<size_t>(m); ++i) res->y[i] *= r[i];
  return result;
}
