// zolmaopt: the call's task written back as res.prob, in the layout that the
// problem conversion accepts (1-based indices, infinite bounds as Inf, the
// matrices sparse with ascending rows in each column), so that res.prob can
// be given back as prob. Tasks with disjunctive constraints are refused.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "zolmaopt.h"

namespace zolmaopt {

namespace {

// Row and col are 0-based here. The 1-based shift is needed only for index columns that MATLAB
// reads as plain numbers, not for the internal arrays of a sparse matrix.
struct entry {
  size_t row, col;
  double val;
};

// A sparse m x n matrix from entries in any order (rows ascending per column).
mxArray *sparse_matrix(size_t m, size_t n, std::vector<entry> e)
{
  // Sorting by column first and row second puts the entries in the order that compressed-column
  // storage needs, so the loop below can copy them straight across. Entries with the same row and
  // column keep their given order and are not added together.
  std::stable_sort(e.begin(), e.end(), [](const entry &a, const entry &b) {
    return std::tie(a.col, a.row) < std::tie(b.col, b.row);
  });
  mxArray *a = mxCreateSparse(m, n, e.size(), mxREAL);
  if (!a) return nullptr;
  mwIndex *ir = mxGetIr(a), *jc = mxGetJc(a);
  double *pr = mxGetPr(a);
  for (size_t k = 0; k < e.size(); ++k) {
    ir[k] = e[k].row;
    pr[k] = e[k].val;
    // Counts the entries of column j in jc[j + 1], which relies on mxCreateSparse having zeroed
    // jc. The running sum below turns counts into starts: with 2, 0 and 3 entries in three
    // columns, jc goes from 0 2 0 3 to 0 2 2 5.
    ++jc[e[k].col + 1];
  }
  for (size_t j = 0; j < n; ++j) jc[j + 1] += jc[j];
  return a;
}

// The add argument is where 0-based library indices become 1-based, so index vectors are passed
// with 1 and plain values with the default 0. Returns null if allocation fails, which builder::set
// turns into RES_SPACE.
template <class T>
mxArray *column_of(const std::vector<T> &v, double add = 0.0)
{
  mxArray *a = mxCreateDoubleMatrix(v.size(), 1, mxREAL);
  if (a)
    for (size_t i = 0; i < v.size(); ++i) mxGetPr(a)[i] = static_cast<double>(v[i]) + add;
  return a;
}

// Builds the fields one by one; the first failure is kept as the code.
struct builder {
  ZLMtask_t task;
  // The builder does not free this struct: task_to_prob attaches it to res before any field is
  // added, so res owns it even when a later step fails.
  mxArray *s = nullptr;
  int32_t code = RES_OK;

  void check(int32_t r)
  {
    if (code == RES_OK) code = r;
  }
  // Takes over value in every case: it is either attached to s or destroyed. A null value counts
  // as a failed allocation, so callers can pass the result of column_of or sparse_matrix directly
  // without testing it.
  void set(const char *name, mxArray *value)
  {
    if (!value) {
      check(RES_SPACE);
      return;
    }
    if (mxAddField(s, name) < 0) {
      mxDestroyArray(value);
      check(RES_SPACE);
      return;
    }
    mxSetField(s, 0, name, value);
  }
};

void put_bounds(builder &b, int32_t count, bool cons)
{
  std::vector<double> lo(count), up(count);
  for (int32_t i = 0; i < count && b.code == RES_OK; ++i) {
    int32_t bk = 0;
    double l = 0, u = 0;
    b.check(cons ? ZLM_getconbound(b.task, i, &bk, &l, &u) : ZLM_getvarbound(b.task, i, &bk, &l, &u));
    // The side that the bound key leaves open gets an infinity instead of whatever number the task
    // holds there. A ZLM_BK_LO bound with l = 1 becomes 1 and Inf; a ZLM_BK_FR bound becomes -Inf
    // and Inf.
    lo[i] = bk == ZLM_BK_FR || bk == ZLM_BK_UP ? -INFINITY : l;
    up[i] = bk == ZLM_BK_FR || bk == ZLM_BK_LO ? INFINITY : u;
  }
  b.set(cons ? "blc" : "blx", column_of(lo));
  b.set(cons ? "buc" : "bux", column_of(up));
}

void put_quadratic(builder &b, int32_t m)
{
  int32_t nq = 0;
  ZLM_getnumqobjnz(b.task, &nq);
  // With no quadratic terms the three fields are left out altogether rather than written empty,
  // because check_conic_fields refuses prob.f as soon as a field named qoval exists, whatever it
  // holds. The same holds for qcval below.
  if (nq > 0) {
    std::vector<int32_t> i(nq), j(nq);
    std::vector<double> v(nq);
    int32_t got = 0;
    b.check(ZLM_getqobj(b.task, nq, &got, i.data(), j.data(), v.data()));
    b.set("qosubi", column_of(i, 1));
    b.set("qosubj", column_of(j, 1));
    b.set("qoval", column_of(v));
  }
}

void put_quadratic_constraints(builder &b, int32_t m)
{
  std::vector<int32_t> k, i, j;
  std::vector<double> v;
  for (int32_t c = 0; c < m && b.code == RES_OK; ++c) {
    int32_t num = 0, got = 0;
    ZLM_getnumqconknz(b.task, c, &num);
    if (num <= 0) continue;
    std::vector<int32_t> ci(num), cj(num);
    std::vector<double> cv(num);
    b.check(ZLM_getqconk(b.task, c, num, &got, ci.data(), cj.data(), cv.data()));
    // The constraint index is repeated once per term, so the four vectors stay equally long. If
    // constraint 0 has two terms and constraint 2 has one, qcsubk becomes 1, 1, 3.
    k.insert(k.end(), static_cast<size_t>(got), c);
    i.insert(i.end(), ci.begin(), ci.begin() + got);
    j.insert(j.end(), cj.begin(), cj.begin() + got);
    v.insert(v.end(), cv.begin(), cv.begin() + got);
  }
  if (!k.empty()) {
    b.set("qcsubk", column_of(k, 1));
    b.set("qcsubi", column_of(i, 1));
    b.set("qcsubj", column_of(j, 1));
    b.set("qcval", column_of(v));
  }
}

void put_cones(builder &b, int32_t k)
{
  if (k <= 0) return;
  std::vector<int32_t> sub, subptr, type;
  std::vector<double> conepar;
  for (int32_t c = 0; c < k && b.code == RES_OK; ++c) {
    int32_t num = 0, ct = 0;
    double par = 0;
    ZLM_getnumconemem(b.task, c, &num);
    // At least one element is allocated so that data() is a real address even for a cone without
    // members.
    std::vector<int32_t> mem(static_cast<size_t>(std::max(num, 1)));
    b.check(ZLM_getcone(b.task, c, &ct, &par, &num, mem.data()));
    // The start is recorded before the members are added, so it is the offset of this cone's first
    // member. Cones of 3 and 2 members give offsets 0 and 3, written as subptr 1 and 4; the last
    // cone's end is implied by the length of sub.
    subptr.push_back(static_cast<int32_t>(sub.size()));
    sub.insert(sub.end(), mem.begin(), mem.begin() + num);
    type.push_back(ct);
    conepar.push_back(par);
  }
  static const char *const names[] = {"sub", "subptr", "conepar", "type"};
  mxArray *cones = mxCreateStructMatrix(1, 1, 4, const_cast<const char **>(names));
  b.set("cones", cones);
  // The null has already been recorded as RES_SPACE by set.
  if (!cones) return;
  mxArray *values[4] = {column_of(sub, 1), column_of(subptr, 1), column_of(conepar),
                        column_of(type)};
  for (int f = 0; f < 4; ++f) {
    if (!values[f]) b.check(RES_SPACE);
    mxSetFieldByNumber(cones, 0, f, values[f]);
  }
}

// Writes the affine conic constraints with their rows numbered consecutively over all constraints,
// not by the task's own AFE indices. This is what append_accs expects, since it gives each domain
// the next free rows in list order.
void put_accs(builder &b, int32_t n)
{
  ZLMint64t nacc = 0, r = 0, fnnz = 0;
  ZLM_getnumacc(b.task, &nacc);
  if (nacc <= 0) return;
  ZLM_getaccntot(b.task, &r);
  std::vector<ZLMint64t> dom(nacc), afe(static_cast<size_t>(r));
  std::vector<double> bvec(static_cast<size_t>(r)), g(static_cast<size_t>(r));
  b.check(ZLM_getaccs(b.task, dom.data(), afe.data(), bvec.data()));
  std::vector<double> accs;
  for (ZLMint64t a = 0; a < nacc && b.code == RES_OK; ++a) {
    int32_t type = 0;
    ZLMint64t dim = 0, nleft = 0;
    b.check(ZLM_getdomaintype(b.task, dom[a], &type));
    b.check(ZLM_getdomainn(b.task, dom[a], &dim));
    // Each domain becomes type, dimension and, for power cones, nleft followed by nleft alphas. A
    // power cone of dimension 3 with alphas 0.3 and 0.7 adds type, 3, 2, 0.3, 0.7, the five
    // elements that append_acc_domain consumes.
    accs.push_back(type);
    accs.push_back(static_cast<double>(dim));
    if (type == ZLM_DOMAIN_PRIMAL_POWER_CONE || type == ZLM_DOMAIN_DUAL_POWER_CONE) {
      b.check(ZLM_getpowerdomaininfo(b.task, dom[a], &dim, &nleft));
      std::vector<double> alpha(static_cast<size_t>(std::max<ZLMint64t>(nleft, 1)));
      b.check(ZLM_getpowerdomainalpha(b.task, dom[a], alpha.data()));
      accs.push_back(static_cast<double>(nleft));
      accs.insert(accs.end(), alpha.begin(), alpha.begin() + nleft);
    }
  }
  b.check(ZLM_getaccgvector(b.task, g.data()));
  // The prob layout has no field for the constraints' own offset b, so it is folded into g: F*x +
  // g - b stays the same when g - b is stored as the constant.
  for (size_t i = 0; i < g.size(); ++i) g[i] -= bvec[i];
  b.check(ZLM_getaccfnumnz(b.task, &fnnz));
  std::vector<ZLMint64t> frow(static_cast<size_t>(fnnz));
  std::vector<int32_t> fcol(static_cast<size_t>(fnnz));
  std::vector<double> fval(static_cast<size_t>(fnnz));
  if (fnnz > 0) b.check(ZLM_getaccftrip(b.task, frow.data(), fcol.data(), fval.data()));
  std::vector<entry> e;
  for (ZLMint64t t = 0; t < fnnz; ++t)
    e.push_back({static_cast<size_t>(frow[t]), static_cast<size_t>(fcol[t]), fval[t]});
  // Nothing is written after a failure, so f, g and accs do not appear with partly read contents.
  if (b.code != RES_OK) return;
  b.set("f", sparse_matrix(static_cast<size_t>(r), n, std::move(e)));
  b.set("g", column_of(g));
  b.set("accs", column_of(accs));
}

using name_getter = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t, char *);

// Constraint names take a 64-bit index and so do not fit name_getter; acc selects that call, and
// get may then be null. With a count of zero the result is an empty 0x0 double instead of a cell
// array.
mxArray *name_cells(ZLMtask_t task, int64_t count, name_getter get, bool acc, int32_t buflen)
{
  if (count <= 0) return mxCreateDoubleMatrix(0, 0, mxREAL);
  mxArray *cells = mxCreateCellMatrix(static_cast<size_t>(count), 1);
  if (!cells) return nullptr;
  std::vector<char> name(static_cast<size_t>(buflen) + 1);
  for (int64_t i = 0; i < count; ++i) {
    // Clearing the shared buffer first keeps the previous item's name from showing up when a call
    // writes nothing.
    std::fill(name.begin(), name.end(), 0);
    if (acc) ZLM_getaccname(task, i, buflen + 1, name.data());
    else get(task, static_cast<int32_t>(i), buflen + 1, name.data());
    mxSetCell(cells, static_cast<size_t>(i), mxCreateString(name.data()));
  }
  return cells;
}

void put_names(builder &b, int32_t m, int32_t n, int32_t k, int32_t nbar)
{
  int32_t tl = 0, ol = 0, ml = 0;
  ZLMint64t nacc = 0;
  ZLM_gettasknamelen(b.task, &tl);
  ZLM_getobjnamelen(b.task, &ol);
  ZLM_getmaxnamelen(b.task, &ml);
  ZLM_getnumacc(b.task, &nacc);
  // One length serves all the names: the largest of the three lengths plus 101. Lengths 5, 0 and
  // 12 give 113, and the buffers hold one more character for the terminating zero.
  int32_t buflen = std::max({tl, ol, ml}) + 101;
  std::vector<const char *> fields = {"name", "obj", "con", "var", "barvar", "acc"};
  if (k > 0) fields.push_back("cone");
  mxArray *names = mxCreateStructMatrix(1, 1, static_cast<int>(fields.size()), fields.data());
  b.set("names", names);
  if (!names) return;
  std::vector<char> text(static_cast<size_t>(buflen) + 1);
  ZLM_gettaskname(b.task, buflen + 1, text.data());
  mxSetField(names, 0, "name", mxCreateString(text.data()));
  std::fill(text.begin(), text.end(), 0);
  ZLM_getobjname(b.task, buflen + 1, text.data());
  mxSetField(names, 0, "obj", mxCreateString(text.data()));
  mxSetField(names, 0, "var", name_cells(b.task, n, ZLM_getvarname, false, buflen));
  mxSetField(names, 0, "barvar", name_cells(b.task, nbar, ZLM_getbarvarname, false, buflen));
  mxSetField(names, 0, "con", name_cells(b.task, m, ZLM_getconname, false, buflen));
  if (k > 0) mxSetField(names, 0, "cone", name_cells(b.task, k, ZLM_getconename, false, buflen));
  mxSetField(names, 0, "acc", name_cells(b.task, nacc, nullptr, true, buflen));
}

// Pairs names and values by position, so both lists must have the same order and length. It takes
// over the values: if the struct cannot be made they are destroyed here, and the null result makes
// set record RES_SPACE.
mxArray *term_struct(std::initializer_list<const char *> names,
                     std::initializer_list<mxArray *> values)
{
  std::vector<const char *> n(names);
  mxArray *s = mxCreateStructMatrix(1, 1, static_cast<int>(n.size()), n.data());
  int f = 0;
  for (mxArray *v : values) {
    if (s) mxSetFieldByNumber(s, 0, f++, v);
    else mxDestroyArray(v);
  }
  return s;
}

void put_semidefinite(builder &b, int32_t nbar)
{
  if (nbar <= 0 || b.code != RES_OK) return;
  std::vector<int32_t> dims(nbar);
  for (int32_t j = 0; j < nbar; ++j) ZLM_getdimbarvarj(b.task, j, &dims[j]);
  b.set("bardim", column_of(dims));
  ZLMint64t nc = 0, na = 0, nf = 0, got = 0;
  ZLM_getnumbarcblocktriplets(b.task, &nc);
  std::vector<int32_t> cj(nc), ck(nc), cl(nc);
  std::vector<double> cv(nc);
  if (nc > 0) b.check(ZLM_getbarcblocktriplet(b.task, nc, &got, cj.data(), ck.data(), cl.data(), cv.data()));
  // Written even when there are no terms, as four empty columns. Their equal zero lengths satisfy
  // the length test in read_triplets. The barf field, by contrast, is left out when it has no
  // terms.
  b.set("barc", term_struct({"subj", "subk", "subl", "val"},
                            {column_of(cj, 1), column_of(ck, 1), column_of(cl, 1), column_of(cv)}));
  ZLM_getnumbarablocktriplets(b.task, &na);
  std::vector<int32_t> ai(na), aj(na), ak(na), al(na);
  std::vector<double> av(na);
  if (na > 0)
    b.check(ZLM_getbarablocktriplet(b.task, na, &got, ai.data(), aj.data(), ak.data(), al.data(), av.data()));
  b.set("bara", term_struct({"subi", "subj", "subk", "subl", "val"},
                            {column_of(ai, 1), column_of(aj, 1), column_of(ak, 1), column_of(al, 1),
                             column_of(av)}));
  ZLM_getaccbarfnumblocktriplets(b.task, &nf);
  if (nf <= 0) return;
  std::vector<ZLMint64t> fi(nf);
  std::vector<int32_t> fj(nf), fk(nf), fl(nf);
  std::vector<double> fv(nf);
  b.check(ZLM_getaccbarfblocktriplet(b.task, nf, &got, fi.data(), fj.data(), fk.data(), fl.data(), fv.data()));
  b.set("barf", term_struct({"subi", "subj", "subk", "subl", "val"},
                            {column_of(fi, 1), column_of(fj, 1), column_of(fk, 1), column_of(fl, 1),
                             column_of(fv)}));
}

}  // namespace

// Returns RES_OK or the first failure recorded by the builder. A failure after the struct is
// attached leaves a partly filled prob in res. The res struct must already have a field named
// prob, because mxSetField does not add one.
int32_t task_to_prob(ZLMtask_t task, mxArray *res)
{
  ZLMint64t ndjc = 0;
  ZLM_getnumdjc(task, &ndjc);
  mexPrintf("%ld\n", static_cast<long>(ndjc));
  if (ndjc > 0) {
    print_error(RES_ARG, "Problems with disjunctive constraints are not supported by this interface.");
    return RES_ARG;
  }
  int32_t m = 0, n = 0, k = 0, nbar = 0, nint = 0;
  ZLM_getnumcon(task, &m);
  ZLM_getnumvar(task, &n);
  ZLM_getnumcone(task, &k);
  ZLM_getnumbarvar(task, &nbar);
  ZLM_getnumintvar(task, &nint);
  builder b{task};
  b.s = mxCreateStructMatrix(1, 1, 0, nullptr);
  if (!b.s) return RES_SPACE;
  mxSetField(res, 0, "prob", b.s);

  put_quadratic(b, m);
  std::vector<double> c(n);
  double cfix = 0;
  if (n > 0) b.check(ZLM_getc(task, c.data()));
  b.check(ZLM_getcfix(task, &cfix));
  b.set("c", column_of(c));
  b.set("cfix", mxCreateDoubleScalar(cfix));
  std::vector<entry> e;
  // One column holds at most m nonzeros, so buffers of m elements serve every column; the minimum
  // of 1 keeps them non-empty when there are no constraints.
  std::vector<int32_t> sub(static_cast<size_t>(std::max(m, 1)));
  std::vector<double> val(sub.size());
  for (int32_t j = 0; j < n && m > 0 && b.code == RES_OK; ++j) {
    int32_t nz = 0;
    b.check(ZLM_getacol(task, j, &nz, sub.data(), val.data()));
    for (int32_t p = 0; p < nz; ++p) e.push_back({static_cast<size_t>(sub[p]), static_cast<size_t>(j), val[p]});
  }
  // Written even without constraints, as a 0 x n matrix, so the number of variables can still be
  // read from its columns.
  b.set("a", sparse_matrix(m, n, std::move(e)));
  put_quadratic_constraints(b, m);
  put_bounds(b, m, true);
  put_bounds(b, n, false);
  if (nint > 0) {
    std::vector<int32_t> ints;
    for (int32_t j = 0; j < n; ++j) {
      int32_t t = 0;
      ZLM_getvartype(task, j, &t);
      if (t == ZLM_VAR_TYPE_INT) ints.push_back(j);
    }
    static const char *const subname[] = {"sub"};
    mxArray *s = mxCreateStructMatrix(1, 1, 1, const_cast<const char **>(subname));
    b.set("ints", s);
    if (s) mxSetField(s, 0, "sub", column_of(ints, 1));
  }
  put_cones(b, k);
  put_accs(b, n);
  put_names(b, m, n, k, nbar);
  put_semidefinite(b, nbar);
  // The sense is added last and only if everything before it succeeded.
  if (b.code == RES_OK) {
    int32_t sense = 0;
    ZLM_getobjsense(task, &sense);
    b.set("objsense", mxCreateString(sense == 0 ? "minimize" : "maximize"));
  }
  return b.code;
}

}  // namespace zolmaopt
