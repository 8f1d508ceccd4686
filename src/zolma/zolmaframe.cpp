// Shared checks of the problem-data functions (see zolmaframe.h).
#include "zolma/zolmaframe.h"

#include "math/mathenv.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

zolmaframe_valuekind zolmaframe_classify(const zlmtaskt *task, double v)
{
  // Must come first: NaN makes both comparisons below false and would end up as an accepted value.
  if (!zolmaframe_isfinite(v)) return ZOLMAFRAME_VALUE_INVALID;
  const double a = std::fabs(v);
  // Tested before the large tolerance, so a value that reaches both counts as huge.
  if (a >= zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_AIJ_HUGE)) return ZOLMAFRAME_VALUE_HUGE;
  if (a >= zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_AIJ_LARGE)) return ZOLMAFRAME_VALUE_LARGE;
  return ZOLMAFRAME_VALUE_OK;
}

int32_t zolmaframe_checkslice(zlmtaskt *task, int64_t first, int64_t last, int64_t count,
                              bool negativelast)
{
  if (first < 0) return resreport_err_first(__FILE__, __LINE__, task, first);
  // first and last are not compared with each other: first 5 and last 3 of 10 items pass, so
  // callers must cope with a slice that holds nothing.
  if (last > count || (negativelast && last < 0))
    return resreport_err_last(__FILE__, __LINE__, task, last);
  return ZLM_RES_OK;
}

int32_t zolmaframe_checkarrays(zlmtaskt *task, int64_t n,
                               std::initializer_list<zolmaframe_array> arrays)
{
  if (n <= 0) return ZLM_RES_OK;
  for (const zolmaframe_array &a : arrays)
    if (!a.p) return resreport_err_null_pointer(__FILE__, __LINE__, task, a.name);
  return ZLM_RES_OK;
}

int32_t zolmaframe_checkappend(zlmtaskt *task, int64_t num, const char *noun)
{
  return num < 0 ? resreport_err_negative_append(__FILE__, __LINE__, task, num, noun) : ZLM_RES_OK;
}

int32_t zolmaframe_toint32(zlmtaskt *task, int64_t value, int32_t *out)
{
  return zolmasys_toint32(task, __FILE__, __LINE__, out, value);
}

int64_t *zolmaframe_widen(zlmtaskt *task, int64_t n, const int32_t *x, int32_t *result)
{
  // An earlier failure in *result is kept and skips the allocation, so several arrays can be
  // widened in a row and the code tested once.
  if (n <= 0 || *result != 0) return nullptr;
  int64_t *wide = ZOLMABUF_ALLOC(task, n, int64_t, result);
  if (!wide) return nullptr;
  for (int64_t k = 0; k < n; ++k) wide[k] = x[k];
  return wide;
}

double *zolmaframe_allocvalues(zlmtaskt *task, int64_t n)
{
  return task->math->k.calloc(task->math, __FILE__, __LINE__, n);
}

void zolmaframe_freevalues(zlmtaskt *task, double **values)
{
  // The release gets the address of the pointer, and the pointer is null afterwards, so a second
  // call does nothing.
  if (*values)
    task->math->k.freebuf(task->math, __FILE__, __LINE__, reinterpret_cast<void **>(values));
  *values = nullptr;
}
