// Reporters of the warning codes (40-981). Each reporter is the frame of resreport.cpp
// called with its code, its message template and its values.
#include "zolma/resreport.h"

int32_t resreport_wrn_name_max_len(const char *, int, zlmtaskt *task, int64_t length, int64_t size)
{
  return resreport_report(task, ZLM_RES_WRN_NAME_MAX_LEN, "A name of length {0} is longer than the buffer of length {1} that is supposed to hold it.\n", length, size);
}

int32_t resreport_wrn_spar_max_len(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_WRN_SPAR_MAX_LEN, "A value for a string parameter is longer than the buffer that is supposed to hold it.\n");
}
