// Store of sparse symmetric matrices (see sossm.h). A matrix record in the
// block store is nz (8 bytes), the rows (4 nz), the columns (4 nz) and the
// values (8 nz), 16 nz + 8 bytes at the matrix's offset. The per-matrix
// arrays grow to 512 slots, then by doubling.
#include "cpub/sossm.h"

#include <cstring>

namespace {

constexpr const char *SOURCE = "src/cpub/sossm";
constexpr int64_t BLOCKSIZE = 128000;

// Shared guard of the accessors: an index equal to count is already outside, so an empty store
// accepts no index at all.
void checkindex(const sossm *s, int64_t k)
{
  sysenv_assert(s->env, SOURCE, __LINE__, k >= 0 && k < s->count ? 1 : 0);
}

// Releases the arrays and nulls the pointers, so that sossm_clear leaves no stale address behind.
// It touches neither count nor capacity; the caller sets those to match whatever arrays follow.
void freearrays(sossm *s)
{
  sysenv_free(s->env, SOURCE, __LINE__, s->offsets);
  sysenv_free(s->env, SOURCE, __LINE__, s->dims);
  sysenv_free(s->env, SOURCE, __LINE__, s->status);
  s->offsets = nullptr;
  s->dims = nullptr;
  s->status = nullptr;
}

// Scratch copies of one matrix's triplets, returned on every path.
struct triplets {
  const sossm *s;
  int64_t nz = 0;
  int32_t *rows = nullptr;
  int32_t *cols = nullptr;
  double *values = nullptr;

  // The object owns its scratch buffers and releases them in the destructor, so it is kept as a
  // local and must not be copied: a copy would release the same buffers a second time.
  explicit triplets(const sossm *store) : s(store) {}
  ~triplets()
  {
    bufenv_free(SOURCE, __LINE__, s->scratch, reinterpret_cast<void **>(&rows));
    bufenv_free(SOURCE, __LINE__, s->scratch, reinterpret_cast<void **>(&cols));
    bufenv_free(SOURCE, __LINE__, s->scratch, reinterpret_cast<void **>(&values));
  }
  // Fills the three arrays with matrix k, or returns false when scratch space runs out; whatever
  // was obtained by then is left to the destructor. An empty matrix succeeds with null arrays,
  // which is fine because the callers loop over nz entries and then never touch them.
  bool load(int64_t k)
  {
    nz = sossm_getnnz(s, k);
    if (nz == 0) return true;
    const size_t n = static_cast<size_t>(nz);
    rows = static_cast<int32_t *>(bufenv_alloc(SOURCE, __LINE__, s->scratch, n * sizeof(int32_t)));
    cols = static_cast<int32_t *>(bufenv_alloc(SOURCE, __LINE__, s->scratch, n * sizeof(int32_t)));
    values = static_cast<double *>(bufenv_alloc(SOURCE, __LINE__, s->scratch, n * sizeof(double)));
    if (!rows || !cols || !values) return false;
    sossm_get(s, k, nullptr, rows, cols, values);
    return true;
  }
};

// Position in the packed lower triangle, valid for i >= j only. With n = 3, element (2, 1) gives 1
// * 3 - 1 + 2 = 4: column 0 takes positions 0 to 2, (1, 1) is at 3 and (2, 1) follows it.
int64_t packedpos(int64_t n, int64_t i, int64_t j) { return j * n - j * (j + 1) / 2 + i; }

}  // namespace

sossm *sossm_create(sysenvt *env, bufenv *scratch)
{
  auto *s = static_cast<sossm *>(sysenv_calloc(env, SOURCE, __LINE__, 1, sizeof(sossm)));
  if (!s) return nullptr;
  s->env = env;
  s->scratch = scratch;
  return s;
}

void sossm_destroy(sossm **store)
{
  if (!store || !*store) return;
  sossm *s = *store;
  sossm_clear(s);
  sysenv_free(s->env, SOURCE, __LINE__, s);
  *store = nullptr;
}

// Returns the store to its state after creation: with capacity back at 0, the next append grows
// from nothing and creates a new block store.
void sossm_clear(sossm *s)
{
  bsto_destroy(&s->store);
  freearrays(s);
  s->count = 0;
  s->capacity = 0;
}

// Sets the slot count to exactly capacity, which must not be below count because all current slots
// are copied over. The new arrays are complete before the old ones are released, so a shortage
// leaves the existing matrices usable.
int32_t sossm_reserve(sossm *s, int64_t capacity)
{
  if (capacity > 0 && !s->store) {
    s->store = bsto_create(s->env, BLOCKSIZE);
    if (!s->store) return SOSSM_SPACE;
  }
  const size_t c = static_cast<size_t>(capacity);
  auto *offsets = static_cast<int64_t *>(sysenv_calloc(s->env, SOURCE, __LINE__, c, sizeof(int64_t)));
  auto *dims = static_cast<int32_t *>(sysenv_calloc(s->env, SOURCE, __LINE__, c, sizeof(int32_t)));
  auto *status = static_cast<uint8_t *>(sysenv_calloc(s->env, SOURCE, __LINE__, c, 1));
  // A request for zero slots may legitimately yield null pointers, so null counts as a shortage
  // only for a positive capacity.
  if (capacity > 0 && (!offsets || !dims || !status)) {
    sysenv_free(s->env, SOURCE, __LINE__, offsets);
    sysenv_free(s->env, SOURCE, __LINE__, dims);
    sysenv_free(s->env, SOURCE, __LINE__, status);
    return SOSSM_SPACE;
  }
  const size_t n = static_cast<size_t>(s->count);
  if (n > 0) {
    std::memcpy(offsets, s->offsets, n * sizeof(int64_t));
    std::memcpy(dims, s->dims, n * sizeof(int32_t));
    std::memcpy(status, s->status, n);
  }
  freearrays(s);
  s->offsets = offsets;
  s->dims = dims;
  s->status = status;
  s->capacity = capacity;
  return SOSSM_OK;
}

int32_t sossm_append(sossm *s, int32_t dim, int64_t nz, const int32_t *rows, const int32_t *cols,
                     const double *values, int64_t *index)
{
  // Full arrays grow from 0 to 512, then 1024, 2048 and so on. The first growth also creates the
  // block store that the lines below rely on.
  if (s->count == s->capacity) {
    const int32_t r = sossm_reserve(s, s->count == 0 ? 512 : 2 * s->count);
    if (r != SOSSM_OK) return r;
  }
  if (index) *index = s->count;
  // Room for the whole record is secured before count moves, so a shortage adds no matrix. For nz
  // = 3 the record takes 8 + 12 + 12 + 24 = 56 bytes.
  if (!bsto_reserve(s->store, 16 * nz + 8)) return SOSSM_SPACE;
  const int64_t k = s->count++;
  // The fill position must be taken before the first append, since it is where nz is about to be
  // written. The order of the four appends is the layout that sossm_get computes its addresses
  // from.
  s->offsets[k] = bsto_fillpos(s->store);
  s->dims[k] = dim;
  s->status[k] = 'E';
  bsto_append(s->store, 8, &nz);
  bsto_append(s->store, 4 * nz, rows);
  bsto_append(s->store, 4 * nz, cols);
  bsto_append(s->store, 8 * nz, values);
  return SOSSM_OK;
}

sossm *sossm_clone(sysenvt *env, bufenv *scratch, const sossm *source)
{
  sossm *s = sossm_create(env, scratch);
  if (!s) return nullptr;
  if (sossm_reserve(s, source->capacity) != SOSSM_OK) {
    sossm_destroy(&s);
    return nullptr;
  }
  // A source without slots may have no block store to clone, and the new store is then already
  // complete.
  if (source->capacity > 0) {
    // Reserving created an empty block store, which gives way to the copy of the source's. The
    // offsets are taken over unchanged, so they must mean the same byte positions in the copy.
    bsto_destroy(&s->store);
    s->store = bsto_clone(env, source->store);
    if (!s->store) {
      sossm_destroy(&s);
      return nullptr;
    }
    const size_t n = static_cast<size_t>(source->count);
    if (n > 0) {
      std::memcpy(s->offsets, source->offsets, n * sizeof(int64_t));
      std::memcpy(s->dims, source->dims, n * sizeof(int32_t));
      std::memcpy(s->status, source->status, n);
    }
    s->count = source->count;
  }
  return s;
}

int64_t sossm_getnum(const sossm *s) { return s->count; }

int32_t sossm_getdim(const sossm *s, int64_t k)
{
  checkindex(s, k);
  return s->dims[k];
}

int64_t sossm_getnnz(const sossm *s, int64_t k)
{
  checkindex(s, k);
  int64_t nz = 0;
  bsto_read(s->store, s->offsets[k], 8, &nz);
  return nz;
}

bool sossm_hasstatus(const sossm *s, int64_t k, uint8_t status)
{
  checkindex(s, k);
  return s->status[k] == status;
}

void sossm_get(const sossm *s, int64_t k, int64_t *nz, int32_t *rows, int32_t *cols,
               double *values)
{
  const int64_t n = sossm_getnnz(s, k);
  // Skips the 8 bytes of nz. A record at offset 100 with n = 3 has its rows at 108, its columns at
  // 120 and its values at 132.
  const int64_t at = s->offsets[k] + 8;
  if (nz) *nz = n;
  if (rows) bsto_read(s->store, at, 4 * n, rows);
  if (cols) bsto_read(s->store, at + 4 * n, 4 * n, cols);
  if (values) bsto_read(s->store, at + 8 * n, 8 * n, values);
}

int32_t sossm_dotpacked(const sossm *s, int64_t k, const double *x, double *result)
{
  triplets t(s);
  if (!t.load(k)) return SOSSM_SPACE;
  const int64_t n = s->dims[k];
  double sum = 0.0;
  for (int64_t e = 0; e < t.nz; ++e) {
    const double v = t.values[e] * x[packedpos(n, t.rows[e], t.cols[e])];
    // Only the lower triangle is stored, so an off-diagonal entry stands for two equal terms of
    // the inner product. With n = 2, entries 1 at (0, 0) and 2 at (1, 0), and x = 3, 4, 5, the sum
    // is 3 + 2 * 8 = 19.
    sum += t.rows[e] == t.cols[e] ? v : 2.0 * v;
  }
  *result = sum;
  return SOSSM_OK;
}

int32_t sossm_axpypacked(const sossm *s, int64_t k, double factor, double *x)
{
  triplets t(s);
  if (!t.load(k)) return SOSSM_SPACE;
  const int64_t n = s->dims[k];
  // No doubling here, unlike in sossm_dotpacked: x holds each symmetric pair once, so one update
  // covers both. Repeated triplets add up.
  for (int64_t e = 0; e < t.nz; ++e) x[packedpos(n, t.rows[e], t.cols[e])] += t.values[e] * factor;
  return SOSSM_OK;
}
