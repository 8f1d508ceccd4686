// Clique cuts over binary literals (x, or its complement 1 - x).
//
// Two literals conflict when they share a clique of the optimizer's clique
// table (built from the rows' binary knapsacks and the pairs that probing
// found). A set L of pairwise conflicting literals gives sum_L literal <= 1,
// valid wherever the table is, so every cut is globally valid.
//
// The table's cliques are taken in order of their value at the relaxation
// point (ties by a seeded key). Each is restricted to its literals of
// positive value and extended greedily: the candidates are the literals
// that share a table clique with the member of smallest degree, filtered to
// those that share one with every member, and the next literals to join
// are the candidates of the table clique that covers the most candidate
// value. A violated extended set is handed over as it is: extending it
// further over literals of value 0 makes a larger clique, but the denser
// cuts cost more nodes than they save (enigma needs about four times the
// nodes over twenty seeds, dcmulti gains nothing more). Two hash sets keep
// a restricted clique from being extended twice and an extended one from
// being cut twice. The effort is counted in work units and bounded by 100
// per row nonzero plus 500000000.
//
// Out of memory ends the execution with result 1; the cuts handed over
// before stay with the separator.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include <tsl/hopscotch_set.h>

#include "cmio/include/mioutil.h"
#include "cmio/include/separator.h"

namespace {

// A literal of a working list: the variable and whether it stands for 1 - x.
struct ZLMI_cliquelit {
  int32_t var;
  uint8_t complemented;
};

uint64_t fnv1a(const unsigned char *bytes, int n)
{
  uint64_t h = 0xcbf29ce484222325ULL;
  for (int k = 0; k < n; ++k) {
    h ^= bytes[k];
    h *= 0x100000001b3ULL;
  }
  return h;
}

// FNV-1a over the little-endian bytes of v.
uint64_t fnv1a32(uint32_t v)
{
  unsigned char b[4];
  for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(v >> (8 * k));
  return fnv1a(b, 4);
}

uint64_t fnv1a64(uint64_t v)
{
  unsigned char b[8];
  for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(v >> (8 * k));
  return fnv1a(b, 8);
}

uint64_t rotl21(uint64_t v) { return (v << 21) | (v >> 43); }

// The working state of one execution. Value and mark indices are var + N
// for a complemented literal, else var; degree indices var + P likewise
// (variables are numbered by position, so N = P here).
struct ZLMI_cliquework {
  const ZLMI_cliquetable *table = nullptr;
  const ZLMI_relations *rels = nullptr;
  int32_t N = 0, P = 0;
  double eps = 1e-6;
  // The dense arrays are lent by the separator's store.
  ZLMI_separray<double> value;
  ZLMI_separray<uint64_t> degree;
  ZLMI_separray<char> cliquemark;
  std::vector<int64_t> markedcliques;
  std::vector<ZLMI_cliquelit> candidates;
  ZLMI_separray<char> litmark;  // 0 none, 1 member, 2 candidate
  ZLMI_separray<char> seen;
  std::vector<int32_t> seencliques;
  ZLMI_separray<double> score;
  ZLMI_separray<int32_t> count;
  int64_t work = 0;

  explicit ZLMI_cliquework(ZLMI_bufferstore *store)
      : value(store),
        degree(store),
        cliquemark(store),
        litmark(store),
        seen(store),
        score(store),
        count(store)
  {}

  int32_t valueindex(const ZLMI_cliquelit &l) const { return l.var + (l.complemented ? N : 0); }
  const std::vector<int32_t> &cliquesof(const ZLMI_cliquelit &l) const
  {
    return rels->vars[l.var].cliques[l.complemented ? 1 : 0];
  }
};

// The context of one execution of the separator.
struct ZLMI_cliquesep {
  ZLMI_separator *sep = nullptr;
  const ZLMI_sepdata *d = nullptr;
  ZLMI_cliquework work;
  int64_t mainwork = 0;
  explicit ZLMI_cliquesep(ZLMI_separator *s) : sep(s), work(&s->store) {}
};

ZLMI_cliquelit fromtable(ZLMI_literal l)
{
  return {static_cast<int32_t>(l.var), static_cast<uint8_t>(l.complemented)};
}

// Builds the work state over the table and the variables' clique lists;
// raises std::bad_alloc when memory runs out.
void ZLMI_cliquework_init(ZLMI_cliquework *w, const ZLMI_cliquetable &table,
                          const ZLMI_relations &rels, int32_t numvar, double eps)
{
  const size_t nc = table.cliques.size();
  w->table = &table;
  w->rels = &rels;
  w->N = w->P = numvar;
  w->eps = eps;
  w->value.assign(2 * static_cast<size_t>(numvar), 0.0);
  w->degree.assign(2 * static_cast<size_t>(numvar), 0);
  w->cliquemark.assign(nc, 0);
  w->markedcliques.clear();
  w->candidates.clear();
  w->litmark.assign(2 * static_cast<size_t>(numvar), 0);
  w->seen.assign(nc, 0);
  w->seencliques.clear();
  w->score.assign(nc, 0.0);
  w->count.assign(nc, 0);
  w->work = 0;
}

// Gives the arrays back to the store and empties the lists.
void ZLMI_cliquework_free(ZLMI_cliquework *w)
{
  for (ZLMI_separray<char> *a : {&w->cliquemark, &w->litmark, &w->seen}) a->release();
  w->value.release();
  w->degree.release();
  w->score.release();
  w->count.release();
  w->markedcliques.clear();
  w->candidates.clear();
  w->seencliques.clear();
  w->work = 0;
}

// The degree of a literal: the summed size of the table cliques holding it.
void ZLMI_cliquework_computedegrees(ZLMI_cliquework *w)
{
  for (int32_t j = 0; j < w->P; ++j)
    for (uint8_t c = 0; c < 2; ++c) {
      uint64_t deg = 0;
      for (int32_t q : w->cliquesof({j, c})) deg += w->table->cliques[q].size();
      w->degree[j + (c ? w->P : 0)] = deg;
    }
}

double ZLMI_cliquework_listvalue(const ZLMI_cliquework &w, const std::vector<ZLMI_cliquelit> &lits)
{
  double v = 0.0;
  for (const ZLMI_cliquelit &l : lits) v += w.value[w.valueindex(l)];
  return v;
}

double ZLMI_cliquework_tablevalue(const ZLMI_cliquework &w, int64_t clique)
{
  double v = 0.0;
  for (ZLMI_literal l : w.table->cliques[clique]) v += w.value[w.valueindex(fromtable(l))];
  return v;
}

// Degree ascending, ties by variable ascending.
void ZLMI_cliquework_sortliterals(ZLMI_cliquework *w, std::vector<ZLMI_cliquelit> *lits)
{
  const auto deg = [w](const ZLMI_cliquelit &l) {
    return w->degree[l.var + (l.complemented ? w->P : 0)];
  };
  std::sort(lits->begin(), lits->end(), [&](const ZLMI_cliquelit &a, const ZLMI_cliquelit &b) {
    const uint64_t da = deg(a), db = deg(b);
    if (da != db) return da < db;
    if (a.var != b.var) return a.var < b.var;
    return a.complemented < b.complemented;
  });
  w->work += static_cast<int64_t>(lits->size());
}

// Keeps the candidates that share a table clique with every member in
// [from, to); the others lose their mark.
void ZLMI_cliquework_filter(ZLMI_cliquework *w, const ZLMI_cliquelit *from,
                            const ZLMI_cliquelit *to)
{
  for (const ZLMI_cliquelit *m = from; m != to; ++m) {
    for (int64_t q : w->markedcliques) w->cliquemark[q] = 0;
    w->work += static_cast<int64_t>(w->markedcliques.size());
    w->markedcliques.clear();
    for (int32_t q : w->cliquesof(*m)) {
      w->cliquemark[q] = 1;
      w->markedcliques.push_back(q);
      w->work += 4;
    }
    size_t kept = 0;
    for (size_t c = 0; c < w->candidates.size(); ++c) {
      const ZLMI_cliquelit cand = w->candidates[c];
      bool shares = false;
      for (int32_t q : w->cliquesof(cand)) {
        w->work += 3;
        if (w->cliquemark[q]) {
          shares = true;
          break;
        }
      }
      if (shares)
        w->candidates[kept++] = cand;
      else
        w->litmark[w->valueindex(cand)] = 0;
    }
    w->candidates.resize(kept);
  }
}

// Adds the candidates of the table clique that holds the most candidate
// value (rounded to multiples of 2^-26, ties by more candidates) or, in
// count mode, the most candidates.
void ZLMI_cliquework_addbest(ZLMI_cliquework *w, std::vector<ZLMI_cliquelit> *members,
                             bool countmode)
{
  for (const ZLMI_cliquelit &cand : w->candidates) {
    const double v = w->value[w->valueindex(cand)];
    for (int32_t q : w->cliquesof(cand)) {
      w->work += 4;
      if (!w->seen[q]) {
        w->seen[q] = 1;
        w->seencliques.push_back(q);
        w->score[q] = 0.0;
        w->count[q] = 0;
      }
      w->score[q] += v;
      w->count[q] += 1;
    }
  }
  constexpr double grid = 67108864.0;  // 2^26
  int32_t best = -1, bestcount = 0;
  double bestscore = -std::numeric_limits<double>::infinity();
  for (int32_t q : w->seencliques) {
    w->seen[q] = 0;
    const double s = std::ceil(w->score[q] * grid) / grid;
    const bool better =
        best < 0 || (countmode ? w->count[q] > bestcount
                               : s > bestscore || (s == bestscore && w->count[q] > bestcount));
    if (better) {
      best = q;
      bestscore = s;
      bestcount = w->count[q];
    }
  }
  w->seencliques.clear();
  if (best < 0) return;
  for (ZLMI_literal tl : w->table->cliques[best]) {
    w->work += 2;
    const ZLMI_cliquelit l = fromtable(tl);
    char &mark = w->litmark[w->valueindex(l)];
    if (mark != 2) continue;
    members->push_back(l);
    mark = 1;
    w->work += 3;
  }
  size_t kept = 0;
  for (size_t c = 0; c < w->candidates.size(); ++c)
    if (w->litmark[w->valueindex(w->candidates[c])] != 1) w->candidates[kept++] = w->candidates[c];
  w->candidates.resize(kept);
}

// Extends the sorted members (a clique) by literals whose value exceeds
// t + eps (t is 0 or -inf), each sharing a table clique with every member.
void ZLMI_cliquework_extend(ZLMI_cliquework *w, std::vector<ZLMI_cliquelit> *members, double t)
{
  if (members->empty()) return;
  for (const ZLMI_cliquelit &m : *members) w->litmark[w->valueindex(m)] = 1;
  w->work += 3 * static_cast<int64_t>(members->size());
  const ZLMI_cliquelit first = (*members)[0];
  for (int32_t q : w->cliquesof(first))
    for (ZLMI_literal tl : w->table->cliques[q]) {
      const ZLMI_cliquelit l = fromtable(tl);
      const int32_t vi = w->valueindex(l);
      if (w->value[vi] - t > w->eps && w->litmark[vi] == 0) {
        w->candidates.push_back(l);
        w->litmark[vi] = 2;
      }
    }
  ZLMI_cliquework_filter(w, members->data() + 1, members->data() + members->size());
  while (!w->candidates.empty()) {
    const size_t added = members->size();
    ZLMI_cliquework_addbest(w, members, t < 0);
    ZLMI_cliquework_filter(w, members->data() + added, members->data() + members->size());
  }
  for (const ZLMI_cliquelit &m : *members) w->litmark[w->valueindex(m)] = 0;
}

// A hash of the literal set that does not depend on the order.
uint64_t ZLMI_clique_sethash(const std::vector<ZLMI_cliquelit> &lits)
{
  uint64_t s = 0;
  for (const ZLMI_cliquelit &l : lits)
    s += ZLMI_hashmix64(((static_cast<uint64_t>(l.complemented) + 1) ^ 0xcbf29ce484222325ULL) *
                        0x9ffaac085635bc91ULL) ^
         rotl21(ZLMI_hashmix64(fnv1a32(static_cast<uint32_t>(l.var))));
  return ZLMI_hashmix64(fnv1a64(static_cast<uint64_t>(lits.size()))) ^ rotl21(s);
}

// Hands over sum of the literals <= 1: x adds (x, 1), 1 - x adds (x, -1)
// and lowers the right-hand side by 1.
int32_t ZLMI_cliquesep_addcut(ZLMI_separator *sep, const std::vector<ZLMI_cliquelit> &members)
{
  std::vector<int32_t> ind;
  std::vector<double> val;
  ind.reserve(members.size());
  val.reserve(members.size());
  double r = 1.0;
  for (const ZLMI_cliquelit &l : members) {
    ind.push_back(l.var);
    val.push_back(l.complemented ? -1.0 : 1.0);
    if (l.complemented) r -= 1.0;
  }
  return ZLMI_separator_addcut(sep, ind.data(), val.data(), static_cast<int32_t>(ind.size()), r);
}

// The separation loop over the table cliques in order of value.
int32_t ZLMI_cliquesep_separate(ZLMI_cliquesep *ctx, int32_t budget)
{
  ZLMI_cliquework &w = ctx->work;
  const ZLMI_sepdata &d = *ctx->d;
  const ZLMI_cliquetable &table = *w.table;
  for (int32_t i = 0; i < w.N; ++i) {
    w.value[i] = d.x[i];
    w.value[i + w.N] = 1.0 - d.x[i];
  }
  struct entry {
    int32_t clique;
    uint64_t key;
    double value;
  };
  const int32_t nc = static_cast<int32_t>(table.cliques.size());
  std::vector<entry> order(static_cast<size_t>(nc));
  const uint64_t seedkey = static_cast<uint64_t>(static_cast<int64_t>(d.s->seed)) << 21;
  for (int32_t k = 0; k < nc; ++k)
    order[k] = {k, ZLMI_hashmix64(fnv1a32(static_cast<uint32_t>(k) + 1)) ^ seedkey,
                ZLMI_cliquework_tablevalue(w, k)};
  std::sort(order.begin(), order.end(), [](const entry &a, const entry &b) {
    if (a.value != b.value) return a.value > b.value;
    if (a.key != b.key) return a.key > b.key;
    return a.clique > b.clique;
  });
  ZLMI_cliquework_computedegrees(&w);
  const int64_t worklimit = 100 * static_cast<int64_t>(d.prob->rowind.size()) + 500000000;
  tsl::hopscotch_set<uint64_t> examined, cut;
  examined.max_load_factor(0.9f);
  cut.max_load_factor(0.9f);
  std::vector<ZLMI_cliquelit> members;
  for (const entry &e : order) {
    if (w.work + ctx->mainwork > worklimit) break;
    if (budget >= 0 && ctx->sep->found >= budget) break;
    members.clear();
    for (ZLMI_literal tl : table.cliques[e.clique]) {
      ctx->mainwork += 8;
      const ZLMI_cliquelit l = fromtable(tl);
      if (w.value[w.valueindex(l)] > w.eps) members.push_back(l);
    }
    if (members.empty()) continue;
    if (!examined.insert(ZLMI_clique_sethash(members)).second) continue;
    ZLMI_cliquework_sortliterals(&w, &members);
    ZLMI_cliquework_extend(&w, &members, 0.0);
    ctx->mainwork += static_cast<int64_t>(members.size());
    if (ZLMI_cliquework_listvalue(w, members) - 1.0 <= w.eps) continue;
    if (!cut.insert(ZLMI_clique_sethash(members)).second) continue;
    if (int32_t r = ZLMI_cliquesep_addcut(ctx->sep, members)) return r;
  }
  return 0;
}

int32_t ZLMI_separator_clique_execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool,
                                      int32_t budget, int32_t, int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (!d.cliques || !d.rels || d.cliques->cliques.empty() || budget == 0) return 0;
  try {
    ZLMI_cliquesep ctx(sep);
    ctx.d = &d;
    ZLMI_cliquework_init(&ctx.work, *d.cliques, *d.rels, d.prob->numvar, d.s->feastol);
    const int32_t r = ZLMI_cliquesep_separate(&ctx, budget);
    ZLMI_cliquework_free(&ctx.work);
    if (r) return r;
    *result = ZLMI_SEPARATORRES_EXEC;
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

}  // namespace

ZLMI_separator *ZLMI_separator_clique_create(const ZLMI_settings &s)
{
  return ZLMI_separator_create("SEPARATOR_CLIQUE", ZLMI_SEP_CLIQUE, ZLMI_separator_clique_execute,
                               nullptr, s);
}
