// Generated Task methods for the semidefinite terms of affine expressions
// (barf) and of the rows of the affine conic constraints. The library
// checks every entry's term range against the pooled term arrays.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(putafebarfentry, "afeidx barvaridx #termidx,termweight termidx[] termweight[]", V),
    ZLMPY_ROW(putafebarfentrylist,
              "#afeidx,barvaridx,numterm,ptrterm afeidx[] barvaridx[] numterm[] ptrterm[] "
              "#termidx,termweight termidx[] termweight[]",
              V),
    ZLMPY_ROW(putafebarfrow,
              "afeidx #barvaridx,numterm,ptrterm barvaridx[] numterm[] ptrterm[] "
              "#termidx,termweight termidx[] termweight[]",
              V),
    ZLMPY_ROW(putafebarfblocktriplet,
              "#afeidx,barvaridx,subk,subl,valkl afeidx[] barvaridx[] subk[] subl[] valkl[]", V),
    ZLMPY_ROW(emptyafebarfrow, "afeidx", V),
    ZLMPY_ROW(emptyafebarfrowlist, "#afeidxlist afeidxlist[]", V),
    ZLMPY_ROW(getafebarfrow,
              "afeidx barvaridx[getafebarfrowinfo(afeidx)]? ptrterm[getafebarfrowinfo(afeidx)]? "
              "numterm[getafebarfrowinfo(afeidx)]? termidx[getafebarfrowinfo(afeidx):2]? "
              "termweight[getafebarfrowinfo(afeidx):2]?",
              VB),
    ZLMPY_ROW(getafebarfrowinfo, "afeidx >numentr >numterm", V),
    ZLMPY_ROW(getafebarfnumrowentries, "afeidx >numentr", V),
    ZLMPY_ROW(getafebarfblocktriplet,
              "=getafebarfnumblocktriplets() >numtrip afeidx[getafebarfnumblocktriplets()] "
              "barvaridx[getafebarfnumblocktriplets()] subk[getafebarfnumblocktriplets()] "
              "subl[getafebarfnumblocktriplets()] valkl[getafebarfnumblocktriplets()]",
              VB),
    ZLMPY_ROW(getafebarfnumblocktriplets, ">numtrip", V),
    ZLMPY_ROW(getaccbarfblocktriplet,
              "=getaccbarfnumblocktriplets() >numtrip acc_afe[getaccbarfnumblocktriplets()] "
              "bar_var[getaccbarfnumblocktriplets()] blk_row[getaccbarfnumblocktriplets()] "
              "blk_col[getaccbarfnumblocktriplets()] blk_val[getaccbarfnumblocktriplets()]",
              VB),
    ZLMPY_ROW(getaccbarfnumblocktriplets, ">numtrip", V),
};

}  // namespace

const row_table barf_rows{rows, std::size(rows)};

}  // namespace zlmpy
