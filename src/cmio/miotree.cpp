// Node store and pseudocosts of the branch-and-bound search.
#include "cmio/include/miotree.h"

#include <algorithm>
#include <limits>
#include <new>

#include "cmio/include/miosett.h"
#include "cmio/include/nodepqueue.h"

ZLMI_nodestore::ZLMI_nodestore(int32_t selection, int32_t seed)
    : ordering_(selection == ZLMI_NODESEL_PSEUDO  ? ZLMI_NODEORDER_ESTIMATE
                : selection == ZLMI_NODESEL_DEPTH ? ZLMI_NODEORDER_DEPTH
                                                  : ZLMI_NODEORDER_BOUND)
{
  if (ZLMI_nodepqueue_create(seed, &queue_) || ZLMI_nodepqueue_addordering(queue_, ordering_)) {
    ZLMI_nodepqueue_free(&queue_);
    throw std::bad_alloc();
  }
}

ZLMI_nodestore::~ZLMI_nodestore() { ZLMI_nodepqueue_free(&queue_); }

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
  return node;
}

std::unique_ptr<ZLMI_node> ZLMI_nodestore::pop()
{
  const ZLMI_node *top = ZLMI_nodepqueue_top(queue_, ordering_);
  return top ? take(top->id) : nullptr;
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
