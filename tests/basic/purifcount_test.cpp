// The purification's counting helpers over rows and basis columns, on a
// small matrix held both by columns and by rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/fatal_to_stderr.h"
#include "basic/purif.h"
#include "basic/purifext.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"

namespace {

// Four rows, four columns:
//   column 0: rows 0, 1    column 1: rows 1, 2, 3
//   column 2: row 3        column 3: rows 0, 3
struct Matrix {
  Matrix()
  {
    sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    sysenv_putfatalfunc(sys, nullptr, fataltostderr);
    const std::vector<std::vector<int32_t>> cols = {{0, 1}, {1, 2, 3}, {3}, {0, 3}};
    std::vector<std::vector<int32_t>> rows(4);
    for (int32_t j = 0; j < 4; ++j)
      for (int32_t i : cols[j]) rows[i].push_back(j);
    acols = build(cols, cbeg, cend, cidx, cval);
    arows = build(rows, rbeg, rend, ridx, rval);
  }
  ~Matrix()
  {
    spmat_destroy(&acols);
    spmat_destroy(&arows);
    sysenv_destroy(&sys);
  }
  Matrix(const Matrix &) = delete;
  Matrix &operator=(const Matrix &) = delete;
  spmatt *build(const std::vector<std::vector<int32_t>> &vecs, std::vector<int64_t> &beg,
                std::vector<int64_t> &end, std::vector<int32_t> &idx, std::vector<double> &val)
  {
    for (const auto &v : vecs) {
      beg.push_back(static_cast<int64_t>(idx.size()));
      for (int32_t k : v) {
        idx.push_back(k);
        val.push_back(1.0);
      }
      end.push_back(static_cast<int64_t>(idx.size()));
    }
    return spmat_createover(sys, nullptr, 4, 4, 4, 4, 0, static_cast<int64_t>(idx.size()),
                            beg.data(), end.data(), idx.data(), val.data());
  }
  sysenvt *sys = nullptr;
  spmatt *acols = nullptr, *arows = nullptr;
  std::vector<int64_t> cbeg, cend, rbeg, rend;
  std::vector<int32_t> cidx, ridx;
  std::vector<double> cval, rval;
};

}  // namespace

TEST(PurificationCounts, ActiveRowsAndRowNonzeros)
{
  Matrix a;
  const int32_t map[] = {0, 3, 1, 2};  // rows 0, 2 and 3 below 3
  EXPECT_EQ(purif_countactiverows(a.acols, 1, 3, map), 2);
  EXPECT_EQ(purif_countactiverows(a.acols, 0, 3, map), 1);
  EXPECT_EQ(purif_countactiverows(a.acols, 2, 0, map), 0);

  // Fixed columns do not count; a partial list leaves the other rows alone.
  const int32_t skx[] = {PURIF_SK_BS, PURIF_SK_FX, PURIF_SK_LO, PURIF_SK_SB};
  std::vector<int32_t> counts(4, -1);
  const int32_t rows[] = {3, 1};
  purif_countrownnz(4, a.arows, skx, 2, rows, counts.data());
  EXPECT_EQ(counts, (std::vector<int32_t>{-1, 1, -1, 2}));
  purif_countrownnz(4, a.arows, skx, 4, nullptr, counts.data());
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 1, 0, 2}));
}

TEST(PurificationCounts, BasisRows)
{
  Matrix a;
  // Positions are rows: a slack at 0, column 1 at 1, an artificial at 2,
  // column 3 at 3.
  const purif_basisentry basis[] = {
      {PURIF_VT_SLACK, 0}, {PURIF_VT_STRUCT, 1}, {PURIF_VT_ART, 2}, {PURIF_VT_STRUCT, 3}};
  std::vector<int32_t> counts(4, 7);
  purif_countbasisrows(4, a.acols, basis, 4, nullptr, nullptr, counts.data());
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 1, 2, 2}));

  // Only positions 1 and 3 (rows 1 and 3) are active: row 0 of column 3
  // and rows 2 of column 1 are outside, and the inactive counters keep
  // their values.
  const int32_t positions[] = {1, 3};
  const int32_t iinv[] = {4, 0, 4, 1};
  counts.assign(4, 7);
  purif_countbasisrows(4, a.acols, basis, 2, positions, iinv, counts.data());
  EXPECT_EQ(counts, (std::vector<int32_t>{7, 1, 7, 2}));

  // No active position: nothing is cleared or counted.
  counts.assign(4, 7);
  purif_countbasisrows(4, a.acols, basis, 0, positions, iinv, counts.data());
  EXPECT_EQ(counts, (std::vector<int32_t>(4, 7)));
}

TEST(PurificationCountsDeathTest, BadBasisOrCount)
{
  Matrix a;
  const purif_basisentry bad[] = {
      {PURIF_VT_SLACK, 0}, {5, 1}, {PURIF_VT_ART, 2}, {PURIF_VT_STRUCT, 3}};
  std::vector<int32_t> counts(4, 0);
  const int32_t positions[] = {1, 3};
  const int32_t iinv[] = {4, 0, 4, 1};
  EXPECT_DEATH(purif_countbasisrows(4, a.acols, bad, 5, nullptr, nullptr, counts.data()),
               "nrowc>nrow");
  EXPECT_DEATH(purif_countbasisrows(4, a.acols, bad, 4, nullptr, nullptr, counts.data()),
               "2. Unknown vt");
  EXPECT_DEATH(purif_countbasisrows(4, a.acols, bad, 2, positions, iinv, counts.data()),
               "1. Unknown vt");
}

TEST(PurificationCounts, FactorLinesNeedAFactor)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::string printed;
  sysenv_setprintfunc(sys, 0, &printed,
                      [](void *h, const char *text) { *static_cast<std::string *>(h) += text; });
  purif_settings param{};
  param.prlev = 5;
  purif_printlufactorstats(sys, &param, 0, nullptr);
  purif_factor factor{nullptr};
  purif_printlufactorstats(sys, &param, 1, factor.lu);
  EXPECT_TRUE(printed.empty());
  sysenv_destroy(&sys);
}
