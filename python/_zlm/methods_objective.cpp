// Generated Task methods for the linear objective and the bulk input of the
// linear part of a problem.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(getcfix, ">cfix", V),
    ZLMPY_ROW(putcfix, "cfix", V),
    ZLMPY_ROW(getcj, "j >cj", V),
    ZLMPY_ROW(putcj, "j cj", V),
    ZLMPY_ROW(getc, "c[getnumvar()]", VB),
    ZLMPY_ROW(getclist, "#subj subj[] c[len(subj)]", VB),
    ZLMPY_ROW(getcslice, "first last c[last-first]", VB),
    ZLMPY_ROW(putclist, "#subj,val subj[] val[]", V),
    ZLMPY_ROW(putcslice, "first last slice[last-first]", V),
    // The constraints come from buc, blc, bkc and the variables from c, bux,
    // blx, bkx, aptrb, aptre. The library reads the columns only when both
    // counts are positive; asub and aval must then reach the largest end.
    ZLMPY_ROW(inputdata64,
              "maxnumcon maxnumvar #buc,blc,bkc #c,bux,blx,bkx,aptrb,aptre c[]? cfix "
              "aptrb[group(bkc)?group(aptrb):0] aptre[group(bkc)?group(aptrb):0] "
              "asub[group(bkc)?ends(aptrb,aptre,group(aptrb)):0] "
              "aval[group(bkc)?ends(aptrb,aptre,group(aptrb)):0] "
              "bkc[] blc[] buc[] bkx[] blx[] bux[]",
              V),
};

}  // namespace

const row_table objective_rows{rows, std::size(rows)};

}  // namespace zlmpy
