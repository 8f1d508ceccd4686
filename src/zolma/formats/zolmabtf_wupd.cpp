// Binary task update writer (zolmabtf.h): a whole task as one update of an
// empty task (its prerequisites all zero), in the order of entries of the
// format: the appending entries, the objective, quadratic terms, names, all
// integer and double parameters and the defined solutions; and the exported
// ZLM_writeb.
//
// Each entry's arrays are gathered from the task before the entry begins,
// so every array goes out with one write. The format has no entries for
// legacy cones, for cone and disjunctive-constraint names or for the cone
// duals of a solution. An update without the cones would rebuild another
// problem, so ZLM_writeb refuses a task with cones (4005) before it opens
// the file, unless ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS is set; then
// they are left out, and so are the names and duals the format cannot hold.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmabtf.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmaparam_table.h"
#include "zolma/zolmatask.h"

namespace {

// Passed with __LINE__ to the resreport calls in ZLM_writeb, so a reported error names this
// source.
const char *const SRC = "src/zolma/zolmabtf_wupd";
// One compression level serves both the gzip and the zstd writer.
constexpr int kLevel = 3;

template <class T>
void item(ZLM::baio::ArchiveWriter &ar, const std::vector<T> &v)
{
  ar.write(v.data(), sizeof(T), v.size());
}

// Opens an entry and writes its arrays from left to right; the comma fold keeps that order. The
// arguments must therefore come in the order of the signature, one vector for each bracketed item.
// Scalar entries such as update-cfix do not fit this form and call the archive directly.
template <class T, class... Rest>
void entry(ZLM::baio::ArchiveWriter &ar, const char *name, const char *sig,
           const std::vector<T> &first, const Rest &...rest)
{
  ar.begin_entry(name, sig);
  item(ar, first);
  (item(ar, rest), ...);
}

// Bound key to file letter by position: 0 is l, 1 is u, 2 is x, 3 is f and 4 is r. A key outside 0
// to 4 is written as f.
char boundletter(int32_t bk) { return bk >= 0 && bk <= 4 ? "luxfr"[bk] : 'f'; }

// The indices 0 to n-1, for entries that name their items explicitly even though they cover all of
// them. With n = 3 this gives 0, 1, 2.
std::vector<int32_t> iota32(int64_t n)
{
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(i);
  return v;
}

std::vector<int64_t> iota64(int64_t n)
{
  std::vector<int64_t> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

// Scalar and semidefinite variables share one entry, so it is left out only when both counts are
// zero. With just one kind present, the arrays of the other kind go out empty.
void addvars(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  const int32_t n = zolmadat_getnumvar(task), p = zolmadat_getnumbarvar(task);
  if (n <= 0 && p <= 0) return;
  std::vector<int32_t> bk(n);
  std::vector<double> bl(n), bu(n);
  std::vector<char> keys(n), types(n);
  zolmaerror_check(ZLM_getvarboundslice(task, 0, n, bk.data(), bl.data(), bu.data()));
  for (int32_t j = 0; j < n; ++j) {
    keys[j] = boundletter(bk[j]);
    types[j] = zolmadat_getvartype(task, j) == ZLM_VAR_TYPE_INT ? 'i' : 'c';
  }
  const int32_t *dims = zolmadat_getbarvardims(task);
  entry(ar, "add-vars", "[B[d[d[B[I", keys, bl, bu, types, std::vector<int32_t>(dims, dims + p));
}

// Each domain gives a type letter, a size and a parameter count. The parameters of all domains lie
// one after the other in params, so counts is what tells where one domain's parameters end.
void adddomains(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  const int64_t nd = zolmadomain_getnumdomain(task);
  if (nd <= 0) return;
  std::vector<char> types(nd);
  std::vector<int64_t> sizes(nd), counts(nd);
  std::vector<double> params;
  for (int64_t d = 0; d < nd; ++d) {
    const int32_t type = zolmadomain_gettype(task, d);
    // The letter sits at type - 1 in the string: type 1 gives 0, type 2 gives + and type 12 gives
    // V. Types outside 1 to 12 become R.
    types[d] = type >= 1 && type <= 12 ? "0+-qrexpogGV"[type - 1] : 'R';
    if (type == ZLM_DOMAIN_PRIMAL_POWER_CONE || type == ZLM_DOMAIN_DUAL_POWER_CONE) {
      // Power cones also carry their nleft exponents alpha. For the other domains counts keeps its
      // initial zero, so they take nothing from params.
      ZLMint64t nleft = 0;
      ZLM_getpowerdomaininfo(task, d, &sizes[d], &nleft);
      counts[d] = nleft;
      const double *alpha = zolmadomain_getparams(task, d)->alpha;
      params.insert(params.end(), alpha, alpha + nleft);
    } else {
      sizes[d] = zolmadomain_getsize(task, d);
    }
  }
  entry(ar, "add-domains", "[B[L[L[d", types, sizes, counts, params);
}

void addmatrix(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  const int64_t m = zolmadat_getnumsymmat(task);
  if (m <= 0) return;
  std::vector<int32_t> dims(m), rows, cols;
  std::vector<int64_t> nnz(m);
  std::vector<double> vals;
  for (int64_t i = 0; i < m; ++i) {
    ZLMint32t type = 0;
    zolmaerror_check(ZLM_getsymmatinfo(task, i, &dims[i], &nnz[i], &type));
    // The offset is taken before the arrays grow, and the data pointers only afterwards, because
    // resize may move the storage. Matrices with 2 and 3 nonzeros land at offsets 0 and 2 and
    // leave arrays of length 5.
    const size_t o = rows.size();
    rows.resize(o + nnz[i]);
    cols.resize(o + nnz[i]);
    vals.resize(o + nnz[i]);
    zolmaerror_check(
        ZLM_getsparsesymmat(task, i, nnz[i], rows.data() + o, cols.data() + o, vals.data() + o));
  }
  entry(ar, "add-matrix", "[I[L[I[I[d", dims, nnz, rows, cols, vals);
}

// The semidefinite terms of barA (objective false) or barC: the row (or
// nothing), the variable and the terms of each entry.
struct BarTerms {
  // rows, vars and counts run in parallel, one element per entry. weights and matrices run in
  // parallel too, one element per term, with the terms of an entry next to each other; counts
  // splits them up again.
  std::vector<int32_t> rows, vars;
  std::vector<int64_t> counts, matrices;
  std::vector<double> weights;
};

// Works in three steps: the number of nonzero entries, then their internal indices idx, then for
// each index the number of terms and the terms themselves. addarows and objective both write the
// result.
BarTerms barterms(zlmtaskt *task, bool objective)
{
  BarTerms t;
  int64_t e = 0;
  zolmaerror_check(objective ? ZLM_getnumbarcnz(task, &e) : ZLM_getnumbaranz(task, &e));
  std::vector<int64_t> idx(e);
  if (e > 0)
    zolmaerror_check(objective ? ZLM_getbarcsparsity(task, e, &e, idx.data())
                               : ZLM_getbarasparsity(task, e, &e, idx.data()));
  for (int64_t k = 0; k < e; ++k) {
    ZLMint64t n = 0;
    zolmaerror_check(objective ? ZLM_getbarcidxinfo(task, idx[k], &n)
                               : ZLM_getbaraidxinfo(task, idx[k], &n));
    const size_t o = t.weights.size();
    t.weights.resize(o + n);
    t.matrices.resize(o + n);
    // The barC getter does not set i, so rows is filled with zeros for the objective. The caller
    // then leaves rows out of update-c.
    ZLMint32t i = 0, j = 0;
    ZLMint64t num = 0;
    zolmaerror_check(objective ? ZLM_getbarcidx(task, idx[k], n, &j, &num, t.matrices.data() + o,
                                                t.weights.data() + o)
                               : ZLM_getbaraidx(task, idx[k], n, &i, &j, &num,
                                                t.matrices.data() + o, t.weights.data() + o));
    t.rows.push_back(i);
    t.vars.push_back(j);
    t.counts.push_back(n);
  }
  return t;
}

// Rows go out with their bounds, their sparse coefficients and the semidefinite terms of the whole
// matrix in one entry. With no constraints the entry is skipped before barterms is called.
void addarows(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  const int32_t m = zolmadat_getnumcon(task);
  if (m <= 0) return;
  int64_t nz = 0;
  zolmaerror_check(ZLM_getnumanz64(task, &nz));
  std::vector<int32_t> counts(m), cols(nz);
  std::vector<char> keys(m);
  std::vector<double> bl(m), bu(m), vals(nz);
  // o is where row i starts in cols and vals. The loop step adds counts[i] before it raises i, so
  // it uses the count that ZLM_getarow has just stored. Rows with 2, 0 and 3 nonzeros start at 0,
  // 2 and 2.
  for (int32_t i = 0, o = 0; i < m; o += counts[i], ++i) {
    zolmaerror_check(ZLM_getarow(task, i, &counts[i], cols.data() + o, vals.data() + o));
    ZLMint32t bk = 0;
    zolmaerror_check(ZLM_getconbound(task, i, &bk, &bl[i], &bu[i]));
    keys[i] = boundletter(bk);
  }
  const BarTerms t = barterms(task, false);
  entry(ar, "add-a-rows", "[I[B[d[d[I[d[I[I[L[d[L", counts, keys, bl, bu, cols, vals, t.rows,
        t.vars, t.counts, t.weights, t.matrices);
}

// Appends the affine expressions: constants g, sparse rows, and semidefinite terms gathered row by
// row. Unlike in addarows, the row index of a semidefinite term is 64 bits wide, hence [L in the
// signature.
void addfrows(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  const int64_t n = zolmaafe_getnumafe(task);
  if (n <= 0) return;
  std::vector<int32_t> counts(n), cols, vars;
  std::vector<double> g(n), vals, weights;
  std::vector<int64_t> rows, terms, matrices;
  zolmaerror_check(ZLM_getafegslice(task, 0, n, g.data()));
  for (int64_t r = 0; r < n; ++r) {
    ZLMint32t numentr = 0;
    ZLMint64t numterm = 0;
    zolmaerror_check(ZLM_getafefrownumnz(task, r, &counts[r]));
    zolmaerror_check(ZLM_getafebarfrowinfo(task, r, &numentr, &numterm));
    const size_t o = cols.size();
    cols.resize(o + counts[r]);
    vals.resize(o + counts[r]);
    zolmaerror_check(ZLM_getafefrow(task, r, &counts[r], cols.data() + o, vals.data() + o));
    // A row without semidefinite entries adds nothing to rows, vars and terms. Its scalar part is
    // already stored, and counts[r] and g[r] stay in place for every row.
    if (numentr <= 0) continue;
    std::vector<int32_t> barvars(numentr);
    std::vector<int64_t> starts(numentr), nums(numentr), idx(numterm);
    std::vector<double> w(numterm);
    zolmaerror_check(ZLM_getafebarfrow(task, r, barvars.data(), starts.data(), nums.data(),
                                       idx.data(), w.data()));
    // starts and nums describe slices of this row's idx and w only. Copying each slice in entry
    // order makes weights and matrices line up with terms, so the row's start offsets need not be
    // written. With nums of 2 and 1, the first two terms belong to the first entry and the third
    // to the second.
    for (int32_t e = 0; e < numentr; ++e) {
      rows.push_back(r);
      vars.push_back(barvars[e]);
      terms.push_back(nums[e]);
      weights.insert(weights.end(), w.begin() + starts[e], w.begin() + starts[e] + nums[e]);
      matrices.insert(matrices.end(), idx.begin() + starts[e], idx.begin() + starts[e] + nums[e]);
    }
  }
  entry(ar, "add-f-rows", "[I[d[I[d[L[I[L[d[L", counts, g, cols, vals, rows, vars, terms, weights,
        matrices);
}

void addacc(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  const int64_t n = zolmaacc_getnumacc(task);
  if (n == 0) return;
  std::vector<int64_t> domains(n), dims(n), afes(zolmaacc_getdimtot(task));
  std::vector<double> b(afes.size());
  // Each constraint fills dims[i] places from offset o, in afes and in b alike, so the dimensions
  // must add up to the total from zolmaacc_getdimtot that sized both arrays.
  for (int64_t i = 0, o = 0; i < n; o += dims[i], ++i) {
    domains[i] = zolmaacc_getdomidx(task, i);
    dims[i] = zolmaacc_getdim(task, i);
    zolmaerror_check(ZLM_getaccafeidxlist(task, i, afes.data() + o));
    zolmaerror_check(ZLM_getaccb(task, i, b.data() + o));
  }
  entry(ar, "add-acc", "[L[L[L[d", domains, dims, afes, b);
}

void adddjc(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  const int64_t n = zolmadjc_getnumdjc(task);
  if (n <= 0) return;
  // All four totals are needed first, because a single ZLM_getdjcs call fills every array. b has
  // one element per affine expression index, so it takes its length from afes.
  std::vector<int64_t> numterms(n), termsizes(zolmadjc_getnumtermtot(task)),
      domains(zolmadjc_getnumdomaintot(task)), afes(zolmadjc_getnumafetot(task));
  std::vector<double> b(afes.size());
  zolmaerror_check(
      ZLM_getdjcs(task, domains.data(), afes.data(), b.data(), termsizes.data(), numterms.data()));
  std::vector<int64_t> domsizes(domains.size());
  // One size for each use of a domain, not for each distinct domain: a domain listed twice has its
  // size written twice.
  for (size_t k = 0; k < domains.size(); ++k) domsizes[k] = zolmadomain_getsize(task, domains[k]);
  entry(ar, "add-djc", "[L[L[L[L[L[d", numterms, termsizes, domains, domsizes, afes, b);
}

// Sense, linear terms and fixed term are written even for a task without variables; the two
// quadratic entries appear only if there is something to put in them.
void objective(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  const int32_t n = zolmadat_getnumvar(task), m = zolmadat_getnumcon(task);
  ZLMint32t sense = 0;
  ZLM_getobjsense(task, &sense);
  ar.begin_entry("update-sense", "B");
  const char letter = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? '+' : '-';
  ar.write(&letter, 1, 1);
  std::vector<double> c(n);
  ZLM_getc(task, c.data());
  const BarTerms t = barterms(task, true);
  // c is written densely, zeros included, with the indices 0 to n-1 beside it. The semidefinite
  // terms follow without their row array.
  entry(ar, "update-c", "[I[d[I[L[d[L", iota32(n), c, t.vars, t.counts, t.weights, t.matrices);
  const double cfix = zolmadat_getcfix(task);
  ar.begin_entry("update-cfix", "d");
  ar.write(&cfix, 8, 1);
  ZLMint64t q = 0;
  ZLM_getnumqobjnz64(task, &q);
  if (q > 0) {
    std::vector<int32_t> rows(q), cols(q);
    std::vector<double> vals(q);
    ZLM_getqobj64(task, q, &q, rows.data(), cols.data(), vals.data());
    entry(ar, "update-q-obj", "[I[I[d", rows, cols, vals);
  }
  // counts keeps one element per constraint, zeros included, to match iota32(m). If only the
  // second of two constraints has 3 quadratic terms, counts is 0, 3 and the arrays hold 3
  // elements. If no constraint has any, the entry is left out.
  std::vector<int64_t> counts(m);
  std::vector<int32_t> rows, cols;
  std::vector<double> vals;
  for (int32_t i = 0; i < m; ++i) {
    ZLM_getnumqconknz64(task, i, &counts[i]);
    const size_t o = rows.size();
    rows.resize(o + counts[i]);
    cols.resize(o + counts[i]);
    vals.resize(o + counts[i]);
    ZLMint64t num = 0;
    zolmaerror_check(ZLM_getqconk64(task, i, counts[i], &num, rows.data() + o, cols.data() + o,
                                    vals.data() + o));
  }
  if (!rows.empty()) entry(ar, "update-q-con", "[I[L[I[I[d", iota32(m), counts, rows, cols, vals);
}

// A name list of one class: the items with a name, their name lengths and
// the names one after the other.
template <class Index>
void names(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar, const char *entryname, const char *sig,
           int64_t n, const char *(*name)(const zlmtaskt *, int64_t))
{
  std::vector<Index> items;
  std::vector<int32_t> lengths;
  std::string text;
  for (int64_t i = 0; i < n; ++i) {
    const char *s = name(task, i);
    // Unnamed items are skipped, but the others keep their own index. The names x, empty and yz
    // give items 0 and 2, lengths 1 and 2, and the text xyz. The names have no separators, so
    // lengths alone divides the text. If nothing has a name, the entry is still written with empty
    // arrays.
    if (s[0] == '\0') continue;
    items.push_back(static_cast<Index>(i));
    lengths.push_back(static_cast<int32_t>(std::strlen(s)));
    text += s;
  }
  ar.begin_entry(entryname, sig);
  item(ar, items);
  item(ar, lengths);
  ar.write_sv(text);
}

void namesandparams(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  ar.begin_entry("update-task-name", "[B");
  ar.write_cstring(zolmadat_gettaskname(task));
  ar.begin_entry("update-obj-name", "[B");
  ar.write_cstring(zolmanam_getobjname(task));
  names<int32_t>(task, ar, "update-con-names", "[I[I[B", zolmadat_getnumcon(task),
                 zolmanam_getconname);
  names<int32_t>(task, ar, "update-var-names", "[I[I[B", zolmadat_getnumvar(task),
                 zolmanam_getvarname);
  names<int32_t>(task, ar, "update-barvar-names", "[I[I[B", zolmadat_getnumbarvar(task),
                 zolmanam_getbarvarname);
  names<int64_t>(task, ar, "update-acc-names", "[L[I[B", zolmaacc_getnumacc(task),
                 zolmanam_getaccname);
  names<int64_t>(task, ar, "update-domain-names", "[L[I[B", zolmadomain_getnumdomain(task),
                 zolmanam_getdomainname);
  // Integer parameters first, then doubles, each as one entry. lengths and the values have one
  // element per parameter in index order, and text joins the names in that same order. No value is
  // compared with a default, so unchanged parameters are written as well.
  for (const bool doubles : {false, true}) {
    const int32_t count = doubles ? ZOLMAPARAM_NUM_DOU : ZOLMAPARAM_NUM_INT;
    std::vector<int32_t> lengths, ivalues;
    std::vector<double> dvalues;
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
      char name[ZLM_MAX_STR_LEN + 1] = {};
      zolmaerror_check(
          ZLM_getparamname(task, doubles ? ZLM_PAR_DOU_TYPE : ZLM_PAR_INT_TYPE, i, name));
      lengths.push_back(static_cast<int32_t>(std::strlen(name)));
      text += name;
      if (doubles) {
        double v = 0;
        ZLM_getdouparam(task, i, &v);
        dvalues.push_back(v);
      } else {
        ZLMint32t v = 0;
        ZLM_getintparam(task, i, &v);
        ivalues.push_back(v);
      }
    }
    ar.begin_entry(doubles ? "dparam" : "iparam", doubles ? "[I[B[d" : "[I[B[i");
    item(ar, lengths);
    ar.write_sv(text);
    if (doubles) item(ar, dvalues);
    else item(ar, ivalues);
  }
}

// Status key to file letter by position, from 0 for ? through 1 for b and 2 for s to 6 for an
// exclamation mark. Keys outside 0 to 6 become b.
char keyletter(int32_t sk) { return sk >= 0 && sk <= 6 ? "?bs<>=!"[sk] : 'b'; }

// The entries of one defined solution. Its status decides whether the
// primal values (xx, xc, barx) and the dual values (slx, sux, slc, suc, y,
// doty, bars) are written; the integer solution has no dual values.
void solution(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar, int32_t s)
{
  // Indexed by the solution type s, so the order of the tags has to follow the values of the
  // ZLM_SOL constants. The interior solution's xx entry is named update-sol-itr-xx.
  static const char *const tags[3] = {"itr", "bas", "itg"};
  const std::string base = std::string("update-sol-") + tags[s] + "-";
  const int32_t n = zolmadat_getnumvar(task), m = zolmadat_getnumcon(task),
                p = zolmadat_getnumbarvar(task);
  const int64_t na = zolmaacc_getnumacc(task);
  ZLMint32t solsta = 0;
  ZLM_getsolsta(task, s, &solsta);
  bool primal = true, dual = s != ZLM_SOL_ITG;
  if (s != ZLM_SOL_ITG) {
    const int32_t st = solsta;
    // The two lists overlap in 0, 1 and 4, where both halves are written. 2, 6, 8 and 9 give the
    // primal half only, 3, 5 and 7 the dual half only. Any other status gives neither, and just
    // the status keys remain.
    primal = st == 0 || st == 1 || st == 4 || st == 2 || st == 6 || st == 8 || st == 9;
    dual = st == 0 || st == 1 || st == 4 || st == 3 || st == 5 || st == 7;
  }
  using Get = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMrealt *);
  // Reads one value vector through the given getter and writes it with its indices. count sizes
  // the buffer the getter fills, so it must be the length that getter works with: n for variables,
  // m for constraints.
  auto values = [&](const char *what, Get get, int32_t count) {
    std::vector<double> v(count);
    get(task, s, v.data());
    entry(ar, (base + what).c_str(), "[I[d", iota32(count), v);
  };
  using GetKeys = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t *);
  auto keys = [&](const char *what, GetKeys get, int32_t count) {
    std::vector<int32_t> k(count);
    get(task, s, k.data());
    std::vector<char> letters(count);
    for (int32_t i = 0; i < count; ++i) letters[i] = keyletter(k[i]);
    entry(ar, (base + what).c_str(), "[I[B", iota32(count), letters);
  };
  if (primal) values("xx", ZLM_getxx, n);
  if (dual) values("slx", ZLM_getslx, n), values("sux", ZLM_getsux, n);
  // Status keys do not depend on primal or dual; skx is written for every defined solution.
  keys("skx", ZLM_getskx, n);
  // Constraint entries are dropped when there are no constraints, except that the integer solution
  // still gets xc and skc, then with empty arrays.
  if (primal && (m > 0 || s == ZLM_SOL_ITG)) values("xc", ZLM_getxc, m);
  if (dual && m > 0) values("slc", ZLM_getslc, m), values("suc", ZLM_getsuc, m);
  if (dual && m > 0) values("y", ZLM_gety, m);
  if (m > 0 || s == ZLM_SOL_ITG) keys("skc", ZLM_getskc, m);
  // Values for the conic constraints are written for the interior solution only. They lie one
  // after the other, and dims tells how many belong to each constraint.
  if (s == ZLM_SOL_ITR && dual && na > 0) {
    std::vector<int64_t> dims(na);
    for (int64_t i = 0; i < na; ++i) dims[i] = zolmaacc_getdim(task, i);
    std::vector<double> doty(zolmaacc_getdimtot(task));
    zolmaerror_check(ZLM_getaccdotys(task, s, doty.data()));
    entry(ar, (base + "doty").c_str(), "[L[L[d", iota64(na), dims, doty);
  }
  if (s != ZLM_SOL_ITR || p <= 0) return;
  std::vector<int64_t> lengths(p);
  int64_t total = 0;
  for (int32_t j = 0; j < p; ++j) {
    const int64_t d = zolmadat_getdimbarvar(task, j);
    // A symmetric matrix of dimension d is stored as one triangle with its diagonal, d(d+1)/2
    // values: 6 for d = 3. d is 64 bits wide so that the product is not formed in 32 bits.
    total += lengths[j] = d * (d + 1) / 2;
  }
  // One buffer serves both entries: barx has been written before the barsslice call overwrites it.
  std::vector<double> bar(total);
  if (primal) {
    zolmaerror_check(ZLM_getbarxslice(task, s, 0, p, total, bar.data()));
    entry(ar, (base + "barx").c_str(), "[I[L[d", iota32(p), lengths, bar);
  }
  if (dual) {
    zolmaerror_check(ZLM_getbarsslice(task, s, 0, p, total, bar.data()));
    entry(ar, (base + "bars").c_str(), "[I[L[d", iota32(p), lengths, bar);
  }
}

}  // namespace

// Writes the entries of the task but not the closing empty entry, which the caller adds. It does
// not look for cones either, so a caller has to decide about them first. Nothing is caught here,
// and exceptions pass on to the caller. The order matters: rows and conic constraints refer by
// index to matrices, domains and expressions that earlier calls append.
void btf_write_task(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  const uint32_t version = 1, zero32 = 0;
  const uint64_t zero64 = 0;
  ar.begin_entry("ZLMUPDATE", "I");
  ar.write(&version, 4, 1);
  ar.begin_entry("prequisites", "IIILLLL");
  // Three 4-byte zeros and four 8-byte zeros, as the signature IIILLLL lays down; the loops and
  // the signature have to change together.
  for (int k = 0; k < 3; ++k) ar.write(&zero32, 4, 1);
  for (int k = 0; k < 4; ++k) ar.write(&zero64, 8, 1);
  addvars(task, ar);
  adddomains(task, ar);
  addmatrix(task, ar);
  addarows(task, ar);
  addfrows(task, ar);
  addacc(task, ar);
  adddjc(task, ar);
  objective(task, ar);
  namesandparams(task, ar);
  int32_t defined[3] = {0, 0, 0};
  for (int32_t s = 0; s < 3; ++s) zolmaerror_check(ZLM_solutiondef(task, s, &defined[s]));
  // Solutions go out as integer, basic, interior, which is not the order of the constants.
  // Undefined ones leave no entry at all.
  for (const int32_t s : {ZLM_SOL_ITG, ZLM_SOL_BAS, ZLM_SOL_ITR})
    if (defined[s]) solution(task, ar, s);
}

// Returns a response code in every case: the catch clauses turn exceptions from the writers and
// from btf_write_task into codes, so none leaves this function.
ZLMrescodee ZLM_writeb(ZLMtask_t task, const char *filename, ZLMint32t compress)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (zolmadat_getnumcone(task) > 0 &&
      zolmatask_getint(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS) == 0)
    return resreport_err_invalid_file_format_for_cones(SRC, __LINE__, task);
  try {
    // A null filename is passed on as an empty string, since a std::string must not be built from
    // a null pointer.
    ZLM::IO::FileWriter file(task->sys, filename ? filename : "", false, false);
    // The compressors are declared outside the if statements so that the one in use outlives them,
    // and after file, so that they are destroyed before the writer they were built on.
    std::optional<ZLM::IO::GZipWriter> gzip;
    std::optional<ZLM::IO::ZSTDWriter> zstd;
    ZLM::IO::AbstractWriter *out = &file;
    // emplace returns a reference to the new writer, and out then points to it instead of the
    // file. A compress value that matches neither constant leaves out at the plain file.
    if (compress == ZLM_COMPRESS_GZIP) out = &gzip.emplace(file, kLevel);
    if (compress == ZLM_COMPRESS_ZSTD) out = &zstd.emplace(file, kLevel);
    {
      // The inner block ends the archive writer's life before out is closed, so its destructor
      // still finds an open stream.
      ZLM::baio::ArchiveWriter ar(*out);
      btf_write_task(task, ar);
      // An entry with empty name and signature comes after all others.
      ar.begin_entry("", "");
    }
    // The compressor is closed before the file, because what it still holds has to reach the file
    // first. Without compression out is the file itself, so close is called on it twice.
    out->close();
    file.close();
    return ZLM_RES_OK;
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  } catch (const std::bad_alloc &) {
    return resreport_err_space(SRC, __LINE__, task);
  } catch (const ZLM::IO::Error &e) {
    return resreport_err_unknown(e.file(), e.line(), task);
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}
