// The loader of the JSON reader (zolmarjson.h): the cross-checks of a
// parsed "Task/data" (required companions, equal lengths, index ranges),
// the checks of parsed solutions against a problem's sizes, and the moves
// into the task through its exported operations.
//
// Every check runs before the task is emptied, so a file that fails one
// leaves the task as it was (apart from the name, which is set first). A
// check fails with 1180 (a required entry is missing) or 1179 (data that do
// not fit together), naming the entry and section. A task operation that
// fails has reported its code, which is raised.
#include "zolma/formats/zolmarjson.h"

#include <algorithm>
#include <array>
#include <string>

#include "zolma.h"
#include "zolma/formats/zolmareadwrite.h"
#include "zolma/formats/zolmawjson.h"
#include "zolma/messages/constnames_param.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Turns a parsed JSON file into task contents in two phases, checking first and then storing.
// rjson_load_task is the entry: check_data walks the parsed arrays and returns their counts in a
// Sizes, which bounds the solution checks and then drives the loops of load_data. Variable-length
// groups are stored flat with an offset array, so group k spans term[k] up to term[k + 1], and the
// checks establish the lengths that these reads rely on. Failures travel as raised errors, so the
// helpers return no status and code after a check may assume that it held. Solutions go in after
// the data and parameters last.
const char *const SRC = "src/zolma/zolmarjson_load";
// Counts are tested with "<" against 2^31, so the largest accepted one is 2147483647, the largest
// int32_t.
constexpr int64_t INT32_LIMIT = int64_t{1} << 31;

// Raises and does not return, so callers can go on as if the entry were there, without an else
// branch.
[[noreturn]] void missing(zlmtaskt *task, const char *entry, const char *section)
{
  zolmaerror_raise(resreport_err_json_missing_data(SRC, __LINE__, task, entry, section));
}

[[noreturn]] void inconsistent(zlmtaskt *task, const char *section)
{
  zolmaerror_raise(resreport_err_json_data(SRC, __LINE__, task, section));
}

// The condition is evaluated before the call, so a test that reads an element needs its length
// check in an earlier require or to the left of an "&&".
void require(bool ok, zlmtaskt *task, const char *section)
{
  if (!ok) inconsistent(task, section);
}

// Signed, so that lengths compare directly with the int64_t counts and limits.
template <class T>
int64_t size(const rjson_array<T> &a)
{
  return static_cast<int64_t>(a.size());
}

// An empty array counts as absent, so a key given with an empty list is treated like a key left
// out.
template <class T>
bool present(const rjson_array<T> &a)
{
  return !a.empty();
}

bool present(const rjson_names &n) { return n.count() > 0; }

// Looks at the values and not at the number of lists: three empty lists hold nothing, although
// given() is true for them.
template <class T>
bool holds(const rjson_lists<T> &l)
{
  return !l.data.empty();
}

// The key was given, even if each of its lists is empty (constraints on
// domains of dimension 0 list no expressions).
template <class T>
bool given(const rjson_lists<T> &l)
{
  return l.count() > 0;
}

// Indices count from 0, so with n = 3 the values 0 to 2 pass while -1 and 3 are outside; with n =
// 0 every index is outside.
bool outside(int64_t v, int64_t n) { return v < 0 || v >= n; }

// False for an empty array, so an optional index list that is absent passes without a test of its
// own.
template <class T>
bool anyoutside(const rjson_array<T> &a, int64_t n)
{
  for (const T v : a)
    if (outside(v, n)) return true;
  return false;
}

// Entry sections hold one term offset more than entries; a section given
// twice in a file would hold more and misplace the terms of its entries.
template <class T>
void entries_fit(zlmtaskt *task, const rjson_array<T> &heads, const rjson_array<int64_t> &term,
                 const char *section)
{
  // Three entries need four offsets, since the end of entry k is read from term[k + 1]. Without
  // entries the offsets are not compared, as the loads loop over the entries and then read none.
  if (!heads.empty()) require(size(term) == size(heads) + 1, task, section);
}

// The bounds of "var" (with types) or "con".
int64_t check_bounds(zlmtaskt *task, const char *section, const rjson_array<int32_t> &bk,
                     const rjson_array<double> &bl, const rjson_array<double> &bu,
                     const rjson_array<int32_t> *type, const rjson_names &names)
{
  const bool var = type != nullptr;
  // The companions are tested before the lengths, so that an absent array is reported as missing
  // and not as one of the wrong length. With all three absent the section is empty and n is 0.
  if (!present(bk) && (present(bl) || present(bu))) missing(task, "bk", section);
  if (present(bk) && !present(bl)) missing(task, "bl", section);
  if (present(bk) && !present(bu)) missing(task, "bu", section);
  // The bound keys set the count that the other arrays must match: 3 keys with 2 lower bounds fail
  // as "var[bl]" or "con[bl]".
  const int64_t n = size(bk);
  require(size(bl) == n, task, var ? "var[bl]" : "con[bl]");
  require(size(bu) == n, task, var ? "var[bu]" : "con[bu]");
  // Types and names are optional; when absent, load_data makes no put for them.
  if (var && present(*type)) require(size(*type) == n, task, "var[type]");
  if (present(names)) require(names.count() == n, task, var ? "var[names]" : "con[names]");
  // load_data narrows this count to 32 bits for the append and the bound slice, so the limit must
  // hold before that.
  require(n < INT32_LIMIT, task, section);
  return n;
}

// Objective, constraint and expression triplets: the three arrays that go
// together, with subi naming the entry that must come first.
template <class I>
void triplets_present(zlmtaskt *task, const rjson_array<I> &subi, const rjson_array<int32_t> &subj,
                      const rjson_array<double> &val, const char *section)
{
  // All three arrays absent is valid and means no terms. Only presence is settled here; the
  // callers compare the lengths.
  if (!present(subi) && (present(subj) || present(val))) missing(task, "subi", section);
  if (present(subi) && !present(subj)) missing(task, "subj", section);
  if (present(subi) && !present(val)) missing(task, "val", section);
}

// The triplets of A or F: companions, equal lengths, rows below numrow and
// columns below numcol, term by term.
template <class I>
void check_matrix(zlmtaskt *task, const rjson_array<I> &subi, const rjson_array<int32_t> &subj,
                  const rjson_array<double> &val, int64_t numrow, int64_t numcol,
                  const char *section, const char *rowsection, const char *colsection)
{
  triplets_present(task, subi, subj, val, section);
  // Both lengths must be settled before the loop, which uses one k for subi and subj. The value
  // array is compared with the row array, so a mismatch there is reported under the row section.
  require(size(val) == size(subi), task, rowsection);
  require(size(subj) == size(subi), task, colsection);
  // Rows and columns are tested together for each term, so the first bad term in file order
  // decides which section is named.
  for (size_t k = 0; k < subi.size(); ++k) {
    require(!outside(subi[k], numrow), task, rowsection);
    require(!outside(subj[k], numcol), task, colsection);
  }
}

// The terms of an entry section (barc, bara, barf): matrix indices below
// nummat and, for each entry, its variable below numbarvar and its row
// below numrow.
void check_bar(zlmtaskt *task, const rjson_bar &b, int64_t nummat, int64_t numbarvar,
               int64_t numrow, const char *rowsection, const char *varsection,
               const char *matsection, bool matrices_first)
{
  // Without entries nothing of the section is loaded, so its other arrays are not looked at.
  if (b.var.empty()) return;
  // The flag only decides whether the matrix indices are tested before or after the rows and
  // variables, and so which section is named when several are wrong; the data accepted are the
  // same.
  if (matrices_first) require(!anyoutside(b.matrices, nummat), task, matsection);
  // A negative numrow means that the entries have no rows, as for the objective. A numrow of 0
  // still tests, and then any row fails.
  if (numrow >= 0) require(!anyoutside(b.row, numrow), task, rowsection);
  require(!anyoutside(b.var, numbarvar), task, varsection);
  if (!matrices_first) require(!anyoutside(b.matrices, nummat), task, matsection);
}

// The counts found by check_data, on which the solution checks and the loads rely. Most are
// lengths of parsed arrays; numafe is taken as the file states it.
struct Sizes {
  int64_t numvar, numcon, numbarvar, nummat, numafe, numdom, numacc, numdjc, numcone;
};

// Constants b, when given: one list per constraint, each as long as the
// constraint's list of expressions.
void blists_fit(zlmtaskt *task, const rjson_lists<double> &b, const rjson_lists<int64_t> &afeidx,
                int64_t n, const char *section)
{
  // Constants without any value are accepted here, and load_data then passes a null pointer in
  // their place.
  if (!holds(b)) return;
  // The list count comes first so that b.size(k) names an existing list. The callers have already
  // matched the count of afeidx with n, which makes afeidx.size(k) valid too.
  require(b.count() == n, task, section);
  for (int64_t k = 0; k < n; ++k) require(b.size(k) == afeidx.size(k), task, section);
}

// The domain array sets the number of constraints. blists_fit must come after the count check of
// afeidx, because it reads one afeidx list for each constraint.
void check_acc(zlmtaskt *task, const rjson_taskdata &d, Sizes &s)
{
  s.numacc = size(d.accdomain);
  if (!present(d.accdomain) && (holds(d.accafeidx) || holds(d.accb)))
    missing(task, "domain", "ACC");
  // Tests given() and not holds(), so that constraints whose expression lists are all empty are
  // accepted.
  if (present(d.accdomain) && !given(d.accafeidx)) missing(task, "afeidx", "ACC");
  require(d.accafeidx.count() == s.numacc, task, "ACC[afeidx]");
  blists_fit(task, d.accb, d.accafeidx, s.numacc, "ACC[b]");
  if (present(d.accname)) require(d.accname.count() == s.numacc, task, "ACC[name]");
}

// Unlike the ACC section, where the domains give the count, the number of constraints is the
// number of termsize lists, since each constraint has a list of domains here.
void check_djc(zlmtaskt *task, const rjson_taskdata &d, Sizes &s)
{
  s.numdjc = d.djctermsize.count();
  // Without any domain value, term sizes lack their domains, while expressions or constants alone
  // are reported as lacking the term sizes. With domains, the two other keys must be given but may
  // hold empty lists.
  if (!holds(d.djcdomain)) {
    if (holds(d.djctermsize)) missing(task, "domain", "DJC");
    if (holds(d.djcafeidx) || holds(d.djcb)) missing(task, "termsize", "DJC");
  } else {
    if (!given(d.djctermsize)) missing(task, "termsize", "DJC");
    if (!given(d.djcafeidx)) missing(task, "afeidx", "DJC");
  }
  // The counts are compared also without any value, so that the loads
  // never take a list that is not there.
  require(d.djcafeidx.count() == s.numdjc, task, "DJC[afeidx]");
  require(d.djcdomain.count() == s.numdjc, task, "DJC[domain]");
  blists_fit(task, d.djcb, d.djcafeidx, s.numdjc, "DJC[b]");
  if (present(d.djcname)) require(d.djcname.count() == s.numdjc, task, "DJC[name]");
}

// The order of the sections matters: a count must be stored in s before the indices bounded by it
// are tested, such as numvar and numcon before A, nummat before the bar sections and numafe before
// F.
Sizes check_data(zlmtaskt *task, const rjson_taskdata &d)
{
  Sizes s{};
  s.numvar = check_bounds(task, "var", d.varbk, d.varbl, d.varbu, &d.vartype, d.varname);
  s.numcon = check_bounds(task, "con", d.conbk, d.conbl, d.conbu, nullptr, d.conname);

  if (!present(d.barvardim) && present(d.barvarname)) missing(task, "dim", "barvar");
  s.numbarvar = size(d.barvardim);
  if (present(d.barvarname)) require(d.barvarname.count() == s.numbarvar, task, "barvar[names]");
  require(s.numbarvar < INT32_LIMIT, task, "barvar");

  s.nummat = size(d.matrices.head);
  // The offsets delimit each matrix in subi, subj and val: two matrices need three offsets.
  // Without matrices the offsets are not compared.
  if (s.nummat >= 1) require(size(d.matrices.term) == s.nummat + 1, task, "MatrixStore[dim]");
  require(size(d.matrices.subi) == size(d.matrices.subj), task, "MatrixStore[subj]");
  require(size(d.matrices.subi) == size(d.matrices.val), task, "MatrixStore[val]");

  // Both or neither: the comparison fails when just one of the two arrays has values.
  if (present(d.csubj) != present(d.cval)) missing(task, "c", "objective");
  require(size(d.cval) == size(d.csubj), task, "objective[c][val]");
  // The length is passed to ZLM_putclist as a 32-bit count, so it is limited here.
  require(size(d.csubj) < INT32_LIMIT, task, "objective[c][subj]");
  require(!anyoutside(d.csubj, s.numvar), task, "objective[c][subj]");

  triplets_present(task, d.qosubi, d.qosubj, d.qoval, "objective[Q]");
  // The lengths are compared before the loop below, which uses one k for both index arrays.
  require(size(d.qosubi) == size(d.qoval) && size(d.qosubj) == size(d.qoval) &&
              size(d.qoval) < INT32_LIMIT,
          task, "objective[Q]");
  // Only the lower triangle is accepted, diagonal included: the pair (2, 1) passes and (1, 2)
  // fails even when both variables exist.
  for (size_t k = 0; k < d.qosubi.size(); ++k)
    require(!outside(d.qosubi[k], s.numvar) && !outside(d.qosubj[k], s.numvar) &&
                d.qosubi[k] >= d.qosubj[k],
            task, "objective[Q]");

  entries_fit(task, d.barc.var, d.barc.term, "barc");
  // The -1 turns the row test off, because objective terms belong to no constraint.
  check_bar(task, d.barc, s.nummat, s.numbarvar, -1, "", "objective[barc]", "objective[barc]",
            true);

  check_matrix(task, d.asubi, d.asubj, d.aval, s.numcon, s.numvar, "A", "A[subi]", "A[subj]");

  // This count has no array behind it, so rows without any entry in F, g or barf can exist; it
  // bounds the row indices of all three.
  s.numafe = d.numafe;
  if (!present(d.gsubi) && present(d.gval)) missing(task, "subi", "g");
  if (present(d.gsubi) && !present(d.gval)) missing(task, "val", "g");
  require(size(d.gsubi) == size(d.gval), task, "g[subi]");
  require(!anyoutside(d.gsubi, s.numafe), task, "g[subi]");

  check_matrix(task, d.fsubi, d.fsubj, d.fval, s.numafe, s.numvar, "F", "F[subi]", "F[subj]");

  entries_fit(task, d.barf.var, d.barf.term, "barf");
  check_bar(task, d.barf, s.nummat, s.numbarvar, s.numafe, "barf[subi]", "barf[subj]",
            "barf[midx]", false);

  s.numdom = size(d.domaintype);
  if (present(d.domaintype) && present(d.domainname))
    require(d.domainname.count() == s.numdom, task, "domains[name]");
  // load_domains reads offsets k and k + 1 for each domain, so both offset arrays need one element
  // more than there are domains.
  if (s.numdom > 0)
    require(size(d.sizeoffsets) == s.numdom + 1 && size(d.paroffsets) == s.numdom + 1, task,
            "domains");

  check_acc(task, d, s);
  check_djc(task, d, s);

  entries_fit(task, d.qcon.head, d.qcon.term, "Q");
  if (!d.qcon.head.empty()) {
    require(size(d.qcon.subi) == size(d.qcon.val) && size(d.qcon.subj) == size(d.qcon.val), task,
            "Q");
    require(!anyoutside(d.qcon.head, s.numcon), task, "Q");
    // The length of one constraint's list is the difference of two offsets and is narrowed to 32
    // bits when loaded. entries_fit above makes term[k + 1] readable for the last entry.
    for (size_t k = 0; k < d.qcon.head.size(); ++k)
      require(d.qcon.term[k + 1] - d.qcon.term[k] < INT32_LIMIT, task, "Q");
    // The same lower-triangle rule as for the quadratic objective, applied to the terms of all
    // constraints at once.
    for (size_t k = 0; k < d.qcon.subi.size(); ++k)
      require(!outside(d.qcon.subi[k], s.numvar) && !outside(d.qcon.subj[k], s.numvar) &&
                  d.qcon.subi[k] >= d.qcon.subj[k],
              task, "Q");
  }

  entries_fit(task, d.bara.var, d.bara.term, "bara");
  check_bar(task, d.bara, s.nummat, s.numbarvar, s.numcon, "objective[bara]", "objective[bara]",
            "objective[bara]", true);

  s.numcone = size(d.conetype);
  // Names alone are enough to require the whole section, so a file with cone names but no types
  // fails for the missing "type".
  if (present(d.conename) || present(d.conetype)) {
    if (!present(d.conetype)) missing(task, "type", "qcone");
    if (!given(d.conemembers)) missing(task, "subj", "qcone");
    if (!present(d.conepar)) missing(task, "par", "qcone");
    if (present(d.conename)) require(d.conename.count() == s.numcone, task, "qcone[names]");
    require(size(d.conepar) == s.numcone, task, "qcone[par]");
    require(d.conemembers.count() == s.numcone, task, "qcone[members]");
    // The members of all cones lie in one flat array, so one pass covers them; the loop after it
    // limits the length of each cone's own list.
    require(!anyoutside(d.conemembers.data, s.numvar), task, "qcone[subj]");
    for (int64_t k = 0; k < s.numcone; ++k)
      require(d.conemembers.size(k) < INT32_LIMIT, task, "qcone[subj]");
  } else if (holds(d.conemembers) || present(d.conepar)) {
    missing(task, "type", "qcone");
  }
  return s;
}

}  // namespace

namespace {

// ---- Solution checks ----------------------------------------------------------------

// One vector of a parsed solution: the solution kinds that may hold it
// (bits 1 << kind), whether it is there, its length and the length it must
// have; the lists of barx and bars hold packed triangles.
struct SolutionPiece {
  const char *key;
  unsigned kinds;
  // Means that there are values. An empty vector counts as absent, so it passes even for a kind
  // that cannot hold it and is not compared with the expected length.
  bool present;
  // Values for a plain vector, lists for barx, bars and doty.
  int64_t count;
  int64_t expected;
  // Null for pieces that hold no triangles. Otherwise it points into the parsed solution, which
  // must outlive the piece.
  const rjson_lists<double> *triangles;
};

// The vectors in the order of their checks.
std::array<SolutionPiece, 14> solution_pieces(const rjson_solution &s, int64_t numvar,
                                             int64_t numcon, int64_t numcone, int64_t numacc,
                                             int64_t numbarvar)
{
  constexpr unsigned itr = 1u << ZLM_SOL_ITR, bas = 1u << ZLM_SOL_BAS, itg = 1u << ZLM_SOL_ITG;
  // The generic array parameter lets one helper serve both the integer status keys and the double
  // values.
  auto vec = [](const char *key, unsigned kinds, const auto &a, int64_t n) {
    return SolutionPiece{key, kinds, present(a), size(a), n, nullptr};
  };
  // doty is passed as not packed: here only its number of lists is compared, and
  // rjson_load_solution compares their lengths with the constraint dimensions in the task.
  auto lists = [](const char *key, unsigned kinds, const rjson_lists<double> &l, int64_t n,
                  bool packed) {
    return SolutionPiece{key, kinds, holds(l), l.count(), n, packed ? &l : nullptr};
  };
  // The positions are part of the contract: check_solution lists them by number, with doty at 11,
  // barx at 12 and bars at 13. Moving an entry means changing that list too.
  return {vec("skx", itr | bas | itg, s.skx, numvar), vec("skn", itr | itg, s.skn, numcone),
          vec("skc", itr | bas | itg, s.skc, numcon), vec("xx", itr | bas | itg, s.xx, numvar),
          vec("xc", itr | bas | itg, s.xc, numcon),   vec("slx", itr | bas, s.slx, numvar),
          vec("sux", itr | bas, s.sux, numvar),       vec("snx", itr, s.snx, numvar),
          vec("slc", itr | bas, s.slc, numcon),       vec("suc", itr | bas, s.suc, numcon),
          vec("y", itr | bas, s.y, numcon),           lists("doty", itr | bas, s.doty, numacc, false),
          lists("barx", itr | itg, s.barx, numbarvar, true),
          lists("bars", itr, s.bars, numbarvar, true)};
}

void check_solution(zlmtaskt *task, const rjson_solution &sol, int32_t kind, int64_t numvar,
                    int64_t numcon, int64_t numcone, int64_t numacc, int64_t numbarvar,
                    const int32_t *dims)
{
  const std::string section = std::string("solutions[") + wjson_solution_names[kind] + "]";
  // Both statuses are required even for a solution without vectors.
  if (!sol.solsta_given) missing(task, "solsta", section.c_str());
  if (!sol.prosta_given) missing(task, "prosta", section.c_str());
  const auto pieces = solution_pieces(sol, numvar, numcon, numcone, numacc, numbarvar);
  // Adds the vector's key to the section, giving the form "solutions[...][xx]". The temporary
  // string lives until the call ends, and the call leaves by raising.
  auto fail = [&](const char *key) { inconsistent(task, (section + "[" + key + "]").c_str()); };
  const auto holdable = [&](const SolutionPiece &p) { return (p.kinds & (1u << kind)) != 0; };
  // Vectors that the kind cannot hold first, the semidefinite values before
  // the conic duals; then the lengths of the others, the packed triangles
  // of barx and bars after all list counts.
  constexpr int kForbiddenOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 11};
  // A basic solution with values in bars fails here whatever their length, since only the
  // interior-point kind has the bit for bars.
  for (const int k : kForbiddenOrder)
    if (!holdable(pieces[k]) && pieces[k].present) fail(pieces[k].key);
  for (const SolutionPiece &p : pieces)
    if (holdable(p) && p.present && p.count != p.expected) fail(p.key);
  // Runs after the count pass, which has shown that barx and bars have numbarvar lists, so size(j)
  // is valid for each j. A matrix of dimension 3 needs 3 * 4 / 2 = 6 values.
  for (const SolutionPiece &p : pieces) {
    if (!holdable(p) || !p.present || !p.triangles) continue;
    for (int64_t j = 0; j < numbarvar; ++j)
      if (const int64_t d = dims[j]; p.triangles->size(j) != d * (d + 1) / 2) fail(p.key);
  }
}

// ---- Loads ---------------------------------------------------------------------------

template <class Put>
void put_names(zlmtaskt *task, const rjson_names &names, int64_t n, Put put)
{
  if (!present(names)) return;
  // The second bound keeps the loop inside the names even if there are fewer than n. An empty name
  // is skipped, so that element gets no put.
  for (int64_t k = 0; k < n && k < names.count(); ++k)
    if (names.length(k) > 0) zolmaerror_check(put(task, k, names.name(k)));
}

// Narrows without a check, so the value must be known to fit; for variables, constraints and bar
// variables check_bounds and check_data have limited the counts.
int32_t clip(int64_t n) { return static_cast<int32_t>(n); }

void load_domains(zlmtaskt *task, const rjson_taskdata &d, int64_t numdom)
{
  for (int64_t k = 0; k < numdom; ++k) {
    const int32_t type = d.domaintype[k];
    // A domain without a size has an empty offset range. With offsets {0, 1, 1, 2}, domains 0 and
    // 2 take sizes 0 and 1 from the flat array, and domain 1 gets n = 0.
    const bool sized = d.sizeoffsets[k + 1] > d.sizeoffsets[k];
    const int64_t n = sized ? d.domainsize[d.sizeoffsets[k]] : 0;
    const double *par = d.domainpar.data() + d.paroffsets[k];
    // Zero for a domain without parameters; only the power cones below read the parameters.
    const int64_t numpar = d.paroffsets[k + 1] - d.paroffsets[k];
    // Receives the new index, which is not used: domains are appended in file order and referred
    // to by their position.
    ZLMint64t idx = 0;
    switch (type) {
    case ZLM_DOMAIN_R: zolmaerror_check(ZLM_appendrdomain(task, n, &idx)); break;
    case ZLM_DOMAIN_RZERO: zolmaerror_check(ZLM_appendrzerodomain(task, n, &idx)); break;
    case ZLM_DOMAIN_RPLUS: zolmaerror_check(ZLM_appendrplusdomain(task, n, &idx)); break;
    case ZLM_DOMAIN_RMINUS: zolmaerror_check(ZLM_appendrminusdomain(task, n, &idx)); break;
    case ZLM_DOMAIN_QUADRATIC_CONE:
      zolmaerror_check(ZLM_appendquadraticconedomain(task, n, &idx));
      break;
    case ZLM_DOMAIN_RQUADRATIC_CONE:
      zolmaerror_check(ZLM_appendrquadraticconedomain(task, n, &idx));
      break;
    case ZLM_DOMAIN_PRIMAL_EXP_CONE:
      // The exponential cones take no size argument, so n is ignored for both of them.
      zolmaerror_check(ZLM_appendprimalexpconedomain(task, &idx));
      break;
    case ZLM_DOMAIN_DUAL_EXP_CONE: zolmaerror_check(ZLM_appenddualexpconedomain(task, &idx)); break;
    case ZLM_DOMAIN_PRIMAL_POWER_CONE:
      zolmaerror_check(ZLM_appendprimalpowerconedomain(task, n, numpar, par, &idx));
      break;
    case ZLM_DOMAIN_DUAL_POWER_CONE:
      zolmaerror_check(ZLM_appenddualpowerconedomain(task, n, numpar, par, &idx));
      break;
    case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE:
      zolmaerror_check(ZLM_appendprimalgeomeanconedomain(task, n, &idx));
      break;
    case ZLM_DOMAIN_DUAL_GEO_MEAN_CONE:
      zolmaerror_check(ZLM_appenddualgeomeanconedomain(task, n, &idx));
      break;
    case ZLM_DOMAIN_SVEC_PSD_CONE:
      zolmaerror_check(ZLM_appendsvecpsdconedomain(task, n, &idx));
      break;
    // A type outside the list above has no append to call and ends in the assertion.
    default: zolmasys_assert(task, SRC, __LINE__, false);
    }
  }
  put_names(task, d.domainname, numdom, ZLM_putdomainname);
}

// Expects data that passed check_data. Elements are created before anything refers to them:
// variables, constraints and matrices before the terms that use them, and expression rows and
// domains before the conic and disjunctive constraints.
void load_data(zlmtaskt *task, const rjson_taskdata &d, const Sizes &s)
{
  if (s.numvar >= 1) {
    zolmaerror_check(ZLM_appendvars(task, clip(s.numvar)));
    zolmaerror_check(ZLM_putvarboundslice(task, 0, clip(s.numvar), d.varbk.data(), d.varbl.data(),
                                          d.varbu.data()));
    // Loops over the types and not over numvar, so a file without types makes no put here.
    for (size_t j = 0; j < d.vartype.size(); ++j)
      zolmaerror_check(ZLM_putvartype(task, static_cast<int32_t>(j), d.vartype[j]));
    put_names(task, d.varname, s.numvar, [](zlmtaskt *t, int64_t j, const char *name) {
      return ZLM_putvarname(t, clip(j), name);
    });
  }
  if (s.numcon >= 1) {
    zolmaerror_check(ZLM_appendcons(task, clip(s.numcon)));
    zolmaerror_check(ZLM_putconboundslice(task, 0, clip(s.numcon), d.conbk.data(), d.conbl.data(),
                                          d.conbu.data()));
    put_names(task, d.conname, s.numcon, [](zlmtaskt *t, int64_t i, const char *name) {
      return ZLM_putconname(t, clip(i), name);
    });
  }
  if (s.numbarvar >= 1) {
    zolmaerror_check(ZLM_appendbarvars(task, clip(s.numbarvar), d.barvardim.data()));
    put_names(task, d.barvarname, s.numbarvar, [](zlmtaskt *t, int64_t j, const char *name) {
      return ZLM_putbarvarname(t, clip(j), name);
    });
  }
  for (int64_t k = 0; k < s.numcone; ++k)
    zolmaerror_check(ZLM_appendcone(task, d.conetype[k], d.conepar[k], clip(d.conemembers.size(k)),
                                    d.conemembers.list(k)));
  put_names(task, d.conename, s.numcone, [](zlmtaskt *t, int64_t k, const char *name) {
    return ZLM_putconename(t, clip(k), name);
  });
  const rjson_triplets &m = d.matrices;
  for (int64_t k = 0; k < s.nummat; ++k) {
    // With offsets {0, 3, 5}, matrix 1 starts at b = 3 and has 5 - 3 = 2 entries. The entry
    // sections below are sliced in the same way.
    const int64_t b = m.term[k];
    ZLMint64t idx = 0;
    zolmaerror_check(ZLM_appendsparsesymmat(task, m.head[k], m.term[k + 1] - b, m.subi.data() + b,
                                            m.subj.data() + b, m.val.data() + b, &idx));
  }
  // Put only when the file states a sense; the fixed term after it is put in every case.
  if (d.sense_given) zolmaerror_check(ZLM_putobjsense(task, d.sense));
  if (!d.objname.empty()) zolmaerror_check(ZLM_putobjname(task, d.objname.c_str()));
  zolmaerror_check(ZLM_putcfix(task, d.cfix));
  if (present(d.csubj))
    zolmaerror_check(ZLM_putclist(task, clip(size(d.csubj)), d.csubj.data(), d.cval.data()));
  if (present(d.qoval))
    zolmaerror_check(
        ZLM_putqobj(task, clip(size(d.qosubi)), d.qosubi.data(), d.qosubj.data(), d.qoval.data()));
  for (size_t k = 0; k < d.barc.var.size(); ++k) {
    const int64_t b = d.barc.term[k];
    zolmaerror_check(ZLM_putbarcj(task, d.barc.var[k], d.barc.term[k + 1] - b,
                                  d.barc.matrices.data() + b, d.barc.weights.data() + b));
  }
  if (present(d.asubi))
    zolmaerror_check(
        ZLM_putaijlist64(task, size(d.asubi), d.asubi.data(), d.asubj.data(), d.aval.data()));
  for (size_t k = 0; k < d.qcon.head.size(); ++k) {
    const int64_t b = d.qcon.term[k];
    zolmaerror_check(ZLM_putqconk(task, d.qcon.head[k], clip(d.qcon.term[k + 1] - b),
                                  d.qcon.subi.data() + b, d.qcon.subj.data() + b,
                                  d.qcon.val.data() + b));
  }
  for (size_t k = 0; k < d.bara.var.size(); ++k) {
    const int64_t b = d.bara.term[k];
    // The row is narrowed to 32 bits, which fits because check_data has shown it to be below
    // numcon.
    zolmaerror_check(ZLM_putbaraij(task, clip(d.bara.row[k]), d.bara.var[k], d.bara.term[k + 1] - b,
                                   d.bara.matrices.data() + b, d.bara.weights.data() + b));
  }
  // The rows must exist before the F, g and barf entries that follow, as those address them by
  // index.
  zolmaerror_check(ZLM_appendafes(task, s.numafe));
  if (present(d.fsubi))
    zolmaerror_check(
        ZLM_putafefentrylist(task, size(d.fsubi), d.fsubi.data(), d.fsubj.data(), d.fval.data()));
  if (present(d.gsubi))
    zolmaerror_check(ZLM_putafeglist(task, size(d.gsubi), d.gsubi.data(), d.gval.data()));
  for (size_t k = 0; k < d.barf.var.size(); ++k) {
    const int64_t b = d.barf.term[k];
    zolmaerror_check(ZLM_putafebarfentry(task, d.barf.row[k], d.barf.var[k], d.barf.term[k + 1] - b,
                                         d.barf.matrices.data() + b, d.barf.weights.data() + b));
  }
  // Must come before the loops below, which pass the file's domain numbers to the task unchanged.
  load_domains(task, d, s.numdom);
  // Decided once for all constraints: either each one takes its own list of constants or all get a
  // null pointer. blists_fit has matched the lists with the expressions.
  const bool accb = holds(d.accb);
  for (int64_t k = 0; k < s.numacc; ++k)
    zolmaerror_check(ZLM_appendacc(task, d.accdomain[k], d.accafeidx.size(k), d.accafeidx.list(k),
                                   accb ? d.accb.list(k) : nullptr));
  put_names(task, d.accname, s.numacc, ZLM_putaccname);
  if (s.numdjc >= 1) {
    zolmaerror_check(ZLM_appenddjcs(task, s.numdjc));
    const bool djcb = holds(d.djcb);
    for (int64_t k = 0; k < s.numdjc; ++k)
      zolmaerror_check(ZLM_putdjc(task, k, d.djcdomain.size(k), d.djcdomain.list(k),
                                  d.djcafeidx.size(k), d.djcafeidx.list(k),
                                  djcb ? d.djcb.list(k) : nullptr, d.djctermsize.size(k),
                                  d.djctermsize.list(k)));
    put_names(task, d.djcname, s.numdjc, ZLM_putdjcname);
  }
}

void load_parameters(zlmtaskt *task, const rjson_params &p)
{
  // Filled again by each lookup below, so their values count only for the name just parsed.
  int32_t index = 0, known = 0, valid = 0;
  for (int64_t k = 0; k < p.symname.count(); ++k) {
    int64_t value = 0;
    // Symbolic entries have both name and value as text, so two things can fail: an unknown name
    // is reported first, and a known name with an unreadable value is reported with that value.
    constnames_parseintparam(p.symname.name(k), p.symvalue.name(k), &index, &value, &known,
                             &valid);
    if (!known)
      zolmaerror_check(resreport_wrn_param_name_int(SRC, __LINE__, task, p.symname.name(k)));
    else if (valid)
      zolmaerror_check(ZLM_putintparam(task, index, static_cast<int32_t>(value)));
    else
      zolmaerror_check(resreport_wrn_param_str_value(SRC, __LINE__, task, p.symvalue.name(k),
                                                     p.symname.name(k)));
  }
  for (int64_t k = 0; k < p.intname.count(); ++k) {
    int64_t value = 0;
    // The value is already a number, so the lookup gets an empty text and serves only to find the
    // index; neither value nor valid is used afterwards.
    constnames_parseintparam(p.intname.name(k), "", &index, &value, &known, &valid);
    if (!known)
      zolmaerror_check(resreport_wrn_param_name_int(SRC, __LINE__, task, p.intname.name(k)));
    else
      zolmaerror_check(ZLM_putintparam(task, index, p.intvalue[k]));
  }
  for (int64_t k = 0; k < p.douname.count(); ++k) {
    double value = 0;
    constnames_parsedouparam(p.douname.name(k), "", &index, &value, &known, &valid);
    if (!known)
      zolmaerror_check(resreport_wrn_param_name_int(SRC, __LINE__, task, p.douname.name(k)));
    else
      zolmaerror_check(ZLM_putdouparam(task, index, p.douvalue[k]));
  }
  for (int64_t k = 0; k < p.strname.count(); ++k) {
    constnames_sparam_index(p.strname.name(k), &index, &known);
    if (!known)
      zolmaerror_check(resreport_wrn_param_name_int(SRC, __LINE__, task, p.strname.name(k)));
  }
}

}  // namespace

// Compares with the sizes passed in, so it can run before the data are in a task. dims needs
// numbarvar elements, as the triangle lengths come from it.
void rjson_check_solutions(const rjson_state &s, int32_t numvar, int32_t numcon, int32_t numcone,
                           int64_t numacc, int32_t numbarvar, const int32_t *dims, zlmtaskt *task)
{
  // A null pointer means that the file has no solution of that kind. The order decides which
  // solution is reported when several are wrong.
  for (const int32_t kind : {ZLM_SOL_BAS, ZLM_SOL_ITR, ZLM_SOL_ITG})
    if (const rjson_solution *sol = s.solutions[kind].get())
      check_solution(task, *sol, kind, numvar, numcon, numcone, numacc, numbarvar, dims);
}

// The vector puts take a bare pointer without a length, so the solution must have passed
// rjson_check_solutions against the sizes of this task.
void rjson_load_solution(const rjson_solution &sol, int32_t kind, zlmtaskt *task,
                         bool store_statuses)
{
  // A solution in the file is a solution of the task, also when it holds no
  // vector (a task without variables and constraints).
  zolmaerror_check(zolmasol_alloc(task, kind));
  using PutKeys = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, const ZLMint32t *);
  using PutValues = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, const ZLMrealt *);
  // Status keys and values need separate tables because their put functions take different element
  // types; absent vectors are skipped in both loops.
  const std::pair<const rjson_array<int32_t> *, PutKeys> keys[] = {{&sol.skx, ZLM_putskx},
                                                                   {&sol.skc, ZLM_putskc}};
  for (const auto &[v, put] : keys)
    if (present(*v)) zolmaerror_check(put(task, kind, v->data()));
  const std::pair<const rjson_array<double> *, PutValues> values[] = {
      {&sol.xx, ZLM_putxx},   {&sol.xc, ZLM_putxc},   {&sol.slx, ZLM_putslx},
      {&sol.sux, ZLM_putsux}, {&sol.slc, ZLM_putslc}, {&sol.suc, ZLM_putsuc},
      {&sol.snx, ZLM_putsnx}, {&sol.y, ZLM_puty}};
  for (const auto &[v, put] : values)
    if (present(*v)) zolmaerror_check(put(task, kind, v->data()));
  // The cone keys have no putter of their own: they go into the solution
  // directly so that a file's keys are not lost.
  if (present(sol.skn) && zolmasol_hasconekeys(kind)) {
    // Copies as many keys as were parsed, so it relies on the earlier check that skn has one key
    // for each cone.
    std::copy(sol.skn.begin(), sol.skn.end(), zolmasol_getskn(task, kind));
  }
  if (holds(sol.barx))
    for (int64_t j = 0; j < sol.barx.count(); ++j)
      zolmaerror_check(ZLM_putbarxj(task, kind, clip(j), sol.barx.list(j)));
  if (holds(sol.bars))
    for (int64_t j = 0; j < sol.bars.count(); ++j)
      zolmaerror_check(ZLM_putbarsj(task, kind, clip(j), sol.bars.list(j)));
  if (holds(sol.doty)) {
    // Read from the task, so the conic constraints must be in it before their dual values are
    // loaded.
    const int64_t numacc = zolmaacc_getnumacc(task);
    for (int64_t i = 0; i < numacc; ++i) {
      // The count is tested first, so that size(i) is read only for a list that exists. The
      // lengths of these lists are compared here for the first time.
      if (i >= sol.doty.count() || zolmaacc_getdim(task, i) != sol.doty.size(i))
        inconsistent(task, "doty");
      zolmaerror_check(ZLM_putaccdoty(task, kind, i, sol.doty.list(i)));
    }
  }
  // With false, the vectors are stored but the file's two statuses are not.
  if (store_statuses) {
    zolmasol_setprosta(task, kind, sol.prosta);
    zolmasol_setsolsta(task, kind, sol.solsta);
  }
}

void rjson_load_task(rjson_state &s, zlmtaskt *task)
{
  if (!s.taskname.empty()) zolmaerror_check(ZLM_puttaskname(task, s.taskname.c_str()));
  // The sizes come from the file's own data, so the solutions are checked against the problem
  // about to be loaded and not against the one still in the task.
  const Sizes sizes = check_data(task, s.data);
  rjson_check_solutions(s, clip(sizes.numvar), clip(sizes.numcon), clip(sizes.numcone),
                        sizes.numacc, clip(sizes.numbarvar), s.data.barvardim.data(), task);
  // The dividing line: both checks must stay above it, since the old contents are gone from here
  // on.
  zolmadat_cleartask(task);
  load_data(task, s.data, sizes);
  // After load_data, because the solution puts address variables, constraints and cones that must
  // already exist.
  for (const int32_t kind : {ZLM_SOL_BAS, ZLM_SOL_ITR, ZLM_SOL_ITG})
    if (s.solutions[kind]) rjson_load_solution(*s.solutions[kind], kind, task, true);
  load_parameters(task, s.params);
}
