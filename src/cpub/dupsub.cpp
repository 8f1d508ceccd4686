// Classes of duplicate sparse vectors (see dupsub.h).
//
// Pattern refinement: candidates are split into groups by their next counted
// index, again and again, until each group is one member or its members are
// exhausted together; pending groups sit on a stack at the front of list,
// finished classes fill list from the back. mark[i] holds n - v for the
// member v that joined index i's group last (0: index not met), so that the
// mark array is all zero between splits and the work is linear.
//
// Value refinement: the classes are split, position by position, by the
// members' scaled values; each class is sorted by key and cut into runs of
// keys within tol of the run's smallest key. Keys that are not numbers never
// join a run.
#include "cpub/dupsub.h"

#include "cpub/bufenv.h"
#include "cpub/dupsub_core.h"
#include "cpub/sort.h"
#include "cpub/sysenv.h"

#include <cmath>
#include <utility>

namespace {

// Which positions of a vector count: all, or those whose index has a
// nonzero mask value.
struct counted {
  const int32_t *indexes;
  const int32_t *mask;
  bool operator()(int64_t p) const { return !mask || mask[indexes[p]] != 0; }
};

template <class Set>
struct partition {
  sysenvt *env;
  int32_t n;  // the end-of-class mark
  const Set &set;
  const int32_t *indexes;
  counted counts;
  int32_t *list;
  int32_t *link;
  int32_t *cursor;
  int32_t *mark;
  int32_t top = 0;    // pending groups: list[0 .. top)
  int32_t fin = 0;    // finished classes: list[fin .. n)
  int32_t base = 0;   // first stack slot of the split in progress
  int32_t exhausted = 0;  // head of the members without a counted position left

  // The next counted index of v (advancing its cursor past it), or -1.
  int32_t nextindex(int32_t v)
  {
    int64_t s = set.start(v);
    int32_t len = set.length(v);
    int32_t c = cursor[v];
    while (c < len && !counts(s + c)) ++c;
    cursor[v] = c < len ? c + 1 : c;
    return c < len ? indexes[s + c] : -1;
  }

  void beginsplit()
  {
    base = top;
    exhausted = n;
  }

  // v joins the group of its next counted index (pushed when new).
  void place(int32_t v)
  {
    int32_t i = nextindex(v);
    if (i < 0) {
      link[v] = exhausted;
      exhausted = v;
      return;
    }
    if (mark[i] == 0) list[top++] = i;
    link[v] = mark[i] != 0 ? n - mark[i] : n;
    mark[i] = n - v;
  }

  // The indexes pushed by this split become groups headed by the member that
  // joined last; the exhausted members form a finished class.
  void endsplit()
  {
    for (int32_t s = base; s < top; ++s) {
      int32_t i = list[s];
      list[s] = n - mark[i];
      mark[i] = 0;
    }
    if (exhausted != n) list[--fin] = exhausted;
  }

  void run(int32_t *classes)
  {
    int32_t ncand = *classes;
    fin = n;
    for (int32_t c = 0; c < ncand; ++c) link[list[c]] = n;
    beginsplit();
    for (int32_t c = 0; c < ncand; ++c) {
      int32_t v = list[c];  // read before a push can reuse the slot
      cursor[v] = 0;
      place(v);
    }
    endsplit();
    while (top > 0) {
      int32_t h = list[--top];
      if (h == n) sysenv_fatal(env, __FILE__, __LINE__, "%s", "i==nil");
      list[top] = n;
      if (link[h] == n) {
        list[--fin] = h;
        continue;
      }
      beginsplit();
      for (int32_t v = h; v != n;) {
        int32_t following = link[v];
        place(v);
        v = following;
      }
      endsplit();
    }
    int32_t k = n - fin;
    for (int32_t c = 0; c < k; ++c) list[c] = list[fin + c];
    *classes = k;
  }
};

template <class Set>
struct valuesplit {
  sysenvt *env;
  double tol;
  int32_t n;
  const Set &set;
  counted counts;
  const double *values;
  int32_t *list;
  int32_t *link;
  const dupsub_splitwork &w;

  // Moves v's position to its next considered entry; true when none is left.
  bool exhausted(int32_t v)
  {
    int64_t s = set.start(v);
    int32_t len = set.length(v);
    while (w.pos[v] < len && !counts(s + w.pos[v])) ++w.pos[v];
    return w.pos[v] >= len;
  }

  bool finished(int32_t head) { return link[head] == n || exhausted(head); }

  // 1 / the considered value of largest magnitude, with its sign.
  void setscale(int32_t v)
  {
    int64_t s = set.start(v);
    double best = 0.0;
    for (int32_t p = 0; p < set.length(v); ++p)
      if (counts(s + p) && std::fabs(values[s + p]) > std::fabs(best)) best = values[s + p];
    w.scale[v] = 1.0 / best;
  }

  // Keys of the members of the class headed by h at their next considered
  // position; returns the member count.
  int32_t takekeys(int32_t h)
  {
    int32_t count = 0;
    for (int32_t v = h; v != n; v = link[v]) {
      bool gone = exhausted(v);
      SYSENV_ASSERT(env, !gone);
      if (!counts.mask) SYSENV_ASSERT(env, set.length(v) == set.length(h));
      w.members[count] = v;
      w.key[count] = values[set.start(v) + w.pos[v]] * w.scale[v];
      ++w.pos[v];
      ++count;
    }
    return count;
  }

  // Moves the members whose keys are not numbers behind the others; returns
  // the number of numeric keys.
  int32_t setasidenan(int32_t count)
  {
    int32_t numeric = count;
    for (int32_t k = 0; k < numeric;) {
      if (!std::isnan(w.key[k])) {
        ++k;
        continue;
      }
      --numeric;
      std::swap(w.key[k], w.key[numeric]);
      std::swap(w.members[k], w.members[numeric]);
    }
    return numeric;
  }

  // Cuts the sorted members into runs and appends each run as a class headed
  // by its last member.
  void appendruns(int32_t count, int32_t numeric, int32_t *classes)
  {
    for (int32_t i = 0; i < count;) {
      double k0 = w.key[i];
      int32_t j = i + 1;
      while (j < numeric && std::fabs(k0 - w.key[j]) <= tol) ++j;
      link[w.members[i]] = n;
      for (int32_t r = i + 1; r < j; ++r) link[w.members[r]] = w.members[r - 1];
      list[(*classes)++] = w.members[j - 1];
      i = j;
    }
  }

  void run(int32_t *classes)
  {
    int32_t nfin = 0;
    for (int32_t c = 0; c < *classes; ++c)
      for (int32_t v = list[c]; v != n; v = link[v]) w.pos[v] = 0;
    for (int32_t c = 0; c < *classes; ++c) {
      if (finished(list[c])) {
        std::swap(list[c], list[nfin++]);
        continue;
      }
      for (int32_t v = list[c]; v != n; v = link[v]) setscale(v);
    }
    while (nfin < *classes) {
      int32_t h = list[*classes - 1];
      if (finished(h)) {
        std::swap(list[*classes - 1], list[nfin++]);
        continue;
      }
      --*classes;
      int32_t count = takekeys(h);
      int32_t numeric = setasidenan(count);
      sort_doublekeys(env, numeric, w.key, w.members, 0, n, w.stack);
      appendruns(count, numeric, classes);
    }
  }
};

}  // namespace

template <class Set>
void dupsub_partition(sysenvt *env, int32_t n, const Set &set, const int32_t *indexes,
                      const int32_t *mask, int32_t *classes, int32_t *list, int32_t *link,
                      int32_t *cursor, int32_t *mark)
{
  partition<Set> p{env, n, set, indexes, counted{indexes, mask}, list, link, cursor, mark};
  p.run(classes);
}

template <class Set>
void dupsub_split(sysenvt *env, double tol, int32_t n, const Set &set, const int32_t *indexes,
                  const int32_t *mask, const double *values, int32_t *classes, int32_t *list,
                  int32_t *link, const dupsub_splitwork &work)
{
  valuesplit<Set> s{env, tol, n, set, counted{indexes, mask}, values, list, link, work};
  s.run(classes);
}

template void dupsub_partition<dupsub_packed>(sysenvt *, int32_t, const dupsub_packed &,
                                              const int32_t *, const int32_t *, int32_t *,
                                              int32_t *, int32_t *, int32_t *, int32_t *);
template void dupsub_partition<dupsub_ranges>(sysenvt *, int32_t, const dupsub_ranges &,
                                              const int32_t *, const int32_t *, int32_t *,
                                              int32_t *, int32_t *, int32_t *, int32_t *);
template void dupsub_split<dupsub_packed>(sysenvt *, double, int32_t, const dupsub_packed &,
                                          const int32_t *, const int32_t *, const double *,
                                          int32_t *, int32_t *, int32_t *,
                                          const dupsub_splitwork &);
template void dupsub_split<dupsub_ranges>(sysenvt *, double, int32_t, const dupsub_ranges &,
                                          const int32_t *, const int32_t *, const double *,
                                          int32_t *, int32_t *, int32_t *,
                                          const dupsub_splitwork &);

void dupsub_find(sysenvt *env, int32_t n, int32_t m, const int64_t *starts,
                 const int32_t *lengths, const int32_t *indexes, const int32_t *mask,
                 int32_t *classes, int32_t *list, int32_t *link, int64_t cursorsize,
                 int32_t *cursor, int64_t marksize, int32_t *mark)
{
  dupsub_partition(env, n, dupsub_packed{starts, lengths}, indexes, mask, classes, list, link,
                   cursor, mark);
}

int32_t dupsub_refine(sysenvt *env, bufenv *buffers, double tol, int32_t n, int32_t m,
                      const int64_t *starts, const int32_t *lengths, const int32_t *indexes,
                      const double *values, int32_t *classes, int32_t *list, int32_t *link)
{
  size_t count = n > 0 ? static_cast<size_t>(n) : 0;
  void *pos = bufenv_alloc(__FILE__, __LINE__, buffers, count * sizeof(int32_t));
  void *scale = bufenv_alloc(__FILE__, __LINE__, buffers, count * sizeof(double));
  void *key = bufenv_alloc(__FILE__, __LINE__, buffers, count * sizeof(double));
  void *members = bufenv_alloc(__FILE__, __LINE__, buffers, count * sizeof(int32_t));
  void *stack = bufenv_alloc(__FILE__, __LINE__, buffers, count * sizeof(int32_t));
  int32_t ok = pos && scale && key && members && stack;
  if (ok) {
    dupsub_splitwork w{static_cast<int32_t *>(pos), static_cast<double *>(scale),
                       static_cast<double *>(key), static_cast<int32_t *>(members),
                       static_cast<int32_t *>(stack)};
    dupsub_split(env, tol, n, dupsub_packed{starts, lengths}, nullptr, nullptr, values, classes,
                 list, link, w);
  }
  for (void **p : {&stack, &members, &key, &scale, &pos}) bufenv_free(__FILE__, __LINE__, buffers, p);
  return ok;
}
