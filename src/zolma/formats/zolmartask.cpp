// Task file reader: the entry points (ZLM_readtask, rtask_read_stream,
// rtask_read_solutions), the "Task/INFO" entry, the frame of
// rtask_read_task (sizing, dispatch of the "Task/data" entries, their order
// and repetition rules, the end of reading), the linear and quadratic data
// and the parameter entries.
//
// The task is built through its exported functions only; reading is not
// transactional, so what was put into the task before a failure stays. A
// finding of the reader is reported once with its code, which is then
// raised as ZLM::ZolmaError; the stream entry points also turn the errors
// of the archive into codes, ZLM_readtask turns everything that is not a
// response code into ZLM_RES_ERR_UNKNOWN.
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmartask.h"
#include "zolma/messages/constnames_param.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmatask.h"

namespace {

// Position label handed to the report functions together with __LINE__; it is a fixed text, not a
// path that is opened.
const char *const SRC = "src/zolma/zolmartask";
// Upper limit for 64-bit counts from the archive before they are narrowed to the int32_t arguments
// of ZLM_putqobj and ZLM_putqconk.
constexpr int32_t kMaxInt32 = std::numeric_limits<int32_t>::max();

// ---- INFO ---------------------------------------------------------------------------

struct InfoSeen {
  // Tells a key that was absent from one that was given as 0, which the header fields alone cannot
  // do. rtask_read_info tests these flags after the last line.
  bool numvar = false, numcon = false, numanz = false, objsense = false;
};

// The width of the target field selects the parser, so an int32_t field cannot receive a 64-bit
// value. A conversion failure is reported as an invalid task and raised here, which means the code
// after a call runs only with a converted number.
template <class T>
void infonumber(zlmtaskt *task, std::string_view value, T *field)
{
  try {
    if constexpr (sizeof(T) == 4)
      rtask_parse_int32(value.data(), value.size(), field);
    else
      rtask_parse_int64(value.data(), value.size(), field);
  } catch (const ZLM::task::NumberConvError &) {
    rtask_invalid(task, SRC, __LINE__);
  }
}

// "a.b.c.d": four numbers, a '.' skipped after each.
void infoversion(zlmtaskt *task, std::string_view value, int32_t version[4])
{
  size_t pos = 0;
  for (int k = 0; k < 4; ++k) {
    const std::string_view rest = value.substr(pos);
    infonumber(task, rest, &version[k]);
    // The parser is given the whole remainder and returns no length, so the characters of the
    // number, with an optional leading '-', are counted again here to find where the next one
    // starts.
    size_t used = rest.size() > 0 && rest[0] == '-' ? 1 : 0;
    while (used < rest.size() && rest[used] >= '0' && rest[used] <= '9') ++used;
    pos += used;
    if (pos < value.size() && value[pos] == '.') ++pos;
  }
}

// One "key=value" line; false when the key is none of those read here.
bool infopair(zlmtaskt *task, std::string_view key, std::string_view value, bool takenames,
              rtask_header &h, InfoSeen &seen)
{
  // In the comma expressions the flag is set after the conversion, so a value that fails to
  // convert never counts as seen. A key that occurs twice overwrites the earlier value.
  if (key == "numvar") infonumber(task, value, &h.numvar), seen.numvar = true;
  else if (key == "numcon") infonumber(task, value, &h.numcon), seen.numcon = true;
  else if (key == "numcone") infonumber(task, value, &h.numcone);
  else if (key == "numbarvar") infonumber(task, value, &h.numbarvar);
  else if (key == "numanz") infonumber(task, value, &h.numanz), seen.numanz = true;
  else if (key == "numqnz") infonumber(task, value, &h.numqnz);
  else if (key == "numafe") infonumber(task, value, &h.numafe);
  else if (key == "numfnz") infonumber(task, value, &h.numfnz);
  else if (key == "numdomain") infonumber(task, value, &h.numdomain);
  else if (key == "numdjc") infonumber(task, value, &h.numdjc);
  else if (key == "numacc") infonumber(task, value, &h.numacc);
  else if (key == "numsymmat") infonumber(task, value, &h.numsymmat);
  else if (key == "version") infoversion(task, value, h.version);
  else if (key == "atruncatetol") {
    try {
      rtask_parse_double(task->dtoa, value, &h.atruncatetol);
    } catch (const ZLM::task::NumberConvError &) {
      rtask_invalid(task, SRC, __LINE__);
    }
    // Makes sizetask put the tolerance into the task; without the key the task keeps the one it
    // has.
    h.tolgiven = true;
  } else if (key == "objsense") {
    // Only these two exact spellings are accepted; other text, lower case included, makes the task
    // invalid instead of falling back to a default sense.
    if (value == "MIN") h.objsense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
    else if (value == "MAX") h.objsense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
    else rtask_invalid(task, SRC, __LINE__);
    seen.objsense = true;
  } else if (takenames && (key == "taskname" || key == "objname")) {
    // The writer escapes both names; undoing it keeps a name with a
    // backslash or a control byte from changing on every round trip.
    std::string name(value.size() + 1, '\0');
    // The buffer is one byte longer than the escaped text and filled with zeros, so the unescaped
    // name is terminated for the c_str() calls below.
    rtask_unescape(value.data(), value.size(), name.data());
    zolmaerror_check(key == "taskname" ? ZLM_puttaskname(task, name.c_str())
                                       : ZLM_putobjname(task, name.c_str()));
  } else {
    // With takenames false the two name keys end here too, and the caller treats them like unknown
    // lines.
    return false;
  }
  return true;
}

// ---- Linear and quadratic data --------------------------------------------------------

void read_a(rtask_state &st)
{
  // The flag lives in the state for the whole read, so a second "A" entry is refused even when
  // other entries lie between the two.
  if (st.seen_a) rtask_invalid(st.task, SRC, __LINE__);
  st.seen_a = true;
  const rtask_matrix h = rtask_header_of(st, TASKFMT_KIND_COLUMNS, TASKFMT_ELEM_DOUBLE,
                                         TASKFMT_INDEX_32, st.info.numcon, st.info.numvar);
  // The nonzero count of the header must equal the numanz that INFO announced and the task was
  // sized for, not merely stay below it.
  if (h.count != st.info.numanz) rtask_invalid(st.task, SRC, __LINE__);
  zolmafmt_array<int32_t> cols(st.sys, 0), counts(st.sys, 0), rows(st.sys, 0);
  zolmafmt_array<double> vals(st.sys, 0);
  // The entry is a forward-only stream: column indices, counts per column, row indices and values
  // must be read in exactly this order.
  rtask_read_values(st, cols, h.listlen, h.swap);
  rtask_read_values(st, counts, h.listlen, h.swap);
  rtask_read_values(st, rows, h.count, h.swap);
  rtask_read_values(st, vals, h.count, h.swap);
  // Must come before the loop, which uses the counts as offsets into rows and vals. It guarantees
  // that none is negative and that their sum stays within h.count, so each run lies inside both
  // arrays.
  rtask_checkruns(st, counts.data(), h.listlen, h.count);
  // o is the start of run s. Counts 2, 0, 3 give the offsets 0, 2, 2. In the step, o must grow
  // before s does, since it needs the count of the run just put.
  for (int64_t s = 0, o = 0; s < h.listlen; o += counts[s], ++s)
    zolmaerror_check(ZLM_putacol(st.task, cols[s], counts[s], rows.data() + o, vals.data() + o));
  st.next();
}

// The constant is stored as a 1 by 1 dense array, so it passes the same header check and byte
// swapping as the larger arrays.
void read_cfix(rtask_state &st)
{
  const rtask_matrix h =
      rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_32, 1, 1);
  double cfix = 0.0;
  rtask_read_array8(st.tar, &cfix, 1, h.swap);
  zolmaerror_check(ZLM_putcfix(st.task, cfix));
  st.next();
}

void read_c(rtask_state &st)
{
  if (st.seen_c) rtask_invalid(st.task, SRC, __LINE__);
  st.seen_c = true;
  const int32_t n = st.info.numvar;
  const rtask_matrix h =
      rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_32, 1, n);
  // With no variables the header is still read and checked, but there is nothing to read or put.
  if (n > 0) {
    zolmafmt_array<double> c(st.sys, 0);
    zolmafmt_array<int32_t> sub(st.sys, 0);
    rtask_read_values(st, c, n, h.swap);
    sub.resize(n);
    // ZLM_putclist takes index and value pairs, so the dense vector is given the index list 0 to
    // n-1.
    for (int32_t j = 0; j < n; ++j) sub[j] = j;
    zolmaerror_check(ZLM_putclist(st.task, n, sub.data(), c.data()));
  }
  st.next();
}

// n (row, column, value) triplets of the current entry after its header.
struct Triplets {
  zolmafmt_array<int32_t> rows, cols;
  zolmafmt_array<double> vals;

  // The array header must have been read already, as the three lists follow it directly and in
  // this order. rtask_read_values throws when n is negative or too large for the entry's size.
  Triplets(rtask_state &st, int64_t n, bool swap)
      : rows(st.sys, 0), cols(st.sys, 0), vals(st.sys, 0)
  {
    rtask_read_values(st, rows, n, swap);
    rtask_read_values(st, cols, n, swap);
    rtask_read_values(st, vals, n, swap);
  }
};

void read_qobj(rtask_state &st)
{
  if (st.seen_qobj) rtask_invalid(st.task, SRC, __LINE__);
  st.seen_qobj = true;
  const rtask_matrix h = rtask_header_of(st, TASKFMT_KIND_TRIPLETS, TASKFMT_ELEM_DOUBLE,
                                         TASKFMT_INDEX_32, st.info.numvar, st.info.numvar);
  // The count is narrowed to int32_t for the put call below, so a larger one is refused as
  // incompatible before anything is read or allocated for it.
  if (h.count < 0 || h.count > kMaxInt32) rtask_incompatible(st.task, SRC, __LINE__);
  const Triplets q(st, h.count, h.swap);
  zolmaerror_check(ZLM_putqobj(st.task, static_cast<int32_t>(h.count), q.rows.data(), q.cols.data(),
                               q.vals.data()));
  st.next();
}

// "Q/nnz", "Q/subk", "Q/sub", "Q/val": the terms of the listed constraints.
void read_qcounted(rtask_state &st)
{
  rtask_matrix h =
      rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT64, TASKFMT_INDEX_32, -1, -1);
  // The number of listed constraints is known only from this header; it sets the length read from
  // both "Q/nnz" and "Q/subk".
  const int64_t k = h.cols;
  if (k < 0 || k > kMaxInt32) rtask_incompatible(st.task, SRC, __LINE__);
  zolmafmt_array<int64_t> nnz(st.sys, 0);
  rtask_read_values(st, nnz, k, h.swap);
  rtask_member(st, "Task/data/Q/subk");
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT32, TASKFMT_INDEX_32, -1, -1);
  zolmafmt_array<int32_t> subk(st.sys, 0);
  rtask_read_values(st, subk, k, h.swap);
  // Cannot overflow: k and each count are at most 2^31-1, so total stays below 2^62 and the 2 *
  // total used further down below 2^63.
  int64_t total = 0;
  for (int64_t i = 0; i < k; ++i) {
    // subk and nnz are checked completely in this loop before "Q/sub" is opened, so a bad index or
    // count is found before any quadratic term reaches the task.
    if (subk[i] < 0 || subk[i] >= st.info.numcon) rtask_invalid(st.task, SRC, __LINE__);
    if (nnz[i] < 0 || nnz[i] > kMaxInt32) rtask_invalid(st.task, SRC, __LINE__);
    total += nnz[i];
  }
  rtask_member(st, "Task/data/Q/sub");
  // Two rows of total values: first the row indices of all terms, then their column indices. total
  // can exceed 32 bits, hence the 64-bit index type.
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT32, TASKFMT_INDEX_64, 2, total);
  zolmafmt_array<int32_t> sub(st.sys, 0);
  rtask_read_values(st, sub, 2 * total, h.swap);
  rtask_member(st, "Task/data/Q/val");
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_64, 1, total);
  zolmafmt_array<double> val(st.sys, 0);
  rtask_read_values(st, val, total, h.swap);
  // With nnz 1 and 2, total is 3. The first constraint takes sub[0], sub[3] and val[0]; the second
  // takes sub[1..2], sub[4..5] and val[1..2].
  for (int64_t i = 0, o = 0; i < k; o += nnz[i], ++i)
    zolmaerror_check(ZLM_putqconk(st.task, subk[i], static_cast<int32_t>(nnz[i]), sub.data() + o,
                                  sub.data() + total + o, val.data() + o));
  st.next();
}

// "Q/<i>" entries, one constraint's terms each.
void read_qpercon(rtask_state &st)
{
  // sizeof counts the terminating zero, so one is taken off: 12 characters.
  constexpr size_t prefix = sizeof("Task/data/Q/") - 1;
  // Consumes the whole run of "Q" entries in one call. This is needed because read_q refuses a
  // second call.
  while (st.entry && st.ingroup("Q")) {
    // substr throws when its start lies behind the end of the name; the minimum turns that case
    // into an empty digits, which the next line rejects.
    const std::string_view digits = st.name().substr(std::min(prefix, st.name().size()));
    // Requiring a leading digit keeps out a minus sign, so the range check below has to test the
    // upper end only.
    if (digits.empty() || digits[0] < '0' || digits[0] > '9') throw ZLM::task::NumberConvError();
    // Starts out of range, so an index that the parser did not set would fail the check below
    // instead of passing as constraint 0.
    int32_t index = st.info.numcon;
    rtask_parse_int32(digits.data(), digits.size(), &index);
    if (index >= st.info.numcon) rtask_invalid(st.task, SRC, __LINE__);
    const rtask_matrix h = rtask_header_of(st, TASKFMT_KIND_TRIPLETS, TASKFMT_ELEM_DOUBLE,
                                  TASKFMT_INDEX_32, st.info.numvar, st.info.numvar);
    if (h.count < 0 || h.count > kMaxInt32) rtask_incompatible(st.task, SRC, __LINE__);
    const Triplets q(st, h.count, h.swap);
    zolmaerror_check(ZLM_putqconk(st.task, index, static_cast<int32_t>(h.count), q.rows.data(),
                                  q.cols.data(), q.vals.data()));
    st.next();
  }
}

// The first entry of the group decides between the two layouts, and they cannot be mixed. After
// the counted layout, a further "Q" entry comes back here through dispatch and is refused by the
// flag.
void read_q(rtask_state &st)
{
  if (st.seen_q) rtask_invalid(st.task, SRC, __LINE__);
  st.seen_q = true;
  if (st.at("Task/data/Q/nnz"))
    read_qcounted(st);
  else
    read_qpercon(st);
}

// Adapter to the 64-bit index of rtask_namesetter. The narrowing loses nothing for indices below
// the int32_t count that read_bounds passes along.
int32_t putvarname(zlmtaskt *task, int64_t i, const char *name)
{
  return ZLM_putvarname(task, static_cast<int32_t>(i), name);
}

int32_t putconname(zlmtaskt *task, int64_t i, const char *name)
{
  return ZLM_putconname(task, static_cast<int32_t>(i), name);
}

using BoundSlicePut = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t, const ZLMint32t *,
                                      const ZLMrealt *, const ZLMrealt *);

// The "var" or "con" group: optional names, bound keys, bounds.
void read_bounds(rtask_state &st, const char *group, int32_t n, bool emptynames,
                 rtask_namesetter setname, BoundSlicePut put)
{
  // A group for a dimension of size zero is an error, not an empty read. Otherwise the members
  // must come in the order name, boundkey, bound, and only name may be missing.
  if (n == 0) rtask_invalid(st.task, SRC, __LINE__);
  const std::string base = std::string("Task/data/") + group + "/";
  if (st.at(base + "name")) {
    // An entry of size 0 passes for constraints, where dispatch sets emptynames, but not for
    // variables.
    if (st.entry->size == 0 && !emptynames) rtask_invalid(st.task, SRC, __LINE__);
    rtask_read_names(st.task, rtask_read_text(st.tar), n, setname);
    st.next();
  }
  if (!st.at(base + "boundkey")) rtask_invalid(st.task, SRC, __LINE__);
  rtask_matrix h =
      rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_BYTE, TASKFMT_INDEX_32, 1, n);
  zolmafmt_array<uint8_t> codes(st.sys, 0);
  // Single bytes have no byte order, so swap is false whatever the header says.
  rtask_read_values(st, codes, n, false);
  zolmafmt_array<int32_t> keys(st.sys, n);
  // The file holds one-byte codes of its own; they are translated here and do not reach the task
  // as stored.
  for (int32_t i = 0; i < n; ++i) keys[i] = taskfmt_boundkey_fromcode(codes[i]);
  rtask_member(st, base + "bound");
  h = rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_32, 2, n);
  zolmafmt_array<double> bounds(st.sys, 0);
  // n is widened first because 2 * n would overflow int32_t from n = 2^30 on.
  rtask_read_values(st, bounds, 2 * static_cast<int64_t>(n), h.swap);
  // One call covers all n items. For n = 3, bounds[0..2] is passed as the first bound array and
  // bounds[3..5] as the second.
  zolmaerror_check(put(st.task, 0, n, keys.data(), bounds.data(), bounds.data() + n));
  st.next();
}

void read_intvar(rtask_state &st)
{
  const rtask_matrix h =
      rtask_header_of(st, TASKFMT_KIND_DENSE, TASKFMT_ELEM_INT32, TASKFMT_INDEX_32, 1, -1);
  // The length comes from the header, so it is checked here against the number of variables. The
  // indices themselves go to ZLM_putvartype one by one, and its result code is checked for each.
  if (h.cols < 0 || h.cols > st.info.numvar) rtask_invalid(st.task, SRC, __LINE__);
  zolmafmt_array<int32_t> sub(st.sys, 0);
  rtask_read_values(st, sub, h.cols, h.swap);
  for (int64_t k = 0; k < h.cols; ++k)
    zolmaerror_check(ZLM_putvartype(st.task, sub[k], ZLM_VAR_TYPE_INT));
  st.next();
}

// One "Task/data" entry or group; false for a name the format does not know.
bool dispatch(rtask_state &st)
{
  // Used for comparisons only, before a handler runs: handlers move the state on to a later entry,
  // and the caller's loop relies on this and does not advance by itself.
  const std::string_view name = st.name();
  if (st.ingroup("MatrixStore")) rtask_read_matrixstore(st);
  else if (name == "Task/data/A") read_a(st);
  else if (name == "Task/data/Qobj") read_qobj(st);
  else if (name == "Task/data/cfix") read_cfix(st);
  else if (name == "Task/data/c") read_c(st);
  else if (st.ingroup("Q")) read_q(st);
  else if (st.ingroup("var"))
    read_bounds(st, "var", st.info.numvar, false, putvarname, ZLM_putvarboundslice);
  else if (st.ingroup("con"))
    read_bounds(st, "con", st.info.numcon, true, putconname, ZLM_putconboundslice);
  else if (name == "Task/data/intvar") read_intvar(st);
  else if (st.ingroup("barvar")) rtask_read_barvar(st);
  else if (st.ingroup("qcone")) rtask_read_qcone(st);
  else if (st.ingroup("bara")) rtask_read_barcoef(st, false);
  else if (st.ingroup("barc")) rtask_read_barcoef(st, true);
  else if (name == "Task/data/F") rtask_read_f(st);
  else if (name == "Task/data/g") rtask_read_g(st);
  else if (st.ingroup("barf")) rtask_read_barf(st);
  else if (st.ingroup("domain")) rtask_read_domain(st);
  else if (st.ingroup("djc")) rtask_read_djc(st);
  else if (st.ingroup("acc")) rtask_read_acc(st);
  else return false;
  return true;
}

// ---- Sizing and the end of reading ---------------------------------------------------

// Counts of items that the INFO entry announces and the task is sized for
// at once. Up to kEagerItems of each are taken as they stand; beyond that
// a count is a promise of the data entries that carry its items, which
// hold at least the bytes per item given here (a variable its objective
// coefficient, a constraint its bound key and bounds, an affine expression
// its constant, a disjunctive constraint its term count, a nonzero its row
// index and value, a cone its type byte, a semidefinite variable its
// dimension), so that an archive of archivebytes bytes cannot carry more.
constexpr int64_t kEagerItems = int64_t{1} << 20;

void checkcounts(zlmtaskt *task, const rtask_header &h, uint64_t archivebytes)
{
  // The byte figures follow the stored layouts: 17 is one bound code plus two doubles, 12 an
  // int32_t row index plus a double, 16 two int32_t indices plus a double.
  const struct {
    int64_t count;
    uint64_t bytes;
  } counts[] = {{h.numvar, 8},  {h.numcon, 17}, {h.numafe, 8},  {h.numdjc, 8},
                {h.numanz, 12}, {h.numqnz, 16}, {h.numcone, 1}, {h.numbarvar, 4}};
  // Dividing the archive size avoids the overflow that multiplying the count could cause. For an
  // archive of 24,000,000 bytes, numvar may be up to 3,000,000, while a numvar of 1,000,000 is
  // below kEagerItems and passes whatever the size.
  for (const auto &c : counts)
    if (c.count > kEagerItems && static_cast<uint64_t>(c.count) > archivebytes / c.bytes)
      rtask_invalid(task, SRC, __LINE__);
}

// Must run before the data entries, whose handlers put values into constraints and variables that
// have to exist by then. Cones and semidefinite variables get only a maximum here, whereas affine
// expressions and disjunctive constraints are appended at once.
void sizetask(zlmtaskt *task, const rtask_header &h)
{
  if (h.tolgiven) zolmaerror_check(ZLM_putatruncatetol(task, h.atruncatetol));
  zolmaerror_check(ZLM_appendcons(task, h.numcon));
  zolmaerror_check(ZLM_appendvars(task, h.numvar));
  zolmaerror_check(ZLM_putmaxnumcone(task, h.numcone));
  zolmaerror_check(ZLM_putmaxnumbarvar(task, h.numbarvar));
  zolmaerror_check(ZLM_putmaxnumanz(task, h.numanz));
  zolmaerror_check(ZLM_putmaxnumqnz(task, h.numqnz));
  zolmaerror_check(ZLM_putobjsense(task, h.objsense));
  if (h.numafe > 0) zolmaerror_check(ZLM_appendafes(task, h.numafe));
  if (h.numdjc > 0) zolmaerror_check(ZLM_appenddjcs(task, h.numdjc));
}

// The lines of a parameter entry, each "name=value": integer parameters
// (doubles false) or double parameters. Warnings when loglocal is set.
void applyparams(zlmtaskt *task, std::string_view text, bool doubles, bool loglocal)
{
  std::string_view key, value, rest = text;
  while (!rest.empty()) {
    // Each call moves rest behind the line it split, which is what ends the loop. A line that
    // cannot be split makes the task invalid, unlike an unknown name or value.
    if (!rtask_split_param_line(rest, &key, &value, &rest)) rtask_invalid(task, SRC, __LINE__);
    // The parsers and reports take zero-terminated strings, which views into the text are not, so
    // both parts are copied.
    const std::string name(key), val(value);
    int32_t index = 0, known = 0, valid = 0;
    int64_t ivalue = 0;
    double dvalue = 0.0;
    if (doubles)
      constnames_parsedouparam(name.c_str(), val.c_str(), &index, &dvalue, &known, &valid);
    else
      constnames_parseintparam(name.c_str(), val.c_str(), &index, &ivalue, &known, &valid);
    if (loglocal && !known)
      zolmaerror_check(doubles ? resreport_wrn_param_name_dou(SRC, __LINE__, task, name.c_str())
                               : resreport_wrn_param_name_int(SRC, __LINE__, task, name.c_str()));
    if (loglocal && known && !valid)
      zolmaerror_check(
          resreport_wrn_param_str_value(SRC, __LINE__, task, val.c_str(), name.c_str()));
    // An unknown parameter or an unusable value is skipped, so the read goes on and the task keeps
    // its setting; without loglocal this happens silently.
    if (!known || !valid) continue;
    // ZLM_IPAR_LOG_LOCAL_INFO is left out, so the file cannot change that setting of the task. The
    // test belongs to the integer branch only, as index counts double parameters in the other.
    if (doubles)
      zolmaerror_check(ZLM_putdouparam(task, index, dvalue));
    else if (index != ZLM_IPAR_LOG_LOCAL_INFO)
      zolmaerror_check(ZLM_putlintparam(task, index, ivalue));
  }
}

// After the data: the solution entries, then the parameter entries; nothing
// after them is read.
void readend(rtask_state &st, int32_t flags, bool loglocal)
{
  if (st.entry && rtask_path_match2(st.name(), false, "Task", "solution")) {
    rtask_read_solution_entries(st.task, st.tar, false);
    // The solution reader advances the archive itself and not the state, so the state's entry is
    // stale until it is fetched again.
    st.entry = st.tar.current();
  }
  while (st.entry && rtask_path_match2(st.name(), false, "Task", "parameter")) {
    if ((flags & TASKFMT_READ_PARAMS) == 0) {
      // The argument true lets the reader pass over content that was not read; st.next() passes
      // false and expects the entry to be read to its end.
      st.entry = st.tar.next_entry(true);
      continue;
    }
    // At most one of the two is set, so doubles alone tells applyparams which kind it has. Other
    // entries of the group are skipped.
    const bool ints = st.at("Task/parameter/iparam"), doubles = st.at("Task/parameter/dparam");
    if (ints || doubles) {
      applyparams(st.task, rtask_read_text(st.tar), doubles, loglocal);
      st.next();
    } else {
      st.entry = st.tar.next_entry(true);
    }
  }
}

// Runs a read and raises the code of the archive errors it meets, reported
// with the position the error carries; all other failures pass.
template <class Read>
void translated(zlmtaskt *task, Read read)
{
  using ZLM::ZolmaError;
  // A ZolmaError from the read has no clause here and passes through, so a finding already
  // reported is not reported twice. The errors raised inside the clauses are not caught by their
  // neighbours either, since clauses of one try block do not guard each other.
  try {
    read();
  } catch (const ZLM::tarfile::TarEntryIncompleteError &) {
    // This clause reports its own position rather than one taken from the error.
    zolmaerror_raise(resreport_err_task_invalid(SRC, __LINE__, task));
  } catch (const ZLM::tarfile::TarFormatError &e) {
    zolmaerror_raise(resreport_err_task_invalid(e.file(), e.line(), task));
  } catch (const ZLM::tarfile::TarStateError &e) {
    zolmaerror_raise(resreport_err_task_invalid(e.file(), e.line(), task));
  } catch (const ZLM::task::MatrixHeaderError &e) {
    zolmaerror_raise(resreport_err_task_invalid(e.file(), e.line(), task));
  } catch (const ZLM::tarfile::TarIOError &e) {
    zolmaerror_raise(resreport_err_read_write(e.file(), e.line(), task));
  } catch (const ZLM::tarfile::TarPrematureEOFError &e) {
    zolmaerror_raise(resreport_err_task_premature_eof(e.file(), e.line(), task));
  }
}

}  // namespace

// ---- Shared helpers of the reader --------------------------------------------------------

bool rtask_state::ingroup(std::string_view group) const
{
  // False at the end of the archive, so loops and dispatch tests on a group need no separate check
  // for a null entry.
  return entry && rtask_path_match3(entry->name, false, "Task", "data", group);
}

// file and line are the place of the finding, passed in by the caller. As the function does not
// return, callers can rely on the checked condition in the lines that follow.
void rtask_invalid(zlmtaskt *task, const char *file, int line)
{
  zolmaerror_raise(resreport_err_task_invalid(file, line, task));
}

void rtask_incompatible(zlmtaskt *task, const char *file, int line)
{
  zolmaerror_raise(resreport_err_task_incompatible(file, line, task));
}

rtask_matrix rtask_header_of(rtask_state &st, uint8_t kind, uint8_t elemtype, uint32_t indextype,
                             int64_t rows, int64_t cols)
{
  rtask_matrix h;
  // Reads from the current entry, so it must run before the entry's values are read. The swap flag
  // in the result has to be passed on to those reads.
  rtask_read_matrix_header(st.tar, h, kind, elemtype, indextype, rows, cols);
  return h;
}

void rtask_member(rtask_state &st, std::string_view name)
{
  // The previous member must have been read to its end. If the archive ends instead, at() is false
  // and the missing member is reported as an invalid task.
  st.next();
  if (!st.at(name)) rtask_invalid(st.task, SRC, __LINE__);
}

std::string rtask_read_text(ZLM::tarfile::TarReader &tar)
{
  const ZLM::tarfile::TarHeader *entry = tar.current();
  // Without a current entry the size is 0 and the result is an empty text.
  const uint64_t size = entry ? entry->size : 0;
  std::string text;
  char block[65536];
  // The text grows with the bytes that arrive, at most 64 KiB a step, so a large size in the entry
  // header does not by itself take memory.
  while (text.size() < size) {
    const uint64_t got = tar.read(block, std::min<uint64_t>(sizeof block, size - text.size()));
    // A read of no bytes would repeat forever, since the loop ends only when the full size has
    // arrived.
    if (got == 0) throw ZLM::tarfile::TarIOError(SRC, __LINE__);
    text.append(block, got);
  }
  return text;
}

// ---- INFO ---------------------------------------------------------------------------------

void rtask_read_info(zlmtaskt *task, ZLM::tarfile::TarReader &tar, bool takenames,
                     rtask_header &h, bool relaxed, zolmataskfmt_lines *lines)
{
  h.tolgiven = false;
  const ZLM::tarfile::TarHeader *entry = tar.current();
  // An archive without entries is reported as incompatible, one that starts with a different entry
  // as invalid.
  if (!entry) rtask_incompatible(task, SRC, __LINE__);
  if (entry->name != "Task/INFO") rtask_invalid(task, SRC, __LINE__);
  const std::string text = rtask_read_text(tar);
  // Guarantees that the find below meets a newline in each round, so end + 1 never exceeds the
  // rest. An empty text passes here and fails later for lack of numvar.
  if (!text.empty() && text.back() != '\n') rtask_invalid(task, SRC, __LINE__);
  InfoSeen seen;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    const size_t eq = line.find('=');
    // A line without '=' counts as unknown. Such lines do not fail the read; they are collected
    // when the caller supplies a list. The split is at the first '=', so a value may contain more
    // of them.
    const bool known = eq != std::string_view::npos &&
                       infopair(task, line.substr(0, eq), line.substr(eq + 1), takenames, h, seen);
    if (!known && lines) lines->emplace_back(line);
  }
  if (!seen.numvar || !seen.numcon) rtask_invalid(task, SRC, __LINE__);
  // relaxed drops the demand for numanz and objsense but not for the two dimensions.
  if (!relaxed && (!seen.numanz || !seen.objsense)) rtask_invalid(task, SRC, __LINE__);
}

// ---- The whole read --------------------------------------------------------------------------

void rtask_read_task(zlmtaskt *task, int32_t flags, ZLM::IO::AbstractReader &reader,
                     zolmataskfmt_lines *lines, uint64_t archivebytes)
{
  ZLM::tarfile::TarReader tar(reader);
  if (flags & TASKFMT_READ_CLEAR) zolmadat_cleartask(task);
  rtask_state st(task, task->sys, tar);
  // Taken after the optional clearing and before any parameter of the file is applied; it decides
  // on the warnings in readend.
  const bool loglocal = zolmatask_getint(task, ZLM_IPAR_LOG_LOCAL_INFO) != 0;
  st.next();
  rtask_read_info(task, tar, true, st.info, false, lines);
  // Must stand between reading INFO and sizetask: it is what keeps a bare number in INFO from
  // sizing the task beyond what the archive could fill.
  checkcounts(task, st.info, archivebytes);
  sizetask(task, st.info);
  st.next();
  // The entry is passed over unread, and only at this place, directly after INFO.
  if (st.at("Task/META")) st.entry = tar.next_entry(true);
  // Each handler leaves the state at the first entry behind its own, so the loop ends at the first
  // name outside "Task/data". An unknown name inside it is an error, not skipped.
  while (st.entry && rtask_path_match2(st.name(), false, "Task", "data"))
    if (!dispatch(st)) rtask_invalid(task, SRC, __LINE__);
  readend(st, flags, loglocal);
}

void rtask_read_stream(zlmtaskt *task, int32_t flags, ZLM::IO::AbstractReader &reader,
                       zolmataskfmt_lines *lines)
{
  translated(task, [&] { rtask_read_task(task, flags, reader, lines); });
}

// Same as rtask_read_stream, but the caller supplies the bound on the unpacked size that
// checkcounts divides by.
void rtask_read_stream_bounded(zlmtaskt *task, int32_t flags, ZLM::IO::AbstractReader &reader,
                               zolmataskfmt_lines *lines, uint64_t archivebytes)
{
  translated(task, [&] { rtask_read_task(task, flags, reader, lines, archivebytes); });
}

uint64_t rtask_archive_bound(uint64_t filebytes, int32_t compress)
{
  // Deflate expands at most 1032-fold; a zstd block of 128 KiB can be one
  // repeated byte in four bytes of the frame.
  const uint64_t factor = compress == ZLM_COMPRESS_GZIP   ? 1032
                          : compress == ZLM_COMPRESS_ZSTD ? uint64_t{1} << 16
                                                          : 1;
  // Saturates instead of wrapping around: a wrapped product would be a small bound and refuse
  // valid files. A gzip file of 1,000 bytes gives 1,032,000. The zstd factor of 65,536 is twice
  // the 32,768 that 128 KiB from four bytes makes.
  return filebytes > UINT64_MAX / factor ? UINT64_MAX : filebytes * factor;
}

void rtask_read_solutions(zlmtaskt *task, int32_t flags, ZLM::IO::BufferedReader &reader)
{
  translated(task, [&] {
    ZLM::tarfile::TarReader tar(reader);
    rtask_read_solverresult(task, flags, tar);
  });
}

ZLMrescodee ZLM_readtask(ZLMtask_t task, const char *filename)
{
  // Comes first because the error path at the end reports through the task.
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const std::string_view name = filename ? filename : "";
  const size_t slash = name.find_last_of("/\\");
  // The extension is looked up in the last path component only, so "runs.gz/model" has none and
  // "runs/model.task.gz" has ".gz". A null filename is treated as an empty one.
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const size_t dot = base.rfind('.');
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : base.substr(dot);
  try {
    ZLM::IO::FileReader file(task->sys, std::string(name).c_str(), false);
    // The decompressors are built only when the extension asks for them and read from file. Being
    // declared after it, they are destroyed before it.
    std::optional<ZLM::IO::GZipReader> gzip;
    std::optional<ZLM::IO::ZSTDReader> zstd;
    ZLM::IO::AbstractReader *in = &file;
    int32_t compress = ZLM_COMPRESS_NONE;
    if (ext == ".gz") in = &gzip.emplace(file), compress = ZLM_COMPRESS_GZIP;
    if (ext == ".zst") in = &zstd.emplace(file), compress = ZLM_COMPRESS_ZSTD;
    struct stat info;
    // Only a regular file has a size that limits its content. For a pipe, or when fstat fails, the
    // largest value is used, which in effect switches the check of the counts off.
    const uint64_t bound = fstat(file.descriptor(), &info) == 0 && S_ISREG(info.st_mode)
                               ? rtask_archive_bound(static_cast<uint64_t>(info.st_size), compress)
                               : UINT64_MAX;
    zolmataskfmt_lines lines;
    // Called directly and not through translated, so an archive error that is not a ZolmaError
    // ends in the last clause below. The unknown INFO lines are collected but not used further.
    rtask_read_task(task, TASKFMT_READ_ALL, *in, &lines, bound);
    return ZLM_RES_OK;
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}
