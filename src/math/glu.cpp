// General sparse LU (see glu.h): the object, its stores and the column
// kernel. For column k the reach of its pivotal rows through the pattern
// store gives the topological order of the triangular solve and the candidate
// rows; threshold pivoting with row weights picks the pivot among the
// candidates; the pivot row is exchanged into position k; L, U, the row-wise L
// copy, the pattern and the row pattern are extended; symmetric pruning cuts
// pattern columns j for which L(k, j) and U(j, k) are both present.
//
// Failure meaning: glu_create gives null when memory is short (nothing
// leaks); glu_factorcolumn gives 1 when a store cannot grow, with the object
// unchanged. Misuse is a fatal check naming src/math/glu_c_template.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "cpub/bitvec.h"
#include "cpub/ivec.h"
#include "cpub/sysenv.h"
#include "math/glu.h"

namespace {

constexpr const char *SRC = "src/math/glu_c_template";

#define GLU_CHECK(o, cond) sysenv_assert((o)->sys, SRC, __LINE__, (cond) ? 1 : 0)

// A length of 0 is raised to 1, so null can only mean a failed allocation. ok is cleared but never
// set, which lets one flag cover a whole run of calls.
template <typename T>
T *allocarray(sysenvt *sys, int64_t n, bool zero, bool *ok)
{
  const int64_t c = n > 0 ? n : 1;
  void *p = zero ? sysenv_calloc(sys, SRC, __LINE__, c, sizeof(T))
                 : sysenv_alloc(sys, SRC, __LINE__, c, sizeof(T));
  if (!p) *ok = false;
  return static_cast<T *>(p);
}

// Grows an array to cap entries keeping the first keep; false when memory is
// short (the old array stays).
template <typename T>
bool grow(sysenvt *sys, T **a, int64_t keep, int64_t cap)
{
  T *b = static_cast<T *>(sysenv_alloc(sys, SRC, __LINE__, cap, sizeof(T)));
  if (!b) return false;
  if (keep > 0) std::memcpy(b, *a, static_cast<size_t>(keep) * sizeof(T));
  sysenv_free(sys, SRC, __LINE__, *a);
  *a = b;
  return true;
}

// ---- row lists of the L store and of the pattern store ----------------------

struct lists {
  // A link or head of 0 ends a list, so slot 0 can never hold an entry; this is why the used
  // counters of these stores start at 1. Heads are indexed by the row position in ind.
  int32_t *ind;
  glulink *link;
  int64_t *head;
};

lists llists(glut *o) { return {o->lind, o->llink, o->lrowhead}; }
lists plists(glut *o) { return {o->pind, o->plink, o->prowhead}; }

// ind[s] must be set before the call because it picks the list. The slot's old links are
// overwritten, so it must not be a member of another list.
void pushfront(lists l, int64_t s)
{
  const int64_t h = l.head[l.ind[s]];
  l.link[s].prev = 0;
  l.link[s].next = h;
  if (h) l.link[h].prev = s;
  l.head[l.ind[s]] = s;
}

// Finds the head through ind[s], so an entry must be unlinked while ind still names the row it was
// listed under.
void unlink(lists l, int64_t s)
{
  const glulink k = l.link[s];
  if (k.prev)
    l.link[k.prev].next = k.next;
  else
    l.head[l.ind[s]] = k.next;
  if (k.next) l.link[k.next].prev = k.prev;
  l.link[s].prev = l.link[s].next = 0;
}

// Exchanges the entries in slots a and b together with their list
// memberships; swapcontents exchanges the stored fields (ind included).
template <typename F>
void swapslots(lists l, int64_t a, int64_t b, F swapcontents)
{
  if (a == b) return;
  // Recorded before the exchange, while ind still leads to the right heads. Testing the head as
  // well as prev tells a first entry from an unlisted one, whose links are both 0.
  const bool heada = l.link[a].prev == 0 && l.head[l.ind[a]] == a;
  const bool headb = l.link[b].prev == 0 && l.head[l.ind[b]] == b;
  swapcontents();
  // Covers the case where a and b are neighbours. With 5 before 9, the swapped links would make
  // slot 9 point to itself; the mapping turns that into 9 before 5, so each content keeps its
  // place in the list.
  auto f = [a, b](int64_t x) { return x == a ? b : (x == b ? a : x); };
  std::swap(l.link[a], l.link[b]);
  for (int64_t s : {a, b}) {
    l.link[s].prev = f(l.link[s].prev);
    l.link[s].next = f(l.link[s].next);
  }
  // The content of a now lies in slot b, so ind[b] names the list that a used to head.
  if (heada) l.head[l.ind[b]] = b;
  if (headb) l.head[l.ind[a]] = a;
  for (int64_t s : {a, b}) {
    if (l.link[s].prev) l.link[l.link[s].prev].next = s;
    if (l.link[s].next) l.link[l.link[s].next].prev = s;
  }
}

void swaplentries(glut *o, int64_t a, int64_t b)
{
  swapslots(llists(o), a, b, [o, a, b]() {
    std::swap(o->lind[a], o->lind[b]);
    std::swap(o->lval[a], o->lval[b]);
    std::swap(o->lcol[a], o->lcol[b]);
  });
}

void swappentries(glut *o, int64_t a, int64_t b)
{
  swapslots(plists(o), a, b, [o, a, b]() {
    std::swap(o->pind[a], o->pind[b]);
    std::swap(o->pcol[a], o->pcol[b]);
  });
}

// ---- room for one more column -------------------------------------------------

bool roomu(glut *o, int32_t k)
{
  // Column k of U has at most k entries above the diagonal and the diagonal itself, hence k + 1.
  if (o->uused + k + 1 <= o->ucap) return true;
  const int64_t cap = o->ucap + std::max<int64_t>(o->ucap, k + 1);
  int32_t *ind = o->uind;
  if (!grow(o->sys, &ind, o->uused, cap)) return false;
  o->uind = ind;
  // If this second growth fails, uind is already longer but ucap still gives the old size, which
  // both arrays satisfy, so the store stays usable.
  if (!grow(o->sys, &o->uval, o->uused, cap)) return false;
  o->ucap = cap;
  return true;
}

// Makes room for the at most m - k entries of pattern column k. Pruned columns leave their cut
// tails behind as gaps, so the live entries are packed together, in place when that frees enough
// and otherwise into larger arrays.
bool roompattern(glut *o, int32_t k, int64_t *work)
{
  const int64_t need = o->m - k;
  if (o->pused + need <= o->pcap) return true;
  int64_t live = 0;
  for (int32_t j = 0; j < k; ++j) live += o->plen[j];
  int32_t *pind = o->pind, *pcol = o->pcol;
  glulink *plink = o->plink;
  int64_t cap = o->pcap;
  // With need 10 and live 20 the bound is 51: a store with 55 slots used is packed down to 21, and
  // since pcap is at least 55 the new column then fits.
  const bool inplace = o->pused >= need + 2 * live + 1;
  if (!inplace) {
    cap = std::max<int64_t>(4 * static_cast<int64_t>(o->m), need + 2 * o->pcap + 1);
    bool ok = true;
    pind = allocarray<int32_t>(o->sys, cap, false, &ok);
    pcol = allocarray<int32_t>(o->sys, cap, false, &ok);
    plink = allocarray<glulink>(o->sys, cap, false, &ok);
    if (!ok) {
      // The old arrays have not been touched yet, so giving up here loses nothing.
      sysenv_free(o->sys, SRC, __LINE__, pind);
      sysenv_free(o->sys, SRC, __LINE__, pcol);
      sysenv_free(o->sys, SRC, __LINE__, plink);
      return false;
    }
  }
  int64_t pos = 1;
  // Columns lie in the store in increasing j, so the write position never passes the read position
  // and the ascending copy is also correct when source and target are the same arrays.
  for (int32_t j = 0; j < k; ++j) {
    const int64_t from = o->pbeg[j];
    for (int32_t t = 0; t < o->plen[j]; ++t) {
      pind[pos + t] = o->pind[from + t];
      pcol[pos + t] = j;
    }
    o->pbeg[j] = pos;
    pos += o->plen[j];
  }
  if (!inplace) {
    sysenv_free(o->sys, SRC, __LINE__, o->pind);
    sysenv_free(o->sys, SRC, __LINE__, o->pcol);
    sysenv_free(o->sys, SRC, __LINE__, o->plink);
    o->pind = pind;
    o->pcol = pcol;
    o->plink = plink;
    o->pcap = cap;
  }
  o->pused = pos;
  // Packing changed the slot numbers, which makes the old links meaningless, so the lists are
  // built anew. Only entries at positions k and above are listed; the heads below k were set to 0
  // when those positions became pivotal.
  for (int32_t i = k; i < o->m; ++i) o->prowhead[i] = 0;
  for (int32_t j = 0; j < k; ++j)
    for (int64_t s = o->pbeg[j] + o->ppiv[j]; s < o->pbeg[j] + o->plen[j]; ++s)
      pushfront(plists(o), s);
  *work += 8 * pos + 4 * static_cast<int64_t>(o->m);
  return true;
}

bool roomrowpattern(glut *o)
{
  // A row pattern has at most k + 1 entries, which never exceeds m.
  if (o->rpused + o->m <= o->rpcap) return true;
  const int64_t cap = o->rpcap + std::max<int64_t>(o->rpcap, o->m);
  if (!grow(o->sys, &o->rpind, o->rpused, cap)) return false;
  o->rpcap = cap;
  return true;
}

// Reserves m entries in both the column-wise and the row-wise store of L. Testing lused alone is
// enough: the row copy holds only entries of pivotal rows, each of which is also in the column
// store, so lrused never exceeds lused.
bool rooml(glut *o)
{
  if (o->lused + o->m <= o->lcap) return true;
  const int64_t cap = o->lcap + std::max<int64_t>(o->lcap, o->m);
  sysenvt *s = o->sys;
  if (!grow(s, &o->lind, o->lused, cap) || !grow(s, &o->lval, o->lused, cap) ||
      !grow(s, &o->lcol, o->lused, cap) || !grow(s, &o->llink, o->lused, cap) ||
      !grow(s, &o->lrind, o->lrused, cap) || !grow(s, &o->lrval, o->lrused, cap))
    return false;
  // Raised only once all the arrays have grown; after a partial failure the old capacity is still
  // true of each of them.
  o->lcap = cap;
  return true;
}

// ---- the steps of a column ----------------------------------------------------

// Depth-first search from the roots in wlist[0..nroots) over the pivotal parts
// of the pattern columns; wtopo receives the reached positions in topological
// order. Returns their number.
int32_t glu_reach(glut *o, int32_t nroots, int64_t *work)
{
  const int32_t m = o->m;
  int32_t idx = m;
  int64_t w = 4 * static_cast<int64_t>(nroots);
  for (int32_t t = 0; t < nroots; ++t) {
    const int32_t r = o->wlist[t];
    if (o->wmark[r]) continue;
    o->wmark[r] = 1;
    int32_t top = 0;
    o->wstack[top++] = r;
    w += 72;
    while (top > 0) {
      // wmark serves as both the visited flag and the resume index. It starts at 1 because entry 0
      // of a pattern column is the column itself; with ppiv 3 the children are entries 1 and 2,
      // and then the column is finished.
      const int32_t u = o->wstack[top - 1], ci = o->wmark[u];
      if (ci < o->ppiv[u]) {
        o->wmark[u] = ci + 1;
        const int32_t v = o->pind[o->pbeg[u] + ci];
        w += 140;
        if (!o->wmark[v]) {
          o->wmark[v] = 1;
          o->wstack[top++] = v;
          w += 72;
        }
      } else {
        --top;
        // A position is finished after everything it leads to, so filling from the back puts it
        // ahead of the positions that its elimination updates.
        o->wtopo[--idx] = u;
        w += 136;
      }
    }
  }
  const int32_t n = m - idx;
  // The target is never behind the source, so the ascending move is correct despite the overlap.
  // The marks of the reached positions stay set; glu_factorcolumn relies on them while collecting
  // candidates and clears them later.
  for (int32_t t = 0; t < n; ++t) o->wtopo[t] = o->wtopo[idx + t];
  *work += w;
  return n;
}

// Step 12: the pivot row enters position k of L.
void glu_swaplrow(glut *o, int32_t k, int32_t p, int64_t *work)
{
  // Entries store positions, not rows, so when positions p and k trade rows the entries in both
  // lists are relabelled and the heads trade places. Column k of L must not be in the lists yet,
  // since its entries already use the new positions.
  if (p != k) {
    for (int64_t s = o->lrowhead[k]; s; s = o->llink[s].next) o->lind[s] = p;
    for (int64_t s = o->lrowhead[p]; s; s = o->llink[s].next) o->lind[s] = k;
    std::swap(o->lrowhead[k], o->lrowhead[p]);
  }
  o->lrbeg[k] = o->lrused;
  int32_t cnt = 0;
  for (int64_t s = o->lrowhead[k]; s;) {
    // The entry at s is about to move, so its successor is read first. A row has one entry per
    // column, hence the exchange inside column j cannot move nx.
    const int64_t nx = o->llink[s].next;
    const int32_t j = o->lcol[s];
    GLU_CHECK(o, cnt < k);
    o->lrind[o->lrused + cnt] = j;
    o->lrval[o->lrused + cnt] = o->lval[s];
    ++cnt;
    swaplentries(o, s, o->lbeg[j] + o->lpiv[j]);
    // The leading lpiv[j] entries of column j are those in pivotal rows. Row k joins them by being
    // swapped to the first slot after them, which lets glu_solvelt stop at that boundary.
    o->lpiv[j] += 1;
    s = nx;
  }
  // The unit diagonal closes the row, so a loop that wants only the entries left of it stops one
  // short.
  o->lrind[o->lrused + cnt] = k;
  o->lrval[o->lrused + cnt] = 1.0;
  ++cnt;
  o->lrcnt[k] = cnt;
  o->lrused += cnt;
  *work += 96 * static_cast<int64_t>(cnt);
}

// Step 14: the pattern of column k, the row pattern of k and the pruning.
void glu_updatepattern(glut *o, int32_t k, int32_t p, int32_t nlist, int64_t *work)
{
  const int64_t b = o->pused;
  o->pbeg[k] = b;
  o->pind[b] = k;
  o->pcol[b] = k;
  int32_t len = 1;
  for (int32_t t = 0; t < nlist; ++t) {
    const int32_t c = o->wlist[t];
    // wlist holds the candidates under their positions before the exchange. With k = 3, p = 7 and
    // candidates 5, 7, 3 the column becomes 3, 5, 7: the pivot is already stored in front and the
    // row displaced from 3 is now at 7.
    if (c == p) continue;
    o->pind[b + len] = c == k ? p : c;
    o->pcol[b + len] = k;
    ++len;
  }
  o->ppiv[k] = 1;
  o->plen[k] = len;
  o->pused += len;
  o->rpbeg[k] = o->rpused;
  int32_t rc = 0;
  // The pattern lists still use the old positions, so the pivot row is found under p. Each of its
  // entries moves into the pivotal part of its column and is renamed k, while the columns met form
  // the row pattern of k.
  for (int64_t s = o->prowhead[p]; s;) {
    const int64_t nx = o->plink[s].next;
    const int32_t j = o->pcol[s];
    o->rpind[o->rpused + rc++] = j;
    const int64_t t = o->pbeg[j] + o->ppiv[j];
    swappentries(o, s, t);
    o->pind[t] = k;
    o->ppiv[j] += 1;
    s = nx;
  }
  o->rpind[o->rpused + rc++] = k;
  o->rpcnt[k] = rc;
  o->rpused += rc;
  // The list under p now contains only pivotal entries and is abandoned as a whole by overwriting
  // its head. The entries of the displaced row are renamed and take that head over.
  if (p != k) {
    for (int64_t s = o->prowhead[k]; s; s = o->plink[s].next) o->pind[s] = p;
    o->prowhead[p] = o->prowhead[k];
  }
  o->prowhead[k] = 0;
  // Listed only after the relabelling, because until then the head of p belonged to the old pivot
  // row. The loop starts at 1 since the diagonal entry is pivotal and pivotal entries are not
  // listed.
  for (int32_t t = 1; t < len; ++t) pushfront(plists(o), b + t);
  // Symmetric pruning.
  const int64_t ub = o->ubeg[k];
  // The diagonal is last in the column of U and is left out here, as k is in the loop below
  // through t + 1 < rc.
  const int32_t uc = o->ucnt[k] - 1;
  bitvec_setlisted(uc, o->wbits, o->uind + ub);
  for (int32_t t = 0; t + 1 < rc; ++t) {
    const int32_t j = o->rpind[o->rpbeg[k] + t];
    if (!bitvec_get(o->wbits, j) || o->plen[j] == o->ppiv[j]) continue;
    for (int64_t s = o->pbeg[j] + o->ppiv[j]; s < o->pbeg[j] + o->plen[j]; ++s)
      unlink(plists(o), s);
    // No reach is lost: column j took part in the elimination of k, so its remaining rows were
    // candidates and are in the pattern of k, which j still leads to. The tail is unlinked first
    // because plen is what bounds it.
    o->plen[j] = o->ppiv[j];
  }
  bitvec_clearlisted(uc, o->wbits, o->uind + ub);
  *work += 64 * static_cast<int64_t>(len + rc + uc);
}

void removefromlist(int32_t *list, int32_t *n, int32_t value)
{
  int32_t w = 0;
  for (int32_t t = 0; t < *n; ++t)
    if (list[t] != value) list[w++] = list[t];
  *n = w;
}

}  // namespace

glut *glu_create(sysenvt *sys, bufenv *scratch, bufenv *scratch2, void *aux, int32_t m,
                 int32_t cap)
{
  // Zeroed memory leaves pointers not yet assigned null, so glu_free can take a half-built object.
  // It also leaves the U store empty with capacity 0; roomu allocates it at the first column.
  glut *o = static_cast<glut *>(sysenv_calloc(sys, SRC, __LINE__, 1, sizeof(glut)));
  if (!o) return nullptr;
  o->sys = sys;
  o->aux = aux;
  o->scratch = scratch;
  o->scratch2 = scratch2;
  o->droptol = 1e-12;
  o->tolabs = 1e-8;
  o->tolrel = 0.1;
  o->m = m;
  // A cap of zero or less still gives two slots, the reserved slot 0 and one that can be used.
  const int64_t c = static_cast<int64_t>(cap > 0 ? cap : 0) + 2;
  o->lcap = o->rpcap = o->pcap = c;
  o->lused = o->lrused = o->pused = o->rpused = 1;
  bool ok = true;
  o->lcnt = allocarray<int32_t>(sys, m, false, &ok);
  o->lbeg = allocarray<int64_t>(sys, m, false, &ok);
  o->lind = allocarray<int32_t>(sys, c, false, &ok);
  o->lval = allocarray<double>(sys, c, false, &ok);
  o->lrcnt = allocarray<int32_t>(sys, m, false, &ok);
  o->lrbeg = allocarray<int64_t>(sys, m, false, &ok);
  o->lrind = allocarray<int32_t>(sys, c, false, &ok);
  o->lrval = allocarray<double>(sys, c, false, &ok);
  o->ucnt = allocarray<int32_t>(sys, m, false, &ok);
  o->ubeg = allocarray<int64_t>(sys, m, false, &ok);
  o->rowat = allocarray<int32_t>(sys, m, false, &ok);
  o->posof = allocarray<int32_t>(sys, m, false, &ok);
  o->lcol = allocarray<int32_t>(sys, c, false, &ok);
  o->lrowhead = allocarray<int64_t>(sys, m, true, &ok);
  o->llink = allocarray<glulink>(sys, c, false, &ok);
  o->ppiv = allocarray<int32_t>(sys, m, false, &ok);
  o->plen = allocarray<int32_t>(sys, m, false, &ok);
  o->pbeg = allocarray<int64_t>(sys, m, false, &ok);
  o->pind = allocarray<int32_t>(sys, c, false, &ok);
  o->pcol = allocarray<int32_t>(sys, c, false, &ok);
  o->prowhead = allocarray<int64_t>(sys, m, true, &ok);
  o->plink = allocarray<glulink>(sys, c, false, &ok);
  o->rpcnt = allocarray<int32_t>(sys, m, false, &ok);
  o->rpbeg = allocarray<int64_t>(sys, m, false, &ok);
  o->rpind = allocarray<int32_t>(sys, c, false, &ok);
  o->lpiv = allocarray<int32_t>(sys, m, false, &ok);
  o->wstack = allocarray<int32_t>(sys, m, false, &ok);
  o->wcand = allocarray<int32_t>(sys, m, false, &ok);
  o->wlist = allocarray<int32_t>(sys, m, false, &ok);
  o->wtopo = allocarray<int32_t>(sys, m, false, &ok);
  o->wx = allocarray<double>(sys, m, true, &ok);
  o->wmark = allocarray<int32_t>(sys, m, true, &ok);
  o->wbits = allocarray<int32_t>(sys, bitvec_numwords(m), true, &ok);
  if (!ok) {
    glu_free(&o);
    return nullptr;
  }
  // Positions and rows start out equal; from here on rowat and posof must remain inverse to each
  // other.
  for (int32_t i = 0; i < m; ++i) o->rowat[i] = o->posof[i] = i;
  return o;
}

void glu_free(glut **obj)
{
  if (!obj || !*obj) return;
  glut *o = *obj;
  sysenvt *s = o->sys;
  void *arrays[] = {o->lcnt,  o->lbeg,  o->lind,     o->lval,  o->lrcnt, o->lrbeg, o->lrind,
                    o->lrval, o->ucnt,  o->ubeg,     o->uind,  o->uval,  o->rowat, o->posof,
                    o->lcol,  o->lrowhead, o->llink, o->ppiv,  o->plen,  o->pbeg,  o->pind,
                    o->pcol,  o->prowhead, o->plink, o->rpcnt, o->rpbeg, o->rpind, o->lpiv,
                    o->wstack, o->wcand, o->wlist,   o->wtopo, o->wx,    o->wmark, o->wbits};
  for (void *a : arrays) sysenv_free(s, SRC, __LINE__, a);
  sysenv_free(s, SRC, __LINE__, o);
  *obj = nullptr;
}

void glu_puttol(glut *obj, int32_t which, double value)
{
  // Negated so that NaN becomes 0 along with the negative values.
  if (!(value >= 0)) value = 0;
  GLU_CHECK(obj, which == 1 || which == 2);
  if (which == 1)
    obj->tolabs = value;
  else
    obj->tolrel = value;
}

int32_t glu_getpermrow(const glut *obj, int32_t pos)
{
  GLU_CHECK(obj, pos >= 0 && pos < obj->m);
  return obj->rowat[pos];
}

void glu_getlrow(const glut *obj, int32_t pos, int32_t *count, int32_t *cols, double *vals,
                 int64_t *work)
{
  // Only positions without a pivot yet are allowed. The entries come in list order, not sorted by
  // column, and cols and vals must have room for one per column factored so far.
  GLU_CHECK(obj, pos >= 0 && pos < obj->m && pos >= obj->npiv);
  int32_t n = 0;
  for (int64_t s = obj->lrowhead[pos]; s; s = obj->llink[s].next) {
    cols[n] = obj->lcol[s];
    vals[n] = obj->lval[s];
    ++n;
  }
  *count = n;
  if (work) *work = 204 * static_cast<int64_t>(n);
}

void glu_solvel(const glut *obj, double *x, int64_t *work)
{
  int64_t total = 0;
  for (int32_t k = 0; k < obj->npiv; ++k) {
    const double xk = x[k];
    total += obj->lcnt[k];
    if (xk == 0) continue;
    // Starts after the unit diagonal, so no division is needed. The update runs over the whole
    // column and therefore also changes x at the positions that have no pivot yet.
    for (int64_t s = obj->lbeg[k] + 1; s < obj->lbeg[k] + obj->lcnt[k]; ++s)
      x[obj->lind[s]] -= obj->lval[s] * xk;
  }
  if (work) *work = 76 * total;
}

void glu_solvelt(const glut *obj, int32_t mode, double *x, int64_t *work)
{
  if (mode == 1) {
    glu_solvel(obj, x, work);
    return;
  }
  for (int32_t k = obj->npiv - 1; k >= 0; --k) {
    double sum = 0;
    // Only the pivotal part is summed, so x at positions without a pivot has no influence. Going
    // down in k means that the entries read here are already final.
    for (int64_t s = obj->lbeg[k] + 1; s < obj->lbeg[k] + obj->lpiv[k]; ++s)
      sum += obj->lval[s] * x[obj->lind[s]];
    x[k] -= sum;
  }
  if (work) *work = 0;
}

void glu_getpivlrow(const glut *obj, int32_t row, int32_t *count, int32_t *cols)
{
  GLU_CHECK(obj, row >= 0 && row < obj->m);
  const int32_t p = obj->posof[row];
  // row is a row of the matrix, not a position, and must already have been a pivot. The copied
  // columns end with its own position, the diagonal.
  GLU_CHECK(obj, p < obj->npiv);
  *count = obj->lrcnt[p];
  ivec_copy32(obj->lrcnt[p], obj->lrind + obj->lrbeg[p], cols);
}

int32_t glu_solveltsparse(const glut *obj, int32_t mode, int32_t count, const int32_t *positions,
                          const double *values, int32_t *outcount, int32_t *outlist, double *x,
                          int32_t *stack, int32_t *marks, int64_t *work)
{
  if (mode != 0) return GLU_RES_NOTPROVIDED;
  int32_t nout = 0;
  int64_t w = 144 * static_cast<int64_t>(count);
  for (int32_t t = 0; t < count; ++t) {
    const int32_t q0 = positions[t];
    // marks must be zero on entry and is zero again on return. A repeated position is searched
    // only once, while its values are added up further down.
    if (marks[q0]) continue;
    marks[q0] = 1;
    int32_t top = 0;
    stack[top++] = q0;
    while (top > 0) {
      const int32_t u = stack[top - 1];
      // Children: the row pattern of u from its second-to-last entry back.
      const int32_t ci = obj->rpcnt[u] - 1 - marks[u];
      if (ci >= 0) {
        marks[u] += 1;
        const int32_t v = obj->rpind[obj->rpbeg[u] + ci];
        w += 128;
        if (!marks[v]) {
          marks[v] = 1;
          stack[top++] = v;
        }
      } else {
        --top;
        outlist[nout++] = u;
        w += 68;
      }
    }
  }
  for (int32_t t = 0; t < nout; ++t) {
    // x is cleared just at the reached positions, so its other entries are left as they were; the
    // caller should read x only through outlist.
    marks[outlist[t]] = 0;
    x[outlist[t]] = 0;
  }
  for (int32_t t = 0; t < count; ++t) x[positions[t]] += values[t];
  // outlist is in finishing order, so walking it backwards treats a position before those it
  // updates. Positions whose value turns out to be 0 remain in the list.
  for (int32_t t = nout - 1; t >= 0; --t) {
    const int32_t q = outlist[t];
    const double y = x[q];
    w += 264 + 76 * static_cast<int64_t>(obj->lrcnt[q]);
    if (y == 0) continue;
    for (int64_t s = obj->lrbeg[q]; s < obj->lrbeg[q] + obj->lrcnt[q] - 1; ++s)
      x[obj->lrind[s]] -= obj->lrval[s] * y;
  }
  *outcount = nout;
  if (work) *work = w;
  return GLU_RES_OK;
}

int32_t glu_factorcolumn(glut *obj, const int32_t *weights, int32_t count, const int32_t *rows,
                         const double *values, int32_t *found, int64_t *work)
{
  glut *o = obj;
  const int32_t k = o->npiv;
  *found = 0;
  *work = 0;
  if (count <= 0) return GLU_RES_OK;
  int64_t w = 280 * static_cast<int64_t>(count);
  // All growth happens before the factors are touched, so no later step can run out of memory
  // halfway through an update.
  if (!roomu(o, k) || !roompattern(o, k, &w) || !roomrowpattern(o) || !rooml(o)) {
    *work = w;
    return GLU_RES_SPACE;
  }
  // Roots and reach.
  int32_t nroots = 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t pos = o->posof[rows[t]];
    if (pos < k) o->wlist[nroots++] = pos;
  }
  const int32_t ntopo = glu_reach(o, nroots, &w);
  int32_t ncand = 0;
  for (int32_t t = 0; t < ntopo; ++t) {
    const int32_t j = o->wtopo[t];
    w += 192;
    // The part after ppiv holds the rows without a pivot. In a pruned column it is empty, and its
    // rows are picked up from another reached column.
    for (int64_t s = o->pbeg[j] + o->ppiv[j]; s < o->pbeg[j] + o->plen[j]; ++s) {
      const int32_t c = o->pind[s];
      w += 72;
      if (o->wmark[c]) continue;
      o->wmark[c] = 1;
      o->wcand[ncand++] = c;
      w += 68;
    }
  }
  // wx still holds values from earlier columns. Clearing only the positions in use keeps the cost
  // in proportion to the column instead of to m.
  for (int32_t t = 0; t < ntopo; ++t) o->wx[o->wtopo[t]] = 0;
  for (int32_t t = 0; t < ncand; ++t) o->wx[o->wcand[t]] = 0;
  w += 68 * static_cast<int64_t>(ntopo + ncand);
  for (int32_t t = 0; t < count; ++t) {
    const int32_t pos = o->posof[rows[t]];
    // An entry of the column whose row the search did not meet becomes a candidate as well.
    // Entries naming the same row are summed by the next loop.
    if (pos < k || o->wmark[pos]) continue;
    o->wmark[pos] = 1;
    o->wx[pos] = 0;
    o->wcand[ncand++] = pos;
  }
  for (int32_t t = 0; t < count; ++t) o->wx[o->posof[rows[t]]] += values[t];
  // Cleared ahead of the returns below, since the next column expects wmark to be all zero.
  for (int32_t t = 0; t < ntopo; ++t) o->wmark[o->wtopo[t]] = 0;
  for (int32_t t = 0; t < ncand; ++t) o->wmark[o->wcand[t]] = 0;
  if (ncand == 0) {
    *work = w;
    return GLU_RES_OK;
  }
  // Triangular solve in topological order.
  int32_t kept = 0;
  for (int32_t t = 0; t < ntopo; ++t) {
    const int32_t j = o->wtopo[t];
    const double xj = o->wx[j];
    w += 212;
    // A value at or below droptol is neither eliminated with nor stored in U. The kept positions
    // are compacted in place at the front of wtopo, still in topological order.
    if (!(std::fabs(xj) > o->droptol)) continue;
    o->wtopo[kept++] = j;
    w += 80;
    for (int64_t s = o->lbeg[j] + 1; s < o->lbeg[j] + o->lcnt[j]; ++s) {
      o->wx[o->lind[s]] -= o->lval[s] * xj;
      w += 76;
    }
  }
  // wcand is edited once the pivot is known, but glu_updatepattern needs the full list under the
  // old positions. wlist is free again after the search.
  ivec_copy32(ncand, o->wcand, o->wlist);
  const int32_t nlist = ncand;
  // Pivot choice.
  double xmax = 0;
  for (int32_t t = 0; t < ncand; ++t) xmax = std::fmax(xmax, std::fabs(o->wx[o->wcand[t]]));
  w += 76 * static_cast<int64_t>(ncand);
  if (xmax < o->tolabs || std::isnan(xmax)) {
    *work = w;
    return GLU_RES_OK;
  }
  const double thr = o->tolrel * xmax;
  int32_t p = -1;
  for (int32_t t = 0; t < ncand; ++t) {
    const int32_t c = o->wcand[t];
    const double a = std::fabs(o->wx[c]);
    // With the default tolrel of 0.1, magnitudes 5, 0.6 and 0.3 give a threshold of 0.5, so 0.3 is
    // out. Between the other two the lower row weight decides, even if that picks 0.6.
    if (!(a >= o->tolabs && a >= thr)) continue;
    if (p < 0) {
      p = c;
      continue;
    }
    const int32_t wc = weights[o->rowat[c]], wp = weights[o->rowat[p]];
    // Equal weights go to the larger magnitude, and a tie in both goes to the later candidate.
    if (wc < wp || (wc == wp && a >= std::fabs(o->wx[p]))) p = c;
  }
  GLU_CHECK(o, p >= k && std::fabs(o->wx[p]) >= o->tolabs);
  const double v = o->wx[p];
  if (p != k) {
    std::swap(o->wx[p], o->wx[k]);
    const int32_t rp = o->rowat[p], rk = o->rowat[k];
    o->rowat[p] = rk;
    o->rowat[k] = rp;
    o->posof[rp] = k;
    o->posof[rk] = p;
    removefromlist(o->wcand, &ncand, p);
    // If k was a candidate, its row now sits at p, where the swap has put its value, so it is
    // relabelled. If it was not, wx[p] may hold a leftover value, which is never read because p
    // has left the list.
    for (int32_t t = 0; t < ncand; ++t)
      if (o->wcand[t] == k) o->wcand[t] = p;
  } else {
    removefromlist(o->wcand, &ncand, k);
  }
  // U column k.
  o->ubeg[k] = o->uused;
  // The row positions of U stay in topological order, not sorted, with the pivot stored last.
  for (int32_t t = 0; t < kept; ++t) {
    o->uind[o->uused + t] = o->wtopo[t];
    o->uval[o->uused + t] = o->wx[o->wtopo[t]];
  }
  o->uind[o->uused + kept] = k;
  o->uval[o->uused + kept] = v;
  o->ucnt[k] = kept + 1;
  o->uused += kept + 1;
  GLU_CHECK(o, o->uused <= o->ucap);
  // Must precede the writing of column k: the row lists then still hold only earlier columns,
  // under the positions before the exchange.
  glu_swaplrow(o, k, p, &w);
  // L column k.
  o->lbeg[k] = o->lused;
  o->lpiv[k] = 1;
  int64_t s = o->lused;
  o->lind[s] = k;
  o->lval[s] = 1.0;
  o->lcol[s] = k;
  ++s;
  for (int32_t t = 0; t < ncand; ++t) {
    const int32_t c = o->wcand[t];
    // The pivot is at least tolrel times the largest candidate, so at the default 0.1 multipliers
    // stay within about 10 in magnitude.
    const double mult = o->wx[c] / v;
    w += 80;
    // Dropping affects only the numeric store; the pattern is built from wlist and keeps the row.
    if (!(std::fabs(mult) > o->droptol)) continue;
    o->lind[s] = c;
    o->lval[s] = mult;
    o->lcol[s] = k;
    ++s;
  }
  o->lcnt[k] = static_cast<int32_t>(s - o->lused);
  for (int64_t x = o->lused; x < s; ++x) pushfront(llists(o), x);
  w += 128 * (s - o->lused) + 464;
  o->lused = s;
  GLU_CHECK(o, o->lused <= o->lcap && o->lrused <= o->lcap);
  glu_updatepattern(o, k, p, nlist, &w);
  GLU_CHECK(o, o->pused <= o->pcap && o->rpused <= o->rpcap);
  // Advanced last, because the steps above take k as not yet pivotal.
  o->npiv += 1;
  *found = 1;
  *work = w;
  return GLU_RES_OK;
}
