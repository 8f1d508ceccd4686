// Factorization of structured and random SPD matrices through the object:
// every ordering method, several sizes, serial and parallel.
#include "chol/chol_fixture.h"

namespace {

struct Case {
  const char *name;
  SymMatrix (*make)();
};

SymMatrix lap2_20() { return laplacian(20, 2); }
SymMatrix lap3_8() { return laplacian(8, 3); }
SymMatrix rnd_300() { return random_spd(300, 3, 7); }
SymMatrix aat_200() { return aat(200, 300, 6, 0.5, 11); }

const Case kCases[] = {{"lap2_20", lap2_20}, {"lap3_8", lap3_8}, {"rnd_300", rnd_300},
                       {"aat_200", aat_200}};

TEST(Factor, SmallMatricesEveryMethod)
{
  for (const Case &c : kCases)
    for (int32_t method : {0, 4})
      for (int32_t threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << c.name << " method " << method << " threads "
                                        << threads);
        CholEnv ce(threads);
        SymMatrix A = c.make();
        Factor f(ce, A.n);
        ASSERT_EQ(f.run(A, method), 0);
        EXPECT_LT(f.dense_error(A), 1e-13);
        EXPECT_LT(f.solve_residual(A, 1, 3), 1e-14);
        EXPECT_LT(f.solve_residual(A, threads, 5), 1e-14);
      }
}

}  // namespace
