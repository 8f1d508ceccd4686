// Classes as node lists behind a head node: finding a point's orbit is one
// look-up, and a join repoints only the smaller class, so n - 1 joins cost
// O(n log n) in all. The head keeps the class's smallest point, so that
// representatives do not depend on the join order.
#include "cmio/include/orbitalpartition.h"

#include <new>
#include <utility>

#include "cmio/include/miores.h"

void ZLMI_orbitalpartition_init(ZLMI_orbitalpartition *op, int32_t n)
{
  const auto count = static_cast<size_t>(n);
  op->n = n;
  op->slot.resize(count);
  op->id.resize(count);
  op->next.assign(count, -1);
  op->size.assign(count, 1);
  for (int32_t v = 0; v < n; ++v) {
    op->slot[static_cast<size_t>(v)] = v;
    op->id[static_cast<size_t>(v)] = v;
  }
}

int32_t ZLMI_orbitalpartition_create(int32_t n, ZLMI_orbitalpartition **out)
{
  *out = nullptr;
  try {
    auto *op = new ZLMI_orbitalpartition;
    try {
      ZLMI_orbitalpartition_init(op, n);
    } catch (const std::bad_alloc &) {
      delete op;
      throw;
    }
    *out = op;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_orbitalpartition_free(ZLMI_orbitalpartition **op)
{
  if (!op) return;
  delete *op;
  *op = nullptr;
}

int32_t ZLMI_orbitalpartition_getrep(const ZLMI_orbitalpartition *op, int32_t v)
{
  return op->id[static_cast<size_t>(op->slot[static_cast<size_t>(v)])];
}

bool ZLMI_orbitalpartition_same(const ZLMI_orbitalpartition *op, int32_t a, int32_t b)
{
  return op->slot[static_cast<size_t>(a)] == op->slot[static_cast<size_t>(b)];
}

bool ZLMI_orbitalpartition_isrep(const ZLMI_orbitalpartition *op, int32_t v)
{
  return ZLMI_orbitalpartition_getrep(op, v) == v;
}

int32_t ZLMI_orbitalpartition_getsize(const ZLMI_orbitalpartition *op, int32_t v)
{
  return op->size[static_cast<size_t>(op->slot[static_cast<size_t>(v)])];
}

void ZLMI_orbitalpartition_getmembers(const ZLMI_orbitalpartition *op, int32_t v, int32_t *members,
                                      int32_t *count)
{
  int32_t k = 0;
  for (int32_t node = op->slot[static_cast<size_t>(v)]; node >= 0;
       node = op->next[static_cast<size_t>(node)])
    members[k++] = op->id[static_cast<size_t>(node)];
  *count = k;
}

bool ZLMI_orbitalpartition_join(ZLMI_orbitalpartition *op, int32_t a, int32_t b)
{
  int32_t s = op->slot[static_cast<size_t>(a)], k = op->slot[static_cast<size_t>(b)];
  if (s == k) return false;
  // a's class is absorbed unless it is the larger one.
  if (op->size[static_cast<size_t>(s)] > op->size[static_cast<size_t>(k)]) std::swap(s, k);
  int32_t last = s;
  for (int32_t node = s; node >= 0; node = op->next[static_cast<size_t>(node)]) {
    op->slot[static_cast<size_t>(op->id[static_cast<size_t>(node)])] = k;
    last = node;
  }
  op->next[static_cast<size_t>(last)] = op->next[static_cast<size_t>(k)];
  op->next[static_cast<size_t>(k)] = s;
  if (op->id[static_cast<size_t>(s)] < op->id[static_cast<size_t>(k)])
    std::swap(op->id[static_cast<size_t>(s)], op->id[static_cast<size_t>(k)]);
  op->size[static_cast<size_t>(k)] += op->size[static_cast<size_t>(s)];
  op->size[static_cast<size_t>(s)] = 0;
  return true;
}
