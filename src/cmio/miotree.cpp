// Node store and pseudocosts of the branch-and-bound search.
#include "cmio/include/miotree.h"

#include <algorithm>
#include <limits>
#include <new>

#include "cmio/include/miosett.h"
#include "cmio/include/nodepqueue.h"
#include "cmio/include/nodesel.h"

ZLMI_nodestore::ZLMI_nodestore(int32_t selection, int32_t seed)
{
  int32_t r = ZLMI_nodepqueue_create(seed, &queue_);
  if (r == 0) {
    switch (selection) {
    case ZLMI_NODESEL_PSEUDO:
      r = ZLMI_nodepqueue_addordering(queue_, ZLMI_NODEORDER_ESTIMATE);
      if (r == 0) r = ZLMI_nodesel_interleaved_create(-1, 0, 0, &sel_);
      break;
    case ZLMI_NODESEL_DEPTH:
      r = ZLMI_nodepqueue_addordering(queue_, ZLMI_NODEORDER_DEPTH);
      if (r == 0) r = ZLMI_nodesel_df_create(&sel_);
      break;
    case ZLMI_NODESEL_AUTO:
      r = ZLMI_nodesel_ratio_create(1, std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::infinity(), &sel_);
      break;
    default: r = ZLMI_nodesel_interleaved_create(-1, 1, 1, &sel_); break;
    }
  }
  if (r != 0) {
    ZLMI_nodesel_free(&sel_);
    ZLMI_nodepqueue_free(&queue_);
    throw std::bad_alloc();
  }
}

ZLMI_nodestore::~ZLMI_nodestore()
{
  ZLMI_nodesel_free(&sel_);
  ZLMI_nodepqueue_free(&queue_);
}

void ZLMI_nodestore::push(std::unique_ptr<ZLMI_node> node)
{
  ZLMI_node *n = node.get();
  auto [it, fresh] = nodes_.emplace(n->id, std::move(node));
  if (!fresh) return;
  if (ZLMI_nodepqueue_insert(queue_, n)) {
    nodes_.erase(it);
    throw std::bad_alloc();
  }
}

std::unique_ptr<ZLMI_node> ZLMI_nodestore::take(int64_t id)
{
  auto it = nodes_.find(id);
  if (it == nodes_.end()) return nullptr;
  std::unique_ptr<ZLMI_node> node = std::move(it->second);
  nodes_.erase(it);
  ZLMI_nodepqueue_remove(queue_, node.get());
  std::erase(pending_, id);
  return node;
}

std::unique_ptr<ZLMI_node> ZLMI_nodestore::pop(const ZLMI_nodeselctx &ctx, bool *waspending)
{
  const ZLMI_node *next = nullptr;
  if (ZLMI_nodesel_select(sel_, this, ctx, &next) != 0) throw std::bad_alloc();
  if (waspending)
    *waspending = next && std::find(pending_.begin(), pending_.end(), next->id) != pending_.end();
  return next ? take(next->id) : nullptr;
}

const ZLMI_node *ZLMI_nodestore::best(int32_t ordering) const
{
  if (ZLMI_nodepqueue_hasordering(queue_, ordering)) return ZLMI_nodepqueue_top(queue_, ordering);
  // An ordering the queue does not keep: a pass over the open nodes.
  const ZLMI_node *b = nullptr;
  for (const auto &[id, node] : nodes_)
    if (!b || ZLMI_nodepqueue_compare(node.get(), b, queue_->seed, ordering) < 0) b = node.get();
  return b;
}

void ZLMI_nodestore::setpending(const std::vector<int64_t> &ids) { pending_ = ids; }

const ZLMI_node *ZLMI_nodestore::bestpending() const
{
  const ZLMI_node *b = nullptr;
  for (int64_t id : pending_) {
    auto it = nodes_.find(id);
    if (it != nodes_.end() && (!b || it->second->preferred > b->preferred)) b = it->second.get();
  }
  return b;
}

double ZLMI_nodestore::minbound() const
{
  const ZLMI_node *top = ZLMI_nodepqueue_top(queue_, ZLMI_NODEORDER_BOUND);
  return top ? top->bound : std::numeric_limits<double>::infinity();
}

int64_t ZLMI_nodestore::prune(double cutoff)
{
  std::vector<int64_t> drop;
  for (const auto &[id, node] : nodes_)
    if (node->bound >= cutoff) drop.push_back(id);
  for (int64_t id : drop) take(id);
  return static_cast<int64_t>(drop.size());
}

void ZLMI_pscost::update(int32_t j, int32_t dir, double dist, double gain)
{
  if (dist <= 1e-9 || !(gain >= 0.0) || gain > 1e100) return;
  const double unit = gain / dist;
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
