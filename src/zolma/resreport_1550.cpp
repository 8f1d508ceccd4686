// Reporters of the optimizer, slice, basis, file and internal error codes
// (1550-3050). Each reporter is the frame of resreport.cpp
// called with its code, its message template and its values.
#include "zolma/resreport.h"

int32_t resreport_err_negative_surplus(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_NEGATIVE_SURPLUS, "Negative surplus.\n");
}

int32_t resreport_err_internal(const char *, int, zlmtaskt *task, const char *text)
{
  return resreport_report(task, ZLM_RES_ERR_INTERNAL, "An internal error occurred '{0}'.\n", text);
}
