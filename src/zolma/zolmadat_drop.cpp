// Dropping the last n variables or constraints from every store that refers
// to them: the last step of removal and of emptying a task. The callers pass
// 0 <= n <= the count; nothing is checked or reported. Capacities stay.
//
// Dropped variables are fixed at zero and lose their integer type (so the
// count of integer variables stays the number of live integer variables),
// their quadratic terms and their cone memberships. Dropped constraints
// become free and lose their quadratic terms. Cones may be left with fewer
// members than their type asks for; nothing is reported for them.
#include <algorithm>

#include "cpub/ivec.h"
#include "zolma/zolmabarcnbara.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmatask.h"

namespace {

// Keeps, packed to the front of [b, e), the terms with both indexes below m;
// returns the new end.
int32_t keepterms(zlmtaskt *task, int32_t b, int32_t e, int32_t m)
{
  int32_t out = b;
  for (int32_t t = b; t < e; ++t) {
    if (task->qsubi[t] >= m || task->qsubj[t] >= m) continue;
    task->qsubi[out] = task->qsubi[t];
    task->qsubj[out] = task->qsubj[t];
    task->qval[out] = task->qval[t];
    ++out;
  }
  return out;
}

// Cone k keeps, packed to the front of its range, its members below m.
void dropmembers(zlmtaskt *task, int32_t k, int32_t m)
{
  int32_t out = task->conebeg[k];
  for (int32_t t = task->conebeg[k]; t < task->coneend[k]; ++t)
    if (task->conemem[t] < m) task->conemem[out++] = task->conemem[t];
  task->coneend[k] = out;
}

// Whether the task holds quadratic terms at all (used slots below the top).
bool hasqterms(const zlmtaskt *task) { return task->maxnumqnz - task->qnzfree > 0; }

// The cones with a member among variables m .. numvar - 1 keep only their
// members below m. A variable's cone is its mark, so only those cones are
// visited; their indexes are gathered and sorted in scratch.
void dropconemembers(zlmtaskt *task, int32_t m, int32_t numvar)
{
  if (task->numcone <= 0 || !task->conemark || m >= numvar) return;
  int32_t result = ZLM_RES_OK;
  int32_t *cones = ZOLMABUF_ALLOC(task, numvar - m, int32_t, &result);
  if (result != ZLM_RES_OK) {
    // Without scratch every cone is filtered.
    for (int32_t k = 0; k < task->numcone; ++k) dropmembers(task, k, m);
    return;
  }
  int32_t count = 0;
  for (int32_t j = m; j < numvar; ++j)
    if (task->conemark[j] > 0) cones[count++] = task->conemark[j] - 1;
  count = ivec_sortunique32(count, cones);
  for (int32_t q = 0; q < count; ++q) dropmembers(task, cones[q], m);
  ZOLMABUF_FREE(task, cones);
}

}  // namespace

void zolmadat_dropvars(zlmtaskt *task, int32_t n)
{
  const int32_t numvar = task->numvar, m = numvar - n;
  for (int32_t j = m; j < numvar; ++j) {
    const int32_t bk = ZLM_BK_FX;
    const double zero = 0.0;
    ZLM_putvarboundlist(task, 1, &j, &bk, &zero, &zero);
    if (task->vartype && task->vartype[j] == ZLM_VAR_TYPE_INT) {
      task->vartype[j] = ZLM_VAR_TYPE_CONT;
      --task->numintvar;
    }
  }
  if (hasqterms(task)) {
    task->qobjend = keepterms(task, task->qobjbeg, task->qobjend, m);
    if (task->qconbeg)
      for (int32_t i = 0; i < task->numcon; ++i)
        task->qconend[i] = keepterms(task, task->qconbeg[i], task->qconend[i], m);
  }
  zolmaa_dropcols(task, m);
  dropconemembers(task, m, numvar);
  if (task->conemark) std::fill(task->conemark + m, task->conemark + numvar, 0);
  zolmaafe_dropcols(task, m);
  zolmanam_dropvarindex(task);
  task->numvar = m;
}

void zolmadat_dropcons(zlmtaskt *task, int32_t n)
{
  const int32_t numcon = task->numcon, m = numcon - n;
  for (int32_t i = m; i < numcon; ++i) {
    const int32_t bk = ZLM_BK_FR;
    const double zero = 0.0;
    if (ZLM_putconboundlist(task, 1, &i, &bk, &zero, &zero) != ZLM_RES_OK) break;
  }
  zolmaa_droprows(task, m);
  zolmabarcnbara_dropcons(task, n);
  if (task->qconbeg)
    for (int32_t i = m; i < numcon; ++i) task->qconbeg[i] = task->qconend[i] = 0;
  zolmanam_dropconindex(task);
  task->numcon = m;
}
