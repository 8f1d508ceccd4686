// The push loop's candidates and dual infeasibility count (see the header).
#include "simplex/dsimplexpush.h"

#include <algorithm>
#include <cmath>

#include <vector>

#include "cpub/iheap.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/dsimplexratio.h"
#include "simplex/dsimplexrefresh.h"
#include "simplex/dsimplexrow.h"
#include "simplex/dsimplexupdate.h"
#include "simplex/dsimplexworkvec.h"
#include "simplex/simplexartif.h"
#include "simplex/simplexclean.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/simplexvalues.h"
#include "simplex/usimplex.h"
#include "zolma.h"

// Drives the basic reduced costs of a dual simplex basis to zero one basis position at a time,
// which leaves a basis the main iterations can start from. dsimplex_push lists the positions with
// dsimplex_pushcandidates, then for each computes the pivot row, picks a bound for the leaving
// variable, runs the ratio test and updates duals, basis and LU. dsimplex_dualinfeas sets the
// phase in solsta, 0 for dual infeasible and 3 for feasible, and marks the offending items for the
// phase 1 rates. Candidate marks, the row copy acolt and the fixed activity persist between
// rounds, while the work vectors must be cleared after each one.
void dsimplex_pushcandidates(double threshold, int32_t m, const spmatt *a, const double *slc,
                             const double *slx, const int32_t *basis, int32_t *count, int32_t *list,
                             int32_t *marker, int32_t *keys)
{
  int32_t len = 0;
  for (int32_t j = 0; j < m; ++j) {
    const int32_t k = basis[j];
    const double d = std::fabs(k < m ? slc[k] : slx[k - m]);
    // The threshold itself counts as a candidate, so only strictly smaller reduced costs are left
    // out.
    if (d < threshold) continue;
    // The key sets the order of the push: a logical gets 0, a structural column its number of
    // nonzeros, and a reduced cost above 1e8 gets m. With m = 50, a logical, a column of 7 entries
    // and a column at 2e8 come out in reverse order: 50, 7, 0.
    int32_t key = 0;
    if (d > 1e8) {
      key = m;
    } else if (k >= m) {
      spmat_getvecnnz(a, k - m, &key);
    }
    // Keys are stored by basis position and not by place in the list, since the heap moves the
    // list entries around and looks the keys up through them.
    keys[j] = key;
    list[len++] = j;
  }
  *count = len;
  if (len == 0) return;
  // Popped items go behind the shrinking heap, the largest key last; the
  // reversal puts it first.
  iheap_build(len, list, keys);
  int32_t left = len, top = 0;
  while (iheap_pop(&left, list, keys, &top)) list[left] = top;
  std::reverse(list, list + len);
  for (int32_t t = 0; t < len; ++t) marker[list[t]] = 1;
}

// Marks are rewritten for each item: 2 for a positive reduced cost with the wrong sign, 1 for a
// negative one, 0 otherwise. A wrongly signed nonbasic item is moved to its other bound when flip
// is set and that bound exists; it then adds nothing to the count or the sum, but its value has
// changed. The phase ends as 3 only when nothing was counted.
void dsimplex_dualinfeas(int32_t slot, const simplexparamt *par, int32_t *phase, double *sumdbi,
                         int32_t *numdbi, int32_t m, int32_t n, const int32_t *bkc,
                         const int32_t *bkx, const double *blc, const double *buc,
                         const double *blx, const double *bux, int32_t *skc, int32_t *skx,
                         double *xc, double *xx, const double *slc, const double *slx,
                         int32_t *rowmark, int32_t *colmark, int32_t flip)
{
  const double tols = par->tols[slot];
  *phase = 3;
  *numdbi = 0;
  *sumdbi = 0.0;
  auto one = [&](int32_t bk, double lo, double up, int32_t *sk, double *x, double r,
                 int32_t *mark) {
    *mark = 0;
    auto count = [&](int32_t dir) {
      *mark = dir;
      ++*numdbi;
      *sumdbi += std::fabs(r);
    };
    const bool anykey = bk > ZLM_BK_RA;
    // A basic item is judged by the bound it could leave on: a positive reduced cost needs a lower
    // bound, a negative one an upper bound. So 0.5 on a variable with only an upper bound is
    // marked 2 and adds 0.5 to the sum, while fixed and ranged variables accept both signs.
    if (*sk == ZLM_SK_BAS) {
      if (r > tols && (bk == ZLM_BK_UP || bk == ZLM_BK_FR || anykey))
        count(2);
      else if (r < -tols && (bk == ZLM_BK_LO || bk == ZLM_BK_FR || anykey))
        count(1);
      return;
    }
    // A superbasic item is at neither bound, so either sign beyond the tolerance is wrong for it;
    // a nonbasic item on its lower bound is wrong only when negative, on its upper bound only when
    // positive.
    if (r > tols && (*sk == ZLM_SK_SUPBAS || *sk == ZLM_SK_UPR)) {
      if (flip && simplex_haslower(bk)) {
        *sk = ZLM_SK_LOW;
        *x = lo;
      } else {
        count(2);
      }
    } else if (r < -tols && (*sk == ZLM_SK_SUPBAS || *sk == ZLM_SK_LOW)) {
      if (flip && simplex_hasupper(bk)) {
        *sk = ZLM_SK_UPR;
        *x = up;
      } else {
        count(1);
      }
    }
  };
  for (int32_t i = 0; i < m; ++i) one(bkc[i], blc[i], buc[i], &skc[i], &xc[i], slc[i], &rowmark[i]);
  for (int32_t j = 0; j < n; ++j) one(bkx[j], blx[j], bux[j], &skx[j], &xx[j], slx[j], &colmark[j]);
  if (*numdbi > 0) *phase = 0;
}

// Gives a superbasic item a definite value and reports whether it did. Other statuses, and keys
// not listed in the switch such as a fixed one, are left alone with false.
bool dsimplex_boundsuperbasic(double t, int32_t bk, double lo, double up, double d, int32_t *sk,
                              double *x)
{
  if (*sk != ZLM_SK_SUPBAS) return false;
  switch (bk) {
  case ZLM_BK_LO:
    *sk = ZLM_SK_LOW;
    *x = lo;
    return true;
  case ZLM_BK_UP:
    *sk = ZLM_SK_UPR;
    *x = up;
    return true;
  // A free variable has no bound to go to, so it is set to zero and stays superbasic, yet the
  // result is still true because its value may have moved.
  case ZLM_BK_FR: *x = 0.0; return true;
  case ZLM_BK_RA:
    // The sign of d decides when it is beyond t, otherwise the nearer bound does, with ties going
    // to the upper one. With bounds 0 and 10, x = 3 and d = 0, the distances are 7 and 3, so x
    // goes to 0.
    if (d > t || (d >= -t && std::fabs(*x - up) > std::fabs(*x - lo))) {
      *sk = ZLM_SK_LOW;
      *x = lo;
    } else {
      *sk = ZLM_SK_UPR;
      *x = up;
    }
    return true;
  default: return false;
  }
}

// Returns 0 on each path that returns; callers read the outcome from stat->trmcode, solsta and
// prosta. During the loop slc and slx hold signed net reduced costs. suc and sux are handed on
// only to the split at the exit, which runs for a certificate or a set trmcode.
int32_t dsimplex_push(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                      int32_t n, double objscale, double cfix, double *cc, double *c,
                      const spmatt *a, spmatt *acolt, const int32_t *bkc, const double *blc,
                      const double *buc, const int32_t *bkx, const double *blx, const double *bux,
                      int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx, double *xc,
                      double *xx, double *y, double *slc, double *suc, double *slx, double *sux,
                      int32_t *basis, double *xb, int32_t *weightstate, double *roww, double *colw,
                      lut *lu, void *cbhandle, void *cbfunc, const double *tol, int32_t flip,
                      int32_t isz1, int32_t *iwork1, int32_t isz2, int32_t *iwork2, int32_t dsz1,
                      double *dwork1, int32_t dsz2, double *dwork2)
{
  (void)cbhandle;
  (void)cbfunc;
  const uint64_t um = static_cast<uint64_t>(m), un = static_cast<uint64_t>(n);
  sysenv_checkspace(sys, __FILE__, __LINE__, 23 * um + 10 * un,
                    static_cast<uint64_t>(std::max(isz1, 0)));
  sysenv_checkspace(sys, __FILE__, __LINE__, 3 * um + 3 * un,
                    static_cast<uint64_t>(std::max(dsz1, 0)));
  sysenv_checkspace(sys, __FILE__, __LINE__, 7 * um + 2 * un,
                    static_cast<uint64_t>(std::max(isz2, 0)));
  sysenv_checkspace(sys, __FILE__, __LINE__, 8 * um + un, static_cast<uint64_t>(std::max(dsz2, 0)));
  // Variables share one numbering: k below m is the logical of row k, k from m on is column k - m.
  // The value m + n lies outside it and so can mean that no entering variable was found.
  const int32_t s = stat->slot, none = m + n;
  const double tolx = par->tolx[s];
  const double T = tol ? *tol : par->tols[s];
  // P is a local copy because a rejected LU update raises it for the rest of this call without
  // touching the parameters.
  double P = par->pivottol[s];
  const int32_t mm = std::max(m, 1);

  dsimplexworkstore rho(m), prow(n), unit(m), alpha(m), dxb(m), drhs(m), tau(m);
  std::vector<int32_t> cand(mm, 0), candkey(mm, 0), candmark(mm, 0);
  std::vector<int32_t> rowmark(mm, 0), colmark(std::max(n, 1), 0);
  std::vector<int32_t> acl(std::max(n, 1) + 1, 0), aclpos(std::max(n, 1) + 1, 0), rowlen(mm, 0);
  simplexacoltlistt listed{0, acl.data(), aclpos.data()};
  std::vector<double> fixact(mm, 0.0);
  std::vector<int32_t> mrindex(std::max(n, 1) + 1), mrflips(std::max(n, 1) + 1),
      gstart(std::max(n, 1) + 1), gend(std::max(n, 1) + 1);
  std::vector<double> harris(std::max(n, 1) + 1), exact(std::max(n, 1) + 1),
      slope(std::max(n, 1) + 1);
  const int32_t iws = 4 * mm + 2 * std::max(n, 1) + 16;
  std::vector<int32_t> iw(iws, 0), marks(iws, 0);
  std::vector<double> dw(4 * mm + 16, 0.0), spike(mm, 0.0);
  std::vector<int32_t> spikelist(mm + 1, 0);

  auto rc = [&](int32_t k) -> double & { return k < m ? slc[k] : slx[k - m]; };
  auto keyof = [&](int32_t k) { return k < m ? bkc[k] : bkx[k - m]; };
  auto loof = [&](int32_t k) { return k < m ? blc[k] : blx[k - m]; };
  auto upof = [&](int32_t k) { return k < m ? buc[k] : bux[k - m]; };
  auto markof = [&](int32_t k) { return k < m ? rowmark[k] : colmark[k - m]; };

  // State 2 is turned into state 4 by giving the basic variables the weight 2; the nonbasic
  // weights keep what they held.
  if (weightstate && *weightstate == 2) {
    for (int32_t i = 0; i < m; ++i) (basis[i] < m ? roww[basis[i]] : colw[basis[i] - m]) = 2.0;
    *weightstate = 4;
  }
  bool fixflag = false;
  // fixact sums a_j times x_j over the nonbasic fixed columns, which the pivot row leaves out.
  // Without it the leaving variable's value would lack their share. fixflag is raised only when a
  // column really has entries.
  auto add_fixed = [&](int32_t j) {
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
      fixact[a->index[e]] += xx[j] * a->value[e];
      fixflag = true;
    }
  };
  for (int32_t j = 0; j < n; ++j)
    if (skx[j] != ZLM_SK_BAS && bkx[j] == ZLM_BK_FX) add_fixed(j);

  int32_t numdbi = 0, noiter = -1, count = 0;
  double sumdbi = 0.0;
  int64_t acoltnnz = 0;
  bool first = true, recompute = false, iterated = false;
  // The dual objective of the arrays as they stand is reported at every
  // iteration. It is computed afresh each time: moved along by the step
  // times the leaving variable's distance to its bound, it drifted from
  // the objective of the duals as soon as the basic reduced costs were not
  // all zero.
  double objective = 0.0;
  // The slacks must be recomputed from y before they are judged, as the phase, the marks and
  // possible bound flips all follow from their signs.
  auto recount = [&]() {
    simplex_dual_slacks(sys, par, m, n, cc, c, a, nullptr, y, slc, slx);
    dsimplex_dualinfeas(s, par, solsta, &sumdbi, &numdbi, m, n, bkc, bkx, blc, buc, blx, bux, skc,
                        skx, xc, xx, slc, slx, rowmark.data(), colmark.data(), flip);
  };
  simplexrepairt rep{};
  rep.m = m;
  rep.n = n;
  rep.a = a;
  rep.bkc = bkc;
  rep.cs = cc;
  rep.blc = blc;
  rep.buc = buc;
  rep.bkx = bkx;
  rep.c = c;
  rep.blx = blx;
  rep.bux = bux;
  rep.skc = skc;
  rep.skx = skx;
  rep.xc = xc;
  rep.xx = xx;
  rep.y = y;
  rep.heading = basis;
  rep.lu = lu;
  rep.isz = isz1;
  rep.iwork = iwork1;
  rep.dsz = dsz1;
  rep.dwork = dwork1;
  auto clear_vectors = [&]() {
    rho.clear(m);
    prow.clear(n);
    unit.clear(m);
    alpha.clear(m);
    dxb.clear(m);
    drhs.clear(m);
  };

  bool stop = stat->trmcode != 0 || *solsta == 5;
  // The first pass takes only the large reduced costs, those of at least 100 T, and falls back to
  // T when there are none; later passes collect what is left or has grown again. With T = 1e-6 the
  // first pass starts at 1e-4. Five passes are the limit, so small remainders may survive.
  for (int32_t pass = 0; pass < 5 && !stop; ++pass) {
    for (int32_t i = 0; i < count; ++i) candmark[cand[i]] = 0;
    dsimplex_pushcandidates(pass == 0 ? 100.0 * T : T, m, a, slc, slx, basis, &count, cand.data(),
                            candmark.data(), candkey.data());
    if (pass == 0 && count == 0)
      dsimplex_pushcandidates(T, m, a, slc, slx, basis, &count, cand.data(), candmark.data(),
                              candkey.data());
    if (count == 0) break;
    // The first recount fixes the phase the loop below starts in, since the caller's solsta need
    // not match the present duals.
    if (pass == 0) recount();
    int32_t cursor = 0, exhausted = 0;
    for (;;) {
      if (*solsta != 0 && *solsta != 3) break;
      if (*solsta == 0 && numdbi == 0) {
        sumdbi = 0.0;
        *solsta = 3;
      }
      // The row copy is rebuilt at the start, after a refactorization, and once 500 columns have
      // gathered in the side list. The list's position marks are cleared before its count, because
      // the count says which marks to clear.
      if (first || listed.count > 499) {
        acoltnnz = dsimplex_buildacolt(sys, par, stat, m, n, a, acolt, rowlen.data(), skx);
        for (int32_t t = 0; t < listed.count; ++t) aclpos[acl[t]] = 0;
        listed.count = 0;
        first = false;
      }
      if (recompute) {
        recount();
        recompute = false;
      }
      // The model is worked on as a minimization, so the objective is negated for a maximization
      // and the cost scaling divided out before it is reported.
      objective = simplex_dualobj(sys, s, par, stat, *solsta, m, n, T, cc, c, cfix, a, bkc, blc,
                                  buc, bkx, blx, bux, y, skc, slc, skx, slx, xc, xx);
      stat->dualobj = (stat->maximize ? -objective : objective) / objscale;
      stat->dualinf = sumdbi;
      dsimplex_progress(sys, par, stat, stat->dualinf_preset_on ? stat->dualinf_preset : sumdbi,
                        stat->objcut_on ? stat->objcut : stat->dualobj, iterated, &noiter);
      iterated = false;
      if (stat->trmcode) {
        stop = true;
        break;
      }
      // The leaving position.
      int32_t r = -1;
      while (cursor < count) {
        const int32_t j = cand[cursor++];
        // A position is tried once per pass, as its mark is cleared here even if the step later
        // fails. The reduced cost is read again through the current basis, because earlier steps
        // may already have brought it below the tolerance.
        if (!candmark[j]) continue;
        candmark[j] = 0;
        if (std::fabs(rc(basis[j])) >= par->tols[s]) {
          r = j;
          break;
        }
      }
      int32_t code = 0;
      if (r < 0) {
        // When the list first runs out, one more round is made without a leaving position, so that
        // the LU handling below can act and any recount and a last progress report follow. The
        // second time ends the pass.
        if (exhausted) {
          clear_vectors();
          break;
        }
        exhausted = 1;
      } else {
        SYSENV_ASSERT(sys, r >= 0 && r < m);
        const int32_t k = basis[r];
        const double d = rc(k);
        const double sigma = d > 0.0 ? 1.0 : -1.0;
        // Solving with the unit vector times the sign of d gives row r of the basis inverse
        // already signed by sigma. The vector must be emptied after the solve so the next round
        // starts from zeros.
        unit.value[r] = sigma;
        unit.list[0] = r;
        unit.marker[r] = 1;
        unit.count = 1;
        if (dsimplex_btran(sys, par, stat, par->timing, lu, 1, unit.value.data(), unit.list.data(),
                           &rho.count, rho.value.data(), rho.list.data(), rho.marker.data(), iws,
                           iw.data(), static_cast<int32_t>(dw.size()), dw.data()) != 0)
          sysenv_fatal(sys, __FILE__, __LINE__, "LU");
        unit.clear(m);
        dsimplex_pivotrow(sys, par, stat, m, n, a, acolt, skx, rowlen.data(), rho.list.data(),
                          rho.value.data(), &rho.count, prow.list.data(), prow.marker.data(),
                          prow.value.data(), &prow.count, listed.count, acl.data());
        // The leaving value and, in phase 1, the rate of the sum of dual
        // infeasibilities.
        if (*solsta != 0 && *solsta != 3)
          sysenv_fatal(sys, __FILE__, __LINE__, "Unknown solsta in minratio\n");
        const bool phase1 = *solsta == 0;
        double w = 0.0, wsum = 0.0, v = 0.0;
        // w adds up the pivot row entries of the marked items, plus for mark 2 and minus for mark
        // 1, and the leaving variable counts with entry 1. wsum adds the sizes, which tells a sum
        // that cancels from one with no terms.
        if (phase1) {
          const int32_t mk = markof(k);
          w = mk == 2 ? 1.0 : mk == 1 ? -1.0 : 0.0;
          wsum = std::fabs(w);
        }
        {
          // The index list is used only while it covers less than 30 percent of the vector;
          // otherwise a plain scan is made, which also serves when the count equals the full
          // length.
          const bool bylist = rho.count != m && rho.count < 0.3 * m;
          const int32_t len = bylist ? rho.count : m;
          for (int32_t t = 0; t < len; ++t) {
            const int32_t i = bylist ? rho.list[t] : t;
            const double ri = rho.value[i];
            if (ri == 0.0) continue;
            if (phase1 && rowmark[i]) {
              // A logical has the column -e_i, so its pivot row entry is -ri. That is why the
              // signs here are the opposite of those for the columns below, and why xc enters v
              // with plus and xx with minus.
              const double u = rowmark[i] == 2 ? -ri : ri;
              w += u;
              wsum += std::fabs(u);
            }
            if (skc[i] != ZLM_SK_BAS) v += ri * xc[i];
          }
        }
        {
          const bool bylist = prow.count != n && prow.count < 0.3 * n;
          const int32_t len = bylist ? prow.count : n;
          for (int32_t t = 0; t < len; ++t) {
            const int32_t j = bylist ? prow.list[t] : t;
            const double aj = prow.value[j];
            if (aj == 0.0) continue;
            if (phase1 && colmark[j]) {
              const double u = colmark[j] == 2 ? aj : -aj;
              w += u;
              wsum += std::fabs(u);
            }
            if (skx[j] != ZLM_SK_BAS && skx[j] != ZLM_SK_FIX) v -= aj * xx[j];
          }
        }
        // The fixed columns are out of the pivot row; their share comes
        // from the fixed activity, in both phases.
        if (fixflag)
          v -= simplex_sparsedot(rho.list.data(), nullptr, rho.value.data(), &rho.count, m,
                                 fixact.data());
        // The row carried the sign sigma, so for a negative d both sums are turned back to refer
        // to the leaving variable itself.
        if (sigma < 0.0) {
          w = -w;
          v = -v;
        }
        xb[r] = v;
        const int32_t bk = keyof(k);
        const double lo = simplex_haslower(bk) ? loof(k) : -HUGE_VAL;
        const double up = simplex_hasupper(bk) ? upof(k) : HUGE_VAL;
        bool lower, flipped;
        int32_t mode;
        // In phase 1 the slope of the infeasibility sum picks the bound; a slope within tolx of
        // zero keeps the direction that shrinks d. Without a usable slope the choice falls to the
        // bound test below.
        if (phase1 && w != 0.0 && wsum != 0.0) {
          mode = 0;
          if (sigma < 0.0) {
            lower = w <= tolx;
            flipped = !lower;
          } else {
            lower = w < -tolx;
            flipped = lower;
          }
        } else {
          mode = 3;
          const double ad = std::fabs(d);
          if (sigma > 0.0) {
            // The push normally shrinks d, and turns round only when the variable violates the
            // bound its sign belongs to by enough to matter. With d = 2, v = 3 and lo = 5 the gap
            // of 2 gives a product of 4, so the variable leaves on its lower bound and d grows.
            flipped = v <= lo - tolx && ad * std::fabs(v - lo) >= T;
            lower = flipped;
          } else {
            flipped = v >= up + tolx && ad * std::fabs(v - up) >= T;
            lower = !flipped;
          }
        }
        if (flipped) {
          rho.negate(m);
          prow.negate(n);
        }
        // In all four cases orient is -1 when the variable leaves on its lower bound and 1 on its
        // upper. Multiplying a row entry by it recovers the unsigned entry.
        const double orient = sigma * (flipped ? -1.0 : 1.0);
        double dx = lower ? lo - v : v - up;
        // Leaving towards an infinite bound gives no finite distance, and the ratio test gets zero
        // instead.
        if (!std::isfinite(dx)) dx = 0.0;
        // The ratio test.
        dsimplexminratiot mr{};
        mr.mode = mode;
        mr.tolx = tolx;
        mr.t = T;
        mr.p = P;
        mr.delta = 0.01 * T;
        mr.theta0 = 0.0;
        mr.dx = std::fabs(dx);
        mr.allowflips = 0;
        mr.noflip = flip ? 0 : 1;
        mr.fixedact = fixflag ? 1 : 0;
        mr.fixvec = fixact.data();
        mr.lea_on_low = lower ? 1 : 0;
        mr.leavelo = lo;
        mr.leaveup = up;
        mr.rowmark = rowmark.data();
        mr.colmark = colmark.data();
        if (mode == 0) {
          const int32_t mk = markof(k);
          mr.rate = mr.rate2 = (mk == 2 ? 1.0 : mk == 1 ? -1.0 : 0.0) * orient;
        }
        mr.index = mrindex.data();
        mr.harris = harris.data();
        mr.exact = exact.data();
        mr.slope = slope.data();
        mr.flips = mrflips.data();
        mr.gstart = gstart.data();
        mr.gend = gend.data();
        dsimplex_minratio_init(&mr);
        // The rows must go first: both calls share the breakpoint arrays in mr, and the call for
        // the columns hands back the entering variable and the step.
        dsimplex_minratio_con(sys, par, stat, m, n, bkc, blc, buc, xc, skc, slc, rho.list.data(),
                              rho.value.data(), rho.count, &mr);
        int32_t q = none;
        double theta = 0.0;
        dsimplex_minratio_var(sys, par, stat, m, n, a, bkc, blc, buc, bkx, blx, bux, xx, skx, slx,
                              rho.value.data(), prow.list.data(), prow.value.data(), prow.count, &q,
                              &theta, &mr);
        bool step = true;
        if (q == none) {
          // True when the step moves d towards zero. Then d itself limits the step and none of the
          // other variables is needed to stop it. Otherwise, with no entering variable, the step
          // has no end.
          const bool rightside = (!lower && d > 0.0) || (lower && d < 0.0);
          if (!rightside) {
            step = false;
            if (!phase1) {
              const dsimplexspvect rv{rho.list.data(), rho.value.data(), rho.count};
              const dsimplexspvect pv{prow.list.data(), prow.value.data(), prow.count};
              // In phase 3 an endless step is a ray of the dual. It is accepted only after the
              // check; a refused ray counts as a bad event and the position is dropped for this
              // pass.
              if (dsimplex_checkray(m, n, a, bkc, blc, buc, bkx, blx, bux, skc, skx, basis, rv, pv,
                                    orient > 0.0 ? 1 : -1, r, tolx, fixflag ? 1 : 0) != 0) {
                ++stat->badevents[s];
              } else {
                // The row is a certificate of primal infeasibility.
                *prosta = ZLM_PRO_STA_PRIM_INFEAS;
                *solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
                for (int32_t i = 0; i < m; ++i) y[i] = slc[i] = 0.0;
                for (int32_t j = 0; j < n; ++j) slx[j] = 0.0;
                // A step of length 1 from zero duals leaves just the ray in y and slc. It must
                // come before the slx loop, since fixed columns are not in the pivot row and take
                // their value from y.
                simplex_dual_step(rho.list.data(), rho.marker.data(), rho.value.data(), rho.count,
                                  m, 1.0, y, slc);
                for (int32_t j = 0; j < n; ++j)
                  slx[j] = skx[j] == ZLM_SK_FIX ? -spmat_dotvec(a, j, y) : -prow.value[j];
                // The basic entries are cleared last because the step may have written some of
                // them; then the leaving variable alone gets 1 or -1 by the sign of d.
                for (int32_t i = 0; i < m; ++i) rc(basis[i]) = 0.0;
                rc(k) = d <= 0.0 ? -1.0 : 1.0;
              }
            }
          }
        }
        if (step) {
          double newd = 0.0;
          int32_t pivot = 0;
          const int32_t test = 1;
          dsimplex_pushstep(T, m, n, *solsta, slc, slx, basis, lower ? 1 : 0, r, &theta, &q, &newd,
                            &pivot, &test);
          double alpharq = 0.0;
          bool go = true;
          if (pivot) {
            // The signs of sigma and of the turn are removed again, giving the pivot element as
            // the LU and the updates expect it, with the minus for a logical's column.
            alpharq = orient * (q < m ? -rho.value[q] : prow.value[q - m]);
            const int32_t lcode = dsimplex_replacecolumn(
                lu, a, m, q, r, P, spike.data(), spikelist.data(), iws, iw.data(), marks.data(),
                static_cast<int64_t>(dw.size()), dw.data());
            // The LU is changed before the iterate, so a refused replacement leaves duals and
            // basis untouched. Code 9 ends the run with trmcode 1; code 23 lets the step go ahead
            // but still passes 14 to the LU handling; the others skip the step and pass 14.
            if (lcode == 9) {
              stat->trmcode = 1;
              go = false;
            } else if (lcode == 13) {
              // Both pivot tolerances are tightened before the next try, each with a cap: an LU
              // tolerance of 0.08 would become 0.12 and is held at 0.1, and a P of 4e-6 would
              // become 2e-5 and is held at 1e-5.
              ludat_puttol(lu, LU_TOL_RELPIV, std::min(1.5 * ludat_gettol(lu, LU_TOL_RELPIV), 0.1));
              P = std::min(5.0 * P, 1e-5);
              recompute = true;
              code = 14;
              go = false;
            } else if (lcode == 23) {
              code = 14;
            } else if (lcode != 0) {
              code = 14;
              go = false;
            }
          }
          if (go) {
            const dsimplexboundsett b{bkc, blc, buc, bkx, blx, bux};
            dsimplexupdatat ud{};
            ud.m = m;
            ud.n = n;
            ud.a = a;
            ud.work = b;
            ud.problem = b;
            ud.skc = skc;
            ud.skx = skx;
            ud.xc = xc;
            ud.xx = xx;
            ud.basis = basis;
            ud.xb = xb;
            double obj = 0.0;
            ud.objval = &obj;
            ud.y = y;
            ud.slc = slc;
            ud.slx = slx;
            ud.cc = cc;
            ud.c = c;
            ud.wcc = cc;
            ud.wc = c;
            ud.roww = roww;
            ud.colw = colw;
            int32_t refcount = 0;
            ud.refcount = &refcount;
            ud.lu = lu;
            ud.acolt = acolt;
            ud.acoltnnz = acoltnnz;
            ud.rowlen = rowlen.data();
            ud.acoltlist = &listed;
            ud.infeas = nullptr;
            double td = theta;
            const int32_t freekey = keyof(k) == ZLM_BK_FR;
            const dsimplexpivott piv{
                r, pivot ? q : none, &td, alpharq, lower ? 1 : 0, pivot, newd, freekey, 0.0, 1.0, 1,
                0};
            const dsimplexupdvecst vecs{rho.w(), prow.w(), alpha.w(), dxb.w(), drhs.w(), tau.w()};
            // The phase decides the update. In phase 1 the marks, the count and the sum go along,
            // so that the test at the top of the loop can see when no infeasibility is left.
            if (*solsta == 3) {
              dsimplex_update_feasible(sys, par, stat, 2, tolx, par->tols[s], ud, piv, solsta, vecs,
                                       iws, iw.data(), static_cast<int32_t>(dw.size()), dw.data());
            } else {
              const dsimplexmarkst mk{rowmark.data(), colmark.data(), &numdbi, &sumdbi, 1};
              int32_t out3 = 0;
              dsimplex_update_infeasible(sys, par, stat, 2, tolx, ud, mk, piv, solsta, nullptr,
                                         nullptr, &out3, vecs, iws, iw.data(),
                                         static_cast<int32_t>(dw.size()), dw.data());
            }
            // A fixed column that has just left the basis now belongs to the fixed activity. This
            // comes after the update because the sum reads the column's value from xx.
            if (pivot && k >= m && bkx[k - m] == ZLM_BK_FX) add_fixed(k - m);
            iterated = true;
          }
        }
      }
      // Refactorization and bookkeeping.
      if (stat->trmcode == 0 && *solsta != 5) {
        int32_t refactored = 0;
        rep.xb = xb;
        simplex_handle_lresp(sys, par, s, stat, &rep, code, &refactored);
        // A new factorization may come with a repaired basis, so the duals are recounted and the
        // row copy rebuilt before the next leaving position is chosen.
        if (refactored) {
          recompute = true;
          first = true;
        }
      }
      // Every round that gets here counts as an iteration, even one without a step. The limit is
      // compared with the count before the increment: with maxiter 100 the 101st round sets
      // trmcode 2, unless another code is already there.
      const int32_t before = stat->iter[s]++;
      if (*solsta == 0) ++stat->infiter[s];
      if (before >= par->maxiter[s] && stat->trmcode == 0) stat->trmcode = 2;
      clear_vectors();
      // Too many refused rays override any other code, and both statuses are reset because the
      // duals are no longer relied on.
      if (stat->badevents[s] > par->maxbadevents[s]) {
        stat->trmcode = 27;
        *prosta = 0;
        *solsta = 0;
      }
      if (stat->trmcode) {
        stop = true;
        break;
      }
    }
    if (*solsta == 5) break;
  }

  // Exit.
  for (int32_t t = 0; t < listed.count; ++t) aclpos[acl[t]] = 0;
  listed.count = 0;
  // The loop worked with a row copy built by status and extended through the side list; on
  // leaving, acolt is made from a again.
  spmat_transpose(a, nullptr, 0, 1, &acolt);
  // Reduced costs of nonbasic fixed items are taken afresh from y, as the columns among them had
  // no entry in the pivot rows. A certificate is left out, since its duals belong to zero costs.
  if (fixflag && *solsta != 5 && *solsta != 6) {
    for (int32_t i = 0; i < m; ++i)
      if (skc[i] != ZLM_SK_BAS && bkc[i] == ZLM_BK_FX) slc[i] = cc[i] + y[i];
    for (int32_t j = 0; j < n; ++j)
      if (skx[j] != ZLM_SK_BAS && bkx[j] == ZLM_BK_FX) slx[j] = c[j] - spmat_dotvec(a, j, y);
  }
  prow.clear(n);
  // Only a normal end gets refined basic values; they are then spread from basis order back into
  // xc and xx.
  if (stat->trmcode == 0 && (*solsta == 0 || *solsta == 1 || *solsta == 3)) {
    dsimplexworkstore rv(m);
    const simplexspvect vec{rv.value.data(), rv.list.data(), rv.marker.data(), &rv.count};
    dsimplex_refine_xb(sys, par, stat, m, n, a, xc, xx, basis, xb, lu, &vec, iws, iw.data(), iws,
                       marks.data(), static_cast<int64_t>(dw.size()), dw.data(),
                       static_cast<int64_t>(dw.size()), std::vector<double>(dw.size()).data());
    usimplex_scatter_xb(sys, m, basis, xc, xx, xb);
  }
  for (int32_t i = 0; i < count; ++i) candmark[cand[i]] = 0;
  if (*solsta == 5 || stat->trmcode)
    dsimplex_bound_duals(sys, *solsta, m, n, c, a, bkc, bkx, xc, xx, y, skc, skx, slc, slx, suc,
                         sux, basis, xb);
  if (*solsta == 3) *prosta = 3;
  if (*solsta == 6) *prosta = 5;
  // In such a subrun superbasic items are put on bounds. The basic values were worked out with the
  // old positions, so any item settled here takes solsta back to 0.
  if (stat->subrun == 2 && par->hotstart != 8 && par->hotstart != 9 && *solsta != 6) {
    auto settle = [&](int32_t bk, double lo, double up, double d, int32_t *sk, double *x) {
      if (dsimplex_boundsuperbasic(T, bk, lo, up, d, sk, x)) *solsta = 0;
    };
    for (int32_t i = 0; i < m; ++i) settle(bkc[i], blc[i], buc[i], slc[i], &skc[i], &xc[i]);
    for (int32_t j = 0; j < n; ++j) settle(bkx[j], blx[j], bux[j], slx[j], &skx[j], &xx[j]);
  }
  // Both second work arrays are handed back filled with zeros over their full given length; a
  // negative length does nothing.
  for (int32_t i = 0; i < isz2; ++i) iwork2[i] = 0;
  for (int32_t i = 0; i < dsz2; ++i) dwork2[i] = 0.0;
  return 0;
}
