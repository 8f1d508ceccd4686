// The name store of a task (see zolmanam.h): slots, packed text, growth
// with compaction, the puts with and without an index, the radix duplicate
// search, the index build, and the item hooks that the dimension code calls.
//
// Growth lays the live names out compactly and at least doubles the live
// size, never going below 8 bytes per constraint, variable, cone and matrix
// variable of capacity, so that naming items one by one costs amortized
// constant time per byte.
#include "zolma/zolmanam.h"

#include <algorithm>
#include <cstring>

#include "cpub/hashtabl.h"
#include "cpub/sysenv.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// A null name counts as length 0, so the puts below treat null and "" alike.
int64_t namelength(const char *name) { return name ? static_cast<int64_t>(std::strlen(name)) : 0; }

// Capacity of a class (the item capacity of its slot array).
int64_t classcapacity(const zlmtaskt *task, int32_t c)
{
  // Classes 0-3 report their allocated maximum; the others have none here and fall back to the
  // current count.
  switch (c) {
  case ZOLMANAM_CON: return task->maxnumcon;
  case ZOLMANAM_VAR: return task->maxnumvar;
  case ZOLMANAM_CONE: return task->maxnumcone;
  case ZOLMANAM_BARVAR: return task->maxnumbarvar;
  default: return zolmanam_count(task, c);
  }
}

// The bytes a name needs at the end of the text after growth: either
// enough free bytes, or a grow first.
int32_t makeroom(zlmtaskt *task, int64_t needed)
{
  // needed must include the terminator, so a name of length 3 asks for 4 bytes. A grow rewrites or
  // replaces the text and changes slots, so a pointer or offset taken before this call must be
  // fetched again after it.
  zolmanam_store &s = task->names;
  if (s.freebytes >= needed) return ZLM_RES_OK;
  return zolmanam_grow(task, needed);
}

// Appends a name (with its terminator) at the end of the used text and
// returns its offset; the room was made before.
int64_t appendtext(zlmtaskt *task, const char *name, int64_t length)
{
  zolmanam_store &s = task->names;
  // Used bytes fill the front of the block and free bytes the back, so the first free offset is
  // the difference. With capacity 32 and freebytes 20, a name of length 3 goes to offset 12, its
  // terminator to 15, and freebytes drops to 16.
  const int64_t at = s.capacity - s.freebytes;
  std::memcpy(s.text + at, name, static_cast<size_t>(length));
  s.text[at + length] = '\0';
  s.freebytes -= length + 1;
  return at;
}

}  // namespace

// ---- Life cycle -------------------------------------------------------------------

int32_t zolmanam_create(zlmtaskt *task)
{
  zolmanam_store &s = task->names;
  // The single zeroed byte is the shared empty string at offset 0. With no free bytes left, the
  // first non-empty put goes through zolmanam_grow. The slot, index and inforce arrays are not set
  // here, so they must already be zero.
  s.text = SYSENV_CALLOC(task->sys, 1, char);
  if (!s.text) return ZLM_RES_ERR_SPACE;
  s.capacity = 1;
  s.freebytes = 0;
  s.objoffset = 0;
  return ZLM_RES_OK;
}

void zolmanam_free(zlmtaskt *task)
{
  zolmanam_store &s = task->names;
  for (int32_t c = 0; c < ZOLMANAM_NUMCLASSES; ++c) {
    // The address is passed because the rest of the store reads a null index pointer as "no index"
    // after a destroy.
    hashtabl_destroy(&s.index[c]);
    if (s.slots[c]) SYSENV_FREE(task->sys, s.slots[c]);
    s.slots[c] = nullptr;
  }
  if (s.text) SYSENV_FREE(task->sys, s.text);
  s.text = nullptr;
  s.capacity = s.freebytes = s.objoffset = 0;
}

int64_t zolmanam_count(const zlmtaskt *task, int32_t c)
{
  // The counts live in the task, not in the store. The hooks below therefore depend on whether
  // they run before or after the caller changes a count.
  switch (c) {
  case ZOLMANAM_CON: return task->numcon;
  case ZOLMANAM_VAR: return task->numvar;
  case ZOLMANAM_CONE: return task->numcone;
  case ZOLMANAM_BARVAR: return task->numbarvar;
  case ZOLMANAM_DOMAIN: return zolmadomain_getnumdomain(task);
  case ZOLMANAM_ACC: return zolmaacc_getnumacc(task);
  case ZOLMANAM_DJC: return zolmadjc_getnumdjc(task);
  default: SYSENV_ASSERT(task->sys, false); return 0;
  }
}

// ---- Item hooks -----------------------------------------------------------------------

void zolmanam_onappend(zlmtaskt *task, int32_t c, int64_t num)
{
  SYSENV_ASSERT(task->sys, num >= 0);
  // An empty append leaves before inforce is cleared, so an index in force stays in force.
  if (num == 0) return;
  zolmanam_store &s = task->names;
  // The index itself survives. It only stops refusing duplicates: puts now go through carriedput
  // until the next lookup puts the index back in force.
  s.inforce[c] = 0;
  if (!s.slots[c])
    zolmasys_fatalstop(task, __FILE__, __LINE__, "Unexpected NULL nameptr[%d]: %p num: %lld\n",
                       c, static_cast<void *>(s.slots[c]), static_cast<long long>(num));
  // The count must still be the old one and the slot array already large enough. With 5 items and
  // num 3, slots 5, 6 and 7 are cleared. The new items are unnamed, so a carried index needs no
  // entries for them.
  const int64_t first = zolmanam_count(task, c);
  std::fill(s.slots[c] + first, s.slots[c] + first + num, int64_t{0});
}

void zolmanam_onappendcons(zlmtaskt *task, int64_t num) { zolmanam_onappend(task, ZOLMANAM_CON, num); }
void zolmanam_onappendvars(zlmtaskt *task, int64_t num) { zolmanam_onappend(task, ZOLMANAM_VAR, num); }
void zolmanam_onappendcones(zlmtaskt *task, int64_t num)
{
  zolmanam_onappend(task, ZOLMANAM_CONE, num);
}
void zolmanam_onappendbarvars(zlmtaskt *task, int64_t num)
{
  zolmanam_onappend(task, ZOLMANAM_BARVAR, num);
}
void zolmanam_onappenddomains(zlmtaskt *task, int64_t num)
{
  zolmanam_onappend(task, ZOLMANAM_DOMAIN, num);
}
void zolmanam_onappendaccs(zlmtaskt *task, int64_t num) { zolmanam_onappend(task, ZOLMANAM_ACC, num); }
void zolmanam_onappenddjcs(zlmtaskt *task, int64_t num) { zolmanam_onappend(task, ZOLMANAM_DJC, num); }

void zolmanam_onmaxnum(zlmtaskt *task, int32_t c, int64_t *slots)
{
  zolmanam_store &s = task->names;
  const int64_t count = zolmanam_count(task, c);
  // Only the slots of existing items are copied. Entries beyond count keep whatever the new array
  // holds until zolmanam_onappend clears them, so no item may be counted before that hook has run.
  if (count > 0) {
    if (!s.slots[c] || !slots) zolmasys_fatalstop(task, __FILE__, __LINE__, "nameclass: %d\n", c);
    std::copy(s.slots[c], s.slots[c] + count, slots);
  }
  if (s.slots[c]) SYSENV_FREE(task->sys, s.slots[c]);
  s.slots[c] = slots;
  // The index is kept as an index carried by appends (a file reader grows
  // its classes item by item) and follows the new capacity at its next use.
  if (!slots) zolmanam_dropindex(task, c);
  s.inforce[c] = 0;
}

void zolmanam_onmaxnumcon(zlmtaskt *task, int64_t *slots) { zolmanam_onmaxnum(task, ZOLMANAM_CON, slots); }
void zolmanam_onmaxnumvar(zlmtaskt *task, int64_t *slots) { zolmanam_onmaxnum(task, ZOLMANAM_VAR, slots); }
void zolmanam_onmaxnumcone(zlmtaskt *task, int64_t *slots)
{
  zolmanam_onmaxnum(task, ZOLMANAM_CONE, slots);
}
void zolmanam_onmaxnumbarvar(zlmtaskt *task, int64_t *slots)
{
  zolmanam_onmaxnum(task, ZOLMANAM_BARVAR, slots);
}
void zolmanam_onmaxnumdomain(zlmtaskt *task, int64_t *slots)
{
  zolmanam_onmaxnum(task, ZOLMANAM_DOMAIN, slots);
}
void zolmanam_onmaxnumacc(zlmtaskt *task, int64_t *slots) { zolmanam_onmaxnum(task, ZOLMANAM_ACC, slots); }
void zolmanam_onmaxnumdjc(zlmtaskt *task, int64_t *slots) { zolmanam_onmaxnum(task, ZOLMANAM_DJC, slots); }

void zolmanam_onremove(zlmtaskt *task, int32_t c, int64_t start, int64_t n, const int32_t *order,
                       int64_t *scratch)
{
  zolmanam_store &s = task->names;
  // An index entry is an item number, and a removal renumbers items, so the index cannot be
  // carried over as it can for appends.
  zolmanam_dropindex(task, c);
  // n is checked against the task's count, so this hook must run before the caller lowers it.
  SYSENV_ASSERT(task->sys, n == zolmanam_count(task, c) && start >= 0 && start <= n);
  const int64_t len = n - start;
  if (len == 0) return;
  int64_t *slots = s.slots[c] + start;
  // The new order is gathered in scratch first, because writing in place could overwrite a slot
  // that a later k still reads. With start 2, slots 10, 20, 30 from there on and order 0, 2, 1,
  // the result is 10, 30, 20. Lowering the count by one then drops the item whose name was at 20.
  for (int64_t k = 0; k < len; ++k) {
    SYSENV_ASSERT(task->sys, order[k] >= 0 && order[k] < len);
    scratch[k] = slots[order[k]];
  }
  std::copy(scratch, scratch + len, slots);
}

void zolmanam_onremovecons(zlmtaskt *task, int64_t start, int64_t n, const int32_t *order,
                           int64_t *scratch)
{
  zolmanam_onremove(task, ZOLMANAM_CON, start, n, order, scratch);
}
void zolmanam_onremovevars(zlmtaskt *task, int64_t start, int64_t n, const int32_t *order,
                           int64_t *scratch)
{
  zolmanam_onremove(task, ZOLMANAM_VAR, start, n, order, scratch);
}
void zolmanam_onremovecones(zlmtaskt *task, int64_t start, int64_t n, const int32_t *order,
                            int64_t *scratch)
{
  zolmanam_onremove(task, ZOLMANAM_CONE, start, n, order, scratch);
}
void zolmanam_onremovebarvars(zlmtaskt *task, int64_t start, int64_t n, const int32_t *order,
                              int64_t *scratch)
{
  zolmanam_onremove(task, ZOLMANAM_BARVAR, start, n, order, scratch);
}

void zolmanam_dropindex(zlmtaskt *task, int32_t c)
{
  // Clearing inforce together with the index keeps the two consistent: a class without an index is
  // never marked as in force.
  hashtabl_destroy(&task->names.index[c]);
  task->names.inforce[c] = 0;
}
void zolmanam_dropconindex(zlmtaskt *task) { zolmanam_dropindex(task, ZOLMANAM_CON); }
void zolmanam_dropvarindex(zlmtaskt *task) { zolmanam_dropindex(task, ZOLMANAM_VAR); }
void zolmanam_dropconeindex(zlmtaskt *task) { zolmanam_dropindex(task, ZOLMANAM_CONE); }
void zolmanam_dropbarvarindex(zlmtaskt *task) { zolmanam_dropindex(task, ZOLMANAM_BARVAR); }
void zolmanam_dropaccindex(zlmtaskt *task) { zolmanam_dropindex(task, ZOLMANAM_ACC); }
void zolmanam_dropdjcindex(zlmtaskt *task) { zolmanam_dropindex(task, ZOLMANAM_DJC); }

// ---- Accessors --------------------------------------------------------------------------

const char *zolmanam_getname(const zlmtaskt *task, int32_t c, int64_t item)
{
  // An unnamed item has slot 0 and so yields the empty string at offset 0, not null. The item is
  // not range checked here.
  const zolmanam_store &s = task->names;
  return s.text + s.slots[c][item];
}

const char *zolmanam_getconname(const zlmtaskt *task, int64_t i)
{
  return zolmanam_getname(task, ZOLMANAM_CON, i);
}
const char *zolmanam_getvarname(const zlmtaskt *task, int64_t j)
{
  return zolmanam_getname(task, ZOLMANAM_VAR, j);
}
const char *zolmanam_getconename(const zlmtaskt *task, int64_t k)
{
  SYSENV_ASSERT(task->sys, k >= 0 && k < task->numcone);
  return zolmanam_getname(task, ZOLMANAM_CONE, k);
}
const char *zolmanam_getbarvarname(const zlmtaskt *task, int64_t j)
{
  return zolmanam_getname(task, ZOLMANAM_BARVAR, j);
}
const char *zolmanam_getdomainname(const zlmtaskt *task, int64_t k)
{
  return zolmanam_getname(task, ZOLMANAM_DOMAIN, k);
}
const char *zolmanam_getaccname(const zlmtaskt *task, int64_t k)
{
  return zolmanam_getname(task, ZOLMANAM_ACC, k);
}
const char *zolmanam_getdjcname(const zlmtaskt *task, int64_t k)
{
  return zolmanam_getname(task, ZOLMANAM_DJC, k);
}
const char *zolmanam_getobjname(const zlmtaskt *task)
{
  return task->names.text + task->names.objoffset;
}

// ---- Growth ----------------------------------------------------------------------------

int32_t zolmanam_grow(zlmtaskt *task, int64_t bytes)
{
  zolmanam_store &s = task->names;
  // live is an upper bound: each empty name is counted as one byte although it takes none in the
  // new layout. This is what guarantees used <= n further down.
  int64_t live = s.text ? namelength(zolmanam_getobjname(task)) + 1 : 1;
  for (int32_t c = 0; c < ZOLMANAM_NUMCLASSES; ++c) {
    const int64_t count = zolmanam_count(task, c);
    for (int64_t k = 0; k < count; ++k) live += namelength(zolmanam_getname(task, c, k)) + 1;
  }
  // The last 1 pays for the zero byte at offset 0. With objective "obj", item names "x1" and "",
  // and bytes 4, live is 4 + 3 + 1 = 8 and n is 8 + 8 + 1 = 17. Only 1 + 4 + 3 = 8 bytes are then
  // used, leaving 9 free.
  int64_t n = live + std::max(bytes, live) + 1;
  // The first operand is widened to 64 bits so that neither the sum nor the product is computed in
  // 32 bits.
  const int64_t floor = 8 * (int64_t{task->maxnumcon} + task->maxnumvar + task->maxnumbarvar +
                             task->maxnumcone);
  if (floor >= n) n = floor;
  // The zeroed block supplies the empty string at offset 0. Nothing in the store has changed yet,
  // so a failed allocation leaves all names and slots as they were.
  auto *fresh = SYSENV_CALLOC(task->sys, static_cast<size_t>(n), char);
  if (!fresh) return resreport_err_space(__FILE__, __LINE__, task);

  // Compact layout in the new block: the objective name at 1, then the
  // item names class by class.
  int64_t used = 1;
  // Returns the new offset of a name, or 0 for an empty one, which takes no bytes. This also
  // returns an empty objective name, which zolmanam_setobjname stores with a byte of its own, to
  // offset 0.
  auto place = [&](const char *name) -> int64_t {
    const int64_t length = namelength(name);
    if (length == 0) return 0;
    std::memcpy(fresh + used, name, static_cast<size_t>(length) + 1);
    const int64_t at = used;
    used += length + 1;
    return at;
  };
  const int64_t objoffset = s.text ? place(zolmanam_getobjname(task)) : 0;
  for (int32_t c = 0; c < ZOLMANAM_NUMCLASSES; ++c) {
    const int64_t count = zolmanam_count(task, c);
    // Each name is read through its old slot before that slot is overwritten, so every slot must
    // be visited exactly once. A second visit would apply a new offset to the old text.
    for (int64_t k = 0; k < count; ++k) s.slots[c][k] = place(zolmanam_getname(task, c, k));
  }
  // The slots now point into the new layout; the text still holds the old.
  s.objoffset = objoffset;
  SYSENV_ASSERT(task->sys, used <= n);
  // The text never shrinks. When the present block is already large enough, the compact layout is
  // built in the fresh block and copied back, since slots need not follow text order and sliding
  // names in place could overwrite live ones. The indexes are left alone in both cases: they hold
  // item numbers, and every table call is handed the current slots and text.
  if (s.capacity < n) {
    if (s.text) SYSENV_FREE(task->sys, s.text);
    s.text = fresh;
    s.capacity = n;
  } else {
    std::memcpy(s.text, fresh, static_cast<size_t>(used));
    SYSENV_FREE(task->sys, fresh);
  }
  s.freebytes = s.capacity - used;
  // Holds because capacity is at least n in both branches, and n exceeds used by at least bytes.
  SYSENV_ASSERT(task->sys, s.freebytes >= bytes);
  return ZLM_RES_OK;
}

// ---- Puts ------------------------------------------------------------------------------

namespace {

// The index of a class sized to the class capacity, which may have changed
// since the index was made; discarded when the memory for it is short.
hashtablt *currentindex(zlmtaskt *task, int32_t c)
{
  zolmanam_store &s = task->names;
  hashtablt *index = s.index[c];
  const int64_t capacity = classcapacity(task, c);
  // The resize is done here, at the next use, rather than in zolmanam_onmaxnum, so several
  // capacity changes in a row cost one resize.
  if (index && index->capacity != capacity && !hashtabl_resize(index, s.slots[c], s.text, capacity))
    zolmanam_dropindex(task, c);
  // Read again from the store, not from the local pointer, which is stale once the index has been
  // dropped. On null, the puts fall back to the plain put and the lookups build a new index.
  return s.index[c];
}

// The text and slot side of a put, leaving the index alone.
int32_t storename(zlmtaskt *task, int32_t c, int64_t item, const char *name)
{
  zolmanam_store &s = task->names;
  // The old length is the room the item owns. An unnamed item has old 0, so any non-empty name is
  // longer and gets appended. That keeps the in-place copy below from ever writing over the shared
  // zero byte at offset 0.
  const int64_t old = namelength(zolmanam_getname(task, c, item));
  const int64_t length = namelength(name);
  // Only the slot is cleared; the old bytes stay dead in the text until a growth.
  if (length == 0) {
    s.slots[c][item] = 0;
    return ZLM_RES_OK;
  }
  if (length > old) {
    if (const int32_t r = makeroom(task, length + 1)) return r;
    if (s.freebytes < length + 1)
      zolmasys_fatalstop(task, __FILE__, __LINE__,
                         "Not room for the name. lname: %lld namesurp: %lld\n",
                         static_cast<long long>(length), static_cast<long long>(s.freebytes));
    s.slots[c][item] = appendtext(task, name, length);
    return ZLM_RES_OK;
  }
  // The name fits over the old one, terminator included. Room given up this way is not remembered:
  // after "x12" is replaced by "ab", a later "abc" is longer than the current name and is
  // appended.
  std::memcpy(s.text + s.slots[c][item], name, static_cast<size_t>(length) + 1);
  return ZLM_RES_OK;
}

// A plain put into a class whose index appends have carried: the index
// follows the put, and is discarded when the new name is already held.
int32_t carriedput(zlmtaskt *task, int32_t c, int64_t item, const char *name)
{
  zolmanam_store &s = task->names;
  const auto i32 = static_cast<int32_t>(item);
  // The entry must go while slot and text still hold the old name, because the table finds an item
  // through its name.
  if (s.slots[c][item] != 0) hashtabl_remove(s.index[c], s.slots[c], s.text, i32);
  // On failure the item keeps its old name but is already out of the index. An index that misses a
  // named item would give wrong lookups, so it is dropped.
  if (const int32_t r = storename(task, c, item, name)) {
    zolmanam_dropindex(task, c);
    return r;
  }
  // A refused insert does not fail the put. The name stays stored, the index goes, and a duplicate
  // shows up when zolmanam_buildindex next runs.
  if (s.slots[c][item] != 0 && !hashtabl_insert(s.index[c], s.slots[c], s.text, i32))
    zolmanam_dropindex(task, c);
  return ZLM_RES_OK;
}

}  // namespace

int32_t zolmanam_putnameplain(zlmtaskt *task, int32_t c, int64_t item, const char *name)
{
  // The index is dropped before the name changes, since this put does not maintain it and stale
  // entries would remain.
  zolmanam_dropindex(task, c);
  return storename(task, c, item, name);
}

int32_t zolmanam_putname(zlmtaskt *task, int32_t c, int64_t item, const char *name)
{
  zolmanam_store &s = task->names;
  // Runs a second time only after a growth. The growth comes before any change to the index or
  // slot, so its failure leaves the item untouched, and the second pass finds enough free bytes.
  for (;;) {
    hashtablt *index = currentindex(task, c);
    if (!index) return zolmanam_putnameplain(task, c, item, name);
    // An index that is only carried does not refuse duplicates, so the result of a put depends on
    // whether a lookup has happened since the last append or capacity change.
    if (!s.inforce[c]) return carriedput(task, c, item, name);
    SYSENV_ASSERT(task->sys, s.text != nullptr && item >= 0);
    const int64_t count = zolmanam_count(task, c);
    if (item >= count)
      sysenv_fatal(task->sys, __FILE__, __LINE__, "nameclass: %d i: %lld < %lld", c,
                   static_cast<long long>(item), static_cast<long long>(count));
    const int64_t old = namelength(zolmanam_getname(task, c, item));
    const int64_t length = namelength(name);
    if (length > old && s.freebytes < length + 1) {
      if (const int32_t r = zolmanam_grow(task, length + 1)) return r;
      if (s.freebytes < length + 1)
        zolmasys_fatalstop(task, __FILE__, __LINE__, "lname: %lld namesurp: %lld\n",
                           static_cast<long long>(length), static_cast<long long>(s.freebytes));
      continue;
    }
    const auto i32 = static_cast<int32_t>(item);
    // The item's own entry is taken out before the duplicate test; otherwise putting the name an
    // item already has would be refused as a duplicate of itself.
    if (old > 0) hashtabl_remove(index, s.slots[c], s.text, i32);
    if (length == 0) {
      s.slots[c][item] = 0;
      return ZLM_RES_OK;
    }
    if (hashtabl_contains(index, s.slots[c], s.text, name)) {
      // A refusal must leave the item as it was. Slot and text are still unchanged here, so
      // putting the entry back is enough.
      if (old > 0) hashtabl_insert(index, s.slots[c], s.text, i32);
      return resreport_err_dup_name(__FILE__, __LINE__, task, name, "");
    }
    if (length > old)
      s.slots[c][item] = appendtext(task, name, length);
    else
      std::memcpy(s.text + s.slots[c][item], name, static_cast<size_t>(length) + 1);
    // The name was just found absent and the index matches the class capacity, so a refused insert
    // means the store is inconsistent.
    if (!hashtabl_insert(index, s.slots[c], s.text, i32))
      zolmasys_fatalstop(task, __FILE__, __LINE__, "Should not fail i: %d name: %s", i32, name);
    return ZLM_RES_OK;
  }
}

int32_t zolmanam_setobjname(zlmtaskt *task, const char *name)
{
  // There is no in-place case: each call uses length + 1 bytes, even for an empty name, and the
  // previous objective name stays dead until a growth.
  zolmanam_store &s = task->names;
  const int64_t length = namelength(name);
  if (const int32_t r = makeroom(task, length + 1)) return r;
  s.objoffset = appendtext(task, name ? name : "", length);
  return ZLM_RES_OK;
}

// ---- Duplicate search ------------------------------------------------------------------

namespace {

// Maps the signed values -128 to 127 onto 0 to 255 whether plain char is signed or not. 'a' (97)
// gives 225, and byte 0xE9 (-23) gives 105. Bucket 128 belongs to the zero byte, which cannot
// occur inside a name, so 255 entries are enough for noted.
int32_t bucketof(char ch) { return static_cast<int32_t>(static_cast<signed char>(ch)) + 128; }

}  // namespace

// A most-significant-character radix partition: items are split by their
// first character, each group again by the next one, until a group holds two
// items whose names end at the same depth.
int32_t zolmanam_findduplicate(zlmtaskt *task, int32_t c, int64_t *first, int64_t *second)
{
  const int64_t count = zolmanam_count(task, c);
  *first = *second = count;
  if (count < 2) return ZLM_RES_OK;
  // Item numbers run from 0 to n - 1, so n itself serves as "none": an empty bucket, the end of a
  // list, or no item found yet.
  const auto n = static_cast<int32_t>(count);
  int32_t result = ZLM_RES_OK;
  // link chains the items of one group, pos is the next character to examine in each name, stack
  // holds the heads of the groups still to be split, and noted lists the buckets filled by the
  // current split.
  int32_t *length = nullptr, *pos = nullptr, *link = nullptr, *stack = nullptr, *noted = nullptr;
  ZOLMABUF_GET(task, n, 0, &length, &result);
  ZOLMABUF_GET(task, n, 0, &pos, &result);
  ZOLMABUF_GET(task, n, 0, &link, &result);
  ZOLMABUF_GET(task, n, 0, &stack, &result);
  ZOLMABUF_GET(task, 255, 0, &noted, &result);
  if (result == ZLM_RES_OK) {
    int32_t bucket[256];
    std::fill(bucket, bucket + 256, n);
    for (int32_t k = 0; k < n; ++k) {
      const char *name = zolmanam_getname(task, c, k);
      length[k] = static_cast<int32_t>(std::strlen(name));
      // Unnamed items join no group, so any number of them may exist without counting as
      // duplicates.
      if (length[k] == 0) continue;
      pos[k] = 1;
      const int32_t b = bucketof(name[0]);
      // Items are pushed at the front, so each split reverses the list order. The caller therefore
      // cannot rely on *first being smaller than *second.
      link[k] = bucket[b];
      bucket[b] = k;
    }
    int32_t top = 0;
    // Groups are non-empty and disjoint, so at most n heads are on the stack at once and n entries
    // suffice. Each bucket is emptied on the way for the splits below.
    for (int32_t &head : bucket) {
      if (head != n) stack[top++] = head;
      head = n;
    }
    int64_t a = n, z = n;
    while (top > 0 && z == n) {
      int32_t numnoted = 0;
      // Reset for each group, since two names ending at the same depth are equal only if they
      // share the whole prefix, which holds within one group.
      a = n;
      // Take items 0 to 2 named "x1", "x12", "x1". The first split leaves all three under 'x' and
      // the next under '1'. Then item 0 ends and becomes a, item 1 moves on to bucket '2', and
      // item 2 ends as well and becomes z, giving the pair 0 and 2.
      for (int32_t m = stack[--top], next; m != n; m = next) {
        // Read before link[m] is reused to chain the item into its next group.
        next = link[m];
        if (pos[m] < length[m]) {
          const int32_t b = bucketof(zolmanam_getname(task, c, m)[pos[m]++]);
          if (bucket[b] == n) noted[numnoted++] = b;
          link[m] = bucket[b];
          bucket[b] = m;
        } else if (a == n) {
          a = m;
        } else {
          z = m;
          break;
        }
      }
      // Only the buckets filled by this split are reset, which avoids a sweep over all 256 for
      // each group. Every pass moves its items one character further, so the total work is bounded
      // by the length of the names.
      for (int32_t t = 0; t < numnoted; ++t) {
        if (z == n) stack[top++] = bucket[noted[t]];
        bucket[noted[t]] = n;
      }
    }
    *first = z == n ? n : a;
    *second = z;
  }
  // Reached on success and on a failed buffer request alike; the buffers go back in the reverse of
  // the order they were requested.
  zolmabuf_releaset(task, 0, &noted);
  zolmabuf_releaset(task, 0, &stack);
  zolmabuf_releaset(task, 0, &link);
  zolmabuf_releaset(task, 0, &pos);
  zolmabuf_releaset(task, 0, &length);
  return result;
}

int32_t zolmanam_buildindex(zlmtaskt *task, int32_t c)
{
  zolmanam_store &s = task->names;
  int64_t p = 0, q = 0;
  // The search runs first so that no insert below can meet a name already held. An error return
  // here or for a found pair leaves any existing index in place.
  if (const int32_t r = zolmanam_findduplicate(task, c, &p, &q)) return r;
  if (p != q) {
    const char *name = zolmanam_getname(task, c, p);
    const char *f = __FILE__;
    const int l = __LINE__;
    switch (c) {
    case ZOLMANAM_CON: return resreport_err_duplicate_constraint_names(f, l, task, p, q, name);
    case ZOLMANAM_VAR: return resreport_err_duplicate_variable_names(f, l, task, p, q, name);
    case ZOLMANAM_CONE: return resreport_err_duplicate_cone_names(f, l, task, p, q, name);
    default: return resreport_err_duplicate_barvariable_names(f, l, task, p, q, name);
    }
  }
  zolmanam_dropindex(task, c);
  s.index[c] = hashtabl_create(task->sys, classcapacity(task, c), 1);
  if (!s.index[c]) return resreport_err_space(__FILE__, __LINE__, task);
  const int64_t count = zolmanam_count(task, c);
  for (int64_t k = 0; k < count; ++k) {
    // Unnamed items stay out of the index, which is why the puts only remove or insert an item
    // that has a name.
    if (s.slots[c][k] == 0) continue;
    if (!hashtabl_insert(s.index[c], s.slots[c], s.text, static_cast<int32_t>(k)))
      zolmasys_fatalstop(task, __FILE__, __LINE__, "Could not assigne nam: %s k: %d",
                         zolmanam_getname(task, c, k), static_cast<int32_t>(k));
  }
  s.inforce[c] = 1;
  return ZLM_RES_OK;
}

int32_t zolmanam_lookup(zlmtaskt *task, int32_t c, const char *name, int32_t *found,
                        int64_t *index)
{
  const int64_t count = zolmanam_count(task, c);
  if (found) *found = 0;
  // The outputs are set before anything can fail, so they read as "not found" on every error
  // return.
  if (index) *index = count;
  if (!name || name[0] == '\0') return resreport_err_blank_name(__FILE__, __LINE__, task);
  zolmanam_store &s = task->names;
  if (!currentindex(task, c))
    if (const int32_t r = zolmanam_buildindex(task, c)) return r;
  // A carried index can be put in force without a rebuild: carriedput kept every named item in it
  // and dropped it at the first refused name. From here on zolmanam_putname refuses duplicates in
  // this class.
  s.inforce[c] = 1;
  int32_t item = 0;
  if (hashtabl_lookup(s.index[c], s.slots[c], s.text, name, &item)) {
    if (found) *found = 1;
    if (index) *index = item;
  }
  return ZLM_RES_OK;
}

int32_t zolmanam_putfresh(zlmtaskt *task, int32_t c, int64_t item, const char *name,
                          int64_t *holder)
{
  *holder = -1;
  if (!name || name[0] == '\0') return resreport_err_blank_name(__FILE__, __LINE__, task);
  zolmanam_store &s = task->names;
  if (!currentindex(task, c))
    if (const int32_t r = zolmanam_buildindex(task, c)) return r;
  // The item must be unnamed, because no old entry is removed from the index before the insert.
  SYSENV_ASSERT(task->sys, item >= 0 && item < zolmanam_count(task, c) && s.slots[c][item] == 0);
  s.inforce[c] = 1;
  // The text first: the insert then refuses a name another item holds, and
  // the bytes stored for it stay dead.
  if (const int32_t r = storename(task, c, item, name)) {
    zolmanam_dropindex(task, c);
    return r;
  }
  const auto i32 = static_cast<int32_t>(item);
  if (hashtabl_insert(s.index[c], s.slots[c], s.text, i32)) return ZLM_RES_OK;
  // Makes the item unnamed again before the lookup, which tells a name held elsewhere from an
  // index that could not take the item. In the first case the function still returns OK, so the
  // caller has to check *holder to know whether the name was put.
  s.slots[c][item] = 0;
  int32_t other = -1;
  if (hashtabl_lookup(s.index[c], s.slots[c], s.text, name, &other)) {
    *holder = other;
    return ZLM_RES_OK;
  }
  // Not refused for its name: the index could not take the item, and the
  // name goes in without it.
  return zolmanam_putnameplain(task, c, item, name);
}

void zolmanam_prefetch(const zlmtaskt *task, int32_t c, const char *name)
{
  // The index is used as it stands, without the resize of currentindex, since this is only a hint
  // and changes nothing in the task.
  const hashtablt *index = task->names.index[c];
  if (index && name) hashtabl_prefetch(index, name);
}

int32_t zolmanam_checkduplicates(zlmtaskt *task, int32_t *found)
{
  *found = 0;
  // Works on the text alone and neither needs nor builds an index. The search stops at the first
  // class with a duplicate, so at most one pair is reported per call.
  for (int32_t c = 0; c < ZOLMANAM_NUMCLASSES; ++c) {
    int64_t p = 0, q = 0;
    if (const int32_t r = zolmanam_findduplicate(task, c, &p, &q)) return r;
    if (p == q) continue;
    *found = 1;
    // Domains, ACCs and DJCs have no warning code of their own: the flag
    // alone tells the writer to fall back to generic names.
    if (c > ZOLMANAM_BARVAR) return ZLM_RES_OK;
    const char *name = zolmanam_getname(task, c, p);
    const auto i = static_cast<int32_t>(p), k = static_cast<int32_t>(q);
    const char *f = __FILE__;
    const int l = __LINE__;
    switch (c) {
    case ZOLMANAM_CON: return resreport_wrn_duplicate_constraint_names(f, l, task, i, k, name);
    case ZOLMANAM_VAR: return resreport_wrn_duplicate_variable_names(f, l, task, i, k, name);
    case ZOLMANAM_CONE:
      SYSENV_ASSERT(task->sys, p < task->numcone);
      return resreport_wrn_duplicate_cone_names(f, l, task, i, k, name);
    // Only class 3 gets here, as the higher classes have returned above.
    default: return resreport_wrn_duplicate_barvariable_names(f, l, task, i, k, name);
    }
  }
  return ZLM_RES_OK;
}
