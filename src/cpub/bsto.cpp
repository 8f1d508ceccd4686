// Block store: chunked, append-only byte storage with stable addresses.
// The chunk table starts at 1024 entries and beyond that grows to exactly the
// number of chunks needed; chunks are allocated one by one as room is
// reserved. A failed allocation leaves the chunks obtained so far in place.
#include "cpub/bsto.h"

#include "cpub/sysenv.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kMinTable = 1024;

// Copies n bytes between the store at offset and the caller's buffer, piece
// by piece, each piece running to the end of its chunk or of the data.
template <class Copy>
void piecewise(const bstot *store, int64_t offset, int64_t n, Copy copy)
{
  int64_t done = 0;
  while (done < n) {
    int64_t chunk = (offset + done) / store->blocksize;
    int64_t within = (offset + done) % store->blocksize;
    int64_t piece = std::min(n - done, store->blocksize - within);
    copy(store->chunks[chunk] + within, done, piece);
    done += piece;
  }
}

bool grow_table(bstot *store, int64_t needed)
{
  int64_t capacity = std::max(needed, kMinTable);
  char **table = SYSENV_ALLOC(store->env, static_cast<size_t>(capacity), char *);
  if (!table) return false;
  if (store->numchunks > 0)
    std::memcpy(table, store->chunks, static_cast<size_t>(store->numchunks) * sizeof(char *));
  SYSENV_FREE(store->env, store->chunks);
  store->chunks = table;
  store->tablecapacity = capacity;
  return true;
}

}  // namespace

bstot *bsto_create(sysenvt *env, int64_t blocksize)
{
  SYSENV_ASSERT(env, blocksize >= 0);
  bstot *store = SYSENV_CALLOC(env, 1, bstot);
  if (!store) return nullptr;
  store->env = env;
  store->blocksize = std::max<int64_t>(blocksize, 1);
  return store;
}

void bsto_destroy(bstot **store)
{
  if (!store || !*store) return;
  bstot *s = *store;
  for (int64_t k = 0; k < s->numchunks; ++k) SYSENV_FREE(s->env, s->chunks[k]);
  SYSENV_FREE(s->env, s->chunks);
  SYSENV_FREE(s->env, s);
  *store = nullptr;
}

bstot *bsto_clone(sysenvt *env, const bstot *source)
{
  bstot *clone = bsto_create(env, source->blocksize);
  if (!clone) return nullptr;
  for (int64_t k = 0; k < source->numchunks; ++k) {
    if (!bsto_append(clone, source->blocksize, source->chunks[k])) {
      bsto_destroy(&clone);
      return nullptr;
    }
  }
  return clone;
}

// Holds (fillpos + n) / blocksize + 1 chunks afterwards: one more than
// strictly needed when the end falls on a chunk border.
bool bsto_reserve(bstot *store, int64_t n)
{
  if (n <= 0) return true;
  int64_t needed = (store->fillpos + n) / store->blocksize + 1;
  if (store->tablecapacity < needed && !grow_table(store, needed)) return false;
  while (store->numchunks < needed) {
    char *chunk = SYSENV_ALLOC(store->env, static_cast<size_t>(store->blocksize), char);
    if (!chunk) return false;
    store->chunks[store->numchunks++] = chunk;
  }
  return true;
}

bool bsto_append(bstot *store, int64_t n, const void *source)
{
  if (n <= 0) return true;
  int64_t chunk = store->fillpos / store->blocksize;
  int64_t within = store->fillpos % store->blocksize;
  if (chunk < store->numchunks && within + n <= store->blocksize) {
    std::memcpy(store->chunks[chunk] + within, source, static_cast<size_t>(n));
  } else {
    if (!bsto_reserve(store, n)) return false;
    const char *bytes = static_cast<const char *>(source);
    piecewise(store, store->fillpos, n, [bytes](char *at, int64_t done, int64_t piece) {
      std::memcpy(at, bytes + done, static_cast<size_t>(piece));
    });
  }
  store->fillpos += n;
  return true;
}

void bsto_read(const bstot *store, int64_t offset, int64_t n, void *destination)
{
  char *bytes = static_cast<char *>(destination);
  piecewise(store, offset, n, [bytes](const char *at, int64_t done, int64_t piece) {
    std::memcpy(bytes + done, at, static_cast<size_t>(piece));
  });
}

int64_t bsto_capacity(const bstot *store) { return store->numchunks * store->blocksize; }
int64_t bsto_fillpos(const bstot *store) { return store->fillpos; }
