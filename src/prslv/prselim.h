// The eliminator of presolve: free and implied-free variables substituted
// out through one of their constraints under a fill limit, together with
// the constraint singletons that those substitutions leave behind.
//
// One run (prslv_eliminate) keeps the two copies of the matrix, a (by
// columns) and acolt (by rows), in their storage and writes new or changed
// entries into a side store of linked entries, one list per row and one per
// column. A read of a vector merges its stored part with its list (newer
// list entries win, entries of free rows or fixed columns and exact zeros
// vanish) and writes the result back as far as it fits. When the store runs
// short, and at the end of the run, everything is folded back into a and
// acolt (compaction); afterwards both hold exactly the active entries.
//
// Every reduction is made by a recorder of the reduction log (prlogred.h);
// the eliminator keeps the matrix copies, the entry counts, the activity
// bounds and its queues in step. Answers: 0, 1 out of space, a recorder's
// code (36 reduction limit) or the mapped answer of the progress function.
#ifndef ZOLMA_PRSLV_PRSELIM_H
#define ZOLMA_PRSLV_PRSELIM_H

#include <cstdint>

#include "prslv/prlog.h"

struct spmatt;
struct stkbuft;

// Progress function of the presolve caller: (handle, event code, statistics)
// -> its answer 0..3 (mapped to the stop codes 0, 3, 4, 5).
typedef int32_t (*prslv_progressfunc)(void *handle, int32_t code, prslv_stats *stats);

// Event codes sent through the progress function.
enum : int32_t {
  PRSLV_EVENT_BEGIN = 43,
  PRSLV_EVENT_ELIM_BEGIN = 44,
  PRSLV_EVENT_ELIM_END = 45,
  PRSLV_EVENT_LINDEP_BEGIN = 46,
  PRSLV_EVENT_LINDEP_END = 47,
  PRSLV_EVENT_END = 49,
  PRSLV_EVENT_HEARTBEAT = 90,
};

// The mapped answer of fn to event code (0 without a function).
int32_t prslv_event(const prslv *p, void *handle, prslv_progressfunc fn, int32_t code,
                    prslv_stats *stats);

// Fill budget of a run.
struct prselim_budget {
  int32_t maxfill;   // elim_max_fill, 12 when negative
  int64_t nnz;       // active entries, kept up to date by every reduction of the run
  int64_t maxspace;  // the smaller entry capacity of a and acolt
};

// The linked entry store. Slots are numbered 0 .. capacity - 1; capacity
// ends every list. The last `fresh` slots were never used.
struct prselim_store {
  int64_t *rowhead;  // numcon
  int64_t *colhead;  // numvar
  int64_t capacity;
  int64_t fresh;
  int64_t nfree;
  int64_t freehead;
  int64_t *next;
  int32_t *index;
  double *value;
};

// Scratch of a run shared by its steps: a list, a dense array and a bit
// vector over max(numcon, numvar) positions, held twice (the second set
// serves the vectors merged while the first holds a pivot vector), and a
// count array of numvar entries for the compaction.
struct prselim_scratch {
  int32_t *list;
  double *dense;
  int32_t *marks;
  int32_t *list2;
  double *dense2;
  int32_t *marks2;
  int32_t *count;
};

// Store life cycle: capacity slots, everything empty. None when memory is
// short.
prselim_store *prselim_store_create(prslv *p, int64_t capacity);
void prselim_store_free(prslv *p, prselim_store **store);
// Every list empty, every slot fresh.
void prselim_store_reset(const prslv *p, prselim_store *s);

// Merged column j of a (rows not free) / row i of acolt (columns not fixed):
// count entries in list, values in dense[index]; the listed indices are set
// in marks and left set.
void prselim_merge_col(prslv *p, prslv_stats *stats, prselim_store *s, int32_t j, int32_t *count,
                       int32_t *list, double *dense, int32_t *marks);
void prselim_merge_row(prslv *p, prslv_stats *stats, spmatt *acolt, const int32_t *conz,
                       prselim_store *s, int32_t i, int32_t *count, int32_t *list, double *dense,
                       int32_t *marks);
// Replaces row i of acolt / column j of a by the count listed entries with
// values dense[index]; count 0 empties the vector.
void prselim_write_row(prslv *p, spmatt *acolt, prselim_store *s, int32_t i, int32_t count,
                       const int32_t *list, const double *dense);
void prselim_write_col(prslv *p, prselim_store *s, int32_t j, int32_t count, const int32_t *list,
                       const double *dense);
// Adds the ni*nk entries (rows[q], cols[t], values[q + t*ni]) to the lists
// of their rows and columns; needs 2 ni nk free slots (fatal otherwise).
void prselim_insert_block(int line, sysenvt *env, prselim_store *s, int32_t ni, int32_t nk,
                          const int32_t *rows, const int32_t *cols, const double *values);
// Puts (i, j, value) into row i's list only (a zero hides a stored entry).
void prselim_put_row(sysenvt *env, prselim_store *s, int32_t i, int32_t j, double value);
// Folds the store into a and acolt and empties it.
void prselim_compact(prslv *p, prslv_stats *stats, const int32_t *conz, const int32_t *varnz,
                     spmatt *acolt, prselim_store *s, prselim_scratch *scratch);

// Everything a step of a run reads and writes.
struct prselim_run {
  const prslv_settings *settings;
  prslv *p;
  prslv_sol *sol;
  prslv_stats *stats;
  prslv_work *work;
  spmatt *acolt;
  prselim_store *store;
  prselim_budget budget;
  prselim_scratch scratch;
  // Short-constraint queue (last in, first out) with its membership bits.
  int32_t nqueue;
  int32_t *queue;
  int32_t *queuebits;
  // Singleton queue of the short-constraint pass.
  int32_t nsgl;
  int32_t *sgl;
  int32_t *sglbits;
  // Candidate buckets.
  int32_t nbuckets;
  int32_t cursor;
  int32_t *bucket_head;  // nbuckets + 1
  int32_t *bucket_next;  // numvar
  int32_t eliminations;  // substitutions made by this run
  // Doubleton blocks: the root's dense column, per-row counts, lists of
  // numcon entries and bit vectors of numcon / numvar bits.
  double *V;
  int32_t *count;
  int32_t *startrows, *rootrows, *steprows, *stepcols, *stack;
  int32_t *rootbits, *blockbits, *seenbits, *visited;
  // Shifts of the rows' bounds by the run's substitutions and the scales
  // they are measured against (prslv_swamps_rows; numcon each).
  double *shift, *rowscale;
  // Groups of parallel columns: heads and links (numvar each).
  int32_t *heads, *link;
  // Per-attempt lists of the pivot column and row.
  int32_t *colrows;
  double *colvals;
  int32_t *rowcols;
  double *rowvals;
};

// The merged column j / row i in the run's first scratch set (list, dense)
// or its second (list2, dense2), the marks cleared again; answers the
// count.
int32_t prselim_col(prselim_run *run, int32_t j, int32_t second);
int32_t prselim_row(prselim_run *run, int32_t i, int32_t second);

// Whether the interior point gives the run's problem its final answer:
// problems with affine conic constraints, and any problem whose caller
// keeps no basic solution (a linear one through the conic optimizer). The
// tests that guard that answer's accuracy hold there; a linear problem's
// answer that passes through the basis clean-up recovers its digits there.
bool prselim_interior_answer(const prselim_run *run);
// The same for a presolve pass outside the eliminator, from the problem and
// its solution record (a pass without one keeps no basic solution either).
bool prslv_interior_answer(const prslv *p, const prslv_sol *sol);
// Row weight of constraint i: its entries plus one for the slack of an
// inequality.
int32_t prselim_weight(const prslv *p, const prslv_work *work, int32_t i);
// Puts constraint i into the short-constraint queue when it is short: an
// equality with at most two entries or an inequality with at most one.
void prselim_queue_short(prselim_run *run, int32_t i);
// Queues constraint i as a singleton (conz 1) and as a short constraint
// when it is one.
void prselim_requeue(prselim_run *run, int32_t i);
// Builds the candidate buckets.
void prselim_build_buckets(prselim_run *run);
// One elimination attempt on the next candidate; more = 0 when the buckets
// are exhausted. Answers 0, 1 out of space or a recorder's code.
int32_t prselim_pivot_step(prselim_run *run, int32_t *more);
// Fixes a ranged j whose bounds meet within tolx at their midpoint.
int32_t prselim_fix_near_fixed(prselim_run *run, int32_t j);
// The doubleton block grown from the equality doubleton i (its columns c0,
// c1): its variables are substituted out (or, when neither may be, the
// block is simplified) and the root's new column written.
int32_t prselim_doubleton_block(prselim_run *run, int32_t i);
// Collapses chains of split free variables among the groups of parallel
// columns (heads, and link to the next member, numvar after the last).
int32_t prselim_split_chains(prselim_run *run, int32_t ngroups, const int32_t *heads,
                             const int32_t *link);
// Works off the short-constraint queue.
int32_t prselim_short_rows(prselim_run *run);

// Whether taking a column out through the equality i (the column's entry
// aih there; its n entries in rows, vals, i among them) shifts the bounds of
// one of its other rows by a constant that swamps them: x = (b_i - ...) /
// aih puts vals[q] b_i / aih into row rows[q]. The shift's rounding then
// stands for the row's own digits, and a small entry in that row magnifies
// it into the values that postsolve computes. The optimizer meets the row to
// its tolerance relative to the row's new size, so a shift of a thousand
// times the row's bounds already costs it three digits. shift[v] holds the
// shifts that the substitutions taken so far put on row v: many of them
// into one row swamp it together as one large one would; when the answer is
// no, this one's shifts are added there. Without base the row's bounds are
// its scale; with base (entries below zero unset) a row's scale is taken
// from its bounds the first time it is met and kept, since a substitution
// already made has moved its shift into the bounds.
bool prslv_swamps_rows(const prslv *p, int32_t i, double aih, int32_t n, const int32_t *rows,
                       const double *vals, double *shift, double *base);

// Whether a substitution x_j = (activity - sum a_k x_k) / a_j that moves the
// cost a_k cx_j / a_j, at most moved in size, onto the other columns k of
// its row swamps the costs it meets: own is the largest of |cx_j| and
// theirs. The reduced problem's optimizer meets its duals relative to the
// new costs, and the undo hands its row residuals back through the same
// pivot: a free column of cost -760 taken out through its entry -0.00222
// beside an entry -4 put the cost 1.37e6 on the other column, and the
// reduced answer, optimal on that scale, left a row of the problem missed by
// 1.1e-7 under its dual 2e6 (unknown; optimal without presolve).
// On a set of 407 small conic problems the free column substitutions moved
// costs of at most 2.7 times those they met, the eliminator's doubleton
// blocks at most 5 times but for 255 (where the answer came 4e-7 off the
// optimum without presolve, and 5e-9 with the block refused) and 1919 (the
// same answer either way). The limit is 100, where the interior point gives
// the answer (prslv_interior_answer).
bool prslv_swamps_costs(double moved, double own);

// The stage "Eliminator". file and line are the caller's (unused).
int32_t prslv_eliminate(const char *file, int line, const prslv_settings *settings, prslv *p,
                        prslv_sol *sol, prslv_stats *stats, prslv_work *work, spmatt *acolt,
                        stkbuft *stkbuf, void *handle, prslv_progressfunc fn);
// Whether to try the eliminator (always), the number of equality
// doubletons and the number of implied-free variables. Answers 0.
int32_t prselim_try(const prslv_settings *settings, const prslv *p, const prslv_work *work,
                    const spmatt *acolt, int32_t *dotry, int32_t *ndoubletons,
                    int32_t *nimpliedfree, stkbuft *stkbuf);

#endif
