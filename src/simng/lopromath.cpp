// Problem arithmetic of the view: the row activity A x, the primal
// residual check, the bound gap of a basic column, the nonbasic status a
// reduced cost asks for, the costs of the basic columns, combinations of
// columns and the repairs of the primal and the dual point with the basis
// factor. Problem data stay double; values take the engine's number type.
#include <algorithm>
#include <cmath>
#include <limits>

#include "simng/factor.h"
#include "simng/import/number.h"
#include "simng/import/sparsemat.h"
#include "simng/lopro.h"
#include "simng/simchangelist.h"
#include "simng/simcodes.h"
#include "simng/siminit.h"

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();

// |v| > tol, decided on the high word and, on a tie, by the sign of the
// low word pulling away from 0 (a NaN is never above).
template <class R>
bool above(const R &v, double tol)
{
  const R a = v < R(0.0) ? R(0.0) - v : v;
  return a > R(tol);
}

// Bit 4 marks a basic column. The functions below read bit 2 as resting on the lower bound and bit
// 1 as resting on the upper one, testing bit 2 first.
bool is_basic(uint8_t sta) { return (sta & 4) != 0; }

// Double-double values cost more ticks to move than doubles.
template <class R>
constexpr bool is_dd()
{
  // Decided by the size of the type, so it is known at compile time. The methods here use it for
  // tick charges alone; no computed value depends on it.
  return sizeof(R) > sizeof(double);
}
}  // namespace

// Forms r = A x plus the logicals from the row-wise copy, so rbeg, ridx and rval must be filled. x
// holds n + m values, the logical of row i at n + i, and r receives m. x and r must not overlap,
// since r[i] is written while later rows still read x.
template <class R>
void lopro::row_activity(const R *x, R *r) const
{
  for (int32_t i = 0; i < m; ++i) {
    R sum = 0.0;
    // The double entry is widened before the multiplication, so the product and the running sum
    // both carry the precision of R.
    for (int64_t k = rbeg[i]; k < rbeg[i + 1]; ++k) sum += R(rval[k]) * x[ridx[k]];
    r[i] = sum + x[n + i];
  }
}

// Returns the largest |b_i − (A x)_i| over the rows, logicals included in the activity. Rows are
// compared by their value rounded to double, but the result is handed back in full R precision. On
// a tie the earlier row stays, and a view without rows gives 0.
template <class R>
R lopro::check_primal(const R *x) const
{
  std::vector<R> r(m);
  row_activity(x, r.data());
  double worst = 0.0;
  R res = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    const R d = R(b[i]) - r[i];
    const double a = std::fabs(tov(d));
    if (a > worst) {
      worst = a;
      res = d < R(0.0) ? R(0.0) - d : d;
    }
  }
  return res;
}

// Signed distance from the value v of basic column j to the bound its status points at; an
// infinite bound counts as distance 0. For SIM_BS the result is positive below the lower bound,
// negative above the upper one and 0 between them. With l = 0 and u = 10, v = −2 gives max(2, 0) +
// min(12, 0) = 2, and v = 13 gives max(−13, 0) + min(−3, 0) = −3. An unlisted status raises an
// internal error.
double lopro::basic_bound_gap(sysenvt *sys, uint8_t status, double v, int32_t j) const
{
  const double lg = l[j] > -INF ? l[j] - v : 0.0, ug = u[j] < INF ? u[j] - v : 0.0;
  switch (status) {
  case SIM_BP: return lg;
  case SIM_BM: return ug;
  case SIM_BS: return std::max(lg, 0.0) + std::min(ug, 0.0);
  default: SIM_RAISE(sys, SIM_RES_INTERNAL);
  }
}

uint8_t lopro::colsta_from_s(double tol_s, int32_t j, double s) const
{
  return siminit_colsta_from_s(l[j], u[j], s, tol_s);
}

// Moves each listed column to the status that the sign of its reduced cost asks for: positive to
// the lower side, negative to the upper. colsta is changed in place. nlo goes with lolist and nup
// with uplist: a null count means its list is not written, and a list that is passed needs room
// for up to count entries. s is indexed by column, not by position in cols.
template <class R>
void lopro::restatus_by_s(double tol_s, uint8_t *colsta, int32_t count, const int32_t *cols,
                          const R *s, int32_t *nlo, int32_t *lolist, int32_t *nup, int32_t *uplist,
                          R *objchange, int64_t &ticks) const
{
  if (nlo) *nlo = 0;
  if (nup) *nup = 0;
  const R zero(0.0), tol(tol_s);
  int64_t t = 0;
  // The bound a status rests on: the lower one first, 0 for none.
  auto rest = [&](uint8_t k, int32_t j) {
    return (k & SIM_LL) ? R(l[j]) : (k & SIM_UL) ? R(u[j]) : zero;
  };
  for (int32_t p = 0; p < count; ++p) {
    const int32_t j = cols[p];
    R d = s[j];
    // A reduced cost that pushes towards an infinite bound is clipped to 0, since there is nothing
    // to rest on. With l = −∞ and d = 3, d becomes 0, neither test below fires for a tolerance of
    // 0 or more, and the column keeps its status.
    if (!std::isfinite(l[j]) && d > zero) d = zero;
    if (!std::isfinite(u[j]) && d < zero) d = zero;
    const uint8_t k = colsta[j];
    const bool basic = (k & SIM_BS) != 0;
    uint8_t next = k;
    // A status that already has the wanted bit is left alone, so repeating the call with the same
    // s changes nothing for it. Basic columns stay basic and only take a side (SIM_BP or SIM_BM);
    // a nonbasic column with equal bounds becomes SIM_EQ whatever the sign.
    if (d > tol && !(k & SIM_LL))
      next = basic ? SIM_BP : l[j] == u[j] ? SIM_EQ : SIM_LL;
    else if (d < -tol && !(k & SIM_UL))
      next = basic ? SIM_BM : l[j] == u[j] ? SIM_EQ : SIM_UL;
    t += 128;
    if (next == k) continue;
    if (!basic) {
      t += 192;
      // A change to SIM_EQ selects no counter, so such a column appears in neither list although
      // its status and the objective change are still updated.
      int32_t *cnt = next == SIM_LL ? nlo : next == SIM_UL ? nup : nullptr;
      int32_t *list = next == SIM_LL ? lolist : uplist;
      if (cnt) {
        list[(*cnt)++] = j;
        t += 4;
      }
    }
    // The change is added to what *objchange already holds, so the caller sets its start value.
    // Each moved column adds d times the shift of its resting value: with l = 0, u = 5 and d = 2,
    // going from upper to lower adds 2·(0 − 5) = −10.
    if (objchange) {
      *objchange += d * (rest(next, j) - rest(k, j));
      t += 256;
    }
    colsta[j] = next;
  }
  ticks += t + 128 * static_cast<int64_t>(count);
}

// Builds the sparse pivot row α_j = −ρᵀa_j over the nonbasic columns as pairs in alist and aval,
// structural columns first and logicals after them. One of three forms is taken: row-wise when
// that copy is built and ρ is short enough, column-wise with the groups split off, or plain
// column-wise. All of them leave their count in cnt, which the logicals then continue, so alist
// and aval need room for both parts.
template <class R>
void lopro::vecmatmul_trm(sysenvt *sys, int64_t &hint, bool debuglog, bool useset,
                          const uint8_t *colsta, int32_t rhonz, const int32_t *rholist,
                          const R *rho, int32_t *anz, int32_t *alist, R *aval, int32_t *map,
                          int64_t &ticks, sparsemat_splitrows *split) const
{
  // A negative hint means the switch point is not known yet. It is computed once and written back
  // through the reference, so later calls with the same variable reuse it. Up to hint nonzeros in
  // ρ the row-wise form is used.
  if (hint < 0) hint = sparsemat_maxsparsexnz_trm(sys, debuglog, m, ntot, numanz_col, sizeof(R));
  int32_t cnt = 0;
  if (rowwise_built == 2 && static_cast<int32_t>(rhonz) <= static_cast<int32_t>(hint)) {
    const sparsemat_rows rows{m, rbeg.data(), ridx.data(), rval.data()};
    const int32_t *set = useset && rowset_built == 2 ? rowset_bits.data() : nullptr;
    sparsemat_rowwise_trm(n, rows, set, rhonz, rholist, rho, colsta, &cnt, alist, aval, map, ticks,
                          split);
    ticks += 64 * static_cast<int64_t>(cnt);
  } else if (numpwl > 0) {
    // The pieces of a group share its entries: the group's product is
    // formed once and given to each of its nonbasic pieces (also beside a
    // basic piece, as the row-wise product gives them). The ordinary
    // product takes the pieces as basic.
    std::vector<uint8_t> sta(colsta, colsta + ntot), grpbasic(numpwl, 0);
    // The bit is set in a local copy, so colsta keeps the true statuses, which the loop over the
    // pieces below still needs to tell basic pieces from nonbasic ones.
    for (int32_t g = 0; g < numpwl; ++g)
      for (int32_t k = pwlfirst[g]; k < pwlfirst[g] + pwlsize[g]; ++k) sta[k] |= 4;
    ticks += 8 * static_cast<int64_t>(numpwlcol);
    const sparsemat_colsummary sum{0, idslack, static_cast<int32_t>(snippet.size()),
                                   snippet.data()};
    sparsemat_colwise_trm(n, cbeg.data(), cidx.data(), cval.data(), sum, rhonz, rholist, rho,
                          sta.data(), &cnt, alist, aval, ticks);
    std::vector<int32_t> glist(numpwl);
    std::vector<R> gval(numpwl);
    int32_t gcnt = 0;
    // grpbasic is all zero here, so no group is skipped, even one with a basic piece. The result
    // is indexed by group and has to be spread over the pieces afterwards.
    vecmatmul_pwl(grpbasic.data(), rho, &gcnt, glist.data(), gval.data(), ticks);
    for (int32_t k = 0; k < gcnt; ++k) {
      const int32_t g = glist[k];
      // For a group with first piece 10 and size 3 whose piece 11 is basic, the one product is
      // written for columns 10 and 12.
      for (int32_t j = pwlfirst[g]; j < pwlfirst[g] + pwlsize[g]; ++j) {
        if (is_basic(colsta[j])) continue;
        alist[cnt] = j;
        aval[cnt++] = gval[k];
      }
    }
  } else {
    const sparsemat_colsummary sum{0, idslack, static_cast<int32_t>(snippet.size()),
                                   snippet.data()};
    sparsemat_colwise_trm(n, cbeg.data(), cidx.data(), cval.data(), sum, rhonz, rholist, rho,
                          colsta, &cnt, alist, aval, ticks);
  }
  // The logicals +e_i: α = −ρ_i.
  for (int32_t k = 0; k < rhonz; ++k) {
    // The logicals are identity columns outside the stored matrix, so neither product above can
    // return them. A nonzero of ρ in row i touches exactly one of them, n + i, and tiny values are
    // dropped.
    const int32_t i = rholist[k], j = n + i;
    if ((colsta[j] & 4) != 0) continue;
    const R v = -rho[i];
    if (std::fabs(tov(v)) < SPARSEMAT_DROP) continue;
    alist[cnt] = j;
    aval[cnt++] = v;
  }
  ticks += 12 * static_cast<int64_t>(rhonz);
  *anz = cnt;
}

// Forms −ρᵀa once per group, from the entries of its first piece, which stands for all pieces
// because they share them. alist receives group numbers, not column numbers. Groups flagged in
// pwl_basic are skipped; rho is read as a dense vector over the rows.
template <class R>
void lopro::vecmatmul_pwl(const uint8_t *pwl_basic, const R *rho, int32_t *anz, int32_t *alist,
                          R *aval, int64_t &ticks) const
{
  *anz = 0;
  for (int32_t g = 0; g < numpwl; ++g) {
    ticks += is_dd<R>() ? 33 : 25;
    if (pwl_basic[g] != 0) continue;
    const int32_t j = pwlfirst[g];
    R v = 0.0;
    for (int64_t k = cbeg[j]; k < cbeg[j + 1]; ++k) v -= R(cval[k]) * rho[cidx[k]];
    ticks += 76 * (cbeg[j + 1] - cbeg[j]);
    // The threshold removes only values that are practically zero. Because the test is negated, a
    // NaN is passed on to the caller instead of vanishing from the row.
    if (!(std::fabs(tov(v)) < 1e-80)) {
      alist[*anz] = g;
      aval[(*anz)++] = v;
    }
  }
}

// Rewrites xhat for the columns in the set from their statuses: lower bound for bit 2, upper for
// bit 1, otherwise 0. The bounds come from lo and up, not from the view's own l and u. Columns
// outside the set keep their old xhat, so the set has to hold each one whose status or bound has
// changed.
void lopro::refresh_nonbasic_x(const double *lo, const double *up, const uint8_t *colsta,
                               simmarkset &cols, double *xhat, int64_t &ticks) const
{
  const auto value = [&](int32_t j) {
    const uint8_t st = colsta[j];
    return (st & 2) != 0 ? lo[j] : (st & 1) != 0 ? up[j] : 0.0;
  };
  if (cols.every) {
    for (int32_t j = 0; j < ntot; ++j) xhat[j] = value(j);
    ticks += 25 * static_cast<int64_t>(ntot);
  } else {
    for (int32_t j : cols.list) xhat[j] = value(j);
    ticks += 196 * static_cast<int64_t>(cols.list.size());
  }
  cols.empty(false);
}

// Fills d by basis position: c − s of the basic column in mode 0, its plain cost in mode 1, an
// internal error for other modes. In mode 1 s is not read.
template <class R>
void lopro::basic_costs(sysenvt *sys, const int32_t *head, int32_t mode, const R *s, R *d,
                        int64_t &ticks) const
{
  if (mode != 0 && mode != 1) SIM_RAISE(sys, SIM_RES_INTERNAL);
  for (int32_t i = 0; i < m; ++i) d[i] = mode == 0 ? R(c[head[i]]) - s[head[i]] : R(c[head[i]]);
  ticks +=
      (mode == 0 ? (is_dd<R>() ? 148 : 140) : (is_dd<R>() ? 84 : 76)) * static_cast<int64_t>(m);
}

// Forms w = −Σ_k d_k·a_cols[k] and lists the touched rows once each, in order of first touch. A
// row whose contributions cancel stays listed with value 0. d goes by position in cols, w by row.
// No column at all gives *nrows = 0.
template <class R>
void lopro::combine_columns(int32_t count, const int32_t *cols, const R *d, int32_t *nrows,
                            int32_t *rows, R *w, int64_t &ticks) const
{
  // The entries of column j (logical n + i is +e_i) as (row, value).
  auto entries = [this](int32_t j, auto &&f) {
    if (j >= n) {
      f(j - n, 1.0);
      return;
    }
    for (int64_t k = cbeg[j]; k < cbeg[j + 1]; ++k) f(cidx[k], cval[k]);
  };
  int32_t cnt = 0;
  // With a single column no row can repeat across columns, so the mark array is skipped and w is
  // assigned. The general path below accumulates instead, so there w must be 0 on entry in the
  // rows it touches.
  if (count == 1) {
    entries(cols[0], [&](int32_t i, double a) {
      rows[cnt++] = i;
      w[i] = -(R(a) * d[0]);
    });
    ticks += 140 * static_cast<int64_t>(cnt);
    *nrows = cnt;
    return;
  }
  std::vector<uint8_t> mark(m, 0);
  for (int32_t k = 0; k < count; ++k) {
    int64_t len = 0;
    entries(cols[k], [&](int32_t i, double a) {
      w[i] -= R(a) * d[k];
      if (!mark[i]) {
        mark[i] = 1;
        rows[cnt++] = i;
      }
      ++len;
    });
    ticks += 144 * len + 140;
  }
  ticks += 68 * static_cast<int64_t>(cnt);
  *nrows = cnt;
}

// Restores A x = b for the current basis: optionally puts nonbasic values back on their bounds,
// forms the residual r = b − A x, and if some |r_i| exceeds tol solves B h = r and adds h to the
// basic values. xb may be null; otherwise it holds the basic values by position. *changed reports
// the correction only, while moved nonbasic values show in primal_changes alone.
template <class R>
int32_t lopro::fresh_primal(simfactor<R> &fac, const int32_t *head, const uint8_t *colsta, R *x,
                            R *xb, double tol, bool move, int64_t *primal_changes, bool *changed,
                            int64_t &ticks) const
{
  *changed = false;
  if (move) {
    for (int32_t j = 0; j < ntot; ++j) {
      if (is_basic(colsta[j])) continue;
      ticks += 192;
      double lo = l[j], up = u[j];
      // A resting column has its range shrunk to one point, so the clamp below puts it exactly
      // there: at its upper bound 10 with x = 9.5, both ends become 10 and v becomes 10. Without
      // either bit the column is only clamped into [l, u].
      if ((colsta[j] & 2) != 0)
        up = lo;
      else if ((colsta[j] & 1) != 0)
        lo = up;
      R v = x[j];
      if (lo > -INF && v < R(lo)) v = lo;
      if (up < INF && v > R(up)) v = up;
      if (v != x[j] || x[j] != x[j]) {
        x[j] = v;
        if (primal_changes) ++*primal_changes;
      }
    }
  }
  // The residual has to be taken after the moves above, because it is what makes the basic values
  // compensate for them.
  std::vector<R> r(m);
  row_activity(x, r.data());
  int32_t first = -1;
  for (int32_t i = 0; i < m; ++i) {
    r[i] = R(b[i]) - r[i];
    // The loop goes on after the first violation, since the solve needs the whole residual vector,
    // not just the rows above the tolerance.
    if (first < 0 && above(r[i], tol)) first = i;
  }
  ticks += ((is_dd<R>() ? 24 : 16) + (is_dd<R>() ? 16 : 8)) * static_cast<int64_t>(m);
  if (first < 0) return SIM_TRM_OK;
  *changed = true;
  std::vector<R> h(m);
  const int32_t code = fac.ftran_dense(m, r.data(), h.data());
  if (code != SIM_TRM_OK) return code;
  // When xb is given it is the master copy: h is added there and x is overwritten from it, so any
  // difference between the two disappears. Without xb the correction goes straight into x.
  for (int32_t i = 0; i < m; ++i) {
    if (xb) {
      xb[i] += h[i];
      x[head[i]] = xb[i];
    } else {
      x[head[i]] += h[i];
    }
  }
  ticks += ((xb ? (is_dd<R>() ? 24 : 16) : 0) + (is_dd<R>() ? 84 : 76)) * static_cast<int64_t>(m);
  // The whole correction counts as one change, however many basic values it shifts.
  if (primal_changes) ++*primal_changes;
  return SIM_TRM_OK;
}

// Restores the dual equations c = Aᵀy + s in order: clear basic reduced costs of a sign their
// status does not allow, correct y so the basic equations hold, then refresh the nonbasic reduced
// costs from the new y. The last step must come after the second, as it reads y. Mode 2 overwrites
// the nonbasic s outright; other modes replace only values that are off by more than chtol.
template <class R>
int32_t lopro::fresh_dual(simfactor<R> &fac, const int32_t *head, const uint8_t *colsta, R *y,
                          int32_t mode, R *s, bool zero_basic, double tol, double chtol,
                          int64_t *cost_changes, bool *changed, int64_t &ticks) const
{
  *changed = false;
  auto count = [cost_changes]() {
    if (cost_changes) ++*cost_changes;
  };
  if (zero_basic) {
    for (int32_t i = 0; i < m; ++i) {
      const int32_t j = head[i];
      // A positive value is kept only with bit 2 and a negative one only with bit 1. A plain basic
      // column with s = 0.3 is therefore set to 0, and the 0.3 enters the residual below, where y
      // takes it up.
      if ((s[j] > R(0.0) && (colsta[j] & 2) == 0) || (s[j] < R(0.0) && (colsta[j] & 1) == 0)) {
        s[j] = 0.0;
        count();
      }
    }
    ticks += 68 * static_cast<int64_t>(m);
  }
  std::vector<R> r(m);
  int32_t first = -1;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t j = head[i];
    // r_i is the error of the dual equation of the i-th basic column. Solving Bᵀv = r and adding v
    // to y removes it while the basic s stay as they are.
    r[i] = R(c[j]) - (lopro_dot(*this, j, y) + s[j]);
    ticks += 76 * lopro_colnnz(*this, j) + (is_dd<R>() ? 276 : 268);
    if (first < 0 && above(r[i], tol)) first = i;
  }
  ticks += (is_dd<R>() ? 16 : 8) * static_cast<int64_t>(first < 0 ? m : first);
  if (first >= 0) {
    *changed = true;
    std::vector<R> v(m);
    const int32_t code = fac.btran_dense(m, r.data(), v.data());
    if (code != SIM_TRM_OK) return code;
    for (int32_t i = 0; i < m; ++i) y[i] += v[i];
    ticks += 16 * static_cast<int64_t>(m);
    count();
  }
  bool moved = false;
  for (int32_t j = 0; j < ntot; ++j) {
    if (is_basic(colsta[j])) continue;
    const R t = R(c[j]) - lopro_dot(*this, j, y);
    ticks += 76 * lopro_colnnz(*this, j) + 20;
    // Mode 2 makes no comparison: it counts as one cost change after the loop and does not set
    // *changed by itself. In the other modes each replaced value is counted and *changed is set.
    if (mode == 2) {
      s[j] = t;
    } else if (above(s[j] - t, chtol)) {
      s[j] = t;
      moved = true;
      count();
    }
  }
  if (mode == 2)
    count();
  else
    ticks += (is_dd<R>() ? 33 : 17) * static_cast<int64_t>(ntot);
  if (moved) *changed = true;
  return SIM_TRM_OK;
}

// Solves for the response of the basis to nonbasic column q: the right-hand side is −a_q in mode 0
// and +a_q in mode 1, and dx is solved in place, with its nonzeros in list. Only the entries of
// a_q are written before the solve, so dx must be all zero on entry. Another mode loads nothing
// and returns a count of 0.
template <class R>
int32_t lopro::delta_x(sysenvt *sys, simfactor<R> &fac, const uint8_t *colsta, int32_t q,
                       int32_t mode, int32_t *count, int32_t *list, R *dx, int64_t &ticks) const
{
  if (is_basic(colsta[q])) SIM_RAISE(sys, SIM_RES_INTERNAL);
  std::vector<int32_t> rows;
  const double sign = mode == 0 ? -1.0 : 1.0;
  if (mode == 0 || mode == 1) {
    const int64_t per = mode == 0 ? 132 : 76;
    if (q >= n) {
      rows.push_back(q - n);
      dx[q - n] = sign;
    } else {
      for (int64_t k = cbeg[q]; k < cbeg[q + 1]; ++k) {
        rows.push_back(cidx[k]);
        dx[cidx[k]] = R(sign * cval[k]);
      }
    }
    ticks += (per + 68) * static_cast<int64_t>(rows.size());
  }
  *count = 0;
  if (m == 0 || rows.empty()) return SIM_TRM_OK;
  // fac.work is a running total, so the difference across the solve is the share charged to ticks.
  const int64_t work0 = fac.work;
  try {
    fac.ftran(dx, rows.data(), static_cast<int32_t>(rows.size()));
  } catch (const simfactor_error &e) {
    // No result list is read after a failed solve, so the whole vector is cleared. The caller gets
    // back a zero dx and a count of 0 with the return code.
    for (int32_t i = 0; i < m; ++i) dx[i] = 0.0;
    return sim_factor_trmcode(e.code, sys, "lopromath", __LINE__);
  }
  ticks += fac.work - work0;
  *count = fac.nresult();
  std::copy(fac.result(), fac.result() + *count, list);
  return SIM_TRM_OK;
}

// Computes the pivot row of basic column lc: a solve with Bᵀ on ±e_r, where r = where[lc], gives
// ρ, and vecmatmul_trm turns it into the entries of the nonbasic columns. sign chooses +1 or −1
// and so flips the whole row. rho must be zero on entry; after a failed solve it is zero again and
// both counts are 0.
template <class R>
int32_t lopro::dual_pivot_row(sysenvt *sys, simfactor<R> &fac, const uint8_t *colsta,
                              const int32_t *where, int32_t lc, bool sign, int64_t &hint,
                              int32_t *map, int32_t *rhonz, int32_t *rholist, R *rho, int32_t *anz,
                              int32_t *alist, R *aval, int64_t &ticks) const
{
  if (!is_basic(colsta[lc])) SIM_RAISE(sys, SIM_RES_INTERNAL);
  int32_t r = where[lc];
  rho[r] = sign ? 1.0 : -1.0;
  const int64_t work0 = fac.work;
  try {
    fac.btran(rho, &r, 1);
  } catch (const simfactor_error &e) {
    for (int32_t i = 0; i < m; ++i) rho[i] = 0.0;
    *rhonz = *anz = 0;
    return sim_factor_trmcode(e.code, sys, "lopromath", __LINE__);
  }
  ticks += fac.work - work0;
  *rhonz = fac.nresult();
  std::copy(fac.result(), fac.result() + *rhonz, rholist);
  vecmatmul_trm(sys, hint, false, true, colsta, *rhonz, rholist, rho, anz, alist, aval, map, ticks);
  return SIM_TRM_OK;
}

namespace {

// The slack prefix of a view with groups: the leading identity-ordered
// slack columns before the first piece.
int32_t group_slack_prefix(const lopro &lp)
{
  // The prefix may not reach into a group: with idslack = 5 and groups starting at columns 3 and 9
  // the result is 3.
  int32_t s = lp.idslack;
  for (int32_t g = 0; g < lp.numpwl; ++g) s = std::min(s, lp.pwlfirst[g]);
  return s;
}

// The work of the pivot row over a view with groups: the ordinary columns
// alone in the column list (no runs), the row-wise copy less the piece
// entries for their ranges, and the groups as units over their first
// piece's entries with a row-wise copy of their own.
template <class R>
void pivot_row_setup_groups(const lopro &lp, lopro_pivot_work<R> &w)
{
  const int32_t m = lp.m, p = lp.numpwl;
  const int32_t s = group_slack_prefix(lp);
  w.grp_slack = s;
  w.units.clear();
  // Columns are added in ascending order, so the first s units are exactly the slack prefix 0 to s
  // − 1.
  for (int32_t j = 0; j < lp.n; ++j)
    if (j < s || lp.colpwl[j] < 0) w.units.push_back(j);
  w.runlen.clear();
  w.runkind.clear();
  w.grpptr.resize(p);
  w.grpnz.resize(p);
  w.grpunits.resize(p);
  w.grp_entries = 0;
  for (int32_t g = 0; g < p; ++g) {
    const int32_t f = lp.pwlfirst[g];
    w.grpunits[g] = g;
    // The offsets point into the view's own cidx and cval, so a group needs no copy of its column
    // entries, only of its row-wise ones.
    w.grpptr[g] = lp.cbeg[f];
    w.grpnz[g] = static_cast<int32_t>(lp.cbeg[f + 1] - lp.cbeg[f]);
    w.grp_entries += w.grpnz[g];
  }
  w.grpon.assign(p, 1);
  w.grpmark.assign(p, 0);
  w.grplist.assign(p, 0);
  w.grpmap.assign(p, 0);
  w.grpout.assign(p, R(0.0));
  w.grpacc.assign(p, R(0.0));
  w.hint_pwl = -1;
  w.gcnt1.assign(m, 0);
  w.gstart1.assign(m, 0);
  w.gcnt2.assign(m, 0);
  w.gstart2.assign(m, 0);
  w.trmbeg.assign(1, 0);
  w.grpbeg.assign(1, 0);
  w.trmidx.clear();
  w.trmval.clear();
  w.grpidx.clear();
  w.grpval.clear();
  // pivot_row_setup sets ranges_on_rows before it calls this. Without the row-wise copy there is
  // nothing to split, and empty ranges are left.
  if (!w.ranges_on_rows) {
    for (int32_t i = 0; i < m; ++i) w.cnt1[i] = 0, w.start1[i] = 0;
    return;
  }
  for (int32_t i = 0; i < m; ++i) {
    for (int64_t k = lp.rbeg[i]; k < lp.rbeg[i + 1]; ++k) {
      const int32_t j = lp.ridx[k], g = lp.colpwl[j];
      // Each row is split in two. With s = 1 and one group of columns 6, 7 and 8, a row holding
      // columns 0, 4, 6, 7 and 8 gives 0 and 4 to the ordinary copy and one entry, group 0, to the
      // group copy. Pieces 7 and 8 are left out because the first piece already carries the shared
      // value.
      if (g < 0 || j < s) {
        w.trmidx.push_back(j);
        w.trmval.push_back(lp.rval[k]);
      } else if (j == lp.pwlfirst[g]) {
        w.grpidx.push_back(g);
        w.grpval.push_back(lp.rval[k]);
      }
    }
    w.trmbeg.push_back(static_cast<int64_t>(w.trmidx.size()));
    w.grpbeg.push_back(static_cast<int64_t>(w.grpidx.size()));
    // A row below s starts with the entry of its own slack column, which the range must not cover.
    // If row 0 has two ordinary entries, its range starts at 1 and has length 1.
    const int32_t slack = i < s ? 1 : 0;
    w.start1[i] = w.trmbeg[i] + slack;
    w.cnt1[i] = static_cast<int32_t>(w.trmbeg[i + 1] - w.trmbeg[i]) - slack;
    w.gstart1[i] = w.grpbeg[i];
    w.gcnt1[i] = static_cast<int32_t>(w.grpbeg[i + 1] - w.grpbeg[i]);
  }
}

// The column list, marks, runs and row ranges of the pivot-row product
// for the view (its summary codes after the slack prefix become the runs).
template <class R>
void pivot_row_setup(const lopro &lp, lopro_pivot_work<R> &w)
{
  const int32_t m = lp.m;
  w.split.reset();
  w.units.resize(lp.n);
  w.colnz.resize(lp.n);
  for (int32_t j = 0; j < lp.n; ++j) {
    w.units[j] = j;
    w.colnz[j] = static_cast<int32_t>(lp.cbeg[j + 1] - lp.cbeg[j]);
  }
  w.colmark.assign(lp.n, 1);
  w.rowacc.assign(lp.n, R(0.0));
  w.runlen.clear();
  w.runkind.clear();
  int32_t j = lp.idslack;
  for (size_t c = lp.idslack > 0 ? 1 : 0; c < lp.snippet.size(); ++c) {
    // A code holds the run length in its upper bits and a flag in the lowest: 7 is a flagged run
    // of 3 columns, 6 an unflagged one. A flagged run whose first column has one or two entries
    // gets that number as its kind, anything else gets 3. The length test avoids reading colnz
    // past its end when an empty run follows the last column.
    const int32_t len = lp.snippet[c] / 2;
    const int32_t nz = len > 0 ? w.colnz[j] : 0;
    w.runlen.push_back(len);
    w.runkind.push_back((lp.snippet[c] & 1) != 0 && (nz == 1 || nz == 2) ? static_cast<uint8_t>(nz)
                                                                         : uint8_t{3});
    j += len;
  }
  w.cnt1.resize(m);
  w.start1.resize(m);
  w.cnt2.assign(m, 0);
  w.start2.assign(m, 0);
  const bool rows = lp.rowwise_built == 2;
  w.ranges_on_rows = rows;
  if (lp.numpwl > 0) {
    // This must come last: it reads ranges_on_rows and replaces the units and runs filled above
    // with those of the ordinary columns.
    pivot_row_setup_groups(lp, w);
    return;
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t slack = i < lp.idslack ? 1 : 0;
    w.start1[i] = rows ? lp.rbeg[i] + slack : 0;
    w.cnt1[i] = rows ? static_cast<int32_t>(lp.rbeg[i + 1] - lp.rbeg[i]) - slack : 0;
  }
}

// The pivot-row products over a view with groups: the ordinary columns
// (the listed ones of sel when given) by the TRM product into prodlist /
// prodval (count in work.prod_count), the groups without a basic piece
// once each by the PWL product, their values handed to every piece (the
// listed ones of sel) in out / outlist.
template <class R>
void pivot_row_groups(const lopro &lp, sysenvt *sys, const uint8_t *colsta, const int32_t *where,
                      int32_t nsel, const int32_t *rowsel, const R *rho,
                      const lopro_pivot_cols *sel, sparsemat_part &part, int64_t &hint,
                      lopro_pivot_work<R> &w, int32_t *prodlist, R *prodval, int32_t *prodmap,
                      std::vector<int32_t> &outlist, R *out, int64_t &ticks)
{
  const int32_t p = lp.numpwl, s = w.grp_slack;
  // Every group is formed (beside a basic piece its other pieces take the
  // product too); over a selection only the groups with a listed piece.
  w.selgrp.clear();
  if (sel) {
    for (int32_t g = 0; g < p; ++g) {
      const int32_t f = lp.pwlfirst[g], e = f + lp.pwlsize[g];
      uint8_t listed = 0;
      for (int32_t k = f; k < e; ++k) listed |= sel->marks[k];
      w.grpon[g] = listed;
      if (listed) w.selgrp.push_back(g);
    }
    ticks += 8 * static_cast<int64_t>(lp.numpwlcol);
  }
  // The groups are presented to the product as a small matrix with p columns. ptr and nz describe
  // the first pieces inside the same cidx and cval, while the row-wise arrays are the group copy.
  // split and disjoint are cleared because they were set up for the full column set.
  sparsemat_part gp = part;
  gp.split = nullptr;
  gp.n = p;
  gp.numvar = lp.ntot;
  gp.numpwlvar = lp.numpwlcol;
  gp.numanz_part = w.grp_entries;
  gp.ptr = w.grpptr.data();
  gp.nz = w.grpnz.data();
  gp.ridx = w.grpidx.data();
  gp.rval = w.grpval.data();
  gp.disjoint = nullptr;
  const int32_t *glist = sel ? w.selgrp.data() : w.grpunits.data();
  const int32_t gl = sel ? static_cast<int32_t>(w.selgrp.size()) : p;
  int32_t gcnt = 0;
  sparsemat_vecmatmul_pwla(gp, w.hint_pwl, w.grpmark.data(), nsel, rowsel, w.rhoval.data(), rho,
                           &gcnt, w.grplist.data(), w.grpout.data(), gl, gl, glist, w.grpon.data(),
                           0, w.runlen.data(), w.runkind.data(), w.gcnt1.data(), w.gstart1.data(),
                           w.gcnt2.data(), w.gstart2.data(), w.grpmap.data(), w.grpacc.data(),
                           ticks);
  // The row-wise form keeps the marked groups only: every group is marked
  // again for the products over every column.
  if (sel) std::fill(w.grpon.begin(), w.grpon.end(), uint8_t{1});
  // The pieces into room for all of them, the list cut back after (a dense
  // row passes most of them).
  size_t len = outlist.size(), total = len;
  for (int32_t k = 0; k < gcnt; ++k) total += static_cast<size_t>(lp.pwlsize[w.grplist[k]]);
  outlist.resize(total);
  int32_t *ol = outlist.data();
  const int32_t *pwlfirst = lp.pwlfirst.data(), *pwlsize = lp.pwlsize.data();
  for (int32_t k = 0; k < gcnt; ++k) {
    const int32_t g = w.grplist[k], f = pwlfirst[g], e = f + pwlsize[g];
    // The sign is turned here as it is for the ordinary columns in pivot_row, so out holds ρᵀa_j
    // for all of them. Basic pieces and, under a selection, unlisted ones are passed over.
    const R v = -w.grpout[k];
    for (int32_t j = f; j < e; ++j) {
      if (where[j] >= 0 || (sel && sel->marks[j] == 0)) continue;
      ol[len++] = j;
      out[j] = v;
    }
  }
  outlist.resize(len);
  // The ordinary columns, which hold every entry of their row-wise copy.
  part.ridx = w.trmidx.data();
  part.rval = w.trmval.data();
  part.units = w.units.data();
  part.nunits = static_cast<int32_t>(w.units.size());
  int32_t cnt = 0;
  if (!sel) {
    const int32_t nu = static_cast<int32_t>(w.units.size());
    sparsemat_vecmatmul_trma(part, hint, colsta, nsel, rowsel, w.rhoval.data(), rho, &cnt, prodlist,
                             prodval, nu, s, nu, w.units.data(), w.colmark.data(), 0,
                             w.runlen.data(), w.runkind.data(), w.cnt1.data(), w.start1.data(),
                             w.cnt2.data(), w.start2.data(), prodmap, w.rowacc.data(), ticks);
  } else {
    w.sellist.clear();
    for (int32_t k = 0; k < sel->count; ++k) {
      const int32_t j = sel->list[k];
      if (k < s || j >= lp.n || lp.colpwl[j] < 0) w.sellist.push_back(j);
    }
    // Row-wise the marks select the listed columns; column-wise they are
    // the tail after the prefix.
    const bool rw = lp.rowwise_built == 2 && nsel <= hint;
    const int32_t nl = rw ? s : static_cast<int32_t>(w.sellist.size());
    sparsemat_vecmatmul_trma(part, hint, colsta, nsel, rowsel, w.rhoval.data(), rho, &cnt, prodlist,
                             prodval, nl, s, s, w.sellist.data(), sel->marks, 0, w.runlen.data(),
                             w.runkind.data(), w.cnt1.data(), w.start1.data(), w.cnt2.data(),
                             w.start2.data(), prodmap, w.rowacc.data(), ticks);
  }
  // The ordinary entries still sit in prodlist and prodval; pivot_row reads this count to move
  // them into out after the pieces.
  w.prod_count = cnt;
}

}  // namespace

// Estimates up to how many nonzeros of ρ the row-wise product is cheaper than the column-wise one;
// the callers go row-wise while the number of selected rows is at most this value. 0 thus leaves
// row-wise for an empty ρ only, and the largest int32 value allows it for any length.
int64_t lopro_pivot_row_hint(sysenvt *sys, const lopro &lp, int32_t ncols, int32_t npiece,
                             int32_t nbasic)
{
  // The logicals are the identity columns n .. n + m − 1 of the view.
  const int32_t m = lp.m, numvar = lp.ntot, npwl = lp.numpwlcol;
  const int32_t slack = m + lp.idslack;
  int64_t pwlnz = 0;
  // The entries shared by a group are counted once per piece, so 4 entries in a group of 3 pieces
  // give 12.
  for (int32_t g = 0; g < lp.numpwl; ++g) pwlnz += lopro_colnnz(lp, lp.pwlfirst[g]) * lp.pwlsize[g];
  const int64_t nnz = lp.numanz_col;
  const int32_t others = numvar - slack - npwl;
  if (nnz - pwlnz > slack) sysenv_assert(sys, "lopromath", __LINE__, m > 0 && others > 0);
  if (pwlnz > 0) sysenv_assert(sys, "lopromath", __LINE__, m > 0 && lp.numpwl > 0);
  if (m <= 0) return 0;
  const double d = static_cast<double>(ncols) + npiece - npwl;
  const double g = d - nbasic;
  if (!(g > 0.0)) return 0;
  // The factor grows with the share of ordinary columns that are listed and is capped at 1: 30 of
  // 300 give 0.4, and from a quarter upwards it is 1. A value of 0 or less returns early, which
  // also keeps it out of the divisor below.
  const double e = others > 0 ? std::min(1.0, 4.0 * (ncols - slack - npwl) / others) : 1.0;
  if (!(e > 0.0)) return std::numeric_limits<int32_t>::max();
  const double rest = static_cast<double>(nnz - slack);
  const double avgcol = numvar > slack ? rest / (numvar - slack) : 1.0;
  const double avgrow = rest / m;
  // With 400 columns, 100 of them logicals and 100 basic, 1300 entries and no groups: avgcol =
  // 1200/300 = 4, avgrow = 1200/100 = 12, g = 300, d = 400 and e = 1. That gives 300·(1 +
  // 22·0.75)/62 ≈ 84.7, so the result is 84.
  const double h = g * (1.0 + (5.0 * avgcol + 2.0) * g / d) / (e * (2.0 + 5.0 * avgrow));
  // The negated test sends a NaN to 0 as well, and the cap is checked before the cast, because
  // converting a double outside the integer range is undefined.
  if (!(h > 0.0)) return 0;
  return h < static_cast<double>(std::numeric_limits<int32_t>::max())
             ? static_cast<int64_t>(h)
             : std::numeric_limits<int32_t>::max();
}

// Computes the pivot row ρᵀa_j for the nonbasic columns, or for those of sel and the logicals,
// into the dense out with its columns in outlist. Small entries of ρ are filtered first, then the
// group or the ordinary product runs, and its results are gathered together with the logicals. The
// return value is the ticks of the products alone, while ticks receives the rest too.
template <class R>
int64_t lopro::pivot_row(sysenvt *sys, int64_t &hint, bool /*debuglog*/, bool useset,
                         const uint8_t *colsta, const int32_t *where, int64_t basis_nnz,
                         int32_t nlist, const int32_t *list, R *rho, const lopro_pivot_cols *sel,
                         lopro_pivot_work<R> &work, int32_t *prodlist, R *prodval, int32_t *prodmap,
                         std::vector<int32_t> &outlist, R *out, int64_t &ticks) const
{
  // The setup is kept in work between calls. It is redone when the row-wise copy has been built
  // since, because the stored ranges would then still be the empty ones.
  if (work.units.empty() || (rowwise_built == 2 && !work.ranges_on_rows))
    pivot_row_setup(*this, work);
  // The switch point of the products, while unset: over the listed
  // columns (every column, or the logicals and sel's) with the m basic.
  if (hint < 0 || (numpwl > 0 && work.hint_pwl < 0)) {
    int32_t ncols = ntot, npiece = numpwlcol;
    if (sel) {
      ncols = m + sel->count;
      npiece = 0;
      for (int32_t k = 0; k < sel->count; ++k) npiece += colpwl[sel->list[k]] >= 0;
    }
    const int64_t h = lopro_pivot_row_hint(sys, *this, ncols, npiece, m);
    if (hint < 0) hint = h;
    if (numpwl > 0 && work.hint_pwl < 0) work.hint_pwl = h;
  }
  // Only the entries listed by the previous call are reset, so outlist and out must be passed back
  // unchanged and together; otherwise old values would remain in out.
  for (int32_t j : outlist) out[j] = 0.0;
  outlist.clear();
  const double drop = sizeof(R) == sizeof(double) ? 1e-14 : 1e-30;
  std::vector<int32_t> &rowsel = work.rowsel;
  rowsel.clear();
  work.rhoval.clear();
  // rowsel and rhoval stay parallel: position k holds a row and its value. rho itself is not
  // altered and still contains the dropped entries.
  for (int32_t k = 0; k < nlist; ++k)
    if (std::fabs(tov(rho[list[k]])) > drop) {
      rowsel.push_back(list[k]);
      work.rhoval.push_back(rho[list[k]]);
    }
  const int32_t nsel = static_cast<int32_t>(rowsel.size());
  sparsemat_part part;
  part.sys = sys;
  part.m = m;
  part.n = n;
  part.numvar = ntot;
  part.numanz = numanz_col;
  part.numanz_part = numanz_col;
  part.basis_nnz = basis_nnz;
  part.ptr = cbeg.data();
  part.nz = work.colnz.data();
  part.subi = cidx.data();
  part.val = cval.data();
  part.ridx = ridx.data();
  part.rval = rval.data();
  part.disjoint = useset && rowset_built == 2 ? rowset_bits.data() : nullptr;
  part.rows_state = rowwise_built;
  part.split = &work.split;
  int32_t cnt = 0;
  const int64_t t0 = ticks;
  if (numpwl > 0) {
    pivot_row_groups(*this, sys, colsta, where, nsel, rowsel.data(), rho, sel, part, hint, work,
                     prodlist, prodval, prodmap, outlist, out, ticks);
    cnt = 0;
  } else if (!sel) {
    sparsemat_vecmatmul_trma(part, hint, colsta, nsel, rowsel.data(), work.rhoval.data(), rho, &cnt,
                             prodlist, prodval, n, idslack, n, work.units.data(),
                             work.colmark.data(), static_cast<int32_t>(work.runlen.size()),
                             work.runlen.data(), work.runkind.data(), work.cnt1.data(),
                             work.start1.data(), work.cnt2.data(), work.start2.data(), prodmap,
                             work.rowacc.data(), ticks);
  } else {
    // The listed columns only: the prefix, then the others one by one
    // column-wise; row-wise the product reads whole rows and keeps the
    // marked columns (no tail then).
    const bool rw = rowwise_built == 2 && nsel <= hint;
    sparsemat_vecmatmul_trma(part, hint, colsta, nsel, rowsel.data(), work.rhoval.data(), rho, &cnt,
                             prodlist, prodval, rw ? idslack : sel->count, idslack, idslack,
                             sel->list, sel->marks, 0, work.runlen.data(), work.runkind.data(),
                             work.cnt1.data(), work.start1.data(), work.cnt2.data(),
                             work.start2.data(), prodmap, work.rowacc.data(), ticks);
  }
  const int64_t product = ticks - t0;
  // The products give −ρᵀa_j; the logicals +e_i give −ρ_i.
  if (numpwl > 0) cnt = work.prod_count;
  // Through plain pointers into room for every entry, the list cut back
  // after: a dense row passes most of them.
  size_t len = outlist.size();
  outlist.resize(len + static_cast<size_t>(cnt) + static_cast<size_t>(nsel));
  int32_t *ol = outlist.data();
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t j = prodlist[k];
    // where is nonnegative for a column in the basis, which has no place in the row even if the
    // product returned it.
    if (where[j] >= 0) continue;
    ol[len++] = j;
    out[j] = -prodval[k];
  }
  // The logicals are added whether or not sel is given. Column n + i is +e_i, so its entry is ρ_i
  // itself, matching the sign of the values above. These entries face a second threshold,
  // SPARSEMAT_DROP.
  for (int32_t k = 0; k < nsel; ++k) {
    const int32_t j = n + rowsel[k];
    if (where[j] >= 0 || std::fabs(tov(work.rhoval[k])) < SPARSEMAT_DROP) continue;
    ol[len++] = j;
    out[j] = work.rhoval[k];
  }
  outlist.resize(len);
  ticks += 12 * static_cast<int64_t>(nsel);
  // Captured before the charge for the logicals, so callers can compare the cost of the product
  // alone.
  return product;
}

namespace {

// Entries of row k over all columns: the caller's columns of the row-wise
// copy and the row's logical.
int64_t row_length(const lopro &lp, int32_t k) { return lp.rbeg[k + 1] - lp.rbeg[k] + 1; }

}  // namespace

// Row weights for a basis whose columns each have a single entry, either a logical or a column
// read through its first stored entry. Row r of the inverse then has the one value 1/a, so its
// weight is 1/a² (a = 2 gives 0.25) and no solve is needed. nnz, w and counts are each optional;
// counts takes the stored length of the row, limited to cap.
template <class R>
void sim_slack_rowweights(const lopro &lp, const int32_t *head, int64_t *nnz, R *w, int32_t *counts,
                          int32_t cap, int64_t &ticks)
{
  const int32_t m = lp.m;
  for (int32_t r = 0; r < m; ++r) {
    const int32_t q = head[r];
    const int32_t k = q >= lp.n ? q - lp.n : lp.cidx[lp.cbeg[q]];
    const double a = q >= lp.n ? 1.0 : lp.cval[lp.cbeg[q]];
    if (nnz) nnz[r] = 1;
    if (w) w[r] = R(1.0) / (R(a) * R(a));
    if (counts) counts[r] = static_cast<int32_t>(std::min<int64_t>(cap, row_length(lp, k) - 1));
  }
  int64_t t = (nnz ? 8 : 4) * static_cast<int64_t>(m);
  if (w || counts) t += (w ? 136 : 64) * static_cast<int64_t>(m);
  if (counts) t += (68 + 64) * static_cast<int64_t>(m);
  ticks += t;
}

// For each listed basis position solves Bᵀρ = e_r and stores the squared norm of ρ as the weight,
// its number of nonzeros and a bounded count of row entries. Outputs are indexed by position r,
// not by k, and each may be null. If a solve fails the function returns at once, and the positions
// already done keep their new values.
template <class R>
int32_t sim_exact_rowweights(const lopro &lp, simfactor<R> &fac, const int32_t *head, int32_t count,
                             const int32_t *rows, int64_t *nnz, R *w, int32_t mode, int32_t *counts,
                             int32_t cap, int64_t &ticks)
{
  const int32_t m = lp.m;
  std::vector<R> rho(m, R(0.0));
  for (int32_t k = 0; k < count; ++k) {
    int32_t r = rows[k];
    rho[r] = 1.0;
    const int64_t work0 = fac.work;
    try {
      fac.btran(rho.data(), &r, 1);
    } catch (const simfactor_error &e) {
      for (R &v : rho) v = 0.0;
      return sim_factor_trmcode(e.code, fac.sys, "simstate", __LINE__);
    }
    ticks += fac.work - work0;
    const int32_t cnt = fac.nresult();
    const int32_t *list = fac.result();
    if (nnz) nnz[r] = cnt;
    R sum = 0.0, v = 0.0;
    int64_t len = 0;
    for (int32_t p = 0; p < cnt; ++p) {
      v = rho[list[p]];
      sum += v * v;
      len += row_length(lp, list[p]) - 1;
    }
    if (w) w[r] = sum;
    if (counts) {
      // If ρ has 3 nonzeros in rows with 5, 4 and 6 stored entries, the count is 15 − 3 + 1 = 13
      // before the cap. The sum is kept in 64 bits and capped first, so the cast cannot overflow.
      // Outside mode 2 a stored count can only go down, so counts must hold valid numbers on
      // entry.
      int64_t c = std::min<int64_t>(cap, len - cnt + 1);
      if (mode != 2) c = std::min<int64_t>(c, counts[r]);
      counts[r] = static_cast<int32_t>(c);
    }
    // Clearing just the touched entries gives the next solve a zero vector at a cost that follows
    // the length of ρ, not m.
    for (int32_t p = 0; p < cnt; ++p) rho[list[p]] = 0.0;
    ticks += (17 + (counts ? 65 : 0)) * static_cast<int64_t>(cnt);
  }
  ticks += (8 + (counts ? 4 : 0) + (w ? 8 : 0) + (nnz ? 4 : 0)) * static_cast<int64_t>(count);
  return SIM_TRM_OK;
}

// Runs sim_exact_rowweights over the positions 0 to m − 1, with the same rules for null outputs,
// mode and failure.
template <class R>
int32_t sim_exact_allrowweights(const lopro &lp, simfactor<R> &fac, const int32_t *head,
                                int64_t *nnz, R *w, int32_t mode, int32_t *counts, int32_t cap,
                                int64_t &ticks)
{
  std::vector<int32_t> rows(static_cast<size_t>(lp.m));
  for (int32_t r = 0; r < lp.m; ++r) rows[r] = r;
  return sim_exact_rowweights(lp, fac, head, lp.m, rows.data(), nnz, w, mode, counts, cap, ticks);
}

// The template bodies live in this source file, so other files can link only against the types
// instantiated here. A new or changed template signature that is used elsewhere must be repeated
// in this list, or the link fails.
#define LOPRO_MATH_INSTANCE(R)                                                                     \
  template void lopro::row_activity<R>(const R *, R *) const;                                      \
  template R lopro::check_primal<R>(const R *) const;                                              \
  template void lopro::restatus_by_s<R>(double, uint8_t *, int32_t, const int32_t *, const R *,    \
                                        int32_t *, int32_t *, int32_t *, int32_t *, R *,           \
                                        int64_t &) const;                                          \
  template void lopro::vecmatmul_trm<R>(sysenvt *, int64_t &, bool, bool, const uint8_t *,         \
                                        int32_t, const int32_t *, const R *, int32_t *, int32_t *, \
                                        R *, int32_t *, int64_t &, sparsemat_splitrows *) const;   \
  template void lopro::vecmatmul_pwl<R>(const uint8_t *, const R *, int32_t *, int32_t *, R *,     \
                                        int64_t &) const;                                          \
  template void lopro::basic_costs<R>(sysenvt *, const int32_t *, int32_t, const R *, R *,         \
                                      int64_t &) const;                                            \
  template void lopro::combine_columns<R>(int32_t, const int32_t *, const R *, int32_t *,          \
                                          int32_t *, R *, int64_t &) const;                        \
  template int32_t lopro::fresh_primal<R>(simfactor<R> &, const int32_t *, const uint8_t *, R *,   \
                                          R *, double, bool, int64_t *, bool *, int64_t &) const;  \
  template int32_t lopro::fresh_dual<R>(simfactor<R> &, const int32_t *, const uint8_t *, R *,     \
                                        int32_t, R *, bool, double, double, int64_t *, bool *,     \
                                        int64_t &) const;                                          \
  template int32_t lopro::delta_x<R>(sysenvt *, simfactor<R> &, const uint8_t *, int32_t, int32_t, \
                                     int32_t *, int32_t *, R *, int64_t &) const;                  \
  template int32_t lopro::dual_pivot_row<R>(                                                       \
      sysenvt *, simfactor<R> &, const uint8_t *, const int32_t *, int32_t, bool, int64_t &,       \
      int32_t *, int32_t *, int32_t *, R *, int32_t *, int32_t *, R *, int64_t &) const;           \
  template int64_t lopro::pivot_row<R>(                                                            \
      sysenvt *, int64_t &, bool, bool, const uint8_t *, const int32_t *, int64_t, int32_t,        \
      const int32_t *, R *, const lopro_pivot_cols *, lopro_pivot_work<R> &, int32_t *, R *,       \
      int32_t *, std::vector<int32_t> &, R *, int64_t &) const;                                    \
  template void sim_slack_rowweights<R>(const lopro &, const int32_t *, int64_t *, R *, int32_t *, \
                                        int32_t, int64_t &);                                       \
  template int32_t sim_exact_rowweights<R>(const lopro &, simfactor<R> &, const int32_t *,         \
                                           int32_t, const int32_t *, int64_t *, R *, int32_t,      \
                                           int32_t *, int32_t, int64_t &);                         \
  template int32_t sim_exact_allrowweights<R>(const lopro &, simfactor<R> &, const int32_t *,      \
                                              int64_t *, R *, int32_t, int32_t *, int32_t,         \
                                              int64_t &);
LOPRO_MATH_INSTANCE(R64)
LOPRO_MATH_INSTANCE(R128)
