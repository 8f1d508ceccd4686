// Work record of the `ipo` optimizer: everything one run derives from the
// problem record (sizes per cone type, data norms, the barrier degree, the
// per-group and per-cone bookkeeping, the scaling of the iterate, the two
// scaling-factor sets, the listed entries of the extra column, the link
// detection of the second block and the residual vectors), its release,
// the scratch-buffer helpers and the accessors of the per-cone data.
// Creation returns 0, 1 when an allocation fails, or the profile's status.
#include <cmath>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {

// A length of zero or less yields null without counting as a failure, so an absent block (m₂ = 0,
// say) simply has no array. The failed flag is only ever raised, so a caller can run a whole
// series of allocations and test it once at the end.
double *dalloc(ipoprobt *prob, int64_t n, bool *failed)
{
  if (n <= 0) return nullptr;
  double *p = prob->menv->k.calloc(prob->menv, __FILE__, __LINE__, n);
  if (!p) *failed = true;
  return p;
}

// Same contract as dalloc, but the memory comes from the environment instead of the math kernels.
// ipo_aux_free must therefore release it with sysenv_free and not with freebuf.
template <typename T>
T *ialloc(ipoprobt *prob, int64_t n, bool *failed)
{
  if (n <= 0) return nullptr;
  T *p = static_cast<T *>(sysenv_calloc(prob->env, __FILE__, __LINE__, static_cast<size_t>(n), sizeof(T)));
  if (!p) *failed = true;
  return p;
}

// Larger of the two, ignoring a NaN on either side: (NaN, 3) and (3, NaN) both give 3, because the
// comparison with a NaN b is false. The result is NaN only when both are.
double nanmax(double a, double b) { return (std::isnan(a) || b > a) ? b : a; }

// Classifies a cone group by the first coordinate of its lists. The five positions in listdesc
// bound four consecutive ranges of coordlist, the last of which, d[3] to d[4], is the entry list.
// The answer is 0 when all ranges are empty, and otherwise 1 or 2.
uint32_t groupmodeof(const ipoprobt *prob, int32_t g)
{
  const int32_t *d = prob->listdesc + 5 * static_cast<int64_t>(g);
  if (d[4] == d[3] && d[3] == d[0]) return 0;
  const int32_t *L = prob->coordlist;
  if (prob->type[g] == IPO_CONE_QUAD) {
    // A quadratic group gets mode 1 only when its entry list begins with coordinate 0, and a group
    // without an entry list gets mode 2.
    if (d[4] > d[3]) return L[d[3]] == 0 ? 1 : 2;
    return 2;
  }
  if (d[4] > d[3]) {
    int32_t r = L[d[3]];
    if (r > 1) return 2;
    // For a rotated cone coordinates 0 and 1 are partners. With r = 0 first in the entry list, a
    // first range that starts with coordinate 1 gives mode 2; if none of the three ranges starts
    // with the partner, the mode is 1.
    for (int32_t k = 0; k < 3; ++k)
      if (d[k + 1] > d[k] && L[d[k]] == 1 - r) return 2;
    return 1;
  }
  return 2;
}

// Whether entry var of group g is listed in the extra column: all entries
// of a group with an entry list and those with a bound row (a problem
// without bound rows may have no bound-row arrays).
bool islisted(const ipoauxt *w, int32_t g, int32_t var)
{
  return ipo_aux_listlen(w, g) > 0 || (w->prob->m2 > 0 && w->prob->b2col.count[var] != 0);
}

// Number of listed entries; none without bound or fixed rows.
int64_t listedlength(const ipoauxt *w)
{
  const ipoprobt *prob = w->prob;
  if (prob->m2 < 1 && prob->m3 < 1) return 0;
  int64_t len = 0;
  for (int32_t g = prob->g0; g < prob->G; ++g)
    for (int32_t i = 0; i < prob->count[g] * prob->dim[g]; ++i)
      len += islisted(w, g, prob->offset[g] + i);
  return len;
}

// Must walk the groups and apply islisted exactly as listedlength does, since that count sized
// listedpos. Groups before g₀ keep the zeros of their allocation.
void buildlisted(ipoauxt *w)
{
  ipoprobt *prob = w->prob;
  int64_t len = 0;
  for (int32_t g = prob->g0; g < prob->G; ++g) {
    w->groupfirstlisted[g] = static_cast<int32_t>(len);
    int32_t size = prob->count[g] * prob->dim[g];
    for (int32_t i = 0; i < size; ++i) {
      int32_t var = prob->offset[g] + i;
      // Positions are stored relative to the main entries: with m₂ = 3, variable 7 is stored as 4.
      if (islisted(w, g, var)) w->listedpos[len++] = var - prob->m2;
    }
    w->grouplisted[g] = static_cast<int32_t>(len) - w->groupfirstlisted[g];
  }
  w->listedcount = len;
}

// Sets linkflag when, among the groups from g₀ on, B₂ touches exactly one group, has m₂ entries
// there and forms the identity on it. Any deviation returns early with the flag 0 and the group −1
// set at the top.
void detectlinks(ipoauxt *w)
{
  ipoprobt *prob = w->prob;
  w->linkflag = 0;
  w->linkgroup = -1;
  int32_t found = -1, groups = 0;
  for (int32_t g = prob->g0; g < prob->G; ++g) {
    int32_t size = prob->count[g] * prob->dim[g];
    int64_t sum = 0;
    for (int32_t i = 0; i < size; ++i) sum += prob->b2col.count[prob->offset[g] + i];
    if (sum == 0) continue;
    // Cheap rejection before looking at single entries: the group must have m₂ variables and hold
    // m₂ entries in total. The loop further down then checks that variable i has one entry, in row
    // i, with value exactly 1.
    if (sum != prob->m2 || size != prob->m2) return;
    found = g;
    ++groups;
  }
  if (groups != 1) return;
  for (int32_t i = 0; i < prob->m2; ++i) {
    int32_t var = prob->offset[found] + i;
    if (prob->b2col.count[var] != 1) return;
    int64_t k = prob->b2col.start[var];
    if (prob->b2col.idx[k] != i || prob->b2col.val[k] != 1.0) return;
  }
  w->linkflag = 1;
  w->linkgroup = found;
}

}  // namespace

// The record is handed out before anything else can fail, so after a non-zero return the caller
// can still pass it to ipo_aux_free. The zeroed allocation matters: counts are accumulated from 0,
// unset pointers are null and regmade starts at 0.
int32_t ipo_aux_create(ipoprobt *prob, ipoauxt **out)
{
  sysenvt *env = prob->env;
  ipoauxt *w = static_cast<ipoauxt *>(sysenv_calloc(env, __FILE__, __LINE__, 1, sizeof(ipoauxt)));
  *out = w;
  if (!w) return 1;
  w->prob = prob;
  for (int32_t g = 0; g < prob->G; ++g) {
    uint32_t t = prob->type[g];
    if (t < 6) {
      w->conecount[t] += prob->count[g];
      w->entrycount[t] += prob->count[g] * prob->dim[g];
    }
  }
  w->nq = static_cast<int64_t>(w->conecount[IPO_CONE_QUAD]) + w->conecount[IPO_CONE_ROTQ];
  // All three stores are needed even without quadratic cones, because R₁'s column count and the
  // copies into rstore are read unconditionally.
  IPO_ASSERT(env, prob->R1 && prob->R2 && prob->R3);
  const int64_t n = prob->n, main = prob->n - prob->m2;
  bool failed = false;
  w->Ax1 = dalloc(prob, prob->m1, &failed);
  w->Ax2 = dalloc(prob, prob->m2, &failed);
  w->Ax3 = dalloc(prob, prob->m3, &failed);
  w->Aty = dalloc(prob, n, &failed);
  w->scratch = dalloc(prob, n, &failed);
  w->groupmode = ialloc<uint32_t>(prob, prob->G, &failed);
  // The factorization's c has the listed entries of the quadratic cones
  // zeroed; without such cones it is c itself, shared.
  bool conic = false;
  for (int32_t g = 0; g < prob->G; ++g)
    conic = conic || prob->type[g] == IPO_CONE_QUAD || prob->type[g] == IPO_CONE_ROTQ;
  w->cfactorowned = conic ? 1 : 0;
  w->cfactor = conic ? dalloc(prob, n, &failed) : prob->c;
  w->firstcone = ialloc<int32_t>(prob, prob->G, &failed);
  w->eta = dalloc(prob, w->nq, &failed);
  w->w = dalloc(prob, n, &failed);
  w->lambda = dalloc(prob, n, &failed);
  w->dinvsqrt = dalloc(prob, main, &failed);
  w->dinv = dalloc(prob, main, &failed);
  w->d = dalloc(prob, main, &failed);
  w->pairs = dalloc(prob, prob->R1->ncols, &failed);
  spm32t *stores[3] = {prob->R1, prob->R2, prob->R3};
  w->rd = dalloc(prob, n, &failed);
  w->rp1 = dalloc(prob, prob->m1, &failed);
  w->rp2 = dalloc(prob, prob->m2, &failed);
  w->rp3 = dalloc(prob, prob->m3, &failed);
  // The listed entries of the extra column, sized by their count (one kept).
  const int64_t listed = listedlength(w) + 1;
  // The extra element keeps the length above zero, so both arrays exist even when nothing is
  // listed.
  w->listedpos = ialloc<int32_t>(prob, listed, &failed);
  w->listedval = dalloc(prob, listed, &failed);
  w->grouplisted = ialloc<int32_t>(prob, prob->G, &failed);
  w->groupfirstlisted = ialloc<int32_t>(prob, prob->G, &failed);
  // The link accumulator shifts the diagonal of the main entries by the
  // bound rows' terms and gives the free and cone groups their zero shift;
  // a problem of nonnegative entries alone without bound rows needs none.
  bool shifted = prob->m2 > 0;
  for (int32_t g = 0; g < prob->G; ++g) shifted = shifted || prob->type[g] != IPO_CONE_LINEAR;
  if (shifted) w->linkacc = dalloc(prob, n, &failed);
  if (failed) return 1;
  int32_t r = ipo_profile_create(env, &w->profile, prob->profentries, prob->profwork, prob->proftime);
  if (r) return r;

  w->minstep = 1e-5;
  w->stepfrac = 0.9999;
  w->gamma0 = 1e-8;
  w->sigmamin = 1e-14;
  w->resred = 0.1;
  w->factormode = 0;
  int32_t maxcor = prob->param.ipar[IPO_IPAR_MAXCOR];
  // A negative limit selects 4, while 0 stays 0. The value in effect goes to the counter and the
  // parameter itself is left unchanged.
  prob->counters[4] = maxcor < 0 ? 4 : maxcor;
  prob->counters[5] = 0;
  prob->counters[6] = 0;

  // Barrier degree: free entries add nothing, each nonnegative entry adds 1 and each quadratic or
  // rotated cone adds 2 whatever its dimension. The pair (τ, κ) adds the final 1. Five nonnegative
  // entries and two quadratic cones of dimension 4 give 5 + 4 + 1 = 10.
  double nu = 0;
  for (int32_t g = 0; g < prob->G; ++g) {
    switch (prob->type[g]) {
      case IPO_CONE_FREE: break;
      case IPO_CONE_LINEAR: nu += static_cast<double>(prob->count[g]) * prob->dim[g]; break;
      case IPO_CONE_QUAD:
      case IPO_CONE_ROTQ: nu += 2.0 * prob->count[g]; break;
      default:
        sysenv_printf(env, "Unhandled cone type\n");
        IPO_ASSERT(env, false);
    }
  }
  w->nu1 = 1.0 + nu;

  mathenvt *me = prob->menv;
  w->bnorm1 = me->k.amax(prob->m1, prob->b1, 1);
  w->bnorm2 = me->k.amax(prob->m2, prob->b2, 1);
  w->bnorm3 = me->k.amax(prob->m3, prob->b3, 1);
  w->bnorm = nanmax(nanmax(w->bnorm1, w->bnorm2), w->bnorm3);
  w->cnorm = me->k.amax(prob->n, prob->c, 1);
  w->anorm = spmat_maxabs(prob->A1);
  // anorm measures A₁ alone. Once bound or fixed rows exist the floor is 1, so anorm = 0.02 gives
  // 1 with such rows and stays 0.02 without them.
  w->anormfloor = (prob->m2 < 1 && prob->m3 < 1) ? w->anorm : nanmax(w->anorm, 1.0);
  w->bscale = 1.0 + w->bnorm;
  w->cscale = 1.0 + w->cnorm;

  for (int32_t g = 0; g < prob->G; ++g) {
    uint32_t t = prob->type[g];
    w->groupmode[g] = (t == IPO_CONE_QUAD || t == IPO_CONE_ROTQ) ? groupmodeof(prob, g) : 0;
  }
  // Uses the same condition as listedlength; without such rows listedpos has room for a single
  // element only.
  if (prob->m2 > 0 || prob->m3 > 0) buildlisted(w);

  if (n > 0 && w->cfactorowned) me->k.copy(prob->n, prob->c, 1, w->cfactor, 1);
  for (int32_t g = 0; g < prob->G; ++g) {
    uint32_t t = prob->type[g];
    IPO_ASSERT(env, t <= IPO_CONE_ROTQ);
    // This skip also protects the caller's data: when cfactor is shared with c there is no cone
    // group, so nothing below writes to it.
    if (t < IPO_CONE_QUAD) continue;
    const int32_t *L = ipo_aux_list(w, g);
    int32_t len = ipo_aux_listlen(w, g);
    // The list holds coordinates within one cone and applies to every cone of the group. With
    // offset 10, dimension 4, two cones and list {0, 2}, entries 10, 12, 14 and 16 become zero.
    for (int32_t j = 0; j < prob->count[g]; ++j)
      for (int32_t p = 0; p < len; ++p)
        w->cfactor[prob->offset[g] + j * prob->dim[g] + L[p]] = 0.0;
  }
  w->boosted = 0;
  w->boosts = 0;
  // Numbers the cones consecutively across groups, which is how eta is indexed. A linear group,
  // three quadratic cones and two rotated cones get first indexes −1, 0 and 3.
  int32_t cones = 0;
  for (int32_t g = 0; g < prob->G; ++g) {
    uint32_t t = prob->type[g];
    if (t == IPO_CONE_QUAD || t == IPO_CONE_ROTQ) {
      w->firstcone[g] = cones;
      cones += prob->count[g];
    } else {
      w->firstcone[g] = -1;
    }
  }
  // Each rstore is a member-wise copy of the caller's store with its values detached, so the
  // second scaling set cannot write into R₁, R₂ or R₃. ipo_aux_makeregular attaches arrays of its
  // own.
  for (int32_t i = 0; i < 3; ++i) {
    w->rstore[i] = *stores[i];
    w->rstore[i].values = nullptr;
  }
  if (prob->m2 > 0) detectlinks(w);
  else {
    w->linkflag = 0;
    w->linkgroup = -1;
  }
  return 0;
}

// Allocates the second scaling set on first need; later calls return at once. regmade is set only
// after every allocation succeeded, and after a failure the arrays already obtained stay in the
// record for ipo_aux_free.
int32_t ipo_aux_makeregular(ipoauxt *w)
{
  if (w->regmade) return 0;
  ipoprobt *prob = w->prob;
  const int64_t n = prob->n, main = prob->n - prob->m2;
  bool failed = false;
  w->rdinvsqrt = dalloc(prob, main, &failed);
  w->rdinv = dalloc(prob, main, &failed);
  // Counterpart of d in the second set; the similarly named rd is the dual residual.
  w->rd_d = dalloc(prob, main, &failed);
  w->reta = dalloc(prob, w->nq, &failed);
  w->rw = dalloc(prob, n, &failed);
  w->rpairs = dalloc(prob, prob->R1->ncols, &failed);
  const spm32t *stores[3] = {prob->R1, prob->R2, prob->R3};
  for (int32_t i = 0; i < 3; ++i) {
    w->rstoreval[i] = dalloc(prob, stores[i]->capacity, &failed);
    w->rstore[i].values = w->rstoreval[i];
  }
  if (failed) return IPO_RESP_SPACE;
  w->regmade = 1;
  return 0;
}

// Also handles a partly built record, as the double arrays are released only where non-null. The
// caller's pointer is cleared, so a repeated call does nothing.
void ipo_aux_free(ipoauxt **work)
{
  ipoauxt *w = *work;
  if (!w) return;
  ipoprobt *prob = w->prob;
  sysenvt *env = prob->env;
  mathenvt *me = prob->menv;
  if (!w->cfactorowned) w->cfactor = nullptr;  // the problem's c, not ours
  // Every array obtained through dalloc has to appear here. The values pointers of rstore are
  // aliases of rstoreval and must not be released a second time.
  double **darrays[] = {&w->Ax1,      &w->Ax2,      &w->Ax3,      &w->Aty,       &w->scratch,
                        &w->cfactor,  &w->eta,      &w->w,        &w->lambda,    &w->dinvsqrt,
                        &w->dinv,     &w->d,        &w->rdinvsqrt, &w->rdinv,    &w->rd_d,
                        &w->reta,     &w->rw,       &w->rpairs,   &w->pairs,     &w->rstoreval[0],
                        &w->rstoreval[1], &w->rstoreval[2], &w->rd, &w->rp1,     &w->rp2,
                        &w->rp3,      &w->listedval, &w->linkacc};
  for (double **p : darrays)
    if (*p) me->k.freebuf(me, __FILE__, __LINE__, reinterpret_cast<void **>(p));
  sysenv_free(env, __FILE__, __LINE__, w->groupmode);
  sysenv_free(env, __FILE__, __LINE__, w->firstcone);
  sysenv_free(env, __FILE__, __LINE__, w->listedpos);
  sysenv_free(env, __FILE__, __LINE__, w->grouplisted);
  sysenv_free(env, __FILE__, __LINE__, w->groupfirstlisted);
  ipo_profile_free(env, &w->profile);
  sysenv_free(env, __FILE__, __LINE__, w);
  *work = nullptr;
}

// Does nothing once status is non-zero, so several requests can be chained and checked once.
// Unlike dalloc it still makes a request for a count of zero, and a null answer sets status to 1.
double *ipo_scratch_alloc(ipoprobt *prob, int64_t count, int32_t *status)
{
  if (*status != 0) return nullptr;
  void *p = bufenv_alloc("be", __LINE__, prob->scratch, sizeof(double) * static_cast<size_t>(count > 0 ? count : 0));
  if (!p) *status = 1;
  return static_cast<double *>(p);
}

void ipo_scratch_free(ipoprobt *prob, double **p)
{
  bufenv_free("be", __LINE__, prob->scratch, reinterpret_cast<void **>(p));
}

int32_t ipo_aux_listlen(const ipoauxt *w, int32_t g)
{
  const int32_t *d = w->prob->listdesc + 5 * static_cast<int64_t>(g);
  return d[4] - d[3];
}

const int32_t *ipo_aux_list(const ipoauxt *w, int32_t g)
{
  return w->prob->coordlist + w->prob->listdesc[5 * static_cast<int64_t>(g) + 3];
}

// Meaningful only for quadratic and rotated groups, since firstcone is −1 for the others.
int32_t ipo_aux_coneindex(const ipoauxt *w, int32_t g, int32_t j) { return w->firstcone[g] + j; }

// The cones of a group lie one after another from its offset: offset 10, dimension 4 and j = 2
// give position 18. The product is formed in 64 bits.
double *ipo_aux_conew(const ipoauxt *w, int32_t g, int32_t j)
{
  return w->w + w->prob->offset[g] + static_cast<int64_t>(w->prob->dim[g]) * j;
}

double *ipo_aux_eta(const ipoauxt *w) { return w->eta; }

double *ipo_aux_coneeta(const ipoauxt *w, int32_t g, int32_t j)
{
  return w->eta + w->firstcone[g] + j;
}

double *ipo_aux_conelambda(const ipoauxt *w, int32_t g, int32_t j)
{
  return w->lambda + w->prob->offset[g] + static_cast<int64_t>(w->prob->dim[g]) * j;
}

// Reads through reg, which neither ipo_aux_create nor ipo_aux_makeregular fills, so it must be set
// before this call.
double *ipo_aux_regconew(const ipoauxt *w, int32_t g, int32_t j)
{
  return w->reg.conevec + w->prob->offset[g] + static_cast<int64_t>(w->prob->dim[g]) * j;
}

double *ipo_aux_regeta(const ipoauxt *w) { return w->reg.coneeta; }

// A view of A₃ in which column j is column first + j of the whole matrix. Only count and start are
// shifted, because the start values are absolute positions in idx and val: with first = 5,
// start[2] is the start of column 7. Null arrays stay null.
ipo_cols ipo_cols_at(const ipoprobt *prob, int32_t first)
{
  ipo_cols c;
  c.count = prob->a3col.count ? prob->a3col.count + first : nullptr;
  c.start = prob->a3col.start ? prob->a3col.start + first : nullptr;
  c.idx = prob->a3col.idx;
  c.val = prob->a3col.val;
  return c;
}
