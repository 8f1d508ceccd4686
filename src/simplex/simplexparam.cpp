// Defaults of the classic simplex settings.
#include "simplex/simplexparam.h"

#include <algorithm>
#include <cstring>

#include "lu/lu.h"

void simplex_default_settings(simplexparamt *par)
{
  std::memset(par, 0, sizeof *par);
  par->perturb_method = 1;
  par->driver_flag_a = 1;
  par->driver_flag_c = 1;
  par->driver_count_a = 50;
  par->compress = 0;
  par->driver_compress = 0;
  for (int s = 0; s < 4; ++s) {
    par->maxiter[s] = 10000000;
    par->reserved6[s] = 5;
    par->reserved7[s] = 1000;
    par->maxbadevents[s] = 200;
    par->tolx[s] = 1e-6;
    par->tols[s] = 1e-6;
    par->pivottol[s] = 1e-6;
  }
  par->presolveuse = 2;
  par->presolve_int1 = 2;
  par->presolvemode = -1;
  par->presolvemaxred = -1;
  const double presolvetol[6] = {1e-6, 1e-6, 1e-12, 1e-6, 1e-10, 0.0};
  std::memcpy(par->presolvetol, presolvetol, sizeof presolvetol);
  par->lupivtol = 0.001;
  par->presolvefill = 0.001;
  par->primalfreq = 50;
  // The primal crash's row pass runs on a slack start when 40% of the rows
  // are violated or fixed: at half of them it skipped starts (degen3,
  // stocfor2, blend) that it shortens by a fifth to two fifths, and a lower
  // share also takes starts it lengthens (e226, pilot87).
  par->crash[1] = 60;
  par->sift = 0;
}

namespace {

// The LU's share: its factorization (integers, doubles) and its sparse
// solves (three areas) for an m x m basis.
struct lushare {
  int64_t faci, facd, solvea, solveb, solvec;
};

lushare lu_share(int32_t m)
{
  lushare s{};
  lufac_worksizes64(m, m, &s.faci, &s.facd);
  lu_worksizes64(m, m, &s.solvea, &s.solveb, &s.solvec);
  return s;
}

}  // namespace

void psimplex_worksizes(int32_t numcon, int32_t numvar, int64_t *imain, int64_t *ifixed,
                        int64_t *dmain, int64_t *dfixed)
{
  const int64_t m = numcon, n = numvar;
  const lushare lu = lu_share(numcon);
  *imain = 14 * m + 15 * n + std::max(lu.faci, lu.solvea);
  *ifixed = static_cast<int64_t>(5 * numcon + 6 * numvar) + lu.solveb;
  *dmain = static_cast<int64_t>(6 * numcon + 4 * numvar) + lu.facd;
  *dfixed = 11 * m + 2 * n + lu.solvec;
}

void dsimplex_worksizes(int32_t numcon, int32_t numvar, int64_t *imain, int64_t *ifixed,
                        int64_t *dmain, int64_t *dfixed)
{
  const int64_t m = numcon, n = numvar;
  const lushare lu = lu_share(numcon);
  *imain = 17 * m + 6 * n + std::max(lu.faci, lu.solvea);
  *ifixed = 8 * m + 2 * n + lu.solveb;
  *dmain = 3 * m + 4 * n + lu.facd;
  *dfixed = 8 * m + n + lu.solvec;
}

void simplex_worksizes(const simplexparamt *, int32_t numcon, int32_t numvar, int64_t *imain,
                       int64_t *ifixed, int64_t *dmain, int64_t *dfixed)
{
  int64_t pi, pf, pd, pdf, di, df, dd, ddf;
  psimplex_worksizes(numcon, numvar, &pi, &pf, &pd, &pdf);
  dsimplex_worksizes(numcon, numvar, &di, &df, &dd, &ddf);
  const int64_t mn = static_cast<int64_t>(numcon + numvar);
  *imain = std::max({pi, di, static_cast<int64_t>(2 * numcon + numvar), int64_t{0}});
  *ifixed = std::max({pf, df, mn});
  *dmain = std::max({pd, dd, mn, int64_t{0}});
  *dfixed = std::max(pdf, ddf);
}
