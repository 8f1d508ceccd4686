// Seeded random problems through every data format: each is written, read
// into a fresh task and compared with the original item by item (by name,
// since the text formats may list variables and constraints in another
// order). The exact formats (task, JSON task) must give back every value
// as it was, the text formats every value within the printed precision
// (zeros of either sign count as one value: the sparse parts of the
// formats leave zeros out). Problems cover linear, integer, quadratic and
// conic data with every cone and domain type, semidefinite terms, infinite
// bounds, huge, tiny and subnormal values and negative zeros; each format
// gets the kinds it can carry. The CBF writer turns variable bounds into
// constraints, so CBF is compared item by item on empty problems only, and
// otherwise by solving (as are all formats in ReadBackProblemsSolveAlike).
// The solution file formats, and the solutions that data files carry, are
// compared value by value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "zolma.h"

namespace {

// What a format carries.
enum Kind : unsigned {
  // The values are bits of a mask, and kLinear is the empty mask, so a plain linear problem passes
  // the subset test against every format's kinds.
  kLinear = 0,
  kInteger = 1,
  kQuadratic = 2,
  kCones = 4,  // simple cones
  kAcc = 8,    // affine conic constraints
  kSdp = 16,   // semidefinite variables
  kDjc = 32,   // disjunctive constraints
};

// One way of writing and reading a task. The label names the scratch file and also steers the
// tests: "lp" and the prefix "ptf" are looked for by text, so a renamed or added entry must keep
// to that spelling.
struct Format {
  const char *label;
  const char *extension;
  // Set as the write parameter on the original and as the read parameter on the fresh task. Its
  // sign also decides whether build may make free constraints: only formats with -1 get them.
  int32_t mpsform;  // -1 for other formats
  // The most a format can hold: a problem is tried only if every bit of its kinds is set here.
  unsigned kinds;
  bool exact;           // values come back bit for bit
  bool narrow = false;  // fields of fixed width: short numbers only
};

// The extension is all that tells ZLM_writedata and ZLM_readdata which format and compression is
// meant, apart from the MPS dialect. Three entries share ".mps", so the label goes into the file
// name to keep their files apart.
const Format kFormats[] = {
    {"mps-free", ".mps", ZLM_MPS_FORMAT_FREE, kInteger | kQuadratic | kCones, false},
    {"mps-relaxed", ".mps", ZLM_MPS_FORMAT_RELAXED, kInteger | kQuadratic, false},
    {"mps-strict", ".mps", ZLM_MPS_FORMAT_STRICT, kInteger | kQuadratic, false, true},
    {"lp", ".lp", -1, kInteger | kQuadratic, false},
    {"opf", ".opf", -1, kInteger | kQuadratic | kCones, false},
    {"ptf", ".ptf", -1, kInteger | kAcc | kSdp | kDjc | kCones, false},
    {"task", ".task", -1, kInteger | kQuadratic | kCones | kAcc | kSdp | kDjc, true},
    {"json", ".jtask", -1, kInteger | kQuadratic | kCones | kAcc | kSdp | kDjc, true},
    {"mps-gz", ".mps.gz", ZLM_MPS_FORMAT_FREE, kInteger | kQuadratic | kCones, false},
    {"opf-zst", ".opf.zst", -1, kInteger | kQuadratic | kCones, false},
    {"ptf-gz", ".ptf.gz", -1, kInteger | kAcc | kSdp | kDjc | kCones, false},
    {"task-zst", ".task.zst", -1, kInteger | kQuadratic | kCones | kAcc | kSdp | kDjc, true},
};

// ---------------------------------------------------------------------------
// The data of a task, keyed by names.

struct Row {
  std::vector<std::pair<std::string, double>> f;  // sorted by variable name
  // Only the difference is kept, because a row says the same with its constant on either side: g =
  // 3 and b = 1 compare equal to g = 2 and b = 0.
  double constant = 0;                            // g - b
};

// Either one affine conic constraint or one whole term of a disjunction. In a term domtype packs
// the types of all its domains, n is the sum of their sizes, and rows runs through them in order.
struct Conic {
  int32_t domtype = 0;
  int64_t n = 0;
  // Left exponents scaled to sum 1, filled for the two power cones and empty for other domains.
  std::vector<double> alpha;
  std::vector<Row> rows;
};

// Everything keyed by a name is free of the order in the file, so names must be unique within a
// task: two variables of one name would share an entry. The affine conic and disjunctive
// constraints have no key here and are matched by position.
struct Snapshot {
  int32_t sense = 0;
  double cfix = 0;
  std::map<std::string, std::tuple<int32_t, double, double, double, int32_t>> vars;
  std::map<std::string, std::tuple<int32_t, double, double>> cons;
  std::map<std::pair<std::string, std::string>, double> a, qobj;
  std::map<std::tuple<std::string, std::string, std::string>, double> qcon;
  // The order of the cones does not count, that of the members within a cone does, since they play
  // different parts in it.
  std::multiset<std::tuple<int32_t, double, std::vector<std::string>>> cones;
  // The same cones again in task order. conesasaccs needs that order to append them as
  // constraints; compare does not look at this list.
  std::vector<std::tuple<int32_t, double, std::vector<std::string>>> conelist;  // in order
  std::vector<Conic> accs;
  std::vector<std::vector<Conic>> djcs;  // per disjunction its terms
  std::map<std::string, int32_t> bardims;
  std::map<std::tuple<std::string, int32_t, int32_t>, double> barc;
  std::map<std::tuple<std::string, std::string, int32_t, int32_t>, double> bara;
};

// The checks in the helpers that return a value are EXPECT, because ASSERT can only be used in
// functions returning void. The buffer starts zeroed, so a failed call gives an empty name.
std::string varname(ZLMtask_t t, int32_t j)
{
  char buf[1024] = {};
  EXPECT_EQ(ZLM_getvarname(t, j, sizeof buf, buf), 0);
  return buf;
}

std::string conname(ZLMtask_t t, int32_t i)
{
  char buf[1024] = {};
  EXPECT_EQ(ZLM_getconname(t, i, sizeof buf, buf), 0);
  return buf;
}

std::string barvarname(ZLMtask_t t, int32_t j)
{
  char buf[1024] = {};
  EXPECT_EQ(ZLM_getbarvarname(t, j, sizeof buf, buf), 0);
  return buf;
}

// Bounds with the values that their key does not use set to 0; a range of
// one point is fixed (the MPS reader gives a range for integer bounds).
std::tuple<int32_t, double, double> bound(int32_t bk, double bl, double bu)
{
  if (bk == ZLM_BK_RA && bl == bu) bk = ZLM_BK_FX;
  // For example a lower bound of 2 with an upper value of 1e30 or INFINITY becomes {ZLM_BK_LO, 2,
  // 0} either way, so two spellings of "no bound" do not count as a difference.
  const bool lo = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
  const bool up = bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
  return {bk, lo ? bl : 0.0, up ? bu : 0.0};
}

// Reads the whole task through its getters. The names come first, since all later parts arrive as
// index triplets that are translated through vn, cn and bn. Failures are reported without
// stopping, so a snapshot is returned in any case.
Snapshot snapshot(ZLMtask_t t)
{
  Snapshot s;
  int32_t n = 0, m = 0, k = 0, p = 0;
  EXPECT_EQ(ZLM_getnumvar(t, &n), 0);
  EXPECT_EQ(ZLM_getnumcon(t, &m), 0);
  EXPECT_EQ(ZLM_getnumcone(t, &k), 0);
  EXPECT_EQ(ZLM_getnumbarvar(t, &p), 0);
  EXPECT_EQ(ZLM_getobjsense(t, &s.sense), 0);
  EXPECT_EQ(ZLM_getcfix(t, &s.cfix), 0);
  std::vector<std::string> vn(n), cn(m), bn(p);
  for (int32_t j = 0; j < n; ++j) {
    vn[j] = varname(t, j);
    int32_t bk = 0, type = 0;
    double bl = 0, bu = 0, c = 0;
    EXPECT_EQ(ZLM_getvarbound(t, j, &bk, &bl, &bu), 0);
    EXPECT_EQ(ZLM_getcj(t, j, &c), 0);
    EXPECT_EQ(ZLM_getvartype(t, j, &type), 0);
    const auto [k2, l2, u2] = bound(bk, bl, bu);
    s.vars[vn[j]] = {k2, l2, u2, c, type};
  }
  for (int32_t i = 0; i < m; ++i) {
    cn[i] = conname(t, i);
    int32_t bk = 0;
    double bl = 0, bu = 0;
    EXPECT_EQ(ZLM_getconbound(t, i, &bk, &bl, &bu), 0);
    s.cons[cn[i]] = bound(bk, bl, bu);
  }
  for (int32_t j = 0; j < p; ++j) {
    bn[j] = barvarname(t, j);
    // The subscript creates the entry and the getter writes the dimension straight into it.
    EXPECT_EQ(ZLM_getdimbarvarj(t, j, &s.bardims[bn[j]]), 0);
  }
  int64_t nnz = 0;
  EXPECT_EQ(ZLM_getnumanz64(t, &nnz), 0);
  std::vector<int32_t> si(nnz), sj(nnz);
  std::vector<double> sv(nnz);
  EXPECT_EQ(ZLM_getatrip(t, nnz, si.data(), sj.data(), sv.data()), 0);
  // A stored zero is skipped, so it equals an entry that is not there at all. The same holds for
  // the quadratic and the F entries below.
  for (int64_t e = 0; e < nnz; ++e)
    if (sv[e] != 0) s.a[{cn[si[e]], vn[sj[e]]}] = sv[e];
  // A quadratic term is symmetric, and a reader that orders the variables differently may store it
  // as (j,i). Sorting the two names gives one key for both; the order is that of strings, so x10
  // comes before x2. The pair refers to strings inside vn, which must not be resized while the
  // lambda is in use.
  auto qkey = [&](int32_t i, int32_t j) { return std::minmax(vn[i], vn[j]); };
  int32_t qn = 0;
  EXPECT_EQ(ZLM_getnumqobjnz(t, &qn), 0);
  std::vector<int32_t> qi(qn), qj(qn);
  std::vector<double> qv(qn);
  int32_t got = 0;
  EXPECT_EQ(ZLM_getqobj(t, qn, &got, qi.data(), qj.data(), qv.data()), 0);
  for (int32_t e = 0; e < got; ++e)
    if (qv[e] != 0) s.qobj[qkey(qi[e], qj[e])] = qv[e];
  for (int32_t i = 0; i < m; ++i) {
    EXPECT_EQ(ZLM_getnumqconknz(t, i, &qn), 0);
    // The arrays of the objective are used again for each row, so they are resized to the row's
    // own count before every call.
    qi.resize(qn), qj.resize(qn), qv.resize(qn);
    EXPECT_EQ(ZLM_getqconk(t, i, qn, &got, qi.data(), qj.data(), qv.data()), 0);
    for (int32_t e = 0; e < got; ++e) {
      const auto [a, b] = qkey(qi[e], qj[e]);
      if (qv[e] != 0) s.qcon[{cn[i], a, b}] = qv[e];
    }
  }
  for (int32_t c = 0; c < k; ++c) {
    int32_t ct = 0, num = 0;
    double par = 0;
    // One element more than there are variables keeps the buffer from being empty in a task
    // without variables.
    std::vector<int32_t> mem(n + 1);
    EXPECT_EQ(ZLM_getcone(t, c, &ct, &par, &num, mem.data()), 0);
    std::vector<std::string> names;
    for (int32_t e = 0; e < num; ++e) names.push_back(vn[mem[e]]);
    // The parameter means something to the power cones only. Others may be given any value, as
    // SmallConesComeBackOrAreRefused does with 0.3 for every type, and a format need not carry it.
    if (ct != ZLM_CT_PPOW && ct != ZLM_CT_DPOW) par = 0;
    s.cones.insert({ct, par, names});
    s.conelist.push_back({ct, par, names});
  }
  // Affine conic constraints: each row's F part and constant.
  int64_t numafe = 0, numacc = 0, fnz = 0;
  EXPECT_EQ(ZLM_getnumafe(t, &numafe), 0);
  EXPECT_EQ(ZLM_getnumacc(t, &numacc), 0);
  EXPECT_EQ(ZLM_getafefnumnz(t, &fnz), 0);
  std::vector<int64_t> fi(fnz);
  std::vector<int32_t> fj(fnz);
  std::vector<double> fv(fnz), g(numafe);
  EXPECT_EQ(ZLM_getafeftrip(t, fi.data(), fj.data(), fv.data()), 0);
  if (numafe > 0) EXPECT_EQ(ZLM_getafegslice(t, 0, numafe, g.data()), 0);
  // The F rows by expression index, shared by the affine conic and the disjunctive constraints
  // below. Each use copies its row, so an expression used twice compares equal to two separate
  // expressions with the same content.
  std::vector<std::vector<std::pair<std::string, double>>> frows(numafe);
  for (int64_t e = 0; e < fnz; ++e)
    if (fv[e] != 0) frows[fi[e]].push_back({vn[fj[e]], fv[e]});
  // Sorted by variable name, because conic compares two rows position by position.
  for (auto &r : frows) std::sort(r.begin(), r.end());
  for (int64_t c = 0; c < numacc; ++c) {
    Conic acc;
    int64_t dom = 0, d = 0;
    EXPECT_EQ(ZLM_getaccdomain(t, c, &dom), 0);
    EXPECT_EQ(ZLM_getaccn(t, c, &d), 0);
    EXPECT_EQ(ZLM_getdomaintype(t, dom, &acc.domtype), 0);
    EXPECT_EQ(ZLM_getdomainn(t, dom, &acc.n), 0);
    if (acc.domtype == ZLM_DOMAIN_PRIMAL_POWER_CONE || acc.domtype == ZLM_DOMAIN_DUAL_POWER_CONE) {
      int64_t dn = 0, nleft = 0;
      EXPECT_EQ(ZLM_getpowerdomaininfo(t, dom, &dn, &nleft), 0);
      acc.alpha.resize(nleft);
      EXPECT_EQ(ZLM_getpowerdomainalpha(t, dom, acc.alpha.data()), 0);
      // The weights are relative: compare them scaled to sum 1.
      double sum = 0;
      // Weights {1, 2} become {1/3, 2/3}, which is what a format that writes normalized exponents
      // gives back.
      for (double w : acc.alpha) sum += w;
      for (double &w : acc.alpha) w /= sum;
    }
    std::vector<int64_t> idx(d);
    std::vector<double> b(d);
    EXPECT_EQ(ZLM_getaccafeidxlist(t, c, idx.data()), 0);
    EXPECT_EQ(ZLM_getaccb(t, c, b.data()), 0);
    for (int64_t r = 0; r < d; ++r) acc.rows.push_back({frows[idx[r]], g[idx[r]] - b[r]});
    s.accs.push_back(acc);
  }
  // Disjunctive constraints: each term as a list of domains over rows.
  int64_t numdjc = 0, domtot = 0, afetot = 0, termtot = 0;
  EXPECT_EQ(ZLM_getnumdjc(t, &numdjc), 0);
  EXPECT_EQ(ZLM_getdjcnumdomaintot(t, &domtot), 0);
  EXPECT_EQ(ZLM_getdjcnumafetot(t, &afetot), 0);
  EXPECT_EQ(ZLM_getdjcnumtermtot(t, &termtot), 0);
  std::vector<int64_t> ddom(domtot), dafe(afetot), dterms(termtot), dnum(numdjc);
  std::vector<double> db(afetot);
  EXPECT_EQ(ZLM_getdjcs(t, ddom.data(), dafe.data(), db.data(), dterms.data(), dnum.data()), 0);
  // The getter returns flat arrays, walked by three cursors that run on across the disjunctions:
  // tk over terms, dk over domains, ak over expressions. For the two disjunctions of build, the
  // first has 2 terms with 1 and 2 domains of sizes 1, 2 and 1, so the second starts at tk = 2, dk
  // = 3 and ak = 4. Resetting a cursor per disjunction would read the first one's data again.
  for (int64_t c = 0, dk = 0, ak = 0, tk = 0; c < numdjc; ++c) {
    std::vector<Conic> terms;
    for (int64_t term = 0; term < dnum[c]; ++term, ++tk) {
      Conic joined;  // the domains of one term, one after the other
      for (int64_t e = 0; e < dterms[tk]; ++e, ++dk) {
        int32_t type = 0;
        int64_t dn = 0;
        EXPECT_EQ(ZLM_getdomaintype(t, ddom[dk], &type), 0);
        EXPECT_EQ(ZLM_getdomainn(t, ddom[dk], &dn), 0);
        // Appends the type as a base-16 digit, so the order of the domains counts: types 2 and 3
        // give 35, types 3 and 2 give 50. Distinct digits need every type to be below 16.
        joined.domtype = joined.domtype * 16 + type;
        joined.n += dn;
        // A domain of size dn takes the next dn expressions, which keeps ak in step with dk.
        for (int64_t r = 0; r < dn; ++r, ++ak)
          joined.rows.push_back({frows[dafe[ak]], g[dafe[ak]] - db[ak]});
      }
      terms.push_back(joined);
    }
    s.djcs.push_back(terms);
  }
  // Semidefinite terms, summed per entry.
  int64_t nb = 0;
  EXPECT_EQ(ZLM_getnumbarcblocktriplets(t, &nb), 0);
  {
    std::vector<int32_t> j(nb), kk(nb), l(nb);
    std::vector<double> v(nb);
    int64_t num = 0;
    EXPECT_EQ(ZLM_getbarcblocktriplet(t, nb, &num, j.data(), kk.data(), l.data(), v.data()), 0);
    // Added up rather than assigned, because several matrices may contribute to the same entry of
    // a semidefinite variable. Only the sums are compared, not how they are split into matrices.
    for (int64_t e = 0; e < num; ++e) s.barc[{bn[j[e]], kk[e], l[e]}] += v[e];
  }
  EXPECT_EQ(ZLM_getnumbarablocktriplets(t, &nb), 0);
  {
    std::vector<int32_t> i(nb), j(nb), kk(nb), l(nb);
    std::vector<double> v(nb);
    int64_t num = 0;
    EXPECT_EQ(
        ZLM_getbarablocktriplet(t, nb, &num, i.data(), j.data(), kk.data(), l.data(), v.data()), 0);
    for (int64_t e = 0; e < num; ++e) s.bara[{cn[i[e]], bn[j[e]], kk[e], l[e]}] += v[e];
  }
  // Sums of zero are removed after adding, not while reading, since nonzero parts may cancel.
  // erase returns the next iterator, so the loop advances in both branches. This is also what
  // makes a term with weight -0.0 equal to no term.
  for (auto it = s.barc.begin(); it != s.barc.end();)
    it = it->second == 0 ? s.barc.erase(it) : ++it;
  for (auto it = s.bara.begin(); it != s.bara.end();)
    it = it->second == 0 ? s.bara.erase(it) : ++it;
  return s;
}

// ---------------------------------------------------------------------------
// Comparison: bit for bit, or within the printed precision.

// Zeros of either sign are one value: the sparse parts of the formats
// leave zeros out.
bool same(double a, double b, bool exact, double scale = 0)
{
  // Covers zeros of either sign and equal infinities, whose difference below would be NaN. A NaN
  // equals nothing and fails the last test too, so it is always reported.
  if (a == b) return true;
  if (exact) return false;
  // Relative to the larger of the two values, or to scale if that is larger still. For 1/3 the
  // allowance is about 3.3e-16; for the subnormal 5e-324 the product underflows to 0, so such a
  // value must come back exactly even from a text format.
  return std::fabs(a - b) <= 1e-15 * std::max({std::fabs(a), std::fabs(b), scale});
}

// 17 significant digits tell any two different doubles apart, so a reported pair never looks
// equal.
std::string show(double v)
{
  std::ostringstream os;
  os.precision(17);
  os << v;
  return os.str();
}

// Collects the differences as text instead of failing at once, so one comparison shows everything
// that changed and the caller decides how much to print.
struct Differ {
  bool exact;
  std::vector<std::string> out;
  void value(const std::string &what, double a, double b, double scale = 0)
  {
    if (!same(a, b, exact, scale)) out.push_back(what + ": " + show(a) + " became " + show(b));
  }
  template <class K>
  void map(const std::string &what, const std::map<K, double> &a, const std::map<K, double> &b)
  {
    // The walk below goes over a only. Together with equal sizes it also rules out extra entries
    // in b: if every key of a is found and the counts agree, the key sets are the same.
    if (a.size() != b.size())
      out.push_back(what + ": " + std::to_string(a.size()) + " entries became " +
                    std::to_string(b.size()));
    for (const auto &[key, v] : a) {
      const auto it = b.find(key);
      if (it == b.end())
        out.push_back(what + ": an entry is lost");
      else
        value(what, v, it->second);
    }
  }
};

// Compares two domains with their rows. Every size is checked before it is used as an index, so a
// mismatch is reported once and the part that depends on it is skipped.
void conic(Differ &d, const std::string &what, const Conic &x, const Conic &y)
{
  if (x.domtype != y.domtype || x.n != y.n || x.rows.size() != y.rows.size()) {
    d.out.push_back(what + " domain " + std::to_string(x.domtype) + " became " +
                    std::to_string(y.domtype));
    return;
  }
  if (x.alpha.size() != y.alpha.size()) d.out.push_back(what + " alpha size");
  // The weights were divided by their sum in snapshot, which rounds, so a fixed tolerance is used
  // here for all formats, the exact ones included.
  for (size_t e = 0; e < std::min(x.alpha.size(), y.alpha.size()); ++e)
    if (std::fabs(x.alpha[e] - y.alpha[e]) > 1e-14) d.out.push_back(what + " alpha");
  for (size_t r = 0; r < x.rows.size(); ++r) {
    d.value(what + " row constant", x.rows[r].constant, y.rows[r].constant);
    if (x.rows[r].f.size() != y.rows[r].f.size()) {
      d.out.push_back(what + " row " + std::to_string(r) + " pattern");
      // With different lengths the entries no longer pair up, and indexing y by x's length could
      // run past its end.
      continue;
    }
    for (size_t e = 0; e < x.rows[r].f.size(); ++e) {
      if (x.rows[r].f[e].first != y.rows[r].f[e].first) d.out.push_back(what + " row variable");
      d.value(what + " row value", x.rows[r].f[e].second, y.rows[r].f[e].second);
    }
  }
}

// The affine conic constraints that stand for the simple cones in a
// format without them (PTF): one per cone, after the task's own, with the
// members as rows.
Snapshot conesasaccs(Snapshot s)
{
  // The snapshot is taken by value, so the caller's stays as it was. Only the expected side of a
  // PTF comparison is converted; the task that was read back already holds affine conic
  // constraints.
  for (const auto &[ct, par, members] : s.conelist) {
    Conic acc;
    // Indexed by the cone type, so the order of this table must follow the values of the ZLM_CT
    // constants from 0 up, ending with the zero cone.
    const int32_t types[] = {
        ZLM_DOMAIN_QUADRATIC_CONE, ZLM_DOMAIN_RQUADRATIC_CONE,   ZLM_DOMAIN_PRIMAL_EXP_CONE,
        ZLM_DOMAIN_DUAL_EXP_CONE,  ZLM_DOMAIN_PRIMAL_POWER_CONE, ZLM_DOMAIN_DUAL_POWER_CONE,
        ZLM_DOMAIN_RZERO};
    acc.domtype = types[ct];
    acc.n = static_cast<int64_t>(members.size());
    // The two exponents sum to 1 by construction, which matches the scaling in snapshot: a
    // parameter of 0.3 gives {0.3, 0.7}.
    if (ct == ZLM_CT_PPOW || ct == ZLM_CT_DPOW) acc.alpha = {par, 1 - par};
    // A member y becomes the row 1.0 y + 0.
    for (const std::string &m : members) acc.rows.push_back({{{m, 1.0}}, 0.0});
    s.accs.push_back(acc);
  }
  // The cones are now counted as constraints. Left in place, they would differ from the read-back
  // task, which has none.
  s.cones.clear();
  s.conelist.clear();
  return s;
}

// Takes the original as a and the task read back as b, and returns one line per difference; an
// empty list means equal. Names of the objective and of cones are not part of a snapshot, so a
// change in them goes unreported here.
std::vector<std::string> compare(const Snapshot &a, const Snapshot &b, bool exact)
{
  Differ d{exact, {}};
  if (a.sense != b.sense) d.out.push_back("objective sense");
  d.value("cfix", a.cfix, b.cfix);
  if (a.vars.size() != b.vars.size()) d.out.push_back("number of variables");
  for (const auto &[name, v] : a.vars) {
    const auto it = b.vars.find(name);
    if (it == b.vars.end()) {
      d.out.push_back("variable '" + name + "' lost");
      continue;
    }
    const auto &[bk, bl, bu, c, type] = v;
    const auto &[bk2, bl2, bu2, c2, type2] = it->second;
    if (bk != bk2)
      d.out.push_back("variable '" + name + "' bound key " + std::to_string(bk) + " became " +
                      std::to_string(bk2));
    // Sides that the key does not use are 0 in both snapshots, so both can be compared whatever
    // the key is.
    d.value("variable '" + name + "' lower bound", bl, bl2);
    d.value("variable '" + name + "' upper bound", bu, bu2);
    d.value("variable '" + name + "' c", c, c2);
    if (type != type2) d.out.push_back("variable '" + name + "' type");
  }
  if (a.cons.size() != b.cons.size()) d.out.push_back("number of constraints");
  for (const auto &[name, v] : a.cons) {
    const auto it = b.cons.find(name);
    if (it == b.cons.end()) {
      d.out.push_back("constraint '" + name + "' lost");
      continue;
    }
    const auto &[bk, bl, bu] = v;
    const auto &[bk2, bl2, bu2] = it->second;
    if (bk != bk2)
      d.out.push_back("constraint '" + name + "' bound key " + std::to_string(bk) + " became " +
                      std::to_string(bk2));
    // A range is written as a side and the difference of the sides.
    const double scale = bk == ZLM_BK_RA ? std::max(std::fabs(bl), std::fabs(bu)) : 0.0;
    // With sides -1e6 and 0.1 the reader may rebuild 0.1 from a difference near 1e6, whose
    // rounding is around 1e-10. The scale of 1e6 allows 1e-9, while 0.1 on its own would allow
    // only 1e-16.
    d.value("constraint '" + name + "' lower bound", bl, bl2, scale);
    d.value("constraint '" + name + "' upper bound", bu, bu2, scale);
  }
  d.map("A", a.a, b.a);
  d.map("Q objective", a.qobj, b.qobj);
  d.map("Q constraints", a.qcon, b.qcon);
  // A plain comparison without tolerance: type, parameter and member names must match exactly, in
  // the text formats too.
  if (a.cones != b.cones) d.out.push_back("cones differ");
  if (a.accs.size() != b.accs.size())
    d.out.push_back("number of affine conic constraints " + std::to_string(a.accs.size()) +
                    " became " + std::to_string(b.accs.size()));
  else
    for (size_t c = 0; c < a.accs.size(); ++c)
      conic(d, "acc " + std::to_string(c), a.accs[c], b.accs[c]);
  if (a.djcs.size() != b.djcs.size())
    d.out.push_back("number of disjunctive constraints");
  else
    for (size_t c = 0; c < a.djcs.size(); ++c) {
      if (a.djcs[c].size() != b.djcs[c].size()) {
        d.out.push_back("djc " + std::to_string(c) + " terms");
        continue;
      }
      for (size_t k = 0; k < a.djcs[c].size(); ++k)
        conic(d, "djc " + std::to_string(c) + " term " + std::to_string(k), a.djcs[c][k],
              b.djcs[c][k]);
    }
  if (a.bardims != b.bardims) d.out.push_back("semidefinite variables differ");
  d.map("barc", a.barc, b.barc);
  d.map("bara", a.bara, b.bara);
  return d.out;
}

// ---------------------------------------------------------------------------
// Random problems.

struct Maker {
  // The one source of randomness. Every draw advances it, so the problem depends on the exact
  // order of the calls: a draw added or removed anywhere in build changes all the values after it
  // for the same seed.
  std::mt19937_64 rng;
  bool narrow = false;  // values of at most 12 characters
  double uniform(double lo, double hi)
  {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  }
  // Gives 0 to n - 1, so n must be at least 1. pick(2) serves as a coin toss throughout build.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  // Values across the range a file must carry.
  double value()
  {
    // Either an eighth between -125 and 124.875, at most 8 characters such as -124.875, or a
    // multiple of 1e-7 from -2e-7 to 2e-7, zero included.
    if (narrow) return pick(2) ? (pick(2000) - 1000) / 8.0 : -0.0 + (pick(5) - 2) * 1e-7;
    // Seven special cases with one chance in ten each; the remaining three in ten go to the plain
    // range in the default branch.
    switch (pick(10)) {
    case 0: return 1e15 * uniform(-1, 1);
    case 1: return 1e-300 * uniform(-1, 1);
    // The smallest positive subnormal double: a reader that flushes it to zero loses an entry.
    case 2: return 5e-324;
    case 3: return -0.0;
    case 4: return static_cast<double>(pick(100) - 50);
    case 5: return 1.0 / 3.0;
    case 6: return uniform(-1e6, 1e6);
    default: return uniform(-10, 10);
    }
  }
  // A nonzero coefficient.
  double coef()
  {
    // -0.0 == 0 holds, so negative zeros are drawn again too. Zero coefficients would vanish from
    // the snapshot and test nothing.
    double v = 0;
    while (v == 0) v = value();
    return v;
  }
  // A bound: also huge ones below 1e16 (values from there on are infinite).
  double finite()
  {
    // The literal takes exactly the 12 characters that a narrow value may have.
    if (narrow) return pick(10) == 0 ? -12345678901.0 : value();
    return pick(10) == 0 ? 9e15 * uniform(-1, 1) : value();
  }
};

// Draws a key and two values, then makes them fit the key. Both values are drawn whatever the key,
// so each call starts with the same three kinds of draws.
void bounds(Maker &mk, int32_t *bk, double *bl, double *bu)
{
  const int32_t keys[5] = {ZLM_BK_FR, ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_FX, ZLM_BK_RA};
  *bk = keys[mk.pick(5)];
  *bl = mk.finite();
  *bu = mk.finite();
  if (*bk == ZLM_BK_FX) *bu = *bl;
  // Swap first, then part equal values: two draws of 1/3 become the range from 1/3 to 4/3. Finite
  // values stay below 9e15, where adding 1 still changes a double, so the upper side ends up
  // strictly larger.
  if (*bk == ZLM_BK_RA && *bl > *bu) std::swap(*bl, *bu);
  if (*bk == ZLM_BK_RA && *bl == *bu) *bu = *bl + 1;
  // The sides that the key leaves open are set to infinity last, after the steps that compare the
  // two values.
  if (*bk == ZLM_BK_FR || *bk == ZLM_BK_UP) *bl = -INFINITY;
  if (*bk == ZLM_BK_FR || *bk == ZLM_BK_LO) *bu = INFINITY;
}

// Integer variables get integral bounds (the MPS reader rounds them), and
// the MPS reader drops free constraints.
void build(ZLMtask_t t, Maker &mk, unsigned kinds, bool ranged, bool freecons)
{
  // An ASSERT inside the lambda leaves only the lambda, so build carries on after a failed call.
  // Callers therefore check HasFatalFailure() right after build.
  auto ok = [](ZLMrescodee r) { ASSERT_EQ(r, 0); };
  // 2 to 41 variables and 0 to 19 constraints. At least two variables are needed by the quadratic
  // constraint below, which uses variable 1; the constraints may be none, so the parts that need
  // one test m first.
  const int32_t n = 2 + mk.pick(40), m = mk.pick(20);
  ok(ZLM_appendvars(t, n));
  ok(ZLM_appendcons(t, m));
  ok(ZLM_putobjname(t, "obj"));
  for (int32_t j = 0; j < n; ++j) {
    ok(ZLM_putvarname(t, j, ("x" + std::to_string(j)).c_str()));
    int32_t bk;
    double bl, bu;
    bounds(mk, &bk, &bl, &bu);
    const bool integer = (kinds & kInteger) && mk.pick(3) == 0;
    if (integer) {
      // Rounding outwards keeps the sides in order: 0.2 to 0.7 becomes 0 to 1. A fixed variable
      // takes the rounded lower value for both sides, because floor and ceil of 2.7 would give 2
      // and 3 and no longer a fixed value.
      bl = std::isfinite(bl) ? std::floor(bl) : bl;
      bu = bk == ZLM_BK_FX ? bl : std::isfinite(bu) ? std::ceil(bu) : bu;
      if (bk == ZLM_BK_RA && bl == bu) bu = bl + 1;
    }
    ok(ZLM_putvarbound(t, j, bk, bl, bu));
    if (mk.pick(2)) ok(ZLM_putcj(t, j, mk.coef()));
    if (integer) ok(ZLM_putvartype(t, j, ZLM_VAR_TYPE_INT));
  }
  for (int32_t i = 0; i < m; ++i) {
    ok(ZLM_putconname(t, i, ("c" + std::to_string(i)).c_str()));
    int32_t bk;
    double bl, bu;
    // Draws again until the key is allowed. The two flags restrict constraints only; variables
    // keep all five keys in every format.
    do bounds(mk, &bk, &bl, &bu);
    while ((!ranged && bk == ZLM_BK_RA) || (!freecons && bk == ZLM_BK_FR));
    ok(ZLM_putconbound(t, i, bk, bl, bu));
    for (int32_t j = 0; j < n; ++j)
      if (mk.pick(2)) ok(ZLM_putaij(t, i, j, mk.coef()));
  }
  if (mk.pick(2)) ok(ZLM_putcfix(t, mk.finite()));
  ok(ZLM_putobjsense(t, mk.pick(2) ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE));
  if (kinds & kQuadratic) {
    std::vector<int32_t> qi, qj;
    std::vector<double> qv;
    // The lower triangle with its diagonal, each entry with one chance in three, so a product of
    // two variables is given once.
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j <= i; ++j)
        if (mk.pick(3) == 0) qi.push_back(i), qj.push_back(j), qv.push_back(mk.coef());
    ok(ZLM_putqobj(t, static_cast<int32_t>(qv.size()), qi.data(), qj.data(), qv.data()));
    if (m > 0) {
      // The last constraint gets a product of variables 0 and 1 and a square of variable 1.
      qi = {1, 1}, qj = {0, 1}, qv = {mk.coef(), mk.coef()};
      ok(ZLM_putqconk(t, m - 1, 2, qi.data(), qj.data(), qv.data()));
    }
  }
  if (kinds & kCones) {
    // Cones on variables of their own.
    const int32_t first = n;
    const int32_t types[] = {ZLM_CT_QUAD, ZLM_CT_RQUAD, ZLM_CT_PEXP, ZLM_CT_DEXP,
                             ZLM_CT_PPOW, ZLM_CT_DPOW,  ZLM_CT_ZERO};
    // In step with types above. The sizes add up to the 22 variables appended below, so the cursor
    // at gives every new variable to exactly one cone.
    const int32_t sizes[] = {3, 4, 3, 3, 3, 4, 2};
    int32_t at = first;
    ok(ZLM_appendvars(t, 22));
    for (int32_t j = first; j < first + 22; ++j) {
      ok(ZLM_putvarname(t, j, ("y" + std::to_string(j)).c_str()));
      // The variables are free, so the cones alone restrict them. n still counts the earlier
      // variables only, so the parts that follow do not touch these.
      ok(ZLM_putvarbound(t, j, ZLM_BK_FR, -INFINITY, INFINITY));
    }
    for (size_t c = 0; c < 7; ++c) {
      std::vector<int32_t> mem(sizes[c]);
      for (int32_t &v : mem) v = at++;
      ok(ZLM_appendcone(t, types[c], (types[c] == ZLM_CT_PPOW || types[c] == ZLM_CT_DPOW) ? 0.3 : 0,
                        sizes[c], mem.data()));
      ok(ZLM_putconename(t, static_cast<int32_t>(c), ("k" + std::to_string(c)).c_str()));
    }
  }
  if (kinds & kAcc) {
    // One domain of each kind; the entries of dims further down must list their sizes in the same
    // order.
    int64_t d[13];
    const double alpha[3] = {1, 2, 0.5};
    ok(ZLM_appendrdomain(t, 2, &d[0]));
    ok(ZLM_appendrzerodomain(t, 2, &d[1]));
    ok(ZLM_appendrplusdomain(t, 2, &d[2]));
    ok(ZLM_appendrminusdomain(t, 2, &d[3]));
    ok(ZLM_appendquadraticconedomain(t, 3, &d[4]));
    ok(ZLM_appendrquadraticconedomain(t, 4, &d[5]));
    ok(ZLM_appendprimalexpconedomain(t, &d[6]));
    ok(ZLM_appenddualexpconedomain(t, &d[7]));
    // Uses the weights {1, 2}, and the dual cone below uses {2, 0.5} by starting one element
    // later. Neither pair sums to 1, so the scaling in snapshot is put to use: {1/3, 2/3} and
    // {0.8, 0.2}.
    ok(ZLM_appendprimalpowerconedomain(t, 4, 2, alpha, &d[8]));
    ok(ZLM_appenddualpowerconedomain(t, 3, 2, alpha + 1, &d[9]));
    ok(ZLM_appendprimalgeomeanconedomain(t, 3, &d[10]));
    ok(ZLM_appenddualgeomeanconedomain(t, 4, &d[11]));
    // Size 3 is the packed triangle of a 2 by 2 matrix, 2 * 3 / 2 entries.
    ok(ZLM_appendsvecpsdconedomain(t, 3, &d[12]));
    const int64_t dims[13] = {2, 2, 2, 2, 3, 4, 3, 3, 4, 3, 3, 4, 3};
    int64_t afe = 0;
    // Starts from the number of expressions already there, and moves on by dims[c] after each
    // constraint, so every constraint has rows of its own.
    ok(ZLM_getnumafe(t, &afe));
    for (int c = 0; c < 13; ++c) {
      ok(ZLM_appendafes(t, dims[c]));
      std::vector<int64_t> idx(dims[c]);
      std::vector<double> b(dims[c]);
      for (int64_t r = 0; r < dims[c]; ++r) {
        idx[r] = afe + r;
        for (int32_t j = 0; j < n; ++j)
          if (mk.pick(2)) ok(ZLM_putafefentry(t, idx[r], j, mk.coef()));
        // g and b are drawn independently, so rows occur with either, both or none of them; the
        // snapshot sees only their difference.
        if (mk.pick(2)) ok(ZLM_putafeg(t, idx[r], mk.finite()));
        b[r] = mk.pick(2) ? mk.finite() : 0.0;
      }
      ok(ZLM_appendacc(t, d[c], dims[c], idx.data(), b.data()));
      afe += dims[c];
    }
  }
  if (kinds & kDjc) {
    // Two disjunctions: a single-domain term against a two-domain one, and
    // three terms of one domain each.
    int64_t afe = 0, dz = 0, dp = 0, dm = 0, dr = 0;
    ok(ZLM_getnumafe(t, &afe));
    ok(ZLM_appendafes(t, 6));
    for (int64_t r = afe; r < afe + 6; ++r) {
      for (int32_t j = 0; j < n; ++j)
        if (mk.pick(2)) ok(ZLM_putafefentry(t, r, j, mk.coef()));
      if (mk.pick(2)) ok(ZLM_putafeg(t, r, mk.finite()));
    }
    ok(ZLM_appendrzerodomain(t, 1, &dz));
    ok(ZLM_appendrplusdomain(t, 2, &dp));
    ok(ZLM_appendrminusdomain(t, 1, &dm));
    ok(ZLM_appendrdomain(t, 1, &dr));
    ok(ZLM_appenddjcs(t, 2));
    // Four expressions for domains of sizes 1, 2 and 1. sizes0 splits the three domains into
    // terms: the first term has dz, the second dp and dm together.
    const int64_t dom0[3] = {dz, dp, dm}, afe0[4] = {afe, afe + 1, afe + 2, afe + 3},
                  sizes0[2] = {1, 2};
    const double b0[4] = {mk.finite(), 0, mk.finite(), 0};
    ok(ZLM_putdjc(t, 0, 3, dom0, 4, afe0, b0, 2, sizes0));
    // The last entry uses the first expression again, so one expression stands in both
    // disjunctions and a format that writes it out per use is covered.
    const int64_t dom1[3] = {dr, dz, dm}, afe1[3] = {afe + 4, afe + 5, afe}, sizes1[3] = {1, 1, 1};
    ok(ZLM_putdjc(t, 1, 3, dom1, 3, afe1, nullptr, 3, sizes1));
  }
  if (kinds & kSdp) {
    const int32_t dims[2] = {2, 3};
    ok(ZLM_appendbarvars(t, 2, dims));
    ok(ZLM_putbarvarname(t, 0, "X0"));
    ok(ZLM_putbarvarname(t, 1, "X1"));
    // Lower-triangle entries (0,0), (1,0) and (2,1). The 2 by 2 matrix takes only the first two,
    // as the third lies outside it; the 3 by 3 matrix takes all three.
    const int32_t si[3] = {0, 1, 2}, sj[3] = {0, 0, 1};
    const double sv[3] = {mk.coef(), mk.coef(), mk.coef()};
    int64_t m0 = 0, m1 = 0;
    ok(ZLM_appendsparsesymmat(t, 2, 2, si, sj, sv, &m0));
    ok(ZLM_appendsparsesymmat(t, 3, 3, si, sj, sv, &m1));
    const double w = 1;
    ok(ZLM_putbarcj(t, 0, 1, &m0, &w));
    // X0 enters the objective and X1 the first constraint, so a problem drawn without constraints
    // has no semidefinite constraint terms.
    if (m > 0) ok(ZLM_putbaraij(t, 0, 1, 1, &m1, &w));
  }
}

std::string scratch(const std::string &name)
{
  // An unset or empty variable falls back to /tmp. File names repeat from one seed to the next, so
  // each run overwrites the file before it and the last one stays on disk.
  const char *tmp = std::getenv("ZOLMA_TEST_TMP");
  const std::filesystem::path dir = tmp && tmp[0] ? tmp : "/tmp";
  std::filesystem::create_directories(dir);
  return (dir / ("randrt_" + name)).string();
}

class FormatRoundTrip : public ::testing::Test {
protected:
  ZLMenv_t env = nullptr;
  void SetUp() override { ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0); }
  void TearDown() override { ZLM_deleteenv(&env); }
  // An empty task with logging off. The caller deletes it, and does so before TearDown deletes the
  // environment it belongs to.
  ZLMtask_t fresh()
  {
    ZLMtask_t t = nullptr;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    return t;
  }
};

TEST_F(FormatRoundTrip, RandomProblemsComeBackWhole)
{
  const unsigned kindsets[] = {kLinear,
                               kInteger,
                               kQuadratic,
                               kCones,
                               kAcc,
                               kSdp,
                               kDjc,
                               kAcc | kSdp | kDjc,
                               kInteger | kQuadratic | kCones};
  for (const Format &f : kFormats)
    for (unsigned kinds : kindsets) {
      // Runs a set only if the format has all its bits. Integer, quadratic and cones together are
      // 7; LP has 3, and 7 & 3 is 3, so LP skips that set.
      if ((kinds & f.kinds) != kinds) continue;
      for (int seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE(std::string(f.label) + " kinds " + std::to_string(kinds) + " seed " +
                     std::to_string(seed));
        // The seed depends on kinds and seed only, for example 8003 for kAcc and seed 3. Formats
        // with the same flags therefore get the same problem, and a failure in one can be set
        // against the others.
        Maker mk{std::mt19937_64(1000 * kinds + seed), f.narrow};
        ZLMtask_t t = fresh();
        // LP has no ranged rows; in fixed fields a range (the difference of
        // the sides) may need more digits than the sides.
        build(t, mk, kinds, std::string(f.label) != "lp" && !f.narrow, f.mpsform < 0);
        ASSERT_FALSE(HasFatalFailure());
        const std::string file = scratch(std::string(f.label) + f.extension);
        if (f.mpsform >= 0) ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_WRITE_MPS_FORMAT, f.mpsform), 0);
        ASSERT_EQ(ZLM_writedata(t, file.c_str()), 0);
        ZLMtask_t back = fresh();
        if (f.mpsform >= 0)
          ASSERT_EQ(ZLM_putintparam(back, ZLM_IPAR_READ_MPS_FORMAT, f.mpsform), 0);
        const ZLMrescodee r = ZLM_readdata(back, file.c_str());
        // Not fatal, so the tasks are still deleted and the remaining seeds run; the comparison is
        // done only for a file that could be read.
        EXPECT_EQ(r, 0);
        if (r == 0) {
          const Snapshot before = snapshot(t);
          // Checks that build really made these parts. Otherwise a comparison of nothing with
          // nothing would pass.
          EXPECT_EQ(before.djcs.size(), (kinds & kDjc) ? 2u : 0u);
          EXPECT_EQ(before.accs.size(), (kinds & kAcc) ? 13u : 0u);
          // rfind from position 0 is a prefix test, true for "ptf" and "ptf-gz".
          const bool ptf = std::string(f.label).rfind("ptf", 0) == 0;
          const std::vector<std::string> diffs =
              compare(ptf ? conesasaccs(before) : before, snapshot(back), f.exact);
          // One misread section can change hundreds of entries, so only the first five are shown.
          for (size_t e = 0; e < std::min<size_t>(diffs.size(), 5); ++e) ADD_FAILURE() << diffs[e];
        }
        ZLM_deletetask(&back);
        ZLM_deletetask(&t);
      }
    }
}

// Names with blanks, quotes, signs, keywords of the text formats, bytes
// from 128 up and a long one come back unchanged in every format that
// keeps names (the MPS writer falls back to generic names for the whole
// file, and the LP writer refuses names its reader cannot take, so LP gets
// only names that begin with a letter).
TEST_F(FormatRoundTrip, OddNamesComeBack)
{
  const char *odd[] = {"x",
                       "inf",
                       "infinity",
                       "free",
                       "st",
                       "end",
                       "bounds",
                       "E",
                       "minimize",
                       "x.y",
                       "e",
                       "E2x",
                       "s.t.",
                       "general",
                       "binary",
                       "sos",
                       "subject",
                       "to",
                       "bin",
                       "int",
                       "max",
                       "nan",
                       "obj",
                       "e1",
                       "c1",
                       "st1",
                       "Free",
                       "INF",
                       "a b",
                       "q\"uote",
                       "x'y",
                       "h#ash",
                       "col:on",
                       "br[ack]et",
                       "@at",
                       "\xc3\xa9",
                       "tab\tx",
                       "plus+",
                       "minus-",
                       "1num",
                       "<lt>",
                       "semi;colon",
                       "back\\slash",
                       "dot.",
                       "comma,x",
                       "$d",
                       "x0",
                       "new\nline",
                       "ctl\x01x",
                       "del\x7f",
                       "bell\a",
                       "cr\rx",
                       " lead",
                       "trail ",
                       "verylongname_verylongname_verylongname_verylongname_verylongname_"
                       "verylongname"};
  // The first 28 names, up to "INF", are those LP can take. A new name that LP should also carry
  // belongs before "a b", with this count raised.
  const int lpnames = 28;
  for (const Format &f : kFormats) {
    if (f.mpsform >= 0) continue;
    SCOPED_TRACE(f.label);
    const bool lp = std::string(f.label) == "lp";
    const int n = lp ? lpnames : static_cast<int>(sizeof odd / sizeof *odd);
    ZLMtask_t t = fresh();
    ASSERT_EQ(ZLM_appendvars(t, n), 0);
    ASSERT_EQ(ZLM_appendcons(t, 2), 0);
    ASSERT_EQ(ZLM_putobjname(t, "obj"), 0);
    ASSERT_EQ(ZLM_putconname(t, 0, "c_a"), 0);
    // For LP the constraint is called "free" like the variable at index 3, so the same keyword
    // stands for a row and a column in one file.
    ASSERT_EQ(ZLM_putconname(t, 1, lp ? "free" : "c \"b\""), 0);
    ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_UP, -INFINITY, 5), 0);
    ASSERT_EQ(ZLM_putconbound(t, 1, ZLM_BK_LO, -1, INFINITY), 0);
    for (int j = 0; j < n; ++j) {
      ASSERT_EQ(ZLM_putvarname(t, j, odd[j]), 0);
      // Bounds and coefficients depend on j, so two variables with exchanged names or data do not
      // pass unseen: variable 2 has bounds -2 and 3, and the coefficients 3 and -1/3.
      ASSERT_EQ(ZLM_putvarbound(t, j, ZLM_BK_RA, -j, j + 1), 0);
      ASSERT_EQ(ZLM_putaij(t, 0, j, j + 1), 0);
      ASSERT_EQ(ZLM_putaij(t, 1, j, -1.0 / (j + 1)), 0);
      ASSERT_EQ(ZLM_putcj(t, j, 1.0 / (j + 1)), 0);
    }
    const std::string file = scratch(std::string("names_") + f.label + f.extension);
    ASSERT_EQ(ZLM_writedata(t, file.c_str()), 0);
    ZLMtask_t back = fresh();
    ASSERT_EQ(ZLM_readdata(back, file.c_str()), 0);
    // Checked by index, which is stricter than compare: here the variables must also keep their
    // order.
    for (int j = 0; j < n; ++j) EXPECT_EQ(varname(back, j), odd[j]);
    for (const std::string &d : compare(snapshot(t), snapshot(back), f.exact)) ADD_FAILURE() << d;
    ZLM_deletetask(&back);
    ZLM_deletetask(&t);
  }
}

// A task with nothing in it, one with only an objective constant, and one
// with variables but no constraints or coefficients, through every format
// (the CBF format too, which keeps no names).
TEST_F(FormatRoundTrip, EmptyProblemsComeBack)
{
  std::vector<Format> formats(std::begin(kFormats), std::end(kFormats));
  // CBF is added here rather than in kFormats, because the tests over that table match items by
  // name.
  formats.push_back({"cbf", ".cbf", -1, 0, false});
  for (const Format &f : formats)
    for (int shape = 0; shape < 3; ++shape) {
      SCOPED_TRACE(std::string(f.label) + " shape " + std::to_string(shape));
      ZLMtask_t t = fresh();
      ASSERT_EQ(ZLM_putobjname(t, "obj"), 0);
      if (shape == 1) {
        // The constant is a negative zero, which compares equal to 0 everywhere, so what this
        // shape adds is the sign in the file and the sense of maximizing.
        ASSERT_EQ(ZLM_putcfix(t, -0.0), 0);
        ASSERT_EQ(ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
      }
      if (shape == 2) {
        ASSERT_EQ(ZLM_appendvars(t, 2), 0);
        ASSERT_EQ(ZLM_putvarname(t, 0, "a"), 0);
        ASSERT_EQ(ZLM_putvarname(t, 1, "b"), 0);
        ASSERT_EQ(ZLM_putcfix(t, 2.5), 0);
      }
      const std::string file = scratch(std::string("empty_") + f.label + f.extension);
      if (f.mpsform >= 0) ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_WRITE_MPS_FORMAT, f.mpsform), 0);
      if (std::string(f.label) == "lp" && shape < 2) {
        // The LP writer refuses a task without variables.
        EXPECT_EQ(ZLM_writedata(t, file.c_str()), ZLM_RES_ERR_LP_EMPTY);
        ZLM_deletetask(&t);
        continue;
      }
      ASSERT_EQ(ZLM_writedata(t, file.c_str()), 0);
      ZLMtask_t back = fresh();
      if (f.mpsform >= 0) ASSERT_EQ(ZLM_putintparam(back, ZLM_IPAR_READ_MPS_FORMAT, f.mpsform), 0);
      ASSERT_EQ(ZLM_readdata(back, file.c_str()), 0);
      if (std::string(f.label) == "cbf") {
        // Starting values that no right answer has, so a getter that writes nothing is noticed.
        // Only counts and constant are checked, since a comparison by name is not possible.
        int32_t n = -1, m = -1;
        double cfix = 1;
        EXPECT_EQ(ZLM_getnumvar(back, &n), 0);
        EXPECT_EQ(ZLM_getnumcon(back, &m), 0);
        EXPECT_EQ(ZLM_getcfix(back, &cfix), 0);
        EXPECT_EQ(n, shape == 2 ? 2 : 0);
        EXPECT_EQ(m, 0);
        EXPECT_EQ(cfix, shape == 2 ? 2.5 : 0.0);
      } else {
        for (const std::string &d : compare(snapshot(t), snapshot(back), f.exact))
          ADD_FAILURE() << d;
      }
      ZLM_deletetask(&back);
      ZLM_deletetask(&t);
    }
}

// Every vector of one solution, the semidefinite ones of the interior
// solution included.
std::vector<std::vector<double>> solution(ZLMtask_t t, int32_t s)
{
  int32_t n = 0, m = 0, k = 0, p = 0;
  int64_t dimacc = 0, lenbar = 0;
  EXPECT_EQ(ZLM_getnumvar(t, &n), 0);
  EXPECT_EQ(ZLM_getnumcon(t, &m), 0);
  EXPECT_EQ(ZLM_getnumcone(t, &k), 0);
  EXPECT_EQ(ZLM_getnumbarvar(t, &p), 0);
  EXPECT_EQ(ZLM_getaccntot(t, &dimacc), 0);
  for (int32_t j = 0, d = 0; j < p; ++j) {
    EXPECT_EQ(ZLM_getdimbarvarj(t, j, &d), 0);
    // A symmetric matrix of dimension d is stored as a triangle of d(d + 1)/2 values: dimensions 2
    // and 3 give 3 + 6 = 9.
    lenbar += int64_t{d} * (d + 1) / 2;
  }
  std::vector<int32_t> skc(m), skx(n), skn(k);
  std::vector<double> xc(m), y(m), slc(m), suc(m), xx(n), slx(n), sux(n), snx(n), doty(dimacc);
  int32_t prosta = 0, solsta = 0;
  EXPECT_EQ(ZLM_getsolutionnew(t, s, &prosta, &solsta, skc.data(), skx.data(), skn.data(),
                               xc.data(), xx.data(), y.data(), slc.data(), suc.data(), slx.data(),
                               sux.data(), snx.data(), doty.data()),
            0);
  // Status keys become doubles so that all vectors share one type; an int32 fits a double exactly.
  auto keys = [](const std::vector<int32_t> &v) { return std::vector<double>(v.begin(), v.end()); };
  // SolutionFilesComeBackWhole picks vectors by their place in this list: 0 to 2 are the keys skc,
  // skx and skn, 3 is xc, 7 is xx, 10 is snx and 11 is doty. An insertion here shifts the numbers
  // used there.
  std::vector<std::vector<double>> all = {keys(skc), keys(skx), keys(skn), xc,  y,   slc,
                                          suc,       xx,        slx,       sux, snx, doty};
  if (s == ZLM_SOL_ITR && p > 0) {
    std::vector<double> barx(lenbar), bars(lenbar);
    EXPECT_EQ(ZLM_getbarxslice(t, s, 0, p, lenbar, barx.data()), 0);
    EXPECT_EQ(ZLM_getbarsslice(t, s, 0, p, lenbar, bars.data()), 0);
    all.push_back(barx);
    all.push_back(bars);
  }
  return all;
}

// Random values in all three solutions (the integer one keeps no dual
// part), written to each solution file format and to the data formats that
// carry solutions (task, JSON task, PTF, OPF), and read back exactly.
TEST_F(FormatRoundTrip, SolutionFilesComeBackWhole)
{
  // A task with affine conic constraints and semidefinite variables for
  // every format that carries them; one with simple cones for OPF.
  for (const bool affine : {true, false}) {
    Maker mk{std::mt19937_64(77)};
    ZLMtask_t t = fresh();
    build(t, mk, affine ? kCones | kAcc | kSdp : kCones, true, true);
    ASSERT_FALSE(HasFatalFailure());
    int32_t n = 0, m = 0, k = 0, p = 0;
    int64_t dimacc = 0;
    ASSERT_EQ(ZLM_getnumvar(t, &n), 0);
    ASSERT_EQ(ZLM_getnumcon(t, &m), 0);
    ASSERT_EQ(ZLM_getnumcone(t, &k), 0);
    ASSERT_EQ(ZLM_getnumbarvar(t, &p), 0);
    ASSERT_EQ(ZLM_getaccntot(t, &dimacc), 0);
    auto values = [&](int64_t len) {
      std::vector<double> v(len);
      for (double &x : v) x = mk.value();
      return v;
    };
    auto keys = [&](int64_t len) {
      std::vector<int32_t> v(len);
      for (int32_t &x : v) x = mk.pick(7);
      return v;
    };
    for (int32_t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) {
      const std::vector<int32_t> skc = keys(m), skx = keys(n), skn = keys(k);
      const std::vector<double> xc = values(m), y = values(m), slc = values(m), suc = values(m),
                                xx = values(n), slx = values(n), sux = values(n), snx = values(n),
                                doty = values(dimacc);
      // Random status keys rarely make a proper basis, so the two warnings about the number of
      // basic variables are accepted; anything else ends the test.
      const ZLMrescodee r = ZLM_putsolutionnew(t, s, skc.data(), skx.data(), skn.data(), xc.data(),
                                               xx.data(), y.data(), slc.data(), suc.data(),
                                               slx.data(), sux.data(), snx.data(), doty.data());
      ASSERT_TRUE(r == 0 || r == ZLM_RES_WRN_TOO_FEW_BASIS_VARS ||
                  r == ZLM_RES_WRN_TOO_MANY_BASIS_VARS);
    }
    for (int32_t j = 0, d = 0; j < p; ++j) {
      ASSERT_EQ(ZLM_getdimbarvarj(t, j, &d), 0);
      const std::vector<double> barx = values(int64_t{d} * (d + 1) / 2), bars = values(barx.size());
      ASSERT_EQ(ZLM_putbarxj(t, ZLM_SOL_ITR, j, barx.data()), 0);
      ASSERT_EQ(ZLM_putbarsj(t, ZLM_SOL_ITR, j, bars.data()), 0);
    }
    std::vector<std::vector<std::vector<double>>> before;
    // Read back from the task instead of keeping the drawn vectors, so whatever the task itself
    // changes on storing is part of the expectation. The loop relies on the three solution codes
    // being 0, 1 and 2.
    for (int32_t s = 0; s < 3; ++s) before.push_back(solution(t, s));
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PTF_WRITE_SOLUTIONS, ZLM_ON), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPF_WRITE_SOLUTIONS, ZLM_ON), 0);
    // Solution files, and data files that carry the solutions with the task
    // (read into a fresh task).
    const std::vector<const char *> exts =
        affine ? std::vector<const char *>{".b",     ".task",     ".jtask",     ".task.gz",
                                           ".b.zst", "data.task", "data.jtask", "data.ptf"}
               : std::vector<const char *>{"data.opf"};
    for (const char *ext : exts) {
      SCOPED_TRACE(ext);
      // Names that begin with "data" go through the data writer, those that begin with a dot
      // through the solution writer. The prefix also keeps "solutions.task" and
      // "solutionsdata.task" apart on disk.
      const bool data = std::string(ext).rfind("data", 0) == 0;
      const std::string file = scratch(std::string("solutions") + ext);
      ZLMtask_t back = nullptr;
      if (data) {
        ASSERT_EQ(ZLM_writedata(t, file.c_str()), 0);
        back = fresh();
        ASSERT_EQ(ZLM_readdata(back, file.c_str()), 0);
      } else {
        ASSERT_EQ(ZLM_writesolutionfile(t, file.c_str()), 0);
        // A solution file holds no problem, so it is read into a copy of the task. The copy's own
        // solutions are deleted first; otherwise the comparison could pass without the file being
        // read at all.
        ASSERT_EQ(ZLM_clonetask(t, &back), 0);
        for (int32_t s = 0; s < 3; ++s) ASSERT_EQ(ZLM_deletesolution(back, s), 0);
        ASSERT_EQ(ZLM_readsolutionfile(back, file.c_str()), 0);
      }
      for (int32_t s = 0; s < 3; ++s) {
        const std::vector<std::vector<double>> after = solution(back, s);
        ASSERT_EQ(after.size(), before[s].size());
        for (size_t v = 0; v < after.size(); ++v) {
          // The integer solution keeps no dual part; the binary solution
          // reader drops the cones' status keys.
          if (s == ZLM_SOL_ITG && v != 0 && v != 1 && v != 2 && v != 3 && v != 7) continue;
          if (v == 2 && std::string(ext).rfind(".b", 0) == 0) continue;
          // PTF writes the simple cones as affine conic constraints: their
          // keys and duals are not those of cones there.
          if ((v == 2 || v == 10 || v == 11) && std::string(ext) == "data.ptf") continue;
          // OPF solutions have no status keys of cones.
          if (v == 2 && std::string(ext) == "data.opf") continue;
          ASSERT_EQ(after[v].size(), before[s][v].size());
          // Compared exactly for every format, PTF and OPF text included; only the sign of a zero
          // may change.
          for (size_t e = 0; e < after[v].size(); ++e)
            EXPECT_TRUE(same(after[v][e], before[s][v][e], true))
                << "solution " << s << " vector " << v << " entry " << e << ": "
                << show(before[s][v][e]) << " became " << show(after[v][e]);
        }
      }
      ZLM_deletetask(&back);
    }
    ZLM_deletetask(&t);
  }
}

// Negative zeros where a writer puts a sign of its own in front of a value
// (an expression that is only a constant, an objective that is only a
// constant, the weight of a semidefinite term, a single-entry semidefinite
// term): the PTF writer wrote "+ -0", which its reader refuses.
TEST_F(FormatRoundTrip, NegativeZerosAfterSigns)
{
  struct Case {
    const char *what;
    // The lambdas below capture nothing, so they convert to plain function pointers. Their ASSERTs
    // leave only the lambda, which is why HasFatalFailure() is checked after the call.
    void (*make)(ZLMtask_t);
  };
  const Case cases[] = {
      {"expression of a constant",
       [](ZLMtask_t t) {
         ASSERT_EQ(ZLM_appendvars(t, 1), 0);
         ASSERT_EQ(ZLM_putvarname(t, 0, "x"), 0);
         ASSERT_EQ(ZLM_putvarbound(t, 0, ZLM_BK_FR, -INFINITY, INFINITY), 0);
         ASSERT_EQ(ZLM_appendafes(t, 2), 0);
         // Expression 0 has no F entry, so the row consists of this constant alone; expression 1
         // is plain x.
         ASSERT_EQ(ZLM_putafeg(t, 0, -0.0), 0);
         ASSERT_EQ(ZLM_putafefentry(t, 1, 0, 1.0), 0);
         int64_t d = 0;
         const int64_t idx[2] = {0, 1};
         ASSERT_EQ(ZLM_appendrdomain(t, 2, &d), 0);
         ASSERT_EQ(ZLM_appendacc(t, d, 2, idx, nullptr), 0);
       }},
      {"objective of a constant",
       [](ZLMtask_t t) {
         ASSERT_EQ(ZLM_appendvars(t, 1), 0);
         ASSERT_EQ(ZLM_putvarname(t, 0, "x"), 0);
         ASSERT_EQ(ZLM_putcfix(t, -0.0), 0);
       }},
      {"semidefinite weight",
       [](ZLMtask_t t) {
         const int32_t dim = 2, si[2] = {0, 1}, sj[2] = {0, 0};
         // Every entry is multiplied by the weight to a zero, and snapshot drops it. The task read
         // back must therefore have no nonzero entry either, whether the writer kept the term or
         // left it out.
         const double sv[2] = {1, 2}, w = -0.0;
         int64_t mat = 0;
         ASSERT_EQ(ZLM_appendbarvars(t, 1, &dim), 0);
         ASSERT_EQ(ZLM_appendsparsesymmat(t, 2, 2, si, sj, sv, &mat), 0);
         ASSERT_EQ(ZLM_putbarcj(t, 0, 1, &mat, &w), 0);
       }},
      {"single semidefinite entry",
       [](ZLMtask_t t) {
         const int32_t dim = 2, si = 1, sj = 0;
         const double sv = 3, w = -0.0;
         int64_t mat = 0;
         ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PTF_WRITE_SINGLE_PSD_TERMS, ZLM_ON), 0);
         ASSERT_EQ(ZLM_appendbarvars(t, 1, &dim), 0);
         ASSERT_EQ(ZLM_appendsparsesymmat(t, 2, 1, &si, &sj, &sv, &mat), 0);
         ASSERT_EQ(ZLM_putbarcj(t, 0, 1, &mat, &w), 0);
       }},
  };
  for (const Case &c : cases)
    for (const Format &f : kFormats) {
      SCOPED_TRACE(std::string(c.what) + " as " + f.label);
      ZLMtask_t t = fresh();
      ASSERT_EQ(ZLM_putobjname(t, "obj"), 0);
      c.make(t);
      ASSERT_FALSE(HasFatalFailure());
      int32_t p = 0;
      int64_t a = 0;
      ASSERT_EQ(ZLM_getnumbarvar(t, &p), 0);
      ASSERT_EQ(ZLM_getnumacc(t, &a), 0);
      // Decided from what the task holds, not from the case, so a new case needs no list of
      // formats.
      if ((p > 0 && !(f.kinds & kSdp)) || (a > 0 && !(f.kinds & kAcc))) {
        ZLM_deletetask(&t);
        continue;
      }
      const std::string file = scratch(std::string("negzero_") + f.label + f.extension);
      ASSERT_EQ(ZLM_writedata(t, file.c_str()), 0);
      ZLMtask_t back = fresh();
      EXPECT_EQ(ZLM_readdata(back, file.c_str()), 0);
      for (const std::string &d : compare(snapshot(t), snapshot(back), f.exact)) ADD_FAILURE() << d;
      ZLM_deletetask(&back);
      ZLM_deletetask(&t);
    }
}

// Random bounded linear and conic problems with a planted feasible point,
// solved as built and as read back from every format (CBF included, whose
// writer turns bounds into constraints): the same status and objective.
TEST_F(FormatRoundTrip, ReadBackProblemsSolveAlike)
{
  std::vector<Format> formats(std::begin(kFormats), std::end(kFormats));
  // Only the kAcc bit is looked at in this test; it lets CBF take the conic problems too.
  formats.push_back({"cbf", ".cbf", -1, kInteger | kAcc, false});
  for (int seed = 0; seed < 4; ++seed)
    for (const bool conic : {false, true}) {
      // Started afresh for both variants, so for one seed the conic problem is the linear one with
      // a cone added.
      std::mt19937_64 rng(500 + seed);
      std::uniform_real_distribution<double> u(-1, 1);
      ZLMtask_t t = fresh();
      const int32_t n = 6, m = 4;
      ASSERT_EQ(ZLM_appendvars(t, n), 0);
      ASSERT_EQ(ZLM_appendcons(t, m), 0);
      ASSERT_EQ(ZLM_putobjname(t, "obj"), 0);
      std::vector<double> x(n);
      for (int32_t j = 0; j < n; ++j) {
        // The planted point lies within -1 and 1 and so inside the bounds of -2 and 2. Those
        // bounds keep the problem bounded whatever the costs are.
        x[j] = u(rng);
        ASSERT_EQ(ZLM_putvarname(t, j, ("x" + std::to_string(j)).c_str()), 0);
        ASSERT_EQ(ZLM_putvarbound(t, j, ZLM_BK_RA, -2, 2), 0);
        ASSERT_EQ(ZLM_putcj(t, j, u(rng)), 0);
      }
      for (int32_t i = 0; i < m; ++i) {
        double ax = 0;
        for (int32_t j = 0; j < n; ++j) {
          // Multiples of 0.25 from -2 to 2, which print exactly in a few digits: a draw of 0.3
          // gives round(2.4) / 4 = 0.5.
          const double a = std::round(8 * u(rng)) / 4;
          ax += a * x[j];
          ASSERT_EQ(ZLM_putaij(t, i, j, a), 0);
        }
        ASSERT_EQ(ZLM_putconname(t, i, ("c" + std::to_string(i)).c_str()), 0);
        // Odd rows get only the upper side ax + 0.5, even rows only the lower side ax - 0.5, so
        // the planted point satisfies each row with 0.5 to spare.
        ASSERT_EQ(ZLM_putconbound(t, i, i % 2 ? ZLM_BK_UP : ZLM_BK_LO, ax - 0.5, ax + 0.5), 0);
      }
      if (conic) {
        // (x0 + 3, x1, x2) in a quadratic cone: x[0] + 3 >= 2 exceeds the
        // norm of the planted x1, x2.
        int64_t d = 0;
        ASSERT_EQ(ZLM_appendquadraticconedomain(t, 3, &d), 0);
        ASSERT_EQ(ZLM_appendafes(t, 3), 0);
        // Expression r is variable r. The norm of the planted x1 and x2 is at most the square root
        // of 2, about 1.41, against at least 2 on the left.
        for (int32_t r = 0; r < 3; ++r) ASSERT_EQ(ZLM_putafefentry(t, r, r, 1.0), 0);
        ASSERT_EQ(ZLM_putafeg(t, 0, 3.0), 0);
        const int64_t idx[3] = {0, 1, 2};
        ASSERT_EQ(ZLM_appendacc(t, d, 3, idx, nullptr), 0);
      }
      // Solved once, before the first write; its objective is the reference for all the formats.
      ASSERT_EQ(ZLM_optimize(t), 0);
      int32_t solsta = 0;
      double obj = 0;
      ASSERT_EQ(ZLM_getsolsta(t, ZLM_SOL_ITR, &solsta), 0);
      ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
      ASSERT_EQ(ZLM_getprimalobj(t, ZLM_SOL_ITR, &obj), 0);
      for (const Format &f : formats) {
        // The random costs have full precision, which the fixed fields cannot hold, so the narrow
        // format is left out.
        if ((conic && !(f.kinds & kAcc)) || f.narrow) continue;
        SCOPED_TRACE(std::string(f.label) + (conic ? " conic" : " linear") + " seed " +
                     std::to_string(seed));
        const std::string file = scratch(std::string("solve_") + f.label + f.extension);
        if (f.mpsform >= 0) ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_WRITE_MPS_FORMAT, f.mpsform), 0);
        ASSERT_EQ(ZLM_writedata(t, file.c_str()), 0);
        ZLMtask_t back = fresh();
        if (f.mpsform >= 0)
          ASSERT_EQ(ZLM_putintparam(back, ZLM_IPAR_READ_MPS_FORMAT, f.mpsform), 0);
        ASSERT_EQ(ZLM_readdata(back, file.c_str()), 0);
        ASSERT_EQ(ZLM_optimize(back), 0);
        int32_t solsta2 = 0;
        double obj2 = 0;
        EXPECT_EQ(ZLM_getsolsta(back, ZLM_SOL_ITR, &solsta2), 0);
        EXPECT_EQ(solsta2, ZLM_SOL_STA_OPTIMAL);
        EXPECT_EQ(ZLM_getprimalobj(back, ZLM_SOL_ITR, &obj2), 0);
        // Two separate solves agree only to the solver's tolerance, so the margin grows with the
        // objective: 4e-6 for an objective of -3.
        EXPECT_NEAR(obj2, obj, 1e-6 * (1 + std::fabs(obj)));
        ZLM_deletetask(&back);
      }
      ZLM_deletetask(&t);
    }
}

// Legacy cones of every type with the fewest members the task takes and a
// few more, through every format that holds them: each comes back, except
// where the format has no text its reader takes. There the write is
// refused with the cone-size code: PTF gives a power cone its two
// exponents on the left, which needs three members, and an OPF cone block
// lists at least one member.
TEST_F(FormatRoundTrip, SmallConesComeBackOrAreRefused)
{
  struct Refusal {
    const char *format;
    int32_t type;
    int32_t members;  // refused below this count
  };
  const Refusal refusals[] = {
      {"ptf", ZLM_CT_PPOW, 3},    {"ptf", ZLM_CT_DPOW, 3}, {"ptf-gz", ZLM_CT_PPOW, 3},
      {"ptf-gz", ZLM_CT_DPOW, 3}, {"opf", ZLM_CT_ZERO, 1}, {"opf-zst", ZLM_CT_ZERO, 1},
  };
  for (const Format &f : kFormats) {
    if (!(f.kinds & kCones)) continue;
    // Counts through the cone types, which relies on their values being consecutive from
    // ZLM_CT_QUAD to ZLM_CT_ZERO.
    for (int32_t type = ZLM_CT_QUAD; type <= ZLM_CT_ZERO; ++type)
      for (int32_t members = 0; members <= 4; ++members) {
        SCOPED_TRACE(std::string(f.label) + " type " + std::to_string(type) + " members " +
                     std::to_string(members));
        ZLMtask_t t = fresh();
        ASSERT_EQ(ZLM_putobjname(t, "obj"), 0);
        ASSERT_EQ(ZLM_appendvars(t, 4), 0);
        for (int32_t j = 0; j < 4; ++j) {
          ASSERT_EQ(ZLM_putvarname(t, j, ("y" + std::to_string(j)).c_str()), 0);
          ASSERT_EQ(ZLM_putvarbound(t, j, ZLM_BK_FR, -INFINITY, INFINITY), 0);
          // Costs 1 to 4, none of them zero, so every variable stands in the objective even when
          // the cone leaves it out.
          ASSERT_EQ(ZLM_putcj(t, j, 1.0 + j), 0);
        }
        const int32_t mem[4] = {0, 1, 2, 3};
        // The task decides which sizes it takes, and refused sizes are skipped, so no table of
        // minimum sizes is needed here.
        if (ZLM_appendcone(t, type, 0.3, members, mem) != 0) {  // below the task's own rule
          ZLM_deletetask(&t);
          continue;
        }
        ASSERT_EQ(ZLM_putconename(t, 0, "k"), 0);
        bool refused = false;
        // The format is compared as a string, not as a pointer. A PTF power cone with 2 members is
        // expected to be refused and one with 3 to come back; in OPF only the zero cone with 0
        // members is refused.
        for (const Refusal &r : refusals)
          refused = refused ||
                    (r.format == std::string(f.label) && r.type == type && members < r.members);
        const std::string file = scratch(std::string("smallcone_") + f.label + f.extension);
        if (f.mpsform >= 0) ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_WRITE_MPS_FORMAT, f.mpsform), 0);
        const ZLMrescodee w = ZLM_writedata(t, file.c_str());
        if (refused) {
          EXPECT_EQ(w, ZLM_RES_ERR_CONE_SIZE);
          ZLM_deletetask(&t);
          continue;
        }
        ASSERT_EQ(w, 0);
        ZLMtask_t back = fresh();
        if (f.mpsform >= 0)
          ASSERT_EQ(ZLM_putintparam(back, ZLM_IPAR_READ_MPS_FORMAT, f.mpsform), 0);
        EXPECT_EQ(ZLM_readdata(back, file.c_str()), 0);
        const bool ptf = std::string(f.label).rfind("ptf", 0) == 0;
        const Snapshot before = ptf ? conesasaccs(snapshot(t)) : snapshot(t);
        for (const std::string &d : compare(before, snapshot(back), f.exact)) ADD_FAILURE() << d;
        ZLM_deletetask(&back);
        ZLM_deletetask(&t);
      }
  }
}

}  // namespace
