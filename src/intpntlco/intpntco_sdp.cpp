// Semidefinite block kernels of the conic interior point: projection of
// packed blocks onto the positive semidefinite cone, the Jordan product
// (PQ + QP)/2 of two packed blocks, and the eigenvalue map that moves a
// block's eigenvalues into an interval (used by the centrality correctors).
// Blocks run in parallel loops; failures of the dense kernels go to the
// state's status word (1 out of space, other values kernel failures) and are
// turned into the results 0, 1 or 12.
#include <cmath>
#include <cstring>

#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "intpntlco/intpntco.h"
#include "math/mathenv.h"

namespace {

int32_t mapstatus(int32_t s) { return s == 0 ? 0 : (s == 1 ? 1 : 12); }

// Eigen-decomposition of one packed block of order n (timed into profile
// entry 48): A = V diag(L) V'. Returns the status word.
int32_t eigblock(intpntcot *st, int32_t n, const double *P, double *A, double *V, double *L,
                 int32_t *status) {
  mathenvt *menv = st->mathenv;
  intpntco_unpack(n, P, A);
  systimert t;
  intpntco_timerbegin(st, &t);
  menv->k.syevd(menv, MATHENV_LOWER, A, V, L, n, status);
  intpntco_timerend(st, 48, &t);
  return __atomic_load_n(status, __ATOMIC_SEQ_CST);
}

struct projframe {
  intpntcot *st;
  double *P, *W, *V, *L;
};

void intpntco_sdpproject_body(int32_t j, void *frame) {
  projframe *f = static_cast<projframe *>(frame);
  intpntcot *st = f->st;
  mathenvt *menv = st->mathenv;
  const int32_t n = st->sdpdim[j];
  if (n < 1) return;
  double *P = f->P + st->sdppackofs[j];
  double *W = f->W + st->sdpfullofs[j];
  double *V = f->V + st->sdpfullofs[j];
  double *L = f->L + st->sdpvecofs[j];
  if (eigblock(st, n, P, W, V, L, &st->status) != 0) return;
  for (int32_t i = 0; i < n; ++i) {
    const double l = L[i] > 0.0 ? L[i] : 0.0;  // NaN counts as 0
    menv->k.scal(n, std::sqrt(l), V + static_cast<int64_t>(i) * n, 1);
  }
  menv->k.psyrk(menv, st->cotton, st->numthreads, MATHENV_COLMAJOR, MATHENV_LOWER,
                MATHENV_NOTRANS, n, n, 1.0, V, n, 0.0, W, n, &st->status);
  intpntco_pack(n, W, P);
}

}  // namespace

int32_t intpntco_sdpproject(intpntcot *st, double *P, double *W, double *V, double *L) {
  if (st->numsdp <= 0) return 0;
  systimert t;
  intpntco_timerbegin(st, &t);
  projframe f{st, P, W, V, L};
  cotton_for32(st->cotton, st->numthreads >= 2, 0, st->numsdp, 1, intpntco_sdpproject_body, &f);
  const int32_t s = __atomic_load_n(&st->status, __ATOMIC_SEQ_CST);
  intpntco_timerend(st, 62, &t);
  return mapstatus(s);
}

int32_t intpntco_sdpjordan(intpntcot *st, const double *P, const double *Q, double *R, int32_t k,
                           intpntco_work w) {
  systimert t;
  intpntco_timerbegin(st, &t);
  mathenvt *menv = st->mathenv;
  const int64_t kk = static_cast<int64_t>(k) * k;
  double *E = intpntco_slice(menv, &w, kk);
  double *G = intpntco_slice(menv, &w, kk);
  double *T = intpntco_slice(menv, &w, kk);
  if (k > 0) {
    intpntco_unpack(k, P, E);
    intpntco_unpack(k, Q, G);
    menv->k.pgemm(menv, st->cotton, st->numthreads, MATHENV_COLMAJOR, MATHENV_NOTRANS,
                  MATHENV_NOTRANS, k, k, k, 0.5, E, k, G, k, 0.0, T, k, &st->status);
    int64_t p = 0;
    for (int32_t j = 0; j < k; ++j)
      for (int32_t i = j; i < k; ++i, ++p)
        R[p] = T[i + static_cast<int64_t>(j) * k] + T[j + static_cast<int64_t>(i) * k];
  }
  intpntco_timerend(st, 61, &t);
  return mapstatus(__atomic_load_n(&st->status, __ATOMIC_SEQ_CST));
}

int32_t intpntco_sdpeigmap_body(int32_t j, void *frame)
{
  intpntco_eigmapframe *f = static_cast<intpntco_eigmapframe *>(frame);
  intpntcot *st = f->st;
  mathenvt *menv = st->mathenv;
  const int32_t k = st->sdpdim[j];
  if (k < 1) return 0;
  double *P = f->P + st->sdppackofs[j];
  double *A = f->A + st->sdpfullofs[j];
  double *V = f->V + st->sdpfullofs[j];
  double *W = f->W + st->sdpfullofs[j];
  double *eig = f->eig + st->sdpvecofs[j];
  const int32_t s = eigblock(st, k, P, A, V, eig, f->status);
  if (s != 0) return s;
  const int64_t kk = static_cast<int64_t>(k) * k;
  intpntco_copy(W, V, kk);
  for (int32_t i = 0; i < k; ++i) {
    const double l = eig[i];
    const double v = (f->lo - std::fmin(l, f->lo)) + (f->hi - std::fmax(l, f->hi));
    eig[i] = v;
    menv->k.scal(k, v, V + static_cast<int64_t>(i) * k, 1);
  }
  menv->k.pgemm(menv, st->cotton, 1, MATHENV_COLMAJOR, MATHENV_NOTRANS, MATHENV_TRANS, k, k, k,
                1.0, V, k, W, k, 0.0, A, k, f->status);
  intpntco_pack(k, A, P);
  return 0;
}

namespace {

void eigmap_loop(int32_t j, void *frame) { intpntco_sdpeigmap_body(j, frame); }

}  // namespace

int32_t intpntco_sdpeigmap(intpntcot *st, double *P, double lo, double hi, intpntco_work w) {
  if (st->numsdp <= 0) return 0;
  const int64_t full = st->sdpfullofs[st->numsdp];
  intpntco_eigmapframe f;
  f.st = st;
  f.P = P;
  f.A = intpntco_slice(st->mathenv, &w, full);
  f.V = intpntco_slice(st->mathenv, &w, full);
  f.W = intpntco_slice(st->mathenv, &w, full);
  f.eig = intpntco_slice(st->mathenv, &w, st->sdpvecofs[st->numsdp]);
  f.lo = lo;
  f.hi = hi;
  f.status = &st->status;
  cotton_for32(st->cotton, st->numthreads >= 2, 0, st->numsdp, 1, eigmap_loop, &f);
  return __atomic_load_n(&st->status, __ATOMIC_SEQ_CST);
}

// ---------------------------------------------------------------------------
// Trial point and Nesterov-Todd scaling of one block: with mode 0 the pair
// X(a) = G (diag(l) + a dX^) G', S(a) = G^-T (diag(l) + a dS^) G^-1 is
// formed (and written packed); with mode 1 the packed X and S are read.
// Then X = L L', L' S L = U diag(sigma) U', l := sqrt(max(sigma, 0)),
// G := L U diag(l)^-1/2, G^-1 := diag(l)^1/2 U' L^-1 and W := G G'.

void intpntco_sdptrialbody(int32_t j, void *frame) {
  intpntco_sdptrialframe *f = static_cast<intpntco_sdptrialframe *>(frame);
  intpntcot *st = f->st;
  mathenvt *menv = st->mathenv;
  int32_t *status = f->status;
  auto failed = [&]() { return __atomic_load_n(status, __ATOMIC_SEQ_CST) != 0; };
  if (failed()) return;
  const int32_t d = st->sdpdim[j];
  if (d < 1) return;
  const int64_t fo = st->sdpfullofs[j], po = st->sdppackofs[j], vo = st->sdpvecofs[j];
  const int64_t nsq = st->sdpfullofs[st->numsdp];
  double *T1 = f->scratch + fo, *T2 = f->scratch + nsq + fo, *T3 = f->scratch + 2 * nsq + fo;
  double *T4 = f->scratch + 3 * nsq + fo;
  double *lam = f->lambda + vo, *G = f->G + fo, *Gi = f->Ginv + fo;
  double *X = f->X + po, *S = f->S + po;
  const int64_t dd = static_cast<int64_t>(d) * d;
  auto diagplus = [&](const double *dir, double *out) {
    intpntco_zero(out, dd);
    int64_t p = 0;
    for (int32_t c = 0; c < d; ++c)
      for (int32_t r = c; r < d; ++r, ++p)
        out[r + static_cast<int64_t>(c) * d] = (r == c ? lam[c] : 0.0) + f->a * dir[p];
  };
  if (f->mode == 0) {
    diagplus(f->dX + po, T4);
    intpntco_sdpcongr(menv, G, T4, T1, d, 0, status);
    intpntco_pack(d, T1, X);
  } else {
    intpntco_unpack(d, X, T1);
  }
  if (failed()) return;
  menv->k.potrf(menv, MATHENV_LOWER, d, T1, d, status);
  if (failed()) return;
  if (f->mode == 0) {
    diagplus(f->dS + po, T4);
    intpntco_sdpcongr(menv, Gi, T4, T2, d, 1, status);
    intpntco_pack(d, T2, S);
  }
  intpntco_unpack(d, S, T2);
  // T2 := L' S L.
  for (int32_t c = 0; c < d; ++c)
    for (int32_t r = 0; r < c; ++r) T1[r + static_cast<int64_t>(c) * d] = 0.0;
  menv->k.trmm(menv, MATHENV_COLMAJOR, MATHENV_RIGHT, MATHENV_LOWER, MATHENV_NOTRANS,
               MATHENV_NONUNIT, d, d, 1.0, T1, d, T2, d, status);
  menv->k.trmm(menv, MATHENV_COLMAJOR, MATHENV_LEFT, MATHENV_LOWER, MATHENV_TRANS,
               MATHENV_NONUNIT, d, d, 1.0, T1, d, T2, d, status);
  if (failed()) return;
  menv->k.syevd(menv, MATHENV_LOWER, T2, T3, lam, d, status);
  if (failed()) return;
  for (int32_t i = 0; i < d; ++i) lam[i] = std::sqrt(lam[i] > 0.0 ? lam[i] : 0.0);
  // G^-1 := diag(sqrt l) U' L^-1.
  for (int32_t c = 0; c < d; ++c)
    for (int32_t r = 0; r < d; ++r)
      Gi[r + static_cast<int64_t>(c) * d] = T3[c + static_cast<int64_t>(r) * d];
  menv->k.trsm(menv, MATHENV_COLMAJOR, MATHENV_RIGHT, MATHENV_LOWER, MATHENV_NOTRANS,
               MATHENV_NONUNIT, d, d, 1.0, T1, d, Gi, d, status);
  for (int32_t r = 0; r < d; ++r) menv->k.scal(d, std::sqrt(lam[r]), Gi + r, d);
  // G := L U diag(1/sqrt l).
  intpntco_copy(G, T3, dd);
  menv->k.trmm(menv, MATHENV_COLMAJOR, MATHENV_LEFT, MATHENV_LOWER, MATHENV_NOTRANS,
               MATHENV_NONUNIT, d, d, 1.0, T1, d, G, d, status);
  for (int32_t c = 0; c < d; ++c)
    menv->k.scal(d, 1.0 / std::sqrt(lam[c]), G + static_cast<int64_t>(c) * d, 1);
  if (f->W) {
    menv->k.syrk(menv, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, d, d, 1.0, G, d, 0.0,
                 T4, d, status);
    intpntco_pack(d, T4, f->W + po);
  }
}
