// The optimizer log (see zolmalog.h): the lines that the two routers of
// public callback codes write for each code, the problem header, the
// interior-point setup block, the presolve statistics block, the concurrent
// optimizer's summary, the read statistics line and the optimizer summary.
//
// Most lines are catalogue messages (logmsg.h), which test their own gates;
// the others are written with ZLM_echotask in the printf conventions behind
// a level gate (zolmalog_loglevelon) or a plain gate (ZLM_IPAR_LOG and the
// area parameter both non-zero). Items named pd, pi and pl are the task's
// private double, integer and 64-bit information items.
#include "zolma/messages/zolmalog.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "zolma.h"
#include "zolma/messages/logmsg.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog_facts.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Writes the log lines of the public callback codes and the larger blocks around them.
// zolmalog_publiclines offers a code to sharedlines first and, if that does not claim it, to
// lolines (which falls back on bilines) or to generallines, as the caller's flag says. The figures
// come from the task's item arrays when the line is written, so they must be stored before the
// code is raised. Gates are drawn from the log parameters, and headermark on the task keeps the
// problem header from being repeated. The remaining functions write or format parts that are
// called for directly.
int32_t ipar(const zlmtaskt *task, int32_t param) { return zolmatask_getint(task, param); }
double pd(const zlmtaskt *task, int32_t item) { return task->dinfprivate[item]; }
int32_t pi(const zlmtaskt *task, int32_t item) { return task->iinfprivate[item]; }
int64_t pl(const zlmtaskt *task, int32_t item) { return task->liinfprivate[item]; }

bool levelgate(const zlmtaskt *task, int32_t param)
{
  return zolmalog_loglevelon(task, ipar(task, param));
}

// Unlike levelgate this ignores the cut for later optimizations and does not compare sizes. With
// both parameters at 1 and a cut of 1 in a second optimization, levelgate is shut while this one
// is open.
bool plaingate(const zlmtaskt *task, int32_t param)
{
  return ipar(task, ZLM_IPAR_LOG) != 0 && ipar(task, param) != 0;
}

// Passing the text as an argument of "%s" keeps it from being read as a format.
void echo(zlmtaskt *task, const char *text) { ZLM_echotask(task, ZLM_STREAM_MSG, "%s", text); }

// The stage names of the simplex iteration line.
const char *phasename(int64_t stage)
{
  static const char *const names[] = {"P0", "P1", "P2", "P3", "D0", "D1", "D2", "D3"};
  // Stages count from 1: 1 gives "P0", 5 gives "D0" and 8 gives "D3", while 0 or 9 gives "NA". The
  // range test also guards the array index.
  return stage >= 1 && stage <= 8 ? names[stage - 1] : "NA";
}

// A solution status line: the status is named only when it is a status.
void solstaline(zlmtaskt *task, int32_t solsta, void (*line)(zlmtaskt *, const char *))
{
  // The test relies on the status constants running from ZLM_SOL_STA_UNKNOWN to
  // ZLM_SOL_STA_INTEGER_OPTIMAL. For a value outside them the line is left out altogether, so the
  // name buffer is not used unfilled.
  if (solsta < ZLM_SOL_STA_UNKNOWN || solsta > ZLM_SOL_STA_INTEGER_OPTIMAL) return;
  char name[ZLM_MAX_STR_LEN];
  ZLM_solstatostr(task, solsta, name);
  // The caller passes the catalogue message, which lets the interior-point and simplex optimizers
  // share this check.
  line(task, name);
}

void pdheader(zlmtaskt *task)
{
  // The widths 12, 12, 12, 12, 18, 12, 8 must stay equal to those in pdrow, or headings and
  // numbers drift apart.
  logmsg_pdsimplexheader(task, 12, "Piter", 12, "Diter", 12, "NPInf", 12, "NDInf", 18,
                         "Convergence", 12, "Restarts", 8, "Time");
}

// A primal-dual simplex row from the private items of its seven columns.
void pdrow(zlmtaskt *task, int32_t piter, int32_t diter, int32_t npinf, int32_t ndinf,
           int32_t convergence, int32_t restarts, int32_t time)
{
  // The arguments are item indexes, not values. Convergence and time index the private doubles and
  // the other five the private 64-bit integers; since all have the same type, a wrong order would
  // compile and read unrelated items.
  logmsg_pdsimplexrow(task, 12, pl(task, piter), 12, pl(task, diter), 12, pl(task, npinf), 12,
                      pl(task, ndinf), 18, 2, pd(task, convergence), 12, pl(task, restarts), 8, 2,
                      pd(task, time));
}

// A basis-identification summary: the initialization time, then iteration
// count and time of the primal phase, the dual phase and the 64-bit and
// 128-bit optimizers, from private items.
struct bisummaryitems {
  // The fields hold item indexes. Entry i of iter and entry i of time belong to the same stage: 0
  // primal, 1 dual, 2 the 64-bit and 3 the 128-bit optimizer.
  int32_t inittime;
  int32_t iter[4];
  int32_t time[4];
};

void bisummary(zlmtaskt *task, const bisummaryitems &s)
{
  // Each time takes a width and a number of decimals (12, 2), each iteration count a width alone,
  // so the arguments alternate between groups of three and of two.
  logmsg_bisummary(task, 12, "", 12, 2, pd(task, s.inittime), 12, pl(task, s.iter[0]), 12, 2,
                   pd(task, s.time[0]), 12, pl(task, s.iter[1]), 12, 2, pd(task, s.time[1]), 12,
                   pl(task, s.iter[2]), 12, 2, pd(task, s.time[2]), 12, pl(task, s.iter[3]), 12, 2,
                   pd(task, s.time[3]));
}

void intpntrow(zlmtaskt *task)
{
  // After the iteration cell each value follows its width and its decimals, for example 17, 9 for
  // the objectives. GFEAS and MU are private items, the rest public ones.
  logmsg_intpntrow(
      task, 3, task->iinf[ZLM_IINF_INTPNT_ITER], 8, 1, task->dinf[ZLM_DINF_INTPNT_PRIMAL_FEAS], 8,
      1, task->dinf[ZLM_DINF_INTPNT_DUAL_FEAS], 8, 1, pd(task, ZOLMA_PDINF_INTPNT_GFEAS), 10, 2,
      task->dinf[ZLM_DINF_INTPNT_OPT_STATUS], 17, 9, task->dinf[ZLM_DINF_INTPNT_PRIMAL_OBJ], 17, 9,
      task->dinf[ZLM_DINF_INTPNT_DUAL_OBJ], 8, 1, pd(task, ZOLMA_PDINF_INTPNT_MU), 6, 2,
      task->dinf[ZLM_DINF_INTPNT_TIME]);
}

// A simplex cell: the value in exponent form, or "NA" when it is not a number.
void simplexcell(zlmtaskt *task, int32_t width, int32_t decimals, double value)
{
  // Only NaN stands for a missing value; an infinite value still goes to the exponent cell.
  if (std::isnan(value))
    logmsg_cell_label4(task, width, "NA");
  else
    logmsg_cell_exp2(task, width, decimals, value);
}

void simplexrow(zlmtaskt *task)
{
  // The row is built from eight separate cells, and the last one ends the line. Nothing else may
  // be logged in between, and the widths 10, 10, 12, 12, 18, 18, 8, 8 must follow the header in
  // iteratingsimplex.
  logmsg_cell_label2(task, 10, task->liinf[ZLM_LIINF_SIMPLEX_ITER]);
  logmsg_cell_label3(task, 10, pl(task, ZOLMA_PLIINF_SIMPLEX_NUM_CAND));
  simplexcell(task, 12, 2, task->dinf[ZLM_DINF_SIM_PRIMAL_FEAS]);
  simplexcell(task, 12, 2, task->dinf[ZLM_DINF_SIM_DUAL_FEAS]);
  simplexcell(task, 18, 6, task->dinf[ZLM_DINF_SIM_PRIMAL_OBJ]);
  simplexcell(task, 18, 6, task->dinf[ZLM_DINF_SIM_DUAL_OBJ]);
  logmsg_cell_label4(task, 8, phasename(pl(task, ZOLMA_PLIINF_CURRENT_SIMPLEX_STAGE)));
  logmsg_cell_fixedeol2(task, 8, 2, task->dinf[ZLM_DINF_SIM_TIME]);
}

// Opens the simplex table: size, precision and hot start first, then the header under which
// simplexrow puts its rows.
void iteratingsimplex(zlmtaskt *task)
{
  logmsg_simplexsize(task, 12, task->iinf[ZLM_IINF_SIM_NUMCON], 12, task->iinf[ZLM_IINF_SIM_NUMVAR],
                     task->iinf[ZLM_IINF_SIM_SOLVE_DUAL] != 0 ? "Yes" : "No");
  logmsg_precision(task, pi(task, ZOLMA_PIINF_CURRENT_FLOAT_PRECISION));
  // Zero and negative values of the item both mean that no hot-start line is written.
  if (pi(task, ZOLMA_PIINF_SIMPLEX_HOTSTART) > 0) logmsg_hotstart(task);
  logmsg_simplexrow(task, 10, "Iter", 10, "Ncand", 12, "PFEAS", 12, "DFEAS", 18, "POBJ", 18, "DOBJ",
                    8, "STAGE", 8, "Time");
}

// withsize is true for the stand-alone optimizer and false for the runs inside basis
// identification, which go without the size line.
void pdsimplexbegin(zlmtaskt *task, bool withsize)
{
  logmsg_pdsimplexstarted(task);
  if (withsize)
    logmsg_simplexsize(
        task, 12, pl(task, ZOLMA_PLIINF_CURRENT_PRIMAL_DUAL_SIMPLEX_NUMCON), 12,
        pl(task, ZOLMA_PLIINF_CURRENT_PRIMAL_DUAL_SIMPLEX_NUMVAR),
        pl(task, ZOLMA_PLIINF_CURRENT_PRIMAL_DUAL_SIMPLEX_DUALIZED) != 0 ? "Yes" : "No");
  logmsg_precision2(task, pi(task, ZOLMA_PIINF_CURRENT_FLOAT_PRECISION));
  pdheader(task);
}

// The catalogue counterpart of zolmalog_foldingresult. It takes the time of the current folding
// from a private item, where that function shows the public one.
void foldingend(zlmtaskt *task)
{
  if (task->iinf[ZLM_IINF_FOLDING_APPLIED] != 0)
    logmsg_foldingfactor(task, 2, task->dinf[ZLM_DINF_FOLDING_FACTOR]);
  else
    logmsg_nofolding(task);
  logmsg_foldingterminated(task, 10, 2, pd(task, ZOLMA_PDINF_CURRENT_FOLDING_TIME));
}

void orderline(zlmtaskt *task, const char *text)
{
  // Matrix reordering obeys the level gate, so the cut can silence it in later optimizations; the
  // sensitivity and infeasibility lines below use the plain gate and are not affected by the cut.
  if (levelgate(task, ZLM_IPAR_LOG_ORDER)) echo(task, text);
}

void sensitivityline(zlmtaskt *task, const char *text)
{
  if (plaingate(task, ZLM_IPAR_LOG_SENSITIVITY)) echo(task, text);
}

// The end line of the primal or the dual analysis with its time item.
void sensitivityend(zlmtaskt *task, bool primal)
{
  // One gate covers both forms. The flag selects the text and the matching time item together, so
  // that the two cannot get out of step.
  if (!plaingate(task, ZLM_IPAR_LOG_SENSITIVITY)) return;
  if (primal)
    ZLM_echotask(task, ZLM_STREAM_MSG,
                 "Primal sensitivity analysis is terminated. Time: %-.2f.\n\n",
                 pd(task, ZOLMA_PDINF_SENSITIVITY_PRIMAL_TIME));
  else
    ZLM_echotask(task, ZLM_STREAM_MSG, "Dual sensitivity analysis is terminated. Time: %-.2f.\n\n",
                 pd(task, ZOLMA_PDINF_SENSITIVITY_DUAL_TIME));
}

void infeasanaline(zlmtaskt *task, const char *text)
{
  if (plaingate(task, ZLM_IPAR_LOG_INFEAS_ANA)) echo(task, text);
}

// The "Key - key : " forms of the setup blocks: first column 10, second 22,
// values 16, all left-justified.
constexpr int32_t K1 = -10, K2 = -22, V = -16;

// The linear optimizer's version of the setup block. Its caller has already passed the level gate,
// on which the echoed lines here depend.
void intpntsetup(zlmtaskt *task)
{
  char before[64], after[64];
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*d\n", K1, "Optimizer", K2, "threads", -V,
               task->iinf[ZLM_IINF_INTPNT_NUM_THREADS]);
  zolmalog_solvedform(task, task->iinf[ZLM_IINF_INTPNT_SOLVE_DUAL]);
  logmsg_optimizerconstraints(task, 16, pi(task, ZOLMA_PIINF_INTPNT_NUMCON));
  logmsg_optimizercones(task, 16, pi(task, ZOLMA_PIINF_INTPNT_NUMCONE));
  logmsg_optimizerscalarvars(task, 16, pi(task, ZOLMA_PIINF_INTPNT_NUMVAR), 16,
                             pi(task, ZOLMA_PIINF_INTPNT_NUMCONEVAR));
  logmsg_optimizersdvars(task, 16, pi(task, ZOLMA_PIINF_INTPNT_NUMBARVAR), 16,
                         pl(task, ZOLMA_PLIINF_INTPNT_LENBARVAR));
  // Compares the parameter itself, as the gate was passed by the caller. The two calls make one
  // line: the first has no line end and the second supplies it, so they must stay together under
  // this condition.
  if (ipar(task, ZLM_IPAR_LOG_INTPNT) >= 2) {
    ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*.2f", K1, "Factor", K2, "dense det. time",
                 -V, pd(task, ZOLMA_PDINF_INTPNT_FACTOR_SETUP_DETECT_DENSE_TIME));
    ZLM_echotask(task, ZLM_STREAM_MSG, "  %*s : %-*d\n", K2, "dense dim.", -V,
                 task->iinf[ZLM_IINF_INTPNT_FACTOR_DIM_DENSE]);
  }
  // Two conditions are nested: a positive ordering time shows the time alone, and the savings are
  // added only if the ordering was also employed.
  if (pd(task, ZOLMA_PDINF_INTPNT_FACTOR_SETUP_GP_ORDER_TIME) > 0) {
    ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*.2f\n", K1, "Factor", K2, "GP order time",
                 -V, pd(task, ZOLMA_PDINF_INTPNT_FACTOR_SETUP_GP_ORDER_TIME));
    if (pi(task, ZOLMA_PIINF_INTPNT_GP_ORDER_EMPLOYED) != 0) {
      char saved[64];
      zolmalog_counttext(task, saved, pl(task, ZOLMA_PLIINF_INTPNT_FACTOR_GP_ORDER_SAVED_NZS));
      ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*s  %*s : %-*.2e\n", K1, "Factor", K2,
                   "GP saved nzs", -V, saved, K2, "GP saved flops", -V,
                   pd(task, ZOLMA_PDINF_INTPNT_GP_ORDER_SAVED_FLOPS));
    }
  }
  // Both counts are turned into text first, since a large one is shown in exponent form and cannot
  // go through an integer format.
  zolmalog_counttext(task, before, pl(task, ZOLMA_PLIINF_INTPNT_FACTOR_NUM_NZ_BEFORE));
  zolmalog_counttext(task, after, task->liinf[ZLM_LIINF_INTPNT_FACTOR_NUM_NZ]);
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*s  %*s : %-*s\n", K1, "Factor", K2,
               "nonzeros before factor", -V, before, K2, "after factor", -V, after);
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*.2e\n", K1, "Factor", K2, "flops", -V,
               task->dinf[ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS]);
  // The end of the setup is announced before the column header, so that the header stands directly
  // above the first iteration row.
  logmsg_intpntsetupterminated(task, 2, task->dinf[ZLM_DINF_INTPNT_SETUP_TIME]);
  logmsg_intpntheader(task, 3, "ITE", 8, "PFEAS", 8, "DFEAS", 8, "GFEAS", 10, "PRSTATUS", 17,
                      "POBJ", 17, "DOBJ", 8, "MU", 6, "TIME");
}

void presolveend(zlmtaskt *task, bool lo)
{
  // The linear optimizer's form adds the statistics block and shows the time of the current
  // presolve; the general form shows the public presolve time.
  if (lo) {
    zolmalog_presolvestats(task);
    logmsg_presolveterminated(task, 10, 2, pd(task, ZOLMA_PDINF_CURRENT_PRESOLVE_TIME));
  } else if (levelgate(task, ZLM_IPAR_LOG_PRESOLVE)) {
    logmsg_presolveterminated(task, 8, 2, task->dinf[ZLM_DINF_PRESOLVE_TIME]);
  }
}

// The lines of the codes that both routers write alike; false when the code
// has none of these.
bool sharedlines(zlmtaskt *task, int32_t code)
{
  // A case returns true even when its gates let nothing through, because zolmalog_publiclines
  // takes false as leave to try the router's own codes.
  switch (code) {
  case ZLM_CALLBACK_BEGIN_DUAL_SENSITIVITY:
    sensitivityline(task, "Dual sensitivity analysis is started.\n");
    return true;
  case ZLM_CALLBACK_BEGIN_INFEAS_ANA:
    infeasanaline(task, "Infeasibility analyzer is started.\n");
    return true;
  case ZLM_CALLBACK_BEGIN_OPTIMIZER:
    // The problem header must precede the start message. It marks the task when written, so an
    // optimizer started after a primal repair does not write it again.
    zolmalog_problemheader(task);
    logmsg_optimizerstarted(task);
    return true;
  case ZLM_CALLBACK_BEGIN_PRIMAL_REPAIR:
    zolmalog_problemheader(task);
    logmsg_repairstarted(task);
    return true;
  case ZLM_CALLBACK_BEGIN_PRIMAL_SENSITIVITY:
    sensitivityline(task, "Primal sensitivity analysis is started.\n");
    return true;
  case ZLM_CALLBACK_BEGIN_QCQO_REFORMULATE: logmsg_qtoconicstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_READ: logmsg_readingstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_SIMPLEX: logmsg_simplexstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_TO_CONIC: logmsg_conicreformstarted(task); return true;
  case ZLM_CALLBACK_END_DUAL_SENSITIVITY: sensitivityend(task, false); return true;
  case ZLM_CALLBACK_END_INFEAS_ANA:
    infeasanaline(task, "Infeasibility analyzer ended.\n");
    return true;
  case ZLM_CALLBACK_END_OPTIMIZER:
    logmsg_optimizerterminated(task, 8, 2, task->dinf[ZLM_DINF_OPTIMIZER_TIME]);
    return true;
  case ZLM_CALLBACK_END_PRIMAL_REPAIR: logmsg_repairterminated(task); return true;
  case ZLM_CALLBACK_END_PRIMAL_SENSITIVITY: sensitivityend(task, true); return true;
  case ZLM_CALLBACK_END_QCQO_REFORMULATE:
    logmsg_qtoconicterminated(task, 8, 2, task->dinf[ZLM_DINF_QCQO_REFORMULATE_TIME]);
    return true;
  case ZLM_CALLBACK_END_READ:
    logmsg_readingterminated(task, 2, task->dinf[ZLM_DINF_READ_DATA_TIME]);
    return true;
  case ZLM_CALLBACK_END_SIMPLEX:
    // The status comes before the end line and is skipped when the item holds no known status; the
    // end message with the time does not depend on it.
    solstaline(task, pi(task, ZOLMA_PIINF_SIMPLEX_SOLUTION_STATUS), logmsg_simplexsolsta);
    logmsg_simplexterminated(task, 10, 2, task->dinf[ZLM_DINF_SIM_TIME]);
    return true;
  case ZLM_CALLBACK_END_TO_CONIC:
    logmsg_conicreformterminated(task, 8, 2, task->dinf[ZLM_DINF_TO_CONIC_TIME]);
    return true;
  // This code starts the simplex table with its header, while ZLM_CALLBACK_SIMPLEX further down
  // adds a row to it.
  case ZLM_CALLBACK_ITERATING_SIMPLEX: iteratingsimplex(task); return true;
  case ZLM_CALLBACK_PRECISION_SIMPLEX:
    // Repeats the precision line that iteratingsimplex writes, for a change of precision, without
    // a new header.
    logmsg_precision(task, pi(task, ZOLMA_PIINF_CURRENT_FLOAT_PRECISION));
    return true;
  case ZLM_CALLBACK_SIMPLEX: simplexrow(task); return true;
  default: return false;
  }
}

// Basis identification, its undualized and unfolded forms, with their
// primal-dual simplex runs: written by the linear optimizer's router only.
bool bilines(zlmtaskt *task, int32_t code)
{
  using P = zolmainfo_pdinf;
  using L = zolmainfo_pliinf;
  // The aliases only shorten the item names. lolines calls this last and ignores the result, so a
  // code without a case here simply writes nothing.
  switch (code) {
  case ZLM_CALLBACK_BEGIN_BI: logmsg_bistarted(task); return true;
  case ZLM_CALLBACK_BEGIN_BI_DUAL: logmsg_bidualstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_BI_INITIALIZE: logmsg_biinitstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_BI_OPTIMIZER: logmsg_bioptstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_BI_PRIMAL: logmsg_biprimalstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_UNDUALIZE_BI: logmsg_biundual(task); return true;
  case ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_DUAL: logmsg_biundualdualstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_INITIALIZE: logmsg_biundualinitstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_OPTIMIZER: logmsg_biundualoptstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_PRIMAL: logmsg_biundualprimalstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_UNFOLD_BI: logmsg_biunfold(task); return true;
  case ZLM_CALLBACK_BEGIN_UNFOLD_BI_DUAL: logmsg_biunfolddualstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_UNFOLD_BI_INITIALIZE: logmsg_biunfoldinitstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_UNFOLD_BI_OPTIMIZER: logmsg_biunfoldoptstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_UNFOLD_BI_PRIMAL: logmsg_biunfoldprimalstarted(task); return true;
  case ZLM_CALLBACK_BEGIN_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX:
  case ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX:
  case ZLM_CALLBACK_BEGIN_UNFOLD_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX:
    // The three kinds of basis identification start their primal-dual simplex with the same lines;
    // only their rows differ, as each kind has its own set of items.
    pdsimplexbegin(task, false);
    return true;
  case ZLM_CALLBACK_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX:
    // The indexes must come in pdrow's order: primal and dual iterations, primal and dual
    // infeasibilities, convergence, restarts, time.
    pdrow(task, L::ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_ITER,
          L::ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_DUAL_ITER,
          L::ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_NUM_INFEAS,
          L::ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_DUAL_NUM_INFEAS,
          P::ZOLMA_PDINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_CONVERGENCE,
          L::ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_NUM_RESTARTS,
          P::ZOLMA_PDINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_TIME);
    return true;
  case ZLM_CALLBACK_UNDUALIZE_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX:
    pdrow(task, L::ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_ITER,
          L::ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_DUAL_ITER,
          L::ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_NUM_INFEAS,
          L::ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_DUAL_NUM_INFEAS,
          P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_CONVERGENCE,
          L::ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_NUM_RESTARTS,
          P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_TIME);
    return true;
  case ZLM_CALLBACK_UNFOLD_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX:
    // Same layout as the rows above but from the unfolding items. A mix of sets would still
    // compile and show figures of another run.
    pdrow(task, L::ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_ITER,
          L::ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_DUAL_ITER,
          L::ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_NUM_INFEAS,
          L::ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_DUAL_NUM_INFEAS,
          P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_CONVERGENCE,
          L::ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_NUM_RESTARTS,
          P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_TIME);
    return true;
  case ZLM_CALLBACK_END_BI:
    // The summary table is written before the end line. In the braces the initialization time
    // comes first, then the four iteration items, then the four time items in the same stage
    // order.
    bisummary(task, {P::ZOLMA_PDINF_CURRENT_BI_INIT_TIME,
                     {L::ZOLMA_PLIINF_CURRENT_BI_PRIMAL_ITER, L::ZOLMA_PLIINF_CURRENT_BI_DUAL_ITER,
                      L::ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_64BIT_ITER,
                      L::ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_128BIT_ITER},
                     {P::ZOLMA_PDINF_CURRENT_BI_PRIMAL_TIME, P::ZOLMA_PDINF_CURRENT_BI_DUAL_TIME,
                      P::ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_64BIT_TIME,
                      P::ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_128BIT_TIME}});
    logmsg_biterminated(task, 8, 2, pd(task, P::ZOLMA_PDINF_CURRENT_BI_TIME));
    return true;
  case ZLM_CALLBACK_END_BI_DUAL:
    logmsg_bidualterminated(task, 8, 2, pd(task, P::ZOLMA_PDINF_CURRENT_BI_DUAL_TIME));
    return true;
  case ZLM_CALLBACK_END_BI_INITIALIZE:
    logmsg_biinitterminated(task, 8, 2, pd(task, P::ZOLMA_PDINF_CURRENT_BI_INIT_TIME));
    return true;
  case ZLM_CALLBACK_END_BI_OPTIMIZER:
    logmsg_bioptterminated(task, 8, 2, pd(task, P::ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_TIME));
    return true;
  case ZLM_CALLBACK_END_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX:
    logmsg_pdsimplexterminated(task, 8, 2,
                               pd(task, P::ZOLMA_PDINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_TIME));
    return true;
  case ZLM_CALLBACK_END_BI_PRIMAL:
    logmsg_biprimalterminated(task, 8, 2, pd(task, P::ZOLMA_PDINF_CURRENT_BI_PRIMAL_TIME));
    return true;
  case ZLM_CALLBACK_END_UNDUALIZE_BI:
    bisummary(task, {P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_INIT_TIME,
                     {L::ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_ITER,
                      L::ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_DUAL_ITER,
                      L::ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_64BIT_ITER,
                      L::ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_128BIT_ITER},
                     {P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_PRIMAL_TIME,
                      P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_DUAL_TIME,
                      P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_64BIT_TIME,
                      P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_128BIT_TIME}});
    logmsg_biundualoptterminated(task, 8, 2, pd(task, P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_TIME));
    return true;
  case ZLM_CALLBACK_END_UNDUALIZE_BI_DUAL:
    logmsg_biundualdualterminated(task, 8, 2,
                                  pd(task, P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_DUAL_TIME));
    return true;
  case ZLM_CALLBACK_END_UNDUALIZE_BI_INITIALIZE:
    logmsg_biundualinitterminated(task, 8, 2,
                                  pd(task, P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_INIT_TIME));
    return true;
  case ZLM_CALLBACK_END_UNDUALIZE_BI_OPTIMIZER:
    logmsg_biundualoptterminated(task, 8, 2, pd(task, P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_TIME));
    return true;
  case ZLM_CALLBACK_END_UNDUALIZE_BI_PRIMAL:
    logmsg_biundualprimalterminated(task, 8, 2,
                                    pd(task, P::ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_PRIMAL_TIME));
    return true;
  case ZLM_CALLBACK_END_UNFOLD_BI:
    // Built like the summary of the plain identification; both lists of four must keep the order
    // primal, dual, 64-bit, 128-bit.
    bisummary(task, {P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_INIT_TIME,
                     {L::ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_ITER,
                      L::ZOLMA_PLIINF_CURRENT_UNFOLD_BI_DUAL_ITER,
                      L::ZOLMA_PLIINF_CURRENT_UNFOLD_BI_OPTIMIZER_64BIT_ITER,
                      L::ZOLMA_PLIINF_CURRENT_UNFOLD_BI_OPTIMIZER_128BIT_ITER},
                     {P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_PRIMAL_TIME,
                      P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_DUAL_TIME,
                      P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_OPTIMIZER_64BIT_TIME,
                      P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_OPTIMIZER_128BIT_TIME}});
    logmsg_biunfoldoptterminated(task, 8, 2, pd(task, P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_TIME));
    return true;
  case ZLM_CALLBACK_END_UNFOLD_BI_DUAL:
    logmsg_biunfolddualterminated(task, 8, 2, pd(task, P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_DUAL_TIME));
    return true;
  case ZLM_CALLBACK_END_UNFOLD_BI_INITIALIZE:
    logmsg_biunfoldinitterminated(task, 8, 2, pd(task, P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_INIT_TIME));
    return true;
  case ZLM_CALLBACK_END_UNFOLD_BI_OPTIMIZER:
    // The time here is a public item, unlike the private ones that the neighbouring cases read.
    logmsg_biunfoldoptterminated(task, 8, 2, task->dinf[ZLM_DINF_UNFOLD_BI_OPTIMIZER_TIME]);
    return true;
  case ZLM_CALLBACK_END_UNFOLD_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX:
    logmsg_pdsimplexterminated(task, 8, 2,
                               pd(task, P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_TIME));
    return true;
  case ZLM_CALLBACK_END_UNFOLD_BI_PRIMAL:
    logmsg_biunfoldprimalterminated(task, 8, 2,
                                    pd(task, P::ZOLMA_PDINF_CURRENT_UNFOLD_BI_PRIMAL_TIME));
    return true;
  case ZLM_CALLBACK_UNDUALIZE_BI_DUAL:
    logmsg_biprimalpushes(task,
                          pl(task, L::ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_NUM_DUAL_PUSHES_REMAINING));
    return true;
  case ZLM_CALLBACK_UNDUALIZE_BI_PRIMAL:
    logmsg_biprimalpushes(
        task, pl(task, L::ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_NUM_PRIMAL_PUSHES_REMAINING));
    return true;
  case ZLM_CALLBACK_UNFOLD_BI_DUAL:
    logmsg_bidualpushes(task,
                        pl(task, L::ZOLMA_PLIINF_CURRENT_UNFOLD_BI_NUM_DUAL_PUSHES_REMAINING));
    return true;
  case ZLM_CALLBACK_UNFOLD_BI_PRIMAL:
    logmsg_biprimalpushes(task,
                          pl(task, L::ZOLMA_PLIINF_CURRENT_UNFOLD_BI_NUM_PRIMAL_PUSHES_REMAINING));
    return true;
  case ZLM_CALLBACK_UPDATE_BI_DUAL:
    // Shows how many pushes remain, so the figure is expected to fall as the phase goes on.
    logmsg_bidualpushes(task, pl(task, L::ZOLMA_PLIINF_CURRENT_BI_NUM_DUAL_PUSHES_REMAINING));
    return true;
  case ZLM_CALLBACK_UPDATE_BI_PRIMAL:
    logmsg_biprimalpushes(task, pl(task, L::ZOLMA_PLIINF_CURRENT_BI_NUM_PRIMAL_PUSHES_REMAINING));
    return true;
  default: return false;
  }
}

// The other codes of the linear optimizer's router.
void lolines(zlmtaskt *task, int32_t code)
{
  using P = zolmainfo_pdinf;
  using L = zolmainfo_pliinf;
  // Codes without a case here go on to bilines through the default branch, so a new case must not
  // take a code that bilines is meant to write.
  switch (code) {
  case ZLM_CALLBACK_BEGIN_CONCURRENT: logmsg_concurrentstarted(task); break;
  case ZLM_CALLBACK_BEGIN_DUALIZER: logmsg_dualizerstarted(task); break;
  case ZLM_CALLBACK_BEGIN_FOLDING: logmsg_foldingstarted(task); break;
  case ZLM_CALLBACK_BEGIN_GP_ORDER: orderline(task, "GP based matrix reordering started.\n"); break;
  case ZLM_CALLBACK_BEGIN_INTPNT: logmsg_intpntstarted(task); break;
  case ZLM_CALLBACK_BEGIN_INTPNT_SETUP: logmsg_intpntsetupstarted(task); break;
  case ZLM_CALLBACK_BEGIN_LOCAL_ORDER: orderline(task, "Local matrix reordering started.\n"); break;
  case ZLM_CALLBACK_BEGIN_ORDER: orderline(task, "Matrix reordering started.\n"); break;
  case ZLM_CALLBACK_BEGIN_PRESOLVE: logmsg_presolvestarted(task); break;
  case ZLM_CALLBACK_BEGIN_PRESOLVE_ELIMINATOR: logmsg_eliminatorstarted(task); break;
  case ZLM_CALLBACK_BEGIN_PRESOLVE_LINEAR_DEPENDENCIES: logmsg_lindepstarted(task); break;
  // The stand-alone run passes true and so gets the line with the constraints, variables and
  // dualized flag.
  case ZLM_CALLBACK_BEGIN_PRIMAL_DUAL_SIMPLEX: pdsimplexbegin(task, true); break;
  case ZLM_CALLBACK_BEGIN_UNDUALIZING: logmsg_undualizingstarted(task); break;
  case ZLM_CALLBACK_BEGIN_UNFOLDING: logmsg_unfoldingstarted(task); break;
  case ZLM_CALLBACK_END_CONCURRENT:
    logmsg_concurrentterminated(task, 8, 2, task->dinf[ZLM_DINF_CONCURRENT_TIME]);
    break;
  case ZLM_CALLBACK_END_DUALIZER:
    logmsg_dualizerterminated(task, 10, 2, pd(task, P::ZOLMA_PDINF_CURRENT_DUALIZER_TIME));
    break;
  case ZLM_CALLBACK_END_FOLDING: foldingend(task); break;
  case ZLM_CALLBACK_END_GP_ORDER:
    orderline(task, "GP based matrix reordering terminated.\n");
    break;
  case ZLM_CALLBACK_END_INTPNT:
    // As at the end of the simplex optimizer, the status line precedes the end line and is dropped
    // for a value that is not a status.
    solstaline(task, pi(task, ZOLMA_PIINF_INTPNT_SOLUTION_STATUS), logmsg_intpntsolsta);
    logmsg_intpntterminated(task, 2, task->dinf[ZLM_DINF_INTPNT_TIME]);
    break;
  case ZLM_CALLBACK_END_INTPNT_SETUP:
    // The gate is needed here because intpntsetup writes many lines with ZLM_echotask, which does
    // not look at this level parameter.
    if (levelgate(task, ZLM_IPAR_LOG_INTPNT)) intpntsetup(task);
    break;
  case ZLM_CALLBACK_END_LOCAL_ORDER:
    orderline(task, "Local matrix reordering terminated.\n");
    break;
  case ZLM_CALLBACK_END_ORDER: orderline(task, "Matrix reordering terminated.\n"); break;
  case ZLM_CALLBACK_END_PRESOLVE: presolveend(task, true); break;
  case ZLM_CALLBACK_END_PRESOLVE_ELIMINATOR: logmsg_eliminatorterminated(task); break;
  case ZLM_CALLBACK_END_PRESOLVE_LINEAR_DEPENDENCIES:
    // The numbers of dependencies found are reported ahead of the message that ends the check.
    logmsg_lindepresult(task, pl(task, L::ZOLMA_PLIINF_CURRENT_PRESOLVE_LINEAR_DEPENDENCIES_PRIMAL),
                        pl(task, L::ZOLMA_PLIINF_CURRENT_PRESOLVE_LINEAR_DEPENDENCIES_DUAL));
    logmsg_lindepterminated(task);
    break;
  case ZLM_CALLBACK_END_PRIMAL_DUAL_SIMPLEX:
    // Uses the simplex status message too, but with the status item of the primal-dual optimizer.
    solstaline(task, pi(task, ZOLMA_PIINF_PRIMAL_DUAL_SIMPLEX_SOLUTION_STATUS),
               logmsg_simplexsolsta);
    logmsg_pdsimplexterminated(task, 8, 2, pd(task, P::ZOLMA_PDINF_PRIMAL_DUAL_SIMPLEX_TIME));
    break;
  case ZLM_CALLBACK_END_UNDUALIZING:
    logmsg_undualizingterminated(task, 10, 2, pd(task, P::ZOLMA_PDINF_CURRENT_UNDUALIZER_TIME));
    break;
  case ZLM_CALLBACK_END_UNFOLDING:
    logmsg_unfoldingterminated(task, 10, 2, pd(task, P::ZOLMA_PDINF_CURRENT_UNFOLDING_TIME));
    break;
  case ZLM_CALLBACK_INTPNT: intpntrow(task); break;
  case ZLM_CALLBACK_PRIMAL_DUAL_SIMPLEX:
    pdrow(task, L::ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_PRIMAL_ITER,
          L::ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_DUAL_ITER,
          L::ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_PRIMAL_NUM_INFEAS,
          L::ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_DUAL_NUM_INFEAS,
          P::ZOLMA_PDINF_PRIMAL_DUAL_SIMPLEX_CONVERGENCE,
          L::ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_NUM_RESTARTS,
          P::ZOLMA_PDINF_PRIMAL_DUAL_SIMPLEX_TIME);
    break;
  default: bilines(task, code); break;
  }
}

// The other codes of the general router.
void generallines(zlmtaskt *task, int32_t code)
{
  // Other codes that reach the general router are dropped silently; in particular it has no
  // interior-point row, which is why the conic log asks for the linear one.
  switch (code) {
  case ZLM_CALLBACK_BEGIN_PRESOLVE:
    if (levelgate(task, ZLM_IPAR_LOG_PRESOLVE)) logmsg_presolvestarted(task);
    break;
  case ZLM_CALLBACK_END_PRESOLVE: presolveend(task, false); break;
  default: break;
  }
}

// Picks the unit for the whole tick table from one count and returns the column title, with the
// divisor and the heading of the ratio column stored through the pointers. 999 stays in plain
// ticks, 1000 to 999999 become K, 1000000 to 999999999 become M, and 1000000000 or more become G.
const char *tickunit(uint64_t ticks, uint64_t *divisor, const char **ratio)
{
  if (ticks < 1000) {
    *divisor = 1;
    *ratio = "Ticks/Time(s)";
    return "Ticks";
  }
  if (ticks <= 999999) {
    *divisor = 1000;
    *ratio = "Ticks(K)/Time(s)";
    return "Ticks(K)";
  }
  // The largest range is tested before the M range, so M is what remains when no condition holds.
  if (ticks > 999999999) {
    *divisor = 1000000000;
    *ratio = "Ticks(G)/Time(s)";
    return "Ticks(G)";
  }
  *divisor = 1000000;
  *ratio = "Ticks(M)/Time(s)";
  return "Ticks(M)";
}

}  // namespace

bool zolmalog_loglevelon(const zlmtaskt *task, int32_t level)
{
  // In a first optimization the cut is 0 and any positive level counts; once numoptimize reaches 2
  // the cut parameter applies.
  const int32_t cut = task->numoptimize < 2 ? 0 : ipar(task, ZLM_IPAR_LOG_CUT_SECOND_OPT);
  // Both the general parameter and the given level must exceed the cut. With ZLM_IPAR_LOG at 10, a
  // level of 1 and a cut of 1, the first run gives 1 > 0 and logs, and later runs give 1 > 1 and
  // do not.
  return std::min(ipar(task, ZLM_IPAR_LOG), level) > cut;
}

void zolmalog_publiclines(zlmtaskt *task, int32_t code, bool lo)
{
  // Shared codes are tried first and end here if claimed, so a case added to lolines or
  // generallines for one of them would not be reached.
  if (sharedlines(task, code)) return;
  if (lo)
    lolines(task, code);
  else
    generallines(task, code);
}

void zolmalog_problemheader(zlmtaskt *task)
{
  // A zero mark means that neither this header nor the simplex size block has been written. With
  // logging off the mark stays 0, so the header can still come at a later call.
  if (task->headermark != 0 || ipar(task, ZLM_IPAR_LOG) == 0) return;
  task->headermark = 1;
  char type[ZLM_MAX_STR_LEN];
  ZLM_probtypetostr(task, zolmalog_probtype(task), type);
  // Any sense other than maximize is shown as "minimize".
  const char *sense =
      zolmalog_objsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? "maximize" : "minimize";
  const int64_t numacc = zolmalog_numacc(task);
  const int64_t numdjc = zolmalog_numdjc(task);
  // Text values use V, whose minus sign left-justifies them; counts have the minus flag in the
  // format and are given -V.
  const char *const keyvalue = "  %*s : %*s\n";
  const char *const keycount = "  %*s : %-*d\n";

  echo(task, "Problem\n");
  // The name may be a null pointer, which must not reach a "%s", so an empty text takes its place.
  ZLM_echotask(task, ZLM_STREAM_MSG, keyvalue, K2, "Name", V, task->taskname ? task->taskname : "");
  ZLM_echotask(task, ZLM_STREAM_MSG, keyvalue, K2, "Objective sense", V, sense);
  ZLM_echotask(task, ZLM_STREAM_MSG, keyvalue, K2, "Type", V, type);
  ZLM_echotask(task, ZLM_STREAM_MSG, keycount, K2, "Constraints", -V, task->numcon);
  // With at least one such constraint the total rows follow in brackets and the count is not
  // padded; with none, the plain padded form is used and the rows are not looked up.
  if (numacc > 0)
    ZLM_echotask(task, ZLM_STREAM_MSG, "  %*s : %-" PRId64 " (%" PRId64 " rows)\n", K2,
                 "Affine conic cons.", numacc, zolmalog_accrows(task));
  else
    ZLM_echotask(task, ZLM_STREAM_MSG, "  %*s : %-*" PRId64 "\n", K2, "Affine conic cons.", -V,
                 numacc);
  if (numdjc > 0)
    ZLM_echotask(task, ZLM_STREAM_MSG,
                 "  %*s : %-" PRId64 " (%" PRId64 " terms, %" PRId64 " rows)\n", K2,
                 "Disjunctive cons.", numdjc, zolmalog_djcterms(task), zolmalog_djcrows(task));
  else
    ZLM_echotask(task, ZLM_STREAM_MSG, "  %*s : %-*" PRId64 "\n", K2, "Disjunctive cons.", -V,
                 numdjc);
  ZLM_echotask(task, ZLM_STREAM_MSG, keycount, K2, "Cones", -V, task->numcone);
  ZLM_echotask(task, ZLM_STREAM_MSG, keycount, K2, "Scalar variables", -V, task->numvar);
  // The scalarized size counts the entries of one triangle with the diagonal: matrix variables of
  // dimensions 3 and 4 give 6 + 10 = 16.
  if (task->numbarvar > 0)
    ZLM_echotask(task, ZLM_STREAM_MSG, "  %*s : %-d (scalarized: %" PRId64 ")\n", K2,
                 "Matrix variables", task->numbarvar, zolmalog_barvarscalarized(task));
  else
    ZLM_echotask(task, ZLM_STREAM_MSG, keycount, K2, "Matrix variables", -V, task->numbarvar);
  ZLM_echotask(task, ZLM_STREAM_MSG, keycount, K2, "Integer variables", -V, task->numintvar);
  echo(task, "\n");
}

// Writes its lines without testing a level, and turns two results of presolve into warnings at the
// end.
void zolmalog_presolvestats(zlmtaskt *task)
{
  // The two formats differ in their last value, a time with two decimals or a second count. The
  // argument types must match the one chosen, as the compiler may not check a format held in a
  // variable.
  const char *const counttime = "%*s - %*s : %-*d  %*s : %-*.2f\n";
  const char *const twocounts = "%*s - %*s : %-*d  %*s : %-*d\n";
  ZLM_echotask(task, ZLM_STREAM_MSG, counttime, K1, "Eliminator", K2, "tries", -V,
               pi(task, ZOLMA_PIINF_PRESOLVE_ELI_NUM_TRIES), K2, "time", -V,
               task->dinf[ZLM_DINF_PRESOLVE_ELI_TIME]);
  ZLM_echotask(task, ZLM_STREAM_MSG, counttime, K1, "Lin. dep.", K2, "tries", -V,
               pi(task, ZOLMA_PIINF_PRESOLVE_LINDEP_NUM_TRIES), K2, "time", -V,
               task->dinf[ZLM_DINF_PRESOLVE_LINDEP_TIME]);
  ZLM_echotask(task, ZLM_STREAM_MSG, twocounts, K1, "Lin. dep.", K2, "primal attempts", -V,
               pi(task, ZOLMA_PIINF_PRESOLVE_NUM_PRIMAL_LIN_DEP_ATTEMPTS), K2, "successes", -V,
               pi(task, ZOLMA_PIINF_PRESOLVE_NUM_PRIMAL_LIN_DEP_SUCCESS_ATTEMPTS));
  ZLM_echotask(task, ZLM_STREAM_MSG, twocounts, K1, "Lin. dep.", K2, "dual attempts", -V,
               pi(task, ZOLMA_PIINF_PRESOLVE_NUM_DUAL_LIN_DEP_ATTEMPTS), K2, "successes", -V,
               pi(task, ZOLMA_PIINF_PRESOLVE_NUM_DUAL_LIN_DEP_SUCCESS_ATTEMPTS));
  ZLM_echotask(task, ZLM_STREAM_MSG, twocounts, K1, "Lin. dep.", K2, "primal deps.", -V,
               pi(task, ZOLMA_PIINF_PRESOLVE_NUM_PRIMAL_LIN_DEPS), K2, "dual deps.", -V,
               pi(task, ZOLMA_PIINF_PRESOLVE_NUM_DUAL_LIN_DEPS));
  // Goes out as a warning through the response reporting and not as a plain log line; the
  // perturbation warning below does the same, with the count and the total size.
  if (pi(task, ZOLMA_PIINF_PRESOLVE_OUTOFSPACE) != 0)
    resreport_wrn_presolve_outofspace(__FILE__, __LINE__, task);
  const int32_t perturbations = task->iinf[ZLM_IINF_PRESOLVE_NUM_PRIMAL_PERTURBATIONS];
  if (perturbations > 0)
    resreport_wrn_presolve_primal_perturbations(
        __FILE__, __LINE__, task, perturbations,
        task->dinf[ZLM_DINF_PRESOLVE_TOTAL_PRIMAL_PERTURBATION]);
}

void zolmalog_solvedform(zlmtaskt *task, int32_t dual)
{
  // Three calls build a single line, so nothing may be logged between them; the last one ends it.
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : ", K1, "Optimizer", K2, "solved problem");
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s", V, dual != 0 ? "the dual" : "the primal");
  echo(task, "\n");
}

// The buffer must hold at least 64 bytes, since its size is not passed and that limit is fixed in
// the calls below. The task is not used.
void zolmalog_counttext(const zlmtaskt *, char *buffer, int64_t value)
{
  // Both limits are included: 10000 is written in full, while 10001 becomes "1.00e+04" and
  // 12345678 becomes "1.23e+07".
  if (value >= -10000 && value <= 10000)
    std::snprintf(buffer, 64, "%" PRId64, value);
  else
    std::snprintf(buffer, 64, "%.2e", static_cast<double>(value));
}

void zolmalog_ticktable(zlmtaskt *task, int32_t deterministic, int32_t n, const int32_t *kinds,
                        const systimert *times, const uint64_t *ticks, int32_t winner)
{
  // The table needs a parameter of 2 or more and compares it directly, so neither ZLM_IPAR_LOG nor
  // the cut has a say here.
  if (ipar(task, ZLM_IPAR_LOG_CONCURRENT) < 2) return;
  uint64_t divisor = 1;
  const char *ratio = "Ticks/Time(s)";
  const char *title = "Ticks";
  // The winner's ticks set the unit for all rows. With a winner outside 0 to n - 1, such as -1,
  // the ticks stay unscaled and no row is marked "yes".
  if (winner >= 0 && winner < n) title = tickunit(ticks[winner], &divisor, &ratio);

  ZLM_echotask(task, ZLM_STREAM_MSG, "%-s: %-8s\n", "Concurrent optimizer mode",
               deterministic != 0 ? "deterministic" : "nondeterministic");
  echo(task, "Concurrent optimizer summary\n");
  ZLM_echotask(task, ZLM_STREAM_MSG, "  %-20s  %-8s  %-20s  %-20s  %-6s\n", "Optimizer", "Time(s)",
               title, ratio, "Winner");
  // kinds, times and ticks must each have n entries, with entry i of all three belonging to the
  // same optimizer.
  for (int32_t i = 0; i < n; ++i) {
    char name[ZLM_MAX_STR_LEN];
    zolmadef_optimizername(kinds[i], sizeof name, name);
    const double seconds = sysenv_timersec(task->sys, &times[i]);
    // Whole-number division drops the remainder: if the winner's 2500000 ticks set the unit to M,
    // its row shows 2, and a row with 400000 ticks shows 0.
    const uint64_t scaled = ticks[i] / divisor;
    // The ratio is taken from the scaled ticks to fit its heading, and 0.01 is added to the time
    // so that a run timed at 0 seconds does not divide by zero: 50 scaled ticks in 2.49 seconds
    // give 50 / 2.5, shown as 2.0e+01.
    ZLM_echotask(task, ZLM_STREAM_MSG, "  %-20s  %-8.2f  %-20" PRIu64 "  %-20.1e  %-6s\n", name,
                 seconds, scaled, static_cast<double>(scaled) / (seconds + 0.01),
                 i == winner ? "yes" : "");
  }
}

void zolmalog_readstats(zlmtaskt *task, int64_t count, const char *what, double seconds)
{
  // The same test as the plain gate: either parameter at 0 suppresses the line, and the cut for
  // later optimizations plays no part.
  if (ipar(task, ZLM_IPAR_LOG) == 0 || ipar(task, ZLM_IPAR_LOG_FILE) == 0) return;
  ZLM_echotask(task, ZLM_STREAM_MSG, "Read %" PRId64 " number of %s in %.2f seconds.\n", count,
               what ? what : "", seconds);
}

int32_t zolmalog_checkmr(zlmtaskt *task, int32_t code, const char *file, int line)
{
  // A nonzero code is handed to the fatal stop with the caller's file and line, so the message
  // points to the place of the check and not to this function.
  if (code != 0) zolmasys_fatalstop(task, file, line, "mr: %d", code);
  return 0;
}

ZLMrescodee ZLM_optimizersummary(ZLMtask_t task)
{
  // The task is checked before its arrays are touched, and a failed check returns its own code
  // with nothing written.
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t *iinf = task->iinf;
  const double *dinf = task->dinf;
  // The simplex count is the sum of primal and dual iterations: 120 primal and 30 dual show as
  // 150. The mixed-integer entry counts relaxations, not iterations.
  logmsg_optimizersummary(task, 8, "", 8, 2, dinf[ZLM_DINF_OPTIMIZER_TIME], 8,
                          iinf[ZLM_IINF_INTPNT_ITER], 8, 2, dinf[ZLM_DINF_INTPNT_TIME], 8,
                          iinf[ZLM_IINF_SIM_PRIMAL_ITER] + iinf[ZLM_IINF_SIM_DUAL_ITER], 8, 2,
                          dinf[ZLM_DINF_SIM_TIME], 8, iinf[ZLM_IINF_MIO_NUM_RELAX], 8, 2,
                          dinf[ZLM_DINF_MIO_TIME]);
  return ZLM_RES_OK;
}
