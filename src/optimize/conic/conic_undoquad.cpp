// Undo of the changes to quadratic, rotated quadratic, infinity-norm and
// domain cones on the restoration working set: the member duals of the
// replaced cone are rebuilt from those of its replacements, and the
// replacements are dropped from the end of the working set's cones.
#include "optimize/conic/conic_undo.h"

int32_t conic_undoquadratic(conic_restoret *w, int32_t type)
{
  conict *rec = w->rec;
  stkrect *st = rec->changes;
  switch (type) {
    case CHG_SPLIT_ZERO_DOMAIN: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      int32_t n = conic_getconesize(rec, k);
      w->conesta[k] = 8;
      for (int32_t i = 0; i < n; ++i) {
        conic_u(w, k, i) = conic_u(w, c + i, 0);
        conic_setbit(w->coneremoved, c + i);
      }
      w->numcone -= n;
      return 0;
    }
    case CHG_REMOVE_FREE_DOMAIN: {
      int32_t k = conic_read<int32_t>(st);
      w->conesta[k] = 7;
      for (int32_t i = 0; i < conic_getconesize(rec, k); ++i) conic_u(w, k, i) = 0.0;
      return 0;
    }
    case CHG_2D_PRIMAL_INF_NORM_TO_QUADRATIC:
    case CHG_2D_DUAL_INF_NORM_TO_QUADRATIC: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      CONIC_ASSERT(rec, k >= 0 && k < w->numcone && c == w->numcone - 1 &&
                            conic_bit(rec->coneremoved, k));
      w->conesta[k] = w->conesta[c];
      for (int32_t i = 0; i < conic_getconesize(rec, k); ++i) conic_u(w, k, i) = conic_u(w, c, i);
      conic_clearbit(w->coneremoved, k);
      --w->numcone;
      return 0;
    }
    default:
      sysenv_fatal(rec->env, __FILE__, __LINE__, "No undo for change type %d\n", type);
  }
}
