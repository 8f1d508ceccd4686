// Partition refinement of the rows and columns of a sparse matrix towards
// their coarsest equitable partition: for every row cell R and column cell C
// all rows of R have the same coefficient sum over C and all columns of C
// the same sum over R, values compared under a tolerance.
//
// A partition `foldpartt` of n elements keeps each cell as a doubly linked
// list. Cells are never merged: a split moves the touched members of a cell
// into new cells by tolerance classes of their values, and the number that
// existed before the split always holds the largest piece, so a driver that
// queues only the numbers from the old cell count upward never requeues an
// old number (the "all but the largest" rule) and the refinement costs
// O(nnz log n) list moves. Every operation is linear in what it touches:
// stamps replace clearing, and entries of a matrix view that point at a
// one-element cell leave the view's active range for good.
//
// A split tells the touched members of a cell from the untouched ones even
// when their values are 0, so an element whose entries over a cell cancel
// stays apart from one without entries there: the result is the coarsest
// partition equitable in sums and in which cells each element reaches,
// which refines the coarsest equitable one when entries cancel.
//
// The tolerance classes of one cell are the nodes of a top-down splay tree
// (`foldkeytree`), so that runs of equal or close values cost one comparison
// with the root. Class 0 is the first value handled; keys never change.
//
// Memory: operations throw std::bad_alloc when their work arrays cannot be
// had; callers turn that into their out-of-memory result.
#ifndef ZOLMA_PRSLV_FOLDPART_H
#define ZOLMA_PRSLV_FOLDPART_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

struct mathenvt;
struct bufenv;

// Where the arrays of a folding come from: while a foldpoolscope lives on
// the calling thread, from its buffer environment (blocks the pool kept
// from earlier stages are handed out again, without new pages, and go back
// to the pool); otherwise from the C++ heap. An array keeps its source for
// life, so it may outlive the scope.
class foldpoolscope {
public:
  explicit foldpoolscope(bufenv *pool);
  ~foldpoolscope();
  foldpoolscope(const foldpoolscope &) = delete;
  foldpoolscope &operator=(const foldpoolscope &) = delete;

private:
  bufenv *previous_;
};

// The pool in force on this thread (null: the heap), and blocks from a
// source (a failed request throws std::bad_alloc).
bufenv *foldpool_current();
void *foldpool_alloc(bufenv *pool, size_t bytes);
void foldpool_free(bufenv *pool, void *block);

template <class T>
struct foldalloc {
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  bufenv *pool = foldpool_current();
  foldalloc() = default;
  template <class U>
  foldalloc(const foldalloc<U> &other) : pool(other.pool)
  {}
  T *allocate(size_t n) { return static_cast<T *>(foldpool_alloc(pool, n * sizeof(T))); }
  void deallocate(T *block, size_t) { foldpool_free(pool, block); }
  template <class U>
  bool operator==(const foldalloc<U> &other) const
  {
    return pool == other.pool;
  }
};

template <class T>
using foldvec = std::vector<T, foldalloc<T>>;

struct foldpartt {
  int32_t n = 0;                    // elements 0 .. n-1
  int32_t ncells = 0;               // cells 0 .. ncells-1 in use
  foldvec<int32_t> cell;            // cell of each element
  foldvec<int32_t> size;            // n + 1: size of each cell number, 0 when unused
  foldvec<int32_t> head;            // n + 1: first element of each cell, -1 when empty
  foldvec<int32_t> next, prev;      // the cell lists, -1 at either end
};

// Tolerance classes: u joins the class of key k when |u - k| <= tol.
struct foldkeytree {
  double tol = 0.0;
  foldvec<double> key;
  foldvec<int32_t> left, right;
  int32_t root = -1;
  int32_t nclasses = 0;
  int64_t steps = 0;      // search steps over the whole run
  int64_t rotations = 0;  // rotations over the whole run
};

// A sparse matrix stored by vectors (columns or rows). The active count of
// a vector starts at its number of entries and only shrinks; the retired
// entries sit behind the active ones in the vector's range.
struct foldviewt {
  foldvec<int64_t> start;
  foldvec<int32_t> count;  // active entries per vector
  foldvec<int32_t> idx;
  foldvec<double> val;
};

// Work counters of a refinement (statistics of the LP folding): [2] key-tree
// work, [3] split-by-sums work, [4] split work; [0], [1] and [5] belong to
// the driver.
struct foldworkt {
  int64_t counter[6] = {};
};

// Split workspace, sum accumulator and key tree, shared by the partitions of
// one folding run and sized by the larger element count.
struct foldsplitt {
  foldkeytree tree;
  foldworkt work;
  // per cell number: the stamp of the split that touched it, its count of
  // touched elements (then the running offset of its bucket)
  foldvec<int32_t> cellstamp, touchcount;
  int32_t stamp = 0;
  foldvec<int32_t> touchedcells;
  // buckets of the touched elements grouped by cell, with their classes
  foldvec<int32_t> belem, bclass;
  // accumulator per element
  foldvec<int32_t> sumstamp;
  int32_t sumcounter = 0;
  foldvec<double> sum;
  foldvec<int32_t> touched;
  // Set by a caller that reads only the partition (not the key tree's
  // work counters): a large cell whose distinct values lie more than twice
  // the tolerance apart then takes its classes from a hash of the exact
  // values, which gives the tree's classes without searching it.
  bool exactclasses = false;
  foldvec<uint64_t> exactkey;
  foldvec<int32_t> exactclass;
  foldvec<double> exactvalue;
};

// Sizes the workspace for partitions of at most n elements.
void foldsplit_init(foldsplitt &w, int32_t n);

// The class of value u in the tree (a new class when no key lies within the
// tolerance); the found or created class becomes the root.
int32_t foldkeytree_find(foldkeytree &t, double u);

// One cell 0 holding all n elements in index order.
void foldpart_reset(foldpartt &P, int32_t n);

// Splits the cells touched by the k distinct elements by their values
// (indexed by element); the untouched members of a cell carry one common
// value of their own. Answers ncells before the split: the new cells are
// the numbers from it upward.
int32_t foldpart_split(foldpartt &P, foldsplitt &w, int32_t k, const int32_t *elements,
                       const double *values);

// Splits P by the sums, over the members of cell X of the other partition,
// of the coefficients the view stores for them (vector i of the view is
// element i of the other partition). Entries that point at one-element cells
// of P are retired from the view. Answers ncells before the split.
int32_t foldpart_splitbysums(foldpartt &P, foldsplitt &w, const foldpartt &other, int32_t X,
                             foldviewt &view);

// Renumbers the cells by their smallest element, which becomes the head;
// the other members keep their order. Answers the number of heads moved.
int32_t foldpart_canonical(foldpartt &P);

// The classes of identical elements among n (equal coefficients, within
// the tree's tolerance, in each of the nvec vectors of the view; an absent
// entry counts as the common untouched value), stored per element. P is
// reset to n elements first and holds the classes afterwards. The dense
// value array comes from the math environment menv. Answers 1 when it
// cannot be had, else 0.
int32_t foldpart_identical(mathenvt *menv, foldpartt &P, foldsplitt &w, int32_t n, int32_t nvec,
                           const foldviewt &view, int32_t *classes);

// Moves element e out of its cell into a new cell of its own (number
// ncells) when the cell has other members; answers 1 when it moved.
int32_t foldpart_isolate(foldpartt &P, int32_t e);

// Turns every cell whose members all carry one identical-class number into
// cells of one element each. Answers 1 when the work list cannot be had.
int32_t foldpart_dissolveidentical(foldpartt &P, const int32_t *classes);

#endif
