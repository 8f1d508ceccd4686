// Parallel dense kernels: one dense operation cut by fixed rules into pieces
// that run as tasks on the caller's parallel-loop context, each piece handed
// to a serial BLAS call (the vector update and dot product of long vectors,
// matrix products, symmetric rank-k updates of a square and of a trapezoid,
// the blocked Cholesky factorization, triangular solves and products, and the
// row-split matrix-vector product).
//
// The pieces depend only on the sizes and the thread budget (and, for a
// budget of 0 or less, the context's thread count), and partial results are
// combined in a fixed order, so a repeated call gives the same result. Split
// points are split(x) = 8*floor(x/16). An operation below its work switch
// (MATHENV_BLOCKWORK multiply-adds for the matrix-matrix kernels,
// MATHENV_TASKWORK for the matrix-vector product) runs the same pieces in
// order on the calling thread, bit for bit the same. Failures of the BLAS leaves reach the
// caller's status word (first failure wins); a context that cannot run its
// tasks sets status 1, or is fatal where the kernel has no status word.
#include <cblas.h>

#include <algorithm>
#include <cstdint>

#include "cpub/cotton.h"
#include "cpub/ivec.h"
#include "cpub/sysenv.h"
#include "math/mathenv_kernels.h"

namespace {

// The kernels pass and compare MATHENV codes throughout and convert them only in the argument list
// of a cblas call, so tests such as layout == MATHENV_COLMAJOR must see the unconverted value.
inline CBLAS_ORDER order_of(int32_t layout)
{
  return static_cast<CBLAS_ORDER>(mathenv_cblaslayout(layout));
}

inline CBLAS_TRANSPOSE trans_of(int32_t trans)
{
  return static_cast<CBLAS_TRANSPOSE>(mathenv_cblastrans(trans));
}

inline CBLAS_UPLO uplo_of(int32_t uplo) { return static_cast<CBLAS_UPLO>(mathenv_cblasuplo(uplo)); }

inline CBLAS_DIAG diag_of(int32_t diag) { return static_cast<CBLAS_DIAG>(mathenv_cblasdiag(diag)); }

// The cblas routines return nothing, so an argument error has to be fetched separately, straight
// after the call it belongs to.
inline void check_blas(int32_t *status)
{
  if (mathenv_blaserror()) mathenv_statusset(status, MATHENV_ERR_BLAS);
}

// With a block size of 8, 100 splits at 48 and leaves 52. The first part is a multiple of the
// block size and never the larger one; below two blocks (x = 15) it is 0, which callers must
// handle.
inline int32_t split(const mathenvt *menv, int32_t x)
{
  const int32_t b = menv->blocksize;
  return b * (x / (2 * b));
}

// Depth of the range-splitting kernels' halving tree.
inline int32_t tree_depth(cottont *cotton, int32_t budget)
{
  // Depth counts halvings, not pieces: depth 3 allows at most 8 pieces, and fewer once the ranges
  // reach the grain size.
  return budget <= 0 ? cotton_getlog2chunks(cotton) : ivec_log2ceil32(budget);
}

// Runs two or three jobs of an operation, in array order on this thread
// unless spread says its work is worth other threads; a context that cannot
// run them sets status 1.
void run_jobs(cottont *cotton, bool spread, int32_t n, const cotton_job *jobs, void *const *data,
              int32_t *status)
{
  // Errors inside a job travel through the status pointer in its own argument block, so the serial
  // path has nothing to report itself.
  if (!spread) {
    for (int32_t i = 0; i < n; ++i) jobs[i](data[i]);
    return;
  }
  if (cotton_invoke32(cotton, n, jobs, data) != COTTON_OK)
    mathenv_statusset(status, MATHENV_ERR_SPACE);
}

// cotton_recursivefor's pieces of [first, last), in order on this thread.
void halve_serial(const cottont *cotton, int32_t depth, int32_t first, int32_t last, int32_t grain,
                  void (*body)(int32_t, int32_t, int32_t, void *), void *user)
{
  // A range is cut only if it holds two full grains, so no cut makes a piece smaller than the
  // grain. With grain 64, 100 items stay whole, while 300 items at depth 2 become four pieces of
  // 75. A null or single-threaded context gets the whole range in one call.
  if (!cotton || cotton->numthreads <= 1 || depth <= 0 ||
      static_cast<int64_t>(last) - first < 2 * static_cast<int64_t>(grain)) {
    body(depth, first, last, user);
    return;
  }
  // The sum is formed in 64 bits because first + last can exceed the int32 range even when both
  // ends fit.
  const int32_t mid = static_cast<int32_t>((static_cast<int64_t>(first) + last) / 2);
  halve_serial(cotton, depth - 1, first, mid, grain, body, user);
  halve_serial(cotton, depth - 1, mid, last, grain, body, user);
}

// ---- Matrix-vector product split by rows -------------------------------

struct gemvargs {
  mathenvt *menv;
  cottont *cotton;
  int32_t threads, layout, trans, m, n;
  double alpha;
  const double *A;
  int32_t lda;
  const double *x;
  int32_t incx;
  double beta;
  double *y;
  int32_t incy;
  int32_t *status;
};

// Re-enters mathenv_pgemv with the part's share of the threads, so a part can be split again until
// its share is 1 or it is small.
void gemv_job(void *data)
{
  gemvargs *a = static_cast<gemvargs *>(data);
  mathenv_pgemv(a->menv, a->cotton, a->threads, a->layout, a->trans, a->m, a->n, a->alpha, a->A,
                a->lda, a->x, a->incx, a->beta, a->y, a->incy, a->status);
}

// ---- Vector update and dot product -------------------------------------

struct axpyargs {
  double alpha;
  const double *x;
  int64_t incx;
  double *y;
  int64_t incy;
};

void axpy_range(int64_t first, int64_t last, void *user)
{
  const axpyargs *a = static_cast<const axpyargs *>(user);
  const double alpha = a->alpha;
  if (a->incx == 1 && a->incy == 1) {
    const double *x = a->x;
    double *y = a->y;
    // Returns without reading x, so a NaN or infinity in x does not reach y when alpha is 0. The
    // strided loop below has no such shortcut.
    if (alpha == 0.0) return;
    if (alpha == 1.0) {
      // Multiplying by 1 or -1 is exact, so these two loops give the same values as the general
      // one without the multiplication.
      for (int64_t i = first; i < last; ++i) y[i] += x[i];
    } else if (alpha == -1.0) {
      for (int64_t i = first; i < last; ++i) y[i] -= x[i];
    } else {
      for (int64_t i = first; i < last; ++i) y[i] += alpha * x[i];
    }
    return;
  }
  // Element i sits at i times the stride from the pointer passed in, whatever the sign of the
  // stride. Indices count from the start of the whole vector, so pieces need no pointer
  // adjustment.
  for (int64_t i = first; i < last; ++i) a->y[i * a->incy] += alpha * a->x[i * a->incx];
}

// Shortest range that is still split: 1048576 elements are summed in one loop, while 1048577
// become halves of 524288 and 524289.
const int64_t kDotSerial = 1048577;

// One half of a dot product. The job fills in sum, and dot_split reads it only after both jobs are
// done; the vectors themselves are only read.
struct dottask {
  cottont *cotton;
  int64_t n;
  const double *x;
  int64_t incx;
  const double *y;
  int64_t incy;
  int32_t depth;
  double sum;
};

// A length of 0 or less gives 0.0.
double dot_serial(int64_t n, const double *x, int64_t incx, const double *y, int64_t incy)
{
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s += x[i * incx] * y[i * incy];
  return s;
}

void dot_job(void *data);

// Sum of the two halves of a range, computed as two tasks.
double dot_split(cottont *cotton, int64_t n, const double *x, int64_t incx, const double *y,
                 int64_t incy, int32_t depth)
{
  // For odd n the second half takes the extra element, so the halves cover the range exactly.
  const int64_t h = n / 2;
  dottask t[2] = {{cotton, h, x, incx, y, incy, depth, 0.0},
                  {cotton, n - h, x + h * incx, incx, y + h * incy, incy, depth, 0.0}};
  const cotton_job jobs[2] = {dot_job, dot_job};
  void *const data[2] = {&t[0], &t[1]};
  // The tasks live on this stack frame, so cotton_invoke32 must not return success before both
  // jobs have finished. There is no status word to report through, and a partial sum would look
  // like a valid result.
  if (cotton_invoke32(cotton, 2, jobs, data) != COTTON_OK)
    sysenv_fatal(cotton->env, __FILE__, __LINE__, "parallel dot product could not run");
  // Floating-point addition is not associative: the rounding follows from where the range was cut,
  // so another budget may change the last bits, but the order in which the tasks finish may not.
  return t[0].sum + t[1].sum;
}

void dot_job(void *data)
{
  dottask *t = static_cast<dottask *>(data);
  // Stops at whichever runs out first, depth or length. If mathenv_pdot starts from a tree depth
  // of 3, it passes 2 down; both halves split once more with depth 1, and those four jobs sum
  // serially.
  if (t->depth < 2 || t->n < kDotSerial)
    t->sum = dot_serial(t->n, t->x, t->incx, t->y, t->incy);
  else
    t->sum = dot_split(t->cotton, t->n, t->x, t->incx, t->y, t->incy, t->depth - 1);
}

// ---- Triangular solves and products split by ranges ---------------------

struct trargs {
  mathenvt *menv;
  int32_t layout, side, uplo, trans, diag;
  int32_t m, n;  // -1 for the dimension that is split
  double alpha;
  const double *A;
  int32_t lda;
  // Start of the whole matrix. Each piece adds its own offset, so all pieces can share one
  // argument block that they only read.
  double *B;
  int32_t ldb;
  int32_t *status;
};

void trsm_piece(int32_t depth, int32_t first, int32_t last, void *user)
{
  const trargs *a = static_cast<const trargs *>(user);
  // From the right, each row of B is an independent system; from the left, each column is. Pieces
  // therefore share the triangle A but write disjoint parts of B. Both offsets assume column-major
  // storage: one element per row, ldb per column.
  if (a->side == MATHENV_RIGHT)
    cblas_dtrsm(order_of(a->layout), CblasRight, uplo_of(a->uplo), trans_of(a->trans),
                diag_of(a->diag), last - first, a->n, a->alpha, a->A, a->lda, a->B + first, a->ldb);
  else
    cblas_dtrsm(order_of(a->layout), CblasLeft, uplo_of(a->uplo), trans_of(a->trans),
                diag_of(a->diag), a->m, last - first, a->alpha, a->A, a->lda,
                a->B + static_cast<int64_t>(first) * a->ldb, a->ldb);
  check_blas(a->status);
}

void trmm_piece(int32_t depth, int32_t first, int32_t last, void *user)
{
  const trargs *a = static_cast<const trargs *>(user);
  // The offsets into B computed below hold only for column-major storage, and mathenv_ptrmm does
  // not convert the layout before it gets here.
  SYSENV_ASSERT(a->menv->env, a->layout == MATHENV_COLMAJOR);
  CBLAS_SIDE side = a->side == MATHENV_LEFT ? CblasLeft : CblasRight;
  int32_t rows = a->side == MATHENV_RIGHT ? last - first : a->m;
  int32_t cols = a->side == MATHENV_RIGHT ? a->n : last - first;
  double *B = a->side == MATHENV_RIGHT ? a->B + first : a->B + static_cast<int64_t>(first) * a->ldb;
  // The product overwrites B in place, so A must be a different matrix or the triangle would
  // change while it is being read.
  SYSENV_ASSERT(a->menv->env, a->A != B);
  cblas_dtrmm(CblasColMajor, side, uplo_of(a->uplo), trans_of(a->trans), diag_of(a->diag), rows,
              cols, a->alpha, a->A, a->lda, B, a->ldb);
  check_blas(a->status);
}

// Runs a triangular kernel over row pieces (side right) or column pieces.
void tr_split(cottont *cotton, int32_t budget, trargs *a,
              void (*piece)(int32_t, int32_t, int32_t, void *))
{
  const int32_t depth = tree_depth(cotton, budget);
  int32_t count;
  double work;
  if (a->side == MATHENV_RIGHT) {
    count = a->m;
    work = 0.5 * count * a->n * a->n;
    // Pieces must take this dimension from last - first. The -1 makes a mistaken use show up as an
    // invalid size in BLAS instead of silently processing the full range. The count and the work
    // estimate are therefore taken first.
    a->m = -1;
  } else {
    count = a->n;
    work = 0.5 * count * a->m * a->m;
    a->n = -1;
  }
  if (mathenv_halve(cotton, mathenv_spreadblock(work), depth, 0, count, 64, piece, a) != COTTON_OK)
    mathenv_statusset(a->status, MATHENV_ERR_SPACE);
}

}  // namespace

int32_t mathenv_halve(cottont *cotton, int32_t parallel, int32_t depth, int32_t first, int32_t last,
                      int32_t grain,
                      void (*body)(int32_t depth, int32_t first, int32_t last, void *user),
                      void *user)
{
  // Both branches must cut the range at the same points, or the result would depend on whether the
  // work was worth spreading.
  if (parallel) return cotton_recursivefor(cotton, depth, first, last, grain, body, user);
  halve_serial(cotton, depth, first, last, grain, body, user);
  return COTTON_OK;
}

void mathenv_pgemv(mathenvt *menv, cottont *cotton, int32_t threads, int32_t layout,
                   int32_t trans, int32_t m, int32_t n, double alpha, const double *A,
                   int32_t lda, const double *x, int32_t incx, double beta, double *y,
                   int32_t incy, int32_t *status)
{
  // Only the untransposed row-major product is split, because there each row of A yields its own
  // element of y. A transposed product would have every row add into all of y.
  if (threads == 1 || static_cast<int64_t>(m) * n <= 10000 || layout != MATHENV_ROWMAJOR ||
      trans == MATHENV_TRANS) {
    mathenv_gemv(menv, layout, trans, m, n, alpha, A, lda, x, incx, beta, y, incy);
    return;
  }
  const int32_t b = menv->blocksize;
  const int32_t l = m > 2 * b ? b * (m / (2 * b)) : m;
  // The first part keeps half the threads and may split again; the second gets 1 and runs
  // serially. With 4 threads, m = 1000, n = 100 and block size 8, the pieces are 248, 248 and 504
  // rows. Each element of y belongs to one part, so beta is applied to it once.
  gemvargs parts[2] = {
      {menv, cotton, std::max(1, threads / 2), layout, trans, l, n, alpha, A, lda, x, incx, beta,
       y, incy, status},
      {menv, cotton, 1, layout, trans, m - l, n, alpha, A + static_cast<int64_t>(l) * lda, lda, x,
       incx, beta, y + static_cast<int64_t>(l) * incy, incy, status}};
  // Too few rows to cut. The single part re-enters with half the threads until its share is 1 and
  // the serial product runs.
  if (l == m) {
    gemv_job(&parts[0]);
    return;
  }
  const cotton_job jobs[2] = {gemv_job, gemv_job};
  void *const data[2] = {&parts[0], &parts[1]};
  run_jobs(cotton, mathenv_spread(static_cast<double>(m) * n), 2, jobs, data, status);
}

void mathenv_paxpy(mathenvt *menv, cottont *cotton, int32_t budget, int64_t n, double alpha,
                   const double *x, int64_t incx, double *y, int64_t incy)
{
  axpyargs args = {alpha, x, incx, y, incy};
  // Above this limit the vector always holds at least two full grains of 1048576 elements, so
  // splitting is possible.
  if (budget == 1 || n < 2097153) {
    if (n > 0) axpy_range(0, n, &args);
    return;
  }
  int32_t rc = cotton_recursivefor64(cotton, tree_depth(cotton, budget), 0, n, 1048576,
                                     axpy_range, &args);
  if (rc != COTTON_OK) sysenv_fatal(menv->env, __FILE__, __LINE__, "parallel axpy could not run");
}

double mathenv_pdot(mathenvt *menv, cottont *cotton, int32_t budget, int64_t n, const double *x,
                    int64_t incx, const double *y, int64_t incy)
{
  if (budget == 1 || n < kDotSerial) return dot_serial(n, x, incx, y, incy);
  // The first split happens whatever the tree depth; the depth passed on only limits further ones.
  return dot_split(cotton, n, x, incx, y, incy, tree_depth(cotton, budget) - 1);
}

void mathenv_pgemm(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout,
                   int32_t transa, int32_t transb, int32_t m, int32_t n, int32_t k, double alpha,
                   const double *A, int32_t lda, const double *B, int32_t ldb, double beta,
                   double *C, int32_t ldc, int32_t *status)
{
  const int32_t b = menv->blocksize;
  const bool colmajor = layout == MATHENV_COLMAJOR;
  // All three conditions must hold: 33 x 33 x 33 is split, 32 x 32 x 32 (exactly 32768) is not.
  // The inner dimension k counts towards the size but is never cut, since two halves of k would
  // both add into the same elements of C.
  if (budget != 1 && std::min({m, n, k}) > b && static_cast<int64_t>(m) * n * k > 32768) {
    // Halving bounds the recursion: a budget of 4 gives two levels, and a budget of 0 or less
    // gives one. This matters when the split point is 0, since one part is then empty and the
    // other is as large as before.
    const int32_t half = std::max(1, budget / 2);
    mathenv_gemmargs parts[2];
    parts[0] = {menv, cotton, half, layout, transa, transb, m, n, k, alpha, A, lda, B, ldb, beta,
                C, ldc, status};
    parts[1] = parts[0];
    // Cuts the longer side of C, columns on a tie. Both parts keep beta because they write
    // disjoint blocks of C.
    if (n < m) {
      const int32_t m1 = split(menv, m);
      // Rows of op(A) are contiguous in the storage's short direction for
      // (column-major, untransposed) and (row-major, transposed).
      const bool shortstep = colmajor == (transa == MATHENV_NOTRANS);
      parts[0].m = m1;
      parts[1].m = m - m1;
      parts[1].A = A + (shortstep ? m1 : static_cast<int64_t>(m1) * lda);
      parts[1].C = C + (colmajor ? m1 : static_cast<int64_t>(m1) * ldc);
    } else {
      const int32_t n1 = split(menv, n);
      // Columns of op(B) lie ldb apart only when storage order and transposition agree; otherwise
      // they are adjacent. For column-major untransposed B, n1 = 48 and ldb = 200 move the pointer
      // by 9600.
      const bool longstep = colmajor == (transb == MATHENV_NOTRANS);
      parts[0].n = n1;
      parts[1].n = n - n1;
      parts[1].B = B + (longstep ? static_cast<int64_t>(n1) * ldb : n1);
      parts[1].C = C + (colmajor ? static_cast<int64_t>(n1) * ldc : n1);
    }
    const cotton_job jobs[2] = {mathenv_pgemmrec, mathenv_pgemmrec};
    void *const data[2] = {&parts[0], &parts[1]};
    run_jobs(cotton, mathenv_spreadblock(static_cast<double>(m) * n * k), 2, jobs, data, status);
    return;
  }
  // Catches the empty part left by a split point of 0. A k of 0 still goes to BLAS, which then
  // scales C by beta.
  if (m <= 0 || n <= 0) return;
  cblas_dgemm(order_of(layout), trans_of(transa), trans_of(transb), m, n, k, alpha, A, lda, B, ldb,
              beta, C, ldc);
  check_blas(status);
}

void mathenv_pgemmrec(void *args)
{
  const mathenv_gemmargs *a = static_cast<const mathenv_gemmargs *>(args);
  mathenv_pgemm(a->menv, a->cotton, a->budget, a->layout, a->transa, a->transb, a->m, a->n, a->k,
                a->alpha, a->A, a->lda, a->B, a->ldb, a->beta, a->C, a->ldc, a->status);
}

void mathenv_psyrk(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout, int32_t uplo,
                   int32_t trans, int32_t n, int32_t k, double alpha, const double *A,
                   int32_t lda, double beta, double *C, int32_t ldc, int32_t *status)
{
  if (budget <= 0) budget = cotton_getnumchunks(cotton);
  int32_t l = n;
  // The larger part goes first: n = 100 gives l = 52 and a remainder of 48. If the split point is
  // 0, l equals n and the update is not cut.
  if (budget >= 2) {
    const int32_t n1 = split(menv, n);
    l = std::max(n1, n - n1);
  }
  if (l == 0 || l >= n || n < 32) {
    cblas_dsyrk(order_of(layout), uplo_of(uplo), trans_of(trans), n, k, alpha, A, lda, beta, C,
                ldc);
    check_blas(status);
    return;
  }
  // The off-diagonal block computed below lies under the diagonal, so only a lower triangle can be
  // split; the direct call above takes either one.
  SYSENV_ASSERT(menv->env, uplo == MATHENV_LOWER);
  const bool colmajor = layout == MATHENV_COLMAJOR;
  const bool shortstep = colmajor == (trans == MATHENV_NOTRANS);
  const double *A2 = A + (shortstep ? l : static_cast<int64_t>(l) * lda);
  double *C21 = C + (colmajor ? l : static_cast<int64_t>(l) * ldc);
  // Moves l rows and l columns at once, which is the same offset in both layouts.
  double *C22 = C + static_cast<int64_t>(l) * (ldc + 1);
  const int32_t other = trans == MATHENV_TRANS ? MATHENV_NOTRANS : MATHENV_TRANS;
  // The rectangle needs about half the multiply-adds and each triangle about a quarter, and the
  // budget follows that: 8 becomes 4, 2 and 2. Each part gets at least 1.
  const int32_t quarter = std::max(1, budget / 4);
  mathenv_gemmargs product = {menv,  cotton, std::max(1, budget - 2 * (budget / 4)),
                              layout, trans, other, n - l, l, k, alpha, A2, lda, A, lda, beta,
                              C21, ldc, status};
  mathenv_syrkargs top = {menv, cotton, quarter, layout, uplo, trans, l, k, alpha, A, lda, beta,
                          C, ldc, status};
  mathenv_syrkargs bottom = {menv, cotton, quarter, layout, uplo, trans, n - l, k, alpha, A2,
                             lda, beta, C22, ldc, status};
  // The three jobs write disjoint blocks of C and only read A, so they may run in any order.
  const cotton_job jobs[3] = {mathenv_pgemmrec, mathenv_psyrkrec, mathenv_psyrkrec};
  void *const data[3] = {&product, &top, &bottom};
  run_jobs(cotton, mathenv_spreadblock(0.5 * n * (n + 1.0) * k), 3, jobs, data, status);
}

void mathenv_psyrkrec(void *args)
{
  const mathenv_syrkargs *a = static_cast<const mathenv_syrkargs *>(args);
  mathenv_psyrk(a->menv, a->cotton, a->budget, a->layout, a->uplo, a->trans, a->n, a->k, a->alpha,
                a->A, a->lda, a->beta, a->C, a->ldc, a->status);
}

void mathenv_psyrktrap(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout,
                       int32_t uplo, int32_t trans, int32_t n, int32_t k, int32_t l,
                       double alpha, const double *A, int32_t lda, double beta, double *C,
                       int32_t ldc, int32_t *status)
{
  if (layout == MATHENV_ROWMAJOR && ldc < l)
    sysenv_fatal(menv->env, __FILE__, __LINE__, "n: %d k: %d l: %d ldC: %d", n, k, l, ldc);
  // Small updates go to the serial kernel before the context is checked, so they may come with a
  // null context.
  if (n <= 64 && k <= 4) {
    mathenv_syrktrap(menv, layout, uplo, trans, n, k, l, alpha, A, lda, beta, C, ldc, status);
    return;
  }
  SYSENV_ASSERT(menv->env, cotton != nullptr);
  if (n < l) sysenv_fatal(menv->env, __FILE__, __LINE__, "n: %d k: %d l: %d\n", n, k, l);
  if (l <= 0) return;
  // The triangle and the rectangle below it run one after the other, so each gets the full budget.
  mathenv_psyrk(menv, cotton, budget, layout, uplo, trans, l, k, alpha, A, lda, beta, C, ldc,
                status);
  SYSENV_ASSERT(menv->env, uplo == MATHENV_LOWER);
  // With l equal to n there is no rectangle, and the triangle alone is the whole result.
  if (l >= n) return;
  SYSENV_ASSERT(menv->env, trans == MATHENV_NOTRANS);
  SYSENV_ASSERT(menv->env, layout == MATHENV_ROWMAJOR || layout == MATHENV_COLMAJOR);
  const bool colmajor = layout == MATHENV_COLMAJOR;
  const double *A2 = A + (colmajor ? l : static_cast<int64_t>(l) * lda);
  double *C2 = C + (colmajor ? l : static_cast<int64_t>(l) * ldc);
  mathenv_pgemm(menv, cotton, budget, layout, MATHENV_NOTRANS, MATHENV_TRANS, n - l, l, k, alpha,
                A2, lda, A, lda, beta, C2, ldc, status);
}

void mathenv_ppotrf(mathenvt *menv, cottont *cotton, int32_t budget, int32_t uplo, int32_t n,
                    double *A, int32_t lda, int32_t *status)
{
  if (budget == 1 || n <= 32) {
    mathenv_potrf(menv, uplo, n, A, lda, status);
    return;
  }
  SYSENV_ASSERT(menv->env, uplo == MATHENV_LOWER);
  // n is at least 33 here, so with a block size of 8 the split point is at least 16 and both parts
  // shrink at every level: 100 gives 48 and 52.
  const int32_t n1 = split(menv, n);
  // A separate status word, so that only a failure of this factorization stops the steps below,
  // not one already recorded in the caller's word.
  int32_t own;
  mathenv_statusinit(menv, 0, &own);
  // Column-major offsets: A21 is the block below the leading n1 x n1 triangle, A22 the trailing
  // square.
  double *A21 = A + n1;
  double *A22 = A + n1 + static_cast<int64_t>(n1) * lda;
  mathenv_ppotrf(menv, cotton, budget, uplo, n1, A, lda, &own);
  // Turns A21 into L21 by solving L21 * L11^T = A21. Each step reads what the previous one wrote,
  // so the order is fixed and a failure skips the rest, leaving A partly overwritten.
  if (mathenv_statusget(menv, &own) == 0)
    mathenv_ptrsm(menv, cotton, budget, MATHENV_COLMAJOR, MATHENV_RIGHT, MATHENV_LOWER,
                  MATHENV_TRANS, MATHENV_NONUNIT, n - n1, n1, 1.0, A, lda, A21, lda, &own);
  // Subtracts L21 * L21^T from the lower triangle of A22, which must be complete before A22 is
  // factored.
  if (mathenv_statusget(menv, &own) == 0)
    mathenv_psyrk(menv, cotton, budget, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, n - n1,
                  n1, -1.0, A21, lda, 1.0, A22, lda, &own);
  if (mathenv_statusget(menv, &own) == 0)
    mathenv_ppotrf(menv, cotton, budget, uplo, n - n1, A22, lda, &own);
  if (own != 0) mathenv_statusset(status, own);
}

void mathenv_ptrsm(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout, int32_t side,
                   int32_t uplo, int32_t trans, int32_t diag, int32_t m, int32_t n, double alpha,
                   const double *A, int32_t lda, double *B, int32_t ldb, int32_t *status)
{
  if (budget == 1) {
    mathenv_trsm(menv, layout, side, uplo, trans, diag, m, n, alpha, A, lda, B, ldb, status);
    return;
  }
  if (layout == MATHENV_ROWMAJOR) {
    // The row-major problem restated on the column-major view of the same
    // storage, where every matrix is transposed.
    SYSENV_ASSERT(menv->env, cotton != nullptr);
    // Transposing X * A^T = alpha*B gives A * X^T = alpha*B^T. The column-major view holds A^T as
    // an upper triangle, so A is still its transpose: the side and triangle flip, while trans
    // stays as it is.
    if (side == MATHENV_RIGHT) {
      SYSENV_ASSERT(menv->env, trans == MATHENV_TRANS && uplo == MATHENV_LOWER);
      side = MATHENV_LEFT;
      uplo = MATHENV_UPPER;
    } else if (side == MATHENV_LEFT) {
      // Here A * X = alpha*B becomes X^T * A^T = alpha*B^T, and the view already holds A^T, so
      // trans again stays unchanged.
      SYSENV_ASSERT(menv->env, trans == MATHENV_NOTRANS);
      side = MATHENV_RIGHT;
      uplo = uplo == MATHENV_LOWER ? MATHENV_UPPER : MATHENV_LOWER;
    } else {
      SYSENV_ASSERT(menv->env, false);
    }
    layout = MATHENV_COLMAJOR;
    // B is seen transposed as well, so its row and column counts trade places while ldb keeps its
    // value.
    std::swap(m, n);
  }
  trargs args = {menv, layout, side, uplo, trans, diag, m, n, alpha, A, lda, B, ldb, status};
  tr_split(cotton, budget, &args, trsm_piece);
}

void mathenv_ptrmm(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout, int32_t side,
                   int32_t uplo, int32_t trans, int32_t diag, int32_t m, int32_t n, double alpha,
                   const double *A, int32_t lda, double *B, int32_t ldb, int32_t *status)
{
  if (budget == 1) {
    mathenv_trmm(menv, layout, side, uplo, trans, diag, m, n, alpha, A, lda, B, ldb, status);
    return;
  }
  // The layout is passed on unchanged, so only the serial path above accepts row-major storage.
  trargs args = {menv, layout, side, uplo, trans, diag, m, n, alpha, A, lda, B, ldb, status};
  tr_split(cotton, budget, &args, trmm_piece);
}
