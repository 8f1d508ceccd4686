// The count of a symmetric matrix is checked before any of its entries is
// read: a count above the dim(dim+1)/2 positions of the lower triangle, a
// negative count, and a list whose counts overflow when summed are refused
// through every entry (the single and list appends and their snake-case
// forms). The entry arrays of these cases end at an unmapped page, so a
// call that reads one entry past them faults instead of passing unnoticed.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

constexpr int32_t kMaxDim = std::numeric_limits<int32_t>::max();
constexpr int64_t kTwoPow61 = int64_t{1} << 61;  // about the positions of order kMaxDim

// n elements of T that end where an inaccessible page begins.
template <class T>
class GuardedArray {
public:
  GuardedArray(size_t n, T fill)
  {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = (n * sizeof(T) + page - 1) / page * page + page;
    void *block = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    base_ = static_cast<char *>(block);
    mprotect(base_ + size_ - page, page, PROT_NONE);
    data_ = reinterpret_cast<T *>(base_ + size_ - page) - n;
    for (size_t k = 0; k < n; ++k) data_[k] = fill;
  }
  ~GuardedArray()
  {
    if (base_) munmap(base_, size_);
  }
  GuardedArray(const GuardedArray &) = delete;
  GuardedArray &operator=(const GuardedArray &) = delete;
  T *data() const { return data_; }

private:
  char *base_ = nullptr;
  size_t size_ = 0;
  T *data_ = nullptr;
};

// Entry arrays of n entries, each entry (0, 0, 1.0).
struct Entries {
  explicit Entries(size_t n) : subi(n, 0), subj(n, 0), valij(n, 1.0) {}
  GuardedArray<int32_t> subi, subj;
  GuardedArray<double> valij;
};

class SymMatCount : public DataTest {
protected:
  int64_t nummatrices()
  {
    int64_t num = -1;
    EXPECT_EQ(ZLM_getnumsymmat(task, &num), 0);
    return num;
  }
};

struct SingleCase {
  const char *what;
  int32_t dim;
  int64_t nz;
  size_t given;  // entries behind the arrays
  ZLMrescodee expected;
  const char *text;  // of the report, for a refusal
};

TEST_F(SymMatCount, SingleMatrixCountIsCheckedFirst)
{
  const SingleCase cases[] = {
      {"count far above the triangle", 1, 100000, 0, ZLM_RES_ERR_ARG_IS_TOO_LARGE,
       "The value 100000 of argument nz is too large.\n"},
      {"one above the triangle", 2, 4, 3, ZLM_RES_ERR_ARG_IS_TOO_LARGE,
       "The value 4 of argument nz is too large.\n"},
      {"entries of an order-0 matrix", 0, 1, 0, ZLM_RES_ERR_ARG_IS_TOO_LARGE,
       "The value 1 of argument nz is too large.\n"},
      {"entries of a negative order", -3, 2, 0, ZLM_RES_ERR_ARG_IS_TOO_LARGE,
       "The value 2 of argument nz is too large.\n"},
      {"largest count", kMaxDim, std::numeric_limits<int64_t>::max(), 0,
       ZLM_RES_ERR_ARG_IS_TOO_LARGE,
       "The value 9223372036854775807 of argument nz is too large.\n"},
      {"negative count", 2, -1, 0, ZLM_RES_ERR_ARG_IS_TOO_SMALL,
       "The value -1 of argument nz is too small.\n"},
      {"smallest count", 2, std::numeric_limits<int64_t>::min(), 0, ZLM_RES_ERR_ARG_IS_TOO_SMALL,
       "The value -9223372036854775808 of argument nz is too small.\n"},
  };
  for (const SingleCase &c : cases) {
    SCOPED_TRACE(c.what);
    const Entries e(c.given);
    int64_t idx = -7;
    EXPECT_EQ(ZLM_appendsparsesymmat(task, c.dim, c.nz, e.subi.data(), e.subj.data(),
                                     e.valij.data(), &idx),
              c.expected);
    EXPECT_EQ(message(), c.text);
    EXPECT_EQ(idx, -7);
  }
  EXPECT_EQ(nummatrices(), 0);

  // The full lower triangle is the largest count that can hold; its
  // entries then go through the usual checks, each bad one reported.
  const int32_t rows[] = {0, 1, 1}, cols[] = {0, 0, 1};
  const double vals[] = {1.0, 2.0, 3.0};
  EXPECT_EQ(ZLM_appendsparsesymmat(task, 2, 3, rows, cols, vals, nullptr), 0);
  const int32_t badrows[] = {2, 1, -1};
  EXPECT_EQ(ZLM_appendsparsesymmat(task, 2, 3, badrows, cols, vals, nullptr),
            ZLM_RES_ERR_SYM_MAT_INVALID_ROW_INDEX);
  EXPECT_EQ(message(),
            "The row index -1 specified for sparse symmetric is invalid. The valid "
            "range is [0,2[.\n");
  EXPECT_EQ(nummatrices(), 1);
}

struct ListCase {
  const char *what;
  std::vector<int32_t> dims;
  std::vector<int64_t> nz;
  ZLMrescodee expected;
};

// A bad count anywhere in the list refuses the whole list before any matrix
// is read or appended.
TEST_F(SymMatCount, ListCountsAreCheckedBeforeAnyMatrix)
{
  const ListCase cases[] = {
      {"second count above its triangle", {1, 2}, {1, 4}, ZLM_RES_ERR_ARG_IS_TOO_LARGE},
      {"negative count after a good one", {2, 2}, {1, -5}, ZLM_RES_ERR_ARG_IS_TOO_SMALL},
      {"negative count before a good one", {2, 2}, {-1, 2}, ZLM_RES_ERR_ARG_IS_TOO_SMALL},
      {"counts whose sum overflows",
       {kMaxDim, kMaxDim, kMaxDim, kMaxDim},
       {kTwoPow61, kTwoPow61, kTwoPow61, kTwoPow61},
       ZLM_RES_ERR_ARG_IS_TOO_LARGE},
  };
  const Entries e(1);
  for (const ListCase &c : cases) {
    SCOPED_TRACE(c.what);
    const auto num = static_cast<int32_t>(c.dims.size());
    std::vector<int64_t> idx(c.dims.size(), -7);
    EXPECT_EQ(ZLM_appendsparsesymmatlist(task, num, c.dims.data(), c.nz.data(), e.subi.data(),
                                         e.subj.data(), e.valij.data(), idx.data()),
              c.expected);
    EXPECT_EQ(idx, std::vector<int64_t>(c.dims.size(), -7));
    EXPECT_EQ(nummatrices(), 0);
  }

  // Valid counts: the matrices before a refused entry stay, and no index
  // list is needed.
  const int32_t dims[] = {1, 2};
  const int64_t nz[] = {1, 1};
  const int32_t rows[] = {0, 0}, cols[] = {0, 1};
  const double vals[] = {1.0, 2.0};
  EXPECT_EQ(ZLM_appendsparsesymmatlist(task, 2, dims, nz, rows, cols, vals, nullptr),
            ZLM_RES_ERR_SYM_MAT_NOT_LOWER_TRINGULAR);
  EXPECT_EQ(nummatrices(), 1);
}

// The snake-case appends pass the same codes on, and read no entry either.
TEST(SymMatCountSnake, SnakeCaseAppendsRefuseTheSameCounts)
{
  zlm12_task *h = ZLM12_new_task();
  ASSERT_NE(h, nullptr);
  const Entries e(2);
  EXPECT_EQ(ZLM12_append_symmat(h, 1, 100000, e.subi.data(), e.subj.data(), e.valij.data()),
            ZLM_RES_ERR_ARG_IS_TOO_LARGE);
  EXPECT_EQ(ZLM12_get_last_resp(h), ZLM_RES_ERR_ARG_IS_TOO_LARGE);
  EXPECT_EQ(ZLM12_append_symmat(h, 2, -2, e.subi.data(), e.subj.data(), e.valij.data()),
            ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  const int32_t dims[] = {1, 1};
  const int64_t nz[] = {1, 3};
  EXPECT_EQ(ZLM12_append_symmats(h, 2, dims, nz, e.subi.data(), e.subj.data(), e.valij.data()),
            ZLM_RES_ERR_ARG_IS_TOO_LARGE);
  EXPECT_EQ(ZLM12_get_num_symmat(h), 0);
  const int64_t fits[] = {1, 1};
  EXPECT_EQ(ZLM12_append_symmats(h, 2, dims, fits, e.subi.data(), e.subj.data(), e.valij.data()),
            0);
  EXPECT_EQ(ZLM12_get_num_symmat(h), 2);
  ZLM12_delete_task(h);
}

}  // namespace
