// The result codes of the mixed-integer optimizer, one table from which the
// names, the response codes and the integer-solution statuses are read.
#include "cmio/include/miores.h"

#include "zolma.h"

namespace {

// How a result leaves the optimizer: its response code, whether the entry
// reports it, and the statuses of the integer solution with (sol) and
// without (nosol) a solution found; -1 writes no status.
struct resrecord {
  // Rows are filled by position, so the field order is part of the table's meaning.
  const char *name;
  int32_t response;
  bool reported;
  // The first pair, prosol and solsol, serves a run that found a solution, the second pair one
  // that did not. In the ZLMI_RES_OK row that gives PF with SPF, and PI with SUN.
  int32_t prosol, solsol, pronosol, solnosol;
};

// Short aliases keep a table row on one line; PF, PI and UN fill the problem status columns, SPF,
// SUN and IO the solution status columns.
constexpr int32_t PF = ZLM_PRO_STA_PRIM_FEAS, PI = ZLM_PRO_STA_PRIM_INFEAS,
                  UN = ZLM_PRO_STA_UNKNOWN, SPF = ZLM_SOL_STA_PRIM_FEAS, SUN = ZLM_SOL_STA_UNKNOWN,
                  IO = ZLM_SOL_STA_INTEGER_OPTIMAL;

// A result code is the index of its row, so the rows must stand in the numeric order of the
// ZLMI_RES_ codes, and a new code needs its row at the matching place. A row out of order compiles
// but gives wrong names, responses and statuses.
constexpr resrecord table[] = {
    {"ZLMI_RES_OK", ZLM_RES_OK, false, PF, SPF, PI, SUN},
    {"ZLMI_RES_ERR_SPACE", ZLM_RES_ERR_SPACE, true, -1, -1, -1, -1},
    {"ZLMI_RES_ERR_NUMERIC", ZLM_RES_TRM_NUMERICAL_PROBLEM, false, PF, SPF, UN, SUN},
    {"ZLMI_RES_ERR_FOPEN", ZLM_RES_ERR_MIO_INTERNAL, true, -1, -1, -1, -1},
    {"ZLMI_RES_ERR_CON_Q_NOT_PSD", ZLM_RES_ERR_CON_Q_NOT_PSD, false, -1, -1, -1, -1},
    {"ZLMI_RES_ERR_CON_Q_NOT_NSD", ZLM_RES_ERR_CON_Q_NOT_NSD, false, -1, -1, -1, -1},
    {"ZLMI_RES_ERR_OBJ_Q_NOT_PSD", ZLM_RES_ERR_OBJ_Q_NOT_PSD, false, -1, -1, -1, -1},
    {"ZLMI_RES_ERR_OBJ_Q_NOT_NSD", ZLM_RES_ERR_OBJ_Q_NOT_NSD, false, -1, -1, -1, -1},
    {"ZLMI_RES_ERR_NONLINEAR_EQUALITY", ZLM_RES_ERR_NONLINEAR_EQUALITY, false, -1, -1, -1, -1},
    {"ZLMI_RES_ERR_NONLINEAR_RANGED", ZLM_RES_ERR_NONLINEAR_RANGED, false, -1, -1, -1, -1},
    {"ZLMI_RES_ERR_MIO_INTERNAL", ZLM_RES_ERR_MIO_INTERNAL, true, -1, -1, -1, -1},
    {"ZLMI_RES_ERR_LAST_ERROR", ZLM_RES_ERR_MIO_INTERNAL, true, UN, SUN, UN, SUN},
    {"ZLMI_RES_TRM_USER_CB", ZLM_RES_TRM_USER_CALLBACK, false, PF, SPF, UN, SUN},
    {"ZLMI_RES_TRM_INTERNAL_STOP", ZLM_RES_TRM_INTERNAL_STOP, false, UN, SUN, UN, SUN},
    {"ZLMI_RES_TRM_MIO_REL_GAP", ZLM_RES_OK, false, PF, IO, PF, IO},
    {"ZLMI_RES_TRM_MIO_ABS_GAP", ZLM_RES_OK, false, PF, IO, PF, IO},
    {"ZLMI_RES_TRM_MIO_INFEAS", ZLM_RES_OK, false, PI, SUN, PI, SUN},
    {"ZLMI_RES_TRM_MIO_INFEAS_OR_UNBOUNDED", ZLM_RES_OK, false,
     ZLM_PRO_STA_PRIM_INFEAS_OR_UNBOUNDED, SUN, ZLM_PRO_STA_PRIM_INFEAS_OR_UNBOUNDED, SUN},
    {"ZLMI_RES_TRM_OBJ_RANGE", ZLM_RES_TRM_OBJECTIVE_RANGE, false, UN, SUN, UN, SUN},
    {"ZLMI_RES_TRM_MAX_TIME", ZLM_RES_TRM_MAX_TIME, false, PF, SPF, UN, SUN},
    {"ZLMI_RES_TRM_MIO_MAX_BRANCHS", ZLM_RES_TRM_MIO_NUM_BRANCHES, false, PF, SPF, UN, SUN},
    {"ZLMI_RES_TRM_MIO_MAX_RELAXS", ZLM_RES_TRM_MIO_NUM_RELAXS, false, PF, SPF, UN, SUN},
    {"ZLMI_RES_TRM_MIO_MAX_SOLS", ZLM_RES_TRM_NUM_MAX_NUM_INT_SOLUTIONS, false, PF, SPF, UN, SUN},
};
constexpr int32_t numresults = sizeof(table) / sizeof(table[0]);

const resrecord &lookup(int32_t res)
{
  // A negative code or one past the table gets the ZLMI_RES_ERR_LAST_ERROR row, so callers can
  // pass an unchecked code and still receive a valid reference.
  return res >= 0 && res < numresults ? table[res] : table[ZLMI_RES_ERR_LAST_ERROR];
}

}  // namespace

const char *ZLMI_res_name(int32_t res) { return lookup(res).name; }

// This does not invert ZLMI_res_toresponse, since several rows share a response.
// ZLMI_RES_ERR_FOPEN maps to ZLM_RES_ERR_MIO_INTERNAL, which comes back here as
// ZLMI_RES_ERR_MIO_INTERNAL.
int32_t ZLMI_res_from_taskres(int32_t response, const char *, int)
{
  switch (response) {
  case ZLM_RES_OK:
  case ZLM_RES_ERR_UNB_STEP_SIZE: return ZLMI_RES_OK;
  case ZLM_RES_ERR_SPACE: return ZLMI_RES_ERR_SPACE;
  case ZLM_RES_ERR_NONLINEAR_EQUALITY: return ZLMI_RES_ERR_NONLINEAR_EQUALITY;
  case ZLM_RES_ERR_NONLINEAR_RANGED: return ZLMI_RES_ERR_NONLINEAR_RANGED;
  case ZLM_RES_ERR_CON_Q_NOT_PSD: return ZLMI_RES_ERR_CON_Q_NOT_PSD;
  case ZLM_RES_ERR_CON_Q_NOT_NSD: return ZLMI_RES_ERR_CON_Q_NOT_NSD;
  case ZLM_RES_ERR_OBJ_Q_NOT_PSD: return ZLMI_RES_ERR_OBJ_Q_NOT_PSD;
  case ZLM_RES_ERR_OBJ_Q_NOT_NSD: return ZLMI_RES_ERR_OBJ_Q_NOT_NSD;
  case ZLM_RES_TRM_USER_CALLBACK: return ZLMI_RES_TRM_USER_CB;
  // A response without a case of its own, ZLM_RES_TRM_MAX_TIME for one, ends as an internal error.
  default: return ZLMI_RES_ERR_MIO_INTERNAL;
  }
}

int32_t ZLMI_res_toresponse(int32_t res) { return lookup(res).response; }

bool ZLMI_res_isreported(int32_t res) { return lookup(res).reported; }

// Both outputs are written even when the result is false; they then hold -1 and must not be passed
// on as statuses.
bool ZLMI_res_itgstatus(int32_t res, bool hassolution, int32_t *prosta, int32_t *solsta)
{
  const resrecord &r = lookup(res);
  *prosta = hassolution ? r.prosol : r.pronosol;
  *solsta = hassolution ? r.solsol : r.solnosol;
  // Testing prosta alone is enough because a row has -1 in both columns of a pair or in neither.
  return *prosta >= 0;
}
