// The log-message catalogue: messages and their gates, widths, messages
// longer than the staging buffer, cells that wait for their line end.
#include "task_fixture.h"

#include "zolma/messages/logmsg.h"
#include "zolma/zolmasys.h"

#include <functional>

namespace {

// Text left-aligned in a field of width characters.
std::string pad(const std::string &text, size_t width)
{
  // Text already as wide as the field comes back whole, never cut, so an overlong value shows up
  // as a mismatch instead of being hidden.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

class Catalogue : public TaskTest {
protected:
  void SetUp() override
  {
    // The base fixture has to be set up first, because linking the sink needs its task.
    TaskTest::SetUp();
    link(ZLM_STREAM_MSG, msg);
  }
  void setint(ZLMint32t param, ZLMint32t value)
  {
    // A failed ASSERT returns from this helper only; the calling test records the failure and runs
    // on.
    ASSERT_EQ(ZLM_putintparam(task, param, value), 0);
  }
  std::string take()
  {
    std::string s = msg.all();
    // Emptying the sink makes each take() return just what was written since the previous one.
    msg.pieces.clear();
    return s;
  }

  Sink msg;
};

struct GateCase {
  const char *what;
  std::function<void(zlmtaskt *)> write;
  std::string text;
  ZLMint32t area;   // -1: no area parameter
  ZLMint32t above;  // the area parameter must exceed this
  bool needlog;     // ZLM_IPAR_LOG > 0 is part of the gate
};

// Each message is written with its gate just open and stays silent with its
// area parameter at the threshold or with ZLM_IPAR_LOG at 0 (unless the
// message does not test it).
TEST_F(Catalogue, MessagesFollowTheirGates)
{
  // Arguments ahead of a number are its width and precision, or its precision alone: (8, 2, 1.5)
  // prints 1.50 plus four blanks, while (2, 0.126) prints 0.13.
  const GateCase cases[] = {
      {"openfile", [](zlmtaskt *t) { logmsg_openfile(t, "a.txt"); }, "Open file 'a.txt'\n",
       ZLM_IPAR_LOG_FILE, 0, true},
      {"expand", [](zlmtaskt *t) { logmsg_expandmaxnumvar(t, 10, 20); },
       "Expanding the maximum number of variables from 10 to 20.\n", ZLM_IPAR_LOG_EXPAND, 1, true},
      {"simplex size alone", [](zlmtaskt *t) { logmsg_simplexconstraints(t, -16, 7); },
       pad("Simplex  - Constraints              : 7", 54) + "\n", ZLM_IPAR_LOG_SIM, 0, false},
      {"log only", [](zlmtaskt *t) { logmsg_optimizerterminated(t, 8, 2, 1.5); },
       "Optimizer terminated. Time: 1.50    \n\n", -1, 0, true},
      {"intpnt", [](zlmtaskt *t) { logmsg_intpntterminated(t, 2, 0.126); },
       "Interior-point optimizer terminated. Time: 0.13\n", ZLM_IPAR_LOG_INTPNT, 0, true},
      {"repair detail", [](zlmtaskt *t) { logmsg_repairconlo(t, "c1", 1, 2, 5.0, 3, 0.25); },
       "Decreasing the lower bound 5.00e+00 on constraint 'c1' (1) with 2.500e-01.\n",
       ZLM_IPAR_LOG_FEAS_REPAIR, 1, true},
      {"presolve", [](zlmtaskt *t) { logmsg_lindepresult(t, 3, 4); },
       "Primal linear dependencies: 3\nDual linear dependencies: 4\n", ZLM_IPAR_LOG_PRESOLVE, 0,
       true},
      {"bi, typo kept", [](zlmtaskt *t) { logmsg_bioptterminated(t, 8, 2, 2.0); },
       "Basis indentification. Optimize basis terminated. Time: 2.00    \n", ZLM_IPAR_LOG_BI, 0,
       true},
      {"reading", [](zlmtaskt *t) { logmsg_readingterminated(t, 2, 0.5); },
       "Reading terminated. Time: 0.50\n", ZLM_IPAR_LOG_FILE, 0, true},
      {"folding", [](zlmtaskt *t) { logmsg_foldingfactor(t, 2, 0.5); }, "Folding factor: 0.50\n",
       -1, 0, true},
  };
  for (const GateCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case left ZLM_IPAR_LOG at 0, so it is raised again before the gate can open.
    setint(ZLM_IPAR_LOG, 1);
    // One above the threshold is the lowest value that opens the gate. For "expand", with above =
    // 1, the message appears at 2 and is silent at 1.
    if (c.area >= 0) setint(c.area, c.above + 1);
    c.write(task);
    EXPECT_EQ(take(), c.text);
    if (c.area >= 0) {
      setint(c.area, c.above);
      c.write(task);
      EXPECT_EQ(take(), "");
      // The area gate is reopened so that silence in the last check can come from ZLM_IPAR_LOG
      // alone.
      setint(c.area, c.above + 1);
    }
    setint(ZLM_IPAR_LOG, 0);
    c.write(task);
    // A message that does not test ZLM_IPAR_LOG must still be written at 0.
    EXPECT_EQ(take(), c.needlog ? "" : c.text);
  }
}

TEST_F(Catalogue, NegativeWidthsAlignLikePositiveOnes)
{
  logmsg_optimizerconstraints(task, -16, 12);
  logmsg_optimizerconstraints(task, 16, 12);
  // The label takes 38 characters and the count field 16, which gives 54; both signs of the width
  // must left-align the count.
  const std::string line = pad("Optimizer  - Constraints            : 12", 54) + "\n";
  EXPECT_EQ(take(), line + line);
  // A null label prints as blanks, and nothing ends the line until the next cell, which rounds
  // 2.26 to 2.3 at one decimal.
  logmsg_cell_label4(task, -5, nullptr);
  logmsg_cell_fixedeol2(task, -6, 1, 2.26);
  EXPECT_EQ(take(), std::string(6, ' ') + " " + pad("2.3", 6) + "\n");
}

// A message longer than the 256-character staging buffer reaches the channel
// whole, one line end at a time.
TEST_F(Catalogue, LongMessageArrivesWholeLineByLine)
{
  // Each of the five lines has 35 + 12 + 8 + 12 characters and a line end, 68 in all. The whole
  // message is 340 long, so position 256 falls inside the fourth line.
  logmsg_bisummary(task, 12, "", 12, 2, 0.5, 12, 1, 12, 2, 1.0, 12, 2, 12, 2, 2.0, 12, 3, 12, 2,
                   3.0, 12, 4, 12, 2, 4.0);
  const auto line = [](const char *head, const char *count, const char *time) {
    return std::string(head) + pad(count, 12) + "  Time: " + pad(time, 12) + "\n";
  };
  const std::vector<std::string> lines = {line("Initialization.                    ", "", "0.50"),
                                          line("Primal.                Iterations: ", "1", "1.00"),
                                          line("Dual.                  Iterations: ", "2", "2.00"),
                                          line("Optimizer (64bit).     Iterations: ", "3", "3.00"),
                                          line("Optimizer (128bit).    Iterations: ", "4", "4.00")};
  // Comparing the pieces and not the joined text also proves that no line was split or merged on
  // its way to the sink.
  EXPECT_EQ(msg.pieces, lines);
}

TEST_F(Catalogue, CellsWaitForTheCellThatEndsTheLine)
{
  logmsg_cell_label2(task, 4, 17);
  logmsg_cell_exp2(task, 9, 2, 1.5);
  // Two cells are written by now, yet the sink must not have been called.
  EXPECT_TRUE(msg.pieces.empty());
  logmsg_cell_fixedeol2(task, 5, 2, 0.75);
  EXPECT_EQ(take(), pad("17", 4) + " " + pad("1.50e+00", 9) + " " + pad("0.75", 5) + "\n");
}

TEST_F(Catalogue, NothingWithoutAReaderOrBeforeTheTaskIsReady)
{
  Sink log;
  // SetUp linked a sink to this stream, so it has to go before the task is without a reader.
  ASSERT_EQ(ZLM_unlinkfuncfromtaskstream(task, ZLM_STREAM_MSG), 0);
  logmsg_optimizerstarted(task);
  link(ZLM_STREAM_LOG, log);
  // The message written with no reader is dropped, not kept for a sink linked later.
  EXPECT_EQ(log.all(), "");
  zolmasys_clearlogready(task);
  logmsg_optimizerstarted(task);
  EXPECT_EQ(log.all(), "");
  zolmasys_setlogready(task);
  logmsg_optimizerstarted(task);
  // This sink is never cleared, so exactly one copy shows that neither earlier message was
  // delivered late.
  EXPECT_EQ(log.all(), "Optimizer started.\n");
}

}  // namespace
