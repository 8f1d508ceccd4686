// Presolve of a linear problem over copies of its data: the caller's
// arrays stay as they are, presolve reduces the copies in place (sizes
// stay; what it removes is emptied or fixed) and the object keeps the
// records the postsolve undoes. The release hands the copies back to
// their state before the presolve and frees the object and the matrix.
#ifndef ZOLMA_PRSLV_LINEARCOPY_H
#define ZOLMA_PRSLV_LINEARCOPY_H

#include <cstdint>
#include <vector>

#include "prslv/prslv.h"
#include "prslv/reduce.h"

struct spmatt;
struct bufenv;
struct mathenvt;

// The linear data presolve starts from; cc may be null (no row costs).
struct prslv_linearinput {
  int32_t numcon = 0, numvar = 0;
  double cfix = 0.0;
  const double *cc = nullptr, *c = nullptr;
  const int32_t *bkc = nullptr, *bkx = nullptr;
  const double *blc = nullptr, *buc = nullptr, *blx = nullptr, *bux = nullptr;
  const spmatt *a = nullptr;
};

struct prslv_linearcopy {
  sysenvt *sys;
  prslv *obj = nullptr;
  prslv_settings settings{};
  prslv_sol link{};
  prslv_stats stats{};
  spmatt *a = nullptr;
  std::vector<double> cc, c, blc, buc, blx, bux;
  std::vector<int32_t> bkc, bkx;

  explicit prslv_linearcopy(sysenvt *s) : sys(s) {}
  prslv_linearcopy(const prslv_linearcopy &) = delete;
  prslv_linearcopy &operator=(const prslv_linearcopy &) = delete;
  ~prslv_linearcopy();

  // The copies; the matrix has room for a third more entries plus one per
  // row, of which the last numcon stay out of presolve's reach (room for
  // the slack columns). False when memory ran out.
  bool copy(mathenvt *menv, const prslv_linearinput &in);

  // Creates the object over the copies and runs the reduction with the
  // settings and the solution link the caller filled. Returns presolve's
  // code; a reduction limit and the requests to dualize or fold count as
  // success (0), and 1 when the object could not be made.
  int32_t reduce(bufenv *buf1, bufenv *buf2, mathenvt *menv, const prslv_linearinput &in,
                 void *handle, prslv_progressfunc progress);
};

#endif
