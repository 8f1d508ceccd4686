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
#include "basic/purifblk.h"
#include "basic/purifext.h"
#include "cpub/osutil.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "prslv/optdat.h"

namespace {

// The cost of column j in the dual phase. In mode 2 the duals are the
// interior solution's Farkas ray and the reduced costs those of the ray,
// -a_j'y: the costs take no part.
double phasecost(const purif_state &s, int32_t j) { return s.param->mode == 2 ? 0.0 : s.cost[j]; }

// Reduced costs of all variables from y: c_j - a_j'y for a column, y_i for
// the logical of row i.
void reducedcosts(const purif_state &s, const double *y, std::vector<double> *dk)
{
  const spmatt *a = s.prob->acols;
  for (int32_t j = 0; j < s.n; ++j) (*dk)[j] = phasecost(s, j) - spmat_dotvec(a, j, y);
  for (int32_t i = 0; i < s.m; ++i) (*dk)[s.n + i] = y[i];
}

// The reduced cost of the basic entry at p.
double basiccost(const purif_state &s, const std::vector<double> &dk, const double *y, int32_t p)
{
  const basvar &b = s.basis[p];
  if (b.kind != BASVAR_VARIABLE) return y[b.index];
  (void)dk;
  return phasecost(s, b.index) - spmat_dotvec(s.prob->acols, b.index, y);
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

// Variable k leaves the basis with the given status, at the bound it
// names.
void leaveat(purif_state *s, int32_t k, int32_t status)
{
  s->sk[k] = status;
  if (status == PURIF_SK_LO || status == PURIF_SK_FX)
    s->x[k] = s->lo[k];
  else if (status == PURIF_SK_UP)
    s->x[k] = s->up[k];
}

// An artificial at basis position p carries the gap of its row (the
// activity of the nonbasic values against the value of the row's logical).
// The variable q that takes its place with the pivot alpha (its entry in
// the dual pivot row) takes up that gap and moves to x_q + xb_p / alpha;
// whether that value keeps q's bounds (always when the gap is within tolx).
bool takesgap(const purif_state &s, int32_t q, double gap, double alpha)
{
  const double tx = s.param->tolx;
  if (std::fabs(gap) <= tx) return true;
  const double v = s.x[q] + gap / alpha;
  return (!purif_varhaslower(s, q) || v >= s.lo[q] - tx) &&
         (!purif_varhasupper(s, q) || v <= s.up[q] + tx);
}

// The dual step of an artificial with the gap of its row beyond tolx: a
// step that zeroes its dual may only meet variables that would take up the
// gap with the wrong sign (the basis turns primal infeasible). The step in
// the direction that closes the gap meets, at its first blocking variable,
// one that takes it up within its bounds: the dual simplex's choice for a
// leaving variable off its bound. That step replaces the first one when
// the first one's entering variable cannot take up the gap (or the first
// one moves the artificial alone, which leaves the gap) and the other
// side has a blocking variable that can, with a pivot above 100 times the
// pivot tolerance, and the logical of the row may leave at a bound with
// the reduced cost the step leaves it (logical). Returns the entering
// variable, with the step in *t.
int32_t closegap(const purif_state &s, const double *dk, int32_t ntouched, const int32_t *touched,
                 const double *alpha, double d, double gap, int32_t logical, int32_t q, double *t);

// The null block (see nullblock below): its size from which it is treated,
// and the smallest entry by which a column takes an artificial's place
// without a ratio test.
constexpr int32_t kNullRows = 98;
constexpr double kCrashPivot = 1e-3;

}  // namespace

int32_t purif_dual_ratiotest(const purif_state &s, const double *dk, int32_t ntouched,
                             const int32_t *touched, const double *alpha, double d, int32_t side,
                             bool violated, double *t)
{
  const double tp = s.param->tolpiv, tol = s.param->tols;
  // The sign of the step, and how far it may go by the basic variable's own
  // reduced cost.
  const double sgn = side != 0 ? side : (d > 0.0 ? -1.0 : 1.0);
  const double target = side != 0 && violated ? INFINITY : (sgn * d <= 0.0 ? std::fabs(d) : 0.0);
  if (target == 0.0) {
    *t = 0.0;
    return -1;
  }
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
  if (bound >= target) {
    // Nothing blocks: the reduced cost reaches 0 (a step without target
    // that nothing blocks is not made).
    *t = std::isinf(target) ? 0.0 : -d;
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
  *t = sgn * std::min(step, target);
  return best;
}

namespace {

int32_t closegap(const purif_state &s, const double *dk, int32_t ntouched, const int32_t *touched,
                 const double *alpha, double d, double gap, int32_t logical, int32_t q, double *t)
{
  if (q >= 0 ? takesgap(s, q, gap, alpha[q]) : std::fabs(gap) <= s.param->tolx) return q;
  double step = 0.0;
  const int32_t other =
      purif_dual_ratiotest(s, dk, ntouched, touched, alpha, d, gap > 0.0 ? -1 : 1, true, &step);
  if (other < 0 || std::fabs(alpha[other]) <= 100.0 * s.param->tolpiv ||
      !takesgap(s, other, gap, alpha[other]) || statusfor(s, logical, s.x[logical], d + step) < 0)
    return q;
  *t = step;
  return other;
}

// The working vectors of the dual iterations, by variable (dk, alpha,
// mark) and by row (e, rho, artrow), and the run's counters.
struct dualrun {
  purif_state *s = nullptr;
  double *y = nullptr;
  std::vector<double> dk, e, rho, alpha;
  std::vector<int32_t> touched;
  std::vector<char> mark, artrow;
  // The sparse solve for rho: its rows, marks (0 between solves) and work.
  std::vector<int32_t> rholist, rhomarks, btiwork;
  std::vector<double> btdwork;
  int64_t iter = 0, moves = 0, cap = 0;
};

// Whether the reduced cost d of the basic variable at p contradicts the
// interior solution's word that it lies strictly inside its bounds: d asks
// for the bound its sign names (the lower one when positive), and d exceeds
// kContradicted times the distance of the basic value to that bound, which
// complementarity does not allow. An interior point that stopped short of
// its face leaves such variables (on greenbea rows with duals of several
// hundred a few units off their bound): their reduced costs are no error
// of the interior point to be left alone, and the duals that the basis
// gives would carry them into the nonbasic reduced costs.
//
// Below that bound the reduced costs stay with the basic variables, and the
// duals of the final basis spread them anyway where B⁻¹ is large. On
// greenbea two basic columns at 2.6e5 and 3.7e5 keep reduced costs of
// -1.1e-5 and -1.5e-5 (products with their values near 5: the interior
// point is not complementary there); entries of 5e4 in B⁻¹ carry them
// into five nonbasic columns at their lower bound (-0.89 three times,
// -0.48, -0.12), while the basic values are primal optimal already. What
// is left are degenerate primal pivots, which the polish does not make
// (its steps within tolx of a placed variable are skipped): the clean
// phase's primal simplex makes them (311 iterations). Making these
// variables candidates does not help: a blocked step exchanges them with
// a column at its bound, and kept superbasic at their values the polish's
// pivots bring the same five columns back (clean phase unchanged, dual
// iterations 349 to 512).
constexpr double kContradicted = 10.0;

bool contradicted(const purif_state &s, int32_t p, double d)
{
  const int32_t k = purif_entryvar(s, s.basis[p]);
  if (d > 0.0)
    return purif_varhaslower(s, k) && d > kContradicted * std::max(s.xb[p] - s.lo[k], 0.0);
  return purif_varhasupper(s, k) && -d > kContradicted * std::max(s.up[k] - s.xb[p], 0.0);
}

// Candidates among the positions (all m when pos is null): the
// artificials and the basic variables that the interior solution put at a
// bound, with a reduced cost beyond the tolerance. A basic variable that
// the interior solution holds strictly inside its bounds has a zero reduced
// cost up to the accuracy of the interior point: a dual step forcing it to
// zero would push it out of the basis to a bound far from its value and
// cost the basis its primal feasibility. It is a candidate only when its
// reduced cost contradicts that place (above). An artificial whose row
// has a gap beyond tolx is a candidate whatever its dual (see closegap).
bool gapped(const purif_state &s, int32_t p)
{
  return s.basis[p].kind == BASVAR_ARTIFICIAL && std::fabs(s.xb[p]) > s.param->tolx;
}

bool candidate(const dualrun &r, int32_t p)
{
  const purif_state &s = *r.s;
  const basvar &b = s.basis[p];
  const double d = basiccost(s, r.dk, r.y, p);
  if (std::fabs(d) <= s.param->tols) return gapped(s, p);
  if (b.kind != BASVAR_ARTIFICIAL && s.isk[purif_entryvar(s, b)] == PURIF_SK_SB)
    return contradicted(s, p, d);
  return true;
}

void candidates(dualrun &r, int32_t count, const int32_t *pos, std::vector<int32_t> *list)
{
  list->clear();
  for (int32_t k = 0; k < count; ++k) {
    const int32_t p = pos ? pos[k] : k;
    if (candidate(r, p)) list->push_back(p);
  }
}

// Marks the rows whose artificial is basic.
void markartificials(dualrun &r)
{
  const purif_state &s = *r.s;
  std::fill(r.artrow.begin(), r.artrow.end(), 0);
  for (int32_t p = 0; p < s.m; ++p)
    if (s.basis[p].kind == BASVAR_ARTIFICIAL) r.artrow[s.basis[p].index] = 1;
}

// Whether null row i proves primal infeasibility by itself: no point of the
// column bounds gives its activity a value within tolx of the row's
// bounds. Then y = σ e_i (σ = 1 when the activity stays below the lower
// bound, -1 when it stays above the upper one) with the column duals
// v = -σ a_i is a Farkas certificate: its bound part is the distance
// between the row's bounds and the activity's range.
bool rowinfeasible(const purif_state &s, int32_t i, double *sigma)
{
  double amin = 0.0, amax = 0.0;
  for (int64_t t = s.rbeg[i]; t < s.rbeg[i + 1]; ++t) {
    const int32_t k = s.rcol[t];
    const double a = s.rval[t];
    const double lo = purif_varhaslower(s, k) ? s.lo[k] : -INFINITY;
    const double up = purif_varhasupper(s, k) ? s.up[k] : INFINITY;
    amin += a > 0.0 ? a * lo : a * up;
    amax += a > 0.0 ? a * up : a * lo;
  }
  const int32_t l = s.n + i;
  const double tolx = s.param->tolx;
  if (purif_varhaslower(s, l) && amax < s.lo[l] - tolx) {
    *sigma = 1.0;
    return true;
  }
  if (purif_varhasupper(s, l) && amin > s.up[l] + tolx) {
    *sigma = -1.0;
    return true;
  }
  return false;
}

// The null block. A null row is one whose basic variable is an artificial
// and in which no other basic variable has an entry. Its row of B⁻¹ is the
// unit row of the artificial's position (rho = -e_i, the artificial being
// the column -e_i): a dual step there moves y_i alone and reads alpha_k =
// -a_ik off the row, and a column with an entry there replaces the
// artificial without making the basis singular. With at least kNullRows
// null rows:
// - the crash: nonbasic columns (fixed ones aside) with a zero reduced cost
//   and exactly one entry among the null rows, of magnitude at least
//   kCrashPivot, take the artificials' places without a step, each removing
//   its row from the block and so making further columns singletons;
// - the row walk: when no such column is left, the null rows whose
//   artificial has a nonzero dual are visited in row order, each with one
//   dual step by the ratio test of the iterations. The blocking column
//   enters at the artificial's place (the other rows where it has entries
//   are no longer null and leave the block), or, when none blocks, y_i
//   reaches 0 and the artificial stays. The crash goes on with the columns
//   a step prices out;
// - in mode 2 (y a Farkas ray of the interior solution), a null row met by
//   the walk whose bounds its activity cannot meet (rowinfeasible) ends the
//   phase with its certificate: problem status 4, solution status 5.
// The columns keep their values (an artificial sits at 0), so the basic
// values stay consistent. *treated tells whether the block was treated,
// *entered counts the columns that took an artificial's place. Returns a
// termcode: 7 when a row of the block has lost its artificial (the basis
// is inconsistent), or the hook's.
int32_t nullblock(dualrun &r, purif_info *info, bool *treated, int32_t *entered)
{
  purif_state *s = r.s;
  const int32_t m = s->m, n = s->n, prlev = s->param->prlev;
  const double tol = s->param->tols, tp = s->param->tolpiv;
  const spmatt *a = s->prob->acols;
  std::vector<double> &dk = r.dk, &alpha = r.alpha;
  double *y = r.y;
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
  *entered = 0;
  *treated = nnull >= kNullRows;
  if (!*treated) return 0;
  // The set-up: each row of the block holds its own artificial, and its
  // logical is not basic elsewhere.
  for (int32_t i = 0; i < m; ++i) {
    if (!active[i]) continue;
    const basvar &b = s->basis[artpos[i]];
    if (b.kind != BASVAR_ARTIFICIAL || b.index != i)
      sysenv_fatal(s->sys, __FILE__, __LINE__, "Artificial variable is not basis on iits row");
    if (s->sk[n + i] == PURIF_SK_BS)
      sysenv_fatal(s->sys, __FILE__, __LINE__, "Constraint variable in the basis on %d", i);
  }
  systimert start;
  sysenv_timerstart(s->sys, &start);
  sysenv_printbegin(s->sys, "Null block", 2, prlev);
  if (prlev > 2) sysenv_printf(s->sys, "# null rows: %d\n", nnull);
  const auto candidate = [&](int32_t j) {
    return s->sk[j] != PURIF_SK_BS && s->sk[j] != PURIF_SK_FX && std::fabs(dk[j]) <= tol;
  };
  std::vector<int32_t> stack;
  for (int32_t j = 0; j < n; ++j) {
    if (s->sk[j] == PURIF_SK_BS || s->sk[j] == PURIF_SK_FX) continue;
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) count[j] += active[a->index[t]];
    if (count[j] == 1 && candidate(j)) stack.push_back(j);
  }
  // Row i leaves the block: its columns lose a count.
  const auto deactivate = [&](int32_t i) {
    active[i] = 0;
    for (int64_t t = s->rbeg[i]; t < s->rbeg[i + 1]; ++t) {
      const int32_t k = s->rcol[t];
      if (s->sk[k] == PURIF_SK_BS || s->sk[k] == PURIF_SK_FX || count[k] == 0) continue;
      if (--count[k] == 1 && candidate(k)) stack.push_back(k);
    }
  };
  // Column j takes the place of the artificial of row i.
  const auto enter = [&](int32_t j, int32_t i) {
    const int32_t p = artpos[i];
    SYSENV_ASSERT(s->sys, s->basis[p].kind == BASVAR_ARTIFICIAL && s->basis[p].index == i);
    s->basis[p] = {BASVAR_VARIABLE, j};
    s->xb[p] = s->x[j];
    s->sk[j] = PURIF_SK_BS;
    ++*entered;
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t)
      if (active[a->index[t]]) deactivate(a->index[t]);
  };
  const auto crash = [&]() {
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
      // A count of 1 names an active row of the column.
      if (row < 0) {
        for (int32_t i = 0; i < m; ++i)
          if (active[i] &&
              (s->basis[artpos[i]].kind != BASVAR_ARTIFICIAL || s->basis[artpos[i]].index != i))
            sysenv_fatal(s->sys, __FILE__, __LINE__, "iinv");
        sysenv_fatal(s->sys, __FILE__, __LINE__, "j: %d skx: %d nzj: %d", j, s->sk[j],
                     static_cast<int32_t>(a->end[j] - a->begin[j]));
      }
      if (std::fabs(pivot) >= kCrashPivot) enter(j, row);
    }
  };
  crash();
  const int32_t crashed = *entered;
  int32_t termcode = 0;
  for (int32_t i = 0; i < m && termcode == 0; ++i) {
    if (!active[i]) continue;
    const basvar &b = s->basis[artpos[i]];
    if (b.kind != BASVAR_ARTIFICIAL || b.index != i) {
      termcode = 7;
      break;
    }
    double sigma = 0.0;
    if (s->param->mode == 2 && rowinfeasible(*s, i, &sigma)) {
      if (prlev != 0) sysenv_printf(s->sys, "Problem is primal infeasible\n");
      std::fill(y, y + m, 0.0);
      y[i] = sigma;
      reducedcosts(*s, y, &dk);
      info->prosta = 4;
      info->solsta = 5;
      info->certvalid = 1;
      info->certkind = BASVAR_ARTIFICIAL;
      info->certindex = i;
      // The ray's sign against rho = -e_i, the artificial's row of B⁻¹.
      info->certsign = -sigma;
      break;
    }
    const double d = y[i];
    if (std::fabs(d) <= tol && !gapped(*s, artpos[i])) continue;
    ++r.iter;
    termcode = purif_state_poll(*s, 16, r.iter);
    if (termcode != 0) break;
    r.touched.clear();
    for (int64_t t = s->rbeg[i]; t < s->rbeg[i + 1]; ++t) {
      const int32_t k = s->rcol[t];
      if (s->sk[k] == PURIF_SK_BS) continue;
      if (!r.mark[k]) {
        r.mark[k] = 1;
        r.touched.push_back(k);
      }
      alpha[k] -= s->rval[t];
    }
    double step = 0.0;
    const int32_t logical = n + i;
    const int32_t ntouched = static_cast<int32_t>(r.touched.size());
    const int32_t q = closegap(*s, dk.data(), ntouched, r.touched.data(), alpha.data(), d,
                               s->xb[artpos[i]], logical,
                               purif_dual_ratiotest(*s, dk.data(), ntouched, r.touched.data(),
                                                    alpha.data(), d, 0, false, &step),
                               &step);
    // The artificial hands its row's logical back at the bound its reduced
    // cost asks for, as in the iterations.
    int32_t leavestatus = -1;
    bool exchange = false;
    if (q >= 0) {
      leavestatus = statusfor(*s, logical, s->x[logical], d + step);
      exchange = std::fabs(alpha[q]) > 100.0 * tp && leavestatus >= 0;
      if (!exchange) step = 0.0;
    }
    if (step != 0.0) {
      y[i] += step;
      dk[logical] = y[i];
      for (int32_t k : r.touched)
        if (k != q) dk[k] += step * alpha[k];
    }
    if (q < 0) {
      ++r.moves;
    } else if (exchange) {
      leaveat(s, logical, leavestatus);
      dk[q] = 0.0;
      enter(q, i);
    }
    for (int32_t k : r.touched) {
      alpha[k] = 0.0;
      r.mark[k] = 0;
      // A column the step priced out is crashed in where it is a singleton.
      if (count[k] == 1 && candidate(k)) stack.push_back(k);
    }
    crash();
  }
  if (prlev > 2)
    sysenv_printf(s->sys, "%*s: %*s\n%*s: %*d\n%*s: %*d\n%*s: %*d\n", 10, "Crash", 0, "", 10,
                  "dim(B)", 8, nnull, 10, "ncrash", 8, crashed, 10, "nwalk", 8, *entered - crashed);
  systimert elapsed;
  sysenv_timerelapsed(s->sys, &elapsed, nullptr, &start);
  sysenv_printend(s->sys, "Null block", 2, prlev, &elapsed);
  return termcode;
}

// The primal infeasibility test of a dual iteration in mode 2. With rho
// the row of B⁻¹ at position p and alpha = rho'[A -I] over the nonbasic
// variables (the logicals of the rows whose artificial is basic included),
// the identity rho'[A -I]x = 0 ties the basic variable at p to them:
// x_p = -Σ alpha_k x_k. Over the bounds of the nonbasic variables x_p then
// ranges between value - down and value + up. When that range misses the
// bounds of the basic variable (0 for an artificial) by more than tolx,
// no point of the bounds satisfies the rows: y = σ·rho is a Farkas ray
// (σ = 1 when x_p cannot come down to its upper bound, -1 when it cannot
// come up to its lower one) whose bound part is the gap. Returns whether
// the test found that, with σ and the signed gap (negative when x_p is too
// large, as the change of the objective of the infeasibility along the
// dual step) in *sigma and *bdy.
//
// Otherwise the distance between the place its interior status gives the
// basic variable (0 for an artificial, the bound of a column or logical
// the interior solution put at a bound) and its value is what the dual
// step must gain: along a step t the ray's objective changes by t times
// that distance. Its sign, when beyond tolx, is the side of the one-sided
// ratio test (*side: +1, -1, else 0), and *violated tells whether the
// value lies outside the bounds, so that the step has no target but the
// first blocking column.
bool basicinfeasible(const dualrun &r, int32_t p, int32_t rholen, double *sigma, double *bdy,
                     int32_t *side, bool *violated)
{
  const purif_state &s = *r.s;
  const int32_t n = s.n;
  double value = 0.0, down = 0.0, up = 0.0;
  const auto add = [&](int32_t k, double a) {
    if (a == 0.0) return;
    const double x = s.x[k];
    const double rise = purif_varhasupper(s, k) ? s.up[k] - x : INFINITY;
    const double fall = purif_varhaslower(s, k) ? x - s.lo[k] : INFINITY;
    value -= a * x;
    down += a > 0.0 ? a * rise : -a * fall;
    up += a > 0.0 ? a * fall : -a * rise;
  };
  for (int32_t k : r.touched) add(k, r.alpha[k]);
  for (int32_t t = 0; t < rholen; ++t) {
    const int32_t i = r.rholist[t];
    if (r.artrow[i] && s.sk[n + i] != PURIF_SK_BS) add(n + i, -r.rho[i]);
  }
  const basvar &b = s.basis[p];
  double lo = 0.0, hi = 0.0, place = 0.0;
  if (b.kind != BASVAR_ARTIFICIAL) {
    const int32_t k = purif_entryvar(s, b);
    lo = purif_varhaslower(s, k) ? s.lo[k] : -INFINITY;
    hi = purif_varhasupper(s, k) ? s.up[k] : INFINITY;
    const int32_t isk = s.isk[k];
    place = isk == PURIF_SK_LO || isk == PURIF_SK_FX ? lo : isk == PURIF_SK_UP ? hi : NAN;
  }
  const double tol = s.param->tolx * std::max(1.0, std::fabs(value));
  const double gain = std::isfinite(place) ? place - value : 0.0;
  *side = gain > tol ? 1 : gain < -tol ? -1 : 0;
  *violated = value > hi + tol || value < lo - tol;
  if (value - down > hi + tol) {
    *sigma = 1.0;
    *bdy = hi - (value - down);
    return true;
  }
  if (value + up < lo - tol) {
    *sigma = -1.0;
    *bdy = lo - (value + up);
    return true;
  }
  return false;
}

// Dual iterations on the block v (place: the block's place of each basis
// position, null for the whole basis) for the candidate positions of list,
// taken from the back. entered(k) is told of every variable that enters
// the basis. Returns a termcode.
template <typename Entered>
int32_t iterate(dualrun &r, const purif_view &v, const int32_t *place, std::vector<int32_t> &list,
                Entered entered)
{
  purif_state *s = r.s;
  const int32_t n = s->n, d = v.d;
  const double tol = s->param->tols, tp = s->param->tolpiv;
  double *y = r.y;
  std::vector<double> &dk = r.dk, &alpha = r.alpha, &rho = r.rho, &e = r.e;
  int32_t termcode = 0;
  while (!list.empty() && termcode == 0 && r.iter < r.cap) {
    const int32_t p = list.back();
    list.pop_back();
    const double dcost = basiccost(*s, dk, y, p);
    if (std::fabs(dcost) <= tol && !gapped(*s, p)) continue;
    ++r.iter;
    termcode = purif_state_poll(*s, 16, r.iter);
    if (termcode != 0) break;
    const int32_t at = place ? place[p] : p;
    // rho = B⁻ᵀ e_at by row, sparse: its rows in r.rholist.
    const int32_t unit[1] = {at};
    int32_t rholen = 0;
    int64_t work = 0;
    e[at] = 1.0;
    lubslv_solvesparse(0.0, v.lu, e.data(), 1, unit, rho.data(), &rholen, r.rholist.data(),
                       r.rhomarks.data(), static_cast<int32_t>(r.btiwork.size()), r.btiwork.data(),
                       static_cast<int32_t>(r.btdwork.size()), r.btdwork.data(), &work);
    e[at] = 0.0;
    for (int32_t k = 0; k < rholen; ++k) r.rhomarks[r.rholist[k]] = 0;
    // alpha over the nonbasic variables touched by rho's rows.
    r.touched.clear();
    auto touch = [&](int32_t k, double val) {
      if (s->sk[k] == PURIF_SK_BS) return;
      if (!r.mark[k]) {
        r.mark[k] = 1;
        r.touched.push_back(k);
      }
      alpha[k] += val;
    };
    for (int32_t k = 0; k < rholen; ++k) {
      const int32_t l = r.rholist[k];
      const double rl = rho[l];
      if (rl == 0.0) continue;
      const int32_t i = v.rows ? v.rows[l] : l;
      for (int64_t t = s->rbeg[i]; t < s->rbeg[i + 1]; ++t) touch(s->rcol[t], rl * s->rval[t]);
      // A logical may not join the artificial of its own row in the basis.
      if (!r.artrow[i]) touch(n + i, -rl);
    }
    // In mode 2 (the duals only, the primal values where the interior
    // solution and the bounds put them) each iteration first tests whether
    // the basic value at p can meet its bounds at all; on the whole basis
    // only, a block's rows giving a part of the identity alone.
    double sigma = 0.0, bdy = 0.0;
    int32_t side = 0;
    bool violated = false;
    if (s->param->mode == 2 && !v.restricted &&
        basicinfeasible(r, p, rholen, &sigma, &bdy, &side, &violated)) {
      if (s->param->prlev != 0) sysenv_printf(s->sys, "Primal infeasible bdy: %e\n", bdy);
      purif_info *info = s->info;
      info->prosta = 4;
      info->solsta = 5;
      info->certvalid = 1;
      info->certkind = s->basis[p].kind;
      info->certindex = s->basis[p].index;
      info->certsign = sigma;
      std::fill(y, y + s->m, 0.0);
      for (int32_t k = 0; k < rholen; ++k) y[r.rholist[k]] = sigma * rho[r.rholist[k]];
      reducedcosts(*s, y, &dk);
      for (int32_t k : r.touched) {
        alpha[k] = 0.0;
        r.mark[k] = 0;
      }
      for (int32_t k = 0; k < rholen; ++k) rho[r.rholist[k]] = 0.0;
      break;
    }
    double t = 0.0;
    // In mode 2 the step goes the way that brings the basic variable towards
    // its place.
    const int32_t ntouched = static_cast<int32_t>(r.touched.size());
    int32_t q = purif_dual_ratiotest(*s, dk.data(), ntouched, r.touched.data(), alpha.data(), dcost,
                                     side, violated, &t);
    // An artificial's step closes the gap of its row where the first one
    // would carry it into the basis with the wrong sign.
    if (side == 0 && s->basis[p].kind == BASVAR_ARTIFICIAL)
      q = closegap(*s, dk.data(), ntouched, r.touched.data(), alpha.data(), dcost, s->xb[p],
                   purif_entryvar(*s, s->basis[p]), q, &t);
    bool exchange = false;
    int32_t leavestatus = -1, leavevar = -1;
    double leavecost = 0.0;
    if (q >= 0) {
      // The entering one is a column or a row's logical: an artificial
      // never enters, and the leaving entry must be of a known kind.
      if (q >= n + s->m)
        sysenv_fatal(s->sys, __FILE__, __LINE__, "Incoming is an artificial variable");
      // A pivot too small for the factor changes nothing.
      const bool pivotok = std::fabs(alpha[q]) > 100.0 * tp;
      const basvar &b = s->basis[p];
      if (b.kind != BASVAR_SLACK && b.kind != BASVAR_VARIABLE && b.kind != BASVAR_ARTIFICIAL)
        sysenv_fatal(s->sys, __FILE__, __LINE__, "Unknown variable type");
      leavevar = purif_entryvar(*s, b);
      leavecost = dcost + t;
      // An artificial hands its row's logical back at the logical's value.
      const double val = b.kind == BASVAR_ARTIFICIAL ? s->x[leavevar] : s->xb[p];
      leavestatus = statusfor(*s, leavevar, val, leavecost);
      // A one-sided step moves a column or logical to its place: it leaves
      // at the bound of its interior status.
      if (side != 0 && b.kind != BASVAR_ARTIFICIAL)
        leavestatus = s->bk[leavevar] == PURIF_BK_FX    ? PURIF_SK_FX
                      : s->isk[leavevar] == PURIF_SK_UP ? PURIF_SK_UP
                                                        : PURIF_SK_LO;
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
      leaveat(s, leavevar, leavestatus);
      s->sk[q] = PURIF_SK_BS;
      s->xb[p] = s->x[q];
      bool accepted = false;
      const int32_t nart = s->nart;
      termcode = purif_view_replace(s, v, at, q, &accepted, &refactored);
      if (refactored && s->param->refactorprint != 0)
        sysenv_printf(s->sys, "Refactor at %d\n", static_cast<int32_t>(r.iter));
      if (s->param->prlev != 0) {
        double amax = 0.0;
        for (int32_t k : r.touched) amax = std::max(amax, std::fabs(alpha[k]));
        const double aq = alpha[q];
        if (!accepted) {
          sysenv_printf(s->sys, "Could not perform LU update. Bypassing it. lresp: %d\n", s->lresp);
          sysenv_printf(s->sys, "aij         : %-12.6e\n", aq);
          sysenv_printf(s->sys, "||a_i:||_inf: %-12.6e\n", amax);
        } else if (std::fabs(aq) <= 1e-6) {
          sysenv_printf(s->sys, "Small pivot (potentially)\n");
          sysenv_printf(s->sys, "aij         : %-12.6e\n", aq);
          sysenv_printf(s->sys, "||a_i:||_inf: %-12.6e\n", amax);
          sysenv_printf(s->sys, "alpha       : %-12.6e\n", t);
        }
        if (s->nart != nart)
          sysenv_printf(s->sys, "Number of artificial variables insert during factorization: %d\n",
                        s->nart - nart);
      }
      if (accepted) {
        dk[leavevar] = leavecost;
        dk[q] = 0.0;
        if (leaving.kind == BASVAR_ARTIFICIAL) r.artrow[leaving.index] = 0;
        entered(q);
      } else {
        s->sk[leavevar] = oldstatus;
        s->x[leavevar] = oldx;
        s->xb[p] = oldxb;
        s->sk[q] = oldq;
        t = 0.0;
      }
    }
    if (t != 0.0) {
      for (int32_t k = 0; k < rholen; ++k) {
        const int32_t l = r.rholist[k];
        const int32_t i = v.rows ? v.rows[l] : l;
        y[i] -= t * rho[l];
        dk[n + i] = y[i];
      }
      for (int32_t k : r.touched)
        if (k != q && k < n) dk[k] += t * alpha[k];
    }
    for (int32_t k : r.touched) {
      alpha[k] = 0.0;
      r.mark[k] = 0;
    }
    for (int32_t k = 0; k < rholen; ++k) rho[r.rholist[k]] = 0.0;
    if (q < 0) ++r.moves;
    if (refactored && termcode == 0) {
      reducedcosts(*s, y, &dk);
      markartificials(r);
      candidates(r, d, v.pos, &list);
    }
  }
  return termcode;
}

// Singleton insertion on the block v (its local map set): in each row of
// the block whose basic variable is an artificial, a column (fixed ones
// aside) with its one entry among the block's rows, of magnitude at least
// kCrashPivot, takes the artificial's place, the one of smallest
// |v_j / a_ij| where there are several (the first on ties). Read by the
// block's rows such a column is a multiple of the artificial's, so the
// exchange keeps the block nonsingular; the column keeps its value, so the
// basic values stay. A basic column chosen there would be a multiple of the
// artificial's within the block: the block is singular, and the insertion
// stops with termcode 26. entered(j) is told of each column inserted,
// *inserted counts them. Returns a termcode.
template <typename Entered>
int32_t insertsingletons(dualrun &r, const purif_view &v, const spmatt *a, Entered entered,
                         int32_t *inserted)
{
  purif_state *s = r.s;
  *inserted = 0;
  for (int32_t l = 0; l < v.d; ++l) {
    const int32_t p = v.pos[l];
    const basvar b = s->basis[p];
    if (b.kind != BASVAR_ARTIFICIAL) continue;
    const int32_t i = b.index;
    int32_t best = -1;
    double ratio = INFINITY;
    for (int64_t t = s->rbeg[i]; t < s->rbeg[i + 1]; ++t) {
      const int32_t j = s->rcol[t];
      const double aij = s->rval[t];
      if (s->sk[j] == PURIF_SK_FX || std::fabs(aij) < kCrashPivot) continue;
      int32_t count = 0;
      for (int64_t e = a->begin[j]; e < a->end[j] && count < 2; ++e) {
        const int32_t loc = v.local[a->index[e]];
        count += loc >= 0 && loc < v.d;
      }
      if (count != 1) continue;
      const double q = s->sk[j] == PURIF_SK_BS ? 0.0 : std::fabs(r.dk[j] / aij);
      if (q < ratio) {
        ratio = q;
        best = j;
      }
    }
    if (best < 0) continue;
    if (s->sk[best] == PURIF_SK_BS) return 26;
    s->basis[p] = {BASVAR_VARIABLE, best};
    s->xb[p] = s->x[best];
    s->sk[best] = PURIF_SK_BS;
    r.artrow[i] = 0;
    entered(best);
    ++*inserted;
  }
  return 0;
}

// The triangular analysis of a part (its positions v.pos and rows v.rows,
// local and place mapping them to their places): the places are ordered
// into a lower triangular part B11, a bump B22 and an upper part B33 of a
// block lower triangular basis. B11 is built from the front by row
// singletons (a row with one column of the part left; artificials are left
// to the back), B33 from the back by column singletons (a column with one
// row left), the bump keeps the rest in its order. Then a row at a place k
// of B11 has entries only in the columns at places up to k, and a column
// at a place k of B33 only in the rows at places from k on: no column
// behind a leading B11 prefix, or behind B11 with the bump, has an entry in
// its rows, and a dual step at a position of such a prefix moves the duals
// of its rows alone. The order (and local and place) are rewritten; *n11
// and *n22 give the sizes of B11 and the bump. Returns false, the order
// unchanged, when no such order exists (a row or column of the part is left
// without entries: the part is singular as it stands). Inconsistencies of
// the order are fatal.
bool triangularize(const purif_state &s, int32_t d, int32_t *pos, int32_t *rows, int32_t *local,
                   int32_t *place, std::vector<int32_t> &colplace, int32_t *n11, int32_t *n22)
{
  sysenvt *sys = s.sys;
  const spmatt *a = s.prob->acols;
  const int32_t n = s.n;
  // The place of each basic variable of the part (colplace by variable,
  // -1 elsewhere and on exit).
  for (int32_t l = 0; l < d; ++l) {
    const basvar &b = s.basis[pos[l]];
    const int32_t k = purif_entryvar(s, b);
    if (place[pos[l]] != l) sysenv_fatal(sys, __FILE__, __LINE__, "iinv not as expected");
    if (b.kind == BASVAR_VARIABLE && s.sk[k] != PURIF_SK_BS)
      sysenv_fatal(sys, __FILE__, __LINE__, "basis err");
    // A variable holds one place of the part.
    if (colplace[k] != -1) sysenv_fatal(sys, __FILE__, __LINE__, "invj error(1)");
    colplace[k] = l;
  }
  const auto local_ = [&](int32_t row) {
    const int32_t r = local[row];
    return r >= 0 && r < d ? r : -1;
  };
  // The rows of the column at place l, and the places of the columns of
  // the row at local place r.
  const auto colrows = [&](int32_t l, auto visit) {
    const basvar &b = s.basis[pos[l]];
    if (b.kind != BASVAR_VARIABLE) {
      if (const int32_t r = local_(b.index); r >= 0) visit(r);
      return;
    }
    for (int64_t t = a->begin[b.index]; t < a->end[b.index]; ++t)
      if (const int32_t r = local_(a->index[t]); r >= 0) visit(r);
  };
  const auto rowcols = [&](int32_t r, auto visit) {
    const int32_t i = rows[r];
    for (int64_t t = s.rbeg[i]; t < s.rbeg[i + 1]; ++t)
      if (const int32_t l = colplace[s.rcol[t]]; l >= 0) visit(l);
    if (const int32_t l = colplace[n + i];
        l >= 0 && s.basis[pos[l]].kind != BASVAR_VARIABLE && s.basis[pos[l]].index == i)
      visit(l);
  };
  std::vector<int32_t> rcount(d, 0), ccount(d, 0), neworder(d), newrow(d), stack, next;
  std::vector<char> ractive(d, 1), cactive(d, 1);
  for (int32_t l = 0; l < d; ++l)
    colrows(l, [&](int32_t r) {
      ++rcount[r];
      ++ccount[l];
    });
  bool singular = false;
  for (int32_t k = 0; k < d; ++k) singular = singular || rcount[k] == 0 || ccount[k] == 0;
  int32_t front = 0, back = d;
  // Takes row r and the column at place l out, at the order's place at.
  const auto take = [&](int32_t r, int32_t l, int32_t at) {
    newrow[at] = r;
    neworder[at] = l;
    ractive[r] = 0;
    cactive[l] = 0;
    colrows(l, [&](int32_t q) {
      if (!ractive[q]) return;
      if (--rcount[q] == 0) singular = true;
    });
    rowcols(r, [&](int32_t q) {
      if (!cactive[q]) return;
      if (--ccount[q] == 0) singular = true;
    });
  };
  // The singletons from the front (rows, each with the one column it has
  // left) or from the back (columns, each with its one row left).
  const auto singletons = [&](bool byrow) {
    std::vector<int32_t> &count = byrow ? rcount : ccount;
    std::vector<char> &active = byrow ? ractive : cactive, &other = byrow ? cactive : ractive;
    // The other side of line k, and the lines that cross the other side's o.
    const auto across = [&](int32_t k, auto visit) {
      byrow ? rowcols(k, visit) : colrows(k, visit);
    };
    const auto back_ = [&](int32_t o, auto visit) {
      byrow ? colrows(o, visit) : rowcols(o, visit);
    };
    for (int32_t k = 0; k < d && !singular; ++k)
      if (active[k] && count[k] == 1) stack.push_back(k);
    while (!stack.empty() && !singular) {
      const int32_t k = stack.back();
      stack.pop_back();
      if (!active[k] || count[k] != 1) continue;
      int32_t o = -1;
      across(k, [&](int32_t q) {
        if (other[q]) o = q;
      });
      if (o < 0 && byrow) sysenv_fatal(sys, __FILE__, __LINE__, "No singleton found");
      if (o < 0)
        sysenv_fatal(sys, __FILE__, __LINE__, "Not a singleton. j: %d nnzi[%d]: %d", k, k,
                     count[k]);
      // A unit column met from a row is that row's own.
      if (byrow && s.basis[pos[o]].kind != BASVAR_VARIABLE && s.basis[pos[o]].index != rows[k])
        sysenv_fatal(sys, __FILE__, __LINE__, "Not an artificial variable at row i: %d", rows[k]);
      if (byrow && s.basis[pos[o]].kind == BASVAR_ARTIFICIAL) continue;
      next.clear();
      back_(o, [&](int32_t q) {
        if (active[q] && q != k) next.push_back(q);
      });
      if (byrow)
        take(k, o, front++);
      else
        take(o, k, --back);
      for (int32_t q : next)
        if (active[q] && count[q] == 1) stack.push_back(q);
    }
  };
  singletons(true);
  singletons(false);
  // The bump: the rows and columns left, in their order (as many of each).
  int32_t leftrows = 0, leftcols = 0;
  for (int32_t k = 0; k < d; ++k) {
    leftrows += ractive[k];
    leftcols += cactive[k];
  }
  singular = singular || leftrows != back - front || leftcols != back - front;
  for (int32_t k = 0, fr = front, fc = front; k < d && !singular; ++k) {
    if (ractive[k]) newrow[fr++] = k;
    if (cactive[k]) neworder[fc++] = k;
  }
  // Resets the places of the part's variables, each found where it was set.
  const auto unplace = [&]() {
    for (int32_t l = 0; l < d; ++l) {
      const int32_t k = purif_entryvar(s, s.basis[pos[l]]);
      if (colplace[k] != l) sysenv_fatal(sys, __FILE__, __LINE__, "invj error(3)");
      colplace[k] = -1;
    }
  };
  if (singular) {
    unplace();
    if (s.param->prlev != 0) sysenv_printf(sys, "Singular basis\n");
    return false;
  }
  // The checks of the order: rows of B11 before their columns' places,
  // columns of B33 before their rows' places.
  // The new order takes each row and each place once.
  std::vector<int32_t> rowat(d, -1), colat(d, -1);
  for (int32_t k = 0; k < d; ++k) {
    const int32_t jtemp = neworder[k];
    if (colat[jtemp] >= 0) {
      const basvar &b = s.basis[pos[jtemp]];
      sysenv_fatal(sys, __FILE__, __LINE__,
                   "invj error. jtemp: %d k: %d basis[k].vt: %d basis[k].j: %d nz: %d\n", jtemp, k,
                   static_cast<int32_t>(b.kind), b.index, ccount[jtemp]);
    }
    if (rowat[newrow[k]] >= 0) sysenv_fatal(sys, __FILE__, __LINE__, "Not i as expected");
    rowat[newrow[k]] = k;
    colat[jtemp] = k;
  }
  for (int32_t k = 0; k < front; ++k)
    rowcols(newrow[k], [&](int32_t q) {
      if (colat[q] > k)
        sysenv_fatal(sys, __FILE__, __LINE__, "Violate lower triangularity. i: %d k: %d ltri1: %d",
                     rows[newrow[k]], k, front);
    });
  for (int32_t k = back; k < d; ++k)
    colrows(neworder[k], [&](int32_t q) {
      if (rowat[q] < k)
        sysenv_fatal(sys, __FILE__, __LINE__, "Violate upper triangularity. i: %d k: %d ltri2: %d",
                     rows[q], k, back);
    });
  unplace();
  std::vector<int32_t> oldpos(pos, pos + d), oldrows(rows, rows + d);
  for (int32_t k = 0; k < d; ++k) {
    pos[k] = oldpos[neworder[k]];
    rows[k] = oldrows[newrow[k]];
    local[rows[k]] = k;
    place[pos[k]] = k;
  }
  // The part's rows and positions are distinct: each keeps its new place.
  for (int32_t k = 0; k < d; ++k)
    if (local[rows[k]] != k || place[pos[k]] != k)
      sysenv_fatal(sys, __FILE__, __LINE__, "iinv err (2)");
  *n11 = front;
  *n22 = back - front;
  return true;
}

// One table line of the sub-problems' log: a label and two figures.
void printtable(sysenvt *sys, const char *label, const char *first, int32_t a, const char *second,
                int32_t b)
{
  sysenv_printf(sys, "%*s: %*s %*s: %*d %*s: %*d\n", 10, label, 0, "", 10, first, 8, a, 10, second,
                8, b);
}

// The number of candidates from which the dual phase first solves the
// sub-problems of the basis one by one, and the number that suffices after
// the null block.
constexpr size_t kDualBlockCands = 1000;
constexpr size_t kNullBlockCands = kNullRows;
// The rounds of sub-problems at most.
constexpr int32_t kDualBlockRounds = 8;

// The leading blocks of a part with many candidates (the part v, its
// positions pos and rows rows in the order that local and place give):
// the part is ordered triangularly, and its B11 is walked in order; each
// time more than kDualBlockCands candidates have been met, the leading
// places up to there form a sub-problem, factored alone (its columns read
// by its rows) and solved by the dual iterations; then B11 as a whole and
// B11 with the bump. Columns entering at a place of such a block stay in
// front of the rest, so the later blocks keep their shape. Sets *changed
// when a factorization put artificials in. Returns a termcode.
template <typename Entered>
int32_t leadingblocks(dualrun &r, const purif_view &v, int32_t *pos, int32_t *rows, int32_t *local,
                      int32_t *place, std::vector<int32_t> &colplace, Entered entered,
                      purif_info *info, bool *changed)
{
  purif_state *s = r.s;
  sysenvt *sys = s->sys;
  const int32_t prlev = s->param->prlev;
  int32_t n11 = 0, n22 = 0;
  sysenv_printbegin(sys, "Dual triangularize", 3, prlev);
  const bool ordered = triangularize(*s, v.d, pos, rows, local, place, colplace, &n11, &n22);
  if (ordered && prlev > 3)
    sysenv_printf(sys, "%*s: %*s %*s: %*d %*s: %*d %*s: %*d\n", 10, "Blkana.", 0, "", 10,
                  "dim(B11)", 8, n11, 10, "dim(B22)", 8, n22, 10, "dim(B33)", 8, v.d - n11 - n22);
  sysenv_printend(sys, "Dual triangularize", 3, prlev, nullptr);
  if (!ordered) return 0;
  std::vector<int32_t> sub;
  int32_t solved = 0;
  const auto solve = [&](int32_t d) {
    purif_view w = v;
    w.d = d;
    solved = d;
    candidates(r, d, pos, &sub);
    if (prlev > 3)
      sysenv_printf(sys, "%*s: %*s %*s: %*d %*s: %*d\n", 10, "Subpro.", 0, "", 10, "dim(B)", 8, d,
                    10, "|sbas|", 8, static_cast<int32_t>(sub.size()));
    if (sub.empty()) return 0;
    const int32_t nart = s->nart;
    int32_t code = purif_view_factor(s, w);
    ++info->phasecount[2];
    if (s->nart != nart) {
      *changed = true;
      markartificials(r);
    }
    if (code == 0) code = iterate(r, w, place, sub, entered);
    return code;
  };
  int32_t termcode = 0, count = 0;
  for (int32_t k = 0; k < n11 && termcode == 0; ++k) {
    count += candidate(r, pos[k]);
    if (count <= static_cast<int32_t>(kDualBlockCands)) continue;
    termcode = solve(k + 1);
    count = 0;
  }
  if (termcode == 0 && count > 0 && n11 < v.d) termcode = solve(n11);
  if (termcode == 0 && n22 > 0 && n11 + n22 < v.d && solved < n11 + n22)
    termcode = solve(n11 + n22);
  return termcode;
}

// The dual sub-problems. With the basis matched to its rows (each position
// to the row of its pivot in a fresh factor), the positions the candidates
// need are closed under "a basic column with an entry in a needed row is
// needed": the other positions form a block whose columns have entries in
// its own rows only, and a step at a needed position leaves the duals of
// that block's rows at rest (rho vanishes there). The needed rows then fall
// into the connected parts that the needed columns join; a part's
// candidates are solved on its own factor (its columns read by its rows
// alone), each part once. A column entering at one part with entries in the
// rows of a part not solved yet would have its reduced cost moved by that
// part's steps: such a part is left to the whole basis, as are the
// candidates the parts leave. Sets *changed when the basis changed.
// Returns a termcode.
int32_t subproblems(dualrun &r, const std::vector<int32_t> &list, purif_info *info, bool *changed)
{
  purif_state *s = r.s;
  sysenvt *sys = s->sys;
  const int32_t m = s->m, n = s->n, prlev = s->param->prlev;
  *changed = false;
  if (!ludat_isfactored(s->lu) || ludat_getnumupdates(s->lu) != 0) return 0;
  std::vector<int32_t> rowof(m, -1), unitpos(m, -1), posof(n, -1);
  for (int32_t i = 0; i < m; ++i) {
    int32_t col = m;
    double piv = 0.0;
    lufac_getpivot(s->lu, i, &col, &piv);
    // A factor that does not match the basis to its rows leaves the
    // candidates to the whole basis.
    if (col < 0 || col >= m || rowof[col] >= 0) return 0;
    rowof[col] = i;
  }
  const spmatt *a = s->prob->acols;
  for (int32_t p = 0; p < m; ++p) {
    const basvar &b = s->basis[p];
    // Each position's column has an entry in its matched row.
    bool hit = b.kind != BASVAR_VARIABLE && b.index == rowof[p];
    if (b.kind == BASVAR_VARIABLE)
      for (int64_t t = a->begin[b.index]; t < a->end[b.index] && !hit; ++t)
        hit = a->index[t] == rowof[p];
    if (!hit) return 0;
    if (b.kind == BASVAR_VARIABLE)
      posof[b.index] = p;
    else
      unitpos[b.index] = p;
  }
  const int32_t nsbas = static_cast<int32_t>(list.size());
  if (prlev > 2) sysenv_printf(sys, "rsze: %d\n", nsbas);
  if (prlev > 3) printtable(sys, "Blk. red.", "dim(B)", m, "|sbas|", nsbas);
  // The needed positions: the closure of the candidates.
  std::vector<char> needed(m, 0), neededrow(m, 0);
  std::vector<int32_t> stack;
  const auto need = [&](int32_t p) {
    if (p < 0 || needed[p]) return;
    needed[p] = 1;
    neededrow[rowof[p]] = 1;
    stack.push_back(rowof[p]);
  };
  for (int32_t p : list) need(p);
  while (!stack.empty()) {
    const int32_t i = stack.back();
    stack.pop_back();
    need(unitpos[i]);
    for (int64_t t = s->rbeg[i]; t < s->rbeg[i + 1]; ++t) need(posof[s->rcol[t]]);
  }
  int32_t dim = 0;
  for (int32_t p = 0; p < m; ++p) dim += needed[p];
  info->phasecount[3] += m - dim;
  if (prlev > 3) printtable(sys, "Blk. red.", "dim(B11)", m - dim, "dim(B)", dim);
  // The parts of the needed rows.
  std::vector<int32_t> parent(m, -1);
  for (int32_t i = 0; i < m; ++i)
    if (neededrow[i]) parent[i] = i;
  const auto join = [&](int32_t p) {
    const basvar &b = s->basis[p];
    const int32_t root0 = purif_findroot(parent, rowof[p]);
    if (b.kind != BASVAR_VARIABLE) return;
    for (int64_t t = a->begin[b.index]; t < a->end[b.index]; ++t) {
      const int32_t i = a->index[t];
      if (!neededrow[i]) continue;
      const int32_t root = purif_findroot(parent, i), first = purif_findroot(parent, root0);
      if (root != first) parent[root] = first;
    }
  };
  for (int32_t p = 0; p < m; ++p)
    if (needed[p]) join(p);
  // Per part (by its root row): its rows, its positions, its candidates.
  std::vector<int32_t> part(m, -1), rowbeg, rowlist, posbeg, poslist;
  int32_t nparts = 0;
  for (int32_t i = 0; i < m; ++i)
    if (neededrow[i] && purif_findroot(parent, i) == i) part[i] = nparts++;
  for (int32_t i = 0; i < m; ++i)
    if (neededrow[i]) part[i] = part[purif_findroot(parent, i)];
  std::vector<int32_t> cands(nparts, 0), partrows(nparts, 0);
  for (int32_t p : list) ++cands[part[rowof[p]]];
  for (int32_t i = 0; i < m; ++i)
    if (neededrow[i]) ++partrows[part[i]];
  int32_t busy = 0;
  for (int32_t c = 0; c < nparts; ++c) busy += cands[c] > 0;
  if (prlev > 2) sysenv_printf(sys, "numcon after crash and reduction: %d\n", dim);
  if (prlev > 3) {
    sysenv_printf(sys, "%*s %*s: %*d %*s: %*d\n", 10, "Decomp.", 10, "dim(B)", 8, dim, 10,
                  "num. piv.", 8, nsbas);
    const int32_t largest = nparts > 0 ? *std::max_element(partrows.begin(), partrows.end()) : 0;
    printtable(sys, "Blk. ana.", "num. blks", nparts, "max dim.", largest);
  }
  // One part holding all of the basis is the whole problem, unless its
  // triangular order gives it leading blocks.
  if (busy <= 1 && dim == m && list.size() <= kDualBlockCands) return 0;
  const auto bucket = [&](std::vector<int32_t> *beg, std::vector<int32_t> *items, auto partof,
                          auto valid) {
    beg->assign(nparts + 1, 0);
    for (int32_t k = 0; k < m; ++k)
      if (valid(k)) ++(*beg)[partof(k) + 1];
    for (int32_t c = 0; c < nparts; ++c) (*beg)[c + 1] += (*beg)[c];
    items->assign((*beg)[nparts], 0);
    std::vector<int32_t> fill(beg->begin(), beg->end() - 1);
    for (int32_t k = 0; k < m; ++k)
      if (valid(k)) (*items)[fill[partof(k)]++] = k;
  };
  bucket(
      &rowbeg, &rowlist, [&](int32_t i) { return part[i]; },
      [&](int32_t i) { return neededrow[i] != 0; });
  bucket(
      &posbeg, &poslist, [&](int32_t p) { return part[rowof[p]]; },
      [&](int32_t p) { return needed[p] != 0; });
  lut *lu = nullptr;
  if (ludat_create(sys, std::max(m, 1), std::max(m, 1), &lu) != 0) return 1;
  ludat_puttol(lu, LU_TOL_ABSPIV, ludat_gettol(s->lu, LU_TOL_ABSPIV));
  ludat_puttol(lu, LU_TOL_RELPIV, ludat_gettol(s->lu, LU_TOL_RELPIV));
  std::vector<int32_t> local(m, -1), place(m, -1), sub, colplace(n + m, -1);
  std::vector<char> state(nparts, 0);  // 1 solved, 2 left to the whole basis
  int32_t singletons = 0;
  int32_t termcode = 0;
  for (int32_t c = 0; c < nparts && termcode == 0; ++c) {
    if (cands[c] == 0 || state[c] != 0) continue;
    purif_view v;
    v.d = rowbeg[c + 1] - rowbeg[c];
    v.rows = rowlist.data() + rowbeg[c];
    v.pos = poslist.data() + posbeg[c];
    v.local = local.data();
    v.lu = lu;
    v.restricted = true;
    if (posbeg[c + 1] - posbeg[c] != v.d) sysenv_fatal(sys, __FILE__, __LINE__, "Part not square");
    for (int32_t l = 0; l < v.d; ++l) {
      local[v.rows[l]] = l;
      place[v.pos[l]] = l;
    }
    // A variable entering the part's basis with entries in the rows of a
    // part not solved yet leaves that part to the whole basis.
    const auto entered = [&](int32_t k) {
      *changed = true;
      const auto mark = [&](int32_t i) {
        if (neededrow[i] && part[i] != c && state[part[i]] == 0) state[part[i]] = 2;
      };
      if (k >= n) {
        mark(k - n);
        return;
      }
      for (int64_t t = a->begin[k]; t < a->end[k]; ++t) mark(a->index[t]);
    };
    if (prlev > 3) printtable(sys, "Sub pro.", "dim(B)", v.d, "num piv.", cands[c]);
    int32_t inserted = 0;
    termcode = insertsingletons(r, v, a, entered, &inserted);
    singletons += inserted;
    info->dualcrash += inserted;
    if (termcode != 0) break;
    if (cands[c] > static_cast<int32_t>(kDualBlockCands)) {
      termcode = leadingblocks(r, v, poslist.data() + posbeg[c], rowlist.data() + rowbeg[c],
                               local.data(), place.data(), colplace, entered, info, changed);
      if (termcode != 0) break;
    }
    const int32_t nart = s->nart;
    termcode = purif_view_factor(s, v);
    ++info->phasecount[2];
    if (s->nart != nart) {
      *changed = true;
      markartificials(r);
    }
    if (termcode == 0) {
      candidates(r, v.d, v.pos, &sub);
      termcode = iterate(r, v, place.data(), sub, entered);
    }
    state[c] = 1;
    for (int32_t l = 0; l < v.d; ++l) {
      local[v.rows[l]] = -1;
      place[v.pos[l]] = -1;
    }
  }
  ludat_free(&lu);
  if (prlev > 3)
    sysenv_printf(sys, "%*s: %*s %*s: %*d\n", 10, "Ins sing.", 0, "", 10, "num sing.", 8,
                  singletons);
  return termcode;
}

}  // namespace

int32_t purif_dual(purif_state *s, double *y, purif_info *info)
{
  const int64_t start = osutil_now();
  const int32_t m = s->m, n = s->n, nv = n + m;
  const int32_t prlev = s->param->prlev;
  sysenvt *sys = s->sys;
  sysenv_printbegin(sys, "Dual", 1, prlev);
  int32_t termcode = purif_state_hook(*s, 15);
  dualrun r;
  r.s = s;
  r.y = y;
  r.dk.assign(nv, 0.0);
  r.e.assign(m, 0.0);
  r.rho.assign(m, 0.0);
  r.alpha.assign(nv, 0.0);
  r.mark.assign(nv, 0);
  r.artrow.assign(m, 0);
  {
    int32_t wi = 0, wm = 0, wd = 0;
    lu_worksizes(std::max(m, 1), std::max(m, 1), &wi, &wm, &wd);
    r.rholist.assign(m, 0);
    r.rhomarks.assign(std::max({m, wm, 1}), 0);
    r.btiwork.assign(std::max({2 * m, wi, 1}), 0);
    r.btdwork.assign(std::max({2 * m, wd, 1}), 0.0);
  }
  r.cap = 3 * static_cast<int64_t>(m) + 100;
  // Many troubled updates in a row refactor by the lu's careful pivot rule.
  s->troublerule = 2;
  // The counts, the time and the end hook, on every way out.
  const auto finish = [&](int32_t code) {
    s->troublerule = 0;
    s->dualiter += r.iter;
    s->dualmoves += r.moves;
    info->dualiter += r.iter;
    info->dualmoves += r.moves;
    if (prlev > 2) {
      char name[OPTDAT_NAMELEN];
      sysenv_printf(sys, "%-14s: %-s\n", "Solver Status", optdat_termname(code, name));
      optdat_solstaname(info->prosta, name);
      sysenv_printf(sys, "%-14s: %-s\n", "Problem Status", name);
    }
    purif_addstagetime(info, PURIF_STAGE_DUAL, osutil_now() - start, 1, 0);
    sysenv_printend(sys, "Dual", 1, prlev, nullptr);
    const int32_t end = purif_state_hook(*s, 17);
    return code != 0 ? code : end;
  };
  reducedcosts(*s, y, &r.dk);
  // The null block first; the columns it brings into the basis need a
  // fresh factor.
  bool treated = false;
  int32_t entered = 0;
  if (termcode == 0) termcode = nullblock(r, info, &treated, &entered);
  info->dualcrash += entered;
  if (termcode == 0 && entered > 0) termcode = purif_state_factor(s);
  // A certificate of the null block ends the phase.
  if (info->prosta != 0) return finish(termcode);
  std::vector<int32_t> list;
  markartificials(r);
  sysenv_printbegin(sys, "Dual problem", 2, prlev);
  candidates(r, m, nullptr, &list);
  sysenv_printend(sys, "Dual problem", 2, prlev, nullptr);
  systimert finalstart;
  sysenv_timerstart(sys, &finalstart);
  sysenv_printbegin(sys, "Final problem", 2, prlev);
  if (prlev > 2)
    sysenv_printf(sys, "%*s: %*s%*s: %*d%*s: %*d\n", -10, "Blkred.", 0, "", -10, "dim(B)", 8, m,
                  -10, "|sbas|", 8, static_cast<int32_t>(list.size()));
  // Many candidates (or a null block's rest): the sub-problems first, then
  // what they leave on a fresh factor of the whole basis. The parts left to
  // the whole basis because an entering column joined them to a part solved
  // before are parts of the new basis: the sub-problems run again while they
  // leave many candidates and remove a good share of them.
  const size_t threshold = treated ? kNullBlockCands : kDualBlockCands;
  for (int32_t round = 0; round < kDualBlockRounds && termcode == 0 && list.size() > threshold;
       ++round) {
    const size_t before = list.size();
    bool changed = false;
    termcode = subproblems(r, list, info, &changed);
    if (!changed || termcode != 0) break;
    termcode = purif_state_factor(s);
    if (termcode != 0) break;
    reducedcosts(*s, y, &r.dk);
    markartificials(r);
    candidates(r, m, nullptr, &list);
    if (4 * list.size() > 3 * before) break;
  }
  if (termcode == 0) termcode = iterate(r, purif_state_view(*s), nullptr, list, [](int32_t) {});
  systimert elapsed;
  sysenv_timerelapsed(sys, &elapsed, nullptr, &finalstart);
  sysenv_printend(sys, "Final problem", 2, prlev, &elapsed);
  return finish(termcode);
}
