// Final removal of freed constraints and fixed variables: the two list
// reductions with which presolve cleans the matrix of the entries that its
// removals left in place.
//
// Records (ints; doubles):
//   REMOVEFREECONS  [q, then per constraint: i, n_i, j_1..j_{n_i}];
//                   [per constraint: a_1..a_{n_i}]
//   REMOVEFIXVARS   [p, then per variable: j, old bkx, n_j, i_1..i_{n_j}];
//                   [per variable: old blx, old bux, a_1..a_{n_j}]
// A free constraint's cost cc_i (a_i x) moves onto the costs of its
// variables; a fixed variable's part a_ij v moves into the bounds of its
// constraints and cc_i a_ij v into cfix. The lists are those of the driver;
// the counts conz and varnz still include the entries removed here.
#include <algorithm>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

// Kept solution of a removed constraint: a single basic variable of the row
// leaves the basis with it.
void keptfreecon(const prslv_settings *settings, prslv_sol *sol, const spmatt *acolt, int32_t i)
{
  if (sol->skc[i] != ZLM_SK_BAS) {
    int32_t basic = -1, nbasic = 0;
    for (int64_t q = acolt->begin[i]; q < acolt->end[i]; ++q)
      if (sol->skx[acolt->index[q]] == ZLM_SK_BAS) {
        basic = acolt->index[q];
        ++nbasic;
      }
    if (nbasic == 1) sol->skx[basic] = ZLM_SK_SUPBAS;
  }
  sol->skc[i] = settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_UNK;
  if (settings->update_primal) sol->xc[i] = 0.0;
}

}  // namespace

int32_t prslv_removefreecons(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, const spmatt *acolt, int32_t *conz, int32_t *varnz,
                             int32_t q, const int32_t *list, prslv_marks *marks)
{
  if (q <= 0) return PRSLV_OK;
  sysenvt *env = p->sysenv;
  int64_t total = 0;
  for (int32_t k = 0; k < q; ++k) {
    SYSENV_ASSERT(env, list[k] >= 0 && list[k] < p->numcon);
    total += conz[list[k]];
  }
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, REMOVEFREECONS, 2 * q + 1 + total, total, 0, 0,
                            &ints, &dbls);
  if (r) return r;
  int64_t ni = 0, nd = 0;
  ints[ni++] = q;
  for (int32_t k = 0; k < q; ++k) {
    int32_t i = list[k];
    prslv_dumpcon(settings, p, 5, 0, PRSLV_DUMP_SINGLETON, i, p->bkc[i], p->blc[i], p->buc[i]);
    SYSENV_ASSERT(env, conz[i] == acolt->end[i] - acolt->begin[i]);
    ints[ni++] = i;
    ints[ni++] = conz[i];
    for (int64_t e = acolt->begin[i]; e < acolt->end[i]; ++e) {
      int32_t j = acolt->index[e];
      double a = acolt->value[e];
      ints[ni++] = j;
      dbls[nd++] = a;
      SYSENV_ASSERT(env, varnz[j] > 0);
      varnz[j] -= 1;
      if (varnz[j] == 1) prslv_marklist_add(marks, j);
      p->cx[j] += a * p->cc[i];
    }
    prslv_freecon(settings, p, stats, conz, p->cc[i], i);
    if (settings->update_primal || settings->update_dual) keptfreecon(settings, sol, acolt, i);
  }
  SYSENV_ASSERT(env, ni == 2 * q + 1 + total && nd == total);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}

int32_t prslv_removefixvars(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, int32_t *conz, int32_t *varnz, int32_t count,
                            const int32_t *list)
{
  if (count <= 0) return PRSLV_OK;
  sysenvt *env = p->sysenv;
  const spmatt *a = p->a;
  int64_t total = 0;
  for (int32_t k = 0; k < count; ++k) {
    SYSENV_ASSERT(env, list[k] >= 0 && list[k] < p->numvar);
    total += varnz[list[k]];
  }
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, REMOVEFIXVARS, 3 * count + 1 + total,
                            2 * count + total, 0, 0, &ints, &dbls);
  if (r) return r;
  int64_t ni = 0, nd = 0;
  ints[ni++] = count;
  for (int32_t k = 0; k < count; ++k) {
    int32_t j = list[k];
    double v = 0.5 * (p->blx[j] + p->bux[j]);
    ints[ni++] = j;
    ints[ni++] = p->bkx[j];
    ints[ni++] = varnz[j];
    dbls[nd++] = p->blx[j];
    dbls[nd++] = p->bux[j];
    int32_t recorded = 0;
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
      int32_t i = a->index[e];
      double aij = a->value[e];
      SYSENV_ASSERT(env, i >= 0 && i < p->numcon);
      if (p->bkc[i] == BK_FR) continue;
      SYSENV_ASSERT(env, recorded < varnz[j]);
      ints[ni++] = i;
      dbls[nd++] = aij;
      ++recorded;
      if (conz[i] < 1) sysenv_fatal(env, __FILE__, __LINE__, "j: %d connz[%d]: %d", j, i, conz[i]);
      conz[i] -= 1;
      p->cfix += p->cc[i] * aij * v;
      prslv_shiftbounds(p->bkc[i], &p->blc[i], &p->buc[i], -aij * v);
      prslv_dumpcon(settings, p, 3, 1, PRSLV_DUMP_MODIFIED, i, p->bkc[i], p->blc[i], p->buc[i]);
    }
    SYSENV_ASSERT(env, recorded == varnz[j]);
    prslv_fixvar(settings, p, stats, varnz, j, p->cx[j], v);
    if (!(settings->update_primal || settings->update_dual)) continue;
    sol->skx[j] = ZLM_SK_FIX;
    if (settings->update_primal) {
      sol->xx[j] = v;
      for (int64_t e = a->begin[j]; e < a->end[j]; ++e)
        if (p->bkc[a->index[e]] != BK_FR) sol->xc[a->index[e]] -= a->value[e] * v;
    }
    if (settings->update_dual) {
      double d = p->cx[j] - (sol->snx ? sol->snx[j] : 0.0);
      sol->slx[j] = std::max(d, 0.0);
      sol->sux[j] = std::max(-d, 0.0);
    }
  }
  SYSENV_ASSERT(env, ni == 3 * count + 1 + total && nd == 2 * count + total);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}
