// Statistics, timers, progress-report preparation and printing of the
// classic simplex. None of these operations fails; unknown statuses and codes
// print their fallback names.
#include "simplex/simplexstat.h"

#include <algorithm>
#include <cstring>

#include "cpub/sysenv.h"
#include "prslv/optdat.h"
#include "prslv/optdef.h"
#include "simplex/simplexparam.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// Keeps the run record of the classic simplex and turns it into progress reports and printed
// output. A run clears the record with simplex_stat_init, opens a slot with simplex_stat_start,
// books time through simplex_timer_add and closes the slot with simplex_stat_stop, whose end time
// simplex_print_timers needs for its percentages. For a progress report, simplex_prepare_callback
// rewrites the reported values in place before simplex_progress hands the record to the caller.
// The names below are indexed by the SIMPLEX_TIMER_ constants, so a new timer needs its name at
// the same position and a larger SIMPLEX_TIMERS.
const char *const timer_names[SIMPLEX_TIMERS] = {
    "Time for stepsize",  "Stepsize in uprow",    "Time for selection",   "Time for que search",
    "Time for que upd.",  "Time for weight upd.", "Time forming s",       "Time v'Acolt",
    "LU factor",          "LU update",            "Sparse LU ftran LU",   "Sparse LU ftran L",
    "Sparse LU ftran U",  "Sparse LU btran",      "Dense LU ftran",       "Dense LU btran",
    "Updating sol. infeas", "Updating sol. fea",  "Solves in updating",   "Forming XB",
    "Pertubation",        "Building acolt",       "Mixed set up",         "Other (mixed)",
    "Cleaning",           "Crash",                "Crash LU",             "Scaling",
    "Dual obj",           "Primal obj",           "Boundswap",            "Update col",
    "Setup",              "Dualizer getprimal",   "Dualizer getdual",
};

void swap(double &a, double &b)
{
  const double t = a;
  a = b;
  b = t;
}

// Minus zero and NaN fail the test and come back unchanged.
double absval(double v) { return v < 0.0 ? -v : v; }

}  // namespace

void simplex_stat_init(sysenvt *sys, simplexstatt *stat)
{
  (void)sys;
  // This also clears the progress function and its handle, so they have to be set after the call,
  // not before it.
  std::memset(stat, 0, sizeof *stat);
  stat->cleanup = 1;
  stat->perturb_allowed = 1;
  stat->firstreport = 1;
  stat->dualdecision = 3;
  stat->primal_word_a = 1;
  stat->primal_word_b = 1;
  stat->seed = 23456;
  // Zero in its own form (sign +1), which a zero-filled counter lacks.
  for (bigint *b : {&stat->acolt_work, &stat->rho_entries, &stat->row_entries, &stat->work_ftran,
                    &stat->dse_work, &stat->pricework})
    bigint_zero(b);
}

void simplex_stat_start(sysenvt *sys, simplexstatt *stat, int32_t s, int32_t m, int32_t n)
{
  sysenv_timerstart(sys, &stat->slot_start[s]);
  stat->iter[s] = 0;
  stat->infiter[s] = 0;
  stat->degiter[s] = 0;
  stat->boundswaps[s] = 0;
  stat->badevents[s] = 0;
  stat->stat_numcon[s] = m;
  stat->stat_numvar[s] = n;
  for (int32_t k = 0; k < SIMPLEX_TIMERS; ++k) sysenv_timerzero(sys, &stat->timer[s][k]);
  stat->reserved4[s] = 0;
  stat->refactors[s] = 0;
  stat->quesearch_count[s] = 0;
  stat->quesearch_total[s] = 0;
}

void simplex_stat_stop(sysenvt *sys, simplexstatt *stat, int32_t s)
{
  // Until this runs, slot_end keeps its earlier value and the span printed for the slot means
  // nothing.
  sysenv_timerstart(sys, &stat->slot_end[s]);
}

void simplex_timer_add(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t s,
                       int32_t k, const systimert *start)
{
  // The test comes before any use of start, so callers may pass a start they never set, as
  // simplex_primaldualobj does when timing is off.
  if (!par->timing) return;
  sysenv_timeraccum(sys, &stat->timer[s][k], nullptr, start);
}

int32_t simplex_progress(sysenvt *sys, const simplexstatt *stat, int32_t code)
{
  if (!stat->progress) return 0;
  return optdef_mapcallbackret(sys, stat->progress(stat->progresshandle, code, stat));
}

// Works in place and is not idempotent: a second call without fresh values would exchange primal
// and dual again. The order matters too, since the objective and infeasibility swap applies to the
// values as the run wrote them, before the primal and dual exchange.
void simplex_prepare_callback(simplexstatt *stat, int32_t *code)
{
  // Both objectives are saved first because the assignments overwrite them. A primobj of -3 with
  // priminf 7 becomes primobj 7 and priminf 3; the absolute value keeps an infeasibility from
  // being reported negative.
  if (stat->swapobjinf) {
    const double primobj = stat->primobj, dualobj = stat->dualobj;
    stat->primobj = stat->priminf;
    stat->priminf = absval(primobj);
    stat->dualobj = stat->dualinf;
    stat->dualinf = absval(dualobj);
  }
  if (stat->dualized) {
    swap(stat->primobj, stat->dualobj);
    swap(stat->priminf, stat->dualinf);
    // Codes 52 to 56 trade places with 57 to 61, so 55 (primal iteration) becomes 60 (dual
    // iteration) and 60 becomes 55. Other codes pass unchanged.
    if (*code >= 52 && *code <= 61) *code = *code <= 56 ? *code + 5 : *code - 5;
  }
  if (stat->combinestat) {
    // Slot 3 is recomputed from slots 1 and 2 rather than added to, so repeated reports do not
    // count iterations twice.
    stat->iter[3] = stat->iter[1] + stat->iter[2];
    stat->degiter[3] = stat->degiter[1] + stat->degiter[2];
    if (*code >= 52 && *code <= 61) {
      // Runs after the exchange above, so the preset replaces the value already in the caller's
      // form.
      if (stat->maximize)
        stat->primobj = -stat->objpreset;
      else
        stat->dualobj = stat->objpreset;
    }
  }
}

void usimplex_scatter_xb(sysenvt *sys, int32_t m, const int32_t *heading, double *xc, double *xx,
                         const double *xb)
{
  (void)sys;
  // Indices below m are logicals, the rest structurals shifted by m. With m = 3 and heading {4, 0,
  // 3}, the three values go to xx[1], xc[0] and xx[0]. A negative index would pass the k < m test
  // and land before xc. Nonbasic entries of xc and xx are left as they are.
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = heading[i];
    if (k < m)
      xc[k] = xb[i];
    else
      xx[k - m] = xb[i];
  }
}

namespace {

// The dual objective's share of one item with dual value g.
double dual_share(int32_t prosta, int32_t bk, double bl, double bu, int32_t sk, double g)
{
  // The split keeps l - u equal to g unless a wrong-signed part is clipped. A fixed item with both
  // bounds 5 and g = -2 gets l = 0 and u = 2, hence a share of -10.
  double l = 0.0, u = 0.0;
  if (sk == ZLM_SK_FIX) {
    l = std::max(g, 0.0);
    u = std::max(-g, 0.0);
  } else if (sk == ZLM_SK_UPR) {
    // Without dual feasibility a wrong-signed g still counts: with g = 0.1 and bu = 10 the share
    // is 1, while prosta 3 clips it to 0.
    u = prosta == 3 ? std::max(-g, 0.0) : -g;
  } else if (sk == ZLM_SK_LOW) {
    l = prosta == 3 ? std::max(g, 0.0) : g;
  } else if (g > 0.0) {
    if (simplex_haslower(bk))
      l = g;
    else
      u = -g;
  } else if (simplex_hasupper(bk)) {
    u = -g;
  } else {
    l = g;
  }
  double v = 0.0;
  // The key decides whether a bound is read at all, so a placeholder in bl or bu never enters the
  // sum. A free item contributes 0 whatever its g.
  if (simplex_haslower(bk)) v += l * bl;
  if (simplex_hasupper(bk)) v -= u * bu;
  return v;
}

}  // namespace

void simplex_primaldualobj(sysenvt *sys, int32_t slot, const simplexparamt *par, simplexstatt *stat,
                           int32_t prosta, int32_t numcon, int32_t numvar, double *primobj,
                           double *dualobj, double cfix, const int32_t *bkc, const double *blc,
                           const double *buc, const int32_t *bkx, const double *blx,
                           const double *bux, const int32_t *skc, const double *yc,
                           const int32_t *skx, const double *d, const double *cc, const double *c,
                           const double *xc, const double *xx)
{
  systimert start{};
  if (par->timing) sysenv_timerstart(sys, &start);
  double pobj = cfix, dobj = cfix;
  if (primobj) {
    // A null cc ends the loop at once, so xc is not read either; the same holds for c and xx
    // below.
    for (int32_t i = 0; i < numcon && cc; ++i) pobj += cc[i] * xc[i];
    for (int32_t j = 0; j < numvar && c; ++j) pobj += c[j] * xx[j];
  }
  if (dualobj) {
    for (int32_t i = 0; i < numcon; ++i)
      dobj += dual_share(prosta, bkc[i], blc[i], buc[i], skc[i], yc[i]);
    for (int32_t j = 0; j < numvar; ++j)
      dobj += dual_share(prosta, bkx[j], blx[j], bux[j], skx[j], d[j]);
  }
  simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_DUALOBJ, &start);
  if (primobj) *primobj = pobj;
  if (dualobj) *dualobj = dobj;
}

void simplex_print_settings(sysenvt *sys, const simplexparamt *par, int32_t s, int32_t level)
{
  if (par->deblev < level) return;
  sysenv_printf(sys, "%-20s: %d\n", "optimizer", s);
  sysenv_printf(sys, "%-20s: %d\n", "deblev", par->deblev);
  sysenv_printf(sys, "%-20s: %d\n", "log freq", par->logfreq[s]);
  sysenv_printf(sys, "%-20s: %d\n", "select_method", par->select_method[s]);
  sysenv_printf(sys, "%-20s: %d\n", "selectifmethod", par->selectifmethod[s]);
  sysenv_printf(sys, "%-20s: %d\n", "max iterations", par->maxiter[s]);
  sysenv_printf(sys, "%-20s: %d\n", "hotstart", par->hotstart);
  sysenv_printf(sys, "%-20s: %e\n", "tolx", par->tolx[s]);
  sysenv_printf(sys, "%-20s: %e\n", "tols", par->tols[s]);
}

void simplex_print_statistics(sysenvt *sys, const simplexparamt *par, const simplexstatt *stat,
                              int32_t m, int32_t n, int32_t prosta, int32_t solsta, int32_t s,
                              int32_t level)
{
  if (par->deblev < level) return;
  // One buffer serves all the names, so each must be printed before the next lookup overwrites it.
  char name[OPTDAT_NAMELEN];
  sysenv_printf(sys, "%-20s: %-s\n", "Solver status",
                optdat_termname(static_cast<uint32_t>(stat->trmcode), name));
  optdat_solstaname(static_cast<uint32_t>(prosta), name);
  sysenv_printf(sys, "%-20s: %-s\n", "Problem status", name);
  optdat_prostaname(static_cast<uint32_t>(solsta), name);
  sysenv_printf(sys, "%-20s: %-s\n", "Solution status", name);
  sysenv_printf(sys, "%-20s: %-d\n", "Init. bas. number", stat->initbas_number[s]);
  sysenv_printf(sys, "%-20s: %-d\n", "Init. bas rank", stat->initbas_rank[s]);
  sysenv_printf(sys, "%-20s: %-d\n", "Init. LU is factored", stat->initbas_factored[s]);
  sysenv_printf(sys, "%-20s: %-d\n", "Iterations", stat->iter[s]);
  sysenv_printf(sys, "%-20s: %-d\n", "Deg. iterations", stat->degiter[s]);
  sysenv_printf(sys, "%-20s: %-d\n", "Inf. iterations", stat->infiter[s]);
  simplex_print_timers(sys, par, stat, s, 1);
  // No queue search was counted, so there is no average to form and the division by the count is
  // skipped.
  if (stat->quesearch_count[s] < 1) return;
  const double avg = static_cast<double>(stat->quesearch_total[s]) /
                     static_cast<double>(stat->quesearch_count[s]);
  sysenv_printf(sys, "%-20s: %-.0f\n", "Avg. que search", avg);
  // The average is set against m + 1 in slot 2 and m + n + 1 in slot 1; the 1 keeps the divisor
  // positive for an empty problem. In slot 2 with m = 99, an average of 25 prints as 25.00 pct.
  // Other slots print 0.
  double rel = 0.0;
  if (s == 2)
    rel = avg / (static_cast<double>(m) + 1.0);
  else if (s == 1)
    rel = avg / (static_cast<double>(m) + static_cast<double>(n) + 1.0);
  sysenv_printf(sys, "%-20s: %-.2f pct.\n", "Rel. avg. que search", 100.0 * rel);
}

void simplex_print_timers(sysenvt *sys, const simplexparamt *par, const simplexstatt *stat,
                          int32_t s, int32_t level)
{
  if (par->deblev < level || !par->timing) return;
  systimert span;
  sysenv_timerelapsed(sys, &span, &stat->slot_end[s], &stat->slot_start[s]);
  const double total = sysenv_timersec(sys, &span);
  systimert sum;
  sysenv_timerzero(sys, &sum);
  for (int32_t k = 0; k < SIMPLEX_TIMERS; ++k) {
    const double v = sysenv_timersec(sys, &stat->timer[s][k]);
    // A span of zero leaves the percentage empty instead of dividing by it.
    if (total != 0.0)
      sysenv_printf(sys, "%-20s: %-9.4f (%.2f%%)\n", timer_names[k], v, 100.0 * v / total);
    else
      sysenv_printf(sys, "%-20s: %-9.4f ()\n", timer_names[k], v);
    // Nothing removes overlap here: a span booked on two timers counts twice in the accounted
    // time.
    sysenv_timeradd(sys, &sum, &stat->timer[s][k]);
  }
  const double accounted = sysenv_timersec(sys, &sum);
  if (total != 0.0)
    sysenv_printf(sys, "%-20s: %-9.4f (%.2f%%)\n", "Accounted for", accounted,
                  100.0 * accounted / total);
  else
    sysenv_printf(sys, "%-20s: %-9s ()\n", "Accounted for", "");
}
