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

struct projframe {
  intpntcot *st;
  double *P, *W, *V, *L;
};

void sdpproject_body(int32_t j, void *frame) {
  projframe *f = static_cast<projframe *>(frame);
  intpntcot *st = f->st;
  mathenvt *menv = st->mathenv;
  const int32_t n = st->sdpdim[j];
  if (n < 1) return;
  double *P = f->P + st->sdppackofs[j];
  double *W = f->W + st->sdpfullofs[j];
  double *V = f->V + st->sdpfullofs[j];
  double *L = f->L + st->sdpvecofs[j];
  intpntco_unpack(n, P, W);
  systimert t;
  intpntco_timerbegin(st, &t);
  menv->k.syevd(menv, MATHENV_LOWER, W, V, L, n, &st->status);
  intpntco_timerend(st, 48, &t);
  if (__atomic_load_n(&st->status, __ATOMIC_SEQ_CST) != 0) return;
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
  cotton_for32(st->cotton, st->numthreads >= 2, 0, st->numsdp, 1, sdpproject_body, &f);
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

int32_t intpntco_sdpeigmap_body(int32_t j, void *frame) {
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
  intpntco_unpack(k, P, A);
  systimert t;
  intpntco_timerbegin(st, &t);
  menv->k.syevd(menv, MATHENV_LOWER, A, V, eig, k, f->status);
  intpntco_timerend(st, 48, &t);
  const int32_t s = __atomic_load_n(f->status, __ATOMIC_SEQ_CST);
  if (s != 0) return s;
  const int64_t kk = static_cast<int64_t>(k) * k;
  std::memcpy(W, V, sizeof(double) * static_cast<size_t>(kk));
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
