// What the optimizer log and the summaries read of a task's problem and
// solutions beyond its plain counts: the objective sense, the problem type,
// the sizes of the affine conic and disjunctive constraints, the scalarized
// size of the matrix variables, and per solution whether it is defined, its
// statuses and its objective values, violations and norms.
#ifndef ZOLMA_ZOLMA_ZOLMALOG_FACTS_H
#define ZOLMA_ZOLMA_ZOLMALOG_FACTS_H

#include <cstdint>

struct zlmtaskt;

// ZLM_OBJECTIVE_SENSE_MINIMIZE or ZLM_OBJECTIVE_SENSE_MAXIMIZE.
int32_t zolmalog_objsense(const zlmtaskt *task);
// A ZLM_PROBTYPE_ value.
int32_t zolmalog_probtype(const zlmtaskt *task);
// Affine conic constraints: their number and the sum of their dimensions.
int64_t zolmalog_numacc(const zlmtaskt *task);
int64_t zolmalog_accrows(const zlmtaskt *task);
// Disjunctive constraints: their number, and the total numbers of terms and
// of affine expressions over all of them.
int64_t zolmalog_numdjc(const zlmtaskt *task);
int64_t zolmalog_djcterms(const zlmtaskt *task);
int64_t zolmalog_djcrows(const zlmtaskt *task);
// The sum of d(d+1)/2 over the dimensions d of the matrix variables.
int64_t zolmalog_barvarscalarized(const zlmtaskt *task);

// What a solution summary shows of one solution (ZLM_SOL_ITR, _BAS, _ITG).
struct zolmalog_solinfo {
  double pobj;  // primal objective
  // Largest primal violations of constraints, variables, matrix variables,
  // cones, affine conic constraints, disjunctive constraints, integrality.
  double pviolcon, pviolvar, pviolbarvar, pviolcone, pviolacc, pvioldjc, pviolitg;
  double dobj;  // dual objective
  // Largest dual violations of constraints, variables, matrix variables,
  // cones and affine conic constraints.
  double dviolcon, dviolvar, dviolbarvar, dviolcone, dviolacc;
  double pnorms[3];  // norms of the primal solution
  double dnorms[7];  // norms of the dual solution
};

bool zolmalog_soldefined(const zlmtaskt *task, int32_t whichsol);
void zolmalog_solstatus(const zlmtaskt *task, int32_t whichsol, int32_t *prosta, int32_t *solsta);
// 0 and the values of a defined solution, or the response code of the query
// that failed (ZLM_RES_ERR_UNDEF_SOLUTION, reported, for a solution that is
// not defined).
int32_t zolmalog_getsolinfo(zlmtaskt *task, int32_t whichsol, zolmalog_solinfo *info);

#endif
