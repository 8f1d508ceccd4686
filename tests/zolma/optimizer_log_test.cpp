// The optimizer log: the problem header, level gates from the second
// optimization on, the interior-point setup block, the concurrent summary,
// simplex rows, the optimizer summary, the lines of internal progress
// codes and the statistics copies that feed them.
#include "task_fixture.h"

#include "zolma/messages/constnames.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/messages/zolmalog_stats.h"
#include "zolma/zolmainfo_private.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Mirrors left-justified, minimum-width cells: trailing blanks are added and longer text is never
// cut. pad("5", 8) is "5" and seven blanks.
std::string pad(const std::string &text, size_t width)
{
  // The size test also keeps width - text.size() from wrapping around, since both are unsigned.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// "Key1     - key2                  : value" lines of the setup blocks.
std::string keyrow(const char *a, const char *b, const std::string &value)
{
  // The widths add up to 10 + 3 + 22 + 3 + 16 = 54, which is why rows spelled out by hand in the
  // setup block test are padded to 54.
  return pad(a, 10) + " - " + pad(b, 22) + " : " + pad(value, 16);
}

size_t count(const std::string &text, const std::string &what)
{
  size_t n = 0;
  // The search moves on by one character, not by the length of the match, so overlapping matches
  // count too: "aa" occurs twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Fixture that gathers the task's message stream in msg. Most tests write information items
// straight into the task, send one progress code to a router and compare the text, so no solver
// has to run for them.
class OptimizerLog : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    link(ZLM_STREAM_MSG, msg);
  }
  // A failed ASSERT leaves only this helper: the test is marked as failed but its body goes on,
  // with the parameter possibly unset.
  void setint(ZLMint32t param, ZLMint32t value)
  {
    ASSERT_EQ(ZLM_putintparam(task, param, value), 0);
  }
  // Reads and empties the sink, so each expectation sees just the text written since the previous
  // take(). A take() whose result is dropped serves to discard earlier output.
  std::string take()
  {
    std::string s = msg.all();
    msg.pieces.clear();
    return s;
  }
  // A task in its first optimization: the marker and flag as the run leaves them.
  void optimizing(int64_t run)
  {
    // Calling this again with the same number also stands for a new optimization, because the
    // header marker and the interior-point flag are cleared each time.
    task->numoptimize = run;
    task->headermark = 0;
    task->intpntheader = 0;
  }

  Sink msg;
};

// The header of a small task at its first optimization, and none at the
// next optimizer start of the same run.
TEST_F(OptimizerLog, ProblemHeaderOfASmallTask)
{
  ASSERT_EQ(ZLM_puttaskname(task, "demo"), 0);
  ASSERT_EQ(ZLM_appendcons(task, 3), 0);
  ASSERT_EQ(ZLM_appendvars(task, 4), 0);
  // One of the four variables becomes integer. The header then counts it under both "Scalar
  // variables" (4) and "Integer variables" (1), while the type line still reads LO.
  ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_INT), 0);
  optimizing(1);
  EXPECT_EQ(zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_OPTIMIZER), 0);
  const auto line = [](const char *key, const std::string &value) {
    return "  " + pad(key, 22) + " : " + pad(value, 16) + "\n";
  };
  // The type text has 32 characters, more than the 16 of the value column, so it is written whole
  // and without trailing blanks.
  EXPECT_EQ(take(), "Problem\n" + line("Name", "demo") + line("Objective sense", "minimize") +
                        line("Type", "LO (linear optimization problem)") +
                        line("Constraints", "3") + line("Affine conic cons.", "0") +
                        line("Disjunctive cons.", "0") + line("Cones", "0") +
                        line("Scalar variables", "4") + line("Matrix variables", "0") +
                        line("Integer variables", "1") + "\n" + "Optimizer started.\n");
  // The marker left by the first start suppresses the header here, although this call goes through
  // the other router.
  EXPECT_EQ(zolmalog_logcallbackcode_lo(task, ZLM_CALLBACK_BEGIN_OPTIMIZER), 0);
  EXPECT_EQ(take(), "Optimizer started.\n");
  // A start silenced by log level 0 must not use up the header: the marker is still 0 afterwards.
  setint(ZLM_IPAR_LOG, 0);
  optimizing(2);
  EXPECT_EQ(zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_OPTIMIZER), 0);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(task->headermark, 0);
}

// From the second optimization on the level gates are cut by
// ZLM_IPAR_LOG_CUT_SECOND_OPT; the catalogue's own gates are not.
TEST_F(OptimizerLog, SecondOptimizationCutsLevelGatedLines)
{
  // Level 1 with a cut of 1 is the boundary case: the line passes in the first optimization and 1
  // - 1 = 0 closes the gate in the second.
  setint(ZLM_IPAR_LOG_PRESOLVE, 1);
  setint(ZLM_IPAR_LOG_CUT_SECOND_OPT, 1);
  optimizing(1);
  zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_PRESOLVE);
  EXPECT_EQ(take(), "Presolve started.\n");
  optimizing(2);
  zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_PRESOLVE);
  EXPECT_EQ(take(), "");
  // Same code, same run number, other router: this one writes the line from its own gate,
  // untouched by the cut.
  zolmalog_logcallbackcode_lo(task, ZLM_CALLBACK_BEGIN_PRESOLVE);
  EXPECT_EQ(take(), "Presolve started.\n");
  // With the cut of 1 in the second optimization, level 1 drops to 0 and is off, while level 2
  // drops to 1 and is still on.
  EXPECT_FALSE(zolmalog_loglevelon(task, 1));
  EXPECT_TRUE(zolmalog_loglevelon(task, 2));
}

// The whole block is built from information items. Those not set here, such as the cone counts and
// the dense dimension, are expected as 0.
TEST_F(OptimizerLog, InteriorPointSetupBlock)
{
  setint(ZLM_IPAR_LOG_INTPNT, 2);
  optimizing(1);
  task->iinf[ZLM_IINF_INTPNT_NUM_THREADS] = 4;
  task->iinfprivate[ZOLMA_PIINF_INTPNT_NUMCON] = 5;
  task->iinfprivate[ZOLMA_PIINF_INTPNT_NUMVAR] = 6;
  task->dinfprivate[ZOLMA_PDINF_INTPNT_FACTOR_SETUP_DETECT_DENSE_TIME] = 0.25;
  // The two nonzero counts are written differently: the one before the factor as a three-digit
  // exponent figure, 12345 as 1.23e+04, the one after it as the plain integer 10000.
  task->liinfprivate[ZOLMA_PLIINF_INTPNT_FACTOR_NUM_NZ_BEFORE] = 12345;
  task->liinf[ZLM_LIINF_INTPNT_FACTOR_NUM_NZ] = 10000;
  task->dinf[ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS] = 1e6;
  task->dinf[ZLM_DINF_INTPNT_SETUP_TIME] = 0.5;
  zolmalog_logcallbackcode_lo(task, ZLM_CALLBACK_END_INTPNT_SETUP);
  // Rows with two halves have a left half of 54 characters, two blanks and a right half of 22 + 3
  // + 16 = 41. "Semi-definite variables" has 23 characters, one more than the key column, so it
  // takes the blank before the colon and the colons stay aligned; keyrow() would put that blank
  // back, hence the literal text.
  EXPECT_EQ(take(),
            keyrow("Optimizer", "threads", "4") + "\n" +
                keyrow("Optimizer", "solved problem", "the primal") + "\n" +
                pad("Optimizer  - Constraints            : 5", 54) + "\n" +
                pad("Optimizer  - Cones                  : 0", 54) + "\n" +
                pad("Optimizer  - Scalar variables       : 6", 54) + "  " +
                pad("conic                  : 0", 41) + "\n" +
                pad("Optimizer  - Semi-definite variables: 0", 54) + "  " +
                pad("scalarized             : 0", 41) + "\n" +
                keyrow("Factor", "dense det. time", "0.25") + "  " + pad("dense dim.", 22) + " : " +
                pad("0", 16) + "\n" + keyrow("Factor", "nonzeros before factor", "1.23e+04") +
                "  " + pad("after factor", 22) + " : " + pad("10000", 16) + "\n" +
                keyrow("Factor", "flops", "1.00e+06") + "\n" +
                "Interior-point optimizer setup terminated. Time: 0.50\n" +
                "ITE PFEAS    DFEAS    GFEAS    PRSTATUS   POBJ              DOBJ              MU "
                "      TIME  \n");
  // The general router writes nothing for this code.
  zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_INTPNT_SETUP);
  EXPECT_EQ(take(), "");
}

TEST_F(OptimizerLog, ConcurrentSummaryTakesTheWinnersTickUnit)
{
  const int32_t kinds[] = {ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_DUAL_SIMPLEX};
  const systimert times[2] = {};
  // Both rows are shown in millions: 5000000 becomes 5 and 123456789 becomes 123.
  const uint64_t ticks[] = {5000000, 123456789};
  // The last argument is the index of the winner, so row 0 gets the "yes".
  zolmalog_ticktable(task, 1, 2, kinds, times, ticks, 0);
  const auto row = [](const char *name, const char *time, const char *ticks, const char *ratio,
                      const char *won) {
    return "  " + pad(name, 20) + "  " + pad(time, 8) + "  " + pad(ticks, 20) + "  " +
           pad(ratio, 20) + "  " + pad(won, 6) + "\n";
  };
  // Zero times show as 0.00, yet the ratio stays finite because it is taken over 0.01 s: 5 / 0.01
  // = 5.0e+02 and 123 / 0.01 = 1.2e+04.
  EXPECT_EQ(take(),
            "Concurrent optimizer mode: deterministic\n"
            "Concurrent optimizer summary\n" +
                row("Optimizer", "Time(s)", "Ticks(M)", "Ticks(M)/Time(s)", "Winner") +
                row("interior-point", "0.00", "5", "5.0e+02", "yes") +
                row("dual simplex", "0.00", "123", "1.2e+04", ""));
  setint(ZLM_IPAR_LOG_CONCURRENT, 1);
  zolmalog_ticktable(task, 1, 2, kinds, times, ticks, 0);
  EXPECT_EQ(take(), "");
}

TEST_F(OptimizerLog, SimplexRowShowsNAForANaN)
{
  task->liinf[ZLM_LIINF_SIMPLEX_ITER] = 12;
  task->liinfprivate[ZOLMA_PLIINF_SIMPLEX_NUM_CAND] = 3;
  // The stage is held as a number and written as a label; 6 comes out as D1.
  task->liinfprivate[ZOLMA_PLIINF_CURRENT_SIMPLEX_STAGE] = 6;
  task->dinf[ZLM_DINF_SIM_PRIMAL_FEAS] = 0.5;
  task->dinf[ZLM_DINF_SIM_DUAL_FEAS] = 0.25;
  // The NaN must blank out just its own cell. The dual objective beside it is still written as a
  // number, and the row keeps its eight columns.
  task->dinf[ZLM_DINF_SIM_PRIMAL_OBJ] = std::nan("");
  task->dinf[ZLM_DINF_SIM_DUAL_OBJ] = -2.0;
  task->dinf[ZLM_DINF_SIM_TIME] = 1.0;
  zolmalog_logcallbackcode(task, ZLM_CALLBACK_SIMPLEX);
  EXPECT_EQ(take(), pad("12", 10) + " " + pad("3", 10) + " " + pad("5.00e-01", 12) + " " +
                        pad("2.50e-01", 12) + " " + pad("NA", 18) + " " + pad("-2.000000e+00", 18) +
                        " " + pad("D1", 8) + " " + pad("1.00", 8) + "\n");
}

// The time of a simplex progress row is the time spent in the simplex so
// far, not the part booked when an earlier section ended: measured against
// the wall clock from the first row, every row of a primal greenbea run
// (about 5000 iterations) keeps pace.
TEST_F(OptimizerLog, SimplexProgressRowsCarryTheTimeSpentSoFar)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/greenbea.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  setint(ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_SIMPLEX);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_LOG_SIM_FREQ_TICKS, 1e6), 0);
  // State of the callback below. The callback captures nothing, so that it converts to a plain
  // function pointer, and reaches this object through the handle; the object therefore has to live
  // until ZLM_optimize returns.
  struct Rows {
    std::chrono::steady_clock::time_point start;
    bool started = false;
    std::vector<std::pair<double, double>> rows;  // wall seconds, row time
  } rows;
  const auto progress = [](ZLMtask_t, void *handle, ZLMint32t caller, const ZLMrealt *douinf,
                           const ZLMint32t *, const ZLMint64t *) -> ZLMint32t {
    auto &r = *static_cast<Rows *>(handle);
    const auto now = std::chrono::steady_clock::now();
    if (caller == ZLM_CALLBACK_SIMPLEX) {
      // The wall clock starts at the first simplex row, which is thus stored with wall time 0.
      // Time spent on reading and presolve stays out of the comparison.
      if (!r.started) {
        r.start = now;
        r.started = true;
      }
      r.rows.emplace_back(std::chrono::duration<double>(now - r.start).count(),
                          douinf[ZLM_DINF_SIM_TIME]);
    }
    return 0;
  };
  ASSERT_EQ(ZLM_putcallbackfunc(task, progress, &rows), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  ASSERT_GE(rows.rows.size(), 3u);
  // Below about 0.04 s a frozen row time would pass, since 0.5 * 0.04 - 0.02 = 0. At 0.05 s the
  // lower bound is already 0.005, so a time that never moves fails.
  ASSERT_GT(rows.rows.back().first, 0.05) << "the run is too short to tell";
  // The first row may already carry some simplex time, so the rows are compared by their increase
  // over it.
  const double first = rows.rows.front().second;
  for (const auto &[wall, time] : rows.rows) {
    // Half the wall time is enough, which leaves room for time not booked to the simplex, and 0.02
    // s absorbs timer noise. At a wall time of 1 s the increase must lie between 0.48 and 1.02.
    EXPECT_GE(time - first, 0.5 * wall - 0.02) << wall;
    EXPECT_LE(time - first, wall + 0.02) << wall;
  }
}

// The stage and infeasibility columns of a primal run tell the phase the
// loop is in: adlittle without presolve starts infeasible, and once phase 1
// is done its rows show P2 with the point within its bounds (not the last
// figure of phase 1), though the run goes on in the step that began it.
TEST_F(OptimizerLog, PrimalRowsShowThePhaseTheLoopIsIn)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/adlittle.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  setint(ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_SIMPLEX);
  setint(ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF);
  setint(ZLM_IPAR_NUM_THREADS, 1);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_LOG_SIM_FREQ_TICKS, 1e5), 0);
  // Drops whatever was logged while reading the file, so the parser sees the output of the
  // optimization alone.
  take();
  ASSERT_EQ(ZLM_optimize(task), 0);
  std::istringstream lines(take());
  std::string line;
  bool table = false;
  std::vector<std::pair<std::string, double>> rows;  // stage, PFEAS
  while (std::getline(lines, line)) {
    // The column heading switches row parsing on. It is skipped itself, and a repeated heading
    // further down is handled the same way.
    if (line.rfind("Iter ", 0) == 0 && line.find("STAGE") != std::string::npos) {
      table = true;
      continue;
    }
    std::istringstream cells(line);
    std::string iter, ncand, pfeas, dfeas, pobj, dobj, stage;
    // Cells are split at blanks, which works because a missing value is written as NA and not left
    // empty, so the stage is always the seventh word. Lines before the heading or with fewer than
    // seven words are passed over.
    if (!table || !(cells >> iter >> ncand >> pfeas >> dfeas >> pobj >> dobj >> stage)) continue;
    // Other log lines can have seven words as well; the stage label tells the table rows from
    // them.
    if (stage != "P1" && stage != "P2") continue;
    // NA cannot be converted by std::stod, so it becomes -1. A first row without a figure then
    // fails the check for an infeasibility above 1.
    rows.emplace_back(stage, pfeas == "NA" ? -1.0 : std::stod(pfeas));
  }
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows.front().first, "P1");
  EXPECT_GT(rows.front().second, 1.0);
  size_t phase2 = 0;
  for (const auto &[stage, pfeas] : rows) {
    if (stage != "P2") continue;
    ++phase2;
    EXPECT_LE(pfeas, 1e-6);
  }
  // Makes sure the loop above has really checked phase 2 rows; with none it would pass without
  // testing anything.
  EXPECT_GE(phase2, 10u);
}

TEST_F(OptimizerLog, OptimizerSummary)
{
  task->dinf[ZLM_DINF_OPTIMIZER_TIME] = 1.5;
  task->iinf[ZLM_IINF_INTPNT_ITER] = 9;
  task->dinf[ZLM_DINF_INTPNT_TIME] = 1.25;
  // Primal and dual iterations share one line of the summary, which shows their sum, 2 + 3 = 5.
  task->iinf[ZLM_IINF_SIM_PRIMAL_ITER] = 2;
  task->iinf[ZLM_IINF_SIM_DUAL_ITER] = 3;
  EXPECT_EQ(ZLM_optimizersummary(task), 0);
  EXPECT_EQ(take(),
            "Optimizer summary\n"
            "  Optimizer                 -              " +
                pad("", 8) + "  time: " + pad("1.50", 8) + "\n" +
                "    Interior-point          - iterations : " + pad("9", 8) +
                "  time: " + pad("1.25", 8) + "\n" + "    Simplex                 - iterations : " +
                pad("5", 8) + "  time: " + pad("0.00", 8) + "\n" +
                "    Mixed integer           - relaxations: " + pad("0", 8) +
                "  time: " + pad("0.00", 8) + "\n\n");
  // Level 0 silences the summary but is no error, whereas a null task is reported through the
  // return code.
  setint(ZLM_IPAR_LOG, 0);
  EXPECT_EQ(ZLM_optimizersummary(task), 0);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(ZLM_optimizersummary(nullptr), ZLM_RES_ERR_NULL_TASK);
}

// ---- Lines of internal progress codes -------------------------------------------------

TEST_F(OptimizerLog, ConicSetupBlockOncePerOptimization)
{
  optimizing(1);
  // The second call with the same code adds just a row: the setup lines and the column heading are
  // held back by the state the first call left in the task.
  zolmalog_logcallbackcode_drv(task, 6);
  zolmalog_logcallbackcode_drv(task, 6);
  std::string text = take();
  EXPECT_EQ(count(text, "Factor     - setup time"), 1u);
  EXPECT_EQ(count(text, "ITE PFEAS"), 1u);
  // The leading newline ties the match to the start of a line, so zeros inside other cells are not
  // counted.
  EXPECT_EQ(count(text, "\n0   "), 2u);  // two interior-point rows
  // The run number is 1 as before. The cleared fields alone bring the setup block back.
  optimizing(1);
  zolmalog_logcallbackcode_drv(task, 6);
  EXPECT_EQ(count(take(), "Factor     - setup time"), 1u);
}

TEST_F(OptimizerLog, BasisIdentificationRowsNeedHalfTheLevel)
{
  optimizing(1);
  // Marks the primal measures as available; without it their cells would not be filled from the
  // two items below.
  task->iinfprivate[ZOLMA_PIINF_BI_PRIMAL_INFO] = 1;
  task->liinf[ZLM_LIINF_BI_PRIMAL_ITER] = 7;
  task->dinfprivate[ZOLMA_PDINF_BI_PRIMAL_FEAS] = 0.5;
  task->dinfprivate[ZOLMA_PDINF_BI_PRIMAL_OBJ] = 2.0;
  task->dinf[ZLM_DINF_BI_PRIMAL_TIME] = 0.25;
  // The rows are gated by half the level. For level 1 the half is 0, so only the phase line
  // appears and code 13 writes nothing; for level 2 it is 1, and code 14 writes the row before its
  // closing line.
  setint(ZLM_IPAR_LOG_BI, 1);
  zolmalog_logcallbackcode_drv(task, 12);
  zolmalog_logcallbackcode_drv(task, 13);
  EXPECT_EQ(take(), "Primal basis identification phase started.\n");
  setint(ZLM_IPAR_LOG_BI, 2);
  zolmalog_logcallbackcode_drv(task, 14);
  EXPECT_EQ(take(),
            "7         5.00e-01    2.0000000000e+00      0.25\n"
            "Primal basis identification phase terminated. Time: 0.25\n");

  // Without a dual objective the dual phase has two columns.
  task->liinf[ZLM_LIINF_BI_DUAL_ITER] = 3;
  task->dinf[ZLM_DINF_BI_DUAL_TIME] = 0.5;
  zolmalog_logcallbackcode_drv(task, 15);
  zolmalog_logcallbackcode_drv(task, 16);
  zolmalog_logcallbackcode_drv(task, 17);
  EXPECT_EQ(take(),
            "Dual basis identification phase started.\n"
            "ITER      TIME\n" +
                pad("3", 8) + "  " + pad("0.50", 8) + "\n" +
                "Dual basis identification phase terminated. Time: 0.50\n");
}

TEST_F(OptimizerLog, RowsWithoutAMeasureShowNA)
{
  optimizing(1);
  // Only the dual side is marked as available, so the primal cells of the row show NA while the
  // dual ones carry figures.
  task->iinfprivate[ZOLMA_PIINF_BI_DUAL_INFO] = 1;
  task->dinfprivate[ZOLMA_PDINF_BI_DUAL_FEAS] = 0.5;
  task->dinfprivate[ZOLMA_PDINF_BI_DUAL_OBJ] = 1.0;
  task->liinf[ZLM_LIINF_BI_CLEAN_ITER] = 4;
  zolmalog_logcallbackcode_drv(task, 21);
  EXPECT_EQ(take(), pad("4", 8) + "  " + pad("0.00", 10) + "  " + pad("NA", 10) + "  " +
                        pad("5.00e-01", 10) + "  " + pad("NA", 20) + "  " +
                        pad("1.000000000000e+00", 20) + "  " + pad("0.00", 8) + "\n");
  // The unfolding optimize-basis row ends its line with the phase time.
  task->liinf[ZLM_LIINF_UNFOLD_BI_OPTIMIZER_ITER] = 2;
  task->dinf[ZLM_DINF_UNFOLD_BI_OPTIMIZER_TIME] = 1.5;
  // The dual measures set above are still in the task, yet this row shows NA throughout: it does
  // not draw on the items of the ordinary basis identification.
  zolmalog_logcallbackcode_drv(task, 40);
  EXPECT_EQ(take(), pad("2", 10) + "  " + pad("NA", 10) + "  " + pad("NA", 10) + "  " +
                        pad("NA", 20) + "  " + pad("NA", 20) + "  " + pad("1.50", 10) + "\n");
}

TEST_F(OptimizerLog, OptimizeBasisStartIgnoresTheLogParameters)
{
  // Level 0 silences the optimizer start and the summary, but this line is still expected.
  setint(ZLM_IPAR_LOG, 0);
  zolmalog_logcallbackcode_drv(task, 68);
  EXPECT_EQ(take(), "Optimizing basis phase started.\n");
}

// The simplex size block is written at most twice per optimization, and it
// keeps the next optimization from writing the problem header.
TEST_F(OptimizerLog, SimplexSizeBlockRaisesTheHeaderMarker)
{
  optimizing(1);
  task->iinf[ZLM_IINF_SIM_NUMCON] = 8;
  // Three calls tell the limited part from the rest: the size lines stop after two, while the
  // hotstart line and the column heading come with each call.
  for (int k = 0; k < 3; ++k) zolmalog_logcallbackcode_drv(task, 54);
  const std::string text = take();
  EXPECT_EQ(count(text, "Simplex  - Constraints              : 8"), 2u);
  EXPECT_EQ(count(text, "Optimizer  - hotstart               : no"), 3u);
  EXPECT_EQ(count(text, "ITER      DEGITER(%)"), 3u);
  // The run number is set directly because optimizing(2) would clear the header marker, whose
  // survival is what is tested here.
  task->numoptimize = 2;
  zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_OPTIMIZER);
  EXPECT_EQ(take(), "Optimizer started.\n");
}

// ---- Mixed-integer optimizer log ------------------------------------------------------

class MioLog : public OptimizerLog {
protected:
  void relax(int32_t n) { task->iinf[ZLM_IINF_MIO_NUM_RELAX] = n; }
  // Consumes the text it counts, so a second call in a row gives 0.
  size_t tablelines() { return count(take(), "\n"); }
  // Passed to every router call of a test, so that it can carry what was already written from one
  // call to the next. Each test gets its own zeroed copy, as googletest builds a new fixture per
  // test.
  zolmalog_miostate state{};
};

TEST_F(MioLog, TableLinesFollowTheFrequencyRule)
{
  setint(ZLM_IPAR_LOG_MIO_FREQ, 10);
  zolmalog_logcallbackcode_mio(task, &state, ZLM_CALLBACK_END_PRESOLVE);
  // Besides checking the heading, this take() empties the sink, so the loop below finds table
  // lines only.
  EXPECT_EQ(count(take(), "BRANCHES RELAXS"), 1u);
  std::vector<int32_t> written;
  for (int32_t r = 1; r <= 25; ++r) {
    relax(r);
    zolmalog_logcallbackcode_mio(task, &state, ZLM_CALLBACK_IM_MIO);
    if (tablelines() > 0) written.push_back(r);
  }
  // A line is due once more than 10 relaxations have passed since the last one: at 11 the distance
  // from 1 is 10, too few, and at 12 it is 11. The next after 23 would be 34.
  EXPECT_EQ(written, (std::vector<int32_t>{1, 12, 23}));
  // A new integer solution forces a line.
  task->iinf[ZLM_IINF_MIO_NUM_INT_SOLUTIONS] = 1;
  // The relaxation count is still 25, just 2 past the last line, so the frequency rule alone would
  // write nothing.
  zolmalog_logcallbackcode_mio(task, &state, ZLM_CALLBACK_IM_MIO);
  EXPECT_EQ(tablelines(), 1u);
}

TEST_F(MioLog, TableLineCells)
{
  // A depth of -1 means that there is none and shows as NA.
  task->iinf[ZLM_IINF_MIO_NODE_DEPTH] = -1;
  task->dinf[ZLM_DINF_OPTIMIZER_TIME] = 2.0;
  zolmalog_mioline(task, &state);
  EXPECT_EQ(take(), "0        0        0        NA       " + pad("NA", 20) + " " + pad("NA", 20) +
                        " " + pad("NA", 11) + " " + pad("2.0", 6) + "\n");
  // The gap shows NA in the line above; with an integer solution and a defined bound it is written
  // as a figure.
  task->iinf[ZLM_IINF_MIO_NUM_INT_SOLUTIONS] = 1;
  task->iinf[ZLM_IINF_MIO_OBJ_BOUND_DEFINED] = 1;
  // The gap is written in percent: 0.005 gives 0.50. Very small and very large values switch to
  // exponent form, as 0.00001 is 0.001 percent and 20.0 is 2000 percent.
  const std::pair<double, const char *> gaps[] = {
      {0.005, "0.50"}, {0.00001, "1.00e-03"}, {20.0, "2.00e+03"}};
  for (const auto &[gap, text] : gaps) {
    task->dinf[ZLM_DINF_MIO_OBJ_REL_GAP] = gap;
    zolmalog_mioline(task, &state);
    // The gap cell starts after four cells of 9 characters (36) and the two objective cells with
    // the blank between them (20 + 1 + 20 = 41); the 12 characters are one blank and a cell of 11.
    EXPECT_EQ(take().substr(36 + 41, 12), " " + pad(text, 11));
  }
}

TEST_F(MioLog, PresolveStartAndResult)
{
  // With one restart recorded, two presolve starts in a row give one ordinary start line and one
  // repeat line.
  task->iinf[ZLM_IINF_MIO_NUM_RESTARTS] = 1;
  zolmalog_logcallbackcode_mio(task, &state, ZLM_CALLBACK_BEGIN_PRESOLVE);
  zolmalog_logcallbackcode_mio(task, &state, ZLM_CALLBACK_BEGIN_PRESOLVE);
  EXPECT_EQ(take(), "Presolve started.\n\nRepeating presolve.\n");
  // A final variable count of -1 leaves out the part on the presolved problem, but the symmetry
  // and time lines are still written.
  task->iinf[ZLM_IINF_MIO_FINAL_NUMVAR] = -1;
  // The factor is raised to 0.01 for display, the smallest value that two decimals do not turn
  // into 0.00.
  task->dinf[ZLM_DINF_MIO_SYMMETRY_FACTOR] = 0.001;
  zolmalog_logcallbackcode_mio(task, &state, ZLM_CALLBACK_END_PRESOLVE);
  const std::string text = take();
  EXPECT_EQ(count(text, "Presolved problem"), 0u);
  EXPECT_EQ(count(text, "Symmetry factor  : 0.01 (detection time = 0.00)\n"), 1u);
  EXPECT_EQ(count(text, "Presolve terminated. Time = 0.00, probing time =  0.00\n"), 1u);
}

TEST_F(MioLog, FinalSummary)
{
  // -1 is the value reported as "Unsuccessful".
  task->iinf[ZLM_IINF_MIO_CONSTRUCT_SOLUTION] = -1;
  // Cut counts are listed only when they are not zero: the CMIR line appears, and the Gomory line
  // checked at the end does not.
  task->iinf[ZLM_IINF_MIO_NUM_SELECTED_CMIR_CUTS] = 2;
  zolmalog_logcallbackcode_mio(task, &state, ZLM_CALLBACK_END_MIO);
  const std::string text = take();
  EXPECT_EQ(text.substr(0, 1), "\n");
  // Each line is looked up on its own, so the test fixes the wording and that it occurs once, but
  // not the order.
  for (const char *line : {"Objective of best integer solution : Not available.\n",
                           "Initial feasible solution objective: Undefined\n",
                           "Construct solution objective       : Unsuccessful\n",
                           "User objective cut value           : Not employed\n",
                           "  Number of CMIR cuts              : 2\n",
                           "Mixed integer optimizer terminated. Time: 0.00\n\n"})
    EXPECT_EQ(count(text, line), 1u) << line;
  EXPECT_EQ(count(text, "Gomory"), 0u);
}

// ---- Statistics copies -----------------------------------------------------------------

TEST_F(OptimizerLog, StatisticsCopiesFeedTheItemsAndRoute)
{
  zolmalog_presolvestatst presolve{};
  presolve.time.ticks = 2000000000;  // 2 s at the counter's nanosecond rate
  presolve.time.milliseconds = 2000;
  presolve.elinumtries = 3;
  presolve.before.con = 11;
  presolve.after.vup = 12;
  // The copy reduces this to a flag: 5 is stored as 1.
  presolve.outofspace = 5;
  zolmalog_storepresolvestats(task, &presolve);
  EXPECT_DOUBLE_EQ(task->dinf[ZLM_DINF_PRESOLVE_TIME], 2.0);
  EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_PRESOLVE_ELI_NUM_TRIES], 3);
  EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_PRESOLVE_NUMCON], 11);
  EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_PRESOLVE_FNUMVUP], 12);
  EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_PRESOLVE_OUTOFSPACE], 1);

  // The interior-point progress function keeps a solution status 1-9 only.
  zolmalog_intpntstatst ipm{};
  // 12 lies outside the accepted range, so the status item stays 0, while the iteration count and
  // objective of the same call are still copied.
  ipm.solutionstatus = 12;
  ipm.iter = 4;
  ipm.primalobj = 3.5;
  EXPECT_EQ(zolmalog_intpntcallback(task, 4, &ipm), 0);
  EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_INTPNT_SOLUTION_STATUS], 0);
  EXPECT_EQ(task->iinf[ZLM_IINF_INTPNT_ITER], 4);
  EXPECT_EQ(task->dinf[ZLM_DINF_INTPNT_PRIMAL_OBJ], 3.5);
  ipm.solutionstatus = ZLM_SOL_STA_OPTIMAL;
  zolmalog_intpntcallback(task, 2, &ipm);
  EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_INTPNT_SOLUTION_STATUS], ZLM_SOL_STA_OPTIMAL);

  // Basis identification: a measure is copied only when it is available.
  zolmalog_bistatst bi{};
  bi.primaliter = 6;
  bi.primalfeas = 0.5;
  bi.primaltime.ticks = 1000000000;
  bi.primaltime.milliseconds = 1000;
  // A value the copy would not produce: it would turn into 0.5 if the unavailable measure were
  // copied after all.
  task->dinfprivate[ZOLMA_PDINF_BI_PRIMAL_FEAS] = -1.0;
  // Discards anything the interior-point calls above have written, since the last check compares
  // the whole text.
  take();
  EXPECT_EQ(zolmalog_bicallback(task, 14, &bi), 0);
  EXPECT_EQ(task->liinf[ZLM_LIINF_BI_PRIMAL_ITER], 6);
  EXPECT_DOUBLE_EQ(task->dinf[ZLM_DINF_BI_PRIMAL_TIME], 1.0);
  EXPECT_EQ(task->dinfprivate[ZOLMA_PDINF_BI_PRIMAL_FEAS], -1.0);
  EXPECT_EQ(take(), "Primal basis identification phase terminated. Time: 1.00\n");
}

// The private item indices name the items of the statistics file's lists.
TEST(PrivateItems, IndicesMatchTheirNames)
{
  // The indices and the name lists are kept separately. An entry added to or removed from just one
  // of them shifts the names behind it, which these samples catch.
  EXPECT_STREQ(constnames_dinfprivate_name(ZOLMA_PDINF_INTPNT_MU), "INTPNT_MU");
  EXPECT_STREQ(constnames_dinfprivate_name(ZOLMA_PDINF_UNFOLD_BI_PRIMAL_TIME),
               "UNFOLD_BI_PRIMAL_TIME");
  EXPECT_STREQ(constnames_iinfprivate_name(ZOLMA_PIINF_SIMPLEX_SOLUTION_STATUS),
               "SIMPLEX_SOLUTION_STATUS");
  EXPECT_STREQ(constnames_liinfprivate_name(ZOLMA_PLIINF_SIMPLEX_NUM_CAND), "SIMPLEX_NUM_CAND");
  // Ties the last index to the size of the list, so that an item appended without raising the
  // count is noticed.
  EXPECT_EQ(ZOLMA_PDINF_UNFOLD_BI_PRIMAL_TIME + 1, ZOLMA_NUM_DINF_PRIVATE);
  EXPECT_EQ(constnames_iinfprivate.count, ZOLMA_NUM_IINF_PRIVATE);
  EXPECT_EQ(constnames_liinfprivate.count, ZOLMA_NUM_LIINF_PRIVATE);
}

}  // namespace
