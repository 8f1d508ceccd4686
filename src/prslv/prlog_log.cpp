// Presolve log: formatted lines under the settings' log_level, the BEGIN and
// END brackets of every stage (with statistics and, when timed, the stage
// time, the run time and the share of stages 0..6), the dump lines of
// constraints and variables, and the report of an infeasible constraint.
// Everything prints through the presolve object's system environment.
#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/optdat.h"
#include "prslv/prlog.h"

namespace {

// Indexed by the kind argument of the dump functions, so the order of the entries has to match the
// PRSLV_DUMP_ codes that callers pass.
const char *kKinds[15] = {"",         "current",   "fixing",    "infeasible", "modified",
                          "freeing",  "singleton", "forcing",   "eliminate",  "empty",
                          "relaxing", "conpiv",    "dominated", "updated",    "perturbed"};

// A bound value: exponent form at magnitudes up to 1e-5 or from 1e5 on.
void printbound(sysenvt *env, double v)
{
  // The magnitude decides, so negative values follow the same rule: 0 and 250000 print in exponent
  // form, -99999.5 prints as -99999.500000. Both forms pad to 18 characters to keep the columns
  // aligned.
  double m = std::fabs(v);
  if (m <= 1e-5 || m >= 100000.0)
    sysenv_printf(env, "%-18.6e", v);
  else
    sysenv_printf(env, "%-18.6f", v);
}

// One dump line; letter is 'C' or 'V', kind of the name function 0 or 1.
void dumpline(const prslv_settings *settings, const prslv *p, int32_t level, int32_t withcount,
              int32_t kind, char letter, int32_t namekind, int32_t index, int32_t bk, double bl,
              double bu)
{
  // The comparison is strict: a line of level 5 appears from log_level 6 on, one of level 0 from
  // log_level 1 on.
  if (settings->log_level <= level) return;
  sysenvt *env = p->sysenv;
  char name[32];
  const char *text = p->namefunc ? p->namefunc(p->namehandle, namekind, index, 0) : nullptr;
  sysenv_strlcpy(sizeof(name), name, text);
  // Both branches fill seven characters, so lines with and without the record count line up.
  if (withcount)
    sysenv_printf(env, "%-6d ", static_cast<int32_t>(p->stk_num));
  else
    sysenv_printf(env, "%-6s ", "");
  // A kind outside 0..14 gets an empty label instead of reading past the table.
  const char *label = kind >= 0 && kind < 15 ? kKinds[kind] : "";
  // The printed index is shifted by log_index_base, while the name lookup above takes the
  // unshifted one.
  sysenv_printf(env, "%c %-10d %16s %-10s", letter, index + settings->log_index_base, name, label);
  char key[3];
  optdat_bkname(static_cast<uint32_t>(bk), key);
  sysenv_printf(env, " bk: %-2s bl: ", key);
  // The key decides whether a bound exists, not the value: a relaxed column keeps its old bound
  // values in the arrays, and those must not show up as bounds.
  if (prslv_haslower(bk))
    printbound(env, bl);
  else
    sysenv_printf(env, "%-18s", "NONE");
  sysenv_printf(env, " bu: ");
  if (prslv_hasupper(bk))
    printbound(env, bu);
  else
    sysenv_printf(env, "%-18s ", "NONE");
  sysenv_printf(env, "\n");
}

}  // namespace

void prslv_printf(const prslv_settings *settings, const prslv *p, int32_t level, const char *format,
                  ...)
{
  if (settings->log_level <= level) return;
  va_list args;
  va_start(args, format);
  sysenv_vprintf(p->sysenv, format, args);
  va_end(args);
}

void prslv_log_begin(const prslv_settings *settings, const prslv *p, const char *title,
                     systimert *timer)
{
  // Starting the timer does not depend on log_level. A null timer marks a stage that is not timed.
  if (settings->timing_level && timer) sysenv_timerstart(p->sysenv, timer);
  if (settings->log_level >= 2) sysenv_printf(p->sysenv, "--- BEGIN %s\n", title);
}

void prslv_log_end(const prslv_settings *settings, const prslv *p, const prslv_stats *stats,
                   const char *title, int32_t code, const systimert *timer)
{
  // Same threshold as the BEGIN line, so the brackets appear in pairs or not at all.
  if (settings->log_level < 2) return;
  sysenvt *env = p->sysenv;
  prslv_printf(settings, p, 0, "Problem status: %d\n", stats->status);
  // These three counts need log_level 3; at log_level 2 just the status and the END line come out.
  prslv_printf(settings, p, 2, "# reductions                      : %d\n",
               static_cast<int32_t>(p->stk_num));
  prslv_printf(settings, p, 2, "Total number of freed constraints : %d\n", stats->free_con_after);
  prslv_printf(settings, p, 2, "Total number of fixed variables   : %d\n", stats->fixed_var_after);
  // The line stays open here because the timing fields may follow; the newline comes last in
  // either case.
  sysenv_printf(env, "--- END %s [%d]", title, code);
  if (settings->timing_level && timer) {
    systimert span;
    sysenv_timerelapsed(env, &span, nullptr, timer);
    sysenv_printf(env, "[%.2f]", sysenv_timersec(env, &span));
    sysenv_timerelapsed(env, &span, nullptr, &stats->start);
    // The floor of 1e-4 seconds keeps the division below finite when the run has barely started.
    double run = std::max(sysenv_timersec(env, &span), 1e-4);
    sysenv_printf(env, "[%.2f]", run);
    double staged = 0.0;
    for (int k = 0; k <= 6; ++k) staged += sysenv_timersec(env, &stats->stage_time[k]);
    // With 1.5 s summed over the stages and a run time of 2.0 s this prints [75.0%].
    sysenv_printf(env, "[%.1f%%]", 100.0 * staged / run);
  }
  sysenv_printf(env, "\n");
}

// The bounds come from the caller rather than from p, so a reduction can dump a constraint both
// before and after its change, as prslv_perturbcon does.
void prslv_dumpcon(const prslv_settings *settings, const prslv *p, int32_t level, int32_t withcount,
                   int32_t kind, int32_t i, int32_t bk, double bl, double bu)
{
  dumpline(settings, p, level, withcount, kind, 'C', 0, i, bk, bl, bu);
}

void prslv_dumpvar(const prslv_settings *settings, const prslv *p, int32_t level, int32_t withcount,
                   int32_t kind, int32_t j, int32_t bk, double bl, double bu)
{
  dumpline(settings, p, level, withcount, kind, 'V', 1, j, bk, bl, bu);
}

int32_t prslv_reportinfeasible(const prslv_settings *settings, const prslv *p, prslv_stats *stats,
                               int32_t i, int32_t bk, double bl, double bu, int32_t n,
                               const int32_t *cols, const double *vals)
{
  // Set before any printing, so the status is recorded even when log_level silences the report.
  stats->status = 4;
  prslv_printf(settings, p, 0, "Infeasible in constraint '%s' (%d)\n", "",
               i + settings->log_index_base);
  // Two lines for comparison: the bounds stored in p, then those the caller passed in.
  prslv_dumpcon(settings, p, 0, 0, PRSLV_DUMP_CURRENT, i, p->bkc[i], p->blc[i], p->buc[i]);
  prslv_dumpcon(settings, p, 0, 0, PRSLV_DUMP_INFEASIBLE, i, bk, bl, bu);
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = cols[k];
    // Fixed variables are left out, so the listed entries are those of variables that can still
    // move.
    if (p->bkx[j] == BK_FX) continue;
    prslv_printf(settings, p, 5, "a[%d,%d]=%e\n", i + settings->log_index_base,
                 j + settings->log_index_base, vals[k]);
    prslv_dumpvar(settings, p, 5, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  }
  // The return value carries no sign of infeasibility; callers have to look at stats->status.
  return 0;
}
