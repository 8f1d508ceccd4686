// Small working problems of the cone reformulation module: a fixture that
// holds the caller's arrays (linear part, F rows, cones) and creates the
// working record over them.
#ifndef ZOLMA_TESTS_OPTIMIZE_CONIC_FIXTURE_H
#define ZOLMA_TESTS_OPTIMIZE_CONIC_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "math/math_fixture.h"
#include "math/mosm.h"
#include "optimize/conic/conic_internal.h"

// Bound of one item; infinity for an absent side.
struct ConicBound {
  // The order lo, up matters because the tests fill it by brace lists. Equal finite ends make the
  // item fixed.
  double lo, up;
};
constexpr double kInf = std::numeric_limits<double>::infinity();

// Packs three bits per item into 32-bit words: bit 3i for a finite lower bound, 3i + 1 for a
// finite upper bound, 3i + 2 for equal ends. So {2, 2} sets all three and a free item sets none.
inline std::vector<int32_t> conic_keys(const std::vector<ConicBound> &b)
{
  // The added word covers the remainder and keeps the vector non-empty. Eleven items need 33 bits
  // and get two words; item 10 spans both, with bits 30, 31 and 32.
  std::vector<int32_t> w(3 * b.size() / 32 + 1, 0);
  for (size_t i = 0; i < b.size(); ++i) {
    if (b[i].lo > -kInf) conic_setbit(w.data(), 3 * i);
    if (b[i].up < kInf) conic_setbit(w.data(), 3 * i + 1);
    if (b[i].lo == b[i].up) conic_setbit(w.data(), 3 * i + 2);
  }
  return w;
}

// Holds one problem from input to restored solution. A test fills the vectors, directly or through
// frow(), cone() and column(), then calls create(), runs passes on rec, sets a solution there and
// calls undo(). The input vectors should keep their sizes after create(): it passes raw pointers
// into them, and undo() sizes its results by them.
struct ConicProblem {
  MathEnv me;
  // Constraints and variables.
  std::vector<ConicBound> con, var;
  std::vector<double> cc, c;
  double cfix = 0.0;
  // Column-stored A.
  std::vector<uint64_t> acolptr;
  std::vector<int32_t> acollen, arowidx;
  std::vector<double> aval;
  std::vector<int32_t> bardim;
  mosmt *barc = nullptr, *bara = nullptr;  // owned by the fixture
  // F rows.
  std::vector<int64_t> frowptr;
  std::vector<int32_t> frowlen, frowvar;
  std::vector<double> frowval, frowconst;
  // Cones.
  std::vector<conicconet> cones;
  std::vector<int64_t> members;
  std::vector<std::vector<double>> alphas;

  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, blx, bux;
  conict *rec = nullptr;

  ConicProblem() { sysenv_setprintfunc(me.env(), 0, nullptr, test_env_print); }
  ~ConicProblem()
  {
    // The destructor body runs before any member is destroyed, so the environment in me and the
    // input vectors are still alive while the record and the two matrices are released.
    conic_free(&rec);
    mosm_free(&barc);
    mosm_free(&bara);
  }

  // An F row sum_e val_e x_var_e + constant; its index.
  int64_t frow(std::vector<int32_t> vars, std::vector<double> vals, double constant)
  {
    // The start is taken before the entries are appended. Empty lists give a row of length 0,
    // which is a pure constant; otherwise vars and vals must have equal lengths.
    frowptr.push_back(static_cast<int64_t>(frowvar.size()));
    frowlen.push_back(static_cast<int32_t>(vars.size()));
    frowvar.insert(frowvar.end(), vars.begin(), vars.end());
    frowval.insert(frowval.end(), vals.begin(), vals.end());
    frowconst.push_back(constant);
    return static_cast<int64_t>(frowlen.size()) - 1;
  }
  // A cone over the given F rows.
  int32_t cone(uint32_t type, std::vector<int64_t> rows, std::vector<double> alpha = {})
  {
    // Value initialisation leaves nleft at 0, which create() reads as a cone without exponents.
    // The alpha pointer is set only there.
    conicconet k{};
    k.type = type;
    k.size = static_cast<int32_t>(rows.size());
    k.memberstart = static_cast<int64_t>(members.size());
    members.insert(members.end(), rows.begin(), rows.end());
    if (!alpha.empty()) {
      alphas.push_back(alpha);
      k.nleft = static_cast<int32_t>(alpha.size());
    }
    cones.push_back(k);
    return static_cast<int32_t>(cones.size()) - 1;
  }
  // Column j of A as (row, value) pairs; columns are given in order.
  void column(std::vector<std::pair<int32_t, double>> entries)
  {
    // The column index is implicit in the order of the calls, so a variable without entries ahead
    // of one with entries needs an explicit empty column.
    acolptr.push_back(arowidx.size());
    acollen.push_back(static_cast<int32_t>(entries.size()));
    for (auto &e : entries) {
      arowidx.push_back(e.first);
      aval.push_back(e.second);
    }
  }

  void create()
  {
    // Counts the stored exponent vectors as they are handed out in cone order. The pairing holds
    // as long as exponents are given to power cones only.
    size_t a = 0;
    for (auto &k : cones)
      if (k.nleft > 0 && (k.type == CONIC_PPOW || k.type == CONIC_DPOW)) k.alpha = alphas[a++].data();
    while (acollen.size() < var.size()) column({});
    // Costs set by the test are kept and the rest become 0. The loop above has likewise given each
    // remaining variable an empty column.
    cc.resize(con.size(), 0.0);
    c.resize(var.size(), 0.0);
    bkc = conic_keys(con);
    bkx = conic_keys(var);
    // The bounds are appended, not assigned, so create() is meant to run once per problem.
    for (auto &b : con) {
      blc.push_back(b.lo);
      buc.push_back(b.up);
    }
    for (auto &b : var) {
      blx.push_back(b.lo);
      bux.push_back(b.up);
    }
    // A fatal assertion needs a function returning void. On failure it leaves create() but not the
    // calling test, which then goes on with rec as it stands.
    ASSERT_EQ(conic_create(me.env(), me.menv()->buffers, me.menv(), int32_t(con.size()),
                           int32_t(var.size()), int32_t(bardim.size()), bardim.data(),
                           int32_t(cones.size()), cc.data(), c.data(), barc, cfix,
                           acolptr.data(), acollen.data(), arowidx.data(), aval.data(), bara,
                           bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(),
                           bux.data(), cones.data(), members.data(), int64_t(frowlen.size()),
                           frowptr.data(), frowlen.data(), frowvar.data(), frowval.data(),
                           frowconst.data(), &rec),
              0);
  }

  // Restored solution of the problem as handed in.
  struct Restored {
    int32_t prosta = -1, solsta = -1;
    std::vector<int32_t> skc, skx, conesta;
    std::vector<double> xc, y, slc, suc, xx, slx, sux, barx, bars, memberdual;
  };
  // Sizes come from the problem as handed in, not from rec, whose counts grow in the passes.
  // Results are preset to -1 and NaN so that an entry undo leaves unwritten fails a comparison
  // with an expected number.
  Restored undo()
  {
    Restored s;
    s.skc.assign(con.size(), -1);
    s.xc.assign(con.size(), NAN);
    s.y = s.slc = s.suc = s.xc;
    s.skx.assign(var.size(), -1);
    s.xx.assign(var.size(), NAN);
    s.slx = s.sux = s.xx;
    // The extra entry keeps the array non-empty when there are no semidefinite variables; the same
    // holds for conesta and memberdual below.
    s.barx.assign(rec->numbarent0 + 1, NAN);
    s.bars = s.barx;
    s.conesta.assign(cones.size() + 1, -1);
    s.memberdual.assign(members.size() + 1, NAN);
    // Member duals are wanted in the caller's layout, so each original cone passes its own start
    // in members.
    std::vector<int64_t> offsets;
    for (auto &k : cones) offsets.push_back(k.memberstart);
    // A non-fatal check, because undo() returns a value and a fatal one would not compile here.
    EXPECT_EQ(conic_undochanges(rec, &s.prosta, &s.solsta, s.skc.data(), s.xc.data(),
                                s.y.data(), s.slc.data(), s.suc.data(), s.skx.data(),
                                s.xx.data(), s.slx.data(), s.sux.data(), s.barx.data(),
                                s.bars.data(), s.conesta.data(), s.memberdual.data(),
                                offsets.data()),
              0);
    return s;
  }
};

// Type words of the records on the change stack, oldest first.
inline std::vector<int32_t> conic_changetypes(conict *rec)
{
  // The type is the first word read from an opened record. The rest stays unread, and each record
  // is closed before the next is opened.
  std::vector<int32_t> t;
  for (int64_t m = 0; m < stkrec_numrecords(rec->changes); ++m) {
    stkrec_open(rec->changes, m);
    t.push_back(conic_read<int32_t>(rec->changes));
    stkrec_close(rec->changes);
  }
  return t;
}

#endif
