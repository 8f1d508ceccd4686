// Quoted names in a sensitivity analysis file: a name that names no
// item, the empty name included, is reported as undefined with its line,
// and nothing is analysed.
#include "solution_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class SpecNames : public SolTest {
protected:
  void SetUp() override
  {
    SolTest::SetUp();
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_appendvars(task, 1), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 1.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putconname(task, 0, "cap"), 0);
    ASSERT_EQ(ZLM_putvarname(task, 0, "x"), 0);
  }
  ZLMrescodee run(const std::string &text)
  {
    const char *t = std::getenv("ZOLMA_TEST_TMP");
    const std::string dir = t ? std::string(t) : std::filesystem::temp_directory_path().string();
    const std::string name = dir + "/sen_quotednames_" + std::to_string(counter++) + ".sen";
    std::ofstream(name, std::ios::binary) << text;
    EXPECT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_FILE_NAME, name.c_str()), 0);
    reports.clear();
    return ZLM_sensitivityreport(task, ZLM_STREAM_WRN);
  }
  int counter = 0;
};

TEST_F(SpecNames, UnknownAndEmptyNamesAreUndefinedAtTheirLine)
{
  const struct {
    const char *text, *message;
  } cases[] = {
      {"BOUNDS VARIABLES\n L ''\n", "Name '' on line 2 not defined."},
      {"BOUNDS CONSTRAINTS\n\n U \"\" 0\n", "Name '' on line 3 not defined."},
      {"OBJECTIVE VARIABLES\n 0 - ''\n", "Name '' on line 2 not defined."},
      // The constraint's name is no variable's name, and the other way round.
      {"OBJECTIVE VARIABLES\n 'cap'\n", "Name 'cap' on line 2 not defined."},
      {"BOUNDS CONSTRAINTS\n U \"x\"\n", "Name 'x' on line 2 not defined."},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(run(c.text), ZLM_RES_ERR_SEN_UNDEF_NAME) << c.text;
    EXPECT_EQ(only(), c.message) << c.text;
  }
}

}  // namespace
