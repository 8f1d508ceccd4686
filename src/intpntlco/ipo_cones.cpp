// Cone-group dispatchers of the `ipo` optimizer. The vectors x and s are
// cut into groups of cones of one type (0 free, 1 linear, 2 quadratic,
// 3 rotated quadratic); every cone-dependent operation walks the groups in
// order and hands a free or linear group as one block, and a quadratic or
// rotated group cone by cone, to the kernel of its type. Groups of a type
// above 3 are skipped. The dispatchers hold no state and allocate nothing.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {

// Carries the cone-wise vector operations of the interior-point run across the groups. walk visits
// the groups and calls back with the offset of a block or cone; the neighbourhood test and the
// step update loop by themselves, because they may have to stop early. Entry vectors are addressed
// by the group's offset, while eta has one value per quadratic or rotated cone, found through
// firstcone. Long linear and free blocks may be cut into parallel pieces in operations that treat
// each entry on its own. ipo_cones_setscaling and ipo_cones_takestep write the scaling that the
// products take as eta and wv.
struct groupinfo {
  uint32_t type;
  int32_t k, d, o;
};

groupinfo info(const ipoauxt *w, int32_t g)
{
  const ipoprobt *p = w->prob;
  return {p->type[g], p->count[g], p->dim[g], p->offset[g]};
}

// Calls lin(block offset, length) for free/linear groups (with the type)
// and cone(type, offset, dim, per-cone index) for each quadratic or rotated
// cone, in walk order.
template <typename Lin, typename Cone>
void walk(const ipoauxt *w, Lin lin, Cone cone)
{
  // Both callbacks also get the group number g as last argument, for the operations that need the
  // group's entry list. A quadratic group of 2 cones of dimension 3 at offset 5 gives cone calls
  // at offsets 5 and 8, with indices firstcone[g] and firstcone[g] + 1.
  for (int32_t g = 0; g < w->prob->G; ++g) {
    groupinfo gi = info(w, g);
    if (gi.type > IPO_CONE_ROTQ) continue;
    if (gi.type <= IPO_CONE_LINEAR) {
      lin(gi.type, gi.o, gi.k * gi.d, g);
    } else {
      for (int32_t j = 0; j < gi.k; ++j)
        cone(gi.type, gi.o + j * gi.d, gi.d, w->firstcone[g] + j, g);
    }
  }
}

const mathenvt *ME(const ipoauxt *w) { return w->prob->menv; }

// kernel(offset, length) over the pieces of the block [o, o + len) of an
// elementwise kernel; a long block runs its pieces on the parallel context.
template <typename Kernel>
void inpieces(const ipoauxt *w, int32_t o, int32_t len, Kernel kernel)
{
  // ipo_forpieces counts from 0 within the block, so o is added back to get positions in the full
  // vectors. Pieces may run at the same time, hence a kernel may write only inside its own range
  // or through an atomic.
  ipo_forpieces(w->prob->cotton, len, [&](int64_t first, int64_t last) {
    kernel(o + static_cast<int32_t>(first), static_cast<int32_t>(last - first));
  });
}

// Largest step of a long linear group, the same as the one pass gives.
// Every piece first finds its own step from α, in parallel; then the pieces
// are taken in order, and one whose step is not below the running step is
// passed over: a smaller running step can only keep more of its entries
// from updating, as long as α and the point have no negative or NaN
// entries (anything else takes the one pass). The other pieces are run again
// from the running step.
double linmaxstep(const ipoauxt *w, int32_t len, double alpha, const double *x, const double *s,
                  const double *dx, const double *ds)
{
  // Bounds the step array kept on the stack; longer groups get larger pieces, not more of them.
  constexpr int32_t kMaxPieces = 256;
  cottont *cotton = w->prob->cotton;
  // Written as !(alpha >= 0.0) so that a NaN step also takes the one pass. The length limit is 4 ·
  // 32768 = 131072 entries.
  if (len < 4 * IPO_PIECE || !cotton || cotton_getnumthreads(cotton) < 2 || !(alpha >= 0.0))
    return ipo_lincone_maxstep(len, alpha, x, s, dx, ds);
  // Rounding up keeps the piece count within kMaxPieces. A length of 200000 keeps the size 32768
  // and gives 7 pieces; a length of 10000000 needs size 39063 and gives 256.
  const int32_t size =
      std::max(static_cast<int32_t>(IPO_PIECE), (len + kMaxPieces - 1) / kMaxPieces);
  const int32_t pieces = (len + size - 1) / size;
  // The loop body is a captureless lambda taking a void pointer, so everything it needs travels in
  // this record. Each piece writes its own step[k]; the flag is the one field that several pieces
  // may write.
  struct ctx {
    int32_t len, size;
    double alpha;
    const double *x, *s, *dx, *ds;
    double step[kMaxPieces];
    std::atomic<bool> negative;
  } c{len, size, alpha, x, s, dx, ds, {}, {false}};
  cotton_for32(
      cotton, 1, 0, pieces, 1,
      [](int32_t k, void *user) {
        ctx &c = *static_cast<ctx *>(user);
        const int32_t first = k * c.size, l = std::min(c.size, c.len - first);
        // The negated comparison catches NaN as well as negative entries. Relaxed order is enough
        // because the flag only goes from false to true and carries no other data with it.
        for (int32_t i = first; i < first + l; ++i)
          if (!(c.x[i] >= 0.0) || !(c.s[i] >= 0.0))
            c.negative.store(true, std::memory_order_relaxed);
        // Each piece starts from the original α, not from another piece's result, so step[k] does
        // not depend on the order in which the pieces run.
        c.step[k] =
            ipo_lincone_maxstep(l, c.alpha, c.x + first, c.s + first, c.dx + first, c.ds + first);
      },
      &c);
  // The skipping below holds only for a point without negative or NaN entries, so the per-piece
  // steps are dropped here and the whole group is done again.
  if (c.negative.load()) return ipo_lincone_maxstep(len, alpha, x, s, dx, ds);
  double a = alpha;
  for (int32_t k = 0; k < pieces; ++k) {
    // With α = 1 and piece steps 0.8, 0.9 and 0.5, piece 0 is run again from 1, piece 1 is
    // skipped, and piece 2 is run again from 0.8 instead of its 0.5 being taken directly. This
    // repeats what the single pass does when it reaches that piece.
    if (c.step[k] >= a) continue;
    const int32_t first = k * size, l = std::min(size, len - first);
    a = ipo_lincone_maxstep(l, a, x + first, s + first, dx + first, ds + first);
  }
  return a;
}

}  // namespace

// Adds alpha times each cone's identity element to v in place. Entries of free groups stay as they
// are, since a free block has no identity.
void ipo_cones_addident(ipoauxt *w, double alpha, double *v)
{
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t) {
        if (t != IPO_CONE_LINEAR) return;
        inpieces(w, o, len, [&](int32_t q, int32_t l) { ipo_lincone_addident(l, alpha, v + q); });
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t, int32_t) {
        if (t == IPO_CONE_QUAD)
          ipo_quadcone_addident(d, alpha, v + o);
        else
          ipo_rotqcone_addident(d, alpha, v + o);
      });
}

double ipo_cones_identdot(ipoauxt *w, const double *v)
{
  double sum = 0.0;
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t) {
        // The linear block goes to its kernel whole: summing it in pieces would change the order
        // of the additions and with it the rounding.
        sum += t == IPO_CONE_LINEAR ? ipo_lincone_identdot(ME(w), len, v + o) : ipo_freecone_zero();
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t, int32_t) {
        sum += t == IPO_CONE_QUAD ? ipo_quadcone_identdot(d, v + o) : ipo_rotqcone_identdot(d, v + o);
      });
  return sum;
}

// Forms out := alpha · (squared scaling) · v + beta · out, group by group. On free blocks the
// scaling term is empty, so v and alpha are not used there and only the beta part remains.
void ipo_cones_sqscalemul(ipoauxt *w, double alpha, const double *eta, const double *wv,
                          const double *v, double beta, double *out)
{
  const mathenvt *me = ME(w);
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t) {
        inpieces(w, o, len, [&](int32_t q, int32_t l) {
          if (t == IPO_CONE_LINEAR)
            ipo_lincone_sqscalemul(me, l, alpha, wv + q, v + q, beta, out + q);
          else
            ipo_freecone_scaleout(me, l, beta, out + q);
        });
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t c, int32_t) {
        // The two index bases differ: eta is read by cone number c, while wv, v and out are read
        // by entry offset o.
        if (t == IPO_CONE_QUAD)
          ipo_quadcone_sqscalemul(me, d, alpha, eta[c], wv + o, v + o, beta, out + o);
        else
          ipo_rotqcone_sqscalemul(me, d, alpha, eta[c], wv + o, v + o, beta, out + o);
      });
}

// Computes the scaling of the point (x, s). A linear group has its scaling in wv alone and writes
// no eta; for free groups wv and lambda are left as they were, so nothing should read them there.
void ipo_cones_setscaling(ipoauxt *w, const double *x, const double *s, double *eta,
                          double *wv, double *lambda)
{
  const mathenvt *me = ME(w);
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t) {
        if (t != IPO_CONE_LINEAR) return;
        inpieces(w, o, len, [&](int32_t q, int32_t l) {
          ipo_lincone_setscaling(l, x + q, s + q, wv + q, lambda + q);
        });
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t c, int32_t) {
        if (t == IPO_CONE_QUAD)
          ipo_quadcone_setscaling(me, d, x + o, s + o, eta + c, wv + o, lambda + o);
        else
          ipo_rotqcone_setscaling(me, d, x + o, s + o, eta + c, wv + o, lambda + o);
      });
}

// Writes the cone inverse of x into out. Free entries of out are not written and keep their
// earlier contents.
void ipo_cones_inverse(ipoauxt *w, const double *x, double *out)
{
  const mathenvt *me = ME(w);
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t) {
        if (t != IPO_CONE_LINEAR) return;
        inpieces(w, o, len, [&](int32_t q, int32_t l) { ipo_lincone_inverse(l, x + q, out + q); });
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t, int32_t) {
        if (t == IPO_CONE_QUAD)
          ipo_quadcone_inverse(me, d, x + o, out + o);
        else
          ipo_rotqcone_inverse(me, d, x + o, out + o);
      });
}

void ipo_cones_scaledprod(ipoauxt *w, const double *eta, const double *wv, const double *p,
                          const double *q, double *out)
{
  const mathenvt *me = ME(w);
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t) {
        // The piece offset is named b here because q is already an operand; a parameter called q
        // would hide it. Free entries are cleared, so out is defined on those blocks too.
        inpieces(w, o, len, [&](int32_t b, int32_t l) {
          if (t == IPO_CONE_LINEAR)
            ipo_lincone_scaledprod(l, p + b, q + b, out + b);
          else
            ipo_freecone_zeroout(me, l, out + b);
        });
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t c, int32_t) {
        if (t == IPO_CONE_QUAD)
          ipo_quadcone_scaledprod(me, d, eta[c], wv + o, p + o, q + o, out + o);
        else
          ipo_rotqcone_scaledprod(me, d, eta[c], wv + o, p + o, q + o, out + o);
      });
}

void ipo_cones_arrowsolve(ipoauxt *w, double alpha, const double *eta, const double *wv,
                          const double *lambda, const double *x, const double *v, double beta,
                          double *out)
{
  const mathenvt *me = ME(w);
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t) {
        // Unlike in ipo_cones_sqscalemul, a free block of out is not even scaled by beta. A caller
        // that needs a value there has to set it itself.
        if (t != IPO_CONE_LINEAR) return;
        // The linear kernel divides by means of the point x, while the cone kernels below work
        // from lambda with eta and wv.
        inpieces(w, o, len, [&](int32_t q, int32_t l) {
          ipo_lincone_arrowsolve(me, l, alpha, x + q, v + q, beta, out + q);
        });
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t c, int32_t) {
        if (t == IPO_CONE_QUAD)
          ipo_quadcone_arrowsolve(me, d, alpha, eta[c], wv + o, lambda + o, v + o, beta, out + o);
        else
          ipo_rotqcone_arrowsolve(me, d, alpha, eta[c], wv + o, lambda + o, v + o, beta, out + o);
      });
}

// The running step is threaded through the groups: each kernel starts from the step the earlier
// groups left and returns the one to go on with. The groups therefore have to be taken one after
// another; only the inside of a long linear group is searched in parallel.
double ipo_cones_maxstep(ipoauxt *w, double alpha, const double *x, const double *s,
                         const double *dx, const double *ds)
{
  const mathenvt *me = ME(w);
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t) {
        alpha = t == IPO_CONE_LINEAR ? linmaxstep(w, len, alpha, x + o, s + o, dx + o, ds + o)
                                     : ipo_freecone_keepstep(alpha);
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t, int32_t) {
        alpha = t == IPO_CONE_QUAD ? ipo_quadcone_maxstep(me, d, alpha, x + o, s + o, dx + o, ds + o)
                                   : ipo_rotqcone_maxstep(me, d, alpha, x + o, s + o, dx + o, ds + o);
      });
  return alpha;
}

// Returns the smallest of the values the groups and cones report. A problem without groups gives
// INFINITY.
double ipo_cones_mincompl(ipoauxt *w, const double *x, const double *s)
{
  const mathenvt *me = ME(w);
  double m = INFINITY;
  auto keep = [&](double v) {
    // A NaN value v fails v < m, so it is passed over and does not replace the running minimum.
    if (std::isnan(m) || v < m) m = v;
  };
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t) {
        keep(t == IPO_CONE_LINEAR ? ipo_lincone_mincompl(len, x + o, s + o) : ipo_freecone_inf());
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t, int32_t) {
        keep(t == IPO_CONE_QUAD ? ipo_quadcone_mincompl(me, d, x + o, s + o)
                                : ipo_rotqcone_mincompl(me, d, x + o, s + o));
      });
  return m;
}

bool ipo_cones_nbhdtest(ipoauxt *w, double alpha, const double *x, const double *s,
                        const double *dx, const double *ds, double theta)
{
  const mathenvt *me = ME(w);
  // Loops directly instead of using walk, whose callbacks cannot end the traversal. The first
  // group or cone that fails decides the answer; free groups are not tested, and a problem without
  // groups passes.
  for (int32_t g = 0; g < w->prob->G; ++g) {
    groupinfo gi = info(w, g);
    if (gi.type == IPO_CONE_LINEAR) {
      // Every piece is tested; the answer is the same as the one pass's.
      std::atomic<bool> ok{true};
      inpieces(w, gi.o, gi.k * gi.d, [&](int32_t o, int32_t l) {
        // Pieces only ever store false, so their order does not matter and a failure cannot be
        // overwritten by a later success.
        if (!ipo_lincone_nbhdtest(l, alpha, x + o, s + o, dx + o, ds + o, theta))
          ok.store(false, std::memory_order_relaxed);
      });
      if (!ok.load()) return false;
    } else if (gi.type == IPO_CONE_QUAD || gi.type == IPO_CONE_ROTQ) {
      for (int32_t j = 0; j < gi.k; ++j) {
        int32_t o = gi.o + j * gi.d;
        bool ok = gi.type == IPO_CONE_QUAD
                      ? ipo_quadcone_nbhdtest(me, gi.d, alpha, x + o, s + o, dx + o, ds + o, theta)
                      : ipo_rotqcone_nbhdtest(me, gi.d, alpha, x + o, s + o, dx + o, ds + o, theta);
        if (!ok) return false;
      }
    }
  }
  return true;
}

// Moves x and s by alpha along the direction and refreshes the scaling in the same traversal. A
// nonzero status from a cone kernel is returned at once; groups already passed have moved and are
// not restored, while later ones still hold the old point. After a failure the caller must not
// treat x, s and the scaling as one consistent point.
int32_t ipo_cones_takestep(ipoauxt *w, double alpha, const double *dx, const double *ds,
                           double *x, double *s, double *eta, double *wv, double *lambda)
{
  const mathenvt *me = ME(w);
  sysenvt *env = w->prob->env;
  for (int32_t g = 0; g < w->prob->G; ++g) {
    groupinfo gi = info(w, g);
    int32_t len = gi.k * gi.d;
    if (gi.type == IPO_CONE_FREE) {
      ipo_freecone_takestep(me, len, alpha, dx + gi.o, x + gi.o);
    } else if (gi.type == IPO_CONE_LINEAR) {
      // The linear step with its scaling set in pieces.
      int32_t o = gi.o;
      // The limit matches the one in ipo_forpieces, so a group that could not be split anyway
      // takes the single kernel.
      if (len < 4 * IPO_PIECE) {
        ipo_lincone_takestep(me, len, alpha, dx + o, ds + o, x + o, s + o, wv + o, lambda + o);
      } else {
        // Both updates must be finished before the scaling is set, because the pieces compute wv
        // and lambda from the new x and s.
        me->k.axpy(len, alpha, dx + o, 1, x + o, 1);
        me->k.axpy(len, alpha, ds + o, 1, s + o, 1);
        inpieces(w, o, len, [&](int32_t q, int32_t l) {
          ipo_lincone_setscaling(l, x + q, s + q, wv + q, lambda + q);
        });
      }
    } else if (gi.type == IPO_CONE_QUAD || gi.type == IPO_CONE_ROTQ) {
      for (int32_t j = 0; j < gi.k; ++j) {
        // Entry offset and cone number advance together: cone j starts j · d entries into the
        // group and owns eta[firstcone[g] + j].
        int32_t o = gi.o + j * gi.d, c = w->firstcone[g] + j;
        int32_t r = gi.type == IPO_CONE_QUAD
                        ? ipo_quadcone_takestep(env, me, gi.d, alpha, dx + o, ds + o, x + o, s + o,
                                                eta + c, wv + o, lambda + o)
                        : ipo_rotqcone_takestep(env, me, gi.d, alpha, dx + o, ds + o, x + o, s + o,
                                                eta + c, wv + o, lambda + o);
        if (r) return r;
      }
    }
  }
  return 0;
}

// Applies the squared scaling to the product of the transposed A₃ with y3, then adds beta times
// out. Blocks go to the kernels whole, since the positions on a group's entry list count from the
// start of the block or cone and would be wrong inside a shifted piece.
void ipo_cones_sqscaleatmul(ipoauxt *w, double alpha, const double *eta, const double *wv,
                            const double *y3, double beta, double *out)
{
  const mathenvt *me = ME(w);
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t g) {
        if (t == IPO_CONE_LINEAR)
          ipo_lincone_sqscaleatmul(me, len, alpha, wv + o, ipo_aux_list(w, g), ipo_aux_listlen(w, g),
                                   ipo_cols_at(w->prob, o), y3, beta, out + o);
        else
          ipo_freecone_scaleout2(me, len, beta, out + o);
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t c, int32_t g) {
        // The entry list belongs to the group, so each of its cones gets the same one; only the
        // column view moves with o, making column m of the view column o + m of A₃.
        ipo_cols cols = ipo_cols_at(w->prob, o);
        if (t == IPO_CONE_QUAD)
          ipo_quadcone_sqscaleatmul(me, d, alpha, eta[c], wv + o, ipo_aux_list(w, g),
                                    ipo_aux_listlen(w, g), cols, y3, beta, out + o);
        else
          ipo_rotqcone_sqscaleatmul(me, d, alpha, eta[c], wv + o, ipo_aux_list(w, g),
                                    ipo_aux_listlen(w, g), cols, y3, beta, out + o);
      });
}

void ipo_cones_crossmul(ipoauxt *w, double alpha, const double *eta, const double *wv,
                        const double *v, double *out)
{
  const ipoprobt *p = w->prob;
  // Without fixed rows out has no entries to update and is left untouched.
  if (p->m3 < 1) return;
  const mathenvt *me = ME(w);
  // Linear and free groups add nothing to the cross term, hence the empty block callback. Each
  // cone passes 1.0 as beta, so contributions pile up in out on top of what the caller put there.
  walk(
      w, [&](uint32_t, int32_t, int32_t, int32_t) {},
      [&](uint32_t t, int32_t o, int32_t d, int32_t c, int32_t g) {
        ipo_cols cols = ipo_cols_at(p, o);
        if (t == IPO_CONE_QUAD)
          ipo_quadcone_crossmul(me, p->m3, d, alpha, ipo_aux_list(w, g), ipo_aux_listlen(w, g),
                                cols, wv + o, v + o, 1.0, out);
        else
          ipo_rotqcone_crossmul(me, p->m3, d, alpha, eta[c], ipo_aux_list(w, g),
                                ipo_aux_listlen(w, g), cols, wv + o, v + o, 1.0, out);
      });
}

void ipo_cones_normalmul(ipoauxt *w, double alpha, const double *eta, const double *wv,
                         const double *y3, double *out)
{
  const ipoprobt *p = w->prob;
  if (p->m3 < 1) return;
  const mathenvt *me = ME(w);
  // All groups add into the same out, which is indexed by fixed row and not by entry, so two cones
  // may update the same element. The traversal is therefore serial and the cone kernels get beta =
  // 1.0. Free groups add nothing.
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t g) {
        if (t == IPO_CONE_LINEAR)
          ipo_lincone_normalmul(me, len, alpha, wv + o, ipo_aux_list(w, g), ipo_aux_listlen(w, g),
                                ipo_cols_at(p, o), y3, out);
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t c, int32_t g) {
        ipo_cols cols = ipo_cols_at(p, o);
        if (t == IPO_CONE_QUAD)
          ipo_quadcone_normalmul(me, p->m3, d, alpha, ipo_aux_list(w, g), ipo_aux_listlen(w, g),
                                 cols, eta[c], wv + o, y3, 1.0, out);
        else
          ipo_rotqcone_normalmul(me, p->m3, d, alpha, ipo_aux_list(w, g), ipo_aux_listlen(w, g),
                                 cols, eta[c], wv + o, y3, 1.0, out);
      });
}

// Sums each group's share of the quadratic form in y3 that belongs to the normal product above. It
// is 0 when there are no fixed rows, and free groups are left out.
double ipo_cones_normaldot(ipoauxt *w, const double *eta, const double *wv, const double *y3)
{
  const ipoprobt *p = w->prob;
  if (p->m3 < 1) return 0.0;
  const mathenvt *me = ME(w);
  double sum = 0.0;
  walk(
      w,
      [&](uint32_t t, int32_t o, int32_t len, int32_t g) {
        if (t == IPO_CONE_LINEAR)
          sum += ipo_lincone_normaldot(me, len, wv + o, ipo_aux_list(w, g), ipo_aux_listlen(w, g),
                                       ipo_cols_at(p, o), y3);
      },
      [&](uint32_t t, int32_t o, int32_t d, int32_t c, int32_t g) {
        ipo_cols cols = ipo_cols_at(p, o);
        sum += t == IPO_CONE_QUAD
                   ? ipo_quadcone_normaldot(me, p->m3, d, ipo_aux_list(w, g), ipo_aux_listlen(w, g),
                                            cols, eta[c], wv + o, y3)
                   : ipo_rotqcone_normaldot(me, p->m3, d, ipo_aux_list(w, g), ipo_aux_listlen(w, g),
                                            cols, eta[c], wv + o, y3);
      });
  return sum;
}
