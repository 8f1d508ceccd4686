// The factorization set-up of the conic interior points under their
// progress function that never stops it, and the run's result word after
// the set-up.
#include <gtest/gtest.h>

#include "intpntlco/intpntco_setup.h"

namespace {

TEST(ConicSetupProgress, NeverStopsAndSetupCodesMapToResultWords)
{
  int32_t stop = 1;
  intpnt_noprogress(nullptr, 9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    &stop);
  EXPECT_EQ(stop, 0);
  // 0 done, 1 out of space, 2 stopped through the progress function, any
  // other failure.
  const int32_t table[][2] = {{0, 0}, {1, 1}, {2, 5}, {3, 12}, {4, 12}, {7, 12}};
  for (const auto &row : table) EXPECT_EQ(intpnt_setupresult(row[0]), row[1]) << row[0];
}

}  // namespace
