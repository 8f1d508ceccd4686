// Maximum transversal (Duff's depth-first search with look-ahead, after two
// cheap matching passes), column and row splits by alternating paths, and
// connected row blocks, all on positions of a row order and a column set.
//
// Inputs: a column-wise pattern (and for the row-side routines its
// row-wise copy) in the sparse vector-set record. Every move swaps two
// positions with both inverse entries updated. Failure: fatal internal
// errors on short work and inconsistent position maps.
#include "order/blkord.h"

#include <cstdio>

namespace {

// invrset and invcset are the inverses of rset and cset. invcset stores ncols minus the position,
// so that zero can mean a column outside the set: with ncols 10, position 0 is stored as 10 and
// position 3 as 7.
struct positions {
  int32_t *rset, *invrset, *cset, *cset2, *invcset;
  int32_t ncols;
  void swaprows(int32_t a, int32_t b) {
    std::swap(rset[a], rset[b]);
    invrset[rset[a]] = a;
    invrset[rset[b]] = b;
  }
  void swapcols(int32_t a, int32_t b) {
    std::swap(cset[a], cset[b]);
    if (cset2) std::swap(cset2[a], cset2[b]);
    if (invcset) {
      invcset[cset[a]] = ncols - a;
      invcset[cset[b]] = ncols - b;
    }
  }
  // Moving the row and the column together keeps a matched pair on the diagonal, so the splits can
  // reorder pairs without touching the matching.
  void swappairs(int32_t a, int32_t b) {
    swaprows(a, b);
    swapcols(a, b);
  }
};

int32_t rowposof(const positions &p, int32_t row) { return p.invrset[row]; }

}  // namespace

// Columns with few entries in the active rows (positions below nrowc) choose first. Each takes its
// first free row without any search for augmenting paths, so the count returned may fall short of
// a maximum matching.
int32_t blkord_greedymatch(sysenvt *sys, const spmatt *a, int32_t nrowc, int32_t *rset,
                           int32_t *invrset, int32_t csze, int32_t *cset, int32_t *cset2,
                           int64_t wsize, int32_t *work) {
  sysenv_checkspace(sys, __FILE__, __LINE__, static_cast<uint64_t>(a->vlen) + csze, wsize);
  positions p{rset, invrset, cset, cset2, nullptr, 0};
  // One bucket per count; a column with every row active shares the top one.
  int32_t nb = std::max(a->vlen, 1), *head = work, *next = work + nb;
  for (int32_t b = 0; b < nb; ++b) head[b] = csze;
  for (int32_t i = 0; i < csze; ++i) {
    int32_t c = cset[i], count = 0;
    for (int64_t q = a->begin[c]; q < a->end[c]; ++q)
      if (rowposof(p, a->index[q]) < nrowc) ++count;
    count = std::min(count, nb - 1);
    next[i] = head[count];
    head[count] = i;
  }
  // next[] becomes the recorded match once a column has been visited.
  int32_t i = 0;
  for (int32_t b = 0; b < nb; ++b) {
    for (int32_t col = head[b]; col != csze;) {
      // The link is read before next[col] is overwritten with the match; nrowc there means that
      // the column found no row.
      int32_t nx = next[col], c = cset[col], match = nrowc;
      for (int64_t q = a->begin[c]; q < a->end[c] && i < nrowc; ++q) {
        int32_t r = rowposof(p, a->index[q]);
        if (r >= i && r < nrowc) {
          p.swaprows(i, r);
          match = i++;
          break;
        }
      }
      next[col] = match;
      col = nx;
    }
  }
  for (int32_t j = 0; j < csze; ++j)
    if (next[j] < nrowc) p.swapcols(next[j], j);
  return i;
}

// Below the returned k, the row and the column at each position form a matched pair. A column
// stays unmatched either because its search failed or because every active row was already taken.
int32_t blkord_maxtran(sysenvt *sys, const spmatt *a, int32_t nrowc, int32_t *rset,
                       int32_t *invrset, int32_t csze, int32_t *cset, int32_t *cset2,
                       int64_t wsize, int32_t *work) {
  sysenv_checkspace(sys, __FILE__, __LINE__, 4 * static_cast<uint64_t>(nrowc > 0 ? nrowc : 0),
                    wsize);
  positions p{rset, invrset, cset, cset2, nullptr, 0};
  int32_t *visit = work, *stack = work + nrowc, *look = work + 2 * static_cast<int64_t>(nrowc);
  int32_t *search = work + 3 * static_cast<int64_t>(nrowc);
  for (int32_t t = 0; t < nrowc; ++t) visit[t] = 0;
  // Cheap pass 1: columns with exactly one entry among the free rows.
  int32_t i = 0;
  for (int32_t j = 0; j < csze && i < nrowc; ++j) {
    int32_t c = cset[j], hits = 0, r = -1;
    for (int64_t q = a->begin[c]; q < a->end[c]; ++q) {
      int32_t t = rowposof(p, a->index[q]);
      if (t >= i && t < nrowc) {
        ++hits;
        r = t;
      }
    }
    if (hits != 1) continue;
    p.swaprows(i, r);
    // A column displaced from i lands at j, which this pass has already examined, so it waits for
    // pass 2.
    p.swapcols(i, j);
    ++i;
  }
  // Cheap pass 2: the first free row of each remaining column.
  for (int32_t j = i; j < csze && i < nrowc; ++j) {
    int32_t c = cset[j];
    for (int64_t q = a->begin[c]; q < a->end[c]; ++q) {
      int32_t t = rowposof(p, a->index[q]);
      if (t >= i && t < nrowc) {
        p.swaprows(i, t);
        p.swapcols(i, j);
        ++i;
        break;
      }
    }
  }
  int32_t k = 0, aside = 0, pass = 0;
  // The matching is rebuilt from position 0: the cheap passes supply only a starting order, and a
  // column may take a different row here than they gave it.
  while (k < csze - aside && k < nrowc) {
    int32_t c = cset[k];
    int64_t q = a->begin[c];
    for (; q < a->end[c]; ++q) {
      int32_t t = rowposof(p, a->index[q]);
      if (t >= k && t < nrowc) break;
    }
    // Rows at matched positions stay at matched positions through all later steps, so entries
    // before this offset never need another test and the pointer only moves forward.
    look[k] = static_cast<int32_t>(q - a->begin[c]);
    if (q < a->end[c]) {
      p.swaprows(k, rowposof(p, a->index[q]));
      ++k;
      continue;
    }
    // Augmenting path through the matched rows, each start entry in turn.
    ++pass;
    int32_t top = 0, freepos = -1;
    for (int64_t s = a->begin[c]; s < a->end[c] && freepos < 0; ++s) {
      int32_t t0 = rowposof(p, a->index[s]);
      // Comparing with the pass number spares clearing visit for each search. The marks hold
      // across the start entries, so a position that led nowhere from one is not tried again from
      // the next.
      if (t0 >= nrowc || visit[t0] == pass) continue;
      visit[t0] = pass;
      top = 0;
      stack[top++] = t0;
      search[t0] = 0;
      while (top > 0 && freepos < 0) {
        int32_t t = stack[top - 1];
        // Only matched positions belong on the stack: each column is tested for a free row before
        // its other entries are followed.
        if (t >= k) sysenv_fatal(sys, __FILE__, __LINE__, "t>=k");
        int32_t ct = cset[t];
        int64_t len = a->end[ct] - a->begin[ct];
        for (; look[t] < len; ++look[t]) {
          int32_t u = rowposof(p, a->index[a->begin[ct] + look[t]]);
          if (u >= k && u < nrowc) {
            freepos = u;
            break;
          }
        }
        if (freepos >= 0) break;
        int32_t nxt = -1;
        for (; search[t] < len; ++search[t]) {
          int32_t u = rowposof(p, a->index[a->begin[ct] + search[t]]);
          if (u < nrowc && u != t && visit[u] != pass) {
            nxt = u;
            ++search[t];
            break;
          }
        }
        if (nxt >= 0) {
          visit[nxt] = pass;
          search[nxt] = 0;
          stack[top++] = nxt;
        } else {
          --top;
        }
      }
    }
    if (freepos < 0) {
      ++aside;
      // The column trades places with the last one not yet set aside; k stays, so the newcomer is
      // tried next.
      p.swapcols(k, csze - aside);
      continue;
    }
    // Rows along the path move one step; the free row ends the path.
    stack[top++] = freepos;
    // With k = 2 and the path 0, 5, position 0 takes the row from 5, the row from 0 goes to 5, and
    // the final swap brings it to 2, beside the column that began the search.
    int32_t first = rset[stack[0]];
    for (int32_t j = 0; j + 1 < top; ++j) {
      rset[stack[j]] = rset[stack[j + 1]];
      invrset[rset[stack[j]]] = stack[j];
    }
    rset[stack[top - 1]] = first;
    invrset[first] = stack[top - 1];
    p.swaprows(k, stack[top - 1]);
    ++k;
  }
  return k;
}

// Pairs are split by whether an alternating path from an unmatched column reaches them. The
// unreached ones come first and are counted by the result: no column of the set behind them has an
// entry in their rows.
int32_t blkord_colsplit(sysenvt *sys, const spmatt *a, int32_t nrowc, int32_t *rset,
                        int32_t *invrset, int32_t csze, int32_t *cset, int32_t *cset2,
                        int32_t *maxtran, int64_t wsize, int32_t *work) {
  int32_t mt = blkord_maxtran(sys, a, nrowc, rset, invrset, csze, cset, cset2, wsize, work);
  *maxtran = mt;
  positions p{rset, invrset, cset, cset2, nullptr, 0};
  int32_t *mark = work, *stack = work + nrowc, top = 0;
  for (int32_t t = 0; t < nrowc; ++t) mark[t] = 0;
  auto visitcolumn = [&](int32_t c) {
    for (int64_t q = a->begin[c]; q < a->end[c]; ++q) {
      int32_t t = rowposof(p, a->index[q]);
      if (t >= nrowc || mark[t]) continue;
      // An unmatched row reached from an unmatched column would complete an augmenting path, which
      // a maximum matching rules out.
      if (t >= mt) sysenv_fatal(sys, __FILE__, __LINE__, "1. maxtran<=i");
      mark[t] = 1;
      stack[top++] = t;
    }
  };
  for (int32_t j = mt; j < csze; ++j) visitcolumn(cset[j]);
  while (top > 0) visitcolumn(cset[stack[--top]]);
  // With mt = 4 and positions 0 and 2 marked, pair 1 moves to 0 and pair 3 to 1, giving 2. Swaps
  // touch only positions up to t, so the marks still ahead stay valid.
  int32_t front = 0;
  for (int32_t t = 0; t < mt; ++t)
    if (!mark[t]) p.swappairs(front++, t);
  return front;
}

// The search starts from the unmatched rows here, and reached pairs go to the back: the columns of
// the first k pairs have no entry in active rows from position k on. invcset must come in zero,
// since a nonzero entry is taken for a matched column.
int32_t blkord_rowsplit(sysenvt *sys, int32_t ncols, const spmatt *arow, const spmatt *acol,
                        int32_t nrowc, int32_t *rset, int32_t *invrset, int32_t csze,
                        int32_t *cset, int32_t *cset2, int64_t wsize, int32_t *work,
                        int64_t invcsize, int32_t *invcset) {
  if (wsize < 4 * static_cast<int64_t>(nrowc) || invcsize < ncols)
    sysenv_fatal(sys, __FILE__, __LINE__, "Work space");
  int32_t mt = blkord_maxtran(sys, acol, nrowc, rset, invrset, csze, cset, cset2, wsize, work);
  positions p{rset, invrset, cset, cset2, invcset, ncols};
  // The matching swapped columns without maintaining an inverse, so positions are recorded only
  // now, and only for matched columns.
  for (int32_t t = 0; t < mt; ++t) invcset[cset[t]] = ncols - t;
  int32_t k = mt;
  int32_t *moved = work, nmoved = 0;  // rows of the pairs moved back
  for (int32_t t = 0; t < k;) {
    int32_t c = cset[t];
    bool hit = false;
    for (int64_t q = acol->begin[c]; q < acol->end[c] && !hit; ++q) {
      int32_t u = invrset[acol->index[q]];
      hit = u >= mt && u < nrowc;
    }
    if (!hit) {
      ++t;
      continue;
    }
    // t does not advance, because the pair swapped in from the back is still untested.
    p.swappairs(t, --k);
    // Row numbers are kept rather than positions, which later swaps would make stale.
    moved[nmoved++] = rset[k];
  }
  int32_t *next = work + nrowc;
  while (nmoved > 0) {
    int32_t nnext = 0;
    for (int32_t m = 0; m < nmoved; ++m) {
      int32_t r = moved[m];
      for (int64_t q = arow->begin[r]; q < arow->end[r]; ++q) {
        int32_t c = arow->index[q];
        if (invcset[c] == 0) continue;
        int32_t t = ncols - invcset[c];
        if (t < 0 || t >= csze || cset[t] != c) sysenv_fatal(sys, __FILE__, __LINE__, "invj error");
        // Pairs from k on have already been moved and their rows queued, so no pair is queued
        // twice.
        if (t >= k) continue;
        p.swappairs(t, --k);
        next[nnext++] = rset[k];
      }
    }
    for (int32_t m = 0; m < nnext; ++m) moved[m] = next[m];
    nmoved = nnext;
  }
  for (int32_t t = 0; t < mt; ++t) invcset[cset[t]] = 0;
  return k;
}

// Unlike the row split, this needs the positions of all csze columns in invcset on entry. A row
// without columns in the set forms a block of one row and no columns; a column without entries in
// the first m rows ends up behind the blocks and is counted in none.
int32_t blkord_blocks(sysenvt *sys, int32_t ncols, const spmatt *arow, const spmatt *acol,
                      int32_t m, int32_t *rset, int32_t *invrset, int32_t csze, int32_t *cset,
                      int32_t *invcset, int32_t *blockrows, int32_t *blockcols) {
  positions p{rset, invrset, cset, nullptr, invcset, ncols};
  auto checkcolumns = [&](const char *message, bool final) {
    for (int32_t t = 0; t < csze; ++t) {
      if (ncols - invcset[cset[t]] == t) continue;
      std::printf(final ? "\ncsze=%d" : "\nBegin csze=%d", csze);
      std::printf(final ? "\ninvcset t=%d" : "\nt=%d  ncol-invcset[cset[t]]=%d", t,
                  ncols - invcset[cset[t]]);
      if (!final) std::printf("  cset[t]=%d", cset[t]);
      for (int32_t u = 0; u < csze; ++u) std::printf(" %d", cset[u]);
      std::printf("\n");
      sysenv_fatal(sys, __FILE__, __LINE__, "%s", message);
    }
  };
  for (int32_t i = 0; i < m; ++i)
    if (invrset[rset[i]] != i) sysenv_fatal(sys, __FILE__, __LINE__, "invrset");
  checkcolumns("invcset error", false);
  int32_t nblocks = 0, s = 0, d = 0;
  while (s < m) {
    int32_t rows = 1, cols = 0;
    // rows grows inside the loop, so the range serves as its own queue: the block closes once each
    // row pulled in has been scanned.
    for (int32_t i = s; i < s + rows; ++i) {
      int32_t r = rset[i], firstnew = d + cols;
      for (int64_t q = arow->begin[r]; q < arow->end[r]; ++q) {
        int32_t c = arow->index[q];
        if (invcset[c] == 0) continue;
        int32_t t = ncols - invcset[c];
        if (t < 0 || t >= csze || cset[t] != c) sysenv_fatal(sys, __FILE__, __LINE__, "invcset");
        // With d = 3 and cols = 2, a column at 4 is already in the block, while one at 7 is
        // swapped to 5.
        if (t < d + cols) continue;
        p.swapcols(t, d + cols);
        ++cols;
      }
      // Only the columns this row added are expanded; the earlier ones have already brought in
      // their rows.
      for (int32_t t = firstnew; t < d + cols; ++t) {
        int32_t c = cset[t];
        for (int64_t q = acol->begin[c]; q < acol->end[c]; ++q) {
          int32_t u = invrset[acol->index[q]];
          if (u >= s + rows && u < m) {
            p.swaprows(u, s + rows);
            ++rows;
          }
        }
      }
    }
    blockrows[nblocks] = rows;
    blockcols[nblocks] = cols;
    ++nblocks;
    s += rows;
    d += cols;
  }
  for (int32_t i = 0; i < m; ++i)
    if (invrset[rset[i]] != i) sysenv_fatal(sys, __FILE__, __LINE__, "final invrset");
  checkcolumns("", true);
  return nblocks;
}
