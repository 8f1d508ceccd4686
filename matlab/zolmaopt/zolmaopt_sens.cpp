// zolmaopt: sensitivity analysis requests. prob.duasen.sub lists variables
// for the dual analysis; prob.prisen.cons and .vars list constraints and
// variables whose upper (subu) or lower (subl) bound is analysed. They are
// read with the problem, run after a successful optimization and returned
// as res.duasen and res.prisen.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zolmaopt.h"

namespace zolmaopt {

namespace {

// Side marks of a primal list entry: 0 lower bound, 1 upper bound, 2 fixed.
int32_t parse_sensitivity_lists(const mxArray *subu, const char *uname, const mxArray *subl,
                                const char *lname, const std::vector<int32_t> &keys,
                                sensitivity_list &list)
{
  // Highest zero-based position the entries may name. With no keys it is -1, so an entry of either
  // list is then refused.
  const long long largest = static_cast<long long>(keys.size()) - 1;
  int32_t code = RES_OK;
  struct side { const mxArray *a; const char *name; size_t count; bool upper; };
  const side sides[] = {{subu, uname, list.nu, true}, {subl, lname, list.nl, false}};
  // The subu entries are appended before the subl entries, so positions 0 to nu - 1 of index and
  // mark belong to subu and the rest to subl. primal_struct splits the results at that same point,
  // so the order of sides must stay as it is.
  for (const side &s : sides)
    for (size_t i = 0; i < s.count && code == RES_OK; ++i) {
      long long t;
      // Entries count from 1 as in MATLAB and are stored from 0. With 3 keys, entry 3 becomes
      // index 2 and passes, while entry 4 becomes 3, exceeds largest (2) and is reported under its
      // own 1-based place in the list.
      if (!truncate_index(mxGetPr(s.a)[i], &t) || t - 1 < 0 || t - 1 > largest) {
        print_error(RES_ARG, "%s[%zu]", s.name, i + 1);
        return RES_ARG;
      }
      int32_t key = keys[t - 1];
      // A fixed item is marked 2 whichever list names it; otherwise the mark records the side the
      // entry came from.
      int32_t mark = key == ZLM_BK_FX ? 2 : s.upper ? 1 : 0;
      // An item whose key is ZLM_BK_LO is refused in subu, and one whose key is ZLM_BK_UP in subl,
      // since the side asked for has no bound to analyse. A fixed item has both and is accepted in
      // either list.
      if (key != ZLM_BK_FX && key == (s.upper ? ZLM_BK_LO : ZLM_BK_UP)) {
        print_error(RES_ARG, "%s[%zu]", s.name, i + 1);
        code = RES_ARG;
      }
      list.index.push_back(static_cast<int32_t>(t - 1));
      list.mark.push_back(mark);
    }
  return code;
}

// Fills one list in three steps: the counts nu and nl from the shapes, then the indices and marks,
// then the result arrays sized from the counts. The keys must be those of the items that the list
// indexes, constraints for cons and variables for vars, because they give both the valid range and
// the sides an item has.
int32_t read_primal_list(const mxArray *prisen, const char *which,
                         const std::vector<int32_t> &keys, sensitivity_list &list)
{
  // The results are sized even for a list not asked for: the analysis call
  // takes the result arrays of both lists.
  list.results.assign(4, std::vector<double>());
  const mxArray *s = field(prisen, which);
  // Returning here leaves four empty result vectors, which run_sensitivity can still index when
  // only the other list has entries.
  if (!s) return RES_OK;
  int32_t code = RES_OK;
  const mxArray *sub[2] = {field(s, "subu"), field(s, "subl")};
  char names[2][64];
  for (int k = 0; k < 2; ++k) {
    std::snprintf(names[k], sizeof names[k], "prob.prisen.%s.%s", which, k ? "subl" : "subu");
    if (!sub[k]) continue;
    if (is_dense_vector(sub[k]) && mxIsDouble(sub[k])) {
      (k ? list.nl : list.nu) = count_elements(sub[k]);
    } else if (present(sub[k])) {
      // An empty value is passed over as if it had not been given; one that has content but is not
      // a dense double vector is an error. The loop goes on after it, so both lists are reported
      // if both are bad.
      print_error(RES_ARG, "%s", names[k]);
      code = RES_ARG;
    }
  }
  // One of the two pointers may be null here. Its count then adds no passes to the parsing loop,
  // which reads the data only inside a pass.
  if (code == RES_OK && list.nu + list.nl > 0)
    code = parse_sensitivity_lists(sub[0], names[0], sub[1], names[1], keys, list);
  // One slot per entry in each of the four arrays, subu first. With nu = 2 and nl = 3 there are
  // five: slots 0 and 1 for subu, 2 to 4 for subl.
  list.results.assign(4, std::vector<double>(list.nu + list.nl, 0.0));
  return code;
}

// Copies n values into a new 1 x n array, or gives null when it cannot be created. The array
// belongs to the caller until it is set into a structure.
mxArray *row_of(const double *v, size_t n)
{
  mxArray *a = mxCreateDoubleMatrix(1, n, mxREAL);
  if (a && n) std::memcpy(mxGetPr(a), v, n * sizeof(double));  // infinities stay infinities
  return a;
}

// res.prisen.cons or .vars: ranges and prices of the subu and subl entries.
mxArray *primal_struct(const sensitivity_list &list)
{
  // The four lower-bound names come first and the upper-bound names follow in the same order,
  // which is what lets the loop below use field k for one side and 4 + k for the other.
  static const char *const names[] = {"lr_bl", "rr_bl", "ls_bl", "rs_bl",
                                      "lr_bu", "rr_bu", "ls_bu", "rs_bu"};
  mxArray *s = mxCreateStructMatrix(1, 1, 8, const_cast<const char **>(names));
  if (!s) return nullptr;
  // results: left price, right price, left range, right range.
  static const int order[4] = {2, 3, 0, 1};
  // Ranges come first in the structure but last in results, hence the lookup: k = 0 takes
  // results[2] into lr_bl and lr_bu, and k = 2 takes results[0] into ls_bl and ls_bu.
  for (int k = 0; k < 4; ++k) {
    const std::vector<double> &r = list.results[order[k]];
    // The subl values start after the nu values of subu. A side without entries keeps its four
    // fields unset, which MATLAB shows as [].
    if (list.nl) mxSetFieldByNumber(s, 0, k, row_of(r.data() + list.nu, list.nl));
    if (list.nu) mxSetFieldByNumber(s, 0, 4 + k, row_of(r.data(), list.nu));
  }
  return s;
}

}  // namespace

// Reads the dual list first and the primal lists only if that succeeded. Each accepted entry
// becomes a zero-based index, and the result arrays are sized here so that run_sensitivity can
// write straight into them.
int32_t read_sensitivity(const mxArray *prob, const std::vector<int32_t> &conkeys,
                         const std::vector<int32_t> &varkeys, sensitivity &sens)
{
  int32_t code = RES_OK;
  const mxArray *duasen = field(prob, "duasen");
  // Tests whether the field exists, not whether it holds anything, so the flag is also set for an
  // empty duasen.
  sens.dual_asked = mxGetFieldNumber(prob, "duasen") >= 0;
  if (duasen) {
    const mxArray *sub = field(duasen, "sub");
    if (sub && is_dense_vector(sub) && mxIsDouble(sub)) {
      size_t d = count_elements(sub);
      for (size_t i = 0; i < d && code == RES_OK; ++i) {
        long long t;
        // With 5 variables the entries 1 to 5 are accepted and stored as 0 to 4. The first bad
        // entry ends the loop.
        if (!truncate_index(mxGetPr(sub)[i], &t) || t - 1 < 0 ||
            t - 1 >= static_cast<long long>(varkeys.size())) {
          print_error(RES_ARG, "%s[%zu]", "prob.duasen.sub", i + 1);
          code = RES_ARG;
        } else {
          sens.dual.push_back(static_cast<int32_t>(t - 1));
        }
      }
    } else if (present(sub)) {
      print_error(RES_ARG, "prob.duasen.sub");
      code = RES_ARG;
    }
  }
  // Must follow the loop above, since the length of the four arrays is the number of entries
  // accepted.
  sens.dual_results.assign(4, std::vector<double>(sens.dual.size(), 0.0));
  const mxArray *prisen = field(prob, "prisen");
  sens.primal_asked = mxGetFieldNumber(prob, "prisen") >= 0;
  if (code == RES_OK && mxIsStruct(prisen)) {
    code = read_primal_list(prisen, "cons", conkeys, sens.cons);
    if (code == RES_OK) code = read_primal_list(prisen, "vars", varkeys, sens.vars);
  }
  return code;
}

// Runs the primal analysis for both lists in one call, then the dual analysis if the first did not
// fail. Either is left out when it has no entries. The results go into the arrays sized while
// reading, so the lists must not change in between.
int32_t run_sensitivity(ZLMtask_t task, sensitivity &sens)
{
  int32_t code = RES_OK;
  if (!sens.cons.index.empty() || !sens.vars.index.empty()) {
    int32_t m = 0, n = 0;
    ZLM_getnumcon(task, &m);
    ZLM_getnumvar(task, &n);
    std::vector<int32_t> bkc(m), bkx(n);
    // Only the bound keys are wanted, so the two bound arrays are passed as null. The keys come
    // from the task itself and not from those used while reading.
    if (m) ZLM_getconboundslice(task, 0, m, bkc.data(), nullptr, nullptr);
    if (n) ZLM_getvarboundslice(task, 0, n, bkx.data(), nullptr, nullptr);
    // A fixed item or an upper-bound entry is analysed at its upper bound.
    auto marks = [](const sensitivity_list &l, const std::vector<int32_t> &keys) {
      std::vector<int32_t> out;
      for (size_t i = 0; i < l.index.size(); ++i)
        out.push_back(keys[l.index[i]] == ZLM_BK_FX || l.mark[i] == 1 ? ZLM_MARK_UP : ZLM_MARK_LO);
      return out;
    };
    std::vector<int32_t> mc = marks(sens.cons, bkc), mv = marks(sens.vars, bkx);
    auto &rc = sens.cons.results, &rv = sens.vars.results;
    // The four arrays of each list go in as left price, right price, left range and right range,
    // the order primal_struct relies on.
    code = ZLM_primalsensitivity(task, static_cast<int32_t>(sens.cons.index.size()),
                                 sens.cons.index.data(), mc.data(),
                                 static_cast<int32_t>(sens.vars.index.size()),
                                 sens.vars.index.data(), mv.data(), rc[0].data(), rc[1].data(),
                                 rc[2].data(), rc[3].data(), rv[0].data(), rv[1].data(),
                                 rv[2].data(), rv[3].data());
  }
  if (code == RES_OK && !sens.dual.empty()) {
    auto &r = sens.dual_results;
    code = ZLM_dualsensitivity(task, static_cast<int32_t>(sens.dual.size()), sens.dual.data(),
                               r[0].data(), r[1].data(), r[2].data(), r[3].data());
  }
  return code;
}

// Adds a field only for an analysis that had entries. The structure res must already have the
// fields duasen and prisen, because mxSetField does not create a missing one.
int32_t sensitivity_to_struct(const sensitivity &sens, mxArray *res)
{
  if (!sens.dual.empty()) {
    static const char *const names[] = {"lr_c", "rr_c", "ls_c", "rs_c"};
    mxArray *s = mxCreateStructMatrix(1, 1, 4, const_cast<const char **>(names));
    if (!s) return RES_SPACE;
    // Attached before it is filled, so that on a later failure the structure is released together
    // with res.
    mxSetField(res, 0, "duasen", s);
    const size_t d = sens.dual.size();
    // Same reordering as in primal_struct: the fields start with the ranges, the results with the
    // prices.
    static const int order[4] = {2, 3, 0, 1};
    for (int k = 0; k < 4; ++k) {
      mxArray *v = row_of(sens.dual_results[order[k]].data(), d);
      if (!v) return RES_SPACE;
      mxSetFieldByNumber(s, 0, k, v);
    }
  }
  const bool vars = !sens.vars.index.empty(), cons = !sens.cons.index.empty();
  if (vars || cons) {
    // The fields are chosen by what was analysed, so a list without entries has no field at all
    // instead of an empty one.
    std::vector<const char *> names;
    if (vars) names.push_back("vars");
    if (cons) names.push_back("cons");
    mxArray *s = mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data());
    if (!s) return RES_SPACE;
    mxSetField(res, 0, "prisen", s);
    if (vars) {
      mxArray *v = primal_struct(sens.vars);
      if (!v) return RES_SPACE;
      mxSetField(s, 0, "vars", v);
    }
    if (cons) {
      mxArray *c = primal_struct(sens.cons);
      if (!c) return RES_SPACE;
      mxSetField(s, 0, "cons", c);
    }
  }
  return RES_OK;
}

}  // namespace zolmaopt
