// The basis factor of the simplex engine: B = L·U from the lux object,
// followed by a product-form eta file for the basis changes since the last
// factorization. Positions 0..m-1 of the basis are the columns of B in the
// order they were loaded; a vector "by row" is indexed by the rows of A, a
// vector "by position" by the positions of B.
//
//   ftran: B x = b   (b by row in, x by position out, in place)
//   btran: Bᵀ x = b  (b by position in, x by row out, in place)
//
// A rank-deficient basis is repaired: each unpivoted position gets the
// logical column of an unpivoted row, and factor() reports the exchanges.
// Failures of the lux object other than rank deficiency throw
// simfactor_error with the lux code.
#ifndef ZOLMA_SIMNG_FACTOR_H
#define ZOLMA_SIMNG_FACTOR_H

#include <cstdint>
#include <vector>

#include "lux/lux.h"
#include "simng/import/number.h"
#include "simng/lopro.h"

struct sysenvt;

struct simfactor_error {
  int32_t code;
};

template <class R>
struct simfactor {
  using V = typename simlux_value<R>::type;

  sysenvt *sys = nullptr;
  luxt<V> *lu = nullptr;
  int32_t m = 0;
  std::vector<unsigned char> densebuf;
  std::vector<R> tmp;
  // Eta file: per basis change the pivot position, the pivot value and the
  // other entries of the entering column's representation.
  std::vector<int32_t> etapos;
  std::vector<R> etapiv;
  std::vector<int64_t> etabeg{0};
  std::vector<int32_t> etaidx;
  std::vector<R> etaval;

  simfactor() = default;
  simfactor(const simfactor &) = delete;
  simfactor &operator=(const simfactor &) = delete;
  ~simfactor();

  void create(sysenvt *env, int32_t dim);
  // Factors the columns head[0..m-1] of the view. Positions that had to be
  // repaired get logical columns: their old columns are appended to
  // *dropped, and head is updated.
  void factor(const lopro &lp, int32_t *head, std::vector<int32_t> *dropped);
  void ftran(R *x);
  void btran(R *x);
  // The basis column at position r was replaced; alpha (by position) is the
  // entering column's representation in the old basis.
  void update(int32_t r, const R *alpha);
  int32_t netas() const { return static_cast<int32_t>(etapos.size()); }
  int64_t etannz() const { return etabeg.back(); }
};

#endif
