// Quadratic terms of the objective and the constraints: normalization of the
// bulk puts (duplicates added, tiny values dropped), the checks with their
// texts, single-entry changes of the objective, owners kept apart in the
// shared arrays while ranges move, and refused calls that leave every term
// as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

#include "data_fixture.h"

namespace {

using entry = std::tuple<int32_t, int32_t, double>;

// Fixture with three constraints and four variables, so constraint indices run from 0 to 2 and
// subscripts of terms from 0 to 3. The index tests below rely on these sizes: 4 is the first
// subscript refused and 3 the first constraint index refused.
class Quadratic : public DataTest {
protected:
  void SetUp() override
  {
    DataTest::SetUp();
    addcons(3, false);
    addvars(4, false);
  }
  // Asks for the count first, sizes the arrays to it, then passes n both as the capacity and as
  // the place for the returned count. The result is sorted, so expectations do not depend on the
  // order in which terms are stored.
  std::vector<entry> objective()
  {
    int64_t n = 0;
    EXPECT_EQ(ZLM_getnumqobjnz64(task, &n), 0);
    std::vector<int32_t> i(n), j(n);
    std::vector<double> v(n);
    EXPECT_EQ(ZLM_getqobj64(task, n, &n, i.data(), j.data(), v.data()), 0);
    return sorted(i, j, v);
  }
  std::vector<entry> constraint(int32_t k)
  {
    int64_t n = 0;
    EXPECT_EQ(ZLM_getnumqconknz64(task, k, &n), 0);
    std::vector<int32_t> i(n), j(n);
    std::vector<double> v(n);
    EXPECT_EQ(ZLM_getqconk64(task, k, n, &n, i.data(), j.data(), v.data()), 0);
    return sorted(i, j, v);
  }
  // Tuples compare by row, then column, then value. Tests compare the values exactly, so they use
  // sums that doubles hold without rounding, such as 2.0 + 3.0.
  static std::vector<entry> sorted(const std::vector<int32_t> &i, const std::vector<int32_t> &j,
                                   const std::vector<double> &v)
  {
    std::vector<entry> e;
    for (size_t t = 0; t < v.size(); ++t) e.emplace_back(i[t], j[t], v[t]);
    std::sort(e.begin(), e.end());
    return e;
  }
  // A failed ASSERT_EQ returns from this helper only, and the calling test goes on with whatever
  // terms the task then holds.
  void putobj(const std::vector<entry> &e)
  {
    std::vector<int32_t> i, j;
    std::vector<double> v;
    for (const auto &[a, b, c] : e) i.push_back(a), j.push_back(b), v.push_back(c);
    ASSERT_EQ(ZLM_putqobj(task, static_cast<int32_t>(v.size()), i.data(), j.data(), v.data()), 0);
  }
  void putcon(int32_t k, const std::vector<entry> &e)
  {
    std::vector<int32_t> i, j;
    std::vector<double> v;
    for (const auto &[a, b, c] : e) i.push_back(a), j.push_back(b), v.push_back(c);
    ASSERT_EQ(ZLM_putqconk(task, k, static_cast<int32_t>(v.size()), i.data(), j.data(), v.data()),
              0);
  }
};

TEST_F(Quadratic, BulkPutAddsDuplicatesAndDropsTinyValues)
{
  // The two entries at (1, 0) add up to 5.0, although they are not neighbours in the input, and
  // 1e-17 at (3, 3) is dropped.
  putobj({{1, 0, 2.0}, {3, 3, 1e-17}, {1, 0, 3.0}, {2, 2, 1.0}});
  EXPECT_EQ(objective(), (std::vector<entry>{{1, 0, 5.0}, {2, 2, 1.0}}));
  // A bulk put replaces the whole objective, so (2, 2) is gone. Duplicates that cancel leave a
  // stored zero: 1.0 - 1.0 stays as an entry, unlike the tiny input value above.
  putobj({{1, 0, 1.0}, {1, 0, -1.0}});
  EXPECT_EQ(objective(), (std::vector<entry>{{1, 0, 0.0}}));
  // A count of zero is valid with null arrays and clears the objective.
  ASSERT_EQ(ZLM_putqobj(task, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(objective().empty());
}

TEST_F(Quadratic, RefusedEntriesWithTheirTexts)
{
  putobj({{2, 1, 4.0}});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    int32_t i, j;
    double v;
    ZLMrescodee code;
    const char *text;
  } rows[] = {
      {0, 1, 1.0, ZLM_RES_ERR_QOBJ_UPPER_TRIANGLE,
       "Only elements in the lower triangle of the quadratic term in the objective should be "
       "specified. The element q[0,1] is in the upper triangle.\n"},
      {4, 0, 1.0, ZLM_RES_ERR_INDEX_ARR_IS_TOO_LARGE,
       "The index value 4 occurring in argument 'qosubi[1]' is too large(<4).\n"},
      {1, -1, 1.0, ZLM_RES_ERR_INDEX_ARR_IS_TOO_SMALL,
       "The index value -1 occurring in argument 'qosubj[1]' is too small(>=0).\n"},
      {1, 1, nan, ZLM_RES_ERR_INV_QOBJ_VAL, nullptr},
  };
  // The first entry of each put is valid and the second is the bad one, which is why the texts
  // name position 1 of the argument. A null text means that only the code is compared.
  for (const row &r : rows) {
    // More entries than stored: the objective must still keep its terms.
    const int32_t i[] = {3, r.i}, j[] = {3, r.j};
    const double v[] = {1.0, r.v};
    EXPECT_EQ(ZLM_putqobj(task, 2, i, j, v), r.code);
    if (r.text) {
      EXPECT_EQ(message(), r.text);
    }
    EXPECT_EQ(objective(), (std::vector<entry>{{2, 1, 4.0}}));
  }
  EXPECT_EQ(ZLM_putqobj(task, -1, nullptr, nullptr, nullptr), ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  EXPECT_EQ(ZLM_putqconk(task, 0, -1, nullptr, nullptr, nullptr), ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  EXPECT_EQ(ZLM_putqcon(task, -5, nullptr, nullptr, nullptr, nullptr),
            ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  EXPECT_EQ(objective(), (std::vector<entry>{{2, 1, 4.0}}));

  const int32_t ci[] = {1}, cj[] = {2};
  const double cv[] = {1.0};
  EXPECT_EQ(ZLM_putqconk(task, 1, 1, ci, cj, cv), ZLM_RES_ERR_QCON_UPPER_TRIANGLE);
  EXPECT_EQ(message(),
            "Only elements in the lower triangle of the quadratic terms should be specified. The "
            "element q[1,2] is in the upper triangle of 1th constraint is specified.\n");
  // The subscripts are swapped to (2, 1), which lies in the lower triangle, so the constraint
  // index 3 is the only error left.
  EXPECT_EQ(ZLM_putqconk(task, 3, 1, cj, ci, cv), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
}

TEST_F(Quadratic, GettersReportCountsAndSurplus)
{
  putobj({{0, 0, 1.0}, {1, 0, 2.0}, {3, 2, 3.0}});
  std::vector<int32_t> i(3), j(3);
  std::vector<double> v(3);
  int64_t n = 0;
  // Room for two of three terms is refused, yet n still reports the full count, so a caller can
  // size its arrays from it.
  EXPECT_EQ(ZLM_getqobj64(task, 2, &n, i.data(), j.data(), v.data()),
            ZLM_RES_ERR_NEGATIVE_SURPLUS);
  EXPECT_EQ(n, 3);
  int32_t n32 = 0;
  EXPECT_EQ(ZLM_getqobj(task, 3, &n32, i.data(), j.data(), v.data()), 0);
  EXPECT_EQ(n32, 3);
  double q = 0;
  // The lookup is symmetric: (0, 1) finds the term stored at (1, 0). A position without a term
  // reads as 0.
  ASSERT_EQ(ZLM_getqobjij(task, 0, 1, &q), 0);
  EXPECT_EQ(q, 2.0);
  ASSERT_EQ(ZLM_getqobjij(task, 2, 2, &q), 0);
  EXPECT_EQ(q, 0.0);

  // Constraints without terms: count 0, also while no ranges exist.
  EXPECT_EQ(ZLM_getqconk64(task, 2, 0, &n, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(n, 0);
  // On a bad index the count is overwritten with 0 (it held 3 before), while a null task gives -1.
  EXPECT_EQ(ZLM_getnumqconknz(task, 3, &n32), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(n32, 0);
  EXPECT_EQ(ZLM_getnumqobjnz64(nullptr, &n), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(n, -1);
}

TEST_F(Quadratic, SingleObjectiveEntries)
{
  putobj({{1, 1, 1.0}});
  ASSERT_EQ(ZLM_putqobjij(task, 2, 0, 4.0), 0);
  // A single put overwrites instead of adding: (1, 1) goes from 1.0 to 6.0, not 7.0.
  ASSERT_EQ(ZLM_putqobjij(task, 1, 1, 6.0), 0);
  EXPECT_EQ(objective(), (std::vector<entry>{{1, 1, 6.0}, {2, 0, 4.0}}));
  // Zero removes an existing term here, where cancelling duplicates in a bulk put keep a zero. At
  // an absent position, as with (3, 3) below, it adds nothing.
  ASSERT_EQ(ZLM_putqobjij(task, 1, 1, 0.0), 0);
  EXPECT_EQ(objective(), (std::vector<entry>{{2, 0, 4.0}}));
  ASSERT_EQ(ZLM_putqobjij(task, 3, 3, 0.0), 0);
  EXPECT_EQ(objective().size(), 1u);
  // Unlike the getter, the single put does not mirror an upper-triangle position.
  EXPECT_EQ(ZLM_putqobjij(task, 0, 2, 1.0), ZLM_RES_ERR_QOBJ_UPPER_TRIANGLE);
  EXPECT_EQ(ZLM_putqobjij(task, 4, 2, 1.0), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
}

// Owners share the arrays; replacing one owner's terms, also with more
// entries than it had (its range moves), leaves the others alone.
TEST_F(Quadratic, OwnersStayApartWhileRangesMove)
{
  putobj({{1, 0, 1.0}});
  putcon(0, {{0, 0, 2.0}});
  putcon(1, {{1, 1, 3.0}});
  // Constraint 0 grows from one term to three after constraint 1 has stored its own, so it cannot
  // simply grow in place over its neighbour.
  putcon(0, {{0, 0, 4.0}, {3, 1, 5.0}, {2, 2, 6.0}});
  EXPECT_EQ(objective(), (std::vector<entry>{{1, 0, 1.0}}));
  EXPECT_EQ(constraint(0), (std::vector<entry>{{0, 0, 4.0}, {2, 2, 6.0}, {3, 1, 5.0}}));
  EXPECT_EQ(constraint(1), (std::vector<entry>{{1, 1, 3.0}}));
  // Only the last round survives, with 49 + 0.5 = 49.5. If each round left its two old entries
  // behind, the 50 rounds alone would take 100 places, above the limit of 64 checked below.
  for (int32_t round = 0; round < 50; ++round) putcon(2, {{3, 3, round + 0.5}, {2, 0, 1.0}});
  EXPECT_EQ(constraint(2), (std::vector<entry>{{2, 0, 1.0}, {3, 3, 49.5}}));
  EXPECT_EQ(constraint(0).size(), 3u);
  int32_t maxq = 0;
  ASSERT_EQ(ZLM_getmaxnumqnz(task, &maxq), 0);
  EXPECT_LE(maxq, 64);  // holes are packed away instead of piling up

  // All constraints at once: the objective's terms stay.
  const int32_t k[] = {2, 2, 0}, i[] = {1, 1, 3}, j[] = {0, 0, 3};
  const double v[] = {1.0, 2.0, 7.0};
  // Constraint 2 is named twice at (1, 0) and gets 1.0 + 2.0 = 3.0. Constraint 1 is not named and
  // loses its terms, as the call replaces those of all constraints.
  ASSERT_EQ(ZLM_putqcon(task, 3, k, i, j, v), 0);
  EXPECT_EQ(constraint(0), (std::vector<entry>{{3, 3, 7.0}}));
  EXPECT_TRUE(constraint(1).empty());
  EXPECT_EQ(constraint(2), (std::vector<entry>{{1, 0, 3.0}}));
  // The first entry is valid and the second names constraint 5, so the check that follows shows
  // that nothing is applied before the refusal.
  const int32_t badk[] = {0, 5};
  EXPECT_EQ(ZLM_putqcon(task, 2, badk, i, j, v), ZLM_RES_ERR_INV_QCON_SUBK);
  EXPECT_EQ(constraint(0), (std::vector<entry>{{3, 3, 7.0}}));
  ASSERT_EQ(ZLM_putqcon(task, 0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(constraint(0).empty());
  EXPECT_EQ(objective(), (std::vector<entry>{{1, 0, 1.0}}));

  // A removed constraint takes its terms; the one appended in its place has none.
  putcon(2, {{0, 0, 1.0}});
  const int32_t last[] = {2};
  // Removing the last constraint makes the appended one take index 2 again, where leftover terms
  // would show up.
  ASSERT_EQ(ZLM_removecons(task, 1, last), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  EXPECT_TRUE(constraint(2).empty());
}

}  // namespace
