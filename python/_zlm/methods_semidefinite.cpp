// Generated Task methods for semidefinite variables and the task's store of
// sparse symmetric matrices.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(appendbarvars, "#dim dim[]", V),
    ZLMPY_ROW(removebarvars, "#subset subset[]", V),
    ZLMPY_ROW(getnumbarvar, ">numbarvar", V),
    ZLMPY_ROW(getmaxnumbarvar, ">maxnumbarvar", V),
    ZLMPY_ROW(putmaxnumbarvar, "maxnumbarvar", V),
    ZLMPY_ROW(getdimbarvarj, "j >dimbarvarj", V),
    ZLMPY_ROW(getlenbarvarj, "j >lenbarvarj", V),
    ZLMPY_ROW(appendsparsesymmat, "dim #subi,subj,valij subi[] subj[] valij[] >idx", V),
    // Matrix m takes the nz[m] triplets after those of the matrices before it.
    ZLMPY_ROW(appendsparsesymmatlist,
              "#dims,nz dims[] nz[] subi[sum(nz)] subj[sum(nz)] valij[sum(nz)] idx[group(dims)]", VB),
    ZLMPY_ROW(getsparsesymmat,
              "idx =getsymmatinfo(idx):2 subi[getsymmatinfo(idx):2] subj[getsymmatinfo(idx):2] "
              "valij[getsymmatinfo(idx):2]",
              VB),
    ZLMPY_ROW(getsymmatinfo, "idx >dim >nz >type", V),
    ZLMPY_ROW(getnumsymmat, ">num", V),
};

}  // namespace

const row_table semidefinite_rows{rows, std::size(rows)};

}  // namespace zlmpy
