// zolmaopt: the conic and semidefinite parts of prob: the AFE rows f and g
// with affine conic constraints described by accs (domain codes) or by a
// numeric cones list (cone-type codes), the classic cones over variables
// (cell array or structure form), and the semidefinite variables bardim
// with their terms barc, bara and barf. Indices are 1-based.
#include <cctype>
#include <cstring>
#include <vector>

#include "zolmaopt.h"

namespace zolmaopt {

namespace {

// Callers choose a fallback that their own range test rejects: -1 for codes and dimensions, 0 for
// 1-based indices. A value that truncate_index refuses then ends up in the same error branch as
// one that is out of range.
long long trunc_or(double v, long long fallback)
{
  long long t;
  return truncate_index(v, &t) ? t : fallback;
}

// Reports a problem without stopping the caller, so check_conic_fields can print several messages
// in one run while the returned code stays at the first error.
void fail(int32_t &code, const char *fmt, const char *arg = nullptr)
{
  if (arg) print_error(RES_ARG, fmt, arg);
  else print_error(RES_ARG, "%s", fmt);
  if (code == RES_OK) code = RES_ARG;
}

using dim_domain = ZLMrescodee (*)(ZLMtask_t, ZLMint64t, ZLMint64t *);

// Domain functions taking a dimension, by ZLM_DOMAIN_* code (null: other form).
const dim_domain k_dim_domains[13] = {
    ZLM_appendrdomain, ZLM_appendrzerodomain, ZLM_appendrplusdomain, ZLM_appendrminusdomain,
    ZLM_appendquadraticconedomain, ZLM_appendrquadraticconedomain, nullptr, nullptr, nullptr,
    nullptr, ZLM_appendprimalgeomeanconedomain, ZLM_appenddualgeomeanconedomain,
    ZLM_appendsvecpsdconedomain};

// One domain from the accs list at its position; used = elements read.
int32_t append_acc_domain(ZLMtask_t task, const double *list, size_t left, ZLMint64t *dom,
                          long long *dim, size_t *used)
{
  // The type and dimension are read even for the exponential cones, whose append calls take no
  // dimension, because append_accs needs the dimension to count rows.
  if (left < 2) {
    print_error(RES_ARG, "Premature end of prob.acc: expected domain type and dimension\n");
    return RES_ARG;
  }
  long long type = trunc_or(list[0], -1);
  *dim = trunc_or(list[1], -1);
  *used = 2;
  // The range test must come before the table lookup, as it keeps the index inside the 13 entries.
  // Codes 6 to 9 have null entries and fall through to the branches below.
  if (type >= 0 && type <= 12 && k_dim_domains[type]) return k_dim_domains[type](task, *dim, dom);
  if (type == 6) return ZLM_appendprimalexpconedomain(task, dom);
  if (type == 7) return ZLM_appenddualexpconedomain(task, dom);
  if (type == 8 || type == 9) {
    if (left < 3) {
      print_error(RES_ARG, "Premature end of prob.acc: expected nleft for the power cone\n");
      return RES_ARG;
    }
    long long nleft = trunc_or(list[2], -1);
    // The sign is tested first, since a negative nleft cast to size_t would become a huge number.
    // With nleft = 2 the entry needs five elements: type, dimension, nleft and two alphas.
    if (nleft < 0 || left < static_cast<size_t>(nleft) + 3) {
      print_error(RES_ARG, "Premature end of prob.acc: not enough power cone alphas\n");
      return RES_ARG;
    }
    *used = static_cast<size_t>(nleft) + 3;
    return (type == 8 ? ZLM_appendprimalpowerconedomain : ZLM_appenddualpowerconedomain)(
        task, *dim, nleft, list + 3, dom);
  }
  // A code that names no domain is refused rather than appended unset.
  print_error(RES_ARG, "prob.accs: invalid domain type %lld", type);
  return RES_ARG;
}

// Walks the list with two counters: p is the next element to read and t the next AFE row to use.
// With accs = 4 3 2 2 and five rows, the quadratic cone takes rows 0 to 2 and the nonnegative
// domain rows 3 and 4, so t ends at 5.
int32_t append_accs(ZLMtask_t task, const mxArray *accs, long long numafe)
{
  if (!present(accs)) return RES_OK;
  if (!mxIsDouble(accs) || mxIsSparse(accs)) {
    print_error(RES_ARG, "prob.accs");
    return RES_ARG;
  }
  const double *list = mxGetPr(accs);
  size_t count = count_elements(accs), p = 0;
  long long t = 0;
  int32_t code = RES_OK;
  while (p < count && code == RES_OK) {
    ZLMint64t dom = -1;
    long long dim = 0;
    size_t used = 0;
    code = append_acc_domain(task, list + p, count - p, &dom, &dim, &used);
    if (code != RES_OK) break;
    // Tested before the constraint is appended, so the library is not asked for rows past the end
    // of prob.f.
    if (t + dim > numafe) {
      print_error(RES_ARG,
                  "Acc number %zu of dimension %lld is too long. Must be at most %lld long to "
                  "match prob.f",
                  p + 1, dim, numafe - t);
      return RES_ARG;
    }
    code = ZLM_appendaccseq(task, dom, dim, t, nullptr);
    p += used;
    t += dim;
  }
  // Every row of f must belong to a domain; rows left over at the end are an error as well.
  if (code == RES_OK && t != numafe) {
    print_error(RES_ARG, "Total dimension of cones in prob.accs does not match size(prob.f, 1)");
    code = RES_ARG;
  }
  return code;
}

// One entry of the numeric cones list: validates and makes its domain.
int32_t cone_list_entry(ZLMtask_t task, const double *list, size_t count, size_t p,
                        ZLMint64t *dom, long long *dim, size_t *used)
{
  // These codes differ from those in accs: 4 is the primal power cone here but the quadratic cone
  // there, so the two lists cannot share a parser.
  long long type = trunc_or(list[p], -1);
  if (type < 0 || type > 6) {
    print_error(RES_ARG, "prob.cones(%zu) is invalid cone-type\n", p + 1);
    return RES_ARG;
  }
  if (p + 1 == count) {
    print_error(RES_ARG, "prob.cones(%zu) is missing, must contain cone-length\n", p + 2);
    return RES_ARG;
  }
  *dim = trunc_or(list[p + 1], -1);
  *used = 2;
  double alpha[2] = {};
  if (type == 4 || type == 5) {
    if (p + 2 == count) {
      print_error(RES_ARG, "prob.cones(%zu) is missing, must contain number of exponents\n", p + 3);
      return RES_ARG;
    }
    long long e = trunc_or(list[p + 2], -1);
    if (e != 2) {
      print_error(RES_ARG, "Power-cone exponents: expected value 2 at position %zu\n", p + 3);
      return RES_ARG;
    }
    *used = 5;
    // A power cone occupies five elements, p to p + 4: type, length, the number 2 and two
    // exponents. The test makes sure the last one exists before the loop reads it.
    if (p + 4 >= count) {
      print_error(RES_ARG, "prob.cones is too short. Power-cone parameters (%lld) expected at "
                  "position %zu\n", e, p + 3);
      return RES_ARG;
    }
    for (int k = 0; k < 2; ++k) {
      alpha[k] = list[p + 3 + k];
      // Written as a negated comparison so that NaN is refused along with zero and negative
      // exponents.
      if (!(alpha[k] > 0)) {
        // The exponent's own 1-based position in the list.
        print_error(RES_ARG, "prob.cones[%zu] must be positive (for powercones).\n", p + 4 + k);
        return RES_ARG;
      }
    }
  }
  switch (type) {
  case 0: return ZLM_appendquadraticconedomain(task, *dim, dom);
  case 1: return ZLM_appendrquadraticconedomain(task, *dim, dom);
  case 2: return ZLM_appendprimalexpconedomain(task, dom);
  case 3: return ZLM_appenddualexpconedomain(task, dom);
  case 4: return ZLM_appendprimalpowerconedomain(task, *dim, 2, alpha, dom);
  case 5: return ZLM_appenddualpowerconedomain(task, *dim, 2, alpha, dom);
  // Reached only for type 6, because the range test at the top has refused everything outside 0 to
  // 6.
  default: return ZLM_appendrzerodomain(task, *dim, dom);
  }
}

void print_last_error(ZLMtask_t task, int32_t code)
{
  char msg[1024] = {};
  ZLMrescodee last;
  ZLMint32t len = 0;
  ZLM_getlasterror(task, &last, sizeof msg, &len, msg);
  // The text goes through "%s" so that a percent sign in the library's message is not taken as a
  // format.
  print_error(code, "%s", msg);
}

// Follows the same scheme as append_accs, with p in the list and t in the rows of f, but uses the
// cone-type codes of cone_list_entry and also prints the library's last error text when a library
// call fails.
int32_t append_cone_list(ZLMtask_t task, const mxArray *cones, long long numafe)
{
  if (!present(cones) || !mxIsDouble(cones) || mxIsSparse(cones)) {
    print_error(RES_ARG, "prob.cones");
    return RES_ARG;
  }
  const double *list = mxGetPr(cones);
  size_t count = count_elements(cones), p = 0;
  long long t = 0;
  int32_t code = RES_OK;
  while (p < count && code == RES_OK) {
    ZLMint64t dom = -1;
    long long dim = 0;
    size_t used = 0;
    code = cone_list_entry(task, list, count, p, &dom, &dim, &used);
    // The checks in cone_list_entry return RES_ARG after printing their own message, so the
    // library's last error is not printed for them.
    if (code == RES_ARG) break;
    if (code == RES_OK && t + dim > numafe) {
      print_error(RES_ARG, "Total dimension of cones exceeds size(prob.f, 1)\n");
      code = RES_ARG;
    } else if (code == RES_OK) {
      code = ZLM_appendaccseq(task, dom, dim, t, nullptr);
    }
    if (code != RES_OK) print_last_error(task, code);
    p += used;
    t += dim;
  }
  if (code == RES_OK && t != numafe) {
    print_error(RES_ARG, "Total dimension of cones does not match size(prob.f, 1)");
    code = RES_ARG;
  }
  return code;
}

// A cone type from a char name such as "ZLM_CT_QUAD" (any case, blanks
// ignored) or a number.
int32_t cone_type(const mxArray *type, size_t i, int32_t *ct)
{
  if (mxIsChar(type)) {
    char *text = get_string(type);
    if (!text) {
      print_error(RES_ARG, "prob.cones{%zu}.type", i + 1);
      return RES_ARG;
    }
    // Compacts the string in place. This works because k never runs ahead of j, so no character is
    // overwritten before it has been read. " zlm_ct_quad " becomes "ZLM_CT_QUAD".
    size_t k = 0;
    for (size_t j = 0; text[j]; ++j)
      if (text[j] != ' ') text[k++] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[j])));
    text[k] = 0;
    char value[ZLM_MAX_STR_LEN] = {};
    int v = 0;
    int32_t code = RES_OK;
    // The name is resolved in two steps: the library gives the symbol's value as text, and that
    // text must then parse as an integer. Failure of either step is reported as an unknown cone
    // type.
    if (ZLM_symnamtovalue(text, value) && value[0] && parse_int_arg(value, &v)) {
      *ct = v;
    } else {
      print_error(ZLM_RES_ERR_INV_CONE_TYPE_STR, "%s", text);
      code = ZLM_RES_ERR_INV_CONE_TYPE_STR;
    }
    // Reached from both branches, after the error message has used the text, so the string is
    // released whether or not the name was known.
    mxFree(text);
    return code;
  }
  if ((mxIsDouble(type) || mxIsSparse(type)) && count_elements(type) == 1) {
    *ct = static_cast<int32_t>(trunc_or(mxGetScalar(type), -1));
    return RES_OK;
  }
  print_error(RES_ARG, "prob.cones{%zu}.type", i + 1);
  return RES_ARG;
}

// Appends the cones one at a time while checking them, so cones before a bad one are already in
// the task when the error is returned.
int32_t append_cone_cells(ZLMtask_t task, const mxArray *cones)
{
  int32_t n = 0;
  ZLM_getnumvar(task, &n);
  std::vector<int32_t> sub;
  int32_t code = RES_OK;
  for (size_t i = 0; i < count_elements(cones) && code == RES_OK; ++i) {
    const mxArray *cone = mxGetCell(cones, i);
    if (!mxIsStruct(cone) || mxIsEmpty(cone)) {
      print_error(RES_ARG, "prob.cones{%zu}.sub", i + 1);
      return RES_ARG;
    }
    const mxArray *type = field(cone, "type");
    if (!present(type)) {
      print_error(RES_ARG, "prob.cones{%zu}.type", i + 1);
      return RES_ARG;
    }
    int32_t ct = 0;
    code = cone_type(type, i, &ct);
    if (code != RES_OK) return code;
    const mxArray *s = field(cone, "sub");
    // Also refuses a cone with more members than the task has variables, which is why the
    // variables must have been appended before this runs.
    if (!present(s) || count_elements(s) > static_cast<size_t>(n) || !is_dense_vector(s) ||
        !mxIsDouble(s)) {
      print_error(RES_ARG, "prob.cones{%zu}.sub", i + 1);
      return RES_ARG;
    }
    sub.clear();
    for (size_t k = 0; k < count_elements(s) && code == RES_OK; ++k) {
      long long idx = trunc_or(mxGetPr(s)[k] - 1.0, -1);
      if (idx >= n) {
        print_error(ZLM_RES_ERR_INDEX_IS_TOO_LARGE, "%lld %s", idx + 1, "prob.cones.sub");
        code = ZLM_RES_ERR_INDEX_IS_TOO_LARGE;
      }
      sub.push_back(static_cast<int32_t>(idx));  // negative indices are the library's to refuse
    }
    if (code != RES_OK) return code;
    const mxArray *par = field(cone, "conepar");
    // A conepar that is missing or not double is taken as 0 rather than refused.
    double conepar = present(par) && mxIsDouble(par) ? mxGetPr(par)[0] : 0.0;
    code = ZLM_appendcone(task, ct, conepar, static_cast<int32_t>(sub.size()), sub.data());
  }
  return code;
}

// Handles the layout written by put_cones: one struct whose sub holds the members of all cones end
// to end, with subptr giving each cone's 1-based start. The pointers are checked in full before
// the first cone is appended.
int32_t append_cone_struct(ZLMtask_t task, const mxArray *cones)
{
  const mxArray *type = field(cones, "type"), *sub = field(cones, "sub"),
                *subptr = field(cones, "subptr"), *par = field(cones, "conepar");
  if (!type || !sub || !subptr) {
    print_error(RES_ARG, "prob.cones");
    return RES_ARG;
  }
  size_t K = count_elements(type);
  if (K < 1) return RES_OK;
  // A len of 0 means that any length will do, which is used for sub; type, subptr and conepar need
  // one element per cone.
  auto dense_of = [](const mxArray *a, size_t len) {
    return is_dense_vector(a) && mxIsDouble(a) && (len == 0 || count_elements(a) == len);
  };
  if (!dense_of(type, K) || !dense_of(sub, 0) || !dense_of(subptr, K) ||
      (par && !dense_of(par, K))) {
    print_error(RES_ARG, "prob.cones");
    return RES_ARG;
  }
  // subptr must start at 1 and not decrease, with every cone inside sub.
  const double *ptr = mxGetPr(subptr);
  long long nsub = static_cast<long long>(count_elements(sub));
  for (size_t i = 0; i < K; ++i) {
    long long start = trunc_or(ptr[i], -1);
    // A cone ends where the next one starts, and the last ends just past sub. With 5 members and
    // subptr 1, 4 the ranges are 1 to 3 and 4 to 5. Equal neighbours are allowed and give an empty
    // cone.
    long long end = i + 1 < K ? trunc_or(ptr[i + 1], -1) : nsub + 1;
    if ((i == 0 && start != 1) || start < 1 || end < start || end > nsub + 1) {
      print_error(RES_ARG, "prob.cones");
      return RES_ARG;
    }
  }
  int32_t n = 0;
  ZLM_getnumvar(task, &n);
  int32_t code = RES_OK;
  const double *s = mxGetPr(sub);
  std::vector<int32_t> members;
  for (size_t i = 0; i < K; ++i) {
    long long start = trunc_or(ptr[i], 1) - 1;
    long long end = i + 1 < K ? trunc_or(ptr[i + 1], 1) - 1 : nsub;
    members.clear();
    // Goes on after a bad index, so all of them are reported in one run. Once code is set, the
    // remaining cones are still checked but no longer appended.
    for (long long q = start; q < end; ++q) {
      long long v = trunc_or(s[q], 0);
      if (v <= 0) {
        print_error(RES_ARG, "prob.cones.sub(%lld)=%lld is too small.", q + 1, v);
        code = RES_ARG;
      } else if (v > n) {
        print_error(RES_ARG, "prob.cones.sub(%lld)=%lld is too large.", q + 1, v);
        code = RES_ARG;
      } else {
        members.push_back(static_cast<int32_t>(v - 1));
      }
    }
    if (code == RES_OK)
      code = ZLM_appendcone(task, static_cast<int32_t>(trunc_or(mxGetPr(type)[i], -1)),
                            par ? mxGetPr(par)[i] : 0.0, static_cast<int32_t>(members.size()),
                            members.data());
  }
  return code;
}

// Describes one term structure for the shared checks. The order of fields matters: the last one is
// the values, and the ones before it are index arrays that read_triplets returns in the same
// order.
struct triplets {
  const char *name;
  const char *const *fields;
  int nfields;
};

const char *const k_barc_fields[] = {"subj", "subk", "subl", "val"};
const char *const k_bara_fields[] = {"subi", "subj", "subk", "subl", "val"};
const triplets k_barc = {"barc", k_barc_fields, 4};
const triplets k_bara = {"bara", k_bara_fields, 5};
const triplets k_barf = {"barf", k_bara_fields, 5};

// Each field must exist but may be empty. The check for dense double vectors is what lets
// read_triplets read the data through mxGetPr, so it has to run first.
bool triplets_well_formed(const mxArray *s, const triplets &t)
{
  if (!mxIsStruct(s)) return false;
  for (int k = 0; k < t.nfields; ++k) {
    if (mxGetFieldNumber(s, t.fields[k]) < 0) return false;
    const mxArray *a = field(s, t.fields[k]);
    if (present(a) && !(is_dense_vector(a) && mxIsDouble(a))) return false;
  }
  return true;
}

// The index arrays (truncated, minus 1, not negative) of a term structure;
// the last field is the values.
int32_t read_triplets(const mxArray *s, const triplets &t,
                      std::vector<std::vector<long long>> &idx, size_t *num)
{
  *num = count_elements(field(s, t.fields[0]));
  // Clears whatever an earlier call left, so one idx can be reused for barc, bara and barf.
  idx.assign(t.nfields - 1, {});
  for (int k = 0; k < t.nfields; ++k)
    if (count_elements(field(s, t.fields[k])) != *num) {
      print_error(RES_ARG, "prob.%s", t.name);
      return RES_ARG;
    }
  for (int k = 0; k < t.nfields - 1; ++k) {
    const double *v = mxGetPr(field(s, t.fields[k]));
    for (size_t e = 0; e < *num; ++e) {
      long long i = trunc_or(v[e], 0) - 1;
      // The upper limit makes the later conversion by narrow lossless. An input of 1 becomes 0 and
      // is accepted; 0 becomes -1 and is refused, as is a value that cannot be truncated.
      if (i < 0 || i > INT32_MAX) {
        print_error(RES_ARG, "prob.%s", t.name);
        return RES_ARG;
      }
      idx[k].push_back(i);
    }
  }
  return RES_OK;
}

std::vector<int32_t> narrow(const std::vector<long long> &v)
{
  return std::vector<int32_t>(v.begin(), v.end());
}

}  // namespace

// Checks how f, g, cones and accs fit together without touching the task. It also sets numafe, the
// row count of f or 0 without it, which put_afe_rows and put_conic_data need to choose their path.
int32_t check_conic_fields(const mxArray *prob, size_t n, long long *numafe)
{
  int32_t code = RES_OK;
  const mxArray *f = field(prob, "f"), *g = field(prob, "g");
  *numafe = 0;
  if (present(f)) {
    if (!mxIsSparse(f)) fail(code, "prob.f must be a sparse matrix");
    // Tests whether the fields exist, not whether they hold anything, so even an empty qoval or
    // qcval rules out prob.f.
    if (mxGetFieldNumber(prob, "qoval") >= 0 || mxGetFieldNumber(prob, "qcval") >= 0)
      fail(code, "prob.f cannot be specified together with prob.qoval or prob.qcval");
    if (!present(field(prob, "cones")) && !present(field(prob, "accs")))
      fail(code, "prob.f specified but neither prob.accs nor prob.cones found");
    if (mxGetN(f) != n)
      fail(code, "prob.f has wrong number of columns, should have size(prob.f,2) == size(prob.a,2)");
    *numafe = static_cast<long long>(mxGetM(f));
  }
  if (present(g)) {
    if (!present(f)) fail(code, "prob.g cannot be specified without prob.f");
    else if (!is_vector_of_length(g, static_cast<size_t>(*numafe), false))
      fail(code, "prob.g must be a dense vector with length(prob.g) == size(prob.f,1)");
  }
  if (present(field(prob, "cones")) && present(field(prob, "accs")))
    fail(code, "prob.cones and prob.accs cannot be simultaneously specified");
  return code;
}

// Validates bardim and the shape of the three term structures before put_semidefinite reads them.
// Without bardim, nbar stays 0 and the term structures are not looked at.
int32_t check_semidefinite_fields(ZLMtask_t task, const mxArray *prob, int32_t *nbar)
{
  *nbar = 0;
  const mxArray *bardim = field(prob, "bardim");
  if (!bardim) return RES_OK;
  if (present(bardim) && !(is_dense_vector(bardim) && mxIsDouble(bardim))) {
    print_error(RES_ARG, "prob.bardim");
    return RES_ARG;
  }
  *nbar = static_cast<int32_t>(count_elements(bardim));
  int32_t code = ZLM_putmaxnumbarvar(task, *nbar);
  for (const triplets *t : {&k_barc, &k_bara, &k_barf}) {
    const mxArray *s = field(prob, t->name);
    if (code == RES_OK && s && !triplets_well_formed(s, *t)) {
      print_error(RES_ARG, "prob.%s", t->name);
      code = RES_ARG;
    }
  }
  // A dimension that cannot be truncated becomes -1 and is refused together with negative ones.
  for (int32_t j = 0; j < *nbar && code == RES_OK; ++j)
    if (trunc_or(mxGetPr(bardim)[j], -1) < 0) {
      print_error(RES_ARG, "prob.bardim");
      code = RES_ARG;
    }
  return code;
}

// Fills coefficients and constants of AFE rows but appends none, so numafe rows must already exist
// in the task.
int32_t put_afe_rows(ZLMtask_t task, const mxArray *prob, long long numafe)
{
  const mxArray *f = field(prob, "f");
  if (numafe <= 0 || !mxIsSparse(f)) return RES_OK;
  const mwIndex *ir = mxGetIr(f), *jc = mxGetJc(f);
  const double *pr = mxGetPr(f);
  int32_t code = RES_OK;
  std::vector<ZLMint64t> rows;
  for (size_t j = 0; j < mxGetN(f) && code == RES_OK; ++j) {
    // The entries of column j lie between jc[j] and jc[j + 1]. The rows are copied to convert
    // mwIndex to the library's 64-bit type, while the values are passed in place. An empty column
    // gives a call with zero entries.
    rows.assign(ir + jc[j], ir + jc[j + 1]);
    code = ZLM_putafefcol(task, static_cast<int32_t>(j), static_cast<ZLMint64t>(rows.size()),
                          rows.data(), pr + jc[j]);
  }
  const mxArray *g = field(prob, "g");
  if (code == RES_OK && present(g)) code = ZLM_putafegslice(task, 0, numafe, mxGetPr(g));
  return code;
}

// Expects nbar and the fields to have passed check_semidefinite_fields. The variables are appended
// before any term, since the terms refer to them by index.
int32_t put_semidefinite(ZLMtask_t task, const mxArray *prob, int32_t nbar)
{
  if (nbar <= 0) return RES_OK;
  std::vector<int32_t> dims;
  for (int32_t j = 0; j < nbar; ++j)
    dims.push_back(static_cast<int32_t>(trunc_or(mxGetPr(field(prob, "bardim"))[j], 0)));
  int32_t code = ZLM_appendbarvars(task, nbar, dims.data());
  std::vector<std::vector<long long>> idx;
  size_t num = 0;
  const mxArray *s = field(prob, "barc");
  // The assignment inside the condition keeps the error of read_triplets in code, which then skips
  // the remaining blocks.
  if (code == RES_OK && s && (code = read_triplets(s, k_barc, idx, &num)) == RES_OK)
    code = ZLM_putbarcblocktriplet(task, num, narrow(idx[0]).data(), narrow(idx[1]).data(),
                                   narrow(idx[2]).data(), mxGetPr(field(s, "val")));
  s = field(prob, "bara");
  if (code == RES_OK && s && (code = read_triplets(s, k_bara, idx, &num)) == RES_OK)
    code = ZLM_putbarablocktriplet(task, num, narrow(idx[0]).data(), narrow(idx[1]).data(),
                                   narrow(idx[2]).data(), narrow(idx[3]).data(),
                                   mxGetPr(field(s, "val")));
  s = field(prob, "barf");
  if (code == RES_OK && s && (code = read_triplets(s, k_barf, idx, &num)) == RES_OK) {
    // The row index of barf is passed as 64-bit, unlike the constraint index of bara, so it is
    // copied into its own vector instead of going through narrow.
    std::vector<ZLMint64t> afe(idx[0].begin(), idx[0].end());
    code = ZLM_putafebarfblocktriplet(task, num, afe.data(), narrow(idx[1]).data(),
                                      narrow(idx[2]).data(), narrow(idx[3]).data(),
                                      mxGetPr(field(s, "val")));
  }
  return code;
}

// Selects the reader for the conic data. The form of prob.cones depends on numafe: with rows in f
// it must be the numeric list, otherwise a cell array or struct of cones over variables. A numeric
// list without rows in f ends in the error at the bottom.
int32_t put_conic_data(ZLMtask_t task, const mxArray *prob, long long numafe)
{
  const mxArray *cones = field(prob, "cones");
  if (present(field(prob, "accs"))) return append_accs(task, field(prob, "accs"), numafe);
  if (numafe > 0) return append_cone_list(task, cones, numafe);
  if (!present(cones)) return RES_OK;
  if (mxIsCell(cones)) return append_cone_cells(task, cones);
  if (mxIsStruct(cones)) return append_cone_struct(task, cones);
  print_error(RES_ARG, "prob.cones");
  return RES_ARG;
}

}  // namespace zolmaopt
