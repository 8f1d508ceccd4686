// Orbitopes: matrices of variables inside one symmetry component whose
// columns the component's generators permute. A record holds the matrix in
// component-local variable indices, its kind (how the problem's set-packing
// and set-partitioning rows cover its rows), and for the propagated kinds a
// snapshot of the bounds its variables had when it was classified.
#ifndef ZOLMA_CMIO_ORBITOPE_H
#define ZOLMA_CMIO_ORBITOPE_H

#include <cstdint>
#include <vector>

struct ZLMI_symmetry;
struct ZLMI_symcomponent;

enum : int32_t {
  ZLMI_ORBITOPE_NONE = 0,
  ZLMI_ORBITOPE_STATIC_PARTITIONING = 1,
  ZLMI_ORBITOPE_STATIC_PACKING = 2,
  ZLMI_ORBITOPE_LEXICOGRAPHIC = 3,
  ZLMI_ORBITOPE_PARTITIONING = 4,
  ZLMI_ORBITOPE_PACKING = 5,
};

struct ZLMI_orbitope {
  int32_t rows = 0;
  int32_t cols = 0;
  // rows*cols component-local variable indices, column-major: entry (i, j)
  // at i + rows*j.
  std::vector<int32_t> matrix;
  int32_t id = -1;  // stamp in the symmetry record's membership arrays
  ZLMI_symmetry *sym = nullptr;
  ZLMI_symcomponent *component = nullptr;
  char registered = 0;
  int32_t kind = ZLMI_ORBITOPE_NONE;
  std::vector<int32_t> partrows;  // rows covered by a set-partitioning row, increasing
  std::vector<int32_t> packrows;  // rows covered by a packing or partitioning row, increasing
  std::vector<double> savedlb, savedub;  // bounds at classification, layout of matrix
};

#endif
