// The child-task dumps of the debug token "dumpprob": every optimize first
// writes the child task to dump/miotaskN.task, numbered by one counter of
// the process; without the directory the write fails and so does the
// optimize.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>

#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/opti.h"
#include "zolma.h"

namespace {

namespace fs = std::filesystem;

class OptiDump : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A working directory of this process's own.
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("zolma_optidump_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    settings.dump_prob = true;
    ASSERT_EQ(ZLMI_optienv_create(env, &settings, &optienv), ZLMI_RES_OK);
  }
  void TearDown() override
  {
    ZLMI_optienv_free(&optienv);
    ZLM_deleteenv(&env);
    fs::current_path(old);
    fs::remove_all(dir);
  }

  // minimize x subject to x >= 1 on a child of its own.
  ZLMI_opti *child()
  {
    ZLMI_opti *o = nullptr;
    EXPECT_EQ(ZLMI_opti_create(optienv, &o), ZLMI_RES_OK);
    EXPECT_EQ(ZLM_appendvars(o->task, 1), 0);
    EXPECT_EQ(ZLM_putcj(o->task, 0, 1.0), 0);
    EXPECT_EQ(ZLMI_opti_putvarbound(o, 0, 1.0, std::numeric_limits<double>::infinity()),
              ZLMI_RES_OK);
    EXPECT_EQ(ZLMI_opti_putlogparams(o, false), ZLMI_RES_OK);
    return o;
  }

  fs::path old, dir;
  ZLMenv_t env = nullptr;
  ZLMI_settings settings;
  ZLMI_optienv *optienv = nullptr;
};

TEST_F(OptiDump, EveryOptimizeWritesANewNumberedFile)
{
  fs::create_directory("dump");
  ZLMI_opti *a = child(), *b = child();
  ASSERT_EQ(ZLMI_opti_optimize(a), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_optimize(b), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_optimize(a), ZLMI_RES_OK);
  // Three files of consecutive numbers, whatever the counter stood at.
  int32_t files = 0;
  for (const auto &e : fs::directory_iterator("dump")) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.rfind("miotask", 0), 0u) << name;
    EXPECT_EQ(e.path().extension(), ".task");
    ++files;
  }
  EXPECT_EQ(files, 3);
  // A dump reads back as the problem it was written from.
  ZLMtask_t t = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
  const fs::path first = *fs::directory_iterator("dump");
  EXPECT_EQ(ZLM_readdata(t, first.string().c_str()), 0);
  int32_t n = 0;
  EXPECT_EQ(ZLM_getnumvar(t, &n), 0);
  EXPECT_EQ(n, 1);
  ZLM_deletetask(&t);
  ZLMI_opti_free(&a);
  ZLMI_opti_free(&b);
}

TEST_F(OptiDump, AMissingDirectoryFailsTheOptimize)
{
  ZLMI_opti *a = child();
  EXPECT_EQ(ZLMI_opti_optimize(a), ZLMI_RES_ERR_MIO_INTERNAL);
  EXPECT_FALSE(fs::exists("dump"));
  settings.dump_prob = false;
  EXPECT_EQ(ZLMI_opti_optimize(a), ZLMI_RES_OK);
  ZLMI_opti_free(&a);
}

}  // namespace
