// Forcing constraints: when a bound of constraint i equals the extreme of
// its activity (lower bound = largest activity, atlower; upper bound =
// smallest activity), every variable of the row must sit at the bound that
// gives that extreme. The variables are fixed there and taken out of all
// their constraints, and the constraint is freed.
//
// Record FORCINGCON, with d the row's non-fixed variables and S the sum of
// their varnz:
//   ints    [d, atlower, i, old bkc_i];
//           d times [j, varnz_j, old bkx_j];
//           for each j, its varnz_j non-free constraints, constraint i first
//   doubles [old cc_i, old blc_i, old buc_i];
//           d times [old blx_j, old bux_j];
//           for each j, the coefficients matching its constraint list
// (S + 3d + 4 ints, S + 2d + 3 doubles.)
//
// The objective constant: fixing x_j moves cc_r a_rj x_j into cfix for every
// live constraint r of j, i included, which for row i sums to cc_i times the
// forcing bound; the constraint's cost term is counted there once and not
// added again.
#include <algorithm>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

// The value a variable is forced to: the bound that gives the row's
// largest activity (atlower) or its smallest.
double forced_value(const prslv *p, int32_t j, double a, int32_t atlower)
{
  bool lower = (atlower && a < 0.0) || (!atlower && a > 0.0);
  return lower ? p->blx[j] : p->bux[j];
}

int32_t count_live(const prslv *p, int32_t j)
{
  const spmatt *a = p->a;
  int32_t count = 0;
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
    if (p->bkc[a->index[q]] != BK_FR) ++count;
  return count;
}

// Writes the non-free constraints of column j into the record, constraint i
// first; answers whether i was among them.
bool append_column(const prslv *p, int32_t i, int32_t j, int32_t *rows, double *vals)
{
  const spmatt *a = p->a;
  int32_t count = 0, posi = -1;
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
    int32_t r = a->index[q];
    if (p->bkc[r] == BK_FR) continue;
    if (r == i) posi = count;
    rows[count] = r;
    vals[count] = a->value[q];
    ++count;
  }
  if (posi < 0) return false;
  std::swap(rows[0], rows[posi]);
  std::swap(vals[0], vals[posi]);
  return true;
}

void keep_forcing(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                  const spmatt *acolt, int32_t i, int32_t d, const int32_t *ints,
                  const double *dbls)
{
  sol->skc[i] = settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_UNK;
  for (int64_t q = acolt->begin[i]; q < acolt->end[i]; ++q) sol->skx[acolt->index[q]] = ZLM_SK_FIX;
  if (settings->update_primal) {
    const int32_t *lists = ints + 4 + 3 * d;
    const double *coefs = dbls + 3 + 2 * d;
    for (int32_t t = 0; t < d; ++t) {
      int32_t j = ints[4 + 3 * t], nz = ints[5 + 3 * t];
      double x = p->blx[j];  // both bounds hold the forced value now
      for (int32_t k = 1; k < nz; ++k)
        if (p->bkc[lists[k]] != BK_FR) sol->xc[lists[k]] -= coefs[k] * x;
      lists += nz;
      coefs += nz;
    }
    sol->xc[i] = 0.0;
  }
  if (settings->update_dual) {
    sol->y[i] = -p->cc[i];
    sol->slc[i] = sol->suc[i] = 0.0;
    for (int64_t q = acolt->begin[i]; q < acolt->end[i]; ++q) {
      int32_t j = acolt->index[q];
      sol->slx[j] = std::max(p->cx[j], 0.0);
      sol->sux[j] = std::max(-p->cx[j], 0.0);
    }
  }
}

}  // namespace

int32_t prslv_forcingcon(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, const spmatt *acolt, int32_t i,
                         int32_t atlower, int32_t *nfixed)
{
  sysenvt *env = p->sysenv;
  int32_t d = 0, s = 0;
  for (int64_t q = acolt->begin[i]; q < acolt->end[i]; ++q) {
    int32_t j = acolt->index[q];
    if (p->bkx[j] == BK_FX) continue;
    d += 1;
    s += work->varnz[j];
  }
  if (nfixed) *nfixed = d;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, FORCINGCON, s + 3 * d + 4, s + 2 * d + 3, 0, 0,
                            &ints, &dbls);
  if (r) return r;
  stats->forcing_cons += 1;
  stats->forcing_con_vars += d;
  int32_t bk = p->bkc[i];
  prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_CURRENT, i, bk, p->blc[i], p->buc[i]);
  double v = atlower ? p->blc[i] : p->buc[i];
  prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_FORCING, i, bk, v, v);
  SYSENV_ASSERT(env, atlower ? prslv_haslower(bk) : prslv_hasupper(bk));

  ints[0] = d;
  ints[1] = atlower;
  ints[2] = i;
  ints[3] = bk;
  dbls[0] = p->cc[i];
  dbls[1] = p->blc[i];
  dbls[2] = p->buc[i];
  int32_t t = 0;
  for (int64_t q = acolt->begin[i]; q < acolt->end[i]; ++q) {
    int32_t j = acolt->index[q];
    if (p->bkx[j] == BK_FX) continue;
    ints[4 + 3 * t] = j;
    ints[5 + 3 * t] = work->varnz[j];
    ints[6 + 3 * t] = p->bkx[j];
    dbls[3 + 2 * t] = p->blx[j];
    dbls[4 + 2 * t] = p->bux[j];
    ++t;
  }
  int32_t ni = 4 + 3 * d, nd = 3 + 2 * d;
  for (int64_t q = acolt->begin[i]; q < acolt->end[i]; ++q) {
    int32_t j = acolt->index[q];
    if (p->bkx[j] == BK_FX) continue;
    prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
    int32_t nz = work->varnz[j];
    int32_t count = count_live(p, j);
    if (count != nz) sysenv_fatal(env, __FILE__, __LINE__, "varnz[%d]: %d nz=%d", j, nz, count);
    if (count < 1 || !append_column(p, i, j, ints + ni, dbls + nd))
      sysenv_fatal(env, __FILE__, __LINE__, "varnz=%d nz=%d", nz, count);
    double x = forced_value(p, j, dbls[nd], atlower);
    prslv_elimfixvar(settings, p, stats, work, j, count, ints + ni, dbls + nd, x);
    ni += count;
    nd += count;
  }
  SYSENV_ASSERT(env, ni == s + 3 * d + 4 && nd == s + 2 * d + 3);
  prslv_freecon(settings, p, stats, work->conz, 0.0, i);
  if (settings->update_primal || settings->update_dual)
    keep_forcing(settings, p, sol, acolt, i, d, ints, dbls);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}
