// Parallel vectors of a sparse vector set: groups of candidate vectors with
// the same pattern of considered indices whose values, scaled by each
// vector's signed largest considered value, agree within a tolerance. The
// pattern and value refinements are those of the duplicate-class search;
// all work memory is the caller's, and too little of it is fatal.
#include "cpub/spmat.h"

#include "cpub/dupsub_core.h"
#include "cpub/sysenv.h"

#include <algorithm>

namespace {

void checksupply(sysenvt *env, int line, int64_t demand, int64_t supply)
{
  sysenv_checkspace(env, __FILE__, line, static_cast<uint64_t>(demand),
                    static_cast<uint64_t>(std::max<int64_t>(supply, 0)));
}

}  // namespace

void spmat_duplicates(double tol, const spmatt *m, const int32_t *mask, int32_t *ngroups,
                      int32_t *list, int32_t *next, int32_t *pos_work, int64_t pos_supply,
                      int32_t *bucket_work, int64_t bucket_supply, double *scale_work,
                      int64_t scale_supply)
{
  sysenvt *env = m->sysenv;
  int64_t n = m->nvec;
  checksupply(env, __LINE__, 3 * n, pos_supply);
  checksupply(env, __LINE__, m->vlen, bucket_supply);
  checksupply(env, __LINE__, 2 * n, scale_supply);
  dupsub_ranges set{m->begin, m->end};
  dupsub_partition(env, m->nvec, set, m->index, mask, ngroups, list, next, pos_work, bucket_work);
  dupsub_splitwork work{pos_work, scale_work, scale_work + n, pos_work + n, pos_work + 2 * n};
  dupsub_split(env, tol, m->nvec, set, m->index, mask, m->value, ngroups, list, next, work);
}
