// Row and column scaling of the LO layer and the basis-identification
// problem. Both scalings take, per row, 1/√(largest |a_ij|) over the
// columns with two or more entries, then per column 1/√(largest scaled
// |a_ij|); the interior-point variant starts a boxed column's pass at 1.
// That one pass brings each row's largest entry near 1 but leaves the spread
// within a row as it was: when a row's entries still span more than
// kRowSpreadLimit afterwards, the interior-point variant first balances the
// matrix with a few passes of power-of-two geometric-mean factors and runs
// the square-root pass on top of them.
// The basis-identification problem gives every row a slack column (an
// existing unit singleton column of zero cost, or an artificial column −1
// fixed at 0), scales the problem and scales every slack column to a unit
// coefficient.
#include <cmath>
#include <new>
#include <vector>

#include "cpub/sysenv.h"
#include "lo/lodata.h"
#include "lo/presolvedlo.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmatask.h"

namespace {

// A row whose scaled entries span more than this ratio makes the Newton
// solves of the interior point lose the primal equations: the primal
// residual stalls far above its tolerance.
constexpr double kRowSpreadLimit = 1e6;
// Geometric-mean passes run before the square-root pass once a row exceeds
// the limit.
constexpr int kGeometricPasses = 4;
// Bound on the exponent of a geometric factor, so that a factor and the
// entries it scales stay finite and normal.
constexpr int kGeometricExponentLimit = 512;

// Whether |a| takes part in the spread and the geometric means: nonzero and
// finite.
bool measurable(double a) { return a > 0.0 && std::isfinite(a); }

// The power of two nearest to 1/√(mx·mn), the inverse geometric mean of the
// extreme entries mx ≥ mn > 0, or 1.0 when there are none (mx = 0).
double geometricfactor(double mx, double mn)
{
  if (mx == 0.0) return 1.0;
  const double e = std::round(-0.5 * (std::log2(mx) + std::log2(mn)));
  const double limit = kGeometricExponentLimit;
  return std::exp2(std::fmin(std::fmax(e, -limit), limit));
}

// The square-root pass on the matrix prescaled by g (rows) and h (columns):
// r_i = g_i/√(largest |a_ij|·g_i·h_j) over the columns with two or more
// entries, then s_j = h_j/√(largest |a_ij|·r_i·h_j), the interior-point
// variant starting a boxed column's pass at 1.0. With unit g and h these are
// exactly the one-pass factors; an empty g or h stands for unit factors.
void squarerootpass(const loproblem &p, bool boxedstart, const std::vector<double> &g,
                    const std::vector<double> &h, std::vector<double> &r, std::vector<double> &s)
{
  const auto gof = [&g](int32_t i) { return g.empty() ? 1.0 : g[i]; };
  const auto hof = [&h](int32_t j) { return h.empty() ? 1.0 : h[j]; };
  std::vector<double> rmax(p.m, 0.0);
  for (int32_t j = 0; j < p.n; ++j) {
    if (p.colptr[j + 1] - p.colptr[j] < 2) continue;
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) {
      const int32_t i = p.sub[k];
      const double a = std::fabs(p.val[k]) * gof(i) * hof(j);
      rmax[i] = std::isnan(rmax[i]) ? a : std::fmax(rmax[i], a);
    }
  }
  for (int32_t i = 0; i < p.m; ++i)
    r[i] = (rmax[i] != 0.0 ? 1.0 / std::sqrt(rmax[i]) : 1.0) * gof(i);
  for (int32_t j = 0; j < p.n; ++j) {
    if (p.colptr[j + 1] == p.colptr[j]) continue;
    double t = boxedstart && std::isfinite(p.bl[j]) && std::isfinite(p.bu[j]) ? 1.0 : 0.0;
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) {
      const double a = std::fabs(p.val[k] * r[p.sub[k]]) * hof(j);
      t = std::isnan(t) ? a : std::fmax(t, a);
    }
    s[j] = (t != 0.0 ? 1.0 / std::sqrt(t) : 1.0) * hof(j);
  }
}

// The largest ratio of a row's largest to its smallest scaled entry
// |a_ij·r_i·s_j| (1.0 for a matrix without entries).
double largestrowspread(const loproblem &p, const std::vector<double> &r,
                        const std::vector<double> &s)
{
  std::vector<double> mx(p.m, 0.0), mn(p.m, HUGE_VAL);
  for (int32_t j = 0; j < p.n; ++j)
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) {
      const int32_t i = p.sub[k];
      const double a = std::fabs(p.val[k]) * r[i] * s[j];
      if (!measurable(a)) continue;
      mx[i] = std::fmax(mx[i], a);
      mn[i] = std::fmin(mn[i], a);
    }
  double spread = 1.0;
  for (int32_t i = 0; i < p.m; ++i)
    if (mx[i] > 0.0) spread = std::fmax(spread, mx[i] / mn[i]);
  return spread;
}

// kGeometricPasses alternating passes of power-of-two geometric-mean
// factors: g_i from row i's extreme entries scaled by h, then h_j from
// column j's extreme entries scaled by g. Powers of two leave the entries'
// mantissas as they are.
void geometricpasses(const loproblem &p, std::vector<double> &g, std::vector<double> &h)
{
  g.assign(p.m, 1.0);
  h.assign(p.n, 1.0);
  std::vector<double> mx(p.m), mn(p.m);
  for (int pass = 0; pass < kGeometricPasses; ++pass) {
    mx.assign(p.m, 0.0);
    mn.assign(p.m, HUGE_VAL);
    for (int32_t j = 0; j < p.n; ++j)
      for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) {
        const int32_t i = p.sub[k];
        const double a = std::fabs(p.val[k]) * h[j];
        if (!measurable(a)) continue;
        mx[i] = std::fmax(mx[i], a);
        mn[i] = std::fmin(mn[i], a);
      }
    for (int32_t i = 0; i < p.m; ++i) g[i] = geometricfactor(mx[i], mn[i]);
    for (int32_t j = 0; j < p.n; ++j) {
      double cmx = 0.0, cmn = HUGE_VAL;
      for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) {
        const double a = std::fabs(p.val[k]) * g[p.sub[k]];
        if (!measurable(a)) continue;
        cmx = std::fmax(cmx, a);
        cmn = std::fmin(cmn, a);
      }
      h[j] = geometricfactor(cmx, cmn);
    }
  }
}

}  // namespace

void lo_scale(const loproblem &p, int32_t variant, bool noscale, std::vector<double> &r,
              std::vector<double> &s)
{
  const bool boxedstart = variant == LO_SCALE_INTPNT;
  r.assign(p.m, 1.0);
  s.assign(p.n, 1.0);
  if (noscale) return;
  // Unit prefactors (empty) for the first pass: no arrays of ones over all
  // rows and columns.
  std::vector<double> g, h;
  squarerootpass(p, boxedstart, g, h, r, s);
  // Only the interior point's Newton solves are known to suffer from the
  // spread; basis identification keeps the one pass.
  if (variant != LO_SCALE_INTPNT || largestrowspread(p, r, s) <= kRowSpreadLimit) return;
  geometricpasses(p, g, h);
  squarerootpass(p, boxedstart, g, h, r, s);
}

std::vector<int32_t> lo_naturalslacks(const loproblem &p)
{
  std::vector<int32_t> slack(static_cast<size_t>(p.m), -1);
  for (int32_t j = 0; j < p.n; ++j) {
    if (p.colptr[j + 1] - p.colptr[j] != 1 || p.c[j] != 0.0) continue;
    const int32_t i = p.sub[p.colptr[j]];
    if (std::fabs(std::fabs(p.val[p.colptr[j]]) - 1.0) > 1e-6) continue;
    if (slack[i] < 0) slack[i] = j;
  }
  return slack;
}

int32_t lo_bi_makelodata(zlmtaskt *task, const lolevelt &level, lodata **out, int32_t *nart,
                         std::vector<double> &r, std::vector<double> &s)
{
  *out = nullptr;
  *nart = 0;
  loproblem p;
  try {
    lo_toproblem(level.plo, level.sign, p);
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  return lo_bi_makelodata(task, p, out, nart, r, s);
}

int32_t lo_bi_makelodata(zlmtaskt *task, const loproblem &p, lodata **out, int32_t *nart,
                         std::vector<double> &r, std::vector<double> &s)
{
  *out = nullptr;
  *nart = 0;
  const int32_t m = p.m, n = p.n;
  const int64_t nnz = p.colptr[n];
  // Nothing in basis identification reads A by rows: the record holds it by
  // columns only, which at scale saves a quarter of its size.
  lodata *lo = lodata_create_bycols(task->sys, m, m + n, nnz + m);
  if (!lo) return resreport_err_space(__FILE__, __LINE__, task);
  lo->mathenv = task->math;
  lo->bufenv0 = task->bufa;
  lo->bufenv1 = task->bufb;
  *out = lo;
  lo_scale(p, LO_SCALE_BI, zolmatask_getint(task, ZLM_IPAR_INTPNT_SCALING) == ZLM_SCALING_NONE, r,
           s);
  s.resize(int64_t{m} + n, 1.0);
  const int32_t none = m + n;
  const std::vector<int32_t> natural = lo_naturalslacks(p);
  int32_t artificial = m;
  for (int32_t i = 0; i < m; ++i) {
    lo->slackcol[i] = natural[i] < 0 ? none : natural[i];
    if (natural[i] >= 0) --artificial;
  }
  lo->numcon = m;
  lo->numvar = n + artificial;
  lo->cfix = p.cfix;
  int64_t at = 0;
  for (int32_t j = 0; j < n; ++j) {
    lo->c[j] = p.c[j];
    lo->acolptr[j] = at;
    lo->acolnz[j] = static_cast<int32_t>(p.colptr[j + 1] - p.colptr[j]);
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k, ++at) {
      lo->acolsub[at] = p.sub[k];
      lo->acolval[at] = p.val[k];
    }
    lo->blx[j] = p.bl[j];
    lo->bux[j] = p.bu[j];
  }
  int32_t next = n;
  for (int32_t i = 0; i < m; ++i) {
    lo->b[i] = p.b[i];
    if (lo->slackcol[i] != none) continue;
    const int32_t k = next++;
    lo->slackcol[i] = k;
    lo->c[k] = 0.0;
    lo->acolptr[k] = at;
    lo->acolnz[k] = 1;
    lo->acolsub[at] = i;
    lo->acolval[at++] = -1.0;
    lo->blx[k] = lo->bux[k] = 0.0;
    s[k] = 1.0;
  }
  SYSENV_ASSERT(task->sys, next == n + artificial);
  SYSENV_ASSERT(task->sys, at <= nnz + m);
  // Slack columns scaled to unit coefficients.
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = lo->slackcol[i];
    s[k] = 1.0 / (std::fabs(lo->acolval[lo->acolptr[k]]) * r[i]);
  }
  for (int32_t i = 0; i < m; ++i) lo->b[i] *= r[i];
  for (int32_t j = 0; j < lo->numvar; ++j) {
    lo->c[j] *= s[j];
    for (int64_t k = lo->acolptr[j]; k < lo->acolptr[j] + lo->acolnz[j]; ++k)
      lo->acolval[k] *= r[lo->acolsub[k]] * s[j];
    if (std::isfinite(lo->blx[j])) lo->blx[j] /= s[j];
    if (std::isfinite(lo->bux[j])) lo->bux[j] /= s[j];
  }
  *nart = artificial;
  return ZLM_RES_OK;
}
