// zolmaopt: the parts of prob that drive actions: initial solutions in
// prob.sol (status keys as codes or two-letter texts, values as dense
// vectors) stored into the task, and the weights of the primal feasibility
// repair in prob.primalrepair.
#include <cmath>
#include <cstring>
#include <vector>

#include "zolmaopt.h"

namespace zolmaopt {

namespace {

// Status keys of count items from a dense vector of codes or a count x 2
// char array of key texts; absent or empty gives all zeros.
int32_t convert_status_keys(ZLMtask_t task, size_t count, const mxArray *f, const char *fname,
                            const char *solname, std::vector<int32_t> &keys)
{
  keys.assign(count, 0);
  if (!present(f)) return RES_OK;
  if (mxIsDouble(f) && is_vector_of_length(f, count, false)) {
    const double *v = mxGetPr(f);
    for (size_t i = 0; i < count; ++i) {
      char str[ZLM_MAX_STR_LEN];
      // Truncation must land in the int32 range before the cast, which is otherwise undefined. The
      // open limits allow for the fraction: 2147483647.5 passes and becomes 2147483647, while
      // 2147483648 fails. NaN fails both comparisons.
      bool ok = v[i] > -2147483649.0 && v[i] < 2147483648.0;
      if (ok) keys[i] = static_cast<int32_t>(std::trunc(v[i]));
      // The conversion to text serves only to check that the code is a known status key; the text
      // is not used.
      if (!ok || ZLM_sktostr(task, keys[i], str) != ZLM_RES_OK) {
        print_error(RES_ARG, "prob.sol.%s.%s(%zu)", solname, fname, i + 1);
        return RES_ARG;
      }
    }
    return RES_OK;
  }
  if (mxIsChar(f) && mxGetM(f) == count && mxGetN(f) == 2) {
    char *all = get_string(f);  // column-major: row i is all[i], all[count + i]
    if (!all) return RES_SPACE;
    int32_t code = RES_OK;
    for (size_t i = 0; i < count && code == RES_OK; ++i) {
      // With count = 3, the second row is made of all[1] and all[4]. The added zero ends the text
      // for the lookup.
      char str[3] = {all[i], all[count + i], 0};
      if (ZLM_strtosk(task, str, &keys[i]) != ZLM_RES_OK) {
        print_error(RES_ARG, "prob.sol.%s.%s(%zu)", solname, fname, i + 1);
        // Sets the code instead of returning, so that the buffer is still freed after the loop.
        code = RES_ARG;
      }
    }
    mxFree(all);
    return code;
  }
  print_error(RES_ARG, "prob.sol.%s.%s", solname, fname);
  return RES_ARG;
}

// kind selects the length the vector must have, and the three flags say which solutions take it. A
// member given for a solution that does not take it is ignored.
struct value_field {
  const char *name;
  char kind;  // 'm' constraints, 'n' variables, 'L' semidefinite, 'r' ACC rows
  bool itr, bas, itg;
};

// The order is fixed: put_one_solution uses positions 0 to 7 as consecutive arguments, 8 and 9 for
// barx and bars, and 10 for doty. A new row also changes the count of 11 used there.
const value_field k_values[] = {
    {"xc", 'm', true, true, true},    {"xx", 'n', true, true, true},
    {"y", 'm', true, true, false},    {"slc", 'm', true, true, false},
    {"suc", 'm', true, true, false},  {"slx", 'n', true, true, false},
    {"sux", 'n', true, true, false},  {"snx", 'n', true, false, false},
    {"barx", 'L', true, false, false}, {"bars", 'L', true, false, false},
    {"doty", 'r', true, false, false},
};

// Checks all keys and values before anything is stored, so malformed input for this solution
// leaves the task as it was.
int32_t put_one_solution(ZLMtask_t task, const task_sizes &c, int32_t which, const char *solname,
                         const mxArray *s)
{
  std::vector<int32_t> skc, skx, skn;
  int32_t code = convert_status_keys(task, c.m, field(s, "skc"), "skc", solname, skc);
  if (code == RES_OK) code = convert_status_keys(task, c.n, field(s, "skx"), "skx", solname, skx);
  if (code == RES_OK && which == ZLM_SOL_ITR && c.k > 0)
    code = convert_status_keys(task, c.k, field(s, "skn"), "skn", solname, skn);
  if (code != RES_OK) return code;
  // A member that is absent, empty or not taken by this solution stays null and is passed on as
  // null.
  const double *values[11] = {};
  for (size_t v = 0; v < 11; ++v) {
    const value_field &vf = k_values[v];
    bool used = which == ZLM_SOL_ITR ? vf.itr : which == ZLM_SOL_BAS ? vf.bas : vf.itg;
    const mxArray *a = field(s, vf.name);
    if (!used || !present(a)) continue;
    size_t len = vf.kind == 'm' ? c.m : vf.kind == 'n' ? c.n : vf.kind == 'L' ? c.barlen : c.r;
    if (!mxIsDouble(a) || !is_vector_of_length(a, len, false)) {
      print_error(RES_ARG, "prob.sol.%s.%s", solname, vf.name);
      if (code == RES_OK) code = RES_ARG;
      // Goes on to the next member, so every vector of the wrong type or length is reported in one
      // run.
      continue;
    }
    // Points into the MATLAB array without copying, so prob must stay alive until the values have
    // been passed to the task.
    values[v] = mxGetPr(a);
  }
  if (code != RES_OK) return code;
  // The keys were read only for an interior solution with cones. In the other cases the vector is
  // filled with k zeros.
  if (skn.empty()) skn.assign(static_cast<size_t>(c.k), 0);
  code = ZLM_putsolutionnew(task, which, skc.data(), skx.data(), skn.data(), values[0], values[1],
                            values[2], values[3], values[4], values[5], values[6], values[7],
                            values[10]);
  // The semidefinite values are not part of the call above and are stored one variable at a time.
  // baroffset[j] gives the start of variable j in the joined vector, the same layout in which
  // solution_struct returns barx and bars.
  for (int32_t j = 0; j < c.numbarvar && code == RES_OK && which == ZLM_SOL_ITR; ++j) {
    if (values[8]) code = ZLM_putbarxj(task, which, j, values[8] + c.baroffset[j]);
    if (code == RES_OK && values[9]) code = ZLM_putbarsj(task, which, j, values[9] + c.baroffset[j]);
  }
  return code;
}

}  // namespace

// Stores the given solutions in the order itr, bas, int and stops at the first failure. Solutions
// stored before it remain in the task. The sizes are read once from the task, so the problem data
// must already be in it.
int32_t put_initial_solutions(ZLMtask_t task, const mxArray *prob)
{
  const mxArray *sol = field(prob, "sol");
  if (!present(sol)) return RES_OK;
  if (!mxIsStruct(sol)) {
    print_error(RES_ARG, "prob.sol");
    return RES_ARG;
  }
  const task_sizes c = read_task_sizes(task);
  static const struct { int32_t which; const char *name; } sols[] = {
      {ZLM_SOL_ITR, "itr"}, {ZLM_SOL_BAS, "bas"}, {ZLM_SOL_ITG, "int"}};
  int32_t code = RES_OK;
  for (const auto &s : sols) {
    const mxArray *one = field(sol, s.name);
    if (code != RES_OK || !one) continue;
    if (!mxIsStruct(one)) {
      print_error(RES_ARG, "prob.sol.%s", s.name);
      code = RES_ARG;
      continue;
    }
    code = put_one_solution(task, c, s.which, s.name, one);
  }
  return code;
}

int32_t primal_repair(ZLMtask_t task, const mxArray *prob)
{
  const mxArray *pr = field(prob, "primalrepair");
  if (!pr || !mxIsStruct(pr)) {
    print_error(RES_ARG, "prob.primalrepair");
    return RES_ARG;
  }
  int32_t m = 0, n = 0;
  ZLM_getnumcon(task, &m);
  ZLM_getnumvar(task, &n);
  static const struct { const char *name; bool cons; } weights[] = {
      {"wuc", true}, {"wlc", true}, {"wux", false}, {"wlx", false}};
  // A weight vector that is not given keeps its null pointer, which is passed on to the repair
  // call.
  const double *w[4] = {};
  int32_t code = RES_OK;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && code != RES_OK) break;
    const mxArray *a = field(pr, weights[i].name);
    if (!a) continue;
    if (!is_vector_of_length(a, weights[i].cons ? m : n, false) || (present(a) && !mxIsDouble(a))) {
      print_error(RES_ARG, "prob.primalrepair.%s", weights[i].name);
      code = RES_DIM;
      continue;
    }
    w[i] = present(a) ? mxGetPr(a) : nullptr;
  }
  if (code != RES_OK) return code;
  // The table lists the upper weights first but the call takes the lower ones first, so each pair
  // is swapped: wlc, wuc, wlx, wux.
  return ZLM_primalrepair(task, w[1], w[0], w[3], w[2]);
}

}  // namespace zolmaopt
