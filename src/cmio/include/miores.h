// Results of the mixed-integer optimizer. Every operation of the optimizer
// answers a ZLMI_res_e: 0 is success, 1..10 are errors, 11 closes the error
// range and 12.. are terminations. The entry maps a result to a library
// response code and to the statuses of the task's integer solution.
#ifndef ZOLMA_CMIO_MIORES_H
#define ZOLMA_CMIO_MIORES_H

#include <cstdint>

enum ZLMI_res_e : int32_t {
  ZLMI_RES_OK = 0,
  ZLMI_RES_ERR_SPACE = 1,
  ZLMI_RES_ERR_NUMERIC = 2,
  ZLMI_RES_ERR_FOPEN = 3,
  ZLMI_RES_ERR_CON_Q_NOT_PSD = 4,
  ZLMI_RES_ERR_CON_Q_NOT_NSD = 5,
  ZLMI_RES_ERR_OBJ_Q_NOT_PSD = 6,
  ZLMI_RES_ERR_OBJ_Q_NOT_NSD = 7,
  ZLMI_RES_ERR_NONLINEAR_EQUALITY = 8,
  ZLMI_RES_ERR_NONLINEAR_RANGED = 9,
  ZLMI_RES_ERR_MIO_INTERNAL = 10,
  ZLMI_RES_ERR_LAST_ERROR = 11,
  ZLMI_RES_TRM_USER_CB = 12,
  ZLMI_RES_TRM_INTERNAL_STOP = 13,
  ZLMI_RES_TRM_MIO_REL_GAP = 14,
  ZLMI_RES_TRM_MIO_ABS_GAP = 15,
  ZLMI_RES_TRM_MIO_INFEAS = 16,
  ZLMI_RES_TRM_MIO_INFEAS_OR_UNBOUNDED = 17,
  ZLMI_RES_TRM_OBJ_RANGE = 18,
  ZLMI_RES_TRM_MAX_TIME = 19,
  ZLMI_RES_TRM_MIO_MAX_BRANCHS = 20,
  ZLMI_RES_TRM_MIO_MAX_RELAXS = 21,
  ZLMI_RES_TRM_MIO_MAX_SOLS = 22,
};

// The name of a result for debug output ("ZLMI_RES_OK", ...); results above
// 22 read as the end of the error range.
const char *ZLMI_res_name(int32_t res);

// A library response code as a result: 0 and ZLM_RES_ERR_UNB_STEP_SIZE give
// 0, the space error 1, the quadratic-structure errors 4..9, a user stop 12
// and every other code 10. File and line are accepted for the caller's
// convenience and not used.
int32_t ZLMI_res_from_taskres(int32_t response, const char *file, int line);

// The library response code of a result, without reporting: the codes of
// results 1, 3, 10, 11 and above 22 are those the entry reports.
int32_t ZLMI_res_toresponse(int32_t res);

// Whether the entry reports the result's response code before returning it.
bool ZLMI_res_isreported(int32_t res);

// Problem and solution status of the integer solution for a result, given
// whether at least one integer solution was found; false for results 1..10,
// which write no status.
bool ZLMI_res_itgstatus(int32_t res, bool hassolution, int32_t *prosta, int32_t *solsta);

#endif
