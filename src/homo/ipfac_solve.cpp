// Homogeneous normal-equation solve of the factorization object: the x part
// is eliminated with the caller's scaling F (D = F·Fᵀ), the normal equations
// are solved with the two halves of the factor L̂·L̂ᵀ (sparse Cholesky with
// the dense-column correction), tau is eliminated through the two stored
// tau columns f and g and the pivot √diagtau, and the solution is written
// back after an optional iterative refinement.
//
// Status: 0, 1 out of space (the caller's vectors unchanged), 2 a dense
// kernel failure, 4 a non-positive pivot, or the refinement's status.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacblkschur.h"
#include "homo/ipfacnumeric.h"
#include "math/bypairs.h"
#include "math/mathenv.h"
#include "math/spchol/spchol.h"

double *ipfac_vec(ipfact *f, int64_t n, int32_t *failed) {
  return IPFAC_SCRATCH(f, n + 1, double, failed);
}

void ipfac_vecfree(ipfact *f, double **v) { IPFAC_SCRATCHFREE(f, *v); }

namespace {

struct piecesrec {
  int64_t n;
  void (*piece)(int64_t, int64_t, void *);
  void *user;
};

void runpiece(int32_t k, void *user)
{
  const piecesrec *r = static_cast<const piecesrec *>(user);
  const int64_t first = k * IPFAC_PIECE;
  r->piece(first, std::min(r->n, first + IPFAC_PIECE), r->user);
}

}  // namespace

void ipfac_runpieces(const ipfact *f, int64_t n, void (*piece)(int64_t, int64_t, void *),
                     void *user)
{
  if (n <= 0) return;
  if (n < 4 * IPFAC_PIECE || f->numthreads < 2 || !f->cotton) {
    piece(0, n, user);
    return;
  }
  piecesrec rec{n, piece, user};
  const int32_t pieces = static_cast<int32_t>((n + IPFAC_PIECE - 1) / IPFAC_PIECE);
  cotton_for32(f->cotton, 1, 0, pieces, 1, runpiece, &rec);
}

void ipfac_copy(const ipfact *f, int64_t n, const double *src, double *dst)
{
  ipfac_forpieces(f, n, [=](int64_t first, int64_t last) {
    std::memcpy(dst + first, src + first, sizeof(double) * static_cast<size_t>(last - first));
  });
}

void ipfac_addto(const ipfact *f, int64_t n, const double *x, double *y)
{
  ipfac_forpieces(f, n, [=](int64_t first, int64_t last) {
    math_bypairs(first, last, x, y, [](double u, double v) { return u + v; });
  });
}

void ipfac_axpy(const ipfact *f, int64_t n, double alpha, const double *x, double *y)
{
  if (alpha == 0.0) return;
  if (alpha == 1.0) {
    ipfac_addto(f, n, x, y);
  } else if (alpha == -1.0) {
    ipfac_forpieces(f, n, [=](int64_t first, int64_t last) {
      math_bypairs(first, last, x, y, [](double u, double v) { return u - v; });
    });
  } else {
    ipfac_forpieces(f, n, [=](int64_t first, int64_t last) {
      math_bypairs(first, last, x, y, [alpha](double u, double v) { return u + alpha * v; });
    });
  }
}

void ipfac_zero(const ipfact *f, int64_t n, double *x)
{
  ipfac_forpieces(f, n, [=](int64_t first, int64_t last) {
    std::memset(x + first, 0, sizeof(double) * static_cast<size_t>(last - first));
  });
}

void ipfac_negate(const ipfact *f, int64_t n, double *x)
{
  ipfac_forpieces(f, n, [=](int64_t first, int64_t last) {
    math_bypairs(first, last, x, x, [](double u, double) { return -u; });
  });
}

int32_t ipfac_srcode(sysenvt *env, int32_t status) {
  return ipfac_mapspcholresult(env, status == SPCHOL_ERR_KERNEL ? 2 : status);
}

void ipfac_torows(const ipfact *f, const double *x, double *y) {
  for (int32_t i = 0; i < f->m; ++i) y[f->perm[i]] = x[i];
}

void ipfac_topositions(const ipfact *f, const double *x, double *y) {
  for (int32_t i = 0; i < f->m; ++i) y[i] = x[f->perm[i]];
}

namespace {

bool hastaucolumns(const ipfact *f) { return f->keepscratch && f->scratchx && f->scratchy; }

// The x and z parts of the back-substitution in one pass over the
// entries: x := w − x (x as it stands without w), then + ts·f and − ts·g
// for the tau columns given, and z := −z, then + ts·t for a dense tau
// column t. Each entry is rounded as the separate updates round it (a
// negation is exact, and u + (±1)·v is u ± v).
void backcombine(const ipfact *f, int64_t n, const double *w, const double *fx, const double *gx,
                 const double *tz, double ts, double *x, double *z)
{
  ipfac_forpieces(f, n, [=](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) {
      double u = w ? -x[i] + w[i] : x[i];
      if (fx) u = u + ts * fx[i];
      if (gx) u = u + -ts * gx[i];
      x[i] = u;
      double v = -z[i];
      if (tz) v = v + ts * tz[i];
      z[i] = v;
    }
  });
}

}  // namespace

int32_t ipfac_forward(ipfact *f, double *x) {
  if (f->m < 1) return 0;
  int32_t r = ipfac_srcode(f->env, spchol_solvel(f->chol, f->cotton, f->numthreads, x));
  if (r != 0) return r;
  // The block-Schur record carries the whole dense correction here. The
  // two halves are then not transposes of each other, but together they
  // still apply M⁻¹, which is all the tau elimination asks of them (it
  // evaluates its quadratic forms through the back halves).
  if (f->blkschur && f->blkschur->active)
    return ipfac_blkschur_solve(f, f->numthreads, f->fin.Acol, 1, nullptr, 0, x, f->m);
  ipfac_densehalf(f, x, false);
  return 0;
}

int32_t ipfac_backward(ipfact *f, double *x) {
  if (f->m < 1) return 0;
  if (!f->blkschur || !f->blkschur->active) ipfac_densehalf(f, x, true);
  return ipfac_srcode(f->env, spchol_solvelt(f->chol, f->cotton, f->numthreads, x));
}

void ipfac_solvetau(ipfact *f, const double *x, const double *yrhs, const double *tau2,
                    double *tau) {
  if (!hastaucolumns(f) || f->taupivot <= 0.0) {
    *tau = 0.0;
    return;
  }
  mathenvt *menv = f->mathenv;
  int32_t n = f->n, m = f->m;
  // C = (f + g)ᵀK⁻¹(x, y). In the forward-solved coordinates it is
  // (v_f + v_g)ᵀv − (u_f + u_g)ᵀx, whose two products grow like 1/μ and
  // cancel; with the stored w = M⁻¹·(…) and r = u − Bᵀw of f + g (see
  // ipfac_taupivot) the same value is wᵀy_rhs − rᵀx, y_rhs the y part of the
  // right-hand side before the elimination of x.
  const double *rsum = f->scratchx + 2 * static_cast<int64_t>(n);
  const double *wsum = f->scratchy + 3 * static_cast<int64_t>(m);
  double c = menv->k.pdot(menv, f->cotton, f->numthreads, m, wsum, 1, yrhs, 1) -
             menv->k.pdot(menv, f->cotton, f->numthreads, n, rsum, 1, x, 1);
  double t2 = tau2 ? *tau2 : 0.0;
  *tau = f->fin.scaltau * (t2 - c + *tau) / f->taupivot;
}

int32_t ipfac_backsolve(ipfact *f, double *x, double *y, double *dotx, double *tau, double *z,
                        double *work)
{
  mathenvt *menv = f->mathenv;
  int32_t n = f->n, m = f->m;
  double s = f->fin.scaltau;
  bool cols = hastaucolumns(f);
  *tau = !cols || f->taupivot <= 0.0 ? 0.0 : *tau / f->taupivot;
  double ts = *tau * s;
  if (cols && ts != 0.0) {
    menv->k.axpy(m, -ts, f->scratchy + m, 1, y, 1);
    menv->k.axpy(m, ts, f->scratchy + 2 * static_cast<int64_t>(m), 1, y, 1);
  }
  int32_t r = ipfac_backward(f, y);
  if (r != 0) return r;
  int32_t failed = 0;
  double *ww = work ? nullptr : ipfac_vec(f, std::max(n, m), &failed);
  double *zw = z ? nullptr : ipfac_vec(f, n, &failed);
  if (failed) {
    ipfac_vecfree(f, &ww);
    ipfac_vecfree(f, &zw);
    return 1;
  }
  double *w = work ? work : ww;
  if (!z) z = zw;
  std::memcpy(w, y, sizeof(double) * static_cast<size_t>(m));
  ipfac_torows(f, w, y);
  if (n > 0) {
    ipfac_mulblock(f, f->fin.Acol, 1, 1.0, y, m, 0.0, z, n);
    ipfac_copy(f, n, z, w);
    const bool taus = ts != 0.0;
    const double *fx = cols && taus ? f->scratchx : nullptr;
    const double *gx = cols && taus && f->fin.tauxnnz > 0 ? f->scratchx + n : nullptr;
    const double *tz = f->fin.tauxdense && taus ? f->fin.tauxdense : nullptr;
    if (dotx) {
      // The record's members left the x elimination: their values come
      // from the extended unknowns (u, the scaled x value of a member).
      ipfac_blkschur_zero(f, w);
      ipfac_applyscaling(f, 1, 0, 0, w);
      ipfac_blkschur_copyscaled(f, 1.0, z, w);
      ipfac_blkschur_diagscale(f, 0, w);
      ipfac_negate(f, n, x);
      ipfac_addto(f, n, w, x);
      ipfac_blkschur_contract(f->env, f->blkschur, 1.0, dotx, x);
      backcombine(f, n, nullptr, fx, gx, tz, ts, x, z);
    } else {
      ipfac_applyscaling(f, 1, 0, 0, w);
      backcombine(f, n, w, fx, gx, tz, ts, x, z);
    }
  }
  SYSENV_ASSERT(f->env, f->nbar == 0);
  ipfac_vecfree(f, &ww);
  ipfac_vecfree(f, &zw);
  return 0;
}

void ipfac_finish(ipfact *f, const double *xw, const double *barw, const double *yw, double tauw,
                  int32_t mode, double *x, double *xbar, double *y, double *tau) {
  int32_t n = f->n, m = f->m;
  ipfac_copy(f, n, xw, x);
  if (f->nbarnz > 0 && barw && xbar)
    std::memcpy(xbar, barw, sizeof(double) * static_cast<size_t>(f->nbarnz));
  if (m > 0) std::memcpy(y, yw, sizeof(double) * static_cast<size_t>(m));
  *tau = tauw;
  if (f->fin.scaleback) {
    ipfac_applyscaling(f, 1, 0, 1, x);
    if (mode != 0) ipfac_applyscaling(f, 0, 1, 1, x);
  } else if (mode == 0) {
    ipfac_applyscaling(f, 0, 0, 1, x);
  }
}

int32_t ipfac_solvestages(ipfact *f, double *x, double *y, double *dotx, const double *yrhs,
                          double *tau, const double *tau2, double *z, double *nrm, double *work)
{
  ipfac_solvetau(f, x, yrhs, tau2, tau);
  if (nrm) {
    mathenvt *menv = f->mathenv;
    double sx = menv->k.nrm2(f->n, x, 1), sy = menv->k.nrm2(f->m, y, 1);
    double sd = dotx ? menv->k.nrm2(ipfac_blkschur_size(f->blkschur), dotx, 1) : 0.0;
    *nrm = std::sqrt(sx * sx + sy * sy + sd * sd + *tau * *tau);
  }
  return ipfac_backsolve(f, x, y, dotx, tau, z, work);
}

int32_t ipfac_solve(ipfact *f, const double *tau2, int32_t mode, double *x, double *xbar, double *y,
                    double *tau, double *z, double *work)
{
  int64_t ticks = osutil_now();
  int32_t n = f->n, m = f->m;
  SYSENV_ASSERT(f->env, f->nbar == 0);
  SYSENV_ASSERT(f->env, f->factored != 0);
  SYSENV_ASSERT(f->env, n == 0 || (z && f->fin.scalefunc && f->fin.Acol));
  // With an active block-Schur record the members of its blocks leave the
  // x elimination: their x values go to the extended unknowns (dotx),
  // which the record's stage solves between the halves of the factor.
  // With the tau columns the members stay in x: the tau component is
  // recovered from the x part of the right-hand side (ipfac_solvetau) and
  // the kept columns were eliminated with their members in x.
  const bool record = n > 0 && m > 0 && f->blkschur && f->blkschur->active && !hastaucolumns(f);
  const int32_t S = record ? ipfac_blkschur_size(f->blkschur) : 0;
  int32_t failed = 0;
  double *xw = ipfac_vec(f, n, &failed);
  double *yw = ipfac_vec(f, m, &failed);
  double *w = ipfac_vec(f, std::max(n, m), &failed);
  double *dotx = record ? ipfac_vec(f, S, &failed) : nullptr;
  int32_t status = failed;
  double tauw = *tau;
  if (status == 0) {
    ipfac_copy(f, n, x, xw);
    std::memcpy(yw, y, sizeof(double) * static_cast<size_t>(m));
    if (record) {
      ipfac_blkschur_zero(f, xw);
      ipfac_applyscaling(f, 1, 0, 0, xw);
      ipfac_copy(f, n, xw, w);
      ipfac_applyscaling(f, 1, 0, 1, w);
      // The members' scales applied twice carry d_j into w, once into xw.
      ipfac_blkschur_copyscaled(f, 1.0, x, w);
      ipfac_blkschur_diagscale(f, 0, w);
      ipfac_blkschur_diagscale(f, 0, w);
      ipfac_blkschur_copyscaled(f, 1.0, x, xw);
      ipfac_blkschur_diagscale(f, 0, xw);
      ipfac_blkschur_expand(f, 1.0, x, dotx);
    } else if (n > 0) {
      ipfac_applyscaling(f, 1, 0, 0, xw);
      ipfac_copy(f, n, xw, w);
      ipfac_applyscaling(f, 1, 0, 1, w);
    }
    if (n > 0) status = ipfac_mulmatrix(f, f->fin.Acol, f->fin.Arow, 1, 1.0, w, n, 1.0, yw, m);
  }
  if (status == 0) {
    std::memcpy(w, yw, sizeof(double) * static_cast<size_t>(m));
    ipfac_topositions(f, w, yw);
    if (record) {
      status = ipfac_srcode(f->env, spchol_solvel(f->chol, f->cotton, f->numthreads, yw));
      if (status == 0)
        status = ipfac_blkschur_solve(f, f->numthreads, f->fin.Acol, 1, dotx, S, yw, m);
    } else {
      status = ipfac_forward(f, yw);
    }
  }
  if (status == 0) {
    bool refine = f->iparam[IPFAC_IPAR_REFINE] > 0;
    double nrm = 0.0;
    // w is free from here on: the back-substitution and the refinement
    // work in it.
    status = ipfac_solvestages(f, xw, yw, dotx, y, &tauw, tau2, z, refine ? &nrm : nullptr, w);
    if (status == 0 && refine)
      status = ipfac_refine(f, x, xbar, y, tau, tau2, nrm, xw, nullptr, yw, &tauw, z, w, work);
  }
  if (status == 0) ipfac_finish(f, xw, nullptr, yw, tauw, mode, x, xbar, y, tau);
  ipfac_vecfree(f, &xw);
  ipfac_vecfree(f, &yw);
  ipfac_vecfree(f, &w);
  ipfac_vecfree(f, &dotx);
  ipfac_ticksadd(f, 34, ticks);
  return status;
}
