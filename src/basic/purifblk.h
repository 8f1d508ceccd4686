// Orderings of the basis for the primal phase on large superbasic sets.
//
// The basis has one slot per row; slot i belongs to row i. A position order
// P (position to slot, with its inverse Pinv, slot to position) lists the
// slots, and its first dim positions form the leading block in use. A slot
// holds a basis entry: a unit column (a slack or an artificial, whose one
// entry lies in its row j) or a structural column j. When no column of a
// leading slot has an entry in a row of a trailing slot, a superbasic column
// whose entries lie in the leading rows moves only the leading basic
// values, and the leading sub-block alone serves for its elimination.
//
// Swapping two slots exchanges their entries and their basic values (xb);
// moving positions permutes P and keeps Pinv its inverse. Every
// inconsistency of the basis met on the way (two unit columns on one row,
// a structural column without its basic status, a structurally singular
// block) is fatal with its message.
#ifndef ZOLMA_BASIC_PURIFBLK_H
#define ZOLMA_BASIC_PURIFBLK_H

#include <cstdint>
#include <vector>

#include "basic/purif.h"

// The pattern of the constraint matrix both ways: column j has the rows
// crow[cbeg[j] .. cend[j]), row i the columns rcol[rbeg[i] .. rbeg[i + 1]).
struct purif_pattern {
  const int64_t *cbeg, *cend;
  const int32_t *crow;
  const int64_t *rbeg;
  const int32_t *rcol;
};

// The position order of the m slots and the size of its leading block.
struct purif_order {
  int32_t m;
  int32_t dim;
  int32_t *P, *Pinv;
};

// Triangular ordering of the leading block: unit columns are brought to the
// slots of their own rows and to the front; column singletons of the rest
// follow one by one (each with its one remaining entry on the diagonal), up
// to position g; row singletons are placed from the end of the block, v of
// them. Afterwards a column at a leading position p < g has entries only in
// rows at positions up to p, and a row at a position p >= dim - v only in
// columns at positions from p on; the positions [g, dim - v) are the
// kernel. With prlev above 3 the sizes are printed ("Tri." line).
void purif_primal_triangularize(sysenvt *sys, const purif_settings *param, int32_t n,
                                purif_order *order, const purif_pattern &a, purif_basisentry *basis,
                                const int32_t *skx, double *xb, int32_t *v, int32_t *g);

// Reduction of the leading block to the rows that the superbasic rows
// (sbrows) and the superbasic columns (sbcols) need: the rows touched by
// neither are matched with structural columns of the leading slots (a
// maximum transversal), so that every leading row has an owner (its unit
// column or its matched column). The leading rows are then the touched
// ones, those without an owner and, closing the set, every row of a column
// that stays in front (an unmatched structural column or the owner of a
// leading row); the other rows move behind the block with their owners and
// dim shrinks to the leading rows. No column left in front has an entry in
// a row behind. Returns 0, or 1 when memory ran out (the order unchanged).
int32_t purif_primal_reduce(sysenvt *sys, purif_order *order, int32_t nsbrows,
                            const int32_t *sbrows, int32_t nsbcols, const int32_t *sbcols,
                            const purif_pattern &a, purif_basisentry *basis, double *xb,
                            const int32_t *skx);

// The root of q's set in a union-find forest (with path halving).
inline int32_t purif_findroot(std::vector<int32_t> &parent, int32_t q)
{
  while (parent[q] != q) q = parent[q] = parent[parent[q]];
  return q;
}

struct purif_state;
struct lut;

// The number of superbasic columns from which the primal phase eliminates
// in groups, and the size of a group.
enum { PURIF_GROUPSIZE = 1000 };

// The group phase of the primal elimination: the basis is reduced to the
// rows the superbasic set touches and ordered triangularly; its rows are
// then walked in order, and a superbasic column all of whose rows have
// been walked is ready. Whenever PURIF_GROUPSIZE columns are ready at a
// leading block that can be solved alone (a prefix of the column
// singletons, the prefix up to the end of the kernel, a prefix of the row
// singletons), they are eliminated there (purif_primal_decompose). Columns
// still superbasic afterwards are left for the whole basis, whose factor
// the phase leaves invalid. Returns a termcode.
int32_t purif_primal_groups(purif_state *s);

// One group: the ready columns on the leading d positions of the order.
// The block is reduced to the rows the group touches; its rows then split
// into the connected parts that the block's columns and the group's
// columns join, and each part holding ready columns is factored alone
// (in lu) and its columns eliminated on it. Returns a termcode.
int32_t purif_primal_decompose(purif_state *s, purif_order *order, const purif_pattern &a,
                               int32_t nsbrows, const int32_t *sbrows, int32_t d, int32_t nready,
                               const int32_t *ready, lut *lu);

#endif
