// The primal polish of the purification: after the dual phase the basic
// values that the nonbasic ones imply may lie outside their bounds. The
// polish walks the nonbasic variables (a few passes while it makes steps)
// and moves each one that lowers the sum of the bound violations (priced by
// y = B⁻ᵀe, e the sign of each basic variable's violation) along the
// direction that keeps A x - xc = 0, until its own bound is reached or a
// basic variable reaches a bound; the two are then exchanged as in the
// superbasic elimination. A basic variable outside its bounds limits the
// step only at the bound it moves towards, so that it leaves the basis
// feasible. A variable in its place moves only when its reduced cost is
// zero, so that the dual feasibility the dual phase reached is kept; one out
// of its place (superbasic, unknown, off its bound) always may. What is left
// goes to the clean phase. Superbasic and misplaced variables are walked
// even when no basic value violates a bound: each moves the way that does
// not raise the objective until a bound stops it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/purifbas.h"
#include "basic/purifext.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"

namespace {

constexpr int32_t kNone = -1, kOwn = -2;
constexpr double kPrice = 1e-6;
constexpr int32_t kPasses = 3;

// Bounds of the basic entry at p: an artificial is fixed at 0.
void entrybounds(const purif_state &s, int32_t p, bool *haslo, double *lo, bool *hasup, double *up)
{
  const basvar &b = s.basis[p];
  if (b.kind == BASVAR_ARTIFICIAL) {
    *haslo = *hasup = true;
    *lo = *up = 0.0;
    return;
  }
  const int32_t v = purif_entryvar(s, b);
  *haslo = purif_varhaslower(s, v);
  *hasup = purif_varhasupper(s, v);
  *lo = s.lo[v];
  *up = s.up[v];
}

// The violation signs e of the basic variables; returns how many violate a
// bound by more than tolx.
int32_t violations(const purif_state &s, std::vector<double> *e)
{
  const double tx = s.param->tolx;
  int32_t count = 0;
  for (int32_t p = 0; p < s.m; ++p) {
    bool hl = false, hu = false;
    double lo = 0.0, up = 0.0;
    entrybounds(s, p, &hl, &lo, &hu, &up);
    const double v = s.xb[p];
    double sign = 0.0;
    if (hu && v > up + tx)
      sign = 1.0;
    else if (hl && v < lo - tx)
      sign = -1.0;
    (*e)[p] = sign;
    if (sign != 0.0) ++count;
  }
  return count;
}

// Whether the nonbasic variable k sits where its status puts it.
bool inplace(const purif_state &s, int32_t k)
{
  const double tx = s.param->tolx;
  switch (s.sk[k]) {
  case PURIF_SK_LO: return s.x[k] <= s.lo[k] + tx;
  case PURIF_SK_UP: return s.x[k] >= s.up[k] - tx;
  // A free column is in its place at any value: walking it to 0 as well
  // left the simplex a worse start (perold without presolve: 1162 clean
  // iterations instead of 508).
  case PURIF_SK_SB: return !purif_varhaslower(s, k) && !purif_varhasupper(s, k);
  case PURIF_SK_UN: return false;
  default: return true;
  }
}

// Rate of change of the violation sum when variable k increases.
double price(const purif_state &s, int32_t k, const std::vector<double> &y)
{
  if (k >= s.n) return y[k - s.n];
  return -spmat_dotvec(s.prob->acols, k, y.data());
}

// The nonbasic variables out of their places.
int32_t misplaced(const purif_state &s)
{
  int32_t count = 0;
  for (int32_t k = 0; k < s.n + s.m; ++k) count += s.sk[k] != PURIF_SK_BS && !inplace(s, k);
  return count;
}

// The bound violations of the basic variables: the largest and the sum.
void violationsize(const purif_state &s, double *max, double *sum)
{
  *max = *sum = 0.0;
  for (int32_t p = 0; p < s.m; ++p) {
    bool hl = false, hu = false;
    double lo = 0.0, up = 0.0;
    entrybounds(s, p, &hl, &lo, &hu, &up);
    double v = 0.0;
    if (hl) v = std::max(v, lo - s.xb[p]);
    if (hu) v = std::max(v, s.xb[p] - up);
    *max = std::max(*max, v);
    if (v > s.param->tolx) *sum += v;
  }
}

}  // namespace

int32_t purif_primal_polish(purif_state *s, purif_info *info)
{
  const int32_t m = s->m, nv = s->n + m;
  const int32_t prlev = s->param->prlev;
  if (m == 0) return 0;
  if (prlev >= 2) sysenv_printf(s->sys, "Primal polish\n");
  if (!ludat_isfactored(s->lu)) {
    // A basis without its factor is factored anew (artificials where it is
    // singular) before the values are taken from it.
    const int32_t termcode = purif_state_factor(s);
    purif_printfactorstats(s->sys, s->param, s->lu, 1);
    if (termcode != 0) return termcode;
    purif_state_basicvalues(s);
  }
  const double tx = s->param->tolx, tp = s->param->tolpiv;
  std::vector<double> e(m, 0.0), y(m, 0.0), tmp(m, 0.0), w(m, 0.0);
  int32_t nbad = violations(*s, &e), nsk = misplaced(*s);
  if (nbad == 0 && nsk == 0) {
    if (prlev >= 2) sysenv_printf(s->sys, "Done primal polish\n");
    return 0;
  }
  if (prlev >= 2) {
    double vmax = 0.0, vsum = 0.0;
    violationsize(*s, &vmax, &vsum);
    sysenv_printf(s->sys, "Maximal primal bound error : %e\n", vmax);
    sysenv_printf(s->sys, "Sum primal bound error     : %e\n", vsum);
    sysenv_printf(s->sys, "Num primal bound errors    : %d\n", nbad);
    sysenv_printf(s->sys, "Num primal SK viol         : %d\n", nsk);
  }
  // The prices of the violation sum, y = B⁻ᵀe, and the simplex multipliers
  // pi = B⁻ᵀc_B (an artificial costs nothing), which give each reduced cost
  // by one sparse product: only a variable that may move needs its column
  // solved.
  std::vector<double> pi(m, 0.0);
  auto pricing = [&]() {
    std::copy(e.begin(), e.end(), tmp.begin());
    purif_state_btran(s, tmp.data(), y.data());
    std::fill(tmp.begin(), tmp.end(), 0.0);
    purif_state_duals(s, pi.data());
  };
  pricing();
  int32_t termcode = 0;
  int64_t iter = 0, moves = 0;
  // Passes over the nonbasic variables while the last one made a step, at
  // most kPasses: a move may give a variable passed over before a price.
  int64_t lastpass = -1;
  const auto left = [&]() { return nbad > 0 || nsk > 0; };
  for (int32_t pass = 0; pass < kPasses && left() && termcode == 0 && lastpass != iter; ++pass) {
    lastpass = iter;
    for (int32_t k = 0; k < nv && left() && termcode == 0; ++k) {
      if (s->sk[k] == PURIF_SK_BS) continue;
      const double d = price(*s, k, y);
      const bool placed = inplace(*s, k);
      if (placed && std::fabs(d) <= kPrice) continue;
      // The reduced cost; a slack's column is −e_i.
      const double chat = k >= s->n ? s->cost[k] + pi[k - s->n]
                                    : s->cost[k] - spmat_dotvec(s->prob->acols, k, pi.data());
      // A variable in its place moves only when its reduced cost is zero: the
      // dual phase left the basis dual feasible and the move keeps it so.
      if (placed && std::fabs(chat) > s->param->tols) continue;
      purif_state_column(*s, k, tmp.data());
      purif_state_ftran(s, tmp.data(), w.data());
      std::fill(tmp.begin(), tmp.end(), 0.0);
      const bool increase = d < -kPrice || (d <= kPrice && chat <= 0.0);
      const double xk = s->x[k];
      const int32_t skold = s->sk[k];
      const bool hl = purif_varhaslower(*s, k), hu = purif_varhasupper(*s, k);
      double t = 0.0, weight = 0.0;
      int32_t cand = kNone, code = 0;
      if (!increase && (hl || (!hu && xk >= 0.0))) {
        t = hl ? std::max(xk - s->lo[k], 0.0) : xk;
        cand = kOwn;
        weight = 1.0;
      } else if (increase && (hu || (!hl && xk <= 0.0))) {
        t = hu ? std::max(s->up[k] - xk, 0.0) : -xk;
        cand = kOwn;
        weight = 1.0;
      }
      for (int32_t p = 0; p < m; ++p) {
        if (std::fabs(w[p]) <= tp) continue;
        const double r = increase ? -w[p] : w[p];
        bool bl = false, bu = false;
        double lo = 0.0, up = 0.0;
        entrybounds(*s, p, &bl, &lo, &bu, &up);
        double beta = 0.0;
        int32_t kind = 0;
        if (r >= 0.0 && e[p] <= -1.0 && bl) {
          beta = lo;
          kind = 1;
        } else if (r >= 0.0 && e[p] > -1.0 && e[p] <= 0.0 && bu) {
          beta = up;
          kind = 2;
        } else if (r < 0.0 && e[p] >= 1.0 && bu) {
          beta = up;
          kind = 2;
        } else if (r < 0.0 && e[p] >= 0.0 && e[p] < 1.0 && bl) {
          beta = lo;
          kind = 1;
        } else {
          continue;
        }
        const double v = s->xb[p] + t * r;
        const double over = r >= 0.0 ? v - beta : beta - v;
        if (cand == kNone || over > tx ||
            (over >= -tx && cand != kOwn && std::fabs(w[p]) > weight)) {
          cand = p;
          t = std::max((beta - s->xb[p]) / r, 0.0);
          weight = std::fabs(w[p]);
          code = kind;
        }
      }
      const double step = increase ? t : -t;
      // A step that does nothing, or whose pivot the factor cannot take
      // safely, is not made.
      if (cand == kNone || (t <= tx && placed) || (cand >= 0 && weight < 100.0 * tp)) {
        std::fill(w.begin(), w.end(), 0.0);
        continue;
      }
      ++iter;
      for (int32_t p = 0; p < m; ++p)
        if (w[p] != 0.0) s->xb[p] -= step * w[p];
      s->x[k] = xk + step;
      if (cand == kOwn) {
        if (!increase && !hl && hu) sysenv_fatal(s->sys, __FILE__, __LINE__, "Has no lower");
        ++moves;
        if (s->bk[k] == PURIF_BK_FX)
          s->sk[k] = PURIF_SK_FX;
        else if (increase)
          s->sk[k] = hu ? PURIF_SK_UP : PURIF_SK_SB;
        else
          s->sk[k] = hl ? PURIF_SK_LO : PURIF_SK_SB;
        if (increase && hu) s->x[k] = s->up[k];
        if (!increase && hl) s->x[k] = s->lo[k];
        if (!hl && !hu) s->x[k] = 0.0;
      } else {
        const basvar leaving = s->basis[cand];
        const int32_t v = leaving.kind == BASVAR_ARTIFICIAL ? -1 : purif_entryvar(*s, leaving);
        const double xbold = s->xb[cand];
        if (code != 1 && code != 2)
          sysenv_fatal(s->sys, __FILE__, __LINE__, "Unknown chuzr status");
        if (v >= 0) {
          s->x[v] = code == 2 ? s->up[v] : s->lo[v];
          s->sk[v] =
              s->bk[v] == PURIF_BK_FX ? PURIF_SK_FX : (code == 2 ? PURIF_SK_UP : PURIF_SK_LO);
        }
        s->sk[k] = PURIF_SK_BS;
        s->xb[cand] = s->x[k];
        bool accepted = false, refactored = false;
        const int32_t nart = s->nart;
        termcode = purif_state_replace(s, cand, k, &accepted, &refactored);
        if (refactored) purif_printfactorstats(s->sys, s->param, s->lu, 10);
        if (refactored && prlev != 0) {
          sysenv_printf(s->sys, "Refactored. Number artificials insertered: %d\n", s->nart - nart);
          if (s->nart > nart)
            sysenv_printf(s->sys, "Artificial variables are inserted: %d\n", s->nart - nart);
        }
        if (!accepted) {
          // The factor kept the old column: the step is taken back.
          s->sk[k] = skold;
          s->xb[cand] = xbold;
          for (int32_t p = 0; p < m; ++p)
            if (w[p] != 0.0) s->xb[p] += step * w[p];
          s->x[k] = xk;
          if (v >= 0) {
            s->sk[v] = PURIF_SK_BS;
            s->x[v] = s->xb[cand];
          }
        }
        if (refactored) purif_state_basicvalues(s);
      }
      std::fill(w.begin(), w.end(), 0.0);
      if (termcode != 0) break;
      nbad = violations(*s, &e);
      nsk = misplaced(*s);
      if (left()) pricing();
    }
  }
  if (prlev >= 2) sysenv_printf(s->sys, "Done primal polish\n");
  info->primaliter += iter;
  info->primalmoves += moves;
  return termcode;
}
