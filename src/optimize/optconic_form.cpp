// Automatic choice between solving a conic problem and its conic dual. The
// estimate looks only at the structure: after setting aside singleton rows,
// fixed and lone columns, substituting cone members through equality pairs
// and dropping singleton slack columns, every cone becomes one extra column
// over the rows its members touch. Quick tests compare the row and column
// counts; otherwise a greedy elimination of dense rows and columns by
// degree estimates the fill of A D A' (P, rows) and A' D A (D, columns).
// Answer: 1 primal, 0 no preference, -1 dual.
#include <algorithm>
#include <new>
#include <vector>

#include "cpub/sysenv.h"
#include "optimize/optconic.h"
#include "prslv/afcoco.h"
#include "zolma.h"

namespace {

// Smallest k with 2^k >= n (0 for n < 2).
int64_t ceillog2(int64_t n)
{
  // For n = 5 the powers 1, 2 and 4 are too small, so the answer is 3; n = 1 stops at once with 0.
  int64_t k = 0;
  while ((int64_t{1} << k) < n) ++k;
  return k;
}

// Working state of one estimate. The steps run once, in the order used by answer(), and each
// relies on the marks and counts left by the one before. Columns are numbered 0 to n-1, followed
// by p extra ones, one per cone.
struct formanalysis {
  sysenvt *env;
  int32_t m, n, p;
  const int64_t *ptrb, *ptre;
  const int32_t *sub, *bkc, *bkx;
  const afcocot *cones;
  // Entry counts per row and per column over what is still in play. C also has the p cone columns
  // at its end, which are filled only by recount().
  std::vector<int64_t> R, C;
  // Rows set aside, columns left out, and columns that belong to no cone. substitute() clears
  // conefree for a column that takes over a member's place.
  std::vector<char> aside, excluded, conefree;
  std::vector<int32_t> pair;  // two slots per row
  std::vector<int8_t> pairfill;
  // Cone k owns members[memstart[k]] up to but not including members[memstart[k + 1]].
  std::vector<int64_t> memstart;
  std::vector<int32_t> members;
  std::vector<int32_t> conerowstart, conerows;  // collected rows per cone column

  bool counted(int32_t j) const { return !excluded[j]; }

  // Calls f for the rows of column j that are not set aside. It does not test whether the column
  // itself is counted; callers do that.
  template <class F>
  void eachrow(int32_t j, F f) const
  {
    for (int64_t k = ptrb[j]; k < ptre[j]; ++k)
      if (!aside[sub[k]]) f(sub[k]);
  }

  // Counts rows once to find the singletons, then again without them.
  void countandsetaside()
  {
    for (int64_t k = 0; k < p; ++k) {
      const int64_t *mem = afcoco_getfrows(const_cast<afcocot *>(cones), k);
      for (int64_t t = 0; t < cones->dim[k]; ++t) conefree[mem[t]] = 0;
    }
    for (int32_t j = 0; j < n; ++j) {
      const int64_t len = ptre[j] - ptrb[j];
      // A cone member with a single entry stays in, because substitute() may replace it and its
      // cone still has to cover its row.
      if (bkx[j] == ZLM_BK_FX || (conefree[j] && len <= 1)) {
        excluded[j] = 1;
        C[j] = 0;
        continue;
      }
      C[j] = len;
      for (int64_t k = ptrb[j]; k < ptre[j]; ++k) ++R[sub[k]];
    }
    // Only columns that are counted have contributed to R, so a row with one ordinary and one
    // fixed column is a singleton too.
    for (int32_t i = 0; i < m; ++i) aside[i] = R[i] == 1;
    std::fill(R.begin(), R.end(), 0);
    for (int32_t j = 0; j < n; ++j) {
      if (!counted(j)) continue;
      if (C[j] == 0 && conefree[j]) {
        excluded[j] = 1;
        continue;
      }
      C[j] = 0;
      eachrow(j, [&](int32_t i) {
        ++C[j];
        ++R[i];
      });
    }
  }

  // Notes both columns of every equality row that has exactly two, so that substitute() can go
  // from one to the other directly. It needs the counts of countandsetaside().
  void recordpairs()
  {
    for (int32_t j = 0; j < n; ++j) {
      if (!counted(j)) continue;
      eachrow(j, [&](int32_t i) {
        if (bkc[i] != ZLM_BK_FX || R[i] != 2) return;
        // R[i] is 2 here, so a third visit would mean that the counts and the pattern disagree.
        if (pairfill[i] >= 2) sysenv_fatal(env, __FILE__, __LINE__, "i: %d j: %d", i, j);
        // Row 3 uses slots 6 and 7, the lower column number first.
        pair[2 * i + pairfill[i]++] = j;
      });
    }
  }

  // Lists the members of each cone, swapping a member for its partner where an equality pair ties
  // the two together and nothing else holds the member. The row and the old member then leave the
  // estimate, and the cone acts on the partner directly.
  void substitute()
  {
    memstart.assign(p + 1, 0);
    for (int64_t k = 0; k < p; ++k) {
      const int64_t *mem = afcoco_getfrows(const_cast<afcocot *>(cones), k);
      for (int64_t s = 0; s < cones->dim[k]; ++s) {
        int32_t j = static_cast<int32_t>(mem[s]);
        if (!counted(j)) continue;
        if (conefree[j])
          sysenv_fatal(env, __FILE__, __LINE__, "k: %d s: %d j: %d\n", static_cast<int32_t>(k),
                       static_cast<int32_t>(s), j);
        if (C[j] == 1 && ptre[j] > ptrb[j]) {
          const int32_t i = sub[ptrb[j]];
          if (!aside[i] && R[i] == 2 && bkc[i] == ZLM_BK_FX) {
            SYSENV_ASSERT(env, pairfill[i] == 2);
            const int32_t o = pair[2 * i] == j ? pair[2 * i + 1] : pair[2 * i];
            SYSENV_ASSERT(env, o != j);
            // The partner must not belong to a cone already. Clearing conefree below also keeps a
            // second member from taking the same partner; that one stays in place with its row.
            if (counted(o) && conefree[o]) {
              aside[i] = 1;
              excluded[j] = 1;
              conefree[o] = 0;
              j = o;
            }
          }
        }
        members.push_back(j);
      }
      memstart[k + 1] = static_cast<int64_t>(members.size());
    }
  }

  // Row of a column known to have just one left; the caller must have checked that C[j] is 1.
  int32_t onerow(int32_t j) const
  {
    int32_t row = -1;
    eachrow(j, [&](int32_t i) { row = i; });
    SYSENV_ASSERT(env, row >= 0);
    return row;
  }

  // Renews all counts, which substitute() has left stale. Columns come first, to find the slacks
  // to drop, then rows and columns without those, then the cone columns.
  void recount()
  {
    std::fill(C.begin(), C.end(), 0);
    for (int32_t j = 0; j < n; ++j)
      if (counted(j)) eachrow(j, [&](int32_t) { ++C[j]; });
    for (int32_t j = 0; j < n; ++j)
      if (counted(j) && C[j] == 1 && conefree[j]) {
        const int32_t i = onerow(j);
        // A slack on an equality or ranged row is kept; on the other kinds of row it is dropped.
        if (bkc[i] != ZLM_BK_FX && bkc[i] != ZLM_BK_RA) excluded[j] = 1;
      }
    std::fill(R.begin(), R.end(), 0);
    std::fill(C.begin(), C.end(), 0);
    for (int32_t j = 0; j < n; ++j)
      if (counted(j)) eachrow(j, [&](int32_t i) {
          ++R[i];
          ++C[j];
        });
    // Holds the last cone that touched each row, so a row shared by several members is collected
    // once per cone. Members over rows {1,4} and {4} give a cone column with 2 entries.
    std::vector<int64_t> stamp(m, -1);
    conerowstart.assign(p + 1, 0);
    for (int64_t k = 0; k < p; ++k) {
      for (int64_t s = memstart[k]; s < memstart[k + 1]; ++s) {
        const int32_t j = members[s];
        SYSENV_ASSERT(env, counted(j) && !conefree[j]);
        eachrow(j, [&](int32_t i) {
          if (stamp[i] == k) return;
          stamp[i] = k;
          conerows.push_back(i);
          // Rows count their cone columns as well, so the sums of R and of C agree, which
          // eliminate() asserts.
          ++R[i];
        });
      }
      conerowstart[k + 1] = static_cast<int32_t>(conerows.size());
      C[n + k] = conerowstart[k + 1] - conerowstart[k];
    }
  }

  int32_t answer()
  {
    countandsetaside();
    recordpairs();
    if (p > 0) substitute();
    recount();

    // np starts at p because every cone column counts, and z becomes the number of entries, cone
    // columns included.
    int64_t mp = 0, np = p, z = 0, rmax = 0, cmax = 0, s = 0;
    for (int32_t i = 0; i < m; ++i)
      if (!aside[i]) {
        ++mp;
        z += R[i];
        rmax = std::max(rmax, R[i]);
      }
    for (int32_t j = 0; j < n; ++j)
      if (counted(j)) ++np;
    for (int64_t j = 0; j < n + p; ++j) cmax = std::max(cmax, C[j]);
    for (int32_t j = 0; j < n; ++j) {
      if (!counted(j) || C[j] != 1) continue;
      if (conefree[j]) {
        const int32_t i = onerow(j);
        if (bkc[i] != ZLM_BK_FX && bkc[i] != ZLM_BK_RA) ++s;
      } else if (bkx[j] == ZLM_BK_FR) {
        ++s;
      }
    }
    SYSENV_ASSERT(env, np >= s);
    const int64_t hi = std::max(rmax, cmax);
    const int64_t N = static_cast<int32_t>(mp + np);
    const int64_t L = N < 2 ? 0 : ceillog2(N);
    // Settles cases with short columns and few rows. With mp = 100, np = 1000 and cmax = 20, N is
    // 1100 and L is 11, so 22000 is below 60500 and 100 below 200: primal. The next line is the
    // mirror image, with s taken off the columns.
    if (cmax * N < 5 * N * L + hi && mp < np / 5) return 1;
    if (rmax * N < 5 * N * L + hi && np - s < mp / 5) return -1;
    return eliminate(mp, np, z);
  }

  // Treats columns and rows as the two sides of a graph, takes out the densest nodes first, and
  // compares the estimated work of both forms on the rest. Node v is a column below nc and row v -
  // nc from there on.
  int32_t eliminate(int64_t mp, int64_t np, int64_t z)
  {
    const int64_t nc = int64_t{n} + p, nodes = nc + m;
    // Adjacency: column nodes list rows (as node numbers), rows list columns.
    std::vector<int64_t> start(nodes + 1, 0);
    for (int64_t v = 0; v < nc; ++v) start[v + 1] = start[v] + C[v];
    for (int32_t i = 0; i < m; ++i) start[nc + i + 1] = start[nc + i] + R[i];
    // Each entry is stored once on either side, so the column lists end at z and the row lists at
    // 2z.
    SYSENV_ASSERT(env, start[nc] == z && start[nodes] == 2 * z);
    std::vector<int64_t> fill(start.begin(), start.end() - 1);
    std::vector<int64_t> adj(static_cast<size_t>(2 * z));
    auto link = [&](int64_t col, int64_t row) {
      adj[fill[col]++] = nc + row;
      adj[fill[nc + row]++] = col;
    };
    for (int32_t j = 0; j < n; ++j)
      if (counted(j)) eachrow(j, [&](int32_t i) { link(j, i); });
    for (int64_t k = 0; k < p; ++k)
      for (int32_t q = conerowstart[k]; q < conerowstart[k + 1]; ++q) link(n + k, conerows[q]);

    auto count = [&](int64_t v) { return v < nc ? C[v] : R[v - nc]; };
    // Nodes hang in linked lists by degree. Nodes of degree 0 are never put in, and filling from
    // the highest number down leaves the lowest node first in each list.
    std::vector<int64_t> deg(nodes), head(nodes + 1, -1), next(nodes, -1);
    auto push = [&](int64_t v, int64_t d) {
      next[v] = head[d];
      head[d] = v;
    };
    for (int64_t v = nodes - 1; v >= 0; --v) {
      deg[v] = count(v);
      if (deg[v] > 0) push(v, deg[v]);
    }
    int64_t currows = mp, curcols = np, entries = z, P = 0, D = 0;
    int64_t startbucket = 1;
    bool stopped = false;
    if (nodes >= 2) {
      for (int64_t d = nodes; d >= 2 && !stopped; --d) {
        while (head[d] >= 0) {
          const int64_t v = head[d];
          head[d] = next[v];
          // Degrees drop without the lists being touched, so a node is moved only when it comes
          // up. Its new list is a lower one, which the loop has yet to reach.
          if (deg[v] != d) {
            push(v, deg[v]);
            continue;
          }
          const int64_t Nn = currows + curcols, Ln = Nn < 2 ? 0 : ceillog2(Nn);
          // Stops at the first degree that is no longer dense for what remains. With 100 nodes, Ln
          // = 7 and 400 entries, the limit is 4300 / 100: degree 43 is still taken out, 42 stops
          // the loop.
          if (d * Nn < 5 * Nn * Ln + 2 * entries) {
            // Put back, because the sum over the remaining nodes must include it.
            push(v, d);
            stopped = true;
            startbucket = d;
            break;
          }
          entries -= d;
          if (v < nc) {
            --curcols;
            P += C[v];
          } else {
            --currows;
            D += R[v - nc];
          }
          for (int64_t e = start[v]; e < start[v] + d; ++e) --deg[adj[e]];
        }
      }
    }
    int64_t bw = 0, bv = 0;
    for (int64_t d = startbucket; d >= 1; --d)
      for (int64_t v = head[d]; v >= 0; v = next[v]) {
        // The list a node is in may be outdated, so the cost uses its current degree.
        const int64_t g = deg[v];
        if (v < nc) {
          // Pairs among the g entries that remain, plus each of those with every removed one. A
          // column with C = 6 and g = 4 adds 2*4 + 6 = 14.
          P += (C[v] - g) * g + g * (g - 1) / 2;
          bw = std::max(bw, g);
        } else {
          D += (R[v - nc] - g) * g + g * (g - 1) / 2;
          bv = std::max(bv, g);
        }
      }
    SYSENV_ASSERT(env, P >= 0 && D >= 0);
    // Rows and columns taken out as dense; they decide the cases in which the sums alone do not.
    const int64_t rr = mp - currows, rc = np - curcols;
    if (bw <= 0 && bv <= 0) return rc <= rr ? 1 : 0;
    if (bw <= 0) return 1;
    if (bv <= 0) return -1;
    // Nothing but single entries is left. When more columns than rows were removed, 2 rows against
    // 1500 columns still give primal (2000 > 1500), while 1 row gives dual.
    if (bw == 1 && bv == 1) return rr >= rc ? -1 : (1000 * rr > rc ? 1 : -1);
    if (P <= D && rc <= rr) return 1;
    if (P >= D && rc >= rr) return -1;
    // Where the sums and the removed counts point in different directions, primal may cost up to
    // half as much again: P = 150 against D = 100 is primal, 151 is dual.
    return 2 * P <= 3 * D ? 1 : -1;
  }
};

}  // namespace

// Returns 0 with the choice in answer, or 1 when memory runs out, in which case answer is not
// written. A null cones means no cones.
int32_t optconic_chooseform(sysenvt *env, int32_t m, int32_t n, const int64_t *aptrb,
                            const int64_t *aptre, const int32_t *asub, const int32_t *bkc,
                            const int32_t *bkx, const afcocot *cones, int32_t *answer)
{
  try {
    // The values go to the fields by position, so a change in the order of the fields of
    // formanalysis has to be repeated here.
    formanalysis a{env,   m,     n,    static_cast<int32_t>(cones ? cones->count : 0),
                   aptrb, aptre, asub, bkc,
                   bkx,   cones, {},   {},
                   {},    {},    {},   {},
                   {},    {},    {},   {},
                   {}};
    const size_t cols = static_cast<size_t>(n) + a.p;
    a.R.assign(m, 0);
    a.C.assign(cols, 0);
    a.aside.assign(m, 0);
    a.excluded.assign(cols, 0);
    a.conefree.assign(n, 1);
    a.pair.assign(2 * static_cast<size_t>(m), -1);
    a.pairfill.assign(m, 0);
    *answer = a.answer();
    return 0;
  } catch (const std::bad_alloc &) {
    return 1;
  }
}
