// zolmaopt: the task's solutions as res.sol, one 1 x 1 structure per
// defined solution (itr, bas, int) with statuses, status keys (text or
// numbers), primal and dual values and objective values.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zolmaopt.h"

namespace zolmaopt {

namespace {

// These lists must hold every name that solution_struct sets for the kind, since mxSetField does
// not add fields. They also fix the order in which MATLAB shows them.
const char *const k_itr_fields[] = {"prosta", "solsta", "skc", "skx", "skn", "xc",
                                    "xx", "barx", "y", "slc", "suc", "slx",
                                    "sux", "snx", "bars", "doty", "pobjval", "dobjval"};
const char *const k_bas_fields[] = {"prosta", "solsta", "skc", "skx", "xc", "xx", "y",
                                    "slc", "suc", "slx", "sux", "pobjval", "dobjval"};
const char *const k_int_fields[] = {"prosta", "solsta", "skc", "skx", "xc", "xx", "pobjval"};

// Ties a solution's code in the solver to its field name in res.sol and to the members of its
// structure. nfields must equal the length of fields, as the pointer alone does not carry it.
struct solution_kind {
  int32_t which;
  const char *name;
  const char *const *fields;
  int nfields;
};

// The order here is the order of the fields in res.sol. The counts are written by hand and have to
// follow any change to the name lists above.
const solution_kind k_kinds[] = {
    {ZLM_SOL_ITR, "itr", k_itr_fields, 18},
    {ZLM_SOL_BAS, "bas", k_bas_fields, 13},
    {ZLM_SOL_ITG, "int", k_int_fields, 7},
};

// The new column is zero-filled, and a length of 0 gives a 0 x 1 array, so a member without items
// still gets a value.
mxArray *column(size_t len)
{
  return mxCreateDoubleMatrix(len, 1, mxREAL);
}

// Status keys as a double column or as a len x 2 char array of key texts.
mxArray *keys_array(ZLMtask_t task, const int32_t *keys, size_t len, int statuskeys)
{
  if (statuskeys) {
    mxArray *a = column(len);
    if (a)
      for (size_t i = 0; i < len; ++i) mxGetPr(a)[i] = keys[i];
    return a;
  }
  // rows points into the strings held by texts. Both vectors get their full size at once, because
  // growing texts later could move the strings and leave rows dangling.
  std::vector<std::string> texts(len);
  std::vector<const char *> rows(len);
  for (size_t i = 0; i < len; ++i) {
    char str[ZLM_MAX_STR_LEN] = {};
    ZLM_sktostr(task, keys[i], str);
    texts[i] = str;
    // Pads or cuts each text to two characters so that the array is two columns wide. The pointer
    // is taken only afterwards, since resizing may move the buffer.
    texts[i].resize(2, ' ');
    rows[i] = texts[i].c_str();
  }
  // Without rows there is no string to take a width from, so the 0 x 2 shape is made directly.
  if (len == 0) return mxCreateNumericMatrix(0, 2, mxCHAR_CLASS, mxREAL);
  return mxCreateCharMatrixFromStrings(len, rows.data());
}

// Gives the number itself when statuskeys is nonzero, otherwise its text. The flag problem picks
// the translator, as problem and solution statuses are separate sets of codes.
mxArray *status_array(ZLMtask_t task, int32_t value, bool problem, int statuskeys)
{
  if (statuskeys) return mxCreateDoubleScalar(value);
  char str[ZLM_MAX_STR_LEN] = {};
  if (problem) ZLM_prostatostr(task, value, str);
  else ZLM_solstatostr(task, value, str);
  return mxCreateString(str);
}

// Turns a failed creation into RES_SPACE, so callers can pass a freshly created array without
// testing it. After success the structure owns the value.
int32_t set(mxArray *s, const char *name, mxArray *value)
{
  if (!value) return RES_SPACE;
  mxSetField(s, 0, name, value);
  return RES_OK;
}

// One solution's structure; the members are set into it as they are made,
// so a failure leaves what was set and destroying the structure frees all.
int32_t solution_struct(ZLMtask_t task, const solution_kind &kind, const task_sizes &s,
                        int statuskeys, mxArray *sol)
{
  const int32_t w = kind.which;
  // Only the interior solution has cone keys, snx, semidefinite parts and doty; the integer
  // solution has no dual values.
  const bool itr = w == ZLM_SOL_ITR, dual = w != ZLM_SOL_ITG;
  int32_t code = RES_OK;
  int32_t prosta = 0, solsta = 0;
  code = ZLM_getprosta(task, w, &prosta);
  if (code == RES_OK) code = ZLM_getsolsta(task, w, &solsta);
  if (code == RES_OK) code = set(sol, "prosta", status_array(task, prosta, true, statuskeys));
  if (code == RES_OK) code = set(sol, "solsta", status_array(task, solsta, false, statuskeys));

  // One buffer serves the three key sets in turn. With m = 3, n = 4 and k = 2, skc fills places 0
  // to 2, skx 3 to 6 and skn 7 and 8. The cast makes the sum run in size_t, not in 32 bits.
  std::vector<int32_t> keys(static_cast<size_t>(s.m) + s.n + s.k);
  if (code == RES_OK && s.m > 0) code = ZLM_getskcslice(task, w, 0, s.m, keys.data());
  if (code == RES_OK && s.n > 0) code = ZLM_getskxslice(task, w, 0, s.n, keys.data() + s.m);
  if (code == RES_OK && itr && s.k > 0) code = ZLM_getskn(task, w, keys.data() + s.m + s.n);
  if (code == RES_OK) code = set(sol, "skc", keys_array(task, keys.data(), s.m, statuskeys));
  if (code == RES_OK)
    code = set(sol, "skx", keys_array(task, keys.data() + s.m, s.n, statuskeys));
  if (code == RES_OK && itr)
    code = set(sol, "skn", keys_array(task, keys.data() + s.m + s.n, s.k, statuskeys));

  using slice_getter = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t, ZLMint32t, ZLMrealt *);
  // Describes a vector member whose getter has the common slice signature. of_constraints picks
  // the length m or n, and wanted says whether this kind of solution has the member.
  struct member {
    const char *name;
    slice_getter get;
    bool of_constraints;
    bool wanted;
  };
  const member members[] = {
      {"xc", ZLM_getxcslice, true, true},      {"xx", ZLM_getxxslice, false, true},
      {"y", ZLM_getyslice, true, dual},        {"slc", ZLM_getslcslice, true, dual},
      {"suc", ZLM_getsucslice, true, dual},    {"slx", ZLM_getslxslice, false, dual},
      {"sux", ZLM_getsuxslice, false, dual},   {"snx", ZLM_getsnxslice, false, itr},
  };
  for (const member &mb : members) {
    if (code != RES_OK || !mb.wanted) continue;
    int32_t len = mb.of_constraints ? s.m : s.n;
    mxArray *a = column(len);
    // The array is handed to the structure before it is filled, so a failing getter leaves nothing
    // to free here. The getter is not called for length 0.
    code = set(sol, mb.name, a);
    if (code == RES_OK && len > 0) code = mb.get(task, w, 0, len, mxGetPr(a));
  }
  if (code == RES_OK && itr) {
    // Both arrays are created before either is attached. If attaching barx fails, bars still has
    // no owner and is destroyed in the else branch; doty is treated the same way below.
    mxArray *barx = column(s.barlen), *bars = column(s.barlen);
    code = set(sol, "barx", barx);
    if (code == RES_OK) code = set(sol, "bars", bars);
    else mxDestroyArray(bars);
    if (code == RES_OK && s.numbarvar > 0)
      code = ZLM_getbarxslice(task, w, 0, s.numbarvar, s.barlen, mxGetPr(barx));
    if (code == RES_OK && s.numbarvar > 0)
      code = ZLM_getbarsslice(task, w, 0, s.numbarvar, s.barlen, mxGetPr(bars));
    mxArray *doty = column(s.r);
    if (code == RES_OK) code = set(sol, "doty", doty);
    else mxDestroyArray(doty);
    if (code == RES_OK && s.r > 0) code = ZLM_getaccdotys(task, w, mxGetPr(doty));
  }
  double pobj = 0, dobj = 0;
  ZLM_getprimalobj(task, w, &pobj);
  if (code == RES_OK) code = set(sol, "pobjval", mxCreateDoubleScalar(pobj));
  if (code == RES_OK && dual) {
    ZLM_getdualobj(task, w, &dobj);
    code = set(sol, "dobjval", mxCreateDoubleScalar(dobj));
  }
  return code;
}

// A failing query counts as not defined, so callers see one yes or no and no error code.
bool is_defined(ZLMtask_t task, int32_t which)
{
  ZLMbooleant def = 0;
  return ZLM_solutiondef(task, which, &def) == ZLM_RES_OK && def;
}

}  // namespace

// Besides the counts, this builds the place of each semidefinite variable in one joined vector.
// Lengths 6, 3 and 10, added to a barlen of 0, give offsets 0, 6 and 9 and a final barlen of 19.
// The offset is stored before the length is added.
task_sizes read_task_sizes(ZLMtask_t task)
{
  task_sizes s;
  ZLM_getnumcon(task, &s.m);
  ZLM_getnumvar(task, &s.n);
  ZLM_getnumcone(task, &s.k);
  ZLM_getaccntot(task, &s.r);
  ZLM_getnumbarvar(task, &s.numbarvar);
  for (int32_t j = 0; j < s.numbarvar; ++j) {
    ZLMint64t len = 0;
    ZLM_getlenbarvarj(task, j, &len);
    s.baroffset.push_back(s.barlen);
    s.barlen += len;
  }
  return s;
}

// Uses the same test as solutions_to_struct, so false here means that function would leave res
// unchanged.
bool any_solution_defined(ZLMtask_t task)
{
  for (const solution_kind &kind : k_kinds)
    if (is_defined(task, kind.which)) return true;
  return false;
}

// Goes over the kinds twice: first to collect the names that shape res.sol, then to fill one
// structure per name. Each structure is attached before it is filled, so after a failure
// everything made so far hangs on res and is freed with it.
int32_t solutions_to_struct(ZLMtask_t task, int statuskeys, mxArray *res)
{
  std::vector<const char *> names;
  for (const solution_kind &kind : k_kinds)
    if (is_defined(task, kind.which)) names.push_back(kind.name);
  if (names.empty()) return RES_OK;
  mxArray *sol = mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data());
  if (!sol) return RES_SPACE;
  mxSetField(res, 0, "sol", sol);
  const task_sizes s = read_task_sizes(task);
  int32_t code = RES_OK;
  for (const solution_kind &kind : k_kinds) {
    if (code != RES_OK || !is_defined(task, kind.which)) continue;
    mxArray *one = mxCreateStructMatrix(1, 1, kind.nfields, const_cast<const char **>(kind.fields));
    if (!one) return RES_SPACE;
    mxSetField(sol, 0, kind.name, one);
    code = solution_struct(task, kind, s, statuskeys, one);
  }
  return code;
}

}  // namespace zolmaopt
