// zolmaopt: the MATLAB problem structure prob turned into the call's task.
// Input: a 1 x 1 structure with the constraint matrix a (m x n, full or
// sparse), the objective c and cfix, the bounds blc, buc, blx, bux, the
// quadratic terms qosubi/qosubj/qoval and qcsubk/qcsubi/qcsubj/qcval,
// the integer variables ints.sub and the names; indices are 1-based.
// Every failed check prints one error line and gives its response code;
// the task keeps what was appended before a failure.
#include <cmath>
#include <cstring>
#include <vector>

#include "zolmaopt.h"

namespace zolmaopt {

namespace {

// Fields whose conversion this module does not offer yet; a problem that
// uses one is refused rather than solved without it.
struct bounds {
  // The three arrays run parallel, one entry per constraint or variable. A side without a bound
  // holds -1e30 or 1e30, and the key tells which sides count.
  std::vector<int32_t> keys;
  std::vector<double> lower, upper;
};

// Bound keys and values of one dimension of length len from its lower and
// upper arrays, under the task's data tolerances.
int32_t convert_bounds(ZLMtask_t task, size_t len, const char *lname, const mxArray *low,
                       const char *uname, const mxArray *up, bounds &b)
{
  double tolx = 0, binf = 0;
  ZLM_getdouparam(task, ZLM_DPAR_DATA_TOL_X, &tolx);
  ZLM_getdouparam(task, ZLM_DPAR_DATA_TOL_BOUND_INF, &binf);
  // Starts with all entries free; the lower pass and then the upper pass narrow them. An absent
  // array therefore leaves its side unbounded.
  b.keys.assign(len, ZLM_BK_FR);
  b.lower.assign(len, -1e30);
  b.upper.assign(len, 1e30);
  if (present(low) && !is_vector_of_length(low, len, true)) {
    print_error(RES_DIM, "prob.%s has invalid dimension", lname);
    return RES_DIM;
  }
  if (present(up) && !is_vector_of_length(up, len, true)) {
    print_error(RES_DIM, "prob.%s has invalid dimension", uname);
    return RES_DIM;
  }
  int32_t code = RES_OK;
  if (present(low)) {
    const double *v = mxGetPr(low);
    if (mxIsSparse(low)) {
      // In a sparse array an entry that is not stored means 0, so the rows begin with a lower
      // bound of 0. With length 3 and just a 5 stored in row 2, the lower bounds become 0, 5, 0.
      b.keys.assign(len, ZLM_BK_LO);
      b.lower.assign(len, 0.0);
      const mwIndex *ir = mxGetIr(low), *jc = mxGetJc(low);
      // A sparse column vector keeps its number of stored entries in jc[1].
      for (mwIndex p = 0; p < jc[1]; ++p) {
        size_t i = ir[p];
        if (v[p] >= binf) {
          print_error(ZLM_RES_ERR_INFINITE_BOUND, "%s[%zu] is too large", lname, i + 1);
          code = ZLM_RES_ERR_INFINITE_BOUND;
        } else if (std::isfinite(v[p])) {
          b.keys[i] = ZLM_BK_LO;
          b.lower[i] = v[p];
        } else {
          // A stored -Inf or NaN means no lower bound, so the bound of 0 assumed above is taken
          // back.
          b.keys[i] = ZLM_BK_FR;
          b.lower[i] = -1e30;
        }
      }
    } else {
      // In a full array -Inf and NaN need no branch, because the entry is still free from the
      // start. A value of binf or more cannot be a lower bound and ends the loop with an error.
      for (size_t i = 0; i < len && code == RES_OK; ++i) {
        if (v[i] >= binf) {
          print_error(ZLM_RES_ERR_INFINITE_BOUND, "%s[%zu] is too large", lname, i + 1);
          code = ZLM_RES_ERR_INFINITE_BOUND;
        } else if (std::isfinite(v[i])) {
          b.keys[i] = ZLM_BK_LO;
          b.lower[i] = v[i];
        }
      }
    }
  }
  if (present(up) && code == RES_OK) {
    const double *v = mxGetPr(up);
    if (mxIsSparse(up)) {
      // As for the lower side, entries that are not stored mean an upper bound of 0. The key
      // combines with the lower pass: LO becomes RA, anything else becomes UP.
      for (size_t i = 0; i < len; ++i) {
        b.upper[i] = 0.0;
        b.keys[i] = b.keys[i] == ZLM_BK_LO ? ZLM_BK_RA : ZLM_BK_UP;
      }
      const mwIndex *ir = mxGetIr(up), *jc = mxGetJc(up);
      for (mwIndex p = 0; p < jc[1] && code == RES_OK; ++p) {
        size_t i = ir[p];
        if (v[p] <= -binf) {
          print_error(ZLM_RES_ERR_INFINITE_BOUND, "%s[%zu] is too small", uname, i + 1);
          code = ZLM_RES_ERR_INFINITE_BOUND;
        } else if (std::isfinite(v[p])) {
          b.upper[i] = v[p];
        } else {
          // Undoes the step above for a stored Inf or NaN: RA goes back to LO and UP back to FR.
          b.keys[i] = b.keys[i] == ZLM_BK_RA ? ZLM_BK_LO : ZLM_BK_FR;
          b.upper[i] = 1e30;
        }
      }
    } else {
      for (size_t i = 0; i < len && code == RES_OK; ++i) {
        if (v[i] <= -binf) {
          print_error(ZLM_RES_ERR_INFINITE_BOUND, "%s[%zu] is too small", uname, i + 1);
          code = ZLM_RES_ERR_INFINITE_BOUND;
        } else if (std::isfinite(v[i]) && v[i] <= binf) {
          // Reached only for finite values up to binf; a larger one leaves the entry without an
          // upper bound. The key must be read after the lower pass to tell a range from a pure
          // upper bound.
          b.upper[i] = v[i];
          b.keys[i] = b.keys[i] == ZLM_BK_LO ? ZLM_BK_RA : ZLM_BK_UP;
        }
      }
    }
  }
  if (code == RES_OK)
    for (size_t i = 0; i < len; ++i)
      if (b.keys[i] == ZLM_BK_RA && std::fabs(b.lower[i] - b.upper[i]) <= tolx) {
        // A range no wider than tolx becomes a fixed entry, and both sides get the lower value so
        // that they agree exactly. With a tolerance of 1e-8, the bounds 1 and 1 + 1e-9 become
        // fixed at 1.
        b.keys[i] = ZLM_BK_FX;
        b.upper[i] = b.lower[i];
      }
  return code;
}

// One group of quadratic terms: the value array and its index arrays must
// share one length. Gives the number of terms through nq.
int32_t check_quadratic(const mxArray *prob, const char *valname, const char *const *subnames,
                        int nsub, size_t *nq)
{
  // Without values the index arrays must be absent too; with values each must have the same
  // length. The loop goes on after a bad array, so one call reports them all. put_quadratic relies
  // on these lengths when it reads the arrays.
  int32_t code = RES_OK;
  const mxArray *val = field(prob, valname);
  *nq = present(val) ? std::max(mxGetM(val), mxGetN(val)) : 0;
  if (present(val) && !(is_dense_vector(val) && mxIsDouble(val))) {
    code = RES_DIM;
    print_error(RES_ARG, "prob.%s", valname);
    *nq = 0;
    return code;
  }
  for (int s = 0; s < nsub; ++s) {
    const mxArray *sub = field(prob, subnames[s]);
    bool ok = present(val) ? is_vector_of_length(sub, *nq, false) : !present(sub);
    if (!ok) {
      if (code == RES_OK) code = RES_DIM;
      print_error(RES_ARG, "prob.%s", subnames[s]);
    }
  }
  return code;
}

// The objective's index: truncated value minus 1, inside [0, n).
bool objective_index(double v, int32_t n, int32_t *out)
{
  // Turns a 1-based index into the library's 0-based one: with n = 3, an input of 3 gives 2, while
  // 0 and 4 are refused. *out is written on success only.
  long long t;
  if (!truncate_index(v, &t) || t - 1 < 0 || t - 1 >= n) return false;
  *out = static_cast<int32_t>(t - 1);
  return true;
}

// A constraint term's index: value minus 1, truncated, inside [0, n).
bool constraint_index(double v, int32_t n, long long *shown, int32_t *out)
{
  long long t;
  // shown gets the 1-based number again for the error message, or 0 when the value cannot be
  // turned into an integer.
  bool ok = truncate_index(v - 1.0, &t);
  *shown = ok ? t + 1 : 0;
  if (!ok || t < 0 || t >= n) return false;
  *out = static_cast<int32_t>(t);
  return true;
}

// Sends the quadratic terms of the objective and of the constraints, converted to 0-based indices.
// nq and nqc must come from check_quadratic, and the variables and constraints must already be in
// the task.
int32_t put_quadratic(ZLMtask_t task, const mxArray *prob, size_t nq, size_t nqc, int32_t m,
                      int32_t n)
{
  int32_t code = RES_OK;
  // Space is requested once for both groups together, before either is stored.
  if (nq + nqc > 0) code = ZLM_putmaxnumqnz(task, static_cast<ZLMint64t>(nq + nqc));
  if (code == RES_OK && nq > 0) {
    const double *qi = mxGetPr(field(prob, "qosubi"));
    const double *qj = mxGetPr(field(prob, "qosubj"));
    std::vector<int32_t> subi(nq), subj(nq);
    // The row indices are all checked before the column indices, so if both arrays have a bad
    // entry the code names qosubi.
    for (size_t k = 0; k < nq && code == RES_OK; ++k)
      if (!objective_index(qi[k], n, &subi[k])) code = ZLM_RES_ERR_INV_QOBJ_SUBI;
    for (size_t k = 0; k < nq && code == RES_OK; ++k)
      if (!objective_index(qj[k], n, &subj[k])) code = ZLM_RES_ERR_INV_QOBJ_SUBJ;
    // Moves each term to the lower triangle by swapping its indices when the row is smaller: the
    // 0-based pair (0, 2) becomes (2, 0). The value stays as it is, since the matrix is symmetric.
    if (code == RES_OK) {
      for (size_t k = 0; k < nq; ++k)
        if (subi[k] < subj[k]) std::swap(subi[k], subj[k]);
      code = ZLM_putqobj(task, static_cast<int32_t>(nq), subi.data(), subj.data(),
                         mxGetPr(field(prob, "qoval")));
    }
  }
  if (code == RES_OK && nqc > 0) {
    const double *qk = mxGetPr(field(prob, "qcsubk"));
    const double *qi = mxGetPr(field(prob, "qcsubi"));
    const double *qj = mxGetPr(field(prob, "qcsubj"));
    std::vector<int32_t> subk(nqc), subi(nqc), subj(nqc);
    // The three indices of a term are checked independently, so one bad term can print up to three
    // lines, and the last failing check sets the code. The loop then ends before the next term.
    for (size_t k = 0; k < nqc && code == RES_OK; ++k) {
      long long shown;
      if (!constraint_index(qk[k], m, &shown, &subk[k])) {
        print_error(ZLM_RES_ERR_INV_QCON_SUBK, "%lld %zu", shown, k + 1);
        code = ZLM_RES_ERR_INV_QCON_SUBK;
      }
      if (!constraint_index(qi[k], n, &shown, &subi[k])) {
        print_error(ZLM_RES_ERR_INV_QCON_SUBI, "%lld %zu", shown, k + 1);
        code = ZLM_RES_ERR_INV_QCON_SUBI;
      }
      if (!constraint_index(qj[k], n, &shown, &subj[k])) {
        print_error(ZLM_RES_ERR_INV_QCON_SUBJ, "%lld %zu", shown, k + 1);
        code = ZLM_RES_ERR_INV_QCON_SUBJ;
      }
      if (subi[k] < subj[k]) std::swap(subi[k], subj[k]);
    }
    if (code == RES_OK)
      code = ZLM_putqcon(task, static_cast<int32_t>(nqc), subk.data(), subi.data(), subj.data(),
                         mxGetPr(field(prob, "qcval")));
  }
  return code;
}

// Column j of a sparse or full matrix as 32-bit row indices and values.
void matrix_column(const mxArray *a, size_t j, std::vector<int32_t> &sub, std::vector<double> &val)
{
  // The vectors are cleared, not recreated, so their memory is reused from column to column.
  sub.clear();
  val.clear();
  const double *pr = mxGetPr(a);
  if (mxIsSparse(a)) {
    const mwIndex *ir = mxGetIr(a), *jc = mxGetJc(a);
    // The entries of column j lie between jc[j] and jc[j + 1]. Stored values are copied as they
    // are, without a test for 0.
    for (mwIndex p = jc[j]; p < jc[j + 1]; ++p) {
      sub.push_back(static_cast<int32_t>(ir[p]));
      val.push_back(pr[p]);
    }
    return;
  }
  // A full matrix is stored by columns, so entry (i, j) is at j * m + i: with m = 3, row 1 of
  // column 2 is element 7. Zeros are left out.
  size_t m = mxGetM(a);
  for (size_t i = 0; i < m; ++i)
    if (pr[j * m + i] != 0.0) {  // a NaN counts as not 0
      sub.push_back(static_cast<int32_t>(i));
      val.push_back(pr[j * m + i]);
    }
}

// Stores the matrix column by column, which requires the variables and constraints to be appended
// already. Either dimension being 0 leaves nothing to store.
int32_t put_matrix(ZLMtask_t task, const mxArray *a)
{
  size_t m = mxGetM(a), n = mxGetN(a);
  if (m == 0 || n == 0) return RES_OK;
  int32_t code = RES_OK;
  // jc[n] is the total number of stored entries, so a sparse matrix can reserve its space up
  // front. For a full one the count is not known without a scan.
  if (mxIsSparse(a)) code = ZLM_putmaxnumanz(task, static_cast<ZLMint64t>(mxGetJc(a)[n]));
  std::vector<int32_t> sub;
  std::vector<double> val;
  for (size_t j = 0; j < n && code == RES_OK; ++j) {
    matrix_column(a, j, sub, val);
    code = ZLM_putacol(task, static_cast<int32_t>(j), static_cast<int32_t>(sub.size()),
                       sub.data(), val.data());
  }
  return code;
}

// Marks the variables listed in ints.sub as integer. A sub that is absent, or not a full double
// vector, marks none and is no error. The range is checked on the 1-based value, before 1 is
// subtracted; an index outside it ends the loop, and earlier marks stay.
int32_t put_integers(ZLMtask_t task, const mxArray *prob)
{
  const mxArray *ints = field(prob, "ints");
  if (!present(ints)) return RES_OK;
  if (!mxIsStruct(ints)) {
    print_error(RES_ARG, "prob.ints");
    return RES_ARG;
  }
  const mxArray *sub = field(ints, "sub");
  if (!present(sub) || !is_dense_vector(sub) || !mxIsDouble(sub)) return RES_OK;
  int32_t numvar = 0;
  ZLM_getnumvar(task, &numvar);
  const double *v = mxGetPr(sub);
  int32_t code = RES_OK;
  for (size_t k = 0; k < count_elements(sub) && code == RES_OK; ++k) {
    long long t;
    if (!truncate_index(v[k], &t) || t < 1 || t > numvar) {
      print_error(RES_ARG, "prob.ints.sub(%zu)", k + 1);
      code = RES_ARG;
    } else {
      code = ZLM_putvartype(task, static_cast<int32_t>(t - 1), ZLM_VAR_TYPE_INT);
    }
  }
  return code;
}

// Sets the names of one kind of item from a cell array with exactly count texts. With a count of 0
// the list is not looked at, so whatever it holds is accepted.
int32_t put_name_list(ZLMtask_t task, const char *name, const mxArray *list, int64_t count)
{
  if (count <= 0) return RES_OK;
  if (!list || !mxIsCell(list) || static_cast<int64_t>(count_elements(list)) != count) {
    print_error(RES_DIM, "prob.names.%s", name);
    return RES_DIM;
  }
  int32_t code = RES_OK;
  for (int64_t j = 0; j < count && code == RES_OK; ++j) {
    char *text = get_string(mxGetCell(list, static_cast<mwIndex>(j)));
    if (!text) {
      print_error(RES_ARG, "prob.names.%s{%lld}", name, static_cast<long long>(j + 1));
      return RES_ARG;
    }
    auto i = static_cast<int32_t>(j);
    // The name picks the setter, and what is left over is taken as barvar. A new kind needs a
    // branch here as well as in put_names.
    if (!std::strcmp(name, "var")) code = ZLM_putvarname(task, i, text);
    else if (!std::strcmp(name, "con")) code = ZLM_putconname(task, i, text);
    else if (!std::strcmp(name, "acc")) code = ZLM_putaccname(task, j, text);
    else if (!std::strcmp(name, "cone")) code = ZLM_putconename(task, i, text);
    else code = ZLM_putbarvarname(task, i, text);
    mxFree(text);
  }
  return code;
}

int32_t put_names(ZLMtask_t task, const mxArray *prob)
{
  const mxArray *names = field(prob, "names");
  if (!present(names) || !mxIsStruct(names)) return RES_OK;
  int32_t numvar = 0, numcon = 0, numcone = 0, numbarvar = 0;
  ZLMint64t numacc = 0;
  // The counts come from the task, not from prob, so this must run after everything that can be
  // named has been appended.
  ZLM_getnumvar(task, &numvar);
  ZLM_getnumcon(task, &numcon);
  ZLM_getnumcone(task, &numcone);
  ZLM_getnumbarvar(task, &numbarvar);
  ZLM_getnumacc(task, &numacc);
  int32_t code = RES_OK;
  for (int k = 0; k < mxGetNumberOfFields(names) && code == RES_OK; ++k) {
    const char *name = mxGetFieldNameByNumber(names, k);
    const mxArray *value = mxGetFieldByNumber(names, 0, k);
    if (!std::strcmp(name, "name") || !std::strcmp(name, "obj")) {
      char *text = get_string(value);
      if (!text) {
        print_error(RES_ARG, "prob.names.%s", name);
        code = RES_ARG;
      } else {
        // Only "name" and "obj" reach this line, so the first letter is enough to tell them apart.
        code = name[0] == 'n' ? ZLM_puttaskname(task, text) : ZLM_putobjname(task, text);
        mxFree(text);
      }
    } else if (!std::strcmp(name, "var")) {
      code = put_name_list(task, name, value, numvar);
    } else if (!std::strcmp(name, "con")) {
      code = put_name_list(task, name, value, numcon);
    } else if (!std::strcmp(name, "acc")) {
      code = put_name_list(task, name, value, numacc);
    } else if (!std::strcmp(name, "cone")) {
      code = put_name_list(task, name, value, numcone);
    } else if (!std::strcmp(name, "barvar")) {
      code = put_name_list(task, name, value, numbarvar);
    } else {
      // An unknown field is an error rather than being skipped, so a misspelt one does not go
      // unnoticed.
      print_error(RES_ARG, "prob.names.%s", name);
      code = RES_ARG;
    }
  }
  return code;
}

// The objective vector c (dense or sparse n x 1) into obj.
int32_t read_objective(const mxArray *prob, size_t n, std::vector<double> &obj, double *cfix)
{
  // Carries on after a bad cfix so that an error in c is printed in the same call; the first code
  // is the one returned.
  int32_t code = RES_OK;
  obj.assign(n, 0.0);
  *cfix = 0.0;
  const mxArray *cf = field(prob, "cfix");
  if (cf) {
    if (is_scalar_double(cf)) *cfix = mxGetScalar(cf);
    else {
      print_error(RES_ARG, "prob.cfix");
      code = RES_ARG;
    }
  }
  const mxArray *c = field(prob, "c");
  if (present(c)) {
    if (!is_vector_of_length(c, n, true)) {
      if (code == RES_OK) code = RES_ARG;
      print_error(RES_ARG, "prob.c has wrong length");
    } else if (mxIsSparse(c)) {
      const mwIndex *ir = mxGetIr(c), *jc = mxGetJc(c);
      // Just the stored entries are written; the rest keep the 0 from the assign above. The length
      // check before this guarantees that the row indices fit in obj.
      for (mwIndex p = 0; p < jc[1]; ++p) obj[ir[p]] = mxGetPr(c)[p];
    } else {
      std::memcpy(obj.data(), mxGetPr(c), n * sizeof(double));
    }
  }
  return code;
}

}  // namespace

// Checks the input, then appends the empty rows and columns, then fills them. Most structural
// checks come before the first append, and from there on each step runs only while the code is
// RES_OK.
int32_t prob_to_task(ZLMtask_t task, const mxArray *prob, sensitivity &sens)
{
  if (!mxIsStruct(prob) || mxGetM(prob) != 1 || mxGetN(prob) != 1) {
    print_error(RES_ARG, "prob");
    return RES_ARG;
  }
  const mxArray *a = field(prob, "a");
  // The matrix is required even when it holds no entries, because its size alone defines the
  // number of constraints m and variables n.
  if (mxGetFieldNumber(prob, "a") < 0) {
    print_error(RES_ARG, "prob.a not specified");
    return RES_ARG;
  }
  if (a && !mxIsDouble(a)) {
    print_error(RES_ARG, "prob.a");
    return RES_ARG;
  }
  size_t m = mxGetM(a), n = mxGetN(a);
  // The library counts in 32 bits. This test is what makes the later casts of m, n and the row
  // indices lossless.
  if (m > INT32_MAX || n > INT32_MAX) {
    print_error(RES_DIM, "prob.a");
    return RES_DIM;
  }
  int32_t code = RES_OK;
  long long numafe = 0;
  int32_t nbar = 0;
  code = check_conic_fields(prob, n, &numafe);
  if (code == RES_OK) code = check_semidefinite_fields(task, prob, &nbar);
  if (code != RES_OK) return code;

  std::vector<double> obj;
  double cfix = 0;
  code = read_objective(prob, n, obj, &cfix);

  static const char *const qo_subs[] = {"qosubi", "qosubj"};
  static const char *const qc_subs[] = {"qcsubk", "qcsubi", "qcsubj"};
  size_t nq = 0, nqc = 0;
  // Both groups are checked even after an error in the objective, so one call prints all of these
  // errors. The lines below keep the first code, in the order objective, qoval, qcval.
  int32_t qcode = check_quadratic(prob, "qoval", qo_subs, 2, &nq);
  int32_t qccode = check_quadratic(prob, "qcval", qc_subs, 3, &nqc);
  if (code == RES_OK) code = qcode;
  if (code == RES_OK) code = qccode;
  if (code != RES_OK) return code;

  bounds con, var;
  code = convert_bounds(task, m, "blc", field(prob, "blc"), "buc", field(prob, "buc"), con);
  if (code == RES_OK)
    code = convert_bounds(task, n, "blx", field(prob, "blx"), "bux", field(prob, "bux"), var);
  // Must precede the matrix, bounds, objective and quadratic terms, which all refer to variables
  // and constraints by index.
  if (code == RES_OK) code = ZLM_appendvars(task, static_cast<int32_t>(n));
  if (code == RES_OK) code = ZLM_appendcons(task, static_cast<int32_t>(m));
  if (code == RES_OK) code = ZLM_appendafes(task, numafe);
  if (code == RES_OK) code = put_afe_rows(task, prob, numafe);
  if (code == RES_OK) code = put_semidefinite(task, prob, nbar);
  if (code == RES_OK) code = put_matrix(task, a);
  auto nv = static_cast<int32_t>(n), nc = static_cast<int32_t>(m);
  // The slice calls are skipped for an empty dimension, where the vectors have no data to point
  // to.
  if (code == RES_OK && n > 0)
    code = ZLM_putvarboundslice(task, 0, nv, var.keys.data(), var.lower.data(), var.upper.data());
  if (code == RES_OK && m > 0)
    code = ZLM_putconboundslice(task, 0, nc, con.keys.data(), con.lower.data(), con.upper.data());
  if (code == RES_OK && n > 0) code = ZLM_putcslice(task, 0, nv, obj.data());
  if (code == RES_OK) code = ZLM_putcfix(task, cfix);
  if (code == RES_OK) code = put_quadratic(task, prob, nq, nqc, nc, nv);
  // Takes the bound keys as converted above, so it has to follow both convert_bounds calls.
  if (code == RES_OK) code = read_sensitivity(prob, con.keys, var.keys, sens);
  if (code == RES_OK) code = put_conic_data(task, prob, numafe);
  if (code == RES_OK) code = put_integers(task, prob);
  // Names go last, because put_names asks the task how many variables, constraints and cones it
  // has by then.
  if (code == RES_OK) code = put_names(task, prob);
  return code;
}

}  // namespace zolmaopt
