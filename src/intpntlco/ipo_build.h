// The one builder of the problem record of `ipo`. A caller that rewrites its
// problem for the optimizer collects the record's arrays in an `ipoform`:
// sizes (m1 linear rows, m2 bound rows with their slacks, m3 fixed rows, n
// entries), objective and right-hand sides, the bound and fixed rows as
// sparse forms built from triples, the groups (added in order of the
// entries), the entry lists and the iterate. `ipoform_record` then points a
// zeroed `ipoprobt` at those arrays and at the matrices, stores and
// factorization object the caller made, with default parameters; the form
// owns the arrays and must outlive the record.
#ifndef ZOLMA_INTPNTLCO_IPO_BUILD_H
#define ZOLMA_INTPNTLCO_IPO_BUILD_H

#include <cstdint>
#include <vector>

#include "intpntlco/ipo.h"

// One sparse form built from (vector, index, value) triples: vector vec[e]
// holds index other[e] with value v[e], in the order of the triples. A form
// never built has no arrays: its view is all null and reads as no entries
// in the products of the fixed rows.
struct iposparseform {
  std::vector<int64_t> start;
  std::vector<int32_t> count, idx;
  std::vector<double> val;
  void build(int32_t nvec, const std::vector<int32_t> &vec, const std::vector<int32_t> &other,
             const std::vector<double> &v);
  iposparset view()
  {
    if (count.empty()) return {nullptr, nullptr, nullptr, nullptr};
    return {start.data(), count.data(), idx.data(), val.data()};
  }
};

// A low-rank store over rows entries whose column j holds the row indices
// cols[j]; null when out of memory.
spm32t *ipo_makestore(sysenvt *env, mathenvt *menv, int32_t rows,
                      const std::vector<std::vector<int32_t>> &cols);

struct ipoform {
  int32_t m1 = 0, m2 = 0, m3 = 0, n = 0;
  std::vector<double> c, b1, b2, b3;  // n, m1, m2, m3 entries (one more kept)
  double cfix = 0.0;
  iposparseform b2col, b2row, a3col, a3row;
  // Groups: type, count and dim per group with one zero entry after the
  // last; offset with G + 1 entries.
  std::vector<uint32_t> type;
  std::vector<int32_t> count, dim, offset;
  int32_t g0 = 0;  // 1 when group 0 holds the bound slacks
  // Entry lists: five positions per group into coordlist; the first column
  // of each group in the stores 1, 2 and 3 (G + 1 entries each).
  std::vector<int32_t> listdesc, coordlist, base;
  spmatt *A1 = nullptr, *A1t = nullptr;
  spm32t *R1 = nullptr, *R2 = nullptr, *R3 = nullptr;
  ipfact *fac = nullptr;
  // The iterate and one active flag per block.
  std::vector<int32_t> side;
  std::vector<double> x, s, y1, y2, y3;

  // Sets the sizes and zeroes objective, right-hand sides and the iterate.
  void size(int32_t rows1, int32_t rows2, int32_t rows3, int32_t entries);
  // Appends a group of count blocks of dimension dim (none when count is 0).
  void addgroup(uint32_t t, int32_t blocks, int32_t blockdim);
  // Ends the groups; returns their number G (the entries they cover are
  // offset[G]) and sizes the entry lists (coordlist empty).
  int32_t closegroups();
  int32_t groups() const { return static_cast<int32_t>(offset.size()) - 1; }
};

// Points *p (zeroed first) at the arrays of f and at the given environments,
// with default parameters and one side flag per block.
void ipoform_record(ipoprobt *p, ipoform &f, sysenvt *env, bufenv *scratch, cottont *cotton,
                    mathenvt *menv);

#endif
