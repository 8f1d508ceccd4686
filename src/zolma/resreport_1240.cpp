// Reporters of the capacity, input-data, key and piece-bound error codes
// (1240-1289). Each reporter is the frame of resreport.cpp
// called with its code, its message template and its values.
#include "zolma/resreport.h"

int32_t resreport_err_inv_bk(const char *, int, zlmtaskt *task, int32_t bk)
{
  return resreport_report(task, ZLM_RES_ERR_INV_BK, "{0} is an invalid bound key.\n", bk);
}

int32_t resreport_err_inv_sk_str(const char *, int, zlmtaskt *task, const char *text)
{
  return resreport_report(task, ZLM_RES_ERR_INV_SK_STR, "'{0}' is an invalid status key string.\n", text);
}

int32_t resreport_err_inv_sk(const char *, int, zlmtaskt *task, int32_t sk)
{
  return resreport_report(task, ZLM_RES_ERR_INV_SK, "'{0}' is an invalid status key code.\n", sk);
}

int32_t resreport_err_maxnumcon(const char *, int, zlmtaskt *task, int32_t maxnumcon, int32_t numcon)
{
  return resreport_report(task, ZLM_RES_ERR_MAXNUMCON, "Maximum number of constraints of '{0}' is smaller than the number of constraints '{1}'.\n", maxnumcon, numcon);
}

int32_t resreport_err_maxnumvar(const char *, int, zlmtaskt *task, int32_t maxnumvar, int32_t numvar)
{
  return resreport_report(task, ZLM_RES_ERR_MAXNUMVAR, "Too small maximum number of variables {0} is specified. Currently, the number of variables is {1}.\n", maxnumvar, numvar);
}

int32_t resreport_err_maxnumqnz(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_MAXNUMQNZ, "Too small maximum number of non-zeros for the Q matrices is specified.\n");
}

int32_t resreport_err_too_small_maxnumanz(const char *, int, zlmtaskt *task, int64_t maxnumanz)
{
  return resreport_report(task, ZLM_RES_ERR_TOO_SMALL_MAXNUMANZ, "Too small maximum number of non-zeros for {0} A is specified.\n", maxnumanz);
}

int32_t resreport_err_pro_item(const char *, int, zlmtaskt *task, int32_t item)
{
  return resreport_report(task, ZLM_RES_ERR_PRO_ITEM, "'{0}' is an invalid problem item.\n", item);
}
