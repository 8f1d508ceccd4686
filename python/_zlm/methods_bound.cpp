// Generated Task methods for the bounds of constraints and variables and
// the types of variables. The key arrays of the slice methods and the
// variable types of getvartypelist are enumeration arrays: always required,
// with their own short message.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(getconbound, "i >bk >bl >bu", V),
    ZLMPY_ROW(getvarbound, "j >bk >bl >bu", V),
    ZLMPY_ROW(putconbound, "i bkc blc buc", V),
    ZLMPY_ROW(putvarbound, "j bkx blx bux", V),
    ZLMPY_ROW(chgconbound, "i lower finite value", V),
    ZLMPY_ROW(chgvarbound, "j lower finite value", V),
    ZLMPY_ROW(putconboundsliceconst, "first last bkc blc buc", V),
    ZLMPY_ROW(putvarboundsliceconst, "first last bkx blx bux", V),
    ZLMPY_ROW(getvartype, "j >vartype", V),
    ZLMPY_ROW(putvartype, "j vartype", V),
    ZLMPY_ROW(getconboundslice, "first last bk[last-first]! bl[last-first]? bu[last-first]?", VB),
    ZLMPY_ROW(getvarboundslice, "first last bk[last-first]! bl[last-first]? bu[last-first]?", VB),
    ZLMPY_ROW(putconboundslice, "first last bkc[last-first]! blc[last-first] buc[last-first]", V),
    ZLMPY_ROW(putvarboundslice, "first last bkx[last-first]! blx[last-first] bux[last-first]", V),
    ZLMPY_ROW(putconboundlist, "#sub,bkc,blc,buc sub[] bkc[] blc[] buc[]", V),
    ZLMPY_ROW(putvarboundlist, "#sub,bkx,blx,bux sub[] bkx[] blx[] bux[]", V),
    ZLMPY_ROW(putconboundlistconst, "#sub sub[] bkc blc buc", V),
    ZLMPY_ROW(putvarboundlistconst, "#sub sub[] bkx blx bux", V),
    ZLMPY_ROW(getvartypelist, "#subj subj[] vartype[len(subj)]!", VB),
    ZLMPY_ROW(putvartypelist, "#subj,vartype subj[] vartype[]", V),
};

}  // namespace

const row_table bound_rows{rows, std::size(rows)};

}  // namespace zlmpy
