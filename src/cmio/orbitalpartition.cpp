// Union-find with path halving; the root of each tree is the orbit's
// smallest point, so that representatives do not depend on the join order.
#include "cmio/include/orbitalpartition.h"

#include <utility>

void ZLMI_orbitalpartition_init(ZLMI_orbitalpartition *op, int32_t n)
{
  op->parent.resize(static_cast<size_t>(n));
  op->size.assign(static_cast<size_t>(n), 1);
  for (int32_t v = 0; v < n; ++v) op->parent[static_cast<size_t>(v)] = v;
}

int32_t ZLMI_orbitalpartition_find(ZLMI_orbitalpartition *op, int32_t v)
{
  auto &p = op->parent;
  while (p[static_cast<size_t>(v)] != v) {
    p[static_cast<size_t>(v)] = p[static_cast<size_t>(p[static_cast<size_t>(v)])];
    v = p[static_cast<size_t>(v)];
  }
  return v;
}

bool ZLMI_orbitalpartition_isrep(ZLMI_orbitalpartition *op, int32_t v)
{
  return ZLMI_orbitalpartition_find(op, v) == v;
}

int32_t ZLMI_orbitalpartition_getsize(ZLMI_orbitalpartition *op, int32_t v)
{
  return op->size[static_cast<size_t>(ZLMI_orbitalpartition_find(op, v))];
}

bool ZLMI_orbitalpartition_join(ZLMI_orbitalpartition *op, int32_t a, int32_t b)
{
  a = ZLMI_orbitalpartition_find(op, a);
  b = ZLMI_orbitalpartition_find(op, b);
  if (a == b) return false;
  if (b < a) std::swap(a, b);
  op->parent[static_cast<size_t>(b)] = a;
  op->size[static_cast<size_t>(a)] += op->size[static_cast<size_t>(b)];
  return true;
}
