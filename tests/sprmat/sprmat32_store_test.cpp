// The 32-bit constraint-matrix store: status codes of the shape changes,
// where a merge places its vectors, the pending mode, and allocation
// failures at every step of a script (status 6, contents kept, no leak).
#include "sprmat/sprmat.h"

#include "cpub/fatal_expect.h"
#include "cpub/memman.h"
#include "cpub/test_env.h"
#include "sprmat/sprmat_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Store32 {
  sprmat32t *s;
  explicit Store32(sysenvt *env, int32_t rows, int32_t cols) : s(sprmat32_create(env, rows, cols))
  {
    EXPECT_EQ(sprmat32_appendrows(s, rows), SPRMAT_OK);
    EXPECT_EQ(sprmat32_appendcols(s, cols), SPRMAT_OK);
  }
  ~Store32() { sprmat32_destroy(&s); }
  void put(int32_t i, int32_t j, double v) { ASSERT_EQ(sprmat32_putentry(s, 1e-9, i, j, v), 0); }
  double get(int32_t i, int32_t j)
  {
    double v = -1.0;
    EXPECT_EQ(sprmat32_getentry(s, i, j, &v), 0);
    return v;
  }
};

TEST(Sprmat32Store, ShapeChangesReportTheirStatus)
{
  TestEnv env = make_test_env();
  Store32 a(env.get(), 3, 4);
  a.put(2, 3, 5.0);
  struct Case {
    const char *what;
    std::function<int()> call;
    int status;
  } cases[] = {
      {"rows beyond the room", [&] { return sprmat32_appendrows(a.s, 1); }, SPRMAT_ERR_TOOMANYROWS},
      {"cols beyond the room", [&] { return sprmat32_appendcols(a.s, 1); }, SPRMAT_ERR_TOOMANYCOLS},
      {"storage below the entries", [&] { return sprmat32_setmaxsize(a.s, 0); }, SPRMAT_ERR_MAXSIZE},
      {"col room below the count", [&] { return sprmat32_setmaxcols(a.s, 3); }, SPRMAT_ERR_MAXCOLS},
      {"row room below the count", [&] { return sprmat32_setmaxrows(a.s, 2); }, SPRMAT_ERR_MAXROWS},
      {"same row room", [&] { return sprmat32_setmaxrows(a.s, 3); }, SPRMAT_OK},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.call(), c.status) << c.what;
    EXPECT_EQ(a.s->numrows, 3) << c.what;
    EXPECT_EQ(a.s->numcols, 4) << c.what;
    EXPECT_EQ(a.get(2, 3), 5.0) << c.what;
  }
}

TEST(Sprmat32Store, StorageOfTheCurrentSizeIsKept)
{
  TestEnv env = make_test_env();
  Store32 a(env.get(), 2, 2);
  a.put(0, 0, 1.0);
  ASSERT_EQ(sprmat32_flush(a.s), 0);
  const int32_t *before = a.s->index;
  EXPECT_EQ(sprmat32_setmaxsize(a.s, a.s->maxsize), SPRMAT_OK);
  EXPECT_EQ(a.s->index, before);
  // The reserve is added to every size the store allocates.
  ASSERT_EQ(sprmat32_setreserve(a.s, 5), 0);
  ASSERT_EQ(sprmat32_setmaxsize(a.s, 10), 0);
  EXPECT_EQ(a.s->maxsize, 15);
  EXPECT_EQ(a.get(0, 0), 1.0);
}

TEST(Sprmat32Store, MergePlacesVectorsInPlaceAtTheTopOrByRebuilding)
{
  TestEnv env = make_test_env();
  Store32 a(env.get(), 4, 3);
  const int32_t rows[] = {0, 1, 2};
  const double vals[] = {1.0, 2.0, 3.0};
  ASSERT_EQ(sprmat32_putvec(a.s, 0, 0, 3, rows, vals), 0);
  ASSERT_EQ(sprmat32_putvec(a.s, 0, 1, 2, rows, vals), 0);
  const int64_t begin0 = a.s->begin[0], begin1 = a.s->begin[1];

  // Shrinking column 0 keeps it in place; growing column 1 moves it to ause.
  a.put(1, 0, 0.0);
  a.put(3, 1, 7.0);
  const int64_t ause = a.s->ause;
  ASSERT_EQ(sprmat32_flush(a.s), 0);
  EXPECT_EQ(a.s->begin[0], begin0);
  EXPECT_EQ(a.s->end[0] - a.s->begin[0], 2);
  EXPECT_NE(a.s->begin[1], begin1);
  EXPECT_EQ(a.s->begin[1], ause);
  EXPECT_EQ(a.s->ause, ause + 3);

  // Fill the free space with pending entries so that a growing vector finds
  // no room: the merge packs every vector from position 0.
  ASSERT_EQ(sprmat32_setmaxsize(a.s, 8), 0);  // 5 entries, room for 3 more
  const int32_t r[] = {0, 1, 2, 3};
  const int32_t c[] = {2, 2, 2, 2};
  const double v[] = {1.0, 1.0, 1.0, 1.0};
  const int64_t maxsize = a.s->maxsize;
  ASSERT_EQ(sprmat32_putlist(a.s, 0.0, 2, r, c, v), 0);
  ASSERT_EQ(a.s->maxsize, maxsize);  // no growth was needed
  ASSERT_EQ(sprmat32_flush(a.s), 0);
  EXPECT_EQ(a.s->begin[0], 0);
  EXPECT_EQ(a.s->begin[1], 2);
  EXPECT_EQ(a.s->begin[2], 5);
  EXPECT_EQ(a.s->ause, 7);
  EXPECT_EQ(a.get(0, 0), 1.0);
  EXPECT_EQ(a.get(1, 0), 0.0);
  EXPECT_EQ(a.get(2, 0), 3.0);
  EXPECT_EQ(a.get(3, 1), 7.0);
  EXPECT_EQ(a.get(1, 2), 1.0);
}

TEST(Sprmat32Store, PendingChangesAreSeenBeforeTheMergeAndTheNewestWins)
{
  TestEnv env = make_test_env();
  Store32 a(env.get(), 2, 2);
  a.put(1, 1, 2.0);
  a.put(1, 1, 3.0);
  EXPECT_GT(a.s->cuse, 0);
  EXPECT_EQ(a.get(1, 1), 3.0);
  ASSERT_EQ(sprmat32_flush(a.s), 0);
  EXPECT_EQ(a.s->cuse, 0);
  EXPECT_EQ(a.s->pending, 1);  // kept on with empty lists
  EXPECT_EQ(a.get(1, 1), 3.0);
  // A tiny value and, with a negative tolerance, an exact zero remove.
  a.put(1, 1, 1e-10);
  EXPECT_EQ(a.get(1, 1), 0.0);
  ASSERT_EQ(sprmat32_putentry(a.s, 0.0, 0, 0, 4.0), 0);
  ASSERT_EQ(sprmat32_putentry(a.s, -1.0, 0, 0, 0.0), 0);
  int64_t nnz = -1;
  ASSERT_EQ(sprmat32_getnnz(a.s, &nnz), 0);
  EXPECT_EQ(nnz, 0);
  // A merge that finds nothing pending ends the pending mode.
  ASSERT_EQ(sprmat32_flush(a.s), 0);
  EXPECT_EQ(a.s->pending, 0);
  EXPECT_EQ(a.s->heads, nullptr);
}

TEST(Sprmat32Store, RemovingEveryColumnDropsUnmergedPuts)
{
  TestEnv env = make_test_env();
  Store32 a(env.get(), 2, 3);
  a.put(0, 2, 1.0);
  a.put(1, 0, 2.0);
  ASSERT_EQ(sprmat32_removelastcols(a.s, 3), 0);
  EXPECT_EQ(a.s->nflush, 0u);
  EXPECT_EQ(a.s->cuse, 0);
  ASSERT_EQ(sprmat32_appendcols(a.s, 3), 0);
  int64_t nnz = -1;
  ASSERT_EQ(sprmat32_getnnz(a.s, &nnz), 0);
  EXPECT_EQ(nnz, 0);
}

TEST(Sprmat32Store, AnInvalidOrientationIsFatal)
{
  TestEnv env = make_test_env();
  Store32 a(env.get(), 2, 2);
  a.s->orient = 3;
  EXPECT_FATAL(sprmat32_reorient(a.s), "");
  a.s->orient = SPRMAT_COLWISE;
}

// A script over the store's allocating operations, run with the memory
// manager refusing its k-th allocation for k = 0, 1, ...: the refused
// operation reports 6 and keeps the contents (pending entries included);
// after the limit is lifted the script completes and nothing leaks.
TEST(Sprmat32Store, EveryAllocationFailureReportsSpaceAndKeepsTheContents)
{
  bool clean = false;
  for (int64_t limit = 0; !clean && limit < 500; ++limit) {
    sysenvt *env = sysenv_create(1, 10, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    clean = env != nullptr;
    if (!env) continue;
    sprmat32t *s = sprmat32_create(env, 3, 3);
    if (!s) {
      clean = false;
      EXPECT_EQ(sysenv_destroy(&env), 0);
      continue;
    }
    MatrixModel m;
    auto check = [&] {
      for (int32_t i = 0; i < s->numrows; ++i)
        for (int32_t j = 0; j < s->numcols; ++j) {
          double v;
          sprmat32_getentry(s, i, j, &v);
          ASSERT_TRUE(same_value(v, m.at(i, j))) << "limit " << limit << " (" << i << "," << j << ")";
        }
    };
    // Runs op; a refusal must leave the contents, then the op runs again
    // without a limit.
    auto run = [&](const std::function<int()> &op, const std::function<void()> &apply) {
      int status = op();
      if (status == SPRMAT_ERR_SPACE) {
        clean = false;
        check();
        env->mm->alloclimit = -1;
        status = op();
      }
      ASSERT_EQ(status, SPRMAT_OK) << "limit " << limit;
      apply();
      check();
    };
    const int32_t r[] = {0, 1, 2, 0, 1};
    const int32_t c[] = {0, 0, 1, 2, 2};
    const double v[] = {1.0, 2.0, 3.0, 4.0, 5.0};
    run([&] { return sprmat32_appendrows(s, 3) | sprmat32_appendcols(s, 3); },
        [&] { m.numrows = m.numcols = 3; });
    run([&] { return sprmat32_putlist(s, 0.0, 5, r, c, v); },
        [&] { for (int k = 0; k < 5; ++k) m.put(r[k], c[k], v[k], 0.0); });
    run([&] { return sprmat32_flush(s); }, [] {});
    const int32_t r2[] = {2, 2, 1};
    const int32_t c2[] = {0, 2, 1};
    run([&] { return sprmat32_putlist(s, 0.0, 3, r2, c2, v); },
        [&] { for (int k = 0; k < 3; ++k) m.put(r2[k], c2[k], v[k], 0.0); });
    run([&] { return sprmat32_reorient(s); }, [] {});
    run([&] { return sprmat32_setmaxrows(s, 40); }, [] {});
    run([&] { return sprmat32_setmaxcols(s, 50); }, [] {});
    run([&] { return sprmat32_putentry(s, 0.0, 1, 1, 9.0); }, [&] { m.put(1, 1, 9.0, 0.0); });
    run([&] { return sprmat32_putvec(s, 1, 0, 3, c2, v); },
        [&] { m.clearrow(0); for (int k = 0; k < 3; ++k) m.put(0, c2[k], v[k], 0.0); });
    int64_t total = 0, surplus = 0, *ptrb = nullptr, *ptre = nullptr;
    int32_t *sub = nullptr;
    double *val = nullptr;
    run([&] { return sprmat32_getcolarrays(s, 3, 2, &total, &surplus, &ptrb, &ptre, &sub, &val); },
        [] {});
    EXPECT_EQ(surplus, 2);
    sprmat32_freearrays(s, &ptrb, &ptre, &sub, &val);
    sprmat32_destroy(&s);
    EXPECT_EQ(sysenv_destroy(&env), 0) << "leak at limit " << limit;
  }
  EXPECT_TRUE(clean);
}

}  // namespace
