// The section writers of the "Task/data" object of a JSON task file
// (zolmawjson.h): variables, constraints, semidefinite variables, the
// objective, the constraint matrix and its semidefinite terms, affine
// expressions, domains, affine conic and disjunctive constraints, the
// symmetric-matrix store, the quadratic terms of the constraints and the
// legacy cones.
//
// Each writer asks the task for its counts, gathers its arrays into scratch
// vectors of exactly that size and writes them; a member whose items are
// absent is left out. Per-item lists put each item after the first on a new
// line (indented layout), lined up under the first item by the extra width
// of the member's opening text. A task query that fails raises its code.
#include "zolma/formats/zolmawjson.h"

#include "zolma.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmabarf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Source label handed to zolmasys_assert together with the line number, so that a failed check can
// be placed.
const char *const SRC = "src/zolma/zolmawjson_data";

// The elements start as zero. The prefix sums below rely on that, because they set entry i + 1
// from entry i and never assign entry 0. A count below 1 gives an empty vector that still carries
// the allocator of the task's environment, so later push_back calls allocate there too.
template <class T>
wjson_vector<T> scratch(zlmtaskt *task, int64_t n)
{
  return wjson_scratch<T>(task->sys, n);
}

// Before item i of a per-item list: "," and the line break with the extra
// indentation that lines the item up under the first.
void nextitem(wjson_emitter &e, int64_t i, int32_t extra)
{
  // Item 0 stands directly behind the opening bracket. For the later items the callers pass an
  // extra equal to the length of the text "key":[, which is the key's length plus 4: 8 for "bara",
  // 15 for "MatrixStore".
  if (i == 0) return;
  wjson_put(e, ',');
  wjson_newline(e, extra);
}

// A member holding one array per item: items are [begin[k], begin[k+1]) of
// data, written with put.
template <class T>
void keylists(wjson_emitter &e, std::string_view key, const T *data, const int64_t *begin,
              int64_t n, int32_t extra, void (*put)(wjson_emitter &, const T *, int64_t))
{
  // The comma is fixed to true, so another member must already stand in the enclosing object. The
  // begin array needs n + 1 entries that never decrease.
  wjson_keyscope k(e, key, true);
  wjson_bracketscope a(e, false);
  for (int64_t i = 0; i < n; ++i) {
    nextitem(e, i, extra);
    // With begin = {0, 2, 5}, item 1 starts at data + 2 and has 3 elements. An item with equal
    // bounds is still put, with length 0, so that the position in the list stays the item's index.
    put(e, data + begin[i], begin[i + 1] - begin[i]);
  }
  // Closing by hand lets a failure of this last write reach the caller; left to the destructor,
  // the failure would be dropped.
  a.close();
}

// The names of n items through a task name accessor.
void keynames(zlmtaskt *task, wjson_emitter &e, int64_t n,
              const char *(*name)(const zlmtaskt *, int64_t))
{
  // No comma is put in front, so "name" has to be the first member of its object, and the members
  // that follow it pass comma as true. The accessor must return a non-null text, because a
  // string_view cannot be built from a null pointer.
  wjson_key_string_array(e, "name", n, [&](int64_t i) { return std::string_view(name(task, i)); },
                         false);
}

// The linear bounds of n items, as the "var" and "con" members hold them.
void keybounds(wjson_emitter &e, const int32_t *bk, const double *bl, const double *bu, int64_t n)
{
  // The three arrays run in parallel: entry i of "bk", "bl" and "bu" describes the same item as
  // entry i of "name".
  wjson_key_string_array(e, "bk", n, [&](int64_t i) { return wjson_boundkey_name(bk[i]); }, true);
  wjson_key_number_array(e, "bl", bl, n, true);
  wjson_key_number_array(e, "bu", bu, n, true);
}

// One semidefinite term entry: the weights, then the matrix indices.
void barterms(wjson_emitter &e, const double *w, const int64_t *m, int64_t n)
{
  // This puts the tail of an entry only: the caller has already put "[" and the leading indices,
  // and the last line here closes that bracket. After a head of [3 and one term of weight 0.5 on
  // matrix 7, the tail is ,[0.5],[7]].
  wjson_put(e, ',');
  wjson_number_array(e, w, n);
  wjson_put(e, ',');
  wjson_int64_array(e, m, n);
  wjson_put(e, ']');
}

// Triplets of a sparse matrix: "subi", "subj" and "val", the first without
// a comma.
template <class I>
void triplets(wjson_emitter &e, const I *subi, const int32_t *subj, const double *val, int64_t n)
{
  // The row index type picks the array writer: 64-bit for the rows of affine expressions, 32-bit
  // for the constraint matrix and the quadratic objective. The choice has to be made at compile
  // time, as a pointer to one width does not convert to the other and the unused call would not
  // compile.
  if constexpr (sizeof(I) == 8) wjson_key_int64_array(e, "subi", subi, n, false);
  else wjson_key_int32_array(e, "subi", subi, n, false);
  wjson_key_int32_array(e, "subj", subj, n, true);
  wjson_key_number_array(e, "val", val, n, true);
}

// An entry [head,[subi],[subj],[val]] ("MatrixStore" and "Q").
void tripletentry(wjson_emitter &e, int32_t head, const int32_t *subi, const int32_t *subj,
                  const double *val, int64_t n)
{
  // The head is the matrix dimension in "MatrixStore" and the constraint index in "Q". The three
  // arrays have the same length n, and position t of each belongs to the same nonzero.
  wjson_put(e, '[');
  wjson_int32(e, head);
  wjson_put(e, ',');
  wjson_int32_array(e, subi, n);
  wjson_put(e, ',');
  wjson_int32_array(e, subj, n);
  wjson_put(e, ',');
  wjson_number_array(e, val, n);
  wjson_put(e, ']');
}

// The semidefinite objective ("barc") or constraint ("bara") terms, one
// entry per listed index.
void barentries(zlmtaskt *task, wjson_emitter &e, bool constraint, int64_t count, bool comma)
{
  // The caller's count is the capacity of the index list; the query reports in num how many
  // indices it filled in, and the loop below follows num.
  auto idx = scratch<int64_t>(task, count);
  int64_t num = 0;
  zolmaerror_check(constraint ? ZLM_getbarasparsity(task, count, &num, idx.data())
                              : ZLM_getbarcsparsity(task, count, &num, idx.data()));
  // The key is opened after the sparsity query, so a failure there leaves no trace of the member.
  // A failure inside the loop comes with the list already open, and the scopes then close it while
  // the exception passes.
  wjson_keyscope k(e, constraint ? "bara" : "barc", comma);
  wjson_bracketscope a(e, false);
  for (int64_t t = 0; t < num; ++t) {
    nextitem(e, t, 8);
    int64_t n = 0;
    zolmaerror_check(constraint ? ZLM_getbaraidxinfo(task, idx[t], &n)
                                : ZLM_getbarcidxinfo(task, idx[t], &n));
    // The buffers are sized anew for each entry, because the number of weighted matrices differs
    // from entry to entry.
    auto sub = scratch<int64_t>(task, n);
    auto w = scratch<double>(task, n);
    ZLMint32t i = 0, j = 0;
    ZLMint64t got = 0;
    zolmaerror_check(constraint
                         ? ZLM_getbaraidx(task, idx[t], n, &i, &j, &got, sub.data(), w.data())
                         : ZLM_getbarcidx(task, idx[t], n, &j, &got, sub.data(), w.data()));
    // A constraint entry reads [i,j,[weights],[matrices]]; an objective entry has no constraint
    // index and starts with j.
    wjson_put(e, '[');
    if (constraint) {
      wjson_int32(e, i);
      wjson_put(e, ',');
    }
    wjson_int32(e, j);
    barterms(e, w.data(), sub.data(), n);
  }
  a.close();
}

// The nonzero entries of a dense vector: indices and values.
template <class I>
void nonzeros(const wjson_vector<double> &dense, wjson_vector<I> &index, wjson_vector<double> &value)
{
  // The result is in ascending index order and is appended, so both outputs must come in empty.
  // {0, 2.5, 0, -1} gives indices {1, 3} and values {2.5, -1}. A negative zero or a NaN fails both
  // comparisons and is left out; infinities are kept.
  for (size_t i = 0; i < dense.size(); ++i)
    if (dense[i] < 0.0 || dense[i] > 0.0) {
      index.push_back(static_cast<I>(i));
      value.push_back(dense[i]);
    }
}

// The "type" member of "domains": per domain its type name, its size
// (none for the exponential cones) and the parameters of the power cones.
void write_domain_types(zlmtaskt *task, wjson_emitter &e, const int32_t *types,
                        const int64_t *ints, const double *weights, int64_t n)
{
  wjson_keyscope kt(e, "type", true);
  wjson_bracketscope a(e, false);
  // Cursors into the flat ints and weights arrays, which hold the parameters of all domains one
  // after the other. Each domain must take exactly its own share, or all later domains read the
  // wrong values.
  int64_t ni = 0, nw = 0;
  for (int64_t d = 0; d < n; ++d) {
    const int32_t type = types[d];
    // The code is checked before it is used, since it decides both the name and how far the
    // cursors move.
    zolmasys_assert(task, SRC, __LINE__, type >= 0 && type <= ZLM_DOMAIN_SVEC_PSD_CONE);
    nextitem(e, d, 8);
    wjson_put(e, '[');
    wjson_string(e, wjson_domaintype_name(type));
    // The exponential cones have no entry in ints, so the cursor must stay where it is for them.
    if (type != ZLM_DOMAIN_PRIMAL_EXP_CONE && type != ZLM_DOMAIN_DUAL_EXP_CONE) {
      wjson_put(e, ',');
      wjson_int64(e, ints[ni++]);
    }
    // A power cone takes a second integer, the number of its weights. With ints {5, 2} and two
    // weights it writes 5 and then the array of both weights; ni has moved by 2 and nw by 2 for
    // the next domain.
    if (type == ZLM_DOMAIN_PRIMAL_POWER_CONE || type == ZLM_DOMAIN_DUAL_POWER_CONE) {
      const int64_t nleft = ints[ni++];
      wjson_put(e, ',');
      wjson_number_array(e, weights + nw, nleft);
      nw += nleft;
    }
    wjson_put(e, ']');
  }
  a.close();
}

}  // namespace

bool wjson_write_var(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  const int32_t n = zolmadat_getnumvar(task);
  // Handing comma back unchanged tells the next section whether a member already stands before it.
  if (n < 1) return comma;
  auto bk = scratch<int32_t>(task, n);
  auto bl = scratch<double>(task, n), bu = scratch<double>(task, n);
  zolmaerror_check(ZLM_getvarboundslice(task, 0, n, bk.data(), bl.data(), bu.data()));
  auto type = scratch<int32_t>(task, n);
  for (int32_t j = 0; j < n; ++j) zolmaerror_check(ZLM_getvartype(task, j, &type[j]));
  // Bounds and types have all been fetched by now, so a query that fails cannot leave a
  // half-written member behind.
  wjson_keyscope k(e, "var", comma);
  wjson_bracketscope o(e, true);
  keynames(task, e, n, zolmanam_getvarname);
  keybounds(e, bk.data(), bl.data(), bu.data(), n);
  // A type code that is neither continuous nor integer is written as the empty text, which keeps
  // the list as long as "name".
  wjson_key_string_array(e, "type", n, [&](int64_t j) {
    return type[j] == ZLM_VAR_TYPE_CONT ? "cont" : type[j] == ZLM_VAR_TYPE_INT ? "int" : "";
  }, true);
  o.close();
  return true;
}

bool wjson_write_con(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  const int32_t n = zolmadat_getnumcon(task);
  if (n < 1) return comma;
  auto bk = scratch<int32_t>(task, n);
  auto bl = scratch<double>(task, n), bu = scratch<double>(task, n);
  // The slice [0, n) fetches the bounds of all constraints in one call; the three buffers hold n
  // entries each to match.
  zolmaerror_check(ZLM_getconboundslice(task, 0, n, bk.data(), bl.data(), bu.data()));
  wjson_keyscope k(e, "con", comma);
  wjson_bracketscope o(e, true);
  keynames(task, e, n, zolmanam_getconname);
  keybounds(e, bk.data(), bl.data(), bu.data(), n);
  o.close();
  return true;
}

bool wjson_write_barvar(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  const int32_t n = zolmadat_getnumbarvar(task);
  if (n <= 0) return comma;
  auto dim = scratch<int32_t>(task, n);
  // Dimensions are read one by one before the member is opened, so an error code is raised while
  // nothing has been written.
  for (int32_t j = 0; j < n; ++j) zolmaerror_check(ZLM_getdimbarvarj(task, j, &dim[j]));
  wjson_keyscope k(e, "barvar", comma);
  wjson_bracketscope o(e, true);
  keynames(task, e, n, zolmanam_getbarvarname);
  wjson_key_int32_array(e, "dim", dim.data(), n, true);
  o.close();
  return true;
}

// Unlike the other sections, this one has no early return: the member is written even for a task
// without variables, and the result is true in each case.
bool wjson_write_objective(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  const int32_t n = zolmadat_getnumvar(task);
  ZLMint32t sense = 0;
  zolmaerror_check(ZLM_getobjsense(task, &sense));
  auto c = scratch<double>(task, n);
  // Without variables the vector is empty and its data pointer may be null, so the query is
  // skipped.
  if (n > 0) zolmaerror_check(ZLM_getc(task, c.data()));
  // These start empty and grow in nonzeros, as the number of nonzero coefficients is not known
  // beforehand.
  auto subj = scratch<int32_t>(task, 0);
  auto val = scratch<double>(task, 0);
  nonzeros(c, subj, val);
  double cfix = 0;
  zolmaerror_check(ZLM_getcfix(task, &cfix));
  int64_t numq = 0, numbarc = 0;
  zolmaerror_check(ZLM_getnumqobjnz64(task, &numq));
  zolmaerror_check(ZLM_getnumbarcnz(task, &numbarc));

  wjson_keyscope k(e, "objective", comma);
  wjson_bracketscope o(e, true);
  wjson_key_string(e, "sense",
                   sense == ZLM_OBJECTIVE_SENSE_MINIMIZE   ? "min"
                   : sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? "max"
                                                           : "",
                   false);
  wjson_key_string(e, "name", zolmanam_getobjname(task), true);
  {
    // "c" is written even when no coefficient is nonzero; it is then an empty object.
    wjson_keyscope kc(e, "c", true);
    wjson_bracketscope oc(e, true);
    if (!subj.empty()) {
      wjson_key_int32_array(e, "subj", subj.data(), static_cast<int64_t>(subj.size()), false);
      wjson_key_number_array(e, "val", val.data(), static_cast<int64_t>(val.size()), true);
    }
    oc.close();
  }
  wjson_key_number(e, "cfix", cfix, true);
  if (numq > 0) {
    auto qi = scratch<int32_t>(task, numq), qj = scratch<int32_t>(task, numq);
    auto qv = scratch<double>(task, numq);
    // numq goes in as the capacity and comes back as the count from the query, and the triplets
    // are written with that later value.
    zolmaerror_check(ZLM_getqobj64(task, numq, &numq, qi.data(), qj.data(), qv.data()));
    wjson_keyscope kq(e, "Q", true);
    wjson_bracketscope oq(e, true);
    triplets(e, qi.data(), qj.data(), qv.data(), numq);
    oq.close();
  }
  if (numbarc > 0) barentries(task, e, false, numbarc, true);
  o.close();
  return true;
}

bool wjson_write_a(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  int64_t nz = 0;
  zolmaerror_check(ZLM_getnumanz64(task, &nz));
  // The test is on nonzeros, so a task that has constraints and variables but an empty matrix gets
  // no "A" member.
  if (nz < 1) return comma;
  auto subi = scratch<int32_t>(task, nz), subj = scratch<int32_t>(task, nz);
  auto val = scratch<double>(task, nz);
  zolmaerror_check(ZLM_getatrip(task, nz, subi.data(), subj.data(), val.data()));
  wjson_keyscope k(e, "A", comma);
  wjson_bracketscope o(e, true);
  triplets(e, subi.data(), subj.data(), val.data(), nz);
  o.close();
  return true;
}

bool wjson_write_bara(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  int64_t n = 0;
  zolmaerror_check(ZLM_getnumbaranz(task, &n));
  if (n < 1) return comma;
  // The nonzero count serves as the capacity of the index list; the key and its comma are put by
  // barentries.
  barentries(task, e, true, n, comma);
  return true;
}

bool wjson_write_afe_f(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  int64_t nz = 0;
  zolmaerror_check(ZLM_getafefnumnz(task, &nz));
  if (nz < 1) return comma;
  // Rows are 64-bit here and columns 32-bit, which makes triplets write "subi" through the 64-bit
  // array writer.
  auto subi = scratch<int64_t>(task, nz);
  auto subj = scratch<int32_t>(task, nz);
  auto val = scratch<double>(task, nz);
  zolmaerror_check(ZLM_getafeftrip(task, subi.data(), subj.data(), val.data()));
  wjson_keyscope k(e, "F", comma);
  wjson_bracketscope o(e, true);
  triplets(e, subi.data(), subj.data(), val.data(), nz);
  o.close();
  return true;
}

bool wjson_write_afe_g(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  const int64_t n = zolmaafe_getnumafe(task);
  auto g = scratch<double>(task, n);
  if (n > 0) zolmaerror_check(ZLM_getafegslice(task, 0, n, g.data()));
  auto subi = scratch<int64_t>(task, 0);
  auto val = scratch<double>(task, 0);
  nonzeros(g, subi, val);
  // Presence is decided by the nonzero constants and not by the number of expressions: with 4
  // expressions whose constants are all zero, "g" is left out.
  if (subi.empty()) return comma;
  wjson_keyscope k(e, "g", comma);
  wjson_bracketscope o(e, true);
  wjson_key_int64_array(e, "subi", subi.data(), static_cast<int64_t>(subi.size()), false);
  wjson_key_number_array(e, "val", val.data(), static_cast<int64_t>(val.size()), true);
  o.close();
  return true;
}

bool wjson_write_afe_barf(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  int64_t rows = 0, entries = 0, terms = 0, maxentries = 0, maxterms = 0;
  zolmaerror_check(zolmabarf_getstats(task, &rows, &entries, &terms, &maxentries, &maxterms));
  if (entries < 1) return comma;
  const int64_t n = zolmaafe_getnumafe(task);
  // The buffers are sized for the largest single row and reused, so each row query overwrites the
  // row before it. A row must be written out completely before the next one is fetched.
  auto vars = scratch<int32_t>(task, maxentries);
  auto start = scratch<int64_t>(task, maxentries), count = scratch<int64_t>(task, maxentries);
  auto idx = scratch<int64_t>(task, maxterms);
  auto w = scratch<double>(task, maxterms);
  wjson_keyscope k(e, "barf", comma);
  wjson_bracketscope a(e, false);
  // Counts the entries written across all rows. Neither r nor q could decide on the comma: if row
  // 0 is empty and row 1 has two entries, those are items 0 and 1, and the first entry of a later
  // row is item 2.
  int64_t written = 0;
  for (int64_t r = 0; r < n; ++r) {
    ZLMint32t numentr = 0;
    ZLMint64t numterm = 0;
    zolmaerror_check(ZLM_getafebarfrowinfo(task, r, &numentr, &numterm));
    if (numentr <= 0) continue;
    zolmaerror_check(
        ZLM_getafebarfrow(task, r, vars.data(), start.data(), count.data(), idx.data(), w.data()));
    for (int32_t q = 0; q < numentr; ++q) {
      nextitem(e, written++, 8);
      wjson_put(e, '[');
      wjson_int64(e, r);
      wjson_put(e, ',');
      wjson_int32(e, vars[q]);
      // Entry q owns count[q] terms from start[q] on, in the weight array and the index array
      // alike.
      barterms(e, w.data() + start[q], idx.data() + start[q], count[q]);
    }
  }
  a.close();
  return true;
}

bool wjson_write_afe(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  int64_t n = 0;
  zolmaerror_check(ZLM_getnumafe(task, &n));
  if (n <= 0) return comma;
  wjson_keyscope k(e, "AFE", comma);
  wjson_bracketscope o(e, true);
  // "numafe" is always present, so the parts after it need a comma whichever of them are left out.
  wjson_key_int64(e, "numafe", n, false);
  bool more = wjson_write_afe_f(task, e, true);
  more = wjson_write_afe_g(task, e, more);
  wjson_write_afe_barf(task, e, more);
  o.close();
  return true;
}

bool wjson_write_domains(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  const int64_t n = zolmadomain_getnumdomain(task);
  if (n < 1) return comma;
  int64_t numint = 0, numweight = 0;
  // This first call supplies the lengths of the two parameter arrays; they must be known before
  // the buffers for zolmadomain_fill can be allocated.
  zolmaerror_check(zolmadomain_collect(task, nullptr, &numint, &numweight));
  auto types = scratch<int32_t>(task, n);
  auto ints = scratch<int64_t>(task, numint);
  auto weights = scratch<double>(task, numweight);
  zolmaerror_check(zolmadomain_fill(task, types.data(), ints.data(), weights.data()));

  wjson_keyscope k(e, "domains", comma);
  wjson_bracketscope o(e, true);
  keynames(task, e, n, zolmanam_getdomainname);
  write_domain_types(task, e, types.data(), ints.data(), weights.data(), n);
  o.close();
  return true;
}

bool wjson_write_acc(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  const int64_t n = zolmaacc_getnumacc(task);
  if (n < 1) return comma;
  int64_t total = 0;
  zolmaerror_check(ZLM_getaccntot(task, &total));
  auto domains = scratch<int64_t>(task, n);
  auto afeidx = scratch<int64_t>(task, total);
  auto b = scratch<double>(task, total);
  zolmaerror_check(ZLM_getaccs(task, domains.data(), afeidx.data(), b.data()));
  auto begin = scratch<int64_t>(task, n + 1);
  // Prefix sums of the dimensions: sizes 3 and 2 give begin = {0, 3, 5}, so constraint 1 owns [3,
  // 5) of afeidx and b. The last sum must equal total, or the slices would not match the two
  // arrays.
  for (int64_t i = 0; i < n; ++i) begin[i + 1] = begin[i] + zolmaacc_getdim(task, i);
  bool anyb = false;
  // "b" is written for all constraints or for none: a single nonzero value brings in the full
  // lists, zeros included, so that they line up with "afeidx".
  for (const double v : b) anyb = anyb || v < 0.0 || v > 0.0;

  wjson_keyscope k(e, "ACC", comma);
  wjson_bracketscope o(e, true);
  keynames(task, e, n, zolmanam_getaccname);
  wjson_key_int64_array(e, "domain", domains.data(), n, true);
  keylists<int64_t>(e, "afeidx", afeidx.data(), begin.data(), n, 10, wjson_int64_array);
  if (anyb) keylists<double>(e, "b", b.data(), begin.data(), n, 5, wjson_number_array);
  o.close();
  return true;
}

bool wjson_write_djc(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  const int64_t n = zolmadjc_getnumdjc(task);
  if (n < 1) return comma;
  // Each constraint has three lists of independent length, so each kind gets its own offsets. All
  // offsets must be complete before the flat arrays are allocated, as the last entry of each is
  // the total length.
  auto termbegin = scratch<int64_t>(task, n + 1), dombegin = scratch<int64_t>(task, n + 1),
       afebegin = scratch<int64_t>(task, n + 1);
  for (int64_t i = 0; i < n; ++i) {
    termbegin[i + 1] = termbegin[i] + zolmadjc_getnumterm(task, i);
    dombegin[i + 1] = dombegin[i] + zolmadjc_getnumdomain(task, i);
    afebegin[i + 1] = afebegin[i] + zolmadjc_getnumafe(task, i);
  }
  auto termsize = scratch<int64_t>(task, termbegin[n]);
  auto domain = scratch<int64_t>(task, dombegin[n]);
  auto afeidx = scratch<int64_t>(task, afebegin[n]);
  auto b = scratch<double>(task, afebegin[n]);
  for (int64_t i = 0; i < n; ++i) {
    zolmaerror_check(ZLM_getdjctermsizelist(task, i, termsize.data() + termbegin[i]));
    zolmaerror_check(ZLM_getdjcdomainidxlist(task, i, domain.data() + dombegin[i]));
    zolmaerror_check(ZLM_getdjcafeidxlist(task, i, afeidx.data() + afebegin[i]));
    // There is one value of b per affine expression index, so it shares the offsets of afeidx.
    // Each query fills its constraint's range in place.
    zolmaerror_check(ZLM_getdjcb(task, i, b.data() + afebegin[i]));
  }
  wjson_keyscope k(e, "DJC", comma);
  wjson_bracketscope o(e, true);
  keynames(task, e, n, zolmanam_getdjcname);
  keylists<int64_t>(e, "termsize", termsize.data(), termbegin.data(), n, 12, wjson_int64_array);
  keylists<int64_t>(e, "domain", domain.data(), dombegin.data(), n, 10, wjson_int64_array);
  keylists<int64_t>(e, "afeidx", afeidx.data(), afebegin.data(), n, 10, wjson_int64_array);
  keylists<double>(e, "b", b.data(), afebegin.data(), n, 5, wjson_number_array);
  o.close();
  return true;
}

bool wjson_write_matrixstore(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  int64_t n = 0;
  zolmaerror_check(ZLM_getnumsymmat(task, &n));
  if (n <= 0) return comma;
  wjson_keyscope k(e, "MatrixStore", comma);
  wjson_bracketscope a(e, false);
  // Every matrix from 0 to n - 1 gets an entry, in order, so the position in the list is the
  // matrix index; skipping one would shift the ones after it.
  for (int64_t m = 0; m < n; ++m) {
    ZLMint32t dim = 0, type = 0;
    ZLMint64t nz = 0;
    zolmaerror_check(ZLM_getsymmatinfo(task, m, &dim, &nz, &type));
    auto subi = scratch<int32_t>(task, nz), subj = scratch<int32_t>(task, nz);
    auto val = scratch<double>(task, nz);
    zolmaerror_check(ZLM_getsparsesymmat(task, m, nz, subi.data(), subj.data(), val.data()));
    // The separator comes after the queries for this matrix, so a failing query does not leave a
    // comma without an item behind it.
    nextitem(e, m, 15);
    tripletentry(e, dim, subi.data(), subj.data(), val.data(), nz);
  }
  a.close();
  return true;
}

bool wjson_write_qcon(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  const int32_t m = zolmadat_getnumcon(task);
  // The counts are gathered in a pass of their own, because the key may be opened only once some
  // constraint is known to have quadratic terms. Without constraints the loop does not run and
  // nothing is written.
  auto counts = scratch<int64_t>(task, m);
  bool any = false;
  for (int32_t i = 0; i < m; ++i) {
    zolmaerror_check(ZLM_getnumqconknz64(task, i, &counts[i]));
    any = any || counts[i] > 0;
  }
  if (!any) return comma;
  wjson_keyscope k(e, "Q", comma);
  wjson_bracketscope a(e, false);
  int64_t written = 0;
  for (int32_t i = 0; i < m; ++i) {
    int64_t nz = counts[i];
    if (nz <= 0) continue;
    auto qi = scratch<int32_t>(task, nz), qj = scratch<int32_t>(task, nz);
    auto qv = scratch<double>(task, nz);
    zolmaerror_check(ZLM_getqconk64(task, i, nz, &nz, qi.data(), qj.data(), qv.data()));
    // Skipped constraints must not count as items. With counts {0, 4, 0, 2} the entries are headed
    // by 1 and 3 but are items 0 and 1 of the list.
    nextitem(e, written++, 5);
    tripletentry(e, i, qi.data(), qj.data(), qv.data(), nz);
  }
  a.close();
  return true;
}

bool wjson_write_qcone(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  const int32_t n = zolmadat_getnumcone(task);
  if (n < 1) return comma;
  auto type = scratch<int32_t>(task, n), size = scratch<int32_t>(task, n);
  auto par = scratch<double>(task, n);
  auto begin = scratch<int64_t>(task, n + 1);
  // The first pass reads the sizes and turns them into offsets; the members can be fetched only
  // after that, since begin[n] sizes their shared buffer. Sizes 3 and 4 give begin = {0, 3, 7}.
  for (int32_t c = 0; c < n; ++c) {
    zolmaerror_check(ZLM_getconeinfo(task, c, &type[c], &par[c], &size[c]));
    begin[c + 1] = begin[c] + size[c];
  }
  auto members = scratch<int32_t>(task, begin[n]);
  // Type, parameter and size are already held from the first pass, so null is passed in their
  // places and each cone's members go to its own range.
  for (int32_t c = 0; c < n; ++c)
    zolmaerror_check(ZLM_getcone(task, c, nullptr, nullptr, nullptr, members.data() + begin[c]));
  wjson_keyscope k(e, "qcone", comma);
  wjson_bracketscope o(e, true);
  keynames(task, e, n, zolmanam_getconename);
  wjson_key_string_array(e, "type", n, [&](int64_t c) { return wjson_conetype_name(type[c]); },
                         true);
  // A value is written for every cone, whatever its type, so that "par" stays parallel to "name"
  // and "type".
  wjson_key_number_array(e, "par", par.data(), n, true);
  keylists<int32_t>(e, "members", members.data(), begin.data(), n, 11, wjson_int32_array);
  o.close();
  return true;
}
