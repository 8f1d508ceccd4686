// JSON task files written and read back: a task with every kind of data
// (linear, quadratic, conic with affine conic constraints and domains,
// disjunctive, semidefinite, integer, names, parameters, three solutions)
// comes back the same, in both layouts and through the file dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "jsonfile_fixture.h"
#include "zolma/zolmasol.h"

namespace {

using namespace jsonfile_test;

// The nonzeros of A in row and column order.
std::vector<std::tuple<int32_t, int32_t, double>> amatrix(ZLMtask_t t)
{
  ZLMint64t nz = 0;
  EXPECT_EQ(ZLM_getnumanz64(t, &nz), 0);
  std::vector<int32_t> i(nz), j(nz);
  std::vector<double> v(nz);
  EXPECT_EQ(ZLM_getatrip(t, nz, i.data(), j.data(), v.data()), 0);
  std::vector<std::tuple<int32_t, int32_t, double>> a;
  for (ZLMint64t k = 0; k < nz; ++k) a.emplace_back(i[k], j[k], v[k]);
  std::sort(a.begin(), a.end());
  return a;
}

// A JSON text without its "A" member, whose triplets come in the order the
// task stores them.
std::string withouta(std::string text)
{
  const size_t a = text.find("\"A\":");
  if (a == std::string::npos) return text;
  return text.erase(a, text.find('}', a) - a + 1);
}

TEST_F(JsonTest, EveryKindOfDataComesBackInBothLayouts)
{
  jsonfulltask(task);
  ASSERT_FALSE(HasFatalFailure());
  for (const int32_t indent : {ZLM_OFF, ZLM_ON}) {
    SCOPED_TRACE(indent);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_JSON_INDENTATION, indent), 0);
    const std::string written = jsontask(task);
    ASSERT_EQ(read(written), 0) << lastresponse(copy).message;
    // The copy writes the same text: nothing was lost or changed, the
    // parameters (this one included) and the solution statuses neither.
    // Only the order of the triplets of A follows the task's storage.
    EXPECT_EQ(withouta(jsontask(copy)), withouta(written));
    EXPECT_EQ(amatrix(copy), amatrix(task));
  }

  // The text is made from the copy's own data: spot checks that the reader
  // put them into the task.
  char name[64] = {};
  ASSERT_EQ(ZLM_getvarname(copy, 0, sizeof name, name), 0);
  EXPECT_STREQ(name, "a\nb\\c\xc3\xa9");
  double doty[6] = {};
  ASSERT_EQ(ZLM_getaccdotys(copy, ZLM_SOL_ITR, doty), 0);
  EXPECT_EQ(doty[5], 6);
}

TEST_F(JsonTest, MostNegativeIntegerComesBack)
{
  // A parameter that takes every value, at the most negative one.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_UNUSED_29, INT32_MIN), 0);
  const std::string text = jsontask(task);
  EXPECT_NE(text.find("\"INTPNT_UNUSED_29\":-2147483648,"), std::string::npos);
  ASSERT_EQ(read(text), 0);
  ZLMint32t v = 0;
  ASSERT_EQ(ZLM_getintparam(copy, ZLM_IPAR_INTPNT_UNUSED_29, &v), 0);
  EXPECT_EQ(v, INT32_MIN);
}

TEST_F(JsonTest, EmptyTaskKeepsItsSolutionAndStatus)
{
  ASSERT_EQ(zolmasol_alloc(task, ZLM_SOL_BAS), 0);
  zolmasol_setsolsta(task, ZLM_SOL_BAS, ZLM_SOL_STA_OPTIMAL);
  const std::string text = jsontask(task);
  EXPECT_NE(text.find("\"Task/solutions\":{\"basic\":{\"prosta\":\"unknown\",\"solsta\":"
                      "\"optimal\"}},"),
            std::string::npos);
  ASSERT_EQ(read(text), 0);
  EXPECT_EQ(jsontask(copy), text);
}

TEST_F(JsonTest, DataFilesByNamePlainAndCompressed)
{
  jsonfulltask(task);
  ASSERT_FALSE(HasFatalFailure());
  const std::string written = withouta(jsontask(task));
  for (const char *name : {"t.jtask", "t.jtask.gz", "t.jtask.zst"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ZLM_writedata(task, path(name).c_str()), 0);
    ASSERT_EQ(ZLM_readdata(copy, path(name).c_str()), 0) << lastresponse(copy).message;
    EXPECT_EQ(withouta(jsontask(copy)), written);
    EXPECT_EQ(amatrix(copy), amatrix(task));
  }
  // A malformed file through the dispatch gives the reader's code.
  writefile(path("bad.jtask"), "{\"Task/data\":{\"var\":{\"bk\":[\"lo\"]}}}");
  EXPECT_EQ(ZLM_readdata(copy, path("bad.jtask").c_str()), ZLM_RES_ERR_JSON_MISSING_DATA);
}

// A name or text that is not UTF-8 as the reader takes it (a lone byte
// from 0x80 up, a lead byte without its continuation bytes, 0xFF) has no
// JSON form: no escape stands for a single such byte. The write is refused
// and leaves no file, where it once wrote a file that the reader refused.
// Well-formed multi-byte names come back unchanged.
TEST_F(JsonTest, NamesThatAreNotUtf8AreRefusedAndUtf8NamesComeBack)
{
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  const struct {
    const char *name;
    bool refused;
  } cases[] = {
      {"x\xE9", true},
      {"\xC3", true},
      {"a\xE2\x82", true},
      {"\xFF", true},
      {"\x80x", true},
      {"x\xC3\xA9", false},
      {"\xE2\x82\xAC\x31", false},
      {"\xF0\x9F\x98\x80", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool taskname : {false, true}) {
      ASSERT_EQ(ZLM_putvarname(task, 0, taskname ? "x" : c.name), 0);
      ASSERT_EQ(ZLM_puttaskname(task, taskname ? c.name : "t"), 0);
      const std::string file = path("names.jtask");
      std::remove(file.c_str());
      if (c.refused) {
        EXPECT_EQ(ZLM_writedata(task, file.c_str()), ZLM_RES_ERR_INVALID_UTF8);
        FILE *left = std::fopen(file.c_str(), "r");
        EXPECT_EQ(left, nullptr) << "a refused write leaves no file";
        if (left) std::fclose(left);
        continue;
      }
      ASSERT_EQ(ZLM_writedata(task, file.c_str()), 0);
      ASSERT_EQ(ZLM_readdata(copy, file.c_str()), 0) << lastresponse(copy).message;
      char back[64] = {};
      if (taskname)
        ASSERT_EQ(ZLM_gettaskname(copy, sizeof back, back), 0);
      else
        ASSERT_EQ(ZLM_getvarname(copy, 0, sizeof back, back), 0);
      EXPECT_EQ(std::string(back), c.name);
    }
  }
}

}  // namespace
