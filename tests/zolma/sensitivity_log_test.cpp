// The sensitivity tables of the log (ZLM_IPAR_LOG_SENSITIVITY 2): one row per
// analysed item under its section's heading, each with the item's index and
// whole name, however long the task's longest name is.
//
//   minimize -x0 - x1
//     c0: x0 + 2 x1 <= 4      c1: 3 x0 + x1 <= 6      x0, x1 >= 0
//
// at its optimal basis: both variables basic, both constraints at their
// upper bounds.
#include "solution_fixture.h"

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const kLongName = "a_constraint_named_past_the_column_width";

class SensitivityLog : public SolTest {
protected:
  void SetUp() override
  {
    SolTest::SetUp();
    ASSERT_EQ(ZLM_appendcons(task, 2), 0);
    ASSERT_EQ(ZLM_appendvars(task, 2), 0);
    const ZLMint32t subj[] = {0, 1};
    const ZLMrealt c[] = {-1.0, -1.0};
    ASSERT_EQ(ZLM_putclist(task, 2, subj, c), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 1, 2.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 1, 0, 3.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 1, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 4.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, -1e30, 6.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putconname(task, 0, kLongName), 0);
    ASSERT_EQ(ZLM_putconname(task, 1, "cap"), 0);
    ASSERT_EQ(ZLM_putvarname(task, 0, "x0"), 0);
    ASSERT_EQ(ZLM_putvarname(task, 1, "x1"), 0);
    const ZLMint32t skc[] = {ZLM_SK_UPR, ZLM_SK_UPR}, skx[] = {ZLM_SK_BAS, ZLM_SK_BAS};
    const double xc[] = {4.0, 6.0}, xx[] = {1.6, 1.2}, y[] = {-0.4, -0.2};
    const double slc[] = {0.0, 0.0}, suc[] = {0.4, 0.2}, zero[] = {0.0, 0.0};
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc, skx, nullptr, xc, xx, y, slc, suc, zero, zero,
                              nullptr),
              0);
    setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_SENSITIVITY, 2), 0);
    ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_MSG, &log, append), 0);
    reports.clear();
  }
  static void append(void *handle, const char *text)
  {
    *static_cast<std::string *>(handle) += text;
  }

  // The table under the log's line section: its heading row and the rows
  // that follow it, up to the first line that is neither.
  std::vector<std::string> section(const std::string &name) const
  {
    std::istringstream in(log);
    std::vector<std::string> rows;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      if (line == name) {
        inside = true;
        continue;
      }
      if (!inside) continue;
      const bool row = line.rfind("INDEX", 0) == 0 || (!line.empty() && std::isdigit(line[0]));
      if (!row) break;
      rows.push_back(line);
    }
    return rows;
  }

  std::string log;
};

// A row's first two fields: index and name.
std::pair<std::string, std::string> head(const std::string &row)
{
  std::istringstream in(row);
  std::string index, name;
  in >> index >> name;
  return {index, name};
}

TEST_F(SensitivityLog, EveryAnalysedItemHasItsRowWithItsWholeName)
{
  const ZLMint32t sub[] = {0, 1}, mark[] = {ZLM_MARK_UP, ZLM_MARK_UP};
  double w[8][2];
  ASSERT_EQ(ZLM_primalsensitivity(task, 2, sub, mark, 2, sub, mark, w[0], w[1], w[2], w[3], w[4],
                                  w[5], w[6], w[7]),
            0);
  ASSERT_EQ(ZLM_dualsensitivity(task, 2, sub, w[0], w[1], w[2], w[3]), 0);

  const struct {
    const char *section;
    std::vector<std::pair<std::string, std::string>> rows;
  } cases[] = {
      {"CONSTRAINTS", {{"0", kLongName}, {"1", "cap"}}},
      {"VARIABLES", {{"0", "x0"}, {"1", "x1"}}},
      {"DUALSENSITIVITY", {{"0", "x0"}, {"1", "x1"}}},
  };
  for (const auto &c : cases) {
    const std::vector<std::string> rows = section(c.section);
    // The heading row, then one row per item in the order asked.
    ASSERT_EQ(rows.size(), c.rows.size() + 1) << c.section << "\n" << log;
    EXPECT_EQ(head(rows[0]), std::make_pair(std::string("INDEX"), std::string("NAME")));
    for (size_t k = 0; k < c.rows.size(); ++k)
      EXPECT_EQ(head(rows[k + 1]), c.rows[k]) << c.section << ": " << rows[k + 1];
  }
}

TEST_F(SensitivityLog, NoTableBelowLevelTwo)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_SENSITIVITY, 1), 0);
  const ZLMint32t sub[] = {0, 1};
  double w[4][2];
  ASSERT_EQ(ZLM_dualsensitivity(task, 2, sub, w[0], w[1], w[2], w[3]), 0);
  EXPECT_TRUE(section("DUALSENSITIVITY").empty()) << log;
}

}  // namespace
