// Small models into a task, for the mixed-integer tests: the bound key of
// a pair of bounds, and the variables with their objective coefficients,
// bounds and integrality; and the optimizer's problem of dense rows.
#ifndef ZOLMA_TESTS_CMIO_MIOLOAD_H
#define ZOLMA_TESTS_CMIO_MIOLOAD_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "cmio/include/mioprob.h"
#include "zolma.h"

namespace mioload {

// The optimizer's problem of dense rows rlo <= rows x <= rup (a zero
// objective).
inline ZLMI_prob makeprob(const std::vector<std::vector<double>> &rows, std::vector<double> rlo,
                          std::vector<double> rup, std::vector<double> lb, std::vector<double> ub,
                          std::vector<char> isint)
{
  ZLMI_prob p;
  p.numvar = static_cast<int32_t>(lb.size());
  p.numcon = static_cast<int32_t>(rows.size());
  p.c.assign(p.numvar, 0.0);
  p.lb = std::move(lb);
  p.ub = std::move(ub);
  p.isint = std::move(isint);
  p.rlo = std::move(rlo);
  p.rup = std::move(rup);
  p.rowlinear.assign(p.numcon, 1);
  p.rowbeg.assign(1, 0);
  for (const auto &r : rows) {
    for (int32_t j = 0; j < p.numvar; ++j)
      if (r[j] != 0.0) {
        p.rowind.push_back(j);
        p.rowval.push_back(r[j]);
      }
    p.rowbeg.push_back(static_cast<int64_t>(p.rowind.size()));
  }
  ZLMI_prob_buildcolumns(&p);
  return p;
}

inline int32_t boundkey(double lo, double up)
{
  if (std::isfinite(lo) && std::isfinite(up)) return lo == up ? ZLM_BK_FX : ZLM_BK_RA;
  return std::isfinite(lo) ? ZLM_BK_LO : std::isfinite(up) ? ZLM_BK_UP : ZLM_BK_FR;
}

// Appends the variables and sets the objective sense.
inline void putvariables(ZLMtask_t task, int32_t sense, const std::vector<double> &c,
                         const std::vector<double> &lb, const std::vector<double> &ub,
                         const std::vector<bool> &integer)
{
  const int32_t n = static_cast<int32_t>(c.size());
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  ASSERT_EQ(ZLM_putobjsense(task, sense), 0);
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, c[j]), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, boundkey(lb[j], ub[j]), lb[j], ub[j]), 0);
    if (integer[j]) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
  }
}

}  // namespace mioload

#endif
