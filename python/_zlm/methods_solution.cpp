// Generated Task methods for whole solutions: getting and putting all
// vectors at once, one item by slice, single constraints and variables,
// whether a solution is defined, and deleting it. The library skips (get)
// or takes as zeros (put) any vector given as None; given vectors must hold
// their full count.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

#define ZLMPY_SOLUTION_VALUES                                                                  \
    "xc[getnumcon()]? xx[getnumvar()]? y[getnumcon()]? slc[getnumcon()]? suc[getnumcon()]? " \
    "slx[getnumvar()]? sux[getnumvar()]? snx[getnumvar()]?"

const row rows[] = {
    ZLMPY_ROW(getsolution,
              "whichsol >prosta >solsta skc[getnumcon()]! skx[getnumvar()]! skn[getnumcone()]! "
              ZLMPY_SOLUTION_VALUES,
              VB),
    ZLMPY_ROW(getsolutionnew,
              "whichsol >prosta >solsta skc[getnumcon()]! skx[getnumvar()]! skn[getnumcone()]! "
              ZLMPY_SOLUTION_VALUES " doty[getaccntot()]?",
              VB),
    ZLMPY_ROW(putsolution,
              "whichsol skc[getnumcon()]? skx[getnumvar()]? skn[getnumcone()]? " ZLMPY_SOLUTION_VALUES,
              V),
    ZLMPY_ROW(putsolutionnew,
              "whichsol skc[getnumcon()]? skx[getnumvar()]? skn[getnumcone()]? " ZLMPY_SOLUTION_VALUES
              " doty[getaccntot()]?",
              V),
    ZLMPY_ROW(getsolutionslice, "whichsol solitem first last values[last-first]", VB),
    ZLMPY_ROW(putconsolutioni, "i whichsol sk x sl su", V),
    ZLMPY_ROW(putvarsolutionj, "j whichsol sk x sl su sn", V),
    ZLMPY_ROW(putsolutionyi, "i whichsol y", V),
    ZLMPY_ROW(solutiondef, "whichsol >isdef", V),
    ZLMPY_ROW(deletesolution, "whichsol", V),
};

}  // namespace

const row_table solution_rows{rows, std::size(rows)};

}  // namespace zlmpy
