// Basis block ordering (see basord.h): unit columns to their own slots and
// then to the end, structural candidates through the row split of the block
// ordering, block entries into the slots of their matched rows, and the block
// moved behind the part the caller keeps working on.
#include <utility>

#include "cpub/sysenv.h"
#include "order/blkord.h"
#include "pivot/basord.h"

namespace {

constexpr const char *SRC = "src/pivot/basord";

bool unit(const basvar &b) { return b.kind == BASVAR_SLACK || b.kind == BASVAR_ARTIFICIAL; }

void swappositions(int32_t *order, int32_t *invorder, int32_t a, int32_t b)
{
  std::swap(order[a], order[b]);
  invorder[order[a]] = a;
  invorder[order[b]] = b;
}

}  // namespace

int32_t basord_reduce(sysenvt *env, int32_t nvars, int32_t n, int32_t *invorder, int32_t *order,
                      int32_t nkept, int32_t *kept, const spmatt *arow, const spmatt *acol,
                      basvar *basis, int64_t ilen, int32_t *iwork, int64_t vlen, int32_t *vwork)
{
  if (ilen < 6 * static_cast<int64_t>(n)) sysenv_fatal(env, SRC, __LINE__, "Work space(integer)");
  if (vlen < nvars) sysenv_fatal(env, SRC, __LINE__, "Work space");
  int32_t *flags = iwork + n;
  for (int32_t k = 0; k < n; ++k) flags[k] = 0;
  for (int32_t t = 0; t < nkept; ++t) {
    const int32_t pos = invorder[kept[t]];
    if (pos < 0 || pos >= n) sysenv_fatal(env, SRC, __LINE__, "rset inew[rset[k]]>=nrowc ");
    flags[pos] = 1;
  }
  // Unit columns to the slots of their own rows; flags travel with entries.
  for (int32_t k = 0; k < n;) {
    const int32_t slot = order[k];
    const basvar b = basis[slot];
    if (!unit(b) || b.index == slot) {
      ++k;
      continue;
    }
    const int32_t other = b.index;
    if (other < 0 || other >= n) sysenv_fatal(env, SRC, __LINE__, "i!=j");
    if (unit(basis[other]) && basis[other].index == other)
      sysenv_fatal(env, SRC, __LINE__, "i!=j");
    std::swap(basis[slot], basis[other]);
    std::swap(flags[k], flags[invorder[other]]);
  }
  // Unflagged unit columns to the end.
  int32_t e = n;
  for (int32_t k = 0; k < e;) {
    const int32_t slot = order[k];
    if (flags[k] || !unit(basis[slot])) {
      ++k;
      continue;
    }
    if (basis[slot].index != slot) sysenv_fatal(env, SRC, __LINE__, "i!=j");
    swappositions(order, invorder, k, e - 1);
    std::swap(flags[k], flags[e - 1]);
    --e;
    if (flags[e]) sysenv_fatal(env, SRC, __LINE__, "unfin[nrowc]");
  }
  // Structural candidates: variables in [0, e) without a flag.
  int32_t *candvars = iwork, *candslots = flags, ncand = 0;
  for (int32_t k = 0; k < e; ++k) {
    const int32_t slot = order[k];
    if (flags[k] || basis[slot].kind != BASVAR_VARIABLE) continue;
    candslots[ncand] = slot;
    candvars[ncand] = basis[slot].index;
    ++ncand;
  }
  const int32_t blk = blkord_rowsplit(env, nvars, arow, acol, e, order, invorder, ncand, candvars,
                                      candslots, ilen - 2 * static_cast<int64_t>(n), iwork + 2 * n,
                                      vlen, vwork);
  int32_t *tags = iwork + 2 * n;
  for (int32_t k = 0; k < e; ++k) tags[k] = 0;
  for (int32_t t = 0; t < ncand; ++t) {
    const basvar &b = basis[candslots[t]];
    if (b.kind != BASVAR_VARIABLE) sysenv_fatal(env, SRC, __LINE__, t < blk ? "%s" : "1. cmark", "");
    if (b.index != candvars[t]) sysenv_fatal(env, SRC, __LINE__, t < blk ? "%s" : "2. cmark", "");
    tags[invorder[candslots[t]]] = t < blk ? 2 : 1;
  }
  // Block entries into the slots at positions [0, blk).
  int32_t j = e;
  for (int32_t k = 0; k < j;) {
    if (tags[k] == 2) {
      ++k;
      continue;
    }
    std::swap(basis[order[k]], basis[order[j - 1]]);
    std::swap(tags[k], tags[j - 1]);
    --j;
  }
  if (j != blk) sysenv_fatal(env, SRC, __LINE__, "t!=blksze");
  int32_t nk = 0;
  for (int32_t k = blk; k < e; ++k) {
    if (tags[k] != 0) continue;
    if (nk < nkept) kept[nk] = order[k];
    ++nk;
  }
  if (nk != nkept) sysenv_fatal(env, SRC, __LINE__, "last t!=rsze");
  for (int32_t l = 0; l < blk; ++l) {
    if (tags[l] != 2) sysenv_fatal(env, SRC, __LINE__, "jsta[k]!=2");
    swappositions(order, invorder, l, e - 1 - l);
  }
  return n - (e - blk);
}
