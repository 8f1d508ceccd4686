/*
 * Checks the operations that renumber, shrink and restore a matrix together with its stored
 * transpose. Most tests draw a random pair, record its sorted entries, apply random maps and
 * compare with the entries that selected computes from the record. A map value below the new count
 * is a new number, and a larger or equal one means removed. Operations that can be undone are then
 * reversed with the inverse maps from back_map and compared with the record. After nearly every
 * step expect_transposes confirms that the two matrices still mirror each other.
 */
#include "cpub/memman.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"

#include "cpub/spmat_fixture.h"
#include "cpub/test_env.h"

#include <gtest/gtest.h>

namespace {

// A random matrix and its transpose, both with storage to spare.
struct Pair {
  // The matrix as built, with the entries of its vectors in shuffled index order.
  SpmatPtr a;
  // The transpose of a; the reshaping calls take both and have to change them in step.
  SpmatPtr at;
};

Pair random_pair(sysenvt *env, std::mt19937 &rng, int32_t nvec, int32_t vlen, double density)
{
  Pair p;
  p.a = random_spmat(env, rng, nvec, vlen, density, 16);
  // A null target makes spmat_transpose create the matrix, which p.at then owns.
  spmatt *t = nullptr;
  EXPECT_EQ(spmat_transpose(p.a.get(), nullptr, 0, 0, &t), 1);
  p.at.reset(t);
  return p;
}

// Compares shapes and sorted entries, so the order of entries within a vector is not checked here;
// tests that care call ascending as well.
void expect_transposes(const spmatt *a, const spmatt *at)
{
  EXPECT_EQ(a->nvec, at->vlen);
  EXPECT_EQ(a->vlen, at->nvec);
  EXPECT_EQ(entries_of(at), transposed(entries_of(a)));
}

TEST(SpmatReshape, SelectedTransposeRenumbersKeptEntries)
{
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    std::mt19937 rng(seed);
    SpmatPtr a = random_spmat(env.get(), rng, 10, 9, 0.4);
    int32_t tvlen, tnvec;
    // The counts cross over: kept vectors of a become the indices of t, so their number is tvlen,
    // and kept indices become its vectors, tnvec.
    auto vmap = random_map(rng, a->nvec, 0.7, true, &tvlen);
    auto imap = random_map(rng, a->vlen, 0.6, true, &tnvec);
    SpmatPtr t(spmat_create(env.get(), nullptr, 12, 12));
    // The number of entries of a is an upper bound for those that survive the maps, so t has
    // enough room for any selection.
    ASSERT_EQ(spmat_reservennz(__FILE__, __LINE__, t.get(), spmat_nnz(a.get())), 1);
    spmat_seltranspose(a.get(), tvlen, tnvec, vmap.data(), imap.data(), t.get());
    expect_valid(t.get());
    EXPECT_EQ(t->nvec, tnvec);
    EXPECT_EQ(t->vlen, tvlen);
    EXPECT_EQ(entries_of(t.get()), transposed(selected(entries_of(a.get()), vmap, tvlen, imap, tnvec)));
  }
}

TEST(SpmatReshape, MappedTransposeAddsExtraEntriesToBothMatrices)
{
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    Pair p = random_pair(env.get(), rng, 8, 7, 0.4);
    int32_t nvec_a, nvec_t;
    // With a keep rate of 1.0 nothing is removed and both maps are plain permutations, so nvec_a
    // is 8 and nvec_t is 7.
    auto vmap = random_map(rng, p.a->nvec, 1.0, true, &nvec_a);
    auto imap = random_map(rng, p.a->vlen, 1.0, true, &nvec_t);
    // Extra entries in columns that the renumbered matrix leaves free.
    auto want = selected(entries_of(p.a.get()), vmap, nvec_a, imap, nvec_t);
    std::vector<int32_t> xi, xv;
    std::vector<double> xval;
    // Takes the first free index of each vector in the new numbering, at most one per vector and
    // four in all. A vector that is already full is passed over. The values from 100 up cannot be
    // confused with the random ones, which stay within 4 in magnitude.
    for (int32_t v = 0; v < nvec_a && xi.size() < 4; ++v)
      for (int32_t k = 0; k < nvec_t && xi.size() < 4; ++k)
        if (!std::any_of(want.begin(), want.end(), [&](const Entry &e) {
              return std::get<0>(e) == v && std::get<1>(e) == k;
            })) {
          xi.push_back(v), xv.push_back(k), xval.push_back(100.0 + v);
          want.emplace_back(v, k, 100.0 + v);
          break;
        }
    std::sort(want.begin(), want.end());
    spmat_transposemapped(p.a.get(), p.at.get(), nvec_a, nvec_t, vmap.data(), imap.data(),
                          static_cast<int32_t>(xi.size()), xi.data(), xv.data(), xval.data());
    EXPECT_EQ(entries_of(p.a.get()), want);
    // The random matrix starts with shuffled indices, so ascending order here shows that the
    // vectors were rewritten and the extra entries placed by index rather than appended.
    EXPECT_TRUE(ascending(p.a.get()));
    expect_transposes(p.a.get(), p.at.get());
  }
}

TEST(SpmatReshape, SplitThenUnsplitRestoresShapeLimitAndEntries)
{
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    Pair p = random_pair(env.get(), rng, 9 + seed % 3, 8, 0.45);
    const auto before = entries_of(p.a.get());
    // The limit is recorded because split lowers it and unsplit has to bring it back.
    const int64_t limit = p.a->limit;
    const int32_t nvec = p.a->nvec, vlen = p.a->vlen;
    int32_t nvec2, vlen2;
    // Split keeps the kept vectors in their order; seed 1 keeps nothing.
    auto vmap = random_map(rng, nvec, seed == 1 ? 0.0 : 0.6, false, &nvec2);
    auto imap = random_map(rng, vlen, seed == 2 ? 1.0 : 0.6, true, &vlen2);
    spmat_savedt *saved = nullptr;
    ASSERT_EQ(spmat_split(p.a.get(), p.at.get(), nvec2, vlen2, vmap.data(), imap.data(), &saved), 1);
    ASSERT_TRUE(saved);
    expect_valid(p.a.get());
    EXPECT_EQ(p.a->nvec, nvec2);
    EXPECT_EQ(p.a->vlen, vlen2);
    const auto kept = selected(before, vmap, nvec2, imap, vlen2);
    EXPECT_EQ(entries_of(p.a.get()), kept);
    // The limit falls by one for each removed entry. If 30 of 40 entries are kept, it drops by 10,
    // so the removed entries do not turn into free room.
    EXPECT_EQ(p.a->limit, limit - static_cast<int64_t>(before.size() - kept.size()));
    expect_transposes(p.a.get(), p.at.get());

    // Unsplit needs the opposite direction, from new to old numbers, which back_map provides. The
    // temporary vectors live until the call has returned.
    ASSERT_EQ(spmat_unsplit(p.a.get(), p.at.get(), back_map(vmap, nvec2).data(),
                            back_map(imap, vlen2).data(), &saved), 1);
    // The saved record is used up by the call and its pointer cleared, so it cannot be applied
    // twice.
    EXPECT_EQ(saved, nullptr);
    EXPECT_EQ(p.a->nvec, nvec);
    EXPECT_EQ(p.a->vlen, vlen);
    EXPECT_EQ(p.a->limit, limit);
    EXPECT_EQ(entries_of(p.a.get()), before);
    EXPECT_TRUE(ascending(p.a.get()));
    expect_transposes(p.a.get(), p.at.get());
  }
}

TEST(SpmatReshape, UnsplitWithoutSavedRecordDoesNothing)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(4);
  Pair p = random_pair(env.get(), rng, 5, 5, 0.5);
  const auto before = entries_of(p.a.get());
  spmat_savedt *saved = nullptr;
  // A null record counts as success. The maps are null as well, so they must not be read in this
  // case.
  EXPECT_EQ(spmat_unsplit(p.a.get(), p.at.get(), nullptr, nullptr, &saved), 1);
  EXPECT_EQ(entries_of(p.a.get()), before);
}

TEST(SpmatReshape, SelectsubHandsOutRemovedEntriesAsTriplets)
{
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    std::mt19937 rng(seed);
    Pair p = random_pair(env.get(), rng, 9, 10, 0.4);
    const auto before = entries_of(p.a.get());
    int32_t nvec2, vlen2;
    // The last seed keeps everything in the old numbering.
    bool all = seed == 5;
    // For the last seed the maps keep everything unshuffled, which makes them the identity. This
    // is the case in which no entry is handed out.
    auto vmap = random_map(rng, p.a->nvec, all ? 1.0 : 0.6, !all, &nvec2);
    auto imap = random_map(rng, p.a->vlen, all ? 1.0 : 0.6, !all, &vlen2);
    // Starting from -1 shows that the call sets the count even when nothing is removed.
    int64_t count = -1;
    int32_t *vec = nullptr, *idx = nullptr;
    double *val = nullptr;
    ASSERT_EQ(spmat_selectsub(env.get(), p.a.get(), p.at.get(), nvec2, vlen2, vmap.data(),
                              imap.data(), &count, &vec, &idx, &val), 1);
    std::vector<Entry> removed;
    for (int64_t k = 0; k < count; ++k) removed.emplace_back(vec[k], idx[k], val[k]);
    // Only the vector numbers have to ascend; entries of one vector may come in any order, which
    // is why the full sort follows before the comparison.
    EXPECT_TRUE(std::is_sorted(removed.begin(), removed.end(),
                               [](const Entry &x, const Entry &y) { return std::get<0>(x) < std::get<0>(y); }));
    std::vector<Entry> want_removed;
    // An entry goes if either its vector or its index is removed, and the triplets carry the old
    // numbers.
    for (const Entry &e : before)
      if (vmap[std::get<0>(e)] >= nvec2 || imap[std::get<1>(e)] >= vlen2) want_removed.push_back(e);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, want_removed);
    EXPECT_EQ(entries_of(p.a.get()), selected(before, vmap, nvec2, imap, vlen2));
    EXPECT_TRUE(ascending(p.a.get()));
    expect_transposes(p.a.get(), p.at.get());
    if (all) {
      EXPECT_EQ(count, 0);
    }
    // The three arrays come from the environment and belong to the caller, who returns them to the
    // same environment.
    SYSENV_FREE(env.get(), vec);
    SYSENV_FREE(env.get(), idx);
    SYSENV_FREE(env.get(), val);
  }
}

TEST(SpmatReshape, SelectInPlaceThenRestoreGivesBackBothMatrices)
{
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    Pair p = random_pair(env.get(), rng, 10, 9, 0.5);
    const auto before = entries_of(p.a.get());
    const int32_t nvec = p.a->nvec, vlen = p.a->vlen;
    int32_t nvec2, vlen2;
    auto vmap = random_map(rng, nvec, 0.6, true, &nvec2);
    auto imap = random_map(rng, vlen, 0.6, true, &vlen2);
    // These stay uninitialized because the selection sets each of them when it succeeds, and the
    // ASSERT leaves the test if it does not.
    int64_t *ab, *ae, *tb, *te, count;
    int32_t *vec, *idx;
    double *val;
    ASSERT_EQ(spmat_selectinplace(env.get(), p.a.get(), p.at.get(), nvec2, vlen2, vmap.data(),
                                  imap.data(), &ab, &ae, &tb, &te, &count, &vec, &idx, &val), 1);
    const auto kept = selected(before, vmap, nvec2, imap, vlen2);
    EXPECT_EQ(entries_of(p.a.get()), kept);
    expect_transposes(p.a.get(), p.at.get());
    EXPECT_EQ(count, static_cast<int64_t>(before.size() - kept.size()));

    // The removed triplets are not passed back, only the four arrays and the inverse maps. The
    // removed entries must therefore still lie in the storage of the two matrices, and nothing may
    // write there between selection and restore.
    spmat_restoreselect(p.a.get(), p.at.get(), nvec, vlen, back_map(vmap, nvec2).data(),
                        back_map(imap, vlen2).data(), ab, ae, tb, te);
    EXPECT_EQ(entries_of(p.a.get()), before);
    expect_transposes(p.a.get(), p.at.get());
    // All seven blocks belong to the caller, also after the restore. A block may be null here.
    for (void *block : {(void *)ab, (void *)ae, (void *)tb, (void *)te, (void *)vec, (void *)idx, (void *)val})
      if (block) SYSENV_FREE(env.get(), block);
  }
}

// One vector whose removed entries include the last of its range: the swap
// with the range's end must not lose or revisit entries.
TEST(SpmatReshape, SelectInPlaceRemovesTheLastEntryOfARange)
{
  TestEnv env = make_test_env();
  SpmatPtr a(spmat_create(env.get(), nullptr, 1, 4));
  spmat_setnvec(a.get(), 1);
  spmat_setvlen(a.get(), 4);
  ASSERT_EQ(spmat_reservennz(__FILE__, __LINE__, a.get(), 4), 1);
  const int64_t ends[] = {4};
  // Index 1, the only one kept below, is stored last behind three removed entries. When it is
  // swapped to the front, the loop has to look at that position again or it would miss it.
  const int32_t index[] = {3, 0, 2, 1};
  const double value[] = {30, 0, 20, 10};
  spmat_load(a.get(), ends, index, value);
  spmatt *t = nullptr;
  ASSERT_EQ(spmat_transpose(a.get(), nullptr, 0, 0, &t), 1);
  SpmatPtr at(t);
  const auto before = entries_of(a.get());
  const int32_t vmap[] = {0};
  const int32_t imap[] = {4, 0, 5, 4};  // keep index 1 only (as 0)
  int64_t *ab, *ae, *tb, *te, count;
  int32_t *vec, *idx;
  double *val;
  ASSERT_EQ(spmat_selectinplace(env.get(), a.get(), at.get(), 1, 1, vmap, imap, &ab, &ae, &tb,
                                &te, &count, &vec, &idx, &val), 1);
  EXPECT_EQ(entries_of(a.get()), (std::vector<Entry>{{0, 0, 10}}));
  // The entry with value 0 at index 0 is stored like the others and counts as removed.
  EXPECT_EQ(count, 3);
  const int32_t vback[] = {0}, iback[] = {1};
  spmat_restoreselect(a.get(), at.get(), 1, 4, vback, iback, ab, ae, tb, te);
  EXPECT_EQ(entries_of(a.get()), before);
  expect_transposes(a.get(), at.get());
  for (void *block : {(void *)ab, (void *)ae, (void *)tb, (void *)te, (void *)vec, (void *)idx, (void *)val})
    SYSENV_FREE(env.get(), block);
}

TEST(SpmatReshape, RetransposeRefreshesOnlyMarkedVectors)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(6);
  Pair p = random_pair(env.get(), rng, 7, 8, 0.5);
  const auto old_t = entries_of(p.at.get());
  for (int32_t j = 0; j < p.a->nvec; ++j) spmat_scalevec(2.0, p.a.get(), j);
  // One mark for each of the eight vectors of the transpose, that is for each index of a; 0, 3, 4
  // and 7 are refreshed.
  std::vector<int32_t> mark = {1, 0, 0, 1, 1, 0, 0, 1};
  spmat_retransposevecs(p.at.get(), mark.data(), p.a.get());
  std::vector<Entry> want;
  // All of a was doubled, but unmarked vectors of the transpose must keep their old values, so the
  // two matrices differ on purpose afterwards.
  for (const auto &[k, i, x] : old_t) want.emplace_back(k, i, mark[k] ? 2.0 * x : x);
  EXPECT_EQ(entries_of(p.at.get()), want);
}

// A failed allocation leaves both matrices as they were and hands nothing
// out; the limit fails each request of the selections in turn.
TEST(SpmatReshape, AllocationFailuresLeaveMatricesUnchanged)
{
  sysenvt *env = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(env);
  {
    // The inner block destroys the pair before the environment, which could not report zero open
    // blocks otherwise.
    std::mt19937 rng(2);
    Pair p = random_pair(env, rng, 6, 6, 0.5);
    const auto a0 = entries_of(p.a.get());
    const auto t0 = entries_of(p.at.get());
    int32_t n2, v2;
    auto vmap = random_map(rng, 6, 0.5, false, &n2);
    auto imap = random_map(rng, 6, 0.5, true, &v2);
    int64_t *ab = nullptr, *ae = nullptr, *tb = nullptr, *te = nullptr, count = 0;
    int32_t *vec = nullptr, *idx = nullptr;
    double *val = nullptr;
    spmat_savedt *saved = nullptr;
    // From here on requests fail, so the three calls have to return 0. The matrices were built
    // before and keep their memory.
    env->mm->alloclimit = 0;
    EXPECT_EQ(spmat_split(p.a.get(), p.at.get(), n2, v2, vmap.data(), imap.data(), &saved), 0);
    EXPECT_EQ(spmat_selectsub(env, p.a.get(), p.at.get(), n2, v2, vmap.data(), imap.data(),
                              &count, &vec, &idx, &val), 0);
    EXPECT_EQ(spmat_selectinplace(env, p.a.get(), p.at.get(), n2, v2, vmap.data(), imap.data(),
                                  &ab, &ae, &tb, &te, &count, &vec, &idx, &val), 0);
    // Back to -1, the limit the environment was created with.
    env->mm->alloclimit = -1;
    EXPECT_EQ(saved, nullptr);
    EXPECT_EQ(vec, nullptr);
    EXPECT_EQ(ab, nullptr);
    EXPECT_EQ(entries_of(p.a.get()), a0);
    EXPECT_EQ(entries_of(p.at.get()), t0);
  }
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

}  // namespace
