// Shared set-up of the `ipo` optimizer tests: environments, and a problem
// record built from a small description (cone groups, A₁ by columns, the
// link block B₂, the third block A₃) with its low-rank stores.
#ifndef ZOLMA_TESTS_INTPNTLCO_IPO_FIXTURE_H
#define ZOLMA_TESTS_INTPNTLCO_IPO_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfac.h"
#include "intpntlco/ipo.h"
#include "intpntlco/ipo_build.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

// Builds complete problem records in memory, so that a test can call the optimizer's parts without
// a task. A test first makes the environments, then a problem on top of them; the problem keeps a
// reference to the environments and frees its objects through them, so it must be destroyed first.
// The record holds raw pointers into vectors of the object that owns it, which therefore must not
// be resized or copied afterwards. Text printed by the library passes through the callback below
// into a string that tests search.
inline void ipotest_print(void *handle, const char *text)
{
  if (handle) static_cast<std::string *>(handle)->append(text);
}

// Environments of one test; the printed text is collected.
struct IpoEnv {
  explicit IpoEnv(int32_t threads = 1)
  {
    sys = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The address of the member string is registered here, so the object has to stay where it is;
    // the deleted copy operations keep it there.
    sysenv_setprintfunc(sys, 0, &printed, ipotest_print);
    buf = bufenv_create(sys, 64, 0);
    menv = mathenv_create(sys, buf);
    cotton = cotton_create(sys, threads);
  }
  ~IpoEnv()
  {
    cotton_destroy(&cotton);
    mathenv_free(&menv);
    bufenv_destroy(&buf);
    // The system environment goes last because the other three were created on it. A nonzero
    // return fails the test, so an object that a test forgets to free shows up here.
    EXPECT_EQ(0, sysenv_destroy(&sys)) << "memory left allocated";
  }
  IpoEnv(const IpoEnv &) = delete;
  IpoEnv &operator=(const IpoEnv &) = delete;
  std::string printed;
  sysenvt *sys = nullptr;
  bufenv *buf = nullptr;
  mathenvt *menv = nullptr;
  cottont *cotton = nullptr;
};

// A group is `count` cones of `dim` coordinates each, laid out one after another: count 2 and dim
// 3 take 6 variables. The list holds positions within one cone, from 0 to dim - 1, and applies to
// each cone of the group.
struct Group {
  uint32_t type;
  int32_t count;
  int32_t dim;
  std::vector<int32_t> list;  // coordinate list
};

// A sparse matrix given by (row, column, value) triples.
struct Triple {
  int32_t r, c;
  double v;
};

// Column and row forms of a block for the problem record.
struct SparseForms {
  std::vector<int64_t> cstart, rstart;
  std::vector<int32_t> ccount, cidx, rcount, ridx;
  std::vector<double> cval, rval;
  // Counts the entries per column and row, turns the counts into starts, then places each triple
  // in both forms. For 2 by 2 triples (0,1,5), (1,0,6), (0,0,7), cstart is {0,2,3} and column 0
  // holds rows 1, 0 in triple order, while row 0 holds columns 0, 1, ascending because the outer
  // loop runs over columns. Indices must lie in range; duplicates stay separate entries.
  void build(int32_t rows, int32_t cols, const std::vector<Triple> &t)
  {
    ccount.assign(cols, 0);
    rcount.assign(rows, 0);
    for (const Triple &e : t) {
      ++ccount[e.c];
      ++rcount[e.r];
    }
    cstart.assign(cols + 1, 0);
    rstart.assign(rows + 1, 0);
    for (int32_t j = 0; j < cols; ++j) cstart[j + 1] = cstart[j] + ccount[j];
    for (int32_t i = 0; i < rows; ++i) rstart[i + 1] = rstart[i] + rcount[i];
    // The spare entry gives the arrays a real address even when there are no triples.
    cidx.assign(t.size() + 1, 0);
    cval.assign(t.size() + 1, 0);
    ridx.assign(t.size() + 1, 0);
    rval.assign(t.size() + 1, 0);
    // Moving write positions, copied so that the starts themselves stay intact.
    std::vector<int64_t> cp(cstart.begin(), cstart.end() - 1), rp(rstart.begin(), rstart.end() - 1);
    for (int32_t j = 0; j < cols; ++j)
      for (const Triple &e : t)
        if (e.c == j) {
          cidx[cp[j]] = e.r;
          cval[cp[j]++] = e.v;
          ridx[rp[e.r]] = e.c;
          rval[rp[e.r]++] = e.v;
        }
  }
  // A view into the vectors, valid until the next build or the end of this object.
  iposparset cols()
  {
    return {cstart.data(), ccount.data(), cidx.data(), cval.data()};
  }
  iposparset rows()
  {
    return {rstart.data(), rcount.data(), ridx.data(), rval.data()};
  }
};

// A problem record with its arrays. Groups before g0 form the leading block
// tied to the rows of B₂.
struct IpoProblem {
  IpoProblem(IpoEnv &e, const std::vector<Group> &groups, int32_t g0v, int32_t m1v, int32_t m2v,
             int32_t m3v, const std::vector<Triple> &a1t, const std::vector<Triple> &b2t,
             const std::vector<Triple> &a3t, std::vector<double> cv, std::vector<double> b1v,
             std::vector<double> b2v = {}, std::vector<double> b3v = {})
      : env(e), c(std::move(cv)), b1(std::move(b1v)), b2(std::move(b2v)), b3(std::move(b3v))
  {
    // Fields that the constructor does not set stay zero or null.
    std::memset(&p, 0, sizeof(p));
    int32_t G = static_cast<int32_t>(groups.size());
    int32_t n = 0;
    for (const Group &g : groups) {
      type.push_back(g.type);
      count.push_back(g.count);
      dim.push_back(g.dim);
      offset.push_back(n);
      int32_t d0 = static_cast<int32_t>(coord.size());
      coord.insert(coord.end(), g.list.begin(), g.list.end());
      int32_t d1 = static_cast<int32_t>(coord.size());
      // Five list positions per group, with only the last one advanced: lists of length 0 and then
      // 2 give {0,0,0,0,0} and {0,0,0,0,2}.
      desc.insert(desc.end(), {d0, d0, d0, d0, d1});
      n += g.count * g.dim;
    }
    offset.push_back(n);
    coord.push_back(0);
    p.env = e.sys;
    p.scratch = e.buf;
    p.cotton = e.cotton;
    p.menv = e.menv;
    p.m1 = m1v;
    p.m2 = m2v;
    p.m3 = m3v;
    p.n = n;
    // A short or empty cost vector is padded with zeros, so tests may pass {}. The resizing has to
    // come before the pointers are taken.
    c.resize(n);
    b1.resize(m1v + 1);
    b2.resize(m2v + 1);
    b3.resize(m3v + 1);
    p.c = c.data();
    // A₁ covers only the columns after the first m2, and its triples count columns from there,
    // whereas those of B₂ and A₃ count from 0 over all n. The groups must supply at least m2
    // variables.
    int32_t main = n - m2v;
    A1 = spmat_create(e.sys, e.menv, main > 0 ? main : 1, m1v > 0 ? m1v : 1);
    // Fill A₁ by columns through its transpose-friendly builder.
    std::vector<std::vector<std::pair<int32_t, double>>> colsA(main);
    for (const Triple &t : a1t) colsA[t.c].push_back({t.r, t.v});
    fillspmat(A1, main, m1v, colsA);
    std::vector<std::vector<std::pair<int32_t, double>>> rowsA(m1v);
    for (const Triple &t : a1t) rowsA[t.r].push_back({t.c, t.v});
    A1t = spmat_create(e.sys, e.menv, m1v > 0 ? m1v : 1, main > 0 ? main : 1);
    fillspmat(A1t, m1v, main, rowsA);
    p.A1 = A1;
    p.A1t = A1t;
    B2.build(m2v, n, b2t);
    A3.build(m3v, n, a3t);
    p.b2col = B2.cols();
    p.b2row = B2.rows();
    p.a3col = A3.cols();
    p.a3row = A3.rows();
    p.b1 = b1.data();
    p.b2 = b2.data();
    p.b3 = b3.data();
    p.G = G;
    p.g0 = g0v;
    p.type = type.data();
    p.count = count.data();
    p.dim = dim.data();
    p.offset = offset.data();
    p.listdesc = desc.data();
    p.coordlist = coord.data();
    // One array cut into three runs of G + 1 entries: with G = 2 they begin at 0, 3 and 6.
    base.assign(3 * (G + 1), 0);
    p.base1 = base.data();
    p.base2 = base.data() + G + 1;
    p.base3 = base.data() + 2 * (G + 1);
    // Needs the offsets, g0, m2, n and the three base pointers, all set above.
    buildstores(groups);
    ipo_param_setdefaults(&p.param);
    // One side entry per cone, not per group.
    int64_t sides = 0;
    for (const Group &g : groups) sides += g.count;
    side.assign(sides + 1, 0);
    p.side = side.data();
    p.sidelen = sides;
    x.assign(n + 1, 0);
    s.assign(n + 1, 0);
    y1.assign(m1v + 1, 0);
    y2.assign(m2v + 1, 0);
    y3.assign(m3v + 1, 0);
    p.x = x.data();
    p.s = s.data();
    p.y1 = y1.data();
    p.y2 = y2.data();
    p.y3 = y3.data();
  }
  // The factorization object over A₁ with its product chunks.
  ipfact *attachfac()
  {
    fac = ipfac_create(env.sys, env.cotton, env.buf, env.buf, env.menv, 1, p.m1, p.n - p.m2, 0,
                       R1->ncols, R2->ncols, 1);
    EXPECT_EQ(0, ipfac_chunks(fac, A1, A1t));
    p.ipfac = fac;
    return fac;
  }
  ~IpoProblem()
  {
    ipfac_free(&fac);
    spm32_destroy(&R1);
    spm32_destroy(&R2);
    spm32_destroy(&R3);
    spmat_destroy(&A1);
    spmat_destroy(&A1t);
  }
  IpoProblem(const IpoProblem &) = delete;
  IpoProblem &operator=(const IpoProblem &) = delete;

  // The fatal assertions need a function returning void, so this work cannot sit in the
  // constructor itself; a failure returns from here only, and the constructor carries on.
  void fillspmat(spmatt *m, int32_t nvec, int32_t vlen,
                 const std::vector<std::vector<std::pair<int32_t, double>>> &vecs)
  {
    int64_t nnz = 0;
    for (auto &v : vecs) nnz += static_cast<int64_t>(v.size());
    ASSERT_TRUE(spmat_reservennz(__FILE__, __LINE__, m, nnz + 1));
    spmat_setnvec(m, nvec);
    spmat_setvlen(m, vlen);
    for (int32_t j = 0; j < nvec; ++j) {
      ASSERT_TRUE(spmat_reservevec(m, j, static_cast<int32_t>(vecs[j].size())));
      int64_t b = m->begin[j];
      for (size_t k = 0; k < vecs[j].size(); ++k) {
        m->index[b + k] = vecs[j][k].first;
        m->value[b + k] = vecs[j][k].second;
      }
    }
  }

  // Low-rank store patterns: per quadratic or rotated main cone of mode 0
  // all entries (first column) and the roots (second column); mode 1 and 2
  // the coordinate list positions (and for rotated mode 1 the first place
  // in store 3).
  void buildstores(const std::vector<Group> &groups)
  {
    std::vector<std::vector<int32_t>> s1, s2, s3;
    int32_t G = static_cast<int32_t>(groups.size());
    for (int32_t g = 0; g < G; ++g) {
      // Recorded before the skip below, so a group without store columns gets an empty range, its
      // base equal to the next one.
      p.base1[g] = static_cast<int32_t>(s1.size());
      p.base2[g] = static_cast<int32_t>(s2.size());
      p.base3[g] = static_cast<int32_t>(s3.size());
      const Group &gr = groups[g];
      if (g < p.g0 || (gr.type != IPO_CONE_QUAD && gr.type != IPO_CONE_ROTQ)) continue;
      for (int32_t j = 0; j < gr.count; ++j) {
        // First coordinate of cone j in the column numbering of A₁: offset 5, dim 3, j = 1 and m2
        // = 2 give 6.
        int32_t co = offset[g] + j * gr.dim - p.m2;
        std::vector<int32_t> all, roots, P;
        for (int32_t i = 0; i < gr.dim; ++i) all.push_back(co + i);
        roots.push_back(co);
        if (gr.type == IPO_CONE_ROTQ) roots.push_back(co + 1);
        // P: the unlisted positions of the cone.
        for (int32_t i = 0; i < gr.dim; ++i) {
          bool listed = false;
          for (int32_t q : gr.list) listed = listed || q == i;
          if (!listed) P.push_back(co + i);
        }
        if (gr.list.empty()) {
          // A rotated cone of dim 4 at 6 adds {6,7,8,9} and {6,7}.
          s1.push_back(all);
          s1.push_back(roots);
        } else if (gr.type == IPO_CONE_QUAD && gr.list[0] == 0) {
          // Only the first list entry is looked at, so a listed root must come first. With dim 4
          // at 6 and list {0,2}, the single column is {7,9}.
          s1.push_back(P);
        } else if (gr.type == IPO_CONE_ROTQ && gr.list[0] <= 1) {
          s2.push_back(P);
          // At least one position must be unlisted for P[0] to exist. With dim 4 at 0 and list
          // {0,3}, P is {1,2} and store 3 gets {1}.
          s3.push_back({P[0]});
        } else {
          // No root leads the list: two columns share the same pattern.
          s1.push_back(P);
          s1.push_back(P);
        }
      }
    }
    // The closing entries hold the column totals, which end the last group's ranges.
    p.base1[G] = static_cast<int32_t>(s1.size());
    p.base2[G] = static_cast<int32_t>(s2.size());
    p.base3[G] = static_cast<int32_t>(s3.size());
    R1 = ipo_makestore(env.sys, env.menv, p.n, s1);
    R2 = ipo_makestore(env.sys, env.menv, p.n, s2);
    R3 = ipo_makestore(env.sys, env.menv, p.n, s3);
    p.R1 = R1;
    p.R2 = R2;
    p.R3 = R3;
  }

  IpoEnv &env;
  ipoprobt p;
  std::vector<double> c, b1, b2, b3, x, s, y1, y2, y3;
  std::vector<uint32_t> type;
  std::vector<int32_t> count, dim, offset, desc, coord, base, side;
  spmatt *A1 = nullptr, *A1t = nullptr;
  SparseForms B2, A3;
  spm32t *R1 = nullptr, *R2 = nullptr, *R3 = nullptr;
  ipfact *fac = nullptr;
};

#endif
