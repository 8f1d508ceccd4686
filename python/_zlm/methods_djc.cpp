// Generated Task methods for disjunctive constraints: appending empty ones,
// setting one or a slice, and reading them singly or stacked. A b given as
// None is taken by the library as zeros.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(appenddjcs, "num", V),
    ZLMPY_ROW(getnumdjc, ">num", V),
    ZLMPY_ROW(getdjcnumdomain, "djcidx >numdomain", V),
    ZLMPY_ROW(getdjcnumdomaintot, ">numdomaintot", V),
    ZLMPY_ROW(getdjcnumafe, "djcidx >numafe", V),
    ZLMPY_ROW(getdjcnumafetot, ">numafetot", V),
    ZLMPY_ROW(getdjcnumterm, "djcidx >numterm", V),
    ZLMPY_ROW(getdjcnumtermtot, ">numtermtot", V),
    ZLMPY_ROW(getdjcdomainidxlist, "djcidx domidxlist[getdjcnumdomain(djcidx)]", VB),
    ZLMPY_ROW(getdjcafeidxlist, "djcidx afeidxlist[getdjcnumafe(djcidx)]", VB),
    ZLMPY_ROW(getdjcb, "djcidx b[getdjcnumafe(djcidx)]", VB),
    ZLMPY_ROW(getdjctermsizelist, "djcidx termsizelist[getdjcnumterm(djcidx)]", VB),
    ZLMPY_ROW(getdjcs,
              "domidxlist[getdjcnumdomaintot()]? afeidxlist[getdjcnumafetot()]? "
              "b[getdjcnumafetot()]? termsizelist[getdjcnumtermtot()]? numterms[getnumdjc()]?",
              VB),
    ZLMPY_ROW(putdjc,
              "djcidx #domidxlist domidxlist[] #afeidxlist afeidxlist[] b[len(afeidxlist)]? "
              "#termsizelist termsizelist[]",
              V),
    ZLMPY_ROW(putdjcslice,
              "idxfirst idxlast #domidxlist domidxlist[] #afeidxlist afeidxlist[] "
              "b[len(afeidxlist)]? #termsizelist termsizelist[] termsindjc[idxlast-idxfirst]",
              V),
};

}  // namespace

const row_table djc_rows{rows, std::size(rows)};

}  // namespace zlmpy
