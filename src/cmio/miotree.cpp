// Node store and pseudocosts of the branch-and-bound search.
#include "cmio/include/miotree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/miosett.h"
#include "cmio/include/nodepqueue.h"
#include "cmio/include/nodesel.h"

int32_t ZLMI_nodestore_init(ZLMI_nodestore *store, int32_t selection, int32_t seed)
{
  int32_t r = ZLMI_nodepqueue_create(seed, &store->queue);
  if (r == 0) {
    switch (selection) {
    case ZLMI_NODESEL_PSEUDO:
      r = ZLMI_nodestore_addordering(store, ZLMI_NODEORDER_ESTIMATE);
      if (r == 0) r = ZLMI_nodesel_interleaved_create(-1, 0, 0, &store->sel);
      break;
    case ZLMI_NODESEL_DEPTH:
      r = ZLMI_nodestore_addordering(store, ZLMI_NODEORDER_DEPTH);
      if (r == 0) r = ZLMI_nodesel_df_create(&store->sel);
      break;
    case ZLMI_NODESEL_AUTO:
      r = ZLMI_nodesel_ratio_create(1, std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::infinity(), &store->sel);
      break;
    default: r = ZLMI_nodesel_interleaved_create(-1, 1, 1, &store->sel); break;
    }
  }
  if (r != 0) ZLMI_nodestore_destroy(store);
  return r;
}

void ZLMI_nodestore_destroy(ZLMI_nodestore *store)
{
  ZLMI_nodestore_clear(store);
  ZLMI_nodesel_free(&store->sel);
  ZLMI_nodepqueue_free(&store->queue);
}

ZLMI_nodestore::ZLMI_nodestore(int32_t selection, int32_t seed)
{
  if (ZLMI_nodestore_init(this, selection, seed)) throw std::bad_alloc();
}

ZLMI_nodestore::~ZLMI_nodestore() { ZLMI_nodestore_destroy(this); }

void ZLMI_nodestore_clear(ZLMI_nodestore *store)
{
  if (store->queue) ZLMI_nodepqueue_clear(store->queue);
  store->nodes.clear();
  store->pending.clear();
}

int32_t ZLMI_nodestore_addordering(ZLMI_nodestore *store, int32_t ordering)
{
  return ZLMI_nodepqueue_addordering(store->queue, ordering);
}

void ZLMI_nodestore_push(ZLMI_nodestore *store, std::unique_ptr<ZLMI_node> node)
{
  ZLMI_node *n = node.get();
  auto [it, fresh] = store->nodes.emplace(n->id, std::move(node));
  if (!fresh) return;
  if (ZLMI_nodepqueue_insert(store->queue, n)) {
    store->nodes.erase(it);
    throw std::bad_alloc();
  }
}

std::unique_ptr<ZLMI_node> ZLMI_nodestore_take(ZLMI_nodestore *store, int64_t id)
{
  auto it = store->nodes.find(id);
  if (it == store->nodes.end()) return nullptr;
  std::unique_ptr<ZLMI_node> node = std::move(it->second);
  store->nodes.erase(it);
  ZLMI_nodepqueue_remove(store->queue, node.get());
  std::erase(store->pending, id);
  return node;
}

std::unique_ptr<ZLMI_node> ZLMI_nodestore_select(ZLMI_nodestore *store, const ZLMI_nodeselctx &ctx,
                                                 bool *waspending)
{
  const ZLMI_node *next = nullptr;
  if (ZLMI_nodesel_select(store->sel, store, ctx, &next) != 0) throw std::bad_alloc();
  if (waspending)
    *waspending = next && std::find(store->pending.begin(), store->pending.end(), next->id) !=
                              store->pending.end();
  return next ? ZLMI_nodestore_take(store, next->id) : nullptr;
}

const ZLMI_node *ZLMI_nodestore_best(const ZLMI_nodestore *store, int32_t ordering)
{
  if (ZLMI_nodepqueue_hasordering(store->queue, ordering))
    return ZLMI_nodepqueue_top(store->queue, ordering);
  // An ordering the queue does not keep: a pass over the open nodes.
  const ZLMI_node *b = nullptr;
  for (const auto &[id, node] : store->nodes)
    if (!b || ZLMI_nodepqueue_compare(node.get(), b, store->queue->seed, ordering) < 0)
      b = node.get();
  return b;
}

void ZLMI_nodestore_setpending(ZLMI_nodestore *store, const std::vector<int64_t> &ids)
{
  store->pending = ids;
}

const ZLMI_node *ZLMI_nodestore_bestpending(const ZLMI_nodestore *store)
{
  const ZLMI_node *b = nullptr;
  for (int64_t id : store->pending) {
    auto it = store->nodes.find(id);
    if (it != store->nodes.end() && (!b || it->second->preferred > b->preferred))
      b = it->second.get();
  }
  return b;
}

double ZLMI_nodestore_minbound(const ZLMI_nodestore *store)
{
  const ZLMI_node *top = ZLMI_nodepqueue_top(store->queue, ZLMI_NODEORDER_BOUND);
  return top ? top->bound : std::numeric_limits<double>::infinity();
}

int64_t ZLMI_nodestore_prune(ZLMI_nodestore *store, double cutoff)
{
  std::vector<int64_t> drop;
  for (const auto &[id, node] : store->nodes)
    if (node->bound >= cutoff) drop.push_back(id);
  for (int64_t id : drop) ZLMI_nodestore_take(store, id);
  return static_cast<int64_t>(drop.size());
}

void ZLMI_pscost::update(int32_t j, int32_t dir, double dist, double gain)
{
  // A gain that is no number or no finite figure says nothing per unit; a
  // negative one (a child bound below its parent's within the solver's
  // accuracy) is an observation of no gain. A branching at an integral
  // value moves the variable by half a unit.
  if (std::isnan(gain) || gain > 1e100) return;
  const double unit = std::max(gain, 0.0) / (dist <= 1e-9 ? 0.5 : dist);
  sum_[2 * j + dir] += unit;
  ++count_[2 * j + dir];
  total_[dir] += unit;
  ++totalcount_[dir];
}

double ZLMI_pscost::average(int32_t dir) const
{
  return totalcount_[dir] > 0 ? total_[dir] / static_cast<double>(totalcount_[dir]) : 1.0;
}

double ZLMI_pscost::get(int32_t j, int32_t dir) const
{
  const int32_t n = count_[2 * j + dir];
  return n > 0 ? sum_[2 * j + dir] / n : average(dir);
}
