// The kernel table of one arithmetic policy: every value-dependent lux
// operation instantiated for the policy A. Included by the translation units
// that build the tables (each with its own copy of the kernels).
#ifndef ZOLMA_LUX_LUX_KERNELS_H
#define ZOLMA_LUX_LUX_KERNELS_H

#include "lux/lux_factor.h"
#include "lux/lux_ops.h"
#include "lux/lux_simplex.h"
#include "lux/lux_solve.h"
#include "lux/lux_update.h"

namespace luxk {
namespace {

template <class A>
constexpr luxops<typename A::V> make_luxops()
{
  return luxops<typename A::V>{
      getminpivot<A>, getpivot<A>,    factor<A>,     pivotsingletons<A>, buildfactors<A>,
      densefactor<A>, repairsingular<A>, replacecol<A>, estcond<A>,       solvedense<A>,
      lsolve<A>,      usolve<A>,      solvesparse<A>, simplexsolve<A>,   usolvepartial<A>,
  };
}

}  // namespace
}  // namespace luxk

#endif
