// The log of the mixed-integer optimizer (see zolmalog.h): its start lines,
// the presolve result, the branch-and-bound table with its frequency rule,
// the root cut generation and restart lines and the final summary. Every
// line is behind the level gate of ZLM_IPAR_LOG_MIO; the changes to the
// progress-table state happen whether or not the gate is open.
#include "zolma/messages/zolmalog.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "zolma.h"
#include "zolma/zolmatask.h"

namespace {

// The item is used directly as an index into the task's 32-bit integer array, so it must be one of
// the ZLM_IINF codes. 64-bit counters such as the iteration totals are kept in liinf and are read
// there directly, with PRId64 in the format.
int32_t iinf(const zlmtaskt *task, int32_t item) { return task->iinf[item]; }
double dinf(const zlmtaskt *task, int32_t item) { return task->dinf[item]; }

// The text goes through "%s", so a percent sign in it is printed as it stands and is not read as a
// conversion.
void echo(zlmtaskt *task, const char *text) { ZLM_echotask(task, ZLM_STREAM_MSG, "%s", text); }

// Tells a fresh presolve from a repeated one by comparing the restart count with the count stored
// at the previous call. With a mark of 0 and a count of 1 it writes "Presolve started."; a second
// call while the count is still 1 finds 1 < 1 false and writes "Repeating presolve." For the very
// first presolve, where the count is 0, the mark has to come in negative to get the first wording.
void presolvestart(zlmtaskt *task, zolmalog_miostate *state, bool gate)
{
  const int32_t restarts = iinf(task, ZLM_IINF_MIO_NUM_RESTARTS);
  if (gate)
    echo(task, state->restartmark < restarts ? "Presolve started.\n" : "\nRepeating presolve.\n");
  // Stored with the gate closed too, so a log level raised later still gets the right wording.
  state->restartmark = restarts;
}

void presolveresult(zlmtaskt *task)
{
  ZLM_echotask(task, ZLM_STREAM_MSG, "Presolve terminated. Time = %.2f, probing time =  %.2f\n",
               dinf(task, ZLM_DINF_MIO_ROOT_PRESOLVE_TIME), dinf(task, ZLM_DINF_MIO_PROBING_TIME));
  // A negative variable count suppresses both size lines; a count of 0 still prints them.
  if (iinf(task, ZLM_IINF_MIO_FINAL_NUMVAR) >= 0) {
    ZLM_echotask(task, ZLM_STREAM_MSG,
                 "Presolved problem: %d variables, %d constraints, %" PRId64 " non-zeros\n",
                 iinf(task, ZLM_IINF_MIO_FINAL_NUMVAR), iinf(task, ZLM_IINF_MIO_FINAL_NUMCON),
                 task->liinf[ZLM_LIINF_MIO_FINAL_ANZ]);
    ZLM_echotask(task, ZLM_STREAM_MSG,
                 "Presolved problem: %d general integer, %d binary, %d continuous\n",
                 iinf(task, ZLM_IINF_MIO_FINAL_NUMINT), iinf(task, ZLM_IINF_MIO_FINAL_NUMBIN),
                 iinf(task, ZLM_IINF_MIO_FINAL_NUMCONT));
  }
  if (iinf(task, ZLM_IINF_MIO_FINAL_NUMCONE) > 0)
    ZLM_echotask(task, ZLM_STREAM_MSG, "Presolved problem: %d cones\n",
                 iinf(task, ZLM_IINF_MIO_FINAL_NUMCONE));
  if (iinf(task, ZLM_IINF_MIO_FINAL_NUMDJC) > 0)
    ZLM_echotask(task, ZLM_STREAM_MSG, "Presolved problem: %d disjunctions\n",
                 iinf(task, ZLM_IINF_MIO_FINAL_NUMDJC));
  ZLM_echotask(task, ZLM_STREAM_MSG, "Clique table size: %d\n",
               iinf(task, ZLM_IINF_MIO_CLIQUE_TABLE_SIZE));
  const double symmetry = dinf(task, ZLM_DINF_MIO_SYMMETRY_FACTOR);
  // A factor of 0 or less prints nothing. A positive one is raised to at least 0.01, so that 0.003
  // shows as 0.01 and not as 0.00 under "%.2f".
  if (symmetry > 0)
    ZLM_echotask(task, ZLM_STREAM_MSG, "Symmetry factor  : %.2f (detection time = %.2f)\n",
                 std::max(symmetry, 0.01), dinf(task, ZLM_DINF_MIO_SYMMETRY_DETECTION_TIME));
  if (iinf(task, ZLM_IINF_MIO_NUM_BLOCKS_SOLVED_IN_PRESOLVE) > 0)
    ZLM_echotask(task, ZLM_STREAM_MSG, "Removed blocks   : %d\n",
                 iinf(task, ZLM_IINF_MIO_NUM_BLOCKS_SOLVED_IN_PRESOLVE));
  // The column heads of the progress table. The widths must stay in step with the row format in
  // zolmalog_mioline, where the blank before the gap column is part of the gap text.
  ZLM_echotask(task, ZLM_STREAM_MSG, "%-8s %-8s %-8s %-8s %-20s %-20s %-11s %-6s\n", "BRANCHES",
               "RELAXS", "ACT_NDS", "DEPTH", "BEST_INT_OBJ", "BEST_RELAX_OBJ", "REL_GAP(%)",
               "TIME");
}

// The frequency rule of the table lines at ZLM_CALLBACK_IM_MIO.
bool lineisdue(const zlmtaskt *task, const zolmalog_miostate *state)
{
  // Widened to 64 bits so that the subtraction below is not done in 32-bit arithmetic.
  const int64_t relax = iinf(task, ZLM_IINF_MIO_NUM_RELAX);
  if (state->lastrelax == 0 && relax != 0) return true;
  // The comparison is strict: with a frequency of 10 and the last line at 20 relaxations, 30 gives
  // no line but 31 does. A frequency of 0 gives a line for any new relaxation.
  if (relax - state->lastrelax > zolmatask_getint(task, ZLM_IPAR_LOG_MIO_FREQ)) return true;
  // A new integer solution gets its line at once, however few relaxations have passed since the
  // last one.
  if (state->lastsolutions < iinf(task, ZLM_IINF_MIO_NUM_INT_SOLUTIONS)) return true;
  // No row has followed the current table head yet, because the end of presolve sets the count to
  // 0.
  return state->lines == 0;
}

// A labelled line of the final summary: the value in "%-24.12e", or the
// alternative text.
void valueline(zlmtaskt *task, const char *label, bool available, double value,
               const char *otherwise)
{
  char text[128];
  // The caller reads the value before this test, so it may be meaningless when available is false;
  // it is then not used.
  if (available)
    std::snprintf(text, sizeof text, "%-24.12e", value);
  else
    std::snprintf(text, sizeof text, "%s", otherwise);
  ZLM_echotask(task, ZLM_STREAM_MSG, "%s%s\n", label, text);
}

// A count of selected cuts, written only when it is not 0.
void cutline(zlmtaskt *task, const char *format, int32_t item)
{
  // The format is handed on as a real format string, so it must hold exactly one conversion for a
  // 32-bit integer.
  if (iinf(task, item) != 0) ZLM_echotask(task, ZLM_STREAM_MSG, format, iinf(task, item));
}

void finalsummary(zlmtaskt *task)
{
  // The relative and absolute tests are independent, so both pairs of lines, one pair or neither
  // can appear. Relative figures are stored as fractions and scaled to percent: a tolerance of
  // 1e-4 prints as 1.00e-02(%).
  if (iinf(task, ZLM_IINF_MIO_RELGAP_SATISFIED) != 0) {
    ZLM_echotask(task, ZLM_STREAM_MSG,
                 "An optimal solution satisfying the relative gap tolerance of %.2e(%%) has been "
                 "located.\n",
                 100.0 * zolmatask_getdou(task, ZLM_DPAR_MIO_TOL_REL_GAP));
    ZLM_echotask(task, ZLM_STREAM_MSG, "The relative gap is %.2e(%%).\n",
                 100.0 * dinf(task, ZLM_DINF_MIO_OBJ_REL_GAP));
  }
  if (iinf(task, ZLM_IINF_MIO_ABSGAP_SATISFIED) != 0) {
    ZLM_echotask(task, ZLM_STREAM_MSG,
                 "An optimal solution satisfying the absolute gap tolerance of %.2e has been "
                 "located.\n",
                 zolmatask_getdou(task, ZLM_DPAR_MIO_TOL_ABS_GAP));
    ZLM_echotask(task, ZLM_STREAM_MSG, "The absolute gap is %.2e.\n",
                 dinf(task, ZLM_DINF_MIO_OBJ_ABS_GAP));
  }
  echo(task, "\n");
  valueline(task, "Objective of best integer solution : ",
            iinf(task, ZLM_IINF_MIO_NUM_INT_SOLUTIONS) != 0, dinf(task, ZLM_DINF_MIO_OBJ_INT),
            "Not available.");
  valueline(task, "Best objective bound               : ",
            iinf(task, ZLM_IINF_MIO_OBJ_BOUND_DEFINED) != 0, dinf(task, ZLM_DINF_MIO_OBJ_BOUND),
            "Not available.");
  valueline(task, "Initial feasible solution objective: ",
            iinf(task, ZLM_IINF_MIO_INITIAL_FEASIBLE_SOLUTION) != 0,
            dinf(task, ZLM_DINF_MIO_INITIAL_FEASIBLE_SOLUTION_OBJ), "Undefined");
  // This item has three outcomes: positive prints the objective, negative prints "Unsuccessful"
  // and 0 prints "Not employed".
  const int32_t construct = iinf(task, ZLM_IINF_MIO_CONSTRUCT_SOLUTION);
  valueline(task, "Construct solution objective       : ", construct > 0,
            dinf(task, ZLM_DINF_MIO_CONSTRUCT_SOLUTION_OBJ),
            construct < 0 ? "Unsuccessful" : "Not employed");
  valueline(task,
            "User objective cut value           : ", iinf(task, ZLM_IINF_MIO_USER_OBJ_CUT) != 0,
            dinf(task, ZLM_DINF_MIO_USER_OBJ_CUT), "Not employed");
  // The total is printed even when it is 0, while the lines per cut family below are left out at
  // 0.
  ZLM_echotask(task, ZLM_STREAM_MSG, "Number of cuts generated           : %-d\n",
               iinf(task, ZLM_IINF_MIO_TOTAL_NUM_SELECTED_CUTS));
  cutline(task, "  Number of Gomory cuts            : %-d\n",
          ZLM_IINF_MIO_NUM_SELECTED_GOMORY_CUTS);
  cutline(task, "  Number of CMIR cuts              : %-d\n", ZLM_IINF_MIO_NUM_SELECTED_CMIR_CUTS);
  cutline(task, "  Number of clique cuts            : %-d\n",
          ZLM_IINF_MIO_NUM_SELECTED_CLIQUE_CUTS);
  cutline(task, "  Number of implied bound cuts     : %-d\n",
          ZLM_IINF_MIO_NUM_SELECTED_IMPLIED_BOUND_CUTS);
  cutline(task, "  Number of knapsack_cover cuts    : %-d\n",
          ZLM_IINF_MIO_NUM_SELECTED_KNAPSACK_COVER_CUTS);
  cutline(task, "  Number of lift-&-project cuts    : %-d\n", ZLM_IINF_MIO_NUM_SELECTED_LIPRO_CUTS);
  ZLM_echotask(task, ZLM_STREAM_MSG, "Number of branches                 : %-d\n",
               iinf(task, ZLM_IINF_MIO_NUM_BRANCH));
  ZLM_echotask(task, ZLM_STREAM_MSG, "Number of relaxations solved       : %-d\n",
               iinf(task, ZLM_IINF_MIO_NUM_RELAX));
  ZLM_echotask(task, ZLM_STREAM_MSG, "Number of interior point iterations: %-" PRId64 "\n",
               task->liinf[ZLM_LIINF_MIO_INTPNT_ITER]);
  ZLM_echotask(task, ZLM_STREAM_MSG, "Number of simplex iterations       : %-" PRId64 "\n",
               task->liinf[ZLM_LIINF_MIO_SIMPLEX_ITER]);
  ZLM_echotask(task, ZLM_STREAM_MSG, "Time presolving the root           : %-.2f\n",
               dinf(task, ZLM_DINF_MIO_ROOT_PRESOLVE_TIME));
  ZLM_echotask(task, ZLM_STREAM_MSG, "Time optimizing the root           : %-.2f\n",
               dinf(task, ZLM_DINF_MIO_ROOT_OPTIMIZER_TIME));
  ZLM_echotask(task, ZLM_STREAM_MSG, "Mixed integer optimizer terminated. Time: %-.2f\n\n",
               dinf(task, ZLM_DINF_MIO_TIME));
}

}  // namespace

// Maps one callback code to its log output. Codes without a case are ignored, and the result is 0
// on every path.
int32_t zolmalog_logcallbackcode_mio(zlmtaskt *task, zolmalog_miostate *state, int32_t code)
{
  const bool gate = zolmalog_loglevelon(task, zolmatask_getint(task, ZLM_IPAR_LOG_MIO));
  switch (code) {
  case ZLM_CALLBACK_BEGIN_MIO:
    if (gate) {
      // The initial 0 is what would be printed if the call left the variable unwritten.
      int32_t threads = 0;
      ZLM_getmionumthreads(task, &threads);
      echo(task, "Mixed integer optimizer started.\n");
      ZLM_echotask(task, ZLM_STREAM_MSG, "Threads used: %d\n", threads);
    }
    break;
  case ZLM_CALLBACK_BEGIN_PRESOLVE: presolvestart(task, state, gate); break;
  case ZLM_CALLBACK_BEGIN_ROOT_CUTGEN:
    if (gate) echo(task, "Root cut generation started.\n");
    break;
  case ZLM_CALLBACK_DECOMP_MIO:
    if (gate)
      ZLM_echotask(task, ZLM_STREAM_MSG,
                   "Decomposition solver started with %d independent blocks.\n",
                   iinf(task, ZLM_IINF_MIO_NUM_BLOCKS_SOLVED_IN_BB));
    break;
  case ZLM_CALLBACK_END_MIO:
    if (gate) finalsummary(task);
    break;
  case ZLM_CALLBACK_END_PRESOLVE:
    if (gate) presolveresult(task);
    // Restarts the row count for the new table, which makes the next ZLM_CALLBACK_IM_MIO with an
    // open gate write a row. The relaxation and solution marks are kept.
    state->lines = 0;
    break;
  case ZLM_CALLBACK_END_ROOT_CUTGEN:
    if (gate)
      ZLM_echotask(task, ZLM_STREAM_MSG, "Root cut generation terminated. Time = %.2f\n",
                   dinf(task, ZLM_DINF_MIO_ROOT_CUT_SEPARATION_TIME));
    break;
  case ZLM_CALLBACK_IM_MIO:
    // Rows are written and their marks updated in the same function, so with the gate closed
    // lastrelax and lastsolutions stay at the last printed row.
    if (gate && lineisdue(task, state)) zolmalog_mioline(task, state);
    break;
  case ZLM_CALLBACK_IM_ROOT_CUTGEN:
    // The frequency rule is not asked here, so each such callback gives a row. That row also moves
    // the marks from which lineisdue counts.
    if (gate) zolmalog_mioline(task, state);
    break;
  case ZLM_CALLBACK_RESTART_MIO:
    if (gate)
      ZLM_echotask(task, ZLM_STREAM_MSG,
                   "\nPerformed mixed-integer optimizer restart. Number = %d\n",
                   iinf(task, ZLM_IINF_MIO_NUM_RESTARTS));
    break;
  default: break;
  }
  return 0;
}

// Writes one table row and then records what it showed, for lineisdue to compare against. Cells
// that may lack a value are first formatted as text, so that "NA" fills the same column as a
// number.
void zolmalog_mioline(zlmtaskt *task, zolmalog_miostate *state)
{
  char depth[32], best[64], bound[64], gap[64];
  const int32_t d = iinf(task, ZLM_IINF_MIO_NODE_DEPTH);
  if (d < 0)
    std::snprintf(depth, sizeof depth, "NA");
  else
    std::snprintf(depth, sizeof depth, "%d", d);
  const bool solutions = iinf(task, ZLM_IINF_MIO_NUM_INT_SOLUTIONS) != 0;
  const bool bounded = iinf(task, ZLM_IINF_MIO_OBJ_BOUND_DEFINED) != 0;
  if (solutions)
    std::snprintf(best, sizeof best, "%-20.10e", dinf(task, ZLM_DINF_MIO_OBJ_INT));
  else
    std::snprintf(best, sizeof best, "%-20s", "NA");
  if (bounded)
    std::snprintf(bound, sizeof bound, "%-20.10e", dinf(task, ZLM_DINF_MIO_OBJ_BOUND));
  else
    std::snprintf(bound, sizeof bound, "%-20s", "NA");
  // The gap needs both an integer solution and a bound; with only one of them the column reads
  // "NA".
  if (solutions && bounded) {
    const double g = 100.0 * dinf(task, ZLM_DINF_MIO_OBJ_REL_GAP);
    // Percentages from 0.01 to 1000 are printed in fixed notation, others in exponent form. A
    // stored gap of 0.05 becomes "5.00", whereas 0.00005 is 0.005 percent and becomes "5.00e-03",
    // since two decimals would not show it properly. A gap of 0 prints as "0.00e+00".
    std::snprintf(gap, sizeof gap, g >= 0.01 && g <= 1000.0 ? " %-11.2f" : " %-11.2e", g);
  } else {
    std::snprintf(gap, sizeof gap, " %-11s", "NA");
  }
  ZLM_echotask(task, ZLM_STREAM_MSG, "%-8d %-8d %-8d %-8s %-20s %-20s%s %-6.1f\n",
               iinf(task, ZLM_IINF_MIO_NUM_BRANCH), iinf(task, ZLM_IINF_MIO_NUM_RELAX),
               iinf(task, ZLM_IINF_MIO_NUM_ACTIVE_NODES), depth, best, bound, gap,
               dinf(task, ZLM_DINF_OPTIMIZER_TIME));
  // These marks must change only when a row is written; updating them on skipped callbacks would
  // keep the difference in lineisdue small and hold back rows that are due.
  state->lastrelax = iinf(task, ZLM_IINF_MIO_NUM_RELAX);
  state->lastsolutions = iinf(task, ZLM_IINF_MIO_NUM_INT_SOLUTIONS);
  ++state->lines;
}
