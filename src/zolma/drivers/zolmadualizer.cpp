// The Lagrange dual of a linear or conic task, built as a new task of the
// same environment, and the conversion of plain semidefinite-cone ACCs over
// free variables into semidefinite variables (linear matrix inequalities).
//
// With σ = +1 for a minimized and -1 for a maximized primal, the dual has
// the variables y (one per constraint), slc, suc (constraints with a lower,
// upper side), sfx, slx, sux (variables fixed, with a lower, upper side), w
// (one per stacked ACC row) and z (one per legacy cone member); the rows
// Aᵀy + sfx + slx - sux + Fᵀw + z = c and -y + slc - suc = 0 (the latter
// without the rows of fixed constraints); the ACCs σw in the dual domains of
// the primal ACCs, σz in the duals of the legacy cones, and one svec PSD ACC
// per semidefinite variable with constant σκC and coefficients -σκA on y and
// -σκF̄ on w (κ = 1 on the diagonal, 1.41421356237 below it). The dual
// objective, of the opposite sense, is Σ fixed values·y + lc·slc - uc·suc +
// fixed values·sfx + lx·slx - ux·sux - (g - b)·w plus the primal constant.
//
// Failures of task operations have been reported on the task they were
// called on and are raised as ZLM::ZolmaError; the entry deletes a partly
// built dual and returns the code.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "zolma.h"
#include "zolma/drivers/zolmadualizer.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmatask.h"

namespace {

// An off-diagonal entry occurs twice in a symmetric matrix, so with this factor on both svec
// vectors their dot product equals the inner product of the two matrices. The factor has to go on
// the constants and on the coefficients alike, or the constraint describes another matrix.
double kappa(int32_t k, int32_t l) { return k == l ? 1.0 : ZOLMADUALIZER_KAPPA; }

// The svec position of the lower-triangle entry (k, l), k >= l, of a d × d
// block.
int64_t svecpos(int64_t d, int64_t k, int64_t l) { return l * d - l * (l + 1) / 2 + k; }

// ---- Names ---------------------------------------------------------------------------------

enum class Item { con, var, cone, acc, barvar, obj, task };

// Asks for the length first and then fetches the text into a buffer of that size. An unnamed item
// gives an empty string, which zolmadualizer_putnamesuffix takes as nothing to name. The index is
// ignored for the objective and the task.
std::string primalname(ZLMtask_t task, Item item, int64_t index)
{
  int32_t len = 0;
  switch (item) {
  case Item::con:
    zolmaerror_check(ZLM_getconnamelen(task, static_cast<int32_t>(index), &len));
    break;
  case Item::var:
    zolmaerror_check(ZLM_getvarnamelen(task, static_cast<int32_t>(index), &len));
    break;
  case Item::cone:
    zolmaerror_check(ZLM_getconenamelen(task, static_cast<int32_t>(index), &len));
    break;
  case Item::acc: zolmaerror_check(ZLM_getaccnamelen(task, index, &len)); break;
  case Item::barvar:
    zolmaerror_check(ZLM_getbarvarnamelen(task, static_cast<int32_t>(index), &len));
    break;
  case Item::obj: zolmaerror_check(ZLM_getobjnamelen(task, &len)); break;
  case Item::task: zolmaerror_check(ZLM_gettasknamelen(task, &len)); break;
  }
  if (len <= 0) return {};
  // One more than the name's length, for the terminating zero; the same size is passed to the
  // getter.
  std::vector<char> buffer(static_cast<size_t>(len) + 1, '\0');
  const int32_t size = len + 1;
  // ACC indices are 64-bit and are passed on as they are; the other kinds of item take a 32-bit
  // index.
  const auto i32 = static_cast<int32_t>(index);
  switch (item) {
  case Item::con: zolmaerror_check(ZLM_getconname(task, i32, size, buffer.data())); break;
  case Item::var: zolmaerror_check(ZLM_getvarname(task, i32, size, buffer.data())); break;
  case Item::cone: zolmaerror_check(ZLM_getconename(task, i32, size, buffer.data())); break;
  case Item::acc: zolmaerror_check(ZLM_getaccname(task, index, size, buffer.data())); break;
  case Item::barvar: zolmaerror_check(ZLM_getbarvarname(task, i32, size, buffer.data())); break;
  case Item::obj: zolmaerror_check(ZLM_getobjname(task, size, buffer.data())); break;
  case Item::task: zolmaerror_check(ZLM_gettaskname(task, size, buffer.data())); break;
  }
  return std::string(buffer.data());
}

}  // namespace

// Names one item of the dual from a primal name and a suffix; nothing when
// the primal name is empty.
void zolmadualizer_putnamesuffix(ZLMtask_t dual, int32_t kind, int64_t index,
                                 const std::string &name, const char *suffix)
{
  if (name.empty()) return;
  const std::string full = name + suffix;
  const auto i32 = static_cast<int32_t>(index);
  switch (kind) {
  case ZOLMADUALIZER_NAME_VAR: zolmaerror_check(ZLM_putvarname(dual, i32, full.c_str())); break;
  case ZOLMADUALIZER_NAME_CON: zolmaerror_check(ZLM_putconname(dual, i32, full.c_str())); break;
  case ZOLMADUALIZER_NAME_ACC: zolmaerror_check(ZLM_putaccname(dual, index, full.c_str())); break;
  case ZOLMADUALIZER_NAME_OBJ: zolmaerror_check(ZLM_putobjname(dual, full.c_str())); break;
  // Any kind without a case of its own names the task; here, as for the objective, the index is
  // not used.
  default: zolmaerror_check(ZLM_puttaskname(dual, full.c_str())); break;
  }
}

// Sorts items by bound key; a ranged item goes into both the lower and the upper list, a free one
// into none. Keys LO, RA, FX for items 0, 1, 2 give lower = {0, 1}, upper = {1}, fixed = {2}.
// Indices are appended in ascending order, and the position in a list, not the item's index, later
// selects the dual column. The lists are not cleared first, so the caller passes empty ones.
void zolmadualizer_splitbounds(int32_t n, const int32_t *bk, const double *bl, const double *bu,
                               zolmadualizer_lists &lists)
{
  for (int32_t i = 0; i < n; ++i) {
    switch (bk[i]) {
      case ZLM_BK_LO: lists.lower.push_back({i, bl[i]}); break;
      case ZLM_BK_UP: lists.upper.push_back({i, bu[i]}); break;
      // A fixed item is kept out of the lower and upper lists: its multiplier may have either
      // sign, so one free column does the work of two signed ones.
      case ZLM_BK_FX: lists.fixed.push_back({i, bu[i]}); break;
      case ZLM_BK_RA:
        lists.lower.push_back({i, bl[i]});
        lists.upper.push_back({i, bu[i]});
        break;
      default: break;
    }
  }
}

namespace {

// The dual domain of a primal ACC's domain, appended to the dual.
int64_t dualdomain(ZLMtask_t primal, int64_t domidx, ZLMtask_t dual)
{
  // d receives the index the dual task gives the new domain. The type and size are read from the
  // primal, as the two tasks number their domains independently.
  int32_t type = 0;
  int64_t n = 0, d = -1;
  zolmaerror_check(ZLM_getdomaintype(primal, domidx, &type));
  zolmaerror_check(ZLM_getdomainn(primal, domidx, &n));
  switch (type) {
  // The dual cone of the whole space is the origin and the reverse, so these two types swap. The
  // half-lines and the quadratic cones below are self-dual and keep their type.
  case ZLM_DOMAIN_R: zolmaerror_check(ZLM_appendrzerodomain(dual, n, &d)); break;
  case ZLM_DOMAIN_RZERO: zolmaerror_check(ZLM_appendrdomain(dual, n, &d)); break;
  case ZLM_DOMAIN_RPLUS: zolmaerror_check(ZLM_appendrplusdomain(dual, n, &d)); break;
  case ZLM_DOMAIN_RMINUS: zolmaerror_check(ZLM_appendrminusdomain(dual, n, &d)); break;
  case ZLM_DOMAIN_QUADRATIC_CONE:
    zolmaerror_check(ZLM_appendquadraticconedomain(dual, n, &d));
    break;
  case ZLM_DOMAIN_RQUADRATIC_CONE:
    zolmaerror_check(ZLM_appendrquadraticconedomain(dual, n, &d));
    break;
  // Exponential cones have the fixed dimension 3, so no size is passed. Primal and dual forms swap
  // here, as they do for the power and geometric mean cones.
  case ZLM_DOMAIN_PRIMAL_EXP_CONE: zolmaerror_check(ZLM_appenddualexpconedomain(dual, &d)); break;
  case ZLM_DOMAIN_DUAL_EXP_CONE: zolmaerror_check(ZLM_appendprimalexpconedomain(dual, &d)); break;
  case ZLM_DOMAIN_PRIMAL_POWER_CONE:
  case ZLM_DOMAIN_DUAL_POWER_CONE: {
    int64_t dim = 0, nleft = 0;
    zolmaerror_check(ZLM_getpowerdomaininfo(primal, domidx, &dim, &nleft));
    // At least one element, so that data() points to real storage even when nleft is 0.
    std::vector<double> alpha(static_cast<size_t>(std::max<int64_t>(nleft, 1)));
    zolmaerror_check(ZLM_getpowerdomainalpha(primal, domidx, alpha.data()));
    if (type == ZLM_DOMAIN_PRIMAL_POWER_CONE)
      zolmaerror_check(ZLM_appenddualpowerconedomain(dual, dim, nleft, alpha.data(), &d));
    else
      zolmaerror_check(ZLM_appendprimalpowerconedomain(dual, dim, nleft, alpha.data(), &d));
    break;
  }
  case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE:
    zolmaerror_check(ZLM_appenddualgeomeanconedomain(dual, n, &d));
    break;
  case ZLM_DOMAIN_DUAL_GEO_MEAN_CONE:
    zolmaerror_check(ZLM_appendprimalgeomeanconedomain(dual, n, &d));
    break;
  // A type without a case above is treated as the svec semidefinite cone, which is self-dual. A
  // further domain type needs its own case, or it would silently end up here.
  default: zolmaerror_check(ZLM_appendsvecpsdconedomain(dual, n, &d)); break;
  }
  return d;
}

// The dual domain of a legacy cone of the given type, size and parameter.
int64_t conedomain(int32_t ct, int64_t size, double par, ZLMtask_t dual)
{
  int64_t d = -1;
  // The legacy power cone has a single parameter, while the domain takes one exponent for each of
  // its two left-hand members: par = 0.3 becomes {0.3, 0.7}. The other cone types do not read it.
  const double alpha[] = {par, 1.0 - par};
  switch (ct) {
  case ZLM_CT_QUAD: zolmaerror_check(ZLM_appendquadraticconedomain(dual, size, &d)); break;
  case ZLM_CT_RQUAD: zolmaerror_check(ZLM_appendrquadraticconedomain(dual, size, &d)); break;
  case ZLM_CT_PEXP: zolmaerror_check(ZLM_appenddualexpconedomain(dual, &d)); break;
  case ZLM_CT_DEXP: zolmaerror_check(ZLM_appendprimalexpconedomain(dual, &d)); break;
  case ZLM_CT_PPOW:
    zolmaerror_check(ZLM_appenddualpowerconedomain(dual, size, 2, alpha, &d));
    break;
  case ZLM_CT_DPOW:
    zolmaerror_check(ZLM_appendprimalpowerconedomain(dual, size, 2, alpha, &d));
    break;
  // The whole space is the dual of a cone that holds its members at zero, so such members leave
  // their z unrestricted.
  default: zolmaerror_check(ZLM_appendrdomain(dual, size, &d)); break;
  }
  return d;
}

// Triplet lists of matrix or AFE entries, put in bulk.
struct Entries {
  // One object is filled either through add or through addafe. Both append to col and val, so
  // mixing them would leave row or afe shorter than the other two lists and pair indices with the
  // wrong values.
  std::vector<int32_t> row;
  std::vector<int64_t> afe;
  std::vector<int32_t> col;
  std::vector<double> val;
  void add(int32_t r, int32_t c, double v)
  {
    row.push_back(r);
    col.push_back(c);
    val.push_back(v);
  }
  void addafe(int64_t e, int32_t c, double v)
  {
    afe.push_back(e);
    col.push_back(c);
    val.push_back(v);
  }
};

// The ACCs of the dual over consecutive AFEs starting at first.
void appendaccs(ZLMtask_t dual, const std::vector<int64_t> &domains, int64_t numafe, int64_t first)
{
  if (domains.empty()) return;
  // Without AFEs there is no range to hand out, but each domain still gets its ACC, so that the
  // ACC indices counted by putconic and used by putnames stay right.
  if (numafe == 0) {
    for (const int64_t d : domains) zolmaerror_check(ZLM_appendacc(dual, d, 0, nullptr, nullptr));
    return;
  }
  // The domains take their rows from the range one after another, so their dimensions must add up
  // to numafe. Dimensions 3 and 2 with first = 4 give the first ACC the AFEs 4 to 6 and the second
  // 7 and 8.
  zolmaerror_check(ZLM_appendaccsseq(dual, static_cast<int64_t>(domains.size()), domains.data(),
                                     numafe, first, nullptr));
}

// What the build needs of the primal, read once by readprimal and constant afterwards. m and n
// count constraints and variables, p the stacked ACC rows, q the stacked cone members and s the
// packed entries over the semidefinite variables. These sizes fix both the dual's columns (Layout)
// and its AFE ranges (putconic), so the two agree only while they stay unchanged.
struct Primal {
  int32_t m = 0, n = 0, numcone = 0, numbarvar = 0, sense = 0;
  int64_t q = 0, p = 0, s = 0, numacc = 0;
  double cfix = 0.0, sigma = 1.0;
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, blx, bux, c;
  zolmadualizer_lists con, var;
  std::vector<int32_t> members;  // cone members, cones in order
  // Turns a stacked row back into its ACC and the row within it, which the names of the w columns
  // are made from.
  std::vector<std::pair<int64_t, int64_t>> accrows;  // (ACC, row within it)
  std::vector<int64_t> accdims;
  std::vector<int64_t> baroffset, barlen;
  std::vector<int32_t> bardim;
};

// Fills P from the task; P must be freshly constructed, since the lists, offsets and the running
// total s are appended to and never reset.
void readprimal(ZLMtask_t task, Primal &P)
{
  zolmaerror_check(ZLM_getnumcon(task, &P.m));
  zolmaerror_check(ZLM_getnumvar(task, &P.n));
  zolmaerror_check(ZLM_getnumcone(task, &P.numcone));
  zolmaerror_check(ZLM_getnumacc(task, &P.numacc));
  zolmaerror_check(ZLM_getnumbarvar(task, &P.numbarvar));
  zolmaerror_check(ZLM_getcfix(task, &P.cfix));
  zolmaerror_check(ZLM_getobjsense(task, &P.sense));
  // The sign that carries one set of dual formulas over to both objective senses: it multiplies
  // the rows of the conic constraints and selects the side of zero for the slack columns.
  P.sigma = P.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  // The extra element keeps data() pointing to real storage when the count is 0. Loops must
  // therefore run to m or n and not to the vector's size.
  P.bkc.resize(P.m + 1);
  P.blc.resize(P.m + 1);
  P.buc.resize(P.m + 1);
  P.bkx.resize(P.n + 1);
  P.blx.resize(P.n + 1);
  P.bux.resize(P.n + 1);
  P.c.resize(P.n + 1);
  if (P.m > 0)
    zolmaerror_check(ZLM_getconboundslice(task, 0, P.m, P.bkc.data(), P.blc.data(), P.buc.data()));
  if (P.n > 0) {
    zolmaerror_check(ZLM_getvarboundslice(task, 0, P.n, P.bkx.data(), P.blx.data(), P.bux.data()));
    zolmaerror_check(ZLM_getc(task, P.c.data()));
  }
  zolmadualizer_splitbounds(P.m, P.bkc.data(), P.blc.data(), P.buc.data(), P.con);
  zolmadualizer_splitbounds(P.n, P.bkx.data(), P.blx.data(), P.bux.data(), P.var);
  for (int32_t k = 0; k < P.numcone; ++k) {
    int32_t nummem = 0;
    zolmaerror_check(ZLM_getnumconemem(task, k, &nummem));
    std::vector<int32_t> sub(static_cast<size_t>(nummem) + 1);
    int32_t ct = 0;
    double par = 0.0;
    zolmaerror_check(ZLM_getcone(task, k, &ct, &par, &nummem, sub.data()));
    // Members are stacked cone after cone, in the order in which putconic later appends the cone
    // domains. This shared order is what gives each cone its own z columns.
    P.members.insert(P.members.end(), sub.begin(), sub.begin() + nummem);
  }
  P.q = static_cast<int64_t>(P.members.size());
  for (int64_t a = 0; a < P.numacc; ++a) {
    int64_t dim = 0;
    zolmaerror_check(ZLM_getaccn(task, a, &dim));
    P.accdims.push_back(dim);
    for (int64_t r = 0; r < dim; ++r) P.accrows.push_back({a, r});
  }
  P.p = static_cast<int64_t>(P.accrows.size());
  for (int32_t u = 0; u < P.numbarvar; ++u) {
    int32_t d = 0;
    zolmaerror_check(ZLM_getdimbarvarj(task, u, &d));
    // The offset is the total before this variable's own length is added. Dimensions 3 and 2 have
    // lengths 6 and 3, hence offsets 0 and 6 and s = 9.
    P.baroffset.push_back(P.s);
    P.bardim.push_back(d);
    P.barlen.push_back(static_cast<int64_t>(d) * (d + 1) / 2);
    P.s += P.barlen.back();
  }
}

// Column indices of the dual's variable blocks.
struct Layout {
  // Each block starts where the one before it ends, so an empty block has the same start as its
  // successor. With m = 2, one lower and one upper constraint side, one fixed and one
  // lower-bounded variable and no cones: y = 0, slc = 2, suc = 3, sfx = 4, slx = 5, and sux, w, z
  // and total are all 6. putvariables sets bounds across neighbouring blocks, so the order must
  // not change without it.
  int32_t y, slc, suc, sfx, slx, sux, w, z, total;
  explicit Layout(const Primal &P)
  {
    y = 0;
    slc = y + P.m;
    suc = slc + static_cast<int32_t>(P.con.lower.size());
    sfx = suc + static_cast<int32_t>(P.con.upper.size());
    slx = sfx + static_cast<int32_t>(P.var.fixed.size());
    sux = slx + static_cast<int32_t>(P.var.lower.size());
    w = sux + static_cast<int32_t>(P.var.upper.size());
    z = w + static_cast<int32_t>(P.p);
    total = z + static_cast<int32_t>(P.q);
  }
};

// Sets the signs of the columns. The slacks are nonnegative for a minimized primal and nonpositive
// for a maximized one. For max x with x <= 2 the row reads -sux = 1, so sux = -1, and its
// objective coefficient -2 gives the primal's optimal value 2.
void putvariables(ZLMtask_t dual, const Primal &P, const Layout &L)
{
  zolmaerror_check(ZLM_appendvars(dual, L.total));
  const int32_t signkey = P.sigma > 0 ? ZLM_BK_LO : ZLM_BK_UP;
  const auto slice = [&](int32_t first, int32_t last, int32_t key) {
    // Skips empty blocks, whose first and last column coincide.
    if (last > first) zolmaerror_check(ZLM_putvarboundsliceconst(dual, first, last, key, 0.0, 0.0));
  };
  // y needs no bound of its own: the rows -y + slc - suc = 0 pass the signs of the slacks on to
  // it.
  slice(L.y, L.slc, ZLM_BK_FR);
  // One call covers slc and suc, which lie next to each other; the call for slx and sux below
  // relies on the same.
  slice(L.slc, L.sfx, signkey);
  slice(L.sfx, L.slx, ZLM_BK_FR);
  slice(L.slx, L.w, signkey);
  // w and z are free as columns because their restriction comes from the ACCs that putconic adds.
  slice(L.w, L.total, ZLM_BK_FR);
}

// Sets the opposite sense, the constant and one coefficient per column that has a bound value. For
// min x with 1 <= x <= 3 the row is slx - sux = 1 and the objective slx - 3 sux, largest at slx =
// 1, sux = 0 with value 1, the primal optimum.
void putobjective(ZLMtask_t dual, const Primal &P, const Layout &L, const std::vector<double> &h)
{
  zolmaerror_check(ZLM_putobjsense(dual, P.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE
                                             ? ZLM_OBJECTIVE_SENSE_MINIMIZE
                                             : ZLM_OBJECTIVE_SENSE_MAXIMIZE));
  zolmaerror_check(ZLM_putcfix(dual, P.cfix));
  // A fixed constraint has no slack columns, so its value goes directly on its y, found by
  // constraint index.
  for (const auto &f : P.con.fixed) zolmaerror_check(ZLM_putcj(dual, L.y + f.index, f.value));
  int32_t k = 0;
  // k counts along the list, in step with the columns; putrows and putnames walk the same lists
  // the same way, which keeps cost, matrix entry and name on one column.
  for (const auto &e : P.con.lower) zolmaerror_check(ZLM_putcj(dual, L.slc + k++, e.value));
  k = 0;
  for (const auto &e : P.con.upper) zolmaerror_check(ZLM_putcj(dual, L.suc + k++, -e.value));
  k = 0;
  for (const auto &e : P.var.fixed) zolmaerror_check(ZLM_putcj(dual, L.sfx + k++, e.value));
  k = 0;
  for (const auto &e : P.var.lower) zolmaerror_check(ZLM_putcj(dual, L.slx + k++, e.value));
  k = 0;
  for (const auto &e : P.var.upper) zolmaerror_check(ZLM_putcj(dual, L.sux + k++, -e.value));
  // h has one spare element at its end, so the loop runs to p. The minus sign comes from moving g
  // - b to the other side of the conic constraint.
  for (int64_t r = 0; r < P.p; ++r)
    zolmaerror_check(ZLM_putcj(dual, L.w + static_cast<int32_t>(r), -h[r]));
}

// Row j < n belongs to primal variable j and row n + i to primal constraint i. Entries are
// collected in one list and put in a single call at the end.
void putrows(ZLMtask_t primal, ZLMtask_t dual, const Primal &P, const Layout &L,
             const Entries &accf)
{
  zolmaerror_check(ZLM_appendcons(dual, P.n + P.m));
  for (int32_t j = 0; j < P.n; ++j)
    zolmaerror_check(ZLM_putconbound(dual, j, ZLM_BK_FX, P.c[j], P.c[j]));
  if (P.m > 0)
    zolmaerror_check(ZLM_putconboundsliceconst(dual, P.n, P.n + P.m, ZLM_BK_FX, 0.0, 0.0));
  Entries e;
  int64_t nnz = 0;
  zolmaerror_check(ZLM_getnumanz64(primal, &nnz));
  std::vector<int32_t> ai(static_cast<size_t>(nnz) + 1), aj(static_cast<size_t>(nnz) + 1);
  std::vector<double> av(static_cast<size_t>(nnz) + 1);
  if (nnz > 0) zolmaerror_check(ZLM_getatrip(primal, nnz, ai.data(), aj.data(), av.data()));
  // Transposes A: the entry at constraint i, variable j goes to row j, column y + i.
  for (int64_t k = 0; k < nnz; ++k) e.add(aj[k], L.y + ai[k], av[k]);
  const auto identity = [&](const std::vector<zolmadualizer_entry> &list, int32_t first,
                            int32_t rowoffset, double v) {
    // The position in the list gives the column and the item's own index the row. If variables 2
    // and 5 are the ones with a lower bound, slx + 0 gets its entry in row 2 and slx + 1 in row 5.
    int32_t k = 0;
    for (const auto &x : list) e.add(rowoffset + x.index, first + k++, v);
  };
  identity(P.var.fixed, L.sfx, 0, 1.0);
  identity(P.var.lower, L.slx, 0, 1.0);
  identity(P.var.upper, L.sux, 0, -1.0);
  // F is transposed like A: its stacked row becomes the w column and its variable the dual row.
  for (size_t k = 0; k < accf.row.size(); ++k)
    e.add(accf.col[k], L.w + accf.row[k], accf.val[k]);
  for (int64_t t = 0; t < P.q; ++t) e.add(P.members[t], L.z + static_cast<int32_t>(t), 1.0);
  // Written for each constraint, whatever its key. For a free constraint there is no slack, so the
  // row is -y = 0, which rightly forces its multiplier to zero. A fixed one would be forced to
  // zero as well, which is why zolmadualizer_build removes its row.
  for (int32_t i = 0; i < P.m; ++i) e.add(P.n + i, L.y + i, -1.0);
  identity(P.con.lower, L.slc, P.n, 1.0);
  identity(P.con.upper, L.suc, P.n, -1.0);
  if (!e.row.empty())
    zolmaerror_check(ZLM_putaijlist64(dual, static_cast<int64_t>(e.row.size()), e.row.data(),
                                      e.col.data(), e.val.data()));
}

// Derives names from the primal items. It needs the ACC bases that putconic returns, and it must
// run while row n + i still belongs to constraint i, that is, before rows are removed.
void putnames(ZLMtask_t primal, ZLMtask_t dual, const Primal &P, const Layout &L, int64_t accbase,
              int64_t conebase, int64_t barbase)
{
  const auto var = [&](int32_t col, Item item, int64_t index, const char *suffix) {
    zolmadualizer_putnamesuffix(dual, ZOLMADUALIZER_NAME_VAR, col, primalname(primal, item, index),
                                suffix);
  };
  for (int32_t i = 0; i < P.m; ++i) var(L.y + i, Item::con, i, "_y");
  int32_t k = 0;
  for (const auto &e : P.con.lower) var(L.slc + k++, Item::con, e.index, "_slc");
  k = 0;
  for (const auto &e : P.con.upper) var(L.suc + k++, Item::con, e.index, "_suc");
  k = 0;
  for (const auto &e : P.var.fixed) var(L.sfx + k++, Item::var, e.index, "_sfx");
  k = 0;
  for (const auto &e : P.var.lower) var(L.slx + k++, Item::var, e.index, "_slx");
  k = 0;
  for (const auto &e : P.var.upper) var(L.sux + k++, Item::var, e.index, "_sux");
  // The w columns of one ACC share its name and differ by the row within it: an ACC named cap with
  // three rows gives cap_doty_0, cap_doty_1 and cap_doty_2.
  for (int64_t r = 0; r < P.p; ++r) {
    const std::string name = primalname(primal, Item::acc, P.accrows[r].first);
    if (!name.empty())
      zolmadualizer_putnamesuffix(dual, ZOLMADUALIZER_NAME_VAR, L.w + r, name,
                                  ("_doty_" + std::to_string(P.accrows[r].second)).c_str());
  }
  // Legacy cone members are variables, so each z column takes the name of its member variable and
  // not of the cone.
  for (int64_t t = 0; t < P.q; ++t) var(L.z + static_cast<int32_t>(t), Item::var, P.members[t], "_snx");
  const auto con = [&](int32_t row, Item item, int64_t index, const char *suffix) {
    zolmadualizer_putnamesuffix(dual, ZOLMADUALIZER_NAME_CON, row, primalname(primal, item, index),
                                suffix);
  };
  for (int32_t j = 0; j < P.n; ++j) con(j, Item::var, j, "_dx");
  for (int32_t i = 0; i < P.m; ++i) con(P.n + i, Item::con, i, "_dc");
  const auto acc = [&](int64_t a, Item item, int64_t index, const char *suffix) {
    zolmadualizer_putnamesuffix(dual, ZOLMADUALIZER_NAME_ACC, a, primalname(primal, item, index),
                                suffix);
  };
  // Dual ACCs come in three groups, each in primal order, so a group's base plus the primal index
  // finds the one to name.
  for (int64_t a = 0; a < P.numacc; ++a) acc(accbase + a, Item::acc, a, "_dacc");
  for (int32_t k2 = 0; k2 < P.numcone; ++k2) acc(conebase + k2, Item::cone, k2, "_dcone");
  for (int32_t u = 0; u < P.numbarvar; ++u) acc(barbase + u, Item::barvar, u, "_bars");
  zolmadualizer_putnamesuffix(dual, ZOLMADUALIZER_NAME_OBJ, 0, primalname(primal, Item::obj, 0),
                              "_dual");
  zolmadualizer_putnamesuffix(dual, ZOLMADUALIZER_NAME_TASK, 0, primalname(primal, Item::task, 0),
                              "_dual");
}

// The ACC part of the primal: F as (stacked row, variable, value) and
// h = g - b per stacked row.
void readaccdata(ZLMtask_t primal, const Primal &P, Entries &accf, std::vector<double> &h)
{
  // h stays zero when there are no ACCs. The spare element keeps data() usable for p = 0.
  h.assign(static_cast<size_t>(P.p) + 1, 0.0);
  if (P.numacc == 0) return;
  int64_t nnz = 0;
  zolmaerror_check(ZLM_getaccfnumnz(primal, &nnz));
  std::vector<int64_t> frow(static_cast<size_t>(nnz) + 1);
  std::vector<int32_t> fcol(static_cast<size_t>(nnz) + 1);
  std::vector<double> fval(static_cast<size_t>(nnz) + 1);
  if (nnz > 0) zolmaerror_check(ZLM_getaccftrip(primal, frow.data(), fcol.data(), fval.data()));
  // The triplets' row index is already the stacked one, so it can serve directly as the offset
  // within the w block.
  for (int64_t k = 0; k < nnz; ++k) accf.add(static_cast<int32_t>(frow[k]), fcol[k], fval[k]);
  std::vector<double> b(static_cast<size_t>(P.p) + 1, 0.0);
  std::vector<int64_t> doms(static_cast<size_t>(P.numacc)), afes(static_cast<size_t>(P.p) + 1);
  if (P.p > 0) {
    // h first receives g; b is subtracted below once both are known. Of the second call's outputs
    // only b is used.
    zolmaerror_check(ZLM_getaccgvector(primal, h.data()));
    zolmaerror_check(ZLM_getaccs(primal, doms.data(), afes.data(), b.data()));
  }
  for (int64_t r = 0; r < P.p; ++r) h[r] -= b[r];
}

// The semidefinite AFE data of the dual: constants of the last s AFEs and
// the entries on y and w.
void readsemidefinite(ZLMtask_t primal, const Primal &P, const Layout &L, std::vector<double> &g,
                      Entries &entries)
{
  // g counts from the first semidefinite AFE, while the entries carry absolute AFE indices that
  // include base. putconic matches this by writing g to the slice that starts at p + q.
  g.assign(static_cast<size_t>(P.s) + 1, 0.0);
  if (P.numbarvar == 0) return;
  const int64_t base = P.p + P.q;
  const auto pos = [&](int32_t u, int32_t k, int32_t l) {
    return P.baroffset[u] + svecpos(P.bardim[u], k, l);
  };
  int64_t num = 0;
  zolmaerror_check(ZLM_getnumbarcblocktriplets(primal, &num));
  if (num > 0) {
    std::vector<int32_t> sj(num), sk(num), sl(num);
    std::vector<double> v(num);
    zolmaerror_check(
        ZLM_getbarcblocktriplet(primal, num, &num, sj.data(), sk.data(), sl.data(), v.data()));
    // A minimized primal with value 3 at position (1, 0) stores about 4.243, a maximized one about
    // -4.243; a diagonal 3 stays 3 up to its sign.
    for (int64_t t = 0; t < num; ++t)
      g[pos(sj[t], sk[t], sl[t])] = P.sigma * kappa(sk[t], sl[t]) * v[t];
  }
  zolmaerror_check(ZLM_getnumbarablocktriplets(primal, &num));
  if (num > 0) {
    std::vector<int32_t> si(num), sj(num), sk(num), sl(num);
    std::vector<double> v(num);
    zolmaerror_check(ZLM_getbarablocktriplet(primal, num, &num, si.data(), sj.data(), sk.data(),
                                             sl.data(), v.data()));
    // The minus sign makes the AFE the svec of sigma (C - sum y A - sum w F), the dual slack
    // matrix. For a second variable of dimension 2 behind one of dimension 3, the entry (1, 1) has
    // position 2 - 1 + 1 = 2 within its block and 6 + 2 = 8 overall.
    for (int64_t t = 0; t < num; ++t)
      entries.addafe(base + pos(sj[t], sk[t], sl[t]), L.y + si[t],
                     -P.sigma * kappa(sk[t], sl[t]) * v[t]);
  }
  if (P.numacc > 0) {
    zolmaerror_check(ZLM_getaccbarfnumblocktriplets(primal, &num));
    if (num > 0) {
      std::vector<int64_t> r(num);
      std::vector<int32_t> sj(num), sk(num), sl(num);
      std::vector<double> v(num);
      zolmaerror_check(ZLM_getaccbarfblocktriplet(primal, num, &num, r.data(), sj.data(), sk.data(),
                                                  sl.data(), v.data()));
      // The row index is the stacked ACC row, the same numbering as for F, so these entries fall
      // on the same w columns that putrows uses.
      for (int64_t t = 0; t < num; ++t)
        entries.addafe(base + pos(sj[t], sk[t], sl[t]), L.w + static_cast<int32_t>(r[t]),
                       -P.sigma * kappa(sk[t], sl[t]) * v[t]);
    }
  }
}

// Appends the conic constraints in three groups and returns the index of the first ACC of each.
// gbar and bar must come from readsemidefinite with the same P and L, as their indices assume the
// AFE ranges set up here.
void putconic(ZLMtask_t primal, ZLMtask_t dual, const Primal &P, const Layout &L,
              const std::vector<double> &gbar, const Entries &bar, int64_t &accbase,
              int64_t &conebase, int64_t &barbase)
{
  // The AFEs are split into [0, p) for w, [p, p + q) for z and [p + q, p + q + s) for the
  // semidefinite entries.
  zolmaerror_check(ZLM_appendafes(dual, P.p + P.q + P.s));
  int64_t numacc = 0;
  accbase = conebase = barbase = 0;
  if (P.numacc > 0) {
    Entries e;
    // Each AFE holds a single sigma w. With a maximized primal it is therefore -w, not w, that
    // lies in the dual cone, in line with the nonpositive slacks.
    for (int64_t r = 0; r < P.p; ++r) e.addafe(r, L.w + static_cast<int32_t>(r), P.sigma);
    if (!e.afe.empty())
      zolmaerror_check(ZLM_putafefentrylist(dual, static_cast<int64_t>(e.afe.size()), e.afe.data(),
                                            e.col.data(), e.val.data()));
    std::vector<int64_t> doms;
    for (int64_t a = 0; a < P.numacc; ++a) {
      int64_t d = 0;
      zolmaerror_check(ZLM_getaccdomain(primal, a, &d));
      doms.push_back(dualdomain(primal, d, dual));
    }
    appendaccs(dual, doms, P.p, 0);
    numacc += P.numacc;
  }
  // Counted from the ACCs appended so far, so it is right also when the primal has no ACCs and the
  // cones start at 0.
  conebase = numacc;
  if (P.q > 0) {
    Entries e;
    for (int64_t t = 0; t < P.q; ++t) e.addafe(P.p + t, L.z + static_cast<int32_t>(t), P.sigma);
    zolmaerror_check(ZLM_putafefentrylist(dual, static_cast<int64_t>(e.afe.size()), e.afe.data(),
                                          e.col.data(), e.val.data()));
    std::vector<int64_t> doms;
    for (int32_t k = 0; k < P.numcone; ++k) {
      int32_t ct = 0, nummem = 0;
      double par = 0.0;
      zolmaerror_check(ZLM_getconeinfo(primal, k, &ct, &par, &nummem));
      doms.push_back(conedomain(ct, nummem, par, dual));
    }
    appendaccs(dual, doms, P.q, P.p);
    numacc += P.numcone;
  }
  barbase = numacc;
  if (P.s > 0) {
    std::vector<int64_t> doms;
    for (int32_t u = 0; u < P.numbarvar; ++u) {
      int64_t d = 0;
      // The svec domain takes the packed length, not the matrix dimension: 6 for a 3 × 3 matrix.
      zolmaerror_check(ZLM_appendsvecpsdconedomain(dual, P.barlen[u], &d));
      doms.push_back(d);
    }
    appendaccs(dual, doms, P.s, P.p + P.q);
    if (!bar.afe.empty())
      zolmaerror_check(ZLM_putafefentrylist(dual, static_cast<int64_t>(bar.afe.size()),
                                            bar.afe.data(), bar.col.data(), bar.val.data()));
    zolmaerror_check(ZLM_putafegslice(dual, P.p + P.q, P.p + P.q + P.s, gbar.data()));
  } else if (P.numbarvar > 0) {
    // Semidefinite variables of dimension 0 only: empty ACCs.
    std::vector<int64_t> doms;
    // One empty ACC per variable keeps the third group as long as numbarvar, which putnames counts
    // on.
    for (int32_t u = 0; u < P.numbarvar; ++u) {
      int64_t d = 0;
      zolmaerror_check(ZLM_appendsvecpsdconedomain(dual, 0, &d));
      doms.push_back(d);
    }
    appendaccs(dual, doms, 0, 0);
  }
}

}  // namespace

// Reads the primal completely before creating the dual, then fills the dual in an order that
// matters: columns before their costs and entries, conic constraints before names, row removal
// last. Errors leave it as exceptions.
void zolmadualizer_build(ZLMtask_t primal, ZLMtask_t *out)
{
  Primal P;
  readprimal(primal, P);
  const Layout L(P);
  Entries accf, bar;
  std::vector<double> h, gbar;
  readaccdata(primal, P, accf, h);
  readsemidefinite(primal, P, L, gbar, bar);
  ZLMenv_t env = nullptr;
  zolmaerror_check(ZLM_getenv(primal, &env));
  // The task is stored through out as soon as it exists, so that the caller still holds it, and
  // can delete it, when a later step raises an error.
  zolmaerror_check(ZLM_makeemptytask(env, out));
  ZLMtask_t dual = *out;
  putvariables(dual, P, L);
  putobjective(dual, P, L, h);
  putrows(primal, dual, P, L, accf);
  int64_t accbase = 0, conebase = 0, barbase = 0;
  putconic(primal, dual, P, L, gbar, bar, accbase, conebase, barbase);
  putnames(primal, dual, P, L, accbase, conebase, barbase);
  // The row of a fixed constraint reads -y = 0 and would suppress a multiplier that must be free.
  // With n = 3 and constraint 1 fixed, row 4 goes. Removal shifts the rows behind it, so it has to
  // follow each step that addresses rows as n + i.
  if (!P.con.fixed.empty()) {
    std::vector<int32_t> rows;
    for (const auto &f : P.con.fixed) rows.push_back(P.n + f.index);
    zolmaerror_check(ZLM_removecons(dual, static_cast<int32_t>(rows.size()), rows.data()));
  }
}

// Checks the task and the output pointer, then builds inside a guard that turns raised errors into
// a return code. The caller owns the returned task; on failure a non-null dualtask receives null.
ZLMrescodee ZLM_getdualproblem(ZLMtask_t task, ZLMtask_t *dualtask)
{
  if (const int32_t r = zolmadat_checktask(task)) {
    if (dualtask) *dualtask = nullptr;
    return r;
  }
  if (!dualtask) return resreport_err_null_pointer(__FILE__, __LINE__, task, "dualtask");
  *dualtask = nullptr;
  // The dual built here is linear and conic and has no columns for quadratic terms, so such a task
  // is refused before anything is created.
  if (zolmadat_getnumqobjnz(task) > 0 || zolmadat_hasqcon(task))
    return resreport_err_getdual_not_available(__FILE__, __LINE__, task,
                                               "quadratic objective or constraints");
  int64_t numdjc = 0;
  ZLM_getnumdjc(task, &numdjc);
  if (zolmadat_getnumintvar(task) > 0 || numdjc > 0) {
    // Integrality and disjunctive constraints are not read by the build, so the result is the dual
    // of the problem without them. The warning does not stop the call; of its return codes only
    // the out-of-space one does.
    const int32_t r = resreport_wrn_getdual_ignores_integrality(__FILE__, __LINE__, task);
    if (r == ZLM_RES_ERR_SPACE) return r;
  }
  // Kept local until the end, so the caller never sees a partly built task.
  ZLMtask_t dual = nullptr;
  const int32_t r = zolmaerror_guard(task, [&] {
    zolmadualizer_build(task, &dual);
    int32_t convert = ZLM_ON;
    zolmaerror_check(ZLM_getintparam(task, ZLM_IPAR_GETDUAL_CONVERT_LMIS, &convert));
    // Runs on the finished dual, names included, and within the guard, so a failure here also
    // discards the whole dual.
    if (convert == ZLM_ON) zolmadualizer_convertlmis(dual);
    return 0;
  });
  if (r != 0) {
    ZLM_deletetask(&dual);
    return r;
  }
  *dualtask = dual;
  return 0;
}
