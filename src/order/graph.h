// Weighted undirected graphs for vertex bisection and nested dissection:
// the graph record with its builders and queries, the partitioning
// parameters (with defaults), statistics and part weights, and the
// multilevel bisection, separator refinement and nested-dissection
// ordering that work on them.
//
// Graph and partitioning routines return 0 on success and -1 on failure
// (memory, or a failed step); creators return null. Broken invariants are
// fatal internal errors.
#ifndef ZOLMA_ORDER_GRAPH_H
#define ZOLMA_ORDER_GRAPH_H

#include <cstdint>

#include "order/ordsvc.h"

// Node v's neighbours are adj[start[v] .. start[v] + deg[v]), with the edge
// weights beside them in edgewgt; start[v+1] = start[v] + cap[v].
struct grapht {
  sysenvt *env;
  bufenv *scratch;
  int32_t ncreated;
  int64_t totalcap;
  int32_t *cap;
  int32_t n;
  int64_t nentries;
  int32_t *deg;
  int32_t *adj;
  int64_t *start;
  int32_t *nodewgt;
  int32_t *edgewgt;
};

struct graphparamt {
  int32_t verbose;
  int32_t printflags;
  int32_t parallel;
  int32_t maxdepth;
  int32_t coarsento;
  double mincoarsenratio;
  int32_t numsubtries;
  int32_t numinittries;
  int32_t numpasses;
  int32_t minmovelimit;
  double balancetol;
  int32_t minndcomp;
  int32_t constrainedmd;
  int32_t numtries;
  char dumpname[64];
};

enum { GRAPHSTAT_NTIMERS = 20 };

struct graphstatt {
  systimert timers[GRAPHSTAT_NTIMERS];
  int32_t topsep[3];
  int32_t numcomp;
  int32_t maxcomp;
  int32_t maxdepth;
  int32_t numnodes;
  int64_t klmoved;
  int64_t klbadmoved;
  int64_t kliterations;
  int32_t (*callback)(void *userdata, int32_t code);
  void *userdata;
};

// Node-weight sums of side 0, side 1 and the separator.
struct partweightt {
  int32_t w[3];
};

grapht *graph_create(sysenvt *env, bufenv *scratch, int32_t n, const int32_t *caplist);
grapht *graph_createweighted(sysenvt *env, bufenv *scratch, int32_t n, const int32_t *caplist,
                             const int32_t *weights);
void graph_addedge(grapht *g, int32_t v, int32_t u, int32_t w);
void graph_free(grapht **g);
grapht *graph_createlike(const grapht *g);
// Induced subgraph of the k nodes listed in order, built into target (made
// like src); pos[x] is node x's 1-based place in the subgraph, and nodes
// with pos outside 1..k are left out. Node weights become 1.
void graph_subgraph(const grapht *src, int32_t k, const int32_t *order, const int32_t *pos,
                    grapht *target);
void graph_getdegrees(const grapht *g, int32_t *out);
int32_t graph_getnumnodes(const grapht *g);
void graph_getneighbours(const grapht *g, int32_t v, int32_t *count, int32_t *out);
int32_t graph_components(const grapht *g, int32_t *label, int32_t *stack);
int32_t graph_componentsexcept(const grapht *g, int32_t *label, const int32_t *part,
                               int32_t excluded, int32_t *stack);
grapht *graph_inducedsubgraph(const grapht *g, int32_t k, const int32_t *list, int32_t *map);
grapht *graph_componentsubgraph(const grapht *g, int32_t k, const int32_t *list, int32_t *map);
// Breadth-first order of the start's component; returns the nodes written.
int32_t graph_bfs(const grapht *g, int32_t *order, int32_t startnode, int32_t *mark);
void graph_dump(const char *filename, const grapht *g, int32_t all);
void graph_setdefaultparams(graphparamt *p);
void graph_initstats(sysenvt *env, graphstatt *s);

// Keeps only letters, digits, '_' and '-' of a name used in a file name.
void graph_safename(const char *name, int32_t size, char *out);

// ---- partitioning ------------------------------------------------------------------

struct graphhiert {
  grapht **graphs;
  int32_t **maps;
  int32_t levels;
  int32_t slots;
};

// Gain buckets of the separator refinement: per side 128 lists of entries
// (v, s) by the logarithm of gain(v, s) = w(v) − the weight of v's
// neighbours in side 1 − s; a lower bucket holds larger gains, and within a
// bucket the entry filed last comes first. Entry and gain of (v, s) sit at
// index 2v + s; where holds the entry while it is filed, else null.
struct bucketentry {
  int32_t node;
  bucketentry *next, *prev;
};
struct bucketlist {
  bucketentry *first;
  int64_t count;
};
struct gainbuckett {
  int32_t n;
  int32_t *gain;
  int32_t nbuckets;       // 128
  int32_t minbucket[2];   // lowest bucket of each side that may hold entries
  bucketlist heads[256];  // list of bucket b of side s at 2b + s
  bucketentry *entries;
  bucketentry **where;
};

void bucketlist_pushfront(bucketlist *head, bucketentry *e);
void bucketlist_remove(bucketlist *head, bucketentry *e);
void bucketlist_clear(bucketlist *head);
// Null when memory runs out.
gainbuckett *graphpar_createbuckets(sysenvt *env, int32_t n, graphstatt *stat);
void graphpar_freebuckets(const grapht *g, gainbuckett **b);
// Files (v, s) by its stored gain; removing an entry that is not filed does
// nothing.
void graphpar_bucketinsert(gainbuckett *b, int32_t v, int32_t s);
void graphpar_bucketremove(gainbuckett *b, int32_t v, int32_t s);
// Recomputes and refiles the gains of separator node v (which: -1 both
// sides, else that side).
void graphpar_updategain(const grapht *g, graphstatt *stat, gainbuckett *b, const int32_t *part,
                         int32_t v, int32_t which);
// Moves separator node v into side s, pulling its neighbours of the other
// side into the separator, and keeps weights, gains and lock bits in step.
void graphpar_move(const grapht *g, graphstatt *stat, gainbuckett *b, int32_t *part, int32_t v,
                   int32_t s, partweightt *w, uint32_t *lock);

int32_t graphpar_bisect(cottont *cotton, const grapht *g, graphstatt *stat,
                        const graphparamt *param, int32_t *part, partweightt *weights,
                        int32_t tryparallel);
int32_t graphpar_coarsen(const grapht *g, graphstatt *stat, const graphparamt *param,
                         randomgen *gen, graphhiert **hier, int32_t maxlevels, int32_t target);
int32_t graphpar_initialpartition(const grapht *g, graphstatt *stat, const graphparamt *param,
                                  randomgen *gen, int32_t *part, partweightt *weights);
int32_t graphpar_uncoarsen(graphhiert *hier, graphstatt *stat, const graphparamt *param,
                           randomgen *gen, int32_t *part, partweightt *weights, int32_t *work);
void graphpar_freehierarchy(graphhiert **hier);

int32_t graphpar_refine(const grapht *g, graphstatt *stat, const graphparamt *param,
                        randomgen *gen, int32_t *part, partweightt *weights);
int32_t graphpar_balance(const grapht *g, graphstatt *stat, const graphparamt *param,
                         randomgen *gen, int32_t *part, partweightt *weights);
void graphpar_rebalancecomponents(const grapht *g, graphstatt *stat, int32_t *part,
                                  partweightt *weights, int32_t *work);
// Whether bisection weights x should replace y under the balance tolerance.
bool graphpar_better(const partweightt &x, const partweightt &y, int32_t tol);

// 0 done, 1 stopped by the progress callback, -1 out of memory or failed.
int32_t graphpar_nesteddissection(cottont *cotton, const grapht *g, graphstatt *stat,
                                  const graphparamt *param, int32_t *out);
int32_t graphpar_dissect(cottont *cotton, const grapht *g, graphstatt *stat,
                         const graphparamt *param, int32_t *groups, int32_t depth);
void graphpar_printseparator(sysenvt *env, const graphstatt *stat);
void graphpar_printtiming(sysenvt *env, const graphstatt *stat);

// Shared-statistics helpers: atomic adds, safe under parallel tries.
void graphstat_addtime(graphstatt *s, int32_t timer, const systimert *start);
void graphstat_add(int64_t *counter, int64_t amount);

#endif
