// The task facts of the log and the summaries (see zolmalog_facts.h). The
// task record holds the counts of constraints, variables, cones and matrix
// variables; the objective sense, the quadratic terms, the affine conic and
// disjunctive constraints, the dimensions of the matrix variables and the
// solutions are not stored yet, so every task answers as one without them:
// it minimizes, it is linear or conic by its cones and matrix variables
// alone, and no solution is defined.
#include "zolma/zolmalog_facts.h"

#include "zolma.h"
#include "zolma/resreport.h"
#include "zolma/zolmatask.h"

int32_t zolmalog_objsense(const zlmtaskt *) { return ZLM_OBJECTIVE_SENSE_MINIMIZE; }

// Without quadratic terms the type is conic exactly when the task has cones
// or matrix variables.
int32_t zolmalog_probtype(const zlmtaskt *task)
{
  return task->numcone > 0 || task->numbarvar > 0 ? ZLM_PROBTYPE_CONIC : ZLM_PROBTYPE_LO;
}

int64_t zolmalog_numacc(const zlmtaskt *) { return 0; }
int64_t zolmalog_accrows(const zlmtaskt *) { return 0; }
int64_t zolmalog_numdjc(const zlmtaskt *) { return 0; }
int64_t zolmalog_djcterms(const zlmtaskt *) { return 0; }
int64_t zolmalog_djcrows(const zlmtaskt *) { return 0; }
int64_t zolmalog_barvarscalarized(const zlmtaskt *) { return 0; }

bool zolmalog_soldefined(const zlmtaskt *, int32_t) { return false; }

void zolmalog_solstatus(const zlmtaskt *, int32_t, int32_t *prosta, int32_t *solsta)
{
  *prosta = ZLM_PRO_STA_UNKNOWN;
  *solsta = ZLM_SOL_STA_UNKNOWN;
}

int32_t zolmalog_getsolinfo(zlmtaskt *task, int32_t whichsol, zolmalog_solinfo *)
{
  return resreport_err_undef_solution(__FILE__, __LINE__, task, whichsol);
}
