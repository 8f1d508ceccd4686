// Conversion of a task with quadratic terms, in place, into an equivalent
// task with linear rows and rotated quadratic cones. Each convex form
// 1/2 x^T Q x + a^T x <= b (the objective's through a new epigraph variable t)
// becomes a rotated quadratic cone over new variables; Q = F^T F is written
// directly when Q is diagonal or has one of two special shapes, otherwise by
// the factorization of quadratic terms. Converted rows stay as empty free
// rows so that row indices do not change.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "zolma.h"
#include "zolma/drivers/zolmaqo.h"
#include "zolma/drivers/zolmatoconic.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Reads the quadratic terms of the objective and constraints and rebuilds them as linear rows plus
// one cone per form. ZLM_toconic wraps the work in callbacks and timing and hands it to toconic,
// which copies a form out of the task with readform, tests it with checkform and rewrites it with
// zolmatoconic_convertform. Checking and converting both rely on classify, so they must be given
// the same signed data to choose the same shape. One factor record is shared by the forms, and the
// old terms are cleared only after the conversion that reads them has succeeded. An int32_t result
// of 0 means success throughout.
constexpr double kInf = 1.0e30;

// Appends one row sum val[k] x[sub[k]] with bound key bk and bounds bl, bu.
int32_t add_row(zlmtaskt *task, int32_t nz, const int32_t *sub, const double *val, int32_t bk,
                double bl, double bu)
{
  // The count before the append is the index of the new row, so it has to be read first.
  int32_t m = 0;
  if (const int32_t r = ZLM_getnumcon(task, &m)) return r;
  if (const int32_t r = ZLM_appendcons(task, 1)) return r;
  if (const int32_t r = ZLM_putarow(task, m, nz, sub, val)) return r;
  return ZLM_putconbound(task, m, bk, bl, bu);
}

// Appends one variable with the given bounds; its index goes to *j.
int32_t add_var(zlmtaskt *task, int32_t bk, double bl, double bu, int32_t *j)
{
  if (const int32_t r = ZLM_getnumvar(task, j)) return r;
  if (const int32_t r = ZLM_appendvars(task, 1)) return r;
  return ZLM_putvarbound(task, *j, bk, bl, bu);
}

// A negative index stands for the objective, which has no row to name in the message.
int32_t not_psd(zlmtaskt *task, int32_t index)
{
  return index < 0 ? resreport_err_toconic_objective_not_psd(__FILE__, __LINE__, task)
                   : resreport_err_toconic_constr_q_not_psd(__FILE__, __LINE__, task, index);
}

// The row a^T x + z1 = b.
int32_t add_linear_row(zlmtaskt *task, int32_t na, const int32_t *asub, const double *aval,
                       double b, int32_t z1)
{
  // Works on copies because z1 is appended to them. The cone gives z1 >= 1/2 sum y^2, so the
  // equality a^T x = b - z1 enforces the form. For a minimized objective the row is -t + z1 = 0,
  // which makes t equal to z1.
  std::vector<int32_t> sub(asub, asub + na);
  std::vector<double> val(aval, aval + na);
  sub.push_back(z1);
  val.push_back(1.0);
  return add_row(task, na + 1, sub.data(), val.data(), ZLM_BK_FX, b, b);
}

}  // namespace

// The caller provides room in members for one entry per diagonal triplet; count restarts at 0.
// Off-diagonal triplets and negative indices are passed over, so the hyperbolic case can hand in
// its whole triplet list.
int32_t zolmatoconic_adddiagrows(zlmtaskt *task, const int32_t *subi, const int32_t *subj,
                                 const double *val, int64_t nnz, int32_t *members,
                                 int32_t *count)
{
  *count = 0;
  for (int64_t k = 0; k < nnz; ++k) {
    if (subi[k] < 0 || subi[k] != subj[k]) continue;
    int32_t y = 0;
    if (const int32_t r = add_var(task, ZLM_BK_FR, 0.0, 0.0, &y)) return r;
    const int32_t sub[2] = {subi[k], y};
    // With val = 4 the row is 2x - y = 0, so y^2 = 4x^2, twice the term 1/2 * 4x^2. The absolute
    // value matters for the one negative entry of the onenegative shape, which gets a y as well.
    const double v[2] = {std::sqrt(std::fabs(val[k])), -1.0};
    if (const int32_t r = add_row(task, 2, sub, v, ZLM_BK_FX, 0.0, 0.0)) return r;
    members[(*count)++] = y;
  }
  return 0;
}

namespace {

// The first three shapes are written without a factorization. The shape factorized is only
// provisional, since the factorization itself still decides whether Q is positive semidefinite;
// refused is reported as not convertible.
enum class formcase { diagonal, onenegative, hyperbolic, factorized, refused };

// The shape of a form (Q, a and b already signed as a <= form).
struct formshape {
  formcase kind = formcase::refused;
  // u and v hold the last negative diagonal entry, p, q and o the last off-diagonal one. They
  // identify the entry uniquely only when the matching count is 1, which is what the shapes using
  // them require.
  int32_t u = -1, p = -1, q = -1;
  double v = 0.0, o = 0.0, lp = 0.0, lq = 0.0;
};

int32_t lowerbound(zlmtaskt *task, int32_t j, double *lo)
{
  int32_t bk = 0;
  double bu = 0.0;
  if (const int32_t r = ZLM_getvarbound(task, j, &bk, lo, &bu)) return r;
  // For these two keys the value read is not a lower bound, so it is replaced by minus infinity
  // before classify tests its sign.
  if (bk == ZLM_BK_FR || bk == ZLM_BK_UP) *lo = -kInf;
  return 0;
}

// Counts negative diagonal and off-diagonal triplets and picks the shape from the counts, na and
// b. Expects data already signed as a <= form. The objective arrives with na = 1 because of its
// epigraph variable, so it can be diagonal, factorized or refused but not onenegative or
// hyperbolic.
int32_t classify(zlmtaskt *task, int64_t nnz, const int32_t *subi, const int32_t *subj,
                 const double *val, int32_t na, double b, formshape *f)
{
  int32_t negdiag = 0, offdiag = 0;
  for (int64_t k = 0; k < nnz; ++k) {
    if (subi[k] == subj[k]) {
      if (val[k] < 0.0) {
        ++negdiag;
        f->u = subi[k];
        f->v = val[k];
      }
    } else {
      ++offdiag;
      f->p = subi[k];
      f->q = subj[k];
      f->o = val[k];
    }
  }
  // Bounds matter only to the hyperbolic shape, so the task is queried just when that shape is
  // still possible.
  if (offdiag == 1 && negdiag == 0) {
    if (const int32_t r = lowerbound(task, f->p, &f->lp)) return r;
    if (const int32_t r = lowerbound(task, f->q, &f->lq)) return r;
  }
  // Two negative diagonal entries are refused outright. One negative entry beside off-diagonal
  // ones falls through to factorized, where the factorization gives the verdict.
  if (negdiag > 1)
    f->kind = formcase::refused;
  else if (negdiag == 0 && offdiag == 0)
    f->kind = formcase::diagonal;
  else if (negdiag == 1 && offdiag == 0)
    // Built from Q alone: taken only without a linear part and with b = 0.
    f->kind = na == 0 && b == 0.0 ? formcase::onenegative : formcase::refused;
  else if (offdiag == 1 && negdiag == 0 && f->o <= 0.0 && na == 0 && b <= 0.0 &&
           (f->lp >= 0.0) == (f->lq >= 0.0))
    // The hyperbolic shape needs x_p and x_q in the same orthant.
    f->kind = formcase::hyperbolic;
  else
    f->kind = formcase::factorized;
  return 0;
}

// Leaves the result in the shared record, so the next call for another form replaces it. A zero
// return says the computation ran; whether Q was accepted is told separately by ispsd, and callers
// must test both.
int32_t factorize(zlmtaskt *task, qofactort *factor, int64_t nnz, const int32_t *subi,
                  const int32_t *subj, const double *val, int32_t *ispsd)
{
  double maxpert = 0.0;
  return zolmaqo_factorq(factor, zolmatask_getdou(task, ZLM_DPAR_SEMIDEFINITE_TOL_APPROX),
                         zolmatask_getdou(task, ZLM_DPAR_QCQO_REFORMULATE_REL_DROP_TOL), 1, nnz,
                         subi, subj, val, ispsd, &maxpert);
}

// Whether the form can be converted, without changing the task: its refusal
// is reported here.
int32_t checkform(zlmtaskt *task, int32_t index, int64_t nnz, const int32_t *subi,
                  const int32_t *subj, std::vector<double> val, int32_t na, int32_t asis,
                  double b, qofactort *factor)
{
  // val is a copy made by the call, so the caller's triplets keep their sign. The linear
  // coefficients need no negation here because classify looks only at their number.
  if (asis == 0) {
    b = -b;
    for (double &v : val) v = -v;
  }
  formshape f;
  if (const int32_t r = classify(task, nnz, subi, subj, val.data(), na, b, &f)) return r;
  if (f.kind == formcase::refused) return not_psd(task, index);
  if (f.kind != formcase::factorized) return 0;
  int32_t ispsd = 0;
  if (const int32_t r = factorize(task, factor, nnz, subi, subj, val.data(), &ispsd)) return r;
  return ispsd ? 0 : not_psd(task, index);
}

}  // namespace

int32_t zolmatoconic_convertform(zlmtaskt *task, int32_t index, int64_t nnz, int32_t *subi,
                                 int32_t *subj, double *val, int32_t na, const int32_t *asub,
                                 double *aval, int32_t asis, double b, qofactort *factor)
{
  // Must come before classify, which reads the signs. For example, -x^2 >= -4 has val = -2 and b =
  // -4 and becomes val = 2, b = 4, a diagonal form.
  if (asis == 0) {
    for (int32_t k = 0; k < na; ++k) aval[k] = -aval[k];
    b = -b;
    for (int64_t k = 0; k < nnz; ++k) val[k] = -val[k];
  }
  formshape f;
  if (const int32_t r = classify(task, nnz, subi, subj, val, na, b, &f)) return r;
  if (f.kind == formcase::refused) return not_psd(task, index);
  const int32_t u = f.u, p = f.p, q = f.q;
  const double v = f.v, o = f.o, lp = f.lp, lq = f.lq;

  // Room for z1, z2, one y per triplet and the constant w of the hyperbolic case. The first two
  // places are the heads of the cone 2 z1 z2 >= sum of squares of the rest, so their position is
  // fixed.
  std::vector<int32_t> members(static_cast<size_t>(2 * nnz + 3), 0);
  int32_t z1 = 0, z2 = 0;
  if (const int32_t r = add_var(task, ZLM_BK_LO, 0.0, kInf, &z1)) return r;
  if (const int32_t r = add_var(task, ZLM_BK_LO, 0.0, kInf, &z2)) return r;
  members[0] = z1;
  members[1] = z2;
  int32_t count = 0;

  if (f.kind == formcase::diagonal) {
    if (const int32_t r =
            zolmatoconic_adddiagrows(task, subi, subj, val, nnz, members.data() + 2, &count))
      return r;
    // With z2 = 1 the cone reads 2 z1 >= sum y^2, that is z1 >= 1/2 x^T Q x.
    if (const int32_t r = ZLM_putvarbound(task, z2, ZLM_BK_FX, 1.0, 1.0)) return r;
    if (const int32_t r = add_linear_row(task, na, asub, aval, b, z1)) return r;
  } else if (f.kind == formcase::onenegative) {
    if (const int32_t r =
            zolmatoconic_adddiagrows(task, subi, subj, val, nnz, members.data() + 2, &count))
      return r;
    // Both heads equal s x_u. For v = -4, s = 2 and 2 z1 z2 = 8 x_u^2; the member y_u takes 4
    // x_u^2 of it, leaving 4 x_u^2 >= the sum of the other squares, which is the form with b = 0.
    const double s = std::sqrt(-v);
    for (const int32_t z : {z1, z2}) {
      const int32_t sub[2] = {z, u};
      const double w[2] = {1.0, -s};
      if (const int32_t r = add_row(task, 2, sub, w, ZLM_BK_FX, 0.0, 0.0)) return r;
    }
  } else if (f.kind == formcase::hyperbolic) {
    if (const int32_t r =
            zolmatoconic_adddiagrows(task, subi, subj, val, nnz, members.data() + 2, &count))
      return r;
    // An off-diagonal triplet stands for both symmetric entries, so it contributes o x_p x_q
    // without the factor 1/2. For o = -4 and nonnegative lower bounds, z1 = 2 x_p and z2 = 2 x_q,
    // hence 2 z1 z2 = 8 x_p x_q, twice the product term.
    const double s = std::sqrt(-o);
    const int32_t zs[2] = {z1, z2}, xs[2] = {p, q};
    const double ls[2] = {lp, lq};
    for (int32_t k = 0; k < 2; ++k) {
      const int32_t sub[2] = {zs[k], xs[k]};
      const double w[2] = {ls[k] >= 0.0 ? -1.0 : 1.0, s};
      if (const int32_t r = add_row(task, 2, sub, w, ZLM_BK_FX, 0.0, 0.0)) return r;
    }
    // The right-hand side enters as a fixed cone member with w^2 = -2b. For b = -2, w = 2 adds 4
    // to the squares, which after halving is the required 2. With b = 0 no member is needed.
    if (b < 0.0) {
      const double wv = std::sqrt(-2.0 * b);
      int32_t w = 0;
      if (const int32_t r = add_var(task, ZLM_BK_FX, wv, wv, &w)) return r;
      members[2 + count++] = w;
    }
  } else {
    int32_t ispsd = 0;
    // Factorized again although checkform did so already, because the shared record may since have
    // held another form.
    if (const int32_t r = factorize(task, factor, nnz, subi, subj, val, &ispsd)) return r;
    if (!ispsd) return not_psd(task, index);
    int32_t numrows = 0;
    int32_t *rowvar = nullptr, *colidx = nullptr;
    int64_t *rowptr = nullptr;
    double *values = nullptr;
    zolmaqo_getfactor(factor, &numrows, &rowvar, &rowptr, &colidx, &values);
    // Copies: the task calls below must not see the record's storage.
    const std::vector<int64_t> ptr(rowptr, rowptr + numrows + 1);
    const std::vector<int32_t> col(colidx, colidx + ptr[numrows]);
    const std::vector<double> fv(values, values + ptr[numrows]);
    // The number of factor rows comes from the factorization and not from nnz, so the array grows
    // if the first estimate is too small.
    if (members.size() < static_cast<size_t>(numrows) + 2) members.resize(numrows + 2);
    for (int32_t row = 0; row < numrows; ++row) {
      const int64_t len = ptr[row + 1] - ptr[row];
      // An empty row of F would only force its y to 0, so it gets neither a variable nor a cone
      // place; count therefore can end below numrows.
      if (len == 0) continue;
      int32_t y = 0;
      if (const int32_t r = add_var(task, ZLM_BK_FR, 0.0, 0.0, &y)) return r;
      std::vector<int32_t> sub(col.begin() + ptr[row], col.begin() + ptr[row + 1]);
      std::vector<double> w(fv.begin() + ptr[row], fv.begin() + ptr[row + 1]);
      sub.push_back(y);
      w.push_back(-1.0);
      if (const int32_t r = add_row(task, static_cast<int32_t>(sub.size()), sub.data(), w.data(),
                                    ZLM_BK_FX, 0.0, 0.0))
        return r;
      members[2 + count++] = y;
    }
    // The cone membership itself keeps z1 nonnegative, so its own bound can be dropped.
    if (const int32_t r = ZLM_putvarbound(task, z1, ZLM_BK_FR, 0.0, 0.0)) return r;
    if (const int32_t r = ZLM_putvarbound(task, z2, ZLM_BK_FX, 1.0, 1.0)) return r;
    if (const int32_t r = add_linear_row(task, na, asub, aval, b, z1)) return r;
  }
  return ZLM_appendcone(task, ZLM_CT_RQUAD, 0.0, count + 2, members.data());
}

namespace {

int32_t toconic(zlmtaskt *task)
{
  int32_t m = 0, n = 0;
  int64_t qobj = 0;
  if (const int32_t r = ZLM_getnumcon(task, &m)) return r;
  if (const int32_t r = ZLM_getnumvar(task, &n)) return r;
  if (const int32_t r = ZLM_getnumqobjnz64(task, &qobj)) return r;
  int64_t maxq = qobj;
  bool anyq = qobj > 0;
  std::vector<int64_t> qcount(static_cast<size_t>(m), 0);
  for (int32_t i = 0; i < m; ++i) {
    if (const int32_t r = ZLM_getnumqconknz64(task, i, &qcount[i])) return r;
    if (qcount[i] <= 0) continue;
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    if (const int32_t r = ZLM_getconbound(task, i, &bk, &bl, &bu)) return r;
    // Ranged and equality rows with quadratic terms end the conversion here, before anything in
    // the task has changed.
    if (bk == ZLM_BK_RA) return resreport_err_toconic_constraint_ra(__FILE__, __LINE__, task, i);
    if (bk == ZLM_BK_FX) return resreport_err_toconic_constraint_fx(__FILE__, __LINE__, task, i);
    anyq = true;
    maxq = std::max(maxq, qcount[i]);
  }
  if (!anyq) return 0;

  // One form: its triplets, linear part, bound and orientation. The
  // objective's linear part is the epigraph variable t (index tvar).
  struct form {
    int32_t index = -1, asis = 1, na = 0;
    double b = 0.0;
    std::vector<int32_t> subi, subj, asub;
    std::vector<double> val, aval;
  };
  int32_t sense = 0;
  if (const int32_t r = ZLM_getobjsense(task, &sense)) return r;
  auto readform = [&](int32_t index, int32_t tvar, form &f) -> int32_t {
    f = form();
    f.index = index;
    int64_t got = 0;
    const int64_t count = index < 0 ? qobj : qcount[index];
    f.subi.resize(count);
    f.subj.resize(count);
    f.val.resize(count);
    if (index < 0) {
      f.na = 1;
      f.asub = {tvar};
      f.aval = {-1.0};
      // Minimizing needs 1/2 x^T Q x - t <= 0. Maximizing needs t <= 1/2 x^T Q x, which is the
      // same triplets and the same -1 on t read as a >= form, so convertform flips the signs.
      f.asis = sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? 1 : 0;
      return ZLM_getqobj64(task, count, &got, f.subi.data(), f.subj.data(), f.val.data());
    }
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    if (const int32_t r = ZLM_getconbound(task, index, &bk, &bl, &bu)) return r;
    f.asis = bk == ZLM_BK_LO ? 0 : 1;
    f.b = bk == ZLM_BK_LO ? bl : bu;
    if (const int32_t r = ZLM_getarownumnz(task, index, &f.na)) return r;
    // The spare element keeps the arrays non-empty for a row without linear entries; f.na holds
    // the real length.
    f.asub.resize(static_cast<size_t>(f.na) + 1);
    f.aval.resize(static_cast<size_t>(f.na) + 1);
    if (const int32_t r = ZLM_getarow(task, index, &f.na, f.asub.data(), f.aval.data())) return r;
    return ZLM_getqconk64(task, index, count, &got, f.subi.data(), f.subj.data(), f.val.data());
  };
  // The constraints converted: upper- or lower-bounded ones with terms.
  std::vector<int32_t> todo;
  for (int32_t i = 0; i < m; ++i) {
    if (qcount[i] <= 0) continue;
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    if (const int32_t r = ZLM_getconbound(task, i, &bk, &bl, &bu)) return r;
    if (bk == ZLM_BK_LO || bk == ZLM_BK_UP)
      todo.push_back(i);
    else if (bk != ZLM_BK_FR)
      return resreport_err_api_fatal_error(__FILE__, __LINE__, task, "", "");
  }

  qofactort *factor = nullptr;
  // Sized by the largest single form, as the record is reused for them in turn. n is taken before
  // variables are added, which suffices because quadratic terms refer to the original variables.
  if (const int32_t r = zolmaqo_makefactor(task, n, maxq, &factor)) return r;
  // From here on errors are carried in r instead of returned, so that control reaches
  // zolmaqo_freefactor.
  int32_t r = 0;
  form f;
  // Every form is checked before the task changes, so that a refused form
  // leaves the task as it was.
  if (qobj > 0) {
    // t does not exist yet; n is the index it will receive when it is appended below.
    r = readform(-1, n, f);
    if (r == 0) r = checkform(task, -1, qobj, f.subi.data(), f.subj.data(), f.val, f.na, f.asis,
                              f.b, factor);
  }
  for (size_t k = 0; k < todo.size() && r == 0; ++k) {
    r = readform(todo[k], 0, f);
    if (r == 0)
      r = checkform(task, todo[k], qcount[todo[k]], f.subi.data(), f.subj.data(), f.val, f.na,
                    f.asis, f.b, factor);
  }
  std::vector<int32_t> converted;
  if (r == 0 && qobj > 0) {
    int32_t t = 0;
    r = add_var(task, ZLM_BK_FR, -kInf, kInf, &t);
    // The linear objective coefficients stay on their variables, and t with cost 1 adds the
    // quadratic part to them.
    if (r == 0) r = ZLM_putcj(task, t, 1.0);
    if (r == 0) r = readform(-1, t, f);
    if (r == 0)
      r = zolmatoconic_convertform(task, -1, qobj, f.subi.data(), f.subj.data(), f.val.data(),
                                   f.na, f.asub.data(), f.aval.data(), f.asis, f.b, factor);
    // Must follow the conversion, since readform fetches the terms from the task.
    if (r == 0) r = ZLM_putqobj(task, 0, nullptr, nullptr, nullptr);
  }
  for (size_t k = 0; k < todo.size() && r == 0; ++k) {
    r = readform(todo[k], 0, f);
    if (r == 0)
      r = zolmatoconic_convertform(task, todo[k], qcount[todo[k]], f.subi.data(), f.subj.data(),
                                   f.val.data(), f.na, f.asub.data(), f.aval.data(), f.asis, f.b,
                                   factor);
    if (r == 0) converted.push_back(todo[k]);
  }
  zolmaqo_freefactor(task, &factor);
  if (r != 0) return r;
  // Reached only when the whole conversion succeeded. The old row's content now lives in the
  // appended rows and cone, so its bound, quadratic terms and linear entries are removed while its
  // index stays in use.
  for (auto it = converted.rbegin(); it != converted.rend() && r == 0; ++it) {
    r = ZLM_putconbound(task, *it, ZLM_BK_FR, 0.0, 0.0);
    if (r == 0) r = ZLM_putqconk(task, *it, 0, nullptr, nullptr, nullptr);
    if (r == 0) r = ZLM_putarow(task, *it, 0, nullptr, nullptr);
  }
  return r;
}

}  // namespace

ZLMrescodee ZLM_toconic(ZLMtask_t task)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  systimert start;
  sysenv_timerstart(task->sys, &start);
  int32_t r = zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_TO_CONIC);
  cottont *own = nullptr;
  if (r == 0 && !task->cotton) {
    // Created only when the task has none, and own remembers that it must be released here; one
    // that the task already had is left alone.
    r = zolmasys_createcotton(task->env, zolmatask_getint(task, ZLM_IPAR_NUM_THREADS), &own);
    if (r == 0) task->cotton = own;
  }
  if (r == 0) r = zolmaerror_guard(task, [&] { return toconic(task); });
  if (own) {
    // Detached from the task before it is destroyed, so the task is not left pointing at a
    // released object.
    task->cotton = nullptr;
    zolmasys_destroycotton(&own);
  }
  systimert now, elapsed;
  sysenv_timerstart(task->sys, &now);
  sysenv_timerelapsed(task->sys, &elapsed, &now, &start);
  zolmainfo_putdinf(task, ZLM_DINF_TO_CONIC_TIME, sysenv_timersec(task->sys, &elapsed));
  const int32_t end = zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_TO_CONIC);
  // The time is stored and the end callback made after a failure too, but an earlier error takes
  // precedence over the callback's result.
  return r != 0 ? r : end;
}
