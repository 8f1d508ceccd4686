// Reading a benchmark's problem file as a user would: in the library's
// default format first, and an MPS file that fails there once more in the
// relaxed fixed-column reading (Netlib's files leave the set names blank,
// which only the fixed columns tell apart; generated files put names in any
// column, which only the free reading takes).
#ifndef ZOLMA_BENCH_READPROBLEM_H
#define ZOLMA_BENCH_READPROBLEM_H

#include <string>

#include "zolma.h"

inline bool readproblem(ZLMtask_t task, const std::string &path)
{
  if (ZLM_readdata(task, path.c_str()) == 0) return true;
  const bool mps = path.find(".mps") != std::string::npos ||
                   path.find(".MPS") != std::string::npos ||
                   path.find(".QPS") != std::string::npos || path.find(".qps") != std::string::npos;
  if (!mps) return false;
  int32_t before = 0;
  ZLM_getintparam(task, ZLM_IPAR_READ_MPS_FORMAT, &before);
  if (before == ZLM_MPS_FORMAT_RELAXED) return false;
  ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED);
  const bool ok = ZLM_readdata(task, path.c_str()) == 0;
  ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, before);
  return ok;
}

#endif
