// The primal phase of the purification: superbasic elimination. Each
// variable left strictly between its bounds (status SB) is moved along the
// direction that keeps A x - xc as it is, the basic values following, until it
// reaches one of its own bounds (it becomes nonbasic there) or a basic
// variable reaches one of its bounds first (the two are exchanged and the
// factor is updated by column replacement). Both directions are examined at
// once; the one whose blocking pivot is larger is taken, so that the
// exchanges keep the basis well conditioned. An exchange with a tiny pivot
// or a huge step is rejected and the variable stays superbasic for the
// clean phase. Primal only (mode 1, from an interior certificate of dual
// infeasibility) the direction is the one whose reduced cost does not raise
// the objective; when no bound limits it the column and the basic values'
// rates make a ray of unboundedness, which ends the phase.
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

// Markers of the ratio test: no limit, the variable's own bound.
constexpr int32_t kNone = -1, kOwn = -2;

struct direction {
  int32_t slot = kNone;  // basis position, kOwn or kNone
  double step = 0.0;     // >= 0
  double weight = 0.0;   // pivot magnitude
  int32_t code = 0;      // 1 the basic variable at its lower, 2 at its upper bound
};

// Offers the basis position p, whose basic value moves at rate r per unit
// step from value v with bounds lo and up, to a direction: a bound reached
// earlier (by more than tx) wins; one reached within tx of the current
// step wins when its pivot is larger.
void offer(direction *d, int32_t p, double r, double v, bool haslo, double lo, bool hasup,
           double up, double tx)
{
  double bound = 0.0;
  int32_t code = 0;
  if (r > 0.0 && hasup) {
    bound = up;
    code = 2;
  } else if (r < 0.0 && haslo) {
    bound = lo;
    code = 1;
  } else {
    return;
  }
  // A basic variable far beyond the bound it moves away from does not limit
  // the step: stopping it there would put it on its bound with a jump that
  // all the other basic values follow. A small violation blocks at once and
  // the variable leaves on its bound.
  const double far = 1000.0 * tx;
  if ((code == 2 && v > up + far * std::max(1.0, std::fabs(up))) ||
      (code == 1 && v < lo - far * std::max(1.0, std::fabs(lo))))
    return;
  const double at = v + r * d->step;  // the value at the direction's step
  const double over = code == 2 ? at - bound : bound - at;
  const double w = std::fabs(r);
  if (d->slot == kNone || over > tx) {
    d->slot = p;
    d->step = std::max((bound - v) / r, 0.0);
    d->weight = w;
    d->code = code;
  } else if (over >= -tx && w > d->weight && d->slot != kOwn) {
    d->slot = p;
    d->weight = w;
    d->code = code;
  }
}

// A column whose objective improves without limit in the direction that w
// gives (d_k < 0: x_k increases, the basic values following by -w): the ray
// is written over the solution, x_k = -sigma and the basic values sigma w,
// everything else 0; the superbasic variables take a status by their keys.
int32_t unbounded(purif_state *s, const purif_view &view, int32_t k, double dk,
                  std::vector<double> &w)
{
  const int32_t nv = s->n + s->m;
  const double sigma = dk < 0.0 ? -1.0 : 1.0;
  if (s->param->prlev != 0) sysenv_printf(s->sys, "Dual infeasible\n");
  purif_info *info = s->info;
  if (!info) sysenv_fatal(s->sys, __FILE__, __LINE__, "No result record");
  info->prosta = 5;
  info->solsta = 6;
  info->certvalid = 1;
  info->certkind = 1;
  info->certindex = k;
  info->certsign = sigma;
  std::fill(s->xb.begin(), s->xb.end(), 0.0);
  std::fill(s->x.begin(), s->x.end(), 0.0);
  for (int32_t q = 0; q < view.d; ++q) {
    if (w[q] == 0.0) continue;
    const int32_t p = purif_viewpos(view, q);
    s->xb[p] = sigma * w[q];
    if (s->basis[p].kind != BASVAR_ARTIFICIAL) s->x[purif_entryvar(*s, s->basis[p])] = s->xb[p];
    w[q] = 0.0;
  }
  for (int32_t v = 0; v < nv; ++v) {
    if (s->sk[v] != PURIF_SK_SB) continue;
    switch (s->bk[v]) {
    case PURIF_BK_UP: s->sk[v] = PURIF_SK_UP; break;
    case PURIF_BK_LO:
    case PURIF_BK_FX:
    case PURIF_BK_RA: s->sk[v] = PURIF_SK_LO; break;
    default: break;
    }
  }
  s->sk[k] = PURIF_SK_SB;
  s->x[k] = -sigma;
  return 1;
}

// The reduced cost of column k by the interior duals (0 for a logical or
// without them).
double interiorprice(const purif_state &s, int32_t k)
{
  if (k >= s.n || !s.yprice) return 0.0;
  return s.cost[k] - spmat_dotvec(s.prob->acols, k, s.yprice);
}

// Whether a certificate ended the phase.
bool certified(const purif_state &s) { return s.info && s.info->prosta != 0; }

// One candidate: returns 1 when it left its place (bound or basis).
int32_t eliminate(purif_state *s, const purif_view &view, int32_t k, std::vector<double> &a,
                  std::vector<double> &w, int32_t *termcode)
{
  const purif_settings *param = s->param;
  const int32_t d = view.d;
  const double tx = param->tolx, tp = param->tolpiv;
  const double f = 100.0, limit = (param->tolx / param->tolpiv) * 10000.0;
  const int64_t solvestart = osutil_now();
  purif_view_column(*s, view, k, a.data());
  purif_view_ftran(view, a.data(), w.data());
  std::fill(a.begin(), a.begin() + d, 0.0);
  if (s->info)
    purif_addstagetime(s->info, PURIF_STAGE_PRIMALSOLVE, osutil_now() - solvestart, 1, 0);
  const double xk = s->x[k];
  direction down, up;  // x_k decreases by g / increases by u
  const bool hl = purif_varhaslower(*s, k), hu = purif_varhasupper(*s, k);
  if (hl) {
    down = {kOwn, std::max(xk - s->lo[k], 0.0), 1.0, 3};
  } else if (!hu && xk >= 0.0) {
    down = {kOwn, xk, 1.0, 3};
  }
  if (hu) {
    up = {kOwn, std::max(s->up[k] - xk, 0.0), 1.0, 4};
  } else if (!hl && xk <= 0.0) {
    up = {kOwn, -xk, 1.0, 4};
  }
  double wmax = 0.0;
  for (int32_t q = 0; q < d; ++q) {
    const double wp = w[q];
    wmax = std::max(wmax, std::fabs(wp));
    if (std::fabs(wp) <= tp) continue;
    const int32_t p = purif_viewpos(view, q);
    const basvar &b = s->basis[p];
    bool haslo = true, hasup = true;
    double lo = 0.0, hi = 0.0;
    if (b.kind != BASVAR_ARTIFICIAL) {
      const int32_t v = purif_entryvar(*s, b);
      haslo = purif_varhaslower(*s, v);
      hasup = purif_varhasupper(*s, v);
      lo = s->lo[v];
      hi = s->up[v];
    }
    // Going down by g the basic value moves by +w g, going up by -w u.
    offer(&down, q, wp, s->xb[p], haslo, lo, hasup, hi, tx);
    offer(&up, q, -wp, s->xb[p], haslo, lo, hasup, hi, tx);
  }
  // Primal only (mode 1): the direction is the one that does not increase
  // the objective, priced by the reduced cost d_k = c_k - c_B'w.
  double dk = 0.0;
  if (param->mode == 1) {
    dk = s->cost[k];
    for (int32_t q = 0; q < d; ++q) {
      if (w[q] == 0.0) continue;
      const basvar &b = s->basis[purif_viewpos(view, q)];
      if (b.kind != BASVAR_ARTIFICIAL) dk -= s->cost[purif_entryvar(*s, b)] * w[q];
    }
    if (std::fabs(dk) <= param->tols) dk = 0.0;
  }
  direction *take = nullptr;
  // The ray is taken on the whole basis only: a block's column stays
  // superbasic for the last pass to take up.
  const auto unlimited = [&]() {
    if (view.pos == nullptr) return unbounded(s, view, k, dk, w);
    std::fill(w.begin(), w.begin() + d, 0.0);
    return 0;
  };
  if (dk > 0.0) {
    // Decreasing pays: the own lower bound is taken when no basic variable
    // stops the step before it.
    if (hl && (down.slot == kNone || tx + down.step >= xk - s->lo[k]))
      down = {kOwn, std::max(std::min(down.step, xk - s->lo[k]), 0.0), 1.0, 3};
    if (down.slot == kNone) return unlimited();
    take = &down;
  } else if (dk < 0.0) {
    if (hu && (up.slot == kNone || tx + up.step >= s->up[k] - xk))
      up = {kOwn, std::max(std::min(up.step, s->up[k] - xk), 0.0), 1.0, 4};
    if (up.slot == kNone) return unlimited();
    take = &up;
  } else {
    if (down.slot == kNone && up.slot == kNone) {
      // Every variable has its own bound, or 0 for a free one, on one side
      // at least: only primal-only pricing, or a value that is not a
      // number, leaves no direction.
      if (param->mode != 1 && !std::isnan(xk))
        sysenv_fatal(s->sys, __FILE__, __LINE__, "Undetermined blocking status. chs: %d", 0);
      std::fill(w.begin(), w.begin() + d, 0.0);
      return 0;
    }
    // A variable that the interior solution puts at a bound goes that way;
    // a column whose reduced cost by the interior duals is beyond tols the
    // way that leaves it dual feasible at the bound it may reach (down when
    // it is positive); any other the way of the larger pivot.
    const double price = interiorprice(*s, k);
    if (s->isk[k] == PURIF_SK_LO && down.slot != kNone)
      take = &down;
    else if (s->isk[k] == PURIF_SK_UP && up.slot != kNone)
      take = &up;
    else if (price > param->tols && down.slot != kNone)
      take = &down;
    else if (price < -param->tols && up.slot != kNone)
      take = &up;
    else if (up.slot == kNone || (down.slot != kNone && down.weight >= up.weight))
      take = &down;
    else
      take = &up;
  }
  const double theta = take == &down ? -take->step : take->step;
  const int32_t slot = take->slot;
  if (slot >= 0) {
    const double piv = std::fabs(w[slot]);
    if (piv < 1e-12 * wmax || piv < tp * f || wmax > 1e12 || std::fabs(theta) > limit) {
      std::fill(w.begin(), w.begin() + d, 0.0);
      return 0;
    }
  }
  for (int32_t q = 0; q < d; ++q) {
    if (w[q] != 0.0) s->xb[purif_viewpos(view, q)] -= theta * w[q];
    w[q] = 0.0;
  }
  if (slot == kOwn) {
    ++s->primalmoves;
    if (take == &down) {
      s->sk[k] = hl ? (s->bk[k] == PURIF_BK_FX ? PURIF_SK_FX : PURIF_SK_LO) : PURIF_SK_SB;
      s->x[k] = hl ? s->lo[k] : 0.0;
    } else {
      s->sk[k] = hu ? (s->bk[k] == PURIF_BK_FX ? PURIF_SK_FX : PURIF_SK_UP) : PURIF_SK_SB;
      s->x[k] = hu ? s->up[k] : 0.0;
    }
    return 1;
  }
  s->x[k] = xk + theta;
  // The blocking basic variable leaves at the bound it reached.
  const int32_t pos = purif_viewpos(view, slot);
  const basvar leaving = s->basis[pos];
  const int32_t v = leaving.kind == BASVAR_ARTIFICIAL ? -1 : purif_entryvar(*s, leaving);
  const double vold = v >= 0 ? s->x[v] : 0.0, xbold = s->xb[pos];
  if (take->code != 1 && take->code != 2)
    sysenv_fatal(s->sys, __FILE__, __LINE__, "Unknown chuzr status");
  if (v >= 0) {
    const bool atup = take->code == 2;
    s->x[v] = atup ? s->up[v] : s->lo[v];
    if (s->bk[v] == PURIF_BK_FX)
      s->sk[v] = PURIF_SK_FX;
    else
      s->sk[v] = atup ? PURIF_SK_UP : PURIF_SK_LO;
  }
  s->sk[k] = PURIF_SK_BS;
  s->xb[pos] = s->x[k];
  bool accepted = false, refactored = false;
  const int32_t nart = s->nart;
  const int64_t replacestart = osutil_now();
  *termcode = purif_view_replace(s, view, slot, k, &accepted, &refactored);
  if (refactored && s->info)
    purif_addstagetime(s->info, PURIF_STAGE_PRIMALREFACTOR, osutil_now() - replacestart, 1, 0);
  if (s->lresp == LU_RES_UNSTABLE) purif_printfactorstats(s->sys, param, view.lu, 4);
  if (!accepted && s->lresp == LU_RES_UNSTABLE && param->prlev > 0)
    sysenv_printf(s->sys, "LU update was unstable but no refactor.\n");
  if (refactored) purif_printfactorstats(s->sys, param, view.lu, 10);
  if (refactored && s->nart > nart && param->prlev != 0) {
    sysenv_printf(s->sys, "Artificial variables are inserted: %d tolx: %e %e\n", s->nart - nart, tx,
                  std::sqrt(tx));
    sysenv_printf(s->sys, "tolrpiv: %-12.2e  safe: %-12.2e\n", 1e-12, f);
  }
  if (!accepted) {
    // The factor kept the old column: the step stays, the exchange does not.
    s->sk[k] = PURIF_SK_SB;
    s->xb[pos] = xbold;
    if (v >= 0) {
      s->sk[v] = PURIF_SK_BS;
      s->x[v] = vold;
    }
  }
  // A factor made anew keeps the basic values: artificials take the places
  // of the variables they push out at the same values (the phase's values
  // are refined once at its end).
  return 1;
}

}  // namespace

int32_t purif_primal_block(purif_state *s, const purif_view &view, int32_t count,
                           const int32_t *cands)
{
  int32_t termcode = 0;
  std::vector<double> a(std::max(view.d, 1), 0.0), w(std::max(view.d, 1), 0.0);
  for (int32_t t = count - 1; t >= 0 && termcode == 0 && !certified(*s); --t) {
    const int32_t k = cands[t];
    if (s->sk[k] != PURIF_SK_SB) continue;
    if (!purif_varhaslower(*s, k) && !purif_varhasupper(*s, k) && s->x[k] == 0.0) continue;
    ++s->primaliter;
    termcode = purif_state_poll(*s, 13, s->primaliter);
    if (termcode == 0) eliminate(s, view, k, a, w, &termcode);
  }
  return termcode;
}

int32_t purif_primal(purif_state *s, purif_info *info)
{
  const int64_t start = osutil_now();
  const int32_t m = s->m, nv = s->n + m;
  const int32_t prlev = s->param ? s->param->prlev : 0;
  systimert phase, elapsed;
  sysenv_timerstart(s->sys, &phase);
  sysenv_printbegin(s->sys, "Purifcation primal", 1, prlev);
  int32_t termcode = purif_state_hook(*s, 12);
  // Many superbasic columns are first eliminated in groups on leading
  // blocks of an ordered basis; the rest, and the variables that the
  // groups' factors pushed out, on the whole basis.
  int32_t nsb = 0;
  for (int32_t j = 0; j < s->n; ++j) nsb += s->sk[j] == PURIF_SK_SB;
  if (termcode == 0 && nsb >= PURIF_GROUPSIZE) {
    termcode = purif_primal_groups(s);
    if (termcode == 0 && !certified(*s)) termcode = purif_state_factor(s);
  }
  // The final block: what is left, on the whole basis.
  systimert block;
  sysenv_timerstart(s->sys, &block);
  sysenv_printbegin(s->sys, "Final block.", 2, prlev);
  std::vector<int32_t> list;
  std::vector<char> inlist(nv, 0);
  for (int32_t k = 0; k < nv; ++k)
    if (s->sk[k] == PURIF_SK_SB) {
      list.push_back(k);
      inlist[k] = 1;
    }
  std::vector<double> a(m, 0.0), w(m, 0.0);
  // Each variable is eliminated at most a few times: a refactorization may
  // push variables back out of the basis.
  const int64_t cap = 4 * static_cast<int64_t>(nv) + 100;
  while (!list.empty() && termcode == 0 && !certified(*s) && s->primaliter < cap) {
    const int32_t k = list.back();
    list.pop_back();
    if (s->sk[k] != PURIF_SK_SB) continue;
    // A free variable at 0 is in its place.
    if (!purif_varhaslower(*s, k) && !purif_varhasupper(*s, k) && s->x[k] == 0.0) continue;
    ++s->primaliter;
    inlist[k] = 0;
    termcode = purif_state_poll(*s, 13, s->primaliter);
    if (termcode != 0) break;
    const int32_t before = s->nrefactor;
    eliminate(s, purif_state_view(*s), k, a, w, &termcode);
    // After a refactorization the superbasic variables not in the list (those
    // it pushed out of the basis, and those whose exchange was rejected on the
    // old factor) are taken up again after the others.
    if (s->nrefactor != before) {
      std::vector<int32_t> again;
      for (int32_t v = 0; v < nv; ++v)
        if (s->sk[v] == PURIF_SK_SB && !inlist[v]) {
          again.push_back(v);
          inlist[v] = 1;
        }
      list.insert(list.begin(), again.begin(), again.end());
    }
  }
  sysenv_timerelapsed(s->sys, &elapsed, nullptr, &block);
  sysenv_printend(s->sys, "Final block", 2, prlev, &elapsed);
  int32_t left = 0;
  for (int32_t j = 0; j < s->n; ++j) left += s->sk[j] == PURIF_SK_SB;
  if (prlev > 2) sysenv_printf(s->sys, "# super basics: %d\n", left);
  // Primal only, the superbasic columns left are the clean phase's: the
  // clean-up section is closed here.
  if (termcode == 0 && !certified(*s) && s->param->mode == 1 && left > 0)
    sysenv_printend(s->sys, "Cleaning up", 2, prlev, nullptr);
  if (prlev > 2) {
    char name[OPTDAT_NAMELEN];
    sysenv_printf(s->sys, "%-14s: %-s\n", "Solver status", optdat_termname(termcode, name));
    optdat_solstaname(info->prosta, name);
    sysenv_printf(s->sys, "%-14s: %-s\n", "Problem status", name);
  }
  info->phasecount[0] += s->groups;
  info->phasecount[1] += s->blockfactors;
  info->primaliter += s->primaliter;
  info->primalmoves += s->primalmoves;
  purif_addstagetime(info, PURIF_STAGE_PRIMAL, osutil_now() - start, 1, 0);
  const int32_t end = purif_state_hook(*s, 14);
  sysenv_timerelapsed(s->sys, &elapsed, nullptr, &phase);
  sysenv_printend(s->sys, "Purifcation primal", 1, prlev, &elapsed);
  return termcode != 0 ? termcode : end;
}
