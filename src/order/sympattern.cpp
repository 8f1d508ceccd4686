// Pattern routines of the symmetric orderings: row-wise transposes of
// column-wise patterns, a transpose gathered by row groups, the strictly
// lower pattern of B B^T + C D^T + D C^T (counted, then filled), and the
// binary graph file of the interior-point set-up's graph dumps.
//
// Work arrays are the caller's int32 arrays with an offset and an end; a
// short one is a fatal assertion. The graph file reports the file stream's
// error code.
#include <cstdio>
#include <cstring>

#include "order/graph.h"
#include "order/symord.h"

void symord_transposepattern(sysenvt *sys, int32_t m, int32_t n, const int32_t *cnt,
                             const int64_t *start, const int32_t *row, int32_t *rcnt,
                             int64_t *rstart, int32_t *rcol) {
  for (int32_t r = 0; r < m; ++r) rcnt[r] = 0;
  for (int32_t i = 0; i < n; ++i)
    for (int64_t q = start[i]; q < start[i] + cnt[i]; ++q) ++rcnt[row[q]];
  int64_t s = 0;
  for (int32_t r = 0; r < m; ++r) {
    rstart[r] = s;
    s += rcnt[r];
    rcnt[r] = 0;
  }
  for (int32_t i = 0; i < n; ++i)
    for (int64_t q = start[i]; q < start[i] + cnt[i]; ++q) {
      int32_t r = row[q];
      rcol[rstart[r] + rcnt[r]++] = i;
    }
}

void symord_transposepatternskip(sysenvt *sys, int32_t m, int32_t n, const int32_t *cnt,
                                 const int64_t *start, const int32_t *row, int32_t *rcnt,
                                 int64_t *rstart, int32_t *rcol) {
  for (int32_t r = 0; r < m; ++r) rcnt[r] = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (cnt[i] == 0) continue;
    for (int64_t q = start[i]; q < start[i] + cnt[i]; ++q) ++rcnt[row[q]];
  }
  int64_t s = 0;
  for (int32_t r = 0; r < m; ++r) {
    rstart[r] = s;
    s += rcnt[r];
    rcnt[r] = 0;
  }
  for (int32_t i = 0; i < n; ++i)
    for (int64_t q = start[i]; q < start[i] + cnt[i]; ++q) {
      int32_t r = row[q];
      rcol[rstart[r] + rcnt[r]++] = i;
    }
}

void symord_groupedtranspose(sysenvt *sys, int32_t g, int32_t n, const int32_t *cnt,
                             const int64_t *start, const int32_t *row, const int32_t *group,
                             int32_t *gcnt, int64_t *gstart, int32_t *gcol) {
  if (n < 1) return;
  for (int32_t k = 0; k < g; ++k) gcnt[k] = 0;
  for (int32_t i = 0; i < n; ++i)
    for (int64_t q = start[i]; q < start[i] + cnt[i]; ++q) ++gcnt[group[row[q]]];
  int64_t s = 0;
  for (int32_t k = 0; k < g; ++k) {
    gstart[k] = s;
    s += gcnt[k];
    gcnt[k] = 0;
  }
  for (int32_t i = 0; i < n; ++i)
    for (int64_t q = start[i]; q < start[i] + cnt[i]; ++q) {
      int32_t k = group[row[q]];
      gcol[gstart[k] + gcnt[k]++] = i;
    }
}

namespace {

// The scan shared by the count and the fill: for each row i, the rows j > i
// reached through the columns of B, and through C and D crosswise, each
// once. emit(i, j) receives every new index; done(i, k) closes row i. When a
// column of B holds every row from i on, the remaining rows are dense and
// dense(i) is called once instead.
template <typename Emit, typename Done, typename Dense>
void productscan(int32_t n, int32_t nb, int32_t nc, const symord_pattern &b,
                 const symord_pattern &bt, const symord_pattern &c, const symord_pattern &ct,
                 const symord_pattern &d, const symord_pattern &dt, int32_t *bpos, int32_t *cpos,
                 int32_t *dpos, int32_t *marker, Emit emit, Done done, Dense dense) {
  for (int32_t k = 0; k < nb; ++k) bpos[k] = 0;
  for (int32_t k = 0; k < nc; ++k) cpos[k] = dpos[k] = 0;
  for (int32_t j = 0; j < n; ++j) marker[j] = 0;
  for (int32_t i = 0; i < n; ++i) {
    marker[i] = n + 1;
    int32_t k = 0;
    bool isdense = false;
    auto scan = [&](const symord_pattern &p, int32_t col, int32_t from) {
      const int32_t *rows = p.idx + p.start[col];
      for (int32_t q = from; q < p.cnt[col]; ++q) {
        int32_t j = rows[q];
        if (marker[j] == i + 1 || j == i) continue;
        marker[j] = i + 1;
        ++k;
        emit(i, j);
      }
    };
    for (int64_t q = bt.start[i]; q < bt.start[i] + bt.cnt[i] && !isdense; ++q) {
      int32_t col = bt.idx[q];
      if (b.cnt[col] - bpos[col] == n - i) isdense = true;
      scan(b, col, bpos[col]);
      ++bpos[col];
    }
    if (isdense) {
      dense(i);
      return;
    }
    for (int64_t q = dt.start[i]; q < dt.start[i] + dt.cnt[i]; ++q) {
      int32_t col = dt.idx[q];
      scan(c, col, cpos[col]);
    }
    for (int64_t q = ct.start[i]; q < ct.start[i] + ct.cnt[i]; ++q) {
      int32_t col = ct.idx[q];
      scan(d, col, dpos[col]);
    }
    for (int64_t q = ct.start[i]; q < ct.start[i] + ct.cnt[i]; ++q) ++cpos[ct.idx[q]];
    for (int64_t q = dt.start[i]; q < dt.start[i] + dt.cnt[i]; ++q) ++dpos[dt.idx[q]];
    done(i, k);
  }
}

}  // namespace

void symord_normalcount(sysenvt *sys, int32_t n, int32_t nb, int32_t nc, symord_pattern b,
                        symord_pattern bt, symord_pattern c, symord_pattern ct, symord_pattern d,
                        symord_pattern dt, int32_t *count, int64_t off, int64_t wend, int32_t *work)
{
  SYSENV_ASSERT(sys, wend >= off + 2 * static_cast<int64_t>(nc) + n + nb);
  int32_t *bpos = work + off, *cpos = bpos + nb, *dpos = cpos + nc, *marker = dpos + nc;
  productscan(
      n, nb, nc, b, bt, c, ct, d, dt, bpos, cpos, dpos, marker, [](int32_t, int32_t) {},
      [count](int32_t i, int32_t k) { count[i] = k; },
      [n, count](int32_t r) {
        for (int32_t i = r; i < n; ++i) count[i] = n - i - 1;
      });
}

void symord_normalfill(sysenvt *sys, int32_t n, int32_t nb, int32_t nc, symord_pattern b,
                       symord_pattern bt, symord_pattern c, symord_pattern ct, symord_pattern d,
                       symord_pattern dt, const int32_t *count, int64_t *mstart, int32_t *midx,
                       int64_t off, int64_t wend, int32_t *work)
{
  SYSENV_ASSERT(sys, wend >= off + 2 * static_cast<int64_t>(n) + nb + 2 * nc);
  int32_t *bpos = work + off, *cpos = bpos + nb, *dpos = cpos + nc, *marker = dpos + nc;
  int32_t *local = marker + n;
  int64_t s = 0;
  for (int32_t i = 0; i < n; ++i) {
    mstart[i] = s;
    s += count[i];
  }
  int32_t nlocal = 0;
  productscan(
      n, nb, nc, b, bt, c, ct, d, dt, bpos, cpos, dpos, marker,
      [&](int32_t, int32_t j) { local[nlocal++] = j; },
      [&](int32_t i, int32_t k) {
        SYSENV_ASSERT(sys, k == count[i]);
        std::memcpy(midx + mstart[i], local, sizeof(int32_t) * (size_t)k);
        nlocal = 0;
      },
      [&](int32_t r) {
        for (int32_t i = r; i + 1 < n; ++i)
          for (int32_t j = i + 1; j < n; ++j) midx[mstart[i] + (j - i - 1)] = j;
      });
}

int32_t symord_graphfilename(const char *name, const char *suffix, int32_t bufsize, char *buf) {
  char safe[256];
  graph_safename(name, sizeof safe, safe);
  int n = std::snprintf(buf, static_cast<size_t>(bufsize), "sgb-%s%s.sgb.zst", safe,
                        suffix ? suffix : "");
  return n < 0 ? 0 : std::min(n, bufsize - 1);
}

int32_t symord_writegraph(sysenvt *sys, const char *filename, int32_t n, const int32_t *cnt,
                          const int64_t *start, const int32_t *adj, const int32_t *weight) {
  sysfilet *f = nullptr;
  int32_t status = 0;
  size_t len = filename ? std::strlen(filename) : 0;
  bool zst = len >= 4 && std::strcmp(filename + len - 4, ".zst") == 0;
  sysfile_open(sys, filename, 0, 0, 1, 0, zst ? SYSFILE_ZSTD : SYSFILE_PLAIN, 3, &f, &status);
  if (status != 0 || !f) return status != 0 ? status : 2;
  // Little-endian int32 throughout (the platform's own order).
  sysfile_write(f, &n, sizeof n, 1, &status);
  if (n > 0) {
    sysfile_write(f, weight, sizeof(int32_t), (uint64_t)n, &status);
    sysfile_write(f, cnt, sizeof(int32_t), (uint64_t)n, &status);
    for (int32_t i = 0; i < n; ++i)
      if (cnt[i] > 0) sysfile_write(f, adj + start[i], sizeof(int32_t), (uint64_t)cnt[i], &status);
  }
  int32_t closed = sysfile_close(&f);
  return status != 0 ? status : closed;
}
