// Generated Task methods for the vectors of a solution, whole or by slice:
// primal values, the six kinds of dual values, status keys (enumeration
// arrays) and reduced costs. The library reads and writes these arrays
// without a null test, so None stands for an array only where the count is
// 0.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    // Whole vectors, read.
    ZLMPY_ROW(getxx, "whichsol xx[getnumvar()]", VB),
    ZLMPY_ROW(getxc, "whichsol xc[getnumcon()]", VB),
    ZLMPY_ROW(gety, "whichsol y[getnumcon()]", VB),
    ZLMPY_ROW(getslc, "whichsol slc[getnumcon()]", VB),
    ZLMPY_ROW(getsuc, "whichsol suc[getnumcon()]", VB),
    ZLMPY_ROW(getslx, "whichsol slx[getnumvar()]", VB),
    ZLMPY_ROW(getsux, "whichsol sux[getnumvar()]", VB),
    ZLMPY_ROW(getsnx, "whichsol snx[getnumvar()]", VB),
    ZLMPY_ROW(getskc, "whichsol skc[getnumcon()]!", VB),
    ZLMPY_ROW(getskx, "whichsol skx[getnumvar()]!", VB),
    ZLMPY_ROW(getskn, "whichsol skn[getnumcone()]!", VB),
    // Whole vectors, written; xc can also be given as a bytearray.
    ZLMPY_ROW(putxx, "whichsol xx[getnumvar()]", V),
    ZLMPY_ROW(putxc, "whichsol xc[getnumcon()]~", VB),
    ZLMPY_ROW(puty, "whichsol y[getnumcon()]", V),
    ZLMPY_ROW(putslc, "whichsol slc[getnumcon()]", V),
    ZLMPY_ROW(putsuc, "whichsol suc[getnumcon()]", V),
    ZLMPY_ROW(putslx, "whichsol slx[getnumvar()]", V),
    ZLMPY_ROW(putsux, "whichsol sux[getnumvar()]", V),
    ZLMPY_ROW(putsnx, "whichsol snx[getnumvar()]", V),
    ZLMPY_ROW(putskc, "whichsol skc[getnumcon()]!", V),
    ZLMPY_ROW(putskx, "whichsol skx[getnumvar()]!", V),
    // Slices first .. last - 1, read.
    ZLMPY_ROW(getxxslice, "whichsol first last xx[last-first]", VB),
    ZLMPY_ROW(getxcslice, "whichsol first last xc[last-first]", VB),
    ZLMPY_ROW(getyslice, "whichsol first last y[last-first]", VB),
    ZLMPY_ROW(getslcslice, "whichsol first last slc[last-first]", VB),
    ZLMPY_ROW(getsucslice, "whichsol first last suc[last-first]", VB),
    ZLMPY_ROW(getslxslice, "whichsol first last slx[last-first]", VB),
    ZLMPY_ROW(getsuxslice, "whichsol first last sux[last-first]", VB),
    ZLMPY_ROW(getsnxslice, "whichsol first last snx[last-first]", VB),
    ZLMPY_ROW(getskcslice, "whichsol first last skc[last-first]!", VB),
    ZLMPY_ROW(getskxslice, "whichsol first last skx[last-first]!", VB),
    ZLMPY_ROW(getreducedcosts, "whichsol first last redcosts[last-first]", VB),
    // Slices, written.
    ZLMPY_ROW(putxxslice, "whichsol first last xx[last-first]", V),
    ZLMPY_ROW(putxcslice, "whichsol first last xc[last-first]", V),
    ZLMPY_ROW(putyslice, "whichsol first last y[last-first]", V),
    ZLMPY_ROW(putslcslice, "whichsol first last slc[last-first]", V),
    ZLMPY_ROW(putsucslice, "whichsol first last suc[last-first]", V),
    ZLMPY_ROW(putslxslice, "whichsol first last slx[last-first]", V),
    ZLMPY_ROW(putsuxslice, "whichsol first last sux[last-first]", V),
    ZLMPY_ROW(putsnxslice, "whichsol first last snx[last-first]", V),
    ZLMPY_ROW(putskcslice, "whichsol first last skc[last-first]!", V),
    ZLMPY_ROW(putskxslice, "whichsol first last skx[last-first]!", V),
};

}  // namespace

const row_table vector_rows{rows, std::size(rows)};

}  // namespace zlmpy
