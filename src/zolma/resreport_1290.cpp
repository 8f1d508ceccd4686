// Reporters of the convexity, cone and large-value error codes (1290-1391).
// Each reporter is the frame of resreport.cpp called with its code, its
// message template and its values.
#include "zolma/resreport.h"

int32_t resreport_err_maxnumcone(const char *, int, zlmtaskt *task, int32_t maxnumcone)
{
  return resreport_report(task, ZLM_RES_ERR_MAXNUMCONE, "The value {0} specified for maxnumcone is too small.\n", maxnumcone);
}
