// Removal of constraints, variables, cones and matrix variables against a
// task built fresh: a seeded task with names, bounds, costs, integer types,
// the matrix, quadratic terms of the objective and of the constraints,
// quadratic cones, matrix variables with semidefinite objective and
// constraint terms and an interior solution goes through a random sequence
// of removals, and after every burst each item read back matches a task
// built from only the items that are left. Between removals the matrix is
// turned by columns or by rows or given a pending change, and bursts of
// removals of one family run without a read in between, so that removals
// meet the matrix held either way and the store's switch of orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "shortmem.h"
#include "zolma.h"
#include "zolma/zolmatask.h"

namespace {

using Triplets = std::vector<std::tuple<int32_t, int32_t, double>>;
using Blocks = std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, double>>;

struct Var {
  int32_t id;
  double c, bl, bu, xx;
  bool integer;
  int32_t skx;
};
struct Con {
  int32_t id;
  int32_t bk;
  double bl, bu, xc, y;
  int32_t skc;
};
struct Cone {
  int32_t id;
  int32_t ct;
  std::vector<int32_t> members;  // variable ids
};
struct Barvar {
  int32_t id;
  int32_t dim;
  std::vector<double> barx;  // packed lower triangle
};

// The problem by item ids; the vectors list the live items in their order.
struct Model {
  std::vector<Var> vars;
  std::vector<Con> cons;
  std::vector<Cone> cones;
  std::vector<Barvar> barvars;
  std::map<std::pair<int32_t, int32_t>, double> a;                           // (con id, var id)
  std::map<std::pair<int32_t, int32_t>, double> qobj;                        // (var id i >= j)
  std::map<std::tuple<int32_t, int32_t, int32_t>, double> qcon;              // (con id, i >= j)
  std::vector<std::tuple<int32_t, int32_t, int32_t, double>> barc;           // barvar, k >= l
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, double>> bara;  // con, barvar, k, l
};

template <class T>
std::map<int32_t, int32_t> positions(const std::vector<T> &items)
{
  std::map<int32_t, int32_t> at;
  for (size_t k = 0; k < items.size(); ++k) at[items[k].id] = static_cast<int32_t>(k);
  return at;
}

// Everything a comparison reads; entries and terms as sorted lists, since
// their order within a vector follows the stores' history.
struct Snapshot {
  Triplets bycol, byrow, qobj, qcon;
  Blocks barc, bara;
  std::vector<std::tuple<int32_t, double, double, double, int32_t>> vars;
  std::vector<std::tuple<int32_t, double, double>> cons;
  std::vector<std::tuple<int32_t, std::vector<int32_t>>> cones;
  std::vector<std::tuple<int32_t, std::vector<double>>> barvars;
  std::vector<std::string> names;
  std::vector<double> xx, xc, y;
  std::vector<int32_t> skx, skc;
};

// Each part of two snapshots compared on its own, so that a failure names it.
void expectsame(const Snapshot &a, const Snapshot &b, const std::string &step)
{
  const auto part = [&](const auto &x, const auto &y, const char *what) {
    EXPECT_EQ(x, y) << what << " after " << step;
  };
  part(a.bycol, b.bycol, "bycol");
  part(a.byrow, b.byrow, "byrow");
  part(a.qobj, b.qobj, "qobj");
  part(a.qcon, b.qcon, "qcon");
  part(a.barc, b.barc, "barc");
  part(a.bara, b.bara, "bara");
  part(a.vars, b.vars, "vars");
  part(a.cons, b.cons, "cons");
  part(a.cones, b.cones, "cones");
  part(a.barvars, b.barvars, "barvars");
  part(a.names, b.names, "names");
  part(a.xx, b.xx, "xx");
  part(a.xc, b.xc, "xc");
  part(a.y, b.y, "y");
  part(a.skx, b.skx, "skx");
  part(a.skc, b.skc, "skc");
}

using Getname = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t, char *);

std::string name(ZLMtask_t task, Getname get, int32_t k)
{
  char text[64] = {};
  EXPECT_EQ(get(task, k, 64, text), 0);
  return text;
}

void readmatrix(ZLMtask_t task, int32_t m, int32_t n, Snapshot &s)
{
  std::vector<int32_t> sub(static_cast<size_t>(std::max(m, n)) + 1);
  std::vector<double> val(sub.size());
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    EXPECT_EQ(ZLM_getacol(task, j, &nz, sub.data(), val.data()), 0);
    for (int32_t k = 0; k < nz; ++k) s.bycol.emplace_back(sub[k], j, val[k]);
  }
  for (int32_t i = 0; i < m; ++i) {
    int32_t nz = 0;
    EXPECT_EQ(ZLM_getarow(task, i, &nz, sub.data(), val.data()), 0);
    for (int32_t k = 0; k < nz; ++k) s.byrow.emplace_back(i, sub[k], val[k]);
  }
}

void readquadratic(ZLMtask_t task, int32_t m, Snapshot &s)
{
  auto read = [&](int32_t row, int32_t nq, auto get) {
    std::vector<int32_t> qi(static_cast<size_t>(nq) + 1), qj(qi.size());
    std::vector<double> qv(qi.size());
    int32_t got = 0;
    EXPECT_EQ(get(nq, &got, qi.data(), qj.data(), qv.data()), 0);
    for (int32_t k = 0; k < got; ++k)
      (row < 0 ? s.qobj : s.qcon).emplace_back(row, qi[k] * 1000 + qj[k], qv[k]);
  };
  int32_t nq = 0;
  EXPECT_EQ(ZLM_getnumqobjnz(task, &nq), 0);
  read(-1, nq, [&](int32_t max, int32_t *got, int32_t *qi, int32_t *qj, double *qv) {
    return ZLM_getqobj(task, max, got, qi, qj, qv);
  });
  for (int32_t i = 0; i < m; ++i) {
    EXPECT_EQ(ZLM_getnumqconknz(task, i, &nq), 0);
    read(i, nq, [&](int32_t max, int32_t *got, int32_t *qi, int32_t *qj, double *qv) {
      return ZLM_getqconk(task, i, max, got, qi, qj, qv);
    });
  }
}

void readsemidefinite(ZLMtask_t task, int32_t numbarvar, Snapshot &s)
{
  for (int32_t j = 0; j < numbarvar; ++j) {
    int32_t dim = 0;
    EXPECT_EQ(ZLM_getdimbarvarj(task, j, &dim), 0);
    std::vector<double> barx(static_cast<size_t>(dim * (dim + 1) / 2));
    EXPECT_EQ(ZLM_getbarxj(task, ZLM_SOL_ITR, j, barx.data()), 0);
    s.barvars.emplace_back(dim, barx);
    s.names.push_back(name(task, ZLM_getbarvarname, j));
  }
  ZLMint64t num = 0;
  EXPECT_EQ(ZLM_getnumbarcblocktriplets(task, &num), 0);
  std::vector<int32_t> si(static_cast<size_t>(num) + 1), sj(si.size()), sk(si.size()),
      sl(si.size());
  std::vector<double> sv(si.size());
  EXPECT_EQ(ZLM_getbarcblocktriplet(task, num, &num, sj.data(), sk.data(), sl.data(), sv.data()),
            0);
  for (ZLMint64t t = 0; t < num; ++t) s.barc.emplace_back(-1, sj[t], sk[t], sl[t], sv[t]);
  EXPECT_EQ(ZLM_getnumbarablocktriplets(task, &num), 0);
  si.resize(static_cast<size_t>(num) + 1);
  sj.resize(si.size());
  sk.resize(si.size());
  sl.resize(si.size());
  sv.resize(si.size());
  EXPECT_EQ(ZLM_getbarablocktriplet(task, num, &num, si.data(), sj.data(), sk.data(), sl.data(),
                                    sv.data()),
            0);
  for (ZLMint64t t = 0; t < num; ++t) s.bara.emplace_back(si[t], sj[t], sk[t], sl[t], sv[t]);
}

Snapshot snapshot(ZLMtask_t task)
{
  Snapshot s;
  int32_t m = 0, n = 0, numcone = 0, numbarvar = 0;
  EXPECT_EQ(ZLM_getnumcon(task, &m), 0);
  EXPECT_EQ(ZLM_getnumvar(task, &n), 0);
  EXPECT_EQ(ZLM_getnumcone(task, &numcone), 0);
  EXPECT_EQ(ZLM_getnumbarvar(task, &numbarvar), 0);
  readmatrix(task, m, n, s);
  readquadratic(task, m, s);
  readsemidefinite(task, numbarvar, s);
  for (int32_t j = 0; j < n; ++j) {
    int32_t bk = 0, type = 0;
    double bl = 0.0, bu = 0.0, c = 0.0;
    EXPECT_EQ(ZLM_getvarbound(task, j, &bk, &bl, &bu), 0);
    EXPECT_EQ(ZLM_getcj(task, j, &c), 0);
    EXPECT_EQ(ZLM_getvartype(task, j, &type), 0);
    s.vars.emplace_back(bk, bl, bu, c, type);
    s.names.push_back(name(task, ZLM_getvarname, j));
  }
  for (int32_t i = 0; i < m; ++i) {
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    EXPECT_EQ(ZLM_getconbound(task, i, &bk, &bl, &bu), 0);
    s.cons.emplace_back(bk, bl, bu);
    s.names.push_back(name(task, ZLM_getconname, i));
  }
  for (int32_t k = 0; k < numcone; ++k) {
    int32_t ct = -1, nummem = 0;
    double par = 0.0;
    EXPECT_EQ(ZLM_getnumconemem(task, k, &nummem), 0);
    std::vector<int32_t> members(static_cast<size_t>(nummem));
    EXPECT_EQ(ZLM_getcone(task, k, &ct, &par, &nummem, members.data()), 0);
    s.cones.emplace_back(ct, members);
    s.names.push_back(name(task, ZLM_getconename, k));
  }
  for (Triplets *t : {&s.bycol, &s.byrow, &s.qobj, &s.qcon}) std::sort(t->begin(), t->end());
  for (Blocks *t : {&s.barc, &s.bara}) std::sort(t->begin(), t->end());
  s.xx.resize(static_cast<size_t>(n) + 1);
  s.skx.resize(s.xx.size());
  s.xc.resize(static_cast<size_t>(m) + 1);
  s.y.resize(s.xc.size());
  s.skc.resize(s.xc.size());
  EXPECT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, s.xx.data()), 0);
  EXPECT_EQ(ZLM_getskx(task, ZLM_SOL_ITR, s.skx.data()), 0);
  EXPECT_EQ(ZLM_getxc(task, ZLM_SOL_ITR, s.xc.data()), 0);
  EXPECT_EQ(ZLM_gety(task, ZLM_SOL_ITR, s.y.data()), 0);
  EXPECT_EQ(ZLM_getskc(task, ZLM_SOL_ITR, s.skc.data()), 0);
  return s;
}

// The seeded model: 40 constraints, 50 variables, 10 cones of 3 members
// (every other one rotated), 8 matrix variables of dimensions 1 to 3.
Model seeded(std::mt19937 &rng)
{
  Model model;
  auto draw = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  constexpr int32_t m = 40, n = 50;
  for (int32_t j = 0; j < n; ++j)
    model.vars.push_back({j, 0.5 * draw(9), -1.0 - j, 2.0 + j, 0.25 * j, j % 7 == 3,
                          j % 2 ? ZLM_SK_BAS : ZLM_SK_LOW});
  for (int32_t i = 0; i < m; ++i)
    model.cons.push_back({i, i % 3 ? ZLM_BK_RA : ZLM_BK_UP, -1.0 - i, 3.0 + i, 10.0 * i + 0.5,
                          -2.0 * i, i % 2 ? ZLM_SK_UPR : ZLM_SK_BAS});
  for (int32_t j = 0; j < n; ++j)
    for (int32_t k = 0; k < 4; ++k) model.a[{draw(m), j}] = 1.0 + draw(97);
  for (int32_t k = 0; k < 20; ++k) {
    const int32_t u = draw(n), v = draw(n);
    model.qobj[{std::max(u, v), std::min(u, v)}] = 0.5 + k;
    const int32_t p = draw(n), q = draw(n);
    model.qcon[{draw(m), std::max(p, q), std::min(p, q)}] = 1.5 + k;
  }
  // Cone k holds variables 3k+1, 3k+2, 3k+3 (variable 0 and those after 30
  // belong to none).
  for (int32_t k = 0; k < 10; ++k)
    model.cones.push_back(
        {k, k % 2 ? ZLM_CT_RQUAD : ZLM_CT_QUAD, {3 * k + 1, 3 * k + 2, 3 * k + 3}});
  for (int32_t j = 0; j < 8; ++j) {
    const int32_t dim = 1 + j % 3;
    Barvar b{j, dim, {}};
    for (int32_t e = 0; e < dim * (dim + 1) / 2; ++e) b.barx.push_back(100.0 * j + e);
    model.barvars.push_back(b);
    model.barc.emplace_back(j, dim - 1, 0, 1.0 + j);
    for (int32_t t = 0; t < 3; ++t) {
      const int32_t k = draw(dim), l = draw(k + 1);
      model.bara.emplace_back(draw(m), j, k, l, 2.0 + 3 * j + t);
    }
  }
  // One term per position: the last one drawn wins.
  std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, double> once;
  for (const auto &[i, j, k, l, v] : model.bara) once[{i, j, k, l}] = v;
  model.bara.clear();
  for (const auto &[key, v] : once)
    model.bara.emplace_back(std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key),
                            v);
  return model;
}

// The task of the live items of a model; byrows puts the matrix row by row,
// else column by column.
void putmatrix(ZLMtask_t t, const Model &model, bool byrows)
{
  const auto row = positions(model.cons), col = positions(model.vars);
  std::vector<std::vector<std::pair<int32_t, double>>> vecs(byrows ? row.size() : col.size());
  for (const auto &[pos, v] : model.a) {
    if (!row.count(pos.first) || !col.count(pos.second)) continue;
    const int32_t i = row.at(pos.first), j = col.at(pos.second);
    if (byrows)
      vecs[i].emplace_back(j, v);
    else
      vecs[j].emplace_back(i, v);
  }
  for (size_t k = 0; k < vecs.size(); ++k) {
    std::vector<int32_t> sub;
    std::vector<double> val;
    for (const auto &[at, v] : vecs[k]) {
      sub.push_back(at);
      val.push_back(v);
    }
    const auto nz = static_cast<int32_t>(sub.size()), at = static_cast<int32_t>(k);
    EXPECT_EQ(byrows ? ZLM_putarow(t, at, nz, sub.data(), val.data())
                     : ZLM_putacol(t, at, nz, sub.data(), val.data()),
              0);
  }
}

void putquadratic(ZLMtask_t t, const Model &model)
{
  const auto row = positions(model.cons), col = positions(model.vars);
  std::vector<int32_t> qi, qj;
  std::vector<double> qv;
  for (const auto &[key, v] : model.qobj) {
    if (!col.count(key.first) || !col.count(key.second)) continue;
    qi.push_back(col.at(key.first));
    qj.push_back(col.at(key.second));
    qv.push_back(v);
  }
  EXPECT_EQ(ZLM_putqobj(t, static_cast<int32_t>(qi.size()), qi.data(), qj.data(), qv.data()), 0);
  for (const Con &con : model.cons) {
    qi.clear();
    qj.clear();
    qv.clear();
    for (const auto &[key, v] : model.qcon) {
      const auto [r, u, w] = key;
      if (r != con.id || !col.count(u) || !col.count(w)) continue;
      qi.push_back(col.at(u));
      qj.push_back(col.at(w));
      qv.push_back(v);
    }
    if (!qi.empty())
      EXPECT_EQ(ZLM_putqconk(t, row.at(con.id), static_cast<int32_t>(qi.size()), qi.data(),
                             qj.data(), qv.data()),
                0);
  }
}

void putsemidefinite(ZLMtask_t t, const Model &model)
{
  const auto row = positions(model.cons), bar = positions(model.barvars);
  std::vector<int32_t> dims;
  for (const Barvar &b : model.barvars) dims.push_back(b.dim);
  if (!dims.empty())
    EXPECT_EQ(ZLM_appendbarvars(t, static_cast<int32_t>(dims.size()), dims.data()), 0);
  for (const Barvar &b : model.barvars)
    EXPECT_EQ(ZLM_putbarvarname(t, bar.at(b.id), ("b" + std::to_string(b.id)).c_str()), 0);
  for (const auto &[j, k, l, v] : model.barc) {
    if (!bar.count(j)) continue;
    const int32_t at = bar.at(j);
    EXPECT_EQ(ZLM_putbarcblocktriplet(t, 1, &at, &k, &l, &v), 0);
  }
  for (const auto &[i, j, k, l, v] : model.bara) {
    if (!row.count(i) || !bar.count(j)) continue;
    const int32_t ri = row.at(i), at = bar.at(j);
    EXPECT_EQ(ZLM_putbarablocktriplet(t, 1, &ri, &at, &k, &l, &v), 0);
  }
}

ZLMtask_t build(ZLMenv_t env, const Model &model, bool byrows)
{
  const auto m = static_cast<int32_t>(model.cons.size()),
             n = static_cast<int32_t>(model.vars.size());
  ZLMtask_t t = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
  EXPECT_EQ(ZLM_appendcons(t, m), 0);
  EXPECT_EQ(ZLM_appendvars(t, n), 0);
  putmatrix(t, model, byrows);
  putquadratic(t, model);
  std::vector<double> xx, xc, y;
  std::vector<int32_t> skx, skc;
  for (int32_t j = 0; j < n; ++j) {
    const Var &v = model.vars[j];
    EXPECT_EQ(ZLM_putvarbound(t, j, ZLM_BK_RA, v.bl, v.bu), 0);
    EXPECT_EQ(ZLM_putcj(t, j, v.c), 0);
    if (v.integer) EXPECT_EQ(ZLM_putvartype(t, j, ZLM_VAR_TYPE_INT), 0);
    EXPECT_EQ(ZLM_putvarname(t, j, ("x" + std::to_string(v.id)).c_str()), 0);
    xx.push_back(v.xx);
    skx.push_back(v.skx);
  }
  for (int32_t i = 0; i < m; ++i) {
    const Con &c = model.cons[i];
    EXPECT_EQ(ZLM_putconbound(t, i, c.bk, c.bl, c.bu), 0);
    EXPECT_EQ(ZLM_putconname(t, i, ("c" + std::to_string(c.id)).c_str()), 0);
    xc.push_back(c.xc);
    y.push_back(c.y);
    skc.push_back(c.skc);
  }
  const auto col = positions(model.vars);
  for (size_t k = 0; k < model.cones.size(); ++k) {
    std::vector<int32_t> members;
    for (const int32_t id : model.cones[k].members) members.push_back(col.at(id));
    EXPECT_EQ(ZLM_appendcone(t, model.cones[k].ct, 0.0, static_cast<int32_t>(members.size()),
                             members.data()),
              0);
    EXPECT_EQ(ZLM_putconename(t, static_cast<int32_t>(k),
                              ("k" + std::to_string(model.cones[k].id)).c_str()),
              0);
  }
  putsemidefinite(t, model);
  EXPECT_EQ(ZLM_putsolution(t, ZLM_SOL_ITR, skc.data(), skx.data(), nullptr, xc.data(), xx.data(),
                            y.data(), nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  for (size_t j = 0; j < model.barvars.size(); ++j)
    EXPECT_EQ(ZLM_putbarxj(t, ZLM_SOL_ITR, static_cast<int32_t>(j), model.barvars[j].barx.data()),
              0);
  return t;
}

enum Family { kCons, kVars, kCones, kBarvars };

// The items the task refuses to lose: the leading members of the cones
// (one of a quadratic cone, two of a rotated one).
bool leadingmember(const Model &model, int32_t varid)
{
  for (const Cone &k : model.cones) {
    const auto at = std::find(k.members.begin(), k.members.end(), varid) - k.members.begin();
    if (at < static_cast<long>(k.members.size())) return at < (k.ct == ZLM_CT_RQUAD ? 2 : 1);
  }
  return false;
}

template <class T>
void erase(std::vector<T> &items, std::vector<int32_t> list)
{
  std::sort(list.rbegin(), list.rend());
  for (const int32_t k : list) items.erase(items.begin() + k);
}

class RemovalReference : public ::testing::TestWithParam<uint32_t> {
protected:
  // A debug environment: its allocations are counted (and can be limited),
  // and deleting it finds any leak.
  void SetUp() override { ASSERT_EQ(ZLM_makeenv(&env, ""), 0); }
  void TearDown() override
  {
    EXPECT_EQ(ZLM_deletetask(&task), 0);
    EXPECT_EQ(ZLM_deleteenv(&env), 0);
  }

  // Removes the listed current items of a family from the task (unless
  // intask is off: the task did it already) and the model.
  void remove(Family family, const std::vector<int32_t> &list, bool intask = true)
  {
    const auto num = static_cast<int32_t>(list.size());
    const int32_t *sub = list.data();
    if (intask) {
      const ZLMrescodee r = family == kCons    ? ZLM_removecons(task, num, sub)
                            : family == kVars  ? ZLM_removevars(task, num, sub)
                            : family == kCones ? ZLM_removecones(task, num, sub)
                                               : ZLM_removebarvars(task, num, sub);
      ASSERT_EQ(r, 0);
    }
    switch (family) {
    case kCons: erase(model.cons, list); break;
    case kVars: {
      std::vector<int32_t> ids;
      for (const int32_t k : list) ids.push_back(model.vars[k].id);
      for (Cone &cone : model.cones)
        std::erase_if(cone.members, [&](int32_t id) {
          return std::find(ids.begin(), ids.end(), id) != ids.end();
        });
      erase(model.vars, list);
      break;
    }
    case kCones: erase(model.cones, list); break;
    case kBarvars: erase(model.barvars, list); break;
    }
  }

  int32_t draw(int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); }

  // The matrix by columns, by rows, with a pending change of the given
  // value, or as it was left.
  void turnmatrix(double value)
  {
    int32_t nz = 0;
    std::vector<int32_t> sub(64);
    std::vector<double> val(64);
    const auto m = static_cast<int32_t>(model.cons.size()),
               n = static_cast<int32_t>(model.vars.size());
    switch (draw(4)) {
    case 0:
      if (n > 0) ASSERT_EQ(ZLM_getacol(task, 0, &nz, sub.data(), val.data()), 0);
      break;
    case 1:
      if (m > 0) ASSERT_EQ(ZLM_getarow(task, 0, &nz, sub.data(), val.data()), 0);
      break;
    case 2:
      if (m > 0 && n > 0) {
        const int32_t i = draw(m), j = draw(n);
        ASSERT_EQ(ZLM_putaij(task, i, j, value), 0);
        model.a[{model.cons[i].id, model.vars[j].id}] = value;
      }
      break;
    default: break;
    }
  }

  // A shuffled list of distinct current items the task may remove: the
  // last one alone, some of the last four, or up to five anywhere.
  std::vector<int32_t> drawlist(Family family)
  {
    const size_t sizes[] = {model.cons.size(), model.vars.size(), model.cones.size(),
                            model.barvars.size()};
    std::vector<int32_t> eligible;
    for (int32_t k = 0; k < static_cast<int32_t>(sizes[family]); ++k)
      if (family != kVars || !leadingmember(model, model.vars[k].id)) eligible.push_back(k);
    std::vector<int32_t> list;
    if (eligible.empty()) return list;
    const auto count = static_cast<int32_t>(eligible.size());
    switch (draw(3)) {
    case 0: list.push_back(eligible.back()); break;
    case 1:
      for (int32_t k = std::max(count - 4, 0); k < count; ++k)
        if (draw(2)) list.push_back(eligible[k]);
      break;
    default:
      for (int32_t t = 1 + draw(5); t > 0; --t) list.push_back(eligible[draw(count)]);
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    std::shuffle(list.begin(), list.end(), rng);
    return list;
  }

  // A leading cone member listed after a removable variable is refused
  // (the cone marks must have followed every earlier removal).
  void refuseleadingmember()
  {
    const auto n = static_cast<int32_t>(model.vars.size());
    std::vector<int32_t> leading;
    for (int32_t j = 0; j < n; ++j)
      if (leadingmember(model, model.vars[j].id)) leading.push_back(j);
    if (leading.empty()) return;
    const int32_t list[2] = {n - 1, leading[draw(static_cast<int32_t>(leading.size()))]};
    const int32_t num = leadingmember(model, model.vars[n - 1].id) ? 1 : 2;
    EXPECT_EQ(ZLM_removevars(task, num, list + 2 - num), ZLM_RES_ERR_REMOVE_CONE_VARIABLE);
  }

  void expectasfresh(const std::string &step)
  {
    ZLMtask_t fresh = build(env, model, false);
    expectsame(snapshot(task), snapshot(fresh), step);
    ZLM_deletetask(&fresh);
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  Model model;
  std::mt19937 rng;
};

TEST_P(RemovalReference, RandomRemovalsMatchAFreshTask)
{
  rng.seed(GetParam());
  model = seeded(rng);
  task = build(env, model, GetParam() % 2 == 0);
  expectasfresh("as built");
  for (int32_t step = 0; step < 40 && !HasFailure(); ++step) {
    const auto family = static_cast<Family>(std::min(draw(7), 3));  // constraints most often
    // Bursts of rows or columns meet the matrix as the last removal left it.
    const int32_t burst = family == kCons || family == kVars ? 1 + draw(3) : 1;
    std::string what = "step " + std::to_string(step) + " family " + std::to_string(family) + ":";
    for (int32_t b = 0; b < burst; ++b) {
      turnmatrix(7.0 + step);
      if (family == kVars && draw(4) == 0) refuseleadingmember();
      std::vector<int32_t> list = drawlist(family);
      if (list.empty()) continue;
      for (const int32_t k : list) what += " " + std::to_string(k);
      remove(family, list);
    }
    expectasfresh(what);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RemovalReference, ::testing::Values(1u, 2u, 3u, 4u));

// Refused removals name the right code and leave every item as it was.
TEST_F(RemovalReference, RefusalsLeaveTheTaskUnchanged)
{
  rng.seed(7);
  model = seeded(rng);
  task = build(env, model, true);
  const Snapshot before = snapshot(task);
  struct Case {
    Family family;
    std::vector<int32_t> list;
    ZLMrescodee code;
  };
  const Case cases[] = {
      {kCons, {3, 5, 3}, ZLM_RES_ERR_NON_UNIQUE_ARRAY},
      {kCons, {2, -1}, ZLM_RES_ERR_INDEX_ARR_IS_TOO_SMALL},
      {kCons, {0, 40}, ZLM_RES_ERR_INDEX_ARR_IS_TOO_LARGE},
      {kVars, {49, 30, 49}, ZLM_RES_ERR_NON_UNIQUE_ARRAY},
      {kVars, {50}, ZLM_RES_ERR_INDEX_ARR_IS_TOO_LARGE},
      {kVars, {30, 1}, ZLM_RES_ERR_REMOVE_CONE_VARIABLE},  // leads quadratic cone 0
      {kVars, {5}, ZLM_RES_ERR_REMOVE_CONE_VARIABLE},      // second of rotated cone 1
      {kCones, {1, 1}, ZLM_RES_ERR_NON_UNIQUE_ARRAY},
      {kCones, {10}, ZLM_RES_ERR_CONE_INDEX},
      {kBarvars, {7, 0, 7}, ZLM_RES_ERR_NON_UNIQUE_ARRAY},
      // Both entries are reported; the code is the last one's.
      {kBarvars, {-1, 8}, ZLM_RES_ERR_INDEX_ARR_IS_TOO_LARGE},
  };
  for (const Case &c : cases) {
    const auto num = static_cast<int32_t>(c.list.size());
    const int32_t *list = c.list.data();
    const ZLMrescodee r = c.family == kCons    ? ZLM_removecons(task, num, list)
                          : c.family == kVars  ? ZLM_removevars(task, num, list)
                          : c.family == kCones ? ZLM_removecones(task, num, list)
                                               : ZLM_removebarvars(task, num, list);
    EXPECT_EQ(r, c.code) << "family " << c.family << " first " << c.list[0];
  }
  expectsame(snapshot(task), before, "the refusals");
}

}  // namespace

// Out of memory at every step of a removal: with the task's allocations
// failing from the k-th one on, for growing k, each removal (with a change
// of the matrix pending; the last item alone among them) either succeeds
// and matches a fresh task or answers ZLM_RES_ERR_SPACE and leaves every
// item as it was.
TEST_F(RemovalReference, EveryFailedAllocationLeavesTheTaskAsItWas)
{
  struct Case {
    Family family;
    std::vector<int32_t> list;
    bool byrows;
  };
  const Case cases[] = {{kCons, {17, 3}, true}, {kCons, {17, 3}, false}, {kCons, {39}, false},
                        {kVars, {40, 2}, true}, {kVars, {40, 2}, false}, {kVars, {49}, true},
                        {kCones, {4, 1}, true}};
  for (const Case &c : cases) {
    bool failed = true;
    int32_t failures = 0;
    for (int64_t k = 0; failed && k < 200; ++k) {
      rng.seed(11);
      model = seeded(rng);
      ZLM_deletetask(&task);
      task = build(env, model, c.byrows);
      ASSERT_EQ(ZLM_putaij(task, 5, 7, 3.5), 0);
      model.a[{5, 7}] = 3.5;
      const Snapshot before = snapshot(task);
      ASSERT_EQ(ZLM_putaij(task, 6, 8, 4.5), 0);  // pending at the removal
      model.a[{6, 8}] = 4.5;
      memman *mm = task->sys->mm;
      mm->alloclimit = shortmem_blocksmade(mm) + k;
      const auto num = static_cast<int32_t>(c.list.size());
      const ZLMrescodee r = c.family == kCons   ? ZLM_removecons(task, num, c.list.data())
                            : c.family == kVars ? ZLM_removevars(task, num, c.list.data())
                                                : ZLM_removecones(task, num, c.list.data());
      mm->alloclimit = -1;
      failed = r == ZLM_RES_ERR_SPACE;
      failures += failed;
      const std::string what = "family " + std::to_string(c.family) + " limit " +
                               std::to_string(k) + (c.byrows ? " by rows" : " by columns");
      if (failed) {
        Snapshot now = snapshot(task);
        const Snapshot expected = [&] {
          Snapshot e = before;
          ZLMtask_t fresh = build(env, model, false);
          e.bycol = snapshot(fresh).bycol;  // the pending entry is in
          e.byrow = snapshot(fresh).byrow;
          ZLM_deletetask(&fresh);
          return e;
        }();
        expectsame(now, expected, what);
        continue;
      }
      ASSERT_EQ(r, 0) << what;
      remove(c.family, c.list, false);
      expectasfresh(what);
      if (HasFailure()) return;
    }
    // Each removal needs memory at some step, so some limit refused it.
    EXPECT_GT(failures, 0) << "family " << c.family;
  }
}

namespace {

// Removing a constraint of a task with semidefinite constraint terms once
// handed back a scratch block of the zero-filled buffers with the row
// order still in it; the next compaction of a row of the AFEs' matrix
// variable terms took it for its marks and dropped the term of matrix
// variable 1.
TEST(RemovalScratch, ConstraintRemovalLeavesTheAfeTermsOfMatrixVariables)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const int32_t dims[3] = {1, 1, 1};
  ASSERT_EQ(ZLM_appendcons(task, 3), 0);
  ASSERT_EQ(ZLM_appendbarvars(task, 3, dims), 0);
  ASSERT_EQ(ZLM_appendafes(task, 1), 0);
  const int32_t zero = 0;
  const double one = 1.0;
  ZLMint64t e = -1;
  ASSERT_EQ(ZLM_appendsparsesymmat(task, 1, 1, &zero, &zero, &one, &e), 0);
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(ZLM_putbaraij(task, i, i, 1, &e, &one), 0);
  for (int32_t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putafebarfentry(task, 0, j, 1, &e, &one), 0);
  const int32_t first = 0;
  ASSERT_EQ(ZLM_removecons(task, 1, &first), 0);
  ZLMint32t n = -1;
  EXPECT_EQ(ZLM_getafebarfnumrowentries(task, 0, &n), 0);
  EXPECT_EQ(n, 3);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

}  // namespace
