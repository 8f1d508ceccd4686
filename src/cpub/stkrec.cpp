// Record stack over a block store. The offset table grows by doubling (at
// least 8 records); the staging buffer grows to the largest record begun, so
// any committed record can be loaded into it whole. Room in the block store
// is reserved when a record is begun, so that committing cannot fail.
#include "cpub/stkrec.h"

#include "cpub/bsto.h"
#include "cpub/sysenv.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kBlockSize = 32000;

bool grow_offsets(stkrect *st)
{
  int64_t capacity = std::max<int64_t>(2 * st->numrecords, 8);
  int64_t *table = SYSENV_ALLOC(st->env, static_cast<size_t>(capacity + 1), int64_t);
  if (!table) return false;
  std::memcpy(table, st->offsets, static_cast<size_t>(st->numrecords + 1) * sizeof(int64_t));
  SYSENV_FREE(st->env, st->offsets);
  st->offsets = table;
  st->tablecapacity = capacity;
  return true;
}

bool grow_stage(stkrect *st, int64_t length)
{
  char *stage = SYSENV_ALLOC(st->env, static_cast<size_t>(length), char);
  if (!stage) return false;
  SYSENV_FREE(st->env, st->stage);
  st->stage = stage;
  st->stagecapacity = length;
  return true;
}

}  // namespace

stkrect *stkrec_create(sysenvt *env)
{
  stkrect *st = SYSENV_CALLOC(env, 1, stkrect);
  if (!st) return nullptr;
  st->env = env;
  st->offsets = SYSENV_CALLOC(env, 1, int64_t);
  if (!st->offsets) {
    SYSENV_FREE(env, st);
    return nullptr;
  }
  st->store = bsto_create(env, kBlockSize);
  if (!st->store) {
    SYSENV_FREE(env, st->offsets);
    SYSENV_FREE(env, st);
    return nullptr;
  }
  return st;
}

void stkrec_destroy(stkrect **stack)
{
  if (!stack || !*stack) return;
  stkrect *st = *stack;
  bsto_destroy(&st->store);
  SYSENV_FREE(st->env, st->stage);
  SYSENV_FREE(st->env, st->offsets);
  SYSENV_FREE(st->env, st);
  *stack = nullptr;
}

int32_t stkrec_begin(stkrect *st, int64_t length)
{
  SYSENV_ASSERT(st->env, !st->writing && !st->reading && length >= 0);
  if (st->numrecords == st->tablecapacity && !grow_offsets(st)) return 1;
  if (st->stagecapacity < length && !grow_stage(st, length)) return 1;
  if (bsto_capacity(st->store) - bsto_fillpos(st->store) < length &&
      !bsto_reserve(st->store, length))
    return 1;
  st->offsets[st->numrecords + 1] = st->offsets[st->numrecords] + length;
  st->reclength = length;
  st->stagepos = 0;
  st->writing = 1;
  return 0;
}

void stkrec_write(stkrect *st, int64_t n, const void *source)
{
  SYSENV_ASSERT(st->env, st->writing && n >= 0 && st->stagepos + n <= st->reclength);
  if (n > 0) std::memcpy(st->stage + st->stagepos, source, static_cast<size_t>(n));
  st->stagepos += n;
}

int32_t stkrec_commit(stkrect *st)
{
  SYSENV_ASSERT(st->env, st->writing);
  bool stored = bsto_append(st->store, st->reclength, st->stage);
  SYSENV_ASSERT(st->env, stored);
  st->writing = 0;
  st->stagepos = 0;
  ++st->numrecords;
  return 0;
}

void stkrec_open(stkrect *st, int64_t record)
{
  SYSENV_ASSERT(st->env, !st->writing && !st->reading);
  SYSENV_ASSERT(st->env, record >= 0 && record < st->numrecords);
  st->reclength = st->offsets[record + 1] - st->offsets[record];
  bsto_read(st->store, st->offsets[record], st->reclength, st->stage);
  st->stagepos = 0;
  st->reading = 1;
}

void stkrec_read(stkrect *st, int64_t n, void *destination)
{
  SYSENV_ASSERT(st->env, st->reading);
  if (n < 0 || st->stagepos + n > st->reclength)
    sysenv_fatal(st->env, __FILE__, __LINE__, "Reading %llu", static_cast<unsigned long long>(n));
  if (n > 0) std::memcpy(destination, st->stage + st->stagepos, static_cast<size_t>(n));
  st->stagepos += n;
}

void stkrec_close(stkrect *st)
{
  SYSENV_ASSERT(st->env, st->reading);
  st->reading = 0;
}

int64_t stkrec_numrecords(const stkrect *st) { return st->numrecords; }
