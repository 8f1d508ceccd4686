// Node store and pseudocosts of the branch-and-bound search.
#include "cmio/include/miotree.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/cut.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/mioutil.h"
#include "cmio/include/nodepqueue.h"
#include "cmio/include/nodesel.h"
#include "cmio/include/opti.h"

// Sets up queue, extra ordering and selector in that order, each step running only if the ones
// before succeeded. A failure anywhere ends in the one destroy call, so the caller gets either a
// complete store or an emptied one.
int32_t ZLMI_nodestore_init(ZLMI_nodestore *store, int32_t selection, int32_t seed)
{
  int32_t r = ZLMI_nodepqueue_create(seed, &store->queue);
  if (r == 0) {
    // The depth-first selector orders its queue by depth, the others by
    // estimate; the bound ordering is there from the queue's creation.
    const bool depth = selection == ZLMI_NODESEL_DEPTH;
    r = ZLMI_nodestore_addordering(store, depth ? ZLMI_NODEORDER_DEPTH : ZLMI_NODEORDER_ESTIMATE);
  }
  if (r == 0) {
    switch (selection) {
    case ZLMI_NODESEL_PSEUDO: r = ZLMI_nodesel_interleaved_create(-1, 0, 0, &store->sel); break;
    case ZLMI_NODESEL_DEPTH: r = ZLMI_nodesel_df_create(&store->sel); break;
    case ZLMI_NODESEL_AUTO: r = ZLMI_nodesel_interleaved_create(10, 10, 5, &store->sel); break;
    case ZLMI_NODESEL_RATIO:
      r = ZLMI_nodesel_ratio_create(static_cast<int32_t>(ZLMI_NODESEL_PARAMS[1]),
                                    ZLMI_NODESEL_PARAMS[2], ZLMI_NODESEL_PARAMS[3],
                                    ZLMI_NODESEL_PARAMS[4], &store->sel);
      break;
    // Takes ZLMI_NODESEL_BEST and any code without a case.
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

// A constructor that throws gets no destructor call, so this relies on ZLMI_nodestore_init having
// cleaned up after its own failure.
ZLMI_nodestore::ZLMI_nodestore(int32_t selection, int32_t seed)
{
  if (ZLMI_nodestore_init(this, selection, seed)) throw std::bad_alloc();
}

ZLMI_nodestore::~ZLMI_nodestore() { ZLMI_nodestore_destroy(this); }

void ZLMI_nodestore_clear(ZLMI_nodestore *store)
{
  // The queue works with plain pointers to nodes that the map owns, so it is emptied before they
  // are destroyed. It can be null when the store was only partly set up.
  if (store->queue) ZLMI_nodepqueue_clear(store->queue);
  store->nodes.clear();
  store->pending.clear();
  store->siblings.clear();
  store->current = store->previous = -1;
  store->currentdone = false;
}

int32_t ZLMI_nodestore_addordering(ZLMI_nodestore *store, int32_t ordering)
{
  return ZLMI_nodepqueue_addordering(store->queue, ordering);
}

// Takes ownership. A node whose id is already present is discarded and the stored one stays.
void ZLMI_nodestore_push(ZLMI_nodestore *store, std::unique_ptr<ZLMI_node> node)
{
  // The plain pointer is taken before the move, because node is empty afterwards and the queue
  // still needs the address.
  ZLMI_node *n = node.get();
  auto [it, fresh] = store->nodes.emplace(n->id, std::move(node));
  if (!fresh) return;
  if (ZLMI_nodepqueue_insert(store->queue, n)) {
    // A node in the map but not in the queue would be missed by the selection, so the entry is
    // taken back before the exception leaves.
    store->nodes.erase(it);
    throw std::bad_alloc();
  }
}

// Hands the node to the caller and strikes it from the map, the queue and both id lists, so none
// of them names a node that is no longer open. An unknown id gives null and changes nothing.
std::unique_ptr<ZLMI_node> ZLMI_nodestore_take(ZLMI_nodestore *store, int64_t id)
{
  auto it = store->nodes.find(id);
  if (it == store->nodes.end()) return nullptr;
  // Ownership moves out before the erase; otherwise the node would be destroyed while the queue
  // still has to remove it.
  std::unique_ptr<ZLMI_node> node = std::move(it->second);
  store->nodes.erase(it);
  ZLMI_nodepqueue_remove(store->queue, node.get());
  std::erase(store->pending, id);
  std::erase(store->siblings, id);
  return node;
}

bool ZLMI_nodestore_remove(ZLMI_nodestore *store, int64_t id)
{
  return ZLMI_nodestore_take(store, id) != nullptr;
}

void ZLMI_nodestore_addchild(ZLMI_nodestore *store, std::unique_ptr<ZLMI_node> node)
{
  // Id and freshness are read first: the push takes the node away, and afterwards its id would be
  // found in the map in either case. A duplicate must not be listed as pending twice.
  const int64_t id = node->id;
  const bool fresh = !store->nodes.count(id);
  ZLMI_nodestore_push(store, std::move(node));
  if (fresh) store->pending.push_back(id);
}

// Moves the search to node id and works out which open nodes are its siblings. A negative id means
// no current node and leaves both lists alone.
int32_t ZLMI_nodestore_setcurrent(ZLMI_nodestore *store, int64_t id)
{
  store->previous = store->current;
  store->current = id;
  if (id < 0) return 0;
  store->currentdone = false;
  // Stepping to a sibling keeps the remaining siblings; the children pending from the node just
  // left are no longer candidates for that role.
  if (std::find(store->siblings.begin(), store->siblings.end(), id) != store->siblings.end()) {
    std::erase(store->siblings, id);
    store->pending.clear();
    return 0;
  }
  store->siblings.clear();
  // Stepping to a pending child makes the other children its siblings, in reverse. With 7, 8, 9
  // pending and 8 chosen the list is 9, 7, and ZLMI_nodestore_flushsiblings, which pops from the
  // back, hands over 7 before 9. A node from neither list leaves no siblings.
  if (std::find(store->pending.begin(), store->pending.end(), id) != store->pending.end())
    for (auto it = store->pending.rbegin(); it != store->pending.rend(); ++it)
      if (*it != id) store->siblings.push_back(*it);
  store->pending.clear();
  return 0;
}

int32_t ZLMI_nodestore_flushsiblings(ZLMI_nodestore *store, ZLMI_nodestore *into)
{
  int32_t moved = 0;
  while (!store->siblings.empty()) {
    const int64_t id = store->siblings.back();
    store->siblings.pop_back();
    std::unique_ptr<ZLMI_node> node = ZLMI_nodestore_take(store, id);
    // The id may name a node that is no longer open; it is skipped and not counted.
    if (!node) continue;
    ZLMI_nodestore_push(into, std::move(node));
    ++moved;
  }
  return moved;
}

// Removes the chosen node from the store and passes it to the caller; null means the selector
// chose none. Lack of space is thrown, not returned.
std::unique_ptr<ZLMI_node> ZLMI_nodestore_select(ZLMI_nodestore *store, const ZLMI_nodeselctx &ctx,
                                                 bool *waspending)
{
  const ZLMI_node *next = nullptr;
  if (ZLMI_nodesel_select(store->sel, store, ctx, &next) != 0) throw std::bad_alloc();
  // This has to be read before the take below, which strikes the id from pending.
  if (waspending)
    *waspending = next && std::find(store->pending.begin(), store->pending.end(), next->id) !=
                              store->pending.end();
  if (!next) return nullptr;
  std::unique_ptr<ZLMI_node> node = ZLMI_nodestore_take(store, next->id);
  if (store->sel->bybound) ZLMI_node_setbestbound(node.get());
  return node;
}

// The node stays in the store. Both ways apply the chosen ordering, but the fallback costs a pass
// over the open nodes for a query.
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

// Looks at the pending children first and at the siblings only when no pending id names an open
// node. The highest preferred value wins, and on a tie the one listed first.
const ZLMI_node *ZLMI_nodestore_bestpending(const ZLMI_nodestore *store)
{
  for (const std::vector<int64_t> *list : {&store->pending, &store->siblings}) {
    const ZLMI_node *b = nullptr;
    for (int64_t id : *list) {
      auto it = store->nodes.find(id);
      if (it != store->nodes.end() && (!b || it->second->preferred > b->preferred))
        b = it->second.get();
    }
    if (b) return b;
  }
  return nullptr;
}

// Infinity for an empty store is the neutral value for a minimum, so it can be combined with the
// bounds of nodes held elsewhere.
double ZLMI_nodestore_minbound(const ZLMI_nodestore *store)
{
  const ZLMI_node *top = ZLMI_nodepqueue_top(store->queue, ZLMI_NODEORDER_BOUND);
  return top ? top->bound : std::numeric_limits<double>::infinity();
}

int64_t ZLMI_nodestore_prune(ZLMI_nodestore *store, double cutoff)
{
  // The ids are gathered first, since taking a node erases it from the map being walked.
  std::vector<int64_t> drop;
  for (const auto &[id, node] : store->nodes)
    if (node->bound >= cutoff) drop.push_back(id);
  for (int64_t id : drop) {
    std::unique_ptr<ZLMI_node> node = ZLMI_nodestore_take(store, id);
    ZLMI_node_release(&node);
  }
  return static_cast<int64_t>(drop.size());
}

void ZLMI_node_free(std::unique_ptr<ZLMI_node> *node)
{
  if (!node || !*node) return;
  ZLMI_node_dropbasis(node->get());
  ZLMI_node_releasecuts(node->get());
  node->reset();
}

void ZLMI_node_release(std::unique_ptr<ZLMI_node> *node) { ZLMI_node_free(node); }

// A child starts from its parent's bound and estimate and shares its bound changes, basis and cuts
// instead of duplicating them. Later writers must therefore replace a shared object, as
// ZLMI_node_addcut and ZLMI_node_setbasis do. On failure *out is null.
int32_t ZLMI_node_create(int64_t id, const ZLMI_node *parent, int32_t branchvar, int32_t dir,
                         double value, std::unique_ptr<ZLMI_node> *out)
{
  out->reset();
  try {
    auto n = std::make_unique<ZLMI_node>();
    n->id = id;
    n->branchvar = branchvar < 0 ? -1 : branchvar;
    n->branchdir = dir;
    n->branchvalue = value;
    if (parent) {
      n->depth = parent->depth + 1;
      n->bound = parent->bound;
      n->estimate = parent->estimate;
      n->parentobj = parent->bound;
      n->changes = parent->changes.share();
      n->path = parent->path;
      n->basis = parent->basis;
      n->cuts = parent->cuts;
      n->sepdepth = parent->sepdepth;
    } else {
      // Minus infinity marks a figure not yet computed; the getters below report it as unknown.
      n->bound = n->estimate = -std::numeric_limits<double>::infinity();
    }
    *out = std::move(n);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

namespace {

// Plus infinity counts as known, so an infeasible node can be pruned.
bool known(double v) { return !std::isnan(v) && v != -std::numeric_limits<double>::infinity(); }

}  // namespace

// When the bound is unknown *out keeps its former value; a null out just asks whether there is
// one.
bool ZLMI_node_getbound(const ZLMI_node &node, double *out)
{
  if (!known(node.bound)) return false;
  if (out) *out = node.bound;
  return true;
}

bool ZLMI_node_getestimate(const ZLMI_node &node, double *out)
{
  if (!known(node.estimate)) return false;
  if (out) *out = node.estimate;
  return true;
}

int32_t ZLMI_node_getsepdepth(const ZLMI_node &node, int32_t slot)
{
  return node.sepdepth[static_cast<size_t>(slot)];
}

// Records the node's own depth in the slot. Children made afterwards inherit it through
// ZLMI_node_create, so they can tell how far above them the mark was set.
void ZLMI_node_marksepdepth(ZLMI_node *node, int32_t slot)
{
  node->sepdepth[static_cast<size_t>(slot)] = node->depth;
}

// Two to the power of minus the depth: 1 at depth 0, 0.125 at depth 3. Two children together weigh
// as much as their parent, so finished weights can be added up as a share of the tree.
double ZLMI_node_getweight(const ZLMI_node &node) { return std::ldexp(1.0, -node.depth); }

bool ZLMI_node_canprune(const ZLMI_node &node, double cutoff)
{
  return known(node.bound) && node.bound >= cutoff;
}

// Tightens the given arrays, which must already hold the starting bounds. Taking the maximum and
// minimum makes the result independent of the order of the changes.
void ZLMI_node_getboundsarrays(const ZLMI_node &node, double *lb, double *ub)
{
  for (const ZLMI_bndchg &c : node.changes) {
    lb[c.j] = std::max(lb[c.j], c.lo);
    ub[c.j] = std::min(ub[c.j], c.up);
  }
}

// Merges the changes so that a variable has one entry holding the intersection of its intervals.
// The resulting bounds are the same, so the call can be left out without altering the node.
void ZLMI_node_compactchanges(ZLMI_node *node, int32_t numvar)
{
  // Waits until the list is longer than twice the number of variables, which keeps the cost of
  // merging rare: with 3 variables, 7 changes are merged and 6 are not.
  if (node->changes.size() <= 2 * static_cast<size_t>(std::max(numvar, 0))) return;
  std::vector<ZLMI_bndchg> changes = node->changes.tovector();
  int32_t top = 0;
  for (const ZLMI_bndchg &c : changes) top = std::max(top, c.j);
  // Gives for a variable the position of its merged entry, or -1 before its first change.
  std::vector<int32_t> at(static_cast<size_t>(top) + 1, -1);
  size_t kept = 0;
  for (const ZLMI_bndchg &c : changes) {
    int32_t &k = at[static_cast<size_t>(c.j)];
    if (k < 0) {
      k = static_cast<int32_t>(kept);
      // Merged entries are written into the front of the list being read. That works because kept
      // never passes the reading position.
      changes[kept++] = c;
    } else {
      ZLMI_bndchg &m = changes[static_cast<size_t>(k)];
      m.lo = std::max(m.lo, c.lo);
      m.up = std::min(m.up, c.up);
    }
  }
  // The merged list keeps no room for the changes it merged away: the
  // node and the blocks its children share hold it for the node's life.
  changes.resize(kept);
  changes.shrink_to_fit();
  node->changes = std::move(changes);
}

// Turns lb and ub from the bounds of one node into those of another, touching little when the two
// share much of their path. With from given, the arrays must hold exactly the global bounds
// tightened by its changes; with null they are filled anew. The result counts the changes applied.
int64_t ZLMI_node_switchbounds(const ZLMI_node &target, const ZLMI_node *from, int32_t numvar,
                               const double *glb, const double *gub, double *lb, double *ub)
{
  const auto same = [](const ZLMI_bndchg &a, const ZLMI_bndchg &b) {
    return a.j == b.j && a.lo == b.lo && a.up == b.up;
  };
  const std::vector<ZLMI_bndchg> to = target.changes.tovector();
  size_t shared = 0;
  int64_t applied = 0;
  const auto apply = [&](const ZLMI_bndchg &c) {
    lb[c.j] = std::max(lb[c.j], c.lo);
    ub[c.j] = std::min(ub[c.j], c.up);
    ++applied;
  };
  if (!from) {
    std::copy(glb, glb + numvar, lb);
    std::copy(gub, gub + numvar, ub);
  } else {
    const std::vector<ZLMI_bndchg> back = from->changes.tovector();
    while (shared < back.size() && shared < to.size() && same(back[shared], to[shared])) ++shared;
    // Bounds cannot be loosened one change at a time, so a variable in the tail of from goes back
    // to its global bounds and gets its shared changes again. Say the paths share x0 <= 3, from
    // adds x0 <= 1 and the target adds x1 >= 1: x0 is reset, x0 <= 3 reapplied, then x1 >= 1
    // applied, and the result is 2.
    if (shared < back.size()) {
      std::vector<char> undone(static_cast<size_t>(numvar), 0);
      for (size_t k = shared; k < back.size(); ++k) {
        const int32_t j = back[k].j;
        undone[static_cast<size_t>(j)] = 1;
        lb[j] = glb[j];
        ub[j] = gub[j];
      }
      // Variables outside the tail still carry their shared changes and are left out here.
      for (size_t k = 0; k < shared; ++k)
        if (undone[static_cast<size_t>(to[k].j)]) apply(to[k]);
    }
  }
  for (size_t k = shared; k < to.size(); ++k) apply(to[k]);
  return applied;
}

int32_t ZLMI_node_getnumcuts(const ZLMI_node &node) { return node.cuts ? node.cuts->size() : 0; }

// The index must be below ZLMI_node_getnumcuts; a node without a list has no valid index.
const ZLMI_cut *ZLMI_node_getcut(const ZLMI_node &node, int32_t i)
{
  return node.cuts->cuts[static_cast<size_t>(i)];
}

int32_t ZLMI_node_findcut(const ZLMI_node &node, const ZLMI_cut *cut)
{
  return node.cuts ? node.cuts->find(cut) : -1;
}

namespace {

// A new active list holding the cuts of the node's list at the positions
// keep (all of them when null), with room for extra more; null when out of
// space.
std::shared_ptr<ZLMI_cutlist> owncopy(const ZLMI_node &node, const std::vector<int32_t> *keep,
                                      size_t extra)
{
  std::shared_ptr<ZLMI_cutlist> own;
  try {
    own = std::make_shared<ZLMI_cutlist>(true);
    const size_t count = keep ? keep->size() : static_cast<size_t>(ZLMI_node_getnumcuts(node));
    // Room for the extra cuts is taken now, while running out of space can still be reported by a
    // null result.
    own->cuts.reserve(count + extra);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  // With the room reserved the appends cannot fail.
  if (keep) {
    for (int32_t k : *keep) own->add(node.cuts->cuts[static_cast<size_t>(k)]);
  } else if (node.cuts) {
    for (ZLMI_cut *cut : node.cuts->cuts) own->add(cut);
  }
  return own;
}

}  // namespace

int32_t ZLMI_node_addcut(ZLMI_node *node, ZLMI_cut *cut)
{
  // The node appends in place only to a list no one else holds: a child's
  // list starts as its parent's, and the job's relaxation keeps the list
  // whose rows it holds.
  if (!node->cuts || node->cuts.use_count() > 1) {
    std::shared_ptr<ZLMI_cutlist> own = owncopy(*node, nullptr, 1);
    if (!own) return 1;
    // The cut goes into the private copy before the node switches to it, so when the copy cannot
    // be made the node still has its former list.
    own->add(cut);
    node->cuts = std::move(own);
    return 0;
  }
  // The holder that dropped the list last (a sibling on another job that
  // took its own copy) read it before: its reads come before the writes.
  std::atomic_thread_fence(std::memory_order_acquire);
  return node->cuts->add(cut);
}

// The source must not be the list this node alone holds, since appending to it would disturb the
// loop. A failure part way leaves the cuts added so far in the node.
int32_t ZLMI_node_copycuts(ZLMI_node *node, const ZLMI_cutlist &source)
{
  if (source.cuts.empty()) return 0;
  // A node without a list gets one with room for the whole source. One with a shared list is given
  // its own by the first ZLMI_node_addcut, and the later cuts go in place.
  if (!node->cuts) {
    node->cuts = owncopy(*node, nullptr, source.cuts.size());
    if (!node->cuts) return 1;
  }
  for (ZLMI_cut *cut : source.cuts)
    if (ZLMI_node_addcut(node, cut)) return 1;
  return 0;
}

void ZLMI_node_releasecuts(ZLMI_node *node) { node->cuts.reset(); }

// Returns how many cuts went, or -1 when out of space. With four cuts and flags 1, 0, 1 the
// positions 1 and 3 stay and the result is 2: a cut beyond the end of the flags is kept.
int32_t ZLMI_node_dropremovablecuts(ZLMI_node *node, const std::vector<uint8_t> &removable,
                                    std::vector<int32_t> *kept)
{
  const int32_t count = ZLMI_node_getnumcuts(*node);
  std::vector<int32_t> keep;
  try {
    keep.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k)
      if (static_cast<size_t>(k) >= removable.size() || !removable[static_cast<size_t>(k)])
        keep.push_back(k);
    // Filled even when nothing is removed, so the caller can map old positions to new ones in
    // either case.
    if (kept) *kept = keep;
  } catch (const std::bad_alloc &) {
    return -1;
  }
  const int32_t removed = count - static_cast<int32_t>(keep.size());
  // Without a removal the list stays as it is and goes on being shared.
  if (removed == 0) return 0;
  std::shared_ptr<ZLMI_cutlist> own = owncopy(*node, &keep, 0);
  if (!own) return -1;
  // The former list releases its references when its last holder drops it.
  node->cuts = std::move(own);
  return removed;
}

// Builds a new basis instead of writing to the present one, which children may share. If building
// fails, the node keeps the basis it had.
int32_t ZLMI_node_setbasis(ZLMI_node *node, int32_t numcols, const std::vector<uint8_t> &sta)
{
  try {
    auto own = std::make_shared<ZLMI_nodebasis>();
    if (ZLMI_nodebasis_fromrelax(own.get(), numcols, sta)) return 1;
    ZLMI_node_adoptbasis(node, std::move(own));
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

int32_t ZLMI_nodebasis_create(ZLMI_nodebasis **out)
{
  *out = new (std::nothrow) ZLMI_nodebasis();
  return *out ? 0 : 1;
}

// Adds a holder to the basis's own count, which is separate from the shared pointers that nodes
// use. All holders on different threads must pass the same mutex; null skips locking.
void ZLMI_nodebasis_take(ZLMI_nodebasis *basis, std::mutex *mutex)
{
  if (!basis) return;
  if (mutex) {
    const std::lock_guard<std::mutex> lock(*mutex);
    ++basis->refcount;
  } else {
    ++basis->refcount;
  }
}

void ZLMI_nodebasis_release(ZLMI_nodebasis **basis, std::mutex *mutex)
{
  // The caller's pointer is cleared first, so a second release through it does nothing.
  ZLMI_nodebasis *b = *basis;
  *basis = nullptr;
  if (!b) return;
  bool last = false;
  if (mutex) {
    const std::lock_guard<std::mutex> lock(*mutex);
    last = --b->refcount == 0;
  } else {
    last = --b->refcount == 0;
  }
  // Whether this was the last holder is decided under the lock, but the deletion waits until the
  // lock is released.
  if (last) delete b;
}

int32_t ZLMI_nodebasis_store(ZLMI_nodebasis *basis, const int32_t *varsta, int32_t numvar,
                             const int32_t *rowsta, int32_t numrows)
{
  try {
    // Both status lists are packed into temporaries and moved in once nothing can run out of
    // space, so a failure leaves the old basis whole.
    std::vector<uint32_t> vars(static_cast<size_t>(ZLMI_basis_numwords(numvar)), 0u);
    std::vector<uint32_t> rows(static_cast<size_t>(ZLMI_basis_numwords(numrows)), 0u);
    ZLMI_basis_pack(varsta, vars.data(), numvar);
    ZLMI_basis_pack(rowsta, rows.data(), numrows);
    basis->varwords = std::move(vars);
    basis->rowwords = std::move(rows);
    basis->numrows = numrows;
    // The row list belonged to the former rows and would not match the new ones.
    basis->logicalrows.clear();
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

// The stored words must cover numvar variables; this is not checked here, and
// ZLMI_nodebasis_toopti tests it before calling.
void ZLMI_nodebasis_unpack(const ZLMI_nodebasis &basis, int32_t *rowsta, int32_t numrows,
                           int32_t *varsta, int32_t numvar)
{
  const int32_t stored = std::min(numrows, basis.numrows);
  ZLMI_basis_unpack(basis.rowwords.data(), rowsta, stored);
  // Rows added since the basis was stored, such as new cuts, get status 1, basic. A basis needs
  // one basic member per row, so this keeps the count right: 5 stored rows unpacked into 7 give 1
  // for rows 5 and 6.
  std::fill(rowsta + stored, rowsta + numrows, 1);
  ZLMI_basis_unpack(basis.varwords.data(), varsta, numvar);
}

int32_t ZLMI_nodebasis_copy(int32_t numvar, const ZLMI_nodebasis &source, ZLMI_nodebasis **out)
{
  if (ZLMI_nodebasis_create(out)) return 1;
  try {
    (*out)->varwords = source.varwords;
    (*out)->varwords.resize(static_cast<size_t>(ZLMI_basis_numwords(numvar)), 0u);
    (*out)->rowwords = source.rowwords;
    (*out)->numrows = source.numrows;
    (*out)->logicalrows = source.logicalrows;
  } catch (const std::bad_alloc &) {
    ZLMI_nodebasis_release(out, nullptr);
    return 1;
  }
  return 0;
}

// Success does not mean a basis was stored: when the solution has none, the target is left as it
// was and the result is 0.
int32_t ZLMI_nodebasis_fromopti(ZLMI_nodebasis *basis, const ZLMI_prob &prob,
                                const ZLMI_relaxsol &sol)
{
  try {
    const int32_t m = ZLMI_babjob_getnumrows(prob, sol);
    // One buffer holds the variables first and the rows from position numvar on, which is how it
    // is split for the store below.
    std::vector<int32_t> sta(static_cast<size_t>(prob.numvar) + static_cast<size_t>(m));
    if (!ZLMI_babjob_getbasis(prob, sol, sta.data())) return 0;
    return ZLMI_nodebasis_store(basis, sta.data(), prob.numvar, sta.data() + prob.numvar, m);
  } catch (const std::bad_alloc &) {
    return 1;
  }
}

int32_t ZLMI_nodebasis_fromrelax(ZLMI_nodebasis *basis, int32_t numcols,
                                 const std::vector<uint8_t> &sta)
{
  ZLMI_probrelax rel;
  if (ZLMI_prob_loadbasissim(sta, numcols, &rel)) return 1;
  return ZLMI_prob_storebasis(rel, basis);
}

// An empty out with result 0 means that no basis could be restored; 1 means failure.
int32_t ZLMI_nodebasis_torelax(const ZLMI_nodebasis &basis, int32_t numcols,
                               std::vector<uint8_t> *out)
{
  out->clear();
  ZLMI_probrelax rel;
  bool restored = false;
  if (ZLMI_prob_restorebasis(&basis, numcols, &rel, &restored)) return 1;
  return restored ? ZLMI_prob_putbasissim(rel, out) : 0;
}

int32_t ZLMI_nodebasis_fromopti(ZLMI_nodebasis *basis, ZLMI_opti *opti)
{
  bool has = false;
  if (int32_t r = ZLMI_opti_hasbasis(opti, &has)) return r;
  if (!has) return ZLMI_RES_OK;
  try {
    std::vector<int32_t> con, var;
    if (int32_t r = ZLMI_opti_getbasis(opti, &con, &var)) return r;
    if (ZLMI_nodebasis_store(basis, var.data(), static_cast<int32_t>(var.size()), con.data(),
                             static_cast<int32_t>(con.size())))
      return ZLMI_RES_ERR_SPACE;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

// The sizes come from the task as it is now, so a basis stored with fewer rows is extended by
// ZLMI_nodebasis_unpack.
int32_t ZLMI_nodebasis_toopti(const ZLMI_nodebasis &basis, ZLMI_opti *opti)
{
  int32_t numcon = 0, numvar = 0;
  if (ZLM_getnumcon(opti->task, &numcon) || ZLM_getnumvar(opti->task, &numvar))
    return ZLMI_RES_ERR_MIO_INTERNAL;
  // A basis covering too few variables is passed over without an error, and the optimizer is given
  // no basis.
  if (basis.varwords.size() < static_cast<size_t>(ZLMI_basis_numwords(numvar))) return ZLMI_RES_OK;
  try {
    // The codes 1 to 4 are the library's status keys basic, superbasic,
    // at lower and at upper.
    std::vector<int32_t> skc(static_cast<size_t>(numcon)), skx(static_cast<size_t>(numvar));
    ZLMI_nodebasis_unpack(basis, skc.data(), numcon, skx.data(), numvar);
    return ZLMI_opti_putbasis(opti, skc, skx);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

// Stores the optimizer's basis as a new object, so nodes sharing the former one are not affected.
int32_t ZLMI_node_savebasis(ZLMI_node *node, ZLMI_opti *opti)
{
  bool has = false;
  if (int32_t r = ZLMI_opti_hasbasis(opti, &has)) return r;
  // Checked here as well as in ZLMI_nodebasis_fromopti, which also succeeds without a basis: the
  // node would otherwise swap its inherited basis for an empty one.
  if (!has) return ZLMI_RES_OK;
  try {
    auto own = std::make_shared<ZLMI_nodebasis>();
    if (int32_t r = ZLMI_nodebasis_fromopti(own.get(), opti)) return r;
    node->basis = std::move(own);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_node_loadbasis(const ZLMI_node &node, ZLMI_opti *opti)
{
  return node.basis ? ZLMI_nodebasis_toopti(*node.basis, opti) : ZLMI_RES_OK;
}

// Appends the difference between saved and present bounds to the node, lower bounds first. If x2
// goes from [0, 5] to [1, 4], it gets one entry for the lower bound 1 and one for the upper bound
// 4, and the count is 2. The infinite other side leaves that bound alone when the entry is
// applied.
int32_t ZLMI_node_recordbndchgs(ZLMI_node *node, int32_t numvar, const double *savedlb,
                                const double *savedub, const double *lb, const double *ub)
{
  // A saved NaN never compares equal, so it counts as a change.
  const auto differs = [](double saved, double now) { return !(saved == now); };
  int32_t count = 0;
  for (int32_t j = 0; j < numvar; ++j)
    if (differs(savedlb[j], lb[j])) {
      node->changes.push_back({j, lb[j], std::numeric_limits<double>::infinity()});
      ++count;
    }
  for (int32_t j = 0; j < numvar; ++j)
    if (differs(savedub[j], ub[j])) {
      node->changes.push_back({j, -std::numeric_limits<double>::infinity(), ub[j]});
      ++count;
    }
  return count;
}

// Starts with no observations. The parent is merely referenced; lookups add its figures and
// ZLMI_pscost_merge feeds it, so it must outlive this object.
int32_t ZLMI_pscost_create(int32_t numvar, ZLMI_pscost *out, ZLMI_pscost *parent)
{
  out->parent = parent;
  out->downtotal = out->uptotal = 0.0;
  out->downtotalcount = out->uptotalcount = 0;
  const size_t n = static_cast<size_t>(std::max(numvar, 0));
  try {
    out->downsum.assign(n, 0.0);
    out->upsum.assign(n, 0.0);
    out->downcount.assign(n, 0);
    out->upcount.assign(n, 0);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

void ZLMI_pscost_free(ZLMI_pscost *ps)
{
  if (!ps) return;
  *ps = ZLMI_pscost{};
}

// Carries pseudocosts over to a renumbered problem, where oldpos[k] is the former index of
// variable k and a negative one marks a new variable.
int32_t ZLMI_pscost_remap(ZLMI_pscost *ps, int32_t numvar, const std::vector<int32_t> &oldpos)
{
  ZLMI_pscost old;
  ZLMI_pscost fresh;
  try {
    if (ZLMI_pscost_create(numvar, &fresh, ps->parent)) return 0;
  } catch (const std::bad_alloc &) {
    return 0;
  }
  old.parent = ps->parent;
  std::swap(old.downsum, ps->downsum);
  std::swap(old.upsum, ps->upsum);
  std::swap(old.downcount, ps->downcount);
  std::swap(old.upcount, ps->upcount);
  *ps = std::move(fresh);
  const int64_t oldcount = static_cast<int64_t>(old.downcount.size());
  for (int32_t k = 0; k < numvar && k < static_cast<int32_t>(oldpos.size()); ++k) {
    const int32_t i = oldpos[k];
    if (i < 0 || i >= oldcount) continue;
    if (old.downcount[i] > 0) {
      // The history shrinks to its mean, counted as one observation: a sum of 12 over 4 becomes 3
      // over 1. The estimate survives, but new observations soon outweigh it. The totals are
      // rebuilt from these means.
      const double mean = old.downsum[i] / static_cast<double>(old.downcount[i]);
      ps->downsum[k] = mean;
      ps->downcount[k] = 1;
      ps->downtotal += mean;
      ++ps->downtotalcount;
    }
    if (old.upcount[i] > 0) {
      const double mean = old.upsum[i] / static_cast<double>(old.upcount[i]);
      ps->upsum[k] = mean;
      ps->upcount[k] = 1;
      ps->uptotal += mean;
      ++ps->uptotalcount;
    }
  }
  return 0;
}

// Adds this level's observations to the parent and clears them here. No lock is taken, so a parent
// shared between threads needs one from the caller.
void ZLMI_pscost_merge(ZLMI_pscost *ps)
{
  ZLMI_pscost *g = ps->parent;
  if (!g) return;
  const size_t n = std::min(ps->downsum.size(), g->downsum.size());
  for (size_t j = 0; j < n; ++j) {
    g->downsum[j] += ps->downsum[j];
    g->upsum[j] += ps->upsum[j];
    g->downcount[j] += ps->downcount[j];
    g->upcount[j] += ps->upcount[j];
  }
  // Clearing is essential: lookups add both levels, so figures left here would count twice, and
  // once more at the next merge.
  std::fill(ps->downsum.begin(), ps->downsum.end(), 0.0);
  std::fill(ps->upsum.begin(), ps->upsum.end(), 0.0);
  std::fill(ps->downcount.begin(), ps->downcount.end(), 0);
  std::fill(ps->upcount.begin(), ps->upcount.end(), 0);
  g->downtotal += ps->downtotal;
  g->uptotal += ps->uptotal;
  g->downtotalcount += ps->downtotalcount;
  g->uptotalcount += ps->uptotalcount;
  ps->downtotal = ps->uptotal = 0.0;
  ps->downtotalcount = ps->uptotalcount = 0;
}

// Distance the branch moves the variable: for 2.3 it is 0.7 upwards (dir 1) and 0.3 downwards. A
// nearly integral value gives 0.5, because ZLMI_pscost_update divides by the result.
double ZLMI_pscost_fracdist(const ZLMI_settings &s, double value, int32_t dir)
{
  if (ZLMI_fracpart(value) < s.inttol) return 0.5;
  return dir == 1 ? std::ceil(value) - value : value - std::floor(value);
}

void ZLMI_pscost_update(const ZLMI_settings &s, ZLMI_pscost *ps, int32_t dir, int32_t j,
                        double value, double gain)
{
  // A gain that is no number or no finite figure says nothing per unit; a
  // negative one (a child bound below its parent's within the solver's
  // accuracy) is an observation of no gain.
  if (std::isnan(gain) || gain > 1e100) return;
  // The gain is stored per unit of movement, so branches from different fractions can be compared.
  // A gain of 1.4 on branching 2.3 upwards counts as 1.4 / 0.7 = 2.
  const double unit = std::max(gain, 0.0) / ZLMI_pscost_fracdist(s, value, dir);
  if (dir == 0) {
    ps->downsum[j] += unit;
    ++ps->downcount[j];
    ps->downtotal += unit;
    ++ps->downtotalcount;
  } else {
    ps->upsum[j] += unit;
    ++ps->upcount[j];
    ps->uptotal += unit;
    ++ps->uptotalcount;
  }
}

namespace {

// The figures of one level.
double sumof(const ZLMI_pscost &ps, int32_t j, int32_t dir)
{
  return dir == 0 ? ps.downsum[j] : ps.upsum[j];
}
int64_t countof(const ZLMI_pscost &ps, int32_t j, int32_t dir)
{
  return dir == 0 ? ps.downcount[j] : ps.upcount[j];
}

}  // namespace

// Mean over all variables for one direction, this level and its parent together. Without an
// observation it is 1.0, so an estimate built on it still grows with the distance moved.
double ZLMI_pscost_getaverage(const ZLMI_pscost &ps, int32_t dir)
{
  double total = dir == 0 ? ps.downtotal : ps.uptotal;
  int64_t n = dir == 0 ? ps.downtotalcount : ps.uptotalcount;
  if (const ZLMI_pscost *g = ps.parent) {
    total += dir == 0 ? g->downtotal : g->uptotal;
    n += dir == 0 ? g->downtotalcount : g->uptotalcount;
  }
  return n > 0 ? total / static_cast<double>(n) : 1.0;
}

// Sums and counts are pooled before dividing, so a level weighs by its observations: 6 over 2 here
// and 10 over 3 in the parent give 16 / 5 = 3.2. A variable never branched on in this direction
// gets the average. The index must be valid in both levels.
double ZLMI_pscost_get(const ZLMI_pscost &ps, int32_t j, int32_t dir)
{
  double sum = sumof(ps, j, dir);
  int64_t n = countof(ps, j, dir);
  if (const ZLMI_pscost *g = ps.parent) {
    sum += sumof(*g, j, dir);
    n += countof(*g, j, dir);
  }
  return n > 0 ? sum / static_cast<double>(n) : ZLMI_pscost_getaverage(ps, dir);
}

int64_t ZLMI_pscost_getcount(const ZLMI_pscost &ps, int32_t j, int32_t dir)
{
  return countof(ps, j, dir) + (ps.parent ? countof(*ps.parent, j, dir) : 0);
}

// Existing figures are kept and new variables start at zero.
int32_t ZLMI_inference_resize(ZLMI_inference *inf, int32_t numvar)
{
  const size_t n = static_cast<size_t>(std::max(numvar, 0));
  try {
    for (int32_t d = 0; d < 2; ++d) {
      inf->sum[d].resize(n, 0.0);
      inf->count[d].resize(n, 0);
    }
  } catch (const std::bad_alloc &) {
    *inf = ZLMI_inference{};
    return 1;
  }
  return 0;
}

// Unlike ZLMI_pscost_remap, this carries sums and counts over in full. The new arrays are filled
// apart from the old ones, since an old index may be read after its place has been reassigned.
int32_t ZLMI_inference_remap(ZLMI_inference *inf, int32_t numvar,
                             const std::vector<int32_t> &oldpos)
{
  ZLMI_inference fresh;
  if (ZLMI_inference_resize(&fresh, numvar)) {
    // The old figures belong to the old numbering and would be credited to the wrong variables, so
    // they are cleared and the failure is reported.
    for (int32_t d = 0; d < 2; ++d) {
      std::fill(inf->sum[d].begin(), inf->sum[d].end(), 0.0);
      std::fill(inf->count[d].begin(), inf->count[d].end(), 0);
    }
    return 1;
  }
  const int64_t oldsize = static_cast<int64_t>(inf->sum[0].size());
  for (int32_t k = 0; k < numvar && k < static_cast<int32_t>(oldpos.size()); ++k) {
    const int32_t i = oldpos[static_cast<size_t>(k)];
    if (i < 0 || i >= oldsize) continue;
    for (int32_t d = 0; d < 2; ++d) {
      fresh.sum[d][static_cast<size_t>(k)] = inf->sum[d][static_cast<size_t>(i)];
      fresh.count[d][static_cast<size_t>(k)] = inf->count[d][static_cast<size_t>(i)];
    }
  }
  *inf = std::move(fresh);
  return 0;
}

// One call is one observation, even with zero reductions, which lowers the ratio. An index out of
// range is ignored.
void ZLMI_inference_add(ZLMI_inference *inf, int32_t j, int32_t dir, int64_t reductions)
{
  if (j < 0 || static_cast<size_t>(j) >= inf->sum[dir].size()) return;
  inf->sum[dir][static_cast<size_t>(j)] += static_cast<double>(reductions);
  ++inf->count[dir][static_cast<size_t>(j)];
}

// Mean reductions in direction 1, with one added to the count. That avoids a division by zero and
// holds back variables seen rarely: a sum of 6 over 2 observations gives 2, and an unseen variable
// gives 0.
double ZLMI_inference_ratio(const ZLMI_inference &inf, int32_t j)
{
  if (j < 0 || static_cast<size_t>(j) >= inf.sum[1].size()) return 0.0;
  return inf.sum[1][static_cast<size_t>(j)] /
         (static_cast<double>(inf.count[1][static_cast<size_t>(j)]) + 1.0);
}
