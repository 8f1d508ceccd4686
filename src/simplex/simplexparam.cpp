// Defaults of the classic simplex settings.
#include "simplex/simplexparam.h"

#include <cstring>

void simplex_default_settings(simplexparamt *par)
{
  std::memset(par, 0, sizeof *par);
  par->perturb_method = 1;
  par->driver_flag_a = 1;
  par->driver_flag_c = 1;
  par->driver_count_a = 50;
  par->compress = 0;
  for (int s = 0; s < 4; ++s) {
    par->maxiter[s] = 10000000;
    par->reserved6[s] = 5;
    par->reserved7[s] = 1000;
    par->maxbadevents[s] = 200;
    par->tolx[s] = 1e-6;
    par->tols[s] = 1e-6;
    par->pivottol[s] = 1e-6;
  }
  par->presolve_int1 = 2;
  par->presolve_pair[0] = -1;
  par->presolve_pair[1] = -1;
  const double presolve_dou[6] = {1e-6, 1e-6, 1e-12, 1e-6, 1e-10, 0.0};
  std::memcpy(par->presolve_dou, presolve_dou, sizeof presolve_dou);
  par->lupivtol = 0.001;
  par->primalfreq = 50;
  par->crash[1] = 50;
  par->sift = 0;
}
