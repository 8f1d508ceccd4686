// Doubleton chain elimination. Rows c_0 .. c_(n-1) each eliminate one column
// d_t through the chain's root row: with w = a(c_t, d_t) and v = q[d_t] the
// root's coefficient of d_t when link t is processed, the root row gets row
// c_t times -v/w added (B = v / w), so d_t leaves it. The root row is held
// densely in q over the columns, with a pattern list and a membership bit
// mask that the caller provides.
//  - Equality c_t (activity G): x_d = (G - sum_m a_m x_m) / w; d_t leaves the
//    problem, the root's bounds move by -B G and the constants into cfix.
//  - Otherwise d_t stays and stands for the activity of c_t divided by |w|:
//    it takes the row's key, its bounds divided by |w| and the cost
//    cc_ct |w| + sign(w) cx_d; its root coefficient becomes sign(w) v.
// Every other column m of c_t pays -cx_d a_m / w more. Each c_t is freed.
// At the end the root row is compacted from q, dropping entries of
// magnitude at most tolaij; the caller writes it back into the matrix.
//
// Record DOUBLETONCHAIN, n links, k_t the entry count of c_t, S = sum k_t:
//   ints    [n, root, c_t.., d_t.., bkc_ct.., bkx_dt.., k_t.., flag_t..,
//            the columns of c_0, c_1, ... in chain order, one unused]
//   doubles [cc_ct.., blc_ct.., buc_ct.., cx_dt.. (when link t is processed),
//            blx_dt.., bux_dt.., v_t.., the coefficients of the rows, one
//            unused]
// flag_t is 1 when c_t was an equality (d_t removed), 0 otherwise.
// (S + 6n + 3 ints, S + 7n + 1 doubles.)
#include <cmath>
#include <limits>

#include "cpub/stkbuf.h"
#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool bit(const int32_t *words, int32_t m)
{
  return (static_cast<uint32_t>(words[m >> 5]) >> (m & 31)) & 1u;
}
void setbit(int32_t *words, int32_t m)
{
  words[m >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[m >> 5]) | (1u << (m & 31)));
}
void clearbit(int32_t *words, int32_t m)
{
  words[m >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[m >> 5]) & ~(1u << (m & 31)));
}

// Parts of the record.
struct chainlayout {
  int32_t n;
  int32_t *c, *d, *bkc, *bkx, *k, *flag, *cols;
  double *cc, *blc, *buc, *cx, *blx, *bux, *v, *coefs;
};

chainlayout layout(int32_t *ints, double *dbls, int32_t n)
{
  chainlayout l;
  l.n = n;
  l.c = ints + 2;
  l.d = l.c + n;
  l.bkc = l.d + n;
  l.bkx = l.bkc + n;
  l.k = l.bkx + n;
  l.flag = l.k + n;
  l.cols = l.flag + n;
  l.cc = dbls;
  l.blc = l.cc + n;
  l.buc = l.blc + n;
  l.cx = l.buc + n;
  l.blx = l.cx + n;
  l.bux = l.blx + n;
  l.v = l.bux + n;
  l.coefs = l.v + n;
  return l;
}

// The shared state of one chain elimination.
struct chain {
  const prslv_settings *settings;
  prslv *p;
  prslv_sol *sol;
  prslv_stats *stats;
  int32_t *conz, *varnz;
  int32_t root;
  int32_t *patcount, *pattern;
  double *q;
  int32_t *bits;
  prslv_marks *marks;
};

bool keep(const chain &ch) { return ch.settings->update_primal || ch.settings->update_dual; }

// Column d leaves the problem with equality row c (activity G).
void equality_link(chain &ch, int32_t c, int32_t d, double w, double b)
{
  prslv *p = ch.p;
  int32_t root = ch.root;
  SYSENV_ASSERT(p->sysenv, p->bkc[root] != BK_FR);
  clearbit(ch.bits, d);
  double g = (p->blc[c] + p->buc[c]) / 2.0;
  p->cfix += p->cc[c] * g + p->cx[d] * g / w + p->cc[root] * b * g;
  if (prslv_haslower(p->bkc[root])) p->blc[root] -= b * g;
  if (prslv_hasupper(p->bkc[root])) p->buc[root] -= b * g;
  prslv_fixvar(ch.settings, p, ch.stats, ch.varnz, d, 0.0, 0.0);
  if (!keep(ch)) return;
  ch.sol->skx[d] = ZLM_SK_FIX;
  if (ch.settings->update_primal) {
    ch.sol->xx[d] = 0.0;
    ch.sol->xc[root] -= b * g;
  }
}

// Column d stays and stands for the activity of row c divided by |w|.
void inequality_link(chain &ch, int32_t c, int32_t d, double w, double v)
{
  prslv *p = ch.p;
  double aw = std::fabs(w);
  ch.q[d] = w >= 0.0 ? v : -v;
  double cost = w >= 0.0 ? p->cc[c] * aw + p->cx[d] : p->cc[c] * aw - p->cx[d];
  int32_t bk = p->bkc[c];
  double bl = prslv_haslower(bk) ? p->blc[c] / aw : -kInf;
  double bu = prslv_hasupper(bk) ? p->buc[c] / aw : kInf;
  prslv_putvarbound(ch.settings, p, ch.stats, d, cost, bk, bl, bu);
  ch.varnz[d] = 1;
  prslv_marklist_add(ch.marks, d);
  if (!keep(ch)) return;
  prslv_sol *sol = ch.sol;
  sol->skx[d] = sol->skc[c];
  if (ch.settings->update_primal) sol->xx[d] = sol->xc[c] / aw;
  if (ch.settings->update_dual) {
    sol->slx[d] = aw * sol->slc[c];
    sol->sux[d] = aw * sol->suc[c];
  }
}

void free_link_row(chain &ch, int32_t c)
{
  prslv_freecon(ch.settings, ch.p, ch.stats, ch.conz, 0.0, c);
  if (!keep(ch)) return;
  prslv_sol *sol = ch.sol;
  sol->skc[c] = ch.settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
  if (ch.settings->update_primal) sol->xc[c] = 0.0;
  if (ch.settings->update_dual) sol->y[c] = sol->slc[c] = sol->suc[c] = 0.0;
}

// Link t: row c with its entries (cols, vals) is added to the root, B times.
void process_link(chain &ch, chainlayout &l, int32_t t, const int32_t *cols, const double *vals)
{
  prslv *p = ch.p;
  sysenvt *env = p->sysenv;
  int32_t c = l.c[t], d = l.d[t], kt = l.k[t];
  SYSENV_ASSERT(env, p->bkx[d] != BK_FX);
  double w = 0.0;
  for (int32_t z = 0; z < kt; ++z)
    if (cols[z] == d) w = vals[z];
  double v = ch.q[d];
  l.cx[t] = p->cx[d];
  l.v[t] = v;
  SYSENV_ASSERT(env, std::fabs(w) >= ch.settings->tolaij);
  double b = v / w;
  for (int32_t z = 0; z < kt; ++z) {
    int32_t m = cols[z];
    double a = vals[z];
    SYSENV_ASSERT(env, p->bkx[m] != BK_FX);
    ch.varnz[m] -= 1;
    SYSENV_ASSERT(env, ch.varnz[m] >= 0);
    if (ch.varnz[m] == 1) prslv_marklist_add(ch.marks, m);
    if (m == d) continue;
    p->cx[m] -= p->cx[d] * a / w;
    if (!bit(ch.bits, m)) {
      ch.pattern[(*ch.patcount)++] = m;
      setbit(ch.bits, m);
      ch.q[m] = 0.0;
      ch.varnz[m] += 1;
    }
    ch.q[m] -= a * b;
  }
  l.flag[t] = p->bkc[c] == BK_FX ? 1 : 0;
  if (l.flag[t])
    equality_link(ch, c, d, w, b);
  else
    inequality_link(ch, c, d, w, v);
  free_link_row(ch, c);
}

// The root row from q: entries above tolaij stay, with their contributions
// to the root's activity bounds; the bit mask is cleared.
void compact_root(chain &ch, int32_t *minninf, int32_t *maxninf, double *actmin, double *actmax)
{
  prslv *p = ch.p;
  int32_t root = ch.root;
  prslv_markset_add(ch.marks, root);
  minninf[root] = maxninf[root] = 0;
  actmin[root] = actmax[root] = 0.0;
  int32_t kept = 0;
  for (int32_t z = 0; z < *ch.patcount; ++z) {
    int32_t m = ch.pattern[z];
    if (!bit(ch.bits, m)) continue;
    clearbit(ch.bits, m);
    if (std::fabs(ch.q[m]) <= ch.settings->tolaij) {
      ch.varnz[m] -= 1;
      if (ch.varnz[m] == 1) prslv_marklist_add(ch.marks, m);
      continue;
    }
    ch.pattern[kept++] = m;
    prslv_act_update(1, root, p->bkx[m], p->blx[m], p->bux[m], ch.q[m], minninf, maxninf, actmin,
                     actmax);
  }
  *ch.patcount = kept;
  ch.conz[root] = kept;
}

}  // namespace

int32_t prslv_elimdoubletonchain(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                 prslv_stats *stats, int32_t *conz, int32_t *varnz,
                                 int32_t *minninf, int32_t *maxninf, double *actmin,
                                 double *actmax, const prslv_gatherview *view,
                                 prslv_gatherfunc gather, int32_t root, int32_t n,
                                 const int32_t *chainrows, const int32_t *chaincols,
                                 int32_t *patcount, int32_t *status, int32_t *pattern, double *q,
                                 int32_t *bits, prslv_marks *marks, stkbuft *stkbuf)
{
  *status = 0;
  int32_t s = 0;
  for (int32_t t = 0; t < n; ++t) s += gather(view, 1, chainrows[t], nullptr, nullptr);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, DOUBLETONCHAIN, s + 6 * n + 3, s + 7 * n + 1, 0,
                            0, &ints, &dbls);
  if (r) return r;
  prslv_printf(settings, p, 5, "Eliminate variable doubleton chain. Number of variables: %d.\n",
               n);
  chainlayout l = layout(ints, dbls, n);
  ints[0] = n;
  ints[1] = root;
  ints[s + 6 * n + 2] = 0;
  dbls[s + 7 * n] = 0.0;
  for (int32_t t = 0; t < n; ++t) {
    int32_t c = chainrows[t], d = chaincols[t];
    prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_CURRENT, c, p->bkc[c], p->blc[c], p->buc[c]);
    prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_CURRENT, d, p->bkx[d], p->blx[d], p->bux[d]);
    l.c[t] = c;
    l.d[t] = d;
    l.bkc[t] = p->bkc[c];
    l.bkx[t] = p->bkx[d];
    l.k[t] = conz[c];
    l.cc[t] = p->cc[c];
    l.blc[t] = p->blc[c];
    l.buc[t] = p->buc[c];
    l.blx[t] = p->blx[d];
    l.bux[t] = p->bux[d];
  }

  // The root row, its values scattered into q.
  double *values = static_cast<double *>(stkbuf_push(
      stkbuf, __FILE__, __LINE__, static_cast<int64_t>(sizeof(double)) * (p->numvar + 1), 8));
  *patcount = gather(view, 1, root, pattern, values);
  for (int32_t z = 0; z < *patcount; ++z) {
    q[pattern[z]] = values[z];
    setbit(bits, pattern[z]);
  }
  stkbuf_pop(stkbuf, __FILE__, __LINE__, &values);

  chain ch{settings, p, sol, stats, conz, varnz, root, patcount, pattern, q, bits, marks};
  int32_t pos = 0;
  for (int32_t t = 0; t < n; ++t) {
    int32_t kt = gather(view, 1, l.c[t], l.cols + pos, l.coefs + pos);
    SYSENV_ASSERT(p->sysenv, kt == l.k[t]);
    process_link(ch, l, t, l.cols + pos, l.coefs + pos);
    pos += kt;
  }
  compact_root(ch, minninf, maxninf, actmin, actmax);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}
