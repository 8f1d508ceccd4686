// Forcing variables. The dual bound improvement of presolve knows, for every
// constraint r, a lower and an upper bound on its dual y_r and the owner of
// each: the constraint itself (the sign its bound key imposes, y_r = -cc_r)
// or a singleton column k of an equality r (y_r = cx_k / a_rk). A variable j
// is forcing when its reduced cost can have the sign its bound needs only
// with every y_r of its constraints at the bound that the sign of a_rj
// selects: at its lower bound (atlower) y_r sits at its lower dual bound when
// a_rj > 0 and at its upper one when a_rj < 0, the other way round at its
// upper bound. Then each y_r is fixed at its owner's value, the constraint's
// term y_r (a_r x) moves into the costs (and, for an equality, the constant
// y_r b_r into cfix), all constraints of j are freed, j is fixed at its
// bound and an owning singleton column at the bound its key gives.
//
// Owners arrive in the index space of the dual bound improvement: v <
// numvar names variable v, numvar + r constraint r, numvar + numcon none.
// The record writes a constraint owner as r and a variable owner k as
// numcon + k.
//
// Record FORCINGVAR, for the N non-free constraints r_1..r_N of j in column
// order with n_i = conz[r_i] and S = sum n_i:
//   ints    [j, old bkx_j, N]; [r_i]; [old bkc_r]; [owner]; [owner's key];
//           [n_i]; then per constraint its n_i live columns, j first and an
//           owning column k second
//   doubles [old blx_j, old bux_j]; per constraint [cc_r, blc_r, buc_r];
//           [owner's lower, upper bound]; [owner's cost]; then per
//           constraint the coefficients matching its column list
// (S + 5N + 3 ints, S + 6N + 2 doubles.)
#include <algorithm>
#include <cmath>

#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

// The owner (bound improvement index space) of the dual bound that the
// sign of a selects for row r.
int32_t selected_owner(const prslv_settings *settings, const prslv *p, int32_t r, double a,
                       int32_t atlower, const int32_t *loowner, const int32_t *upowner)
{
  if (std::fabs(a) <= settings->tolaij) sysenv_fatal(p->sysenv, __FILE__, __LINE__, "Impossible");
  bool lower = (a > 0.0) == (atlower != 0);
  return lower ? loowner[r] : upowner[r];
}

// Layout of the record's parts.
struct varlayout {
  int32_t n;  // N
  int32_t *rows, *bkc, *owner, *okey, *cnt, *lists;
  double *cons, *obounds, *ocost, *coefs;
};

varlayout layout(int32_t *ints, double *dbls, int32_t n)
{
  varlayout l;
  l.n = n;
  l.rows = ints + 3;
  l.bkc = l.rows + n;
  l.owner = l.bkc + n;
  l.okey = l.owner + n;
  l.cnt = l.okey + n;
  l.lists = l.cnt + n;
  l.cons = dbls + 2;
  l.obounds = l.cons + 3 * n;
  l.ocost = l.obounds + 2 * n;
  l.coefs = l.ocost + n;
  return l;
}

// Moves the entry of column c of a list to position to; fatal when c is
// not in the list.
void move_to(const prslv *p, int32_t *cols, double *vals, int32_t n, int32_t c, int32_t to)
{
  for (int32_t k = to; k < n; ++k)
    if (cols[k] == c) {
      std::swap(cols[k], cols[to]);
      std::swap(vals[k], vals[to]);
      return;
    }
  SYSENV_ASSERT(p->sysenv, false);
}

// Writes the record; owners are converted to the record's index space.
void fill_record(const prslv_settings *settings, const prslv *p, const prslv_work *work,
                 const spmatt *acolt, int32_t j, int32_t atlower, const double *coefj,
                 const int32_t *loowner, const int32_t *upowner, int32_t *ints, double *dbls,
                 int32_t n)
{
  sysenvt *env = p->sysenv;
  const spmatt *a = p->a;
  int32_t m = p->numcon, nv = p->numvar;
  varlayout l = layout(ints, dbls, n);
  ints[0] = j;
  ints[1] = p->bkx[j];
  ints[2] = n;
  dbls[0] = p->blx[j];
  dbls[1] = p->bux[j];
  int32_t t = 0, pos = 0;
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
    int32_t r = a->index[q];
    if (p->bkc[r] == BK_FR) continue;
    int32_t e = selected_owner(settings, p, r, coefj[r], atlower, loowner, upowner);
    SYSENV_ASSERT(env, e >= 0 && e < nv + m);
    l.rows[t] = r;
    l.bkc[t] = p->bkc[r];
    l.cons[3 * t] = p->cc[r];
    l.cons[3 * t + 1] = p->blc[r];
    l.cons[3 * t + 2] = p->buc[r];
    if (e >= nv) {
      int32_t c = e - nv;
      l.owner[t] = c;
      l.okey[t] = p->bkc[c];
      l.obounds[2 * t] = p->blc[c];
      l.obounds[2 * t + 1] = p->buc[c];
      l.ocost[t] = p->cc[c];
    } else {
      l.owner[t] = m + e;
      l.okey[t] = p->bkx[e];
      l.obounds[2 * t] = p->blx[e];
      l.obounds[2 * t + 1] = p->bux[e];
      l.ocost[t] = p->cx[e];
    }
    int32_t cnt = 0;
    for (int64_t z = acolt->begin[r]; z < acolt->end[r]; ++z) {
      int32_t k = acolt->index[z];
      if (p->bkx[k] == BK_FX) continue;
      SYSENV_ASSERT(env, cnt < work->conz[r]);
      l.lists[pos + cnt] = k;
      l.coefs[pos + cnt] = acolt->value[z];
      ++cnt;
    }
    SYSENV_ASSERT(env, cnt == work->conz[r]);
    l.cnt[t] = cnt;
    pos += cnt;
    ++t;
  }
  SYSENV_ASSERT(env, t == n);
}

// The value a fixed owning column takes: the bound its key has, 0 when free.
double owner_value(const prslv *p, int32_t k)
{
  int32_t bk = p->bkx[k];
  SYSENV_ASSERT(p->sysenv, bk != BK_FX && bk != BK_RA);
  if (bk == BK_LO) return p->blx[k];
  if (bk == BK_UP) return p->bux[k];
  return 0.0;
}

// Frees the constraints of j, fixing the owning columns.
void remove_constraints(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                        prslv_work *work, int32_t j, varlayout &l)
{
  sysenvt *env = p->sysenv;
  int32_t m = p->numcon;
  int32_t pos = 0;
  for (int32_t t = 0; t < l.n; ++t) {
    int32_t r = l.rows[t], e = l.owner[t], cnt = l.cnt[t];
    int32_t *cols = l.lists + pos;
    double *vals = l.coefs + pos;
    move_to(p, cols, vals, cnt, j, 0);
    double f;
    if (e < m) {
      SYSENV_ASSERT(env, e == r);
      f = -p->cc[e];
    } else {
      int32_t k = e - m;
      SYSENV_ASSERT(env, work->varnz[k] == 1 && k != j);
      move_to(p, cols, vals, cnt, k, 1);
      f = p->cx[k] / vals[1];
      p->cfix += (p->blc[r] + p->buc[r]) * (p->cc[r] + f) / 2.0;
    }
    for (int32_t z = 0; z < cnt; ++z) {
      int32_t k = cols[z];
      p->cx[k] -= f * vals[z];
      SYSENV_ASSERT(env, work->varnz[k] > 0);
      work->varnz[k] -= 1;
      if (work->varnz[k] == 1) prslv_marklist_add(&work->marks, k);
    }
    if (e >= m) {
      int32_t k = e - m;
      prslv_fixvar(settings, p, stats, work->varnz, k, p->cx[k], owner_value(p, k));
    }
    prslv_freecon(settings, p, stats, work->conz, 0.0, r);
    pos += cnt;
  }
}

void keep_fixed_column(const prslv_settings *settings, const prslv *p, prslv_sol *sol, int32_t k)
{
  SYSENV_ASSERT(p->sysenv, p->bkx[k] == BK_FX);
  sol->skx[k] = ZLM_SK_FIX;
  if (settings->update_primal) sol->xx[k] = (p->bux[k] + p->blx[k]) / 2.0;
  if (settings->update_dual) {
    sol->slx[k] = std::max(p->cx[k], 0.0);
    sol->sux[k] = std::max(-p->cx[k], 0.0);
    if (sol->snx) sol->snx[k] = 0.0;
  }
}

void keep_forcingvar(const prslv_settings *settings, const prslv *p, prslv_sol *sol, int32_t j,
                     const varlayout &l)
{
  keep_fixed_column(settings, p, sol, j);
  for (int32_t t = 0; t < l.n; ++t) {
    int32_t r = l.rows[t];
    if (l.owner[t] >= p->numcon) keep_fixed_column(settings, p, sol, l.owner[t] - p->numcon);
    sol->skc[r] = settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_UNK;
    if (settings->update_primal) sol->xc[r] = 0.0;
    if (settings->update_dual) sol->y[r] = sol->slc[r] = sol->suc[r] = 0.0;
  }
}

template <class T>
void give_back(bufenv *buffers, T **block)
{
  void *raw = *block;
  bufenv_free(__FILE__, __LINE__, buffers, &raw);
  *block = nullptr;
}

}  // namespace

int32_t prslv_forcingvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, const spmatt *acolt, int32_t j,
                         int32_t atlower, const int32_t *loowner, const int32_t *upowner)
{
  sysenvt *env = p->sysenv;
  const spmatt *a = p->a;
  int32_t m = p->numcon, nv = p->numvar;
  prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_FORCING, j, p->bkx[j], p->blx[j], p->bux[j]);
  double *coefj = static_cast<double *>(
      bufenv_alloc(__FILE__, __LINE__, p->bufenv1, sizeof(double) * std::max(m, 1)));
  if (!coefj) return PRSLV_SPACE;
  int32_t n = 0, s = 0;
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
    int32_t r = a->index[q];
    if (p->bkc[r] == BK_FR) continue;
    coefj[r] = a->value[q];
    int32_t e = selected_owner(settings, p, r, coefj[r], atlower, loowner, upowner);
    if (p->bkc[r] != BK_FX) SYSENV_ASSERT(env, e == nv + r);
    n += 1;
    s += work->conz[r];
  }
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, FORCINGVAR, s + 5 * n + 3, s + 6 * n + 2, 0, 0,
                            &ints, &dbls);
  if (r) {
    give_back(p->bufenv1, &coefj);
    return r;
  }
  prslv_printf(settings, p, 3, "Forcing variable %d.\n", j + settings->log_index_base);
  stats->forcing_vars += 1;
  stats->forcing_var_cons += n;
  fill_record(settings, p, work, acolt, j, atlower, coefj, loowner, upowner, ints, dbls, n);
  varlayout l = layout(ints, dbls, n);
  remove_constraints(settings, p, stats, work, j, l);
  SYSENV_ASSERT(env, work->varnz[j] == 0);
  double x = p->bkx[j] == BK_FR ? 0.0 : atlower ? p->blx[j] : p->bux[j];
  prslv_fixvar(settings, p, stats, work->varnz, j, p->cx[j], x);
  if (settings->update_primal || settings->update_dual) keep_forcingvar(settings, p, sol, j, l);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  give_back(p->bufenv1, &coefj);
  return PRSLV_OK;
}
