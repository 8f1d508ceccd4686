// Generated Task methods for the constraint matrix A: entries, rows and
// columns, slices in compressed form and as triplets, lists, counts and the
// truncation tolerance.
//
// The put functions of slices and lists read asub and aval at every
// position that ptrb and ptre name without a length of their own, so those
// arrays must reach the largest end.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(getaij, "i j >aij", V),
    ZLMPY_ROW(putaij, "i j aij", V),
    ZLMPY_ROW(getarownumnz, "i >nzi", V),
    ZLMPY_ROW(getacolnumnz, "j >nzj", V),
    ZLMPY_ROW(getarowslicenumnz64, "first last >numnz", V),
    ZLMPY_ROW(getacolslicenumnz64, "first last >numnz", V),
    ZLMPY_ROW(getapiecenumnz, "firsti lasti firstj lastj >numnz", V),
    ZLMPY_ROW(putatruncatetol, "tolzero", V),
    ZLMPY_ROW(getarow, "i >nzi subi[getarownumnz(i)]? vali[getarownumnz(i)]?", VB),
    ZLMPY_ROW(getacol, "j >nzj subj[getacolnumnz(j)]? valj[getacolnumnz(j)]?", VB),
    ZLMPY_ROW(putarow, "i #subi,vali subi[] vali[]", V),
    ZLMPY_ROW(putacol, "j #subj,valj subj[] valj[]", V),
    ZLMPY_ROW(getarowslice64,
              "first last =getarowslicenumnz64(first,last) ptrb[last-first] ptre[last-first] "
              "sub[getarowslicenumnz64(first,last)] val[getarowslicenumnz64(first,last)]",
              VB),
    ZLMPY_ROW(getacolslice64,
              "first last =getacolslicenumnz64(first,last) ptrb[last-first] ptre[last-first] "
              "sub[getacolslicenumnz64(first,last)] val[getacolslicenumnz64(first,last)]",
              VB),
    ZLMPY_ROW(getarowslicetrip,
              "first last =getarowslicenumnz64(first,last) subi[getarowslicenumnz64(first,last)] "
              "subj[getarowslicenumnz64(first,last)] val[getarowslicenumnz64(first,last)]",
              VB),
    ZLMPY_ROW(getacolslicetrip,
              "first last =getacolslicenumnz64(first,last) subi[getacolslicenumnz64(first,last)] "
              "subj[getacolslicenumnz64(first,last)] val[getacolslicenumnz64(first,last)]",
              VB),
    ZLMPY_ROW(getatrip, "=getnumanz64() subi[getnumanz64()] subj[getnumanz64()] val[getnumanz64()]", VB),
    ZLMPY_ROW(putarowslice64,
              "first last ptrb[last-first] ptre[last-first] asub[ends(ptrb,ptre,last-first)] "
              "aval[ends(ptrb,ptre,last-first)]",
              V),
    ZLMPY_ROW(putacolslice64,
              "first last ptrb[last-first] ptre[last-first] asub[ends(ptrb,ptre,last-first)] "
              "aval[ends(ptrb,ptre,last-first)]",
              V),
    ZLMPY_ROW(putarowlist64,
              "#sub,ptrb,ptre sub[] ptrb[] ptre[] asub[ends(ptrb,ptre,group(ptrb))] "
              "aval[ends(ptrb,ptre,group(ptrb))]",
              V),
    ZLMPY_ROW(putacollist64,
              "#sub,ptrb,ptre sub[] ptrb[] ptre[] asub[ends(ptrb,ptre,group(ptrb))] "
              "aval[ends(ptrb,ptre,group(ptrb))]",
              V),
    ZLMPY_ROW(putaijlist64, "#subi,subj,valij subi[] subj[] valij[]", V),
    ZLMPY_ROW(getatruncatetol, "tolzero[1]", VB),
};

}  // namespace

const row_table matrix_rows{rows, std::size(rows)};

}  // namespace zlmpy
