// The PTF writer: the exact text of a small problem, written names, the
// objective and domain texts, the parameters section, and tasks of every
// kind (linear, conic over each domain type, semidefinite, disjunctive,
// integer, old-style cones, names, solutions) written to a PTF file and read
// back into a second task that must hold the same problem.
#include "textformat_fixture.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <cstring>
#include <random>
#include <map>

namespace {

// Checks the writer in two ways: against literal text, and by comparing a task with the one read
// back from its file. A test fills `task` through the API or from a PTF string, then looks into
// the string from written() or calls roundtrip(), which loads `other`, and passes both to
// expectsame(). That comparison reduces a task to a Snapshot, so matrices, domains and AFEs stored
// differently but meaning the same count as equal. roundtrip() has to run before `other` is
// inspected. The last tests also write to callbacks, to provoke failures inside the write.
class PtfWriteTest : public TextFormatTest {
protected:
  // The task as PTF text (through a file, as the dispatch writes it).
  std::string written(ZLMtask_t t = nullptr)
  {
    // A null `t` selects the fixture's `task`. The check is an EXPECT because ASSERT can only be
    // used in functions returning void, so after a failed write the read below still runs.
    const std::string path = tmpfile("w.ptf");
    EXPECT_EQ(ZLM_writedata(t ? t : task, path.c_str()), 0) << lasterror(t ? t : task);
    return readtext(path);
  }
  // Writes the task and reads the file into `other`.
  void roundtrip()
  {
    // ASSERT returns from this helper only, not from the test that called it: after a failed write
    // or read the test goes on, and later mismatches may just follow from the first failure.
    const std::string path = tmpfile("rt.ptf");
    ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0) << lasterror();
    ASSERT_EQ(ZLM_readdata(other, path.c_str()), 0) << lasterror(other) << "\n" << readtext(path);
  }
  // Returns the first line that begins with `start`, without its newline, or "" if there is none.
  // In "Task\n    b [0]\n" a search for "    b" finds the newline at 4 and the next at 14, so 14 -
  // 4 - 1 = 9 characters are taken.
  std::string line(const std::string &text, const std::string &start)
  {
    // The newline put in front ties the match to the beginning of a line. It also means that the
    // very first line of the text cannot be found this way.
    const size_t p = text.find("\n" + start);
    if (p == std::string::npos) return "";
    return text.substr(p + 1, text.find('\n', p + 1) - p - 1);
  }
  void vars(int n) { ASSERT_EQ(ZLM_appendvars(task, n), 0); }
  void cons(int n) { ASSERT_EQ(ZLM_appendcons(task, n), 0); }
  void name(ZLMint32t j, const char *n) { ASSERT_EQ(ZLM_putvarname(task, j, n), 0); }
};

// ---- Comparison of two tasks -------------------------------------------------------------

using Dense = std::map<std::pair<int, int>, double>;

// The weighted sum of stored matrices as a dense lower triangle.
Dense combine(ZLMtask_t t, ZLMint64t num, const ZLMint64t *sub, const double *w)
{
  // Adds w[k] times each entry at its (row, column). Weight 2 on an entry 1.5 and weight 1 on an
  // entry 3 both give 3, so two tasks match even if one holds the weight inside the matrix.
  Dense d;
  for (ZLMint64t k = 0; k < num; ++k) {
    ZLMint32t dim = 0, type = 0;
    ZLMint64t nz = 0;
    EXPECT_EQ(ZLM_getsymmatinfo(t, sub[k], &dim, &nz, &type), 0);
    // The spare element gives data() real storage even for a matrix without entries; the same
    // habit is kept for the buffers in snapshot().
    std::vector<ZLMint32t> si(nz + 1), sj(nz + 1);
    std::vector<double> v(nz + 1);
    EXPECT_EQ(ZLM_getsparsesymmat(t, sub[k], nz, si.data(), sj.data(), v.data()), 0);
    for (ZLMint64t e = 0; e < nz; ++e) d[{si[e], sj[e]}] += w[k] * v[e];
  }
  // Entries that cancel to exactly 0 are removed, so that a sum which vanishes equals a place that
  // was never filled. erase() returns the next iterator, which keeps the loop valid while it
  // removes.
  for (auto it = d.begin(); it != d.end();) it = it->second == 0 ? d.erase(it) : std::next(it);
  return d;
}

// A task in a form that == can compare. The order of `scalars` matters, since two lists are
// compared place by place. With {} fmt prints the shortest digits that identify a double, so equal
// strings mean equal values and no tolerance is involved.
struct Snapshot {
  std::vector<std::string> scalars;  // counts, bounds, rows, objective, names
  std::map<std::string, Dense> psd;  // barC, barA and barF entries by place
};

// Reads the problem through the public getters and describes it by content instead of by storage
// index. Solutions, parameters, the task name and the objective name are not included, so tests
// that care about those check them separately.
Snapshot snapshot(ZLMtask_t t)
{
  Snapshot s;
  auto add = [&](const std::string &what) { s.scalars.push_back(what); };
  ZLMint32t numvar = 0, numcon = 0, numbarvar = 0;
  ZLMint64t numafe = 0, numacc = 0, numdjc = 0;
  ZLM_getnumvar(t, &numvar);
  ZLM_getnumcon(t, &numcon);
  ZLM_getnumbarvar(t, &numbarvar);
  ZLM_getnumafe(t, &numafe);
  ZLM_getnumacc(t, &numacc);
  ZLM_getnumdjc(t, &numdjc);
  // AFEs are compared through the rows of the ACCs and DJCs that use them.
  add(fmt::format("sizes {} {} {} {} {}", numvar, numcon, numbarvar, numacc, numdjc));
  ZLMint32t sense = 0;
  double cfix = 0;
  ZLM_getobjsense(t, &sense);
  ZLM_getcfix(t, &cfix);
  // numvar + 1 elements are allocated but the join stops at numvar, so the spare one does not
  // reach the text.
  std::vector<double> c(numvar + 1);
  ZLM_getc(t, c.data());
  add(fmt::format("objective {} {} {}", sense, cfix, fmt::join(c.begin(), c.begin() + numvar, ",")));
  char buf[1024];
  for (ZLMint32t j = 0; j < numvar; ++j) {
    ZLMint32t bk = 0, type = 0;
    double bl = 0, bu = 0;
    ZLM_getvarbound(t, j, &bk, &bl, &bu);
    ZLM_getvartype(t, j, &type);
    ZLM_getvarname(t, j, sizeof buf, buf);
    add(fmt::format("var {} {} {} {} {} '{}'", j, bk, bl, bu, type, buf));
  }
  for (ZLMint32t j = 0; j < numbarvar; ++j) {
    ZLMint32t dim = 0;
    ZLM_getdimbarvarj(t, j, &dim);
    ZLM_getbarvarname(t, j, sizeof buf, buf);
    add(fmt::format("barvar {} {} '{}'", j, dim, buf));
  }
  for (ZLMint32t i = 0; i < numcon; ++i) {
    ZLMint32t bk = 0, nz = 0;
    double bl = 0, bu = 0;
    ZLM_getconbound(t, i, &bk, &bl, &bu);
    std::vector<ZLMint32t> sub(numvar + 1);
    std::vector<double> val(numvar + 1);
    ZLM_getarow(t, i, &nz, sub.data(), val.data());
    // The map sorts the row by column, so two tasks that store the same row in a different order
    // give the same text.
    std::map<int, double> r;
    for (int k = 0; k < nz; ++k) r[sub[k]] = val[k];
    ZLM_getconname(t, i, sizeof buf, buf);
    std::string row;
    for (auto [j, v] : r) row += fmt::format(" {}:{}", j, v);
    add(fmt::format("con {} {} {} {} '{}'{}", i, bk, bl, bu, buf, row));
  }
  // An AFE row as text: its F row and a constant.
  auto afetext = [&](ZLMint64t a, double shift) {
    ZLMint32t nz = 0;
    std::vector<ZLMint32t> sub(numvar + 1);
    std::vector<double> val(numvar + 1);
    ZLM_getafefrow(t, a, &nz, sub.data(), val.data());
    // Sorted by column as for the constraint rows, but stored zeros are also skipped: an explicit
    // 0 in F equals an absent entry.
    std::map<int, double> r;
    for (int k = 0; k < nz; ++k)
      if (val[k] != 0) r[sub[k]] = val[k];
    double g = 0;
    ZLM_getafeg(t, a, &g);
    // The row's constant is g - b, so it does not matter how the two are split. A row with g =
    // 0.125 and b = 1 gives -0.875, the same as one with g = -0.875 and b = 0, which is what
    // folding b into the constant leaves.
    std::string text = fmt::format("{}", g - shift);
    for (auto [j, v] : r) text += fmt::format(" {}:{}", j, v);
    return text;
  };
  // Files the semidefinite part of one AFE under the row that uses it, not under the AFE's index.
  // An AFE shared by several rows is therefore entered once for each of them.
  auto barf = [&](const std::string &where, ZLMint64t a) {
    ZLMint32t numentr = 0;
    ZLMint64t numterm = 0;
    // Without semidefinite variables there is no barF part to ask for.
    if (numbarvar == 0) return;
    ZLM_getafebarfrowinfo(t, a, &numentr, &numterm);
    std::vector<ZLMint32t> bv(numentr + 1);
    std::vector<ZLMint64t> ptr(numentr + 1), num(numentr + 1), mats(numterm + 1);
    std::vector<double> w(numterm + 1);
    ZLM_getafebarfrow(t, a, bv.data(), ptr.data(), num.data(), mats.data(), w.data());
    for (ZLMint32t e = 0; e < numentr; ++e) {
      // operator[] creates the place even if combine() returns nothing for it, so here both tasks
      // must have an entry for the same variable, not just equal sums.
      Dense &d = s.psd[fmt::format("{} X{}", where, bv[e])];
      // The terms of all entries lie one after the other in `mats` and `w`; entry e owns num[e] of
      // them beginning at ptr[e].
      for (auto [k, v] : combine(t, num[e], mats.data() + ptr[e], w.data() + ptr[e])) d[k] += v;
    }
  };
  // Describes a domain by type, dimension and, for power cones, exponents. The index is left out
  // because two tasks may have appended the same domains in a different order or number.
  auto domaintext = [&](ZLMint64t d) {
    ZLMint32t type = 0;
    ZLMint64t n = 0, nleft = 0;
    ZLM_getdomaintype(t, d, &type);
    ZLM_getdomainn(t, d, &n);
    std::string text = fmt::format("{}({})", type, n);
    if (type == ZLM_DOMAIN_PRIMAL_POWER_CONE || type == ZLM_DOMAIN_DUAL_POWER_CONE) {
      // The dimension is already known from above, so null is passed for it and only the number of
      // exponents is fetched.
      ZLM_getpowerdomaininfo(t, d, nullptr, &nleft);
      std::vector<double> alpha(nleft + 1);
      ZLM_getpowerdomainalpha(t, d, alpha.data());
      text += fmt::format("[{}]", fmt::join(alpha.begin(), alpha.begin() + nleft, ","));
    }
    return text;
  };
  for (ZLMint64t i = 0; i < numacc; ++i) {
    ZLMint64t n = 0, d = 0;
    ZLM_getaccn(t, i, &n);
    ZLM_getaccdomain(t, i, &d);
    std::vector<ZLMint64t> afes(n + 1);
    std::vector<double> b(n + 1);
    ZLM_getaccafeidxlist(t, i, afes.data());
    ZLM_getaccb(t, i, b.data());
    ZLM_getaccname(t, i, sizeof buf, buf);
    std::string text = fmt::format("acc {} '{}' {}", i, buf, domaintext(d));
    // The row texts follow the order of the ACC, and no AFE index is part of them. A task with one
    // AFE used in two rows therefore equals a task with two identical AFEs.
    for (ZLMint64t k = 0; k < n; ++k) {
      text += " | " + afetext(afes[k], b[k]);
      barf(fmt::format("acc {} row {}", i, k), afes[k]);
    }
    add(text);
  }
  for (ZLMint64t i = 0; i < numdjc; ++i) {
    ZLMint64t na = 0, nt = 0, nd = 0;
    ZLM_getdjcnumafe(t, i, &na);
    ZLM_getdjcnumterm(t, i, &nt);
    ZLM_getdjcnumdomain(t, i, &nd);
    std::vector<ZLMint64t> afes(na + 1), terms(nt + 1), doms(nd + 1);
    std::vector<double> b(na + 1);
    ZLM_getdjcafeidxlist(t, i, afes.data());
    ZLM_getdjcb(t, i, b.data());
    ZLM_getdjctermsizelist(t, i, terms.data());
    ZLM_getdjcdomainidxlist(t, i, doms.data());
    ZLM_getdjcname(t, i, sizeof buf, buf);
    // The term sizes keep the grouping visible: three domains split as 1,2 and as 2,1 have the
    // same domain list and rows but are different disjunctions.
    std::string text = fmt::format("djc {} '{}' terms {}", i, buf, fmt::join(terms.begin(), terms.begin() + nt, ","));
    for (ZLMint64t k = 0; k < nd; ++k) text += " " + domaintext(doms[k]);
    for (ZLMint64t k = 0; k < na; ++k) {
      text += " | " + afetext(afes[k], b[k]);
      barf(fmt::format("djc {} row {}", i, k), afes[k]);
    }
    add(text);
  }
  if (numbarvar > 0) {
    ZLMint64t n = 0;
    ZLM_getnumbarcnz(t, &n);
    // `sub` and `w` have room for 1000 terms, the same limit that is passed to the two getters
    // below. Raise them together if a test ever puts more terms on one coefficient.
    std::vector<ZLMint64t> idx(n + 1), sub(1000);
    std::vector<double> w(1000);
    ZLM_getbarcsparsity(t, n, &n, idx.data());
    for (ZLMint64t k = 0; k < n; ++k) {
      ZLMint32t j = 0;
      ZLMint64t num = 0;
      // idx[k] is a packed position; this call turns it into the variable j and delivers the
      // weighted matrices stored there.
      ZLM_getbarcidx(t, idx[k], 1000, &j, &num, sub.data(), w.data());
      for (auto [p, v] : combine(t, num, sub.data(), w.data())) s.psd[fmt::format("c X{}", j)][p] += v;
    }
    ZLM_getnumbaranz(t, &n);
    // `n` now counts the nonzeros of barA, so the index buffer filled for barC has to be resized
    // before it is used again.
    idx.resize(n + 1);
    ZLM_getbarasparsity(t, n, &n, idx.data());
    for (ZLMint64t k = 0; k < n; ++k) {
      ZLMint32t i = 0, j = 0;
      ZLMint64t num = 0;
      ZLM_getbaraidx(t, idx[k], 1000, &i, &j, &num, sub.data(), w.data());
      for (auto [p, v] : combine(t, num, sub.data(), w.data()))
        s.psd[fmt::format("a {} X{}", i, j)][p] += v;
    }
  }
  return s;
}

// Compares exactly, doubles included. Both checks are EXPECT, so a difference in the linear part
// does not hide one in the semidefinite part.
void expectsame(ZLMtask_t a, ZLMtask_t b)
{
  const Snapshot sa = snapshot(a), sb = snapshot(b);
  EXPECT_EQ(sa.scalars, sb.scalars);
  EXPECT_EQ(sa.psd, sb.psd);
}

// ---- Texts -------------------------------------------------------------------------------

TEST_F(PtfWriteTest, SmallLinearProblemText)
{
  // The input already has the layout that the writer produces, so apart from the comment block the
  // output must repeat it character for character.
  ASSERT_EQ(ZLM_readptfstring(task, "Task t\nObjective\n    Minimize + x + 2 y\nConstraints\n"
                                    "    c1 [1;+inf] + x + y\nVariables\n    x [0;+inf]\n    y [0;+inf]\n"),
            0);
  // The version line is built from what the library reports, so that a new version number does not
  // break the comparison.
  ZLMint32t major = 0, minor = 0, revision = 0;
  ASSERT_EQ(ZLM_getversion(&major, &minor, &revision), 0);
  EXPECT_EQ(written(), fmt::format("Task t\n"
                                   "    # Written by ZOLMA v{}.{}.{}\n"
                                   "    # problemtype: Linear Problem\n"
                                   "    # number of linear variables: 2\n"
                                   "    # number of linear constraints: 1\n"
                                   "    # number of  old-style cones: 0\n"
                                   "    # number of positive semidefinite variables: 0\n"
                                   "    # number of positive semidefinite matrixes: 0\n"
                                   "    # number of affine conic constraints: 0\n"
                                   "    # number of disjunctive constraints: 0\n"
                                   "    # number of old-style A nonzeros: 2\n"
                                   "Objective\n"
                                   "    Minimize + x + 2 y\n"
                                   "Constraints\n"
                                   "    c1 [1;+inf] + x + y\n"
                                   "Variables\n"
                                   "    x [0;+inf]\n"
                                   "    y [0;+inf]\n",
                                   major, minor, revision));
}

// Shows how names come out: a duplicate gets its index as a suffix (a@x0, a@x1), a unique name
// stays bare, an unnamed variable becomes @x3, names with a blank or a leading digit are quoted,
// and control characters and quotes are escaped inside the quotes.
TEST_F(PtfWriteTest, WrittenNames)
{
  vars(7);
  name(0, "a");
  name(1, "a");
  name(2, "b");
  name(4, "a b");
  name(5, "2x");
  name(6, "q\n\t'\x1f");
  cons(1);
  ASSERT_EQ(ZLM_putconname(task, 0, "b"), 0);
  ASSERT_EQ(ZLM_puttaskname(task, "my task"), 0);
  const std::string text = written();
  EXPECT_EQ(text.substr(0, text.find('\n')), "Task 'my task'");
  // The rest of the text is taken up to its end, so the comparison also proves that nothing
  // follows the variables.
  const std::string vars = text.substr(text.find("Variables\n"));
  EXPECT_EQ(vars, "Variables\n    a@x0 [0]\n    a@x1 [0]\n    b [0]\n    @x3 [0]\n    'a b' [0]\n"
                  "    '2x' [0]\n    'q\\n\\t\\'\\x1f' [0]\n");
  // Constraints are written before variables, so the first line found here is the constraint b. It
  // stays without a suffix although a variable is also called b, because the two live in different
  // name spaces.
  EXPECT_EQ(line(text, "    b [").substr(0, 6), "    b ");
  // The local string `vars` hides the helper of that name from here on, hence the direct call. The
  // variable is added only now because the exact text above does not expect it.
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  name(7, "\xc3\xa9t\xc3\xa9 #1");
  roundtrip();
  // The suffix belongs to the file only: a@x0 was written, but the name read back is plain "a".
  EXPECT_EQ(varname(other, 0), "a");
  EXPECT_EQ(varname(other, 6), "q\n\t'\x1f");
  EXPECT_EQ(varname(other, 7), "\xc3\xa9t\xc3\xa9 #1");
  EXPECT_EQ(taskname(other), "my task");

  // With generic names the writer ignores the stored ones: the task line loses its name, 'a b'
  // turns into @x4 and the constraint b into @c0.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_GENERIC_NAMES, 1), 0);
  const std::string generic = written();
  EXPECT_EQ(generic.substr(0, 5), "Task\n");
  EXPECT_NE(generic.find("\n    @x4 [0]\n"), std::string::npos) << generic;
  EXPECT_NE(generic.find("\n    @c0 []\n"), std::string::npos) << generic;
}

// Duplicates are found within a name space across its kinds (variables
// with semidefinite variables, constraints with affine conic constraints),
// never across spaces; an unnamed item before a duplicate does not hide it.
TEST_F(PtfWriteTest, NameSpacesSpanTheirKinds)
{
  vars(3);
  name(1, "y");
  name(2, "y");
  const ZLMint32t dim = 2;
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  // The third "y", this time on a semidefinite variable. It shares a space with the scalar
  // variables, so all three need a suffix: @x1, @x2 and, with a capital letter, @X0.
  ASSERT_EQ(ZLM_putbarvarname(task, 0, "y"), 0);
  cons(2);
  // This "y" meets no other constraint or ACC of the same name and is written bare, despite the
  // three variables called y.
  ASSERT_EQ(ZLM_putconname(task, 0, "y"), 0);
  ASSERT_EQ(ZLM_putconname(task, 1, "r"), 0);
  ASSERT_EQ(ZLM_appendafes(task, 1), 0);
  ZLMint64t d = -1;
  ASSERT_EQ(ZLM_appendrdomain(task, 1, &d), 0);
  const ZLMint64t afe = 0;
  ASSERT_EQ(ZLM_appendacc(task, d, 1, &afe, nullptr), 0);
  // Constraint 1 and ACC 0 are both "r", which gives r@c1 and r@C0. Without the suffixes the two
  // could not be told apart in one section.
  ASSERT_EQ(ZLM_putaccname(task, 0, "r"), 0);
  const std::string text = written();
  EXPECT_NE(text.find("Variables\n    @x0 [0]\n    y@x1 [0]\n    y@x2 [0]\n    y@X0 [PSD(2)]\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Constraints\n    y []\n    r@c1 []\n    r@C0 [FREE(1)]\n"),
            std::string::npos)
      << text;
  roundtrip();
  expectsame(task, other);
}

// Many names: the duplicate checks and the reader's name maps grow past
// their first 128 buckets and still tell every name apart.
TEST_F(PtfWriteTest, ManyNames)
{
  vars(600);
  // j % 400 uses v0 to v199 twice, for j and j + 400, and v200 to v399 once. So v7 appears as
  // v7@x7 and v7@x407, while v399 has no partner and stays bare.
  for (int j = 0; j < 600; ++j) name(j, fmt::format("v{}", j % 400).c_str());
  const std::string text = written();
  EXPECT_NE(text.find("\n    v7@x7 [0]\n"), std::string::npos);
  EXPECT_NE(text.find("\n    v7@x407 [0]\n"), std::string::npos);
  EXPECT_NE(text.find("\n    v399 [0]\n"), std::string::npos);
  roundtrip();
  expectsame(task, other);
}

TEST_F(PtfWriteTest, ObjectiveLines)
{
  vars(4);
  for (int j = 0; j < 4; ++j) name(j, std::string(1, static_cast<char>('a' + j)).c_str());
  // An objective without terms still gets "+ 0", so the line is not left with the sense alone.
  EXPECT_EQ(line(written(), "    Minimize"), "    Minimize + 0");
  // The four values cover the forms of a term: 0 is left out, 1 and -1 show only their sign, and
  // 2.5 is written out. The fixed part follows after the last term.
  const double c[] = {0, 1, -1, 2.5};
  ASSERT_EQ(ZLM_putcslice(task, 0, 4, c), 0);
  ASSERT_EQ(ZLM_putcfix(task, -3), 0);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  EXPECT_EQ(line(written(), "    Maximize"), "    Maximize + b - c + 2.5 d - 3");
  // The coefficient of a is no longer 0, so its term appears, however small. The fixed part set to
  // 0 next must vanish from the line, as there are other terms now.
  ASSERT_EQ(ZLM_putcj(task, 0, 1e-7), 0);
  ASSERT_EQ(ZLM_putcfix(task, 0), 0);
  EXPECT_EQ(line(written(), "    Maximize"), "    Maximize + 1e-07 a + b - c + 2.5 d");
}

// Long term lists wrap before an item once a line holds 120 bytes.
TEST_F(PtfWriteTest, LongLinesWrap)
{
  vars(60);
  cons(1);
  std::vector<ZLMint32t> sub(60);
  // A term such as " + 3.25 @x10" takes 12 bytes, so 60 of them need about 700 and both the
  // objective and the constraint have to wrap several times.
  std::vector<double> val(60, 3.25);
  for (int j = 0; j < 60; ++j) sub[j] = j;
  ASSERT_EQ(ZLM_putarow(task, 0, 60, sub.data(), val.data()), 0);
  ASSERT_EQ(ZLM_putcslice(task, 0, 60, val.data()), 0);
  const std::string text = written();
  size_t pos = 0, longest = 0;
  while (pos < text.size()) {
    // The scan relies on the text ending in a newline. Without one, find() would return npos, npos
    // + 1 would wrap to 0 and the loop would start over.
    const size_t end = text.find('\n', pos);
    longest = std::max(longest, end - pos);
    pos = end + 1;
  }
  // The wrap is decided before an item, so a line may pass 120 by the item that was still allowed:
  // 119 bytes plus a 12-byte term make 131, which stays below 140.
  EXPECT_LT(longest, 140u);
  EXPECT_NE(text.find("\n            + 3.25 @x"), std::string::npos) << text;
  roundtrip();
  expectsame(task, other);
}

// ---- Round trips -------------------------------------------------------------------------

TEST_F(PtfWriteTest, LinearAndIntegerRoundTrip)
{
  vars(4);
  cons(3);
  // One variable for each kind of bound with at least one finite side; the free kind is covered by
  // constraint 1 below. 1e30 and -1e30 fill the sides that are infinite.
  const ZLMint32t bk[] = {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_FX, ZLM_BK_RA};
  const double bl[] = {0.1, -1e30, 3, -2}, bu[] = {1e30, 1.0 / 3.0, 3, 7e-300};
  ASSERT_EQ(ZLM_putvarboundslice(task, 0, 4, bk, bl, bu), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, -1, 1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_FR, 0, 0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 2, ZLM_BK_UP, 0, 0.7), 0);
  const ZLMint32t sub[] = {0, 2, 3};
  // Values that a short format would round: 0.1 + 0.2 is 0.30000000000000004 and needs 17 digits,
  // and the one before it needs 16.
  const double val[] = {1, -2.000000000000001, 0.1 + 0.2};
  ASSERT_EQ(ZLM_putarow(task, 0, 3, sub, val), 0);
  // Row 2 reuses the first two entries of the same arrays, and row 1 stays empty, so an empty row
  // between two filled ones is tested as well.
  ASSERT_EQ(ZLM_putarow(task, 2, 2, sub, val), 0);
  ASSERT_EQ(ZLM_putcj(task, 1, M_PI), 0);
  ASSERT_EQ(ZLM_putcfix(task, 1e300), 0);
  ASSERT_EQ(ZLM_putvartype(task, 1, ZLM_VAR_TYPE_INT), 0);
  ASSERT_EQ(ZLM_putvartype(task, 3, ZLM_VAR_TYPE_INT), 0);
  ASSERT_EQ(ZLM_putobjname(task, "cost"), 0);
  roundtrip();
  expectsame(task, other);
  EXPECT_EQ(objname(other), "cost");
  // Compressed files go through the same writer and reader.
  for (const char *name : {"rt.ptf.gz", "rt.ptf.zst"}) {
    // Only the ending of the file name asks for compression. `other` is read into again in each
    // pass, and the sizes in the snapshot show that a read replaces its content instead of adding
    // to it.
    const std::string path = tmpfile(name);
    ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0) << lasterror();
    ASSERT_EQ(ZLM_readdata(other, path.c_str()), 0) << lasterror(other);
    expectsame(task, other);
  }
}

// PTF holds no quadratic terms: a quadratic task is refused, unless
// incompatible items may be left out; then the rest of it is written.
TEST_F(PtfWriteTest, QuadraticTermsRefusedOrLeftOut)
{
  vars(2);
  name(0, "x");
  name(1, "y");
  ASSERT_EQ(ZLM_putcj(task, 0, 1), 0);
  // Lower triangle entries (0,0) = 2 and (1,0) = 0.5.
  const ZLMint32t qi[] = {0, 1}, qj[] = {0, 0};
  const double qv[] = {2, 0.5};
  ASSERT_EQ(ZLM_putqobj(task, 2, qi, qj, qv), 0);
  const std::string path = tmpfile("q.ptf");
  EXPECT_EQ(ZLM_writedata(task, path.c_str()), ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_QUADRATIC_TERMS);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS, 1), 0);
  ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0) << lasterror();
  ASSERT_EQ(ZLM_readdata(other, path.c_str()), 0) << lasterror(other);
  // The linear part must survive while the quadratic terms are gone. expectsame() would not notice
  // them, as a snapshot has no quadratic part, so they are asked for directly.
  EXPECT_EQ(c(other), (std::vector<double>{1, 0}));
  EXPECT_EQ(q(other), std::vector<QEntry>{});
}

// Doubles of every magnitude (random bit patterns, subnormals, -0) come
// back as the same doubles.
TEST_F(PtfWriteTest, DoublesRoundTripExactly)
{
  // The fixed seed makes each run draw the same numbers, so a failure can be repeated.
  std::mt19937_64 rng(12345);
  // Draws 64 random bits as a double until the result is finite and at most `most` in size. The
  // default of 1e29 keeps the bounds drawn below the 1e30 that stands for infinity in bounds.
  auto value = [&](double most = 1e29) {
    double v = 0;
    do {
      const uint64_t bits = rng();
      std::memcpy(&v, &bits, sizeof v);
    } while (!std::isfinite(v) || std::fabs(v) > most);
    return v;
  };
  const int n = 200;
  vars(n);
  cons(1);
  std::vector<ZLMint32t> sub(n);
  std::vector<double> val(n), c(n);
  for (int j = 0; j < n; ++j) {
    sub[j] = j;
    val[j] = value(1e8);
    // 4.9e-324 is the smallest subnormal. The test for 7 comes first, so j = 77 gets the
    // subnormal, while j = 11 gets -0.0.
    c[j] = j % 7 == 0 ? 4.9e-324 : j % 11 == 0 ? -0.0 : value(1e8);
    const double lo = value(), up = value();
    // The two draws come in no particular order, and a range needs its lower end first.
    ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, std::min(lo, up), std::max(lo, up)), 0);
  }
  ASSERT_EQ(ZLM_putarow(task, 0, n, sub.data(), val.data()), 0);
  ASSERT_EQ(ZLM_putcslice(task, 0, n, c.data()), 0);
  ASSERT_EQ(ZLM_putcfix(task, value(1e8)), 0);
  roundtrip();
  expectsame(task, other);
  std::vector<double> back(n + 1);
  ASSERT_EQ(ZLM_getc(other, back.data()), 0);
  // memcmp looks at the bits, so not even the last digit may differ. Entries that compare equal to
  // 0, which includes -0.0, are passed over.
  for (int j = 0; j < n; ++j)
    if (c[j] != 0) EXPECT_EQ(std::memcmp(&back[j], &c[j], sizeof(double)), 0) << j;
}

// One ACC over each domain type, with b folded into the rows' constants.
TEST_F(PtfWriteTest, ConicRoundTripEveryDomainType)
{
  vars(3);
  name(0, "x");
  name(1, "y");
  name(2, "z");
  struct Dom {
    ZLMint32t type;
    ZLMint64t n;
  };
  const Dom doms[] = {{ZLM_DOMAIN_R, 2},
                      {ZLM_DOMAIN_RZERO, 1},
                      {ZLM_DOMAIN_RPLUS, 3},
                      {ZLM_DOMAIN_RMINUS, 1},
                      {ZLM_DOMAIN_QUADRATIC_CONE, 3},
                      {ZLM_DOMAIN_RQUADRATIC_CONE, 3},
                      {ZLM_DOMAIN_PRIMAL_EXP_CONE, 3},
                      {ZLM_DOMAIN_DUAL_EXP_CONE, 3},
                      {ZLM_DOMAIN_PRIMAL_POWER_CONE, 3},
                      {ZLM_DOMAIN_DUAL_POWER_CONE, 4},
                      {ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE, 3},
                      {ZLM_DOMAIN_DUAL_GEO_MEAN_CONE, 2},
                      {ZLM_DOMAIN_SVEC_PSD_CONE, 3}};
  // Runs on across all domains. Every pass appends d.n AFEs and uses up exactly d.n, so `afe` is
  // the index of the first new one when the next pass begins.
  ZLMint64t afe = 0;
  for (const Dom &d : doms) {
    ZLMint64t idx = -1;
    // The primal power cone takes the first two exponents, the dual one all three. Their
    // dimensions 3 and 4 leave one member on the other side in both cases.
    const double alpha[] = {0.25, 0.5, 0.25};
    switch (d.type) {
    case ZLM_DOMAIN_R: ASSERT_EQ(ZLM_appendrdomain(task, d.n, &idx), 0); break;
    case ZLM_DOMAIN_RZERO: ASSERT_EQ(ZLM_appendrzerodomain(task, d.n, &idx), 0); break;
    case ZLM_DOMAIN_RPLUS: ASSERT_EQ(ZLM_appendrplusdomain(task, d.n, &idx), 0); break;
    case ZLM_DOMAIN_RMINUS: ASSERT_EQ(ZLM_appendrminusdomain(task, d.n, &idx), 0); break;
    case ZLM_DOMAIN_QUADRATIC_CONE: ASSERT_EQ(ZLM_appendquadraticconedomain(task, d.n, &idx), 0); break;
    case ZLM_DOMAIN_RQUADRATIC_CONE: ASSERT_EQ(ZLM_appendrquadraticconedomain(task, d.n, &idx), 0); break;
    // The exponential cones take no dimension argument; the 3 in the table is still needed, as it
    // sets the number of AFEs and rows below.
    case ZLM_DOMAIN_PRIMAL_EXP_CONE: ASSERT_EQ(ZLM_appendprimalexpconedomain(task, &idx), 0); break;
    case ZLM_DOMAIN_DUAL_EXP_CONE: ASSERT_EQ(ZLM_appenddualexpconedomain(task, &idx), 0); break;
    case ZLM_DOMAIN_PRIMAL_POWER_CONE:
      ASSERT_EQ(ZLM_appendprimalpowerconedomain(task, d.n, 2, alpha, &idx), 0);
      break;
    case ZLM_DOMAIN_DUAL_POWER_CONE:
      ASSERT_EQ(ZLM_appenddualpowerconedomain(task, d.n, 3, alpha, &idx), 0);
      break;
    case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE:
      ASSERT_EQ(ZLM_appendprimalgeomeanconedomain(task, d.n, &idx), 0);
      break;
    case ZLM_DOMAIN_DUAL_GEO_MEAN_CONE:
      ASSERT_EQ(ZLM_appenddualgeomeanconedomain(task, d.n, &idx), 0);
      break;
    // Catches the semidefinite cone, the one type of the table without a case. A type added to the
    // table needs its own case, or it would be tested as this cone.
    default: ASSERT_EQ(ZLM_appendsvecpsdconedomain(task, d.n, &idx), 0); break;
    }
    ASSERT_EQ(ZLM_appendafes(task, d.n), 0);
    std::vector<ZLMint64t> afes;
    std::vector<double> b;
    for (ZLMint64t k = 0; k < d.n; ++k, ++afe) {
      const ZLMint32t j = static_cast<ZLMint32t>(afe % 3);
      // Each row gets its own coefficient, so rows that were swapped or dropped change the
      // snapshot.
      const double v = 1.5 + static_cast<double>(afe);
      ASSERT_EQ(ZLM_putafefrow(task, afe, 1, &j, &v), 0);
      // g is nonzero in odd rows and b in every third, so all four combinations occur. Row 3 has
      // both and must come back with the constant 0.125 - 1 = -0.875.
      ASSERT_EQ(ZLM_putafeg(task, afe, afe % 2 ? 0.125 : 0.0), 0);
      afes.push_back(afe);
      b.push_back(afe % 3 == 0 ? 1.0 : 0.0);
    }
    ASSERT_EQ(ZLM_appendacc(task, idx, d.n, afes.data(), b.data()), 0);
  }
  // Index 4 is the quadratic cone, the fifth entry of the table. The other ACCs stay unnamed.
  ASSERT_EQ(ZLM_putaccname(task, 4, "cone"), 0);
  const std::string text = written();
  EXPECT_NE(text.find("[PPOW(3;0.25,0.5)]"), std::string::npos) << text;
  EXPECT_NE(text.find("\n    cone [QUAD(3)]\n        @ac"), std::string::npos) << text;
  roundtrip();
  expectsame(task, other);
}

// barC, barA and barF terms through stored matrices, in the general form
// and in the element form of single one-entry matrices.
TEST_F(PtfWriteTest, SemidefiniteRoundTrip)
{
  for (const int single : {0, 1}) {
    SCOPED_TRACE(single);
    // Reading an empty problem clears the task, so the second pass does not build on the variables
    // and matrices of the first.
    ASSERT_EQ(ZLM_readptfstring(task, "Task\n"), 0);
    vars(1);
    cons(1);
    const ZLMint32t dims[] = {3, 2};
    ASSERT_EQ(ZLM_appendbarvars(task, 2, dims), 0);
    ASSERT_EQ(ZLM_putbarvarname(task, 0, "X"), 0);
    // Three matrices: m[0] with three entries, m[1] with a single one off the diagonal, m[2] with
    // a single one on it. The first two have dimension 3 to fit X, the last has 2 to fit the
    // unnamed variable.
    const ZLMint32t ai[] = {0, 2, 1}, aj[] = {0, 0, 1}, bi[] = {1}, bj[] = {0}, ci[] = {1}, cj[] = {1};
    const double av[] = {1, -0.5, 2}, bv[] = {1}, cv[] = {3};
    ZLMint64t m[3];
    ASSERT_EQ(ZLM_appendsparsesymmat(task, 3, 3, ai, aj, av, &m[0]), 0);
    ASSERT_EQ(ZLM_appendsparsesymmat(task, 3, 1, bi, bj, bv, &m[1]), 0);
    ASSERT_EQ(ZLM_appendsparsesymmat(task, 2, 1, ci, cj, cv, &m[2]), 0);
    const double w1[] = {1, -0.25}, half = 0.5, minus = -1;
    // Two weighted matrices on one variable, one of them with several entries, so this coefficient
    // also tests a sum of terms.
    ASSERT_EQ(ZLM_putbarcj(task, 0, 2, m, w1), 0);
    // Weight -1 on the entry 3 at (1,1). The element form multiplies them into "- 3 @X1[1,1]",
    // while the general form keeps the sign as a weight in front of M2.
    ASSERT_EQ(ZLM_putbarcj(task, 1, 1, &m[2], &minus), 0);
    ASSERT_EQ(ZLM_putbaraij(task, 0, 0, 1, &m[1], &half), 0);
    ASSERT_EQ(ZLM_appendafes(task, 3), 0);
    // AFE 0 uses X and AFE 1 the second variable, while AFE 2 stays empty, so the cone also has a
    // row without terms.
    ASSERT_EQ(ZLM_putafebarfentry(task, 0, 0, 1, &m[1], &half), 0);
    ASSERT_EQ(ZLM_putafebarfentry(task, 1, 1, 1, &m[2], &half), 0);
    ZLMint64t d = -1;
    ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &d), 0);
    const ZLMint64t afes[] = {0, 1, 2};
    ASSERT_EQ(ZLM_appendacc(task, d, 3, afes, nullptr), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PTF_WRITE_SINGLE_PSD_TERMS, single), 0);
    const std::string text = written();
    EXPECT_NE(text.find("X [PSD(3)]"), std::string::npos) << text;
    if (single)
      EXPECT_NE(text.find(" - 3 @X1[1,1] "), std::string::npos) << text;
    else
      EXPECT_NE(text.find("+ < - M2;@X1>"), std::string::npos) << text;
    roundtrip();
    expectsame(task, other);
  }
}

// A single-entry term is written as an element only when the product of
// weight and entry is a value a matrix may hold: the reader stores it as a
// matrix entry, which once dropped a product at or below the zero tolerance
// (1e-12) and refused one at or above 1e20, so the term was lost or the file
// unreadable. Such products keep the weighted form.
TEST_F(PtfWriteTest, SingleEntryTermsOutsideTheMatrixRangeKeepTheirWeight)
{
  struct Case {
    double weight, entry;
    const char *text;
  };
  // The products are 3, 1e-15, 1e25 and -4e-300. Only the first lies in the range and becomes an
  // element; the last shows that the limit applies to the size of a negative product too.
  const Case cases[] = {
      {2.0, 1.5, " + 3 X[0,0] "},
      {1e-10, 1e-5, "+ <1e-10 M0;X>"},
      {1e15, 1e10, "+ <1000000000000000 M0;X>"},
      {-1e-300, 4.0, "+ < - 1e-300 M0;X>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Both tasks are emptied for each case. The expected texts also depend on it, since the matrix
    // has to be number 0 again to be called M0.
    ASSERT_EQ(ZLM_readptfstring(task, "Task\n"), 0);
    ASSERT_EQ(ZLM_readptfstring(other, "Task\n"), 0);
    const ZLMint32t dim = 1, zero = 0;
    ZLMint64t m = 0;
    ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
    ASSERT_EQ(ZLM_putbarvarname(task, 0, "X"), 0);
    ASSERT_EQ(ZLM_appendsparsesymmat(task, 1, 1, &zero, &zero, &c.entry, &m), 0);
    ASSERT_EQ(ZLM_putbarcj(task, 0, 1, &m, &c.weight), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PTF_WRITE_SINGLE_PSD_TERMS, 1), 0);
    EXPECT_NE(written().find(c.text), std::string::npos) << written();
    roundtrip();
    expectsame(task, other);
  }
}

// A row of a disjunctive term that holds only a single-entry semidefinite
// term begins with that element at the row's indentation: its leading
// blank once put the row one blank deeper, so that the reader took it for
// the continuation of the row before it and found too few rows.
TEST_F(PtfWriteTest, ElementOpeningADisjunctiveRowKeepsTheRowIndentation)
{
  vars(1);
  name(0, "x");
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_FR, 0, 0), 0);
  const ZLMint32t dim = 2, r = 1, s = 0;
  const double v = 3.0, weight = 1.0;
  ZLMint64t m = 0, dom = 0;
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  ASSERT_EQ(ZLM_putbarvarname(task, 0, "X"), 0);
  ASSERT_EQ(ZLM_appendsparsesymmat(task, dim, 1, &r, &s, &v, &m), 0);
  ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  // AFE 0 is 2 x, AFE 1 only the semidefinite term, AFE 2 is - x. The element row thus stands
  // between two ordinary rows whose indentation it has to share.
  ASSERT_EQ(ZLM_putafefentry(task, 0, 0, 2.0), 0);
  ASSERT_EQ(ZLM_putafebarfentry(task, 1, 0, 1, &m, &weight), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 2, 0, -1.0), 0);
  ZLMint64t zero = 0;
  ASSERT_EQ(ZLM_appendrplusdomain(task, 3, &dom), 0);
  ASSERT_EQ(ZLM_appendrzerodomain(task, 1, &zero), 0);
  // The first term takes AFEs 0, 1 and 2 for its domain of dimension 3, the second takes AFE 0
  // again for its domain of dimension 1: four AFEs for 3 + 1 rows, with one domain in each term.
  const ZLMint64t doms[] = {dom, zero}, afes[] = {0, 1, 2, 0}, terms[] = {1, 1};
  ASSERT_EQ(ZLM_appenddjcs(task, 1), 0);
  ASSERT_EQ(ZLM_putdjc(task, 0, 2, doms, 4, afes, nullptr, 2, terms), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PTF_WRITE_SINGLE_PSD_TERMS, 1), 0);
  const std::string text = written();
  // Rows of a single-domain term begin after 13 blanks. Putting this string before each row makes
  // the search fail if just one of them is a blank off.
  const std::string row = "\n" + std::string(13, ' ');
  EXPECT_NE(text.find(row + "+ 2 x" + row + "+ 3 X[1,0] " + row + "- x\n"), std::string::npos)
      << text;
  roundtrip();
  expectsame(task, other);
}

TEST_F(PtfWriteTest, DisjunctiveRoundTrip)
{
  vars(2);
  name(0, "x");
  name(1, "y");
  ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  // AFE 0 is x, AFE 1 is 2 y and AFE 2 the constant 4 without any variable.
  const ZLMint32t j0 = 0, j1 = 1;
  const double one = 1, two = 2;
  ASSERT_EQ(ZLM_putafefrow(task, 0, 1, &j0, &one), 0);
  ASSERT_EQ(ZLM_putafefrow(task, 1, 1, &j1, &two), 0);
  ASSERT_EQ(ZLM_putafeg(task, 2, 4), 0);
  ZLMint64t dz = 0, dp = 0, dq = 0, dr = 0;
  ASSERT_EQ(ZLM_appendrzerodomain(task, 1, &dz), 0);
  ASSERT_EQ(ZLM_appendrplusdomain(task, 1, &dp), 0);
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 2, &dq), 0);
  ASSERT_EQ(ZLM_appendrdomain(task, 1, &dr), 0);
  ASSERT_EQ(ZLM_appenddjcs(task, 2), 0);
  // The domains use up the AFE list in turn: 0 for dz, 1 for dp, then 0 and 1 for dq. The term
  // sizes 1 and 2 make dz the first alternative, and dp together with dq the second.
  const ZLMint64t doms[] = {dz, dp, dq}, afes[] = {0, 1, 0, 1}, terms[] = {1, 2};
  // b is subtracted from the rows, so 3 gives "+ x - 3" and -1 gives "+ 2 y + 1".
  const double b[] = {3, -1, 0, 0};
  ASSERT_EQ(ZLM_putdjc(task, 0, 3, doms, 4, afes, b, 2, terms), 0);
  ASSERT_EQ(ZLM_putdjcname(task, 0, "choice"), 0);
  // The smallest disjunction: one term with one free domain around a constant row.
  const ZLMint64t doms2[] = {dr}, afes2[] = {2}, terms2[] = {1};
  ASSERT_EQ(ZLM_putdjc(task, 1, 1, doms2, 1, afes2, nullptr, 1, terms2), 0);
  const std::string text = written();
  // A term of one domain is written directly, while a term of several is opened by [AND] with its
  // domains one level deeper.
  EXPECT_NE(text.find("\n    choice [OR]\n        [ZERO(1)]\n             + x - 3\n        [AND]\n"
                      "            [POSITIVE(1)]\n                 + 2 y + 1\n"),
            std::string::npos)
      << text;
  roundtrip();
  expectsame(task, other);
}

// Old-style cones are written as conic constraint blocks and come back as
// ACCs; with solutions written, a basic solution still reads back.
TEST_F(PtfWriteTest, OldStyleConesAndSolutions)
{
  vars(6);
  cons(1);
  // The names run from t to y, one for each of the six variables.
  for (int j = 0; j < 6; ++j) name(j, std::string(1, static_cast<char>('t' + j)).c_str());
  const ZLMint32t members[] = {0, 1, 2}, others[] = {3, 4, 5};
  // The two cones have no member in common.
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 3, members), 0);
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_PPOW, 0.25, 3, others), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, 1, 1), 0);
  const ZLMint32t sub[] = {1, 2};
  const double val[] = {1, 1};
  ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, val), 0);
  const ZLMint32t skc[] = {ZLM_SK_FIX},
                  skx[] = {ZLM_SK_BAS, ZLM_SK_LOW, ZLM_SK_SUPBAS, ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_UPR},
                  skn[] = {0, 0};
  // The duals differ from one another, so values that end up in the wrong column or list show in
  // the text checks below.
  const double xc[] = {1}, xx[] = {0.75, 0.5, 0.5, 1, 2, 3}, y[] = {0.5}, slc[] = {0.25},
               suc[] = {0.125}, slx[] = {0, 0.1, 0, 0, 0, 0}, sux[] = {0, 0, 0.2, 0, 0, 0},
               snx[] = {1, -0.5, -0.5, 4, 5, 6};
  for (const ZLMint32t sol : {ZLM_SOL_BAS, ZLM_SOL_ITR, ZLM_SOL_ITG})
    ASSERT_EQ(ZLM_putsolution(task, sol, skc, skx, skn, xc, xx, y, slc, suc, slx, sux, snx), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PTF_WRITE_SOLUTIONS, 1), 0);
  const std::string text = written();
  EXPECT_NE(text.find("\n    @k0 [QUAD(3)]\n        +t\n        +u\n        +v\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[PPOW(3,0.25)]"), std::string::npos);
  EXPECT_NE(text.find("\n    Solution basic\n        SolutionStatus unknown unknown\n"), std::string::npos);
  // After the status come the level, the lower dual, the upper dual and y, taken from xc, slc, suc
  // and the array y.
  EXPECT_NE(text.find("\n            @c0 [fixed] 1 0.25 0.125 0.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n            u [at_lower] 0.5 0.1 0\n"), std::string::npos);
  // A dot marks a dual that is not given. The same variable appears with numbers above and with
  // dots here because several solutions are written.
  EXPECT_NE(text.find("\n            u [at_lower] 0.5 . .\n"), std::string::npos);
  // expectsame() would not fit here: the cones become ACCs, so the sizes differ although the
  // problem is the same.
  roundtrip();
  EXPECT_EQ(numcone(other), 0);
  ZLMint64t numacc = 0;
  ASSERT_EQ(ZLM_getnumacc(other, &numacc), 0);
  EXPECT_EQ(numacc, 2);
  for (const ZLMint32t sol : {ZLM_SOL_BAS, ZLM_SOL_ITR, ZLM_SOL_ITG}) {
    SCOPED_TRACE(sol);
    // `this->` is needed because the local arrays xx and skx hide the fixture's functions of the
    // same names.
    EXPECT_EQ(this->xx(other, sol), (std::vector<double>(xx, xx + 6)));
    EXPECT_EQ(this->skx(other, sol), (std::vector<ZLMint32t>(skx, skx + 6)));
  }
  double y2 = 0, slx2[6];
  ASSERT_EQ(ZLM_getyslice(other, ZLM_SOL_BAS, 0, 1, &y2), 0);
  EXPECT_EQ(y2, 0.5);
  ASSERT_EQ(ZLM_getslx(other, ZLM_SOL_ITR, slx2), 0);
  EXPECT_EQ(slx2[1], 0.1);
  // The duals of the first cone were given per variable in snx. They come back as the dual of ACC
  // 0, whose rows are the cone's members 0, 1 and 2 in order.
  double doty[3];
  ASSERT_EQ(ZLM_getaccdoty(other, ZLM_SOL_ITR, 0, doty), 0);
  EXPECT_EQ(std::vector<double>(doty, doty + 3), (std::vector<double>(snx, snx + 3)));
}

// The interior solution with semidefinite values and ACC duals; a dual
// infeasibility certificate has no dual values.
TEST_F(PtfWriteTest, InteriorSolutionRoundTrip)
{
  // X has dimension 2 and so 2 * 3 / 2 = 3 lines, each with a primal and a dual value. The values
  // fit the problem where they can be checked by hand: y = 3 makes the second row of k, y + 1,
  // equal to 4.
  ASSERT_EQ(ZLM_readptfstring(task, "Task\n"
                                    "Constraints\n"
                                    "    c [0;1] + x + <M0;X>\n"
                                    "    k [QUAD(2)]\n"
                                    "        + x\n"
                                    "        + y + 1\n"
                                    "Variables\n"
                                    "    x\n"
                                    "    y\n"
                                    "    X [PSD(2)]\n"
                                    "SymmetricMatrixes\n"
                                    "    M0 SYMMAT(2) (0,0,1)\n"
                                    "Solutions\n"
                                    "    Solution interior\n"
                                    "        SolutionStatus optimal optimal\n"
                                    "        ProblemStatus feasible feasible\n"
                                    "        Objective 0 0\n"
                                    "        Variables\n"
                                    "            x [basic] 2 0 0\n"
                                    "            y [basic] 3 0 0\n"
                                    "            X\n"
                                    "                [unknown] 1 0.5\n"
                                    "                [unknown] 2 0.25\n"
                                    "                [unknown] 3 0.125\n"
                                    "        Constraints\n"
                                    "            c [basic] 1 0 0 -1\n"
                                    "            k\n"
                                    "                [unknown] 2 0.75\n"
                                    "                [unknown] 4 -0.75\n"),
            0)
      << lasterror();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PTF_WRITE_SOLUTIONS, 1), 0);
  const std::string text = written();
  EXPECT_NE(text.find("\n                @ac2  [unknown] 4 -0.75\n"), std::string::npos) << text;
  roundtrip();
  double barx[3], bars[3], doty[2];
  ASSERT_EQ(ZLM_getbarxj(other, ZLM_SOL_ITR, 0, barx), 0);
  ASSERT_EQ(ZLM_getbarsj(other, ZLM_SOL_ITR, 0, bars), 0);
  ASSERT_EQ(ZLM_getaccdoty(other, ZLM_SOL_ITR, 0, doty), 0);
  EXPECT_EQ(std::vector<double>(barx, barx + 3), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(std::vector<double>(bars, bars + 3), (std::vector<double>{0.5, 0.25, 0.125}));
  EXPECT_EQ(std::vector<double>(doty, doty + 2), (std::vector<double>{0.75, -0.75}));
  EXPECT_EQ(xx(other, ZLM_SOL_ITR), (std::vector<double>{2, 3}));
}

TEST_F(PtfWriteTest, ParametersRoundTrip)
{
  vars(1);
  // This switch is a parameter itself, so it appears in the section that it turns on.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PTF_WRITE_PARAMETERS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 3), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, 1.0 / 3.0), 0);
  const std::string text = written();
  ASSERT_NE(text.find("\nZOLMA\n    Parameters\n"), std::string::npos);
  EXPECT_NE(text.find("\n        ZLM_IPAR_LOG = 3\n"), std::string::npos);
  // An on/off parameter is written by the name of its value, in contrast to the plain 3 of
  // ZLM_IPAR_LOG.
  EXPECT_NE(text.find("\n        ZLM_IPAR_PTF_WRITE_PARAMETERS = ZLM_ON\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("ZLM_SPAR_"), std::string::npos);
  const std::string params = text.substr(text.find("    Parameters\n"));
  // One line for the heading and one for each of the 187 + 68 parameters, 256 in all. A parameter
  // added to the library or removed from it changes this count, as does any section written after
  // this one.
  EXPECT_EQ(std::count(params.begin(), params.end(), '\n'), 1 + 187 + 68);
  // Every value written is one the parameters take back.
  Sink errors;
  // The stream has to be linked before the read, since complaints about a value would be sent
  // while the file is being read.
  ASSERT_EQ(ZLM_linkfunctotaskstream(other, ZLM_STREAM_ERR, &errors, Sink::receive), 0);
  roundtrip();
  EXPECT_EQ(errors.all(), "");
  ZLMint32t log = 0;
  double maxtime = 0;
  ASSERT_EQ(ZLM_getintparam(other, ZLM_IPAR_LOG, &log), 0);
  ASSERT_EQ(ZLM_getdouparam(other, ZLM_DPAR_OPTIMIZER_MAX_TIME, &maxtime), 0);
  EXPECT_EQ(log, 3);
  EXPECT_EQ(maxtime, 1.0 / 3.0);
}

// Every allocation of a write failing in turn ends it with
// ZLM_RES_ERR_SPACE, also when the failing allocation is one of a query the
// writer makes, and leaves nothing allocated.
TEST_F(PtfWriteTest, ShortOfMemory)
{
  // The problem is small but mixes linear, semidefinite, conic, disjunctive and integer parts, so
  // that allocations made for each of them get their turn to fail.
  ASSERT_EQ(ZLM_readptfstring(task, "Task t\nObjective\n    Minimize + x + <M0;X>\nConstraints\n"
                                    "    c [0;1] + x + y\n    k [QUAD(2)]\n        + x\n        + y\n"
                                    "    d [OR]\n        [0] + x\n        [1;2] + y\n"
                                    "Variables\n    x\n    y\n    X [PSD(2)]\n"
                                    "SymmetricMatrixes\n    M0 SYMMAT(2) (1,0,1)\nIntegers\n    y\n"),
            0)
      << lasterror();
  // Appends to the string behind `handle` and reports all n bytes as taken; a smaller number would
  // count as a failed target. It captures nothing, which lets it convert to a plain function
  // pointer.
  auto sink = [](void *handle, const void *data, size_t n) -> size_t {
    static_cast<std::string *>(handle)->append(static_cast<const char *>(data), n);
    return n;
  };
  memman *mm = task->sys->mm;
  int64_t shortages = 0;
  // k is the number of allocations granted before one fails. The loop ends with the first write
  // that gets through; the upper end only stops a run that would not finish.
  for (int64_t k = 0; k < 100000; ++k) {
    std::string text;
    // The limit counts all blocks made so far, so the present count is added to let exactly k more
    // succeed.
    mm->alloclimit = blocksmade(mm) + k;
    const ZLMrescodee r = ZLM_writedatahandle(task, sink, &text, ZLM_DATA_FORMAT_PTF, ZLM_COMPRESS_NONE);
    // Lifted at once, before the checks and the next pass need memory from the same manager.
    mm->alloclimit = -1;
    if (r == ZLM_RES_OK) {
      // The first write that succeeds must also be complete, so its text is read as a problem.
      EXPECT_EQ(ZLM_readptfstring(other, text.c_str()), 0) << lasterror(other);
      break;
    }
    ++shortages;
    ASSERT_EQ(r, ZLM_RES_ERR_SPACE) << " with " << k;
  }
  // Guards the test itself: if the limit had no effect, the first pass would succeed and the loop
  // would have proved nothing.
  EXPECT_GT(shortages, 10);
}

// A target that takes nothing ends the write with ZLM_RES_ERR_UNKNOWN.
TEST_F(PtfWriteTest, FailingTarget)
{
  vars(1);
  // Reports 0 bytes taken whatever is offered. The error expected differs from the one for lack of
  // memory, so a caller can tell the two apart.
  auto refuse = [](void *, const void *, size_t) -> size_t { return 0; };
  EXPECT_EQ(ZLM_writedatahandle(task, refuse, nullptr, ZLM_DATA_FORMAT_PTF, ZLM_COMPRESS_NONE),
            ZLM_RES_ERR_UNKNOWN);
}

}  // namespace
