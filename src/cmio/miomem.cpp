// The memory context and the scratch-buffer store (miomem.h).
#include "cmio/include/miomem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cmio/include/miores.h"
#include "cpub/sysenv.h"
#include "zolma/zolmaenv.h"

namespace {

// The blocks' source: the global environment's memory manager, or the C
// library when no global environment exists.
sysenvt *source() { return zolmaenv_getglobalenv() ? zolmaenv_globalsysenv() : nullptr; }

// The source is asked anew at each call and not recorded with the block, so a block must be
// resized and freed under the source that gave it.
void *rawalloc(size_t bytes, bool zero, const char *file, int32_t line)
{
  if (sysenvt *env = source())
    return zero ? sysenv_calloc(env, file, line, bytes, 1)
                : sysenv_alloc(env, file, line, bytes, 1);
  return zero ? std::calloc(bytes, 1) : std::malloc(bytes);
}

// Bytes gained by a resize are not zeroed here; callers that promise zeros clear the tail
// themselves.
void *rawrealloc(void *block, size_t bytes, const char *file, int32_t line)
{
  if (!block) return rawalloc(bytes, false, file, line);
  if (sysenvt *env = source()) return sysenv_realloc(env, file, line, block, bytes);
  return std::realloc(block, bytes);
}

void rawfree(void *block, const char *file, int32_t line)
{
  if (!block) return;
  if (sysenvt *env = source())
    sysenv_free(env, file, line, block);
  else
    std::free(block);
}

// count * size, false when it overflows.
bool product(size_t count, size_t size, size_t *bytes)
{
  // Dividing tests the product without forming it: with a 64-bit size_t and size 8 the limit is
  // 2^61 - 1, so a count of 2^61 is refused. The size test keeps the division from a zero divisor.
  if (size != 0 && count > SIZE_MAX / size) return false;
  *bytes = count * size;
  return true;
}

ZLMI_bufferpool &pool(ZLMI_bufferstore *store, bool zeroed)
{
  return zeroed ? store->zeroed : store->plain;
}

// Grows the buffer of a slot to at least n bytes: max(n, 2 * size), the
// added bytes zeroed in the zeroed pool.
int32_t growslot(ZLMI_bufferslot *slot, int64_t n)
{
  if (slot->size >= n) return ZLMI_RES_OK;
  // A slot of 100 bytes asked for 120 grows to 200, asked for 500 to 500.
  const int64_t want = std::max(n, 2 * slot->size);
  void *b = rawrealloc(slot->buffer, static_cast<size_t>(want), __FILE__, __LINE__);
  // The slot still holds its old buffer and size here, so a failed growth loses nothing.
  if (!b) return ZLMI_RES_ERR_SPACE;
  // Only the added bytes are cleared. Neither lending nor returning clears the rest, so a borrower
  // from the zeroed pool has to put back the zeros it overwrote.
  if (slot->zeroed)
    std::memset(static_cast<char *>(b) + slot->size, 0, static_cast<size_t>(want - slot->size));
  slot->buffer = b;
  slot->size = want;
  return ZLMI_RES_OK;
}

// The slot below the top that lends buffer, searched from the top; -1.
int64_t findslot(const ZLMI_bufferpool &p, const void *buffer)
{
  // A returned slot below the top keeps its buffer, hence the test of inuse beside the address.
  for (int64_t k = p.top - 1; k >= 0; --k)
    if (p.slots[k].buffer == buffer && p.slots[k].inuse) return k;
  return -1;
}

void freepool(ZLMI_bufferpool *p)
{
  // Runs to the capacity, not the top: slots above the top still own buffers kept for reuse.
  // Buffers still lent go too.
  for (int64_t k = 0; k < p->capacity; ++k) rawfree(p->slots[k].buffer, __FILE__, __LINE__);
  rawfree(p->slots, __FILE__, __LINE__);
  *p = ZLMI_bufferpool{};
}

}  // namespace

int32_t ZLMI_mem_create(ZLMI_mem **out, void *mathenv)
{
  *out = nullptr;
  void *b = rawalloc(sizeof(ZLMI_mem), true, __FILE__, __LINE__);
  if (!b) return ZLMI_RES_ERR_SPACE;
  ZLMI_mem *mem = new (b) ZLMI_mem;
  mem->mathenv = mathenv;
  if (int32_t r = ZLMI_bufferstore_create(mem, &mem->buffers)) {
    rawfree(mem, __FILE__, __LINE__);
    return r;
  }
  *out = mem;
  return ZLMI_RES_OK;
}

void ZLMI_mem_destroy(ZLMI_mem **mem)
{
  if (!*mem) return;
  ZLMI_bufferstore_free(*mem, &(*mem)->buffers);
  rawfree(*mem, __FILE__, __LINE__);
  *mem = nullptr;
}

namespace {

// A block of count elements of size bytes, zeroed when asked; null for none.
int32_t allocblock(void **block, size_t count, size_t size, bool zero, const char *file,
                   int32_t line)
{
  size_t bytes = 0;
  *block = nullptr;
  // An overflowing product is reported as a lack of memory.
  if (!product(count, size, &bytes)) return ZLMI_RES_ERR_SPACE;
  // An empty request succeeds with a null block, so callers tell failure by the code and not by
  // the pointer.
  if (bytes == 0) return ZLMI_RES_OK;
  *block = rawalloc(bytes, zero, file, line);
  return *block ? ZLMI_RES_OK : ZLMI_RES_ERR_SPACE;
}

}  // namespace

int32_t ZLMI_mem_alloc(ZLMI_mem *, void **block, size_t count, size_t size, const char *file,
                       int32_t line)
{
  return allocblock(block, count, size, false, file, line);
}

int32_t ZLMI_mem_calloc(ZLMI_mem *, void **block, size_t count, size_t size, const char *file,
                        int32_t line)
{
  return allocblock(block, count, size, true, file, line);
}

int32_t ZLMI_mem_realloc(ZLMI_mem *, void **block, size_t count, size_t size, const char *file,
                         int32_t line)
{
  size_t bytes = 0;
  if (!product(count, size, &bytes)) return ZLMI_RES_ERR_SPACE;
  // Resizing to nothing frees the block and still counts as success.
  if (bytes == 0) {
    rawfree(*block, file, line);
    *block = nullptr;
    return ZLMI_RES_OK;
  }
  void *b = rawrealloc(*block, bytes, file, line);
  // On failure *block is untouched and still the caller's to free.
  if (!b) return ZLMI_RES_ERR_SPACE;
  *block = b;
  return ZLMI_RES_OK;
}

int32_t ZLMI_mem_growcapacity(ZLMI_mem *mem, void **block, size_t size, int64_t needed,
                              int64_t *capacity, bool zero, const char *file, int32_t line)
{
  if (*capacity >= needed) return ZLMI_RES_OK;
  // A capacity of 8 becomes 16 when 10 are needed and 40 when 40 are; doubling keeps repeated
  // small growths cheap.
  const int64_t want = std::max(needed, 2 * *capacity);
  if (int32_t r = ZLMI_mem_realloc(mem, block, static_cast<size_t>(want), size, file, line))
    return r;
  // Without zero the added elements hold indeterminate values.
  if (zero)
    std::memset(static_cast<char *>(*block) + static_cast<size_t>(*capacity) * size, 0,
                static_cast<size_t>(want - *capacity) * size);
  *capacity = want;
  return ZLMI_RES_OK;
}

void ZLMI_mem_free(ZLMI_mem *, void *block, const char *file, int32_t line)
{
  rawfree(block, file, line);
}

void ZLMI_mem_copy(void *destination, size_t size, size_t count, const void *source)
{
  // The test keeps null pointers away from memcpy when there is nothing to copy. The two ranges
  // must not overlap.
  if (size * count > 0) std::memcpy(destination, source, size * count);
}

sysenvt *ZLMI_mem_getsysenv(const void *) { return source(); }

int32_t ZLMI_bufferstore_create(ZLMI_mem *mem, ZLMI_bufferstore **out)
{
  *out = nullptr;
  void *b = rawalloc(sizeof(ZLMI_bufferstore), true, __FILE__, __LINE__);
  if (!b) return ZLMI_RES_ERR_SPACE;
  *out = new (b) ZLMI_bufferstore;
  (*out)->mem = mem;
  return ZLMI_RES_OK;
}

void ZLMI_bufferstore_release(ZLMI_bufferstore *store)
{
  freepool(&store->plain);
  freepool(&store->zeroed);
}

void ZLMI_bufferstore_free(ZLMI_mem *, ZLMI_bufferstore **store)
{
  if (!*store) return;
  ZLMI_bufferstore_release(*store);
  rawfree(*store, __FILE__, __LINE__);
  *store = nullptr;
}

int64_t ZLMI_bufferstore_inuse(const ZLMI_bufferstore *store, bool zeroed)
{
  const ZLMI_bufferpool &p = zeroed ? store->zeroed : store->plain;
  int64_t n = 0;
  for (int64_t k = 0; k < p.top; ++k) n += p.slots[k].inuse;
  return n;
}

// Lends the slot at the top, growing its buffer if needed; a returned slot lower down waits until
// those above it are back.
int32_t ZLMI_bufferstore_get(ZLMI_bufferstore *store, void **buffer, int64_t size, bool zeroed)
{
  *buffer = nullptr;
  ZLMI_bufferpool &p = pool(store, zeroed);
  // At least one byte, so that each loan has an address of its own by which it is found again.
  const int64_t n = std::max<int64_t>(size, 1);
  if (p.top == p.capacity) {
    // The slot array goes from 0 to 10, then 20, then 40.
    const int64_t want = 2 * p.top < 11 ? 10 : 2 * p.top;
    void *b = rawrealloc(p.slots, static_cast<size_t>(want) * sizeof(ZLMI_bufferslot), __FILE__,
                         __LINE__);
    if (!b) return ZLMI_RES_ERR_SPACE;
    p.slots = static_cast<ZLMI_bufferslot *>(b);
    // The new entries are raw memory; a null buffer of size 0 makes growslot allocate on first
    // use.
    for (int64_t k = p.capacity; k < want; ++k) p.slots[k] = ZLMI_bufferslot{nullptr, 0, zeroed, 0};
    p.capacity = want;
  }
  ZLMI_bufferslot &slot = p.slots[p.top];
  // The top moves only after the growth succeeded, so a failure leaves no slot marked as lent.
  if (int32_t r = growslot(&slot, n)) return r;
  ++p.top;
  slot.inuse = 1;
  *buffer = slot.buffer;
  return ZLMI_RES_OK;
}

// The buffer may move, so other copies of its address go stale; a smaller size leaves it as it is.
// zeroed must name the pool it was borrowed from.
int32_t ZLMI_bufferstore_resize(ZLMI_bufferstore *store, void **buffer, int64_t size, bool zeroed)
{
  ZLMI_bufferpool &p = pool(store, zeroed);
  const int64_t k = *buffer ? findslot(p, *buffer) : -1;
  if (k < 0) {
    *buffer = nullptr;
    return ZLMI_RES_ERR_MIO_INTERNAL;
  }
  if (int32_t r = growslot(&p.slots[k], size)) return r;
  *buffer = p.slots[k].buffer;
  return ZLMI_RES_OK;
}

void ZLMI_bufferstore_put(ZLMI_bufferstore *store, void **buffer, bool zeroed, const char *,
                          int32_t)
{
  if (!*buffer) return;
  ZLMI_bufferpool &p = pool(store, zeroed);
  const int64_t k = findslot(p, *buffer);
  *buffer = nullptr;
  if (k < 0) return;
  // With slots 0, 1 and 2 lent, returning 1 leaves the top at 3; returning 2 then drops it to 1,
  // past both. The buffers stay allocated for later loans.
  p.slots[k].inuse = 0;
  while (p.top > 0 && !p.slots[p.top - 1].inuse) --p.top;
}
