// The builder of the optimizer's problem record shared by the conic back
// end and the linear optimizer's interior-point run.
#include "intpntlco/ipo_build.h"

#include <algorithm>
#include <cstring>

#include "cpub/spm32.h"

// Turns row, column and group data into flat arrays and exposes them to the optimizer as raw
// pointers. A form is sized first, then groups are added and closed, values and lists are filled
// in, and ipoform_record comes last: it stores data() pointers, which a later reallocation of a
// vector would leave dangling. Many arrays keep one spare element, so that a dimension of zero
// still has storage behind its pointer.
void iposparseform::build(int32_t nvec, const std::vector<int32_t> &vec,
                          const std::vector<int32_t> &other, const std::vector<double> &v)
{
  count.assign(nvec + 1, 0);
  for (int32_t k : vec) ++count[k];
  start.assign(nvec + 1, 0);
  for (int32_t j = 0; j < nvec; ++j) start[j + 1] = start[j] + count[j];
  idx.assign(vec.size() + 1, 0);
  val.assign(vec.size() + 1, 0.0);
  // The copied starts act as write cursors, so start itself stays intact and equal vectors keep
  // their input order, duplicates included. With vec = {1, 0, 1}, start is {0, 1, 3} and the
  // triples land at positions 1, 0 and 2.
  std::vector<int64_t> at(start.begin(), start.end());
  for (size_t e = 0; e < vec.size(); ++e) {
    idx[at[vec[e]]] = other[e];
    val[at[vec[e]]++] = v[e];
  }
}

spm32t *ipo_makestore(sysenvt *env, mathenvt *menv, int32_t rows,
                      const std::vector<std::vector<int32_t>> &cols)
{
  int64_t nnz = 0;
  for (const auto &c : cols) nnz += static_cast<int64_t>(c.size());
  spm32t *m =
      spm32_create(env, menv, static_cast<int32_t>(cols.size()), std::max(rows, 1), nnz + 1);
  if (!m) return nullptr;
  int64_t pos = 0;
  for (size_t j = 0; j < cols.size(); ++j) {
    m->colnnz[j] = static_cast<int32_t>(cols[j].size());
    m->colstart[j] = pos;
    for (int32_t r : cols[j]) m->rowidx[pos++] = r;
  }
  return m;
}

void ipoform::size(int32_t rows1, int32_t rows2, int32_t rows3, int32_t entries)
{
  m1 = rows1;
  m2 = rows2;
  m3 = rows3;
  n = entries;
  c.assign(n + 1, 0.0);
  b1.assign(m1 + 1, 0.0);
  b2.assign(m2 + 1, 0.0);
  b3.assign(m3 + 1, 0.0);
  x.assign(n + 1, 0.0);
  s.assign(n + 1, 0.0);
  y1.assign(m1 + 1, 0.0);
  y2.assign(m2 + 1, 0.0);
  y3.assign(m3 + 1, 0.0);
}

void ipoform::addgroup(uint32_t t, int32_t blocks, int32_t blockdim)
{
  if (blocks == 0) return;
  // A group begins where the previous one ends: 3 blocks of dimension 1, then 2 of dimension 4,
  // start at 0 and 3.
  offset.push_back(offset.empty() ? 0 : offset.back() + count.back() * dim.back());
  type.push_back(t);
  count.push_back(blocks);
  dim.push_back(blockdim);
}

int32_t ipoform::closegroups()
{
  // The end offset must be taken before the zero entries are pushed, since back() would then read
  // those zeros.
  offset.push_back(type.empty() ? 0 : offset.back() + count.back() * dim.back());
  type.push_back(0);
  count.push_back(0);
  dim.push_back(0);
  const int32_t G = groups();
  listdesc.assign(5 * static_cast<size_t>(G) + 5, 0);
  coordlist.clear();
  base.assign(3 * (static_cast<size_t>(G) + 1), 0);
  return G;
}

void ipoform_record(ipoprobt *p, ipoform &f, sysenvt *env, bufenv *scratch, cottont *cotton,
                    mathenvt *menv)
{
  std::memset(p, 0, sizeof(*p));
  const int32_t G = f.groups();
  p->env = env;
  p->scratch = scratch;
  p->cotton = cotton;
  p->menv = menv;
  p->m1 = f.m1;
  p->m2 = f.m2;
  p->m3 = f.m3;
  p->n = f.n;
  p->c = f.c.data();
  p->cfix = f.cfix;
  p->A1 = f.A1;
  p->A1t = f.A1t;
  p->b2col = f.b2col.view();
  p->b2row = f.b2row.view();
  p->a3col = f.a3col.view();
  p->a3row = f.a3row.view();
  p->b1 = f.b1.data();
  p->b2 = f.b2.data();
  p->b3 = f.b3.data();
  p->G = G;
  p->g0 = f.g0;
  p->type = f.type.data();
  p->count = f.count.data();
  p->dim = f.dim.data();
  p->offset = f.offset.data();
  p->listdesc = f.listdesc.data();
  p->coordlist = f.coordlist.data();
  p->base1 = f.base.data();
  // base is one array holding three runs of G + 1 entries, one run per store.
  p->base2 = f.base.data() + G + 1;
  p->base3 = f.base.data() + 2 * (G + 1);
  p->R1 = f.R1;
  p->R2 = f.R2;
  p->R3 = f.R3;
  p->ipfac = f.fac;
  ipo_param_setdefaults(&p->param);
  int64_t sides = 0;
  // Flags are counted per block, not per entry.
  for (int32_t g = 0; g < G; ++g) sides += f.count[g];
  f.side.assign(sides + 1, 0);
  p->side = f.side.data();
  p->sidelen = sides;
  p->x = f.x.data();
  p->s = f.s.data();
  p->y1 = f.y1.data();
  p->y2 = f.y2.data();
  p->y3 = f.y3.data();
}
