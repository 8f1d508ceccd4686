// Task file writer: a whole task (sizes, problem data, names, defined
// solutions, integer and double parameters) or a solver-result file (sizes,
// information items, solutions) as a tar archive of "Task/..." entries
// (zolmataskfmt.h), and the exported ZLM_writetask and
// ZLM_writetasksolverresult_file.
//
// Every entry's size is known before it starts: text entries are built
// whole in memory, an array entry is its 40-byte header and its arrays. The
// arrays of one group are gathered from the task, written and released
// before the next group. A task function that fails has its code raised as
// ZLM::ZolmaError; the archive and the streams raise their own errors; the
// exported functions turn all of them into one response code.
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <optional>

#include <fmt/format.h>

#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmafmtbuf.h"
#include "zolma/formats/zolmataskfmt.h"
#include "zolma/messages/constnames.h"
#include "zolma/messages/constnames_param.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmabarf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmaparam_table.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Label passed with __LINE__ to the assertions and error reports, so that a report points back to
// the place that raised it.
const char *const SRC = "src/zolma/zolmawtask";
// Octal permission bits of a tar entry: the owner may read and write, group and others get
// nothing. begin() is the single place that applies it, so the entries share one mode and owner.
constexpr uint32_t kMode = 0600;
constexpr uint32_t kOwner = 1001;
constexpr int kCompressionLevel = 3;

// ---- Entries ------------------------------------------------------------------------

ZLM::tarfile::TarEntryWriter &begin(ZLM::tarfile::TarWriter &tar, std::string_view name,
                                    uint64_t size)
{
  // The size goes into the tar header, which precedes the data, so the caller has to write exactly
  // that many bytes afterwards. User and group get the same number and the same name.
  return tar.begin_entry(name, kMode, kOwner, kOwner, "zolma", "zolma", size);
}

// An empty text still produces its entry, with size zero and no write call. A reader can thus tell
// an empty list from an entry that was left out.
void put_text(ZLM::tarfile::TarWriter &tar, std::string_view name, const std::string &text)
{
  begin(tar, name, text.size());
  if (!text.empty()) tar.write(text.data(), text.size());
}

// An array of an entry: its bytes as they lie in memory.
struct Block {
  // Borrowed, not owned: the array behind it has to stay alive until put_array has returned.
  const void *data;
  uint64_t bytes;
};

// Takes the first n elements of an array that may be longer, such as one that was grown ahead of
// need. A zero or negative n gives zero bytes, so the cast to unsigned cannot turn it into a huge
// size; three int32_t give 12 bytes.
template <class T>
Block block(const T *data, int64_t n)
{
  return {data, n > 0 ? static_cast<uint64_t>(n) * sizeof(T) : 0};
}

// Takes the whole array, so it fits only where the array was allocated with exactly the number of
// elements the entry holds.
template <class T>
Block block(const zolmafmt_array<T> &a)
{
  return {a.data(), a.bytes()};
}

// The descriptive part of an array entry's header. count is the number of stored elements, and
// listlen the number of rows or columns listed ahead of them; dense, triplet, pattern and packed
// entries pass 0 for it.
struct Matrix {
  uint8_t kind, elemtype, indextype;
  int64_t rows, cols, count, listlen;
};

// Writes header and arrays back to back, with no padding between the arrays. A reader finds where
// one array ends from count, listlen and the types, so the order of the blocks is part of the
// format. For example, a column matrix with 3 columns and 4 doubles takes 40 + 12 + 12 + 16 + 32 =
// 112 bytes.
void put_array(ZLM::tarfile::TarWriter &tar, std::string_view name, const Matrix &m,
               std::initializer_list<Block> arrays)
{
  // Zeroing the header first matters: byte 5 is not set below, and bytes 36 to 39 are set only for
  // the mixed index type.
  uint8_t header[40] = {};
  std::memcpy(header, "ZLMM", 4);
  header[4] = m.kind;
  header[6] = m.elemtype;
  header[7] = m.indextype;
  // The numbers are copied as they lie in memory, so header and arrays alike carry the byte order
  // of the machine that writes them.
  std::memcpy(header + 8, &m.rows, 8);
  std::memcpy(header + 16, &m.cols, 8);
  std::memcpy(header + 24, &m.count, 8);
  // The list length takes eight bytes for the mixed index type and four for the others, both
  // starting at byte 32.
  if (m.indextype == TASKFMT_INDEX_MIXED) {
    std::memcpy(header + 32, &m.listlen, 8);
  } else {
    const auto list = static_cast<uint32_t>(m.listlen);
    std::memcpy(header + 32, &list, 4);
  }
  // The full size has to be summed before begin(), because the entry's header is written ahead of
  // its data.
  uint64_t size = sizeof header;
  for (const Block &b : arrays) size += b.bytes;
  begin(tar, name, size);
  tar.write(header, sizeof header);
  for (const Block &b : arrays)
    if (b.bytes > 0) tar.write(b.data, b.bytes);
}

// A dense 1 x n (or rows x cols) entry.
template <class T>
void put_dense(ZLM::tarfile::TarWriter &tar, std::string_view name, uint8_t elemtype,
               uint8_t indextype, int64_t rows, int64_t cols, const T *data)
{
  // The element count is rows * cols, so data must hold that many elements. Two-row entries such
  // as bounds or subscript pairs lie row by row: the whole first row, then the whole second.
  put_array(tar, name, {TASKFMT_KIND_DENSE, elemtype, indextype, rows, cols, rows * cols, 0},
            {block(data, rows * cols)});
}

void put_doubles(ZLM::tarfile::TarWriter &tar, std::string_view name, uint8_t indextype,
                 int64_t n, const double *data)
{
  put_dense(tar, name, TASKFMT_ELEM_DOUBLE, indextype, 1, n, data);
}

void put_int64s(ZLM::tarfile::TarWriter &tar, std::string_view name, int64_t n,
                const int64_t *data)
{
  put_dense(tar, name, TASKFMT_ELEM_INT64, TASKFMT_INDEX_64, 1, n, data);
}

// ---- The task's sizes ---------------------------------------------------------------

struct Counts {
  // The constructor reads the sizes below from the task. The two nonzero counts and generic keep
  // their defaults until wtask_write_task sets them, so code that makes its own Counts must not
  // rely on those three.
  int32_t numcon, numvar, numcone, numbarvar;
  int64_t numafe, numdjc, numacc, numdomain, numsymmat;
  int64_t numanz = 0, numfnz = 0;
  bool generic = false;

  explicit Counts(const zlmtaskt *task)
      : numcon(zolmadat_getnumcon(task)), numvar(zolmadat_getnumvar(task)),
        numcone(zolmadat_getnumcone(task)), numbarvar(zolmadat_getnumbarvar(task)),
        numafe(zolmaafe_getnumafe(task)), numdjc(zolmadjc_getnumdjc(task)),
        numacc(zolmaacc_getnumacc(task)), numdomain(zolmadomain_getnumdomain(task)),
        numsymmat(zolmadat_getnumsymmat(task))
  {
  }
  // Decides whether problem data and solutions are written. Affine expressions, domains and stored
  // symmetric matrices do not count by themselves: a task holding nothing else gets none of the
  // data groups.
  bool hasproblem() const
  {
    return numcon > 0 || numvar > 0 || numcone > 0 || numbarvar > 0 || numacc > 0 || numdjc > 0;
  }
};

using NameGetter = const char *(*)(const zlmtaskt *, int64_t);

// Line i belongs to item i, so an item with an empty name still takes a line. Escaping turns a
// newline inside a name into two characters, which keeps one line per item: the names "x", "" and
// "y" give "x\n\ny\n".
std::string namelist(const zlmtaskt *task, int64_t n, NameGetter name)
{
  std::string text;
  for (int64_t i = 0; i < n; ++i) {
    wtask_append_escaped(text, name(task, i));
    text += '\n';
  }
  return text;
}

void put_names(ZLM::tarfile::TarWriter &tar, const zlmtaskt *task, const Counts &c,
               std::string_view entry, int64_t n, NameGetter name)
{
  // With generic names the entry is left out altogether, rather than written with empty lines.
  if (!c.generic) put_text(tar, entry, namelist(task, n, name));
}

// ---- Problem data groups --------------------------------------------------------------

void write_matrixstore(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  const int64_t m = c.numsymmat;
  if (m <= 0) return;
  // The first pass collects the size of each matrix, since the shared subscript and value arrays
  // can only be allocated once the total is known.
  zolmafmt_array<int64_t> nnz(task->sys, m);
  zolmafmt_array<int32_t> type(task->sys, m), dim(task->sys, m);
  int64_t total = 0;
  for (int64_t i = 0; i < m; ++i) {
    zolmaerror_check(ZLM_getsymmatinfo(task, i, &dim[i], &nnz[i], &type[i]));
    total += nnz[i];
  }
  // The first half holds the first subscripts of the matrices in turn, the second half the second
  // subscripts, which matches the 2 x total entry written below. With counts 2 and 3 the total is
  // 5, and the second matrix (o = 2) fills sub[2..4], sub[7..9] and val[2..4].
  zolmafmt_array<int32_t> sub(task->sys, 2 * total);
  zolmafmt_array<double> val(task->sys, total);
  // The offset has to advance before i does, since it needs the count of the matrix just read. The
  // same order recurs in the other loops here that step an offset and an index together.
  for (int64_t i = 0, o = 0; i < m; o += nnz[i], ++i)
    zolmaerror_check(ZLM_getsparsesymmat(task, i, nnz[i], sub.data() + o, sub.data() + total + o,
                                         val.data() + o));
  put_dense(tar, "Task/data/MatrixStore/nnz", TASKFMT_ELEM_INT64, TASKFMT_INDEX_64, 1, m,
            nnz.data());
  put_dense(tar, "Task/data/MatrixStore/type", TASKFMT_ELEM_INT32, TASKFMT_INDEX_64, 1, m,
            type.data());
  put_dense(tar, "Task/data/MatrixStore/dim", TASKFMT_ELEM_INT32, TASKFMT_INDEX_64, 1, m,
            dim.data());
  put_dense(tar, "Task/data/MatrixStore/sub", TASKFMT_ELEM_INT32, TASKFMT_INDEX_64, 2, total,
            sub.data());
  put_doubles(tar, "Task/data/MatrixStore/val", TASKFMT_INDEX_64, total, val.data());
}

// A by columns: a stable counting sort of the triplets by column.
void write_a(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  const int64_t nz = c.numanz;
  if (c.numcon <= 0 || c.numvar <= 0 || nz <= 0) return;
  zolmafmt_array<int32_t> subi(task->sys, nz), subj(task->sys, nz);
  zolmafmt_array<double> val(task->sys, nz);
  zolmaerror_check(ZLM_getatrip(task, nz, subi.data(), subj.data(), val.data()));
  zolmafmt_array<int32_t> cols(task->sys, c.numvar), counts(task->sys, c.numvar);
  zolmafmt_array<int64_t> next(task->sys, c.numvar);
  // The counting depends on the new array starting out as zeros.
  for (int64_t k = 0; k < nz; ++k) ++counts[subj[k]];
  // next[j] becomes the position of column j's first element. With column subscripts 2, 0, 2 and
  // three columns, counts is 1, 0, 2 and next is 0, 1, 1. Empty columns are listed too, with count
  // 0, which is why the list length below is numvar.
  for (int32_t j = 0, start = 0; j < c.numvar; start += counts[j], ++j) {
    cols[j] = j;
    next[j] = start;
  }
  zolmafmt_array<int32_t> rows(task->sys, nz);
  zolmafmt_array<double> values(task->sys, nz);
  for (int64_t k = 0; k < nz; ++k) {
    // Taking the position and moving it on in one step keeps elements of a column in the order the
    // triplets had. In the example above, the three triplets land at positions 1, 0 and 2.
    const int64_t p = next[subj[k]]++;
    rows[p] = subi[k];
    values[p] = val[k];
  }
  // The order is column numbers, elements per column, then row subscripts and values. The last two
  // can be split by column only by running through the counts.
  put_array(tar, "Task/data/A",
            {TASKFMT_KIND_COLUMNS, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_32, c.numcon, c.numvar, nz,
             c.numvar},
            {block(cols), block(counts), block(rows), block(values)});
}

void write_objective(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  // The linear part is written whenever there are variables, even if its coefficients are zero;
  // the quadratic part only if it has elements.
  if (c.numvar > 0) {
    zolmafmt_array<double> obj(task->sys, c.numvar);
    zolmaerror_check(ZLM_getc(task, obj.data()));
    put_doubles(tar, "Task/data/c", TASKFMT_INDEX_32, c.numvar, obj.data());
  }
  int64_t q = 0;
  zolmaerror_check(ZLM_getnumqobjnz64(task, &q));
  if (q <= 0) return;
  zolmafmt_array<int32_t> subi(task->sys, q), subj(task->sys, q);
  zolmafmt_array<double> val(task->sys, q);
  zolmaerror_check(ZLM_getqobj64(task, q, &q, subi.data(), subj.data(), val.data()));
  // q was also handed to the getter as an output, so the blocks take their length from q and not
  // from the size of the arrays.
  put_array(tar, "Task/data/Qobj",
            {TASKFMT_KIND_TRIPLETS, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_32, c.numvar, c.numvar, q,
             0},
            {block(subi.data(), q), block(subj.data(), q), block(val.data(), q)});
}

// Two passes over the constraints: the first finds how many have quadratic terms and how many
// terms there are, the second records which ones they are. With 0, 2 and 3 terms in three
// constraints, k is 2, total is 5, subk is 1, 2 and nnz is 2, 3.
void write_qcon(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  if (c.numcon <= 0) return;
  int64_t k = 0, total = 0;
  for (int32_t i = 0; i < c.numcon; ++i) {
    int64_t n = 0;
    zolmaerror_check(ZLM_getnumqconknz64(task, i, &n));
    if (n > 0) ++k, total += n;
  }
  if (k == 0) return;
  zolmafmt_array<int64_t> nnz(task->sys, k);
  zolmafmt_array<int32_t> subk(task->sys, k);
  for (int32_t i = 0, p = 0; i < c.numcon; ++i) {
    int64_t n = 0;
    zolmaerror_check(ZLM_getnumqconknz64(task, i, &n));
    if (n > 0) subk[p] = i, nnz[p++] = n;
  }
  zolmafmt_array<int32_t> sub(task->sys, 2 * total);
  zolmafmt_array<double> val(task->sys, total);
  // total - o is the room left in the arrays: 5 for the first constraint of the example and 3 for
  // the second. The offset advances by the recorded nnz[p], not by the n returned here, so both
  // have to agree.
  for (int64_t p = 0, o = 0; p < k; o += nnz[p], ++p) {
    int64_t n = 0;
    zolmaerror_check(ZLM_getqconk64(task, subk[p], total - o, &n, sub.data() + o,
                                    sub.data() + total + o, val.data() + o));
  }
  put_dense(tar, "Task/data/Q/nnz", TASKFMT_ELEM_INT64, TASKFMT_INDEX_32, 1, k, nnz.data());
  put_dense(tar, "Task/data/Q/subk", TASKFMT_ELEM_INT32, TASKFMT_INDEX_32, 1, k, subk.data());
  put_dense(tar, "Task/data/Q/sub", TASKFMT_ELEM_INT32, TASKFMT_INDEX_64, 2, total, sub.data());
  put_doubles(tar, "Task/data/Q/val", TASKFMT_INDEX_64, total, val.data());
}

// Bound keys as codes and all lower bounds followed by all upper bounds.
using BoundSlice = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t, ZLMint32t *, ZLMrealt *,
                                   ZLMrealt *);

// Serves variables and constraints alike through the slice getter. n must be positive here;
// write_varcon checks that before both calls.
void write_bounds(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, int32_t n, BoundSlice slice,
                  const char *keyentry, const char *boundentry)
{
  zolmafmt_array<int32_t> bk(task->sys, n);
  // The cast widens n before the doubling, which could overflow in 32 bits.
  zolmafmt_array<double> bounds(task->sys, 2 * static_cast<int64_t>(n));
  zolmaerror_check(slice(task, 0, n, bk.data(), bounds.data(), bounds.data() + n));
  // The bound keys are 32-bit integers in the task but single bytes in the file, so they go
  // through a second array.
  zolmafmt_array<char> codes(task->sys, n);
  for (int32_t i = 0; i < n; ++i) codes[i] = taskfmt_boundkey_code(bk[i]);
  put_dense(tar, keyentry, TASKFMT_ELEM_BYTE, TASKFMT_INDEX_32, 1, n, codes.data());
  put_dense(tar, boundentry, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_32, 2, n, bounds.data());
}

void write_varcon(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  if (c.numvar > 0) {
    put_names(tar, task, c, "Task/data/var/name", c.numvar, zolmanam_getvarname);
    write_bounds(task, tar, c.numvar, ZLM_getvarboundslice, "Task/data/var/boundkey",
                 "Task/data/var/bound");
  }
  if (c.numcon > 0) {
    put_names(tar, task, c, "Task/data/con/name", c.numcon, zolmanam_getconname);
    write_bounds(task, tar, c.numcon, ZLM_getconboundslice, "Task/data/con/boundkey",
                 "Task/data/con/bound");
  }
  if (c.numvar <= 0) return;
  // Sized for the case that every variable is an integer one. The indices come out ascending, and
  // only the first n are written; without integer variables the entry is missing.
  zolmafmt_array<int32_t> ints(task->sys, c.numvar);
  int64_t n = 0;
  for (int32_t j = 0; j < c.numvar; ++j)
    if (zolmadat_getvartype(task, j) == ZLM_VAR_TYPE_INT) ints[n++] = j;
  if (n > 0)
    put_dense(tar, "Task/data/intvar", TASKFMT_ELEM_INT32, TASKFMT_INDEX_32, 1, n, ints.data());
}

void write_cones(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  if (c.numcone <= 0) return;
  put_names(tar, task, c, "Task/data/qcone/name", c.numcone, zolmanam_getconename);
  zolmafmt_array<char> types(task->sys, c.numcone);
  zolmafmt_array<double> par(task->sys, c.numcone);
  zolmafmt_array<int32_t> rows(task->sys, c.numcone), sizes(task->sys, c.numcone);
  // numvar is only a starting size. The loop grows the array to what the next cone needs.
  zolmafmt_array<int32_t> members(task->sys, c.numvar);
  int64_t total = 0;
  bool power = false;
  for (int32_t k = 0; k < c.numcone; ++k) {
    int32_t ct = 0, n = 0;
    // The growth has to come before members.data() is taken on the next line, as growing may move
    // the storage.
    members.grow(total + zolmadat_getconesize(task, k));
    zolmaerror_check(ZLM_getcone(task, k, &ct, &par[k], &n, members.data() + total));
    types[k] = taskfmt_conetype_code(ct);
    // The parameter entry is written as soon as one cone is a power cone, and it then has a value
    // for every cone, so that position k still means cone k.
    power = power || ct == ZLM_CT_PPOW || ct == ZLM_CT_DPOW;
    rows[k] = k;
    sizes[k] = n;
    total += n;
  }
  put_dense(tar, "Task/data/qcone/conetype", TASKFMT_ELEM_BYTE, TASKFMT_INDEX_32, 1, c.numcone,
            types.data());
  if (power)
    put_doubles(tar, "Task/data/qcone/conepar", TASKFMT_INDEX_32, c.numcone, par.data());
  // A pattern by rows without values: cone numbers, cone sizes, then member variables. Every cone
  // is listed, so cone k is row k. The member block is cut to total, because the array may be
  // longer.
  put_array(tar, "Task/data/qcone/sub",
            {TASKFMT_KIND_ROWS, TASKFMT_ELEM_NONE, TASKFMT_INDEX_32, c.numcone, c.numvar, total,
             c.numcone},
            {block(rows), block(sizes), block(members.data(), total)});
}

// The coefficient entries of barA (objective false) or barC (true): the
// sparsity pattern, then the terms of each entry.
void write_barcoef(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c, bool objective)
{
  int64_t e = 0;
  zolmaerror_check(objective ? ZLM_getnumbarcnz(task, &e) : ZLM_getnumbaranz(task, &e));
  if (e <= 0) return;
  // idx holds the task's own numbers for the nonzero entries. They are the key for every later
  // query, while the position k is what orders the arrays of the file.
  zolmafmt_array<int64_t> idx(task->sys, e), rowlist(task->sys, e), nterms(task->sys, e);
  zolmaerror_check(objective ? ZLM_getbarcsparsity(task, e, &e, idx.data())
                             : ZLM_getbarasparsity(task, e, &e, idx.data()));
  // Row subscripts fill the first half and column subscripts the second. For the objective the
  // first half is not set and stays at zero, matching its single row.
  zolmafmt_array<int32_t> sparsity(task->sys, 2 * e);
  int64_t total = 0;
  for (int64_t k = 0; k < e; ++k) {
    if (objective) {
      zolmaerror_check(ZLM_getbarcidxj(task, idx[k], &sparsity[e + k]));
      zolmaerror_check(ZLM_getbarcidxinfo(task, idx[k], &nterms[k]));
    } else {
      zolmaerror_check(ZLM_getbaraidxij(task, idx[k], &sparsity[k], &sparsity[e + k]));
      zolmaerror_check(ZLM_getbaraidxinfo(task, idx[k], &nterms[k]));
    }
    // The row numbers of the alpha entry differ between the two cases: for the objective they are
    // the task's entry numbers, for the constraints simply 0, 1, 2 and so on.
    rowlist[k] = objective ? idx[k] : k;
    total += nterms[k];
  }
  zolmafmt_array<int64_t> sub(task->sys, total);
  zolmafmt_array<double> weights(task->sys, total);
  // Second pass, now that the number of terms is known. With term counts 2 and 1 the total is 3,
  // and the second entry is read at offset 2 with room for 1.
  for (int64_t k = 0, o = 0; k < e; o += nterms[k], ++k) {
    int32_t i = 0, j = 0;
    int64_t num = 0;
    zolmaerror_check(objective ? ZLM_getbarcidx(task, idx[k], total - o, &j, &num, sub.data() + o,
                                                weights.data() + o)
                               : ZLM_getbaraidx(task, idx[k], total - o, &i, &j, &num,
                                                sub.data() + o, weights.data() + o));
  }
  put_array(tar, objective ? "Task/data/barc/sparsity" : "Task/data/bara/sparsity",
            {TASKFMT_KIND_PATTERN, TASKFMT_ELEM_NONE, TASKFMT_INDEX_32,
             objective ? 1 : c.numcon, c.numbarvar, e, 0},
            {block(sparsity)});
  // One row per coefficient entry and one column per stored symmetric matrix, so a row is a
  // weighted sum of matrices from the MatrixStore entries.
  put_array(tar, objective ? "Task/data/barc/alpha" : "Task/data/bara/alpha",
            {TASKFMT_KIND_ROWS, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_64, e, c.numsymmat, total, e},
            {block(rowlist), block(nterms), block(sub), block(weights)});
}

void write_barvars(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  if (c.numbarvar <= 0) return;
  zolmafmt_array<int32_t> dims(task->sys, c.numbarvar);
  for (int32_t j = 0; j < c.numbarvar; ++j) dims[j] = zolmadat_getdimbarvar(task, j);
  put_dense(tar, "Task/data/barvar/dim", TASKFMT_ELEM_INT32, TASKFMT_INDEX_32, 1, c.numbarvar,
            dims.data());
  put_names(tar, task, c, "Task/data/barvar/name", c.numbarvar, zolmanam_getbarvarname);
  // Constraint coefficients first, then the objective's. Both are skipped inside the call if there
  // are none.
  write_barcoef(task, tar, c, false);
  write_barcoef(task, tar, c, true);
}

// The affine expressions' linear part by rows. Empty rows are listed with count 0, so the row list
// is simply 0 to numafe - 1. The caller makes sure that numfnz and numvar are positive.
void write_f(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  zolmafmt_array<int64_t> rows(task->sys, c.numafe);
  zolmafmt_array<int32_t> counts(task->sys, c.numafe), vars(task->sys, c.numfnz);
  zolmafmt_array<double> vals(task->sys, c.numfnz);
  for (int64_t r = 0, o = 0; r < c.numafe; o += counts[r], ++r) {
    int32_t n = 0;
    zolmaerror_check(ZLM_getafefrownumnz(task, r, &n));
    // The row's length is queried and checked against the space left before the next call writes
    // the row into the shared arrays.
    zolmasys_assert(task, SRC, __LINE__, o + n <= c.numfnz);
    zolmaerror_check(ZLM_getafefrow(task, r, &counts[r], vars.data() + o, vals.data() + o));
    rows[r] = r;
  }
  // In this entry the mixed index type goes with 64-bit row numbers and 32-bit counts and variable
  // subscripts.
  put_array(tar, "Task/data/F",
            {TASKFMT_KIND_ROWS, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_MIXED, c.numafe, c.numvar,
             c.numfnz, c.numafe},
            {block(rows), block(counts), block(vars), block(vals)});
}

void write_barf(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  int64_t nrows = 0, nentries = 0, nterms = 0, maxentries = 0, maxterms = 0;
  // The totals size the arrays that go to the file, the two maxima the scratch arrays, which hold
  // one row at a time and are reused.
  zolmaerror_check(zolmabarf_getstats(task, &nrows, &nentries, &nterms, &maxentries, &maxterms));
  if (nentries <= 0) return;
  zolmafmt_array<int64_t> rowlist(task->sys, nrows), entryterms(task->sys, nentries);
  zolmafmt_array<int32_t> rowentries(task->sys, nrows), entryvar(task->sys, nentries);
  zolmafmt_array<int64_t> termidx(task->sys, nterms);
  zolmafmt_array<double> termweight(task->sys, nterms);
  zolmafmt_array<int64_t> start(task->sys, maxentries), rowidx(task->sys, maxterms);
  zolmafmt_array<double> rowweight(task->sys, maxterms);
  int64_t r = 0, e = 0, t = 0;
  for (int64_t afe = 0; afe < c.numafe; ++afe) {
    int32_t numentr = 0;
    int64_t numterm = 0;
    zolmaerror_check(ZLM_getafebarfrowinfo(task, afe, &numentr, &numterm));
    // Rows without entries are left out, so unlike in F the row list is a real selection and its
    // length is nrows.
    if (numentr <= 0) continue;
    zolmaerror_check(ZLM_getafebarfrow(task, afe, entryvar.data() + e, start.data(),
                                       entryterms.data() + e, rowidx.data(), rowweight.data()));
    // The getter gives the terms of a row along with a start position per entry; this loop packs
    // them in entry order. If start were 3, 0 and the term counts 2, 3, elements 3 and 4 would be
    // copied first, then 0 to 2.
    for (int32_t k = 0; k < numentr; ++k) {
      const int64_t n = entryterms[e + k];
      // Nothing to copy for an empty entry. The test also keeps a negative count from becoming a
      // huge unsigned size in memcpy.
      if (n <= 0) continue;
      std::memcpy(termidx.data() + t, rowidx.data() + start[k], n * sizeof(int64_t));
      std::memcpy(termweight.data() + t, rowweight.data() + start[k], n * sizeof(double));
      t += n;
    }
    rowlist[r] = afe;
    rowentries[r++] = numentr;
    e += numentr;
  }
  // The entries below announce the sizes from the statistics, so the number of entries, terms and
  // rows actually gathered must match them exactly.
  zolmasys_assert(task, SRC, __LINE__, e == nentries);
  zolmasys_assert(task, SRC, __LINE__, t == nterms);
  zolmasys_assert(task, SRC, __LINE__, r == nrows);
  // The values of this matrix are term counts. Summing them in order tells which part of the two
  // flat lists that follow belongs to which entry.
  put_array(tar, "Task/data/barf/numterms",
            {TASKFMT_KIND_ROWS, TASKFMT_ELEM_INT64, TASKFMT_INDEX_MIXED, c.numafe, c.numbarvar,
             nentries, nrows},
            {block(rowlist), block(rowentries), block(entryvar), block(entryterms)});
  put_int64s(tar, "Task/data/barf/termidx", nterms, termidx.data());
  put_doubles(tar, "Task/data/barf/termweight", TASKFMT_INDEX_64, nterms, termweight.data());
}

void write_afes(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  if (c.numafe <= 0) return;
  // The constant terms g are written for any task with affine expressions; the linear and matrix
  // parts only if the task has the variables they refer to.
  if (c.numfnz > 0 && c.numvar > 0) write_f(task, tar, c);
  zolmafmt_array<double> g(task->sys, c.numafe);
  zolmaerror_check(ZLM_getafegslice(task, 0, c.numafe, g.data()));
  put_doubles(tar, "Task/data/g", TASKFMT_INDEX_64, c.numafe, g.data());
  if (c.numbarvar > 0) write_barf(task, tar, c);
}

bool ispower(int32_t type)
{
  return type == ZLM_DOMAIN_PRIMAL_POWER_CONE || type == ZLM_DOMAIN_DUAL_POWER_CONE;
}

bool isexp(int32_t type)
{
  return type == ZLM_DOMAIN_PRIMAL_EXP_CONE || type == ZLM_DOMAIN_DUAL_EXP_CONE;
}

// Builds three parallel streams: one type code per domain, and the integers and doubles the types
// need. A reader has to walk the types to split the other two. A domain of size 4, an exponential
// cone and a power cone with n = 3 and nleft = 2 give the integers 4, 3, 2 and two doubles.
void write_domains(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  const int64_t nd = c.numdomain;
  if (nd <= 0) return;
  zolmafmt_array<char> types(task->sys, nd);
  // A power cone takes two integers, any other domain at most one, so 2 * nd is enough.
  zolmafmt_array<int64_t> ints(task->sys, 2 * nd);
  zolmafmt_array<double> alphas(task->sys, 0);
  int64_t ni = 0, na = 0;
  bool named = false;
  for (int64_t d = 0; d < nd; ++d) {
    const int32_t type = zolmadomain_gettype(task, d);
    // Checked before the type is turned into its file code.
    zolmasys_assert(task, SRC, __LINE__, type >= ZLM_DOMAIN_R && type <= ZLM_DOMAIN_SVEC_PSD_CONE);
    types[d] = taskfmt_domaintype_code(type);
    // One domain with a name is enough for the name entry, which then has a line for every domain.
    // Generic names still suppress it in put_names.
    named = named || zolmanam_getdomainname(task, d)[0] != '\0';
    if (ispower(type)) {
      int64_t n = 0, nleft = 0;
      zolmaerror_check(ZLM_getpowerdomaininfo(task, d, &n, &nleft));
      ints[ni++] = n;
      ints[ni++] = nleft;
      // Grown before the getter writes at na, since the array starts out empty and the number of
      // exponents is learned domain by domain.
      alphas.grow(na + nleft);
      zolmaerror_check(ZLM_getpowerdomainalpha(task, d, alphas.data() + na));
      na += nleft;
    } else if (!isexp(type)) {
      ints[ni++] = zolmadomain_getsize(task, d);
    }
  }
  put_dense(tar, "Task/data/domain/types", TASKFMT_ELEM_BYTE, TASKFMT_INDEX_64, 1, nd,
            types.data());
  if (ni > 0) put_int64s(tar, "Task/data/domain/i64data", ni, ints.data());
  if (na > 0) put_doubles(tar, "Task/data/domain/doubledata", TASKFMT_INDEX_64, na, alphas.data());
  if (named) put_names(tar, task, c, "Task/data/domain/name", nd, zolmanam_getdomainname);
}

void write_djcs(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  if (c.numdjc <= 0) return;
  // The totals run over all disjunctions, because one call below fills the five arrays at once.
  // numterm has one element per disjunction, termsize one per term, domlist one per domain, and
  // afelist and b run side by side.
  const int64_t nterm = zolmadjc_getnumtermtot(task), nafe = zolmadjc_getnumafetot(task),
                ndom = zolmadjc_getnumdomaintot(task);
  zolmafmt_array<int64_t> numterm(task->sys, c.numdjc), termsize(task->sys, nterm),
      domlist(task->sys, ndom), afelist(task->sys, nafe);
  zolmafmt_array<double> b(task->sys, nafe);
  zolmaerror_check(
      ZLM_getdjcs(task, domlist.data(), afelist.data(), b.data(), termsize.data(), numterm.data()));
  put_int64s(tar, "Task/data/djc/numterm", c.numdjc, numterm.data());
  put_int64s(tar, "Task/data/djc/termsizelist", nterm, termsize.data());
  put_int64s(tar, "Task/data/djc/domlist", ndom, domlist.data());
  put_int64s(tar, "Task/data/djc/afeidxlist", nafe, afelist.data());
  put_doubles(tar, "Task/data/djc/b", TASKFMT_INDEX_64, nafe, b.data());
  put_names(tar, task, c, "Task/data/djc/name", c.numdjc, zolmanam_getdjcname);
}

void write_accs(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c)
{
  if (c.numacc <= 0) return;
  // Sum of the dimensions of all conic constraints. The lists of expression numbers and of b are
  // joined in constraint order without separators, and the domains give the lengths needed to
  // split them.
  const int64_t d = zolmaacc_getdimtot(task);
  zolmafmt_array<int64_t> domains(task->sys, c.numacc), afelist(task->sys, d);
  zolmafmt_array<double> b(task->sys, d);
  zolmaerror_check(ZLM_getaccs(task, domains.data(), afelist.data(), b.data()));
  put_int64s(tar, "Task/data/acc/domains", c.numacc, domains.data());
  put_int64s(tar, "Task/data/acc/afeidxlist", d, afelist.data());
  put_doubles(tar, "Task/data/acc/b", TASKFMT_INDEX_64, d, b.data());
  put_names(tar, task, c, "Task/data/acc/name", c.numacc, zolmanam_getaccname);
}

// ---- Parameters ---------------------------------------------------------------------

void write_params(zlmtaskt *task, ZLM::tarfile::TarWriter &tar)
{
  std::string text;
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_INT; ++i) {
    // Read as a 64-bit value, although the lookup of symbolic names below takes 32 bits.
    const int64_t value = zolmaparam_getlint(&task->param, i);
    const char *name = nullptr, *prefix = nullptr, *member = nullptr;
    constnames_iparam_valuename(i, static_cast<int32_t>(value), &name, &prefix, &member);
    if (!name) name = zolmaparam_barename(ZOLMAPARAM_TYPE_INT, i);
    // The symbolic name is used only if the value survives the cast to 32 bits. Otherwise
    // 4294967297 would be looked up as 1 and could be written under the name of that value.
    if (member && static_cast<int64_t>(static_cast<int32_t>(value)) == value)
      fmt::format_to(std::back_inserter(text), "{}={}{}\n", name, prefix, member);
    else
      fmt::format_to(std::back_inserter(text), "{}={}\n", name, value);
  }
  put_text(tar, "Task/parameter/iparam", text);
  text.clear();
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_DOU; ++i) {
    double value = 0.0;
    zolmaerror_check(ZLM_getdouparam(task, i, &value));
    uint64_t bits = 0;
    // The bit pattern preserves the value exactly, while the decimal after it has six digits and
    // is there for people to read. 1.0 becomes [3ff0000000000000] 1.000000e+00.
    std::memcpy(&bits, &value, sizeof bits);
    fmt::format_to(std::back_inserter(text), "{}=[{:016x}] {:e}\n", constnames_dparam_name(i),
                   bits, value);
  }
  put_text(tar, "Task/parameter/dparam", text);
}

// ---- Solutions ----------------------------------------------------------------------

// The vectors of one solution, shared by the three solutions in turn.
struct SolutionBuffers {
  zolmafmt_array<int32_t> skc, skx, skn;
  zolmafmt_array<double> xc, y, slc, suc, xx, slx, sux, snx, doty, barx, bars;
  // Scratch space for the one-byte key codes, as long as the longest of the three key vectors, so
  // that it serves each of them.
  zolmafmt_array<char> codes;

  // The getter fills only what a solution holds (the integer solution no
  // y, only the interior one cone keys); the rest must be zero, not what
  // the previous solution left.
  void clear() noexcept
  {
    // Clearing must zero the elements and keep the sizes, because the entries take their length
    // from size() afterwards.
    for (auto *keys : {&skc, &skx, &skn}) keys->clear();
    for (auto *v : {&xc, &y, &slc, &suc, &xx, &slx, &sux, &snx, &doty, &barx, &bars}) v->clear();
  }

  SolutionBuffers(zlmtaskt *task, const Counts &c, int64_t dimacc, int64_t lenbar)
      : skc(task->sys, c.numcon), skx(task->sys, c.numvar), skn(task->sys, c.numcone),
        xc(task->sys, c.numcon), y(task->sys, c.numcon), slc(task->sys, c.numcon),
        suc(task->sys, c.numcon), xx(task->sys, c.numvar), slx(task->sys, c.numvar),
        sux(task->sys, c.numvar), snx(task->sys, c.numvar), doty(task->sys, dimacc),
        barx(task->sys, lenbar), bars(task->sys, lenbar),
        codes(task->sys, std::max({c.numcon, c.numvar, c.numcone}))
  {
  }
};

// codes must have at least as many elements as keys. Its content is overwritten by each call and
// has no meaning afterwards.
void put_keys(ZLM::tarfile::TarWriter &tar, const std::string &name,
              const zolmafmt_array<int32_t> &keys, zolmafmt_array<char> &codes)
{
  for (int64_t i = 0; i < keys.size(); ++i) codes[i] = taskfmt_statuskey_code(keys[i]);
  put_dense(tar, name, TASKFMT_ELEM_BYTE, TASKFMT_INDEX_32, 1, keys.size(), codes.data());
}

void put_vector(ZLM::tarfile::TarWriter &tar, const std::string &name,
                const zolmafmt_array<double> &v, uint8_t indextype = TASKFMT_INDEX_32)
{
  put_doubles(tar, name, indextype, v.size(), v.data());
}

void write_solution(zlmtaskt *task, ZLM::tarfile::TarWriter &tar, const Counts &c, int32_t s,
                    SolutionBuffers &v)
{
  // s is used directly as an index, so the words have to stay in the order of the solution
  // constants, and s must be 0, 1 or 2.
  static const char *const words[3] = {"interior", "basic", "integer"};
  const std::string base = std::string("Task/solution/") + words[s] + "/";
  int32_t prosta = 0, solsta = 0;
  v.clear();
  zolmaerror_check(ZLM_getsolutionnew(task, s, &prosta, &solsta, v.skc.data(), v.skx.data(),
                                      v.skn.data(), v.xc.data(), v.xx.data(), v.y.data(),
                                      v.slc.data(), v.suc.data(), v.slx.data(), v.sux.data(),
                                      v.snx.data(), v.doty.data()));
  const bool interior = s == ZLM_SOL_ITR, duals = s != ZLM_SOL_ITG;
  // The matrix variables are fetched for the interior solution only, matching the entries written
  // at the end. Both calls pass the length of the packed buffers as the room available.
  if (interior && v.barx.size() > 0) {
    zolmaerror_check(ZLM_getbarxslice(task, s, 0, c.numbarvar, v.barx.size(), v.barx.data()));
    zolmaerror_check(ZLM_getbarsslice(task, s, 0, c.numbarvar, v.bars.size(), v.bars.data()));
  }
  // A status without a name in the format gives a null pointer and is written as UNKNOWN.
  const char *pname = taskfmt_prosta_name(prosta), *sname = taskfmt_solsta_name(solsta);
  put_text(tar, base + "status",
           fmt::format("prosta={}\nsolsta={}\n", pname ? pname : "UNKNOWN",
                       sname ? sname : "UNKNOWN"));
  if (c.numvar > 0) put_keys(tar, base + "skx", v.skx, v.codes);
  if (c.numcon > 0) put_keys(tar, base + "skc", v.skc, v.codes);
  if (c.numcone > 0) put_keys(tar, base + "skn", v.skn, v.codes);
  if (c.numvar > 0) put_vector(tar, base + "xx", v.xx);
  if (c.numcon > 0) {
    put_vector(tar, base + "xc", v.xc);
    // Written for the integer solution as well, where it consists of the zeros left by clear().
    // The bound duals, in contrast, are left out there.
    put_vector(tar, base + "y", v.y);
    if (duals) {
      put_vector(tar, base + "slc", v.slc);
      put_vector(tar, base + "suc", v.suc);
    }
  }
  if (c.numvar > 0 && duals) {
    put_vector(tar, base + "slx", v.slx);
    put_vector(tar, base + "sux", v.sux);
    // Has one element per variable, not per cone, which is why it sits inside the test for
    // variables.
    if (c.numcone > 0) put_vector(tar, base + "snx", v.snx);
  }
  if (!interior) return;
  if (c.numacc > 0) put_vector(tar, base + "doty", v.doty, TASKFMT_INDEX_64);
  if (c.numbarvar > 0) {
    // A single row with the triangles of the matrix variables one after the other. Where one ends
    // follows from the dimensions in Task/data/barvar/dim.
    const Matrix packed{TASKFMT_KIND_PACKED, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_32, 1,
                        v.barx.size(), v.barx.size(), 0};
    put_array(tar, base + "barx", packed, {block(v.barx)});
    put_array(tar, base + "bars", packed, {block(v.bars)});
  }
}

// ---- Information items --------------------------------------------------------------

template <class T>
void write_items(ZLM::tarfile::TarWriter &tar, const char *names, const char *values,
                 uint8_t elemtype, int32_t n, const char *(*name)(int32_t), const T *data)
{
  std::string text;
  for (int32_t i = 0; i < n; ++i) {
    wtask_append_escaped(text, name(i));
    text += '\n';
  }
  put_text(tar, names, text);
  put_dense(tar, values, elemtype, TASKFMT_INDEX_32, 1, n, data);
}

// The stream stack of the exported writers: a file, optionally behind a
// compressor of level 3.
class OutputFile {
public:
  // Any compression value other than the gzip and zstd constants writes the plain file. A null
  // name is passed on as an empty string, since a null pointer must not reach a string.
  OutputFile(zlmtaskt *task, const char *name, int32_t compression)
      : file_(task->sys, name ? name : "", false, false)
  {
    out_ = &file_;
    if (compression == ZLM_COMPRESS_GZIP) out_ = &gzip_.emplace(file_, kCompressionLevel);
    if (compression == ZLM_COMPRESS_ZSTD) out_ = &zstd_.emplace(file_, kCompressionLevel);
  }
  ZLM::IO::AbstractWriter &out() { return *out_; }
  // Ends the compressed stream and closes the file.
  void close()
  {
    // The compressor comes first, as it may still hold data that has to reach the file. Without
    // compression out_ is the file itself, and the test keeps it from being closed twice.
    out_->close();
    if (out_ != &file_) file_.close();
  }

private:
  // Declared ahead of the compressors because members are destroyed in reverse order: the
  // compressors refer to the file and have to go first.
  ZLM::IO::FileWriter file_;
  std::optional<ZLM::IO::GZipWriter> gzip_;
  std::optional<ZLM::IO::ZSTDWriter> zstd_;
  // Points at a member of this same object, so a copied or moved object would still point into the
  // old one.
  ZLM::IO::AbstractWriter *out_;
};

// The code of the exception being handled: the write errors of the archive
// and the streams are ZLM_RES_ERR_FILE_WRITE; a file that cannot be opened
// ZLM_RES_ERR_FILE_OPEN when openerror is set; everything else
// ZLM_RES_ERR_UNKNOWN.
int32_t writeerror(zlmtaskt *task, const char *name, bool openerror)
{
  const char *file = name ? name : "";
  try {
    // Rethrows the current exception to sort it by type, so this function may be called only from
    // inside a catch block; without an active exception the program would terminate.
    throw;
  } catch (const ZLM::IO::OutputError &) {
    return resreport_err_file_write(SRC, __LINE__, task, file);
  } catch (const ZLM::tarfile::TarIOError &) {
    return resreport_err_file_write(SRC, __LINE__, task, file);
  } catch (const ZLM::IO::FileOpenError &) {
    if (openerror) return resreport_err_file_open(SRC, __LINE__, task, file);
    return resreport_err_unknown(SRC, __LINE__, task);
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}

}  // namespace

// ---- Shared entries -------------------------------------------------------------------

void wtask_append_escaped(std::string &buffer, const char *text)
{
  // Appends to the buffer without clearing it, and reads text up to its terminating zero. The
  // backslash is doubled, so that a backslash in a name cannot be taken for the start of an
  // escape.
  static const char hex[] = "0123456789abcdef";
  for (const char *p = text; *p != '\0'; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b == '\\') {
      buffer += "\\\\";
    } else if (static_cast<signed char>(b) >= 32) {
      buffer += static_cast<char>(b);
    } else if (b == '\t') {
      buffer += "\\t";
    } else if (b == '\n') {
      buffer += "\\n";
    } else if (b == '\r') {
      buffer += "\\r";
    } else {
      buffer += "\\x";
      // High four bits first, then the low four: byte 0x1b gives \x1b.
      buffer += hex[b >> 4];
      buffer += hex[b & 15];
    }
  }
}

void wtask_write_info(zlmtaskt *task, ZLM::tarfile::TarWriter &tar,
                      const zolmataskfmt_lines *lines)
{
  // These Counts have no nonzero counts filled in, so the numbers of nonzeros are asked of the
  // task separately below.
  const Counts c(task);
  int64_t numfnz = 0, numanz = 0, numsymmat = 0;
  int32_t major = 0, minor = 0, revision = 0, sense = 0;
  double tol = 0.0;
  zolmaerror_check(ZLM_getafefnumnz(task, &numfnz));
  zolmaerror_check(ZLM_getnumanz64(task, &numanz));
  zolmaerror_check(ZLM_getversion(&major, &minor, &revision));
  zolmaerror_check(ZLM_getobjsense(task, &sense));
  zolmaerror_check(ZLM_getnumsymmat(task, &numsymmat));
  zolmaerror_check(ZLM_getatruncatetol(task, &tol));
  std::string taskname, objname;
  wtask_append_escaped(taskname, task->taskname ? task->taskname : "");
  wtask_append_escaped(objname, zolmanam_getobjname(task));
  // The third part is a fixed 0 and the revision comes fourth: version 10, 1, 5 reads 10.1.0.5.
  std::string text = fmt::format("zolmaver={}.{}.0.{}\ntaskname={}\n", major, minor, revision,
                                 taskname);
  fmt::format_to(std::back_inserter(text),
                 "numvar={}\nnumcon={}\nnumcone={}\nnumbarvar={}\nnumanz={}\nnumqnz=0\n"
                 "numafe={}\nnumfnz={}\nnumdomain={}\nnumdjc={}\nnumacc={}\nnumsymmat={}\n"
                 "atruncatetol={:e}\n",
                 c.numvar, c.numcon, c.numcone, c.numbarvar, numanz, c.numafe, numfnz,
                 c.numdomain, c.numdjc, c.numacc, numsymmat, tol);
  const char *sensename = sense == ZLM_OBJECTIVE_SENSE_MINIMIZE   ? "MIN"
                          : sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? "MAX"
                                                                  : "UNDEFINED";
  fmt::format_to(std::back_inserter(text), "objsense={}\nobjname={}\n", sensename, objname);
  // Extra lines go in unchanged, without escaping, so a caller has to supply them ready for the
  // file and without a trailing newline.
  if (lines)
    for (const std::string &line : *lines) text += line + "\n";
  put_text(tar, "Task/INFO", text);
}

void wtask_write_solutions(zlmtaskt *task, ZLM::tarfile::TarWriter &tar)
{
  const Counts c(task);
  if (!c.hasproblem()) return;
  int64_t lenbar = 0;
  for (int32_t j = 0; j < c.numbarvar; ++j) {
    // Widened to 64 bits before the product: for dimension 100000, d * (d + 1) is 10000100000,
    // beyond 32 bits. One triangle with its diagonal is stored per variable, so dimensions 3 and 2
    // give 6 + 3 = 9 elements.
    const int64_t d = zolmadat_getdimbarvar(task, j);
    lenbar += d * (d + 1) / 2;
  }
  SolutionBuffers buffers(task, c, zolmaacc_getdimtot(task), lenbar);
  // The basic solution comes before the interior one in the archive. An undefined solution gets no
  // entries.
  for (const int32_t s : {ZLM_SOL_BAS, ZLM_SOL_ITR, ZLM_SOL_ITG}) {
    int32_t defined = 0;
    zolmaerror_check(ZLM_solutiondef(task, s, &defined));
    if (defined) write_solution(task, tar, c, s, buffers);
  }
}

// The writer remains the caller's: it is flushed here but not closed, so a compressed stream is
// complete only after the caller has closed it.
void wtask_write_solverresult(zlmtaskt *task, ZLM::IO::AbstractWriter &writer)
{
  ZLM::tarfile::TarWriter tar(writer);
  wtask_write_info(task, tar, nullptr);
  write_items(tar, "Task/information/doubleitems", "Task/information/double",
              TASKFMT_ELEM_DOUBLE, ZOLMA_NUM_DINF, constnames_dinfitem_name, task->dinf);
  write_items(tar, "Task/information/intitems", "Task/information/int", TASKFMT_ELEM_INT32,
              ZOLMA_NUM_IINF, constnames_iinfitem_name, task->iinf);
  write_items(tar, "Task/information/longitems", "Task/information/long", TASKFMT_ELEM_INT64,
              ZOLMA_NUM_LIINF, constnames_liinfitem_name, task->liinf);
  wtask_write_solutions(task, tar);
  // Closing the archive writes its end marker, so it has to precede the flush.
  tar.close();
  writer.flush();
}

// Despite the name this writes the whole solver-result file, with sizes and information items. The
// overload taking a TarWriter adds just the solutions to an archive already begun.
void wtask_write_solutions(zlmtaskt *task, ZLM::IO::AbstractWriter &writer)
{
  wtask_write_solverresult(task, writer);
}

// lines may be null; otherwise they end up at the end of Task/INFO. As with the solver result, the
// writer is flushed and left open.
void wtask_write_task(zlmtaskt *task, ZLM::IO::AbstractWriter &writer, zolmataskfmt_lines *lines)
{
  ZLM::tarfile::TarWriter tar(writer);
  Counts c(task);
  // Has to be set before the data groups run, as put_names consults it for each name entry.
  c.generic = zolmatask_getint(task, ZLM_IPAR_WRITE_GENERIC_NAMES) != 0;
  wtask_write_info(task, tar, lines);
  // write_a and write_f size their arrays by these counts. Left at zero, both matrices would
  // silently be missing from the file.
  zolmaerror_check(ZLM_getnumanz64(task, &c.numanz));
  zolmaerror_check(ZLM_getafefnumnz(task, &c.numfnz));
  const double cfix = zolmadat_getcfix(task);
  // Written even for a task without problem data, as a 1 x 1 matrix.
  put_dense(tar, "Task/data/cfix", TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_32, 1, 1, &cfix);
  if (c.hasproblem()) {
    write_matrixstore(task, tar, c);
    write_a(task, tar, c);
    write_objective(task, tar, c);
    write_qcon(task, tar, c);
    write_varcon(task, tar, c);
    write_cones(task, tar, c);
    write_barvars(task, tar, c);
    write_afes(task, tar, c);
    write_domains(task, tar, c);
    write_djcs(task, tar, c);
    write_accs(task, tar, c);
  }
  wtask_write_solutions(task, tar);
  write_params(task, tar);
  tar.close();
  writer.flush();
}

// ---- Exported writers ------------------------------------------------------------------

ZLMrescodee ZLM_writetask(ZLMtask_t task, const char *filename)
{
  // Checked before anything else, so an invalid task returns its code and no file is opened.
  if (const int32_t r = zolmadat_checktask(task)) return r;
  try {
    OutputFile file(task, filename, zolmatask_getint(task, ZLM_IPAR_WRITE_COMPRESSION));
    wtask_write_task(task, file.out(), nullptr);
    // Closed inside the try block and ahead of the return, so that an error while the last data is
    // written becomes the response code instead of a false success.
    file.close();
    return ZLM_RES_OK;
  } catch (...) {
    // With false, a file that cannot be opened is reported as an unknown error; the solver-result
    // writer below passes true and reports it as an open error.
    return writeerror(task, filename, false);
  }
}

ZLMrescodee ZLM_writetasksolverresult_file(ZLMtask_t task, const char *filename,
                                           ZLMint32t compression)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  try {
    // The compression comes from the argument here, whereas ZLM_writetask takes it from the task's
    // parameter.
    OutputFile file(task, filename, compression);
    wtask_write_solverresult(task, file.out());
    file.close();
    return ZLM_RES_OK;
  } catch (...) {
    return writeerror(task, filename, true);
  }
}
