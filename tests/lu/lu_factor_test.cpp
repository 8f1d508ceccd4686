// The lu object's settings, loading and factorization: tolerance and
// threshold rules, capacity advice, triangular bases, rank deficiency and its
// completion, the storage protocol, callbacks, the progress hook, exact work
// counts of a triangular factorization, and the fatal misuse checks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "cpub/fatal_expect.h"
#include "lu/lu_fixture.h"

namespace {

// The counter passes through a double on its way to an integer, so the result is exact up to 2^53;
// the counts compared in these tests are far smaller.
uint64_t currentwork(const lut *o, int32_t k)
{
  bigint w;
  lu_getworkstat(o, k, 0, &w);
  return static_cast<uint64_t>(bigint_todouble(&w));
}

TEST(LuObject, TolerancesThresholdsAndCapacityAdvice)
{
  TestEnv env = make_test_env();
  LuPtr o = make_lu(env.get(), 4, 6);
  // Each value is read back right after it is put, because three cases write the same pivot
  // tolerance. That tolerance is clamped at both ends (5.0 becomes 0.9999, 0.0 becomes 1e-4) and
  // the update tolerance at zero, while the third tolerance keeps even a negative value.
  struct {
    int32_t index;
    double in, stored;
  } cases[] = {{LU_TOL_RELPIV, 5.0, 0.9999}, {LU_TOL_RELPIV, 0.0, 1e-4}, {LU_TOL_RELPIV, 0.3, 0.3},
               {LU_TOL_UPD, -1.0, 0.0},      {LU_TOL_DROP, 1e-9, 1e-9},  {LU_TOL_SOLVEREL, 2e-3, 2e-3},
               {LU_TOL_SOLVEDROP, 7e-5, 7e-5}, {LU_TOL_TOL3, -4.0, -4.0}, {LU_TOL_ABSPIV, 3e-7, 3e-7}};
  for (const auto &c : cases) {
    EXPECT_EQ(ludat_puttol(o.get(), c.index, c.in), LU_RES_OK);
    EXPECT_EQ(ludat_gettol(o.get(), c.index), c.stored) << "index " << c.index;
  }
  // The reset replaces values the loop has just left behind (0.3 for the relative pivot tolerance,
  // 1e-9 for the drop tolerance), so the two defaults below cannot be leftovers.
  ludat_resettols(o.get());
  EXPECT_EQ(ludat_gettol(o.get(), LU_TOL_RELPIV), 0.01);
  EXPECT_EQ(ludat_gettol(o.get(), LU_TOL_DROP), 1e-13);
  EXPECT_EQ(ludat_gettol(o.get(), LU_TOL_SOLVEDROP), 7e-5);  // kept by the reset
  ludat_putthreshold(o.get(), 0, -3);
  // Index 0 can be set but not read back, since ludat_getthreshold ends fatally on it (see
  // MisuseIsFatal); the field is therefore inspected directly. A negative limit is stored as 0.
  EXPECT_EQ(o->searchlimit, 0);
  int32_t freq = -1;
  ludat_putthreshold(o.get(), 1, 4);
  ludat_getthreshold(o.get(), 1, &freq);
  EXPECT_EQ(freq, 4);

  int32_t cap = 0;
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), 10), LU_RES_OK);
  ludat_getneededcapacity(o.get(), &cap);
  // 21 is twice the capacity of 10 plus one. The advice thus exceeds the present capacity even
  // before a matrix has been loaded.
  EXPECT_EQ(cap, 21);
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), 0), LU_RES_OK);
  ludat_putnumrow(o.get(), 3);
  ludat_getneededcapacity(o.get(), &cap);
  EXPECT_EQ(cap, 16);
  // The object was created for 4 rows and 6 columns. Fewer rows can be set afterwards, as the 3
  // above, but 5 rows or 7 columns are refused with a result code rather than a fatal error.
  EXPECT_EQ(ludat_putnumrow(o.get(), 5), LU_RES_MAXDIM);
  EXPECT_EQ(ludat_putnumcol(o.get(), 7), LU_RES_MAXDIM);

  char name[32];
  lu_workname(o.get(), 40, name);
  EXPECT_STREQ(name, "");
  lu_workname(o.get(), 52, name);
  EXPECT_STREQ(name, "Sparse clean uperm");
  EXPECT_EQ(ludat_getfactorsettings(o.get(), nullptr, nullptr, nullptr), LU_RES_NOTFACTORED);

  // Zero rows and columns are legal dimensions: creation has to give an object, not a null
  // pointer.
  LuPtr empty = make_lu(env.get(), 0, 0);
  EXPECT_NE(empty, nullptr);
}

TEST(LuObject, MisuseIsFatal)
{
  TestEnv env = make_test_env();
  LuPtr o = make_lu(env.get(), 2, 2);
  EXPECT_FATAL(ludat_puttol(o.get(), 7, 1.0), "ltol: 7");
  // Where the pattern is a source path, the test pins down which file raised the fatal error and
  // leaves its wording open.
  EXPECT_FATAL(ludat_gettol(o.get(), 7), "src/lu/ludat");
  EXPECT_FATAL(ludat_putthreshold(o.get(), 2, 1), "Unknown treshold");
  int32_t v;
  EXPECT_FATAL(ludat_getthreshold(o.get(), 0, &v), "Unknown treshold");
  lut *bad = nullptr;
  // Three rows against two columns: an object may have more columns than rows (4 by 7 is used
  // further down), but not the reverse.
  EXPECT_FATAL(ludat_create(env.get(), 3, 2, &bad), "src/lu/ludat");
  // Factoring twice without a new load.
  SparseMatrix id(2, 2);
  id.add(0, 0, 1.0);
  id.add(1, 1, 1.0);
  ASSERT_EQ(factor(o.get(), id), LU_RES_OK);
  LuWork w(2, 2);
  // The factor helper loads the matrix itself, so a second run without a load is reached by
  // calling lufac_factor directly on the object that is already factored.
  EXPECT_FATAL(lufac_factor(o.get(), nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                            static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
               "src/lu/lufac");
}

TEST(LuFactor, PermutedIdentityNeedsNoNucleusAndCountsItsWork)
{
  TestEnv env = make_test_env();
  // Each row and each column holds one entry, (2,0), (0,1) and (1,2), so singletons alone give all
  // three pivots. That is why the triangular rank is 3 and no pivot search is counted below.
  SparseMatrix a(3, 3);
  a.add(2, 0, 1.0);
  a.add(0, 1, -2.0);
  a.add(1, 2, 4.0);
  LuPtr o = make_lu(env.get(), 3, 3);
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), 20), LU_RES_OK);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  const lustatt *st = ludat_getworkcounters(o.get());
  EXPECT_EQ(st->numtrifactors, 1);
  EXPECT_EQ(st->trirank, 3);
  EXPECT_EQ(st->numfactor, 1);
  EXPECT_EQ(st->nzbas, 3);
  EXPECT_TRUE(ludat_isfactored(o.get()));
  EXPECT_EQ(currentwork(o.get(), LUW_SETUPINPUT), 3u + 3 * 6);
  EXPECT_EQ(currentwork(o.get(), LUW_SETUPARR), 0u);
  // The transpose costs one unit per row and one per loaded entry: 3 + 3 = 6.
  // WorkStatisticsTableAndConsistencyCheck relies on the same formula.
  EXPECT_EQ(currentwork(o.get(), LUW_SETUPTRANSPOSE), 6u);
  EXPECT_EQ(currentwork(o.get(), LUW_SETUPFIRCOLTRI), 12u);
  EXPECT_EQ(currentwork(o.get(), LUW_SETUPCOLTRI), 12u);
  EXPECT_EQ(currentwork(o.get(), LUW_SETUPU), 1u);
  EXPECT_EQ(lu_getworkcount(o.get(), LUW_FACTORPIVOT, 0), 0);
  int32_t lc = 0, uc = 0;
  // The U count reported here includes the diagonal: the three pivots make up all of it, and L is
  // empty. The field nzu leaves the diagonal out, which is why other tests add the dimension to
  // it.
  ludat_getnnz(o.get(), &lc, &uc);
  EXPECT_EQ(lc, 0);
  EXPECT_EQ(uc, 3);
  int32_t col = -1;
  double piv = 0;
  // The index names a row, not a place in the pivot order: row 0 has its one entry, -2, in column
  // 1. RuleTwoTakesASingletonOnlyAgainstItsRow shows the difference, as row 0 is pivoted second
  // there under rule 2.
  lufac_getpivot(o.get(), 0, &col, &piv);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(piv, -2.0);
}

TEST(LuFactor, EmptyColumnLeavesRankDeficiencyThatFillsingularCompletes)
{
  TestEnv env = make_test_env();
  SparseMatrix a = make_matrix(Shape::RandomSparse, 12, 4, 0.3);
  a.cols[5].clear();
  LuPtr o = make_lu(env.get(), 12, 12);
  // A rank deficiency is not an error of the factorization: it returns LU_RES_OK, and a caller has
  // to ask for the rank or for ludat_isfactored. The object then stays in mode 2 until it is
  // completed.
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  int32_t rank = -1;
  ludat_getrank(o.get(), &rank);
  EXPECT_EQ(rank, 11);
  EXPECT_EQ(o->factormode, 2);
  EXPECT_FALSE(ludat_isfactored(o.get()));
  double mn, mx;
  // Statistics of the full diagonal need a pivot in every row, so they are refused here and work
  // once lufac_fillsingular has supplied the twelfth.
  EXPECT_EQ(lufac_diagstatsfull(o.get(), &mn, &mx, nullptr, nullptr), LU_RES_RANKDEFICIENT);
  std::vector<int32_t> colmap(12, -1);
  // For each column the map receives either 12, the dimension, when the column stays in the basis,
  // or the row whose unit column takes its place. Here column 5 alone may be replaced.
  ASSERT_EQ(lufac_fillsingular(o.get(), 1.0, colmap.data()), LU_RES_OK);
  EXPECT_TRUE(ludat_isfactored(o.get()));
  int32_t paired = -1;
  for (int32_t j = 0; j < 12; ++j) {
    if (j == 5) {
      ASSERT_LT(colmap[j], 12);
      paired = colmap[j];
    } else {
      EXPECT_EQ(colmap[j], 12);
    }
  }
  // The factor is that of A with column 5 replaced by e_paired.
  a.cols[5] = {{paired, 1.0}};
  std::vector<double> xtrue(12);
  for (int32_t j = 0; j < 12; ++j) xtrue[j] = 0.5 * j - 2;
  std::vector<double> b = a.mul(xtrue), x(12);
  lufslv_solvedense(o.get(), b.data(), x.data());
  EXPECT_LT(maxabsdiff(x, xtrue), 1e-9);
  lubas_check(o.get(), "test", __LINE__);
  EXPECT_EQ(lufac_diagstatsfull(o.get(), &mn, &mx, nullptr, nullptr), LU_RES_OK);
  EXPECT_GT(mn, 0.0);
}

TEST(LuFactor, StorageTooShortAsksForMoreAndTheRetrySucceeds)
{
  TestEnv env = make_test_env();
  SparseMatrix a = make_matrix(Shape::DenseBlock, 30, 8);
  LuPtr o = make_lu(env.get(), 30, 30);
  // The capacity equals the number of entries. The load therefore just fits, and it is the
  // factorization that finds no room to work in.
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), static_cast<int32_t>(a.nnz())), LU_RES_OK);
  LuWork w(30, 30);
  ASSERT_EQ(load(o.get(), a), LU_RES_OK);
  EXPECT_EQ(lufac_factor(o.get(), nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                         static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
            LU_RES_STORAGE);
  EXPECT_FALSE(ludat_isfactored(o.get()));
  int32_t cap = 0;
  ludat_getneededcapacity(o.get(), &cap);
  EXPECT_GT(cap, ludat_getcapacity(o.get()));
  int32_t attempts = 0;
  // The helper loads the matrix again and retries with more storage, so the object recovers from
  // the failed run without being recreated.
  ASSERT_EQ(factor(o.get(), a, &attempts), LU_RES_OK);
  std::vector<double> xtrue(30, 1.0), x(30);
  std::vector<double> b = a.mul(xtrue);
  lufslv_solvedense(o.get(), b.data(), x.data());
  EXPECT_LT(maxabsdiff(x, xtrue), 1e-9);

  // Loading into too little storage is refused entry by entry.
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), 3), LU_RES_OK);
  ludat_startinput(o.get());
  EXPECT_EQ(ludat_putelement(o.get(), 1.0, 0, 0), LU_RES_OK);
  EXPECT_EQ(ludat_putelement(o.get(), 1e-13, 1, 1), LU_RES_OK);  // at droptol: not stored
  EXPECT_EQ(o->uendc, 1);
  EXPECT_EQ(ludat_putelement(o.get(), 2e-13, 1, 1), LU_RES_OK);
  EXPECT_EQ(ludat_putelement(o.get(), 1.0, 2, 2), LU_RES_OK);
  // The storage holds three entries by now: 1.0, 2e-13 and 1.0. The value 1e-13 took no place, so
  // this fourth stored entry is the first to exceed the capacity of 3.
  EXPECT_EQ(ludat_putelement(o.get(), 1.0, 3, 3), LU_RES_STORAGE);
  // Indices outside the matrix are refused instead of written.
  EXPECT_EQ(ludat_putelement(o.get(), 1.0, 30, 0), LU_RES_INDEX);
  EXPECT_EQ(ludat_putelement(o.get(), 1.0, 0, -1), LU_RES_INDEX);
  // Row index 1 is mapped to 99. With the limit 200 the mapped row counts as part of the matrix
  // and fails against its 30 rows; with the limit 50 it lies beyond the limit and the entry is
  // passed over. As nothing is stored then, the full storage does not matter.
  const int32_t rowmap[] = {0, 99};
  const int32_t idx[] = {1};
  const double val[] = {1.0};
  EXPECT_EQ(ludat_putcolumn(o.get(), 4, 1, val, idx, 200, rowmap), LU_RES_INDEX);
  EXPECT_EQ(ludat_putcolumn(o.get(), 4, 1, val, idx, 50, rowmap), LU_RES_OK);  // skipped
}

// The handle given to both callbacks. It borrows the matrix, which must stay alive and unchanged
// until the factorization has called them, because the counts and the data are fetched separately.
struct Callbacks {
  const SparseMatrix *a;
};

void countcb(void *h, int32_t *counts)
{
  const SparseMatrix *a = static_cast<Callbacks *>(h)->a;
  for (int32_t j = 0; j < a->n; ++j) counts[j] = static_cast<int32_t>(a->cols[j].size());
}

// Column j is written from starts[j] on, in the order of its entries and without any filtering.
// The number written must agree with what countcb reported for the column, or it would run into
// the next one.
void datacb(void *h, const int32_t *starts, int32_t *rows, double *values)
{
  const SparseMatrix *a = static_cast<Callbacks *>(h)->a;
  for (int32_t j = 0; j < a->n; ++j)
    for (size_t k = 0; k < a->cols[j].size(); ++k) {
      rows[starts[j] + k] = a->cols[j][k].row;
      values[starts[j] + k] = a->cols[j][k].value;
    }
}

TEST(LuFactor, CallbackInputFitsOnlyBelowTheCapacity)
{
  TestEnv env = make_test_env();
  SparseMatrix a = make_matrix(Shape::RandomSparse, 10, 2, 0.2);
  a.add(3, 4, 1e-15);  // dropped after the callback
  Callbacks cb{&a};
  LuPtr o = make_lu(env.get(), 10, 10);
  LuWork w(10, 10);
  const int32_t nnz = static_cast<int32_t>(a.nnz());
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), nnz), LU_RES_OK);
  ludat_startinput(o.get());
  ludat_putcallbacks(o.get(), &cb, countcb, datacb);
  // A capacity equal to the reported number of entries is already too small: callback input needs
  // some room beyond the entries themselves, unlike ludat_putelement, which fills the storage to
  // its last place.
  EXPECT_EQ(lufac_factor(o.get(), nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                         static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
            LU_RES_CALLBACKCOUNTS);
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), 6 * nnz), LU_RES_OK);
  // The callbacks stay registered across a new start of the input, so they are not set again. The
  // test of repeated rows has to clear them for the same reason.
  ludat_startinput(o.get());
  ASSERT_EQ(lufac_factor(o.get(), nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                         static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
            LU_RES_OK);
  // The basis count is the one the callback reported, including the entry 1e-15 that is dropped
  // later. Entries loaded through ludat_putelement are counted after dropping instead, as the end
  // of the next test shows.
  EXPECT_EQ(o->nzbas, nnz);
  std::vector<double> xtrue(10, 2.0), x(10);
  std::vector<double> b = a.mul(xtrue);
  lufslv_solvedense(o.get(), b.data(), x.data());
  EXPECT_LT(maxabsdiff(x, xtrue), 1e-9);
}

// A column that lists a row twice once left the row and column counts of the
// setup at odds with the files: the finishing step read uninitialised L
// entries (and once crashed). The factorization refuses such a matrix with 24
// before it pivots, whichever way it was loaded and with or without growth,
// and the object factors the matrix without the repeat afterwards.
TEST(LuFactor, ARowRepeatedInAColumnIsRefusedBeforeFactoring)
{
  TestEnv env = make_test_env();
  enum class Form { Entries, Column, Callbacks };
  const SparseMatrix nucleus = make_matrix(Shape::RandomSparse, 12, 9, 0.3);
  const SparseMatrix triangular = make_matrix(Shape::LowerTriangular, 12, 5, 0.3);
  // The repeats cover an entry of the nucleus, an entry of a triangular matrix that singletons can
  // eliminate, and a row new to its column; a row of -1 asks the loop below to pick the last kind.
  struct {
    const char *what;
    const SparseMatrix *a;
    int32_t col, row;  // the repeat
    double value;
  } repeats[] = {
      {"in the nucleus", &nucleus, 4, nucleus.cols[4][0].row, 0.5},
      {"a column singleton's entry", &triangular, 11, triangular.cols[11][0].row, -1.0},
      {"a new row given twice", &nucleus, 7, -1, 2.0},
  };
  // Three repeats, three ways of loading and growth off or on make 18 runs, each with its own
  // object and its own copy of the matrix, so that no repeat carries over.
  for (const auto &rp : repeats)
    for (Form form : {Form::Entries, Form::Column, Form::Callbacks})
      for (int32_t grow : {0, 1}) {
        SCOPED_TRACE(testing::Message()
                     << rp.what << " form " << static_cast<int>(form) << " grow " << grow);
        SparseMatrix a = *rp.a;
        int32_t row = rp.row;
        if (row < 0) {  // a row the column does not hold yet, twice
          row = 0;
          // The lambda copies the row, but the condition builds it anew on each pass and so sees
          // the increment. The loop ends because the column has a free row; a full column would
          // run past the matrix.
          while (std::any_of(a.cols[rp.col].begin(), a.cols[rp.col].end(),
                             [row](const Entry &e) { return e.row == row; }))
            ++row;
          // The first of the two copies. The second is added below by the statement all cases
          // share, so a row already present ends up twice there and a new one here and there
          // together.
          a.add(row, rp.col, rp.value);
        }
        a.add(row, rp.col, rp.value);
        LuPtr o = make_lu(env.get(), 12, 12);
        ludat_putgrowwhilefactor(o.get(), grow);
        LuWork w(12, 12);
        // Eight times the entries is ample for every form of loading, so a refusal below comes
        // from the repeat and not from a lack of storage or from the callback counts.
        ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), static_cast<int32_t>(8 * a.nnz())),
                  LU_RES_OK);
        ludat_startinput(o.get());
        Callbacks cb{&a};
        std::vector<int32_t> identity(12);
        std::iota(identity.begin(), identity.end(), 0);
        // Entries and columns are loaded here; for the callback form the loop does not run at all,
        // and the matrix is fetched inside lufac_factor.
        for (int32_t j = 0; j < a.n && form != Form::Callbacks; ++j) {
          std::vector<int32_t> rows;
          std::vector<double> values;
          for (const Entry &e : a.cols[j]) {
            rows.push_back(e.row);
            values.push_back(e.value);
            // Loading accepts the second copy without complaint. Whether a row repeats is decided
            // when the factorization starts, which is why the duplicate code is expected there.
            if (form == Form::Entries) ASSERT_EQ(ludat_putelement(o.get(), e.value, e.row, j), 0);
          }
          if (form == Form::Column)
            ASSERT_EQ(ludat_putcolumn(o.get(), j, static_cast<int32_t>(rows.size()), values.data(),
                                      rows.data(), 12, identity.data()),
                      LU_RES_OK);
        }
        if (form == Form::Callbacks) ludat_putcallbacks(o.get(), &cb, countcb, datacb);
        EXPECT_EQ(
            lufac_factor(o.get(), nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                         static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
            LU_RES_DUPLICATE);
        EXPECT_FALSE(ludat_isfactored(o.get()));
        int32_t rank = -1;
        ludat_getrank(o.get(), &rank);
        EXPECT_EQ(rank, 0);
        // Without this the next factorization would still have the callbacks, and with them the
        // matrix that holds the repeat, in place of the one loaded by the helper.
        ludat_putcallbacks(o.get(), nullptr, nullptr, nullptr);

        ASSERT_EQ(factor(o.get(), *rp.a), LU_RES_OK);
        std::vector<double> xtrue(12), x(12);
        for (int32_t j = 0; j < 12; ++j) xtrue[j] = 1.0 + j % 5;
        std::vector<double> b = rp.a->mul(xtrue);
        lufslv_solvedense(o.get(), b.data(), x.data());
        EXPECT_LT(maxabsdiff(x, xtrue), 1e-10);
      }

  // A second copy at or below the drop tolerance is not stored: no repeat.
  SparseMatrix a = nucleus;
  a.add(a.cols[2][0].row, 2, 1e-13);
  LuPtr o = make_lu(env.get(), 12, 12);
  EXPECT_EQ(factor(o.get(), a), LU_RES_OK);
  EXPECT_EQ(o->nzbas, nucleus.nnz());
}

// A nonzero return stops the factorization. The handle points to the code to stop at, so that
// integer has to outlive the run.
int32_t stopat(void *h, int32_t code, int32_t, int32_t) { return code == *static_cast<int32_t *>(h); }

TEST(LuFactor, ProgressCallbackStops)
{
  TestEnv env = make_test_env();
  SparseMatrix a = make_matrix(Shape::RandomSparse, 8, 3, 0.3);
  for (int32_t code : {0, 3}) {
    LuPtr o = make_lu(env.get(), 8, 8);
    ludat_putprogressfunc(o.get(), &code, stopat);
    EXPECT_EQ(factor(o.get(), a), LU_RES_STOPPED);
    // Stopped at the start the load stays in state 1; at the end the factor
    // is complete.
    EXPECT_EQ(o->factormode, code == 0 ? 1 : 3);
  }
}

TEST(LuFactor, WorkArraysTooShort)
{
  TestEnv env = make_test_env();
  SparseMatrix a = make_matrix(Shape::RandomSparse, 6, 3, 0.3);
  LuPtr o = make_lu(env.get(), 6, 6);
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), 200), LU_RES_OK);
  std::vector<int32_t> iw(200);
  std::vector<double> dw(200);
  load(o.get(), a);
  // Too few integers, then too few doubles: both are found before the loaded matrix is touched.
  // The mode stays 1, and the final call succeeds on the same load with arrays of sufficient
  // length.
  EXPECT_EQ(lufac_factor(o.get(), nullptr, 17, iw.data(), 200, dw.data()), LU_RES_ISIZE);
  EXPECT_EQ(o->factormode, 1);
  EXPECT_EQ(lufac_factor(o.get(), nullptr, 200, iw.data(), 5, dw.data()), LU_RES_DSIZE);
  EXPECT_EQ(lufac_factor(o.get(), nullptr, 200, iw.data(), 200, dw.data()), LU_RES_OK);
}

TEST(LuFactor, RuleTwoTakesASingletonOnlyAgainstItsRow)
{
  // Column 0 is a singleton in row 0 whose other entry is 200 times larger.
  TestEnv env = make_test_env();
  // With the default threshold 0.01 the entry 0.005 fails against the 1.0 in its row, since 0.005
  // < 0.01 * 1.0. Rule 1 does not look along the row and accepts it.
  SparseMatrix a(2, 2);
  a.add(0, 0, 0.005);
  a.add(0, 1, 1.0);
  a.add(1, 1, 1.0);
  for (int32_t rule : {1, 2}) {
    LuPtr o = make_lu(env.get(), 2, 2);
    ludat_putpivotrule(o.get(), rule);
    ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
    EXPECT_EQ(o->stats.numtrifactors, 1) << "rule " << rule;
    // Rule 1 takes (0,0) as a column singleton at once; rule 2 refuses it
    // there and finds the row singleton of row 1 instead.
    int32_t col;
    double v;
    lufac_getpivot(o.get(), 0, &col, &v);
    // Row 0 ends with column 0 under either rule. Under rule 2 row 1 is pivoted first on column 1,
    // which leaves 0.005 alone in row 0, so the rules differ in the order and not in the pairing.
    EXPECT_EQ(col, 0);
    EXPECT_EQ(o->rowperm[0], rule == 1 ? 0 : 1);
  }
}

TEST(LuFactor, DroppingForRankOnlyOnWideMatrices)
{
  // More columns than rows with L and U dropped: only the rank is wanted.
  TestEnv env = make_test_env();
  SparseMatrix a(4, 7);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  // One draw decides whether an entry exists (above -0.2, about six in ten), and a second draw
  // gives its value.
  for (int32_t j = 0; j < 7; ++j)
    for (int32_t i = 0; i < 4; ++i)
      if (val(rng) > -0.2) a.add(i, j, val(rng));
  // Row 3 = row 0 + row 1.
  SparseMatrix b(4, 7);
  for (int32_t j = 0; j < 7; ++j) {
    double r0 = 0, r1 = 0;
    for (const Entry &e : a.cols[j]) {
      if (e.row == 0) r0 = e.value;
      if (e.row == 1) r1 = e.value;
      if (e.row < 3) b.add(e.row, j, e.value);
    }
    // Row 3 gets an entry where the sum is nonzero: a column with 0.4 in row 0 and nothing in row
    // 1 gets 0.4, a column with neither gets none. The dependence thus holds in every column, and
    // the rank is at most 3.
    if (r0 + r1 != 0) b.add(3, j, r0 + r1);
  }
  LuPtr o = make_lu(env.get(), 4, 7);
  ludat_putdroplwhilefactor(o.get(), 1);
  ludat_putdropuwhilefactor(o.get(), 1);
  ASSERT_EQ(factor(o.get(), b), LU_RES_OK);
  int32_t rank = 0;
  ludat_getrank(o.get(), &rank);
  EXPECT_EQ(rank, 3);
  EXPECT_FALSE(ludat_isfactored(o.get()));
}

}  // namespace

namespace {

TEST(LuFactor, PreorderEnlargesTheStorageForTheFill)
{
  TestEnv env = make_test_env();
  const int32_t n = 60;
  SparseMatrix a = make_matrix(Shape::RandomSparse, n, 21, 0.08);
  LuPtr o = make_lu(env.get(), n, n);
  const int32_t nnz = static_cast<int32_t>(a.nnz());
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), nnz), LU_RES_OK);
  ASSERT_EQ(load(o.get(), a), LU_RES_OK);
  // The preorder runs between loading and factoring. It enlarges the storage but keeps the load
  // and mode 1, so lufac_factor follows without a new input and does not fail for storage.
  lufac_preorder(o.get());
  // The estimate counts the nucleus rows and their fill: at least 4 per
  // loaded entry of the nucleus.
  EXPECT_GT(ludat_getcapacity(o.get()), nnz);
  EXPECT_EQ(o->factormode, 1);
  LuWork w(n, n);
  ASSERT_EQ(lufac_factor(o.get(), nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                         static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
            LU_RES_OK);
  std::vector<double> xtrue(n, 1.0), x(n);
  std::vector<double> b = a.mul(xtrue);
  lufslv_solvedense(o.get(), b.data(), x.data());
  EXPECT_LT(maxabsdiff(x, xtrue), 1e-8);
  EXPECT_EQ(lu_getworkcount(o.get(), LUW_FACTORRESIZE, 1), 1);
}

}  // namespace

namespace {

// Where statsprint collects its text; while it is null the text is discarded. It points to a local
// string of the test, so it must be cleared before that string goes out of scope.
std::string *statsout = nullptr;
void statsprint(void *, const char *text)
{
  if (statsout) *statsout += text;
}

TEST(LuFactor, WorkStatisticsTableAndConsistencyCheck)
{
  TestEnv env = make_test_env();
  SparseMatrix a = make_matrix(Shape::RandomSparse, 15, 5, 0.2);
  LuPtr o = make_lu(env.get(), 15, 15);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  std::string text;
  statsout = &text;
  // The printer is swapped for this one call and the usual one put back afterwards, so that
  // messages of the later fatal checks do not go to the collecting function.
  sysenv_setprintfunc(env.get(), 0, nullptr, statsprint);
  lu_printworkstats(o.get());
  statsout = nullptr;
  sysenv_setprintfunc(env.get(), 0, nullptr, test_env_print);
  EXPECT_EQ(text.rfind("\nLU work statistics\n\n", 0), 0u);
  EXPECT_NE(text.find("Task                  count     work          time          work(M)/time"),
            std::string::npos);
  // Without timing every counter shows 0.0001 s; "Setup transpose" did
  // nrow + nzbas units of work.
  char line[200];
  // The last column of the table is millions of work units per second: work / 1e6 / 1e-4 = work /
  // 100, so 60 units would print as 0.6.
  const double work = 15.0 + static_cast<double>(a.nnz());
  std::snprintf(line, sizeof line, "%-20s  %-8d  %-12.4e  %-12.4f  %-12.1f\n", "Setup transpose", 1,
                work, 1e-4, work / 100.0);
  EXPECT_NE(text.find(line), std::string::npos) << text;

  lubas_check(o.get(), "test", 1);
  // The consistent factor has just passed the check, so the error below is due to this change
  // alone. It is undone before the next one, as a wrong count left in place could be reported
  // first.
  o->nzu += 1;
  EXPECT_FATAL(lubas_check(o.get(), "caller", 7), "Error in nzu count");
  o->nzu -= 1;
  // Looks for a row that has U entries, since a row without any gives no valid position to disturb
  // below.
  int32_t row = 0;
  while (row < 15 && o->uuser[row] == 0) ++row;
  ASSERT_LT(row, 15);
  // Follows the first U entry of the row to its place in the column file and shifts the link back
  // by one, so the two files no longer point at each other. This damage stays; the object is not
  // used for anything else afterwards.
  o->posr[o->posc[o->ufirr[row]]] += 1;
  // The parentheses are escaped because the pattern is a regular expression. The message carries
  // the caller's name and line as they were passed in.
  EXPECT_FATAL(lubas_check(o.get(), "caller", 8), "caller\\(8\\) Error in posr or posc");
}

}  // namespace

namespace {

TEST(LuFactor, NearlyDependentColumnsAndTheirRank)
{
  // Column 3 = column 1 + delta·e_5 on a random sparse base: exact and
  // tiny deltas fall below the absolute pivot tolerance.
  struct {
    double delta;
    int32_t rank;
  } cases[] = {{0.0, 9}, {1e-10, 9}, {1e-6, 10}, {0.5, 10}};
  TestEnv env = make_test_env();
  for (const auto &c : cases) {
    SparseMatrix a = make_matrix(Shape::RandomSparse, 10, 31, 0.3);
    a.cols[3] = a.cols[1];
    // Column 1 must have no entry in row 5: add appends, and a row listed twice in a column is
    // refused as a duplicate. Check this before changing the seed or the density.
    if (c.delta != 0) a.add(5, 3, c.delta);
    LuPtr o = make_lu(env.get(), 10, 10);
    ludat_puttol(o.get(), LU_TOL_RELPIV, 0.5);
    ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
    int32_t rank = -1;
    ludat_getrank(o.get(), &rank);
    EXPECT_EQ(rank, c.rank) << "delta " << c.delta;
    EXPECT_EQ(ludat_isfactored(o.get()), c.rank == 10);
  }
}

TEST(LuFactor, DenseSolvesChargeTheirCounters)
{
  TestEnv env = make_test_env();
  SparseMatrix a = make_matrix(Shape::RandomSparse, 12, 8, 0.25);
  LuPtr o = make_lu(env.get(), 12, 12);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  std::vector<double> b(12, 1.0), x(12);
  lufslv_solvedense(o.get(), b.data(), x.data());
  lubslv_solvedense(o.get(), b.data(), x.data());
  // The forward solve with U is charged one unit per row and one per off-diagonal U entry, summed
  // here from the row counts; the backward solve is checked against the total nzu plus 12. Both L
  // solves are charged the length of the stored L part.
  int64_t usum = 12;
  for (int32_t i = 0; i < 12; ++i) usum += o->uuser[i];
  EXPECT_EQ(currentwork(o.get(), LUW_DENSELFW), static_cast<uint64_t>(o->wsze - o->lbegfac));
  EXPECT_EQ(currentwork(o.get(), LUW_DENSEUFW), static_cast<uint64_t>(usum));
  EXPECT_EQ(currentwork(o.get(), LUW_DENSEUBW), static_cast<uint64_t>(o->nzu + 12));
  EXPECT_EQ(currentwork(o.get(), LUW_DENSELBW), static_cast<uint64_t>(o->wsze - o->lbegfac));
  // The flat U order is built once and kept until an update.
  EXPECT_EQ(lu_getworkcount(o.get(), LUW_CLEANUPERM, 0), 1);
}

}  // namespace

#include "cpub/memman.h"
#include "math/glu.h"

namespace {

// Creation under an allocation limit at every step: a clean failure code and
// no memory left behind. Each attempt runs in a fresh environment whose
// allocations fail from the limit on.
template <typename F>
int32_t failuresuntilsuccess(F attempt)
{
  int32_t failures = 0;
  for (int64_t limit = 0; limit < 2000; ++limit) {
    sysenvt *env = sysenv_create(1, 1, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // With a very low limit the environment itself cannot be created. Such limits are skipped and
    // not counted as failures of the attempt.
    if (!env) continue;
    uint64_t base = 0, peak = 0, now = 0;
    // The usage is taken after the environment exists and before the attempt, so the later
    // comparison covers just what the attempt allocated. A failed attempt must return to exactly
    // this value.
    sysenv_memusage(env, &base, &peak);
    const bool ok = attempt(env);
    sysenv_memusage(env, &now, &peak);
    if (!ok) {
      EXPECT_EQ(now, base) << "limit " << limit;
    }
    // The environment is destroyed on success as well, before the return, so an attempt has to
    // free its own objects even when it succeeds.
    EXPECT_EQ(sysenv_destroy(&env), 0);
    if (ok) return failures;
    ++failures;
  }
  ADD_FAILURE() << "never succeeded";
  return failures;
}

TEST(LuMemory, CreationFailsCleanlyAtEveryStep)
{
  // More than 20 failures before the first success show that the limit really struck at many
  // different allocations; a creation that succeeded at once would test nothing.
  EXPECT_GT(failuresuntilsuccess([](sysenvt *env) {
              lut *o = nullptr;
              const int32_t r = ludat_create(env, 7, 9, &o);
              EXPECT_TRUE(r == LU_RES_OK || (r == LU_RES_SPACE && o == nullptr));
              // Resizing belongs to the attempt, so limits that let the creation pass but stop the
              // storage are covered too. A failed resize leaves a usable object of capacity 0,
              // which is freed here because the caller compares the memory in use.
              if (r == LU_RES_OK && ludat_resize(__FILE__, __LINE__, o, 40) != LU_RES_OK) {
                EXPECT_EQ(ludat_getcapacity(o), 0);
                ludat_free(&o);
                return false;
              }
              ludat_free(&o);
              return r == LU_RES_OK;
            }),
            20);
  EXPECT_GT(failuresuntilsuccess([](sysenvt *env) {
              glut *g = glu_create(env, nullptr, nullptr, nullptr, 5, 10);
              const bool ok = g != nullptr;
              glu_free(&g);
              return ok;
            }),
            20);
}

}  // namespace

namespace {

SparseMatrix grid(int32_t g)
{
  SparseMatrix a(g * g, g * g);
  for (int32_t x = 0; x < g; ++x)
    for (int32_t y = 0; y < g; ++y) {
      const int32_t j = x * g + y;
      a.add(j, j, 4.5);
      if (x > 0) a.add(j - g, j, -1.0);
      if (x + 1 < g) a.add(j + g, j, -1.1);
      if (y > 0) a.add(j - 1, j, -1.0);
      if (y + 1 < g) a.add(j + 1, j, -0.9);
    }
  return a;
}

TEST(LuFactor, RunningOutOfRoomDropsLAndUAndCountsOnlyTheRank)
{
  TestEnv env = make_test_env();
  SparseMatrix a = grid(12);
  const int32_t n = a.n;
  LuWork w(n, n);
  // One load and one factorization at a fixed capacity, without the retries of the factor helper.
  // The matrix is captured by reference, so the dependent column set further down is seen by the
  // later call.
  auto run = [&](lut *o, int32_t cap) {
    EXPECT_EQ(ludat_resize(__FILE__, __LINE__, o, cap), LU_RES_OK);
    EXPECT_EQ(load(o, a), LU_RES_OK);
    return lufac_factor(o, nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                        static_cast<int64_t>(w.dwork.size()), w.dwork.data());
  };
  // The row blocks fit in 8 entries per row, the fill of the nucleus does not.
  const int32_t cap = 8 * n + static_cast<int32_t>(a.nnz());
  LuPtr o = make_lu(env.get(), n, n);
  ASSERT_EQ(run(o.get(), cap), LU_RES_STORAGE);
  EXPECT_EQ(o->droplwhilefactor, 1);
  EXPECT_EQ(o->dropuwhilefactor, 1);
  int32_t need = 0;
  ludat_getneededcapacity(o.get(), &need);
  // With the capacity of 1824 the advice must be at least 3649 plus the L entries counted so far.
  EXPECT_GE(need, 2 * cap + 1 + o->nzl);
  // Allowed to drop, the same storage gives the rank.
  LuPtr d = make_lu(env.get(), n, n);
  ludat_putdroplwhilefactor(d.get(), 1);
  ludat_putdropuwhilefactor(d.get(), 1);
  ASSERT_EQ(run(d.get(), cap), LU_RES_OK);
  int32_t rank = 0;
  ludat_getrank(d.get(), &rank);
  EXPECT_EQ(rank, n);
  // The rank is full, but the object does not count as factored, because the L and U that a solve
  // needs were dropped.
  EXPECT_FALSE(ludat_isfactored(d.get()));
  // A dependent column lowers it by one.
  a.cols[7] = a.cols[8];
  LuPtr s = make_lu(env.get(), n, n);
  ludat_putdroplwhilefactor(s.get(), 1);
  ludat_putdropuwhilefactor(s.get(), 1);
  ASSERT_EQ(run(s.get(), cap), LU_RES_OK);
  ludat_getrank(s.get(), &rank);
  EXPECT_EQ(rank, n - 1);
  // With enough room the full factor solves.
  a = grid(12);
  int32_t attempts = 0;
  ASSERT_EQ(factor(o.get(), a, &attempts), LU_RES_OK);
  std::vector<double> xtrue(n, 1.0), x(n);
  std::vector<double> b = a.mul(xtrue);
  lufslv_solvedense(o.get(), b.data(), x.data());
  EXPECT_LT(maxabsdiff(x, xtrue), 1e-9);
}

}  // namespace

namespace {

TEST(LuFactor, ProgressStopsAndWorkLimitInTheNucleus)
{
  TestEnv env = make_test_env();
  SparseMatrix a = grid(5);
  // Code 0 comes before the factorization starts, 2 during the nucleus and 3 after the factor is
  // complete, which the mode left behind reflects. Code 9 matches no call, so that run finishes
  // normally.
  struct {
    int32_t code, result, mode;
  } cases[] = {{0, LU_RES_STOPPED, 1}, {2, LU_RES_STOPPED, 2}, {3, LU_RES_STOPPED, 3}, {9, LU_RES_OK, 3}};
  for (const auto &c : cases) {
    LuPtr o = make_lu(env.get(), 25, 25);
    int32_t code = c.code;
    ludat_putprogressfunc(o.get(), &code, stopat);
    EXPECT_EQ(factor(o.get(), a), c.result) << "code " << c.code;
    EXPECT_EQ(o->factormode, c.mode) << "code " << c.code;
  }
  LuPtr o = make_lu(env.get(), 25, 25);
  ludat_putmaxwork(o.get(), 1, 0);
  EXPECT_EQ(factor(o.get(), a), LU_RES_WORKLIMIT);
  EXPECT_EQ(o->factormode, 2);
  int32_t rank = -1;
  ludat_getrank(o.get(), &rank);
  // Even a limit of zero work lets one pivot through, so the limit takes effect after a pivot and
  // the rank counts the pivots made up to then.
  EXPECT_EQ(rank, 1);
}

}  // namespace
