// The pivot of an iteration of the classic dual simplex (see the header).
#include "simplex/dsimplexupdate.h"

#include <algorithm>
#include <cmath>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/simplexlist.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// Under the auxiliary values of the header, kBelow stands for +1 and kAbove for -1. A column
// enters the right-hand side with the negated change of its value, so going from no mark to kBelow
// adds the column times -1.
enum : int32_t { kNoMark = 0, kBelow = 1, kAbove = 2 };

// Whether a sparse vector of dimension d is walked by its list.
bool by_list(int32_t count, int32_t d) { return count != d && count < 0.3 * d; }

// The rows come first in the common numbering: with m = 3, variable 2 reads bkc[2] and variable 5
// reads bkx[2]. The accessors below split k the same way.
int32_t key_of(const dsimplexboundsett &b, int32_t m, int32_t k)
{
  return k < m ? b.bkc[k] : b.bkx[k - m];
}
double lower_of(const dsimplexboundsett &b, int32_t m, int32_t k)
{
  return k < m ? b.blc[k] : b.blx[k - m];
}
double upper_of(const dsimplexboundsett &b, int32_t m, int32_t k)
{
  return k < m ? b.buc[k] : b.bux[k - m];
}

// This one, value_of and redcost_of return references into the run's arrays, so assigning to the
// result changes the run even though d is const.
int32_t &status_of(const dsimplexupdatat &d, int32_t k)
{
  return k < d.m ? d.skc[k] : d.skx[k - d.m];
}
double &value_of(const dsimplexupdatat &d, int32_t k) { return k < d.m ? d.xc[k] : d.xx[k - d.m]; }
double &redcost_of(const dsimplexupdatat &d, int32_t k)
{
  return k < d.m ? d.slc[k] : d.slx[k - d.m];
}
double cost_of(const dsimplexupdatat &d, int32_t k) { return k < d.m ? d.cc[k] : d.c[k - d.m]; }
double weight_of(const double *roww, const double *colw, int32_t m, int32_t k)
{
  return k < m ? roww[k] : colw[k - m];
}

// The violation of value x of a variable with key bk against bounds l, u
// (zero bounds when zero is set); 0 when feasible. Only UP leaves the lower
// test out.
double violation(int32_t bk, double l, double u, double x, double tolx, bool zero)
{
  // A free variable has no bound in the auxiliary problem either, so it leaves before the zero
  // bounds are put in.
  if (bk == ZLM_BK_FR) return 0.0;
  if (zero) {
    l = 0.0;
    u = 0.0;
  }
  // The tolerance only decides whether there is a violation; the full distance is returned, not
  // the part beyond tolx. With l = 2, x = 1.5 and tolx = 1e-6 the result is 0.5.
  if (simplex_haslower(bk) && l - x > tolx) return l - x;
  if (simplex_hasupper(bk) && x - u > tolx) return x - u;
  return 0.0;
}

bool weighted(int32_t type) { return type == 3 || type == 4 || type == 12; }

// The value the infeasibility list stores for a violation at a position
// holding k.
double list_value(int32_t type, double viol, const double *roww, const double *colw, int32_t m,
                  int32_t k)
{
  if (!weighted(type)) return viol;
  // A violation of 0.5 with weight 4 is stored as 0.5 / 2 = 0.25. A weight that is zero or
  // negative cannot be divided by its root, so the plain violation is stored then.
  const double w = weight_of(roww, colw, m, k);
  return w > 0.0 ? viol / std::sqrt(w) : viol;
}

// The working cost of an entering variable shifted so that its reduced cost
// is zero.
void shift_cost(simplexstatt *stat, const dsimplexupdatat &d, int32_t q)
{
  // The reduced cost is computed afresh from y instead of read from slc or slx, so y must already
  // have taken the dual step. For a working cost of 3 and a column product of 2.9, r is 0.1 and
  // the cost becomes 2.9. A logical has column -e_q, hence the plus sign in its formula.
  double r;
  if (q < d.m) {
    r = d.wcc[q] + d.y[q];
  } else {
    r = d.wc[q - d.m] - spmat_dotvec(d.a, q - d.m, d.y);
  }
  redcost_of(d, q) = r;
  if (r != 0.0) {
    (q < d.m ? d.wcc[q] : d.wc[q - d.m]) -= r;
    redcost_of(d, q) = 0.0;
    // Set as soon as a working cost differs from what it was before the shift.
    stat->perturbed = 1;
  }
}

// dxb += t * (-alpha) off position r, and (1 - alpha_r) t at r: the change
// of the basic values that the entering variable's move by t makes.
void add_primal_step(int32_t m, int32_t r, double t, double alpharq, const dsimplexworkvect &alpha,
                     const dsimplexworkvect &dxb)
{
  // The marker keeps an index from being appended twice, so dxb may already hold entries from the
  // auxiliary solve and the step is summed onto them.
  auto add = [&](int32_t i, double v) {
    if (!dxb.marker[i]) {
      dxb.marker[i] = 1;
      dxb.list[(*dxb.count)++] = i;
    }
    dxb.value[i] += v;
  };
  const bool list = *alpha.count != m && *alpha.count < 0.4 * m;
  const int32_t len = list ? *alpha.count : m;
  bool sawr = false;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t i = list ? alpha.list[k] : k;
    if (i == r) {
      sawr = true;
      // Position r changes owner: the old value t * alpharq is replaced by the entering variable's
      // move t. With xb[r] = 3 and alpharq = 2, t is 1.5, the change is (1 - 2) * 1.5 = -1.5, and
      // xb[r] ends at 1.5.
      add(r, (1.0 - alpharq) * t);
      continue;
    }
    if (alpha.value[i] != 0.0) add(i, -alpha.value[i] * t);
  }
  // A list that does not name r would otherwise leave the entering variable without its value.
  if (!sawr) add(r, (1.0 - alpharq) * t);
}

}  // namespace

// The step is applied in place while dir is consumed. As basis is read for costs, bounds and
// weights, the heading must already be the one the new values belong to, and the weights must be
// updated before the call if the list is to hold current prices.
void dsimplex_update_xb(sysenvt *sys, int32_t phase, int32_t type, double tolx, int32_t m,
                        const dsimplexboundsett &bounds, const double *cc, const double *c,
                        const double *roww, const double *colw, double *xb, double *objval,
                        const int32_t *basis, double s, dsimplexworkvect dir, simplexlistt *list,
                        int32_t isz1, int32_t isz2, int32_t isz3)
{
  sysenv_checkspace(sys, __FILE__, __LINE__, 4 * static_cast<uint64_t>(m),
                    static_cast<uint64_t>(std::max(isz1, 0)));
  sysenv_checkspace(sys, __FILE__, __LINE__, 2 * static_cast<uint64_t>(m),
                    static_cast<uint64_t>(std::max(isz2, 0)));
  sysenv_checkspace(sys, __FILE__, __LINE__, 2 * static_cast<uint64_t>(m),
                    static_cast<uint64_t>(std::max(isz3, 0)));
  if (type < 1 || (type > 4 && type != 12))
    sysenv_fatal(sys, __FILE__, __LINE__, "Error in dsimplex_update_xb");
  // Below 0.4 m entries the list alone is walked, so it must name all nonzero positions; from
  // there on all positions are scanned and the list is not read.
  const bool walklist = *dir.count < 0.4 * m;
  const int32_t len = walklist ? *dir.count : m;
  double obj = *objval;
  for (int32_t t = 0; t < len; ++t) {
    const int32_t i = walklist ? dir.list[t] : t;
    const double a = dir.value[i];
    // The marker is cleared before the zero test, so that an entry cancelled to exactly zero does
    // not stay marked.
    dir.marker[i] = 0;
    if (a == 0.0) continue;
    const int32_t k = basis[i];
    const double delta = a * s;
    xb[i] += delta;
    dir.value[i] = 0.0;
    obj += delta * (k < m ? cc[k] : c[k - m]);
    const double viol = violation(key_of(bounds, m, k), lower_of(bounds, m, k),
                                  upper_of(bounds, m, k), xb[i], tolx, phase == 0);
    // Without a list the basic values and the objective still move, and no infeasibility is
    // recorded.
    if (!list) continue;
    // A position that became feasible gets the value 0 in the list; it is not taken out of the
    // list here.
    if (viol > 0.0)
      simplex_list_set(sys, list, i, list_value(type, viol, roww, colw, m, k));
    else
      list->values[i] = 0.0;
  }
  *objval = obj;
}

void dsimplex_addcolumn(int32_t m, const spmatt *a, double x, int32_t j, dsimplexworkvect vec)
{
  auto add = [&](int32_t i, double v) {
    if (!vec.marker[i]) {
      vec.marker[i] = 1;
      vec.list[(*vec.count)++] = i;
    }
    vec.value[i] += v;
  };
  // The column of a logical is -e_j, so adding it 2 times puts -2 into row j.
  if (j < m) {
    add(j, -x);
    return;
  }
  for (int64_t e = a->begin[j - m]; e < a->end[j - m]; ++e) add(a->index[e], x * a->value[e]);
}

// The order of the steps matters. The dual step comes first and collects in drhs the columns whose
// auxiliary values change; then the leaving variable is placed, the entering one takes over
// position r, and the factorization turns drhs into a change of the basic values. The primal step
// is added to that change before it is applied, and the list entry of r is written last, because
// the value at r is complete only then.
void dsimplex_update_infeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                int32_t type, double tolx, const dsimplexupdatat &d,
                                const dsimplexmarkst &mk, const dsimplexpivott &piv,
                                int32_t *solsta, int32_t *out1, int32_t *out2, int32_t *out3,
                                const dsimplexupdvecst &v, int32_t isz, int32_t *iwork, int32_t dsz,
                                double *dwork)
{
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  const int32_t m = d.m, n = d.n, slot = stat->slot, r = piv.r, q = piv.q;
  const double tols = par->tols[slot];
  const double t = *piv.td;
  SYSENV_ASSERT(sys, r >= 0 && r < m);
  // A step of at most half the tolerance counts as degenerate, and a pass without an entering
  // variable is not counted. With tols = 1e-6 a step of 4e-7 counts and one of 8e-7 does not.
  if (q != m + n && 0.5 * tols >= std::fabs(t)) ++stat->degiter[slot];
  // The count before the pivot is kept so that the end can tell a last infeasibility that has just
  // gone from a count that was zero all along.
  const int32_t entry = *mk.numdbi;
  // Both vectors are accumulated into below, so leftovers of an earlier iteration would enter the
  // basic values.
  SYSENV_ASSERT(sys, *v.drhs.count == 0 && *v.dxb.count == 0);
  // Read before basis[r] is overwritten with q; the rest of the routine needs the old owner of the
  // position.
  const int32_t p = d.basis[r];
  int32_t &numdbi = *mk.numdbi;
  double &sumdbi = *mk.sumdbi;
  auto mark = [&](int32_t k) -> int32_t & { return k < m ? mk.markc[k] : mk.markx[k - m]; };
  // A mark change moves the column of k into the right-hand side of the
  // auxiliary problem (times the change of its auxiliary value, negated).
  auto col = [&](int32_t k, double x) {
    // In dual-only mode the marks still change but no right-hand side is built.
    if (!piv.dualonly) dsimplex_addcolumn(m, d.a, x, k, v.drhs);
  };
  // The mark of nonbasic k whose reduced cost moves from dk to dn; strict
  // selects the comparisons of the logicals (a mark stays only strictly
  // beyond tols).
  auto remark = [&](int32_t k, double dk, double dn, bool strict) {
    int32_t &mkk = mark(k);
    const bool isfree = status_of(d, k) == ZLM_SK_SUPBAS;
    // The old share leaves count and sum first and the new one is added if a mark remains. A free
    // variable moving from 0.3 to -0.2 takes 0.3 out of the sum and puts 0.2 in; its auxiliary
    // value goes from -1 to +1, so its column enters with -2.
    if (mkk == kAbove) {
      --numdbi;
      sumdbi -= dk;
      // The entering and leaving variables lose their share of count and sum here but keep the
      // mark, since the code further down reads it to correct xb[r].
      if (k == q || k == p) return;
      if (strict ? dn > tols : dn >= tols) {
        ++numdbi;
        sumdbi += dn;
      } else if (!isfree) {
        // A variable that is not free is infeasible on one side only, so crossing to the other
        // sign simply ends its mark.
        mkk = kNoMark;
        col(k, -1.0);
      } else if (dn < -tols) {
        mkk = kBelow;
        ++numdbi;
        sumdbi -= dn;
        col(k, -2.0);
      } else {
        mkk = kNoMark;
        col(k, -1.0);
      }
      return;
    }
    // The mirror case: dk is negative here, so adding it lowers the sum of absolute violations.
    if (mkk == kBelow) {
      --numdbi;
      sumdbi += dk;
      if (k == q || k == p) return;
      if (strict ? dn < -tols : dn <= -tols) {
        ++numdbi;
        sumdbi -= dn;
      } else if (!isfree) {
        mkk = kNoMark;
        col(k, 1.0);
      } else if (strict ? dn >= tols : dn > tols) {
        mkk = kAbove;
        ++numdbi;
        sumdbi += dn;
        col(k, 2.0);
      } else {
        mkk = kNoMark;
        col(k, 1.0);
      }
      return;
    }
    const int32_t sk = status_of(d, k);
    if (sk == ZLM_SK_BAS || k == q || k == p) return;
    // A fixed variable accepts either sign and a ranged one can sit at the bound that suits the
    // sign, so without the boxed flag neither gets a new mark.
    if (!mk.boxed) {
      const int32_t bk = key_of(d.work, m, k);
      if (bk == ZLM_BK_FX || bk == ZLM_BK_RA) return;
    }
    // A superbasic variable may move either way, so both signs are infeasible. At the upper bound
    // only a positive reduced cost is, at the lower bound only a negative one, and a variable with
    // status FIX matches no branch.
    if (sk == ZLM_SK_SUPBAS) {
      if (dn < -tols) {
        mkk = kBelow;
        ++numdbi;
        sumdbi -= dn;
        col(k, -1.0);
      } else if (dn > tols) {
        mkk = kAbove;
        ++numdbi;
        sumdbi += dn;
        col(k, 1.0);
      }
    } else if (sk == ZLM_SK_UPR) {
      if (dn > tols) {
        mkk = kAbove;
        ++numdbi;
        sumdbi += dn;
        col(k, 1.0);
      }
    } else if (sk == ZLM_SK_LOW) {
      if (dn < -tols) {
        mkk = kBelow;
        ++numdbi;
        sumdbi -= dn;
        col(k, -1.0);
      }
    }
  };

  // The logicals along rho: y and their reduced costs move by t rho.
  {
    const bool list = by_list(*v.rho.count, m);
    const int32_t len = list ? *v.rho.count : m;
    for (int32_t e = 0; e < len; ++e) {
      const int32_t i = list ? v.rho.list[e] : e;
      const double delta = v.rho.value[i] * t;
      // A full scan skips zero rows but not p and q, whose share of count and sum must be taken
      // out even when their reduced costs do not move.
      if (!list && v.rho.value[i] == 0.0 && i != p && i != q) continue;
      // Called before slc changes, because it needs the reduced cost on both sides of the step.
      remark(i, d.slc[i], d.slc[i] + delta, true);
      d.y[i] += delta;
      d.slc[i] += delta;
    }
  }
  // The structurals along the pivot row.
  {
    const bool list = by_list(*v.prow.count, n);
    const int32_t len = list ? *v.prow.count : n;
    for (int32_t e = 0; e < len; ++e) {
      const int32_t j = list ? v.prow.list[e] : e;
      const double aj = v.prow.value[j];
      if (aj != 0.0) {
        remark(m + j, d.slx[j], d.slx[j] - t * aj, false);
        d.slx[j] -= t * aj;
      }
      // The pivot row is used up here and handed back empty, while rho must survive for the weight
      // update.
      v.prow.value[j] = 0.0;
      v.prow.marker[j] = 0;
    }
    *v.prow.count = 0;
  }
  if (par->timing) {
    simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_UPD_INFEAS, &start);
    sysenv_timerstart(sys, &start);
  }

  double aq = 0.0;
  int32_t &markp = mark(p);
  if (!piv.change) {
    // The basis stays, so p remains basic. A mark it still carries is folded into xb[r] with its
    // auxiliary value, +1 below or -1 above, and then cleared.
    redcost_of(d, p) = piv.dp;
    if (markp != kNoMark) {
      // For a marked logical the walk along rho has already taken its share out of count and sum;
      // a structural's share is taken out here.
      if (p >= m) {
        --numdbi;
        sumdbi -= std::fabs(d.slx[p - m]);
      }
      d.xb[r] += markp == kAbove ? -1.0 : 1.0;
      markp = kNoMark;
    }
  } else {
    // Where the leaving variable goes.
    const int32_t bk = key_of(d.work, m, p);
    const double lo = lower_of(d.work, m, p), up = upper_of(d.work, m, p);
    int32_t sk;
    double x;
    switch (bk) {
    case ZLM_BK_FX:
      sk = ZLM_SK_FIX;
      x = lo;
      break;
    case ZLM_BK_LO:
      sk = ZLM_SK_LOW;
      x = lo;
      break;
    case ZLM_BK_UP:
      sk = ZLM_SK_UPR;
      x = up;
      break;
    case ZLM_BK_RA:
      // Under the sign rule a ranged variable with dp = -0.2 goes to its upper bound, and one with
      // dp = 0 to its lower bound. Otherwise the selection step's choice of bound is followed.
      if (piv.signrule ? piv.dp < 0.0 : !piv.lea_on_low) {
        sk = ZLM_SK_UPR;
        x = up;
      } else {
        sk = ZLM_SK_LOW;
        x = lo;
      }
      break;
    case ZLM_BK_FR:
      sk = ZLM_SK_SUPBAS;
      x = piv.signrule ? piv.freeval : 0.0;
      break;
    default: sysenv_fatal(sys, __FILE__, __LINE__, "Error in dsimplex_update_infeasible\n");
    }
    status_of(d, p) = sk;
    value_of(d, p) = x;
    // Its mark, by its new reduced cost.
    const bool hadmark = markp != kNoMark;
    // The old reduced cost in slx is still needed for the sum, so this must come before piv.dp is
    // stored.
    if (hadmark) {
      if (p >= m) {
        --numdbi;
        sumdbi -= std::fabs(d.slx[p - m]);
      }
      d.xb[r] += markp == kBelow ? 1.0 : -1.0;
    }
    // An unmarked logical is judged by the reduced cost the walk along rho has just produced,
    // other variables by the value handed in. It is read before piv.dp overwrites slc[p].
    const double dn = (p < m && !hadmark) ? d.slc[p] : piv.dp;
    if (dn > tols && (sk == ZLM_SK_UPR || sk == ZLM_SK_SUPBAS)) {
      markp = kAbove;
      ++numdbi;
      sumdbi += dn;
      col(p, 1.0);
    } else if (dn < -tols && (sk == ZLM_SK_SUPBAS || sk == ZLM_SK_LOW)) {
      markp = kBelow;
      ++numdbi;
      sumdbi -= dn;
      col(p, -1.0);
    } else {
      markp = kNoMark;
    }
    // The row-wise copy is updated between the two status changes: p already has its nonbasic
    // status, q is not yet marked basic. The feasible update keeps the same order.
    if (d.acolt)
      simplex_acolt_update(sys, par, stat, m, n, d.skx, d.a, d.acolt, d.acoltnnz, d.rowlen,
                           d.acoltlist, q, p);
    SYSENV_ASSERT(sys, q >= 0 && q < m + n);
    int32_t &markq = mark(q);
    // The entering variable's own auxiliary value is saved before its mark goes. It had no part in
    // the right-hand side, so it is added to xb[r] after the step.
    aq = markq == kBelow ? 1.0 : markq == kAbove ? -1.0 : 0.0;
    markq = kNoMark;
    d.basis[r] = q;
    status_of(d, q) = ZLM_SK_BAS;
    redcost_of(d, p) = piv.dp;
    if (piv.costshift) shift_cost(stat, d, q);
  }

  // The change of the auxiliary basic values.
  const double tp = piv.change ? d.xb[r] / piv.alpharq : 0.0;
  // For these types the weight update still needs rho, which is why the clearing below spares it
  // when the basis changes.
  const bool exact = type == 4 || type == 12;
  // Runs before the basic values move, so the list prices of the touched positions use the new
  // weights. The factor 1.0 stands where the feasible phase passes its primal step.
  auto weights = [&]() {
    if (piv.change && weighted(type))
      dsimplex_update_weights(sys, par, stat, r, type, d.infeas ? d.infeas->marks : nullptr, m,
                              d.basis, d.lu, q, piv.lea_on_low, piv.alpharq, piv.wr, v.rho, v.tau,
                              v.alpha, 1.0, d.refcount, d.roww, d.colw, isz, iwork, dsz, dwork);
  };
  if (*v.drhs.count > 0) {
    // In this mode col adds nothing, so an entry here means the vectors are out of step.
    if (piv.dualonly) sysenv_fatal(sys, __FILE__, __LINE__, "Error in partial pricing\n");
    if (!(piv.change && exact))
      simplex_spvec_clear(v.rho.list, v.rho.marker, v.rho.value, v.rho.count, m);
    lufslv_solvesparse(d.lu, v.drhs.value, v.drhs.count, v.drhs.list, v.drhs.marker,
                       std::min(isz, 2 * m), iwork, dwork, nullptr);
    // Only the markers are reset, as the second solve takes them as work space; the values are its
    // input and are cleared after it.
    simplex_spvec_clear(v.drhs.list, v.drhs.marker, nullptr, v.drhs.count, m);
    int32_t len = 0;
    if (*v.drhs.count > 0) {
      lufslv_solvegeneral(1e-18, d.lu, v.drhs.value, *v.drhs.count, v.drhs.list, v.dxb.value, &len,
                          v.dxb.list, std::min(isz, 2 * m), iwork, m, v.drhs.marker, nullptr);
      int32_t kept = *v.drhs.count;
      simplex_spvec_clear(v.drhs.list, nullptr, v.drhs.value, &kept, m);
    }
    *v.drhs.count = 0;
    *v.dxb.count = len;
    // The solve returns a list without markers in dxb; add_primal_step needs them to avoid listing
    // a position twice.
    for (int32_t e = 0; e < len; ++e) v.dxb.marker[v.dxb.list[e]] = 1;
    if (tp != 0.0 && piv.change) add_primal_step(m, r, tp, piv.alpharq, v.alpha, v.dxb);
    weights();
  } else if (piv.change) {
    weights();
    // Dual-only: the basic values other than r are not kept.
    if (tp != 0.0 && !piv.dualonly) add_primal_step(m, r, tp, piv.alpharq, v.alpha, v.dxb);
  }

  if (par->deblev > 10) {
    sysenv_printf(sys, "%-20s: %-d\n", "solsta (upd)", *solsta);
    sysenv_printf(sys, "%-20s: %-d\n", "numdbi (upd)", numdbi);
    sysenv_printf(sys, "%-20s: %-16.6e\n", "sumdbi (upd)", sumdbi);
  }
  // Adding and subtracting shares lets rounding push the running sum slightly below zero.
  sumdbi = std::max(sumdbi, 0.0);

  // The auxiliary problem is finished, so its change of the basic values is not applied. out3 is
  // written without a null test, unlike out1 and out2.
  if (entry >= 1 && numdbi == 0) {
    if (par->deblev > 10) sysenv_printf(sys, "Became dual feasible in update %i %i\n", entry, 0);
    if (out1) *out1 = 1;
    if (out2) *out2 = 2;
    *out3 = 1;
    sumdbi = 0.0;
    d.xb[r] += aq;
    if (piv.dualonly) {
      if (par->timing) simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_UPD_INFEAS, &start);
      return;
    }
  } else {
    if (!piv.dualonly)
      dsimplex_update_xb(sys, *solsta, type, tolx, m, d.work, d.cc, d.c, d.roww, d.colw, d.xb,
                         d.objval, d.basis, 1.0, v.dxb, d.infeas, 4 * m, 2 * m, 2 * m);
    // Added after the step, so the list entry written for r inside dsimplex_update_xb lacks it and
    // is written again below.
    d.xb[r] += aq;
    // Must return before the list is touched, as it is null in this mode.
    if (piv.dualonly) {
      if (par->timing) simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_UPD_INFEAS, &start);
      return;
    }
  }
  // The list entry of position r for its new basic variable.
  const int32_t k = d.basis[r];
  // Both finite bounds count as zero: with key LO a value of -0.4 gives 0.4, while +0.4 is
  // feasible and gives 0.
  const double viol = violation(key_of(d.work, m, k), 0.0, 0.0, d.xb[r], tolx, true) > 0.0
                          ? std::fabs(d.xb[r])
                          : 0.0;
  if (viol > 0.0)
    simplex_list_set(sys, d.infeas, r,
                     type == 3 || type == 4 ? list_value(3, viol, d.roww, d.colw, m, k) : viol);
  else
    d.infeas->values[r] = 0.0;
  if (par->timing) simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_UPD_INFEAS, &start);
}

// The dual step runs first and ends the routine when the basis does not change. Otherwise the
// leaving variable goes to a bound, which fixes the length of the primal step; weights follow,
// then the basic values. The objective is moved in pieces: the leaving variable's move, the
// entering variable's old share taken out, the other basic variables inside dsimplex_update_xb,
// and the new share put in.
void dsimplex_update_feasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                              int32_t type, double tolx, double tols, const dsimplexupdatat &d,
                              const dsimplexpivott &piv, int32_t *solsta, const dsimplexupdvecst &v,
                              int32_t isz, int32_t *iwork, int32_t dsz, double *dwork)
{
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  const int32_t m = d.m, n = d.n, slot = stat->slot, r = piv.r, q = piv.q;
  SYSENV_ASSERT(sys, r >= 0 && r < m);
  const int32_t p = d.basis[r];
  const double xp = d.xb[r];
  const double t = *piv.td;
  // The limit is the slot's full tolerance, not the argument tols and not the half used in the
  // infeasible phase.
  if (par->tols[slot] > std::fabs(t)) ++stat->degiter[slot];

  // The dual step: logicals along rho, structurals along the pivot row.
  if (piv.change && (type == 4 || type == 12))
    simplex_dual_step(v.rho.list, v.rho.marker, v.rho.value, *v.rho.count, m, t, d.y, d.slc);
  else
    simplex_dual_step_clear(v.rho.list, v.rho.marker, v.rho.value, v.rho.count, m, t, d.y, d.slc);
  {
    const bool list = by_list(*v.prow.count, n);
    const int32_t len = list ? *v.prow.count : n;
    for (int32_t e = 0; e < len; ++e) {
      const int32_t j = list ? v.prow.list[e] : e;
      // Basic structurals keep their reduced costs; q still has its nonbasic status here and so
      // takes the step.
      if (d.skx[j] != ZLM_SK_BAS) d.slx[j] -= t * v.prow.value[j];
      v.prow.value[j] = 0.0;
      v.prow.marker[j] = 0;
    }
    *v.prow.count = 0;
  }
  if (par->timing) {
    simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_UPD_FEAS, &start);
    sysenv_timerstart(sys, &start);
  }
  redcost_of(d, p) = piv.dp;
  if (!piv.change) return;

  // Where the leaving variable goes.
  const int32_t bk = key_of(d.work, m, p);
  const double lo = lower_of(d.work, m, p), up = upper_of(d.work, m, p);
  const bool haslo = simplex_haslower(bk), hasup = simplex_hasupper(bk);
  int32_t sk = ZLM_SK_LOW;
  double x = lo;
  auto at_lower = [&]() {
    sk = ZLM_SK_LOW;
    x = lo;
  };
  auto at_upper = [&]() {
    sk = ZLM_SK_UPR;
    x = up;
  };
  auto at_zero = [&]() {
    sk = ZLM_SK_SUPBAS;
    x = 0.0;
  };
  const double dp = piv.dp;
  // The cases are tried in order: a fixed variable has one place, then a clearly positive dp picks
  // the lower bound if there is one. Only after that do the sign rule and the choice of the
  // selection step differ.
  if (bk == ZLM_BK_FX) {
    sk = ZLM_SK_FIX;
    x = lo;
  } else if (dp >= tols && (bk == ZLM_BK_LO || bk == ZLM_BK_RA)) {
    at_lower();
  } else if (!piv.signrule) {
    // A clearly negative dp overrules lea_on_low, which decides only when |dp| is below tols or
    // the bound matching the sign does not exist. If the bound it names is missing too, the run
    // stops.
    if (dp <= -tols && (bk == ZLM_BK_UP || bk == ZLM_BK_RA)) {
      at_upper();
    } else if (piv.lea_on_low ? haslo : hasup) {
      if (piv.lea_on_low)
        at_lower();
      else
        at_upper();
    } else if (p < m) {
      sysenv_fatal(sys, __FILE__, __LINE__, "Error in dsimplex_update_feasible\n");
    } else {
      sysenv_fatal(sys, __FILE__, __LINE__,
                   "Error in dsimplex_update_feasible lea_on_low %d lo %d up %d\n", piv.lea_on_low,
                   haslo ? 1 : 0, hasup ? 1 : 0);
    }
  } else if (bk == ZLM_BK_LO) {
    at_lower();
  } else if (bk == ZLM_BK_FR) {
    at_zero();
  } else if (bk == ZLM_BK_UP || dp <= -tols) {
    // Of the ranged variables only those with |dp| below tols get past this test, and they go to
    // the nearer bound: with bounds 0 and 10 a value of 7 goes to 10, 4 goes to 0, and a tie at 5
    // goes to the upper one.
    at_upper();
  } else if (std::fabs(xp - up) <= std::fabs(xp - lo)) {
    at_upper();
  } else {
    at_lower();
  }
  status_of(d, p) = sk;
  value_of(d, p) = x;
  *d.objval += (x - xp) * cost_of(d, p);
  if (par->timing) {
    simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_UPD_FEAS, &start);
    sysenv_timerstart(sys, &start);
  }
  if (d.acolt)
    simplex_acolt_update(sys, par, stat, m, n, d.skx, d.a, d.acolt, d.acoltnnz, d.rowlen,
                         d.acoltlist, q, p);
  SYSENV_ASSERT(sys, q >= 0 && q < m + n);

  // The entering variable.
  const double xq = value_of(d, q);
  d.basis[r] = q;
  status_of(d, q) = ZLM_SK_BAS;
  if (piv.costshift) shift_cost(stat, d, q);
  // The entering variable moves far enough to bring p from xp to x. With xp = -2, x = 0 and
  // alpharq = -4 the step is 0.5, and the other basic values change by -0.5 times their entries of
  // alpha.
  const double tp = (xp - x) / piv.alpharq;
  // Weighted types hand tp to the weight update together with alpha, and no scaling follows here.
  // For the others the loop below scales alpha itself, so one later call with factor -1 serves
  // both.
  if (weighted(type)) {
    dsimplex_update_weights(sys, par, stat, r, type, d.infeas ? d.infeas->marks : nullptr, m,
                            d.basis, d.lu, q, piv.lea_on_low, piv.alpharq, piv.wr, v.rho, v.tau,
                            v.alpha, tp, d.refcount, d.roww, d.colw, isz, iwork, dsz, dwork);
  } else if (!piv.dualonly) {
    const bool list = *v.alpha.count < 0.4 * m;
    const int32_t len = list ? *v.alpha.count : m;
    for (int32_t e = 0; e < len; ++e) {
      const int32_t i = list ? v.alpha.list[e] : e;
      if (v.alpha.value[i] == 0.0) continue;
      v.alpha.value[i] *= tp;
      v.alpha.marker[i] = 1;
    }
  }
  const double vq = xq + tp;
  // The other basic values are not kept in this mode, so only position r gets its value.
  if (piv.dualonly) {
    d.xb[r] = vq;
    if (par->timing) simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_UPD_FEAS, &start);
    return;
  }
  // Position r already belongs to q, whose value is set directly below; a nonzero entry here would
  // move it by the old owner's change and charge that to q's cost.
  v.alpha.value[r] = 0.0;
  *d.objval -= xq * cost_of(d, q);
  // *solsta is passed on as the phase, so it must not be 0 here, or the violations would be
  // measured against zero bounds instead of the problem's own.
  dsimplex_update_xb(sys, *solsta, type, tolx, m, d.problem, d.cc, d.c, d.roww, d.colw, d.xb,
                     d.objval, d.basis, -1.0, v.alpha, d.infeas, 4 * m, 2 * m, 2 * m);
  d.xb[r] = vq;

  // The list entry of position r.
  const double viol = violation(key_of(d.problem, m, q), lower_of(d.problem, m, q),
                                upper_of(d.problem, m, q), vq, tolx, false);
  // The step skipped r because its entry was zero, so the list still holds what belonged to p
  // until this write.
  if (viol > 0.0)
    simplex_list_set(sys, d.infeas, r,
                     type == 3 || type == 4 ? list_value(3, viol, d.roww, d.colw, m, q) : viol);
  else
    d.infeas->values[r] = 0.0;
  *d.objval += vq * cost_of(d, q);
  if (par->timing) simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_UPD_FEAS, &start);
}
