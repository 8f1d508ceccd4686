// Reduction stack: push, commit and pop over the presolve object's block
// store, scratch buffers and type list. The fixed sizes come from the record
// catalogue (prlog.h); pushes allocate only when the store, a buffer or the
// type list must grow.
#include "prslv/prslvstk.h"

#include "cpub/bsto.h"
#include "cpub/sysenv.h"
#include "prslv/prlog.h"
#include "prslv/prslv.h"

#include <algorithm>

namespace {

// Grows a scratch buffer to exactly n entries when it is smaller; the old
// contents are not kept.
template <class T>
bool grow_buffer(sysenvt *env, T **buffer, int64_t *capacity, int64_t n)
{
  // With n and the capacity both 0 this succeeds without allocating, so the buffer may still be
  // null for a record with no entries.
  if (n <= *capacity) return true;
  T *fresh = SYSENV_ALLOC(env, static_cast<size_t>(n), T);
  if (!fresh) return false;
  // The old buffer is released only once the new one exists, so a failed allocation leaves pointer
  // and capacity matching.
  SYSENV_FREE(env, *buffer);
  *buffer = fresh;
  *capacity = n;
  return true;
}

bool grow_types(prslv *p)
{
  if (p->stk_num < p->stk_typecap) return true;
  // The added 2 lets the list start from capacity 0: it grows 0, 2, 6, 14.
  int64_t capacity = 2 * p->stk_typecap + 2;
  int32_t *types = SYSENV_REALLOC(p->sysenv, p->stk_types, capacity, int32_t);
  if (!types) return false;
  p->stk_types = types;
  p->stk_typecap = capacity;
  return true;
}

}  // namespace

void prslvstk_record_size(const prslv *p, int32_t type, int64_t *nint, int64_t *ndbl)
{
  int32_t fi = 0, fd = 0;
  if (!prslv_rtype_fixedsize(type, &fi, &fd))
    sysenv_fatal(p->sysenv, __FILE__, __LINE__, "Unknown reduction type rtype=%d", type);
  *nint = fi;
  *ndbl = fd;
}

// Opens a record and lends the caller the scratch buffers to fill; nothing reaches the store until
// prslvstk_commit, which must come before the next push.
int32_t prslvstk_push(prslv *p, const prslv_settings *settings, prslv_stats *stats, int32_t type,
                      int64_t nint, int64_t ndbl, int64_t int_room, int64_t dbl_room,
                      int32_t **ints, double **dbls)
{
  SYSENV_ASSERT(p->sysenv, p->stk_closed == 1);
  SYSENV_ASSERT(p->sysenv, p->stk_store != nullptr);
  SYSENV_ASSERT(p->sysenv, nint >= 0 && ndbl >= 0 && int_room >= 0 && dbl_room >= 0);
  *ints = nullptr;
  *dbls = nullptr;
  // A negative limit means no limit, while 0 refuses every record.
  if (settings->max_num_reductions >= 0 && p->stk_num >= settings->max_num_reductions)
    return PRSLV_MAXREDUCTIONS;
  int64_t fixint = 0, fixdbl = 0;
  prslvstk_record_size(p, type, &fixint, &fixdbl);
  // Space for the entries, the extra room and the two 8-byte counts is reserved here, because the
  // commit checks no append for failure. With nint 3, int_room 5, ndbl 2 and dbl_room 0 that is 16
  // + 32 + 16 = 64 bytes.
  if (!bsto_reserve(p->stk_store, (ndbl + dbl_room) * 8 + (nint + int_room) * 4 + 16))
    return PRSLV_SPACE;
  p->stk_nint = nint;
  p->stk_ndbl = ndbl;
  int64_t intsize = std::max(nint, int_room), dblsize = std::max(ndbl, dbl_room);
  if (!grow_buffer(p->sysenv, &p->stk_ints, &p->stk_intcap, intsize)) return PRSLV_SPACE;
  if (!grow_buffer(p->sysenv, &p->stk_dbls, &p->stk_dblcap, dblsize)) return PRSLV_SPACE;
  if (!grow_types(p)) return PRSLV_SPACE;
  // A record is stored without its counts only when it holds exactly the
  // fixed sizes; room asked beyond them forces the counts to be kept.
  bool fixed = nint == fixint && ndbl == fixdbl && intsize == nint && dblsize == ndbl;
  // Reached only after all growth succeeded, so a refused push leaves the stack closed and its
  // record count unchanged.
  p->stk_closed = 0;
  // The sign tells commit and pop whether counts follow the data, which requires type to be
  // positive.
  p->stk_types[p->stk_num] = fixed ? type : -type;
  p->stk_num += 1;
  *ints = p->stk_ints;
  *dbls = p->stk_dbls;
  return PRSLV_OK;
}

void prslvstk_commit(prslv *p, const prslv_settings *settings, prslv_stats *stats, int32_t **ints,
                     double **dbls)
{
  SYSENV_ASSERT(p->sysenv, p->stk_closed == 0);
  systimert t;
  prslv_stage_begin(p, settings, stats, PRSLV_STAGE_PUSH, &t);
  // Pop walks this layout backwards, so the order must match: 3 integers, 2 doubles and counts
  // take bytes 0-11, 12-27 and 28-43.
  bsto_append(p->stk_store, p->stk_nint * 4, p->stk_ints);
  bsto_append(p->stk_store, p->stk_ndbl * 8, p->stk_dbls);
  if (p->stk_types[p->stk_num - 1] < 0) {
    int64_t counts[2] = {p->stk_nint, p->stk_ndbl};
    bsto_append(p->stk_store, 16, counts);
  }
  *ints = nullptr;
  *dbls = nullptr;
  p->stk_closed = 1;
  prslv_stage_end(p, settings, stats, nullptr, PRSLV_STAGE_PUSH, &t);
}

// Sets a read cursor at the newest record; popping moves only the cursor, so the records stay
// stored and can be read again.
void prslvstk_pop_begin(prslv *p)
{
  p->stk_poppos = p->stk_store ? bsto_fillpos(p->stk_store) : 0;
  p->stk_popnum = p->stk_num;
}

// Answers 1 with a record, newest first, or 0 when none remain. The pointers refer to the shared
// scratch buffers, so the next pop overwrites their contents.
int32_t prslvstk_pop(prslv *p, int32_t *type, const int32_t **ints, const double **dbls)
{
  if (p->stk_popnum == 0) return 0;
  p->stk_popnum -= 1;
  int32_t t = p->stk_types[p->stk_popnum];
  int64_t nint = 0, ndbl = 0;
  if (t < 0) {
    int64_t counts[2];
    p->stk_poppos -= 16;
    bsto_read(p->stk_store, p->stk_poppos, 16, counts);
    nint = counts[0];
    ndbl = counts[1];
    t = -t;
  } else {
    prslvstk_record_size(p, t, &nint, &ndbl);
  }
  p->stk_poppos -= ndbl * 8;
  if (ndbl > 0) bsto_read(p->stk_store, p->stk_poppos, ndbl * 8, p->stk_dbls);
  p->stk_poppos -= nint * 4;
  if (nint > 0) bsto_read(p->stk_store, p->stk_poppos, nint * 4, p->stk_ints);
  SYSENV_ASSERT(p->sysenv, p->stk_poppos >= 0);
  *type = t;
  *ints = p->stk_ints;
  *dbls = p->stk_dbls;
  return 1;
}

// The scratch buffers and their capacities are kept; only the type list and the store go.
void prslvstk_clear(prslv *p)
{
  p->stk_num = 0;
  p->stk_typecap = 0;
  p->stk_popnum = 0;
  p->stk_poppos = 0;
  SYSENV_FREE(p->sysenv, p->stk_types);
  p->stk_types = nullptr;
  bsto_destroy(&p->stk_store);
}

int64_t prslvstk_bytes(const prslv *p) { return p->stk_store ? bsto_fillpos(p->stk_store) : 0; }
