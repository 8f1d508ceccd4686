// The LO dualizer: the Lagrangian dual of a linear problem with two-sided
// constraint and variable bounds (a minimization), served piecewise, and
// the way back from a solution of the dual to one of the primal.
//
// Every finite bound gets a sign-restricted multiplier (an equality
// constraint one free multiplier); every non-fixed primal variable gives one
// dual equality constraint; fixed variables are eliminated first. The dual
// is a maximization. Getters answer 2 on an unformed dual;
// dualizelo_soltoprimal answers 1 when its work arrays cannot be had,
// dualizelo_getprimalsol 3 when no primal solution has been formed.
#ifndef ZOLMA_LO_DUALIZELO_H
#define ZOLMA_LO_DUALIZELO_H

#include <cstdint>

struct sysenvt;
struct mathenvt;
struct dualizelo;

struct dualizelo_problem {
  int32_t numvar = 0, numcon = 0;
  const double *c = nullptr;
  double cfix = 0.0;
  const int32_t *acolnz = nullptr;
  const int64_t *acolptr = nullptr;
  const int32_t *acolsub = nullptr;
  const double *acolval = nullptr;
  const double *blc = nullptr, *buc = nullptr;
  const double *blx = nullptr, *bux = nullptr;
};

// A solution of the dual, or (from dualizelo_getprimalsol) of the primal.
// For the dual: con_act_status and the lower/upper parts slc, suc have
// ncondual entries, var_act_status and xx nvardual; slx, sux are unused.
struct dualizelo_sol {
  int32_t is_basic = 0;
  int32_t solsta = 0;
  int32_t *con_act_status = nullptr;
  int32_t *var_act_status = nullptr;
  double *xx = nullptr;
  double *slc = nullptr, *suc = nullptr;
  double *slx = nullptr, *sux = nullptr;
};

dualizelo *dualizelo_create(sysenvt *sys, mathenvt *mathenv, const dualizelo_problem *problem);
void dualizelo_free(dualizelo **d);
int32_t dualizelo_isformed(const dualizelo *d);
int32_t dualizelo_getncondual(const dualizelo *d);
int32_t dualizelo_getnvardual(const dualizelo *d);
int32_t dualizelo_getnumanz(const dualizelo *d, int64_t *nz);
int32_t dualizelo_getcslice(const dualizelo *d, int32_t first, int32_t last, double *c);
int32_t dualizelo_getcfix(const dualizelo *d, double *cfix);
int32_t dualizelo_getvarboundslice(const dualizelo *d, int32_t first, int32_t last, double *bl,
                                   double *bu);
int32_t dualizelo_getrow(const dualizelo *d, int32_t r, double *bl, int32_t *nz, int32_t *sub,
                         double *val, double *bu);
int32_t dualizelo_soltoprimal(dualizelo *d, const dualizelo_sol *sol_to_dual);
int32_t dualizelo_getprimalsol(const dualizelo *d, dualizelo_sol *sol);

#endif
