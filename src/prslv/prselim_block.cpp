// Blocks of equality doubletons inside an eliminator run. From an equality
// a x_R + b x_c = e the block grows through the equality doubletons of the
// root R: each step (row Y, column dt) gives x_dt = (e_Y - air x_R) / du,
// so dt's other entries h move onto R as -h air / du. The whole block is
// substituted at once (DOUBLETONBLOCK) when every step passes the run's
// value limits.
#include <algorithm>
#include <cmath>

#include "cpub/bitvec.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prselim.h"

namespace {

inline void setbit(int32_t *words, int64_t i)
{
  words[i >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[i >> 5]) | (1u << (i & 31)));
}

// The column view the block reductions read columns through: merged
// columns of the run's store.
struct BlockView {
  prslv_gatherview base;  // first member: the reductions hand it back
  prselim_run *run;
};

int32_t prselim_col_view(const prslv_gatherview *view, int32_t isrow, int32_t k, int32_t *idx,
                         double *val)
{
  const BlockView *bv = reinterpret_cast<const BlockView *>(view);
  prselim_run *run = bv->run;
  SYSENV_ASSERT(run->p->sysenv, isrow == 0);
  if (!idx) return run->work->varnz[k];
  int32_t n = 0;
  prselim_scratch *sc = &run->scratch;
  prselim_merge_col(run->p, run->stats, run->store, k, &n, idx, val, sc->marks2);
  bitvec_clearlisted(n, sc->marks2, idx);
  return n;
}

// Whether the new root entry of a step stays within the run's limits.
bool acceptable(const prslv_settings *st, double old, double nv, double h, double du)
{
  double thr = std::max(st->tolaij, st->tolaij_rel * std::fabs(old));
  if (std::fabs(nv) <= thr) return true;
  return nv * nv >= st->tolaij &&
         (st->elim_max_aij <= 0.0 || std::fabs(nv) < std::max(std::fabs(old), st->elim_max_aij)) &&
         std::fabs(nv) <= st->elim_max_growth * std::max(std::fabs(h), std::fabs(du));
}

// Settles a ranged root whose bounds meet within tolx.
int32_t settle_root(prselim_run *run, int32_t R)
{
  prslv *p = run->p;
  if (p->bkx[R] != BK_RA && p->bkx[R] != BK_FX) return 0;
  double d = p->bux[R] - p->blx[R];
  SYSENV_ASSERT(p->sysenv, !(d < -run->settings->tolx));
  if (d > run->settings->tolx) return 0;
  prselim_scratch *sc = &run->scratch;
  int32_t n = prselim_col(run, R, 1);
  for (int32_t q = 0; q < n; ++q) {
    run->colrows[q] = sc->list2[q];
    run->colvals[q] = sc->dense2[sc->list2[q]];
  }
  if (!prslv_narrowbox_entries(p, run->settings, R, p->blx[R], p->bux[R], n, run->colrows,
                               run->colvals))
    return 0;
  int32_t res = prslv_removefixvar(run->settings, p, run->sol, run->stats, run->work, R, n,
                                   run->colrows, run->colvals, (p->blx[R] + p->bux[R]) / 2.0, 0);
  if (res || run->stats->status || p->bkx[R] != BK_FX) return res;
  prselim_write_col(p, run->store, R, 0, nullptr, nullptr);
  run->budget.nnz -= n;
  for (int32_t q = 0; q < n; ++q) {
    SYSENV_ASSERT(p->sysenv, p->bkc[run->colrows[q]] != BK_FR || run->work->conz[run->colrows[q]] == 0);
    prselim_requeue(run, run->colrows[q]);
  }
  return 0;
}

// Grows the block from the root R (path "eliminate"); answers the number of
// steps, with the root's start rows, its rows now and V.
int32_t grow_block(prselim_run *run, int32_t R, int32_t *nstart, int32_t *nroot)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  const prslv_settings *st = run->settings;
  sysenvt *env = p->sysenv;
  prselim_scratch *sc = &run->scratch;
  int32_t m = p->numcon;
  prselim_merge_col(p, run->stats, run->store, R, nstart, run->startrows, run->V, sc->marks);
  bitvec_clearlisted(*nstart, sc->marks, run->startrows);
  int32_t top = 0, npopped = 0, nsteps = 0;
  *nroot = *nstart;
  for (int32_t q = 0; q < *nstart; ++q) {
    int32_t i = run->startrows[q];
    run->rootrows[q] = i;
    setbit(run->rootbits, i);
    run->count[i] = w->conz[i];
    if (w->conok[i] && p->bkc[i] == BK_FX && w->conz[i] == 2) {
      setbit(run->blockbits, i);
      run->stack[top++] = i;
    }
  }
  setbit(run->visited, R);
  while (top > 0) {
    int32_t Y = run->stack[--top];
    run->stack[m - 1 - npopped++] = Y;
    if (run->count[Y] != 2) continue;
    SYSENV_ASSERT(env, bitvec_get(run->rootbits, Y));
    // The root's merged entry in the row may cancel to rounding (-1.4e-13
    // beside entries of order 1): such a row is no pivot for the block, and
    // is left as it stands.
    double air = run->V[Y];
    if (st->tolaij > std::fabs(air)) continue;
    int32_t n = prselim_row(run, Y, 0);
    // The block reduction takes rows that hold the root and one other
    // column as they stand; a row that becomes a doubleton of the root only
    // through earlier steps is left for a later block.
    if (n != 2 || (sc->list[0] != R && sc->list[1] != R)) continue;
    int32_t dt = -1;
    for (int32_t q = 0; q < n && dt < 0; ++q)
      if (!bitvec_get(run->visited, sc->list[q])) dt = sc->list[q];
    SYSENV_ASSERT(env, dt >= 0 && dt != R && sc->dense[dt] != 0.0);
    double du = sc->dense[dt];
    if (!w->varok[dt]) continue;
    // Postsolve computes x_dt = (b - air x_R) / du: a pivot far below the
    // root's entry magnifies x_R's rounding into x_dt (du = -1e-7 beside
    // air = -1e5 put x_dt 1.9e-4 past its bound), so such a row stays.
    if (std::fabs(air) * st->tol_dblton_ratio > std::fabs(du)) continue;
    // x_dt's cost moves onto the root as -air cx_dt / du.
    if (prselim_interior_answer(run) &&
        prslv_swamps_costs(std::fabs(air * p->cx[dt] / du),
                           std::max(std::fabs(p->cx[dt]), std::fabs(p->cx[R]))))
      continue;
    int32_t nz = prselim_col(run, dt, 1);
    bool ok = true;
    for (int32_t q = 0; q < nz && ok; ++q) {
      int32_t Z = sc->list2[q];
      if (Z == Y) continue;
      double old = bitvec_get(run->rootbits, Z) ? run->V[Z] : 0.0;
      double h = sc->dense2[Z];
      ok = acceptable(st, old, old - h / du * air, h, du);
    }
    // The step moves dt's other entries times e_Y / du into their rows'
    // bounds: -1.5 x4 beside the constant 5415 of an ACC row took x4 out
    // onto that row's member and put 7.3e6 into the ACC row holding
    // -2012.3 x4 beside a constant 2460 and 3610 into one of constant 0;
    // the reduced problem's answer missed its cones by 1e-3 (unknown;
    // optimal without presolve). A linear problem's answer that passes
    // through the basis clean-up keeps its blocks: greenbea, with them
    // refused, stalled in the interior point after 154 iterations on one
    // BLAS kernel (optimal in under 60 with them).
    if (ok && prselim_interior_answer(run)) {
      for (int32_t q = 0; q < nz; ++q) run->colvals[q] = sc->dense2[sc->list2[q]];
      ok = !prslv_swamps_rows(p, Y, du, nz, sc->list2, run->colvals, run->shift, run->rowscale);
    }
    if (!ok) continue;
    setbit(run->visited, dt);
    run->steprows[nsteps] = Y;
    run->stepcols[nsteps] = dt;
    ++nsteps;
    for (int32_t q = 0; q < nz; ++q) {
      int32_t Z = sc->list2[q];
      if (Z == Y) continue;
      if (!bitvec_get(run->rootbits, Z)) {
        setbit(run->rootbits, Z);
        run->rootrows[(*nroot)++] = Z;
        run->V[Z] = 0.0;
        run->count[Z] = w->conz[Z];
      }
      double old = run->V[Z], h = sc->dense2[Z];
      double nv = old - h / du * air;
      if (std::fabs(nv) <= std::max(st->tolaij, st->tolaij_rel * std::fabs(old))) {
        run->count[Z] -= 1;
        if (old != 0.0) {
          run->count[Z] -= 1;
          run->V[Z] = 0.0;
        }
        SYSENV_ASSERT(env, run->count[Z] >= 0);
      } else {
        if (old != 0.0) run->count[Z] -= 1;
        run->V[Z] = nv;
        if (!bitvec_get(run->blockbits, Z) && run->count[Z] == 2 && w->conok[Z] &&
            p->bkc[Z] == BK_FX) {
          setbit(run->blockbits, Z);
          run->stack[top++] = Z;
        }
      }
    }
    run->V[Y] = 0.0;
  }
  // Clear the marks of this block.
  bitvec_clearlisted(npopped, run->blockbits, run->stack + m - npopped);
  bitvec_clearlisted(nsteps, run->visited, run->stepcols);
  bitvec_clearlisted(1, run->visited, &R);
  bitvec_clearlisted(*nroot, run->rootbits, run->rootrows);
  return nsteps;
}

// Substitutes the grown block and writes the root's new column.
int32_t eliminate_block(prselim_run *run, int32_t R, int32_t nsteps, int32_t nstart, int32_t nroot)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  sysenvt *env = p->sysenv;
  prselim_store *s = run->store;
  int32_t nz = 0;
  for (int32_t q = 0; q < nroot; ++q) nz += run->V[run->rootrows[q]] != 0.0;
  int64_t S = w->varnz[R];
  for (int32_t t = 0; t < nsteps; ++t) S += w->varnz[run->stepcols[t]];
  int64_t need = nstart + 2 * int64_t{nz};
  if (s->nfree < need) prselim_compact(p, run->stats, w->conz, w->varnz, run->acolt, s, &run->scratch);
  if (s->nfree < need) return 0;
  BlockView view{{env, w->conz, w->varnz, p->bkc, p->bkx, p->a, run->acolt}, run};
  prslv_rootcol root{0, run->colrows, run->colvals, run->seenbits};
  int32_t nout = 0;
  int32_t *outlist = run->stack;
  int32_t res = prslv_doubletonblock(run->settings, p, run->sol, run->stats, w, R, nsteps,
                                     run->steprows, run->stepcols, nullptr, &view.base,
                                     prselim_col_view, &root, &nout, outlist);
  if (res || run->stats->status) {
    bitvec_zero(p->numcon, run->seenbits);
    return res;
  }
  for (int32_t t = 0; t < nsteps; ++t) prselim_write_col(p, s, run->stepcols[t], 0, nullptr, nullptr);
  for (int32_t q = 0; q < nstart; ++q) {
    int32_t i = run->startrows[q];
    if (!bitvec_get(root.bits, i)) prselim_put_row(env, s, i, R, 0.0);
    prselim_requeue(run, i);
  }
  for (int32_t e = 0; e < root.n; ++e) {
    int32_t i = root.rows[e];
    prslv_markset_add(&w->marks, i);
    prselim_put_row(env, s, i, R, root.vals[i]);
    prselim_requeue(run, i);
  }
  SYSENV_ASSERT(env, root.n == w->varnz[R]);
  for (int32_t q = 0; q < nout; ++q) {
    SYSENV_ASSERT(env, p->bkc[outlist[q]] != BK_FR);
    prselim_requeue(run, outlist[q]);
  }
  prselim_write_col(p, s, R, root.n, root.rows, root.vals);
  run->budget.nnz += root.n - S;
  bitvec_clearlisted(root.n, root.bits, root.rows);
  if (run->stats->status == 0)
    res = prslv_chkcrossvar(run->settings, p, run->sol, run->stats, w, R, root.boundscale);
  if (res == 0 && run->stats->status == 0) res = settle_root(run, R);
  return res;
}

// Grows a block to simplify (neither column may leave): steps whose other
// entries are at most 1000 times their doubleton coefficient. Answers the
// number of steps and the fill on the root's column.
int32_t grow_simplify(prselim_run *run, int32_t R, int32_t *fill, int32_t *nseen)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  const prslv_settings *st = run->settings;
  sysenvt *env = p->sysenv;
  prselim_scratch *sc = &run->scratch;
  int32_t nr = 0;
  prselim_merge_col(p, run->stats, run->store, R, &nr, run->startrows, run->V, sc->marks);
  bitvec_clearlisted(nr, sc->marks, run->startrows);
  int32_t nq = 0, nsteps = 0;
  *nseen = 0;
  *fill = 0;
  for (int32_t q = 0; q < nr; ++q) {
    int32_t i = run->startrows[q];
    setbit(run->rootbits, i);
    setbit(run->seenbits, i);
    run->rootrows[(*nseen)++] = i;
    run->count[i] = w->conz[i];
    if (w->conok[i] && p->bkc[i] == BK_FX && run->count[i] == 2) {
      setbit(run->blockbits, i);
      run->stack[nq++] = i;
    }
  }
  setbit(run->visited, R);
  for (int32_t head = 0; head < nq; ++head) {
    int32_t Y = run->stack[head];
    if (run->count[Y] != 2 || !bitvec_get(run->rootbits, Y)) continue;
    // As in the block search above: a root entry cancelled to rounding
    // makes the row no pivot.
    double air = run->V[Y];
    if (st->tolaij >= std::fabs(air)) continue;
    int32_t n = prselim_row(run, Y, 0);
    if (n != 2 || (sc->list[0] != R && sc->list[1] != R)) continue;
    int32_t bc = sc->list[0] == R ? sc->list[1] : sc->list[0];
    SYSENV_ASSERT(env, !bitvec_get(run->visited, bc) && sc->dense[bc] != 0.0);
    double bd = sc->dense[bc];
    if (w->varnz[bc] < 2) continue;
    int32_t nz = prselim_col(run, bc, 1);
    bool ok = true;
    for (int32_t q = 0; q < nz && ok; ++q)
      ok = sc->list2[q] == Y || std::fabs(sc->dense2[sc->list2[q]] / bd) <= 1000.0;
    if (!ok) continue;
    setbit(run->visited, bc);
    run->steprows[nsteps] = Y;
    run->stepcols[nsteps] = bc;
    ++nsteps;
    for (int32_t q = 0; q < nz; ++q) {
      int32_t Z = sc->list2[q];
      if (!bitvec_get(run->seenbits, Z)) {
        SYSENV_ASSERT(env, !bitvec_get(run->rootbits, Z));
        setbit(run->seenbits, Z);
        run->rootrows[(*nseen)++] = Z;
        run->count[Z] = w->conz[Z];
        run->V[Z] = 0.0;
      }
      SYSENV_ASSERT(env, run->count[Z] > 0);
      if (Z == Y) continue;
      run->count[Z] -= 1;
      double nv = run->V[Z] - sc->dense2[Z] / bd * air;
      if (std::fabs(nv) <= std::max(st->tolaij, st->tolaij_rel * std::fabs(run->V[Z]))) {
        if (bitvec_get(run->rootbits, Z)) {
          // The root's entry cancels too (the row may become empty).
          bitvec_clearlisted(1, run->rootbits, &Z);
          SYSENV_ASSERT(env, run->count[Z] >= 1);
          run->count[Z] -= 1;
        } else {
          SYSENV_ASSERT(env, run->V[Z] == 0.0);
        }
        run->V[Z] = 0.0;
      } else {
        run->V[Z] = nv;
        if (!bitvec_get(run->rootbits, Z)) {
          run->count[Z] += 1;
          *fill += 1;
          setbit(run->rootbits, Z);
        }
      }
      if (!bitvec_get(run->blockbits, Z) && w->conok[Z] && run->count[Z] == 2 &&
          p->bkc[Z] == BK_FX) {
        setbit(run->blockbits, Z);
        run->stack[nq++] = Z;
      }
    }
  }
  bitvec_clearlisted(nsteps, run->visited, run->stepcols);
  bitvec_clearlisted(1, run->visited, &R);
  bitvec_clearlisted(nq, run->blockbits, run->stack);
  bitvec_clearlisted(*nseen, run->seenbits, run->rootrows);
  bitvec_clearlisted(*nseen, run->rootbits, run->rootrows);
  return nsteps;
}

// Simplifies the grown block: each step column keeps its one entry in its
// step row, its other entries move onto the root (DOUBLETONBLOCKSIMPL).
int32_t simplify_block(prselim_run *run, int32_t R, int32_t nsteps, int32_t fill)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  sysenvt *env = p->sysenv;
  prselim_store *s = run->store;
  prselim_scratch *sc = &run->scratch;
  int64_t S = 0, old = w->varnz[R];
  for (int32_t t = 0; t < nsteps; ++t) S += w->varnz[run->stepcols[t]] - 1;
  SYSENV_ASSERT(env, S > 0);
  bool accept = fill < S - S / 16 || (fill <= S && nsteps > 1);
  if (!accept) return 0;
  for (int32_t t = 0; t < nsteps; ++t) old += w->varnz[run->stepcols[t]];
  int64_t need = 2 * (int64_t{w->varnz[R]} + fill) + 4 * int64_t{nsteps};
  if (s->nfree < need) prselim_compact(p, run->stats, w->conz, w->varnz, run->acolt, s, &run->scratch);
  if (s->nfree < need) return 0;
  int32_t before = w->varnz[R];
  BlockView view{{env, w->conz, w->varnz, p->bkc, p->bkx, p->a, run->acolt}, run};
  prslv_rootcol root{0, run->colrows, run->colvals, run->blockbits};
  int32_t ntouched = 0;
  double *kept = run->rowvals;
  int32_t res = prslv_simplifydoubletonblock(
      run->settings, p, run->sol, run->stats, w, R, nsteps, run->steprows, run->stepcols,
      &view.base, prselim_col_view, kept, &root, &ntouched, run->stack, run->seenbits);
  if (res || run->stats->status) {
    bitvec_zero(p->numcon, run->blockbits);
    return res;
  }
  SYSENV_ASSERT(env, before + fill >= root.n);
  for (int32_t t = 0; t < nsteps; ++t) {
    int32_t Y = run->steprows[t], c = run->stepcols[t];
    SYSENV_ASSERT(env, w->varnz[c] == 1 && root.vals[Y] != 0.0);
    setbit(run->visited, c);
    sc->dense2[Y] = kept[t];
    prselim_write_col(p, s, c, 1, &Y, sc->dense2);
    int32_t cols[2] = {c, R};
    sc->dense[c] = kept[t];
    sc->dense[R] = root.vals[Y];
    prselim_write_row(p, run->acolt, s, Y, 2, cols, sc->dense);
  }
  setbit(run->visited, R);
  for (int32_t q = 0; q < ntouched; ++q) {
    int32_t i = run->stack[q];
    bool step = false;
    for (int32_t t = 0; t < nsteps && !step; ++t) step = run->steprows[t] == i;
    if (step || p->bkc[i] == BK_FR) continue;
    int32_t n = prselim_row(run, i, 0);
    int32_t kept_n = 0;
    for (int32_t e = 0; e < n; ++e)
      if (!bitvec_get(run->visited, sc->list[e])) sc->list[kept_n++] = sc->list[e];
    prselim_write_row(p, run->acolt, s, i, kept_n, sc->list, sc->dense);
  }
  bitvec_clearlisted(nsteps, run->visited, run->stepcols);
  bitvec_clearlisted(1, run->visited, &R);
  prselim_write_col(p, s, R, root.n, root.rows, root.vals);
  SYSENV_ASSERT(env, root.n == w->varnz[R]);
  for (int32_t e = 0; e < root.n; ++e) {
    int32_t i = root.rows[e];
    prselim_put_row(env, s, i, R, root.vals[i]);
  }
  for (int32_t q = 0; q < ntouched; ++q) {
    SYSENV_ASSERT(env, p->bkc[run->stack[q]] != BK_FR);
    prselim_requeue(run, run->stack[q]);
  }
  bitvec_clearlisted(root.n, root.bits, root.rows);
  run->budget.nnz += root.n + nsteps - old;
  if (run->stats->status == 0) res = prslv_chkcrossvar(run->settings, p, run->sol, run->stats, w, R);
  return res;
}

}  // namespace

bool prslv_swamps_rows(const prslv *p, int32_t i, double aih, int32_t n, const int32_t *rows,
                       const double *vals, double *shift, double *base)
{
  constexpr double kSwamp = 1e3;
  double rhs = 0.5 * (p->blc[i] + p->buc[i]);
  auto scale = [&](int32_t v) {
    if (base && base[v] >= 0.0) return base[v];
    double s = 1.0;
    if (prslv_haslower(p->bkc[v])) s = std::max(s, std::fabs(p->blc[v]));
    if (prslv_hasupper(p->bkc[v])) s = std::max(s, std::fabs(p->buc[v]));
    if (base) base[v] = s;
    return s;
  };
  for (int32_t q = 0; q < n; ++q) {
    int32_t v = rows[q];
    if (v == i || p->bkc[v] == BK_FR) continue;
    if (shift[v] + std::fabs(vals[q] * rhs / aih) > kSwamp * scale(v)) return true;
  }
  for (int32_t q = 0; q < n; ++q) {
    int32_t v = rows[q];
    if (v != i && p->bkc[v] != BK_FR) shift[v] += std::fabs(vals[q] * rhs / aih);
  }
  return false;
}

bool prslv_swamps_costs(double moved, double own)
{
  constexpr double kCostSwamp = 100.0;
  return moved > kCostSwamp * std::max(own, 1.0);
}

int32_t prselim_doubleton_block(prselim_run *run, int32_t i)
{
  prslv_work *w = run->work;
  prselim_scratch *sc = &run->scratch;
  int32_t n = prselim_row(run, i, 0);
  if (n != 2) return 0;
  int32_t c0 = sc->list[0], c1 = sc->list[1];
  bool ok0 = w->varok[c0] != 0, ok1 = w->varok[c1] != 0;
  int32_t R;
  if (ok0 && ok1)
    R = w->varnz[c1] > w->varnz[c0] ? c1 : c0;
  else if (ok0 != ok1)
    R = ok0 ? c1 : c0;
  else if (std::min(w->varnz[c0], w->varnz[c1]) >= 2)
    R = w->varnz[c1] > w->varnz[c0] ? c1 : c0;
  else
    return 0;
  if (!ok0 && !ok1) {
    // The simplified block has no basic undo and keeps no solution: only
    // without update flags and basis records.
    const prslv_settings *st = run->settings;
    if (st->update_primal || st->update_dual || st->basis_records) return 0;
    int32_t fill = 0, nseen = 0;
    int32_t nsteps = grow_simplify(run, R, &fill, &nseen);
    return nsteps > 0 ? simplify_block(run, R, nsteps, fill) : 0;
  }
  int32_t nstart = 0, nroot = 0;
  int32_t nsteps = grow_block(run, R, &nstart, &nroot);
  if (nsteps == 0) return 0;
  return eliminate_block(run, R, nsteps, nstart, nroot);
}
