// The search tree of branch and bound: nodes as lists of bound changes from
// the root, the store of open nodes with its selection rules, and the
// pseudocosts that estimate the objective change of a branching.
#ifndef ZOLMA_CMIO_MIOTREE_H
#define ZOLMA_CMIO_MIOTREE_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// One bound change of a node: variable j gets [lo, up] intersected in.
struct ZLMI_bndchg {
  int32_t j;
  double lo, up;
};

// Node statuses after an evaluation.
enum ZLMI_nodesta_e : int32_t {
  ZLMI_NODESTA_RELAX_OPTIMAL = 0,
  ZLMI_NODESTA_INFEAS = 1,
  ZLMI_NODESTA_INFEAS_OR_UNBOUNDED = 2,
  ZLMI_NODESTA_OBJ_CUTOFF = 3,
  ZLMI_NODESTA_SOL_CUTOFF = 4,
  ZLMI_NODESTA_UNKNOWN = 5,
};

struct ZLMI_cutlist;
struct ZLMI_nodebasis;

// The bound changes of a node from the root, in order. A child shares the
// changes of its parent (ZLMI_bndchglist::share) and holds only those it
// adds itself, so an open node costs its own changes rather than a copy of
// its whole path; the shared blocks are never written.
class ZLMI_bndchglist {
  struct block {
    std::shared_ptr<const block> up;
    std::vector<ZLMI_bndchg> own;
    size_t total = 0;  // changes of this block and the blocks above it
  };

public:
  // Forward iteration from the root; an iterator compares equal to end()
  // once it has passed the last change.
  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ZLMI_bndchg;
    using difference_type = std::ptrdiff_t;
    using pointer = const ZLMI_bndchg *;
    using reference = const ZLMI_bndchg &;
    iterator() = default;
    reference operator*() const { return (*segs_[seg_])[pos_]; }
    pointer operator->() const { return &(*segs_[seg_])[pos_]; }
    iterator &operator++()
    {
      if (++pos_ == segs_[seg_]->size()) skip(seg_ + 1);
      return *this;
    }
    bool operator==(const iterator &other) const { return atend() == other.atend(); }
    bool operator!=(const iterator &other) const { return !(*this == other); }

  private:
    friend class ZLMI_bndchglist;
    bool atend() const { return seg_ >= segs_.size(); }
    // Moves to the first change of the segments from s on.
    void skip(size_t s)
    {
      seg_ = s;
      pos_ = 0;
      while (seg_ < segs_.size() && segs_[seg_]->empty()) ++seg_;
    }
    std::vector<const std::vector<ZLMI_bndchg> *> segs_;
    size_t seg_ = 0, pos_ = 0;
  };

  ZLMI_bndchglist() = default;
  ZLMI_bndchglist(const ZLMI_bndchglist &) = default;
  ZLMI_bndchglist(ZLMI_bndchglist &&) noexcept = default;
  ZLMI_bndchglist &operator=(const ZLMI_bndchglist &) = default;
  ZLMI_bndchglist &operator=(ZLMI_bndchglist &&) noexcept = default;
  ZLMI_bndchglist &operator=(std::vector<ZLMI_bndchg> changes)
  {
    release();
    tail_ = std::move(changes);
    return *this;
  }
  ZLMI_bndchglist &operator=(std::initializer_list<ZLMI_bndchg> changes)
  {
    return *this = std::vector<ZLMI_bndchg>(changes);
  }
  ~ZLMI_bndchglist() { release(); }

  size_t size() const { return shared() + tail_.size(); }
  bool empty() const { return size() == 0; }
  // The changes the list's storage has room for, its shared blocks
  // included: what it holds in memory, at least size().
  size_t capacity() const
  {
    size_t room = tail_.capacity();
    for (const block *b = prefix_.get(); b; b = b->up.get()) room += b->own.capacity();
    return room;
  }
  void push_back(const ZLMI_bndchg &c) { tail_.push_back(c); }
  template <class It>
  void append(It first, It last)
  {
    tail_.insert(tail_.end(), first, last);
  }
  // The k-th change from the root (k < size()).
  const ZLMI_bndchg &operator[](size_t k) const
  {
    if (k >= shared()) return tail_[k - shared()];
    const block *b = prefix_.get();
    while (b->up && k < b->up->total) b = b->up.get();
    return b->own[k - (b->total - b->own.size())];
  }
  // Keeps the first n changes (n at most size()).
  void resize(size_t n)
  {
    if (n < shared()) *this = tovector();
    tail_.resize(n - shared());
  }
  std::vector<ZLMI_bndchg> tovector() const
  {
    std::vector<ZLMI_bndchg> out;
    out.reserve(size());
    for (const ZLMI_bndchg &c : *this) out.push_back(c);
    return out;
  }
  // A list of the same changes that shares them with this one: the
  // changes this list added itself become a block both hold (the list
  // reads as before). Throws std::bad_alloc when out of space.
  ZLMI_bndchglist share() const
  {
    if (!tail_.empty()) {
      auto b = std::make_shared<block>();
      b->total = shared() + tail_.size();
      // A block is never written again: it keeps no spare capacity, which
      // the appends left it and every open node below would hold on to.
      tail_.shrink_to_fit();
      b->own = std::move(tail_);
      b->up = std::move(prefix_);
      prefix_ = std::move(b);
      tail_.clear();
    }
    ZLMI_bndchglist out;
    out.prefix_ = prefix_;
    return out;
  }
  iterator begin() const
  {
    iterator it;
    size_t count = 0;
    for (const block *b = prefix_.get(); b; b = b->up.get()) ++count;
    it.segs_.resize(count + 1);
    it.segs_[count] = &tail_;
    for (const block *b = prefix_.get(); b; b = b->up.get()) it.segs_[--count] = &b->own;
    it.skip(0);
    return it;
  }
  iterator end() const { return iterator(); }

private:
  size_t shared() const { return prefix_ ? prefix_->total : 0; }
  // Lets go of the blocks; those no other list holds are freed one by one
  // rather than by a recursion as deep as the chain.
  void release()
  {
    while (prefix_ && prefix_.use_count() == 1) {
      std::shared_ptr<const block> up = prefix_->up;
      prefix_ = std::move(up);
    }
    prefix_.reset();
  }
  // Mutable for share(), which moves the list's own changes into a block
  // without changing what the list reads.
  mutable std::shared_ptr<const block> prefix_;
  mutable std::vector<ZLMI_bndchg> tail_;
};

// The variables branched on from the root's child down to a node. Children
// share their parent's list and add their own branching in front of it, so
// the open nodes of a deep path do not each hold a copy of it.
class ZLMI_nodepath {
public:
  ZLMI_nodepath() = default;
  ZLMI_nodepath(const ZLMI_nodepath &) = default;
  ZLMI_nodepath(ZLMI_nodepath &&other) noexcept
      : last_(std::move(other.last_)), size_(std::exchange(other.size_, 0))
  {}
  ZLMI_nodepath &operator=(const ZLMI_nodepath &other)
  {
    if (this != &other) {
      ZLMI_nodepath keep(other);
      *this = std::move(keep);
    }
    return *this;
  }
  ZLMI_nodepath &operator=(ZLMI_nodepath &&other) noexcept
  {
    if (this != &other) {
      clear();
      last_ = std::move(other.last_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~ZLMI_nodepath() { clear(); }

  void push_back(int32_t j)
  {
    auto l = std::make_shared<link>();
    l->var = j;
    l->up = std::move(last_);
    last_ = std::move(l);
    ++size_;
  }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  // The last branching (the path must not be empty).
  int32_t back() const { return last_->var; }
  // The variables from the last branching back to the first.
  std::vector<int32_t> reversed() const
  {
    std::vector<int32_t> out;
    out.reserve(size_);
    for (const link *l = last_.get(); l; l = l->up.get()) out.push_back(l->var);
    return out;
  }
  // The variables from the first branching on.
  std::vector<int32_t> tovector() const
  {
    std::vector<int32_t> out = reversed();
    std::reverse(out.begin(), out.end());
    return out;
  }
  // Lets go of the list; the links no other path holds are freed one by
  // one rather than by a recursion as deep as the path.
  void clear()
  {
    while (last_ && last_.use_count() == 1) {
      std::shared_ptr<link> up = std::move(last_->up);
      last_ = std::move(up);
    }
    last_.reset();
    size_ = 0;
  }

private:
  struct link {
    int32_t var;
    std::shared_ptr<link> up;
  };
  std::shared_ptr<link> last_;
  size_t size_ = 0;
};

struct ZLMI_node {
  int64_t id = 0;
  int32_t depth = 0;
  double bound = 0.0;                // a lower bound of every solution in the node
  double estimate = 0.0;             // estimated objective of the node's best solution
  ZLMI_bndchglist changes;           // from the root, in order
  // The variables branched on from the root's child down to the node.
  ZLMI_nodepath path;
  // The branching that made the node, for the pseudocost update: variable
  // (-1 none), direction (0 down, 1 up), distance moved and parent objective;
  int32_t branchvar = -1, branchdir = 0;
  // branchvalue: the variable's value in the parent's relaxation.
  double branchdist = 0.0, parentobj = 0.0, branchvalue = 0.0;
  // The optimal basis of the parent's relaxation, packed (shared by its
  // children, never written once shared), the hot start of the node's
  // relaxation; null when there is none.
  std::shared_ptr<const ZLMI_nodebasis> basis;
  // Cuts found at the node and its ancestors (beyond the root cut rows),
  // one reference each (an active one), in the order of their rows in the
  // job's relaxation; null when there are none. Children share the list of
  // their parent until one of them changes its own (ZLMI_node_addcut takes
  // a private copy of a list another holder sees). sepdepth: per position
  // of a job's node separator list, the depth at which that separator last
  // ran on the path to the node.
  std::shared_ptr<ZLMI_cutlist> cuts;
  std::array<int32_t, 4> sepdepth{};
  // Whether cut rounds run at the node: not for a dive's child, which the
  // search takes for its primal value rather than for its bound.
  bool separate = true;
  // Positions in the node queue's two orderings (-1 outside), and the mark
  // of the child a dive prefers.
  int64_t qpos[2] = {-1, -1};
  int32_t preferred = 0;
  // Set when a selector took the node as the best-bound node.
  bool bestbound = false;
};

// Operations on a node. A bound of -inf is no bound (the root's before
// its relaxation); the node's changes are intersections with the global
// bounds, in order from the root.
//
// A node with the given id, the child of parent in direction dir (0 down,
// 1 up) of the branching on variable branchvar (-1 none) at value: from
// the parent it takes the depth + 1, the bound and estimate, the changes,
// the path, the basis, the cuts and the separation depths; the parent's
// bound is the one its bound gain is measured against. Without a parent:
// depth 0 and no bound or estimate. 1 when out of space (*out is then
// empty).
int32_t ZLMI_node_create(int64_t id, const ZLMI_node *parent, int32_t branchvar, int32_t dir,
                         double value, std::unique_ptr<ZLMI_node> *out);
// Frees one node record: its reference to the stored basis, its cuts
// (ZLMI_node_releasecuts), then the record; nulls the pointer. An empty
// pointer is ignored.
void ZLMI_node_free(std::unique_ptr<ZLMI_node> *node);
// Releases a node that leaves the search. A node holds no link to its
// parent (its changes and path are copied from the root), so no ancestor
// waits on it: the record alone is freed (ZLMI_node_free).
void ZLMI_node_release(std::unique_ptr<ZLMI_node> *node);
// Whether the node has a bound (an estimate), written to *out when given.
bool ZLMI_node_getbound(const ZLMI_node &node, double *out);
bool ZLMI_node_getestimate(const ZLMI_node &node, double *out);
// Whether the node is in a heap of a node queue.
inline bool ZLMI_node_isqueued(const ZLMI_node &node) { return node.qpos[0] != -1; }
inline bool ZLMI_node_ispreferred(const ZLMI_node &node) { return node.preferred != 0; }
inline void ZLMI_node_setpreferred(ZLMI_node *node, int32_t mark) { node->preferred = mark; }
inline bool ZLMI_node_isbestbound(const ZLMI_node &node) { return node.bestbound; }
inline void ZLMI_node_setbestbound(ZLMI_node *node) { node->bestbound = true; }
// The depth at which separator slot (0..3) last ran on the path to the
// node; marking records the node's own depth.
int32_t ZLMI_node_getsepdepth(const ZLMI_node &node, int32_t slot);
void ZLMI_node_marksepdepth(ZLMI_node *node, int32_t slot);
// 2^-depth: the share of the tree a node of that depth stands for.
double ZLMI_node_getweight(const ZLMI_node &node);
// Whether the node's bound shows that it holds no solution better than
// the cutoff.
bool ZLMI_node_canprune(const ZLMI_node &node, double cutoff);
// The node's bounds: lb, ub (by variable position) hold the root bounds on
// entry; every change is intersected in, from the root down.
void ZLMI_node_getboundsarrays(const ZLMI_node &node, double *lb, double *ub);
// Merges the changes of each variable into one (the tightest lower and
// upper bound, at the place of its first change) once the list holds more
// than twice numvar changes: a deep path of a few variables then keeps a
// list of at most one change a variable rather than one a level. The
// node's bounds stay as they were.
void ZLMI_node_compactchanges(ZLMI_node *node, int32_t numvar);
// Moves bounds lb, ub (by variable position) that hold the bounds of node
// from (null: no node) to those of target, over global bounds glb, gub:
// the changes the two nodes share from the root (the longest common start
// of their change lists; a child's list extends its parent's) stay, the
// variables of from's own changes are set back to the global bounds with
// the shared changes intersected in again, and target's own changes are
// intersected in. Without from every variable starts at its global bounds.
// Answers the number of changes applied: 0 for a node to itself.
int64_t ZLMI_node_switchbounds(const ZLMI_node &target, const ZLMI_node *from, int32_t numvar,
                               const double *glb, const double *gub, double *lb, double *ub);
// The stored basis of the node (shared with its parent and siblings).
inline bool ZLMI_node_hasbasis(const ZLMI_node &node) { return node.basis != nullptr; }
inline const ZLMI_nodebasis *ZLMI_node_getbasis(const ZLMI_node &node) { return node.basis.get(); }
inline void ZLMI_node_dropbasis(ZLMI_node *node) { node->basis.reset(); }
inline void ZLMI_node_adoptbasis(ZLMI_node *node, std::shared_ptr<const ZLMI_nodebasis> b)
{
  node->basis = std::move(b);
}
// The node's own record of the simplex engine's statuses sta of numcols
// columns (ZLMI_nodebasis_fromrelax) in place of the one it held, which
// its relatives may share and which is never written. 1 when sta does not
// fit or out of space (the node then keeps its former record).
int32_t ZLMI_node_setbasis(ZLMI_node *node, int32_t numcols, const std::vector<uint8_t> &sta);

// The node's cuts beyond the root cut rows: their number, the i-th, and
// the position of a cut among them (-1 when absent).
struct ZLMI_cut;
int32_t ZLMI_node_getnumcuts(const ZLMI_node &node);
const ZLMI_cut *ZLMI_node_getcut(const ZLMI_node &node, int32_t i);
int32_t ZLMI_node_findcut(const ZLMI_node &node, const ZLMI_cut *cut);
// Appends the cut to the node's list with an active reference; the list is
// made when missing, and copied first when another holder shares it (its
// other holders keep it as it was). 1 when out of space: the node then
// holds its former list and no reference was taken.
int32_t ZLMI_node_addcut(ZLMI_node *node, ZLMI_cut *cut);
// Appends every cut of source (ZLMI_node_addcut), room for all of them
// taken first when the node has no list. 1 when out of space: the node then
// holds the cuts added so far.
int32_t ZLMI_node_copycuts(ZLMI_node *node, const ZLMI_cutlist &source);
// Drops the node's list: its last holder releases every cut and frees it.
void ZLMI_node_releasecuts(ZLMI_node *node);
// Takes out of the node's list every cut whose position k has
// removable[k] set (positions past removable stay), the others keeping
// their order (the order of their rows in the job's relaxation), and
// releases them; kept, when given, receives the positions of the kept cuts
// in the former list, ascending. A list other holders share is not
// changed: the node takes a new one. Answers the number of cuts removed;
// -1 when out of space (the node then holds its former list).
int32_t ZLMI_node_dropremovablecuts(ZLMI_node *node, const std::vector<uint8_t> &removable,
                                    std::vector<int32_t> *kept);

// A stored basis of a node's relaxation: the statuses 1 basic, 2
// superbasic, 3 at lower bound, 4 at upper bound of the variables and of
// the rows, packed two bits each (ZLMI_basis_pack), n statuses in
// ZLMI_basis_numwords(n) words. The number of variables is not stored: the
// reader supplies it. Nodes share a record by its reference count, which
// changes under the node mutex; a record with more than one reference is
// never written (a node about to store another basis takes a copy).
struct ZLMI_nodebasis {
  std::vector<uint32_t> varwords, rowwords;
  int32_t numrows = 0;
  int32_t refcount = 1;
  // A basis of the simplex engine only: the rows, ascending, whose logical
  // stands in the basis in place of their slack (the slack's status is the
  // row's).
  std::vector<int32_t> logicalrows;
};

// An empty record with one reference; 1 when out of space (*out null).
int32_t ZLMI_nodebasis_create(ZLMI_nodebasis **out);
// Takes one more reference on the record (under the mutex when given).
void ZLMI_nodebasis_take(ZLMI_nodebasis *basis, std::mutex *mutex);
// Drops one reference (under the mutex when given); the last frees the
// record. Nulls *basis; nothing for a null one.
void ZLMI_nodebasis_release(ZLMI_nodebasis **basis, std::mutex *mutex);
// Packs numvar variable and numrows row statuses into the record; 1 when
// out of space (the record is then left as it was).
int32_t ZLMI_nodebasis_store(ZLMI_nodebasis *basis, const int32_t *varsta, int32_t numvar,
                             const int32_t *rowsta, int32_t numrows);
// Unpacks numrows row and numvar variable statuses; rows beyond the stored
// ones (cut rows added since) are basic.
void ZLMI_nodebasis_unpack(const ZLMI_nodebasis &basis, int32_t *rowsta, int32_t numrows,
                           int32_t *varsta, int32_t numvar);
// A new record with one reference holding a copy of the source, its
// variable words sized for numvar; 1 when out of space (*out null).
int32_t ZLMI_nodebasis_copy(int32_t numvar, const ZLMI_nodebasis &source, ZLMI_nodebasis **out);
// Stores the basis of a relaxation answer of the problem (its variables,
// then its rows; ZLMI_babjob_getbasis). 0 also when the answer has no
// basis (the record is then left as it was); 1 when out of space.
struct ZLMI_prob;
struct ZLMI_relaxsol;
int32_t ZLMI_nodebasis_fromopti(ZLMI_nodebasis *basis, const ZLMI_prob &prob,
                                const ZLMI_relaxsol &sol);
// The child task's basis: every constraint's and variable's code (1 basic,
// 2 superbasic, 3 at lower, 4 at upper) of its basic solution into the
// record. 0 also when the child has no basic solution (the record is then
// left as it was); else a ZLMI_res_e of the child.
struct ZLMI_opti;
int32_t ZLMI_nodebasis_fromopti(ZLMI_nodebasis *basis, ZLMI_opti *opti);
// Starts the child task from the record: the first min(stored, the child's)
// constraints take their stored codes, the further ones (cut rows added
// since) are basic, and the variables take theirs. Nothing for a record of
// fewer variables than the child has. A ZLMI_res_e of the child.
int32_t ZLMI_nodebasis_toopti(const ZLMI_nodebasis &basis, ZLMI_opti *opti);
// The node side of the two: saving makes the node a record of its own (the
// one it shared with its parent and siblings stays as it was) when the
// child has a basic solution; loading starts the child from the node's
// record when it has one.
int32_t ZLMI_node_savebasis(ZLMI_node *node, ZLMI_opti *opti);
int32_t ZLMI_node_loadbasis(const ZLMI_node &node, ZLMI_opti *opti);
// The simplex engine's statuses of a linear relaxation (ZLMI_relaxbasis:
// numcols structural columns, then the slack columns of the rows, then
// their logicals) as a stored basis: a column's status and a row's (that
// of its slack) as codes, and the rows whose logical is basic. A basic
// column loses the side it leans to and a fixed one reads as at its lower
// bound; the engine takes both back from the bounds of the next solve. 1
// when sta does not hold numcols columns and their rows, or out of space
// (the record is then left as it was).
int32_t ZLMI_nodebasis_fromrelax(ZLMI_nodebasis *basis, int32_t numcols,
                                 const std::vector<uint8_t> &sta);
// The engine's statuses of a stored basis of numcols columns: the stored
// rows, their logicals basic where noted and at zero elsewhere; empty for
// a record of fewer columns. 1 when
// out of space (*out is then empty).
int32_t ZLMI_nodebasis_torelax(const ZLMI_nodebasis &basis, int32_t numcols,
                               std::vector<uint8_t> *out);

// The bound changes that a node's evaluation made: appends to the node's
// changes, in variable order, one change for each of the numvar variables
// whose lower bound lb differs from the saved savedlb (a saved NaN counts as
// different), then one for each differing upper bound; answers how many
// (std::bad_alloc when out of space).
int32_t ZLMI_node_recordbndchgs(ZLMI_node *node, int32_t numvar, const double *savedlb,
                                const double *savedub, const double *lb, const double *ub);

struct ZLMI_nodepqueue;

// Open nodes. The node selector made for the selection code
// (ZLMI_nodesel_e; nodesel.h) chooses the next one through the node queue's
// orderings (nodepqueue.h): best bound for BEST, best estimate for PSEUDO,
// depth first for DEPTH, and for AUTO a pending node (a dive's child) while
// there is one (without a cutoff for at most 2n + 1 in a row, n integer
// variables), else best bound. The best-bound ordering also gives the
// smallest open bound. The store owns its nodes; its order is deterministic
// for a given seed. Creation throws std::bad_alloc when out of space.
struct ZLMI_nodesel;
struct ZLMI_nodeselctx;
struct ZLMI_nodestore {
  ZLMI_nodestore(int32_t selection, int32_t seed);  // ZLMI_nodestore_init
  ~ZLMI_nodestore();                                // ZLMI_nodestore_destroy
  ZLMI_nodestore(const ZLMI_nodestore &) = delete;
  ZLMI_nodestore &operator=(const ZLMI_nodestore &) = delete;
  ZLMI_nodepqueue *queue = nullptr;
  ZLMI_nodesel *sel = nullptr;
  std::map<int64_t, std::unique_ptr<ZLMI_node>> nodes;
  // Open nodes by id that a dive looks at first: the pending children (the
  // children of the last branching) and the pending siblings (the other
  // children of the current node's parent). Every open node is in the queue
  // as well; leaving these lists is what moves a node "into the queue".
  std::vector<int64_t> pending, siblings;
  // The node being evaluated (-1 none), the one before it, and whether the
  // current node is done.
  int64_t current = -1, previous = -1;
  bool currentdone = false;
};

// Makes the queue and the selector of the selection code; 1 when out of
// space (the store is left empty).
int32_t ZLMI_nodestore_init(ZLMI_nodestore *store, int32_t selection, int32_t seed);
void ZLMI_nodestore_destroy(ZLMI_nodestore *store);
// Frees every open node.
void ZLMI_nodestore_clear(ZLMI_nodestore *store);
void ZLMI_nodestore_push(ZLMI_nodestore *store, std::unique_ptr<ZLMI_node> node);
// The node the selector chooses, taken out; empty when the store is.
// waspending, when given, tells whether it was a pending node.
std::unique_ptr<ZLMI_node> ZLMI_nodestore_select(ZLMI_nodestore *store, const ZLMI_nodeselctx &ctx,
                                                 bool *waspending);
// Takes the node with this id out when it is still open.
std::unique_ptr<ZLMI_node> ZLMI_nodestore_take(ZLMI_nodestore *store, int64_t id);
inline int64_t ZLMI_nodestore_count(const ZLMI_nodestore *store)
{
  return static_cast<int64_t>(store->nodes.size());
}
// The smallest bound of the open nodes (+inf when none).
double ZLMI_nodestore_minbound(const ZLMI_nodestore *store);
// Drops the nodes whose bound is at least cutoff; returns how many.
int64_t ZLMI_nodestore_prune(ZLMI_nodestore *store, double cutoff);
// The first node under the ordering (ZLMI_nodeorder_e), null when none.
const ZLMI_node *ZLMI_nodestore_best(const ZLMI_nodestore *store, int32_t ordering);
// Marks the open nodes with these ids pending (in place of the former); a
// node leaves the pending ones when it leaves the store.
void ZLMI_nodestore_setpending(ZLMI_nodestore *store, const std::vector<int64_t> &ids);
// Among the pending children, the first with the largest preferred mark;
// without a pending child the same among the pending siblings; null when
// there is neither.
const ZLMI_node *ZLMI_nodestore_bestpending(const ZLMI_nodestore *store);
int32_t ZLMI_nodestore_addordering(ZLMI_nodestore *store, int32_t ordering);
// Makes the node with this id (-1: none) current, as a dive moves on: a
// pending sibling leaves the siblings and every pending child goes to the
// queue; otherwise every sibling goes to the queue, and a pending child
// leaves the children while the other children become the siblings (the
// last child first); any other node sends the children to the queue. The
// node stays in the store; clears the done flag. 0.
int32_t ZLMI_nodestore_setcurrent(ZLMI_nodestore *store, int64_t id);
inline void ZLMI_nodestore_markdone(ZLMI_nodestore *store) { store->currentdone = true; }
inline bool ZLMI_nodestore_curnodedone(const ZLMI_nodestore *store) { return store->currentdone; }
// Adds a node as a pending child; out of space throws std::bad_alloc.
void ZLMI_nodestore_addchild(ZLMI_nodestore *store, std::unique_ptr<ZLMI_node> node);
inline int32_t ZLMI_nodestore_numsiblings(const ZLMI_nodestore *store)
{
  return static_cast<int32_t>(store->siblings.size());
}
// Moves every pending sibling, the last first, into the queue of another
// store; answers how many moved (out of space throws std::bad_alloc).
int32_t ZLMI_nodestore_flushsiblings(ZLMI_nodestore *store, ZLMI_nodestore *into);
// Whether the node with this id was open in the store; it is taken out and
// freed.
bool ZLMI_nodestore_remove(ZLMI_nodestore *store, int64_t id);
inline ZLMI_nodepqueue *ZLMI_nodestore_getqueue(ZLMI_nodestore *store) { return store->queue; }

// Pseudocosts: per variable position and branching direction (0 down, 1
// up) the observed gains of a node's bound per unit of distance that the
// branching moved the variable. The store has two levels: the optimizer's
// record (parent null) and one record per job whose parent is it. A job
// records its observations in its own record, every query adds the two,
// and between rounds the optimizer merges the jobs' records into its own
// and empties them; only the optimizer writes its record, and only while no
// job runs. Each total is the sum of its array.
struct ZLMI_settings;
struct ZLMI_pscost {
  ZLMI_pscost *parent = nullptr;
  std::vector<double> downsum, upsum;
  std::vector<int64_t> downcount, upcount;
  double downtotal = 0.0, uptotal = 0.0;
  int64_t downtotalcount = 0, uptotalcount = 0;
};

// Sizes the record to numvar positions with nothing observed; 1 when out of
// space (the record then holds what was allocated, for the free).
int32_t ZLMI_pscost_create(int32_t numvar, ZLMI_pscost *out, ZLMI_pscost *parent);
void ZLMI_pscost_free(ZLMI_pscost *ps);
// Rebuilds the record for a problem of numvar positions whose variable at
// new position k was the variable at old position oldpos[k] (-1: a new or
// a removed variable, numvar entries): each variable keeps its history as
// one observation holding its old mean per direction, and the totals are
// those of the kept observations. Out of space leaves the record empty at
// the new size when that can be had, else as it was; 0 either way.
int32_t ZLMI_pscost_remap(ZLMI_pscost *ps, int32_t numvar, const std::vector<int32_t> &oldpos);
// Adds the record's figures into its parent's and empties the record.
void ZLMI_pscost_merge(ZLMI_pscost *ps);
// The distance that branching in direction dir moves value: one half both
// ways at a value within the integrality tolerance of an integer.
double ZLMI_pscost_fracdist(const ZLMI_settings &s, double value, int32_t dir);
// Records one observation: the gain of branching on variable j in
// direction dir at value (a negative gain is one of no gain; a gain that is
// no finite number says nothing per unit and is left out).
void ZLMI_pscost_update(const ZLMI_settings &s, ZLMI_pscost *ps, int32_t dir, int32_t j,
                        double value, double gain);
// The pseudocost (the record's and its parent's figures together): the mean
// of the variable's observations, else the mean of all observations in the
// direction, else 1.
double ZLMI_pscost_get(const ZLMI_pscost &ps, int32_t j, int32_t dir);
double ZLMI_pscost_getaverage(const ZLMI_pscost &ps, int32_t dir);
// Observations of the variable in the direction, both levels: its
// reliability.
int64_t ZLMI_pscost_getcount(const ZLMI_pscost &ps, int32_t j, int32_t dir);

// Inference history: per variable position and branching direction (0
// down, 1 up) the bound reductions that the propagation of a child node
// found after a branching on the variable, and the number of such
// propagations. The optimizer writes it between its nodes' evaluations.
struct ZLMI_inference {
  std::vector<double> sum[2];
  std::vector<int64_t> count[2];
};

// Sizes the record to numvar positions; a position below both sizes
// keeps its history. 1 when out of space (the record is then empty).
int32_t ZLMI_inference_resize(ZLMI_inference *inf, int32_t numvar);
// Rebuilds the record for a problem whose variable at new position k was
// the variable at old position oldpos[k] (-1: a new one). 1 when out of
// space (the record is then empty at the old size).
int32_t ZLMI_inference_remap(ZLMI_inference *inf, int32_t numvar,
                             const std::vector<int32_t> &oldpos);
// Records one propagation after a branching on j in direction dir that
// found reductions bound reductions (nothing for a position outside).
void ZLMI_inference_add(ZLMI_inference *inf, int32_t j, int32_t dir, int64_t reductions);
// The up-inference ratio of j: sum / (count + 1) of the up direction; 0
// outside the record.
double ZLMI_inference_ratio(const ZLMI_inference &inf, int32_t j);

#endif
