// Binary task update reader (zolmabtf.h): the walk over the entries of an
// update (header, strictly increasing order numbers, the end), the reading
// of their fields, the tests of their lists, the entries that append items,
// change the problem, names and parameters, and set solution values, and
// the exported ZLM_readbupdate and ZLM_readbupdatehandle.
//
// Every entry is read whole, tested and applied before the next one is
// read; nothing is undone on failure. Lists of one entry that disagree
// (equal counts, runs of per-item counts, indexes below the task's counts)
// raise InconsistentDataError, counts an update expects of the task or
// data sized for other items MismatchedDataError, an unexpected name,
// order or signature FormatError.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmabtf.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

// Passed with __LINE__ to the errors raised here. updateerror takes both back out through e.file()
// and e.line() for the reported message.
const char *const SRC = "src/zolma/zolmabtf_rupd";
constexpr uint64_t kReadBuffer = 65536;
// 2147483647, the largest count a 32-bit item number allows. The tests compare n with kMaxCount
// minus the present count instead of adding the two, so the test itself cannot overflow.
constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

using ZLM::btf::FormatError;
using ZLM::btf::InconsistentDataError;
using ZLM::btf::MismatchedDataError;

// The fields of the current entry, each read whole as bytes.
class Fields {
public:
  // Copies the name and signature first, so that a later error can still quote them, then reads
  // the values one after another until the archive gives a value type with code 0. Since this uses
  // up the entry's data, an archive entry can be turned into Fields once only.
  Fields(ZLM::baio::ArchiveReader &ar) : name_(ar.name()), sig_(ar.signature())
  {
    // A value may be of any length. It is gathered in pieces of up to 8192 bytes until a read
    // returns 0, so no size has to be known beforehand.
    char block[8 * 1024];
    for (ZLM::baio::ValueType t = ar.next_value(); t.code != 0; t = ar.next_value()) {
      std::string &bytes = raw_.emplace_back();
      for (uint64_t got = ar.read(block, sizeof block); got > 0; got = ar.read(block, sizeof block))
        bytes.append(block, got);
    }
  }
  template <class T>
  std::vector<T> list(size_t k) const
  {
    // at() throws std::out_of_range when the entry holds fewer values than the handler asks for.
    // updateerror turns that into the unknown error.
    const std::string &bytes = raw_.at(k);
    // The element type is the caller's choice and is not compared with the stored type. Bytes at
    // the end that do not fill an element are dropped: 17 bytes read as double give 2 elements.
    std::vector<T> v(bytes.size() / sizeof(T));
    // The copy goes through memcpy because the bytes of a string need not be aligned for T. An
    // empty vector may have a null data pointer, hence the test.
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
    return v;
  }
  template <class T>
  T scalar(size_t k) const
  {
    const std::string &bytes = raw_.at(k);
    // A value shorter than T is a format error. In a longer one only the first sizeof(T) bytes
    // count.
    if (bytes.size() < sizeof(T)) throw FormatError(SRC, __LINE__, name_, sig_);
    T v;
    std::memcpy(&v, bytes.data(), sizeof(T));
    return v;
  }
  const std::string &text(size_t k) const { return raw_.at(k); }
  [[noreturn]] void formaterror(int line) const { throw FormatError(SRC, line, name_, sig_); }

private:
  std::string name_, sig_;
  std::vector<std::string> raw_;
};

// ---- The rules of the entry handlers ---------------------------------------------------

template <class A, class B>
void equalcounts(const A &a, const B &b)
{
  // Handlers call this before they index two lists with one counter. The lists come from separate
  // fields of the file, so nothing else ties their lengths together.
  if (a.size() != b.size()) throw InconsistentDataError(SRC, __LINE__);
}

// The counts add up to the number of elements of the list they divide.
template <class C>
void runs(const std::vector<C> &counts, size_t total)
{
  // Counts {2, 0, 3} pass for a total of 5. A negative count becomes a huge unsigned number, so it
  // either overflows the sum or makes it miss the total. After this test each count lies between 0
  // and total, and the running offsets of the loops stay inside the divided list.
  uint64_t sum = 0;
  for (const C c : counts)
    if (__builtin_add_overflow(sum, static_cast<uint64_t>(c), &sum))
      throw InconsistentDataError(SRC, __LINE__);
  if (sum != total) throw InconsistentDataError(SRC, __LINE__);
}

// Every index, taken as unsigned, below the count.
template <class I>
bool below(const std::vector<I> &list, int64_t count)
{
  // The index is made unsigned in its own width first. An int32_t of -1 becomes 4294967295, which
  // is above any 32-bit count, so one comparison rejects both negative and too large indexes. An
  // empty list passes for every count, zero included.
  for (const I i : list)
    if (static_cast<uint64_t>(static_cast<std::make_unsigned_t<I>>(i)) >=
        static_cast<uint64_t>(count))
      return false;
  return true;
}

template <class I>
void indexesbelow(const std::vector<I> &list, int64_t count)
{
  if (!below(list, count)) throw InconsistentDataError(SRC, __LINE__);
}

std::string piece(const std::string &bytes, uint64_t offset, uint64_t length)
{
  // Going through c_str() ends the piece at its first zero byte, so a name padded with zeros comes
  // out without the padding. substr throws when offset lies beyond the end, which runs rules out
  // for the callers here.
  return bytes.substr(offset, length).c_str();
}

// ---- Appending entries -------------------------------------------------------------------

void addvars(zlmtaskt *task, const Fields &f)
{
  // The number of variables before the append, and so the index of the first new one. It has to be
  // read before ZLM_appendvars changes it.
  const int32_t v = zolmadat_getnumvar(task);
  const auto keys = f.list<uint8_t>(0), types = f.list<uint8_t>(3);
  const auto bl = f.list<double>(1), bu = f.list<double>(2);
  const auto dims = f.list<int32_t>(4);
  equalcounts(bl, bu);
  equalcounts(keys, bl);
  equalcounts(types, bl);
  const int64_t n = static_cast<int64_t>(bl.size());
  if (n > kMaxCount - v) throw ZLM::btf::TaskOverflowError(SRC, __LINE__);
  // Types are put one by one, while the bound keys are translated into bk and stored with the
  // bounds in one slice from v to v + n, end excluded. With v = 10 and n = 3 the new variables are
  // 10, 11 and 12.
  if (n > 0) {
    zolmaerror_check(ZLM_appendvars(task, static_cast<int32_t>(n)));
    std::vector<int32_t> bk(n);
    for (int64_t i = 0; i < n; ++i) {
      zolmaerror_check(ZLM_putvartype(task, static_cast<int32_t>(v + i),
                                      types[i] == 'i' ? ZLM_VAR_TYPE_INT : ZLM_VAR_TYPE_CONT));
      bk[i] = btf_boundkey_from_char(keys[i]);
    }
    zolmaerror_check(ZLM_putvarboundslice(task, v, static_cast<int32_t>(v + n), bk.data(),
                                          bl.data(), bu.data()));
  }
  // The matrix variables are handled after the scalar ones are in place. An error raised from here
  // on therefore leaves the new scalar variables in the task.
  if (dims.empty()) return;
  const int32_t p = zolmadat_getnumbarvar(task);
  if (static_cast<int64_t>(dims.size()) > kMaxCount - p ||
      std::any_of(dims.begin(), dims.end(), [](int32_t d) { return d < 0; }))
    throw ZLM::btf::TaskOverflowError(SRC, __LINE__);
  // The packed lower triangles of all matrix variables are indexed in 64 bits.
  int64_t total = zolmadat_getlenbarvartot(task);
  // Adds the packed length of each new variable to the present total; dimension 3 adds 3 * 4 / 2 =
  // 6. The product is formed in 64 bits, where it fits for every 32-bit d, and the remaining room
  // is compared before adding, so total cannot overflow.
  for (const int32_t d : dims) {
    const int64_t len = int64_t{d} * (int64_t{d} + 1) / 2;
    if (len > std::numeric_limits<int64_t>::max() - total)
      throw ZLM::btf::TaskOverflowError(SRC, __LINE__);
    total += len;
  }
  zolmaerror_check(ZLM_appendbarvars(task, static_cast<int32_t>(dims.size()), dims.data()));
}

// The size rule of a domain type; false for a letter outside the table.
bool domainsize(uint8_t type, int64_t n, bool &ok)
{
  // The result tells whether the letter is known and ok whether the size suits it. adddomains
  // treats both failures alike.
  switch (type) {
  case '+': case '-': case '0': case 'R': ok = true; return true;
  case 'q': case 'g': case 'G': ok = n >= 1; return true;
  case 'r': ok = n >= 2; return true;
  case 'e': case 'x': ok = n == 3; return true;
  case 'p': case 'o': ok = true; return true;
  case 'V': {
    // n must be d(d + 1)/2 for a whole order d: start from the root of 2n,
    // which is off by at most a few units in double precision. The
    // triangle is taken in unsigned 64 bits, where it fits for d <= 2^32.
    const auto triangle = [](uint64_t d) { return d % 2 == 0 ? d / 2 * (d + 1) : (d + 1) / 2 * d; };
    ok = false;
    if (n < 1) return true;
    const auto un = static_cast<uint64_t>(n);
    // For n = 10 the root of 20 gives d = 4 and triangle(4) = 10, so the size is accepted. For n =
    // 8 the root of 16 also gives 4; the first loop steps down to 3 (6), the second up to 4 again
    // (10), and 10 differs from 8.
    auto d = static_cast<uint64_t>(std::sqrt(2.0 * static_cast<double>(n)));
    while (d > 0 && triangle(d) > un) --d;
    while (triangle(d) < un) ++d;
    ok = triangle(d) == un;
    return true;
  }
  default: return false;
  }
}

// Appends one domain per letter. params holds the parameters of all domains in a row and counts
// tells how many belong to each; the two power cone types are the ones that read them.
void adddomains(zlmtaskt *task, const Fields &f)
{
  const auto types = f.list<uint8_t>(0);
  const auto sizes = f.list<int64_t>(1), counts = f.list<int64_t>(2);
  const auto params = f.list<double>(3);
  equalcounts(types, sizes);
  equalcounts(counts, types);
  runs(counts, params.size());
  uint64_t offset = 0;
  // The offset moves on by counts[d] before d is raised. The other way round it would skip by the
  // next domain's count and read past the end of counts after the last one. The loops with a
  // running offset o in the other handlers depend on the same order.
  for (size_t d = 0; d < types.size(); offset += static_cast<uint64_t>(counts[d]), ++d) {
    const int64_t n = sizes[d];
    bool ok = false;
    // An unknown letter stops here, so the switch below needs no default. For 'e' and 'x' this is
    // also the one place where n is looked at, since their append calls take no size. Domains
    // appended in earlier rounds stay in the task.
    if (!domainsize(types[d], n, ok) || !ok) throw InconsistentDataError(SRC, __LINE__);
    int64_t index = 0;
    switch (types[d]) {
    case '+': zolmaerror_check(ZLM_appendrplusdomain(task, n, &index)); break;
    case '-': zolmaerror_check(ZLM_appendrminusdomain(task, n, &index)); break;
    case '0': zolmaerror_check(ZLM_appendrzerodomain(task, n, &index)); break;
    case 'R': zolmaerror_check(ZLM_appendrdomain(task, n, &index)); break;
    case 'q': zolmaerror_check(ZLM_appendquadraticconedomain(task, n, &index)); break;
    case 'r': zolmaerror_check(ZLM_appendrquadraticconedomain(task, n, &index)); break;
    case 'e': zolmaerror_check(ZLM_appendprimalexpconedomain(task, &index)); break;
    case 'x': zolmaerror_check(ZLM_appenddualexpconedomain(task, &index)); break;
    case 'g': zolmaerror_check(ZLM_appendprimalgeomeanconedomain(task, n, &index)); break;
    case 'G': zolmaerror_check(ZLM_appenddualgeomeanconedomain(task, n, &index)); break;
    case 'V': zolmaerror_check(ZLM_appendsvecpsdconedomain(task, n, &index)); break;
    case 'p':
      zolmaerror_check(
          ZLM_appendprimalpowerconedomain(task, n, counts[d], params.data() + offset, &index));
      break;
    case 'o':
      zolmaerror_check(
          ZLM_appenddualpowerconedomain(task, n, counts[d], params.data() + offset, &index));
      break;
    }
  }
}

// Appends symmetric matrices whose entries lie end to end in rows, cols and vals, nnz[k] of them
// for matrix k. With nnz {2, 1}, matrix 0 takes entries 0 and 1 and matrix 1 takes entry 2.
void addmatrix(zlmtaskt *task, const Fields &f)
{
  const auto dims = f.list<int32_t>(0), rows = f.list<int32_t>(2), cols = f.list<int32_t>(3);
  const auto nnz = f.list<int64_t>(1);
  const auto vals = f.list<double>(4);
  equalcounts(dims, nnz);
  equalcounts(rows, cols);
  equalcounts(rows, vals);
  runs(nnz, rows.size());
  for (size_t k = 0, o = 0; k < dims.size(); o += nnz[k], ++k) {
    int64_t index = 0;
    zolmaerror_check(ZLM_appendsparsesymmat(task, dims[k], nnz[k], rows.data() + o, cols.data() + o,
                                            vals.data() + o, &index));
  }
}

// The semidefinite terms of "add-a-rows", "add-f-rows" and the change
// entries: variable, number of matrices, weights and matrix indexes.
struct Terms {
  // Four consecutive fields of the entry starting at first: variables, counts, weights, matrix
  // indexes. In the file the weights come before the matrix indexes, although the members are
  // declared the other way round.
  std::vector<int32_t> vars;
  std::vector<int64_t> counts, matrices;
  std::vector<double> weights;
  // Reads the lists without testing them. The caller has to call test() or make the same
  // comparisons itself before it walks the terms with an offset.
  Terms(const Fields &f, size_t first)
      : vars(f.list<int32_t>(first)), counts(f.list<int64_t>(first + 1)),
        matrices(f.list<int64_t>(first + 3)), weights(f.list<double>(first + 2))
  {
  }
  // One count per variable, and the counts must divide both the weights and the matrix indexes,
  // since one offset is used for the two lists.
  void test() const
  {
    equalcounts(counts, vars);
    runs(counts, weights.size());
    runs(counts, matrices.size());
  }
};

// Appends constraints with their sparse rows and bounds, then adds the semidefinite terms. The
// list tests come before the first append, so lists of unequal length leave the task unchanged.
void addarows(zlmtaskt *task, const Fields &f)
{
  // The number of constraints before the append. Row i of the entry becomes constraint c + i.
  const int32_t c = zolmadat_getnumcon(task);
  const auto counts = f.list<int32_t>(0), cols = f.list<int32_t>(4), rows = f.list<int32_t>(6);
  const auto keys = f.list<uint8_t>(1);
  const auto bl = f.list<double>(2), bu = f.list<double>(3), vals = f.list<double>(5);
  const Terms t(f, 7);
  equalcounts(keys, counts);
  equalcounts(bl, counts);
  equalcounts(bu, counts);
  equalcounts(cols, vals);
  runs(counts, cols.size());
  equalcounts(rows, t.vars);
  t.test();
  const int64_t m = static_cast<int64_t>(counts.size());
  if (m > 0) {
    if (m > kMaxCount - c) throw ZLM::btf::TaskOverflowError(SRC, __LINE__);
    zolmaerror_check(ZLM_appendcons(task, static_cast<int32_t>(m)));
    for (int64_t i = 0, o = 0; i < m; o += counts[i], ++i) {
      const auto row = static_cast<int32_t>(c + i);
      zolmaerror_check(ZLM_putarow(task, row, counts[i], cols.data() + o, vals.data() + o));
      zolmaerror_check(ZLM_putconbound(task, row, btf_boundkey_from_char(keys[i]), bl[i], bu[i]));
    }
  }
  // These row numbers count from the first row of this entry, not of the task, so the limit is m.
  // With c = 5 a row number 2 means constraint 7. When m is 0 any term at all is refused.
  indexesbelow(rows, m);
  for (size_t k = 0, o = 0; k < rows.size(); o += t.counts[k], ++k)
    zolmaerror_check(ZLM_putbaraij(task, c + rows[k], t.vars[k], t.counts[k], t.matrices.data() + o,
                                   t.weights.data() + o));
}

// Works like addarows, for affine expressions: a sparse row and a constant g for each, then the
// semidefinite terms. Row counts here are 64-bit, so there is no test against kMaxCount.
void addfrows(zlmtaskt *task, const Fields &f)
{
  const int64_t a = zolmaafe_getnumafe(task);
  const auto counts = f.list<int32_t>(0), cols = f.list<int32_t>(2);
  const auto g = f.list<double>(1), vals = f.list<double>(3);
  const auto rows = f.list<int64_t>(4);
  const Terms t(f, 5);
  equalcounts(g, counts);
  equalcounts(cols, vals);
  runs(counts, cols.size());
  equalcounts(t.vars, rows);
  t.test();
  const int64_t n = static_cast<int64_t>(counts.size());
  if (n > 0) {
    zolmaerror_check(ZLM_appendafes(task, n));
    for (int64_t i = 0, o = 0; i < n; o += counts[i], ++i) {
      zolmaerror_check(ZLM_putafefrow(task, a + i, counts[i], cols.data() + o, vals.data() + o));
      zolmaerror_check(ZLM_putafeg(task, a + i, g[i]));
    }
  }
  // As in addarows, the numbers are relative to the rows of this entry and are shifted by a when
  // the terms are put.
  indexesbelow(rows, n);
  for (size_t k = 0, o = 0; k < rows.size(); o += t.counts[k], ++k)
    zolmaerror_check(ZLM_putafebarfentry(task, a + rows[k], t.vars[k], t.counts[k],
                                         t.matrices.data() + o, t.weights.data() + o));
}

// Appends affine conic constraints; constraint i takes the next counts[i] elements of afes and b.
void addacc(zlmtaskt *task, const Fields &f)
{
  const int64_t a = zolmaafe_getnumafe(task);
  const auto domains = f.list<int64_t>(0), counts = f.list<int64_t>(1), afes = f.list<int64_t>(2);
  const auto b = f.list<double>(3);
  equalcounts(domains, counts);
  equalcounts(afes, b);
  runs(counts, afes.size());
  // Unlike the row numbers of addfrows, these are indexes in the whole task. Expressions appended
  // by an "add-f-rows" entry of the same update can be named, because that entry has the lower
  // order number and is already applied.
  indexesbelow(afes, a);
  for (size_t i = 0, o = 0; i < domains.size(); o += counts[i], ++i)
    zolmaerror_check(ZLM_appendacc(task, domains[i], counts[i], afes.data() + o, b.data() + o));
}

void adddjc(zlmtaskt *task, const Fields &f)
{
  const auto numterms = f.list<int64_t>(0), termsizes = f.list<int64_t>(1);
  const auto domains = f.list<int64_t>(2), domsizes = f.list<int64_t>(3);
  const auto afes = f.list<int64_t>(4);
  const auto b = f.list<double>(5);
  equalcounts(domsizes, domains);
  equalcounts(afes, b);
  // Three levels of lists: numterms divides the terms, termsizes divides the domains among the
  // terms, and domsizes divides afes and b among the domains. One constraint with numterms {2},
  // termsizes {1, 2} and domsizes {3, 1, 2} needs 3 domains and 6 expressions.
  runs(numterms, termsizes.size());
  runs(termsizes, domains.size());
  runs(domsizes, afes.size());
  // The number of disjunctive constraints before the append. The new ones fill the slice from q to
  // q + n, end excluded.
  ZLMint64t q = 0;
  zolmaerror_check(ZLM_getnumdjc(task, &q));
  const auto n = static_cast<int64_t>(numterms.size());
  zolmaerror_check(ZLM_appenddjcs(task, n));
  if (n > 0)
    zolmaerror_check(ZLM_putdjcslice(task, q, q + n, static_cast<int64_t>(domains.size()),
                                     domains.data(), static_cast<int64_t>(afes.size()), afes.data(),
                                     b.data(), static_cast<int64_t>(termsizes.size()),
                                     termsizes.data(), numterms.data()));
}

// ---- Changing entries ----------------------------------------------------------------------

void updatesense(zlmtaskt *task, const Fields &f)
{
  const auto letter = f.scalar<uint8_t>(0);
  // Any letter but '+' and '-' is refused, while bound keys and variable types have a fallback for
  // unknown letters.
  if (letter != '+' && letter != '-') f.formaterror(__LINE__);
  zolmaerror_check(ZLM_putobjsense(
      task, letter == '+' ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE));
}

// Puts the listed linear coefficients of the objective and the listed semidefinite terms. Whatever
// the entry does not list is left alone, and an index refused by a put call stops the entry with
// the earlier ones already stored.
void updatec(zlmtaskt *task, const Fields &f)
{
  const auto idx = f.list<int32_t>(0);
  const auto c = f.list<double>(1);
  const Terms t(f, 2);
  equalcounts(idx, c);
  equalcounts(t.vars, t.counts);
  equalcounts(t.weights, t.matrices);
  runs(t.counts, t.weights.size());
  for (size_t k = 0; k < idx.size(); ++k) zolmaerror_check(ZLM_putcj(task, idx[k], c[k]));
  for (size_t k = 0, o = 0; k < t.vars.size(); o += t.counts[k], ++k)
    zolmaerror_check(
        ZLM_putbarcj(task, t.vars[k], t.counts[k], t.matrices.data() + o, t.weights.data() + o));
}

void updateqobj(zlmtaskt *task, const Fields &f)
{
  const auto rows = f.list<int32_t>(0), cols = f.list<int32_t>(1);
  const auto vals = f.list<double>(2);
  equalcounts(rows, cols);
  equalcounts(rows, vals);
  // ZLM_putqobj takes a 32-bit number of elements, so the cast below needs this limit.
  if (static_cast<int64_t>(rows.size()) > kMaxCount) throw MismatchedDataError(SRC, __LINE__);
  zolmaerror_check(
      ZLM_putqobj(task, static_cast<int32_t>(rows.size()), rows.data(), cols.data(), vals.data()));
}

// Puts the quadratic terms of several constraints, counts[k] triplets for constraint cons[k], in
// one call for each.
void updateqcon(zlmtaskt *task, const Fields &f)
{
  const auto cons = f.list<int32_t>(0), rows = f.list<int32_t>(2), cols = f.list<int32_t>(3);
  const auto counts = f.list<int64_t>(1);
  const auto vals = f.list<double>(4);
  equalcounts(cons, counts);
  equalcounts(rows, cols);
  equalcounts(rows, vals);
  if (static_cast<int64_t>(rows.size()) > kMaxCount) throw InconsistentDataError(SRC, __LINE__);
  runs(counts, rows.size());
  for (size_t k = 0, o = 0; k < cons.size(); o += counts[k], ++k) {
    if (counts[k] > kMaxCount) throw MismatchedDataError(SRC, __LINE__);
    zolmaerror_check(ZLM_putqconk(task, cons[k], static_cast<int32_t>(counts[k]), rows.data() + o,
                                  cols.data() + o, vals.data() + o));
  }
}

// "update-a-nonzeros" and "update-f-nonzeros": single coefficients of A.
void updateaij(zlmtaskt *task, const Fields &f)
{
  const auto rows = f.list<int32_t>(0), cols = f.list<int32_t>(1);
  const auto vals = f.list<double>(2);
  equalcounts(rows, cols);
  equalcounts(rows, vals);
  // Both index lists are tested before the one call that stores the whole list, so a bad index
  // changes no coefficient.
  indexesbelow(rows, zolmadat_getnumcon(task));
  indexesbelow(cols, zolmadat_getnumvar(task));
  zolmaerror_check(ZLM_putaijlist64(task, static_cast<int64_t>(rows.size()), rows.data(),
                                    cols.data(), vals.data()));
}

// Shared by the entries that put semidefinite terms on constraints (32-bit item numbers) and on
// affine expressions (64-bit). Element k joins item items[k] with matrix variable t.vars[k], and
// an item may appear several times with different variables.
template <class I, class Put>
void updateterms(const Fields &f, Put put)
{
  const auto items = f.list<I>(0);
  const Terms t(f, 1);
  equalcounts(items, t.vars);
  equalcounts(items, t.counts);
  equalcounts(t.weights, t.matrices);
  runs(t.counts, t.weights.size());
  for (size_t k = 0, o = 0; k < items.size(); o += t.counts[k], ++k)
    zolmaerror_check(
        put(items[k], t.vars[k], t.counts[k], t.matrices.data() + o, t.weights.data() + o));
}

void updateg(zlmtaskt *task, const Fields &f)
{
  const auto idx = f.list<int64_t>(0);
  const auto g = f.list<double>(1);
  equalcounts(idx, g);
  indexesbelow(idx, zolmaafe_getnumafe(task));
  zolmaerror_check(ZLM_putafeglist(task, static_cast<int64_t>(idx.size()), idx.data(), g.data()));
}

using BoundPut = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t, ZLMrealt, ZLMrealt);

// Serves constraints and variables alike: the caller passes the matching count and put function.
// Every index is tested before the first bound is stored.
void updatebounds(zlmtaskt *task, const Fields &f, int32_t count, BoundPut put)
{
  const auto idx = f.list<int32_t>(0);
  const auto keys = f.list<uint8_t>(1);
  const auto bl = f.list<double>(2), bu = f.list<double>(3);
  equalcounts(idx, keys);
  equalcounts(idx, bl);
  equalcounts(idx, bu);
  indexesbelow(idx, count);
  for (size_t k = 0; k < idx.size(); ++k)
    zolmaerror_check(put(task, idx[k], btf_boundkey_from_char(keys[k]), bl[k], bu[k]));
}

// The letter 'i' makes a variable integer and any other letter makes it continuous, the same
// reading as in addvars.
void updatetypes(zlmtaskt *task, const Fields &f)
{
  const auto idx = f.list<int32_t>(0);
  const auto types = f.list<uint8_t>(1);
  equalcounts(idx, types);
  for (size_t k = 0; k < idx.size(); ++k)
    zolmaerror_check(
        ZLM_putvartype(task, idx[k], types[k] == 'i' ? ZLM_VAR_TYPE_INT : ZLM_VAR_TYPE_CONT));
}

// The names lie end to end in one byte field without separators. Lengths {2, 3} over the bytes
// "x1abc" give "x1" and "abc". The text from piece is a temporary that lives until the put call
// has returned.
template <class I, class Put>
void updatenames(const Fields &f, Put put)
{
  const auto idx = f.list<I>(0);
  const auto lengths = f.list<uint32_t>(1);
  const std::string &bytes = f.text(2);
  equalcounts(idx, lengths);
  runs(lengths, bytes.size());
  for (size_t k = 0, o = 0; k < idx.size(); o += lengths[k], ++k)
    zolmaerror_check(put(idx[k], piece(bytes, o, lengths[k]).c_str()));
}

// "iparam" (doubles false) and "dparam": full parameter names and values.
// A name the task refuses in "iparam" has been reported and is passed over.
void updateparams(zlmtaskt *task, const Fields &f, bool doubles)
{
  const auto lengths = f.list<uint32_t>(0);
  const std::string &names = f.text(1);
  // Field 2 is read in both widths because the signature, already compared with the table, fixes
  // which one is real. Eight bytes are two int32_t or one double; only the list chosen by doubles
  // is compared and used.
  const auto ivalues = f.list<int32_t>(2);
  const auto dvalues = f.list<double>(2);
  if (lengths.size() != (doubles ? dvalues.size() : ivalues.size()))
    throw InconsistentDataError(SRC, __LINE__);
  runs(lengths, names.size());
  char name[1024];
  for (size_t k = 0, o = 0; k < lengths.size(); o += lengths[k], ++k) {
    // A name longer than 1023 bytes is cut to fit the buffer with its ending zero. The offset
    // still moves on by the full length, so the names after it are not shifted.
    const size_t n = std::min<size_t>(lengths[k], sizeof name - 1);
    std::memcpy(name, names.data() + o, n);
    name[n] = '\0';
    if (doubles)
      zolmaerror_check(ZLM_putnadouparam(task, name, dvalues[k]));
    else
      ZLM_putnaintparam(task, name, ivalues[k]);
  }
}

// ---- Solution entries ------------------------------------------------------------------------

enum SolItem { XX, SLX, SUX, SKX, XC, SLC, SUC, Y, SKC, DOTY, BARX, BARS };

// Gives -1 for an unknown letter, which solvalues has to catch before storing the key.
int32_t keyfromletter(uint8_t c) { return btf_statuskey_from_char(c); }

// Stores single values of one solution list, given as pairs of index and value. It writes straight
// into the task's arrays and not through a put function, so the tests here are all that guards
// those writes.
void solvalues(zlmtaskt *task, const Fields &f, int32_t s, SolItem item)
{
  const auto idx = f.list<uint32_t>(0);
  const bool keys = item == SKX || item == SKC;
  // The same field read as doubles and as letters. keys decides which list is compared with the
  // index list and used.
  const auto values = f.list<double>(1);
  const auto letters = f.list<uint8_t>(1);
  if (idx.size() != (keys ? letters.size() : values.size()))
    throw InconsistentDataError(SRC, __LINE__);
  // The indexes are unsigned, so a negative number in the file shows up as a very large one, and
  // comparing the largest index with the count covers them all.
  const uint32_t top = idx.empty() ? 0 : *std::max_element(idx.begin(), idx.end());
  // The arrays exist only once the solution is defined, so this has to come before the getters
  // below.
  if (!zolmasol_isdefined(task, s)) zolmaerror_check(zolmasol_alloc(task, s));
  // Each entry that stores values this way sets the solution status to unknown, an entry with an
  // empty index list included.
  zolmasol_setsolsta(task, s, ZLM_SOL_STA_UNKNOWN);
  // The four items counted by variables. The others that reach this function, y among them, are
  // counted by constraints.
  const bool variables = item == XX || item == SLX || item == SUX || item == SKX;
  const int64_t count = variables ? zolmadat_getnumvar(task) : zolmadat_getnumcon(task);
  if (!idx.empty() && static_cast<int64_t>(top) >= count) throw MismatchedDataError(SRC, __LINE__);
  if (keys) {
    int32_t *sk = item == SKX ? zolmasol_getskx(task, s) : zolmasol_getskc(task, s);
    for (size_t k = 0; k < idx.size(); ++k) {
      const int32_t key = keyfromletter(letters[k]);
      // The keys before the unknown letter are already stored when this is raised.
      if (key < 0) f.formaterror(__LINE__);
      sk[idx[k]] = key;
    }
    return;
  }
  double *v = nullptr;
  switch (item) {
  case XX: v = zolmasol_getxx(task, s); break;
  case SLX: v = zolmasol_getslx(task, s); break;
  case SUX: v = zolmasol_getsux(task, s); break;
  case XC: v = zolmasol_getxc(task, s); break;
  case SLC: v = zolmasol_getslc(task, s); break;
  case SUC: v = zolmasol_getsuc(task, s); break;
  // Only y gets here: the key items have returned above, and apply sends doty, barx and bars to
  // other functions.
  default: v = zolmasol_gety(task, s); break;
  }
  for (size_t k = 0; k < idx.size(); ++k) v[idx[k]] = values[k];
}

void soldoty(zlmtaskt *task, const Fields &f, int32_t s)
{
  const auto idx = f.list<int64_t>(0), lengths = f.list<int64_t>(1);
  const auto values = f.list<double>(2);
  equalcounts(idx, lengths);
  runs(lengths, values.size());
  // All lengths are compared with the sizes of the constraints before anything is stored.
  // ZLM_putaccdoty is given no length, so a shorter run would make it read into the next
  // constraint's values or past the end.
  for (size_t k = 0; k < idx.size(); ++k) {
    ZLMint64t n = 0;
    zolmaerror_check(ZLM_getaccn(task, idx[k], &n));
    if (n != lengths[k]) throw MismatchedDataError(SRC, __LINE__);
  }
  for (size_t k = 0, o = 0; k < idx.size(); o += lengths[k], ++k)
    zolmaerror_check(ZLM_putaccdoty(task, s, idx[k], values.data() + o));
}

// Stores matrix variable values, the dual ones when dual is set and the primal ones otherwise. The
// put calls receive a bare pointer, so the first loop goes through all items before the second one
// stores any.
void solbar(zlmtaskt *task, const Fields &f, int32_t s, bool dual)
{
  const auto idx = f.list<int32_t>(0);
  const auto lengths = f.list<uint64_t>(1);
  const auto values = f.list<double>(2);
  equalcounts(idx, lengths);
  runs(lengths, values.size());
  for (size_t k = 0; k < idx.size(); ++k) {
    // The index is tested first because the dimension is looked up with it on the next step.
    if (idx[k] < 0 || idx[k] >= zolmadat_getnumbarvar(task))
      throw MismatchedDataError(SRC, __LINE__);
    const auto d = static_cast<uint32_t>(zolmadat_getdimbarvar(task, idx[k]));
    if (lengths[k] != static_cast<uint32_t>(d * (d + 1)) / 2)
      throw MismatchedDataError(SRC, __LINE__);
  }
  for (size_t k = 0, o = 0; k < idx.size(); o += lengths[k], ++k)
    zolmaerror_check(dual ? ZLM_putbarsj(task, s, idx[k], values.data() + o)
                          : ZLM_putbarxj(task, s, idx[k], values.data() + o));
}

// ---- The entry table and the walk --------------------------------------------------------------

struct EntryKind {
  // An order of -1 marks a name that is not known; btf_read_update refuses it. solution stays -1
  // for entries that are not solution values, which is how apply tells the two kinds apart.
  int32_t order = -1;
  std::string sig;
  int32_t solution = -1;  // for solution entries
  int32_t item = -1;
};

// Maps an entry name to its order number, expected signature and, for solution entries, the
// solution and item numbers. Names outside both tables give the default EntryKind.
EntryKind lookup(std::string_view name)
{
  // The row number is the order number and also the case label in apply. Moving or inserting a row
  // changes which handler runs and which sequences of entries are accepted.
  static const char *const table[30][2] = {
      {"prequisites", "IIILLLL"},
      {"add-vars", "[B[d[d[B[I"},
      {"add-domains", "[B[L[L[d"},
      {"add-matrix", "[I[L[I[I[d"},
      {"add-a-rows", "[I[B[d[d[I[d[I[I[L[d[L"},
      {"add-f-rows", "[I[d[I[d[L[I[L[d[L"},
      {"add-acc", "[L[L[L[d"},
      {"add-djc", "[L[L[L[L[L[d"},
      {"update-sense", "B"},
      {"update-c", "[I[d[I[L[d[L"},
      {"update-cfix", "d"},
      {"update-q-obj", "[I[I[d"},
      {"update-q-con", "[I[L[I[I[d"},
      {"update-a-nonzeros", "[I[I[d"},
      {"update-bara-nonzeros", "[I[I[L[d[L"},
      {"update-a-bounds", "[I[B[d[d"},
      {"update-f-nonzeros", "[I[I[d"},
      {"update-barf-nonzeros", "[L[I[L[d[L"},
      {"update-g", "[L[d"},
      {"update-var-bounds", "[I[B[d[d"},
      {"update-var-types", "[I[B"},
      {"update-task-name", "[B"},
      {"update-obj-name", "[B"},
      {"update-con-names", "[I[I[B"},
      {"update-var-names", "[I[I[B"},
      {"update-barvar-names", "[I[I[B"},
      {"update-acc-names", "[L[I[B"},
      {"update-domain-names", "[L[I[B"},
      {"iparam", "[I[B[i"},
      {"dparam", "[I[B[d"}};
  for (int32_t k = 0; k < 30; ++k)
    if (name == table[k][0]) return {k, table[k][1]};
  // "update-sol-<tag>-<item>": order numbers 32.. (itg), 39.. (bas), 51.. (itr).
  static const char *const items[12][2] = {
      {"xx", "[I[d"},  {"slx", "[I[d"}, {"sux", "[I[d"},    {"skx", "[I[B"},
      {"xc", "[I[d"},  {"slc", "[I[d"}, {"suc", "[I[d"},    {"y", "[I[d"},
      {"skc", "[I[B"}, {"doty", "[L[L[d"}, {"barx", "[I[L[d"}, {"bars", "[I[L[d"}};
  // Columns follow items and the SolItem enum, which apply casts the column number to. -1 marks an
  // item the solution does not have, so "update-sol-itg-slx" is unknown. "update-sol-bas-y" is row
  // 1, column 7: order 46 with signature "[I[d".
  static const int32_t orders[3][12] = {
      {51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62},   // itr
      {39, 40, 41, 42, 43, 44, 45, 46, 47, 48, -1, -1},   // bas
      {32, -1, -1, 33, 34, -1, -1, -1, 35, -1, 36, -1}};  // itg
  static const char *const tags[3] = {"itr", "bas", "itg"};
  constexpr std::string_view prefix = "update-sol-";
  if (name.substr(0, prefix.size()) != prefix) return {};
  for (int32_t s = 0; s < 3; ++s)
    for (int32_t i = 0; i < 12; ++i)
      if (orders[s][i] >= 0 &&
          name.substr(prefix.size()) == std::string(tags[s]) + "-" + items[i][0])
        return {orders[s][i], items[i][1], s, i};
  return {};
}

// Compares seven counts the writer expected with those of the task. Its order number is 0, so when
// the entry is present it comes before every entry that changes something, and a mismatch leaves
// the task as it was.
void prerequisites(zlmtaskt *task, const Fields &f)
{
  const bool same =
      f.scalar<uint32_t>(0) == static_cast<uint32_t>(zolmadat_getnumvar(task)) &&
      f.scalar<uint32_t>(1) == static_cast<uint32_t>(zolmadat_getnumbarvar(task)) &&
      f.scalar<uint32_t>(2) == static_cast<uint32_t>(zolmadat_getnumcon(task)) &&
      f.scalar<uint64_t>(3) == static_cast<uint64_t>(zolmaafe_getnumafe(task)) &&
      f.scalar<uint64_t>(4) == static_cast<uint64_t>(zolmaacc_getnumacc(task)) &&
      f.scalar<uint64_t>(5) == static_cast<uint64_t>(zolmadomain_getnumdomain(task)) &&
      f.scalar<uint64_t>(6) == static_cast<uint64_t>(zolmadat_getnumsymmat(task));
  if (!same) throw MismatchedDataError(SRC, __LINE__);
}

// Sends the entry to its handler, by item for solution values and by order number for the rest.
// The lambdas bind the task so that updatenames and updateterms can call put functions with
// different index types in one way.
void apply(zlmtaskt *task, const EntryKind &kind, const Fields &f)
{
  if (kind.solution >= 0) {
    const int32_t s = kind.solution;
    switch (kind.item) {
    case DOTY: soldoty(task, f, s); break;
    case BARX: solbar(task, f, s, false); break;
    case BARS: solbar(task, f, s, true); break;
    default: solvalues(task, f, s, static_cast<SolItem>(kind.item)); break;
    }
    return;
  }
  auto conname = [task](int32_t i, const char *n) { return ZLM_putconname(task, i, n); };
  auto varname = [task](int32_t i, const char *n) { return ZLM_putvarname(task, i, n); };
  auto barname = [task](int32_t i, const char *n) { return ZLM_putbarvarname(task, i, n); };
  auto accname = [task](int64_t i, const char *n) { return ZLM_putaccname(task, i, n); };
  auto domname = [task](int64_t i, const char *n) { return ZLM_putdomainname(task, i, n); };
  auto bara = [task](int32_t i, int32_t j, int64_t n, const int64_t *sub, const double *w) {
    return ZLM_putbaraij(task, i, j, n, sub, w);
  };
  auto barf = [task](int64_t i, int32_t j, int64_t n, const int64_t *sub, const double *w) {
    return ZLM_putafebarfentry(task, i, j, n, sub, w);
  };
  switch (kind.order) {
  case 0: prerequisites(task, f); break;
  case 1: addvars(task, f); break;
  case 2: adddomains(task, f); break;
  case 3: addmatrix(task, f); break;
  case 4: addarows(task, f); break;
  case 5: addfrows(task, f); break;
  case 6: addacc(task, f); break;
  case 7: adddjc(task, f); break;
  case 8: updatesense(task, f); break;
  case 9: updatec(task, f); break;
  case 10: zolmaerror_check(ZLM_putcfix(task, f.scalar<double>(0))); break;
  case 11: updateqobj(task, f); break;
  case 12: updateqcon(task, f); break;
  case 13: case 16: updateaij(task, f); break;
  case 14: updateterms<int32_t>(f, bara); break;
  case 15: updatebounds(task, f, zolmadat_getnumcon(task), ZLM_putconbound); break;
  case 17: updateterms<int64_t>(f, barf); break;
  case 18: updateg(task, f); break;
  case 19: updatebounds(task, f, zolmadat_getnumvar(task), ZLM_putvarbound); break;
  case 20: updatetypes(task, f); break;
  case 21: zolmaerror_check(ZLM_puttaskname(task, f.text(0).c_str())); break;
  case 22: zolmaerror_check(ZLM_putobjname(task, f.text(0).c_str())); break;
  case 23: updatenames<int32_t>(f, conname); break;
  case 24: updatenames<int32_t>(f, varname); break;
  case 25: updatenames<int32_t>(f, barname); break;
  case 26: updatenames<int64_t>(f, accname); break;
  case 27: updatenames<int64_t>(f, domname); break;
  case 28: updateparams(task, f, false); break;
  case 29: updateparams(task, f, true); break;
  }
}

// The code of the exception being handled, for the update readers.
int32_t updateerror(zlmtaskt *task)
{
  // Rethrows the exception being handled to sort it by type, so this may be called only from
  // inside a catch block; elsewhere the bare throw ends the program.
  try {
    // The handlers are tried from top to bottom. InconsistentDataError and FormatError derive from
    // IO::Error and must stay above it, or their own codes would never be given.
    // MismatchedDataError and TaskOverflowError have no handler of their own and are reported as
    // unknown errors.
    throw;
  } catch (const InconsistentDataError &e) {
    return resreport_err_inconsistent_update(e.file(), e.line(), task);
  } catch (const FormatError &e) {
    return resreport_err_b_format(e.file(), e.line(), task, e.entry_name.c_str(),
                                  e.entry_signature.c_str());
  } catch (const ZLM::IO::Error &e) {
    return resreport_err_unknown(e.file(), e.line(), task);
  } catch (const ZLM::ZolmaError &e) {
    // This error was reported where it arose, so only its code is handed on; a second report would
    // double the message.
    return e.code();
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}

// Decompresses and buffers a source and applies the update it holds.
void readupdate(zlmtaskt *task, ZLM::IO::AbstractReader &source, int32_t compress)
{
  // Declared before the buffered reader that uses them, so they are destroyed after it. At most
  // one is filled; for any other value of compress the source is read as it is.
  std::optional<ZLM::IO::GZipReader> gzip;
  std::optional<ZLM::IO::ZSTDReader> zstd;
  ZLM::IO::AbstractReader *in = &source;
  if (compress == ZLM_COMPRESS_GZIP) in = &gzip.emplace(source);
  if (compress == ZLM_COMPRESS_ZSTD) in = &zstd.emplace(source);
  ZLM::IO::BufferedReader buffered(*in, kReadBuffer);
  ZLM::baio::ArchiveReader ar(buffered);
  btf_read_update(task, ar);
}

}  // namespace

int32_t btf_boundkey_from_char(uint8_t c)
{
  switch (c) {
  case 'l': return ZLM_BK_LO;
  case 'u': return ZLM_BK_UP;
  case 'x': return ZLM_BK_FX;
  case 'r': return ZLM_BK_RA;
  default: return ZLM_BK_FR;
  }
}

int32_t btf_statuskey_from_char(uint8_t c)
{
  // The position of a letter is its status key, so '?' gives 0 and '<' gives 3. The order of the
  // letters must not change.
  const char *const letters = "?bs<>=!";
  // strchr also finds the ending zero of the text, so without the test a zero byte would be
  // answered with key 7 instead of -1.
  const char *p = c != 0 ? std::strchr(letters, c) : nullptr;
  return p ? static_cast<int32_t>(p - letters) : -1;
}

void btf_read_update(zlmtaskt *task, ZLM::baio::ArchiveReader &ar)
{
  // The first entry has to be the header; an empty archive or another kind of file fails on the
  // name.
  ar.next_entry();
  if (ar.name() != "ZLMUPDATE" || ar.signature() != "I")
    throw FormatError(SRC, __LINE__, ar.name(), ar.signature());
  // The number in the header is read and not used. Building Fields moves the archive past the
  // entry's data, and scalar raises a format error if fewer than four bytes are there.
  Fields(ar).scalar<uint32_t>(0);
  int32_t last = -1;
  for (;;) {
    // An empty name marks the end of the entries and is the only normal way out of the loop.
    if (ar.next_entry().empty()) return;
    const EntryKind kind = lookup(ar.name());
    // Entries may be left out but not repeated or swapped: after "update-c" (9), a second
    // "update-c" or an "add-vars" (1) is refused. The handlers rely on this, for instance to find
    // items appended earlier in the same update.
    if (kind.order < 0 || kind.order <= last)
      throw FormatError(SRC, __LINE__, ar.name(), ar.signature());
    // Comparing the signature before the fields are read lets the handlers take each field by
    // number in a fixed type.
    if (ar.signature() != kind.sig) {
      if (kind.order == 2) throw FormatError(SRC, __LINE__, "", "");
      throw FormatError(SRC, __LINE__, ar.name(), ar.signature());
    }
    // Takes in all the entry's values before apply runs, so the archive stands at the end of the
    // entry when the loop asks for the next one.
    const Fields fields(ar);
    apply(task, kind, fields);
    last = kind.order;
  }
}

ZLMrescodee ZLM_readbupdate(ZLMtask_t task, const char *filename, ZLMint32t compress)
{
  // Done outside the try block, because updateerror reports through the task and needs one that
  // has passed this test.
  if (const int32_t r = zolmadat_checktask(task)) return r;
  try {
    // The file is opened inside the try block, so a failure to open it also comes back as a
    // response code. No exception leaves this function from here on.
    ZLM::IO::FileReader file(task->sys, filename ? filename : "", false);
    readupdate(task, file, compress);
    return ZLM_RES_OK;
  } catch (...) {
    return updateerror(task);
  }
}

ZLMrescodee ZLM_readbupdatehandle(ZLMtask_t task, ZLMhreadfunc func, void *handle,
                                  ZLMint32t compress)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // A null read function is refused before a reader is built on it.
  if (!func) return resreport_err_unknown(SRC, __LINE__, task);
  try {
    // Wraps the caller's function and handle as a reader, after which the path is the same as for
    // a file.
    ZLM::IO::Reader reader(task->sys, handle, func, nullptr);
    readupdate(task, reader, compress);
    return ZLM_RES_OK;
  } catch (...) {
    return updateerror(task);
  }
}
