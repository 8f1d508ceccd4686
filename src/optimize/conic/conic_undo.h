// Restoration working set of the reformulation module: a copy of the working
// record's solution on which the change records are undone, last first.
// The undo steps of the cone families live beside the loop and share these
// helpers.
#ifndef ZOLMA_OPTIMIZE_CONIC_CONIC_UNDO_H
#define ZOLMA_OPTIMIZE_CONIC_CONIC_UNDO_H

#include <cstdint>

#include "optimize/conic/conic_internal.h"

struct conic_restoret {
  conict *rec;
  int32_t numvar, numcone;
  int32_t *bkc;
  double *blc, *buc, *xc, *slc, *suc;
  int32_t *skc;
  int32_t *bkx;
  double *blx, *bux, *xx, *slx, *sux;
  int32_t *skx;
  double *barx, *bars;
  int32_t *coneremoved;
  int32_t *conesta;
  double *memberdual;
  double sigma;  // 0 for a certificate, 1 otherwise
};

// Dual value of member i of cone k.
inline double &conic_u(conic_restoret *w, int32_t k, int32_t i)
{
  return w->memberdual[conic_getcone(w->rec, k)->memberstart + i];
}

void conic_undoscatterdual(conict *rec, conic_restoret *w, int64_t r, double v);
// Coefficient of variable j in F row t (the row must hold j).
double conic_coefofvar(conict *rec, int64_t t, int32_t j);

// Undo of the quadratic-family and power-family change types (the undo of
// a replacement by a cone on the same members, which several families
// share, is in conic_undopower); the record
// of the given type is open on the change stack. 0, or 1 when memory ran out.
int32_t conic_undoquadratic(conic_restoret *w, int32_t type);
int32_t conic_undopower(conic_restoret *w, int32_t type);

#endif
