// Doubleton blocks: a root variable r and m equality rows i_k, each holding
// r (entry b_k) and one other variable L_k (entry c_k), so that
// x_{L_k} = (rhs_k - b_k x_r) / c_k.
//
// Records (ints; doubles), n_k the live entries of L_k, S their sum, every
// column listed with its entry in i_k first:
//   DOUBLETONBLOCK  [m, lower source, upper source, (i_k, bkc[i_k])_k, r,
//                    bkx[r], (L_k, bkx[L_k], n_k)_k, rows of L_0, L_1, ...];
//                   [(cc, blc, buc of i_k)_k, cx[r], blx[r], bux[r], b_k...,
//                    rhs_k..., (cx, blx, bux of L_k)_k, values of L_0, ...]
//   DOUBLETONBLOCKSIMPL [m, (i_k, bkc[i_k])_k, r, (L_k, n_k)_k, rows...];
//                   [(blc, buc of i_k)_k, b_k..., values...]
// Sources are r, an L_k, or numvar for none.
//
// DOUBLETONBLOCK substitutes every x_{L_k} out: the rows are freed, the L_k
// fixed at 0, their other entries u in rows v move onto the root as
// -u b_k / c_k (the constant u rhs_k / c_k into v's bounds and cfix), their
// bounds become bounds of x_r and their costs move onto r and into cfix.
// DOUBLETONBLOCKSIMPL only moves the other entries onto the root, so that
// each L_k keeps its one entry in i_k.
//
// The root column lives in the caller's workspace during the reduction and
// is written back into the matrix by the caller afterwards.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/bitvec.h"
#include "cpub/sysenv.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

void setbit(int32_t *bits, int32_t i)
{
  bits[i >> 5] |= static_cast<int32_t>(1u << (i & 31));
}
void clearbit(int32_t *bits, int32_t i)
{
  bits[i >> 5] &= static_cast<int32_t>(~(1u << (i & 31)));
}

// The new value w of the root's entry in a row, dropped to 0 when it is
// small against the old one.
double zerotest(const prslv_settings *settings, double wold, double wnew)
{
  double t = settings->tolaij_rel * std::fabs(wold);
  double limit = std::isnan(t) ? settings->tolaij : std::max(settings->tolaij, t);
  return std::fabs(wnew) <= limit ? 0.0 : wnew;
}

// Moves entry u (of L in row v) onto the root through row k of the block
// (b: root entry, c: L entry, R = rhs / c): v's bounds and cfix take the
// constant u R, the root's entry in v changes by -u b / c.
void moveentry(const prslv_settings *settings, prslv *p, prslv_rootcol *root, int32_t v, double u,
               double b, double c, double rr)
{
  p->cfix += p->cc[v] * u * rr;
  prslv_shiftbounds(p->bkc[v], &p->blc[v], &p->buc[v], -u * rr);
  if (!bitvec_get(root->bits, v)) {
    setbit(root->bits, v);
    root->rows[root->n++] = v;
    root->vals[v] = 0.0;
  }
  double w = root->vals[v];
  root->vals[v] = zerotest(settings, w, w - u * b / c);
}

// Gathers the columns of the L_k into the record, each rotated so that its
// entry in i_k comes first; answers the total of entries.
int64_t recordcolumns(prslv *p, const prslv_gatherview *view, prslv_gatherfunc gather, int32_t m,
                      const int32_t *rows, const int32_t *ls, int32_t *idx, double *val,
                      int32_t *counts, int32_t *cols, double *vals)
{
  int64_t pos = 0;
  for (int32_t k = 0; k < m; ++k) {
    int32_t n = gather(view, 0, ls[k], idx, val);
    int32_t first = n;
    for (int32_t e = 0; e < n; ++e)
      if (idx[e] == rows[k]) first = e;
    SYSENV_ASSERT(p->sysenv, first < n);
    std::swap(idx[0], idx[first]);
    for (int32_t e = 0; e < n; ++e) {
      cols[pos + e] = idx[e];
      vals[pos + e] = val[idx[e]];
    }
    counts[k] = n;
    pos += n;
  }
  return pos;
}

// Fetches the root column into the workspace and takes its entries out of
// the counts and activity bounds of its rows.
void fetchroot(prslv *p, prslv_work *work, const prslv_gatherview *view, prslv_gatherfunc gather,
               int32_t r, prslv_rootcol *root, int32_t minconz)
{
  root->n = gather(view, 0, r, root->rows, root->vals);
  for (int32_t e = 0; e < root->n; ++e) {
    int32_t v = root->rows[e];
    setbit(root->bits, v);
    SYSENV_ASSERT(p->sysenv, work->conz[v] >= minconz && work->conz[v] <= p->numvar);
    work->conz[v] -= 1;
    if (work->minninf) prslv_act_remove(p, work, v, p->bkx[r], p->blx[r], p->bux[r], root->vals[v]);
  }
}

// The bounds of x_r: its own, tightened by those of the L_k.
struct blockbounds {
  double lo, up;
  int32_t lsrc, usrc;  // r, an L_k, or numvar
  // |b / c| of each bound's L_k (1 for r's own): a move of x_r by d moves
  // x_{L_k} by d b / c.
  double lscale = 1.0, uscale = 1.0;
};

void blocktighten(blockbounds *bb, int32_t l, int32_t bkl, double bll, double bul, double b,
                  double c, double rhs)
{
  double pp = (rhs - c * bll) / b;  // x_r at L's lower bound
  double qq = (rhs - c * bul) / b;  // x_r at L's upper bound
  int32_t none = -1;
  bool same = (b >= 0.0 && c >= 0.0) || (b <= 0.0 && c <= 0.0);
  bool nolo = bb->lsrc == none, noup = bb->usrc == none;
  double scale = std::fabs(b / c);
  auto takelo = [&](double v) { bb->lo = v, bb->lsrc = l, bb->lscale = scale; };
  auto takeup = [&](double v) { bb->up = v, bb->usrc = l, bb->uscale = scale; };
  if (same) {
    if (prslv_hasupper(bkl) && (nolo || qq > bb->lo)) takelo(qq);
    if (prslv_haslower(bkl) && (noup || pp < bb->up)) takeup(pp);
  } else {
    if (prslv_hasupper(bkl) && (noup || qq < bb->up)) takeup(qq);
    if (prslv_haslower(bkl) && (nolo || pp > bb->lo)) takelo(pp);
  }
}

// Rebuilds the root column after the moves: rows whose entry vanished leave
// it (reported in the out list unless free); the kept ones get the root's
// contribution with key bk and bounds lo, up.
int32_t rebuildroot(prslv *p, prslv_work *work, prslv_rootcol *root, int32_t bk, double lo,
                    double up, int32_t *nout, int32_t *outlist)
{
  int32_t kept = 0;
  for (int32_t e = 0; e < root->n; ++e) {
    int32_t v = root->rows[e];
    prslv_markset_add(&work->marks, v);
    if (root->vals[v] != 0.0 && p->bkc[v] != BK_FR) {
      if (work->minninf)
        prslv_act_add(p, work->minninf, work->maxninf, work->actmin, work->actmax, v, bk, lo, up,
                      root->vals[v]);
      work->conz[v] += 1;
      root->rows[kept++] = v;
    } else {
      clearbit(root->bits, v);
      root->vals[v] = 0.0;
      if (nout && p->bkc[v] != BK_FR) outlist[(*nout)++] = v;
    }
  }
  root->n = kept;
  return kept;
}

// A block variable L_k at a bound holds x_r at the bound of x_r it implies;
// when another source gives the same bound, x_r still sits at it and leaves
// the basis in place of L_k. The status r takes then, else ZLM_SK_BAS.
template <class Same>
int32_t tiedbound(const prslv_sol *sol, int32_t m, const int32_t *ls, const Same &same,
                  const blockbounds &bb)
{
  for (int32_t k = 0; k < m; ++k) {
    int32_t s = sol->skx[ls[k]];
    if (s != ZLM_SK_LOW && s != ZLM_SK_UPR) continue;
    bool lower = s == (same(k) ? ZLM_SK_UPR : ZLM_SK_LOW);
    if (lower && bb.lsrc >= 0) return ZLM_SK_LOW;
    if (!lower && bb.usrc >= 0) return ZLM_SK_UPR;
  }
  return ZLM_SK_BAS;
}

// Kept solution of a block, from the record (ints, dbls) and the bounds.
void kept_block(const prslv_settings *settings, const prslv *p, prslv_sol *sol, int32_t r,
                int32_t m, const int32_t *rows, const int32_t *ls, const int32_t *counts,
                const int32_t *ints, const double *dbls, const blockbounds &bb)
{
  const int32_t *cols = ints + 5 * m + 5;
  const double *vals = dbls + 8 * m + 3, *bk = dbls + 3 * m + 3, *rhs = dbls + 4 * m + 3;
  // c_k is the first value of column k.
  auto ckof = [&](int32_t k) {
    int64_t at = 0;
    for (int32_t q = 0; q < k; ++q) at += counts[q];
    return vals[at];
  };
  auto same = [&](int32_t k) {
    double c = ckof(k);
    return (bk[k] >= 0.0 && c >= 0.0) || (bk[k] <= 0.0 && c <= 0.0);
  };
  auto position = [&](int32_t l) {
    for (int32_t k = 0; k < m; ++k)
      if (ls[k] == l) return k;
    return m;
  };
  int32_t kl = position(bb.lsrc), ku = position(bb.usrc);
  bool lowtest = kl < m && sol->skx[ls[kl]] == (same(kl) ? ZLM_SK_UPR : ZLM_SK_LOW);
  bool uptest = ku < m && sol->skx[ls[ku]] == (same(ku) ? ZLM_SK_LOW : ZLM_SK_UPR);
  if (!settings->removedconbasic) {
    if (lowtest)
      sol->skx[r] = ZLM_SK_LOW;
    else if (uptest)
      sol->skx[r] = ZLM_SK_UPR;
    else if (sol->skx[r] == ZLM_SK_BAS)
      sol->skx[r] = tiedbound(sol, m, ls, same, bb);
  } else {
    int32_t nbasic = sol->skx[r] == ZLM_SK_BAS;
    for (int32_t k = 0; k < m; ++k) nbasic += sol->skx[ls[k]] == ZLM_SK_BAS;
    if (nbasic != m + 1) {
      int32_t h = ZLM_SK_UNK;
      bool decided = true;
      if (lowtest)
        h = ZLM_SK_LOW;
      else if (ku < m)
        h = uptest ? ZLM_SK_UPR : ZLM_SK_UNK;
      else
        decided = nbasic == m;
      if (decided && ((nbasic == m && sol->skx[r] == ZLM_SK_BAS) || h != ZLM_SK_UNK))
        sol->skx[r] = h;
    }
  }
  int64_t pos = 0;
  for (int32_t k = 0; k < m; ++k) {
    int32_t l = ls[k], lkey = ints[2 * m + 6 + 3 * k];
    double ck = vals[pos];
    if (settings->update_primal)
      for (int32_t e = 1; e < counts[k]; ++e) sol->xc[cols[pos + e]] -= rhs[k] / ck * vals[pos + e];
    if (settings->update_dual) {
      double ratio = bk[k] / ck;
      if (same(k)) {
        if (prslv_hasupper(lkey)) sol->slx[r] += sol->sux[l] * ratio;
        if (prslv_haslower(lkey)) sol->sux[r] += ratio * sol->slx[l];
      } else {
        if (prslv_hasupper(lkey)) sol->sux[r] -= sol->sux[l] * ratio;
        if (prslv_haslower(lkey)) sol->slx[r] -= ratio * sol->slx[l];
      }
    }
    pos += counts[k];
  }
  for (int32_t k = 0; k < m; ++k) {
    int32_t l = ls[k], i = rows[k];
    sol->skc[i] = settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
    sol->skx[l] = ZLM_SK_FIX;
    if (settings->update_primal) {
      sol->xc[i] = 0.0;
      sol->xx[l] = 0.5 * (p->blx[l] + p->bux[l]);
    }
    if (settings->update_dual) {
      sol->slx[l] = std::max(p->cx[l], 0.0);
      sol->sux[l] = std::max(-p->cx[l], 0.0);
      sol->y[i] = -p->cc[i];
      sol->slc[i] = sol->suc[i] = 0.0;
    }
  }
}

}  // namespace

int32_t prslv_doubletonblock(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int32_t r, int32_t m,
                             const int32_t *rows, const int32_t *ls, const int32_t *linear,
                             const prslv_gatherview *view, prslv_gatherfunc gather,
                             prslv_rootcol *root, int32_t *nout, int32_t *outlist)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, m >= 1 && r >= 0 && r < p->numvar);
  int64_t total = 0;
  for (int32_t k = 0; k < m; ++k) total += gather(view, 0, ls[k], nullptr, nullptr);
  prslv_scratch<int32_t> idx(p->bufenv1, p->numcon);
  prslv_scratch<double> val(p->bufenv1, p->numcon);
  prslv_scratch<int32_t> cnt(p->bufenv1, m);
  if (!idx.ok() || !val.ok() || !cnt.ok()) return PRSLV_SPACE;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t res = prslvstk_push(p, settings, stats, DOUBLETONBLOCK, 5 * m + 5 + total,
                              8 * m + 3 + total, 0, 0, &ints, &dbls);
  if (res) return res;
  prslv_printf(settings, p, 5,
               "Eliminate doubleton block. Number of constraints: %d. Root: %d. varnz[root]: %d "
               "linear root: %d\n",
               m, r, work->varnz[r], linear && linear[r] ? 1 : 0);
  stats->doubleton_blocks += 1;
  stats->doubleton_cons_removed += m;
  ints[0] = m;
  ints[1] = ints[2] = p->numvar;
  for (int32_t k = 0; k < m; ++k) {
    int32_t i = rows[k];
    ints[3 + 2 * k] = i;
    ints[4 + 2 * k] = p->bkc[i];
    dbls[3 * k] = p->cc[i];
    dbls[3 * k + 1] = p->blc[i];
    dbls[3 * k + 2] = p->buc[i];
  }
  ints[2 * m + 3] = r;
  ints[2 * m + 4] = p->bkx[r];
  dbls[3 * m] = p->cx[r];
  dbls[3 * m + 1] = p->blx[r];
  dbls[3 * m + 2] = p->bux[r];
  int32_t *colrows = ints + 5 * m + 5;
  double *colvals = dbls + 8 * m + 3;
  int64_t filled = recordcolumns(p, view, gather, m, rows, ls, idx.get(), val.get(), cnt.get(),
                                 colrows, colvals);
  SYSENV_ASSERT(env, filled == total);
  for (int32_t k = 0; k < m; ++k) {
    int32_t l = ls[k];
    ints[2 * m + 5 + 3 * k] = l;
    ints[2 * m + 6 + 3 * k] = p->bkx[l];
    ints[2 * m + 7 + 3 * k] = cnt[k];
    dbls[5 * m + 3 + 3 * k] = p->cx[l];
    dbls[5 * m + 4 + 3 * k] = p->blx[l];
    dbls[5 * m + 5 + 3 * k] = p->bux[l];
    dbls[4 * m + 3 + k] = 0.5 * (p->blc[rows[k]] + p->buc[rows[k]]);
  }
  fetchroot(p, work, view, gather, r, root, 1);
  for (int32_t k = 0; k < m; ++k) {
    SYSENV_ASSERT(env, bitvec_get(root->bits, rows[k]));
    dbls[3 * m + 3 + k] = root->vals[rows[k]];
  }
  blockbounds bb{-kInf, kInf, -1, -1};
  if (prslv_haslower(p->bkx[r])) bb.lo = p->blx[r], bb.lsrc = r;
  if (prslv_hasupper(p->bkx[r])) bb.up = p->bux[r], bb.usrc = r;
  double cost = p->cx[r];
  int64_t pos = 0;
  for (int32_t k = 0; k < m; ++k) {
    int32_t l = ls[k], i = rows[k];
    double b = dbls[3 * m + 3 + k], c = colvals[pos], rhs = dbls[4 * m + 3 + k];
    int32_t bkl = p->bkx[l];
    double bll = p->blx[l], bul = p->bux[l], cl = p->cx[l];
    blocktighten(&bb, l, bkl, bll, bul, b, c, rhs);
    p->cfix += cl * rhs / c + rhs * p->cc[i];
    prslv_freecon(settings, p, stats, work->conz, 0.0, i);
    root->vals[i] = 0.0;  // the freed row leaves the root column
    prslv_fixvar(settings, p, stats, work->varnz, l, 0.0, 0.0);
    for (int32_t e = 1; e < cnt[k]; ++e) {
      int32_t v = colrows[pos + e];
      double u = colvals[pos + e];
      SYSENV_ASSERT(env, work->conz[v] > 0);
      work->conz[v] -= 1;
      if (work->minninf) prslv_act_remove(p, work, v, bkl, bll, bul, u);
      moveentry(settings, p, root, v, u, b, c, rhs / c);
    }
    cost -= b * cl / c;
    pos += cnt[k];
  }
  ints[1] = bb.lsrc >= 0 ? bb.lsrc : p->numvar;
  ints[2] = bb.usrc >= 0 ? bb.usrc : p->numvar;
  bool haslo = bb.lsrc >= 0, hasup = bb.usrc >= 0;
  int32_t key = haslo && hasup ? BK_RA : haslo ? BK_LO : hasup ? BK_UP : BK_FR;
  root->boundscale = std::max(bb.lscale, bb.uscale);
  int32_t kept = rebuildroot(p, work, root, key, bb.lo, bb.up, nout, outlist);
  work->varnz[r] = kept;
  if (kept == 1) prslv_marklist_add(&work->marks, r);
  prslv_putvarbound(settings, p, stats, r, cost, key, bb.lo, bb.up);
  if (settings->update_primal || settings->update_dual)
    kept_block(settings, p, sol, r, m, rows, ls, cnt.get(), ints, dbls, bb);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}

int32_t prslv_simplifydoubletonblock(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                     prslv_stats *stats, prslv_work *work, int32_t r, int32_t m,
                                     const int32_t *rows, const int32_t *ls,
                                     const prslv_gatherview *view, prslv_gatherfunc gather,
                                     double *keptvals, prslv_rootcol *root, int32_t *ntouched,
                                     int32_t *touched, int32_t *touchbits)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, m >= 1 && r >= 0 && r < p->numvar);
  SYSENV_ASSERT(env, !settings->update_primal && !settings->update_dual);
  int64_t total = 0;
  for (int32_t k = 0; k < m; ++k) total += gather(view, 0, ls[k], nullptr, nullptr);
  prslv_scratch<int32_t> idx(p->bufenv1, p->numcon);
  prslv_scratch<double> val(p->bufenv1, p->numcon);
  prslv_scratch<int32_t> cnt(p->bufenv1, m);
  if (!idx.ok() || !val.ok() || !cnt.ok()) return PRSLV_SPACE;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t res = prslvstk_push(p, settings, stats, DOUBLETONBLOCKSIMPL, 4 * m + 2 + total,
                              3 * m + total, 0, 0, &ints, &dbls);
  if (res) return res;
  prslv_printf(settings, p, 5,
               "Simplify doubleton block. Number of constraints: %d. Root: %d. Varnz[root]: %d\n",
               m, r, work->varnz[r]);
  stats->simpl_blocks += 1;
  stats->simpl_block_cons += m;
  ints[0] = m;
  for (int32_t k = 0; k < m; ++k) {
    ints[1 + 2 * k] = rows[k];
    ints[2 + 2 * k] = p->bkc[rows[k]];
    dbls[2 * k] = p->blc[rows[k]];
    dbls[2 * k + 1] = p->buc[rows[k]];
  }
  ints[2 * m + 1] = r;
  int32_t *colrows = ints + 4 * m + 2;
  double *colvals = dbls + 3 * m;
  int64_t filled = recordcolumns(p, view, gather, m, rows, ls, idx.get(), val.get(), cnt.get(),
                                 colrows, colvals);
  SYSENV_ASSERT(env, filled == total);
  for (int32_t k = 0; k < m; ++k) {
    ints[2 * m + 2 + 2 * k] = ls[k];
    ints[2 * m + 3 + 2 * k] = cnt[k];
  }
  *ntouched = 0;
  auto touch = [&](int32_t v) {
    if (bitvec_get(touchbits, v)) return;
    setbit(touchbits, v);
    touched[(*ntouched)++] = v;
  };
  fetchroot(p, work, view, gather, r, root, 1);
  for (int32_t e = 0; e < root->n; ++e) touch(root->rows[e]);
  int64_t pos = 0;
  for (int32_t k = 0; k < m; ++k) {
    int32_t l = ls[k], i = rows[k];
    touch(i);
    SYSENV_ASSERT(env, colrows[pos] == i);
    double c = colvals[pos], b = root->vals[i];
    keptvals[k] = c;
    dbls[2 * m + k] = b;
    double rr = 0.5 * (p->blc[i] + p->buc[i]) / c;
    for (int32_t e = 1; e < cnt[k]; ++e) {
      int32_t v = colrows[pos + e];
      double u = colvals[pos + e];
      touch(v);
      SYSENV_ASSERT(env, work->conz[v] > 0 && work->varnz[l] > 1);
      work->conz[v] -= 1;
      work->varnz[l] -= 1;
      if (work->varnz[l] == 1) prslv_marklist_add(&work->marks, l);
      if (work->minninf) prslv_act_remove(p, work, v, p->bkx[l], p->blx[l], p->bux[l], u);
      moveentry(settings, p, root, v, u, b, c, rr);
    }
    pos += cnt[k];
  }
  int32_t kept = 0;
  for (int32_t e = 0; e < root->n; ++e) {
    int32_t v = root->rows[e];
    if (!bitvec_get(touchbits, v)) sysenv_fatal(env, __FILE__, __LINE__, "k: %d q: %d\n", e, v);
    if (root->vals[v] != 0.0) {
      if (work->minninf)
        prslv_act_add(p, work->minninf, work->maxninf, work->actmin, work->actmax, v, p->bkx[r],
                      p->blx[r], p->bux[r], root->vals[v]);
      work->conz[v] += 1;
      root->rows[kept++] = v;
    } else {
      clearbit(root->bits, v);
    }
  }
  root->n = kept;
  work->varnz[r] = kept;
  for (int32_t e = 0; e < *ntouched; ++e) clearbit(touchbits, touched[e]);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}
