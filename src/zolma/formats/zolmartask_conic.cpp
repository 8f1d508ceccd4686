// Task file reader, conic, semidefinite and affine data: the legacy cones,
// the semidefinite variables and the store of symmetric matrices, the
// semidefinite coefficients of the constraints and the objective, the
// affine expressions (F, g and their semidefinite terms), the domains, the
// disjunctive and the affine conic constraints.
//
// Each group may come once. A group whose items the INFO entry says do not
// exist, a group that needs another group not read yet, a missing or
// misnamed member, an unknown type code and counts that run past the lists
// they divide are ZLM_RES_ERR_TASK_INVALID; everything is reported and
// raised as in the rest of the reader (zolmartask.h).
#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>

#include "zolma.h"
#include "zolma/formats/zolmareadwrite.h"
#include "zolma/formats/zolmartask.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmatask.h"

namespace {

// Label passed with __LINE__ to rtask_invalid and rtask_incompatible to tell where in the reader a
// task file was rejected.
const char *const SRC = "src/zolma/zolmartask_conic";

// Marked noreturn, so code after a failed check may rely on it: in rtask_read_qcone a negative
// cone type never gets past its test to ZLM_appendcone.
[[noreturn]] void invalid(rtask_state &st, int line) { rtask_invalid(st.task, SRC, line); }

// Reads n values of the current entry into a fresh array.
template <class T>
void readvalues(rtask_state &st, zolmafmt_array<T> &a, int64_t n, bool swap)
{
  rtask_read_values(st, a, n, swap);
}

// Reads an optional name list of the group when it is the current entry.
void optionalnames(rtask_state &st, std::string_view entry, int64_t n, rtask_namesetter setter)
{
  // Does nothing when the current entry has another name, because names are optional. The setters
  // address items by index, so callers append the items first.
  if (!st.at(entry)) return;
  rtask_read_names(st.task, rtask_read_text(st.tar), n, setter);
  st.next();
}

// A group that may come once and only when its items exist.
void opengroup(rtask_state &st, bool &seen, bool exists)
{
  // The flag is set before the group's data is read, and later groups test the same flags as
  // preconditions: rtask_read_barf needs seen_barvar, rtask_read_acc needs seen_domain. Renaming
  // or moving a flag therefore changes the group order that is accepted.
  if (seen || !exists) invalid(st, __LINE__);
  seen = true;
}

// Adapter to the 64-bit index of rtask_namesetter. The cast loses nothing, since the index stays
// below numcone, which rtask_read_qcone holds as an int32_t.
int32_t putconename(zlmtaskt *task, int64_t i, const char *name)
{
  return ZLM_putconename(task, static_cast<int32_t>(i), name);
}

// The narrowing cast is harmless for the same reason as with cones: the name count handed to
// optionalnames is the 32-bit numbarvar.
int32_t putbarvarname(zlmtaskt *task, int64_t i, const char *name)
{
  return ZLM_putbarvarname(task, static_cast<int32_t>(i), name);
}

int32_t putdomainname(zlmtaskt *task, int64_t i, const char *name)
{
  return ZLM_putdomainname(task, i, name);
}

int32_t putdjcname(zlmtaskt *task, int64_t i, const char *name)
{
  return ZLM_putdjcname(task, i, name);
}

int32_t putaccname(zlmtaskt *task, int64_t i, const char *name)
{
  return ZLM_putaccname(task, i, name);
}

// Maps the one-letter code of the file to the cone constant, -1 for an unknown letter.
// rtask_read_domain uses mostly the same letters but writes the zero domain as '0' where this
// table has 'z', so the two switches can't be merged.
int32_t conetype(uint8_t code)
{
  switch (code) {
  case 'q': return ZLM_CT_QUAD;
  case 'r': return ZLM_CT_RQUAD;
  case 'e': return ZLM_CT_PEXP;
  case 'x': return ZLM_CT_DEXP;
  case 'p': return ZLM_CT_PPOW;
  case 'o': return ZLM_CT_DPOW;
  case 'z': return ZLM_CT_ZERO;
  default: return -1;
  }
}

// The counted matrix store: "nnz", "type", "dim", "sub", "val".
void readstorecounted(rtask_state &st)
{
  // The column count is left open with -1, so the number of matrices m comes from this header;
  // type, dim and the later lists are then checked against it or against the total it leads to.
  rtask_matrix h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT64, 0xFFFF, 1, -1);
  const int64_t m = h.cols;
  if (m < 0 || (m > 0 && h.count < 1)) invalid(st, __LINE__);
  zolmafmt_array<int64_t> nnz(st.sys, 0);
  readvalues(st, nnz, m, h.swap);
  // No list length is known yet, so the counts are checked against the int64 maximum only. This
  // has to come before the loop that adds them up.
  rtask_checkruns(st, nnz.data(), m, std::numeric_limits<int64_t>::max());
  int64_t total = 0;
  for (int64_t i = 0; i < m; ++i) total += nnz[i];
  // rtask_member moves on to the next entry and demands this name, which is why there is no
  // st.next() between the members. Only the last member of a group is followed by st.next().
  rtask_member(st, "Task/data/MatrixStore/type");
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT32, 0xFFFF, 1, m);
  zolmafmt_array<int32_t> type(st.sys, 0), dim(st.sys, 0), sub(st.sys, 0);
  readvalues(st, type, m, h.swap);
  rtask_member(st, "Task/data/MatrixStore/dim");
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT32, 0xFFFF, 1, m);
  readvalues(st, dim, m, h.swap);
  rtask_member(st, "Task/data/MatrixStore/sub");
  // Two rows of total entries: all row subscripts of all matrices first, then all column
  // subscripts.
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT32, 0xFFFF, 2, total);
  // The counts promise t entries; an empty list cannot hold them, and the
  // store is not sized from the counts alone.
  if (h.count <= 0 && total > 0) invalid(st, __LINE__);
  // Skipped for an empty list, which at this point implies that total is 0.
  if (h.count > 0) readvalues(st, sub, 2 * total, h.swap);
  rtask_member(st, "Task/data/MatrixStore/val");
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, 0xFFFF, 1, total);
  zolmafmt_array<double> val(st.sys, 0);
  if (h.count <= 0 && total > 0) invalid(st, __LINE__);
  if (h.count > 0) readvalues(st, val, total, h.swap);
  // o is the start of matrix i in the lists. With nnz {2, 1} total is 3: matrix 1 has o = 2 and
  // takes its row from sub[2], its column from sub[3 + 2] = sub[5] and its value from val[2]. In
  // the loop step o must grow before i does, as it adds the count of the matrix just stored.
  for (int64_t i = 0, o = 0; i < m; o += nnz[i], ++i) {
    int64_t index = 0;
    zolmaerror_check(ZLM_appendsparsesymmat(st.task, dim[i], nnz[i], sub.data() + o,
                                            sub.data() + total + o, val.data() + o, &index));
  }
  st.next();
  // The store may not be the last thing in the file; another entry has to follow it.
  if (!st.entry) invalid(st, __LINE__);
}

// "MatrixStore/<k>" entries, one matrix each, numbered from 0.
void readstorepermatrix(rtask_state &st)
{
  // Length of the path before the number; sizeof also counts the closing zero, hence the - 1.
  constexpr size_t prefix = sizeof("Task/data/MatrixStore/") - 1;
  int64_t count = 0;
  while (st.ingroup("MatrixStore")) {
    // std::min keeps substr from throwing std::out_of_range when the entry name is shorter than
    // the prefix.
    const std::string_view text = st.name().substr(std::min(prefix, st.name().size()));
    // rtask_parse_int64 leaves its target alone when the number is out of range, so -1 survives
    // and fails the comparison with count. Numbers must run 0, 1, 2 without gaps, because the
    // position in the store is what the coefficient groups refer to.
    int64_t number = -1;
    rtask_parse_int64(text.data(), text.size(), &number);
    if (number != count) invalid(st, __LINE__);
    rtask_matrix h;
    // Read without the checks of rtask_header_of, since here the wrong kinds lead to different
    // errors: a row-wise matrix is invalid, any other unexpected layout is incompatible.
    rtask_read_matrix_header_raw(st.tar, h);
    if (h.kind == TASKFMT_KIND_ROWS) invalid(st, __LINE__);
    // The row count becomes the int32_t dimension of the matrix below, so a value outside 0 to the
    // int32 maximum is turned away before the cast.
    if (h.kind != TASKFMT_KIND_TRIPLETS || h.indextype != TASKFMT_INDEX_32 ||
        h.elemtype != TASKFMT_ELEM_DOUBLE || h.rows < 0 ||
        h.rows > std::numeric_limits<int32_t>::max())
      rtask_incompatible(st.task, SRC, __LINE__);
    zolmafmt_array<int32_t> rows(st.sys, 0), cols(st.sys, 0);
    zolmafmt_array<double> vals(st.sys, 0);
    // The three lists lie one after the other in the entry and must be read in this order.
    readvalues(st, rows, h.count, h.swap);
    readvalues(st, cols, h.count, h.swap);
    readvalues(st, vals, h.count, h.swap);
    int64_t index = 0;
    zolmaerror_check(ZLM_appendsparsesymmat(st.task, static_cast<int32_t>(h.rows), h.count,
                                            rows.data(), cols.data(), vals.data(), &index));
    ++count;
    st.next();
  }
  // rtask_read_barcoef checks the column count of its alpha matrix against this number, so it has
  // to be set before those groups are read.
  st.info.numsymmat = count;
}

}  // namespace

void rtask_read_matrixstore(rtask_state &st)
{
  // Passes true for the existence test: the store is accepted whatever counts INFO gives.
  opengroup(st, st.seen_store, true);
  // The first entry decides the layout: a "nnz" member means the counted lists, anything else is
  // taken as numbered single matrices.
  if (st.at("Task/data/MatrixStore/nnz"))
    readstorecounted(st);
  else
    readstorepermatrix(st);
}

void rtask_read_qcone(rtask_state &st)
{
  const int32_t n = st.info.numcone;
  opengroup(st, st.seen_qcone, n != 0);
  // In this group the names come first, before there are cones to name, so the text is kept until
  // the cones have been appended.
  std::string names;
  if (st.at("Task/data/qcone/name")) {
    names = rtask_read_text(st.tar);
    st.next();
  }
  if (!st.at("Task/data/qcone/conetype")) invalid(st, __LINE__);
  rtask_matrix h =
      rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_BYTE, TASKFMT_INDEX_32, 1, n);
  zolmafmt_array<uint8_t> types(st.sys, 0);
  readvalues(st, types, n, h.swap);
  // Sized up front because the conepar entry may be absent, while par[k] is passed for each cone
  // in the loop below.
  zolmafmt_array<double> par(st.sys, n);
  st.next();
  if (st.at("Task/data/qcone/conepar")) {
    h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_32, 1, n);
    readvalues(st, par, n, h.swap);
    st.next();
  }
  if (!st.at("Task/data/qcone/sub")) invalid(st, __LINE__);
  // One row per cone, with the variables as columns; the three lists that follow are row numbers,
  // row sizes and the members of all cones joined together.
  h = rtask_header_of(st, TASKFMT_KIND_ROWS, TASKFMT_ELEM_NONE, TASKFMT_INDEX_32, n,
                      st.info.numvar);
  zolmafmt_array<int32_t> rows(st.sys, 0), sizes(st.sys, 0), members(st.sys, 0);
  // Cones are appended in list order. The row numbers are read to get to the sizes that lie behind
  // them in the entry.
  readvalues(st, rows, h.rows, h.swap);
  readvalues(st, sizes, n, h.swap);
  readvalues(st, members, h.count, h.swap);
  // Must precede the loop, which moves through members by these sizes without a test of its own.
  rtask_checkruns(st, sizes.data(), n, h.count);
  // Example: sizes {3, 2} give cone 0 the members 0 to 2 and cone 1 the members 3 and 4.
  for (int32_t k = 0, o = 0; k < n; o += sizes[k], ++k) {
    const int32_t ct = conetype(types[k]);
    if (ct < 0) invalid(st, __LINE__);
    zolmaerror_check(ZLM_appendcone(st.task, ct, par[k], sizes[k], members.data() + o));
  }
  rtask_read_names(st.task, names, n, putconename);
  st.next();
}

void rtask_read_barvar(rtask_state &st)
{
  const int32_t n = st.info.numbarvar;
  opengroup(st, st.seen_barvar, n != 0);
  if (!st.at("Task/data/barvar/dim")) invalid(st, __LINE__);
  const rtask_matrix h =
      rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT32, TASKFMT_INDEX_32, 1, n);
  zolmafmt_array<int32_t> dims(st.sys, 0);
  readvalues(st, dims, n, h.swap);
  // All semidefinite variables are appended in one call, and only then may the name entry be
  // handled, as it names them by index.
  zolmaerror_check(ZLM_appendbarvars(st.task, n, dims.data()));
  st.next();
  optionalnames(st, "Task/data/barvar/name", n, putbarvarname);
}

void rtask_read_barcoef(rtask_state &st, bool objective)
{
  // The objective and the constraints share this reader but have separate flags, so each of the
  // two groups may come once.
  opengroup(st, objective ? st.seen_barc : st.seen_bara, st.info.numbarvar != 0);
  const std::string base = objective ? "Task/data/barc/" : "Task/data/bara/";
  if (!st.at(base + "sparsity")) invalid(st, __LINE__);
  // The objective is treated as a matrix with a single row. The pattern lists t pairs (subi,
  // subj), and entry k of "alpha" belongs to pair k.
  rtask_matrix h = rtask_header_of(st, TASKFMT_KIND_PATTERN, TASKFMT_ELEM_NONE, TASKFMT_INDEX_32,
                                   objective ? 1 : st.info.numcon, st.info.numbarvar);
  const int64_t t = h.count;
  zolmafmt_array<int32_t> subi(st.sys, 0), subj(st.sys, 0);
  readvalues(st, subi, t, h.swap);
  readvalues(st, subj, t, h.swap);
  rtask_member(st, base + "alpha");
  // Row k holds the weighted sum of stored matrices that makes up coefficient k: sub gives
  // positions in the matrix store and weights the factors.
  h = rtask_header_of(st, TASKFMT_KIND_ROWS, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_64, t,
                      st.info.numsymmat);
  zolmafmt_array<int64_t> rowlist(st.sys, 0), lengths(st.sys, 0), sub(st.sys, 0);
  zolmafmt_array<double> weights(st.sys, 0);
  readvalues(st, rowlist, t, h.swap);
  readvalues(st, lengths, t, h.swap);
  readvalues(st, sub, h.count, h.swap);
  readvalues(st, weights, h.count, h.swap);
  for (int64_t k = 0, o = 0; k < t; o += lengths[k], ++k) {
    // The bound is tested as a subtraction, so a huge length can't overflow o + length. With
    // h.count = 5 and lengths {2, 4}, the second step has o = 2 and 4 > 3 is rejected. Zero
    // lengths are refused too: a listed coefficient needs at least one term.
    if (lengths[k] < 1 || lengths[k] > h.count - o) invalid(st, __LINE__);
    if (objective) {
      // The objective's variable index is checked here; for constraints both indices go to
      // ZLM_putbaraij and its response code is checked.
      if (subj[k] < 0 || subj[k] >= st.info.numbarvar) invalid(st, __LINE__);
      zolmaerror_check(
          ZLM_putbarcj(st.task, subj[k], lengths[k], sub.data() + o, weights.data() + o));
    } else {
      zolmaerror_check(
          ZLM_putbaraij(st.task, subi[k], subj[k], lengths[k], sub.data() + o, weights.data() + o));
    }
  }
  st.next();
}

void rtask_read_f(rtask_state &st)
{
  opengroup(st, st.seen_f, st.info.numafe != 0);
  const rtask_matrix h = rtask_header_of(st, TASKFMT_KIND_ROWS, TASKFMT_ELEM_DOUBLE,
                                         TASKFMT_INDEX_MIXED, st.info.numafe, st.info.numvar);
  // r counts the rows that are listed, not all rows of F; the number of values comes from INFO's
  // numfnz rather than from this header.
  const int64_t r = h.listlen, nz = st.info.numfnz;
  zolmafmt_array<int64_t> rows(st.sys, 0);
  zolmafmt_array<int32_t> lengths(st.sys, 0), vars(st.sys, 0);
  zolmafmt_array<double> vals(st.sys, 0);
  readvalues(st, rows, r, h.swap);
  readvalues(st, lengths, r, h.swap);
  readvalues(st, vars, nz, h.swap);
  readvalues(st, vals, nz, h.swap);
  // Keeps the offsets of the loop below within the nz values that were read.
  rtask_checkruns(st, lengths.data(), r, nz);
  // Example: rows {0, 3} with lengths {2, 1} put values 0 and 1 into row 0 and value 2 into row 3.
  // Rows that aren't listed are not touched.
  for (int64_t k = 0, o = 0; k < r; o += lengths[k], ++k)
    zolmaerror_check(
        ZLM_putafefrow(st.task, rows[k], lengths[k], vars.data() + o, vals.data() + o));
  st.next();
}

void rtask_read_g(rtask_state &st)
{
  opengroup(st, st.seen_g, st.info.numafe != 0);
  const int64_t n = st.info.numafe;
  const rtask_matrix h =
      rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_64, 1, n);
  zolmafmt_array<double> g(st.sys, 0);
  readvalues(st, g, n, h.swap);
  // g is dense, one value per affine expression, and is stored in one call over the whole range 0
  // to n.
  zolmaerror_check(ZLM_putafegslice(st.task, 0, n, g.data()));
  st.next();
}

void rtask_read_barf(rtask_state &st)
{
  // Unlike rtask_read_barcoef, this group also insists that the semidefinite variables have been
  // read already.
  opengroup(st, st.seen_barf, st.info.numafe != 0 && st.info.numbarvar != 0 && st.seen_barvar);
  if (!st.at("Task/data/barf/numterms")) invalid(st, __LINE__);
  rtask_matrix h = rtask_header_of(st, TASKFMT_KIND_ROWS, TASKFMT_ELEM_INT64, TASKFMT_INDEX_MIXED,
                                   st.info.numafe, st.info.numbarvar);
  // Two levels of counting: r listed rows with entries[k] variables each, m row and variable pairs
  // in all, and lengths[e] terms for pair e.
  const int64_t r = h.listlen, m = h.count;
  zolmafmt_array<int64_t> rows(st.sys, 0), lengths(st.sys, 0), termidx(st.sys, 0);
  zolmafmt_array<int32_t> entries(st.sys, 0), vars(st.sys, 0);
  readvalues(st, rows, r, h.swap);
  readvalues(st, entries, r, h.swap);
  readvalues(st, vars, m, h.swap);
  readvalues(st, lengths, m, h.swap);
  rtask_checkruns(st, entries.data(), r, m);
  rtask_checkruns(st, lengths.data(), m, std::numeric_limits<int64_t>::max());
  // The term lists sit in entries of their own, whose headers must have exactly this many columns.
  int64_t total = 0;
  for (int64_t k = 0; k < m; ++k) total += lengths[k];
  rtask_member(st, "Task/data/barf/termidx");
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT64, TASKFMT_INDEX_64, 1, total);
  readvalues(st, termidx, total, h.swap);
  rtask_member(st, "Task/data/barf/termweight");
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_64, 1, total);
  zolmafmt_array<double> weights(st.sys, 0);
  readvalues(st, weights, total, h.swap);
  // e runs over the pairs and o over the terms, and neither is reset between rows. Example: rows
  // {4}, entries {2}, vars {0, 3}, lengths {1, 2} store term 0 for (4, 0) and terms 1 and 2 for
  // (4, 3). The step adds lengths[e] before e moves on.
  for (int64_t k = 0, e = 0, o = 0; k < r; ++k)
    for (int32_t q = 0; q < entries[k]; o += lengths[e], ++q, ++e)
      zolmaerror_check(ZLM_putafebarfentry(st.task, rows[k], vars[e], lengths[e],
                                           termidx.data() + o, weights.data() + o));
  st.next();
}

void rtask_read_domain(rtask_state &st)
{
  const int64_t nd = st.info.numdomain;
  opengroup(st, st.seen_domain, nd != 0);
  zolmafmt_array<uint8_t> types(st.sys, 0);
  zolmafmt_array<int32_t> unused(st.sys, 0);
  zolmafmt_array<int64_t> ints(st.sys, 0);
  zolmafmt_array<double> par(st.sys, 0);
  // The members are optional but their order is fixed, as each is only looked for at the current
  // entry. Without a type list, this flag keeps the loop below from indexing an empty array.
  bool typed = false;
  if (st.at("Task/data/domain/types")) {
    const rtask_matrix h =
        rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_BYTE, TASKFMT_INDEX_64, 1, nd);
    readvalues(st, types, nd, h.swap);
    typed = true;
    st.next();
  }
  if (st.at("Task/data/domain/i32data")) {
    const rtask_matrix h =
        rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT32, TASKFMT_INDEX_64, 1, -1);
    // Read past only; no domain type below takes a parameter from the 32-bit list.
    readvalues(st, unused, h.cols, h.swap);
    st.next();
  }
  if (st.at("Task/data/domain/i64data")) {
    const rtask_matrix h =
        rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT64, TASKFMT_INDEX_64, 1, -1);
    readvalues(st, ints, h.cols, h.swap);
    st.next();
  }
  if (st.at("Task/data/domain/doubledata")) {
    const rtask_matrix h =
        rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_64, 1, -1);
    readvalues(st, par, h.cols, h.swap);
    st.next();
  }
  // p and q are cursors into the shared integer and double lists; domains take their parameters in
  // file order. Types "+pe" with integers {4, 3, 2} and two doubles: '+' takes 4, 'p' takes 3 and
  // 2 and then both doubles, 'e' takes nothing.
  int64_t p = 0, q = 0;
  auto nextint = [&]() {
    // Fails when the type list asks for more integers than the file gives.
    if (p >= ints.size()) invalid(st, __LINE__);
    return ints[p++];
  };
  for (int64_t d = 0; typed && d < nd; ++d) {
    zlmtaskt *task = st.task;
    int64_t index = 0;
    switch (types[d]) {
    case 'R': zolmaerror_check(ZLM_appendrdomain(task, nextint(), &index)); break;
    case '0': zolmaerror_check(ZLM_appendrzerodomain(task, nextint(), &index)); break;
    case '+': zolmaerror_check(ZLM_appendrplusdomain(task, nextint(), &index)); break;
    case '-': zolmaerror_check(ZLM_appendrminusdomain(task, nextint(), &index)); break;
    case 'q': zolmaerror_check(ZLM_appendquadraticconedomain(task, nextint(), &index)); break;
    case 'r': zolmaerror_check(ZLM_appendrquadraticconedomain(task, nextint(), &index)); break;
    case 'e': zolmaerror_check(ZLM_appendprimalexpconedomain(task, &index)); break;
    case 'x': zolmaerror_check(ZLM_appenddualexpconedomain(task, &index)); break;
    case 'g': zolmaerror_check(ZLM_appendprimalgeomeanconedomain(task, nextint(), &index)); break;
    case 'G': zolmaerror_check(ZLM_appenddualgeomeanconedomain(task, nextint(), &index)); break;
    case 'V': zolmaerror_check(ZLM_appendsvecpsdconedomain(task, nextint(), &index)); break;
    case 'p':
    case 'o': {
      // Declarators in one declaration are evaluated from left to right, so n is the first integer
      // and nleft the second. As arguments of a call, two nextint() would have no fixed order.
      const int64_t n = nextint(), nleft = nextint();
      // Written as a subtraction because q never exceeds par.size(), whereas q + nleft might
      // overflow.
      if (nleft < 0 || nleft > par.size() - q) invalid(st, __LINE__);
      zolmaerror_check(types[d] == 'p'
                           ? ZLM_appendprimalpowerconedomain(task, n, nleft, par.data() + q, &index)
                           : ZLM_appenddualpowerconedomain(task, n, nleft, par.data() + q, &index));
      q += nleft;
      break;
    }
    default: invalid(st, __LINE__);
    }
  }
  optionalnames(st, "Task/data/domain/name", nd, putdomainname);
}

void rtask_read_djc(rtask_state &st)
{
  // A DJC without terms names no domain: the group needs the domains before
  // it only when the task has some.
  const int64_t n = st.info.numdjc;
  opengroup(st, st.seen_djc, n != 0 && (st.info.numdomain == 0 || st.seen_domain));
  if (!st.at("Task/data/djc/numterm")) invalid(st, __LINE__);
  rtask_matrix h =
      rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT64, TASKFMT_INDEX_64, 1, n);
  zolmafmt_array<int64_t> numterm(st.sys, 0), termsize(st.sys, 0), domlist(st.sys, 0),
      afelist(st.sys, 0);
  readvalues(st, numterm, n, h.swap);
  const char *const lists[3] = {"Task/data/djc/termsizelist", "Task/data/djc/domlist",
                                "Task/data/djc/afeidxlist"};
  zolmafmt_array<int64_t> *arrays[3] = {&termsize, &domlist, &afelist};
  // The three lists give their own lengths, so they are read with an open column count; those
  // lengths are then passed on to ZLM_putdjcslice.
  for (int k = 0; k < 3; ++k) {
    rtask_member(st, lists[k]);
    h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT64, TASKFMT_INDEX_64, 1, -1);
    readvalues(st, *arrays[k], h.cols, h.swap);
  }
  rtask_member(st, "Task/data/djc/b");
  // b has one value for each affine expression index, so its length is dictated by afelist.
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_64, 1,
                      afelist.size());
  zolmafmt_array<double> b(st.sys, 0);
  readvalues(st, b, afelist.size(), h.swap);
  // Stores all n constraints at once; how the flat lists divide among constraints and terms is
  // told by numterm and termsize.
  zolmaerror_check(ZLM_putdjcslice(st.task, 0, n, domlist.size(), domlist.data(), afelist.size(),
                                   afelist.data(), b.data(), termsize.size(), termsize.data(),
                                   numterm.data()));
  st.next();
  optionalnames(st, "Task/data/djc/name", n, putdjcname);
}

void rtask_read_acc(rtask_state &st)
{
  const int64_t n = st.info.numacc;
  // Stricter than the disjunctive group: each constraint here names a domain, so the domains must
  // exist and must have been read.
  opengroup(st, st.seen_acc, n != 0 && st.info.numdomain != 0 && st.seen_domain);
  if (!st.at("Task/data/acc/domains")) invalid(st, __LINE__);
  rtask_matrix h =
      rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT64, TASKFMT_INDEX_64, 1, n);
  zolmafmt_array<int64_t> domains(st.sys, 0), afelist(st.sys, 0);
  readvalues(st, domains, n, h.swap);
  rtask_member(st, "Task/data/acc/afeidxlist");
  // The file gives one flat index list and no count per constraint; only its total length is known
  // here and binds the length of b.
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT64, TASKFMT_INDEX_64, 1, -1);
  readvalues(st, afelist, h.cols, h.swap);
  rtask_member(st, "Task/data/acc/b");
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_64, 1,
                      afelist.size());
  zolmafmt_array<double> b(st.sys, 0);
  readvalues(st, b, afelist.size(), h.swap);
  zolmaerror_check(
      ZLM_appendaccs(st.task, n, domains.data(), afelist.size(), afelist.data(), b.data()));
  st.next();
  optionalnames(st, "Task/data/acc/name", n, putaccname);
}
