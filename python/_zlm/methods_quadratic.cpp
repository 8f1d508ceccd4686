// Generated Task methods for the quadratic terms (lower triangles) of the
// objective and of the constraints.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(getnumqobjnz64, ">numqonz", V),
    ZLMPY_ROW(getnumqconknz64, "k >numqcnz", V),
    ZLMPY_ROW(getqobjij, "i j >qoij", V),
    ZLMPY_ROW(putqobjij, "i j qoij", V),
    ZLMPY_ROW(getqobj64,
              "=getnumqobjnz64() >numqonz qosubi[getnumqobjnz64()] qosubj[getnumqobjnz64()] "
              "qoval[getnumqobjnz64()]",
              VB),
    ZLMPY_ROW(getqconk64,
              "k =getnumqconknz64(k) >numqcnz qcsubi[getnumqconknz64(k)]? "
              "qcsubj[getnumqconknz64(k)]? qcval[getnumqconknz64(k)]?",
              VB),
    ZLMPY_ROW(putqobj, "#qosubi,qosubj,qoval qosubi[] qosubj[] qoval[]", V),
    ZLMPY_ROW(putqconk, "k #qcsubi,qcsubj,qcval qcsubi[] qcsubj[] qcval[]", V),
    // qcsubk names the constraint of each term: one entry per term.
    ZLMPY_ROW(putqcon, "#qcsubi,qcsubj,qcval qcsubk[group(qcsubi)] qcsubi[] qcsubj[] qcval[]", V),
};

}  // namespace

const row_table quadratic_rows{rows, std::size(rows)};

}  // namespace zlmpy
