// Mixed-integer conic problems whose relaxations answer optimal with their
// rows met relative to their size only: the completion of an integral point
// has to meet them within the absolute feasibility tolerance before the
// point becomes a solution, and the search must not end on numerical
// trouble where every integer point solves.
#include <gtest/gtest.h>

#include <string>

#include "conicjudge.h"
#include "zolma.h"

namespace {

// A rotated cone whose member carries the constant 187311.86: the interior
// point meets that member's row at 3.7e-6 (2e-11 of its size), every leaf
// of the search was refused as a solution and left unresolved, and the
// search ended on numerical trouble with no solution.
TEST(MioPreciseCompletion, MemberWithAHugeConstantGivesTheOptimum)
{
  struct hugecase {
    const char *file;
    double optimum;
  } cases[] = {
      {"cone_rquad_hugeconstant.ptf", 147.24180747},  // x0 = 2, x1 = x2 = 0
  };
  for (const hugecase &c : cases)
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF})
      for (int32_t outer : {ZLM_OFF, ZLM_ON}) {
        SCOPED_TRACE(std::string(c.file) + " presolve " + std::to_string(presolve) +
                     " outer approximation " + std::to_string(outer));
        conicjudge::solvefileandjudge(
            c.file,
            {{ZLM_IPAR_PRESOLVE_USE, presolve}, {ZLM_IPAR_MIO_CONIC_OUTER_APPROXIMATION, outer}},
            c.optimum);
      }
}

// Propagation through a rotated cone bounds one of its members at 3.1e16
// in the nodes below x0 = 0, x2 = -2: the interior point's certificates of
// those nodes have a margin of 1 beside residuals of 1e-15, which that
// scale leaves without proof, and each node was left unresolved below the
// optimum -13.5. On the problem's own continuous bounds the certificates
// clear the scale.
TEST(MioPreciseCompletion, HugePropagatedBoundLeavesTheCertificateToTheProblemsBounds)
{
  for (int32_t threads : {2, 1}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    conicjudge::solvefileandjudge("cone_rquad_hugeimplied.ptf", {{ZLM_IPAR_NUM_THREADS, threads}},
                                  -13.5);
  }
}

}  // namespace
