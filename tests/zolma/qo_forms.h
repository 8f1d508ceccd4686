// The settings a QP is run under when its answer must not depend on the
// form solved: presolve on and off, and the dual and primal conic forms.
#pragma once

#include <cstdint>

#include "zolma.h"

struct QoFormSetting {
  const char *name;
  int32_t param;
  int32_t value;
};

inline constexpr QoFormSetting kQoFormSettings[] = {
    {"default", ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_FREE},
    {"presolve off", ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF},
    {"dual form", ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL},
    {"primal form", ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_PRIMAL},
};
