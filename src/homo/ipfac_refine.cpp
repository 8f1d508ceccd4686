// Iterative refinement of a homogeneous solve: the residual of the Newton
// system at the current solution is formed (in the forward-transformed
// coordinates of the solve), a correction is solved with the same factor,
// and corrections are accepted while their norm shrinks. Stop rules: a
// correction not smaller than the previous one (the first compares with the
// solution itself) is undone; one below 1e-10 of the first solution's norm
// ends the loop; one that shrinks by less than the factor 0.9 is kept and
// ends the loop; at most integer setting 4 steps.
//
// Status: 0 after any stop rule, 1 out of space (solution as it stands), or
// the status of the correction's solve.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cpub/sysenv.h"
#include "homo/ipfacnumeric.h"
#include "math/mathenv.h"

namespace {

double gdot(const ipfact *f, const double *v) {
  double s = 0.0;
  for (int32_t j = 0; j < f->fin.tauxnnz; ++j) s += f->fin.tauxval[j] * v[f->fin.tauxidx[j]];
  return s;
}

struct refinework {
  double *xb = nullptr, *yb = nullptr, *zc = nullptr, *r = nullptr, *t = nullptr;
  // The y part of the residual before the elimination of x (row order), for
  // the tau elimination: y_rhs + τ_b·s·h − A·F⁻ᵀ·x_b.
  double *ry = nullptr;
};

// The residual of the system at (xb, yb, taub, z) written into (x, y, tau),
// forward-transformed like the solve's right-hand side (y in row order).
int32_t residual(ipfact *f, const double *xrhs, const double *yrhs, const double *taurhs,
                 const refinework &w, double taub, const double *z, double *x, double *y,
                 double *tau) {
  mathenvt *menv = f->mathenv;
  const ipfac_factorinputs &in = f->fin;
  int32_t n = f->n, m = f->m;
  double s = in.scaltau;
  std::memcpy(y, yrhs, sizeof(double) * static_cast<size_t>(m));
  *tau = *taurhs;
  if (m > 0) std::memcpy(w.ry, yrhs, sizeof(double) * static_cast<size_t>(m));
  if (n > 0) {
    double *r = w.r;
    ipfac_copy(f, n, w.xb, r);
    ipfac_applyscaling(f, 1, 0, 1, r);
    // F⁻ᵀ·x_b serves both y parts: the one before the elimination of x is
    // formed from it here, before r is reused.
    if (m > 0 && ipfac_mulmatrix(f, in.Acol, in.Arow, 1, -1.0, r, n, 1.0, w.ry, m) != 0) return 1;
    if (in.tauxdense) *tau += menv->k.dot(n, in.tauxdense, 1, r, 1);
    *tau += gdot(f, r);
    ipfac_copy(f, n, r, x);
    ipfac_applyscaling(f, 0, 1, 1, x);
    ipfac_applyscaling(f, 0, 1, 0, x);
    ipfac_addto(f, n, z, x);
    for (int32_t j = 0; j < in.tauxnnz; ++j) x[in.tauxidx[j]] -= taub * s * in.tauxval[j];
    ipfac_addto(f, n, xrhs, x);
    ipfac_applyscaling(f, 1, 0, 0, x);
    const double *xb = w.xb;
    ipfac_forpieces(f, n, [=](int64_t first, int64_t last) {
      for (int64_t j = first; j < last; ++j) r[j] = x[j] - xb[j];
    });
    ipfac_applyscaling(f, 1, 0, 1, r);
    if (ipfac_mulmatrix(f, in.Acol, in.Arow, 1, 1.0, r, n, 1.0, y, m) != 0) return 1;
  }
  if (in.tauy && m > 0) {
    menv->k.axpy(m, taub * s, in.tauy, 1, y, 1);
    menv->k.axpy(m, taub * s, in.tauy, 1, w.ry, 1);
  }
  if (f->iparam[IPFAC_IPAR_LOGLEVEL] > 0)
    sysenv_printf(f->env, "Refine     ||rry||: %e\n", menv->k.nrm2(m, y, 1));
  if (in.tauy && m > 0) *tau -= menv->k.dot(m, in.tauy, 1, w.yb, 1);
  if (s != 0.0) *tau -= (in.betatau * in.betatau * s * s + 1.0) * taub / s;
  return 0;
}

double norm3(ipfact *f, const double *x, const double *y, double tau) {
  double sx = f->mathenv->k.nrm2(f->n, x, 1), sy = f->mathenv->k.nrm2(f->m, y, 1);
  return std::sqrt(sx * sx + sy * sy + tau * tau);
}

}  // namespace

int32_t ipfac_refine(ipfact *f, const double *xrhs, const double *, const double *yrhs,
                     const double *taurhs, const double *tau2, double nrm0, double *x, double *,
                     double *y, double *tau, double *z, double *work, double *xwork)
{
  int32_t maxit = f->iparam[IPFAC_IPAR_REFINE];
  if (maxit < 1) return 0;
  SYSENV_ASSERT(f->env, f->nbar == 0);
  systimert t137;
  ipfac_phasebegin(f, &t137);
  mathenvt *menv = f->mathenv;
  int32_t n = f->n, m = f->m, loglevel = f->iparam[IPFAC_IPAR_LOGLEVEL];
  int32_t failed = 0;
  refinework w;
  double *ownx = xwork ? nullptr : ipfac_vec(f, n, &failed);
  w.xb = xwork ? xwork : ownx;
  w.yb = ipfac_vec(f, m, &failed);
  w.zc = ipfac_vec(f, n, &failed);
  double *own = work ? nullptr : ipfac_vec(f, std::max(n, m), &failed);
  w.r = work ? work : own;
  w.t = ipfac_vec(f, m, &failed);
  w.ry = ipfac_vec(f, m, &failed);
  int32_t status = failed;
  if (status == 0 && loglevel > 0)
    sysenv_printf(f->env,
                  "Refine(  ) ||f||_2: %.1e ||rry||_2: %.1e ||rrx||_2: %.1e ||rrdotx||_2: %.1e "
                  "rrtau: %.1e (scaltau: %.1e)\n",
                  nrm0, menv->k.nrm2(m, yrhs, 1), menv->k.nrm2(n, xrhs, 1), 0.0,
                  std::fabs(*taurhs * f->fin.scaltau), f->fin.scaltau);
  double prev = nrm0, target = 1e-10 * nrm0;
  for (int32_t step = 0; status == 0; ++step) {
    ipfac_copy(f, n, x, w.xb);
    std::memcpy(w.yb, y, sizeof(double) * static_cast<size_t>(m));
    double taub = *tau;
    status = residual(f, xrhs, yrhs, taurhs, w, taub, z, x, y, tau);
    if (status != 0) break;
    std::memcpy(w.t, y, sizeof(double) * static_cast<size_t>(m));
    ipfac_topositions(f, w.t, y);
    status = ipfac_forward(f, y);
    if (status == 0)
      status = ipfac_solvestages(f, x, y, nullptr, w.ry, tau, tau2, w.zc, nullptr, w.r);
    if (status != 0) break;
    double nrm = norm3(f, x, y, *tau);
    if (loglevel > 1)
      sysenv_printf(f->env, "nrmdx: %e nrmdy: %e nrmddotx: %e nrmdtau: %e\n",
                    menv->k.nrm2(n, x, 1), menv->k.nrm2(m, y, 1), 0.0, std::fabs(*tau));
    if (loglevel > 0)
      sysenv_printf(f->env, "Refine(%2d) ||f||_2: %.1e Max it: %d\n", step, nrm, maxit);
    if (nrm >= prev) {
      ipfac_copy(f, n, w.xb, x);
      std::memcpy(y, w.yb, sizeof(double) * static_cast<size_t>(m));
      *tau = taub;
      if (loglevel > 0)
        sysenv_printf(f->env,
                      "Restore because norm of forward solution is increasing and terminate.\n");
      break;
    }
    ipfac_addto(f, n, w.xb, x);
    menv->k.axpy(m, 1.0, w.yb, 1, y, 1);
    *tau += taub;
    ipfac_addto(f, n, w.zc, z);
    if (target >= nrm) {
      if (loglevel > 0) sysenv_printf(f->env, "Termination is reached.\n");
      break;
    }
    if (nrm > 0.9 * prev) {
      if (loglevel > 0)
        sysenv_printf(f->env,
                      "Iterartive refinement terminate because lack of sufficient improvement\n");
      break;
    }
    if (step + 1 >= maxit) break;
    prev = nrm;
  }
  if (status == 0 && loglevel > 0)
    sysenv_printf(f->env, "||x||: %10.1e ||y||: %10.1e ||dotx||: %10.1e ||tau||: %10.1e\n",
                  menv->k.nrm2(n, x, 1), menv->k.nrm2(m, y, 1), 0.0, std::fabs(*tau));
  for (double **p : {&ownx, &w.yb, &w.zc, &own, &w.t, &w.ry}) ipfac_vecfree(f, p);
  ipfac_phaseend(f, 137, &t137, 2);
  return status;
}
