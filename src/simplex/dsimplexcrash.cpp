// The dual crash and the dual infeasibility reduction (see the header).
#include "simplex/dsimplexcrash.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "cpub/ivec.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "simplex/simplexcrash.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

// The violation of a column of kind kappa with reduced cost d (0 when it
// is dual feasible): LO needs d >= -tol, UP d <= tol, FX and RA anything,
// a free column (and any other kind) |d| <= tol.
double violation(int32_t kappa, double d, double tol)
{
  // The full |d| is returned, not its excess over tol: with tol 1e-6 a LO column at d = -0.5 gives
  // 0.5 and one at -1e-7 gives 0. The callers therefore test for a positive result.
  switch (kappa) {
  case ZLM_BK_LO: return d < -tol ? -d : 0.0;
  case ZLM_BK_UP: return d > tol ? d : 0.0;
  case ZLM_BK_FX:
  case ZLM_BK_RA: return 0.0;
  default: return std::fabs(d) > tol ? std::fabs(d) : 0.0;
  }
}

bool fixed_or_ranged(int32_t kappa) { return kappa == ZLM_BK_FX || kappa == ZLM_BK_RA; }

// Whether moving a row's dual in direction t keeps a column of kind kappa
// with entry v in that row from getting worse.
bool admits(int32_t kappa, double v, int32_t t)
{
  // t = 1 means that the row's dual falls, which raises d_j = c_j - A_j'y by v per unit, so a LO
  // column needs v * t > 0 and an UP column v * t < 0. A fixed or ranged column takes either sign
  // but no zero entry; a free column blocks the row in both directions.
  const double at = v * t;
  switch (kappa) {
  case ZLM_BK_LO: return at > 0.0;
  case ZLM_BK_UP: return at < 0.0;
  case ZLM_BK_FX:
  case ZLM_BK_RA: return at != 0.0;
  default: return false;
  }
}

// The cost of moving the dual of a row with key bk in direction dir in the
// descent's model: the logical's reduced cost becomes wrong-signed.
double logical_penalty(int32_t bk, int32_t dir)
{
  // dir is the direction of y itself, the opposite sense of t in admits. As slc = cs + y, a
  // falling dual suits an UP row and a rising one a LO row; FX and RA rows take both at no cost
  // and a free row pays 1 either way.
  if (dir < 0) return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA ? 0.0 : 1.0;
  return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA ? 0.0 : 1.0;
}

// The state of one reduction: the kinds, the working duals and reduced
// costs and the flags of the dual infeasible columns.
struct reduction {
  int32_t m, n;
  double tol;
  const double *c;
  const spmatt *a, *at;
  const int32_t *kappa;
  double *yw, *dw;
  int32_t *flags;

  void reduced_costs()
  {
    for (int32_t j = 0; j < n; ++j) dw[j] = c[j] - spmat_dotvec(a, j, yw);
  }
  // Flags the dual infeasible columns; their count and sum of violations.
  int32_t flag(double *sum)
  {
    int32_t count = 0;
    double s = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      const double v = violation(kappa[j], dw[j], tol);
      flags[j] = v > 0.0 ? 1 : 0;
      count += flags[j];
      s += v;
    }
    if (sum) *sum = s;
    return count;
  }
};

}  // namespace

void dsimplex_reducedualinf(sysenvt *sys, simplexstatt *stat, double tol, int32_t m, int32_t n,
                            const double *cs, const double *c, const spmatt *a, const spmatt *at,
                            const int32_t *bkc, const int32_t *bkx, const double *blx,
                            const double *bux, double *y, double *slc, double *suc, double *slx,
                            double *sux, int64_t dsz, double *dwork)
{
  const int32_t nf = std::max(m, n);
  // The code relies on zeroed arrays: layer 0 is a column not yet covered, rowmark 0 a row not yet
  // marked.
  int32_t *flags = nf > 0 ? SYSENV_CALLOC(sys, nf, int32_t) : nullptr;
  int32_t *layer = n > 0 ? SYSENV_CALLOC(sys, n, int32_t) : nullptr;
  int32_t *rowmark = m > 0 ? SYSENV_CALLOC(sys, m, int32_t) : nullptr;
  int32_t *relaxed = n > 0 ? SYSENV_CALLOC(sys, n, int32_t) : nullptr;
  auto release = [&] {
    SYSENV_FREE(sys, flags);
    SYSENV_FREE(sys, layer);
    SYSENV_FREE(sys, rowmark);
    SYSENV_FREE(sys, relaxed);
  };
  if ((nf > 0 && !flags) || (n > 0 && (!layer || !relaxed)) || (m > 0 && !rowmark))
    stat->trmcode = 1;
  if (stat->trmcode != 0) {
    release();
    return;
  }
  if (n > 0) {
    reduction r{m, n, tol, c, a, at, bkx, y, slx, flags};
    r.reduced_costs();
    const int32_t N1 = r.flag(nullptr);
    // Computed in double; the added ones keep the quotient finite for m = 0. With m = 100, n =
    // 1600 gives 15.85 and is wide, n = 1500 gives 14.86 and is not.
    const bool wide = (n + 1.0) / (m + 1.0) > 15.0;
    int32_t R = N1;
    bool finish = N1 == 0, mark = true;
    if (wide) {
      // Every boxed or fixed column keeps the bound of smaller magnitude.
      for (int32_t j = 0; j < n; ++j) {
        const int32_t bk = bkx[j];
        relaxed[j] = fixed_or_ranged(bk)
                         ? (std::fabs(bux[j]) > std::fabs(blx[j]) ? ZLM_BK_LO : ZLM_BK_UP)
                         : bk;
      }
      reduction w{m, n, tol, c, a, at, relaxed, suc, sux, flags};
      for (int32_t j = 0; j < n; ++j) sux[j] = c[j] - spmat_dotvec(a, j, y);
      const int32_t N2 = w.flag(nullptr);
      if (N2 > 0) {
        // From here on the common code works on the relaxed kinds and writes suc and sux; y and
        // slx stay as they are until the copy back at the end.
        r = w;
        R = N2;
        finish = false;
      } else if (N1 > 0) {
        // The relaxed kinds hide what the true ones see: the descent alone
        // on y and slx.
        r.flag(nullptr);
        mark = false;
        finish = false;
      }
    }
    if (!finish) {
      // Marking passes: layers of rows whose dual can move one way.
      int32_t P = 0;
      // Each pass p builds one layer from rows whose move harms no column that is uncovered or
      // first covered in this pass. P keeps the last pass run, so its rows are swept even when
      // that pass covered no further infeasible column.
      for (int32_t p = 1; mark && p <= 5; ++p) {
        const int32_t R0 = R;
        P = p;
        for (int32_t i = 0; i < m && R > 0; ++i) {
          const int32_t bk = bkc[i];
          if (rowmark[i] != 0 || bk == ZLM_BK_FR || bk > ZLM_BK_RA) continue;
          auto passes = [&](int32_t t) {
            for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
              const int32_t j = at->index[e];
              // A column covered by an earlier layer is not looked at: the sweeps run from the
              // last layer to the first, so the rows of its own layer move later and can repair
              // what this row does to it.
              if (layer[j] != 0 && layer[j] != p) continue;
              if (!admits(r.kappa[j], at->value[e], t)) return false;
            }
            return true;
          };
          // An UP row may only let its dual fall (t = 1), a LO row only let it rise (t = -1). FX
          // and RA rows try a rise first and then a fall.
          int32_t t = bk == ZLM_BK_UP ? 1 : -1;
          bool ok = passes(t);
          if (!ok && (bk == ZLM_BK_FX || bk == ZLM_BK_RA)) {
            t = 1;
            ok = passes(t);
          }
          if (!ok) continue;
          // The magnitude stores the layer, the sign the direction. As the row now covers its
          // remaining columns, it has entries only in layers up to p, so its later move cannot
          // disturb a higher layer.
          rowmark[i] = t > 0 ? p : -p;
          for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
            const int32_t j = at->index[e];
            if (layer[j] != 0) continue;
            layer[j] = p;
            if (flags[j]) --R;
          }
        }
        if (R == 0 || R == R0) break;
      }
      // Adjustment sweeps, last layer first.
      for (int32_t q = P; q >= 1; --q) {
        for (int32_t i = 0; i < m; ++i) {
          if (rowmark[i] != q && rowmark[i] != -q) continue;
          double step = 0.0;
          for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
            const int32_t j = at->index[e];
            if (layer[j] != q || fixed_or_ranged(r.kappa[j])) continue;
            if (violation(r.kappa[j], r.dw[j], tol) == 0.0) continue;
            // The largest quotient is taken, so one step repairs all columns of the layer in this
            // row. A LO column with d = -3 and entry 2 in a row marked for t = 1 needs 1.5: y
            // falls by 1.5 and d rises by 3 to 0. Columns needing less end on the feasible side of
            // zero, which LO and UP allow.
            const double qt = std::fabs(r.dw[j] / at->value[e]);
            if (!std::isnan(qt)) step = std::max(step, qt);
          }
          double sigma = rowmark[i] > 0 ? step : -step;
          // The step is cut so that it does not carry the dual past 1e15 in magnitude; a dual
          // already beyond that limit in the direction of the move gets a step of 0.
          if (sigma >= 0.0)
            sigma = std::min(sigma, std::max(r.yw[i] + 1e15, 0.0));
          else
            sigma = -std::min(-sigma, std::max(1e15 - r.yw[i], 0.0));
          r.yw[i] -= sigma;
          for (int64_t e = at->begin[i]; e < at->end[i]; ++e)
            r.dw[at->index[e]] += at->value[e] * sigma;
        }
        r.reduced_costs();
      }
      // Coordinate descent over the rows whose logical has a (near) zero
      // reduced cost, on a least-squares model of the infeasibility.
      r.reduced_costs();
      double S0 = 0.0;
      const int32_t C0 = r.flag(&S0);
      if (C0 > 0) {
        sysenv_checkspace(sys, __FILE__, __LINE__, static_cast<uint64_t>(m),
                          static_cast<uint64_t>(std::max<int64_t>(dsz, 0)));
        for (int32_t i = 0; i < m; ++i) dwork[i] = r.yw[i];
        int32_t C = C0;
        double S = S0;
        for (int32_t sweep = 0; sweep < 5; ++sweep) {
          const int32_t start = C;
          R = C;
          for (int32_t i = 0; i < m && R > 0; ++i) {
            const double g = cs[i] + r.yw[i];
            if (std::fabs(g) >= tol) continue;
            const double y0 = r.yw[i];
            for (int32_t dir = -1; dir <= 1; dir += 2) {
              // For a move of y in direction dir the model adds up the change of the infeasibility
              // per unit (slope), the first-order term (total) and the squared entries (quad). The
              // logical's penalty starts both slope and quad and so damps the step.
              double slope = logical_penalty(bkc[i], dir), quad = slope, total = 0.0;
              double bp = DBL_MAX, last = g;
              for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
                const int32_t j = at->index[e];
                const double v = at->value[e], d = r.dw[j];
                if (fixed_or_ranged(r.kappa[j]) || std::fabs(v) <= 1e-15) continue;
                const double rate = -v * dir;
                const bool worse = (r.kappa[j] == ZLM_BK_LO && rate < 0.0) ||
                                   (r.kappa[j] == ZLM_BK_UP && rate > 0.0);
                const double qt = std::fabs(d / v);
                // A column getting worse counts against the move at once if it is infeasible or
                // near zero; a feasible one with room only sets a breakpoint, the step that brings
                // it to zero.
                if (worse && (flags[j] || std::fabs(d) < tol)) {
                  slope += std::fabs(v);
                  total += std::fabs(d * v);
                  quad += v * v;
                } else if (worse || flags[j]) {
                  if (!std::isnan(qt)) bp = std::min(bp, qt);
                  last = qt;
                  if (!worse) {
                    slope -= std::fabs(v);
                    total -= std::fabs(d * v);
                    quad += v * v;
                  }
                }
              }
              double t = 0.0;
              // A LO column with d = -3 and entry 2, alone in the row, gives total -6 for dir =
              // -1. In an UP row quad is 4 and t 1.5, which brings d to 0; in a LO row the penalty
              // makes quad 5 and t 1.2, which leaves d = -0.6. When quad or total vanishes, a
              // negative slope sends the step to the nearest breakpoint.
              if (std::fabs(quad) >= tol && std::fabs(total) >= tol)
                t = -total / quad;
              else if (slope < -tol)
                t = bp;
              // A negative t means that the direction does not pay, and a missing breakpoint
              // leaves t at DBL_MAX; both are turned down here.
              if (t > tol && t < 1e15) {
                const double delta = dir * t;
                r.yw[i] = y0 + delta;
                for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
                  const int32_t j = at->index[e];
                  r.dw[j] -= at->value[e] * delta;
                  if (fixed_or_ranged(r.kappa[j])) continue;
                  const int32_t now = violation(r.kappa[j], r.dw[j], tol) > 0.0 ? 1 : 0;
                  R += now - flags[j];
                  flags[j] = now;
                }
                break;
              }
              // The rise is tried only after a refused fall, and only if the last breakpoint seen
              // is below tol or there was none, since last starts at g, which is below tol.
              if (dir > 0 || !(std::fabs(last) < tol)) break;
            }
          }
          r.reduced_costs();
          C = r.flag(&S);
          if (C == start) break;
        }
        // Only the duals are put back; the reduced costs need no undo, as slx is computed anew
        // from y at the end.
        if (C > C0 || S > S0)
          for (int32_t i = 0; i < m; ++i) r.yw[i] = dwork[i];
      }
      // The pointer tells whether the work ran on the relaxed kinds; only then has suc been
      // written and must be copied to y and cleared.
      if (r.yw == suc) {
        for (int32_t i = 0; i < m; ++i) y[i] = suc[i];
        for (int32_t j = 0; j < n; ++j) slx[j] = sux[j];
        for (int32_t i = 0; i < m; ++i) suc[i] = 0.0;
      }
    }
    if (wide)
      for (int32_t j = 0; j < n; ++j) sux[j] = 0.0;
    for (int32_t j = 0; j < n; ++j) slx[j] = c[j] - spmat_dotvec(a, j, y);
  }
  for (int32_t i = 0; i < m; ++i) slc[i] = cs[i] + y[i];
  release();
}

namespace {

// The nonbasic status of a row by its key and the value it takes there.
void row_nonbasic(int32_t bk, double bl, double bu, int32_t *sk, double *x)
{
  switch (bk) {
  case ZLM_BK_LO:
    *sk = ZLM_SK_LOW;
    *x = bl;
    break;
  case ZLM_BK_FX:
    *sk = ZLM_SK_FIX;
    *x = bl;
    break;
  case ZLM_BK_FR:
    *sk = ZLM_SK_SUPBAS;
    *x = 0.0;
    break;
  case ZLM_BK_RA:
    if (std::fabs(bl) > std::fabs(bu)) {
      *sk = ZLM_SK_UPR;
      *x = bu;
    } else {
      *sk = ZLM_SK_LOW;
      *x = bl;
    }
    break;
  default:
    *sk = ZLM_SK_UPR;
    *x = bu;
    break;
  }
}

}  // namespace

void dsimplex_crash(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, double tol,
                    int32_t m, int32_t n, const double *cc, const double *c, const spmatt *a,
                    const spmatt *at, const dsimplexboundsett &given, const int32_t *bkc,
                    const double *blc, const double *buc, const int32_t *bkx, const double *blx,
                    const double *bux, int32_t *skc, int32_t *skx, double *y, double *slc,
                    double *suc, double *slx, double *sux, double *xc, double *xx, int32_t *heading,
                    lut *lu, int32_t *count, int64_t iwlen, int32_t *iwork, int64_t dwlen,
                    double *dwork)
{
  sysenv_printbegin(sys, "dual crash", 1, par->deblev);
  *count = 0;
  const int32_t slot = stat->slot;
  const int32_t crash = par->crash[slot];
  if (crash == 0) return;
  if (par->hotstart == 0) {
    int32_t *rowmark = m > 0 ? SYSENV_CALLOC(sys, m, int32_t) : nullptr;
    int32_t *rowprio = m > 0 ? SYSENV_CALLOC(sys, m, int32_t) : nullptr;
    int32_t *colmark = n > 0 ? SYSENV_CALLOC(sys, n, int32_t) : nullptr;
    int32_t *colprio = n > 0 ? SYSENV_CALLOC(sys, n, int32_t) : nullptr;
    if ((m > 0 && (!rowmark || !rowprio)) || (n > 0 && (!colmark || !colprio))) stat->trmcode = 1;
    if (stat->trmcode == 0 && crash >= 41)
      dsimplex_reducedualinf(sys, stat, tol, m, n, cc, c, a, at, bkc, bkx, blx, bux, y, slc, suc,
                             slx, sux, dwlen, dwork);
    bool logical = stat->trmcode == 0 && m > 0;
    for (int32_t i = 0; logical && i < m; ++i) logical = heading[i] < m;
    if (logical) {
      const int32_t h = static_cast<int32_t>(0.5 * std::max(m, n));
      const int32_t P1 = std::min(h, 1), P2 = std::min(h, 2), P4 = std::min(h, 4);
      auto cap = [&](int32_t p) { return std::min(p, h); };
      auto entries = [&](int32_t j) { return static_cast<int32_t>(a->end[j] - a->begin[j]); };
      // The marks of rows and columns read in opposite ways: a row marked superbasic is closed, a
      // column marked superbasic is a candidate.
      auto touches_open = [&](int32_t j) {
        for (int64_t e = a->begin[j]; e < a->end[j]; ++e)
          if (rowmark[a->index[e]] != ZLM_SK_SUPBAS) return true;
        return false;
      };
      auto run_crash = [&] {
        if (simplex_crash(sys, par, stat, m, n, a, at, bkc, blc, buc, bkx, blx, bux, heading, skc,
                          skx, xx, rowmark, colmark, rowprio, colprio, lu, iwlen, iwork, dwlen,
                          dwork, 2) &&
            stat->trmcode == 0)
          stat->trmcode = 1;
      };
      // A row's status and value by its key, and whether it is open for the
      // crash: equalities and rows whose logical has a reduced cost are, and
      // with others_open every other row but a free one.
      auto mark_row = [&](int32_t i, bool others_open) {
        row_nonbasic(bkc[i], blc[i], buc[i], &skc[i], &xc[i]);
        const double sc = std::fabs(slc[i]);
        const bool open = bkc[i] == ZLM_BK_FX || sc > tol || (others_open && bkc[i] != ZLM_BK_FR);
        rowmark[i] = open ? skc[i] : ZLM_SK_SUPBAS;
        rowprio[i] = !open ? 0 : bkc[i] == ZLM_BK_FX ? (sc > tol ? P1 : P4) : sc > tol ? P2 : P1;
        return open;
      };
      // First pass: rows whose logical has a reduced cost and equalities
      // are open; columns of one entry with a zero reduced cost and columns
      // given as free are candidates.
      int32_t rows = 0;
      // With others_open true each row is open here except a free one whose logical has a near
      // zero reduced cost.
      for (int32_t i = 0; i < m; ++i)
        if (mark_row(i, true)) ++rows;
      if (rows == 0) {
        ivec_fill32b(m, ZLM_SK_BAS, skc);
      } else {
        int32_t cols = 0;
        for (int32_t j = 0; j < n; ++j) {
          colmark[j] = skx[j];
          colprio[j] = 0;
          const int32_t e = entries(j);
          bool candidate = false;
          if (std::fabs(slx[j]) < tol && e == 1) {
            colprio[j] = P1;
            candidate = true;
          } else if (given.bkx[j] == ZLM_BK_FR && e >= 1) {
            colprio[j] = cap(e);
            candidate = true;
          }
          if (!candidate) continue;
          if (touches_open(j)) {
            colmark[j] = ZLM_SK_SUPBAS;
            ++cols;
          } else {
            colprio[j] = P1;
          }
        }
        bool crashed = false;
        if (cols > 0) {
          run_crash();
          crashed = true;
        }
        // Second pass: the rows' statuses again; without a crash, the
        // columns with a zero reduced cost by their length.
        rows = 0;
        for (int32_t i = 0; i < m; ++i) {
          // After a crash nothing is marked again and cols stays 0, so control reaches the loop
          // over the heading below, which turns the statuses of basic rows back to basic.
          if (crashed)
            row_nonbasic(bkc[i], blc[i], buc[i], &skc[i], &xc[i]);
          else if (mark_row(i, false))
            ++rows;
        }
        cols = 0;
        if (!crashed && rows > 0 && n > 0) {
          const int32_t T = std::max(100, static_cast<int32_t>(2.0 * m / 5.0));
          const double md = m;
          for (int32_t j = 0; j < n; ++j) {
            colmark[j] = skx[j];
            colprio[j] = 0;
            const int32_t e = entries(j);
            if (skx[j] == ZLM_SK_BAS || e >= T || !(std::fabs(slx[j]) < tol) ||
                bkx[j] == ZLM_BK_FX || e < 1)
              continue;
            // Priorities grow with length, and ranged columns of two or more entries get larger
            // numbers than all other columns. With m = 1000, 3 entries give 3 or 18, 50 give 12 or
            // 37 and 250 give 14 or 39 (the second for ranged), before the cap.
            const bool ra = bkx[j] == ZLM_BK_RA;
            int32_t prio;
            if (e == 1)
              prio = 1;
            else if (e <= 4)
              prio = ra ? e + 15 : e;
            else if (e < 0.1 * md)
              prio = ra ? 37 : 12;
            else if (e < 0.2 * md)
              prio = ra ? 38 : 13;
            else if (e < 0.3 * md)
              prio = ra ? 39 : 14;
            else
              prio = ra ? 40 : 15;
            colprio[j] = cap(prio);
            if (touches_open(j)) {
              colmark[j] = ZLM_SK_SUPBAS;
              ++cols;
            } else {
              colprio[j] = P1;
            }
          }
        }
        if (cols > 0) {
          run_crash();
        } else {
          for (int32_t i = 0; i < m; ++i) {
            const int32_t k = heading[i];
            if (k < m)
              skc[k] = ZLM_SK_BAS;
            else
              skx[k - m] = ZLM_SK_BAS;
          }
          if (!crashed) ivec_fill32b(m, ZLM_SK_BAS, skc);
        }
      }
    }
    SYSENV_FREE(sys, rowmark);
    SYSENV_FREE(sys, rowprio);
    SYSENV_FREE(sys, colmark);
    SYSENV_FREE(sys, colprio);
  }
  // Also reached on a hot start. A count other than 0 makes dsimplex_iterate factorize again and
  // recompute the slacks.
  for (int32_t i = 0; i < m; ++i) *count += heading[i] >= m ? 1 : 0;
}
