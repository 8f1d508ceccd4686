// The introduction banner, the read summary and the solution summaries.
#include "task_fixture.h"

#include "zolma/formats/zolmaio.h"

#include <cmath>
#include <cstdlib>

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedVariable {
public:
  ScopedVariable(const char *name, const char *value) : name_(name)
  {
    if (const char *old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable()
  {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  const char *name_;
  bool had_ = false;
  std::string old_;
};

class Summary : public TaskTest {
protected:
  std::string take(Sink &sink)
  {
    std::string s = sink.all();
    sink.pieces.clear();
    return s;
  }
  Sink out;
};

const char *const kBanner =
    "\n"
    "ZOLMA Version 12.0.2(BETA) (Build date: 2026-12-7 11:39:16)\n"
    "Made by the ZOLMA developers, https://www.zolma.org\n"
    "Platform: Linux/64-X86\n"
    "\n";

TEST_F(Summary, BannerOnTheEnvironmentsMessageChannel)
{
  ASSERT_EQ(ZLM_linkfunctoenvstream(env, ZLM_STREAM_MSG, &out, Sink::receive), 0);
  EXPECT_EQ(ZLM_echointro(env, 0), 0);
  EXPECT_EQ(take(out), kBanner);

  const ScopedVariable cores("ZOLMA_SYS_NUM_CORES", "3");
  const ScopedVariable path("PATH", "/usr/bin:/opt/zolma/bin");
  EXPECT_EQ(ZLM_echointro(env, 1), 0);
  EXPECT_EQ(take(out), std::string(kBanner) +
                           "\nOperating system variables\n"
                           " ZOLMA_SYS_NUM_CORES      : 3\n"
                           " PATH                     :\n"
                           "   /usr/bin\n"
                           "   /opt/zolma/bin\n");
  const ScopedVariable nocores("ZOLMA_SYS_NUM_CORES", nullptr);
  EXPECT_EQ(ZLM_echointro(env, 1), 0);
  EXPECT_EQ(take(out).find("ZOLMA_SYS_NUM_CORES"), std::string::npos);
}

TEST_F(Summary, ReadSummaryOfTheLastRead)
{
  link(ZLM_STREAM_WRN, out);
  task->iinf[ZLM_IINF_RD_PROTYPE] = ZLM_PROBTYPE_CONIC;
  task->iinf[ZLM_IINF_RD_NUMVAR] = 4;
  task->iinf[ZLM_IINF_RD_NUMCON] = 2;
  task->liinf[ZLM_LIINF_RD_NUMACC] = 1;
  task->iinf[ZLM_IINF_RD_NUMINTVAR] = 3;
  task->dinf[ZLM_DINF_READ_DATA_TIME] = 0.25;
  EXPECT_EQ(ZLM_readsummary(task, ZLM_STREAM_WRN), 0);
  EXPECT_EQ(take(out),
            "\nRead summary\n"
            "  Type                     : CONIC (conic optimization problem)\n"
            "  Objective sense          : minimize\n"
            "  Scalar variables         : 4           \n"
            "  Matrix variables         : 0           \n"
            "  Scalar constraints       : 2           \n"
            "  Affine conic constraints : 1           \n"
            "  Disjunctive constraints  : 0           \n"
            "  Cones                    : 0           \n"
            "  Integers                 : 3           \n"
            "  Time                     : 0.2     \n"
            "\n");
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  EXPECT_EQ(ZLM_readsummary(task, ZLM_STREAM_WRN), 0);
  EXPECT_EQ(ZLM_readsummary(task, 4), 0);
  EXPECT_EQ(take(out), "");
  EXPECT_EQ(ZLM_readsummary(nullptr, ZLM_STREAM_MSG), ZLM_RES_ERR_NULL_TASK);
}

TEST_F(Summary, NoDefinedSolutionWritesNothing)
{
  link(ZLM_STREAM_MSG, out);
  EXPECT_EQ(ZLM_solutionsummary(task, ZLM_STREAM_MSG), 0);
  for (ZLMint32t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG})
    EXPECT_EQ(ZLM_onesolutionsummary(task, ZLM_STREAM_MSG, s), 0);
  EXPECT_EQ(take(out), "");
  EXPECT_EQ(ZLM_onesolutionsummary(task, ZLM_STREAM_MSG, 3), ZLM_RES_ERR_INVALID_WHICHSOL);
  EXPECT_EQ(ZLM_solutionsummary(nullptr, ZLM_STREAM_MSG), ZLM_RES_ERR_NULL_TASK);
}

// The primal and dual lines of a solution, with the parts of a task of two
// constraints, three variables and one integer variable.
class SolutionLines : public Summary {
protected:
  void SetUp() override
  {
    Summary::SetUp();
    link(ZLM_STREAM_MSG, out);
    ASSERT_EQ(ZLM_appendcons(task, 2), 0);
    ASSERT_EQ(ZLM_appendvars(task, 3), 0);
    ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_INT), 0);
    info.pobj = 1.5;
    info.pnorms[0] = 2.0;
    info.pnorms[1] = std::nan("");
    info.pviolcon = 1e-9;
    info.pviolvar = 2e-9;
    info.pviolitg = 3e-9;
    info.dobj = 1.25;
    info.dnorms[6] = 4.0;
    info.dviolcon = 5e-9;
    info.dviolvar = 6e-9;
  }
  zolmalog_solinfo info{};
};

const char *const kPrimal =
    "  Primal.  obj: 1.5000000000e+00    nrm: 2e+00    Viol.  con: 1e-09    var: 2e-09  \n";
const char *const kDual =
    "  Dual.    obj: 1.2500000000e+00    nrm: 4e+00    Viol.  con: 5e-09    var: 6e-09  \n";

TEST_F(SolutionLines, LinesByStatusAndSolution)
{
  zolmaio_solutionlines(task, ZLM_STREAM_MSG, ZLM_SOL_ITR, ZLM_SOL_STA_OPTIMAL, info);
  EXPECT_EQ(take(out), std::string(kPrimal) + kDual);
  zolmaio_solutionlines(task, ZLM_STREAM_MSG, ZLM_SOL_BAS, ZLM_SOL_STA_PRIM_INFEAS_CER, info);
  EXPECT_EQ(take(out), kDual);
  zolmaio_solutionlines(task, ZLM_STREAM_MSG, ZLM_SOL_BAS, ZLM_SOL_STA_DUAL_ILLPOSED_CER, info);
  EXPECT_EQ(take(out), kPrimal);
  // The integer solution has no dual line and shows the integrality part.
  zolmaio_solutionlines(task, ZLM_STREAM_MSG, ZLM_SOL_ITG, ZLM_SOL_STA_INTEGER_OPTIMAL, info);
  EXPECT_EQ(take(out),
            "  Primal.  obj: 1.5000000000e+00    nrm: 2e+00    Viol.  con: 1e-09    "
            "var: 2e-09    itg: 3e-09  \n");
}

}  // namespace
