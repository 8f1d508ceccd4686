// Generated Task methods for the cones over variables.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(appendcone, "ct conepar #submem submem[]", V),
    ZLMPY_ROW(appendconeseq, "ct conepar nummem j", V),
    ZLMPY_ROW(appendconesseq, "#ct,conepar,nummem ct[] conepar[] nummem[] j", V),
    ZLMPY_ROW(putcone, "k ct conepar #submem submem[]", V),
    ZLMPY_ROW(removecones, "#subset subset[]", V),
    ZLMPY_ROW(getnumcone, ">numcone", V),
    ZLMPY_ROW(getnumconemem, "k >nummem", V),
    ZLMPY_ROW(getconeinfo, "k >ct >conepar >nummem", V),
    ZLMPY_ROW(getcone, "k >ct >conepar >nummem submem[getconeinfo(k):3]?", VB),
};

}  // namespace

const row_table cone_rows{rows, std::size(rows)};

}  // namespace zlmpy
