// Reporters of the error codes from 3051 up. Each reporter is the frame of resreport.cpp
// called with its code, its message template and its values.
#include "zolma/resreport.h"

int32_t resreport_err_int64_to_int32_cast(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_INT64_TO_INT32_CAST, "A 64 bit integer could not be cast to a 32 bit integer.\n");
}
