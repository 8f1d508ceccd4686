// Set-up of the semidefinite Schur complement: for every block, the
// computing order of its data matrices (by size class), the leading
// single-entry matrices with their one entry, the longest leading run whose
// union pattern covers less than half of the packed triangle (computed at
// those positions only), a work estimate, chunks of similar work for the
// parallel loop, and the two block lists of the numeric phase.
//
// Inputs: the object (thread count, scratch) and the semidefinite store,
// its matrices already in elimination order of their rows. Failure: 1 when
// an array cannot be allocated; broken counts are failed internal checks.
#include <algorithm>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "homo/ipfacbarschur.h"
#include "homo/ipfacsetup.h"
#include "math/mathenv.h"
#include "math/mosm.h"

namespace {

// Measured in the units of c + 2·s in costandchunks.
constexpr int64_t kChunkWork = int64_t{1} << 29;
constexpr int64_t kSerialBlockCost = 1038337;

// Smallest c with 2^c >= nnz: 0 and 1 entries give 0, 3 and 4 both give 2, 5 gives 3.
int32_t sizeclass(int64_t nnz) {
  int32_t c = 0;
  while (nnz > 1 && (int64_t{1} << c) < nnz) ++c;
  return c;
}

// Scratch of one block's analysis.
struct blockwork {
  // The scratch serves one block: ipfac_setupbarschur builds a new object per block, and the
  // destructor returns the buffers in reverse order of allocation, also when the loop is left
  // early.
  ipfact *f;
  int32_t failed = 0;
  int32_t *marker = nullptr, *colmark = nullptr, *colkey = nullptr, *colcount = nullptr,
          *entryrow = nullptr, *newrow = nullptr, *newcol = nullptr;
  int64_t *colstart = nullptr;
  blockwork(ipfact *fac, int32_t d, int64_t maxnnz) : f(fac) {
    int64_t t = static_cast<int64_t>(d) * (d + 1) / 2 + 1;
    marker = IPFAC_SCRATCH(f, t, int32_t, &failed);
    newrow = IPFAC_SCRATCH(f, t, int32_t, &failed);
    newcol = IPFAC_SCRATCH(f, t, int32_t, &failed);
    entryrow = IPFAC_SCRATCH(f, std::max(t, maxnnz + 1), int32_t, &failed);
    colmark = IPFAC_SCRATCH(f, d + 1, int32_t, &failed);
    colkey = IPFAC_SCRATCH(f, d + 1, int32_t, &failed);
    colcount = IPFAC_SCRATCH(f, d + 1, int32_t, &failed);
    colstart = IPFAC_SCRATCH(f, d + 1, int64_t, &failed);
    // Both passes over the block start from an empty union, so marker must be zero here and be
    // cleared again by each pass that sets it.
    if (!failed) {
      std::memset(marker, 0, sizeof(int32_t) * static_cast<size_t>(t));
      std::memset(colmark, 0, sizeof(int32_t) * static_cast<size_t>(d + 1));
    }
  }
  ~blockwork() {
    IPFAC_SCRATCHFREE(f, colstart);
    for (int32_t **p : {&colcount, &colkey, &colmark, &entryrow, &newcol, &newrow, &marker})
      IPFAC_SCRATCHFREE(f, *p);
  }
};

struct blockresult {
  // h is the length of the leading run and u the size of its union; both stay 0 when the first
  // matrix alone reaches half of the triangle.
  int32_t h = 0;
  int64_t u = 0;
  int64_t cost = 0;
  int32_t singles = 0;
  int32_t nchunks = 1;
};

// Computing order of block j: size classes upward, store order inside one.
void computingorder(const ipfact *f, const mosmt *store, int32_t j, int32_t *order) {
  int32_t k = mosm_getnummat(store, j);
  int32_t count[65] = {0};
  for (int32_t q = 0; q < k; ++q) {
    int32_t row;
    int64_t nnz;
    mosm_getmat(store, j, q, &row, &nnz);
    int32_t c = sizeclass(nnz);
    SYSENV_ASSERT(f->env, c < 64);
    // Counting sort: the shift by one makes count[c], after the prefix sums, the first free slot
    // of class c. Matrices with 5, 1, 3, 1 entries have classes 3, 0, 2, 0 and come out in the
    // order 1, 3, 2, 0.
    ++count[c + 1];
  }
  for (int32_t c = 1; c < 65; ++c) count[c] += count[c - 1];
  for (int32_t q = 0; q < k; ++q) {
    int32_t row;
    int64_t nnz;
    mosm_getmat(store, j, q, &row, &nnz);
    order[count[sizeclass(nnz)]++] = q;
  }
}

// The leading run of matrices whose union covers under half the triangle.
void patternprefix(const mosmt *store, int32_t j, const int32_t *order, blockwork &w,
                   blockresult *res) {
  int32_t d = mosm_getdim(store, j), k = mosm_getnummat(store, j);
  int64_t t = static_cast<int64_t>(d) * (d + 1) / 2, covered = 0;
  int32_t added = 0;
  for (; added < k; ++added) {
    mosm_listnewpattern(store, j, order[added], w.marker, &covered, nullptr, nullptr);
    // The matrix that reaches half is outside the run but has set marks, so added counts it for
    // the clearing below. With d = 4 (t = 10) and unions of 3, 4 and 6 positions, h = 2, u = 4 and
    // added = 3.
    if (2 * covered >= t) {
      ++added;
      break;
    }
    res->h = added + 1;
    res->u = covered;
  }
  for (int32_t i = 0; i < added; ++i) mosm_clearpatternmarks(store, j, order[i], w.marker);
}

// Work estimate and chunks of block j, boundaries written to bound.
void costandchunks(const ipfact *f, const mosmt *store, int32_t j, const int32_t *order,
                   blockwork &w, int32_t *bound, blockresult *res) {
  int32_t d = mosm_getdim(store, j), k = mosm_getnummat(store, j);
  int64_t c = 0, s = 0, t = 0, nnzsum = 0, covered = 0, covdiag = 0, covoff = 0;
  bool open = true;
  bound[0] = 0;
  res->nchunks = 1;
  for (int32_t i = 0; i < k; ++i) {
    int32_t q = order[i];
    int64_t before = covered;
    mosm_listnewpattern(store, j, q, w.marker, &covered, w.newrow, w.newcol);
    // Splits the newly covered positions into diagonal and off-diagonal ones, which the estimate
    // weighs differently.
    for (int64_t e = before; e < covered; ++e) ++(w.newrow[e] == w.newcol[e] ? covdiag : covoff);
    int32_t row, dim, ncols;
    mosm_getmatcolumns(store, j, q, &row, &dim, &ncols, w.colkey, w.colstart, w.colcount,
                       w.entryrow, nullptr, 0, d + 1, w.colmark);
    int64_t nnz;
    mosm_getmat(store, j, q, &row, &nnz);
    bool single = ncols == 1 && nnz == 1;
    // Only an unbroken run from the start counts: ipfac_setupbarschur finds the singles by their
    // position in the order, so a single after another kind of matrix is treated like the rest.
    if (open && single) {
      ++res->singles;
    } else if (open) {
      open = false;
      // Chunk 0 holds just the leading singles and is empty when the first matrix is not one. The
      // work limit starts after their cost, so they do not shorten the next chunk.
      bound[res->nchunks++] = i;
      t = kChunkWork + c + 2 * s;
    }
    // c grows with the union covered so far, not just this matrix. A first matrix with one
    // diagonal entry in one column and d = 10 adds 20 + 2 = 22.
    c += 2 * static_cast<int64_t>(d) * nnz;
    c += 2 * ncols * covdiag + (4 * static_cast<int64_t>(ncols) + 1) * covoff;
    nnzsum += nnz;
    // Sums the running entry totals, so each matrix is charged for itself and all earlier ones: 1,
    // 1 and 3 entries give 1 + 2 + 5 = 8.
    s += nnzsum;
    // The limit moves by a fixed step, so after a matrix that overshoots by more than one step the
    // next one closes a chunk at once. The test against k keeps the boundaries within k + 2 slots.
    if (!open && f->numthreads >= 2 && c + 2 * s >= t && res->nchunks <= k) {
      bound[res->nchunks++] = i + 1;
      t += kChunkWork;
    }
  }
  for (int32_t i = 0; i < k; ++i) mosm_clearpatternmarks(store, j, order[i], w.marker);
  bound[res->nchunks] = k;
  // A cut right after the last matrix would leave an empty final chunk; dropping it keeps k as the
  // last boundary.
  if (res->nchunks > 1 && bound[res->nchunks - 1] == k) --res->nchunks;
  res->cost = k > 0 ? c + 2 * s : 0;
  SYSENV_ASSERT(f->env, bound[0] == 0 && bound[res->nchunks] == k && res->singles <= k);
}

// A count of 0 still allocates one element, so null can only mean failure. ok is cleared but never
// set, which lets the caller test many allocations at once.
template <typename T>
T *allocarray(sysenvt *env, int64_t count, bool *ok) {
  T *p = SYSENV_CALLOC(env, count > 0 ? count : 1, T);
  if (!p) *ok = false;
  return p;
}

}  // namespace

// Returns 0 at once without semidefinite blocks. Otherwise each block is analysed in turn, then
// come the block lists and the single entries, which need the totals of all blocks. The arrays
// stored in f->bar stay there on failure; the three local ones are freed on every path.
int32_t ipfac_setupbarschur(ipfact *f, const mosmt *store) {
  sysenvt *env = f->env;
  int32_t nb = f->nbar;
  if (nb == 0) return 0;
  ipfac_barschur *b = &f->bar;
  b->numeric[0] = b->numeric[1] = 0;
  int64_t nmat = 0;
  for (int32_t j = 0; j < nb; ++j) nmat += mosm_getnummat(store, j);
  bool ok = true;
  // Zero-filled memory supplies the first entry of this and the other start arrays, which is never
  // written below.
  b->matstart = allocarray<int64_t>(env, nb + 1, &ok);
  b->order = allocarray<int32_t>(env, nmat, &ok);
  b->singlestart = allocarray<int64_t>(env, nb + 1, &ok);
  b->chunkcount = allocarray<int32_t>(env, nb + 1, &ok);
  b->chunkstart = allocarray<int64_t>(env, nb + 1, &ok);
  // A block of k matrices has at most k + 1 chunks, the singles' included, and so k + 2
  // boundaries.
  b->chunkbound = allocarray<int32_t>(env, nmat + 2 * static_cast<int64_t>(nb), &ok);
  b->blocklist = allocarray<int32_t>(env, nb, &ok);
  b->work32 = allocarray<int32_t>(env, nb, &ok);
  b->work64 = allocarray<int64_t>(env, nb, &ok);
  b->matwork = allocarray<int64_t>(env, nmat, &ok);
  int32_t *hh = SYSENV_CALLOC(env, nb, int32_t);
  int64_t *uu = SYSENV_CALLOC(env, nb, int64_t);
  int64_t *cost = SYSENV_CALLOC(env, nb, int64_t);
  if (!ok || !hh || !uu || !cost) {
    SYSENV_FREE(env, cost);
    SYSENV_FREE(env, uu);
    SYSENV_FREE(env, hh);
    return 1;
  }
  int64_t offset = 0, singles = 0, totalcost = 0;
  for (int32_t j = 0; j < nb && ok; ++j) {
    int32_t d = mosm_getdim(store, j), k = mosm_getnummat(store, j);
    b->matstart[j + 1] = b->matstart[j] + k;
    int64_t maxnnz = 0;
    for (int32_t q = 0; q < k; ++q) {
      int32_t row;
      int64_t nnz;
      mosm_getmat(store, j, q, &row, &nnz);
      maxnnz = std::max(maxnnz, nnz);
    }
    blockwork w(f, d, maxnnz);
    if (w.failed) {
      ok = false;
      break;
    }
    int32_t *order = b->order + b->matstart[j];
    computingorder(f, store, j, order);
    blockresult res;
    patternprefix(store, j, order, w, &res);
    costandchunks(f, store, j, order, w, b->chunkbound + offset, &res);
    hh[j] = res.h;
    uu[j] = res.u;
    cost[j] = res.cost;
    totalcost += res.cost;
    b->chunkcount[j] = res.nchunks;
    b->chunkstart[j] = offset;
    // Blocks with 3 and 5 chunks keep 4 and 6 boundaries, starting at 0 and 4.
    offset += res.nchunks + 1;
    SYSENV_ASSERT(env, offset <= nmat + 2 * static_cast<int64_t>(nb));
    singles += res.singles;
    b->singlestart[j + 1] = singles;
  }
  if (ok) {
    bigint_setint64(&f->bigints[16], totalcost);
    // The two loops test opposite conditions, so each block is listed exactly once. With 4 threads
    // a block at or above kSerialBlockCost goes to the first list with 8 chunks and to the second
    // with 7; with one thread all go to the first.
    int32_t t = f->numthreads, pos = 0;
    b->listbound[0] = 0;
    for (int32_t j = 0; j < nb; ++j)
      if (t <= 1 || cost[j] < kSerialBlockCost || b->chunkcount[j] >= 2 * t) b->blocklist[pos++] = j;
    b->listbound[1] = pos;
    for (int32_t j = 0; j < nb && t > 1; ++j)
      if (!(cost[j] < kSerialBlockCost || b->chunkcount[j] >= 2 * t)) b->blocklist[pos++] = j;
    b->listbound[2] = pos;
    b->singlerow = allocarray<int32_t>(env, singles, &ok);
    b->singlecol = allocarray<int32_t>(env, singles, &ok);
    b->singleval = f->mathenv->k.calloc(f->mathenv, __FILE__, __LINE__, singles + 1);
    ok = ok && b->singleval;
  }
  for (int32_t j = 0; j < nb && ok; ++j)
    for (int64_t i = b->singlestart[j]; i < b->singlestart[j + 1]; ++i) {
      // Singles lead the computing order, so the offset within the block's singles is also the
      // position in its order. Each has one entry, hence one slot per array.
      int32_t q = b->order[b->matstart[j] + (i - b->singlestart[j])];
      mosm_getmattriplets(store, j, q, &b->singlerow[i], &b->singlecol[i], &b->singleval[i]);
    }
  int32_t result = ok ? ipfac_setupbarschurpattern(f, store, hh, uu) : 1;
  SYSENV_FREE(env, cost);
  SYSENV_FREE(env, uu);
  SYSENV_FREE(env, hh);
  return result;
}
