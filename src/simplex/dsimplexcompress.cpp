// The compressed start of the classic dual simplex (see the header).
#include "simplex/dsimplexcompress.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/dsimplex.h"
#include "simplex/dsimplexiterate.h"
#include "simplex/simplexcompress.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// The bound arrays and costs of the problem, saved for a stage.
struct savedbounds {
  // cc and c stay empty unless take was asked for the costs, and put_back then leaves the costs in
  // arr untouched.
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, blx, bux, cc, c;

  // False when memory is short.
  bool take(int32_t m, int32_t n, const simplex_comparrays &arr, bool costs)
  {
    // A failed assign may leave some vectors filled and others empty, so put_back may only follow
    // a take that returned true. The arrays in arr are only read here.
    try {
      bkc.assign(arr.bkc, arr.bkc + m);
      blc.assign(arr.blc, arr.blc + m);
      buc.assign(arr.buc, arr.buc + m);
      bkx.assign(arr.bkx, arr.bkx + n);
      blx.assign(arr.blx, arr.blx + n);
      bux.assign(arr.bux, arr.bux + n);
      if (costs) {
        cc.assign(arr.cc, arr.cc + m);
        c.assign(arr.c, arr.c + n);
      }
    } catch (const std::bad_alloc &) {
      return false;
    }
    return true;
  }

  void put_back(const simplex_comparrays &arr) const
  {
    std::copy(bkc.begin(), bkc.end(), arr.bkc);
    std::copy(blc.begin(), blc.end(), arr.blc);
    std::copy(buc.begin(), buc.end(), arr.buc);
    std::copy(bkx.begin(), bkx.end(), arr.bkx);
    std::copy(blx.begin(), blx.end(), arr.blx);
    std::copy(bux.begin(), bux.end(), arr.bux);
    std::copy(cc.begin(), cc.end(), arr.cc);
    std::copy(c.begin(), c.end(), arr.c);
  }
};

// The artificial bounds of stage 1 of one item with e (relative) entries:
// two-sided boxes of random width, or one-sided bounds at zero.
void artificial_bounds(bool onesided, double scale, int32_t *seed, int32_t *bk, double *bl,
                       double *bu)
{
  // The item keeps its finite side, moved to zero. With scale 1 and a draw of 0.5, a lower-bounded
  // item gets the box [0, 1.5] and an upper-bounded one [-1.5, 0]. The added 1 keeps a box from
  // collapsing when scale is zero.
  switch (*bk) {
  case ZLM_BK_LO:
    *bl = 0.0;
    if (!onesided) {
      *bk = ZLM_BK_RA;
      *bu = scale * simplex_random(seed) + 1.0;
    }
    break;
  case ZLM_BK_UP:
    *bu = 0.0;
    if (!onesided) {
      *bk = ZLM_BK_RA;
      *bl = -(scale * simplex_random(seed) + 1.0);
    }
    break;
  // Items with two finite bounds are fixed at zero in both modes, since either sign of their
  // reduced cost can be met later by the choice of bound.
  case ZLM_BK_FX:
  case ZLM_BK_RA:
    *bk = ZLM_BK_FX;
    *bl = *bu = 0.0;
    break;
  default:
    // A free item draws each side separately, so draws of 0.5 and 0.2 give [-15000, 12000]. In
    // one-sided mode it stays free.
    if (!onesided) {
      *bk = ZLM_BK_RA;
      *bl = (simplex_random(seed) + 1.0) * -10000.0;
      *bu = (simplex_random(seed) + 1.0) * 10000.0;
    }
    break;
  }
}

// The status of a nonbasic item put back on a bound of its true key k.
void repair_status(int32_t k, double bl, double bu, int32_t *s, double *v)
{
  // A status survives when the true key has the bound it names, and only the value is refreshed.
  // Basic and superbasic items match no branch and keep both status and value.
  if (*s == ZLM_SK_LOW && (k == ZLM_BK_LO || k == ZLM_BK_FX || k == ZLM_BK_RA)) {
    *v = bl;
  } else if (*s == ZLM_SK_UPR && (k == ZLM_BK_UP || k == ZLM_BK_FX || k == ZLM_BK_RA)) {
    *v = bu;
  } else if (*s == ZLM_SK_FIX && k == ZLM_BK_FX) {
    *v = bl;
  } else if (*s == ZLM_SK_LOW || *s == ZLM_SK_UPR || *s == ZLM_SK_FIX) {
    // The status names a bound that existed only in the artificial box, or a fixing the true key
    // does not have. An item with only a lower bound that ended at its artificial upper one moves
    // to the lower. Only free keys reach the last branch, and they become superbasic at zero.
    if (k == ZLM_BK_LO || k == ZLM_BK_RA) {
      *s = ZLM_SK_LOW;
      *v = bl;
    } else if (k == ZLM_BK_UP) {
      *s = ZLM_SK_UPR;
      *v = bu;
    } else {
      *s = ZLM_SK_SUPBAS;
      *v = 0.0;
    }
  }
}

// The reduced cost r is of the wrong sign for key k (boxed and fixed keys
// are not tested).
bool dual_infeasible(double tol, int32_t k, double r)
{
  switch (k) {
  case ZLM_BK_LO: return r < -tol;
  case ZLM_BK_UP: return r > tol;
  case ZLM_BK_FX:
  case ZLM_BK_RA: return false;
  default: return std::fabs(r) > tol;
  }
}

// An item fixed by stage 2 put back on the bound of its true key that the
// sign of its reduced cost r asks for.
void place_fixed(double tol, int32_t k, double bl, double bu, double r, int32_t *s, double *v)
{
  if (*s == ZLM_SK_LOW) {
    *v = bl;
  } else if (*s == ZLM_SK_UPR) {
    *v = bu;
  } else if (*s == ZLM_SK_FIX) {
    // With tol 1e-6, a reduced cost of -1e-9 still counts as zero and picks the lower bound, while
    // -0.5 picks the upper one.
    if (k == ZLM_BK_FX) {
      *v = bl;
    } else if (r > -tol) {
      *s = ZLM_SK_LOW;
      *v = bl;
    } else {
      *s = ZLM_SK_UPR;
      *v = bu;
    }
  }
}

// The state one stage run works in.
struct stagerun {
  sysenvt *sys;
  simplexparamt *par;
  simplexstatt *stat;
  const dsimplexcompressedt &p;
  lut *lu;
  int32_t m, n;  // current sizes (compressed during a run)
  double cfix;
  simplex_compression *rec = nullptr;

  const simplex_comparrays &arr() const { return *p.arr; }

  void compress()
  {
    // m, n and cfix are overwritten with those of the compressed problem, and rec keeps what
    // expand needs to undo it. Each compress must therefore be paired with an expand before m0 or
    // n0 is used on the arrays again.
    stat->trmcode = simplex_compress(sys, par->hotstart, &m, &n, p.basis, 0, 1, &cfix, p.a, p.acolt,
                                     arr(), &rec);
  }

  void expand()
  {
    simplex_uncompress(sys, stat, 0, 0, n, &cfix, p.a, p.acolt, *p.solsta, arr(), p.basis, &m, &n,
                       &rec);
  }

  // The settings of a run on the compressed problem: a cold start, or the
  // basis of the status keys (rebuilt from them when the heading no longer
  // fits them).
  simplexparamt run_settings() const
  {
    // The settings are changed on a copy, so par keeps the caller's start kind.
    simplexparamt rp = *par;
    if (rp.hotstart != 0) {
      // The count covers every basic key, even those beyond m. Only a count equal to m means that
      // the heading just written is exactly the basis of the keys.
      const int32_t count = dsimplex_headingfromkeys(m, n, arr().skc, arr().skx, p.basis);
      rp.hotstart = count == m ? 1 : 4;
      // The heading in p.basis was rewritten, so factors held in lu may belong to another basis.
      ludat_invalidate(lu);
    }
    if (p.weightstate) *p.weightstate = 2;
    return rp;
  }

  void run_dual()
  {
    const simplex_comparrays &a = arr();
    dsimplexpasst pp{};
    pp.m = m;
    pp.n = n;
    pp.objscale = p.objscale;
    pp.cfix = cfix;
    pp.cc = a.cc;
    pp.c = a.c;
    pp.a = p.a;
    pp.acolt = p.acolt;
    pp.work = {a.bkc, a.blc, a.buc, a.bkx, a.blx, a.bux};
    pp.problem = pp.work;
    const dsimplexpasssolt ss{p.prosta, p.solsta,      a.skc,  a.skx, a.xc,  a.xx,
                              a.y,      a.slc,         a.suc,  a.slx, a.sux, p.basis,
                              p.xb,     p.weightstate, p.roww, p.colw};
    // This must precede the iteration, because it rewrites p.basis, which ss already points to.
    const simplexparamt rp = run_settings();
    dsimplex_iterate(sys, &rp, stat, 0, pp, ss, lu);
  }

  void run_primal()
  {
    const simplex_comparrays &a = arr();
    // s1 is the slot opposite to the one the dual counts in: 1 when dualized is 0, else 2. It
    // matches the flip of dualized below, which is undone after the run together with
    // primal_subrun and slot.
    const int32_t s1 = stat->dualized ? 2 : 1, slot = stat->slot;
    simplexparamt rp = run_settings();
    rp.crash[s1] = 0;
    rp.select_method[s1] = 1;
    rp.deblev = 0;
    // The dual runs the primal simplex makes inside start plain.
    rp.compress = 0;
    stat->dualized = !stat->dualized;
    const int32_t primal_subrun = stat->primal_subrun;
    stat->primal_subrun = 2;
    const simplexprobt prob{m, n, p.a, a.cc, a.c, cfix, a.bkc, a.blc, a.buc, a.bkx, a.blx, a.bux};
    // The two statuses go in by value and are copied back after the run, while the arrays are
    // written in place. When compression set trmcode, the run is skipped and the statuses return
    // unchanged.
    simplexsolt sol{*p.prosta, *p.solsta, a.skc, a.skx, a.xc,    a.xx, a.y,
                    a.slc,     a.suc,     a.slx, a.sux, p.basis, 0.0,  0.0};
    if (stat->trmcode == 0) psimplex_optimize(sys, &rp, stat, &prob, rp.hotstart != 0, &sol);
    *p.prosta = sol.prosta;
    *p.solsta = sol.solsta;
    stat->primal_subrun = primal_subrun;
    stat->dualized = !stat->dualized;
    stat->slot = slot;
  }
};

}  // namespace

// Fills the heading with basic logicals first, then basic columns, up to m positions. With m = 2,
// n = 3 and row 0 and columns 1 and 2 basic, the heading is {0, 3} and the result is 3, which
// tells the caller that one item did not fit.
int32_t dsimplex_headingfromkeys(int32_t m, int32_t n, const int32_t *skc, const int32_t *skx,
                                 int32_t *basis)
{
  int32_t count = 0;
  for (int32_t i = 0; i < m; ++i)
    if (skc[i] == ZLM_SK_BAS && count < m) basis[count++] = i;
  for (int32_t j = 0; j < n && count < m; ++j)
    if (skx[j] == ZLM_SK_BAS) basis[count++] = m + j;
  // Valid variables run from 0 to m + n - 1, so m + n marks a position for which no basic key was
  // found.
  for (int32_t i = count; i < m; ++i) basis[i] = m + n;
  int32_t total = 0;
  for (int32_t i = 0; i < m; ++i) total += skc[i] == ZLM_SK_BAS ? 1 : 0;
  for (int32_t j = 0; j < n; ++j) total += skx[j] == ZLM_SK_BAS ? 1 : 0;
  return total;
}

void dsimplex_compressedstart(sysenvt *sys, simplexparamt *par, simplexstatt *stat,
                              int32_t resetstat, int32_t docallback, int32_t artificial,
                              int32_t onesided, const dsimplexcompressedt &p, lut *lu)
{
  const int32_t m0 = p.m, n0 = p.n;
  // An empty problem returns before stat, par or the basis is touched.
  if (m0 == 0 || n0 == 0) return;
  const simplex_comparrays &arr = *p.arr;
  const int32_t subrun = stat->subrun;
  stat->skip_objbounds = 1;
  stat->slot = stat->dualized ? 1 : 2;
  const int32_t slot = stat->slot;
  if (resetstat) simplex_stat_start(sys, stat, slot, m0, n0);
  // A nonzero code from the progress function lands in trmcode, which keeps both stages from
  // running. The closing steps of this function still take place.
  if (docallback && stat->progress) {
    int32_t code = 57;
    simplex_prepare_callback(stat, &code);
    stat->trmcode = simplex_progress(sys, stat, code);
  }
  const double tol = par->tols[slot];
  stagerun r{sys, par, stat, p, lu, m0, n0, p.cfix};

  // Stage 1: artificial bounds near zero.
  bool ran = false;
  if (artificial) {
    const int32_t swapobjinf = stat->swapobjinf;
    stat->swapobjinf = 1;
    stat->ignore_objbounds = 1;
    r.cfix = stat->maximize ? -1.0 : 1.0;
    savedbounds saved;
    const bool have = saved.take(m0, n0, arr, true);
    if (!have) stat->trmcode = 1;
    int64_t total = 0;
    int32_t counted = 0;
    if (stat->trmcode == 0)
      for (int32_t j = 0; j < n0; ++j) {
        // The average is taken over nonempty columns that are not fixed or boxed. Columns with 2,
        // 4 and 0 entries give 6 / 2 = 3, hence scales 2/3, 4/3 and 0 below. With none counted the
        // stage is skipped, which also avoids dividing by zero.
        if (arr.bkx[j] == ZLM_BK_FX || arr.bkx[j] == ZLM_BK_RA) continue;
        int32_t e = 0;
        spmat_getvecnnz(p.a, j, &e);
        total += e;
        counted += e > 0 ? 1 : 0;
      }
    if (stat->trmcode == 0 && counted > 0) {
      // These items are about to be fixed at zero, so a nonbasic status naming a lower or upper
      // bound has to become the fixed one first.
      if (par->hotstart != 0) {
        for (int32_t i = 0; i < m0; ++i)
          if ((arr.bkc[i] == ZLM_BK_FX || arr.bkc[i] == ZLM_BK_RA) && arr.skc[i] != ZLM_SK_BAS)
            arr.skc[i] = ZLM_SK_FIX;
        for (int32_t j = 0; j < n0; ++j)
          if ((arr.bkx[j] == ZLM_BK_FX || arr.bkx[j] == ZLM_BK_RA) && arr.skx[j] != ZLM_SK_BAS)
            arr.skx[j] = ZLM_SK_FIX;
      }
      const double avg = static_cast<double>(total) / static_cast<double>(counted);
      for (int32_t i = 0; i < m0; ++i)
        artificial_bounds(onesided, 1.0, &stat->seed, &arr.bkc[i], &arr.blc[i], &arr.buc[i]);
      for (int32_t j = 0; j < n0; ++j) {
        int32_t nz = 0;
        spmat_getvecnnz(p.a, j, &nz);
        const double e = static_cast<double>(nz);
        const double scale = arr.bkx[j] == ZLM_BK_LO || arr.bkx[j] == ZLM_BK_UP ? e / avg : 1.0;
        artificial_bounds(onesided, scale, &stat->seed, &arr.bkx[j], &arr.blx[j], &arr.bux[j]);
      }
      r.compress();
      // In two-sided mode every item is now boxed or fixed, so any basis can be made dual feasible
      // by the choice of bounds and the dual simplex can start at once. One-sided bounds lack this
      // property and go to the primal.
      if (onesided) {
        r.run_primal();
      } else {
        stat->subrun = 2;
        r.run_dual();
      }
      ran = true;
      r.expand();
      par->hotstart = 1;
      // The true bounds must be back before the loops below, which judge statuses and reduced
      // costs by the true keys.
      saved.put_back(arr);
      *p.solsta = ZLM_SOL_STA_DUAL_FEAS;
      for (int32_t i = 0; i < m0; ++i) {
        repair_status(arr.bkc[i], arr.blc[i], arr.buc[i], &arr.skc[i], &arr.xc[i]);
        // One violation withdraws the status set above. With tol 1e-6, a lower-bounded row with
        // reduced cost -0.5 resets it to 0 and so sends the run on to stage 2.
        if (dual_infeasible(tol, arr.bkc[i], arr.slc[i] - arr.suc[i])) *p.solsta = 0;
      }
      for (int32_t j = 0; j < n0; ++j) {
        repair_status(arr.bkx[j], arr.blx[j], arr.bux[j], &arr.skx[j], &arr.xx[j]);
        if (dual_infeasible(tol, arr.bkx[j], arr.slx[j] - arr.sux[j])) *p.solsta = 0;
      }
      docallback = 0;
    } else if (have) {
      saved.put_back(arr);
    }
    stat->swapobjinf = swapobjinf;
    stat->ignore_objbounds = 0;
    stat->subrun = subrun;
  }

  // Stage 2: boxed and fixed items at zero, up to dual feasibility.
  if (!ran || *p.solsta != ZLM_SOL_STA_DUAL_FEAS) {
    savedbounds saved;
    if (!saved.take(m0, n0, arr, false)) stat->trmcode = 1;
    if (stat->trmcode == 0) {
      // The flag is meant for this one run and is cleared at the end of the branch, before the
      // main run.
      stat->stop_at_dualfeas = 1;
      // Fixing these items at zero takes their bounds out of the search without affecting dual
      // feasibility. place_fixed later puts them on a true bound.
      for (int32_t i = 0; i < m0; ++i)
        if (arr.bkc[i] == ZLM_BK_FX || arr.bkc[i] == ZLM_BK_RA) {
          arr.bkc[i] = ZLM_BK_FX;
          arr.blc[i] = arr.buc[i] = 0.0;
        }
      for (int32_t j = 0; j < n0; ++j)
        if (arr.bkx[j] == ZLM_BK_FX || arr.bkx[j] == ZLM_BK_RA) {
          arr.bkx[j] = ZLM_BK_FX;
          arr.blx[j] = arr.bux[j] = 0.0;
        }
      r.compress();
      r.run_dual();
      r.expand();
      saved.put_back(arr);
      for (int32_t i = 0; i < m0; ++i)
        place_fixed(tol, arr.bkc[i], arr.blc[i], arr.buc[i], arr.slc[i] - arr.suc[i], &arr.skc[i],
                    &arr.xc[i]);
      for (int32_t j = 0; j < n0; ++j)
        place_fixed(tol, arr.bkx[j], arr.blx[j], arr.bux[j], arr.slx[j] - arr.sux[j], &arr.skx[j],
                    &arr.xx[j]);
      // Optimal here refers to the zeroed bounds, so it proves only dual feasibility for the true
      // ones. A dual infeasibility certificate is kept, because a ray cannot move a boxed item
      // whatever its bounds are. Other outcomes become 0.
      const int32_t solsta = *p.solsta;
      *p.solsta = solsta == ZLM_SOL_STA_OPTIMAL || solsta == ZLM_SOL_STA_DUAL_FEAS
                      ? ZLM_SOL_STA_DUAL_FEAS
                      : (solsta == ZLM_SOL_STA_DUAL_INFEAS_CER ? solsta : 0);
      par->hotstart = 1;
      stat->stop_at_dualfeas = 0;
    }
  }

  // The main run starts from the basis of the status keys.
  if (par->hotstart != 0) (void)dsimplex_headingfromkeys(m0, n0, arr.skc, arr.skx, p.basis);
  ludat_invalidate(lu);
  stat->skip_objbounds = 0;
  stat->infiter[slot] += stat->iter[slot];
}
