// Generated Task methods that report on a solution: statuses, objective
// values, norms, the summary of violations, and the violations of chosen
// constraints, variables, cones, affine conic and disjunctive constraints.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

// Exposes solution reports to Python, as scalars handed back through > outputs and as violation
// arrays for the indices a caller picks. For the arrays, # takes the count from the index argument
// and len sizes viol to match, so three indices need room for three violations. Outputs must stay
// in the C parameter order: the codes checked at import tell only the kind of each parameter, so
// two swapped outputs of one kind would still agree with them.
const row rows[] = {
    ZLMPY_ROW(getsolsta, "whichsol >solsta", V),
    ZLMPY_ROW(getprosta, "whichsol >prosta", V),
    ZLMPY_ROW(getprimalobj, "whichsol >primalobj", V),
    ZLMPY_ROW(getdualobj, "whichsol >dualobj", V),
    ZLMPY_ROW(getprimalsolutionnorms, "whichsol >nrmxc >nrmxx >nrmbarx", V),
    ZLMPY_ROW(getdualsolutionnorms, "whichsol >nrmy >nrmslc >nrmsuc >nrmslx >nrmsux >nrmsnx >nrmbars", V),
    ZLMPY_ROW(getsolutioninfo,
              "whichsol >pobj >pviolcon >pviolvar >pviolbarvar >pviolcone >pviolitg >dobj "
              ">dviolcon >dviolvar >dviolbarvar >dviolcone",
              V),
    ZLMPY_ROW(getsolutioninfonew,
              "whichsol >pobj >pviolcon >pviolvar >pviolbarvar >pviolcone >pviolacc >pvioldjc "
              ">pviolitg >dobj >dviolcon >dviolvar >dviolbarvar >dviolcone >dviolacc",
              V),
    ZLMPY_ROW(updatesolutioninfo, "whichsol", V),
    ZLMPY_ROW(getpviolcon, "whichsol #sub sub[] viol[len(sub)]", VB),
    ZLMPY_ROW(getpviolvar, "whichsol #sub sub[] viol[len(sub)]", VB),
    ZLMPY_ROW(getpviolcones, "whichsol #sub sub[] viol[len(sub)]", VB),
    ZLMPY_ROW(getpviolacc, "whichsol #accidxlist accidxlist[] viol[len(accidxlist)]", VB),
    ZLMPY_ROW(getpvioldjc, "whichsol #djcidxlist djcidxlist[] viol[len(djcidxlist)]", VB),
    ZLMPY_ROW(getdviolcon, "whichsol #sub sub[] viol[len(sub)]", VB),
    ZLMPY_ROW(getdviolvar, "whichsol #sub sub[] viol[len(sub)]", VB),
    ZLMPY_ROW(getdviolcones, "whichsol #sub sub[] viol[len(sub)]", VB),
    ZLMPY_ROW(getdviolacc, "whichsol #accidxlist accidxlist[] viol[len(accidxlist)]", VB),
};

}  // namespace

// The unnamed namespace keeps rows local to this source, which lets the sibling tables reuse that
// name; this object carries them out.
const row_table status_rows{rows, std::size(rows)};

}  // namespace zlmpy
