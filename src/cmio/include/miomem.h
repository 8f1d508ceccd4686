// The memory context of the mixed-integer optimizer and its store of
// scratch buffers.
//
// Every block is taken from the system environment of the library's global
// environment (the C library when there is none) with the source file and
// line of the caller as its tag; the context passed to the allocating
// operations is not consulted and may be null. A context holds the math
// environment of its task (handed to the dense kernels) and a buffer store.
//
// The buffer store lends scratch arrays in two pools, one of buffers of no
// promised content and one of buffers that are all zero whenever they are
// not lent (a user of a zeroed buffer gives it back all zero). Each pool is
// a stack of slots: a get takes the slot at the top, growing its buffer to
// max(size, 2 * its size) bytes when short (the zeroed pool zeroes the added
// bytes); a put frees the slot and lowers the top past the free slots
// beneath. Buffers never shrink and are freed with the store.
//
// Results: 0 success, 1 out of space (ZLMI_RES_ERR_SPACE), 10 a buffer the
// pool did not lend (ZLMI_RES_ERR_MIO_INTERNAL). A failed operation leaves
// what it had (block, capacity, pool) in place.
#ifndef ZOLMA_CMIO_MIOMEM_H
#define ZOLMA_CMIO_MIOMEM_H

#include <cstddef>
#include <cstdint>

struct sysenvt;
struct ZLMI_bufferstore;

struct ZLMI_mem {
  void *mathenv = nullptr;  // not owned
  ZLMI_bufferstore *buffers = nullptr;
};

struct ZLMI_bufferslot {
  void *buffer = nullptr;
  int64_t size = 0;  // bytes
  char zeroed = 0;   // 1 in the zeroed pool
  char inuse = 0;
};

struct ZLMI_bufferpool {
  ZLMI_bufferslot *slots = nullptr;
  int64_t capacity = 0, top = 0;  // top: 1 + the highest slot in use
};

struct ZLMI_bufferstore {
  ZLMI_mem *mem = nullptr;  // null for a private store
  ZLMI_bufferpool plain, zeroed;
};

int32_t ZLMI_mem_create(ZLMI_mem **out, void *mathenv);
// Frees the buffer store and the context and nulls the pointer; null is
// ignored.
void ZLMI_mem_destroy(ZLMI_mem **mem);

// count * size bytes into *block, not zeroed (calloc: zeroed); a zero
// product stores null and succeeds.
int32_t ZLMI_mem_alloc(ZLMI_mem *mem, void **block, size_t count, size_t size, const char *file,
                       int32_t line);
int32_t ZLMI_mem_calloc(ZLMI_mem *mem, void **block, size_t count, size_t size, const char *file,
                        int32_t line);
// Resizes *block (null: allocates) to count * size bytes; a zero product
// frees it and stores null. On failure *block stays as it was.
int32_t ZLMI_mem_realloc(ZLMI_mem *mem, void **block, size_t count, size_t size, const char *file,
                         int32_t line);
// Makes room for needed elements of size bytes: nothing when *capacity >=
// needed, else *block is resized to max(needed, 2 * *capacity) elements, the
// added ones zeroed with zero, and *capacity written only on success.
int32_t ZLMI_mem_growcapacity(ZLMI_mem *mem, void **block, size_t size, int64_t needed,
                              int64_t *capacity, bool zero, const char *file, int32_t line);
// Frees a block; null is ignored.
void ZLMI_mem_free(ZLMI_mem *mem, void *block, const char *file, int32_t line);
void ZLMI_mem_copy(void *destination, size_t size, size_t count, const void *source);
// The global environment's system environment; null when there is none.
sysenvt *ZLMI_mem_getsysenv(const void *any);
inline ZLMI_bufferstore *ZLMI_mem_getbufferstore(const ZLMI_mem *mem) { return mem->buffers; }

int32_t ZLMI_bufferstore_create(ZLMI_mem *mem, ZLMI_bufferstore **out);
// Frees every buffer of both pools, the slots and the store; nulls the
// pointer (null is ignored).
void ZLMI_bufferstore_free(ZLMI_mem *mem, ZLMI_bufferstore **store);
// Frees every buffer and the slots of a store that its holder embeds; the
// store is then empty and may lend again.
void ZLMI_bufferstore_release(ZLMI_bufferstore *store);
// Lends a buffer of at least size bytes (0 counts as 1) from the pool that
// zeroed selects. Slot arrays grow to 10 slots while twice the top is below
// 11, else to twice the top.
int32_t ZLMI_bufferstore_get(ZLMI_bufferstore *store, void **buffer, int64_t size, bool zeroed);
// Grows a lent buffer to at least size bytes in its slot (*buffer may
// move); 10, *buffer null, when the pool did not lend it.
int32_t ZLMI_bufferstore_resize(ZLMI_bufferstore *store, void **buffer, int64_t size, bool zeroed);
// Takes a buffer back and nulls *buffer; a null buffer, or one that the
// pool did not lend, changes nothing else.
void ZLMI_bufferstore_put(ZLMI_bufferstore *store, void **buffer, bool zeroed,
                          const char *file = nullptr, int32_t line = 0);
// The number of buffers of a pool that are lent.
int64_t ZLMI_bufferstore_inuse(const ZLMI_bufferstore *store, bool zeroed);

// Typed scratch arrays of count elements.
template <class T>
int32_t ZLMI_bufferstore_getarray(ZLMI_bufferstore *store, T **array, int64_t count, bool zeroed)
{
  void *b = nullptr;
  const int32_t r =
      ZLMI_bufferstore_get(store, &b, count * static_cast<int64_t>(sizeof(T)), zeroed);
  *array = static_cast<T *>(b);
  return r;
}
template <class T>
void ZLMI_bufferstore_putarray(ZLMI_bufferstore *store, T **array, bool zeroed)
{
  void *b = *array;
  ZLMI_bufferstore_put(store, &b, zeroed, __FILE__, __LINE__);
  *array = nullptr;
}

// A buffer of elements of T lent by a store and given back when the holder
// goes, on every way out of a scope.
template <class T>
class ZLMI_scratch {
public:
  ZLMI_scratch(ZLMI_bufferstore *store, bool zeroed) : store_(store), zeroed_(zeroed) {}
  ~ZLMI_scratch() { ZLMI_bufferstore_put(store_, &buffer_, zeroed_, __FILE__, __LINE__); }
  ZLMI_scratch(const ZLMI_scratch &) = delete;
  ZLMI_scratch &operator=(const ZLMI_scratch &) = delete;
  // Room for count elements; 0, or 1 when out of space.
  int32_t get(int64_t count)
  {
    return ZLMI_bufferstore_get(store_, &buffer_, count * static_cast<int64_t>(sizeof(T)), zeroed_);
  }
  T *data() const { return static_cast<T *>(buffer_); }

private:
  ZLMI_bufferstore *store_;
  void *buffer_ = nullptr;
  bool zeroed_;
};

#endif
