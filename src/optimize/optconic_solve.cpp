// Solve pipeline of the conic front end: per-cone result arrays over the
// cone list, the reformulation stage, and the copy of the per-cone results
// to the caller's offsets. On out of memory or an internal failure every
// output is zeroed, so that no stale values reach the caller.
#include <cstring>
#include <initializer_list>

#include "cpub/sysenv.h"
#include "optimize/afcoco.h"
#include "optimize/optconic_solve.h"

namespace {

// Status count of entry i: its dimension for codes 0 to 3, else 1.
int64_t statuscount(const afcocot *cones, int64_t i)
{
  return cones->type[i] <= AFCOCO_TYPE_FREE ? cones->dim[i] : 1;
}

template <class T>
void zero(T *a, int64_t n)
{
  if (a && n > 0) std::memset(a, 0, static_cast<size_t>(n) * sizeof(T));
}

void zerooutputs(const optconic_solvet *p, int64_t barlen, int32_t *stat, int64_t nstat,
                 double *duals, int64_t ndual)
{
  for (double *v : {p->xc, p->y, p->slc, p->suc}) zero(v, p->m);
  for (double *v : {p->xx, p->slx, p->sux}) zero(v, p->n);
  zero(p->barx, barlen);
  zero(p->bars, barlen);
  zero(p->skc, p->m);
  zero(p->skx, p->n);
  zero(stat, nstat);
  zero(duals, ndual);
}

}  // namespace

int32_t optconic_solve(const optconic_solvet *p)
{
  sysenvt *env = p->env;
  sysenv_timerstart(env, &p->info->marks[0]);
  SYSENV_ASSERT(env, p->c != nullptr || p->n == 0);
  SYSENV_ASSERT(env, p->sett->check_flag_a == 0 && p->sett->check_flag_b == 0);
  const afcocot *cones = p->cones;
  const int64_t count = cones ? cones->count : 0;
  int64_t barlen = 0;
  for (int32_t j = 0; j < p->q; ++j) barlen += int64_t{p->bardim[j]} * (p->bardim[j] + 1) / 2;

  *p->prosta = 0;
  *p->solsta = 0;
  if (p->extra1) {
    *p->extra1 = 0;
    if (p->extra2) *p->extra2 = 0;
  }
  int64_t nstat = 0, ndual = 0;
  for (int64_t i = 0; i < count; ++i) {
    nstat += statuscount(cones, i);
    ndual += cones->dim[i];
  }
  double *cc = SYSENV_CALLOC(env, static_cast<size_t>(p->m > 0 ? p->m : 1), double);
  int32_t *stat = SYSENV_CALLOC(env, static_cast<size_t>(nstat > 0 ? nstat : 1), int32_t);
  double *duals = SYSENV_CALLOC(env, static_cast<size_t>(ndual > 0 ? ndual : 1), double);
  int64_t *stastart = SYSENV_CALLOC(env, static_cast<size_t>(count > 0 ? count : 1), int64_t);
  int64_t *dualstart = SYSENV_CALLOC(env, static_cast<size_t>(count > 0 ? count : 1), int64_t);
  int32_t result = cc && stat && duals && stastart && dualstart ? 0 : 1;
  if (result == 0) {
    int64_t s = 0, d = 0;
    for (int64_t i = 0; i < count; ++i) {
      stastart[i] = s;
      dualstart[i] = d;
      s += statuscount(cones, i);
      d += cones->dim[i];
    }
    *p->solsta = 11;
    result = optconic_conicstage(p, cc, stat, stastart, duals, dualstart);
  }
  if (result == 1 || result == 12) {
    zerooutputs(p, barlen, stat, stat ? nstat : 0, duals, duals ? ndual : 0);
  }
  SYSENV_ASSERT(env, *p->solsta >= 0);
  if (stat && duals && stastart && dualstart) {
    for (int64_t i = 0; i < count; ++i) {
      for (int64_t t = 0; t < statuscount(cones, i); ++t) {
        const int32_t v = stat[stastart[i] + t];
        SYSENV_ASSERT(env, v >= 0 && v <= 10);
        p->conesta[p->conestaptr[i] + t] = v;
      }
      for (int64_t t = 0; t < cones->dim[i]; ++t)
        p->conedual[p->conedualptr[i] + t] = duals[dualstart[i] + t];
    }
  }
  for (void *a : {static_cast<void *>(cc), static_cast<void *>(stat), static_cast<void *>(duals),
                  static_cast<void *>(stastart), static_cast<void *>(dualstart)})
    if (a) SYSENV_FREE(env, a);
  return result;
}
