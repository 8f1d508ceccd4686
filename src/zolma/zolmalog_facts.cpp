// The task facts of the log and the summaries (see zolmalog_facts.h), read
// from the task's problem data. The affine conic and disjunctive
// constraints and the solutions are not stored yet, so every task answers
// as one without them: none of them, and no solution defined.
#include "zolma/zolmalog_facts.h"

#include "zolma.h"
#include "zolma/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmatask.h"

int32_t zolmalog_objsense(const zlmtaskt *task) { return zolmadat_getobjsense(task); }

int32_t zolmalog_probtype(const zlmtaskt *task)
{
  int32_t type = ZLM_PROBTYPE_LO;
  ZLM_getprobtype(const_cast<zlmtaskt *>(task), &type);
  return type;
}

int64_t zolmalog_numacc(const zlmtaskt *task) { return zolmaacc_getnumacc(task); }
int64_t zolmalog_accrows(const zlmtaskt *) { return 0; }
int64_t zolmalog_numdjc(const zlmtaskt *task) { return zolmadjc_getnumdjc(task); }
int64_t zolmalog_djcterms(const zlmtaskt *) { return 0; }
int64_t zolmalog_djcrows(const zlmtaskt *) { return 0; }
int64_t zolmalog_barvarscalarized(const zlmtaskt *task) { return zolmadat_getlenbarvartot(task); }

bool zolmalog_soldefined(const zlmtaskt *task, int32_t whichsol)
{
  return zolmasol_isdefined(task, whichsol) != 0;
}

void zolmalog_solstatus(const zlmtaskt *, int32_t, int32_t *prosta, int32_t *solsta)
{
  *prosta = ZLM_PRO_STA_UNKNOWN;
  *solsta = ZLM_SOL_STA_UNKNOWN;
}

int32_t zolmalog_getsolinfo(zlmtaskt *task, int32_t whichsol, zolmalog_solinfo *)
{
  return resreport_err_undef_solution(__FILE__, __LINE__, task, whichsol);
}
