// The solve pipeline of the conic front end (one problem, primal or the
// dual built by the entry), and the reformulation stage it runs: the cone
// reformulation, the interior-point optimizer, the copy of its solution and
// the undo of the reformulation. Internal to the front end.
#ifndef ZOLMA_OPTIMIZE_OPTCONIC_SOLVE_H
#define ZOLMA_OPTIMIZE_OPTCONIC_SOLVE_H

#include <cstdint>

#include "optimize/optconic.h"

// One problem in the front end's standard form with its outputs.
struct optconic_solvet {
  sysenvt *env;
  cottont *cotton;
  bufenv *bufenv1, *bufenv2;
  mathenvt *mathenv;
  const char *probname;
  const optsett *sett;
  int32_t dualsolved;
  int32_t m, n, q;
  const double *c;
  mosmt *barc;
  double cfix;
  int64_t acap, aextra;
  const int64_t *aptrb, *aptre;
  const int32_t *asub;
  const double *aval;
  mosmt *bara;
  const int32_t *bkc;
  const double *blc, *buc;
  const int32_t *bkx;
  const double *blx, *bux;
  afcocot *cones;
  const int32_t *bardim;
  int32_t *prosta, *solsta;
  int32_t *skc, *skx, *conesta;
  const int64_t *conestaptr;
  double *xc, *xx, *barx, *y, *conedual;
  const int64_t *conedualptr;
  double *slc, *suc, *slx, *sux, *bars;
  int32_t *extra1, *extra2;
  optconicinfot *info;
  optconic_progressctx *ctx;
};

int32_t optconic_solve(const optconic_solvet *p);

// The reformulation stage on the problem as the pipeline hands it: writes
// prosta, solsta, the row and column outputs, barx and bars, and per entry
// i of the cone list its statuses at stastart[i] and member duals at
// dualstart[i] of the given arrays. cc is the zero row objective. Returns a
// result kind.
int32_t optconic_conicstage(const optconic_solvet *p, const double *cc, int32_t *stat,
                            const int64_t *stastart, double *duals, const int64_t *dualstart);

// Whether the library contains the reformulation stage; without it the
// drivers report the conic optimizer as not available and touch nothing.
bool optconic_available();

#endif
