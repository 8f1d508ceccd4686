// Minimum local fill orderings on the quotient-graph workspace sgrapht: the
// entry with priority classes (classes eliminated in increasing value, the
// least score first inside a class) and the unconstrained entry that sets
// dense nodes aside and orders them last.
//
// Results: 0, or 1 when the workspace's store cannot hold a list that must
// be moved (after "%s(%d): Out of space\n"). Short work arrays, broken
// invariants and bad ordering types are fatal internal errors.
#ifndef ZOLMA_ORDER_MINLOCF_H
#define ZOLMA_ORDER_MINLOCF_H

#include <cstdint>

#include "order/symord.h"

enum { SG_DEAD = 0, SG_VARIABLE = 1, SG_ELEMENT = 2, SG_WAITING = 4 };

// Per-run state carved from the caller's work array.
struct minlocf_work {
  sgrapht *g;
  int32_t n;
  int32_t *status, *ssize, *svnext, *erep, *mark, *emark, *ndiff;
  int32_t *lp, *count, *touched, *dlist, *dlink, *dcursor, *dmark;
  int32_t *cls;  // class value per node, or null
  pqueuet queue;
  int32_t nordered;
  int32_t *order;
  int64_t *nnzl;
  bigint *flops;
  int32_t failed;  // set when the store could not hold a moved list
};

// Orders the loaded graph class by class; work holds 22 n int32 from off.
int32_t minlocf_priorityorder(sgrapht *g, const int32_t *cls, int32_t *order, int64_t *nnzl,
                              bigint *flops, int64_t off, int64_t wsize, int32_t *work);
// Orders all nodes with dense nodes last; work holds
// sgraph_worksize_unconstrained entries from off.
int32_t minlocf_densefirst(sgrapht *g, int32_t *order, int64_t off, int64_t wsize,
                           int32_t *work);
int32_t minlocf_unconstrained(sgrapht *g, const int32_t *map, int32_t *order, int64_t *nnzl,
                              bigint *flops, int64_t wsize, int32_t *work);
void minlocf_insertdiagonal(sgrapht *g);

// Score of variable i from its current list; *degree receives its weighted
// degree plus its ssize.
int32_t minlocf_score(minlocf_work *w, int32_t i, int64_t *degree);
// Score from the reach weight d and c = (weight of the largest element) -
// (weight of the node): sqrt(d(d-1) - c(c-1)) for type 0, d for type 2.
int32_t minlocf_scorevalue(const sgrapht *g, int64_t d, int64_t c);
// Scores and queues, in list order, every variable of the list head/next
// (a newly active class), each as minlocf_score would; returns their
// number. zeroed: n int32, zero on entry and on return.
int32_t minlocf_scoreclass(minlocf_work *w, int32_t head, const int32_t *next, int32_t *zeroed);
// One elimination step with pivot p; returns the weight of the new element.
int32_t minlocf_eliminate(minlocf_work *w, int32_t exact, int32_t p);
// Carves the per-run arrays (19 n int32) from work and sets every node to
// the given status with no supervariable, no absorption and no marks.
void minlocf_setupwork(minlocf_work *w, sgrapht *g, int32_t *work, int32_t status);
// Appends x to the order with column count y below the diagonal, and each
// node of its chain with one less than the one before (nnzl and flops
// follow when kept).
void minlocf_appendpivot(minlocf_work *w, int32_t x, int64_t y);
// Merges x (and its chain) into the supervariable rep.
void minlocf_merge(minlocf_work *w, int32_t rep, int32_t x);
// Makes node's region hold at least size entries; 0, or 1 when the store
// has no room for it even after compaction.
int32_t sgraph_ensurespace(sgrapht *g, const int32_t *status, int32_t node, int32_t size);

#endif
