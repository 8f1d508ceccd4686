// Internal to the solution code: replacing a set of solution vectors all
// at once. Every new vector is allocated zero-filled first, with the first
// `keep` entries of the old one copied; only when all allocations succeed
// are the old vectors freed and the new ones installed, so a shortage of
// memory leaves every solution as it was.
#ifndef ZOLMA_ZOLMA_ZOLMASOL_VECTORS_H
#define ZOLMA_ZOLMA_ZOLMASOL_VECTORS_H

#include <cstdint>

struct zlmtaskt;

class zolmasol_regrow {
public:
  explicit zolmasol_regrow(zlmtaskt *task) : task_(task) {}
  ~zolmasol_regrow();
  zolmasol_regrow(const zolmasol_regrow &) = delete;
  zolmasol_regrow &operator=(const zolmasol_regrow &) = delete;

  // A new vector of len entries for field (null for len <= 0); returns it.
  double *add(double *&field, int64_t len, int64_t keep);
  int32_t *add(int32_t *&field, int64_t len, int64_t keep);
  // Installs every new vector, or frees them all and returns false when an
  // allocation failed.
  bool commit();

private:
  static constexpr int32_t kMax = 40;
  zlmtaskt *task_;
  double **dfield_[kMax] = {};
  double *dfresh_[kMax] = {};
  int32_t **ifield_[kMax] = {};
  int32_t *ifresh_[kMax] = {};
  int32_t nd_ = 0, ni_ = 0;
  bool ok_ = true, done_ = false;
};

// The vector families of a solution, by the item count that sizes them.
enum : uint32_t {
  ZOLMASOL_CONS = 1,   // xc skc y slc suc
  ZOLMASOL_VARS = 2,   // xx skx slx sux snx
  ZOLMASOL_CONES = 4,  // skn
  ZOLMASOL_DOTY = 8,   // doty
};
constexpr uint32_t zolmasol_allfamilies = 15;

// Lengths of the new vectors per family and the live entries to keep.
struct zolmasol_sizes {
  int64_t cons, vars, cones, doty;
};

// Adds to grow the vectors of the listed families that type s has.
void zolmasol_addvectors(zolmasol_regrow &grow, zlmtaskt *task, int32_t s, uint32_t families,
                         const zolmasol_sizes &length, const zolmasol_sizes &keep);
// The task's capacities as vector lengths.
zolmasol_sizes zolmasol_capacities(const zlmtaskt *task);

#endif
