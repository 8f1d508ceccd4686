// The task facts of the log and the summaries (see zolmalog_facts.h), read
// from the task's problem data and its solutions.
#include "zolma/messages/zolmalog_facts.h"

#include "zolma.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

// Looks up single facts of a task by forwarding each question to the task's data, solution and
// public ZLM_ routines, and keeps no state of its own. Only zolmalog_getsolinfo reports failure,
// as a response code; the other functions hand back whatever the lookup gives.
int32_t zolmalog_objsense(const zlmtaskt *task) { return zolmadat_getobjsense(task); }

int32_t zolmalog_probtype(const zlmtaskt *task)
{
  // The response code of the query is dropped, so this start value is what the caller gets if the
  // query fails without storing a type.
  int32_t type = ZLM_PROBTYPE_LO;
  ZLM_getprobtype(const_cast<zlmtaskt *>(task), &type);
  return type;
}

int64_t zolmalog_numacc(const zlmtaskt *task) { return zolmaacc_getnumacc(task); }
int64_t zolmalog_accrows(const zlmtaskt *task) { return zolmaacc_getdimtot(task); }
int64_t zolmalog_numdjc(const zlmtaskt *task) { return zolmadjc_getnumdjc(task); }
int64_t zolmalog_djcterms(const zlmtaskt *task) { return zolmadjc_getnumtermtot(task); }
int64_t zolmalog_djcrows(const zlmtaskt *task) { return zolmadjc_getnumafetot(task); }
int64_t zolmalog_barvarscalarized(const zlmtaskt *task) { return zolmadat_getlenbarvartot(task); }

bool zolmalog_soldefined(const zlmtaskt *task, int32_t whichsol)
{
  return zolmasol_isdefined(task, whichsol) != 0;
}

void zolmalog_solstatus(const zlmtaskt *task, int32_t whichsol, int32_t *prosta, int32_t *solsta)
{
  *prosta = zolmasol_getprosta(task, whichsol);
  *solsta = zolmasol_getsolsta(task, whichsol);
}

int32_t zolmalog_getsolinfo(zlmtaskt *task, int32_t whichsol, zolmalog_solinfo *info)
{
  zolmalog_solinfo &f = *info;
  // The values are matched by position and are all doubles, so two swapped pointers would compile
  // and mislabel the summary.
  if (const int32_t r = ZLM_getsolutioninfonew(
          task, whichsol, &f.pobj, &f.pviolcon, &f.pviolvar, &f.pviolbarvar, &f.pviolcone,
          &f.pviolacc, &f.pvioldjc, &f.pviolitg, &f.dobj, &f.dviolcon, &f.dviolvar,
          &f.dviolbarvar, &f.dviolcone, &f.dviolacc))
    return r;
  if (const int32_t r = ZLM_getprimalsolutionnorms(task, whichsol, &f.pnorms[0], &f.pnorms[1],
                                                   &f.pnorms[2]))
    return r;
  // Reached only when both earlier queries gave 0; after a failure the struct may be partly
  // filled, so test the code before reading it.
  return ZLM_getdualsolutionnorms(task, whichsol, &f.dnorms[0], &f.dnorms[1], &f.dnorms[2],
                                  &f.dnorms[3], &f.dnorms[4], &f.dnorms[5], &f.dnorms[6]);
}
