/*
 * Packs the input columns and vectors into storage this object owns, then points a presolve object
 * at that storage and reduces it in place. copy has to succeed before reduce, which takes the
 * matrix and the vector pointers as they stand. From then on the vectors must not be reassigned or
 * resized while obj lives, since it keeps raw pointers into them until the destructor releases it.
 */
#include "prslv/linearcopy.h"

#include <algorithm>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"

prslv_linearcopy::~prslv_linearcopy()
{
  // obj refers to the matrix and the vectors, so it is restored and freed before the matrix goes.
  if (obj) {
    prslv_restore_problem(&settings, obj);
    prslv_free(&obj);
  }
  spmat_destroy(&a);
}

bool prslv_linearcopy::copy(mathenvt *menv, const prslv_linearinput &in)
{
  const int32_t m = in.numcon, n = in.numvar;
  cc.assign(m, 0.0);
  if (in.cc) cc.assign(in.cc, in.cc + m);
  c.assign(in.c, in.c + n);
  bkc.assign(in.bkc, in.bkc + m);
  blc.assign(in.blc, in.blc + m);
  buc.assign(in.buc, in.buc + m);
  bkx.assign(in.bkx, in.bkx + n);
  blx.assign(in.blx, in.blx + n);
  bux.assign(in.bux, in.bux + n);
  const spmatt *pa = in.a;
  int64_t nnz = 0;
  for (int32_t j = 0; j < n; ++j) nnz += pa->end[j] - pa->begin[j];
  a = spmat_create(sys, menv, std::max(n, 1), std::max(m, 1));
  if (!a) return false;
  spmat_setnvec(a, n);
  spmat_setvlen(a, m);
  // With nnz = 90 and m = 10 this asks for 90 + 30 + 10 = 130 entries; the floor of 1 covers an
  // empty problem.
  if (spmat_reservennz(__FILE__, __LINE__, a, std::max<int64_t>(nnz + nnz / 3 + m, 1)) != 1)
    return false;
  std::vector<int64_t> ends(std::max(n, 1));
  std::vector<int32_t> index(std::max<int64_t>(nnz, 1));
  std::vector<double> value(std::max<int64_t>(nnz, 1));
  int64_t at = 0;
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t e = pa->begin[j]; e < pa->end[j]; ++e, ++at) {
      index[at] = pa->index[e];
      value[at] = pa->value[e];
    }
    ends[j] = at;
  }
  if (n > 0) spmat_load(a, ends.data(), index.data(), value.data());
  if (spmat_setlimit(a, a->size - m) != 1)
    sysenv_fatal(sys, __FILE__, __LINE__, "%s", "Could not set max sze");
  return true;
}

int32_t prslv_linearcopy::reduce(bufenv *buf1, bufenv *buf2, mathenvt *menv,
                                 const prslv_linearinput &in, void *handle,
                                 prslv_progressfunc progress)
{
  obj = prslv_create(sys, buf1, buf2, menv, in.numcon, in.numvar);
  if (!obj) return 1;
  obj->numcon = in.numcon;
  obj->numvar = in.numvar;
  obj->cc = cc.data();
  obj->cx = c.data();
  obj->cfix = in.cfix;
  obj->a = a;
  obj->bkc = bkc.data();
  obj->blc = blc.data();
  obj->buc = buc.data();
  obj->bkx = bkx.data();
  obj->blx = blx.data();
  obj->bux = bux.data();
  int32_t code =
      prslv_reduce(&settings, obj, &link, &stats, handle, progress, 0, nullptr, 0, nullptr);
  if (code == PRSLV_MAXREDUCTIONS || code == PRSLV_DUALIZE || code == PRSLV_FOLD ||
      code == PRSLV_DUALIZE_FOLD)
    code = 0;
  // Lifts the limit set by copy, whatever code the reduction gave.
  if (spmat_setlimit(a, a->size) != 1)
    sysenv_fatal(sys, __FILE__, __LINE__, "%s", "Coul not reset acol maxsze");
  return code;
}
