// The dual problem of a task and the conversion of linear matrix
// inequalities over free variables into semidefinite variables. Failures of
// task operations are raised as ZLM::ZolmaError (already reported), memory
// exhaustion as std::bad_alloc.
#ifndef ZOLMA_ZOLMA_ZOLMADUALIZER_H
#define ZOLMA_ZOLMA_ZOLMADUALIZER_H

#include <cstdint>
#include <string>
#include <vector>

#include "zolma.h"

// The scale of off-diagonal svec entries: this decimal, not the exact square
// root of two.
constexpr double ZOLMADUALIZER_KAPPA = 1.41421356237;

// One item of a bound list: its index and the bound value it brings.
struct zolmadualizer_entry {
  int32_t index;
  double value;
};

// The items with a lower side, an upper side and fixed items (with the
// upper bound as the fixed value), each in increasing index order.
struct zolmadualizer_lists {
  std::vector<zolmadualizer_entry> lower, upper, fixed;
};

enum {
  ZOLMADUALIZER_NAME_VAR = 0,
  ZOLMADUALIZER_NAME_CON = 1,
  ZOLMADUALIZER_NAME_ACC = 2,
  ZOLMADUALIZER_NAME_OBJ = 3,
  ZOLMADUALIZER_NAME_TASK = 4,
};

void zolmadualizer_splitbounds(int32_t n, const int32_t *bk, const double *bl, const double *bu,
                               zolmadualizer_lists &lists);
// Names item index of the given kind of the dual as name + suffix; nothing
// when name is empty.
void zolmadualizer_putnamesuffix(ZLMtask_t dual, int32_t kind, int64_t index,
                                 const std::string &name, const char *suffix);
// Builds the dual of primal into a new task stored in *out as soon as it
// exists (the caller deletes it on failure).
void zolmadualizer_build(ZLMtask_t primal, ZLMtask_t *out);

// True, with the variable and the coefficient of every row, when ACC accidx
// is a plain svec PSD constraint: each row one nonzero multiple of one free
// variable, no constant, no b entry.
bool zolmadualizer_plainpsdacc(ZLMtask_t task, int64_t accidx, std::vector<int32_t> &vars,
                               std::vector<double> &coefs);
// Rewrites every plain svec PSD ACC over distinct free variables (not shared
// with an ACC converted before) as a new semidefinite variable named after
// the ACC; the ACC stays with an empty zero domain and no name.
void zolmadualizer_convertlmis(ZLMtask_t task);

#endif
