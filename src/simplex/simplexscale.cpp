// Scale factors of the classic simplex problem: balancing passes over rows
// and columns, a finishing step, an evaluation that falls back to one-shot
// scaling when the balanced factors do not improve the data, and a widening
// of tiny ranges. Factors are rounded up to powers of two in [2^-16, 2^17].
// A settings record with optimizer 4 or more or a short workspace is a
// failed assertion; nothing else fails and nothing is allocated.
#include "simplex/simplexscale.h"

#include <cmath>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// Largest and smallest non-zero magnitude of a set of values.
struct extent {
  // A min of 0 means that no non-zero value was added; callers test for it before they divide.
  double max = 0.0, min = 0.0;
  void add(double v)
  {
    v = std::fabs(v);
    if (v == 0.0) return;
    if (v > max) max = v;
    if (min == 0.0 || v < min) min = v;
  }
};

// Works in place on the caller's r and s, with sigma held by value until the caller reads it back.
// The two flags record whether a balancing or finishing rule changed a factor, and they decide
// whether rounding and the acceptance test run.
struct scaler {
  sysenvt *sys;
  const simplexparamt *par;
  const simplexscaleprobt *p;
  double sigma;
  double *r, *s;
  double *rowmax, *rowmin, *colmax, *colmin;  // workspace extremes
  bool rows_changed = false, cols_changed = false;

  extent column(int32_t j) const
  {
    extent e;
    const spmatt *a = p->a;
    for (int64_t k = a->begin[j]; k < a->end[j]; ++k) e.add(a->value[k] * r[a->index[k]] * s[j]);
    return e;
  }
  // Reads the transposed matrix, so at must hold the same values as a; otherwise row and column
  // rules would balance different data.
  extent row(int32_t i) const
  {
    extent e;
    const spmatt *at = p->at;
    for (int64_t k = at->begin[i]; k < at->end[i]; ++k)
      e.add(at->value[k] * r[i] * s[at->index[k]]);
    return e;
  }
  // All extremes under the current factors into the workspace.
  void extremes()
  {
    // One walk over the columns fills both row and column extremes. They are a snapshot: later
    // changes to r or s do not reach the workspace until this runs again.
    for (int32_t i = 0; i < p->m; ++i) rowmax[i] = rowmin[i] = 0.0;
    for (int32_t j = 0; j < p->n; ++j) {
      const extent e = column(j);
      colmax[j] = e.max;
      colmin[j] = e.min;
      const spmatt *a = p->a;
      for (int64_t k = a->begin[j]; k < a->end[j]; ++k) {
        const int32_t i = a->index[k];
        const double v = std::fabs(a->value[k] * r[i] * s[j]);
        if (v == 0.0) continue;
        if (v > rowmax[i]) rowmax[i] = v;
        if (rowmin[i] == 0.0 || v < rowmin[i]) rowmin[i] = v;
      }
    }
  }
  double weighted_cost(int32_t j) const { return std::fabs(p->c[j] * s[j] * sigma); }

  void column_rule(int32_t j)
  {
    const extent e = column(j);
    if (e.max == 0.0 || e.min == 0.0) return;
    if (e.max > 1.0) {
      // Brings the largest entry to 1 unless that would push the smallest under 1e-6. For a column
      // from 1e-4 to 1e4 the candidates are 1e-4 and 1e-2; the larger wins and the column ends at
      // 1e-6 to 100.
      s[j] *= std::fmax(1.0 / e.max, 1e-6 / e.min);
      cols_changed = true;
    } else if (e.max < 1.0 && weighted_cost(j) / e.max < 1000.0) {
      s[j] *= 1.0 / e.max;
      cols_changed = true;
    }
  }
  // Limits the factor U of a ranged row with a tiny range; true when limited.
  bool limit_range(int32_t i, double *u) const
  {
    if (p->bkc[i] != ZLM_BK_RA) return false;
    const double w = p->buc[i] - p->blc[i];
    // Both callers come here with u above 1, and the floor of 1.0 in the next step keeps a limited
    // factor from shrinking the row. With w = 0.001, r = 1 and u = 4, w / 0.01 = 0.1 is raised to
    // 1, so u becomes 1.
    if (w / (*u * r[i]) >= 0.01) return false;
    *u = std::fmin(*u, std::fmax(w / (0.01 * r[i]), 1.0));
    return true;
  }
  // Row rule; ranged is set in the passes, where a limited row ends them.
  void row_rule(int32_t i, bool ranged, bool *last)
  {
    const extent e = row(i);
    if (e.max == 0.0 || e.min == 0.0 || e.max == 1.0) return;
    double u;
    if (e.max > 1.0) {
      u = std::fmax(1.0 / e.max, 1e-6 / e.min);
    } else {
      u = 1.0 / e.max;
      if (ranged && limit_range(i, &u)) *last = true;
    }
    // Shrinking is dropped for the whole row if it would make one entry negligible in its column:
    // with colmax 50, value 10 and u = 0.01, 10 * 0.01 * 100 = 10 is below 50. It reads colmax, so
    // extremes() must have run before.
    if (u < 1.0) {
      const spmatt *at = p->at;
      for (int64_t k = at->begin[i]; k < at->end[i]; ++k)
        if (colmax[at->index[k]] > std::fabs(at->value[k]) * u * 100.0) return;
    }
    r[i] *= u;
    rows_changed = true;
  }
  void finish()
  {
    // The row loop needs fresh extremes. The column loop afterwards calls column(j), which already
    // sees the new row factors.
    extremes();
    for (int32_t i = 0; i < p->m; ++i) {
      const double big = rowmax[i], small = rowmin[i];
      if (big == 0.0 || small == 0.0) continue;
      // When every entry is above 1 the smallest is brought to 1, so 4 to 400 becomes 1 to 100. A
      // row that straddles 1 is left alone.
      if (big > 1.0 && small > 1.0) {
        r[i] *= 1.0 / small;
        rows_changed = true;
      } else if (big < 1.0) {
        double u = 1.0 / big;
        limit_range(i, &u);
        // A range limit can cut u back to 1; skipping that case keeps rows_changed from reporting
        // a change that did not happen.
        if (u != 1.0) {
          r[i] *= u;
          rows_changed = true;
        }
      }
    }
    for (int32_t j = 0; j < p->n; ++j) {
      const extent e = column(j);
      if (e.max == 0.0 || e.min == 0.0) continue;
      if (e.max > 1.0 && e.min > 1.0) {
        const double u = 1.0 / e.min;
        // The column is not shrunk if its cost would fall to 1e-4 or less, where it would hardly
        // count beside the others.
        if (weighted_cost(j) * u > 1e-4) {
          s[j] *= u;
          cols_changed = true;
        }
      } else if (e.max < 1.0) {
        const double u = 1.0 / e.max;
        if (weighted_cost(j) * u < 1000.0) {
          s[j] *= u;
          cols_changed = true;
        }
      }
    }
  }
  void round_all()
  {
    // With rounding switched off the factors also miss the clamp in round_factor.
    if (par->scaling_noround) return;
    for (int32_t i = 0; i < p->m; ++i) r[i] = round_factor(r[i]);
    for (int32_t j = 0; j < p->n; ++j) s[j] = round_factor(s[j]);
    sigma = round_factor(sigma);
  }
  static double round_factor(double v)
  {
    // A factor of 1 must be caught first, because frexp writes v as f * 2^e with f in [0.5, 1) and
    // so the result lies strictly above v: 3 gives 4, 0.3 gives 0.5, but 2 gives 4.
    if (v == 1.0) return 1.0;
    v = std::fmax(std::fmin(v, 1e5), 1e-5);
    int e = 0;
    std::frexp(v, &e);
    return mathenv_pow2(e);
  }
  void reset()
  {
    // Only r and s go back to 1; sigma and the change flags keep their values.
    for (int32_t i = 0; i < p->m; ++i) r[i] = 1.0;
    for (int32_t j = 0; j < p->n; ++j) s[j] = 1.0;
  }
  bool accepted() const;
  bool one_shot();
  bool widen_ranges();
};

// Ratio test of one quantity: passes unless both minima are non-zero and the
// scaled spread, weighted, exceeds the raw one.
bool spread_ok(const extent &raw, const extent &scaled, double weight)
{
  if (raw.min == 0.0 || scaled.min == 0.0) return true;
  // A weight below 1 loosens the test: 0.5 lets the spread double and 1e-4 lets it grow ten
  // thousandfold. A raw spread of 100 against a scaled one of 150 passes at 0.5, since 75 <= 100.
  return scaled.max / scaled.min * weight <= raw.max / raw.min;
}

bool scaler::accepted() const
{
  extent cost_raw, cost_scaled, mat_raw, mat_scaled, lo_raw, lo_scaled, up_raw, up_scaled;
  int64_t small_raw = 0, small_scaled = 0;
  for (int32_t j = 0; j < p->n; ++j) {
    cost_raw.add(p->c[j]);
    cost_scaled.add(p->c[j] * s[j] * sigma);
    const spmatt *a = p->a;
    extent col_raw, col_scaled;
    for (int64_t k = a->begin[j]; k < a->end[j]; ++k) {
      const double v = a->value[k], w = v * r[a->index[k]] * s[j];
      col_raw.add(v);
      col_scaled.add(w);
      mat_raw.add(v);
      mat_scaled.add(w);
    }
    // A second walk is needed because the column maximum is known only after the first. It counts
    // entries below one hundredth of that maximum.
    for (int64_t k = a->begin[j]; k < a->end[j]; ++k) {
      const double v = std::fabs(a->value[k]), w = std::fabs(v * r[a->index[k]] * s[j]);
      if (v * 100.0 < col_raw.max) ++small_raw;
      if (w * 100.0 < col_scaled.max) ++small_scaled;
    }
  }
  for (int32_t i = 0; i < p->m; ++i) {
    cost_raw.add(p->cc[i]);
    // The cost of a row is divided by its factor, as transform does, so the test sees the data the
    // solver would get.
    cost_scaled.add(p->cc[i] * sigma / r[i]);
    if (simplex_haslower(p->bkc[i])) {
      lo_raw.add(p->blc[i]);
      lo_scaled.add(p->blc[i] * r[i]);
    }
    if (simplex_hasupper(p->bkc[i])) {
      up_raw.add(p->buc[i]);
      up_scaled.add(p->buc[i] * r[i]);
    }
  }
  int32_t passed = 0;
  passed += spread_ok(cost_raw, cost_scaled, 1e-4);
  passed += spread_ok(mat_raw, mat_scaled, 0.5);
  passed += spread_ok(lo_raw, lo_scaled, 1e-4);
  // The number of small entries may grow by about a ninth: from 90 to 100 passes, as 0.9 * 100 =
  // 90, but 101 fails.
  passed += small_raw == 0 || small_scaled == 0 ||
            0.9 * static_cast<double>(small_scaled) <= static_cast<double>(small_raw);
  passed += spread_ok(up_raw, up_scaled, 1e-4);
  // Five votes are cast and one may fail, so a single worsened quantity does not reject the
  // factors.
  return passed >= 4;
}

// Plain scaling by the row and column extremes; true when a factor was set.
bool scaler::one_shot()
{
  // The rejected factors are discarded, and the extremes are then those of the raw matrix. If no
  // factor is set below, r and s stay at 1, which fits a result of not scaled.
  reset();
  extremes();
  bool set = false;
  for (int32_t i = 0; i < p->m; ++i) {
    const double big = rowmax[i], small = rowmin[i];
    if (big == 0.0 || small == 0.0) continue;
    if (big > 1.0 && small > 1.0) {
      r[i] = 1.0 / small;
      set = true;
    } else if (big < 1.0) {
      r[i] = 1.0 / big;
      set = true;
    }
  }
  for (int32_t j = 0; j < p->n; ++j) {
    // The column is measured after the row factors are in place, so the column factors only
    // correct what the rows left.
    const extent e = column(j);
    if (e.max == 0.0 || e.min == 0.0) continue;
    if (e.max > 1.0 && e.min > 1.0) {
      s[j] = 1.0 / e.min;
      set = true;
    } else if (e.max < 1.0) {
      s[j] = 1.0 / e.max;
      set = true;
    }
  }
  return set;
}

// Divides by 1000 the factor of a ranged row or column whose range over the
// factor is tiny; true when one changed.
bool scaler::widen_ranges()
{
  bool changed = false;
  auto widen = [&changed](double lo, double up, double *f) {
    const double d = up / *f - lo / *f;
    // Ranges of 1e-10 or less are treated as equal bounds and left alone. For a column with bounds
    // 0 and 0.0005 and factor 1, the factor becomes 0.001 and the range over it 0.5.
    if (d > 1e-10 && d < 0.001) {
      *f /= 1000.0;
      changed = true;
    }
  };
  for (int32_t i = 0; i < p->m; ++i)
    if (p->bkc[i] == ZLM_BK_RA) widen(p->blc[i], p->buc[i], &r[i]);
  for (int32_t j = 0; j < p->n; ++j)
    if (p->bkx[j] == ZLM_BK_RA) widen(p->blx[j], p->bux[j], &s[j]);
  return changed;
}

}  // namespace

void simplex_computescaling(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                            const simplexscaleprobt *prob, int32_t *scaled, double *sigma,
                            double *r, double *s, int64_t worklen, double *work)
{
  (void)stat;
  const int32_t m = prob->m, n = prob->n;
  SYSENV_ASSERT(sys, par->optimizer < 4 && worklen >= 3 * static_cast<int64_t>(m) + 2 * n);
  *scaled = 0;
  // Returns before sigma, r and s are written, so the caller has to go by *scaled before reading
  // them.
  if (par->scaling == 1) return;
  scaler sc{sys, par, prob, 1.0, r, s, work, work + m, work + 2 * m, work + 2 * m + n};
  sc.reset();
  // A hot start gets one row sweep and one column sweep, without range limits, finishing step or
  // acceptance test. extremes() comes first because row_rule reads colmax.
  if (par->hotstart) {
    sc.extremes();
    bool unused = false;
    for (int32_t i = 0; i < m; ++i) sc.row_rule(i, false, &unused);
    for (int32_t j = 0; j < n; ++j) sc.column_rule(j);
    if (sc.rows_changed || sc.cols_changed) {
      *scaled = 1;
      sc.round_all();
    }
    *sigma = sc.sigma;
    return;
  }
  int32_t limit = 3;
  // Columns go first and the extremes are refreshed after them, so the rows see current column
  // maxima. A row limited by its range makes the current pass the last one.
  for (int32_t pass = 1; pass <= limit; ++pass) {
    for (int32_t j = 0; j < n; ++j) sc.column_rule(j);
    sc.extremes();
    bool last = false;
    for (int32_t i = 0; i < m; ++i) sc.row_rule(i, true, &last);
    if (last) limit = pass;
  }
  sc.finish();
  int32_t result = 0;
  if (sc.rows_changed || sc.cols_changed) {
    sc.round_all();
    if (sc.accepted()) {
      result = 1;
    } else if (sc.one_shot()) {
      // The one-shot factors are used without a second acceptance test. When none was set, result
      // stays 0 and the factors are 1.
      result = 1;
      sc.round_all();
    }
  }
  // This runs even if no rule changed a factor, so a tiny range alone can turn scaling on.
  if (sc.widen_ranges()) {
    result = 1;
    sc.round_all();
  }
  *scaled = result;
  *sigma = sc.sigma;
}

namespace {

// Maps a solution of m rows and n columns into the scaled problem
// (forward) or back.
void map_solution(int32_t m, int32_t n, const simplexscalesolt *sol, bool forward, double sigma,
                  const double *r, const double *s)
{
  for (int32_t j = 0; j < n; ++j) {
    // Primal values and duals scale in opposite ways, so their product changes by sigma alone.
    // With s = 4 and sigma = 2, x = 8 becomes 2 and slx = 3 becomes 24; the product goes from 24
    // to 48.
    const double d = s[j] * sigma;
    sol->xx[j] = forward ? sol->xx[j] / s[j] : s[j] * sol->xx[j];
    sol->slx[j] = forward ? sol->slx[j] * d : sol->slx[j] / d;
    sol->sux[j] = forward ? sol->sux[j] * d : sol->sux[j] / d;
  }
  for (int32_t i = 0; i < m; ++i) {
    // For rows the roles are reversed: activities are multiplied by r and the duals divided by it,
    // which again leaves a factor sigma in the product.
    const double d = forward ? sigma / r[i] : r[i] / sigma;
    sol->xc[i] = forward ? sol->xc[i] * r[i] : sol->xc[i] / r[i];
    sol->y[i] *= d;
    sol->slc[i] *= d;
    sol->suc[i] *= d;
  }
}

// Multiplies the problem (and with solution the solution) by the factors:
// forward maps into the scaled problem, otherwise back.
void transform(const simplexscaleprobt *p, const simplexscalesolt *sol, bool forward,
               double sigma, const double *r, const double *s)
{
  spmatt *a = p->a;
  for (int32_t j = 0; j < p->n; ++j) {
    for (int64_t k = a->begin[j]; k < a->end[j]; ++k) {
      const double f = s[j] * r[a->index[k]];
      a->value[k] = forward ? a->value[k] * f : a->value[k] / f;
    }
    const int32_t bk = p->bkx[j];
    if (forward) {
      // Bounds scale like the values they limit, and a bound the key does not have is left as
      // stored.
      if (simplex_haslower(bk)) p->blx[j] /= s[j];
      if (simplex_hasupper(bk)) p->bux[j] /= s[j];
      p->c[j] = s[j] * sigma * p->c[j];
    } else {
      p->c[j] = p->c[j] / (s[j] * sigma);
      if (simplex_haslower(bk)) p->blx[j] *= s[j];
      if (simplex_hasupper(bk)) p->bux[j] *= s[j];
    }
  }
  spmatt *at = p->at;
  for (int32_t i = 0; i < p->m; ++i) {
    const int32_t bk = p->bkc[i];
    if (forward) {
      p->cc[i] = p->cc[i] * sigma / r[i];
      if (simplex_haslower(bk)) p->blc[i] *= r[i];
      if (simplex_hasupper(bk)) p->buc[i] *= r[i];
    } else {
      p->cc[i] = p->cc[i] * r[i] / sigma;
      if (simplex_haslower(bk)) p->blc[i] /= r[i];
      if (simplex_hasupper(bk)) p->buc[i] /= r[i];
    }
    // The transposed copy is optional here, but when present it gets the same factors so that it
    // stays equal to a.
    if (at)
      for (int64_t k = at->begin[i]; k < at->end[i]; ++k) {
        const double f = s[at->index[k]] * r[i];
        at->value[k] = forward ? at->value[k] * f : at->value[k] / f;
      }
  }
  *p->objconst = forward ? *p->objconst * sigma : *p->objconst / sigma;
  if (sol) map_solution(p->m, p->n, sol, forward, sigma, r, s);
}

}  // namespace

void simplex_scalesolution(int32_t m, int32_t n, const simplexscalesolt *sol, double sigma,
                           const double *r, const double *s)
{
  map_solution(m, n, sol, true, sigma, r, s);
}

void simplex_scale(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                   const simplexscaleprobt *prob, const simplexscalesolt *sol, int32_t scaled,
                   int32_t hotstart, double sigma, const double *r, const double *s)
{
  if (!scaled) return;
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  // The solution is left out of this call and mapped separately, because only a hot start brings
  // values worth scaling.
  transform(prob, nullptr, true, sigma, r, s);
  if (hotstart) simplex_scalesolution(prob->m, prob->n, sol, sigma, r, s);
  simplex_timer_add(sys, par, stat, 0, SIMPLEX_TIMER_SCALING, &start);
}

void simplex_unscale(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                     const simplexscaleprobt *prob, const simplexscalesolt *sol, int32_t scaled,
                     double sigma, const double *r, const double *s)
{
  // Undoing the scaling needs the same scaled flag, sigma, r and s that simplex_scale got. With
  // powers of two the round trip is exact short of overflow and underflow; unrounded factors can
  // leave rounding errors in the data.
  if (!scaled) return;
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  if (par->deblev) sysenv_printf(sys, "Unscaling\n");
  transform(prob, sol, false, sigma, r, s);
  simplex_timer_add(sys, par, stat, 0, SIMPLEX_TIMER_SCALING, &start);
}
