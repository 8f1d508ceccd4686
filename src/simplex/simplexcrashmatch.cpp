// Structural matching for the crash: three cheap pairing passes order the
// rows and candidates, then a depth-first search for augmenting paths with
// look-ahead completes a maximum matching. Short work space and a broken
// search invariant are fatal; nothing is allocated.
#include "simplex/simplexcrashmatch.h"

#include "cpub/ivec.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"

namespace {

struct matcher {
  sysenvt *sys;
  const spmatt *a;
  int32_t R;
  int32_t *roworder, *rowpos, *cand;

  int64_t first(int32_t pos) const { return a->begin[cand[pos]]; }
  int64_t last(int32_t pos) const { return a->end[cand[pos]]; }
  int32_t rowposition(int64_t e) const { return rowpos[a->index[e]]; }

  void swap_rows(int32_t p, int32_t q)
  {
    ivec_swap32i(p, q, roworder);
    rowpos[roworder[p]] = p;
    rowpos[roworder[q]] = q;
  }
  void swap_cands(int32_t p, int32_t q) { ivec_swap32i(p, q, cand); }
  // The first entry of the candidate at pos whose row position lies in
  // [lo, R), scanning from entry from; -1 when none.
  int64_t find_free(int32_t pos, int64_t from, int32_t lo) const
  {
    for (int64_t e = from; e < last(pos); ++e) {
      const int32_t q = rowposition(e);
      if (q >= lo && q < R) return e;
    }
    return -1;
  }
};

// Pass 1: candidates in order of their open entry counts take the first free
// row; the paired candidates are then moved to their rows' positions.
void count_ordered_pairing(matcher &mt, int32_t m, int32_t C, int32_t *head, int32_t *link)
{
  for (int32_t h = 0; h <= m; ++h) head[h] = -1;
  for (int32_t i = 0; i < C; ++i) {
    int32_t h = 0;
    for (int64_t e = mt.first(i); e < mt.last(i); ++e) h += mt.rowposition(e) < mt.R;
    link[i] = head[h];
    head[h] = i;
  }
  int32_t k = 0;
  for (int32_t h = 0; h <= m; ++h) {
    for (int32_t i = head[h]; i != -1;) {
      const int32_t next = link[i];
      const int64_t e = mt.find_free(i, mt.first(i), k);
      if (e >= 0) {
        mt.swap_rows(k, mt.rowposition(e));
        link[i] = k++;
      } else {
        link[i] = mt.R;
      }
      i = next;
    }
  }
  for (int32_t i = 0; i < C; ++i)
    if (link[i] < mt.R) mt.swap_cands(link[i], i);
}

// Passes 2 and 3: singleton columns, then the first free row of each column.
int32_t cheap_pairing(matcher &mt, int32_t C)
{
  int32_t i = 0;
  for (int32_t k = 0; k < C && i < mt.R; ++k) {
    if (mt.last(k) - mt.first(k) != 1) continue;
    const int32_t q = mt.rowposition(mt.first(k));
    if (q < i || q >= mt.R) continue;
    mt.swap_rows(i, q);
    mt.swap_cands(i, k);
    ++i;
  }
  for (int32_t k = i; k < C && i < mt.R; ++k) {
    const int64_t e = mt.find_free(k, mt.first(k), i);
    if (e < 0) continue;
    mt.swap_rows(i, mt.rowposition(e));
    mt.swap_cands(i, k);
    ++i;
  }
  return i;
}

struct search {
  int32_t *stack, *sptr, *look, *stamp;
};

// Moves the rows along the path so that every paired position keeps a row
// of its candidate and the free row's position takes the starting row.
void augment(matcher &mt, const int32_t *path, int32_t len)
{
  const int32_t aside = mt.roworder[path[0]];
  for (int32_t i = 0; i + 1 < len; ++i) {
    mt.roworder[path[i]] = mt.roworder[path[i + 1]];
    mt.rowpos[mt.roworder[path[i]]] = path[i];
  }
  mt.roworder[path[len - 1]] = aside;
  mt.rowpos[aside] = path[len - 1];
}

// Searches an augmenting path from paired position p0 for step k; true when
// one was found and applied (the row that stood at p0 ends at position k).
bool augment_from(matcher &mt, search &sr, int32_t p0, int32_t k, int32_t s)
{
  int32_t top = 0;
  sr.stack[top++] = p0;
  sr.sptr[p0] = 0;
  sr.stamp[p0] = s;
  while (top > 0) {
    const int32_t t = sr.stack[top - 1];
    if (t >= k) sysenv_fatal(mt.sys, __FILE__, __LINE__, "t>=k");
    const int64_t begin = mt.first(t), end = mt.last(t);
    const int64_t f = mt.find_free(t, begin + sr.look[t], k);
    if (f >= 0) {
      sr.look[t] = static_cast<int32_t>(f - begin + 1);
      sr.stack[top++] = mt.rowposition(f);
      augment(mt, sr.stack, top);
      mt.swap_rows(k, sr.stack[top - 1]);
      return true;
    }
    sr.look[t] = static_cast<int32_t>(end - begin);
    int32_t q = -1;
    for (; begin + sr.sptr[t] < end; ++sr.sptr[t]) {
      const int32_t p = mt.rowposition(begin + sr.sptr[t]);
      if (p < mt.R && p != t && sr.stamp[p] != s) {
        q = p;
        break;
      }
    }
    if (q >= 0) {
      sr.stamp[q] = s;
      sr.sptr[q] = 0;
      sr.stack[top++] = q;
    } else {
      --top;
    }
  }
  return false;
}

}  // namespace

int32_t simplex_crash_matching(sysenvt *sys, const spmatt *a, int32_t R, int32_t *roworder,
                               int32_t *rowpos, int32_t C, int32_t *cand, int64_t iwlen,
                               int32_t *iwork)
{
  const int32_t m = a->vlen;
  matcher mt{sys, a, R, roworder, rowpos, cand};
  sysenv_checkspace(sys, __FILE__, __LINE__, static_cast<uint64_t>(m) + 1 + C,
                    static_cast<uint64_t>(iwlen));
  count_ordered_pairing(mt, m, C, iwork, iwork + m + 1);
  sysenv_checkspace(sys, __FILE__, __LINE__, 4 * static_cast<uint64_t>(R < 0 ? 0 : R),
                    static_cast<uint64_t>(iwlen));
  search sr{iwork, iwork + R, iwork + 2 * R, iwork + 3 * R};
  ivec_zero32(R, sr.stamp);
  if (C < 1 || R < 1) return 0;
  cheap_pairing(mt, C);
  int32_t k = 0, u = 0, s = 1;
  for (;;) {
    const int32_t c = cand[k];
    const int64_t begin = a->begin[c], end = a->end[c];
    bool paired = false;
    if (begin < end) {
      int64_t e = begin;
      for (; e < end; ++e) {
        const int32_t q = rowpos[a->index[e]];
        if (q >= k && q < R) break;
      }
      sr.look[k] = static_cast<int32_t>((e < end ? e + 1 : end) - begin);
      if (e < end) {
        mt.swap_rows(k, rowpos[a->index[e]]);
        paired = true;
      } else {
        for (int64_t st = begin; st < end && !paired; ++st) {
          const int32_t p0 = rowpos[a->index[st]];
          if (p0 >= R) continue;
          paired = augment_from(mt, sr, p0, k, s);
        }
      }
    }
    if (paired) {
      ++k;
    } else {
      sr.look[k] = 0;
      mt.swap_cands(C - 1 - u, k);
      ++u;
    }
    if (k >= C - u) return k;
    ++s;
    if (k >= R) return k;
  }
}
