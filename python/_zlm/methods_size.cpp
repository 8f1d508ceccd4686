// Generated Task methods for the size and structure of the problem:
// appending and removing constraints and variables, capacities, counts, the
// objective sense and the problem type.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(appendcons, "num", V),
    ZLMPY_ROW(appendvars, "num", V),
    ZLMPY_ROW(removecons, "#subset subset[]", V),
    ZLMPY_ROW(removevars, "#subset subset[]", V),
    ZLMPY_ROW(resizetask, "maxnumcon maxnumvar maxnumcone maxnumanz maxnumqnz", V),
    ZLMPY_ROW(putmaxnumcon, "maxnumcon", V),
    ZLMPY_ROW(putmaxnumcon64, "maxnumcon", V),
    ZLMPY_ROW(putmaxnumvar, "maxnumvar", V),
    ZLMPY_ROW(putmaxnumvar64, "maxnumvar", V),
    ZLMPY_ROW(putmaxnumcone, "maxnumcone", V),
    ZLMPY_ROW(putmaxnumanz, "maxnumanz", V),
    ZLMPY_ROW(putmaxnumqnz, "maxnumqnz", V),
    ZLMPY_ROW(putmaxnumafe, "maxnumafe", V),
    ZLMPY_ROW(putmaxnumacc, "maxnumacc", V),
    ZLMPY_ROW(putmaxnumdjc, "maxnumdjc", V),
    ZLMPY_ROW(getmaxnumcon, ">maxnumcon", V),
    ZLMPY_ROW(getmaxnumvar, ">maxnumvar", V),
    ZLMPY_ROW(getmaxnumcone, ">maxnumcone", V),
    ZLMPY_ROW(getmaxnumanz64, ">maxnumanz", V),
    ZLMPY_ROW(getmaxnumqnz64, ">maxnumqnz", V),
    ZLMPY_ROW(getnumcon, ">numcon", V),
    ZLMPY_ROW(getnumvar, ">numvar", V),
    ZLMPY_ROW(getnumintvar, ">numintvar", V),
    ZLMPY_ROW(getnumanz64, ">numanz", V),
    ZLMPY_ROW(getobjsense, ">sense", V),
    ZLMPY_ROW(putobjsense, "sense", V),
    ZLMPY_ROW(getprobtype, ">probtype", V),
};

}  // namespace

const row_table size_rows{rows, std::size(rows)};

}  // namespace zlmpy
