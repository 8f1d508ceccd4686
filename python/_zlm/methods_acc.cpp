// Generated Task methods for affine conic constraints: appending and
// changing them, reading them singly or stacked, their F triplets and g
// values, and their activities and dual values in a solution. A b given as
// None is taken by the library as zeros.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(appendacc, "domidx #afeidxlist afeidxlist[] b[len(afeidxlist)]?", V),
    ZLMPY_ROW(appendaccs, "#domidxs domidxs[] #afeidxlist afeidxlist[] b[len(afeidxlist)]?", V),
    ZLMPY_ROW(appendaccseq, "domidx =getdomainn(domidx) afeidxfirst b[getdomainn(domidx)]?", V),
    ZLMPY_ROW(appendaccsseq, "#domidxs domidxs[] numafeidx afeidxfirst b[numafeidx]?", V),
    ZLMPY_ROW(putacc, "accidx domidx #afeidxlist afeidxlist[] b[len(afeidxlist)]?", V),
    ZLMPY_ROW(putacclist,
              "#domidxs,accidxs accidxs[] domidxs[] #afeidxlist afeidxlist[] b[len(afeidxlist)]?", V),
    ZLMPY_ROW(putaccb, "accidx #b b[]?", V),
    ZLMPY_ROW(putaccbj, "accidx j bj", V),
    ZLMPY_ROW(getnumacc, ">numacc", V),
    ZLMPY_ROW(getaccn, "accidx >n", V),
    ZLMPY_ROW(getaccntot, ">n", V),
    ZLMPY_ROW(getaccdomain, "accidx >domidx", V),
    ZLMPY_ROW(getaccafeidxlist, "accidx afeidxlist[getaccn(accidx)]?", VB),
    ZLMPY_ROW(getaccb, "accidx b[getaccn(accidx)]?", VB),
    ZLMPY_ROW(getaccs, "domidxlist[getnumacc()]? afeidxlist[getaccntot()]? b[getaccntot()]?", VB),
    ZLMPY_ROW(getaccfnumnz, ">accfnnz", V),
    ZLMPY_ROW(getaccftrip, "frow[getaccfnumnz()] fcol[getaccfnumnz()] fval[getaccfnumnz()]", VB),
    ZLMPY_ROW(getaccgvector, "g[getaccntot()]", VB),
    ZLMPY_ROW(evaluateacc, "whichsol accidx activity[getaccn(accidx)]", VB),
    ZLMPY_ROW(evaluateaccs, "whichsol activity[getaccntot()]", VB),
    ZLMPY_ROW(getaccdoty, "whichsol accidx doty[getaccn(accidx)]", VB),
    ZLMPY_ROW(getaccdotys, "whichsol doty[getaccntot()]", VB),
    ZLMPY_ROW(putaccdoty, "whichsol accidx doty[getaccn(accidx)]~", VB),
};

}  // namespace

const row_table acc_rows{rows, std::size(rows)};

}  // namespace zlmpy
