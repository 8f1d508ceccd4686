// Binary solution file (zolmabtf.h): the writer of a task's sizes,
// patterns, defined solutions, names and information items, the reader
// that puts the solutions and information items of such a file back into
// the task it was written for, and the exported ZLM_writebsolution,
// ZLM_writebsolutionhandle and ZLM_readbsolution.
//
// Only the interior solution holds cone duals, ACC duals and semidefinite
// values. The blocks of the other solutions carry zeros in their place (the
// layout of the file does not depend on the solution), and the reader does
// not try to store those zeros into solutions that cannot hold them.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmabtf.h"
#include "zolma/formats/zolmafmtbuf.h"
#include "zolma/formats/zolmataskfmt.h"
#include "zolma/messages/constnames.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

// Handed, with __LINE__, to the errors raised here as their source position.
const char *const SRC = "src/zolma/zolmabtf";
constexpr int kLevel = 3;
constexpr uint64_t kReadBuffer = 65536;
// Indexed by the solution number in both directions: writeblock takes kPrefix[s], and
// btf_read_solution turns a matching entry name back into s. Reordering the names would put the
// values of one solution into another.
const char *const kPrefix[3] = {"sol/interior", "sol/basic", "sol/integer"};

// Packed length of a semidefinite variable, formed as the file defines it.
uint64_t packedlength(int32_t d)
{
  // A variable of dimension 3 has 3 * 4 / 2 = 6 packed entries. The product is 32-bit unsigned and
  // is exact up to d = 65535. The writer and the reader's pattern check both call this function,
  // so they compare lengths formed the same way.
  return static_cast<uint32_t>(static_cast<uint32_t>(d) * static_cast<uint32_t>(d + 1)) / 2;
}

// Whether a solution of this status carries its primal and its dual part.
bool primalpart(int32_t solsta)
{
  // A certificate of primal infeasibility is made of dual values, so there are no primal values to
  // write for it.
  return solsta != ZLM_SOL_STA_PRIM_INFEAS_CER && solsta != ZLM_SOL_STA_PRIM_ILLPOSED_CER;
}

// With ZLM_SOL_STA_DUAL_INFEAS_CER, for example, the interior block has its primal entries but no
// dobj and no dual entries. The reader does not repeat this test: it takes whichever entries are
// there.
bool dualpart(int32_t s, int32_t solsta)
{
  return s != ZLM_SOL_ITG && solsta != ZLM_SOL_STA_DUAL_INFEAS_CER &&
         solsta != ZLM_SOL_STA_DUAL_ILLPOSED_CER && solsta != ZLM_SOL_STA_INTEGER_OPTIMAL;
}

// ---- Writer -------------------------------------------------------------------------

template <class T>
void item(ZLM::baio::ArchiveWriter &ar, const T *data, int64_t n)
{
  ar.write(data, sizeof(T), static_cast<uint64_t>(n));
}

// The bytes of value go out as they are, so sig has to describe the type T: the reader fetches 4
// bytes for an "I" and 8 for an "L" or "d". Callers cast to the matching type for this reason.
template <class T>
void scalar(ZLM::baio::ArchiveWriter &ar, const char *name, const char *sig, T value)
{
  ar.begin_entry(name, sig);
  ar.write(&value, sizeof(T), 1);
}

// codes is scratch space that must hold at least n letters. writeblock sizes it for the largest of
// the variable, constraint and cone counts, so one array serves all three calls.
void letters(ZLM::baio::ArchiveWriter &ar, const std::string &name, const int32_t *keys,
             int64_t n, zolmafmt_array<char> &codes)
{
  for (int64_t i = 0; i < n; ++i) codes[i] = taskfmt_statuskey_code(keys[i]);
  ar.begin_entry_sv(name, "[B");
  item(ar, codes.data(), n);
}

void doubles(ZLM::baio::ArchiveWriter &ar, const std::string &name, const double *v, int64_t n)
{
  ar.begin_entry_sv(name, "[d");
  item(ar, v, n);
}

// Counts are taken from the task once, at construction, and are not refreshed. Build a new Sizes
// if the task has changed in between.
struct Sizes {
  int32_t n, p, m, k;
  int64_t a;
  explicit Sizes(const zlmtaskt *task)
      : n(zolmadat_getnumvar(task)), p(zolmadat_getnumbarvar(task)), m(zolmadat_getnumcon(task)),
        k(zolmadat_getnumcone(task)), a(zolmaacc_getnumacc(task))
  {
  }
};

void writeblock(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar, const Sizes &z, int32_t s,
                int64_t lenbar)
{
  sysenvt *sys = task->sys;
  const bool itg = s == ZLM_SOL_ITG;
  const int64_t dimacc = zolmaacc_getdimtot(task);
  zolmafmt_array<int32_t> skx(sys, z.n), skc(sys, z.m), skn(sys, z.k);
  // For the integer solution the dual arrays have length zero. dualpart is false for that
  // solution, so nothing below writes from them.
  zolmafmt_array<double> xx(sys, z.n), xc(sys, z.m), slx(sys, itg ? 0 : z.n),
      sux(sys, itg ? 0 : z.n), snx(sys, itg ? 0 : z.n), y(sys, itg ? 0 : z.m),
      slc(sys, itg ? 0 : z.m), suc(sys, itg ? 0 : z.m), doty(sys, itg ? 0 : dimacc);
  int32_t prosta = 0, solsta = 0;
  zolmaerror_check(ZLM_getsolutionnew(task, s, &prosta, &solsta, skc.data(), skx.data(), skn.data(),
                                      xc.data(), xx.data(), y.data(), slc.data(), suc.data(),
                                      slx.data(), sux.data(), snx.data(), doty.data()));
  // Statuses are stored by name, not by number. The reader finds the number again by searching the
  // same two name tables.
  const char *pname = taskfmt_prosta_name(prosta), *sname = taskfmt_solsta_name(solsta);
  const bool primal = primalpart(solsta), dual = dualpart(s, solsta);
  const std::string prefix = kPrefix[s];
  // The order of the entries from here on is part of the format. readblock steps forward through
  // them and never goes back, so moving an entry here needs the same move there.
  ar.begin_entry_sv(prefix, "[B[B");
  ar.write_cstring(pname ? pname : "UNKNOWN");
  ar.write_cstring(sname ? sname : "UNKNOWN");
  double obj = 0.0;
  if (primal) {
    zolmaerror_check(ZLM_getprimalobj(task, s, &obj));
    scalar(ar, (prefix + "/pobj").c_str(), "d", obj);
  }
  if (dual) {
    zolmaerror_check(ZLM_getdualobj(task, s, &obj));
    scalar(ar, (prefix + "/dobj").c_str(), "d", obj);
  }
  zolmafmt_array<char> codes(sys, std::max({z.n, z.m, z.k}));
  // Written even when there are no variables, because readblock requires this entry. The
  // constraint, cone and ACC entries are left out when their count is zero.
  letters(ar, prefix + "/var/sta", skx.data(), z.n, codes);
  if (primal) doubles(ar, prefix + "/var/primal", xx.data(), z.n);
  if (dual) {
    // The third vector, snx, is present only if the task has cones. The signature tells the reader
    // whether to expect two vectors or three.
    ar.begin_entry_sv(prefix + "/var/dual", z.k > 0 ? "[d[d[d" : "[d[d");
    item(ar, slx.data(), z.n);
    item(ar, sux.data(), z.n);
    if (z.k > 0) item(ar, snx.data(), z.n);
  }
  if (z.p > 0) {
    // The basic and integer solutions hold no semidefinite values: zeros.
    zolmafmt_array<double> bar(sys, lenbar);
    if (primal) {
      // The slice from 0 to z.p covers all semidefinite variables, packed one after another;
      // lenbar is their total length.
      if (s == ZLM_SOL_ITR) zolmaerror_check(ZLM_getbarxslice(task, s, 0, z.p, lenbar, bar.data()));
      doubles(ar, prefix + "/barvar/primal", bar.data(), lenbar);
    }
    // The same buffer serves the primal and the dual values. The primal ones must be written out
    // before this call replaces them.
    if (dual) {
      if (s == ZLM_SOL_ITR) zolmaerror_check(ZLM_getbarsslice(task, s, 0, z.p, lenbar, bar.data()));
      doubles(ar, prefix + "/barvar/dual", bar.data(), lenbar);
    }
  }
  if (z.m > 0) {
    letters(ar, prefix + "/con/sta", skc.data(), z.m, codes);
    if (primal) doubles(ar, prefix + "/con/primal", xc.data(), z.m);
    if (dual) {
      ar.begin_entry_sv(prefix + "/con/dual", "[d[d[d");
      item(ar, y.data(), z.m);
      item(ar, slc.data(), z.m);
      item(ar, suc.data(), z.m);
    }
  }
  if (z.k > 0) letters(ar, prefix + "/cone/sta", skn.data(), z.k, codes);
  if (dual && z.a > 0) doubles(ar, prefix + "/acc/dual", doty.data(), dimacc);
}

using NameGetter = const char *(*)(const zlmtaskt *, int64_t);

// The entry holds all lengths first and then the names joined without separators: "x" and "yy"
// become the lengths 1 and 2 and the text "xyy". With n = 0 the entry is still written, with both
// items empty.
void namelist(const zlmtaskt *task, ZLM::baio::ArchiveWriter &ar, const char *entry, int64_t n,
              NameGetter name)
{
  zolmafmt_array<uint32_t> lengths(task->sys, n);
  std::string text;
  for (int64_t i = 0; i < n; ++i) {
    const char *s = name(task, i);
    lengths[i] = static_cast<uint32_t>(std::strlen(s));
    text += s;
  }
  ar.begin_entry(entry, "[I[B");
  item(ar, lengths.data(), n);
  ar.write_sv(text);
}

template <class T>
void infoitems(ZLM::baio::ArchiveWriter &ar, const char *entry, const char *sig, int32_t n,
               const char *(*name)(int32_t), const T *values)
{
  std::string lengths, text;
  for (int32_t i = 0; i < n; ++i) {
    const char *s = name(i);
    // Each length takes a single byte, so a name may have at most 255 characters. readinfo reads
    // the byte back as unsigned.
    lengths += static_cast<char>(std::strlen(s));
    text += s;
  }
  ar.begin_entry(entry, sig);
  ar.write_sv(lengths);
  ar.write_sv(text);
  item(ar, values, n);
}

// ---- Reader -------------------------------------------------------------------------

[[noreturn]] void formaterror(ZLM::baio::ArchiveReader &ar, int line)
{
  // Names the entry the archive stands on, so call this before moving to another one. Being
  // noreturn, it also lets statusvalue end without a return statement.
  throw ZLM::btf::FormatError(SRC, line, ar.name(), ar.signature());
}

// Reads exactly n bytes of the next item of the current entry.
void readitem(ZLM::baio::ArchiveReader &ar, void *buffer, uint64_t n, int line)
{
  // Every call moves on to a new item, so two calls never share one. A read may deliver fewer
  // bytes than asked for, hence the loop; a read of 0 means that the data ended, and ending before
  // n bytes is a format error.
  ar.next_value();
  uint64_t got = 0;
  while (got < n) {
    const uint64_t r = ar.read(static_cast<char *>(buffer) + got, n - got);
    if (r == 0) break;
    got += r;
  }
  if (got < n) formaterror(ar, line);
}

// Reads and drops every item of the current entry.
void drainentry(ZLM::baio::ArchiveReader &ar)
{
  char block[4096];
  // A code of 0 marks the end of the entry's items. Each item is read until it gives no more bytes
  // before the next one is asked for.
  while (ar.next_value().code != 0)
    while (ar.read(block, sizeof block) > 0) {
    }
}

std::string readtext(ZLM::baio::ArchiveReader &ar)
{
  std::string text;
  ar.next_value();
  ar.read_all(text);
  return text;
}

// True when the entry on offer has this name; its signature must then be
// the given one.
bool offered(ZLM::baio::ArchiveReader &ar, std::string_view name, std::string_view sig, int line)
{
  // Optional entries depend on next_entry offering the same entry again while none of its items
  // has been read. If a block has no objectives, its /var/sta entry is looked at for /pobj, then
  // for /dobj, and is still there for its own test.
  ar.next_entry();
  if (ar.name() != name) return false;
  if (ar.signature() != sig) formaterror(ar, line);
  return true;
}

// N is the number of status values, numbered from 0, and name must give a string for each of them.
// A text that matches none is a format error.
template <size_t N>
int32_t statusvalue(ZLM::baio::ArchiveReader &ar, const std::string &text,
                    const char *(*name)(int32_t), int line)
{
  for (int32_t v = 0; v < static_cast<int32_t>(N); ++v)
    if (text == name(v)) return v;
  formaterror(ar, line);
}

// One solution block: what the file holds for it, each vector empty unless
// its entry was read.
struct Block {
  // An empty vector is how install knows that there is nothing to store. A vector whose count in
  // the task is zero looks the same as one whose entry was absent, and is skipped as well.
  int32_t s = 0, prosta = 0, solsta = 0;
  zolmafmt_array<int32_t> skx, skc;
  zolmafmt_array<double> xx, slx, sux, snx, barx, bars, xc, y, slc, suc, doty;
  Block(sysenvt *sys)
      : skx(sys, 0), skc(sys, 0), xx(sys, 0), slx(sys, 0), sux(sys, 0), snx(sys, 0),
        barx(sys, 0), bars(sys, 0), xc(sys, 0), y(sys, 0), slc(sys, 0), suc(sys, 0),
        doty(sys, 0)
  {
  }
};

// codes is scratch space for at least n letters and is overwritten by each call. The letters are
// turned back into status keys, the reverse of what letters does.
void readkeys(ZLM::baio::ArchiveReader &ar, zolmafmt_array<int32_t> &keys, int64_t n,
              zolmafmt_array<uint8_t> &codes, int line)
{
  readitem(ar, codes.data(), static_cast<uint64_t>(n), line);
  keys.resize(n);
  for (int64_t i = 0; i < n; ++i) keys[i] = taskfmt_statuskey_fromcode(codes[i]);
}

void readvector(ZLM::baio::ArchiveReader &ar, zolmafmt_array<double> &v, int64_t n, int line)
{
  v.resize(n);
  readitem(ar, v.data(), static_cast<uint64_t>(n) * sizeof(double), line);
}

struct ReadSizes {
  // z has to stay declared before packed: members are initialized in declaration order, and the
  // length of packed comes from z.p. The contents of packed and the sum s are filled in later by
  // btf_read_solution, before any block is read.
  Sizes z;
  int64_t t;
  zolmafmt_array<uint64_t> packed;  // p packed lengths
  uint64_t s = 0;                   // their sum
  ReadSizes(zlmtaskt *task)
      : z(task), t(zolmaacc_getdimtot(task)), packed(task->sys, z.p)
  {
  }
};

void readblock(zlmtaskt *task, ZLM::baio::ArchiveReader &ar, const ReadSizes &rs, Block &b)
{
  const Sizes &z = rs.z;
  // The caller has already moved to this entry and matched its name, so only the signature is left
  // to check.
  if (ar.signature() != "[B[B") formaterror(ar, __LINE__);
  // Copied, because the name the archive reports changes as soon as the next entry is reached.
  const std::string prefix(ar.name());
  // The two reads run from left to right, so the first item is the problem status and the second
  // the solution status.
  const std::string pname = readtext(ar), sname = readtext(ar);
  b.prosta = statusvalue<9>(ar, pname, taskfmt_prosta_name, __LINE__);
  b.solsta = statusvalue<10>(ar, sname, taskfmt_solsta_name, __LINE__);
  double obj = 0.0;
  zolmafmt_array<uint8_t> codes(task->sys, std::max({z.n, z.m, z.k}));
  // The objective values are read only to get past them. They land in a local variable and are not
  // stored in the task.
  ar.next_entry();
  if (ar.name() == prefix + "/pobj" && ar.signature() == "d") readitem(ar, &obj, 8, __LINE__);
  ar.next_entry();
  if (ar.name() == prefix + "/dobj" && ar.signature() == "d") readitem(ar, &obj, 8, __LINE__);
  if (!offered(ar, prefix + "/var/sta", "[B", __LINE__))
    formaterror(ar, __LINE__);
  readkeys(ar, b.skx, z.n, codes, __LINE__);
  if (offered(ar, prefix + "/var/primal", "[d", __LINE__)) readvector(ar, b.xx, z.n, __LINE__);
  // offered accepts one signature only, so this entry, which may have two or three vectors, is
  // checked by hand.
  ar.next_entry();
  if (ar.name() == prefix + "/var/dual") {
    const bool three = ar.signature() == "[d[d[d";
    if (!three && ar.signature() != "[d[d") formaterror(ar, __LINE__);
    readvector(ar, b.slx, z.n, __LINE__);
    readvector(ar, b.sux, z.n, __LINE__);
    if (three) readvector(ar, b.snx, z.n, __LINE__);
  }
  const int64_t s = static_cast<int64_t>(rs.s);
  // Without semidefinite variables the name is not even looked at, and the entry on offer waits
  // for the tests that follow.
  if (z.p > 0 && offered(ar, prefix + "/barvar/primal", "[d", __LINE__))
    readvector(ar, b.barx, s, __LINE__);
  if (z.p > 0 && offered(ar, prefix + "/barvar/dual", "[d", __LINE__))
    readvector(ar, b.bars, s, __LINE__);
  if (offered(ar, prefix + "/con/sta", "[B", __LINE__)) readkeys(ar, b.skc, z.m, codes, __LINE__);
  if (offered(ar, prefix + "/con/primal", "[d", __LINE__)) readvector(ar, b.xc, z.m, __LINE__);
  if (offered(ar, prefix + "/con/dual", "[d[d[d", __LINE__)) {
    readvector(ar, b.y, z.m, __LINE__);
    readvector(ar, b.slc, z.m, __LINE__);
    readvector(ar, b.suc, z.m, __LINE__);
  }
  // Cone status keys are read into the scratch array and dropped: Block has no place for them and
  // install stores none.
  if (offered(ar, prefix + "/cone/sta", "[B", __LINE__))
    readitem(ar, codes.data(), static_cast<uint64_t>(z.k), __LINE__);
  if (offered(ar, prefix + "/acc/dual", "[d", __LINE__)) readvector(ar, b.doty, rs.t, __LINE__);
}

using WholePut = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, const ZLMrealt *);

void put(zlmtaskt *task, int32_t s, WholePut f, const zolmafmt_array<double> &v)
{
  if (v.size() > 0) zolmaerror_check(f(task, s, v.data()));
}

// Stores a block into its solution. Cone duals, ACC duals and semidefinite
// values go only into the interior solution, the one that holds them.
void install(zlmtaskt *task, const ReadSizes &rs, const Block &b, bool set_status)
{
  const int32_t s = b.s;
  const bool interior = s == ZLM_SOL_ITR;
  // The solution must exist before values are put into it, since btf_read_solution deleted the
  // earlier ones.
  zolmaerror_check(zolmasol_alloc(task, s));
  put(task, s, ZLM_putxx, b.xx);
  put(task, s, ZLM_putslx, b.slx);
  put(task, s, ZLM_putsux, b.sux);
  if (interior) put(task, s, ZLM_putsnx, b.snx);
  put(task, s, ZLM_putxc, b.xc);
  put(task, s, ZLM_putslc, b.slc);
  put(task, s, ZLM_putsuc, b.suc);
  put(task, s, ZLM_puty, b.y);
  if (b.skx.size() > 0) zolmaerror_check(ZLM_putskx(task, s, b.skx.data()));
  if (b.skc.size() > 0) zolmaerror_check(ZLM_putskc(task, s, b.skc.data()));
  // o is where the values of ACC i start in the joined vector. The step adds the dimension of i
  // before i itself moves on: with dimensions 3 and 2, the second ACC starts at 3.
  if (interior && b.doty.size() > 0)
    for (int64_t i = 0, o = 0; i < rs.z.a; o += zolmaacc_getdim(task, i), ++i)
      zolmaerror_check(ZLM_putaccdoty(task, s, i, b.doty.data() + o));
  // The offset runs over packed lengths here: with dimensions 3 and 2 these are 6 and 3, so the
  // second variable starts at 6.
  if (interior && b.barx.size() > 0)
    for (int32_t j = 0, o = 0; j < rs.z.p; o += static_cast<int32_t>(rs.packed[j]), ++j)
      zolmaerror_check(ZLM_putbarxj(task, s, j, b.barx.data() + o));
  if (interior && b.bars.size() > 0)
    for (int32_t j = 0, o = 0; j < rs.z.p; o += static_cast<int32_t>(rs.packed[j]), ++j)
      zolmaerror_check(ZLM_putbarsj(task, s, j, b.bars.data() + o));
  // Without set_status the two statuses from the file are not stored, though readblock has already
  // checked their names.
  if (set_status) {
    zolmasol_setprosta(task, s, b.prosta);
    zolmasol_setsolsta(task, s, b.solsta);
  }
}

template <class T>
void readinfo(zlmtaskt *task, ZLM::baio::ArchiveReader &ar,
              bool (*fromname)(const char *, size_t, bool, int32_t *), T *items)
{
  std::string lengths;
  ar.next_value();
  ar.read_all(lengths);
  uint64_t total = 0;
  // The bytes are taken as unsigned, so that lengths from 128 to 255 do not count as negative.
  // Lengths 3 and 2 give a total of 5 characters, and there is one value per length byte.
  for (unsigned char c : lengths) total += c;
  std::string names(total, '\0');
  zolmafmt_array<T> values(task->sys, static_cast<int64_t>(lengths.size()));
  ar.next_value();
  // r starts at 1 only to let the loop begin; afterwards it is the size of the last read, and 0
  // ends the loop.
  for (uint64_t got = 0, r = 1; got < total && r > 0; got += r)
    r = ar.read(names.data() + got, total - got);
  ar.next_value();
  for (uint64_t got = 0, r = 1, n = values.bytes(); got < n && r > 0; got += r)
    r = ar.read(reinterpret_cast<char *>(values.data()) + got, n - got);
  size_t offset = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    const auto len = static_cast<unsigned char>(lengths[i]);
    // Items are matched by name and not by position, so the file's order need not be that of the
    // task's array. A name that fromname does not recognize is skipped, but offset still passes
    // over its characters to keep the later names aligned.
    int32_t index = -1;
    if (fromname(names.data() + offset, len, false, &index))
      items[index] = values[static_cast<int64_t>(i)];
    offset += len;
  }
}

// The stream stack of the exported functions: a file or the caller's
// function, then a compressor or decompressor of level 3 when asked.
class Output {
public:
  // The compressor is made in its member's initializer: emplaced into the
  // empty member in the body, it read to GCC as the reset of a member that
  // may be uninitialized.
  Output(ZLM::IO::AbstractWriter &target, int32_t compress)
      : gzip_(compress == ZLM_COMPRESS_GZIP
                  ? std::optional<ZLM::IO::GZipWriter>(std::in_place, target, kLevel)
                  : std::nullopt),
        zstd_(compress == ZLM_COMPRESS_ZSTD
                  ? std::optional<ZLM::IO::ZSTDWriter>(std::in_place, target, kLevel)
                  : std::nullopt),
        out_(gzip_   ? static_cast<ZLM::IO::AbstractWriter *>(&*gzip_)
             : zstd_ ? static_cast<ZLM::IO::AbstractWriter *>(&*zstd_)
                     : &target)
  {}
  ZLM::IO::AbstractWriter &out() { return *out_; }
  // Closes only the top of the stack: the compressor if there is one, else the target itself. It
  // has to run before the target is closed, because a compressor still passes on its last bytes
  // when it ends.
  void finish() { out_->close(); }

private:
  // out_ must stay the last member, since its initializer looks at the other two. It may point
  // into this very object, so an Output must not be copied or moved. A compress value that matches
  // neither format leaves both empty, and the data goes out uncompressed.
  std::optional<ZLM::IO::GZipWriter> gzip_;
  std::optional<ZLM::IO::ZSTDWriter> zstd_;
  ZLM::IO::AbstractWriter *out_;
};

// The code of the exception being handled for ZLM_writebsolution and
// ZLM_readbsolution.
int32_t solutionerror(zlmtaskt *task)
{
  // The bare throw raises the current exception again so that its type can be sorted out here.
  // Call this only from inside a catch block: with no exception in flight, the throw ends the
  // program.
  try {
    throw;
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  } catch (const std::bad_alloc &) {
    return resreport_err_space(SRC, __LINE__, task);
  } catch (const ZLM::btf::VersionMismatchError &e) {
    return resreport_err_server_version_mismatch(e.file(), e.line(), task, e.major, e.minor);
  } catch (const ZLM::IO::Error &e) {
    return resreport_err_unknown(e.file(), e.line(), task);
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}

}  // namespace

ZLM::btf::VersionMismatchError::VersionMismatchError(const char *file, int line, int32_t major_,
                                                     int32_t minor_, int32_t revision_)
    : Error(file, line), major(major_), minor(minor_), revision(revision_),
      message(fmt::format("Exception: Got version {}.{}.{}", major_, minor_, revision_))
{
}

// ---- Writer entries ------------------------------------------------------------------

void btf_write_solution_blocks(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  const Sizes z(task);
  zolmafmt_array<uint64_t> dims(task->sys, z.a), pattern(task->sys, z.p);
  for (int64_t i = 0; i < z.a; ++i) dims[i] = static_cast<uint64_t>(zolmaacc_getdim(task, i));
  int64_t lenbar = 0;
  for (int32_t j = 0; j < z.p; ++j) {
    // Dimensions 3 and 2 give the pattern 6, 3 and lenbar 9, the length of each /barvar vector in
    // the blocks.
    pattern[j] = packedlength(zolmadat_getdimbarvar(task, j));
    lenbar += static_cast<int64_t>(pattern[j]);
  }
  int32_t defined[3] = {0, 0, 0};
  for (int32_t s = 0; s < 3; ++s) zolmaerror_check(ZLM_solutiondef(task, s, &defined[s]));
  if (z.p > 0) {
    ar.begin_entry("barvar/pattern", "[L");
    item(ar, pattern.data(), z.p);
  }
  if (z.a > 0) {
    ar.begin_entry("acc/pattern", "[L");
    item(ar, dims.data(), z.a);
  }
  // Solutions that are not defined leave no trace in the file. The patterns come before the blocks
  // because the reader needs the packed lengths to size the semidefinite vectors.
  for (int32_t s = 0; s < 3; ++s)
    if (defined[s]) writeblock(task, ar, z, s, lenbar);
}

// Leaves the archive open: the empty entry that ends it is added by btf_write_solution_stream, so
// other callers must end the archive themselves.
void btf_write_solution(zlmtaskt *task, ZLM::baio::ArchiveWriter &ar)
{
  const Sizes z(task);
  int32_t major = 0, minor = 0, revision = 0;
  zolmaerror_check(ZLM_getversion(&major, &minor, &revision));
  ar.begin_entry("ZLMSOLN", "[B");
  ar.write_sv(fmt::format("Written by ZOLMA {}.{}.{}\n", major, minor, revision));
  ar.begin_entry("version", "III");
  // This is the version of the file layout, separate from the program version in the text above.
  // btf_read_solution_archive compares its first two numbers with its own limit, so a change here
  // has to be matched there.
  for (const uint32_t v : {10u, 2u, 0u}) ar.write(&v, 4, 1);
  scalar(ar, "numvar", "I", static_cast<uint32_t>(z.n));
  scalar(ar, "numbarvar", "I", static_cast<uint32_t>(z.p));
  scalar(ar, "numcon", "I", static_cast<uint32_t>(z.m));
  scalar(ar, "numcone", "I", static_cast<uint32_t>(z.k));
  scalar(ar, "numacc", "L", static_cast<uint64_t>(z.a));
  btf_write_solution_blocks(task, ar);
  namelist(task, ar, "name/var", z.n, zolmanam_getvarname);
  namelist(task, ar, "name/barvar", z.p, zolmanam_getbarvarname);
  namelist(task, ar, "name/con", z.m, zolmanam_getconname);
  namelist(task, ar, "name/cone", z.k, zolmanam_getconename);
  namelist(task, ar, "name/acc", z.a, zolmanam_getaccname);
  ar.begin_entry("name/problem", "[B");
  ar.write_cstring(task->taskname ? task->taskname : "");
  ar.begin_entry("name/objective", "[B");
  ar.write_cstring(zolmanam_getobjname(task));
  infoitems(ar, "inf/f64", "[B[B[d", ZOLMA_NUM_DINF, constnames_dinfitem_name, task->dinf);
  infoitems(ar, "inf/i32", "[B[B[i", ZOLMA_NUM_IINF, constnames_iinfitem_name, task->iinf);
  infoitems(ar, "inf/i64", "[B[B[l", ZOLMA_NUM_LIINF, constnames_liinfitem_name, task->liinf);
}

void btf_write_solution_stream(zlmtaskt *task, ZLM::IO::AbstractWriter &writer)
{
  ZLM::baio::ArchiveWriter ar(writer);
  btf_write_solution(task, ar);
  // The reader's last check insists on this entry with an empty name; without it the file is
  // refused.
  ar.begin_entry("", "");
}

// ---- Reader entries ------------------------------------------------------------------

void btf_read_solution_stream(zlmtaskt *task, ZLM::IO::BufferedReader &reader,
                              int32_t set_status)
{
  ZLM::baio::ArchiveReader ar(reader);
  btf_read_solution_archive(task, ar, set_status != 0);
}

void btf_read_solution_archive(zlmtaskt *task, ZLM::baio::ArchiveReader &ar, bool set_status)
{
  if (!offered(ar, "ZLMSOLN", "[B", __LINE__)) formaterror(ar, __LINE__);
  drainentry(ar);
  if (!offered(ar, "version", "III", __LINE__)) formaterror(ar, __LINE__);
  uint32_t version[3] = {0, 0, 0};
  for (uint32_t &v : version) readitem(ar, &v, 4, __LINE__);
  // The revision plays no part: 10.2 with any revision and everything lower, such as 9.9, is
  // accepted, while 10.3 and 11.0 are refused.
  if (version[0] > 10 || (version[0] == 10 && version[1] > 2))
    throw ZLM::btf::VersionMismatchError(SRC, __LINE__, static_cast<int32_t>(version[0]),
                                         static_cast<int32_t>(version[1]),
                                         static_cast<int32_t>(version[2]));
  btf_read_solution(task, ar, set_status);
}

// Expects an archive that has just passed the version entry, so that numvar comes next.
void btf_read_solution(zlmtaskt *task, ZLM::baio::ArchiveReader &ar, bool set_status)
{
  ReadSizes rs(task);
  const Sizes &z = rs.z;
  // Whatever solutions the task had are removed first, so afterwards it holds only those of the
  // file. They are gone even when a check further down throws.
  for (int32_t s = 0; s < 3; ++s)
    if (zolmasol_isdefined(task, s)) zolmasol_delete(task, s);

  uint32_t counts[4] = {0, 0, 0, 0};
  uint64_t numacc = 0;
  const char *const names[4] = {"numvar", "numbarvar", "numcon", "numcone"};
  for (int k = 0; k < 4; ++k) {
    if (!offered(ar, names[k], "I", __LINE__)) formaterror(ar, __LINE__);
    readitem(ar, &counts[k], 4, __LINE__);
  }
  if (!offered(ar, "numacc", "L", __LINE__)) formaterror(ar, __LINE__);
  readitem(ar, &numacc, 8, __LINE__);
  // Values can be put back only into a task of the same shape, so all five counts have to agree
  // before any vector is read.
  if (counts[0] != static_cast<uint32_t>(z.n) || counts[1] != static_cast<uint32_t>(z.p) ||
      counts[2] != static_cast<uint32_t>(z.m) || counts[3] != static_cast<uint32_t>(z.k) ||
      numacc != static_cast<uint64_t>(z.a))
    throw ZLM::btf::SolutionMismatchError(SRC, __LINE__);

  if (offered(ar, "barvar/pattern", "[L", __LINE__)) {
    readitem(ar, rs.packed.data(), rs.packed.bytes(), __LINE__);
    for (int32_t j = 0; j < z.p; ++j) {
      if (rs.packed[j] != packedlength(zolmadat_getdimbarvar(task, j)))
        throw ZLM::btf::SolutionMismatchError(SRC, __LINE__);
      rs.s += rs.packed[j];
    }
  }
  if (offered(ar, "acc/pattern", "[L", __LINE__)) {
    zolmafmt_array<uint64_t> dims(task->sys, z.a);
    readitem(ar, dims.data(), dims.bytes(), __LINE__);
    for (int64_t i = 0; i < z.a; ++i)
      if (dims[i] != static_cast<uint64_t>(zolmaacc_getdim(task, i)))
        throw ZLM::btf::SolutionMismatchError(SRC, __LINE__);
  }
  // Blocks may come in any order. The first entry that is not a solution ends the loop and stays
  // on offer for the name tests below. Each block is installed before the next is read, so a later
  // failure leaves the earlier ones in the task.
  for (;;) {
    ar.next_entry();
    int32_t s = -1;
    for (int32_t k = 0; k < 3; ++k)
      if (ar.name() == kPrefix[k]) s = k;
    if (s < 0) break;
    // A new Block for each solution keeps vectors of the previous one from being stored where the
    // file has no entry for them.
    Block block(task->sys);
    block.s = s;
    readblock(task, ar, rs, block);
    install(task, rs, block, set_status);
  }
  // Names are passed over and do not change those of the task.
  for (const char *name : {"name/var", "name/barvar", "name/con", "name/cone", "name/acc"})
    if (offered(ar, name, "[I[B", __LINE__)) drainentry(ar);
  for (const char *name : {"name/problem", "name/objective"})
    if (offered(ar, name, "[B", __LINE__)) drainentry(ar);
  if (offered(ar, "inf/f64", "[B[B[d", __LINE__))
    readinfo(task, ar, constnames_dinfitem_fromname, task->dinf);
  if (offered(ar, "inf/i32", "[B[B[i", __LINE__))
    readinfo(task, ar, constnames_iinfitem_fromname, task->iinf);
  if (offered(ar, "inf/i64", "[B[B[l", __LINE__))
    readinfo(task, ar, constnames_liinfitem_fromname, task->liinf);
  if (!ar.next_entry().empty() || !ar.name().empty()) formaterror(ar, __LINE__);
}

// ---- Exported functions ---------------------------------------------------------------

ZLMrescodee ZLM_writebsolution(ZLMtask_t task, const char *filename, ZLMint32t compress)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  try {
    ZLM::IO::FileWriter file(task->sys, filename ? filename : "", false, false);
    Output out(file, compress);
    btf_write_solution_stream(task, out.out());
    // Order matters: finish lets a compressor send its remaining bytes to the file, which is
    // closed only after that.
    out.finish();
    file.close();
    return ZLM_RES_OK;
  } catch (...) {
    return solutionerror(task);
  }
}

ZLMrescodee ZLM_writebsolutionhandle(ZLMtask_t task, ZLMhwritefunc func, void *handle,
                                     ZLMint32t compress)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  try {
    // The bytes go to the caller's function, so there is no file to close here. Exceptions do not
    // pass through solutionerror: whatever is thrown is reported through resreport_err_unknown.
    ZLM::IO::Writer writer(task->sys, handle, func, nullptr, nullptr);
    Output out(writer, compress);
    btf_write_solution_stream(task, out.out());
    out.finish();
    return ZLM_RES_OK;
  } catch (const ZLM::IO::Error &e) {
    return resreport_err_unknown(e.file(), e.line(), task);
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}

ZLMrescodee ZLM_readbsolution(ZLMtask_t task, const char *filename, ZLMint32t compress)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  try {
    // Each layer reads from the one declared before it, and locals are destroyed in reverse order,
    // so every reader goes away before its source. Keep the declarations in this order.
    ZLM::IO::FileReader file(task->sys, filename ? filename : "", false);
    std::optional<ZLM::IO::GZipReader> gzip;
    std::optional<ZLM::IO::ZSTDReader> zstd;
    ZLM::IO::AbstractReader *source = &file;
    // The format is taken from compress alone and not from the file's contents; with any other
    // value the file is read as it is.
    if (compress == ZLM_COMPRESS_ZSTD) source = &zstd.emplace(file);
    if (compress == ZLM_COMPRESS_GZIP) source = &gzip.emplace(file);
    ZLM::IO::BufferedReader buffered(*source, kReadBuffer);
    ZLM::baio::ArchiveReader ar(buffered);
    // Statuses in the file are not put into the task here. Callers that want them go through
    // btf_read_solution_stream or the archive function with set_status on.
    btf_read_solution_archive(task, ar, false);
    return ZLM_RES_OK;
  } catch (...) {
    return solutionerror(task);
  }
}
