// zolmaenv: the linear commands "solvelinear" and "writelinear". A linear
// model object (n variables with bounds, objective c'x + cfix, equality rows
// A x = b given as triplets grouped by row, names) is read into a
// LinearModel, built into a fresh task, and written or optimized; the
// solve returns the basic (else the interior-point) solution and the
// information items. The progress hook polls MATLAB for a user interrupt.
#include <cmath>
#include <cstdio>

#include "zolmaenv_solve.h"

namespace zolmaenv {

namespace {

using namespace matlab::data;

// available becomes 1 only once both statuses and all six vectors have been read, so the other
// fields count only then. xx, slx, sux and skx have one entry per variable, y and skc one per
// constraint.
struct LinearSolution {
  int32_t available = 0, prosta = -1, solsta = -1;
  std::vector<double> xx, slx, sux, y;
  std::vector<int32_t> skx, skc;
};

// A missing string becomes an empty name instead of being skipped, so that name j still belongs to
// variable or constraint j.
std::string narrow_name(const MATLABString &s)
{
  return s ? toUtf8(*s) : std::string();
}

// Expects a task without variables or constraints, because the indices used below start at 0.
// Variables and constraints are appended before any bound, row or name refers to them.
void linearBuildTask(ZLMtask_t task, const LinearModel &m)
{
  ZOLMAENV_CHECK(task, ZLM_appendvars(task, m.numvar));
  std::vector<int32_t> bk(m.numvar);
  for (int32_t j = 0; j < m.numvar; ++j) {
    bool lo = std::isfinite(m.blx[j]), up = std::isfinite(m.bux[j]);
    // The bound key follows from which bounds are finite. Bounds 0 and 5 give a ranged variable, 2
    // and 2 a fixed one, 0 and Inf a lower bound, and -Inf and Inf a free one. NaN is not finite
    // either, so it counts as no bound.
    bk[j] = lo && up ? (m.bux[j] > m.blx[j] ? ZLM_BK_RA : ZLM_BK_FX)
            : lo     ? ZLM_BK_LO
            : up     ? ZLM_BK_UP
                     : ZLM_BK_FR;
  }
  if (m.numvar > 0)
    ZOLMAENV_CHECK(task, ZLM_putvarboundslice(task, 0, m.numvar, bk.data(), m.blx.data(), m.bux.data()));
  for (int32_t j = 0; j < m.numvar; ++j) ZOLMAENV_CHECK(task, ZLM_putcj(task, j, m.c[j]));
  ZOLMAENV_CHECK(task, ZLM_putcfix(task, m.cfix));
  ZOLMAENV_CHECK(task, ZLM_putobjsense(task, m.objSense == "max" ? ZLM_OBJECTIVE_SENSE_MAXIMIZE
                                                                 : ZLM_OBJECTIVE_SENSE_MINIMIZE));
  if (m.numcon > 0) {
    ZOLMAENV_CHECK(task, ZLM_appendcons(task, m.numcon));
    // One array serves as both row starts and row ends: row i occupies the entries from aRowPtr[i]
    // up to, but not including, aRowPtr[i + 1], so the ends are the same data shifted by one.
    ZOLMAENV_CHECK(task, ZLM_putarowslice64(task, 0, m.numcon, m.aRowPtr.data(), m.aRowPtr.data() + 1,
                                            m.aCols.data(), m.aVals.data()));
    std::vector<int32_t> fx(m.numcon, ZLM_BK_FX);
    // Every row is an equality, so b is passed as both the lower and the upper bound.
    ZOLMAENV_CHECK(task, ZLM_putconboundslice(task, 0, m.numcon, fx.data(), m.b.data(), m.b.data()));
  }
  for (size_t j = 0; j < m.varnames.size(); ++j)
    ZOLMAENV_CHECK(task, ZLM_putvarname(task, static_cast<int32_t>(j), m.varnames[j].c_str()));
  for (size_t i = 0; i < m.connames.size(); ++i)
    ZOLMAENV_CHECK(task, ZLM_putconname(task, static_cast<int32_t>(i), m.connames[i].c_str()));
}

void linearWrite(const LinearModel &m, const std::string &file, const std::vector<std::string> &p)
{
  task_holder t;
  t.task = makeEmptyTask();
  linearBuildTask(t.task, m);
  // Parameters go in before the write so that those which affect writing take effect.
  put_params(t.task, p);
  ZOLMAENV_CHECK(t.task, ZLM_writedata(t.task, file.c_str()));
}

// Reads solution `which` completely, or leaves the record not available.
bool read_solution(ZLMtask_t task, int32_t which, const LinearModel &m, LinearSolution &s)
{
  ZLMbooleant def = 0;
  int32_t prosta = 0, solsta = 0;
  if (ZLM_solutiondef(task, which, &def) != ZLM_RES_OK || !def ||
      ZLM_getprosta(task, which, &prosta) != ZLM_RES_OK ||
      ZLM_getsolsta(task, which, &solsta) != ZLM_RES_OK)
    return false;  // not defined: another solution may be tried
  // The getters below write through raw pointers, so the vectors must have their full length
  // first.
  s.xx.assign(m.numvar, 0);
  s.slx.assign(m.numvar, 0);
  s.sux.assign(m.numvar, 0);
  s.skx.assign(m.numvar, 0);
  s.y.assign(m.numcon, 0);
  s.skc.assign(m.numcon, 0);
  if (ZLM_getxx(task, which, s.xx.data()) == ZLM_RES_OK &&
      ZLM_getslx(task, which, s.slx.data()) == ZLM_RES_OK &&
      ZLM_getsux(task, which, s.sux.data()) == ZLM_RES_OK &&
      ZLM_gety(task, which, s.y.data()) == ZLM_RES_OK &&
      ZLM_getskx(task, which, s.skx.data()) == ZLM_RES_OK &&
      ZLM_getskc(task, which, s.skc.data()) == ZLM_RES_OK) {
    s.prosta = prosta;
    s.solsta = solsta;
    s.available = 1;
  }
  // True means the solution is defined, even if one of the vectors could not be read. available
  // then stays 0, and linearSolve does not go on to try the interior-point solution.
  return true;
}

void linearSolve(const LinearModel &m, const solve_options &o, LinearSolution *sol,
                 SolveInfo &info, ProgressHook hook)
{
  // ok starts at 1 and drops to 0 only when a thrown text is caught below. handleSolveLinear then
  // raises the message as an error.
  info.ok = 1;
  ProgressHook copy = hook;  // outlives the task that calls it
  task_holder t;
  try {
    t.task = makeEmptyTask();
    ZLMtask_t task = t.task;
    // Hook, log channels and parameters are set before the model is built, so they are already in
    // place for everything that follows on this task.
    prepare_solve_task(task, o, &copy, logToStdout);
    linearBuildTask(task, m);
    // The starting point goes into the basic solution slot. A vector left empty by
    // handleSolveLinear is skipped, and the return codes are not checked, so a refused starting
    // vector does not end the solve.
    if (!m.initXx.empty()) ZLM_putxx(task, ZLM_SOL_BAS, m.initXx.data());
    if (!m.initSlx.empty()) ZLM_putslx(task, ZLM_SOL_BAS, m.initSlx.data());
    if (!m.initSux.empty()) ZLM_putsux(task, ZLM_SOL_BAS, m.initSux.data());
    if (!m.initY.empty()) ZLM_puty(task, ZLM_SOL_BAS, m.initY.data());
    if (!m.initSkx.empty()) ZLM_putskx(task, ZLM_SOL_BAS, m.initSkx.data());
    if (!m.initSkc.empty()) ZLM_putskc(task, ZLM_SOL_BAS, m.initSkc.data());
    // Placed after the starting point so that the file can include it, and outside the buildOnly
    // test, so a build-only call writes the file too.
    if (o.hasWrite) {
      ZLM_putintparam(task, ZLM_IPAR_PTF_WRITE_SOLUTIONS, 1);
      ZLM_writedata(task, o.writeFile.c_str());
    }
    ZLM_putintparam(task, ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS, 1);
    if (!o.buildOnly) {
      ZLMrescodee trm;
      ZOLMAENV_CHECK(task, ZLM_optimizetrm(task, &trm));
      if (o.analyze) ZOLMAENV_CHECK(task, ZLM_analyzeproblem(task, ZLM_STREAM_LOG));
      ZLM_solutionsummary(task, ZLM_STREAM_LOG);
      if (sol) {
        *sol = LinearSolution{};
        // The basic solution is preferred. The record is reset before the second attempt, so
        // nothing from the first can remain in it.
        if (!read_solution(task, ZLM_SOL_BAS, m, *sol)) {
          *sol = LinearSolution{};
          read_solution(task, ZLM_SOL_ITR, m, *sol);
        }
      }
    } else if (sol) {
      *sol = LinearSolution{};
    }
    // Runs for build-only calls as well, so the information structure is filled even when nothing
    // was optimized.
    read_info(task, info);
  } catch (const char *text) {
    // Only thrown texts are turned into a message here. Other exceptions leave the function, and
    // the task holder still deletes the task on the way out.
    info.ok = 0;
    info.message = text;
  }
}

}  // namespace

// Copies the MATLAB object into plain vectors and checks sizes and indices on the way, because
// linearBuildTask passes raw pointers to the solver and does not check them again. Any mismatch
// ends the call through raiseMatlabError.
void MexFunction::readLinearModel(const Array &model, LinearModel &m)
{
  auto prop = [&](const char16_t *name) { return engine->getProperty(model, name); };
  Array numvar = prop(u"numvar");
  if (numvar.getType() != ArrayType::UINT32 || numvar.getNumberOfElements() != 1)
    raiseMatlabError("Invalid member 'numvar' in model argument");
  uint32_t n = TypedArray<uint32_t>(numvar)[0];
  // Variable indices are 32-bit signed further on, so a larger unsigned count is refused before
  // the narrowing cast.
  if (n > INT32_MAX) raiseMatlabError("Invalid member 'numvar' in model argument");
  m.numvar = static_cast<int32_t>(n);
  TypedArray<double> c(prop(u"c"));
  if (c.getNumberOfElements() > n) raiseMatlabError("Invalid member 'c' in model argument");
  // A c shorter than n is allowed, and the remaining coefficients are zero.
  m.c.assign(n, 0.0);
  for (size_t j = 0; j < c.getNumberOfElements(); ++j) m.c[j] = c[j];
  TypedArray<double> cfix(prop(u"cfix"));
  if (cfix.getNumberOfElements() != 1) raiseMatlabError("Invalid member 'cfix' in model argument");
  m.cfix = cfix[0];
  StringArray sense(prop(u"objSense"));
  if (sense.getNumberOfElements() != 1) raiseMatlabError("Invalid member 'objsense' in model argument");
  m.objSense = "min";
  // Any other text, or a missing string, keeps the default "min" without an error.
  if (sense[0] && (toUtf8(*sense[0]) == "min" || toUtf8(*sense[0]) == "max")) m.objSense = toUtf8(*sense[0]);
  TypedArray<double> bx(prop(u"bx"));
  if (bx.getNumberOfElements() != 2 * static_cast<size_t>(n))
    raiseMatlabError("Invalid member 'bx' in model argument");
  // bx holds all lower bounds and then all upper bounds. With n = 3, elements 0 to 2 go to blx and
  // 3 to 5 to bux.
  m.blx.assign(bx.begin(), bx.begin() + n);
  m.bux.assign(bx.begin() + n, bx.end());
  TypedArray<uint32_t> nrows(prop(u"A_nrows"));
  if (nrows.getNumberOfElements() != 1 || nrows[0] > INT32_MAX)
    raiseMatlabError("Invalid member 'A_nrows' in model argument");
  const uint32_t rows = nrows[0];
  m.numcon = static_cast<int32_t>(rows);
  SparseArrayDouble at(prop(u"At"));
  TypedArray<double> vals(prop(u"A_cofij"));
  TypedArray<uint64_t> subi(prop(u"A_subi"));
  TypedArray<uint64_t> subj(prop(u"A_subj"));
  if (at.getDimensions().size() != 2) raiseMatlabError("Invalid member 'At' in model argument");
  m.atRows = static_cast<int32_t>(at.getDimensions()[0]);
  // At is the transposed matrix, so its columns are compared with the number of rows. Its
  // dimensions alone are used here; the entries come from the triplets.
  if (at.getDimensions()[1] < rows) raiseMatlabError("Inconsistent 'At' and 'A_nrows' in model argument");
  // The triplets must agree in count and lie inside the matrix, and come
  // grouped by row in increasing order: anything else would build another matrix.
  const size_t nnz = subi.getNumberOfElements();
  bool ok = vals.getNumberOfElements() == nnz && subj.getNumberOfElements() == nnz;
  // ok is also the loop condition, so subj is not indexed when the counts differ, and the scan
  // stops at the first bad entry. Row indices 0, 2, 1 fail at k = 2, while repeated rows such as
  // 0, 0, 2 pass.
  for (size_t k = 0; ok && k < nnz; ++k)
    ok = subi[k] < rows && subj[k] < n && (k == 0 || subi[k] >= subi[k - 1]);
  if (!ok) raiseMatlabError("Invalid member 'A_subi' or 'A_subj' in model argument");
  m.aRows = rows;
  m.aNnz = static_cast<int64_t>(nnz);
  // Counts the entries of each row one place to the right, then sums them up. For 3 rows and row
  // indices 0, 0, 2 the counts 0, 2, 0, 1 become 0, 2, 2, 3, so row 1 is empty. The values can be
  // copied unsorted because the triplets are already grouped by row.
  m.aRowPtr.assign(static_cast<size_t>(rows) + 1, 0);
  for (size_t k = 0; k < nnz; ++k) ++m.aRowPtr[subi[k] + 1];
  for (size_t k = 1; k <= rows; ++k) m.aRowPtr[k] += m.aRowPtr[k - 1];
  m.aVals.assign(vals.begin(), vals.end());
  m.aCols.clear();
  for (uint64_t j : subj) m.aCols.push_back(static_cast<int32_t>(j));
  m.numRows = rows;
  TypedArray<double> b(prop(u"b"));
  // A longer b is accepted and cut to the number of rows.
  if (b.getNumberOfElements() < rows) raiseMatlabError("Mismatching 'At' and 'b' in model argument");
  m.b.assign(b.begin(), b.begin() + rows);
  StringArray vn(prop(u"varnames"));
  // Names beyond n are ignored, since linearBuildTask uses the position in this list as the
  // variable index. Constraint names are limited by the row count in the same way.
  for (size_t j = 0; j < vn.getNumberOfElements() && j < n; ++j) m.varnames.push_back(narrow_name(vn[j]));
  StringArray cn(prop(u"connames"));
  for (size_t i = 0; i < cn.getNumberOfElements() && i < rows; ++i) m.connames.push_back(narrow_name(cn[i]));
}

namespace {

// Reads inputs[1] without checking the count, so callers must do that first: handleWriteLinear
// tests for two inputs and handleSolveLinear for eleven.
const Array &model_argument(MexFunction &f, ArgumentList inputs)
{
  const Array &a = inputs[1];
  if (a.getType() != ArrayType::OBJECT || a.getNumberOfElements() != 1)
    f.raiseMatlabError("Argument 1 must be an object");
  return a;
}

}  // namespace

void MexFunction::handleWriteLinear(ArgumentList, ArgumentList inputs)
{
  std::string file;
  // A file argument that is absent or not a single string leaves the name empty, and the call
  // still goes on to the write.
  if (inputs.size() > 2) read_string(inputs[2], file);
  if (inputs.size() < 2) raiseMatlabError("Argument 1 must be an object");
  LinearModel m;
  readLinearModel(model_argument(*this, inputs), m);
  std::vector<std::string> params;
  if (inputs.size() > 3) params = read_params(inputs[3]);
  linearWrite(m, file, params);
}

void MexFunction::handleSolveLinear(ArgumentList outputs, ArgumentList inputs)
{
  // read_solve_options indexes the inputs by fixed position without checking them, so the count
  // must be verified before it runs. The parameter list at position 11 is the one optional input.
  if (inputs.size() < 11) raiseMatlabError("Insufficient number of input arguments");
  if (outputs.empty()) raiseMatlabError("Requires one or two output arguments");
  solve_options o;
  read_solve_options(inputs, false, o);
  const Array &model = model_argument(*this, inputs);
  LinearModel m;
  readLinearModel(model, m);
  try {
    auto first_flag = [&](const char16_t *name) {
      // An empty flag array fails like any other reading here.
      return TypedArray<bool>(engine->getProperty(model, name)).data().at(0);
    };
    bool bas = first_flag(u"sol_bas_available");
    bool init = first_flag(u"init_sol_available");
    if (init || bas) {
      const char16_t *const names[2][6] = {
          {u"sol_bas_x", u"sol_bas_y", u"sol_bas_slx", u"sol_bas_sux", u"sol_bas_skx", u"sol_bas_skc"},
          {u"init_sol_x", u"init_sol_y", u"init_sol_slx", u"init_sol_sux", u"init_sol_skx",
           u"init_sol_skc"}};
      // When both flags are set, the explicit initial solution wins over the stored basic one.
      // Both rows of the table list the properties in the same order, which the six calls below
      // depend on.
      const auto &p = names[init ? 1 : 0];
      fill_from(*this, model, p[0], m.numvar, m.initXx);
      fill_from(*this, model, p[1], m.numcon, m.initY);
      fill_from(*this, model, p[2], m.numvar, m.initSlx);
      fill_from(*this, model, p[3], m.numvar, m.initSux);
      fill_from(*this, model, p[4], m.numvar, m.initSkx);
      fill_from(*this, model, p[5], m.numcon, m.initSkc);
    }
  } catch (...) {
    // An initial solution that cannot be read is left out.
  }
  LinearSolution sol;
  SolveInfo info;
  // The hook carries this object, so interruptCallback can poll MATLAB and set the interrupted
  // flag that operator() checks afterwards.
  linearSolve(m, o, &sol, info, ProgressHook{interruptCallback, this});
  if (!info.ok) throw matlab::engine::Exception(info.message);
  if (sol.available) {
    // The receiver sees the fields by position alone: both statuses, xx, slx, sux, y, skx and skc.
    // Changing the order changes the meaning of the result.
    CellArray cell = factory.createCellArray({8});
    cell.data()[0] = factory.createArray<int32_t>({1}, &sol.prosta, &sol.prosta + 1);
    cell.data()[1] = factory.createArray<int32_t>({1}, &sol.solsta, &sol.solsta + 1);
    cell.data()[2] = vector_array(factory, sol.xx, m.numvar);
    cell.data()[3] = vector_array(factory, sol.slx, m.numvar);
    cell.data()[4] = vector_array(factory, sol.sux, m.numvar);
    cell.data()[5] = vector_array(factory, sol.y, m.numcon);
    cell.data()[6] = vector_array(factory, sol.skx, m.numvar);
    cell.data()[7] = vector_array(factory, sol.skc, m.numcon);
    outputs[0] = cell;
  } else {
    // An empty 0-by-0 array stands for no solution, which includes a build-only call.
    outputs[0] = factory.createArray<double>({0, 0});
  }
  if (outputs.size() >= 2)
    outputs[1] = info_structure(factory, info);
}

}  // namespace zolmaenv
