// Chains of split free variables inside an eliminator run. A free variable
// modelled as x_D - k x_E (two opposite parallel columns, lower bounds 0)
// tied to further such pairs by homogeneous equalities of four entries
// (y_1 = c y_2) collapses into its first pair: the chain's rows are freed,
// the later pairs fixed at 0 and the first pair takes the accumulated column
// (PAIRCHAIN). A chain grows only while the combined cost of moving the
// pairs together stays nonnegative.
#include <algorithm>
#include <cmath>

#include "cpub/bitvec.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prselim.h"

namespace {

inline void setbit(int32_t *words, int64_t i)
{
  // Bit i sits in word i / 32 at position i % 32, so i = 37 is bit 5 of word 1. The unsigned casts
  // keep bit 31 out of signed arithmetic.
  words[i >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[i >> 5]) | (1u << (i & 31)));
}
inline void clearbit(int32_t *words, int64_t i)
{
  words[i >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[i >> 5]) & ~(1u << (i & 31)));
}

// Scratch of the pass.
struct Split {
  // ratio[x] is the factor that turns x's column into its partner's, negative for both halves of a
  // pair. Both arrays hold values only for columns that find_pairs accepted.
  prslv_scratch<double> ratio;
  // avail marks pair columns that no chain has taken yet, chainbits the rows now on stack, abits
  // the rows whose entry in A is valid. Each chain must leave chainbits and abits empty for the
  // next one.
  prslv_scratch<int32_t> partner, avail, pairs, chainbits, stack, arows, abits, used, crows, cvars;
  prslv_scratch<double> A;
  Split(bufenv *b, int32_t m, int32_t n)
      : ratio(b, n), partner(b, n), avail(b, n / 32 + 1, true), pairs(b, n),
        chainbits(b, m / 32 + 1, true), stack(b, m), arows(b, m), abits(b, m / 32 + 1, true),
        used(b, n / 32 + 1, true), crows(b, m), cvars(b, n), A(b, m)
  {
  }
  bool ok() const
  {
    return ratio.ok() && partner.ok() && avail.ok() && pairs.ok() && chainbits.ok() &&
           stack.ok() && arows.ok() && abits.ok() && used.ok() && crows.ok() && cvars.ok() &&
           A.ok();
  }
};

bool has_zero_lower(const prslv *p, int32_t j)
{
  return prslv_haslower(p->bkx[j]) && p->blx[j] == 0.0;
}

// A homogeneous equality of four entries.
bool chain_row(const prslv *p, const prslv_work *w, int32_t i)
{
  return p->bkc[i] == BK_FX && p->blc[i] == 0.0 && w->conz[i] == 4 && w->conok[i];
}

// The pairs among the groups of two parallel columns.
int32_t find_pairs(prselim_run *run, Split &S, int32_t ngroups, const int32_t *heads,
                   const int32_t *link)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  sysenvt *env = p->sysenv;
  prselim_scratch *sc = &run->scratch;
  int32_t none = p->numvar, npairs = 0;
  for (int32_t g = 0; g < ngroups; ++g) {
    int32_t D = heads[g], E = link[D];
    // The links of a group end with numvar, so this lets through only groups of exactly two
    // columns.
    if (E == none || link[E] != none || w->varnz[D] < 2 || !w->varok[D] || !w->varok[E] ||
        !has_zero_lower(p, D) || !has_zero_lower(p, E))
      continue;
    int32_t nd = prselim_col(run, D, 1);
    SYSENV_ASSERT(env, nd >= 2);
    int32_t i0 = sc->list2[0];
    double P = sc->dense2[i0];
    // This call refills list2 and dense2, which is why i0 and P are saved before it.
    int32_t ne = prselim_col(run, E, 1);
    SYSENV_ASSERT(env, ne >= 2);
    double q = 0.0;
    bool found = false;
    for (int32_t t = 0; t < ne; ++t)
      if (sc->list2[t] == i0) found = true, q = sc->dense2[i0];
    SYSENV_ASSERT(env, found);
    // Raising x_D by 1/|P| and x_E by 1/|q| together leaves the rows unchanged, so the cost of
    // that move, c_D/|P| + c_E/|q|, must not be negative. With P = -2, q = 4 and both costs 1 it
    // is 0.5 + 0.25 = 0.75: the pair is accepted with ratio[D] = -2 and ratio[E] = -0.5.
    bool accept = (P < 0.0 && q > 0.0 && p->cx[E] / q - p->cx[D] / P >= 0.0) ||
                  (P > 0.0 && q < 0.0 && p->cx[D] / P - p->cx[E] / q >= 0.0);
    if (!accept) continue;
    S.ratio[D] = q / P;
    S.ratio[E] = P / q;
    S.pairs[npairs++] = D;
    S.pairs[npairs++] = E;
    setbit(S.avail.get(), D);
    setbit(S.avail.get(), E);
    S.partner[D] = E;
    S.partner[E] = D;
  }
  return npairs / 2;
}

// Writes the collapsed chain (its variables cvars[0 .. nv)) into the
// store.
int32_t collapse(prselim_run *run, Split &S, int32_t steps, int32_t nrowsA)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  sysenvt *env = p->sysenv;
  prselim_store *s = run->store;
  prselim_scratch *sc = &run->scratch;
  int32_t nv = 2 * steps + 2;
  int64_t total = 0;
  for (int32_t v = 0; v < nv; ++v) total += w->varnz[S.cvars[v]];
  prslv_scratch<int32_t> colrows(p->bufenv1, total), outrows(p->bufenv1, p->numcon);
  prslv_scratch<double> colvals(p->bufenv1, total), outvals(p->bufenv1, p->numcon);
  prslv_scratch<int32_t> counts(p->bufenv1, nv);
  if (!colrows.ok() || !outrows.ok() || !colvals.ok() || !outvals.ok() || !counts.ok())
    return PRSLV_SPACE;
  // The columns are copied end to end in the order of cvars, since each prselim_col call refills
  // the scratch. counts keeps the old lengths for the walk after the recorder has changed varnz.
  int64_t pos = 0;
  for (int32_t v = 0; v < nv; ++v) {
    int32_t n = prselim_col(run, S.cvars[v], 1);
    counts[v] = n;
    for (int32_t t = 0; t < n; ++t) {
      colrows[pos] = sc->list2[t];
      colvals[pos] = sc->dense2[sc->list2[t]];
      ++pos;
    }
  }
  SYSENV_ASSERT(env, pos == total);
  int64_t need = 2 * total + 4 * int64_t{nrowsA};
  if (s->nfree < need) prselim_compact(p, run->stats, w->conz, w->varnz, run->acolt, s, &run->scratch);
  // Space is secured before the recorder runs, because its change to the problem must be followed
  // by the writes below. If compaction does not free enough, the chain is given up with its rows
  // and pairs as they were.
  if (s->nfree < need) return 0;
  double mult = 0.0;
  int32_t count = 0;
  int32_t res = prslv_pairchain(run->settings, p, run->sol, run->stats, w, steps, S.cvars.get(),
                                S.crows.get(), colrows.get(), colvals.get(), &mult, &count,
                                outrows.get(), outvals.get());
  if (res) return res;
  if (count > nrowsA)
    sysenv_fatal(env, __FILE__, __LINE__, "out_nz: %d upper_out_nz: %d", count, nrowsA);
  pos = 0;
  for (int32_t v = 0; v < nv; ++v) {
    int32_t x = S.cvars[v];
    if (v < 2) {
      // The old entries of the first pair are zeroed before the new column goes in, so that a row
      // missing from the new column does not keep its old coefficient. A row in both gets its new
      // value from the later loop, which must therefore come second.
      for (int32_t t = 0; t < counts[v]; ++t) {
        double zero = 0.0;
        int32_t i = colrows[pos + t];
        run->budget.nnz -= 1;
        prselim_insert_block(__LINE__, env, s, 1, 1, &i, &x, &zero);
      }
    } else {
      SYSENV_ASSERT(env, p->bkx[x] == BK_FX);
      run->budget.nnz -= counts[v];
      prselim_write_col(p, s, x, 0, nullptr, nullptr);
    }
    pos += counts[v];
  }
  for (int32_t v = 0; v < 2; ++v) {
    int32_t x = S.cvars[v];
    SYSENV_ASSERT(env, w->varnz[x] == count);
    for (int32_t t = 0; t < count; ++t) {
      int32_t i = outrows[t];
      double val = v == 0 ? outvals[t] : mult * outvals[t];
      // With old lengths 3, 3, 2, 2 and count = 3, the budget loses 10 entries above and regains 6
      // here.
      run->budget.nnz += 1;
      prselim_insert_block(__LINE__, env, s, 1, 1, &i, &x, &val);
    }
  }
  return 0;
}

// Grows the chain from the pair (D, E) and collapses it.
int32_t chain_from(prselim_run *run, Split &S, int32_t D)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  sysenvt *env = p->sysenv;
  const double tolaij = run->settings->tolaij;
  prselim_scratch *sc = &run->scratch;
  int32_t E = S.partner[D];
  SYSENV_ASSERT(env, bitvec_get(S.avail.get(), E));
  int32_t nd = prselim_col(run, D, 1);
  int32_t top = 0;
  for (int32_t t = 0; t < nd; ++t) {
    int32_t i = sc->list2[t];
    if (!chain_row(p, w, i)) continue;
    setbit(S.chainbits.get(), i);
    S.stack[top++] = i;
  }
  // Returning before the avail bits are cleared leaves the pair free to join a chain that starts
  // elsewhere.
  if (top == 0) return 0;
  clearbit(S.avail.get(), D);
  clearbit(S.avail.get(), E);
  setbit(S.used.get(), D);
  setbit(S.used.get(), E);
  int32_t na = nd;
  // A starts as the column of D and is copied out because list2 is refilled for each pair that
  // joins. The column of E is not stored: it is b times A throughout.
  for (int32_t t = 0; t < nd; ++t) {
    int32_t i = sc->list2[t];
    S.arows[t] = i;
    S.A[i] = sc->dense2[i];
    setbit(S.abits.get(), i);
  }
  S.cvars[0] = D;
  S.cvars[1] = E;
  double b = S.ratio[D], L0 = p->cx[D], L1 = p->cx[E];
  int32_t steps = 0, ndone = 0;
  bool costok = true;
  while (top > 0 && costok) {
    int32_t M = S.stack[--top];
    clearbit(S.chainbits.get(), M);
    int32_t n = prselim_row(run, M, 0);
    int32_t navail = 0, O = -1, Q = -1;
    for (int32_t t = 0; t < n; ++t) {
      int32_t c = sc->list[t];
      if (!bitvec_get(S.avail.get(), c)) continue;
      ++navail;
      SYSENV_ASSERT(env, navail <= 2);
      if (sc->dense[c] <= 0.0)
        O = c;
      else
        Q = c;
    }
    // A row whose other pair has meanwhile joined through another row has navail 0 and stays an
    // ordinary row.
    if (navail != 2 || O < 0 || Q < 0) continue;
    SYSENV_ASSERT(env, b <= 0.0 && b * L0 - L1 <= 0.0 && S.partner[O] == Q && S.partner[Q] == O);
    S.crows[ndone++] = M;
    clearbit(S.avail.get(), O);
    clearbit(S.avail.get(), Q);
    S.cvars[2 * steps + 2] = O;
    S.cvars[2 * steps + 3] = Q;
    int32_t no = prselim_col(run, O, 1);
    double r = bitvec_get(S.abits.get(), M) ? S.A[M] : 0.0;
    double s = sc->dense2[M], t = S.ratio[O];
    SYSENV_ASSERT(env, std::fabs(r) > tolaij && std::fabs(b * r) > tolaij && s <= 0.0 &&
                           t * s >= 0.0);
    double scale = r <= 0.0 ? -r : r;
    // Dividing by |r| measures the first pair in units of row M's activity, which makes its two
    // columns exact opposites; hence b = -1 after the first step.
    for (int32_t e = 0; e < na; ++e) S.A[S.arows[e]] /= scale;
    if (r <= 0.0) {
      double n0 = p->cx[Q] / (t * s) - L0 / r, n1 = L1 / (b * r) - p->cx[O] / s;
      L0 = n0;
      L1 = n1;
    } else {
      // Raising x_D raises row M, which x_O with its negative entry must offset; raising x_E
      // lowers it, which x_Q offsets. With r = 2, b = -1, s = -4, t = -1 and costs D 3, E 1, O 2,
      // Q 0, L0 becomes 3/2 + 2/4 = 2 and L1 becomes 0 + 1/2 = 0.5.
      double n0 = L0 / r - p->cx[O] / s, n1 = p->cx[Q] / (t * s) - L1 / (b * r);
      L0 = n0;
      L1 = n1;
    }
    double sign = r <= 0.0 ? 1.0 : -1.0;
    for (int32_t e = 0; e < no; ++e) {
      int32_t U = sc->list2[e];
      if (!bitvec_get(S.abits.get(), U)) {
        setbit(S.abits.get(), U);
        S.arows[na++] = U;
        S.A[U] = 0.0;
      }
      S.A[U] += sign * sc->dense2[U] / s;
    }
    // The two contributions to row M cancel in theory; the exact zero removes rounding residue.
    S.A[M] = 0.0;
    for (int32_t e = 0; e < no; ++e) {
      int32_t U = sc->list2[e];
      if (U == M || bitvec_get(S.chainbits.get(), U) || !chain_row(p, w, U)) continue;
      bool done = false;
      for (int32_t q = 0; q < ndone && !done; ++q) done = S.crows[q] == U;
      if (done) continue;
      setbit(S.chainbits.get(), U);
      S.stack[top++] = U;
    }
    clearbit(S.abits.get(), M);
    ++steps;
    // With b = -1 this is the condition asserted at the start of the next step. A step that breaks
    // it ends the growth but still counts in steps.
    costok = L0 + L1 >= 0.0;
    b = -1.0;
  }
  // A itself needs no clearing, as it is read only where abits is set. na also counts rows whose
  // entry cancelled, so it is an upper bound on the length of the new column.
  bitvec_clearlisted(na, S.abits.get(), S.arows.get());
  int32_t res = 0;
  if (steps >= 1) res = collapse(run, S, steps, na);
  while (top > 0) clearbit(S.chainbits.get(), S.stack[--top]);
  return res;
}

}  // namespace

int32_t prselim_split_chains(prselim_run *run, int32_t ngroups, const int32_t *heads,
                             const int32_t *link)
{
  if (ngroups <= 0) return 0;
  prslv *p = run->p;
  Split S(p->bufenv1, p->numcon, p->numvar);
  if (!S.ok()) return PRSLV_SPACE;
  int32_t npairs = find_pairs(run, S, ngroups, heads, link);
  // A chain needs a second pair to absorb.
  if (npairs < 2) return 0;
  int32_t res = 0;
  for (int32_t k = 0; k < npairs && res == 0 && run->stats->status == 0; ++k) {
    int32_t D = S.pairs[2 * k];
    // The pair may already have been taken by an earlier chain of this pass.
    if (!bitvec_get(S.avail.get(), D)) continue;
    res = chain_from(run, S, D);
  }
  return res;
}
