// Node store and pseudocosts of the branch-and-bound search.
#include "cmio/include/miotree.h"

#include <algorithm>
#include <limits>

#include "cmio/include/miosett.h"

double ZLMI_nodestore::key(const ZLMI_node &n) const
{
  switch (selection_) {
  case ZLMI_NODESEL_PSEUDO: return n.estimate;
  case ZLMI_NODESEL_DEPTH: return -static_cast<double>(n.depth);
  default: return n.bound;
  }
}

void ZLMI_nodestore::push(std::unique_ptr<ZLMI_node> node)
{
  const int64_t id = node->id;
  order_.insert({key(*node), id});
  bounds_.insert({node->bound, id});
  nodes_[id] = std::move(node);
}

std::unique_ptr<ZLMI_node> ZLMI_nodestore::take(int64_t id)
{
  auto it = nodes_.find(id);
  if (it == nodes_.end()) return nullptr;
  std::unique_ptr<ZLMI_node> node = std::move(it->second);
  nodes_.erase(it);
  order_.erase({key(*node), id});
  bounds_.erase({node->bound, id});
  return node;
}

std::unique_ptr<ZLMI_node> ZLMI_nodestore::pop()
{
  if (order_.empty()) return nullptr;
  return take(order_.begin()->second);
}

double ZLMI_nodestore::minbound() const
{
  return bounds_.empty() ? std::numeric_limits<double>::infinity() : bounds_.begin()->first;
}

int64_t ZLMI_nodestore::prune(double cutoff)
{
  int64_t dropped = 0;
  while (!bounds_.empty() && std::prev(bounds_.end())->first >= cutoff) {
    take(std::prev(bounds_.end())->second);
    ++dropped;
  }
  return dropped;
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
