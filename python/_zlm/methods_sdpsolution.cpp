// Generated Task methods for the values of semidefinite variables in a
// solution (each packed as d(d+1)/2 doubles) and their violations.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(getbarxj, "whichsol j barxj[getlenbarvarj(j)]", VB),
    ZLMPY_ROW(getbarsj, "whichsol j barsj[getlenbarvarj(j)]", VB),
    ZLMPY_ROW(putbarxj, "whichsol j barxj[getlenbarvarj(j)]", V),
    ZLMPY_ROW(putbarsj, "whichsol j barsj[getlenbarvarj(j)]", V),
    ZLMPY_ROW(getbarxslice, "whichsol first last slicesize barxslice[slicesize]", VB),
    ZLMPY_ROW(getbarsslice, "whichsol first last slicesize barsslice[slicesize]", VB),
    ZLMPY_ROW(getpviolbarvar, "whichsol #sub sub[] viol[len(sub)]", VB),
    ZLMPY_ROW(getdviolbarvar, "whichsol #sub sub[] viol[len(sub)]", VB),
};

}  // namespace

const row_table sdpsolution_rows{rows, std::size(rows)};

}  // namespace zlmpy
