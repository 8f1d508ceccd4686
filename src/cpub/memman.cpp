// Memory manager: every block of a system environment comes from here.
//
// Plain mode forwards to mimalloc. Debug mode lays each block of n bytes with
// alignment a out in a raw block of n + a + 95 bytes: the caller's address p
// lies 64 to 63 + a bytes into it, the 8 bytes before p hold the block's slot
// in the registry, and the last 32 bytes hold the end guard (bytes 32..63).
// A release finds the slot through the registry's index of live addresses,
// so that no memory is read that the manager no longer owns, and checks the
// guard; a damaged guard, a block that was not handed out or a double
// release ends in the fatal path. Allocation
// failures give none (with an out-of-space line in the log file); the
// allocation limit makes every allocation after the given count fail.
#include "cpub/memman.h"

#include <execinfo.h>
#include "cpub/mialloc.h"

#include <cstdarg>
#include <cstring>
#include <ctime>

namespace {

// Serves allocation, release and reallocation either straight from the allocator or, when the
// manager's debug flag is set, through a registry of slots. memman_allocex, memman_free and
// memman_realloc pick the path, so a debug block has to go back to the manager that made it. In
// debug mode an allocation takes a slot, indexes the caller's address and writes the guard; a
// release looks the address up, checks the guard and puts the slot on the free list. memman_delete
// scans and reports what is left before it tears down the registry and the lock.
constexpr int kStackDepth = 15;
constexpr size_t kGuardBytes = 32;
constexpr unsigned char kGuardSeed = ' ';

// One registry entry. While inuse is 1 it refers to a raw block and owns its copy of the file
// name; a release frees both, and the slot can then be taken again.
struct memblockt {
  int16_t inuse;
  uint64_t serial;
  void *stack[kStackDepth];
  int32_t depth;
  char *file;
  int32_t line;
  uint64_t rawsize;
  uint64_t alignment;
  unsigned char *raw;
  unsigned char *user;  // the caller's address
  unsigned char seed;
};

}  // namespace

// Slots 0 to used - 1 have been handed out at least once; each is either live, and then in
// byaddress, or linked into the free list. The capacity is 0 or a power of two, as the index masks
// need.
struct memtablet {
  uint64_t serial;  // serial number of the next block
  memblockt *slots;
  // First free slot; next[slot] leads to the following one, and the value capacity ends the chain.
  int64_t freehead;  // == capacity when the free list is empty
  int64_t *next;
  int64_t used;  // slots ever taken
  int64_t capacity;
  // The live slots by caller address: open addressing with linear probing
  // over 2 * capacity entries, -1 for an empty one.
  int64_t *byaddress;
};

namespace {

// Holds the manager's lock for a scope, so that early returns release it too.
class locked {
 public:
  explicit locked(memman *mm) : mm_(mm) { osutil_enterlock(mm_->lock); }
  ~locked() { osutil_leavelock(mm_->lock); }
  locked(const locked &) = delete;
  locked &operator=(const locked &) = delete;

 private:
  memman *mm_;
};

void logline(memman *mm, const char *format, ...) __attribute__((format(printf, 2, 3)));

void logline(memman *mm, const char *format, ...)
{
  if (!mm->log) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(mm->log, format, ap);
  va_end(ap);
  // Flushed after each line so that the text is not left in the stream's buffer if the process
  // dies.
  std::fflush(mm->log);
}

const char *nonull(const char *text) { return text ? text : ""; }

// The local date and time in asctime form, without its newline.
void datetime(char *buffer, size_t size)
{
  std::time_t now = std::time(nullptr);
  std::tm local;
  char text[64];
  if (!localtime_r(&now, &local) || !asctime_r(&local, text)) {
    sysenv_strlcpy(size, buffer, "");
    return;
  }
  text[std::strcspn(text, "\n")] = '\0';
  sysenv_strlcpy(size, buffer, text);
}

// Formats a size into storage of its own. A temporary lives until the end of the full expression,
// so its text can be passed straight to logline, even several times in one call.
struct sizetext {
  char text[96];
  sizetext(int grouped, uint64_t bytes) { sysenv_formatsize(grouped, sizeof text, text, bytes); }
};

bool product(size_t count, size_t size, size_t *bytes)
{
  return !__builtin_mul_overflow(count, size, bytes);
}

void outofspace(memman *mm, int code, uint64_t size, const char *file, int line)
{
  logline(mm, "%d: Out of space while trying to allocate a block of size %llu in file '%s(%d)'\n",
          code, static_cast<unsigned long long>(size), nonull(file), line);
}

int64_t &slotbefore(unsigned char *p) { return *reinterpret_cast<int64_t *>(p - 8); }

// Offset of the caller's address in a raw block: 64 + padding to alignment.
size_t leadbytes(const unsigned char *raw, size_t alignment)
{
  // With raw at an address that is 16 modulo 64 and an alignment of 64, the padding is 48 and the
  // result 112. The outer modulo turns the padding of an already aligned address into 0. The
  // alignment must not be 0.
  uintptr_t at = reinterpret_cast<uintptr_t>(raw) + 64;
  return 64 + (alignment - at % alignment) % alignment;
}

void writeguard(memblockt &b)
{
  // The guard is placed from the end of the raw block, not from the caller's last byte, so spare
  // bytes can lie before it: 100 bytes with alignment 64 make 259 raw bytes; with a lead of 112
  // the caller's part ends at 212 and the guard starts at 227.
  unsigned char *guard = b.raw + b.rawsize - kGuardBytes;
  for (size_t i = 0; i < kGuardBytes; ++i) guard[i] = static_cast<unsigned char>(b.seed + i);
}

void checkguard(memman *mm, const char *file, int line, const memblockt &b)
{
  const unsigned char *guard = b.raw + b.rawsize - kGuardBytes;
  for (unsigned i = 0; i < kGuardBytes; ++i) {
    unsigned expected = static_cast<unsigned char>(b.seed + i);
    if (guard[i] != expected) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "*** Block end guard violation. #%llu at %p. pos: %u expected: %u got %u",
                    static_cast<unsigned long long>(b.serial), static_cast<void *>(b.raw), i,
                    expected, static_cast<unsigned>(guard[i]));
      memman_fatal(file, line, mm, text);
    }
  }
}

// The first entry of the address index to probe for a caller's address.
int64_t addressentry(const memtablet *t, const unsigned char *p)
{
  // Folding the high half into the low half matters because the mask keeps only low bits. The mask
  // works as a modulo since the capacity is a power of two: 1024 slots give 2047.
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull;
  return static_cast<int64_t>((h ^ (h >> 32)) & static_cast<uint64_t>(2 * t->capacity - 1));
}

void indexslot(memtablet *t, int64_t slot)
{
  // The slot's user address must be set by now. Probing ends because at most capacity of the 2 *
  // capacity entries are taken.
  int64_t e = addressentry(t, t->slots[slot].user);
  while (t->byaddress[e] >= 0) e = (e + 1) & (2 * t->capacity - 1);
  t->byaddress[e] = slot;
}

// The entry of the address index that holds the live block at p, or -1.
int64_t findentry(const memtablet *t, const unsigned char *p)
{
  if (t->capacity == 0) return -1;
  for (int64_t e = addressentry(t, p); t->byaddress[e] >= 0; e = (e + 1) & (2 * t->capacity - 1))
    if (t->slots[t->byaddress[e]].user == p) return e;
  return -1;
}

// Removes a live slot from the address index, moving back the entries
// after it that would otherwise no longer be found.
void unindexslot(memtablet *t, int64_t slot)
{
  const int64_t mask = 2 * t->capacity - 1;
  // The slot must still carry the address it was indexed under, since the entry is found by that
  // address.
  int64_t hole = findentry(t, t->slots[slot].user);
  t->byaddress[hole] = -1;
  for (int64_t e = (hole + 1) & mask; t->byaddress[e] >= 0; e = (e + 1) & mask) {
    // With the hole at 5, an entry at 7 whose home is 5 moves (2 >= 2), while one whose home is 6
    // stays (1 < 2), as a probe from 6 never crosses the hole. The place an entry leaves becomes
    // the new hole.
    const int64_t home = addressentry(t, t->slots[t->byaddress[e]].user);
    // The entry may fill the hole when its home does not lie in (hole, e].
    if (((e - home) & mask) >= ((e - hole) & mask)) {
      t->byaddress[hole] = t->byaddress[e];
      t->byaddress[e] = -1;
      hole = e;
    }
  }
}

// The registry slot of a caller's address, or fatal when it names no live
// block. The address is looked up in the index, never read: a block that
// was released already lies in memory the manager no longer owns.
memblockt &liveslot(memman *mm, const char *file, int line, unsigned char *p, bool forrealloc)
{
  memtablet *t = mm->table;
  const int64_t entry = findentry(t, p);
  const uint64_t index = entry < 0 ? static_cast<uint64_t>(t->used) : t->byaddress[entry];
  if (entry < 0) {
    char text[160];
    if (forrealloc)
      std::snprintf(text, sizeof text, "Block at adr. %p is not allocated.\n",
                    static_cast<void *>(p - 8));
    else
      std::snprintf(text, sizeof text, "Invalid block to deallocate: %p. pos: %llu<%llu \n",
                    static_cast<void *>(p), static_cast<unsigned long long>(index),
                    static_cast<unsigned long long>(t->used));
    memman_fatal(file, line, mm, text);
  }
  // The reference points into slots and is good only until growtable replaces that array.
  return t->slots[index];
}

// Grows the registry to max(1024, 2 * used) slots. False when out of memory.
bool growtable(memtablet *t)
{
  // debugalloc calls this only when used equals the capacity, so used is 0, 1024, 2048 and so on,
  // and the capacity stays a power of two.
  int64_t capacity = t->used < 512 ? 1024 : 2 * t->used;
  auto *slots = static_cast<memblockt *>(mialloc().calloc(capacity, sizeof(memblockt)));
  auto *next = static_cast<int64_t *>(mialloc().malloc(capacity * sizeof(int64_t)));
  auto *byaddress = static_cast<int64_t *>(mialloc().malloc(2 * capacity * sizeof(int64_t)));
  // The old arrays are untouched until all three new ones exist, so a failure leaves the registry
  // usable.
  if (!slots || !next || !byaddress) {
    mialloc().free(slots);
    mialloc().free(next);
    mialloc().free(byaddress);
    return false;
  }
  if (t->used > 0) std::memcpy(slots, t->slots, t->used * sizeof(memblockt));
  mialloc().free(t->slots);
  mialloc().free(t->next);
  mialloc().free(t->byaddress);
  t->slots = slots;
  t->next = next;
  t->byaddress = byaddress;
  // The index and the free list are rebuilt, not copied, since both the home of an entry and the
  // end mark of the list depend on the capacity.
  for (int64_t e = 0; e < 2 * capacity; ++e) byaddress[e] = -1;
  t->capacity = capacity;
  t->freehead = capacity;
  for (int64_t i = 0; i < t->used; ++i)
    if (slots[i].inuse) indexslot(t, i);
  for (int64_t i = 0; i < t->used; ++i) {
    if (slots[i].inuse) continue;
    next[i] = t->freehead;
    t->freehead = i;
  }
  return true;
}

int64_t takeslot(memtablet *t)
{
  // Released slots are reused before a new one is taken. The caller must have made sure that one
  // or the other is available.
  if (t->freehead != t->capacity) {
    int64_t slot = t->freehead;
    t->freehead = t->next[slot];
    return slot;
  }
  return t->used++;
}

void *plainalloc(size_t count, size_t size, size_t alignment, int zero)
{
  size_t n;
  // Empty and overflowing requests give null here and in debugalloc alike, so null does not by
  // itself mean that memory ran out.
  if (!product(count, size, &n) || n == 0) return nullptr;
  if (alignment < 2) return zero ? mialloc().calloc(count, size) : mialloc().malloc(n);
  return zero ? mialloc().calloc_aligned(count, size, alignment) : mialloc().malloc_aligned(n, alignment);
}

void *debugalloc(const char *file, int line, memman *mm, size_t count, size_t size,
                 size_t alignment, int zero)
{
  size_t n, rawsize;
  if (!product(count, size, &n) || n == 0) return nullptr;
  if (alignment == 0) alignment = 1;
  // The 95 is the 64 lead bytes plus the 32 guard bytes less one; the padding is at most alignment
  // - 1, so the guard fits behind the caller's n bytes.
  if (__builtin_add_overflow(n, alignment + 95, &rawsize)) {
    outofspace(mm, 935, n, file, line);
    return nullptr;
  }
  char *filecopy = mialloc().strdup(nonull(file));
  if (!filecopy) {
    outofspace(mm, 980, n, file, line);
    return nullptr;
  }
  locked guard(mm);
  memtablet *t = mm->table;
  // Growing has to come before b is bound below, as it replaces the slot array.
  if (t->used == t->capacity && t->freehead == t->capacity && !growtable(t)) {
    outofspace(mm, 953, n, file, line);
    mialloc().free(filecopy);
    return nullptr;
  }
  // The serial counts successful allocations: with a limit of 3, serials 0, 1 and 2 pass and later
  // requests fail, since the serial then stops advancing. No out-of-space line is logged for
  // these.
  if (mm->alloclimit >= 0 && t->serial >= static_cast<uint64_t>(mm->alloclimit)) {
    mialloc().free(filecopy);
    return nullptr;
  }
  auto *raw = static_cast<unsigned char *>(zero ? mialloc().zalloc(rawsize) : mialloc().malloc(rawsize));
  if (!raw) {
    outofspace(mm, 935, rawsize, file, line);
    mialloc().free(filecopy);
    return nullptr;
  }
  logline(mm, "%-10s #%-12llu at %-32p of size %-16s (%-16s) in file '%s(%d)'.\n", "Alloc",
          static_cast<unsigned long long>(t->serial), static_cast<void *>(raw),
          sizetext(1, rawsize).text, sizetext(1, mm->current).text, nonull(file), line);

  int64_t slot = takeslot(t);
  memblockt &b = t->slots[slot];
  b.inuse = 1;
  b.serial = t->serial++;
  b.depth = backtrace(b.stack, kStackDepth);
  b.file = filecopy;
  b.line = line;
  b.rawsize = rawsize;
  b.alignment = alignment;
  b.raw = raw;
  b.seed = kGuardSeed;

  size_t lead = leadbytes(raw, alignment);
  unsigned char *p = raw + lead;
  slotbefore(p) = slot;
  b.user = p;
  indexslot(t, slot);
  writeguard(b);
  if (raw + rawsize - kGuardBytes < p + n) memman_fatal(file, line, mm, "Failure");
  if (reinterpret_cast<uintptr_t>(p) % alignment != 0)
    memman_fatal(file, line, mm, "Alignment failure");
  if (rawsize < n + lead + kGuardBytes) memman_fatal(file, line, mm, "Size failure");

  mm->current += rawsize;
  if (mm->current > mm->maximum) mm->maximum = mm->current;
  return p;
}

void debugfree(const char *file, int line, memman *mm, void *address)
{
  locked guard(mm);
  if (!address) return;
  auto *p = static_cast<unsigned char *>(address);
  memblockt &b = liveslot(mm, file, line, p, false);
  // The address is worked out again from the raw block and its alignment; a mismatch means that
  // the record no longer describes this block.
  if (b.raw + leadbytes(b.raw, b.alignment) != p) {
    char text[96];
    std::snprintf(text, sizeof text, "Invalid free or memory corruption. block: %p", address);
    memman_fatal(file, line, mm, text);
  }
  // Checked while the raw block is still allocated; the log line below likewise needs the record
  // before it is cleared.
  checkguard(mm, file, line, b);
  mm->current -= b.rawsize;
  logline(mm, "%-10s #%-12llu at %-32p of size %-16s (%-16s) in file '%s(%d)'\n", "Free",
          static_cast<unsigned long long>(b.serial), static_cast<void *>(p - 8),
          sizetext(1, b.rawsize).text, sizetext(1, mm->current).text, nonull(file), line);
  mialloc().free(b.raw);
  mialloc().free(b.file);
  b.file = nullptr;
  b.raw = nullptr;
  b.inuse = 0;
  memtablet *t = mm->table;
  int64_t slot = &b - t->slots;
  unindexslot(t, slot);
  t->next[slot] = t->freehead;
  t->freehead = slot;
}

void *debugrealloc(const char *file, int line, memman *mm, void *address, size_t bytes)
{
  // debugfree and debugalloc take the lock themselves, so both are called before it is taken here.
  if (bytes == 0) {
    debugfree(file, line, mm, address);
    return nullptr;
  }
  if (!address) return debugalloc(file, line, mm, bytes, 1, 1, 0);
  locked guard(mm);
  auto *p = static_cast<unsigned char *>(address);
  memblockt &b = liveslot(mm, file, line, p, true);
  // With alignment 1 the lead is 64 wherever the raw block lands. A padded block could need
  // another lead after a move, and its contents would then sit at the wrong offset.
  if (b.alignment != 1) {
    char text[64];
    std::snprintf(text, sizeof text, "%d: Reallocate alignment: %d", 1334,
                  static_cast<int>(b.alignment));
    memman_fatal(file, line, mm, text);
  }
  checkguard(mm, file, line, b);
  size_t rawsize;
  unsigned char *raw = nullptr;
  // The 96 is alignment 1 plus 95, the same overhead as in debugalloc.
  if (!__builtin_add_overflow(bytes, size_t{96}, &rawsize))
    raw = static_cast<unsigned char *>(mialloc().realloc(b.raw, rawsize));
  // On failure the old block, its guard and its record are unchanged, and the caller keeps the old
  // address.
  if (!raw) {
    logline(mm, "Out of space while trying to reallocate a block of size %llu in file '%s(%d)'\n",
            static_cast<unsigned long long>(bytes) + 96, nonull(file), line);
    return nullptr;
  }
  // Unsigned arithmetic wraps, so shrinking works too: going from 196 to 146 raw bytes lowers
  // current by 50.
  mm->current += rawsize - b.rawsize;
  const int64_t slot = &b - mm->table->slots;
  // Must run before user changes, because the entry is found by the old address.
  unindexslot(mm->table, slot);
  b.rawsize = rawsize;
  b.raw = raw;
  b.user = raw + 64;
  indexslot(mm->table, slot);
  b.seed = kGuardSeed;
  slotbefore(raw + 64) = slot;
  writeguard(b);
  return raw + 64;
}

}  // namespace

memman *memman_create(int32_t debug, int64_t alloclimit, void *handle, sysenv_malloccb alloc,
                      sysenv_calloccb calloc, sysenv_realloccb realloc, sysenv_freecb free)
{
  auto *mm = static_cast<memman *>(mialloc().zalloc(sizeof(memman)));
  if (!mm) return nullptr;
  std::memcpy(mm->begin, "begin", 6);
  mm->table = static_cast<memtablet *>(mialloc().zalloc(sizeof(memtablet)));
  if (!mm->table) {
    mialloc().free(mm);
    return nullptr;
  }
  mm->debug = debug;
  mm->alloclimit = alloclimit;
  mm->handle = handle;
  mm->alloccb = alloc;
  mm->calloccb = calloc;
  mm->realloccb = realloc;
  mm->freecb = free;
  mm->lock = static_cast<syslockt *>(mialloc().malloc(sizeof(syslockt)));
  // memman_delete copes with a half-built manager: lockvalid is still 0, so it skips the steps
  // that would take the lock.
  if (!mm->lock || sysenv_initlock(mm->lock, 0) != 0) {
    memman_delete(__FILE__, __LINE__, &mm);
    return nullptr;
  }
  mm->lockvalid = 1;
  return mm;
}

int64_t memman_delete(const char *file, int line, memman **manager)
{
  if (!manager || !*manager) return 0;
  memman *mm = *manager;
  int64_t leaking = 0;
  memtablet *t = mm->table;
  logline(mm, "Deleting mem manager. Scanning memory\n");
  if (mm->debug && mm->lockvalid) memman_scan(file, line, mm, 0);
  logline(mm, "\nMaximum allocated: %s\n\n", sizetext(1, mm->maximum).text);
  logline(mm, "Checking leaks\n");
  if (mm->debug && t) {
    for (int64_t i = 0; i < t->used; ++i) {
      const memblockt &b = t->slots[i];
      if (!b.inuse) continue;
      if (leaking++ == 0) logline(mm, "**** ALLOCATED  BLOCKS LEFT\n");
      logline(mm, "#%-llu at %p is allocated (leaking). Allocated at %s(%d).\n",
              static_cast<unsigned long long>(b.serial), static_cast<void *>(b.raw), nonull(b.file),
              b.line);
    }
  }
  logline(mm, "Done checking leaks\n");
  // The log is closed after the leak report and before the lock is destroyed, because
  // memman_closelog takes that lock.
  if (mm->lockvalid) memman_closelog(mm);
  if (t) {
    // Leaked blocks stay allocated (their owners may still use them); only
    // the registry's own copies of their file names go with it.
    for (int64_t i = 0; i < t->used; ++i)
      if (t->slots[i].inuse) mialloc().free(t->slots[i].file);
    mialloc().free(t->slots);
    mialloc().free(t->next);
    mialloc().free(t->byaddress);
    mialloc().free(t);
  }
  if (mm->lockvalid) osutil_deletelock(mm->lock);
  mialloc().free(mm->lock);
  mialloc().free(mm);
  *manager = nullptr;
  return leaking;
}

void *memman_allocex(const char *file, int line, memman *mm, size_t count, size_t size,
                     size_t alignment, int zero)
{
  if (!mm->debug) return plainalloc(count, size, alignment, zero);
  return debugalloc(file, line, mm, count, size, alignment, zero);
}

void *memman_alloc(const char *file, int line, memman *mm, size_t count, size_t size)
{
  return memman_allocex(file, line, mm, count, size, 1, 0);
}

void *memman_calloc(const char *file, int line, memman *mm, size_t count, size_t size)
{
  return memman_allocex(file, line, mm, count, size, 1, 1);
}

void *memman_allocalign(const char *file, int line, memman *mm, size_t count, size_t size,
                        size_t alignment)
{
  return memman_allocex(file, line, mm, count, size, alignment, 0);
}

char *memman_strdup(const char *file, int line, memman *mm, const char *text)
{
  // A null text is copied as an empty string. The size is thus at least 1, so a null result means
  // that the allocation failed.
  text = nonull(text);
  size_t n = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(memman_alloc(file, line, mm, n, 1));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void memman_free(const char *file, int line, memman *mm, void *address)
{
  if (!mm->debug) {
    mialloc().free(address);
    return;
  }
  debugfree(file, line, mm, address);
}

void *memman_realloc(const char *file, int line, memman *mm, void *address, size_t bytes)
{
  if (!mm->debug) return mialloc().realloc(address, bytes);
  return debugrealloc(file, line, mm, address, bytes);
}

void memman_scan(const char *file, int line, memman *mm, int32_t)
{
  if (!mm->debug) return;
  locked guard(mm);
  if (std::strcmp(mm->begin, "begin") != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "begin guard of mman: %p", static_cast<void *>(mm));
    memman_fatal(file, line, mm, text);
  }
  logline(mm, "Scanning memory at '%s'(%d)\n", nonull(file), line);
  memtablet *t = mm->table;
  uint64_t blocks = 0, bytes = 0;
  for (int64_t i = 0; i < t->used; ++i) {
    const memblockt &b = t->slots[i];
    if (!b.inuse) continue;
    ++blocks;
    bytes += b.rawsize;
    // The first damaged guard is fatal, so the totals below are logged only when the guards of all
    // live blocks hold.
    checkguard(mm, file, line, b);
  }
  logline(mm, "Space usage. Number of blocks: %s  Current usage: %s Maximum usage: %s\n",
          sizetext(0, blocks).text, sizetext(1, bytes).text, sizetext(1, mm->maximum).text);
}

void memman_openlog(memman *mm, const char *filename, const char *header)
{
  // Done before the lock is taken here, because memman_closelog takes it itself.
  memman_closelog(mm);
  locked guard(mm);
  sysenv_strlcpy(sizeof mm->logname, mm->logname, filename);
  // A file that cannot be opened leaves logging off, since logline does nothing without a stream.
  mm->log = filename ? std::fopen(filename, "w") : nullptr;
  if (!mm->log) {
    mm->logname[0] = '\0';
    return;
  }
  char when[64];
  datetime(when, sizeof when);
  logline(mm, "Header: %s\n", nonull(header));
  logline(mm, "\nFile opened: %s\n", when);
}

void memman_closelog(memman *mm)
{
  locked guard(mm);
  if (!mm->log) return;
  char when[64];
  datetime(when, sizeof when);
  logline(mm, "\nFile closed: %s\n", when);
  std::fclose(mm->log);
  mm->log = nullptr;
  mm->logname[0] = '\0';
}

void memman_setfatalfunc(memman *mm, sysenv_fatalfunc function, void *handle)
{
  locked guard(mm);
  mm->fatalfunc = function;
  mm->fatalhandle = handle;
}

int32_t memman_getdebug(const memman *mm) { return mm->debug; }

void memman_processmemory(const memman *, uint64_t *current, uint64_t *peak)
{
  size_t elapsed, user, system, rss, peakrss, commit, peakcommit, faults;
  // The figures cover the whole process, not just the blocks of this manager.
  mialloc().process_info(&elapsed, &user, &system, &rss, &peakrss, &commit, &peakcommit, &faults);
  *current = rss;
  *peak = peakrss;
}

void memman_fatal(const char *file, int line, memman *mm, const char *text)
{
  // Without a manager there is neither a log nor a callback, so the call site goes to standard
  // output; the text itself is not printed.
  if (!mm) {
    std::printf("Fatal error in file '%s(%d)'\n", nonull(file), line);
    sys_exitprocess(-99);
  }
  char message[2304];
  std::snprintf(message, sizeof message, "Message(%s): %s\n", mm->name, nonull(text));
  logline(mm, "Fatal error in file '%s(%d)'\n", nonull(file), line);
  logline(mm, "%s", message);
  // Closed before the callback runs, so the log is finished even if the callback does not come
  // back.
  memman_closelog(mm);
  if (mm->fatalfunc) mm->fatalfunc(mm->fatalhandle, file, line, message, -1);
  // Reached when there is no callback or when it returns; callers rely on this function never
  // returning.
  sys_exitprocess(-99);
}
