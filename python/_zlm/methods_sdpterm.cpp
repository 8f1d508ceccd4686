// Generated Task methods for the semidefinite terms of the constraints
// (bara) and of the objective (barc): weighted sums of stored symmetric
// matrices, block triplets, and their getters.
//
// putbaraijlist reads matidx and weights over alphaptrb[k] .. alphaptre[k],
// and putbararowlist reads subj and nummat over the row ranges and nummat[e]
// terms per element visited, without lengths of their own: the arrays must
// cover what is read.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(putbaraij, "i j #sub,weights sub[] weights[]", V),
    ZLMPY_ROW(putbaraijlist,
              "#subi,subj,alphaptrb,alphaptre subi[] subj[] alphaptrb[] alphaptre[] "
              "matidx[ends(alphaptrb,alphaptre,group(subi))] "
              "weights[ends(alphaptrb,alphaptre,group(subi))]",
              V),
    ZLMPY_ROW(putbararowlist,
              "#subi,ptrb,ptre subi[] ptrb[] ptre[] subj[ends(ptrb,ptre,group(subi))] "
              "nummat[max(len(subj),ends(ptrb,ptre,group(subi)))] "
              "matidx[max(sum(nummat),visited(ptrb,ptre,nummat,group(subi)))] "
              "weights[max(sum(nummat),visited(ptrb,ptre,nummat,group(subi)))]",
              V),
    ZLMPY_ROW(putbarablocktriplet,
              "#subj,subk,subl,valijkl subi[group(subj)] subj[] subk[] subl[] valijkl[]", V),
    ZLMPY_ROW(getbaraidx,
              "idx =getbaraidxinfo(idx) >i >j >num sub[getbaraidxinfo(idx)] "
              "weights[getbaraidxinfo(idx)]",
              VB),
    ZLMPY_ROW(getbaraidxij, "idx >i >j", V),
    ZLMPY_ROW(getbaraidxinfo, "idx >num", V),
    ZLMPY_ROW(getbarasparsity, "=getnumbaranz() >numnz idxij[getnumbaranz()]?", VB),
    ZLMPY_ROW(getbarablocktriplet,
              "=getnumbarablocktriplets() >num subi[getnumbarablocktriplets()] "
              "subj[getnumbarablocktriplets()] subk[getnumbarablocktriplets()] "
              "subl[getnumbarablocktriplets()] valijkl[getnumbarablocktriplets()]",
              VB),
    ZLMPY_ROW(getnumbaranz, ">nz", V),
    ZLMPY_ROW(getnumbarablocktriplets, ">num", V),
    ZLMPY_ROW(putbarcj, "j #sub,weights sub[] weights[]", V),
    ZLMPY_ROW(putbarcblocktriplet, "#subj,subk,subl,valjkl subj[] subk[] subl[] valjkl[]", V),
    ZLMPY_ROW(getbarcidx,
              "idx =getbarcidxinfo(idx) >j >num sub[getbarcidxinfo(idx)] "
              "weights[getbarcidxinfo(idx)]",
              VB),
    ZLMPY_ROW(getbarcidxj, "idx >j", V),
    ZLMPY_ROW(getbarcidxinfo, "idx >num", V),
    ZLMPY_ROW(getbarcsparsity, "=getnumbarcnz() >numnz idxj[getnumbarcnz()]?", VB),
    ZLMPY_ROW(getbarcblocktriplet,
              "=getnumbarcblocktriplets() >num subj[getnumbarcblocktriplets()] "
              "subk[getnumbarcblocktriplets()] subl[getnumbarcblocktriplets()] "
              "valjkl[getnumbarcblocktriplets()]",
              VB),
    ZLMPY_ROW(getnumbarcnz, ">nz", V),
    ZLMPY_ROW(getnumbarcblocktriplets, ">num", V),
};

}  // namespace

const row_table sdpterm_rows{rows, std::size(rows)};

}  // namespace zlmpy
