// Generated Task methods for parameters (by index and by name, parameter
// files) and information items.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

// Binds parameter and information-item calls to Python by pairing each ZLM_ function with a text
// that lists its arguments in C order, where > marks a value the call gives back. The frame checks
// these texts against the C parameter kinds at import. The getstrparam buffer is sized through
// getstrparamlen, so a length of 9 gives 10 characters.
const row rows[] = {
    ZLMPY_ROW(getdouparam, "param >parvalue", V),
    ZLMPY_ROW(getintparam, "param >parvalue", V),
    ZLMPY_ROW(getlintparam, "param >parvalue", V),
    ZLMPY_ROW(getstrparamlen, "param >len", V),
    ZLMPY_ROW(getstrparam, "param %parvalue >len *parvalue[getstrparamlen(param)+1]", V),
    ZLMPY_ROW(getnumparam, "partype >numparam", V),
    ZLMPY_ROW(putdouparam, "param parvalue", V),
    ZLMPY_ROW(putintparam, "param parvalue", V),
    ZLMPY_ROW(putlintparam, "param parvalue", V),
    ZLMPY_ROW(putstrparam, "param parvalue", V),
    ZLMPY_ROW(putnadouparam, "paramname parvalue", V),
    ZLMPY_ROW(putnaintparam, "paramname parvalue", V),
    ZLMPY_ROW(putnastrparam, "paramname parvalue", V),
    ZLMPY_ROW(putparam, "parname parvalue", V),
    ZLMPY_ROW(resetdouparam, "param", V),
    ZLMPY_ROW(resetintparam, "param", V),
    ZLMPY_ROW(resetstrparam, "param", V),
    ZLMPY_ROW(resetparameters, "", V),
    ZLMPY_ROW(readparamfile, "filename", V),
    ZLMPY_ROW(writeparamfile, "filename", V),
    ZLMPY_ROW(getdouinf, "whichdinf >dvalue", V),
    ZLMPY_ROW(getintinf, "whichiinf >ivalue", V),
    ZLMPY_ROW(getlintinf, "whichliinf >ivalue", V),
};

}  // namespace

// std::size counts the rows at compile time, so a row added above needs no other edit here.
const row_table parameter_rows{rows, std::size(rows)};

}  // namespace zlmpy
