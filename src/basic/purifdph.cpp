// The dual phase of the purification: dual iterations on the basis factor.
// With the reduced costs d = c - [A -I]'y of the interior duals, every
// artificial and every basic variable that the interior solution put at a
// bound is a candidate when its reduced cost is not zero. A dual step
// at its basis position p moves y to y - t·rho (rho = row p of B⁻¹), its
// reduced cost to d + t and each nonbasic reduced cost s_k to s_k + t·alpha_k
// (alpha = rho'[A -I]); the step -d makes it zero unless a nonbasic reduced
// cost would take the wrong sign for its status first. That variable then
// enters the basis at p and the basic one leaves at the bound its reduced
// cost asks for. The primal values are left to the driver, which recomputes
// the basic ones from the nonbasic ones afterwards. Before the iterations,
// a basis with many null rows (artificials no other basic variable touches)
// has columns of zero reduced cost crashed into the artificials' places.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/purifbas.h"
#include "basic/purifext.h"
#include "cpub/osutil.h"
#include "cpub/spmat.h"
#include "lu/lu.h"

namespace {

// Reduced costs of all variables from y: c_j - a_j'y for a column, y_i for
// the logical of row i.
void reducedcosts(const purif_state &s, const double *y, std::vector<double> *dk)
{
  const spmatt *a = s.prob->acols;
  for (int32_t j = 0; j < s.n; ++j) (*dk)[j] = s.cost[j] - spmat_dotvec(a, j, y);
  for (int32_t i = 0; i < s.m; ++i) (*dk)[s.n + i] = y[i];
}

// The reduced cost of the basic entry at p.
double basiccost(const purif_state &s, const std::vector<double> &dk, const double *y, int32_t p)
{
  const basvar &b = s.basis[p];
  if (b.kind != BASVAR_VARIABLE) return y[b.index];
  (void)dk;
  return s.cost[b.index] - spmat_dotvec(s.prob->acols, b.index, y);
}

// The status a basic variable takes when it leaves with reduced cost dv:
// the bound that the sign of dv asks for (the nearer one when dv is within
// the tolerance), or -1 when it has no such bound. It leaves at that bound
// even when its value lies elsewhere: the basis stays dual feasible and the
// basic values are recomputed from the nonbasic ones afterwards.
int32_t statusfor(const purif_state &s, int32_t k, double v, double dv)
{
  const double tol = s.param->tols;
  if (s.bk[k] == PURIF_BK_FX) return PURIF_SK_FX;
  const bool hl = purif_varhaslower(s, k), hu = purif_varhasupper(s, k);
  if (std::fabs(dv) <= tol && hl && hu)
    return v - s.lo[k] <= s.up[k] - v ? PURIF_SK_LO : PURIF_SK_UP;
  if (hl && dv >= -tol) return PURIF_SK_LO;
  if (hu && dv <= tol) return PURIF_SK_UP;
  return -1;
}

// The null block crash. A null row is one whose basic variable is an
// artificial and in which no other basic variable has an entry; its row of
// B⁻¹ is then the unit row of the artificial's position, so a column with an
// entry a_ij there replaces the artificial without making the basis
// singular, and one with a zero reduced cost does so without changing the
// duals. With at least kNullRows null rows, the nonbasic columns (fixed ones
// aside) with a zero reduced cost and exactly one entry among the null rows
// (of magnitude at least kCrashPivot) take the artificials' places, each
// crash removing its row from the null block and so making further columns
// singletons. The columns keep their values (an artificial sits at 0), so
// the basic values stay consistent. Returns the number crashed.
constexpr int32_t kNullRows = 98;
constexpr double kCrashPivot = 1e-3;

int32_t nullblockcrash(purif_state *s, const std::vector<double> &dk)
{
  const int32_t m = s->m, n = s->n;
  const double tol = s->param->tols;
  const spmatt *a = s->prob->acols;
  std::vector<int32_t> artpos(m, -1), count(n, 0);
  std::vector<char> active(m, 0);
  for (int32_t p = 0; p < m; ++p)
    if (s->basis[p].kind == BASVAR_ARTIFICIAL) artpos[s->basis[p].index] = p;
  std::vector<int32_t> rowbasic(m, 0);
  for (int32_t p = 0; p < m; ++p) {
    const basvar &b = s->basis[p];
    if (b.kind == BASVAR_SLACK) ++rowbasic[b.index];
    if (b.kind != BASVAR_VARIABLE) continue;
    for (int64_t t = a->begin[b.index]; t < a->end[b.index]; ++t) ++rowbasic[a->index[t]];
  }
  int32_t nnull = 0;
  for (int32_t i = 0; i < m; ++i)
    if (artpos[i] >= 0 && rowbasic[i] == 0) {
      active[i] = 1;
      ++nnull;
    }
  if (nnull < kNullRows) return 0;
  const auto candidate = [&](int32_t j) {
    return s->sk[j] != PURIF_SK_BS && s->sk[j] != PURIF_SK_FX && std::fabs(dk[j]) <= tol;
  };
  std::vector<int32_t> stack;
  for (int32_t j = 0; j < n; ++j) {
    if (s->sk[j] == PURIF_SK_BS || s->sk[j] == PURIF_SK_FX) continue;
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) count[j] += active[a->index[t]];
    if (count[j] == 1 && candidate(j)) stack.push_back(j);
  }
  int32_t crashed = 0;
  while (!stack.empty()) {
    const int32_t j = stack.back();
    stack.pop_back();
    if (count[j] != 1 || !candidate(j)) continue;
    int32_t row = -1;
    double pivot = 0.0;
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t)
      if (active[a->index[t]]) {
        row = a->index[t];
        pivot = a->value[t];
      }
    if (row < 0 || std::fabs(pivot) < kCrashPivot) continue;
    const int32_t p = artpos[row];
    s->basis[p] = {BASVAR_VARIABLE, j};
    s->xb[p] = s->x[j];
    s->sk[j] = PURIF_SK_BS;
    active[row] = 0;
    ++crashed;
    for (int64_t t = s->rbeg[row]; t < s->rbeg[row + 1]; ++t) {
      const int32_t k = s->rcol[t];
      if (s->sk[k] == PURIF_SK_BS || s->sk[k] == PURIF_SK_FX || count[k] == 0) continue;
      if (--count[k] == 1 && candidate(k)) stack.push_back(k);
    }
  }
  return crashed;
}

}  // namespace

int32_t purif_dual_ratiotest(const purif_state &s, const double *dk, int32_t ntouched,
                             const int32_t *touched, const double *alpha, double d, double *t)
{
  const double tp = s.param->tolpiv, tol = s.param->tols;
  const double sgn = d > 0.0 ? -1.0 : 1.0;  // the sign of the step -d
  // Harris' two passes: the largest step that keeps every sign within the
  // tolerance, then among the limits below it the one with the largest
  // pivot.
  auto limit = [&](int32_t k, double *slack) {
    const double ak = alpha[k];
    if (std::fabs(ak) <= tp) return false;
    switch (s.sk[k]) {
    case PURIF_SK_LO:
      if (s.bk[k] == PURIF_BK_FX || sgn * ak >= 0.0) return false;
      *slack = std::max(dk[k], 0.0);
      return true;
    case PURIF_SK_UP:
      if (s.bk[k] == PURIF_BK_FX || sgn * ak <= 0.0) return false;
      *slack = std::max(-dk[k], 0.0);
      return true;
    case PURIF_SK_SB:
    case PURIF_SK_UN: *slack = 0.0; return true;
    default: return false;
    }
  };
  double bound = INFINITY;
  for (int32_t q = 0; q < ntouched; ++q) {
    const int32_t k = touched[q];
    double slack = 0.0;
    if (limit(k, &slack)) bound = std::min(bound, (slack + tol) / std::fabs(alpha[k]));
  }
  if (bound >= std::fabs(d)) {
    *t = -d;
    return -1;
  }
  int32_t best = -1;
  double bestalpha = 0.0, step = 0.0;
  for (int32_t q = 0; q < ntouched; ++q) {
    const int32_t k = touched[q];
    double slack = 0.0;
    if (!limit(k, &slack)) continue;
    const double ratio = slack / std::fabs(alpha[k]);
    if (ratio <= bound && std::fabs(alpha[k]) > bestalpha) {
      best = k;
      bestalpha = std::fabs(alpha[k]);
      step = ratio;
    }
  }
  *t = sgn * std::min(step, std::fabs(d));
  return best;
}

int32_t purif_dual(purif_state *s, double *y, purif_info *info)
{
  const int64_t start = osutil_now();
  const int32_t m = s->m, n = s->n, nv = n + m;
  const double tol = s->param->tols, tp = s->param->tolpiv;
  int32_t termcode = purif_state_hook(*s, 15);
  std::vector<double> dk(nv, 0.0), e(m, 0.0), rho(m, 0.0), alpha(nv, 0.0);
  std::vector<int32_t> touched;
  std::vector<char> mark(nv, 0), artrow(m, 0);
  reducedcosts(*s, y, &dk);
  // The null block first: its crash needs a fresh factor of the basis.
  if (const int32_t crashed = termcode == 0 ? nullblockcrash(s, dk) : 0) {
    termcode = purif_state_factor(s);
    info->dualcrash += crashed;
  }
  // Candidates are the artificials and the basic variables that the
  // interior solution put at a bound, with a reduced cost beyond the
  // tolerance. A basic variable that the interior solution holds strictly
  // inside its bounds has a zero reduced cost up to the accuracy of the
  // interior point: a dual step forcing it to zero would push it out of the
  // basis to a bound far from its value and cost the basis its primal
  // feasibility.
  auto candidates = [&](std::vector<int32_t> *list) {
    list->clear();
    std::fill(artrow.begin(), artrow.end(), 0);
    for (int32_t p = 0; p < m; ++p) {
      const basvar &b = s->basis[p];
      if (b.kind == BASVAR_ARTIFICIAL)
        artrow[b.index] = 1;
      else if (s->isk[purif_entryvar(*s, b)] == PURIF_SK_SB)
        continue;
      if (std::fabs(basiccost(*s, dk, y, p)) > tol) list->push_back(p);
    }
  };
  std::vector<int32_t> list;
  candidates(&list);
  const int64_t cap = 3 * static_cast<int64_t>(m) + 100;
  int64_t iter = 0, moves = 0;
  while (!list.empty() && termcode == 0 && iter < cap) {
    const int32_t p = list.back();
    list.pop_back();
    const double d = basiccost(*s, dk, y, p);
    if (std::fabs(d) <= tol) continue;
    ++iter;
    termcode = purif_state_poll(*s, 16, iter);
    if (termcode != 0) break;
    e[p] = 1.0;
    purif_state_btran(s, e.data(), rho.data());
    std::fill(e.begin(), e.end(), 0.0);
    // alpha over the nonbasic variables touched by rho's rows.
    touched.clear();
    auto touch = [&](int32_t k, double v) {
      if (s->sk[k] == PURIF_SK_BS) return;
      if (!mark[k]) {
        mark[k] = 1;
        touched.push_back(k);
      }
      alpha[k] += v;
    };
    for (int32_t i = 0; i < m; ++i) {
      const double r = rho[i];
      if (r == 0.0) continue;
      for (int64_t t = s->rbeg[i]; t < s->rbeg[i + 1]; ++t) touch(s->rcol[t], r * s->rval[t]);
      // A logical may not join the artificial of its own row in the basis.
      if (!artrow[i]) touch(n + i, -r);
    }
    double t = 0.0;
    const int32_t q = purif_dual_ratiotest(*s, dk.data(), static_cast<int32_t>(touched.size()),
                                           touched.data(), alpha.data(), d, &t);
    bool exchange = false;
    int32_t leavestatus = -1, leavevar = -1;
    double leavecost = 0.0;
    if (q >= 0) {
      // A pivot too small for the factor changes nothing.
      const bool pivotok = std::fabs(alpha[q]) > 100.0 * tp;
      const basvar &b = s->basis[p];
      leavevar = purif_entryvar(*s, b);
      leavecost = d + t;
      // An artificial hands its row's logical back at the logical's value.
      const double v = b.kind == BASVAR_ARTIFICIAL ? s->x[leavevar] : s->xb[p];
      leavestatus = statusfor(*s, leavevar, v, leavecost);
      // A degenerate step (a blocking reduced cost already at zero, t = 0)
      // still exchanges: the entering variable takes the place, and the
      // leaving one keeps its reduced cost d with the sign its bound asks
      // for. Without the exchange the candidate's reduced cost would stay,
      // and the duals of the final basis (Bᵀy = c_B) would lose the signs
      // of the nonbasic reduced costs.
      exchange = pivotok && leavestatus >= 0;
      if (!exchange) t = 0.0;
    }
    bool refactored = false;
    if (exchange) {
      // The leaving variable takes its bound status (it sits there), the
      // entering one its place in the basis.
      const basvar leaving = s->basis[p];
      const int32_t oldstatus = s->sk[leavevar], oldq = s->sk[q];
      const double oldx = s->x[leavevar], oldxb = s->xb[p];
      s->sk[leavevar] = leavestatus;
      if (leavestatus == PURIF_SK_LO || leavestatus == PURIF_SK_FX)
        s->x[leavevar] = s->lo[leavevar];
      else if (leavestatus == PURIF_SK_UP)
        s->x[leavevar] = s->up[leavevar];
      s->sk[q] = PURIF_SK_BS;
      s->xb[p] = s->x[q];
      bool accepted = false;
      termcode = purif_state_replace(s, p, q, &accepted, &refactored);
      if (accepted) {
        dk[leavevar] = leavecost;
        dk[q] = 0.0;
        if (leaving.kind == BASVAR_ARTIFICIAL) artrow[leaving.index] = 0;
      } else {
        s->sk[leavevar] = oldstatus;
        s->x[leavevar] = oldx;
        s->xb[p] = oldxb;
        s->sk[q] = oldq;
        t = 0.0;
      }
    }
    if (t != 0.0) {
      for (int32_t i = 0; i < m; ++i)
        if (rho[i] != 0.0) y[i] -= t * rho[i];
      for (int32_t k : touched)
        if (k != q) dk[k] += t * alpha[k];
      for (int32_t i = 0; i < m; ++i) dk[n + i] = y[i];
    }
    for (int32_t k : touched) {
      alpha[k] = 0.0;
      mark[k] = 0;
    }
    std::fill(rho.begin(), rho.end(), 0.0);
    if (q < 0) ++moves;
    if (refactored && termcode == 0) {
      reducedcosts(*s, y, &dk);
      candidates(&list);
    }
  }
  s->dualiter += iter;
  s->dualmoves += moves;
  info->dualiter += iter;
  info->dualmoves += moves;
  purif_addstagetime(info, PURIF_STAGE_DUAL, osutil_now() - start, 1, 0);
  const int32_t end = purif_state_hook(*s, 17);
  return termcode != 0 ? termcode : end;
}
