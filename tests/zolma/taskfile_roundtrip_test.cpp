// Task files written and read back: a task with every kind of data, plain
// and compressed, checked through the task's get functions and by writing
// the read task again, which must give the same entries.
#include <gtest/gtest.h>

#include <cmath>

#include "task_fixture.h"
#include "taskfile_fixture.h"
#include "zolma/formats/zolmataskfmt.h"

namespace {

using namespace taskfile_test;

class TaskFileRoundTrip : public TwoTaskTest {};

std::string varname(ZLMtask_t t, int32_t j)
{
  char name[64] = {};
  EXPECT_EQ(ZLM_getvarname(t, j, sizeof name, name), 0);
  return name;
}

TEST_F(TaskFileRoundTrip, EveryKindOfDataComesBackPlainAndCompressed)
{
  fulltask(task);
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    int32_t compression;
    const char *name;
    const char *magic;
  };
  const Case cases[] = {{ZLM_COMPRESS_NONE, "t.task", "Task/INFO"},
                        {ZLM_COMPRESS_GZIP, "t.task.gz", "\x1f\x8b"},
                        {ZLM_COMPRESS_ZSTD, "t.task.zst", "\x28\xb5\x2f\xfd"}};
  ASSERT_EQ(ZLM_writetask(task, path("plain.task").c_str()), 0);
  const std::vector<TarEntry> written = tarentries(readfile(path("plain.task")));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_COMPRESSION, c.compression), 0);
    ASSERT_EQ(ZLM_writetask(task, path(c.name).c_str()), 0);
    ASSERT_EQ(ZLM_resetintparam(task, ZLM_IPAR_WRITE_COMPRESSION), 0);
    EXPECT_EQ(readfile(path(c.name)).rfind(c.magic, 0), 0u);
    ASSERT_EQ(ZLM_putintparam(copy, ZLM_IPAR_READ_TASK_IGNORE_PARAM, 1), 0);
    ASSERT_EQ(ZLM_readtask(copy, path(c.name).c_str()), 0);
    ASSERT_EQ(ZLM_resetintparam(copy, ZLM_IPAR_WRITE_COMPRESSION), 0);
    ASSERT_EQ(ZLM_writetask(copy, path("again.task").c_str()), 0);
    // The copy writes what the original wrote, entry for entry: nothing was
    // lost or changed on the way (parameters included, though
    // ZLM_IPAR_READ_TASK_IGNORE_PARAM was set on the copy).
    const std::vector<TarEntry> again = tarentries(readfile(path("again.task")));
    ASSERT_EQ(again.size(), written.size());
    for (size_t k = 0; k < written.size(); ++k) EXPECT_EQ(again[k], written[k]) << written[k].name;
  }

  EXPECT_EQ(varname(copy, 0), "a\nb\\c\xe9");
  EXPECT_EQ(varname(copy, 5), "x5");
  ZLMint32t bk = 0;
  double bl = 0, bu = 0;
  ASSERT_EQ(ZLM_getvarbound(copy, 4, &bk, &bl, &bu), 0);
  EXPECT_EQ(bk, ZLM_BK_RA);
  EXPECT_EQ(bl, -1);
  EXPECT_EQ(bu, 3);
  double aij = 0;
  ASSERT_EQ(ZLM_getaij(copy, 1, 2, &aij), 0);
  EXPECT_EQ(aij, 0.125);
  ZLMint32t sense = -1, type = -1;
  ASSERT_EQ(ZLM_getobjsense(copy, &sense), 0);
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  ASSERT_EQ(ZLM_getvartype(copy, 1, &type), 0);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
  ZLMint32t ct = -1, nummem = 0, members[3] = {};
  double par = 0;
  ASSERT_EQ(ZLM_getcone(copy, 1, &ct, &par, &nummem, members), 0);
  EXPECT_EQ(ct, ZLM_CT_PPOW);
  EXPECT_EQ(par, 0.3);
  EXPECT_EQ(members[2], 5);
  ZLMint64t numacc = 0, numdjc = 0, numdomain = 0;
  ASSERT_EQ(ZLM_getnumacc(copy, &numacc), 0);
  ASSERT_EQ(ZLM_getnumdjc(copy, &numdjc), 0);
  ASSERT_EQ(ZLM_getnumdomain(copy, &numdomain), 0);
  EXPECT_EQ(numacc, 2);
  EXPECT_EQ(numdjc, 1);
  EXPECT_EQ(numdomain, 6);
  double alpha[2] = {};
  ASSERT_EQ(ZLM_getpowerdomainalpha(copy, 1, alpha), 0);
  EXPECT_EQ(alpha[1], 2);
  ZLMint32t maxwarn = 0;
  double maxtime = 0;
  ASSERT_EQ(ZLM_getintparam(copy, ZLM_IPAR_MAX_NUM_WARNINGS, &maxwarn), 0);
  ASSERT_EQ(ZLM_getdouparam(copy, ZLM_DPAR_OPTIMIZER_MAX_TIME, &maxtime), 0);
  EXPECT_EQ(maxwarn, 7);
  EXPECT_EQ(maxtime, 123.25);
  double doty[6] = {}, barx[6] = {};
  ASSERT_EQ(ZLM_getaccdotys(copy, ZLM_SOL_ITR, doty), 0);
  EXPECT_EQ(doty[5], 6);
  ASSERT_EQ(ZLM_getbarxj(copy, ZLM_SOL_ITR, 1, barx), 0);
  EXPECT_EQ(barx[4], 5);
  ZLMint32t skx[6] = {};
  ASSERT_EQ(ZLM_getskx(copy, ZLM_SOL_BAS, skx), 0);
  EXPECT_EQ(skx[4], ZLM_SK_UPR);
}

TEST_F(TaskFileRoundTrip, DataAndSolutionFilesByName)
{
  fulltask(task);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(ZLM_writedata(task, path("d.task.zst").c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(copy, ZLM_IPAR_READ_TASK_IGNORE_PARAM, 1), 0);
  ASSERT_EQ(ZLM_readdata(copy, path("d.task.zst").c_str()), 0);
  EXPECT_EQ(varname(copy, 0), "a\nb\\c\xe9");
  ZLMint32t maxwarn = 0;
  ASSERT_EQ(ZLM_getintparam(copy, ZLM_IPAR_MAX_NUM_WARNINGS, &maxwarn), 0);
  EXPECT_NE(maxwarn, 7);  // the parameters of the file were not asked for

  // Solution files of the task format and the binary format, by name; the
  // statuses are not taken from the file. (The binary file holds objective
  // values, which need the task without its quadratic terms.)
  ASSERT_EQ(ZLM_putqobj(task, 0, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLM_putqconk(task, 1, 0, nullptr, nullptr, nullptr), 0);
  for (const char *name : {"s.task.gz", "s.b"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ZLM_writesolutionfile(task, path(name).c_str()), 0);
    ASSERT_EQ(ZLM_deletesolution(copy, ZLM_SOL_BAS), 0);
    ASSERT_EQ(ZLM_readsolutionfile(copy, path(name).c_str()), 0);
    ZLMint32t skx[6] = {};
    ASSERT_EQ(ZLM_getskx(copy, ZLM_SOL_BAS, skx), 0);
    EXPECT_EQ(skx[4], ZLM_SK_UPR);
  }
}

}  // namespace
