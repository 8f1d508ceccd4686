// Generated Task methods for the affine expressions: the rows of F and the
// constants g.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(appendafes, "num", V),
    ZLMPY_ROW(getnumafe, ">numafe", V),
    ZLMPY_ROW(emptyafefrow, "afeidx", V),
    ZLMPY_ROW(emptyafefrowlist, "#afeidx afeidx[]", V),
    ZLMPY_ROW(emptyafefcol, "varidx", V),
    ZLMPY_ROW(emptyafefcollist, "#varidx varidx[]", V),
    ZLMPY_ROW(putafefentry, "afeidx varidx value", V),
    ZLMPY_ROW(putafefentrylist, "#afeidx,varidx,val afeidx[] varidx[] val[]", V),
    ZLMPY_ROW(putafefrow, "afeidx #varidx,val varidx[] val[]", V),
    ZLMPY_ROW(putafefrowlist,
              "#afeidx,numnzrow,ptrrow afeidx[] numnzrow[] ptrrow[] #varidx,val varidx[] val[]", V),
    ZLMPY_ROW(putafefcol, "varidx #afeidx,val afeidx[] val[]", V),
    ZLMPY_ROW(getafefnumnz, ">numnz", V),
    ZLMPY_ROW(getafefrownumnz, "afeidx >numnz", V),
    ZLMPY_ROW(getafefrow,
              "afeidx >numnz varidx[getafefrownumnz(afeidx)]? val[getafefrownumnz(afeidx)]?", VB),
    ZLMPY_ROW(getafeftrip, "afeidx[getafefnumnz()] varidx[getafefnumnz()] val[getafefnumnz()]", VB),
    ZLMPY_ROW(putafeg, "afeidx g", V),
    ZLMPY_ROW(getafeg, "afeidx >g", V),
    ZLMPY_ROW(putafeglist, "#afeidx,g afeidx[] g[]", V),
    ZLMPY_ROW(putafegslice, "first last slice[last-first]", V),
    ZLMPY_ROW(getafegslice, "first last g[last-first]", VB),
};

}  // namespace

const row_table afe_rows{rows, std::size(rows)};

}  // namespace zlmpy
