// Column replacement entries of the lu object: from the entering column
// itself (forward solve through L and the etas gives the spike) or from a
// spike the caller already has. Both find the rows that the elimination of
// the leaving column's pivot row reaches (unit Uᵀ solve) and hand over to the
// Forrest–Tomlin kernel of luupdate.
//
// Integer work: nrow entries for the row list plus 2·nrow for the unit solve
// and the eta indices (3·nrow in all); markers: nrow + 2·ncol entries, zero on
// entry and on return; double work: 2·ncol.
#include "cpub/sysenv.h"
#include "lu/lu.h"

namespace {

constexpr const char *SRC = "src/lu/luupd";

}  // namespace

int32_t luupd_replacecol(lut *o, int32_t leaving, int32_t entering, int32_t *k, double *x,
                         int32_t *list, int64_t *worktotal, int64_t ilen, int32_t *iwork,
                         int64_t marklen, int32_t *marks, int64_t dlen, double *dwork)
{
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 3 && marklen >= o->nrow);
  sysenv_checkspace(o->env, SRC, __LINE__, 2 * static_cast<uint64_t>(o->nrow),
                    static_cast<uint64_t>(ilen));
  sysenv_checkspace(o->env, SRC, __LINE__, o->nrow, static_cast<uint64_t>(dlen));
  for (int32_t t = 0; t < *k; ++t) marks[list[t]] = 1;
  int64_t w = 0;
  lufslv_solvesparse(o, x, k, list, marks, static_cast<int32_t>(ilen < INT32_MAX ? ilen : INT32_MAX),
                     iwork, dwork, &w);
  if (worktotal) *worktotal = w;
  for (int32_t t = 0; t < *k; ++t) marks[list[t]] = 0;
  return luupd_solveandupdate(o, leaving, entering, *k, x, list, worktotal, ilen, iwork, marklen,
                              marks, dlen, dwork);
}

int32_t luupd_solveandupdate(lut *o, int32_t leaving, int32_t entering, int32_t spikelen,
                             double *spike, int32_t *spikelist, int64_t *worktotal, int64_t ilen,
                             int32_t *iwork, int64_t marklen, int32_t *marks, int64_t dlen,
                             double *dwork)
{
  const int32_t nrow = o->nrow;
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 3);
  sysenv_checkspace(o->env, SRC, __LINE__, 3 * static_cast<uint64_t>(nrow),
                    static_cast<uint64_t>(ilen));
  int32_t rowlen = 0;
  int64_t uw = 0;
  lubslv_unitusolve(o, leaving, &rowlen, iwork, nullptr, nullptr, nullptr, &uw, nrow,
                    iwork + nrow, static_cast<int32_t>(marklen < INT32_MAX ? marklen : INT32_MAX),
                    marks, nullptr);
  int64_t kw = 0;
  int32_t res = luupdate_update(o, leaving, entering, rowlen, iwork, spikelen, spike, spikelist,
                                &kw, ilen - nrow, iwork + nrow, marklen, dlen, dwork);
  if (worktotal) *worktotal += kw;
  return res;
}
