// zolmaenv: the conic commands "solve" and "write". A conic model object is
// read into a ConicModel (properties checked one by one), built into a fresh
// task (free variables, AFEs F x + g, one domain per domain entry shared by
// its ACCs, disjunctive constraints, names), then written, or optimized with
// the interior-point, basic and integer solutions returned.
#include <algorithm>
#include <numeric>

#include "zolmaenv_solve.h"

namespace zolmaenv {

namespace {

using namespace matlab::data;

// The position of a word is its domain code, and append_domain indexes its own table by the same
// number, so both tables must keep one order. For example "qcone" is at 4, where that table holds
// ZLM_appendquadraticconedomain.
const char *const k_domain_words[13] = {"r",   "zero", "rplus", "rminus", "qcone",   "rqcone", "exp",
                                        "dexp", "pow", "dpow",  "geomean", "dgeomean", "svecpsd"};

// An exact, case-sensitive match. The caller has to refuse -1, because append_domain uses the code
// as an index without a test.
int32_t domain_code(const std::string &w)
{
  for (int32_t k = 0; k < 13; ++k)
    if (w == k_domain_words[k]) return k;
  return -1;
}

// One domain of the library for an entry: code, dimension and parameters.
int64_t append_domain(ZLMtask_t task, int32_t code, int64_t dim, int64_t npar, const double *par)
{
  using dim_domain = ZLMrescodee (*)(ZLMtask_t, ZLMint64t, ZLMint64t *);
  // Codes 6 to 9 are null because the exponential and power cones have calls of another shape; the
  // branches below must catch them before the table is reached.
  static const dim_domain dims[13] = {
      ZLM_appendrdomain, ZLM_appendrzerodomain, ZLM_appendrplusdomain, ZLM_appendrminusdomain,
      ZLM_appendquadraticconedomain, ZLM_appendrquadraticconedomain, nullptr, nullptr, nullptr,
      nullptr, ZLM_appendprimalgeomeanconedomain, ZLM_appenddualgeomeanconedomain,
      ZLM_appendsvecpsdconedomain};
  ZLMint64t dom = -1;
  ZLMrescodee r;
  if (code == 6) r = ZLM_appendprimalexpconedomain(task, &dom);
  else if (code == 7) r = ZLM_appenddualexpconedomain(task, &dom);
  else if (code == 8) r = ZLM_appendprimalpowerconedomain(task, dim, npar, par, &dom);
  else if (code == 9) r = ZLM_appenddualpowerconedomain(task, dim, npar, par, &dom);
  else r = dims[code](task, dim, &dom);
  ZOLMAENV_CHECK(task, r);
  return dom;
}

// Expects a model that has passed check_sizes, since the lists are read here by running offsets
// without tests. Variables and AFEs are appended before the calls that refer to them by index.
void accBuildTask(ZLMtask_t task, const ConicModel &m)
{
  ZOLMAENV_CHECK(task, ZLM_appendvars(task, m.numVar));
  ZOLMAENV_CHECK(task, ZLM_putvarboundsliceconst(task, 0, m.numVar, ZLM_BK_FR, 0.0, 0.0));
  ZOLMAENV_CHECK(task, ZLM_appendafes(task, m.numAfe));
  // An empty varType means the model had no such property and leaves the types untouched;
  // otherwise a nonzero byte marks an integer variable.
  if (!m.varType.empty())
    for (int32_t j = 0; j < m.numVar; ++j)
      if (m.varType[j]) ZOLMAENV_CHECK(task, ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT));
  for (int32_t j = 0; j < m.numVar; ++j) ZOLMAENV_CHECK(task, ZLM_putcj(task, j, m.c[j]));
  ZOLMAENV_CHECK(task, ZLM_putcfix(task, m.cfix));
  ZOLMAENV_CHECK(task, ZLM_putobjsense(task, m.objSense == "max" ? ZLM_OBJECTIVE_SENSE_MAXIMIZE
                                                                 : ZLM_OBJECTIVE_SENSE_MINIMIZE));
  if (m.numAfe != 0) {
    // Column k is the slice of fRows and fVals that begins at fColStart[k] and has fColCount[k]
    // entries.
    for (size_t k = 0; k < m.fColCount.size(); ++k)
      ZOLMAENV_CHECK(task, ZLM_putafefcol(task, static_cast<int32_t>(k), m.fColCount[k],
                                          m.fRows.data() + m.fColStart[k],
                                          m.fVals.data() + m.fColStart[k]));
    ZOLMAENV_CHECK(task, ZLM_putafegslice(task, 0, m.numAfe, m.g.data()));
  }
  // r is the next unread row of conIndexes and conDomOfs, p the next parameter in conDomPar. Both
  // run on across the entries and must advance by exactly what each entry uses.
  int64_t r = 0, p = 0;
  for (int64_t k = 0; k < m.numConDom; ++k) {
    // The domain is appended once and shared by the n ACCs of the entry. With dimension 3 and n 2
    // they read rows r to r+2 and r+3 to r+5.
    int64_t dom = append_domain(task, m.conDomType[k], m.conDomDim[k], m.conDomParCount[k],
                                m.conDomPar.data() + p);
    std::vector<ZLMint64t> idx(static_cast<size_t>(m.conDomDim[k]));
    for (int64_t n = 0; n < m.conDomN[k]; ++n) {
      // conIndexes counts AFEs from 1, the library from 0.
      for (int64_t i = 0; i < m.conDomDim[k]; ++i) idx[i] = m.conIndexes[r + i] - 1;
      ZOLMAENV_CHECK(task, ZLM_appendacc(task, dom, m.conDomDim[k], idx.data(), m.conDomOfs.data() + r));
      r += m.conDomDim[k];
    }
    p += m.conDomParCount[k];
  }
  if (!m.djcNumClauses.empty()) {
    ZOLMAENV_CHECK(task, ZLM_appenddjcs(task, static_cast<ZLMint64t>(m.djcNumClauses.size())));
    // These offsets are not reset per disjunction: t walks the terms, e the domain entries, a the
    // index and offset rows, pp the parameters.
    size_t e = 0, t = 0, a = 0, pp = 0;
    for (size_t j = 0; j < m.djcNumClauses.size(); ++j) {
      // Collected anew for each disjunction: a domain number per repetition, the indexes and
      // offsets of the rows, and the number of domains in each term. A term with one entry of n 2,
      // dimension 3 and one of n 1, dimension 1 adds 3 domains, 7 indexes, 7 offsets and the term
      // size 3.
      std::vector<ZLMint64t> D, E, S;
      std::vector<double> B;
      for (int64_t term = 0; term < m.djcNumClauses[j]; ++term, ++t) {
        int64_t ns = 0;
        for (int64_t q = 0; q < m.djcClauseNTerm[t]; ++q, ++e) {
          int64_t dom = append_domain(task, m.djcDomType[e], m.djcDomDim[e], m.djcDomParCount[e],
                                      m.djcDomPar.data() + pp);
          D.insert(D.end(), static_cast<size_t>(m.djcDomN[e]), dom);
          size_t len = static_cast<size_t>(m.djcDomN[e] * m.djcDomDim[e]);
          E.insert(E.end(), m.djcIndexes.begin() + a, m.djcIndexes.begin() + a + len);
          B.insert(B.end(), m.djcDomOfs.begin() + a, m.djcDomOfs.begin() + a + len);
          a += len;
          ns += m.djcDomN[e];
          pp += static_cast<size_t>(m.djcDomParCount[e]);
        }
        S.push_back(ns);
      }
      ZOLMAENV_CHECK(task, ZLM_putdjc(task, static_cast<ZLMint64t>(j), static_cast<ZLMint64t>(D.size()),
                                      D.data(), static_cast<ZLMint64t>(E.size()), E.data(), B.data(),
                                      static_cast<ZLMint64t>(S.size()), S.data()));
    }
  }
  for (size_t j = 0; j < m.varNames.size(); ++j)
    ZOLMAENV_CHECK(task, ZLM_putvarname(task, static_cast<int32_t>(j), m.varNames[j].c_str()));
  // q numbers the ACCs in the order they were appended above, e the domain entries; a block covers
  // consecutive entries. An unnamed block still has to move q on, or later names would land on the
  // wrong ACCs.
  int64_t q = 0;
  size_t e = 0;
  for (size_t b = 0; b < m.conBlockNames.size(); ++b) {
    const std::string &name = m.conBlockNames[b];
    for (int64_t k = 0; k < m.conBlockSize[b]; ++k, ++e) {
      if (name.empty()) {
        q += m.conDomN[e];
      } else if (m.conDomN[e] == 1) {
        ZLM_putaccname(task, q++, name.c_str());
      } else {
        // A repeated entry gets numbered names: block "cap" with n 3 gives cap[0], cap[1] and
        // cap[2].
        for (int64_t i = 0; i < m.conDomN[e]; ++i)
          ZLM_putaccname(task, q++, (name + "[" + std::to_string(i) + "]").c_str());
      }
    }
  }
}

// The rows of a domain entry, domdim x n, when they fit in the room index
// slots left (a zero-dimensional entry may repeat as often as there are
// slots, and once when there are none); -1 otherwise. Bounding the entries
// by the index lists they read keeps the offsets, index buffers and ACC
// loops of the building at the size of the given data.
int64_t entry_rows(int64_t dim, int64_t n, int64_t room)
{
  // Negative sizes can also come from unsigned model values too large for int64_t, which turn
  // negative in the caller's cast.
  if (dim < 0 || n < 0 || room < 0 || dim > room) return -1;
  if (dim == 0) return n <= std::max<int64_t>(room, 1) ? 0 : -1;
  // Dividing the room keeps dim * n from being formed before it is known to fit, so it cannot
  // overflow. With dim 3 and room 11 the quotient is 3: n 3 gives 9 rows, n 4 gives -1.
  return n <= room / dim ? dim * n : -1;
}

// The list sizes the building reads without tests; a model that breaks
// them is refused before any library call.
void check_sizes(MexFunction &f, const ConicModel &m)
{
  // raiseMatlabError does not return, so each test can rely on the ones before it.
  auto fail = [&] { f.raiseMatlabError("Inconsistent sizes in model argument"); };
  for (int64_t clauses : m.djcNumClauses)
    if (clauses < 0) fail();
  for (int64_t terms : m.djcClauseNTerm)
    if (terms < 0) fail();
  if (m.fVals.size() != m.fRows.size()) fail();
  // Row numbers of F count from 0 and must name an existing AFE.
  for (int64_t row : m.fRows)
    if (row < 0 || row >= m.numAfe) fail();
  int64_t T = 0, P = 0;
  for (int64_t k = 0; k < m.numConDom; ++k) {
    if (m.conDomDim[k] < 0 || m.conDomN[k] < 0) fail();
    T += m.conDomDim[k] * m.conDomN[k];
    P += m.conDomParCount[k];
  }
  if (static_cast<int64_t>(m.conIndexes.size()) < T || static_cast<int64_t>(m.conDomPar.size()) < P) fail();
  int64_t blocks = std::accumulate(m.conBlockSize.begin(), m.conBlockSize.end(), int64_t{0});
  // Blocks may cover fewer entries than there are, which leaves the rest unnamed, but not more,
  // because the naming loop indexes conDomN by a running entry number.
  if (blocks > m.numConDom) fail();
  int64_t terms = std::accumulate(m.djcNumClauses.begin(), m.djcNumClauses.end(), int64_t{0});
  // Terms, then entries, then rows: each total is compared with the length of its list before the
  // next loop reads that list.
  if (static_cast<int64_t>(m.djcClauseNTerm.size()) < terms) fail();
  int64_t entries = 0;
  for (int64_t t = 0; t < terms; ++t) entries += m.djcClauseNTerm[t];
  if (static_cast<int64_t>(m.djcDomType.size()) < entries) fail();
  int64_t rows = 0, par = 0;
  // Indexes and offsets are consumed together, so the shorter list sets the limit. With 8 indexes
  // and 6 offsets, an entry of dimension 3 and n 2 takes all 6 slots, and a further entry of
  // positive dimension is refused.
  const auto slots = static_cast<int64_t>(std::min(m.djcIndexes.size(), m.djcDomOfs.size()));
  for (int64_t e = 0; e < entries; ++e) {
    int64_t len = entry_rows(m.djcDomDim[e], m.djcDomN[e], slots - rows);
    if (len < 0) fail();
    rows += len;
    par += m.djcDomParCount[e];
  }
  if (static_cast<int64_t>(m.djcIndexes.size()) < rows || static_cast<int64_t>(m.djcDomOfs.size()) < rows ||
      static_cast<int64_t>(m.djcDomPar.size()) < par)
    fail();
}

// available stays 0 until a solution has been read completely, and solution_cell tests it before
// using the other fields.
struct ConicSolution {
  int32_t available = 0, prosta = -1, solsta = -1;
  std::vector<double> xx, doty;
  std::vector<int32_t> accSk;
};

// Reads solution `which` into s (doty only when with_doty).
void read_conic_solution(ZLMtask_t task, int32_t which, int32_t n, int64_t nacc, int64_t total,
                         bool with_doty, ConicSolution &s)
{
  // Starting from a blank result makes every early return below leave available at 0, whatever the
  // caller's object held before.
  s = ConicSolution{};
  ZLMbooleant def = 0;
  int32_t prosta = 0, solsta = 0;
  if (ZLM_solutiondef(task, which, &def) != ZLM_RES_OK || !def ||
      ZLM_getprosta(task, which, &prosta) != ZLM_RES_OK || ZLM_getsolsta(task, which, &solsta) != ZLM_RES_OK)
    return;
  s.accSk.assign(static_cast<size_t>(nacc), 0);
  s.xx.assign(n, 0.0);
  // One value per ACC row, the ACCs one after another; total is the sum of their dimensions. The
  // values stay zero without with_doty.
  s.doty.assign(static_cast<size_t>(total), 0.0);
  if (ZLM_getxx(task, which, s.xx.data()) != ZLM_RES_OK) return;
  if (with_doty && ZLM_getaccdotys(task, which, s.doty.data()) != ZLM_RES_OK) return;
  // Set last, so that a failed read of the values above cannot leave a result marked as available.
  s.prosta = prosta;
  s.solsta = solsta;
  s.available = 1;
}

void accSolve(const ConicModel &m, const solve_options &o, ConicSolution *itr, ConicSolution *bas,
              ConicSolution *itg, SolveInfo &info, ProgressHook hook)
{
  info.ok = 1;
  // Must stay declared ahead of t: locals are destroyed in reverse order, and the task setup
  // receives the address of this copy.
  ProgressHook copy = hook;  // outlives the task that calls it
  task_holder t;
  try {
    t.task = makeEmptyTask();
    ZLMtask_t task = t.task;
    prepare_solve_task(task, o, &copy, logToCout);
    accBuildTask(task, m);
    ZLMint64t nacc = 0, total = 0;
    ZLM_getnumacc(task, &nacc);
    for (ZLMint64t a = 0; a < nacc; ++a) {
      ZLMint64t n = 0;
      ZLM_getaccn(task, a, &n);
      total += n;
    }
    if (!m.initX.empty())
      for (int32_t w : {ZLM_SOL_ITG, ZLM_SOL_BAS, ZLM_SOL_ITR}) ZLM_putxx(task, w, m.initX.data());
    // initY holds one value per ACC row and is cut up by the ACC dimensions: for dimensions 3 and
    // 2 the slices begin at 0 and 3. A slice that would run past the end is left out, so a short
    // list still serves the leading ACCs.
    if (!m.initY.empty()) {
      ZLMint64t ofs = 0;
      for (ZLMint64t a = 0; a < nacc; ++a) {
        ZLMint64t n = 0;
        ZLM_getaccn(task, a, &n);
        if (ofs + n <= static_cast<ZLMint64t>(m.initY.size()))
          ZLM_putaccdoty(task, ZLM_SOL_ITR, a, m.initY.data() + ofs);
        ofs += n;
      }
    }
    // Fixing comes after the initial values are in the task and before the optional write, so a
    // file written below holds the fixed problem.
    if (o.toFixed) {
      ZLM_putintparam(task, ZLM_IPAR_FIXING_REQUIRE_FEAS, 0);
      ZOLMAENV_CHECK(task, ZLM_tofixedproblem(task));
    }
    if (o.hasWrite) ZLM_writedata(task, o.writeFile.c_str());
    ZLM_putintparam(task, ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS, 1);
    if (o.buildOnly) {
      // Blank results have available 0, so a build-only run ends in empty solution arrays for
      // MATLAB.
      for (ConicSolution *s : {itr, bas, itg})
        if (s) *s = ConicSolution{};
    } else {
      ZLMrescodee trm;
      ZOLMAENV_CHECK(task, ZLM_optimizetrm(task, &trm));
      if (o.analyze) ZOLMAENV_CHECK(task, ZLM_analyzeproblem(task, ZLM_STREAM_LOG));
      ZLM_solutionsummary(task, ZLM_STREAM_LOG);
      if (itr) read_conic_solution(task, ZLM_SOL_ITR, m.numVar, nacc, total, true, *itr);
      if (bas) read_conic_solution(task, ZLM_SOL_BAS, m.numVar, nacc, total, true, *bas);
      if (itg) read_conic_solution(task, ZLM_SOL_ITG, m.numVar, nacc, total, false, *itg);
    }
    read_info(task, info);
  } catch (const char *text) {
    // Only thrown text ends up in info. A ZolmaError from a checked call is not caught here and
    // goes on to the caller.
    info.ok = 0;
    info.message = text;
  }
}

// Builds the same task as accSolve, but without callbacks or initial values. Parameters go in
// after the model and before the write, and failures of the checked calls leave as ZolmaError.
void accWrite(const ConicModel &m, const std::string &file, const std::vector<std::string> &p)
{
  task_holder t;
  t.task = makeEmptyTask();
  accBuildTask(t.task, m);
  put_params(t.task, p);
  ZOLMAENV_CHECK(t.task, ZLM_writedata(t.task, file.c_str()));
}

Array solution_cell(ArrayFactory &f, const ConicSolution &s, bool conic, int32_t n, int64_t total)
{
  // An unavailable solution becomes a 0 by 0 array instead of a cell, which lets the receiver tell
  // the two apart by emptiness.
  if (!s.available) return f.createArray<double>({0, 0});
  CellArray cell = f.createCellArray({conic ? size_t{5} : size_t{3}});
  cell.data()[0] = f.createArray<int32_t>({1}, &s.prosta, &s.prosta + 1);
  cell.data()[1] = f.createArray<int32_t>({1}, &s.solsta, &s.solsta + 1);
  cell.data()[2] = vector_array(f, s.xx, n);
  if (conic) {
    cell.data()[3] = vector_array(f, s.doty, static_cast<size_t>(total));
    cell.data()[4] = f.createArray<int32_t>({static_cast<size_t>(total)});
  }
  return cell;
}

}  // namespace

// Fills m property by property and raises a MATLAB error at the first bad one. Expects a freshly
// constructed m: several lists grow by push_back, so a second read into the same object would
// append to the first.
void MexFunction::readConicModel(const Array &model, ConicModel &m)
{
  auto prop = [&](const Array &obj, const char16_t *name) { return engine->getProperty(obj, name); };
  // Only a MATLABException from the lookup counts as an absent property; other exceptions go on to
  // the caller.
  auto optional = [&](const Array &obj, const char16_t *name, Array &out) {
    try {
      out = prop(obj, name);
      return true;
    } catch (const matlab::engine::MATLABException &) {
      return false;
    }
  };
  Array numvar = prop(model, u"numVar");
  // The type is tested first because the value is then read as uint32_t; the upper limit lets the
  // count fit the int32_t member.
  if (numvar.getType() != ArrayType::UINT32 || numvar.getNumberOfElements() != 1 ||
      TypedArray<uint32_t>(numvar)[0] > INT32_MAX)
    raiseMatlabError("Invalid member 'numvar' in model argument");
  const uint32_t n = TypedArray<uint32_t>(numvar)[0];
  m.numVar = static_cast<int32_t>(n);
  TypedArray<double> c(prop(model, u"c"));
  if (c.getNumberOfElements() != n) raiseMatlabError("Invalid member 'c' in model argument");
  m.c.assign(c.begin(), c.end());
  TypedArray<double> cfix(prop(model, u"cfix"));
  if (cfix.getNumberOfElements() != 1) raiseMatlabError("Invalid member 'cfix' in model argument");
  m.cfix = cfix[0];
  Array vt;
  if (optional(model, u"varType", vt)) {
    TypedArray<uint8_t> bytes(vt);
    // A short list is padded with 0 and a long one cut: with n 4, the bytes {1, 0} give {1, 0, 0,
    // 0}.
    m.varType.assign(n, 0);
    for (size_t j = 0; j < n && j < bytes.getNumberOfElements(); ++j) m.varType[j] = bytes[j];
  }
  StringArray sense(prop(model, u"objSense"));
  // A single missing or unknown sense falls back to "min"; only a wrong number of strings is an
  // error.
  m.objSense = "min";
  if (sense.getNumberOfElements() != 1) raiseMatlabError("Invalid member 'objsense' in model argument");
  if (sense[0] && (toUtf8(*sense[0]) == "min" || toUtf8(*sense[0]) == "max")) m.objSense = toUtf8(*sense[0]);
  TypedArray<uint64_t> nrows(prop(model, u"F_nrows"));
  if (nrows.getNumberOfElements() != 1) raiseMatlabError("Invalid member 'F_nrows' in model argument");
  const uint64_t rows = nrows[0];
  // Ft is F transposed, a row per variable and a column per AFE. Only its shape is used; the
  // entries come from F_subi, F_subj and F_cofij.
  SparseArrayDouble ft(prop(model, u"Ft"));
  m.ftRows = ft.getDimensions().empty() ? 0 : static_cast<int32_t>(ft.getDimensions()[0]);
  TypedArray<double> vals(prop(model, u"F_cofij"));
  TypedArray<uint64_t> subi(prop(model, u"F_subi"));
  TypedArray<uint64_t> subj(prop(model, u"F_subj"));
  if (ft.getDimensions().size() != 2) raiseMatlabError("Invalid member 'Ft' in model argument");
  if (ft.getDimensions()[1] < rows) raiseMatlabError("Inconsistent 'Ft' and 'F_nrows' in model argument");
  m.fNnz = static_cast<int64_t>(subi.getNumberOfElements());
  m.afeRows = static_cast<int64_t>(rows);
  // Entries are counted per column, then running sums give the starts: F_subj {0, 0, 2} with three
  // columns gives counts {2, 0, 1} and starts {0, 2, 2}. Rows and values are copied below in the
  // given order, so the entries must already be grouped by ascending column.
  m.fColCount.assign(m.ftRows, 0);
  m.fColStart.assign(m.ftRows, 0);
  for (uint64_t j : subj) {
    // Columns beyond the variables would be written outside the counts.
    if (j >= static_cast<uint64_t>(m.ftRows)) raiseMatlabError("Invalid member 'F_subj' in model argument");
    ++m.fColCount[j];
  }
  for (int32_t i = 1; i < m.ftRows; ++i) m.fColStart[i] = m.fColStart[i - 1] + m.fColCount[i - 1];
  m.fVals.assign(vals.begin(), vals.end());
  m.fRows.assign(subi.begin(), subi.end());
  m.numAfe = static_cast<int64_t>(rows);
  TypedArray<double> g(prop(model, u"g"));
  // g may be longer than F_nrows; the surplus is dropped.
  if (g.getNumberOfElements() < rows) raiseMatlabError("Mismatching 'Ft' and 'g' in model argument");
  m.g.assign(g.begin(), g.begin() + rows);

  TypedArray<uint64_t> ci(prop(model, u"conIndexes"));
  TypedArray<uint64_t> cin(prop(model, u"conIndexes_n"));
  // conIndexes_n says how much of conIndexes is in use, and the tail beyond it is ignored. An
  // empty count means none.
  size_t k = cin.getNumberOfElements() ? static_cast<size_t>(cin[0]) : 0;
  if (k > ci.getNumberOfElements()) raiseMatlabError("Inconsistent sizes in model argument");
  m.conIndexes.assign(ci.begin(), ci.begin() + k);
  Array domains = prop(model, u"conDomain");
  TypedArray<uint64_t> dn(prop(model, u"conDomain_n"));
  m.numConDom = dn.getNumberOfElements() ? static_cast<int64_t>(dn[0]) : 0;
  // The list may hold more objects than conDomain_n says; the spare ones are not read.
  if (m.numConDom > 0 && (domains.getType() != ArrayType::OBJECT ||
                          static_cast<int64_t>(domains.getNumberOfElements()) < m.numConDom))
    raiseMatlabError("Inconsistent sizes in model argument");
  int64_t rows_so_far = 0;
  for (int64_t e = 0; e < m.numConDom; ++e) {
    Array d = ObjectArray(domains)[e];
    TypedArray<uint64_t> dim(prop(d, u"domdim"));
    if (dim.getNumberOfElements() != 1) raiseMatlabError("Invalid 'domdim' in domain entry");
    TypedArray<uint64_t> cnt(prop(d, u"n"));
    if (cnt.getNumberOfElements() != 1) raiseMatlabError("Invalid 'n' in domain entry");
    StringArray type(prop(d, u"domtype"));
    if (type.getNumberOfElements() != 1) raiseMatlabError("Invalid 'domtype' in domain entry");
    int32_t code = type[0] ? domain_code(toUtf8(*type[0])) : -1;
    if (code < 0) raiseMatlabError("Invalid 'domtype' entry in domain");
    const auto d_dim = static_cast<int64_t>(dim[0]), d_n = static_cast<int64_t>(cnt[0]);
    // Each entry may use only the indexes left by the earlier ones. With 7 indexes, a first entry
    // of dimension 3 and n 2 takes 6, so a second one of dimension 2 is refused. This also bounds
    // the products and the offset buffer sized from them below.
    const int64_t len =
        entry_rows(d_dim, d_n, static_cast<int64_t>(m.conIndexes.size()) - rows_so_far);
    if (len < 0) raiseMatlabError("Inconsistent sizes in model argument");
    rows_so_far += len;
    m.conDomType.push_back(code);
    m.conDomDim.push_back(d_dim);
    m.conDomN.push_back(d_n);
    Array par;
    // This pass only counts the parameters; the second pass copies them once the total is known.
    m.conDomParCount.push_back(optional(d, u"dompar", par)
                                   ? static_cast<int64_t>(TypedArray<double>(par).getNumberOfElements())
                                   : 0);
  }
  int64_t T = 0;
  for (int64_t e = 0; e < m.numConDom; ++e) T += m.conDomDim[e] * m.conDomN[e];
  m.conDomPar.assign(std::accumulate(m.conDomParCount.begin(), m.conDomParCount.end(), int64_t{0}), 0.0);
  // Zero is the default offset: an entry without domofs, or with a short one, keeps zeros in its
  // remaining rows.
  m.conDomOfs.assign(static_cast<size_t>(T), 0.0);
  size_t p = 0, r = 0;
  for (int64_t e = 0; e < m.numConDom; ++e) {
    Array d = ObjectArray(domains)[e], v;
    if (optional(d, u"dompar", v))
      for (double x : TypedArray<double>(v))
        if (p < m.conDomPar.size()) m.conDomPar[p++] = x;
    size_t len = static_cast<size_t>(m.conDomDim[e] * m.conDomN[e]);
    if (optional(d, u"domofs", v)) {
      size_t i = 0;
      // Values beyond the entry's own rows are ignored, so they cannot spill into the next entry.
      for (double x : TypedArray<double>(v))
        if (i < len) m.conDomOfs[r + i++] = x;
    }
    r += len;
  }

  // Counts too large for int64_t turn negative in these casts, and check_sizes refuses negative
  // term and entry counts.
  for (uint64_t v : TypedArray<uint64_t>(prop(model, u"djcIndexes"))) m.djcIndexes.push_back(static_cast<int64_t>(v));
  for (uint64_t v : TypedArray<uint64_t>(prop(model, u"djcClauseNTerm"))) m.djcClauseNTerm.push_back(static_cast<int64_t>(v));
  for (uint64_t v : TypedArray<uint64_t>(prop(model, u"djcNumClauses"))) m.djcNumClauses.push_back(static_cast<int64_t>(v));
  Array djcdom = prop(model, u"djcDomain");
  // Anything but an object array counts as no entries; check_sizes then refuses the model if its
  // terms need some.
  const size_t ndjcdom = djcdom.getType() == ArrayType::OBJECT ? djcdom.getNumberOfElements() : 0;
  for (size_t e = 0; e < ndjcdom; ++e) {
    Array d = ObjectArray(djcdom)[e];
    // Turns any standard exception of a step, such as a missing property or an unknown domain
    // word, into one MATLAB error that names the member.
    auto guarded = [&](const char *message, auto step) {
      try {
        step();
      } catch (const std::exception &) {
        raiseMatlabError(message);
      }
    };
    guarded("Invalid 'domtype' member in domain", [&] {
      StringArray s(prop(d, u"domtype"));
      int32_t code = s.getNumberOfElements() && s[0] ? domain_code(toUtf8(*s[0])) : -1;
      if (code < 0) throw std::invalid_argument("domtype");
      m.djcDomType.push_back(code);
    });
    guarded("Invalid 'domdim' member in domain",
            [&] { m.djcDomDim.push_back(static_cast<int64_t>(TypedArray<uint64_t>(prop(d, u"domdim")).data().at(0))); });
    guarded("Invalid 'n' member in domain",
            [&] { m.djcDomN.push_back(static_cast<int64_t>(TypedArray<uint64_t>(prop(d, u"n")).data().at(0))); });
    guarded("Invalid 'domofs' member in domain", [&] {
      for (double x : TypedArray<double>(prop(d, u"domofs"))) m.djcDomOfs.push_back(x);
    });
    try {
      TypedArray<uint64_t> par(prop(d, u"dompar"));
      m.djcDomParCount.push_back(static_cast<int64_t>(par.getNumberOfElements()));
      for (uint64_t x : par) m.djcDomPar.push_back(static_cast<double>(x));
    } catch (const std::exception &) {
      m.djcDomParCount.push_back(0);
    }
  }

  StringArray vn(prop(model, u"varNames"));
  // Names beyond the variable count are ignored, and a missing string becomes an empty name, which
  // keeps the later names at their own index.
  for (size_t j = 0; j < vn.getNumberOfElements() && j < n; ++j)
    m.varNames.push_back(vn[j] ? toUtf8(*vn[j]) : std::string());
  TypedArray<uint64_t> bs(prop(model, u"conBlockSize"));
  StringArray bn(prop(model, u"conBlockNames"));
  TypedArray<uint64_t> nb(prop(model, u"numBlock"));
  // The scalar test must come first, as nb[0] is read right after it. Sizes beyond numBlock are
  // ignored.
  if (nb.getNumberOfElements() != 1 || nb[0] > bs.getNumberOfElements())
    raiseMatlabError("Invalid numBlock property of model");
  const size_t blocks = static_cast<size_t>(nb[0]);
  m.conBlockSize.assign(bs.begin(), bs.begin() + blocks);
  // Blocks without a name keep the empty string, which accBuildTask treats as unnamed.
  m.conBlockNames.assign(blocks, std::string());
  for (size_t b = 0; b < blocks && b < bn.getNumberOfElements(); ++b)
    if (bn[b]) m.conBlockNames[b] = toUtf8(*bn[b]);
  for (const MATLABString &s : StringArray(prop(model, u"djcName")))
    m.djcNames.push_back(s ? toUtf8(*s) : std::string());
  // Has to come last, since it compares the lists with each other and accBuildTask relies on the
  // result.
  check_sizes(*this, m);
}

void MexFunction::handleWrite(ArgumentList, ArgumentList inputs)
{
  // inputs[0] is the command word, so the model is at 1, the file name at 2 and the parameters at
  // 3.
  std::string file;
  if (inputs.size() > 2) read_string(inputs[2], file);
  std::vector<std::string> params;
  if (inputs.size() > 3) params = read_params(inputs[3]);
  if (inputs.size() < 2) raiseMatlabError("Argument 1 must be an object");
  ConicModel m;
  readConicModel(inputs[1], m);
  accWrite(m, file, params);
}

void MexFunction::handleSolve(ArgumentList outputs, ArgumentList inputs)
{
  if (inputs.size() < 11) raiseMatlabError("Requires 3 input arguments");
  if (outputs.size() < 3) raiseMatlabError("Requires 3 output arguments");
  solve_options o;
  read_solve_options(inputs, true, o);
  const Array &model = inputs[1];
  if (model.getType() != ArrayType::OBJECT || model.getNumberOfElements() != 1)
    raiseMatlabError("Argument 1 must be an object");
  ConicModel m;
  readConicModel(model, m);
  // Each repetition of an entry is one ACC, and total adds up their rows. Entries of dimension 3,
  // n 2 and dimension 1, n 4 give 6 ACCs and 10 rows.
  const int64_t nacc = std::accumulate(m.conDomN.begin(), m.conDomN.end(), int64_t{0});
  int64_t total = 0;
  for (int64_t e = 0; e < m.numConDom; ++e) total += m.conDomDim[e] * m.conDomN[e];
  try {
    auto first_bool = [&](const char16_t *name) { return TypedArray<bool>(engine->getProperty(model, name)).data().at(0); };
    const int32_t use = TypedArray<int32_t>(engine->getProperty(model, u"use_init_sol")).data().at(0);
    if (use == 1) {
      // x and y have separate guards, so a failure in one does not keep the other from being read.
      try {
        fill_from(*this, model, u"init_sol_x", m.numVar, m.initX);
      } catch (...) {
      }
      try {
        fill_from(*this, model, u"init_sol_y", static_cast<size_t>(total), m.initY);
      } catch (...) {
      }
    } else if (use == 2) {
      // Reuses a solution stored in the model: the integer one first, with x alone, then the basic
      // one, then the interior-point one. Other values of use_init_sol give no initial solution.
      const bool itg = first_bool(u"sol_itg_available"), bas = first_bool(u"sol_bas_available"),
                 itr = first_bool(u"sol_itr_available");
      if (itg) {
        fill_from(*this, model, u"sol_itg_x", m.numVar, m.initX);
      } else if (bas || itr) {
        const char16_t *x = bas ? u"sol_bas_x" : u"sol_itr_x";
        const char16_t *y = bas ? u"sol_bas_y" : u"sol_itr_y";
        const char16_t *sk = bas ? u"sol_bas_sk" : u"sol_itr_sk";
        fill_from(*this, model, x, m.numVar, m.initX);
        fill_from(*this, model, y, static_cast<size_t>(total), m.initY);
        fill_from(*this, model, sk, static_cast<size_t>(nacc), m.initSk);
      }
    }
  } catch (...) {
    // An initial solution that cannot be read is left out.
  }
  ConicSolution itr, bas, itg;
  SolveInfo info;
  accSolve(m, o, &itr, &bas, &itg, info, ProgressHook{interruptCallback, this});
  // Thrown before the outputs are set, so a failed solve does not return partial results.
  if (!info.ok) throw matlab::engine::Exception(info.message);
  outputs[0] = solution_cell(factory, itr, true, m.numVar, total);
  outputs[1] = solution_cell(factory, bas, true, m.numVar, total);
  outputs[2] = solution_cell(factory, itg, false, m.numVar, total);
  // The information structure is optional and is built only when the caller asks for a fourth
  // output.
  if (outputs.size() > 3) outputs[3] = info_structure(factory, info);
}

}  // namespace zolmaenv
