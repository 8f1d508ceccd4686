// Homogeneous tau elimination of the factor kernel. The tau row and column
// of the Newton system are kept out of the factor: two columns, f = (−c, 0)
// and g = (−g_x, h), are carried through the forward half of the factor
// (x parts scaled by F⁻¹, y parts A·D⁻¹-eliminated and forward-solved), and
// with Σ = diag(−I, I) the Schur pivot of the tau row is
//
//   diagtau = 1 − s²·(fᵀΣf − (gᵀΣg + β²)),
//
// whose square root `taupivot` the solves use (−1 when diagtau ≤ 1e-12; the
// solves then leave the tau direction 0). The quadratic forms are evaluated
// through the back halves of the columns, not as the differences of squares
// written above, which cancel near the end of a run (ipfac_taupivot). With
// the kernel's own right-hand side it rides along as column 0.
//
// Failure: 1 when a work array cannot be had; semidefinite blocks in the
// homogeneous mode are a failed internal check.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cpub/sysenv.h"
#include "homo/ipfacnumeric.h"
#include "math/mathenv.h"

namespace {

double sq(double v) { return v * v; }

void printnorms(ipfact *f, double nrmf1, double nrmf3, double nrmg1, double nrmg3) {
  sysenv_printf(f->env,
                "nrmf1: %18.12e nrmf2: %18.12e nrmf3: %18.12e nrmf4: %18.12e f5df5: %18.12e\n",
                nrmf1, 0.0, nrmf3, 0.0, 0.0);
  sysenv_printf(f->env,
                "nrmg1: %18.12e nrmg2: %18.12e nrmg3: %18.12e nrmg4: %18.12e g5dg5: %18.12e\n",
                nrmg1, 0.0, nrmg3, 0.0, 0.0);
}

// The back half of a forward-solved tau column q = (q_x, q_y): from
// u = F⁻¹·q_x (n; absent when q_x = 0) and v = L̂⁻¹·(q_y + B·u) (m, factor
// order), B = A·F⁻ᵀ, the normal-equation solution w = L̂⁻ᵀ·v = M⁻¹·(q_y + B·u)
// (m, row order) and the projection residual r = u − Bᵀw (n) are added into
// wsum and rsum, and 2·q_yᵀw − ‖r‖² is stored in value (q_y absent: 0). The
// status is that of the backward solve.
int32_t backhalf(ipfact *f, const double *u, const double *v, const double *qy, double *w,
                 double *r, double *wsum, double *rsum, double *value) {
  mathenvt *menv = f->mathenv;
  int32_t n = f->n, m = f->m;
  *value = 0.0;
  if (m >= 1) {
    std::memcpy(r, v, sizeof(double) * static_cast<size_t>(m));
    int32_t st = ipfac_backward(f, r);
    if (st != 0) return st;
    ipfac_torows(f, r, w);
    if (qy) *value += 2.0 * menv->k.dot(m, qy, 1, w, 1);
    menv->k.axpy(m, 1.0, w, 1, wsum, 1);
  }
  if (n >= 1) {
    if (m >= 1) {
      ipfac_mulblock(f, f->fin.Acol, 1, 1.0, w, m, 0.0, r, n);
      ipfac_applyscaling(f, 1, 0, 0, r);
      // r and its sum in one pass.
      ipfac_forpieces(f, n, [=](int64_t first, int64_t last) {
        for (int64_t j = first; j < last; ++j) {
          r[j] = (u ? u[j] : 0.0) - r[j];
          rsum[j] = rsum[j] + r[j];
        }
      });
    } else {
      for (int32_t j = 0; j < n; ++j) r[j] = u ? u[j] : 0.0;
      ipfac_addto(f, n, r, rsum);
    }
    double nr = menv->k.nrm2(n, r, 1);
    *value -= nr * nr;
  }
  return 0;
}

}  // namespace

int32_t ipfac_taucolumns(ipfact *f, const spmatt *Acol, const spmatt *Arow, int32_t rhsflag,
                         const double *rhsx, const double *rhsy, double *xcopy) {
  systimert t29;
  ipfac_phasebegin(f, &t29);
  SYSENV_ASSERT(f->env, f->nbar == 0);
  SYSENV_ASSERT(f->env, f->keepscratch && f->scratchx && f->scratchy);
  mathenvt *menv = f->mathenv;
  const ipfac_factorinputs &in = f->fin;
  int32_t n = f->n, m = f->m;
  int64_t m2 = 2 * static_cast<int64_t>(m);
  double *sx = f->scratchx, *sy = f->scratchy;
  bool sparseg = in.tauxnnz >= 1;
  // Columns first to last - 1 of the three take part in the product; W
  // holds just those.
  int32_t first = rhsflag ? 0 : 1, last = sparseg ? 3 : 2;
  int32_t failed = 0;
  double *W = ipfac_vec(f, (last - first) * static_cast<int64_t>(n), &failed);
  double *t = ipfac_vec(f, m, &failed);
  if (failed) {
    ipfac_vecfree(f, &W);
    ipfac_vecfree(f, &t);
    ipfac_phaseend(f, 29, &t29, 2);
    return 1;
  }
  // x parts F⁻¹·(rhs, −c, −g) and y parts (rhs, 0, h); the x part of the
  // right-hand side stays in xcopy, the others go to the kept columns.
  if (rhsflag) {
    if (n >= 1) {
      ipfac_copy(f, n, rhsx, xcopy);
      ipfac_applyscaling(f, 1, 0, 0, xcopy);
    }
    if (m >= 1) std::memcpy(sy, rhsy, sizeof(double) * static_cast<size_t>(m));
  }
  if (n >= 1) {
    for (int32_t j = 0; j < n; ++j) sx[j] = in.tauxdense ? -in.tauxdense[j] : 0.0;
    ipfac_applyscaling(f, 1, 0, 0, sx);
    if (sparseg) {
      ipfac_zero(f, n, sx + n);
      for (int32_t j = 0; j < in.tauxnnz; ++j) sx[n + in.tauxidx[j]] = -in.tauxval[j];
      ipfac_applyscaling(f, 1, 0, 0, sx + n);
    }
  }
  menv->k.zero(m, sy + m, 1);
  if (m >= 1) {
    if (in.tauy)
      std::memcpy(sy + m2, in.tauy, sizeof(double) * static_cast<size_t>(m));
    else
      menv->k.zero(m, sy + m2, 1);
  }
  // y parts += A·D⁻¹·(x parts): W_c = F⁻ᵀ·(x part of column c).
  int32_t result = 0;
  if (n >= 1) {
    for (int32_t c = first; c < last; ++c) {
      double *wc = W + static_cast<int64_t>(c - first) * n;
      ipfac_copy(f, n, c == 0 ? xcopy : sx + static_cast<int64_t>(c - 1) * n, wc);
      ipfac_applyscaling(f, 1, 0, 1, wc);
    }
    result = ipfac_mulmatrix(f, Acol, Arow, last - first, 1.0, W, n, 1.0,
                             sy + static_cast<int64_t>(first) * m, m);
  }
  // The y parts in factor order.
  for (int32_t c = first; result == 0 && c < 3; ++c) {
    double *col = sy + static_cast<int64_t>(c) * m;
    std::memcpy(t, col, sizeof(double) * static_cast<size_t>(m));
    ipfac_topositions(f, t, col);
  }
  ipfac_vecfree(f, &W);
  ipfac_vecfree(f, &t);
  ipfac_phaseend(f, 29, &t29, 2);
  return result;
}

int32_t ipfac_taupivot(ipfact *f, int32_t rhsflag, double *ycopy) {
  mathenvt *menv = f->mathenv;
  const ipfac_factorinputs &in = f->fin;
  int32_t n = f->n, m = f->m;
  double *sx = f->scratchx, *sy = f->scratchy;
  int32_t result = 0;
  for (int32_t c = rhsflag ? 0 : 1; result == 0 && c < 3; ++c)
    result = ipfac_forward(f, sy + static_cast<int64_t>(c) * m);
  if (result != 0) return result;
  if (rhsflag && m >= 1) std::memcpy(ycopy, sy, sizeof(double) * static_cast<size_t>(m));
  double nrmf1 = n >= 1 ? menv->k.nrm2(n, sx, 1) : 0.0;
  double nrmf3 = m >= 1 ? menv->k.nrm2(m, sy + m, 1) : 0.0;
  double nrmg1 = n >= 1 && in.tauxnnz >= 1 ? menv->k.nrm2(n, sx + n, 1) : 0.0;
  double nrmg3 = m >= 1 ? menv->k.nrm2(m, sy + 2 * static_cast<int64_t>(m), 1) : 0.0;
  // F − G = (f + g)ᵀK⁻¹(f − g), K = [−D Aᵀ; A 0] with the factored M. The
  // forward-solved form −‖u_f‖² + ‖v_f‖² + ‖u_g‖² − ‖v_g‖² cancels badly
  // once D⁻¹ is large (near the end of a run the squares grow like 1/μ
  // while their difference stays moderate) and the pivot then comes out
  // with the wrong sign. With w_q and r_q the back halves of column q
  // (backhalf), each quadratic form is
  //
  //   qᵀK⁻¹q = 2·q_yᵀw_q − ‖r_q‖² − w_qᵀ(M − B·Bᵀ)w_q,
  //
  // without the cancellation of large squares. Without regularization of
  // the factor the last term is 0; a regularized factor (absolute or
  // relative diagonal regularization, boosted pivots) has an M − B·Bᵀ that
  // is not at hand, and there the mixed form
  //
  //   F − G = −wᵀh − rᵀ(u_f − u_g),  w = w_f + w_g, r = r_f + r_g,
  //
  // exact for the factored M, serves. w and r are kept for the solves
  // (ipfac_solvetau). The printed norms stay those of the forward-solved
  // columns.
  int32_t failed = 0;
  double *w = ipfac_vec(f, m, &failed);
  double *r = ipfac_vec(f, std::max(n, m), &failed);
  if (failed) result = 1;
  const double *uf = sx, *ug = in.tauxnnz >= 1 ? sx + n : nullptr;
  double *rsum = sx + 2 * static_cast<int64_t>(n), *wsum = sy + 3 * static_cast<int64_t>(m);
  ipfac_zero(f, n, rsum);
  menv->k.zero(m, wsum, 1);
  double qf = 0.0, qg = 0.0;
  if (result == 0) result = backhalf(f, uf, sy + m, nullptr, w, r, wsum, rsum, &qf);
  if (result == 0)
    result = backhalf(f, ug, sy + 2 * static_cast<int64_t>(m), in.tauy, w, r, wsum, rsum, &qg);
  bool regularized = f->dparam[IPFAC_RTOL_ABSSREGU] > 0.0 || f->dparam[IPFAC_DPAR_RELREG] > 0.0 ||
                     f->counts[18] > 0;
  double FmG = qf - qg;
  if (result == 0 && regularized) {
    FmG = 0.0;
    if (m >= 1 && in.tauy) FmG -= menv->k.dot(m, wsum, 1, in.tauy, 1);
    for (int32_t j = 0; j < n; ++j) FmG -= rsum[j] * (uf[j] - (ug ? ug[j] : 0.0));
  }
  ipfac_vecfree(f, &w);
  ipfac_vecfree(f, &r);
  if (result != 0) return result;
  double F = -sq(nrmf1) + sq(nrmf3), G = -sq(nrmg1) + sq(nrmg3);
  double s2 = sq(in.scaltau);
  int32_t loglevel = f->iparam[IPFAC_IPAR_LOGLEVEL];
  if (loglevel >= 6) {
    printnorms(f, nrmf1, nrmf3, nrmg1, nrmg3);
    sysenv_printf(f->env, "scaltau: %e betatau: %e\n", in.scaltau, in.betatau);
  }
  double diagtau = 1.0 - s2 * (FmG - sq(in.betatau));
  if (diagtau <= 1e-12) {
    f->taupivot = -1.0;
    if (loglevel >= 2) {
      printnorms(f, nrmf1, nrmf3, nrmg1, nrmg3);
      sysenv_printf(f->env,
                    "Negative diagtau: %.1e=1.0-(%.1e)+(%.1e) scaltau: %.1e ratio: %24.16e \n",
                    1.0 - s2 * FmG, s2 * F, s2 * G, in.scaltau, nrmf3 / nrmf1);
    }
  } else {
    f->taupivot = std::sqrt(diagtau);
  }
  return 0;
}
