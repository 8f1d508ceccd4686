// Names, bound violations and bound lines of the optimizer data helpers, and
// the progress-answer map.
#include <gtest/gtest.h>

#include <string>

#include "cpub/fatal_expect.h"
#include "cpub/test_env.h"
#include "prslv/optdat.h"
#include "prslv/optdef.h"

namespace {

// Shared by the tests that print; text only accumulates here, so it has to be cleared before each
// fresh comparison.
std::string printed;
// Appends rather than assigns, so a line that arrives in several pieces still compares as a whole.
void keep(void *, const char *text) { printed += text; }

TEST(Optdat, Names)
{
  char buf[OPTDAT_NAMELEN];
  struct Term {
    uint32_t code;
    const char *text;
  } terms[] = {{0, "NORMAL [0]"},
               {4, "UNKNOWN ERROR [4]"},
               {33, "STOPPED BY USER CALLBACK [33]"},
               {36, "UNKNOWN ERROR [36]"},
               {40, "UNKNOWN ERROR [40]"}};
  for (const Term &t : terms) EXPECT_STREQ(optdat_termname(t.code, buf), t.text);
  // Code 6 tells the two status helpers apart: PDINFE here, DUAINFEASCER from optdat_prostaname
  // below.
  optdat_solstaname(6, buf);
  EXPECT_STREQ(buf, "PDINFE");
  optdat_solstaname(8, buf);
  EXPECT_STREQ(buf, "UNKNOWN STATUS(8)");
  // Solution statuses: 4 and everything above 6 have no name.
  const char *const solsta[] = {"UNKNOWN",   "OPTIMAL",      "PRIFEAS",      "DUAFEAS",
                                "UNDEFINED", "PRIINFEASCER", "DUAINFEASCER", "UNDEFINED"};
  for (uint32_t s = 0; s < 8; ++s) {
    optdat_prostaname(s, buf);
    EXPECT_STREQ(buf, solsta[s]) << s;
  }
  // The largest unsigned code would be -1 if compared as signed, and so slip under an upper limit
  // check.
  optdat_prostaname(0xffffffffu, buf);
  EXPECT_STREQ(buf, "UNDEFINED");
  optdat_bkname(4, buf);
  EXPECT_STREQ(buf, "RA");
  optdat_bkname(9, buf);
  EXPECT_STREQ(buf, "UN");
}

TEST(Optdat, BoundViolationAndLine)
{
  // With FR both bounds are ignored: 3 is below 5 and above 1, yet the violation is 0.
  EXPECT_EQ(optdat_boundviolation(3.0, 3, 5.0, 1.0), 0.0);  // FR
  EXPECT_EQ(optdat_boundviolation(3.0, 4, 0.0, 2.0), 1.0);  // RA
  // The violation is a positive distance on either side: -2 lies 2 below the lower bound 0.
  EXPECT_EQ(optdat_boundviolation(-2.0, 4, 0.0, 2.0), 2.0);
  // LO ignores the upper bound, so 7 against 2 counts as no violation.
  EXPECT_EQ(optdat_boundviolation(7.0, 0, 0.0, 2.0), 0.0);  // LO
  TestEnv env = make_test_env();
  sysenv_setprintfunc(env.get(), 0, nullptr, keep);
  printed.clear();
  // The upper bound 9 is passed but prints as NONE, because key 0 has no upper side.
  optdat_printbound(env.get(), "xx", 3, 1.5, 0, 1.0, 9.0);
  EXPECT_EQ(printed,
            "xx      : 3      bk: LO bl: 1.000000e+00   x: 1.500000e+00   bu: NONE"
            "           \n");
  // A key above 4 names no bound on either side.
  printed.clear();
  optdat_printbound(env.get(), "xc", 0, -2.0, 7, 1.0, 9.0);
  EXPECT_EQ(printed,
            "xc      : 0      bk: UN bl: NONE           x: -2.000000e+00  bu: NONE"
            "           \n");
  // The status line puts su under the bound line's bu; a key above 6 is @@.
  printed.clear();
  // Nothing is cleared between these two calls, so both lines are compared as one string.
  optdat_printstatus(env.get(), "sx", 12, 3, 0.5, 0.0);
  optdat_printstatus(env.get(), "sc", 1, 9, -1.0, 2.0);
  EXPECT_EQ(printed,
            "sx      : 12     sk: LO sl: 5.000000e-01                     su: 0.000000e+00   \n"
            "sc      : 1      sk: @@ sl: -1.000000e+00                    su: 2.000000e+00   \n");
  // This prefix ends in the four characters "bu: ", so size() - 4 is the column where that label
  // starts; find returns the "su: " of the first status line.
  const std::string bound = "xx      : 3      bk: LO bl: 1.000000e+00   x: 1.500000e+00   bu: ";
  EXPECT_EQ(printed.find("su: "), bound.size() - 4);
}

TEST(Optdef, CallbackAnswersMapToStopCodes)
{
  TestEnv env = make_test_env();
  // Indexed by the callback's answer: 0 stays 0, and 1 to 3 become the answer plus 2.
  const int32_t expected[4] = {0, 3, 4, 5};
  for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(optdef_mapcallbackret(env.get(), r), expected[r]);
  EXPECT_FATAL(optdef_mapcallbackret(env.get(), 4), "Assertion failed");
}

}  // namespace
