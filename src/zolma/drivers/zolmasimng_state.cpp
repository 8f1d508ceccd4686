// The simplex state a task keeps between optimizations: the transformation
// record and the engine task of the last solve path that ended with success
// while ZLM_IPAR_SIM_CACHE was on. The next run's hot start reads the kept
// engine task's basis through a map of engine columns; emptying the task
// releases the state.
#include "zolma/drivers/zolmasimng_state.h"

#include <algorithm>
#include <new>

#include "simng/task.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmatask.h"

int32_t zolmasimng_keepstate(zlmtaskt *task, simngtransformt **rec, simtask **engine)
{
  if (!zolmatask_getint(task, ZLM_IPAR_SIM_CACHE)) return ZLM_RES_OK;
  zolmasimng_freestate(task);
  auto *state = static_cast<simngstatet *>(
      ZLM_callocdbgtask(task, 1, sizeof(simngstatet), __FILE__, __LINE__));
  if (!state) return resreport_err_space(__FILE__, __LINE__, task);
  state->transform = *rec;
  state->engine = *engine;
  *rec = nullptr;
  *engine = nullptr;
  task->simngstate = state;
  return ZLM_RES_OK;
}

void zolmasimng_freestate(zlmtaskt *task)
{
  if (!task || !task->simngstate) return;
  simngstatet *state = task->simngstate;
  zolmasimng_freetransform(task, &state->transform);
  simtask_free(&state->engine, __FILE__, __LINE__);
  ZLM_freetask(task, state);
  task->simngstate = nullptr;
}

std::vector<int32_t> zolmasimng_columnmap(const simngtransformt &rec, const simngtransformt &kept)
{
  std::vector<int32_t> map(static_cast<size_t>(std::max(rec.numcol, 0)), kept.numcol);
  const auto pair = [&](int32_t item, int32_t keptitem) {
    const int32_t p = rec.colmap[item], q = kept.colmap[keptitem];
    if (p >= 0 && p < rec.numcol && q >= 0 && q < kept.numcol) map[p] = q;
  };
  for (int32_t j = 0; j < std::min(rec.numvar, kept.numvar); ++j) pair(j, j);
  for (int32_t i = 0; i < std::min(rec.numcon, kept.numcon); ++i)
    pair(rec.numvar + i, kept.numvar + i);
  return map;
}

int32_t zolmasimng_loadhotstart(zlmtaskt *task, const simngtransformt *rec, simtask *engine,
                                const uint8_t *colsta, const double *x, const double *y,
                                const double *s)
{
  const simngstatet *kept = task->simngstate;
  int32_t r = SIM_RES_OK;
  if (zolmatask_getint(task, ZLM_IPAR_SIM_CACHE) && kept && kept->engine && kept->transform &&
      kept->engine->get_numcon() == engine->get_numcon()) {
    try {
      const std::vector<int32_t> map = zolmasimng_columnmap(*rec, *kept->transform);
      r = engine->load_hotstart_basis(kept->engine, map.data(), colsta, x, y, s);
    } catch (const std::bad_alloc &) {
      r = SIM_RES_SPACE;
    }
  } else {
    r = engine->load_hotstart(colsta, x, y, s);
  }
  return zolmasimng_simresponse(task, r);
}
