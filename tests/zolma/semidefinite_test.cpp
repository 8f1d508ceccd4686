// Symmetric matrices and the semidefinite objective and constraint terms:
// the checks of an appended matrix with their texts, the latest entry of a
// pair as its coefficient, sparsity and block-triplet views, the
// block-triplet setters, row lists, and terms following removals.
#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <vector>

#include "data_fixture.h"

namespace {

using triplet = std::tuple<int32_t, int32_t, double>;

// Gives each test a task whose reported codes land in codes, and helpers that write and read a
// matrix as (row, column, value) triplets. Comparing the triplets read back with those passed in
// also checks the order of storage.
class SymMat : public DataTest {
protected:
  void SetUp() override
  {
    // The base set-up comes first because the response function is registered on the task.
    DataTest::SetUp();
    ASSERT_EQ(ZLM_putresponsefunc(task, collect, &codes), 0);
  }
  // The handle is the fixture's codes vector, so a test can see codes that a return value hides: a
  // warning under a call that returns 0, or a second error in the same call. The code is handed
  // back unchanged.
  static ZLMrescodee collect(void *handle, ZLMrescodee code, const char *)
  {
    static_cast<std::vector<int32_t> *>(handle)->push_back(code);
    return code;
  }
  // Splits the triplets into the three parallel arrays the library takes and returns its code
  // unchecked, so refused input can go through here too. at starts at -1, so idx never receives an
  // uninitialized value when the call fails.
  ZLMrescodee append(int32_t dim, const std::vector<triplet> &t, int64_t *idx = nullptr)
  {
    std::vector<int32_t> i, j;
    std::vector<double> v;
    for (const auto &[a, b, c] : t) i.push_back(a), j.push_back(b), v.push_back(c);
    int64_t at = -1;
    const ZLMrescodee r = ZLM_appendsparsesymmat(task, dim, static_cast<int64_t>(v.size()),
                                                 i.data(), j.data(), v.data(), &at);
    if (idx) *idx = at;
    return r;
  }
  // For matrices that must be accepted. A failure is recorded with EXPECT_EQ, since ASSERT_EQ
  // cannot be used in a function that returns a value; the test then goes on with the index append
  // left.
  int64_t matrix(int32_t dim, const std::vector<triplet> &t)
  {
    int64_t idx = -1;
    EXPECT_EQ(append(dim, t, &idx), 0);
    return idx;
  }
  // Asks for the number of stored entries first and sizes the arrays to it, so maxlen is exactly
  // what the matrix needs. Entries come back in stored order, unsorted.
  std::vector<triplet> read(int64_t idx)
  {
    int64_t nz = 0;
    EXPECT_EQ(ZLM_getsymmatinfo(task, idx, nullptr, &nz, nullptr), 0);
    std::vector<int32_t> i(nz), j(nz);
    std::vector<double> v(nz);
    EXPECT_EQ(ZLM_getsparsesymmat(task, idx, nz, i.data(), j.data(), v.data()), 0);
    std::vector<triplet> t;
    for (int64_t k = 0; k < nz; ++k) t.emplace_back(i[k], j[k], v[k]);
    return t;
  }
  std::vector<int32_t> codes;
};

TEST_F(SymMat, AppendedInTheGivenOrder)
{
  const std::vector<triplet> ordered{{0, 0, 1}, {1, 0, 2}, {2, 2, 3}};
  const std::vector<triplet> unordered{{2, 2, 3}, {0, 0, 1}, {1, 0, 2}};
  EXPECT_EQ(read(matrix(3, ordered)), ordered);
  const int64_t second = matrix(3, unordered);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(read(second), unordered);
  // A matrix without entries is valid and takes an index like the others.
  EXPECT_EQ(matrix(7, {}), 2);
  int64_t num = 0;
  int32_t dim = 0, type = -1;
  ASSERT_EQ(ZLM_getnumsymmat(task, &num), 0);
  EXPECT_EQ(num, 3);
  ASSERT_EQ(ZLM_getsymmatinfo(task, 2, &dim, nullptr, &type), 0);
  EXPECT_EQ(dim, 7);
  EXPECT_EQ(type, ZLM_SYMMAT_TYPE_SPARSE);
  // Three matrices hold indices 0 to 2, so 3 is the first index out of range.
  EXPECT_EQ(ZLM_getsymmatinfo(task, 3, &dim, nullptr, &type), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);

  // A list: each matrix takes the entries after the previous ones.
  const int32_t dims[] = {2, 1};
  // The first matrix takes (1,0,4) and (0,0,5), the second the remaining (0,0,6). With three
  // matrices already stored they get indices 3 and 4.
  const int64_t nz[] = {2, 1};
  const int32_t i[] = {1, 0, 0}, j[] = {0, 0, 0};
  const double v[] = {4, 5, 6};
  int64_t idx[2] = {-1, -1};
  ASSERT_EQ(ZLM_appendsparsesymmatlist(task, 2, dims, nz, i, j, v, idx), 0);
  EXPECT_EQ(idx[1], 4);
  EXPECT_EQ(read(4), (std::vector<triplet>{{0, 0, 6}}));
}

TEST_F(SymMat, RefusedEntriesWithTheirTexts)
{
  EXPECT_EQ(append(2, {{0, 1, 1.0}}), ZLM_RES_ERR_SYM_MAT_NOT_LOWER_TRINGULAR);
  EXPECT_EQ(message(), "An element in the upper triangular part at row 0 in column 1 has been "
                       "specified.\n");
  // The equal pairs stand at positions 0 and 3 with others between them, so comparing neighbours
  // would not find them.
  EXPECT_EQ(append(3, {{1, 0, 1}, {2, 2, 1}, {0, 0, 1}, {1, 0, 2}}),
            ZLM_RES_ERR_SYM_MAT_DUPLICATE);
  EXPECT_EQ(message(), "The value (1,0) in a sparse symmetric has been specified twice at "
                       "position 0 and position 3.\n");
  // Drops the codes collected from the two refusals above, so the next comparison sees one call's
  // codes.
  codes.clear();
  EXPECT_EQ(append(3, {{5, 0, 1}, {-1, 0, 1}, {1, 0, 1}}), ZLM_RES_ERR_SYM_MAT_INVALID_ROW_INDEX);
  // Both bad rows, 5 and -1, are reported although the call returns a single code; the message
  // compared below is that of the later one, -1.
  EXPECT_EQ(codes, (std::vector<int32_t>{ZLM_RES_ERR_SYM_MAT_INVALID_ROW_INDEX,
                                         ZLM_RES_ERR_SYM_MAT_INVALID_ROW_INDEX}));
  EXPECT_EQ(message(), "The row index -1 specified for sparse symmetric is invalid. The valid "
                       "range is [0,3[.\n");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(append(2, {{1, 1, nan}}), ZLM_RES_ERR_SYM_MAT_INVALID_VALUE);
  EXPECT_EQ(append(2, {{1, 1, 1e20}}), ZLM_RES_ERR_SYM_MAT_HUGE);
  codes.clear();
  EXPECT_EQ(append(2, {{1, 1, 1e10}}), 0);  // large: a warning only
  EXPECT_EQ(codes, (std::vector<int32_t>{ZLM_RES_WRN_SYM_MAT_LARGE}));
  int64_t num = 0;
  ASSERT_EQ(ZLM_getnumsymmat(task, &num), 0);
  // Just the 1e10 matrix was stored: the five refused appends left nothing behind.
  EXPECT_EQ(num, 1);
}

TEST_F(SymMat, TinyEntriesAreDroppedAndLengthsChecked)
{
  const int64_t idx = matrix(3, {{0, 0, 1.0}, {1, 1, 1e-13}, {2, 0, -2.0}});
  // The 1e-13 entry is gone from the stored matrix, so its count is 2, not the 3 passed in.
  EXPECT_EQ(read(idx), (std::vector<triplet>{{0, 0, 1.0}, {2, 0, -2.0}}));
  std::vector<int32_t> i(2), j(2);
  std::vector<double> v(2);
  // A maxlen of 1 is one short of the two entries that remain.
  EXPECT_EQ(ZLM_getsparsesymmat(task, idx, 1, i.data(), j.data(), v.data()),
            ZLM_RES_ERR_MAX_LEN_IS_TOO_SMALL);
  EXPECT_EQ(message(), "1 specified by 'maxlen' is too small.\n");
}

// Adds two constraints and two matrix variables, of dimensions 2 and 3. a2 and b2 fit variable 0,
// c3 fits variable 1, and their indices are 0, 1 and 2 as the first matrices appended.
class Terms : public SymMat {
protected:
  void SetUp() override
  {
    SymMat::SetUp();
    addcons(2, false);
    const int32_t dims[] = {2, 3};
    ASSERT_EQ(ZLM_appendbarvars(task, 2, dims), 0);
    a2 = matrix(2, {{0, 0, 1.0}, {1, 0, 2.0}});
    // Names the same two positions as a2 in the opposite order, so a weighted sum of both must
    // match entries by position in the matrix, not in the list.
    b2 = matrix(2, {{1, 0, 10.0}, {0, 0, 20.0}});
    c3 = matrix(3, {{2, 2, 1.0}});
  }
  // Reads the constraint terms as (constraint, variable, row, column, value). The count sizes the
  // arrays and is passed as maxnum; the call then writes back how many triplets it gave, and the
  // loop runs to that.
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, double>> atriplets()
  {
    int64_t n = 0;
    EXPECT_EQ(ZLM_getnumbarablocktriplets(task, &n), 0);
    std::vector<int32_t> i(n), j(n), k(n), l(n);
    std::vector<double> v(n);
    EXPECT_EQ(ZLM_getbarablocktriplet(task, n, &n, i.data(), j.data(), k.data(), l.data(),
                                      v.data()),
              0);
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, double>> out;
    for (int64_t t = 0; t < n; ++t) out.emplace_back(i[t], j[t], k[t], l[t], v[t]);
    return out;
  }
  int64_t a2 = -1, b2 = -1, c3 = -1;
};

TEST_F(Terms, LatestEntryOfAPairCounts)
{
  const double one = 1.0, two = 2.0;
  ASSERT_EQ(ZLM_putbarcj(task, 0, 1, &a2, &one), 0);
  ASSERT_EQ(ZLM_putbarcj(task, 0, 1, &b2, &two), 0);
  int64_t nz = 0, idx = -1, num = 0, sub = -1;
  ASSERT_EQ(ZLM_getnumbarcnz(task, &nz), 0);
  EXPECT_EQ(nz, 1);
  ASSERT_EQ(ZLM_getbarcsparsity(task, 1, &nz, &idx), 0);
  // The pair is now represented by the second entry, at index 1, while the first stays readable at
  // index 0 with its own matrix and weight, as checked next.
  EXPECT_EQ(idx, 1);
  int32_t j = -1;
  double w = 0;
  ASSERT_EQ(ZLM_getbarcidx(task, 0, 1, &j, &num, &sub, &w), 0);
  EXPECT_EQ(sub, a2);
  EXPECT_EQ(w, 1.0);
  EXPECT_EQ(ZLM_getbarcidx(task, 2, 1, &j, &num, &sub, &w), ZLM_RES_ERR_INVALID_IDX);
  // No room for the one nonzero: the call fails and reports 0 entries written.
  EXPECT_EQ(ZLM_getbarcsparsity(task, 0, &nz, &idx), ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  EXPECT_EQ(nz, 0);

  // An empty term still names its pair.
  ASSERT_EQ(ZLM_putbarcj(task, 1, 0, nullptr, nullptr), 0);
  ASSERT_EQ(ZLM_getnumbarcnz(task, &nz), 0);
  EXPECT_EQ(nz, 2);
  // The empty term is the third entry, so it sits at index 2 with no matrices in its sum.
  ASSERT_EQ(ZLM_getbarcidxinfo(task, 2, &num), 0);
  EXPECT_EQ(num, 0);
}

TEST_F(Terms, ArgumentsAreCheckedBeforeAnyEntry)
{
  const double one = 1.0, nan = std::numeric_limits<double>::quiet_NaN();
  // c3 has dimension 3, while matrix variable 0 has dimension 2.
  EXPECT_EQ(ZLM_putbaraij(task, 0, 0, 1, &c3, &one), ZLM_RES_ERR_INVALID_SYM_MAT_DIM);
  EXPECT_EQ(message(), "Expected a symmetric matrix of dimension 2 but the specified dimension "
                       "is 3.\n");
  EXPECT_EQ(ZLM_putbaraij(task, 0, 0, 1, &a2, &nan), ZLM_RES_ERR_NAN_IN_DOUBLE_DATA);
  EXPECT_EQ(ZLM_putbarcj(task, 0, 1, &a2, &nan), ZLM_RES_ERR_NAN_IN_DOUBLE_DATA);
  EXPECT_EQ(message(), "The parameter 'alpha' contained an invalid floating value.\n");
  EXPECT_EQ(ZLM_putbaraij(task, 2, 0, 1, &a2, &one), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM_putbarcj(task, 2, 1, &a2, &one), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM_putbarcj(task, 0, -1, &a2, &one), ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  // Starts at -1 so that the 0 expected below must come from the call. Both counts show that no
  // refused call left a term.
  int64_t nz = -1;
  ASSERT_EQ(ZLM_getnumbaranz(task, &nz), 0);
  EXPECT_EQ(nz, 0);
  ASSERT_EQ(ZLM_getnumbarcnz(task, &nz), 0);
  EXPECT_EQ(nz, 0);
}

TEST_F(Terms, WeightedSumsAsBlockTriplets)
{
  // Same matrix twice: its weights add; two patterns: the union, values added.
  const int64_t twice[] = {a2, a2};
  const double w[] = {1.0, 2.0};
  ASSERT_EQ(ZLM_putbaraij(task, 1, 0, 2, twice, w), 0);
  const int64_t both[] = {a2, b2};
  // a2 + 2 b2 gives 1 + 2*20 = 41 at (0,0) and 2 + 2*10 = 22 at (1,0). The doubled a2 above weighs
  // 1 + 2 = 3, giving 3 and 6.
  ASSERT_EQ(ZLM_putbaraij(task, 0, 0, 2, both, w), 0);
  ASSERT_EQ(ZLM_putbaraij(task, 0, 1, 1, &c3, w), 0);
  using row = std::tuple<int32_t, int32_t, int32_t, int32_t, double>;
  // Triplets come ordered by variable before constraint, so the term of variable 1 is last even
  // though its constraint is 0.
  EXPECT_EQ(atriplets(), (std::vector<row>{{0, 0, 0, 0, 41.0},
                                           {0, 0, 1, 0, 22.0},
                                           {1, 0, 0, 0, 3.0},
                                           {1, 0, 1, 0, 6.0},
                                           {0, 1, 2, 2, 1.0}}));
  int64_t n = 0;
  std::vector<int32_t> i(5), j(5), k(5), l(5);
  std::vector<double> v(5);
  // The two triplets of pair (0,0) fit in a maxnum of 3. The next pair needs two more with one
  // place left, so n stays at 2 and the message names the remaining 1.
  EXPECT_EQ(ZLM_getbarablocktriplet(task, 3, &n, i.data(), j.data(), k.data(), l.data(),
                                    v.data()),
            ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(message(), "The value 1 of argument maxnum is too small.\n");
}

TEST_F(Terms, BlockTripletSetters)
{
  const int32_t subj[] = {0, 0}, subk[] = {1, 1}, subl[] = {0, 0};
  const double val[] = {2.0, 3.0};
  EXPECT_EQ(ZLM_putbarcblocktriplet(task, 2, subj, subk, subl, val), ZLM_RES_ERR_SYM_MAT_DUPLICATE);
  EXPECT_EQ(message(), "The value (1,0) in a sparse symmetric has been specified twice at "
                       "position 0 and position 1.\n");
  const int32_t upper[] = {0};
  const int32_t one[] = {1};
  // Row 0, column 1 of variable 0: the array named upper merely supplies the zeros.
  EXPECT_EQ(ZLM_putbarcblocktriplet(task, 1, upper, upper, one, val), ZLM_RES_ERR_UPPER_TRIANGLE);
  const int32_t far[] = {2};
  EXPECT_EQ(ZLM_putbarcblocktriplet(task, 1, upper, far, upper, val),
            ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(message(), "The index value 2 occurring in argument 'subk[0]' is too large.\n");

  int64_t before = 0, after = 0;
  ASSERT_EQ(ZLM_getnumsymmat(task, &before), 0);
  // The triplets of pair (1,0) are first and last, with one of pair (0,0) between them. They must
  // be gathered per pair, which makes two new matrices, not three.
  const int32_t ai[] = {1, 0, 1}, aj[] = {0, 0, 0}, ak[] = {1, 1, 0}, al[] = {1, 0, 0};
  const double av[] = {5.0, 6.0, 7.0};
  ASSERT_EQ(ZLM_putbarablocktriplet(task, 3, ai, aj, ak, al, av), 0);
  ASSERT_EQ(ZLM_getnumsymmat(task, &after), 0);
  EXPECT_EQ(after, before + 2);
  using row = std::tuple<int32_t, int32_t, int32_t, int32_t, double>;
  EXPECT_EQ(atriplets(),
            (std::vector<row>{{0, 0, 1, 0, 6.0}, {1, 0, 0, 0, 7.0}, {1, 0, 1, 1, 5.0}}));

  // All-zero triplets: C_j becomes an empty matrix that still counts.
  const double zero[] = {0.0};
  ASSERT_EQ(ZLM_putbarcblocktriplet(task, 1, upper, upper, upper, zero), 0);
  int64_t nz = 0;
  ASSERT_EQ(ZLM_getnumbarcnz(task, &nz), 0);
  EXPECT_EQ(nz, 1);
  ASSERT_EQ(ZLM_getnumbarcblocktriplets(task, &nz), 0);
  EXPECT_EQ(nz, 0);
}

TEST_F(Terms, RowListReplacesWholeRows)
{
  const double one = 1.0;
  ASSERT_EQ(ZLM_putbaraij(task, 0, 1, 1, &c3, &one), 0);
  ASSERT_EQ(ZLM_putbaraij(task, 1, 1, 1, &c3, &one), 0);
  const int32_t rows[] = {0};
  const int64_t ptrb[] = {0}, ptre[] = {1}, nummat[] = {1};
  const int32_t subj[] = {0};
  const double w[] = {4.0};
  // Row 0's list runs from ptrb 0 to ptre 1 and holds one term, 4 a2 on variable 0. Row 1 is not
  // listed and keeps its term.
  ASSERT_EQ(ZLM_putbararowlist(task, 1, rows, ptrb, ptre, subj, nummat, &a2, w), 0);
  int64_t nz = 0;
  ASSERT_EQ(ZLM_getnumbaranz(task, &nz), 0);
  EXPECT_EQ(nz, 2);  // (0, 0) and (1, 1); (0, 1) is gone
  std::vector<int64_t> idx(2);
  ASSERT_EQ(ZLM_getbarasparsity(task, 2, &nz, idx.data()), 0);
  int32_t i = -1, j = -1;
  ASSERT_EQ(ZLM_getbaraidxij(task, idx[0], &i, &j), 0);
  EXPECT_EQ(std::make_pair(i, j), std::make_pair(0, 0));
  const int32_t bad[] = {5};
  EXPECT_EQ(ZLM_putbararowlist(task, 1, bad, ptrb, ptre, subj, nummat, &a2, w),
            ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
}

TEST_F(Terms, RemovalsRenumberTheTerms)
{
  const double one = 1.0;
  ASSERT_EQ(ZLM_putbaraij(task, 0, 0, 1, &a2, &one), 0);
  ASSERT_EQ(ZLM_putbaraij(task, 1, 1, 1, &c3, &one), 0);
  ASSERT_EQ(ZLM_putbarcj(task, 1, 1, &c3, &one), 0);
  const int32_t con0[] = {0};
  // The term of constraint 0 goes with it, and the term at (1,1) becomes (0,1).
  ASSERT_EQ(ZLM_removecons(task, 1, con0), 0);
  using row = std::tuple<int32_t, int32_t, int32_t, int32_t, double>;
  EXPECT_EQ(atriplets(), (std::vector<row>{{0, 1, 2, 2, 1.0}}));
  const int32_t bar0[] = {0};
  // Variable 1 becomes variable 0, in the constraint term and in the objective term alike.
  ASSERT_EQ(ZLM_removebarvars(task, 1, bar0), 0);
  EXPECT_EQ(atriplets(), (std::vector<row>{{0, 0, 2, 2, 1.0}}));
  int32_t j = -1;
  ASSERT_EQ(ZLM_getbarcidxj(task, 0, &j), 0);
  EXPECT_EQ(j, 0);
  // The dimensions moved with the variables, so a matrix of dimension 3
  // fits the variable now at 0.
  EXPECT_EQ(ZLM_putbarcj(task, 0, 1, &c3, &one), 0);
  // Appending after the removal gives an empty column.
  const int32_t dim = 2;
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  // The new variable is at index 1 with dimension 2, so a2 fits where c3 used to.
  EXPECT_EQ(ZLM_putbaraij(task, 0, 1, 1, &a2, &one), 0);
}

// Uses no fixture, so it creates its task, with a null environment, and deletes it itself. Counts
// on a task without matrix variables succeed with 0, while asking for entry 0 is an error.
TEST(SemidefiniteTerms, NoMatrixVariablesNoEntries)
{
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_maketask(nullptr, 0, 0, &task), 0);
  int64_t num = -1;
  EXPECT_EQ(ZLM_getbarcidxinfo(task, 0, &num), ZLM_RES_ERR_INVALID_IDX);
  EXPECT_EQ(ZLM_getnumbarcnz(task, &num), 0);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(ZLM_getnumbarablocktriplets(task, &num), 0);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(ZLM_getbarasparsity(task, 0, nullptr, nullptr), ZLM_RES_ERR_NULL_POINTER);
  EXPECT_EQ(ZLM_deletetask(&task), 0);
}

}  // namespace
