// The factor of part of a basis (purify_subbasis.h).
#include "lo/purify_subbasis.h"

#include <utility>

// The map belongs to the caller and is written for the rows R only, so building and ending a part
// costs k steps rather than m. Parts alive together on one map need disjoint rows.
purify_subbasis::purify_subbasis(sysenvt *sys, const lopro &view, std::vector<int32_t> &map,
                                 std::vector<int32_t> partrows, std::vector<int32_t> partheading)
    : lp(view), rowmap(map), rows(std::move(partrows)), heading(std::move(partheading))
{
  const int32_t k = static_cast<int32_t>(rows.size());
  for (int32_t i = 0; i < k; ++i) rowmap[rows[i]] = i;
  fac.create(sys, k);
  vec.assign(static_cast<size_t>(k), 0.0);
}

purify_subbasis::~purify_subbasis()
{
  for (int32_t r : rows) rowmap[r] = -1;
}

void purify_subbasis::factor(std::vector<int32_t> &dropped, purify_progressstate *prog)
{
  stale = false;
  const int32_t k = static_cast<int32_t>(rows.size());
  part.m = k;
  part.n = k;
  // Columns k to 2k-1 are the part's logicals, which is how a repaired position is told from a
  // kept one below.
  part.ntot = 2 * k;
  part.cbeg.assign(1, 0);
  part.cidx.clear();
  part.cval.clear();
  work = 0;
  for (int32_t j : heading) {
    if (j >= lp.n) {
      // A heading logical lies in R (the part is square in R).
      part.cidx.push_back(rowmap[j - lp.n]);
      part.cval.push_back(1.0);
      work += 68;
    } else {
      for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) {
        const int32_t i = rowmap[lp.cidx[e]];
        // Entries outside R are skipped, which keeps the part k by k.
        if (i < 0) continue;
        part.cidx.push_back(i);
        part.cval.push_back(lp.cval[e]);
      }
      work += 68 * (lp.cbeg[j + 1] - lp.cbeg[j]);
    }
    part.cbeg.push_back(static_cast<int64_t>(part.cidx.size()));
  }
  work += 12 * static_cast<int64_t>(part.cidx.size());
  std::vector<int32_t> head(static_cast<size_t>(k)), old;
  for (int32_t p = 0; p < k; ++p) head[p] = p;
  const int64_t before = fac.work;
  purify_factor(fac, part, head.data(), &old, prog);
  work += fac.work - before;
  for (int32_t p = 0; p < k; ++p) {
    // An index of k or more is the logical of part row head[p] - k: with k = 3, head[1] = 5 puts
    // lp.n + rows[2] into heading[1].
    if (head[p] < k) continue;
    dropped.push_back(heading[p]);
    heading[p] = lp.n + rows[head[p] - k];
  }
}

void purify_subbasis::inverserow(int32_t p, double *rho, std::vector<int32_t> &rlist)
{
  vec[p] = 1.0;
  fac.btran(vec.data(), &p, 1);
  rlist.clear();
  for (int32_t t = 0; t < fac.nresult(); ++t) {
    const int32_t i = fac.result()[t];
    if (vec[i] != 0.0) {
      rho[rows[i]] = vec[i];
      rlist.push_back(rows[i]);
    }
    // Cleared even where the entry was zero, since the next solve relies on vec being all zero.
    vec[i] = 0.0;
  }
}

void purify_subbasis::column(int32_t q, double *out, std::vector<int32_t> &plist)
{
  load(q);
  fac.ftran(vec.data(), list.data(), static_cast<int32_t>(list.size()), true);
  plist.clear();
  for (int32_t t = 0; t < fac.nresult(); ++t) {
    const int32_t p = fac.result()[t];
    if (vec[p] != 0.0) {
      out[p] = vec[p];
      plist.push_back(p);
    }
    vec[p] = 0.0;
  }
}

void purify_subbasis::load(int32_t q)
{
  list.clear();
  auto add = [&](int32_t r, double v) {
    const int32_t i = rowmap[r];
    if (i < 0) return;
    // Lists a row once while its sum is nonzero; this needs vec zero on entry.
    if (vec[i] == 0.0) list.push_back(i);
    vec[i] += v;
  };
  if (q >= lp.n) {
    add(q - lp.n, 1.0);
  } else {
    for (int64_t e = lp.cbeg[q]; e < lp.cbeg[q + 1]; ++e) add(lp.cidx[e], lp.cval[e]);
  }
}

double purify_subbasis::pivot(int32_t q, int32_t p)
{
  load(q);
  fac.ftran(vec.data(), list.data(), static_cast<int32_t>(list.size()), true);
  // Read before the clearing loop; a position the solve did not reach gives 0.
  const double piv = vec[p];
  for (int32_t t = 0; t < fac.nresult(); ++t) vec[fac.result()[t]] = 0.0;
  return piv;
}

purify_rowsets::purify_rowsets(int32_t m) : up(static_cast<size_t>(m))
{
  for (int32_t i = 0; i < m; ++i) up[i] = i;
}

// Each step points i at its grandparent: with 3→2→1→0, root(3) sets up[3] = 1, moves to 1 and
// returns 0.
int32_t purify_rowsets::root(int32_t i)
{
  while (up[i] != i) i = up[i] = up[up[i]];
  return i;
}

// The root of the first active row stays the root, and the others are hung under it. Inactive rows
// link nothing.
void purify_rowsets::join(const lopro &lp, int32_t j, const std::vector<uint8_t> &active)
{
  int32_t first = -1;
  auto add = [&](int32_t i) {
    if (!active[i]) return;
    if (first < 0)
      first = root(i);
    else
      up[root(i)] = first;
  };
  if (j >= lp.n) {
    add(j - lp.n);
    return;
  }
  for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) add(lp.cidx[e]);
}

bool purify_subbasis::replace(int32_t p, int32_t q)
{
  // The heading changes even when the update is refused, so the next factor() already builds with
  // column q.
  heading[p] = q;
  // Only factor() clears stale, so after one refusal later calls return false too.
  if (!fac.update(p)) stale = true;
  return !stale;
}
