// Block triangular form of a square subpattern and small utilities.
//
// The maximum transversal works on positions of the row and column lists:
// a look-ahead for an unmatched row first, then a depth-first search for an
// augmenting path through matched rows (Duff's method). The blocks are the
// strongly connected components of the graph of matched pairs, found by two
// depth-first passes (the second on the reversed graph), which yields them
// in block lower triangular order. Both count their work in fixed units.
//
// Written once for both widths of the start arrays and instantiated below.
// Failure: 1 when scratch memory is missing, 2 for a structurally singular
// subpattern; position inconsistencies are fatal assertions.
#include "order/ordc.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Rounds a count of zero or less up to one element, so an empty subpattern still asks for a real
// block and a null result can be read as missing memory.
template <typename T>
T *takeint(bufenv *buf, int64_t n) {
  return ORD_BUFALLOC(buf, n > 0 ? n : 1, T);
}

}  // namespace

// Rows and columns are permuted in place. Positions below kk hold matched pairs, rowpos stays the
// inverse of rowlist, and kk never decreases. Example: column 0 has rows 0 and 1, column 1 has
// only row 0. Column 0 first takes row 0; column 1 finds no unmatched row, steps to position 0,
// and the look-ahead there finds row 1. The rows are exchanged and rowlist ends as {1, 0}.
template <typename StartT>
int32_t ordc_maxtran(sysenvt *sys, bufenv *buf, int32_t m, const int32_t *colcnt,
                     const StartT *colstart, const int32_t *rowidx, int32_t nrowlist,
                     int32_t *rowlist, int32_t k, int32_t *collist, int32_t *matched,
                     int64_t *work) {
  *matched = 0;
  *work = 0;
  int32_t nk = std::max(k, 1), nm = std::max(m, 1);
  int32_t *rowpos = takeint<int32_t>(buf, nm), *look = takeint<int32_t>(buf, nk);
  int32_t *search = takeint<int32_t>(buf, nk), *visit = takeint<int32_t>(buf, nm);
  int32_t *stack = takeint<int32_t>(buf, nm + 1);
  int32_t result = 1;
  if (rowpos && look && search && visit && stack) {
    result = 0;
    // The work figure is built from fixed weights and counts of scanned entries, not from a clock,
    // so equal input gives an equal figure.
    int64_t w = 4 * static_cast<int64_t>(m) + 68 * static_cast<int64_t>(nrowlist);
    for (int32_t r = 0; r < m; ++r) {
      // Position m marks a row outside rowlist; the range tests below rely on it being larger than
      // any list position. The visit mark -1 differs from every pass number, since passes start at
      // 1.
      rowpos[r] = m;
      visit[r] = -1;
    }
    for (int32_t i = 0; i < nrowlist; ++i) rowpos[rowlist[i]] = i;
    // The look-ahead cursor of a column is never reset. A row found matched once stays matched, so
    // entries already passed over cannot become useful again.
    for (int32_t t = 0; t < k; ++t) look[t] = 0;
    auto swaprows = [&](int32_t a, int32_t b) {
      std::swap(rowlist[a], rowlist[b]);
      rowpos[rowlist[a]] = a;
      rowpos[rowlist[b]] = b;
    };
    // Columns are addressed by position; look and search follow the column
    // when positions swap.
    auto swapcols = [&](int32_t a, int32_t b) {
      std::swap(collist[a], collist[b]);
      // The search cursor needs no exchange, because it is set to zero whenever its column joins a
      // search.
      std::swap(look[a], look[b]);
    };
    // kk counts matched pairs, aside counts columns given up and parked at the end of collist, and
    // pass stamps the current search.
    int32_t kk = 0, aside = 0, pass = 0;
    // Each round raises either kk or aside, so the loop ends after at most k rounds.
    while (kk < nrowlist && kk < k - aside) {
      int32_t c = collist[kk];
      const int32_t *rows = rowidx + colstart[c];
      int32_t len = colcnt[c], found = -1;
      for (int32_t q = 0; q < len; ++q) {
        int32_t t = rowpos[rows[q]];
        // A position from kk up to m - 1 is an unmatched row of the list; m itself is a row
        // outside it.
        if (t >= kk && t < m) {
          found = t;
          w += 76 * static_cast<int64_t>(q);
          break;
        }
      }
      if (found >= 0) {
        SYSENV_ASSERT(sys, found >= kk && found < m);
        swaprows(kk, found);
        ++kk;
        w += 204;
        continue;
      }
      w += 76 * static_cast<int64_t>(len);
      // Depth-first search from column kk through matched rows (positions
      // below kk) for a column with an unmatched row.
      ++pass;
      int32_t top = 0, freepos = -1;
      search[kk] = 0;
      int32_t cur = kk;  // column position whose entries are scanned
      while (true) {
        int32_t cc = collist[cur];
        const int32_t *cr = rowidx + colstart[cc];
        int32_t clen = colcnt[cc];
        // Column kk skips the look-ahead because the scan above has just shown that it has no
        // unmatched row.
        if (cur != kk) {
          // Look-ahead of the matched column at position cur.
          for (; look[cur] < clen; ++look[cur]) {
            int32_t t = rowpos[cr[look[cur]]];
            if (t >= kk && t < m) {
              freepos = t;
              break;
            }
          }
          w += 76;
          if (freepos >= 0) break;
        }
        int32_t next = -1;
        for (; search[cur] < clen; ++search[cur]) {
          int32_t t = rowpos[cr[search[cur]]];
          // The test t < kk also rejects rows outside the list, whose position is m. Positions can
          // serve as visit indices because no row moves while the search runs.
          if (t < kk && visit[t] != pass) {
            next = t;
            // Step past this entry first, so that a return to this column after a dead end resumes
            // with the next one.
            ++search[cur];
            break;
          }
        }
        w += 76;
        if (next >= 0) {
          SYSENV_ASSERT(sys, next < kk);
          // A position is stacked at most once per pass, which bounds both the search and the
          // stack depth by kk.
          visit[next] = pass;
          stack[top++] = next;
          search[next] = 0;
          cur = next;
          continue;
        }
        // Column kk itself has run out of entries, so no augmenting path exists.
        if (top == 0) break;
        --top;
        // Back up to the column that led here: the one below on the stack, or kk when the stack is
        // empty.
        cur = top > 0 ? stack[top - 1] : kk;
      }
      // A free row is only ever found from a column other than kk, so the stack holds at least one
      // position here.
      if (freepos >= 0) {
        // Column kk takes the row at stack[0]; the column at stack[j] takes
        // the row at stack[j+1]; the last one takes the free row.
        int32_t firstrow = rowlist[stack[0]];
        // Rows shift one step along the path, in ascending order so that each row is read before
        // its position is overwritten. With kk = 7, stack {2, 5} and freepos 9, position 2 takes
        // the row of 5, position 5 takes the row of 9, and the old row of 2 passes through 9 to
        // position 7.
        for (int32_t j = 0; j + 1 < top; ++j) {
          int32_t r = rowlist[stack[j + 1]];
          rowlist[stack[j]] = r;
          rowpos[r] = stack[j];
        }
        int32_t fr = rowlist[freepos];
        rowlist[stack[top - 1]] = fr;
        rowpos[fr] = stack[top - 1];
        rowlist[freepos] = firstrow;
        rowpos[firstrow] = freepos;
        swaprows(kk, freepos);
        ++kk;
        w += 204;
      } else {
        // Raise the count first, so that k - aside is the last position not yet given up: with k =
        // 5 the first failure goes to position 4. kk stays put and the column swapped in is tried
        // next. A column without an augmenting path now will not gain one from later matches.
        ++aside;
        swapcols(kk, k - aside);
      }
    }
    *matched = kk;
    *work = w;
  }
  ORD_BUFFREE(buf, stack);
  ORD_BUFFREE(buf, visit);
  ORD_BUFFREE(buf, search);
  ORD_BUFFREE(buf, look);
  ORD_BUFFREE(buf, rowpos);
  return result;
}

// Each matched pair becomes a graph node numbered by its position in rl and cl. The caller's lists
// stay untouched because matching permutes copies. blockstart needs room for e + 1 entries;
// nblocks stays 0 unless the result is 0.
template <typename StartT>
int32_t ordc_btf(sysenvt *sys, bufenv *buf, bufenv *buf2, int32_t nrows, int32_t ncols,
                 const int32_t *colcnt, const StartT *colstart, const int32_t *rowidx,
                 const int32_t *rowcnt, const StartT *rowstart, const int32_t *colidx, int32_t e,
                 const int32_t *rowlist, const int32_t *collist, int32_t *nblocks,
                 int32_t *blockstart, int32_t *rowsout, int32_t *colsout, int64_t *work) {
  *nblocks = 0;
  *work = 0;
  int32_t *rl = takeint<int32_t>(buf, e), *cl = takeint<int32_t>(buf, e);
  int32_t *finish = takeint<int32_t>(buf, e), *stack = takeint<int32_t>(buf, e);
  int32_t *ptr = takeint<int32_t>(buf, e), *visited = takeint<int32_t>(buf, e);
  // These maps span the whole matrix but are touched only at the e listed rows and columns, so
  // their zero fill spares an initialization over nrows and ncols.
  int32_t *rrev = takeint<int32_t>(buf2, nrows), *crev = takeint<int32_t>(buf2, ncols);
  int32_t result = 1;
  if (rl && cl && finish && stack && ptr && visited && rrev && crev) {
    std::memcpy(rl, rowlist, sizeof(int32_t) * (size_t)e);
    std::memcpy(cl, collist, sizeof(int32_t) * (size_t)e);
    int32_t matched = 0;
    int64_t w = 0;
    result = ordc_maxtran(sys, buf, nrows, colcnt, colstart, rowidx, e, rl, e, cl, &matched, &w);
    // Fewer than e matches means no row order can give the subpattern a zero-free diagonal.
    if (result == 0 && matched < e) result = 2;
    if (result == 0) {
      for (int32_t i = 0; i < e; ++i) {
        // Storing e - i gives values from 1 to e, which keeps 0 free to mean "not in the
        // subpattern". With e = 3, position 2 is stored as 1 and decoded as 3 - 1 = 2.
        rrev[rl[i]] = e - i;
        crev[cl[i]] = e - i;
        visited[i] = 0;
      }
      w += 4 * static_cast<int64_t>(e) + 128 * static_cast<int64_t>(e);
      // Pass 1: pair x -> y when column x has an entry in row y.
      int32_t nfin = 0;
      for (int32_t s = 0; s < e; ++s) {
        if (visited[s]) continue;
        w += 8;
        int32_t top = 0;
        stack[top++] = s;
        visited[s] = 1;
        // ptr keeps the next entry to scan per node, which lets the explicit stack resume a node
        // where it left off, as recursion would.
        ptr[s] = 0;
        while (top > 0) {
          int32_t x = stack[top - 1], c = cl[x], y = -1;
          while (ptr[x] < colcnt[c]) {
            int32_t r = rowidx[colstart[c] + ptr[x]++];
            if (rrev[r] > 0 && !visited[e - rrev[r]]) {
              y = e - rrev[r];
              break;
            }
          }
          if (y >= 0) {
            visited[y] = 1;
            ptr[y] = 0;
            stack[top++] = y;
          } else {
            finish[nfin++] = x;
            --top;
          }
        }
      }
      SYSENV_ASSERT(sys, nfin == e);
      // Pass 2 on the reversed graph, in decreasing finish order.
      for (int32_t i = 0; i < e; ++i) visited[i] = 0;
      int32_t nb = 0, out = 0;
      blockstart[0] = 0;
      // Starting from the latest finish, each tree of the reversed graph is exactly one component.
      // Example: column 0 has rows 0 and 1, column 1 has row 1. Pass 1 finishes 1, then 0; pass 2
      // starts at 0, whose row leads nowhere else, then takes 1, giving blockstart {0, 1, 2} with
      // the off-diagonal entry below the diagonal.
      for (int32_t f = e - 1; f >= 0; --f) {
        int32_t s = finish[f];
        if (visited[s]) continue;
        int32_t top = 0;
        stack[top++] = s;
        visited[s] = 1;
        ptr[s] = 0;
        while (top > 0) {
          int32_t x = stack[top - 1], r = rl[x], y = -1;
          while (ptr[x] < rowcnt[r]) {
            int32_t c = colidx[rowstart[r] + ptr[x]++];
            if (crev[c] > 0 && !visited[e - crev[c]]) {
              y = e - crev[c];
              break;
            }
          }
          if (y >= 0) {
            visited[y] = 1;
            ptr[y] = 0;
            stack[top++] = y;
          } else {
            // Row and column of a pair go to the same output position, so the diagonal of the
            // permuted form stays free of zeros.
            rowsout[out] = rl[x];
            colsout[out] = cl[x];
            ++out;
            --top;
          }
        }
        blockstart[++nb] = out;
      }
      *nblocks = nb;
      // Restore the zero fill that buf2 expects back. The error results need no such step, since
      // the maps are written only after a full matching.
      for (int32_t i = 0; i < e; ++i) {
        rrev[rl[i]] = 0;
        crev[cl[i]] = 0;
      }
    }
    *work = w;
  }
  ORD_BUFFREE(buf2, crev);
  ORD_BUFFREE(buf2, rrev);
  ORD_BUFFREE(buf, visited);
  ORD_BUFFREE(buf, ptr);
  ORD_BUFFREE(buf, stack);
  ORD_BUFFREE(buf, finish);
  ORD_BUFFREE(buf, cl);
  ORD_BUFFREE(buf, rl);
  return result;
}

// The header only declares the templates, so other source files can link only against the widths
// instantiated here.
template int32_t ordc_maxtran<int32_t>(sysenvt *, bufenv *, int32_t, const int32_t *,
                                       const int32_t *, const int32_t *, int32_t, int32_t *,
                                       int32_t, int32_t *, int32_t *, int64_t *);
template int32_t ordc_maxtran<int64_t>(sysenvt *, bufenv *, int32_t, const int32_t *,
                                       const int64_t *, const int32_t *, int32_t, int32_t *,
                                       int32_t, int32_t *, int32_t *, int64_t *);
template int32_t ordc_btf<int32_t>(sysenvt *, bufenv *, bufenv *, int32_t, int32_t,
                                   const int32_t *, const int32_t *, const int32_t *,
                                   const int32_t *, const int32_t *, const int32_t *, int32_t,
                                   const int32_t *, const int32_t *, int32_t *, int32_t *,
                                   int32_t *, int32_t *, int64_t *);
template int32_t ordc_btf<int64_t>(sysenvt *, bufenv *, bufenv *, int32_t, int32_t,
                                   const int32_t *, const int64_t *, const int32_t *,
                                   const int32_t *, const int64_t *, const int32_t *, int32_t,
                                   const int32_t *, const int32_t *, int32_t *, int32_t *,
                                   int32_t *, int32_t *, int64_t *);

// The names must ascend in strcmp order. Both ends are tested first, so the bisection works
// strictly between them: with n = 5 and a match at 3, mid is 2, then 3.
int32_t strarray_find(int32_t n, const char *const *names, const char *name) {
  if (n <= 0) return -1;
  if (std::strcmp(name, names[0]) == 0) return 0;
  if (std::strcmp(name, names[n - 1]) == 0) return n - 1;
  if (n - 1 <= 1) return -1;
  int32_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    int32_t mid = lo + (hi - lo) / 2;
    int c = std::strcmp(name, names[mid]);
    if (c == 0) return mid;
    if (c > 0)
      lo = mid;
    else
      hi = mid;
  }
  return -1;
}

// Constraint and variable terms carry opposite signs: a constraint adds its lower and subtracts
// its upper product, a variable the reverse. A null conkind treats every constraint as fixed,
// which uses the lower value whatever the status.
double dualobj_sum(int32_t ncon, int32_t nvar, double x, const int32_t *conkind,
                   const double *conlo, const double *conup, const int32_t *varkind,
                   const double *varlo, const double *varup, const int32_t *constat,
                   const int32_t *varstat, const double *y, const double *s) {
  const double inf = std::numeric_limits<double>::infinity();
  double sum = 0;
  for (int32_t i = 0; i < ncon; ++i) {
    double lo = conlo ? conlo[i] : 0.0, up = conup ? conup[i] : 0.0;
    if (conkind && conkind[i] != 2) {
      if (constat[i] == 4)
        sum -= up * y[i];
      else if (constat[i] == 3)
        sum += lo * y[i];
    } else {
      sum += lo * y[i];
    }
  }
  for (int32_t j = 0; j < nvar; ++j) {
    double lo = varlo ? varlo[j] : 0.0, up = varup ? varup[j] : inf;
    int32_t kind = varkind[j];
    if (varstat[j] == 4) {
      sum += up * s[j];
    } else if (varstat[j] == 3) {
      sum -= lo * s[j];
    } else if (varstat[j] == 0) {
      // For status 0 the sign of s picks the bound, and the kind must have that bound. With bounds
      // 2 and 5 and kind 4, s = 3 contributes -6 and s = -3 contributes -15; a free variable
      // contributes nothing.
      if (s[j] >= 0 && (kind == 0 || kind == 2 || kind == 4)) sum -= lo * s[j];
      if (s[j] < 0 && (kind == 1 || kind == 2 || kind == 4)) sum += up * s[j];
    }
  }
  return x + sum;
}

// Entries not named by a head keep their old contents, and for a repeated head the last value
// stays. Example: the pair (1, 4) at i = 0 stores values[0] in vec1[4].
void basis_scatter(int32_t count, const int32_t *heads, double *vec0, double *vec1,
                   const double *values) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t kind = heads[2 * i], index = heads[2 * i + 1];
    if (kind == 0)
      vec0[index] = values[i];
    else if (kind == 1)
      vec1[index] = values[i];
  }
}
