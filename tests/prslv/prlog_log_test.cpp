// Presolve log: what each log level prints around a stage, the timing part
// of the END line, and the columns of the dump lines.
#include <gtest/gtest.h>

#include <regex>

#include "prslv/prlog.h"
#include "prslv_fixture.h"

namespace {

// A single ranged row 1 <= x0 + 2 x1 <= 2 with x0 >= 0 and x1 fixed at 1. The fixed column is what
// the tests below count as the one fixed variable and expect to be missing from the infeasibility
// report.
Lp one_row()
{
  Lp lp;
  lp.bkc = {BK_RA};
  lp.blc = {1.0};
  lp.buc = {2.0};
  lp.cc = {0.0};
  lp.bkx = {BK_LO, BK_FX};
  lp.blx = {0.0, 1.0};
  lp.bux = {kInf, 1.0};
  lp.cx = {1.0, 1.0};
  lp.cols = {{{0, 1.0}}, {{0, 2.0}}};
  return lp;
}

TEST(PrslvLog, StageBracketsByLogLevel)
{
  struct Case {
    int32_t level;
    bool begin, status, counts;
  } cases[] = {{0, false, false, false},
               {1, false, false, false},
               {2, true, true, false},
               {3, true, true, true}};
  // Each level gets a new fixture, whose constructor clears the captured text, so output from one
  // level cannot satisfy a search made for the next.
  for (const Case &c : cases) {
    PresolveFixture f(one_row());
    f.settings().log_level = c.level;
    // With timing off the END line must stop right after the bracketed 36; the newline in the
    // expected text would not match if timing fields followed.
    f.settings().timing_level = 0;
    systimert t;
    prslv_log_begin(&f.settings(), f.p(), "Check", &t);
    prslv_log_end(&f.settings(), f.p(), &f.stats(), "Check", 36, &t);
    const std::string &out = captured();
    EXPECT_EQ(out.find("--- BEGIN Check\n") != std::string::npos, c.begin) << c.level;
    EXPECT_EQ(out.find("Problem status: 0\n") != std::string::npos, c.status) << c.level;
    EXPECT_EQ(out.find("# reductions                      : 0\n") != std::string::npos, c.counts);
    EXPECT_EQ(out.find("Total number of fixed variables   : 1\n") != std::string::npos, c.counts);
    EXPECT_EQ(out.find("--- END Check [36]\n") != std::string::npos, c.begin) << c.level;
  }
}

TEST(PrslvLog, TimedEndLineCarriesStageRunAndShare)
{
  PresolveFixture f(one_row());
  f.settings().log_level = 2;
  sysenv_timerstart(f.env(), &f.stats().start);
  systimert t;
  prslv_log_begin(&f.settings(), f.p(), "Reduce", &t);
  prslv_log_end(&f.settings(), f.p(), &f.stats(), "Reduce", 0, &t);
  // Elapsed times differ between runs, so only their shape is checked: two times with two
  // decimals, then a percentage with one.
  EXPECT_TRUE(std::regex_search(
      captured(),
      std::regex(
          R"(--- END Reduce \[0\]\[[0-9]+\.[0-9]{2}\]\[[0-9]+\.[0-9]{2}\]\[[0-9]+\.[0-9]%\]\n)")))
      << captured();
}

// Returns the text of this one dump only, as earlier output is cleared first. The copy stays valid
// when a later call clears the buffer again.
std::string dump(PresolveFixture &f, int32_t bk, double bl, double bu)
{
  captured().clear();
  prslv_dumpcon(&f.settings(), f.p(), 3, 0, PRSLV_DUMP_CURRENT, 0, bk, bl, bu);
  return captured();
}

const char *name_of(int64_t, int32_t kind, int32_t k, int32_t) { return kind == 0 ? "row" : "col"; }

TEST(PrslvLog, DumpLineColumns)
{
  PresolveFixture f(one_row());
  f.settings().log_level = 3;
  EXPECT_EQ(dump(f, BK_RA, 1.0, 2.0), "");  // level 3 prints above 3 only
  f.settings().log_level = 4;
  std::string pad(7, ' ');
  // Both bounds are chosen to print in exponent form, while the 0.5 below prints in fixed form.
  EXPECT_EQ(dump(f, BK_RA, 1e-5, 100000.0),
            pad + "C 0          " + std::string(16, ' ') +
                " current    bk: RA bl: 1.000000e-05       bu: 1.000000e+05      \n");
  // The key starts at offset 48: 7 characters for the record count, 13 for kind and index, 16 for
  // the name and 12 for the stage word. The lower value 0.5 is passed but shown as NONE, because
  // an upper key has no lower bound.
  EXPECT_EQ(dump(f, BK_UP, 0.5, 0.5).substr(48),
            "bk: UP bl: NONE               bu: 0.500000          \n");
  EXPECT_EQ(dump(f, BK_FR, 0.0, 0.0).substr(48),
            "bk: FR bl: NONE               bu: NONE               \n");
  // Names, the index base and the count of records.
  f.p()->namefunc = name_of;
  // Only the printed index shifts: column 1 appears as V 2.
  f.settings().log_index_base = 1;
  captured().clear();
  prslv_dumpvar(&f.settings(), f.p(), 3, 1, PRSLV_DUMP_RELAXING, 1, BK_FX, 1.0, 1.0);
  EXPECT_EQ(captured().substr(0, 47),
            "0      V 2          " + std::string(13, ' ') + "col relaxing  ");
}

TEST(PrslvLog, InfeasibleConstraintReport)
{
  PresolveFixture f(one_row());
  f.settings().log_level = 6;
  std::vector<int32_t> cols = f.rowcols(0);
  std::vector<double> vals = f.rowvals(0);
  // The call returns 0 although the row is infeasible; the verdict is read from the status in the
  // stats. Both entries of the row are passed in, and the report itself drops the fixed one.
  EXPECT_EQ(prslv_reportinfeasible(&f.settings(), f.p(), &f.stats(), 0, BK_UP, -kInf, 0.5, 2,
                                   cols.data(), vals.data()),
            0);
  EXPECT_EQ(f.stats().status, 4);
  const std::string &out = captured();
  EXPECT_NE(out.find("Infeasible in constraint '' (0)\n"), std::string::npos);
  EXPECT_NE(out.find("infeasible bk: UP"), std::string::npos);
  EXPECT_NE(out.find("a[0,0]=1.000000e+00\n"), std::string::npos);
  EXPECT_EQ(out.find("a[0,1]"), std::string::npos);  // the fixed variable is left out
}

}  // namespace
