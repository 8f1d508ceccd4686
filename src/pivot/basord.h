// Split of a square basis (n slots, slot i belonging to constraint i) into the
// part that still needs work and a part that needs none: unit columns
// (slacks and artificials) standing on their own rows, and a block of
// structural columns that the block ordering isolates (its columns have no
// entries outside its matched rows). The basis entries, the slot order and
// its inverse are rearranged so that the split-off part stands at the end.
//
// Failure meaning: short work, a kept slot outside the basis and broken
// consistency checks are fatal errors naming src/pivot/basord.
#ifndef ZOLMA_PIVOT_BASORD_H
#define ZOLMA_PIVOT_BASORD_H

#include <cstdint>

#include "cpub/spmat.h"
#include "pivot/pivlpext.h"

// Returns the size of the split-off part. invorder[slot] is the position of
// a slot, order[position] the slot; kept (nkept slots) must stay in front and
// is rewritten with the slots that hold the kept entries afterwards. arow and
// acol are the constraint matrix by rows and by columns. iwork holds at least
// 6n entries, vwork at least nvars (zero on entry and on return).
int32_t basord_reduce(sysenvt *env, int32_t nvars, int32_t n, int32_t *invorder, int32_t *order,
                      int32_t nkept, int32_t *kept, const spmatt *arow, const spmatt *acol,
                      basvar *basis, int64_t ilen, int32_t *iwork, int64_t vlen, int32_t *vwork);

#endif
