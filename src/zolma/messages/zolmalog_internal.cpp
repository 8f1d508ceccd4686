// Log lines of the internal progress codes 5 to 80 (see zolmalog.h), which
// the router of internal codes writes before it tests the limits: the conic
// interior-point iterations with their setup block, basis identification
// with its reoptimization and optimize-basis phases, basis unfolding,
// folding, presolve with its eliminator and linear-dependency checker, the
// simplex phases with their size and hot-start blocks, and matrix
// reordering. Level P means the level gate of log parameter P at its value,
// level P/2 the same gate at half that value; catalogue messages test their
// own gates as well.
#include "zolma/messages/zolmalog.h"

#include <cinttypes>

#include "zolma.h"
#include "zolma/messages/logmsg.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmatask.h"

namespace {

// Turns the internal progress codes 5 to 80 into log lines. zolmalog_internallines sends code 6 to
// the conic iteration, offers the rest to bilines and passes what that does not know to
// otherlines. The numbers are read from the task's public and private item arrays at the moment of
// writing, so they must be stored before the code is raised. Two marks on the task limit repeated
// blocks: intpntheader for the conic setup block and headermark for the simplex size block, the
// latter shared with the problem header.
int32_t ipar(const zlmtaskt *task, int32_t param) { return zolmatask_getint(task, param); }
double pd(const zlmtaskt *task, int32_t item) { return task->dinfprivate[item]; }
int32_t pi(const zlmtaskt *task, int32_t item) { return task->iinfprivate[item]; }
int64_t pl(const zlmtaskt *task, int32_t item) { return task->liinfprivate[item]; }

bool level(const zlmtaskt *task, int32_t param)
{
  return zolmalog_loglevelon(task, ipar(task, param));
}
// Integer division makes this gate need a parameter of at least 2 when the cut is 0: a value of 1
// halves to 0, which is not above the cut, while 2 halves to 1 and passes if ZLM_IPAR_LOG is at
// least 1.
bool halflevel(const zlmtaskt *task, int32_t param)
{
  return zolmalog_loglevelon(task, ipar(task, param) / 2);
}

// The text goes through "%s" and not in as the format itself, so a percent sign in it would be
// printed as it stands.
void echo(zlmtaskt *task, const char *text) { ZLM_echotask(task, ZLM_STREAM_MSG, "%s", text); }

void echoat(zlmtaskt *task, bool gate, const char *text)
{
  if (gate) echo(task, text);
}

// The callers run this before they test a gate, so the time is brought up to date even when no
// line is written.
void refresh(zlmtaskt *task) { zolmalog_updateoptimizertime(task, nullptr); }

// The "Key - key : " forms: first column 10, second 22, values 16.
constexpr int32_t K1 = -10, K2 = -22, V = -16;

// Tests no level gate of its own for the lines it echoes; coniciteration has done so and also sees
// to it that the block comes before the first iteration row.
void conicsetup(zlmtaskt *task)
{
  // zolmalog_counttext writes up to 64 bytes, so these buffers must not be made smaller.
  char before[64], after[64];
  // A negative width given through * means left-justified, so K1 and K2 pad their labels on the
  // right. The value has the minus flag in the format already and therefore takes -V, which is 16.
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*d\n", K1, "Optimizer", K2, "threads", -V,
               task->iinf[ZLM_IINF_INTPNT_NUM_THREADS]);
  zolmalog_solvedform(task, task->iinf[ZLM_IINF_INTPNT_SOLVE_DUAL]);
  logmsg_optimizerconstraints(task, 16, pi(task, ZOLMA_PIINF_INTPNT_NUMCON));
  logmsg_optimizercones(task, 16, pi(task, ZOLMA_PIINF_INTPNT_NUMCONE));
  logmsg_optimizerscalarvars(task, 16, pi(task, ZOLMA_PIINF_INTPNT_NUMVAR), 16,
                             pi(task, ZOLMA_PIINF_INTPNT_NUMCONEVAR));
  logmsg_optimizersdvars(task, 16, pi(task, ZOLMA_PIINF_INTPNT_NUMBARVAR), 16,
                         pl(task, ZOLMA_PLIINF_INTPNT_LENBARVAR));
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*.2f\n", K1, "Factor", K2, "setup time", -V,
               pd(task, ZOLMA_PDINF_INTPNT_FACTOR_SETUP_TIME));
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*.2f  %*s : %-*.2f\n", K1, "Factor", K2,
               "dense det. time", -V, pd(task, ZOLMA_PDINF_INTPNT_FACTOR_SETUP_DETECT_DENSE_TIME),
               K2, "GP order time", -V, pd(task, ZOLMA_PDINF_INTPNT_FACTOR_SETUP_GP_ORDER_TIME));
  // The count before factorization is a private item and the one after it a public item, so the
  // two lines index different arrays.
  zolmalog_counttext(task, before, pl(task, ZOLMA_PLIINF_INTPNT_FACTOR_NUM_NZ_BEFORE));
  zolmalog_counttext(task, after, task->liinf[ZLM_LIINF_INTPNT_FACTOR_NUM_NZ]);
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*s  %*s : %-*s\n", K1, "Factor", K2,
               "nonzeros before factor", -V, before, K2, "after factor", -V, after);
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*d  %*s : %-*.2e\n", K1, "Factor", K2,
               "dense dim.", -V, task->iinf[ZLM_IINF_INTPNT_FACTOR_DIM_DENSE], K2, "flops", -V,
               task->dinf[ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS]);
  // The savings are shown only when the GP ordering was employed; its ordering time is written
  // above in either case.
  if (pi(task, ZOLMA_PIINF_INTPNT_GP_ORDER_EMPLOYED) != 0) {
    char saved[64];
    zolmalog_counttext(task, saved, pl(task, ZOLMA_PLIINF_INTPNT_FACTOR_GP_ORDER_SAVED_NZS));
    ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %-*s  %*s : %-*.2e\n", K1, "Factor", K2,
                 "GP saved nzs", -V, saved, K2, "GP saved flops", -V,
                 pd(task, ZOLMA_PDINF_INTPNT_GP_ORDER_SAVED_FLOPS));
  }
  // These widths (3, 8, 8, 8, 10, 17, 17, 8, 6) are those of the cells that intpntrow writes, so a
  // change here needs the same change there.
  logmsg_intpntheader(task, 3, "ITE", 8, "PFEAS", 8, "DFEAS", 8, "GFEAS", 10, "PRSTATUS", 17,
                      "POBJ", 17, "DOBJ", 8, "MU", 6, "TIME");
}

void coniciteration(zlmtaskt *task)
{
  // The gate is tested before the header mark is touched: an iteration that is not logged leaves
  // the mark at 0, and the setup block still comes with the first iteration that is logged.
  if (!level(task, ZLM_IPAR_LOG_INTPNT)) return;
  if (task->intpntheader == 0) {
    task->intpntheader = 1;
    conicsetup(task);
  }
  // Borrows the row of the public interior-point code. The last argument must be true, since only
  // the linear optimizer's router has a line for this code.
  zolmalog_publiclines(task, ZLM_CALLBACK_INTPNT, true);
}

// A basis-identification row: iterations, feasibility, objective, time.
void birow(zlmtaskt *task, int64_t iterations, double feasibility, double objective, double time)
{
  // The widths 8, 10 and 20 line up with the header that dualbistart writes; the time comes last
  // and needs no width.
  ZLM_echotask(task, ZLM_STREAM_MSG, "%-8" PRId64 "  %-10.2e  %-20.10e  %-.2f\n", iterations,
               feasibility, objective, time);
}

void primalbirow(zlmtaskt *task)
{
  // Both the gate and the availability flag are tested here, so cases 13 and 14 can call this
  // without a check of their own.
  if (!halflevel(task, ZLM_IPAR_LOG_BI) || pi(task, ZOLMA_PIINF_BI_PRIMAL_INFO) == 0) return;
  birow(task, task->liinf[ZLM_LIINF_BI_PRIMAL_ITER], pd(task, ZOLMA_PDINF_BI_PRIMAL_FEAS),
        pd(task, ZOLMA_PDINF_BI_PRIMAL_OBJ), task->dinf[ZLM_DINF_BI_PRIMAL_TIME]);
}

// Unlike primalbirow this tests nothing: the callers must have checked the half-level gate and
// ZOLMA_PIINF_BI_DUAL_INFO first.
void dualbirow(zlmtaskt *task)
{
  birow(task, task->liinf[ZLM_LIINF_BI_DUAL_ITER], pd(task, ZOLMA_PDINF_BI_DUAL_FEAS),
        pd(task, ZOLMA_PDINF_BI_DUAL_OBJ), task->dinf[ZLM_DINF_BI_DUAL_TIME]);
}

void dualbistart(zlmtaskt *task)
{
  echoat(task, level(task, ZLM_IPAR_LOG_BI), "Dual basis identification phase started.\n");
  if (!halflevel(task, ZLM_IPAR_LOG_BI)) return;
  // The flag picks between a four-column and a two-column header. dualbiend picks its row by the
  // same flag, so the columns agree only while the flag keeps its value through the phase.
  if (pi(task, ZOLMA_PIINF_BI_DUAL_INFO) != 0)
    ZLM_echotask(task, ZLM_STREAM_MSG, "%-8s  %-10s  %-20s  %-s\n", "ITER", "DFEAS", "DOBJ",
                 "TIME");
  else
    ZLM_echotask(task, ZLM_STREAM_MSG, "%-8s  %-s\n", "ITER", "TIME");
}

void dualbiend(zlmtaskt *task)
{
  // The last row goes out before the termination line so that it still stands under the table's
  // header. Without dual information it has just the iterations and the time.
  if (halflevel(task, ZLM_IPAR_LOG_BI)) {
    if (pi(task, ZOLMA_PIINF_BI_DUAL_INFO) != 0)
      dualbirow(task);
    else
      logmsg_row_labeltime(task, 8, task->liinf[ZLM_LIINF_BI_DUAL_ITER], 8, 2,
                           task->dinf[ZLM_DINF_BI_DUAL_TIME]);
  }
  if (level(task, ZLM_IPAR_LOG_BI))
    ZLM_echotask(task, ZLM_STREAM_MSG, "Dual basis identification phase terminated. Time: %-.2f\n",
                 task->dinf[ZLM_DINF_BI_DUAL_TIME]);
}

void reoptheader(zlmtaskt *task)
{
  // The widths 8, 10, 10, 10, 20, 20 are repeated cell by cell in reoptrow and measurecells; the
  // last column has none because nothing follows it.
  logmsg_row_sevencols(task, 8, "ITER", 10, "DEGITER(%)", 10, "PFEAS", 10, "DFEAS", 20, "POBJ", 20,
                       "DOBJ", "TIME");
}

// A cell of a basis-identification table: the value when it is available,
// else "NA" in the same width.
void bicell(zlmtaskt *task, int32_t width, int32_t decimals, bool available, double value)
{
  if (available)
    logmsg_cell_exp(task, width, decimals, value);
  else
    logmsg_cell_text(task, width, "NA");
}

// The four measure cells of an optimize-basis or reoptimization row, each
// with the flag that says whether it is available.
struct measures {
  // Callers fill this by position in braces: four flags, then four values in the same order. A
  // double or a plain int32_t item in a flag's place is a narrowing conversion and does not
  // compile, which is why the items are compared with 0; two swapped flags would go unnoticed.
  bool pfeasok, dfeasok, pobjok, dobjok;
  double pfeas, dfeas, pobj, dobj;
};

// Writes only the middle of a row. The caller writes the count cell before it and the time cell
// that ends the line after it.
void measurecells(zlmtaskt *task, const measures &m)
{
  bicell(task, 10, 2, m.pfeasok, m.pfeas);
  bicell(task, 10, 2, m.dfeasok, m.dfeas);
  bicell(task, 20, 12, m.pobjok, m.pobj);
  bicell(task, 20, 12, m.dobjok, m.dobj);
}

// A reoptimization row. The DEGITER(%) cell shows the share of degenerate
// iterations, 100 * degenerate / (iterations + 1); basis identification
// counts no degenerate iterations, so the share is 0.
void reoptrow(zlmtaskt *task)
{
  const int64_t iterations = task->liinf[ZLM_LIINF_BI_CLEAN_ITER];
  const double degenerate = 0.0;
  // The 1 added to the count keeps the divisor from being 0 before the first iteration: 0
  // iterations give 0 / 1.
  const double share = 100.0 * degenerate / (static_cast<double>(iterations) + 1.0);
  // One flag per side covers both its feasibility and its objective here, whereas optimizebasisrow
  // has a separate flag for each of the four cells.
  const bool primal = pi(task, ZOLMA_PIINF_BI_PRIMAL_INFO) != 0;
  const bool dual = pi(task, ZOLMA_PIINF_BI_DUAL_INFO) != 0;
  // This one call fills the first two columns, the iterations and the share.
  logmsg_cell_labelfixed(task, 8, iterations, 10, 2, share);
  measurecells(task, {primal, dual, primal, dual, pd(task, ZOLMA_PDINF_BI_PRIMAL_FEAS),
                      pd(task, ZOLMA_PDINF_BI_DUAL_FEAS), pd(task, ZOLMA_PDINF_BI_PRIMAL_OBJ),
                      pd(task, ZOLMA_PDINF_BI_DUAL_OBJ)});
  logmsg_cell_fixedeol(task, 8, 2, task->dinf[ZLM_DINF_BI_CLEAN_TIME]);
}

void optimizebasisheader(zlmtaskt *task)
{
  // Serves the tables of both optimizebasisrow and unfoldbasisrow. Its first column is 10 wide,
  // against 8 in the reoptimization table, so the two headers cannot be exchanged.
  logmsg_row_sixcols(task, 10, "ITER", 10, "PFEAS", 10, "DFEAS", 20, "POBJ", 20, "DOBJ", "TIME");
}

void optimizebasisrow(zlmtaskt *task)
{
  // Iterations and time are private items of the current run here, while unfoldbasisrow takes both
  // from the public arrays.
  logmsg_cell_label(task, 10, pl(task, ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_ITER));
  measurecells(
      task,
      {pi(task, ZOLMA_PIINF_BI_PRIMAL_FEAS_INFO) != 0, pi(task, ZOLMA_PIINF_BI_DUAL_FEAS_INFO) != 0,
       pi(task, ZOLMA_PIINF_BI_PRIMAL_INFO) != 0, pi(task, ZOLMA_PIINF_BI_DUAL_INFO) != 0,
       pd(task, ZOLMA_PDINF_BI_PRIMAL_FEAS), pd(task, ZOLMA_PDINF_BI_DUAL_FEAS),
       pd(task, ZOLMA_PDINF_BI_PRIMAL_OBJ), pd(task, ZOLMA_PDINF_BI_DUAL_OBJ)});
  logmsg_cell_fixedeol(task, 10, 2, pd(task, ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_TIME));
}

// The optimize-basis row of basis unfolding; like the row of the plain
// optimize-basis phase it ends with the phase's time, which closes the line
// its header announces.
void unfoldbasisrow(zlmtaskt *task)
{
  logmsg_cell_label(task, 10, task->liinf[ZLM_LIINF_UNFOLD_BI_OPTIMIZER_ITER]);
  measurecells(task, {pi(task, ZOLMA_PIINF_FOLDING_BI_PRIMAL_FEAS_INFO_IS_VALID) != 0,
                      pi(task, ZOLMA_PIINF_FOLDING_BI_DUAL_FEAS_INFO_IS_VALID) != 0,
                      pi(task, ZOLMA_PIINF_FOLDING_BI_PRIMAL_OBJ_INFO_IS_VALID) != 0,
                      pi(task, ZOLMA_PIINF_FOLDING_BI_DUAL_OBJ_INFO_IS_VALID) != 0,
                      pd(task, ZOLMA_PDINF_FOLDING_BI_OPTIMIZER_PRIMAL_FEAS),
                      pd(task, ZOLMA_PDINF_FOLDING_BI_OPTIMIZER_DUAL_FEAS),
                      pd(task, ZOLMA_PDINF_FOLDING_BI_OPTIMIZER_PRIMAL_OBJ),
                      pd(task, ZOLMA_PDINF_FOLDING_BI_OPTIMIZER_DUAL_OBJ)});
  logmsg_cell_fixedeol(task, 10, 2, task->dinf[ZLM_DINF_UNFOLD_BI_OPTIMIZER_TIME]);
}

void bisummary(zlmtaskt *task)
{
  const int64_t *liinf = task->liinf;
  const double *dinf = task->dinf;
  // The table has an initialization time and four pairs of iterations and time. The reoptimization
  // fills the third pair, which the linear optimizer's summary uses for the 64-bit optimizer, and
  // the fourth pair, there the 128-bit optimizer, is given as 0 and 0.0.
  logmsg_bisummary(task, 12, "", 12, 2, pd(task, ZOLMA_PDINF_BI_INIT_TIME), 12,
                   liinf[ZLM_LIINF_BI_PRIMAL_ITER], 12, 2, dinf[ZLM_DINF_BI_PRIMAL_TIME], 12,
                   liinf[ZLM_LIINF_BI_DUAL_ITER], 12, 2, dinf[ZLM_DINF_BI_DUAL_TIME], 12,
                   liinf[ZLM_LIINF_BI_CLEAN_ITER], 12, 2, dinf[ZLM_DINF_BI_CLEAN_TIME], 12, 0, 12,
                   2, 0.0);
  ZLM_echotask(task, ZLM_STREAM_MSG, "Basis identification terminated. Time: %-.2f\n",
               dinf[ZLM_DINF_BI_TIME]);
}

void simplexheader(zlmtaskt *task)
{
  ZLM_echotask(task, ZLM_STREAM_MSG, "%-8s  %-10s  %-10s  %-10s  %-20s  %-20s  %-8s  %-8s\n",
               "ITER", "DEGITER(%)", "PFEAS", "DFEAS", "POBJ", "DOBJ", "TIME", "TOTTIME");
}

// The function pointer selects the primal or the dual hot-start block; all else is common to both
// simplex phases.
void simplexsetupend(zlmtaskt *task, const char *line, void (*hotstart)(zlmtaskt *))
{
  // The line and the block have different gates. With ZLM_IPAR_LOG_SIM at 1, ZLM_IPAR_LOG at 1 or
  // more and a cut of 0, the half level is 0 and the line is left out, but the block and the
  // column header below are written.
  echoat(task, halflevel(task, ZLM_IPAR_LOG_SIM), line);
  if (!level(task, ZLM_IPAR_LOG_SIM)) return;
  zolmalog_simplexsize(task);
  hotstart(task);
  simplexheader(task);
}

// A hot-start block from the items of the primal or the dual simplex.
void hotstartblock(zlmtaskt *task, int32_t used, int32_t basics, int32_t rank, int32_t validlu)
{
  // The four item arguments do not share an array: used and validlu index the public integer
  // items, basics and rank the private ones. The gate is tested again because the exported
  // wrappers can be called without simplexsetupend.
  if (!level(task, ZLM_IPAR_LOG_SIM)) return;
  const bool hot = task->iinf[used] != 0;
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %*s\n", K1, "Optimizer", K2, "hotstart", V,
               hot ? "yes" : "no");
  // The basis figures describe the basis a hot start began from, so a cold start ends the block
  // after "no".
  if (!hot) return;
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %*d  %*s : %*d\n", K1, "Optimizer", K2,
               "Num. basic", V, pi(task, basics), K2, "Basis rank", V, pi(task, rank));
  ZLM_echotask(task, ZLM_STREAM_MSG, "%*s - %*s : %*s\n", K1, "Optimizer", K2, "Valid bas. fac.", V,
               task->iinf[validlu] != 0 ? "yes" : "no");
}

// Basis identification, reoptimization and basis unfolding (codes 9-41, 68-70).
bool bilines(zlmtaskt *task, int32_t k)
{
  // The result says whether the code belongs to this group, not whether a line was written. A case
  // must return true even with its gate shut, or the code would go on to otherlines.
  const bool bi = level(task, ZLM_IPAR_LOG_BI);
  switch (k) {
  case 9: echoat(task, bi, "Basis identification started.\n"); return true;
  case 10: echoat(task, bi, "Basis identification initialization started.\n"); return true;
  case 11:
    if (bi)
      ZLM_echotask(task, ZLM_STREAM_MSG,
                   "Basis identification initialization terminated. Time: %-.2f\n",
                   pd(task, ZOLMA_PDINF_BI_INIT_TIME));
    return true;
  case 12: echoat(task, bi, "Primal basis identification phase started.\n"); return true;
  case 13: primalbirow(task); return true;
  case 14:
    // Writes a closing row under the half-level gate and then the end line under the full one, so
    // either can appear without the other.
    primalbirow(task);
    if (bi)
      ZLM_echotask(task, ZLM_STREAM_MSG,
                   "Primal basis identification phase terminated. Time: %-.2f\n",
                   task->dinf[ZLM_DINF_BI_PRIMAL_TIME]);
    return true;
  case 15: dualbistart(task); return true;
  case 16:
    // During the phase a row is written only when dual information exists; the short row of
    // iterations and time appears just once, from dualbiend.
    if (halflevel(task, ZLM_IPAR_LOG_BI) && pi(task, ZOLMA_PIINF_BI_DUAL_INFO) != 0)
      dualbirow(task);
    return true;
  case 17: dualbiend(task); return true;
  case 18:
    if (halflevel(task, ZLM_IPAR_LOG_BI)) logmsg_reoptstarted(task);
    return true;
  case 19:
    // No gate is tested here, because these are catalogue messages and those test their own.
    logmsg_primalreoptstarted(task);
    reoptheader(task);
    return true;
  case 20:
    logmsg_dualreoptstarted(task);
    reoptheader(task);
    return true;
  case 21:
  case 22: reoptrow(task); return true;
  case 24:
    if (halflevel(task, ZLM_IPAR_LOG_BI))
      logmsg_reoptterminated(task, 8, 2, task->dinf[ZLM_DINF_BI_CLEAN_TIME]);
    return true;
  case 25:
    // The row comes first so that the final figures close the table before the termination
    // message.
    reoptrow(task);
    logmsg_primalreoptterminated(task, 8, 2, task->dinf[ZLM_DINF_BI_CLEAN_TIME]);
    return true;
  case 26:
    reoptrow(task);
    logmsg_dualreoptterminated(task, 8, 2, task->dinf[ZLM_DINF_BI_CLEAN_TIME]);
    return true;
  case 27:
    if (bi) bisummary(task);
    return true;
  case 30:
    refresh(task);
    echoat(task, level(task, ZLM_IPAR_LOG_BI), "Basis unfolding started.\n");
    return true;
  case 31: echoat(task, bi, "Initalize basis unfolding started.\n"); return true;
  case 32: echoat(task, bi, "Initalize basis unfolding terminted.\n"); return true;
  case 33: echoat(task, bi, "Primal basis unfolding started.\n"); return true;
  case 35: echoat(task, bi, "Primal basis unfolding terminated.\n"); return true;
  case 36: echoat(task, bi, "Dual basis unfolding started.\n"); return true;
  case 38: echoat(task, bi, "Dual basis unfolding terminated.\n"); return true;
  case 39:
    // The header and the rows of code 40 hang on the same gate, so the table is not left without
    // its header while the level stays the same.
    if (bi) {
      echo(task, "Optimizing basis unfolding started.\n");
      optimizebasisheader(task);
    }
    return true;
  case 40:
    if (bi) unfoldbasisrow(task);
    return true;
  case 41: echoat(task, bi, "Optimizing basis unfolding terminated.\n"); return true;
  case 68:
    echo(task, "Optimizing basis phase started.\n");
    if (bi) optimizebasisheader(task);
    return true;
  case 69:
    if (bi) optimizebasisrow(task);
    return true;
  case 70: echoat(task, bi, "Optimizing basis phase terminated.\n"); return true;
  // Codes of the other group land here, as do codes such as 23, 34 and 37 that have no line in
  // either switch.
  default: return false;
  }
}

// Folding, presolve, the simplex phases and reordering (codes 28-29, 42-61, 71-80).
void otherlines(zlmtaskt *task, int32_t k)
{
  const bool sim = level(task, ZLM_IPAR_LOG_SIM);
  const bool halfsim = halflevel(task, ZLM_IPAR_LOG_SIM);
  const bool order = level(task, ZLM_IPAR_LOG_ORDER);
  // Done before the switch and whatever the gates say. Code 42 has no case below, so the update of
  // the time is all it does.
  if ((k >= 28 && k <= 29) || (k >= 42 && k <= 47) || k == 80) refresh(task);
  const bool presolve = level(task, ZLM_IPAR_LOG_PRESOLVE);
  switch (k) {
  case 28: echoat(task, presolve, "Folding started.\n"); break;
  case 29:
    if (presolve) zolmalog_foldingresult(task);
    break;
  case 43:
    if (presolve) logmsg_presolvestarted(task);
    break;
  case 44: echoat(task, presolve, "Eliminator started.\n"); break;
  case 45:
    // The count of freed constraints belongs above the end line. zolmalog_eliminatorfreed tests
    // the same gate once more, as it can also be called by itself.
    if (presolve) {
      zolmalog_eliminatorfreed(task);
      echo(task, "Eliminator terminated.\n");
    }
    break;
  case 46: echoat(task, presolve, "Linear dependency checker started.\n"); break;
  case 47: echoat(task, presolve, "Linear dependency checker terminated.\n"); break;
  case 49:
    // zolmalog_presolvestats tests no level, so this gate is what keeps its block out of a quiet
    // log.
    if (presolve) {
      zolmalog_presolvestats(task);
      logmsg_presolveterminated(task, 8, 2, task->dinf[ZLM_DINF_PRESOLVE_TIME]);
    }
    break;
  case 50: echoat(task, sim, "Simplex optimizer started.\n"); break;
  case 51:
    if (sim)
      ZLM_echotask(task, ZLM_STREAM_MSG, "Simplex optimizer terminated. Time: %-.2f. %s\n\n",
                   task->dinf[ZLM_DINF_SIM_TIME], "");
    break;
  case 52: echoat(task, halfsim, "Primal simplex optimizer started.\n"); break;
  case 53: echoat(task, halfsim, "Primal simplex optimizer setup started.\n"); break;
  case 54:
    simplexsetupend(task, "Primal simplex optimizer setup terminated.\n", zolmalog_primalhotstart);
    break;
  case 56: echoat(task, halfsim, "Primal simplex optimizer terminated.\n"); break;
  case 57: echoat(task, halfsim, "Dual simplex optimizer started.\n"); break;
  case 58: echoat(task, halfsim, "Dual simplex optimizer setup started.\n"); break;
  case 59:
    simplexsetupend(task, "Dual simplex optimizer setup terminated.\n", zolmalog_dualhotstart);
    break;
  case 61: echoat(task, halfsim, "Dual simplex optimizer terminated.\n"); break;
  case 71: echoat(task, order, "Matrix reordering started.\n"); break;
  case 74: echoat(task, order, "Matrix reordering terminated.\n"); break;
  case 75: echoat(task, order, "Local matrix reordering started.\n"); break;
  case 77: echoat(task, order, "Local matrix reordering terminated.\n"); break;
  case 78: echoat(task, order, "GP based matrix reordering started.\n"); break;
  case 80: echoat(task, order, "GP based matrix reordering terminated.\n"); break;
  default: break;
  }
}

}  // namespace

// The entry for internal codes. A code outside 5 to 80 returns at once, without even an update of
// the optimizer time.
void zolmalog_internallines(zlmtaskt *task, int32_t internalcode)
{
  if (internalcode < 5 || internalcode > 80) return;
  if (internalcode == 6) {
    coniciteration(task);
    return;
  }
  // The order matters: otherlines runs only for codes that bilines does not claim, and it ignores
  // those it does not know either.
  if (!bilines(task, internalcode)) otherlines(task, internalcode);
}

// Tests no gate; the case for code 29 does so before the call. The factor is read only when
// folding was applied, and the time line follows in both cases.
void zolmalog_foldingresult(zlmtaskt *task)
{
  if (task->iinf[ZLM_IINF_FOLDING_APPLIED] != 0)
    ZLM_echotask(task, ZLM_STREAM_MSG, "Folding factor: %.2f.\n",
                 task->dinf[ZLM_DINF_FOLDING_FACTOR]);
  else
    echo(task, "Folding: not applied.\n");
  ZLM_echotask(task, ZLM_STREAM_MSG, "Folding terminated. Time: %.2f.\n",
               task->dinf[ZLM_DINF_FOLDING_TIME]);
}

void zolmalog_eliminatorfreed(zlmtaskt *task)
{
  if (!level(task, ZLM_IPAR_LOG_PRESOLVE)) return;
  ZLM_echotask(task, ZLM_STREAM_MSG, "%-s : %-d\n", "Freed constraints in eliminator",
               pi(task, ZOLMA_PIINF_PRESOLVE_ELI_NUM_FREED_CON));
}

void zolmalog_simplexsize(zlmtaskt *task)
{
  // headermark counts the blocks written so far. zolmalog_problemheader leaves it at 1, so the
  // first call passes and raises it to 2, and the next one returns here.
  if (!level(task, ZLM_IPAR_LOG_SIM) || task->headermark > 1) return;
  ++task->headermark;
  logmsg_simplexform(task, 16,
                     task->iinf[ZLM_IINF_SIM_SOLVE_DUAL] != 0 ? "the dual" : "the primal");
  logmsg_simplexconstraints(task, 16, task->iinf[ZLM_IINF_SIM_NUMCON]);
  logmsg_simplexvariables(task, 16, task->iinf[ZLM_IINF_SIM_NUMVAR]);
}

void zolmalog_primalhotstart(zlmtaskt *task)
{
  // The argument order is public, private, private, public item, as hotstartblock indexes them;
  // all four are plain integers, so a mix-up would compile.
  hotstartblock(task, ZLM_IINF_SIM_PRIMAL_HOTSTART, ZOLMA_PIINF_SIMPLEX_PRIMAL_HOTSTART_NUM_BASICS,
                ZOLMA_PIINF_SIMPLEX_PRIMAL_HOTSTART_BASIS_RANK, ZLM_IINF_SIM_PRIMAL_HOTSTART_LU);
}

void zolmalog_dualhotstart(zlmtaskt *task)
{
  hotstartblock(task, ZLM_IINF_SIM_DUAL_HOTSTART, ZOLMA_PIINF_SIMPLEX_DUAL_HOTSTART_NUM_BASICS,
                ZOLMA_PIINF_SIMPLEX_DUAL_HOTSTART_BASIS_RANK, ZLM_IINF_SIM_DUAL_HOTSTART_LU);
}
