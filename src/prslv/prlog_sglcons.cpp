// Constraint singletons in bulk and empty columns.
//
// Records (ints; doubles):
//   SINGLETONCONS  [q, then per singleton: l, old bkc[l], h, old bkx[h],
//                   and when h was fixed by it: n, i_1..i_n];
//                  [per singleton: old cc[l], a, old blc[l], old buc[l],
//                   old cx[h], old blx[h], old bux[h], and when fixed: u_1..u_n]
//   FIXEMPTYVAR    [j, old bkx, atlower, atupper]; [old cx, old blx, old bux]
// A singleton constraint l (one live entry a on variable h) says no more than
// a bound on x_h: l is freed (its cost moving onto cx[h]) and the bounds of
// l divided by a become bounds of h where they are tighter. A variable whose
// bounds then meet within tolx is fixed and taken out of its other
// constraints inside the same record; whether it was is not stored, the undo
// recomputes it from the record (the same rule on the same values).
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "prslv/rowcheck.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Kept solution of singleton (l, h, a) once l is freed: a basic h takes over
// the nonbasic side of l, the dual of l moves onto the bound duals of h.
void keptsingleton(const prslv_settings *settings, const prslv *p, prslv_sol *sol, int32_t l,
                   int32_t h, double a)
{
  int32_t f = sol->skc[l];
  sol->skc[l] = settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_UNK;
  if (sol->skx[h] == ZLM_SK_BAS && f != ZLM_SK_BAS) {
    if (f == ZLM_SK_SUPBAS || a > 0.0)
      sol->skx[h] = f;
    else if (f == ZLM_SK_LOW)
      sol->skx[h] = ZLM_SK_UPR;
    else if (f == ZLM_SK_UPR)
      sol->skx[h] = ZLM_SK_LOW;
  }
  if (settings->update_primal) sol->xc[l] = 0.0;
  if (settings->update_dual) {
    double d = a * sol->y[l] + sol->slx[h] - sol->sux[h];
    int32_t bk = p->bkx[h];
    sol->slx[h] = prslv_haslower(bk) ? std::max(d, 0.0) : 0.0;
    sol->sux[h] = prslv_hasupper(bk) ? std::max(-d, 0.0) : 0.0;
    sol->y[l] = -p->cc[l];
    sol->slc[l] = sol->suc[l] = 0.0;
  }
}

// Takes h, fixed at v, out of its live constraints and writes the entries
// into the record at ints, dbls; answers the number written.
int32_t fixsingletonvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int32_t h, double v, int32_t *ints,
                        double *dbls)
{
  sysenvt *env = p->sysenv;
  const spmatt *a = p->a;
  int32_t n = work->varnz[h];
  ints[0] = n;
  int32_t count = 0;
  for (int64_t e = a->begin[h]; e < a->end[h]; ++e) {
    int32_t i = a->index[e];
    double u = a->value[e];
    if (p->bkc[i] == BK_FR) continue;
    SYSENV_ASSERT(env, count < n && work->conz[i] > 0);
    ints[1 + count] = i;
    dbls[count] = u;
    ++count;
    work->conz[i] -= 1;
    if (work->minninf) prslv_act_remove(p, work, i, p->bkx[h], p->blx[h], p->bux[h], u);
    prslv_markset_add(&work->marks, i);
    if (v != 0.0) {
      prslv_shiftbounds(p->bkc[i], &p->blc[i], &p->buc[i], -u * v);
      p->cfix += p->cc[i] * u * v;
    }
  }
  SYSENV_ASSERT(env, count == n);
  prslv_fixvar(settings, p, stats, work->varnz, h, p->cx[h], v);
  if (settings->update_primal || settings->update_dual) {
    sol->skx[h] = ZLM_SK_FIX;
    if (settings->update_primal) {
      sol->xx[h] = v;
      for (int32_t k = 0; k < n; ++k) sol->xc[ints[1 + k]] -= dbls[k] * v;
    }
    if (settings->update_dual) {
      double s = sol->snx ? sol->snx[h] : 0.0;
      sol->slx[h] = std::max(p->cx[h] - s, 0.0);
      sol->sux[h] = std::max(s - p->cx[h], 0.0);
    }
  }
  return n;
}

// Applies singleton (l, h, a) and writes its part of the record, advancing
// the record positions ni, nd.
void applysingleton(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                    prslv_work *work, int32_t l, int32_t h, double a, int32_t *ints, double *dbls,
                    int64_t *ni, int64_t *nd)
{
  prslv_dumpcon(settings, p, 3, 1, PRSLV_DUMP_SINGLETON, l, p->bkc[l], p->blc[l], p->buc[l]);
  int32_t *ri = ints + *ni;
  double *rd = dbls + *nd;
  ri[0] = l;
  ri[1] = p->bkc[l];
  ri[2] = h;
  ri[3] = p->bkx[h];
  rd[0] = p->cc[l];
  rd[1] = a;
  rd[2] = p->blc[l];
  rd[3] = p->buc[l];
  rd[4] = p->cx[h];
  rd[5] = p->blx[h];
  rd[6] = p->bux[h];
  *ni += 4;
  *nd += 7;
  prslv_sglbounds b = prslv_singletonbounds(settings, p->sysenv, p->bkc[l], p->blc[l], p->buc[l], a,
                                            p->bkx[h], p->blx[h], p->bux[h]);
  p->cx[h] += p->cc[l] * a;
  prslv_freecon(settings, p, stats, work->conz, 0.0, l);
  if (b.bk != BK_FX) {
    // The other constraints of h see its new bounds.
    const spmatt *acol = p->a;
    int32_t nh = static_cast<int32_t>(acol->end[h] - acol->begin[h]);
    prslv_updconact(settings, p, work, h, nh, acol->index + acol->begin[h],
                    acol->value + acol->begin[h], b.bk, b.lo, b.up);
    prslv_putvarbound(settings, p, stats, h, p->cx[h], b.bk, b.lo, b.up);
  }
  SYSENV_ASSERT(p->sysenv, work->varnz[h] > 0);
  work->varnz[h] -= 1;
  if (work->varnz[h] == 1) prslv_marklist_add(&work->marks, h);
  if (settings->update_primal || settings->update_dual) keptsingleton(settings, p, sol, l, h, a);
  if (b.bk == BK_FX) {
    int32_t n = fixsingletonvar(settings, p, sol, stats, work, h, b.lo, ints + *ni, dbls + *nd);
    *ni += 1 + n;
    *nd += n;
  }
}

}  // namespace

bool prslv_singletonvacuous(const prslv_settings *settings, int32_t bkc, double blc, double buc,
                            double a, int32_t bkx, double blx, double bux)
{
  if (!prslv_haslower(bkx) || !prslv_hasupper(bkx)) return false;
  const double tolx = settings->tolx;
  const double lo = std::min(a * blx, a * bux), up = std::max(a * blx, a * bux);
  if (!(up - lo <= tolx)) return false;
  return (!prslv_haslower(bkc) || lo >= blc - tolx) && (!prslv_hasupper(bkc) || up <= buc + tolx);
}

prslv_sglbounds prslv_singletonbounds(const prslv_settings *settings, sysenvt *env, int32_t bkc,
                                      double blc, double buc, double a, int32_t bkx, double blx,
                                      double bux)
{
  bool haslo = prslv_haslower(bkx), hasup = prslv_hasupper(bkx);
  double lo = haslo ? blx : -kInf, up = hasup ? bux : kInf;
  prslv_sglbounds b{};
  double implo = 0.0, impup = 0.0;
  bool gotlo = false, gotup = false;
  if (a > settings->tolaij) {
    if (prslv_hasupper(bkc)) gotup = true, impup = buc / a;
    if (prslv_haslower(bkc)) gotlo = true, implo = blc / a;
  } else if (a < -settings->tolaij) {
    if (prslv_hasupper(bkc)) gotlo = true, implo = buc / a;
    if (prslv_haslower(bkc)) gotup = true, impup = blc / a;
  } else {
    SYSENV_ASSERT(env, false);
  }
  const bool vacuous = prslv_singletonvacuous(settings, bkc, blc, buc, a, bkx, blx, bux);
  b.lowerbinding = !vacuous && gotlo && (!haslo || implo > lo);
  b.upperbinding = !vacuous && gotup && (!hasup || impup < up);
  if (b.lowerbinding) lo = implo, haslo = true;
  if (b.upperbinding) up = impup, hasup = true;
  if (haslo && hasup) {
    // Bounds that cross are judged where the point misses: an implied bound
    // beside the variable's own misses its constraint by |a| times the
    // crossing (9e-9 beside an entry 1e4 is a miss of 9e-5), so the variable
    // is fixed at its own bound only when that miss is within tolx, and
    // else the constraint contradicts it.
    double tolx = settings->tolx, cross = lo - up;
    bool oneimplied = b.lowerbinding != b.upperbinding;
    if (cross > 0.0 && oneimplied) {
      b.contradicts = std::fabs(a) * cross > tolx;
      b.bk = b.contradicts ? BK_RA : BK_FX;
      if (b.bk == BK_FX) lo = up = b.lowerbinding ? up : lo;
    } else {
      b.contradicts = cross > tolx;
      b.bk = std::fabs(cross) <= tolx ? BK_FX : BK_RA;
      if (b.bk == BK_FX) up = lo;
    }
  } else {
    SYSENV_ASSERT(env, haslo || hasup);
    b.bk = haslo ? BK_LO : BK_UP;
  }
  b.lo = lo;
  b.up = up;
  return b;
}

int32_t prslv_singletoncons(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t q, const int32_t *cons,
                            const int32_t *vars, const double *vals)
{
  if (q <= 0) return PRSLV_OK;
  sysenvt *env = p->sysenv;
  // Check pass on the bounds each variable has when its singleton comes:
  // repairs of small crossings, the infeasibility certificate, and the
  // number of fixed variables and their other entries.
  prslv_scratch<int32_t> last(p->bufenv1, p->numvar);
  prslv_scratch<prslv_sglbounds> seen(p->bufenv1, q);
  if (!last.ok() || !seen.ok()) return PRSLV_SPACE;
  for (int32_t t = 0; t < q; ++t) last[vars[t]] = -1;
  int32_t fixed = 0;
  int64_t others = 0;
  for (int32_t t = 0; t < q; ++t) {
    if (stats->status) return PRSLV_OK;
    int32_t l = cons[t], h = vars[t];
    double a = vals[t];
    SYSENV_ASSERT(env, l >= 0 && l < p->numcon && h >= 0 && h < p->numvar);
    int32_t r = prslv_singleton_row_relax(settings, p, sol, stats, work, l, h, a);
    if (r) return r;
    if (stats->status) return PRSLV_OK;
    int32_t bkx = p->bkx[h];
    double blx = p->blx[h], bux = p->bux[h];
    if (last[h] >= 0) {
      const prslv_sglbounds &prev = seen[last[h]];
      SYSENV_ASSERT(env, prev.bk != BK_FX);
      bkx = prev.bk;
      blx = prev.lo;
      bux = prev.up;
    }
    prslv_sglbounds b =
        prslv_singletonbounds(settings, env, p->bkc[l], p->blc[l], p->buc[l], a, bkx, blx, bux);
    seen[t] = b;
    last[h] = t;
    if (b.contradicts) {
      if (prslv_infeascon(__LINE__, p, settings, sol, stats, l, h, a)) return PRSLV_SPACE;
      continue;
    }
    if (b.bk == BK_FX) {
      SYSENV_ASSERT(env, work->varnz[h] > 0);
      ++fixed;
      others += work->varnz[h] - 1;
    }
  }
  if (stats->status) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, SINGLETONCONS, 4 * q + fixed + others + 1,
                            7 * q + others, 0, 0, &ints, &dbls);
  if (r) return r;
  prslv_printf(settings, p, 0, "Number of constraint singletons     : %d\n", q);
  prslv_printf(settings, p, 0, "Number variables fixed by singletons: %d\n", fixed);
  stats->con_singletons += q;
  int64_t ni = 1, nd = 0;
  ints[0] = q;
  for (int32_t t = 0; t < q; ++t)
    applysingleton(settings, p, sol, stats, work, cons[t], vars[t], vals[t], ints, dbls, &ni, &nd);
  SYSENV_ASSERT(env, ni == 4 * q + fixed + others + 1 && nd == 7 * q + others);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}

int32_t prslv_fixemptyvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int32_t j, int32_t atlower,
                          int32_t atupper)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, j >= 0 && j < p->numvar);
  SYSENV_ASSERT(env, work->varnz[j] == 0 && p->bkx[j] != BK_FX);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, FIXEMPTYVAR, 4, 3, 0, 0, &ints, &dbls);
  if (r) return r;
  stats->empty_vars += 1;
  ints[0] = j;
  ints[1] = p->bkx[j];
  ints[2] = atlower;
  ints[3] = atupper;
  dbls[0] = p->cx[j];
  dbls[1] = p->blx[j];
  dbls[2] = p->bux[j];
  prslv_dumpvar(settings, p, 5, 1, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  double v = atlower ? p->blx[j] : atupper ? p->bux[j] : 0.0;
  p->cfix += p->cx[j] * v;
  prslv_chgvarbound(settings, p, stats, work, j, 0.0, BK_FX, v, v);
  prslv_fixvar(settings, p, stats, work->varnz, j, 0.0, v);
  SYSENV_ASSERT(env, !settings->update_primal && !settings->update_dual);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}
