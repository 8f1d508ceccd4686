// The MPS reader: the meaning of every section of an MPS file (strict fixed,
// relaxed fixed or free form; the line layer is readmps) and the building of
// the task through its exported functions: rows and columns of A, the
// objective row with its constant, right-hand sides, ranges, bounds and
// integrality, quadratic objective and constraint terms, indicator
// constraints (stored as disjunctive constraints over two affine
// expressions) and legacy cones. Finished columns go to the task in
// batches; a new row is named with one probe of the name index, and the
// columns are found by their names in a table of the reader's own.
//
// Input: an empty task and a system-file stream. Result: 0, or the code of
// the first failure, reported once (most with the location of the line).
// Nothing is rolled back: on failure the task keeps what the lines before
// the failing one stored, and the final steps (default binary bounds, the
// objective constant, the objective's quadratic terms, the removal of free
// rows) are not made.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cpub/hashtabl.h"
#include "cpub/sysenv.h"
#include "sprmat/sprmat.h"
#include "zolma.h"
#include "zolma/formats/readmps.h"
#include "zolma/formats/zolmareadwrite.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmamps";
constexpr double INF = 1e30;
constexpr int64_t STATS_STEP = 100000000;
// Nonzeros of finished columns gathered before they go to the task at once.
constexpr size_t BATCH = size_t{1} << 16;
// New continuous columns whose default bounds go to the task in one list.
constexpr int32_t PENDING = 4096;
// Up to this many rows the row index stays in the cache through the
// COLUMNS section, and its slots are not requested ahead of the lookups.
constexpr int32_t CACHED_ROWS = 4096;

const char *const kSectionNames[] = {
    "NAME",     "OBJSENSE", "OBJNAME",  "ROWS",     "COLUMNS",    "RHS",      "RANGES", "BOUNDS",
    "SETS",     "QUADOBJ",  "QSECTION", "QMATRIX",  "QCMATRIX",   "INDICATORS", "CSECTION",
    "ENDATA",
};

struct qentry {
  int32_t i, j;
  double v;
};

// The names of the columns read so far, for the check that a new column's
// name is not an earlier column's (a split column) and for the lookups by
// column name of the later sections. While the names come in ascending
// order (shorter names first, names of one length by their bytes, as
// numbered names x1, x2, ..., x10 come), a new name above the last one is
// above every earlier one, and the check reads the last name alone. The
// first name out of that order, or the first lookup, puts the names so far
// into a hash table, which serves from then on: open addressing over
// 8-byte slots, each the low 32 bits of a name's hash above its column + 1
// (0: free), at most half full. A name is compared with the task's text
// only where those 32 bits agree, and growth places the slots by their
// bits alone, reading no text. It takes the place of the task's column
// name index, which would have twice the slot size and be carried through
// every append only to be dropped at the end of the reading.
class columnnames {
public:
  // Asks for the slot of a name ahead of its insert, once the table serves.
  void prefetch(const char *name) const
  {
    if (!ordered_) __builtin_prefetch(&slots_[hashtabl_namehash(name) & mask_]);
  }
  // The column so named, or -1.
  int32_t find(const zlmtaskt *task, const char *name)
  {
    index(task);
    const uint64_t h = hashtabl_namehash(name);
    uint64_t k = h & mask_;
    return probe(task, name, static_cast<uint32_t>(h), &k);
  }
  // The column already so named, or -1 after the next column (the count so
  // far) is held under name, of length bytes.
  int32_t insert(const zlmtaskt *task, const char *name, size_t length)
  {
    if (ordered_ && (count_ == 0 || above(task, name, length))) {
      lastlength_ = length;
      ++count_;
      return -1;
    }
    ordered_ = false;
    index(task);
    const uint64_t h = hashtabl_namehash(name);
    uint64_t k = h & mask_;
    const int32_t other = probe(task, name, static_cast<uint32_t>(h), &k);
    if (other >= 0) return other;
    place(k, h, count_);
    indexed_ = ++count_;
    return -1;
  }

private:
  // Whether name comes after the last column's name in the order.
  bool above(const zlmtaskt *task, const char *name, size_t length) const
  {
    if (length != lastlength_) return length > lastlength_;
    const char *last = zolmanam_getvarname(task, static_cast<int64_t>(count_) - 1);
    return std::memcmp(name, last, length) > 0;
  }
  // From slot *k on: the column whose slot holds bits and whose name is
  // name, or -1 with *k the first free slot.
  int32_t probe(const zlmtaskt *task, const char *name, uint32_t bits, uint64_t *k) const
  {
    for (;; *k = (*k + 1) & mask_) {
      const uint64_t s = slots_[*k];
      if (s == 0) return -1;
      const auto other = static_cast<int32_t>(static_cast<uint32_t>(s) - 1);
      if (static_cast<uint32_t>(s >> 32) == bits &&
          std::strcmp(zolmanam_getvarname(task, other), name) == 0)
        return other;
    }
  }
  // Column j into the free slot k (found for hash h), the table grown first
  // when it would be more than half full.
  void place(uint64_t k, uint64_t h, size_t j)
  {
    if (2 * (indexed_ + 1) > slots_.size()) {
      grow();
      k = h & mask_;
      while (slots_[k] != 0) k = (k + 1) & mask_;
    }
    slots_[k] = (h & 0xffffffffu) << 32 | (static_cast<uint32_t>(j) + 1);
  }
  // The columns not yet in the table (all read in order) go in.
  void index(const zlmtaskt *task)
  {
    for (; indexed_ < count_; ++indexed_) {
      const uint64_t h = hashtabl_namehash(zolmanam_getvarname(task, indexed_));
      uint64_t k = h & mask_;
      while (slots_[k] != 0) k = (k + 1) & mask_;
      place(k, h, indexed_);
    }
  }
  void grow()
  {
    std::vector<uint64_t> fresh(2 * slots_.size(), 0);
    const uint64_t mask = fresh.size() - 1;
    for (const uint64_t s : slots_) {
      if (s == 0) continue;
      uint64_t k = (s >> 32) & mask;
      while (fresh[k] != 0) k = (k + 1) & mask;
      fresh[k] = s;
    }
    slots_.swap(fresh);
    mask_ = mask;
  }

  std::vector<uint64_t> slots_ = std::vector<uint64_t>(16, 0);
  uint64_t mask_ = 15;
  size_t count_ = 0;    // columns named
  size_t indexed_ = 0;  // of them, the first ones in the table
  bool ordered_ = true;
  size_t lastlength_ = 0;
};

class mpsreader {
public:
  mpsreader(zlmtaskt *task, readmpst *rd, uint64_t width)
      : task_(task), rd_(rd), taskname_(width + 1, '\0')
  {}

  int32_t run();

private:
  // ---- Helpers ----
  int32_t located(int32_t r)
  {
    mps_report_location(task_, rd_);
    return r;
  }
  int32_t ipar(int32_t p) const { return zolmatask_getint(task_, p); }
  std::string sparam(int32_t p) const
  {
    const char *s = zolmaparam_getstr(&task_->param, p);
    std::string t = s ? s : "";
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  void using_(const char *name, const char *what)
  {
    if (ipar(ZLM_IPAR_LOG) != 0 && ipar(ZLM_IPAR_LOG_FILE) != 0)
      ZLM_echotask(task_, ZLM_STREAM_MSG, "Using '%s' as %s vector\n", name, what);
  }
  // The row lookup of every COLUMNS entry goes to the name index directly.
  int32_t conindex(const char *name, int32_t *i)
  {
    *i = -1;
    if (!name || name[0] == '\0') return ZLM_RES_OK;
    int32_t found = 0;
    int64_t k = 0;
    if (const int32_t r = zolmanam_lookup(task_, ZOLMANAM_CON, name, &found, &k)) return r;
    if (found) *i = static_cast<int32_t>(k);
    return ZLM_RES_OK;
  }
  // After a failed line of a vector section in the free form: when the line
  // has the fixed layout with a blank vector name (columns 4 to 14 blank,
  // more text after them), the file is most likely in fixed form, which the
  // message says with the way to read it so.
  void fixedformhint()
  {
    if (rd_->form <= 1 || rd_->length < 15 || rd_->line[0] != ' ') return;
    for (int k = 3; k < 14; ++k)
      if (rd_->line[k] != ' ' && rd_->line[k] != '\0') return;
    ZLM_echotask(task_, ZLM_STREAM_ERR,
                 "The file may be in fixed MPS form with a blank RHS, RANGES or BOUNDS vector "
                 "name, which the free form cannot read. Set ZLM_IPAR_READ_MPS_FORMAT to "
                 "ZLM_MPS_FORMAT_RELAXED (or ZLM_MPS_FORMAT_STRICT) to read it in fixed form.\n");
  }
  // The column of a name; -1 when there is none.
  int32_t varindex(const char *name)
  {
    return name && name[0] != '\0' ? colnames_.find(task_, name) : -1;
  }
  // The next data line of a section; *header is set at a header line.
  int32_t nextdata(int32_t section, readmps_fields *f, bool *header)
  {
    *header = false;
    readmps_outcome o = readmps_nextline(rd_);
    if (o != READMPS_LINE_READ) return mps_check_status(task_, rd_, o);
    o = readmps_dataline(rd_, section, f);
    if (o == READMPS_NOT_DATA) {
      *header = true;
      return ZLM_RES_OK;
    }
    return mps_check_status(task_, rd_, o);
  }
  void growmarks()
  {
    if (binmark_.size() < static_cast<size_t>(task_->numvar)) binmark_.resize(task_->numvar, 0);
  }

  // ---- Sections ----
  int32_t sectionorder(int32_t s);
  int32_t objsense();
  int32_t objname();
  int32_t rows();
  int32_t chooseobjective();
  int32_t columns();
  int32_t columnlines();
  bool knownrow(const char *name, int32_t *i) const;
  int32_t pair(const char *name, double value, bool known, int32_t i);
  int32_t closecolumn();
  bool batchable() const;
  int32_t flushbatch();
  int32_t flushbounds(int32_t end);
  int32_t vectorline(const char *f2, int32_t param, const char *what,
                     int32_t (*warn)(const char *, int, zlmtaskt *, const char *), bool *use);
  int32_t rhs();
  int32_t applyrhs(int32_t i, double v);
  int32_t ranges();
  int32_t applyrange(const char *name, double r);
  int32_t bounds();
  int32_t boundline(const readmps_fields &f);
  int32_t sets();
  int32_t quadratic(int32_t section, const readmps_fields &args);
  int32_t storesymmetric(int32_t row, bool doubled);
  int32_t indicators();
  int32_t indicatorline(const readmps_fields &f);
  int32_t csection(const readmps_fields &args);
  int32_t finish();

  zlmtaskt *task_;
  readmpst *rd_;
  std::vector<char> taskname_;
  int32_t order_ = 0;
  int32_t objrow_ = -1;
  std::string objname_;
  double objconst_ = 0.0;
  std::vector<uint8_t> binmark_;
  std::vector<qentry> q_;
  // The open column.
  int32_t col_ = -1;
  std::string colname_;
  columnnames colnames_;
  std::vector<int32_t> colrows_;
  std::vector<double> colvals_;
  std::vector<int32_t> colpos_;  // row -> position + 1 in the open column
  // Finished columns batchfirst_, batchfirst_ + 1, ... not yet in the task:
  // column k holds the entries batchptr_[k] .. batchptr_[k + 1] - 1.
  int32_t batchfirst_ = 0;
  std::vector<int64_t> batchptr_{0};
  std::vector<int32_t> batchsub_;
  std::vector<double> batchval_;
  int64_t nonzeros_ = 0;
  int64_t nextstats_ = STATS_STEP;
  // The continuous columns pendfirst_ .. numvar - 1 do not have their
  // default bounds [0, inf) in the task yet (-1: none pending); the lists
  // that put them hold PENDING entries.
  int32_t pendfirst_ = -1;
  std::vector<int32_t> pendsub_, pendkey_;
  std::vector<double> pendlo_, pendup_;
  // The chosen vector of RHS, RANGES or BOUNDS.
  std::string vector_;
  bool chosen_ = false;
  bool othervector_ = false;
  int32_t numcsection_ = 0;
  // Indicator state.
  bool indicatordomains_ = false;
  int64_t dzero_ = 0, dplus_ = 0, dminus_ = 0;
};

int32_t mpsreader::sectionorder(int32_t s)
{
  if (s <= READMPS_SETS || s == READMPS_ENDATA) {
    if (s < order_)
      return located(resreport_err_mps_inv_sec_order(SRC, __LINE__, task_, kSectionNames[s]));
    if (s != READMPS_SETS) order_ = s + 1;
    return ZLM_RES_OK;
  }
  if (order_ <= READMPS_ROWS)
    return located(resreport_err_mps_inv_sec_order(SRC, __LINE__, task_, kSectionNames[s]));
  return ZLM_RES_OK;
}

int32_t mpsreader::run()
{
  readmps_outcome o = readmps_nextline(rd_);
  if (o != READMPS_LINE_READ) return mps_check_status(task_, rd_, o);
  for (;;) {
    int32_t s = -1;
    readmps_fields args;
    o = readmps_header(rd_, &s, &args);
    if (o != READMPS_LINE_READ) return mps_check_status(task_, rd_, o);
    if (const int32_t r = sectionorder(s)) return r;
    int32_t r = ZLM_RES_OK;
    bool fresh = false;  // the section leaves no header behind: read a line
    switch (s) {
    case READMPS_NAME:
      readmps_nameline(rd_, taskname_.size(), taskname_.data());
      r = ZLM_puttaskname(task_, taskname_.data());
      fresh = true;
      break;
    case READMPS_OBJSENSE:
      r = objsense();
      fresh = true;
      break;
    case READMPS_OBJNAME: r = objname(); break;
    case READMPS_ROWS: r = rows(); break;
    case READMPS_COLUMNS: r = columns(); break;
    case READMPS_RHS:
    case READMPS_RANGES:
    case READMPS_BOUNDS:
      r = s == READMPS_RHS ? rhs() : s == READMPS_RANGES ? ranges() : bounds();
      if (r != ZLM_RES_OK) fixedformhint();
      break;
    case READMPS_SETS: r = sets(); break;
    case READMPS_QUADOBJ:
    case READMPS_QSECTION:
    case READMPS_QMATRIX:
    case READMPS_QCMATRIX: r = quadratic(s, args); break;
    case READMPS_INDICATORS: r = indicators(); break;
    case READMPS_CSECTION: r = csection(args); break;
    case READMPS_ENDATA: return finish();
    default: return mps_check_status(task_, rd_, READMPS_BAD_FIELD1);
    }
    if (r != ZLM_RES_OK) return r;
    if (fresh) {
      o = readmps_nextline(rd_);
      if (o != READMPS_LINE_READ) return mps_check_status(task_, rd_, o);
    }
  }
}

// ---- OBJSENSE, OBJNAME -------------------------------------------------------------------

int32_t mpsreader::objsense()
{
  readmps_outcome o = readmps_nextline(rd_);
  if (o != READMPS_LINE_READ) return mps_check_status(task_, rd_, o);
  readmps_fields f;
  o = readmps_dataline(rd_, READMPS_OBJSENSE, &f);
  if (o != READMPS_LINE_READ) return mps_check_status(task_, rd_, o);
  const std::string w = f.f1;
  if (w == "MAX" || w == "MAXIMIZE")
    zolmadat_setobjsense(task_, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  else if (w == "MIN" || w == "MINIMIZE")
    zolmadat_setobjsense(task_, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  else
    return resreport_err_mps_invalid_objsense(SRC, __LINE__, task_, w.c_str());
  return ZLM_RES_OK;
}

int32_t mpsreader::objname()
{
  readmps_outcome o = readmps_nextline(rd_);
  if (o != READMPS_LINE_READ) return mps_check_status(task_, rd_, o);
  readmps_fields f;
  o = readmps_dataline(rd_, READMPS_OBJNAME, &f);
  if (o == READMPS_NOT_DATA) return ZLM_RES_OK;
  if (o != READMPS_LINE_READ) return mps_check_status(task_, rd_, o);
  if (const int32_t r = ZLM_putstrparam(task_, ZLM_SPAR_READ_MPS_OBJ_NAME, f.f2)) return r;
  o = readmps_nextline(rd_);
  return o == READMPS_LINE_READ ? ZLM_RES_OK : mps_check_status(task_, rd_, o);
}

// ---- ROWS -----------------------------------------------------------------------------------

int32_t mpsreader::rows()
{
  for (;;) {
    readmps_fields f;
    bool header = false;
    if (const int32_t r = nextdata(READMPS_ROWS, &f, &header)) return r;
    if (header) return chooseobjective();
    if (f.f2[0] == '\0') return located(resreport_err_mps_null_con_name(SRC, __LINE__, task_));
    char type[4] = {0};
    int32_t n = 0;
    for (int32_t k = 0; k < 3 && f.f1[k] != '\0'; ++k)
      if (f.f1[k] != ' ') type[n++] = f.f1[k];
    int32_t key = -1;
    if (n == 1) {
      switch (type[0]) {
      case 'E': key = ZLM_BK_FX; break;
      case 'G': key = ZLM_BK_LO; break;
      case 'L': key = ZLM_BK_UP; break;
      case 'N': key = ZLM_BK_FR; break;
      default: break;
      }
    }
    if (key < 0)
      return located(resreport_err_mps_invalid_con_key(SRC, __LINE__, task_, f.f1, f.f2));
    if (const int32_t r = ZLM_appendcons(task_, 1)) return r;
    const int32_t i = task_->numcon - 1;
    if (const int32_t r = ZLM_putconbound(task_, i, key, 0.0, 0.0)) return r;
    int64_t existing = -1;
    if (const int32_t r = zolmanam_putfresh(task_, ZOLMANAM_CON, i, f.f2, &existing)) return r;
    if (existing >= 0) return located(resreport_err_mps_mul_con_name(SRC, __LINE__, task_, f.f2));
  }
}

int32_t mpsreader::chooseobjective()
{
  const std::string name = sparam(ZLM_SPAR_READ_MPS_OBJ_NAME);
  if (!name.empty()) {
    if (const int32_t r = conindex(name.c_str(), &objrow_)) return r;
    if (objrow_ < 0) return resreport_err_mps_invalid_obj_name(SRC, __LINE__, task_, name.c_str());
  } else {
    for (int32_t i = 0; i < task_->numcon && objrow_ < 0; ++i)
      if (task_->bkc[i] == ZLM_BK_FR) objrow_ = i;
    if (objrow_ < 0) return resreport_err_mps_no_objective(SRC, __LINE__, task_);
  }
  const char *rowname = zolmanam_getconname(task_, objrow_);
  const std::string copy = rowname ? rowname : "";
  objname_ = copy;
  if (const int32_t r = ZLM_putobjname(task_, copy.c_str())) return r;
  using_(copy.c_str(), "objective");
  return ZLM_RES_OK;
}

// ---- COLUMNS --------------------------------------------------------------------------------

// Whether the open column goes to the task without a message: every value
// finite, below the large-value limit and above the truncation tolerance.
// Such columns are put in batches; any other column is put at once, after
// the batch, so that its warnings and errors come where they always came.
bool mpsreader::batchable() const
{
  for (const double v : colvals_)
    if (zolmaframe_classify(task_, v) != ZOLMAFRAME_VALUE_OK || std::fabs(v) <= task_->atruncatetol)
      return false;
  return true;
}

int32_t mpsreader::flushbatch()
{
  const auto count = static_cast<int32_t>(batchptr_.size() - 1);
  if (count == 0) return ZLM_RES_OK;
  // batchable() classified every value: the put does not again.
  const int32_t r =
      zolmaa_putcheckedcolslice(task_, batchfirst_, batchfirst_ + count, batchptr_.data(),
                                batchptr_.data() + 1, batchsub_.data(), batchval_.data());
  batchptr_.resize(1);
  batchsub_.clear();
  batchval_.clear();
  return r;
}

// The default bounds of the pending columns before end into the task: one
// list put for many columns, where a put per column cost more than its
// parse.
int32_t mpsreader::flushbounds(int32_t end)
{
  if (pendfirst_ < 0) return ZLM_RES_OK;
  const int32_t count = end - pendfirst_;
  if (pendsub_.empty()) {
    pendsub_.resize(PENDING);
    pendkey_.assign(PENDING, ZLM_BK_LO);
    pendlo_.assign(PENDING, 0.0);
    pendup_.assign(PENDING, INF);
  }
  for (int32_t k = 0; k < count; ++k) pendsub_[k] = pendfirst_ + k;
  pendfirst_ = -1;
  return ZLM_putvarboundlist(task_, count, pendsub_.data(), pendkey_.data(), pendlo_.data(),
                             pendup_.data());
}

int32_t mpsreader::closecolumn()
{
  if (col_ < 0) return ZLM_RES_OK;
  if (objrow_ >= 0 && colpos_[objrow_] > 0)
    if (const int32_t r = ZLM_putcj(task_, col_, colvals_[colpos_[objrow_] - 1])) return r;
  const int32_t n = static_cast<int32_t>(colrows_.size());
  const bool follows = batchptr_.size() == 1 || col_ == batchfirst_ + int32_t(batchptr_.size() - 1);
  if (follows && batchable()) {
    if (batchptr_.size() == 1) batchfirst_ = col_;
    batchsub_.insert(batchsub_.end(), colrows_.begin(), colrows_.end());
    batchval_.insert(batchval_.end(), colvals_.begin(), colvals_.end());
    batchptr_.push_back(static_cast<int64_t>(batchsub_.size()));
    if (batchsub_.size() >= BATCH)
      if (const int32_t r = flushbatch()) return r;
  } else {
    if (const int32_t r = flushbatch()) return r;
    if (const int32_t r = ZLM_putacol(task_, col_, n, colrows_.data(), colvals_.data())) return r;
  }
  for (int32_t row : colrows_) colpos_[row] = 0;
  nonzeros_ += n;
  colrows_.clear();
  colvals_.clear();
  col_ = -1;
  return ZLM_RES_OK;
}

// Whether a COLUMNS entry's row is the objective, told by its name without
// a probe of the name index: most columns have an objective entry. The rows
// and their names stay as they are through the section.
bool mpsreader::knownrow(const char *name, int32_t *i) const
{
  if (objrow_ < 0 || std::strcmp(objname_.c_str(), name) != 0) return false;
  *i = objrow_;
  return true;
}

// One (row name, value) pair of a COLUMNS line into the open column; known
// with the row i when knownrow told it.
int32_t mpsreader::pair(const char *name, double value, bool known, int32_t i)
{
  if (name[0] == '\0' && value == 0.0) return ZLM_RES_OK;
  if (!known) {
    if (const int32_t r = conindex(name, &i)) return r;
    if (i < 0) return located(resreport_err_mps_undef_con_name(SRC, __LINE__, task_, name));
  }
  if (value == 0.0) return ZLM_RES_OK;
  if (colpos_[i] > 0) {
    colvals_[colpos_[i] - 1] += value;
  } else {
    colrows_.push_back(i);
    colvals_.push_back(value);
    colpos_[i] = static_cast<int32_t>(colrows_.size());
  }
  return ZLM_RES_OK;
}

// The COLUMNS lines; the columns gathered and their bounds go to the task
// also when a line fails, so that the task holds every column before the
// failing line.
int32_t mpsreader::columns()
{
  const int32_t r = columnlines();
  const int32_t b = flushbounds(task_->numvar);
  const int32_t f = flushbatch();
  return r != ZLM_RES_OK ? r : b != ZLM_RES_OK ? b : f;
}

int32_t mpsreader::columnlines()
{
  colpos_.assign(task_->numcon, 0);
  const bool prefetchrows = task_->numcon > CACHED_ROWS;
  systimert start;
  sysenv_timerstart(task_->sys, &start);
  const auto seconds = [&]() {
    systimert e;
    sysenv_timerelapsed(task_->sys, &e, nullptr, &start);
    return sysenv_timersec(task_->sys, &e);
  };
  bool integer = false;
  for (;;) {
    readmps_fields f;
    bool header = false;
    if (const int32_t r = nextdata(READMPS_COLUMNS, &f, &header)) return r;
    if (header) break;
    if (readmps_ismarker(f.f3)) {
      if (!integer) {
        integer = std::strcmp(f.f5, "'INTORG'") == 0;
      } else if (std::strcmp(f.f5, "'INTEND'") == 0) {
        integer = false;
      } else {
        return located(resreport_err_mps_inv_marker(SRC, __LINE__, task_));
      }
      continue;
    }
    if (f.f2[0] == '\0') return located(resreport_err_mps_null_var_name(SRC, __LINE__, task_));
    if (col_ < 0 || colname_ != f.f2) {
      // The new name's slot is requested first: closing the last column and
      // appending the new one overlap its memory wait.
      colnames_.prefetch(f.f2);
      if (const int32_t r = closecolumn()) return r;
      if (const int32_t r = ZLM_appendvars(task_, 1)) return r;
      const int32_t j = task_->numvar - 1;
      int32_t r = ZLM_RES_OK;
      if (integer) {
        r = flushbounds(j);
        if (r == ZLM_RES_OK) r = ZLM_putvartype(task_, j, ZLM_VAR_TYPE_INT);
        if (r == ZLM_RES_OK) r = ZLM_putvarbound(task_, j, ZLM_BK_RA, 0.0, 1.0);
      } else {
        if (pendfirst_ < 0) pendfirst_ = j;
        if (j - pendfirst_ + 1 == PENDING) r = flushbounds(j + 1);
      }
      if (r != ZLM_RES_OK) return r;
      const size_t length = std::strlen(f.f2);
      if (colnames_.insert(task_, f.f2, length) >= 0)
        return located(resreport_err_mps_splitted_var(SRC, __LINE__, task_, f.f2));
      if ((r = zolmanam_putnameplain(task_, ZOLMANAM_VAR, j, f.f2))) return r;
      colname_.assign(f.f2, length);
      col_ = j;
    }
    // Both row names are requested before the first is looked up, so that
    // the two lookups overlap their memory waits.
    int32_t i3 = -1, i5 = -1;
    const bool known3 = knownrow(f.f3, &i3), known5 = knownrow(f.f5, &i5);
    if (prefetchrows && !known3) zolmanam_prefetch(task_, ZOLMANAM_CON, f.f3);
    if (prefetchrows && !known5) zolmanam_prefetch(task_, ZOLMANAM_CON, f.f5);
    if (const int32_t r = pair(f.f3, f.f4, known3, i3)) return r;
    if (const int32_t r = pair(f.f5, f.f6, known5, i5)) return r;
    if (nonzeros_ >= nextstats_) {
      nextstats_ += STATS_STEP;
      zolmalog_readstats(task_, nonzeros_, "A nonzeros", seconds());
      if (const int32_t r = zolmalog_logcallbackcode(task_, ZLM_CALLBACK_IM_READ)) return r;
    }
  }
  if (const int32_t r = closecolumn()) return r;
  zolmalog_readstats(task_, nonzeros_, "A nonzeros", seconds());
  growmarks();
  for (int32_t j = 0; j < task_->numvar; ++j)
    if (zolmadat_getvartype(task_, j) == ZLM_VAR_TYPE_INT) {
      if (const int32_t r = ZLM_putvarbound(task_, j, ZLM_BK_LO, 0.0, INF)) return r;
      binmark_[j] = 1;
    }
  return ZLM_RES_OK;
}

// ---- RHS, RANGES, BOUNDS --------------------------------------------------------------------

// Whether a line of vector f2 is used: the first line of the named vector
// (or the first line when the parameter is empty) chooses it; lines of other
// vectors are skipped, and a chosen line after them gives the split warning.
int32_t mpsreader::vectorline(const char *f2, int32_t param, const char *what,
                              int32_t (*warn)(const char *, int, zlmtaskt *, const char *),
                              bool *use)
{
  *use = false;
  if (!chosen_) {
    const std::string wanted = sparam(param);
    if (!wanted.empty() && wanted != f2) return ZLM_RES_OK;
    chosen_ = true;
    vector_ = f2;
    using_(f2, what);
    *use = true;
    return ZLM_RES_OK;
  }
  if (vector_ != f2) {
    othervector_ = true;
    return ZLM_RES_OK;
  }
  if (othervector_) {
    othervector_ = false;
    if (const int32_t r = warn(SRC, __LINE__, task_, f2)) return r;
  }
  *use = true;
  return ZLM_RES_OK;
}

int32_t mpsreader::applyrhs(int32_t i, double v)
{
  switch (task_->bkc[i]) {
  case ZLM_BK_LO: return ZLM_putconbound(task_, i, ZLM_BK_LO, v, INF);
  case ZLM_BK_UP: return ZLM_putconbound(task_, i, ZLM_BK_UP, -INF, v);
  case ZLM_BK_FX: return ZLM_putconbound(task_, i, ZLM_BK_FX, v, v);
  case ZLM_BK_FR:
    if (i == objrow_) objconst_ = -v;
    return ZLM_RES_OK;
  default: return ZLM_RES_OK;
  }
}

int32_t mpsreader::rhs()
{
  chosen_ = othervector_ = false;
  for (;;) {
    readmps_fields f;
    bool header = false, use = false;
    if (const int32_t r = nextdata(READMPS_RHS, &f, &header)) return r;
    if (header) return ZLM_RES_OK;
    if (const int32_t r =
            vectorline(f.f2, ZLM_SPAR_READ_MPS_RHS_NAME, "rhs", resreport_wrn_mps_split_rhs_vector,
                       &use))
      return r;
    if (!use) continue;
    if (f.f3[0] == '\0') return located(resreport_err_mps_null_con_name(SRC, __LINE__, task_));
    int32_t i = -1;
    if (const int32_t r = conindex(f.f3, &i)) return r;
    if (i < 0) return located(resreport_err_mps_undef_con_name(SRC, __LINE__, task_, f.f3));
    if (const int32_t r = applyrhs(i, f.f4)) return r;
    if (f.f5[0] == '\0' && f.f6 == 0.0) continue;
    if (f.f5[0] == '\0') return located(resreport_err_mps_null_con_name(SRC, __LINE__, task_));
    if (const int32_t r = conindex(f.f5, &i)) return r;
    if (i < 0) return located(resreport_err_mps_undef_con_name(SRC, __LINE__, task_, f.f5));
    if (task_->bkc[i] != ZLM_BK_FR &&
        std::fabs(f.f6) >= zolmatask_getdou(task_, ZLM_DPAR_DATA_TOL_BOUND_WRN))
      if (const int32_t r =
              resreport_wrn_large_bound(SRC, __LINE__, task_, f.f6, "constraint", f.f5, i))
        return r;
    if (const int32_t r = applyrhs(i, f.f6)) return r;
  }
}

int32_t mpsreader::applyrange(const char *name, double r)
{
  if (name[0] == '\0' && r == 0.0) return ZLM_RES_OK;
  int32_t i = -1;
  if (const int32_t rc = conindex(name, &i)) return rc;
  if (i < 0) return located(resreport_err_mps_undef_con_name(SRC, __LINE__, task_, name));
  const double lo = task_->blc[i], up = task_->buc[i], a = std::fabs(r);
  switch (task_->bkc[i]) {
  case ZLM_BK_LO:
    return r == 0.0 ? ZLM_putconbound(task_, i, ZLM_BK_FX, lo, lo)
                    : ZLM_putconbound(task_, i, ZLM_BK_RA, lo, lo + a);
  case ZLM_BK_UP:
    return r == 0.0 ? ZLM_putconbound(task_, i, ZLM_BK_FX, up, up)
                    : ZLM_putconbound(task_, i, ZLM_BK_RA, up - a, up);
  case ZLM_BK_FX:
    if (r > 0.0) return ZLM_putconbound(task_, i, ZLM_BK_RA, lo, up + r);
    if (r < 0.0) return ZLM_putconbound(task_, i, ZLM_BK_RA, lo + r, up);
    return ZLM_RES_OK;
  default:
    // Free rows, and rows ranged by an earlier entry, keep their bounds.
    return ZLM_RES_OK;
  }
}

int32_t mpsreader::ranges()
{
  chosen_ = othervector_ = false;
  for (;;) {
    readmps_fields f;
    bool header = false, use = false;
    if (const int32_t r = nextdata(READMPS_RANGES, &f, &header)) return r;
    if (header) return ZLM_RES_OK;
    if (const int32_t r = vectorline(f.f2, ZLM_SPAR_READ_MPS_RAN_NAME, "range",
                                     resreport_wrn_mps_split_ran_vector, &use))
      return r;
    if (!use) continue;
    if (const int32_t r = applyrange(f.f3, f.f4)) return r;
    if (const int32_t r = applyrange(f.f5, f.f6)) return r;
  }
}

int32_t mpsreader::boundline(const readmps_fields &f)
{
  const int32_t j = varindex(f.f3);
  if (j < 0) return located(resreport_err_mps_undef_var_name(SRC, __LINE__, task_, f.f3));
  growmarks();
  binmark_[j] = 0;
  const int32_t bk = task_->bkx[j];
  double lo = task_->blx[j], up = task_->bux[j];
  bool haslo = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
  bool hasup = bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
  bool fixed = false, integer = false;
  const std::string t = f.f1;
  if (t == "UP") {
    up = f.f4;
    hasup = true;
  } else if (t == "LO") {
    lo = f.f4;
    haslo = true;
  } else if (t == "FX") {
    lo = up = f.f4;
    fixed = true;
  } else if (t == "FR") {
    haslo = hasup = false;
  } else if (t == "MI") {
    haslo = false;
  } else if (t == "PL") {
    hasup = false;
  } else if (t == "BV") {
    integer = haslo = hasup = true;
    lo = 0.0;
    up = 1.0;
  } else if (t == "LI") {
    integer = haslo = true;
    lo = std::ceil(f.f4);
  } else if (t == "UI") {
    integer = hasup = true;
    up = std::floor(f.f4);
  } else {
    return located(resreport_err_mps_invalid_bound_key(SRC, __LINE__, task_, f.f1));
  }
  if (integer)
    if (const int32_t r = ZLM_putvartype(task_, j, ZLM_VAR_TYPE_INT)) return r;
  const int32_t key = fixed            ? ZLM_BK_FX
                      : haslo && hasup ? ZLM_BK_RA
                      : haslo          ? ZLM_BK_LO
                      : hasup          ? ZLM_BK_UP
                                       : ZLM_BK_FR;
  return ZLM_putvarbound(task_, j, key, lo, up);
}

int32_t mpsreader::bounds()
{
  chosen_ = othervector_ = false;
  for (;;) {
    readmps_fields f;
    bool header = false, use = false;
    if (const int32_t r = nextdata(READMPS_BOUNDS, &f, &header)) return r;
    if (header) return ZLM_RES_OK;
    if (const int32_t r = vectorline(f.f2, ZLM_SPAR_READ_MPS_BOU_NAME, "bound",
                                     resreport_wrn_mps_split_bou_vector, &use))
      return r;
    if (!use) continue;
    if (const int32_t r = boundline(f)) return r;
  }
}

int32_t mpsreader::sets()
{
  for (;;) {
    readmps_fields f;
    bool header = false;
    if (const int32_t r = nextdata(READMPS_SETS, &f, &header)) return r;
    if (header) return ZLM_RES_OK;
  }
}

// ---- Quadratic sections ---------------------------------------------------------------------

int32_t mpsreader::quadratic(int32_t section, const readmps_fields &args)
{
  int32_t row = objrow_;
  if (section == READMPS_QSECTION || section == READMPS_QCMATRIX) {
    const std::string name = args.f3;
    if (const int32_t r = conindex(name.c_str(), &row)) return r;
    if (row < 0)
      return located(resreport_err_mps_undef_con_name(SRC, __LINE__, task_, name.c_str()));
  }
  if (row < 0) return located(resreport_err_mps_undef_con_name(SRC, __LINE__, task_, ""));
  int32_t existing = 0;
  if (const int32_t r = ZLM_getnumqconknz(task_, row, &existing)) return r;
  if (existing > 0) {
    const char *name = zolmanam_getconname(task_, row);
    return located(resreport_err_mps_mul_qsec(SRC, __LINE__, task_, name ? name : ""));
  }
  const bool lower = section == READMPS_QUADOBJ || section == READMPS_QSECTION;
  const double tol = zolmatask_getdou(task_, ZLM_DPAR_DATA_TOL_QIJ);
  const auto add = [&](int32_t i, int32_t j, double v) {
    if (std::fabs(v) <= tol) return;
    if (lower)
      q_.push_back({std::max(i, j), std::min(i, j), v});
    else
      q_.push_back({i, j, v});
  };
  q_.clear();
  for (;;) {
    readmps_fields f;
    bool header = false;
    if (const int32_t r = nextdata(section, &f, &header)) return r;
    if (header) break;
    if (f.f1[0] != '\0')
      return located(resreport_err_mps_invalid_bound_key(SRC, __LINE__, task_, f.f1));
    const int32_t i = varindex(f.f2);
    if (i < 0) return located(resreport_err_mps_undef_var_name(SRC, __LINE__, task_, f.f2));
    const int32_t j = varindex(f.f3);
    if (j < 0) return located(resreport_err_mps_undef_var_name(SRC, __LINE__, task_, f.f3));
    add(i, j, f.f4);
    if (f.f5[0] == '\0' && f.f6 == 0.0) continue;
    const int32_t k = varindex(f.f5);
    if (k < 0) return located(resreport_err_mps_undef_var_name(SRC, __LINE__, task_, f.f5));
    add(i, k, f.f6);
  }
  if (!lower) return storesymmetric(row, section == READMPS_QCMATRIX);
  std::vector<int32_t> qi(q_.size()), qj(q_.size());
  std::vector<double> qv(q_.size());
  for (size_t k = 0; k < q_.size(); ++k) {
    qi[k] = q_[k].i;
    qj[k] = q_[k].j;
    qv[k] = q_[k].v;
  }
  return ZLM_putqconk(task_, row, static_cast<int32_t>(q_.size()), qi.data(), qj.data(),
                      qv.data());
}

// A full symmetric matrix (QMATRIX, QCMATRIX): no entry twice, every
// off-diagonal entry with its mirror; the lower triangle is stored, doubled
// for QCMATRIX (whose values carry no factor 1/2).
int32_t mpsreader::storesymmetric(int32_t row, bool doubled)
{
  if (q_.empty()) return ZLM_RES_OK;
  const auto bycolumn = [](const qentry &a, const qentry &b) {
    return a.j != b.j ? a.j < b.j : a.i < b.i;
  };
  std::sort(q_.begin(), q_.end(), bycolumn);
  const auto name = [this](int32_t j) {
    const char *n = zolmanam_getvarname(task_, j);
    return n ? n : "";
  };
  for (size_t k = 1; k < q_.size(); ++k)
    if (q_[k].i == q_[k - 1].i && q_[k].j == q_[k - 1].j)
      return resreport_err_mps_duplicate_q_element(SRC, __LINE__, task_, name(q_[k].i),
                                                   name(q_[k].j));
  for (const qentry &e : q_) {
    if (e.i == e.j) continue;
    const qentry mirror{e.j, e.i, 0.0};
    if (!std::binary_search(q_.begin(), q_.end(), mirror, bycolumn))
      return resreport_err_mps_non_symmetric_q(SRC, __LINE__, task_, name(e.i), name(e.j));
  }
  std::vector<int32_t> qi, qj;
  std::vector<double> qv;
  for (const qentry &e : q_)
    if (e.i >= e.j) {
      qi.push_back(e.i);
      qj.push_back(e.j);
      qv.push_back(doubled ? 2.0 * e.v : e.v);
    }
  return ZLM_putqconk(task_, row, static_cast<int32_t>(qi.size()), qi.data(), qj.data(),
                      qv.data());
}

// ---- INDICATORS ----------------------------------------------------------------------------

int32_t mpsreader::indicatorline(const readmps_fields &f)
{
  int32_t r = -1;
  if (const int32_t rc = conindex(f.f2, &r)) return rc;
  if (r < 0) return located(resreport_err_mps_undef_con_name(SRC, __LINE__, task_, f.f2));
  const int32_t key = task_->bkc[r];
  if (key != ZLM_BK_LO && key != ZLM_BK_UP && key != ZLM_BK_FX)
    return located(resreport_err_mps_invalid_indicator_constraint(SRC, __LINE__, task_, r));
  int32_t qnz = 0;
  if (const int32_t rc = ZLM_getnumqconknz(task_, r, &qnz)) return rc;
  if (qnz > 0)
    return located(
        resreport_err_mps_invalid_indicator_quadratic_constraint(SRC, __LINE__, task_, r));
  const int32_t x = varindex(f.f3);
  if (x < 0) return located(resreport_err_mps_undef_var_name(SRC, __LINE__, task_, f.f3));
  const int32_t bx = task_->bkx[x];
  const bool binary = zolmadat_getvartype(task_, x) == ZLM_VAR_TYPE_INT &&
                      (bx == ZLM_BK_FX || bx == ZLM_BK_RA) && task_->blx[x] >= 0.0 &&
                      task_->bux[x] <= 1.0;
  if (!binary)
    return located(resreport_err_mps_invalid_indicator_variable(SRC, __LINE__, task_, f.f3, x));
  if (f.f4 != 0.0 && f.f4 != 1.0)
    return located(resreport_err_mps_invalid_indicator_value(SRC, __LINE__, task_, f.f4));

  if (!indicatordomains_) {
    if (const int32_t rc = ZLM_appendrzerodomain(task_, 1, &dzero_)) return rc;
    if (const int32_t rc = ZLM_appendrplusdomain(task_, 1, &dplus_)) return rc;
    if (const int32_t rc = ZLM_appendrminusdomain(task_, 1, &dminus_)) return rc;
    indicatordomains_ = true;
  }
  int64_t a = 0;
  if (const int32_t rc = ZLM_getnumafe(task_, &a)) return rc;
  if (const int32_t rc = ZLM_appendafes(task_, 2)) return rc;
  const double one = 1.0;
  if (const int32_t rc = ZLM_putafefrow(task_, a, 1, &x, &one)) return rc;
  std::vector<int32_t> sub(task_->numvar);
  std::vector<double> val(task_->numvar);
  int32_t nz = 0;
  if (const int32_t rc = ZLM_getarow(task_, r, &nz, sub.data(), val.data())) return rc;
  if (const int32_t rc = ZLM_putafefrow(task_, a + 1, nz, sub.data(), val.data())) return rc;

  int64_t d = 0;
  if (const int32_t rc = ZLM_getnumdjc(task_, &d)) return rc;
  if (const int32_t rc = ZLM_appenddjcs(task_, 1)) return rc;
  int64_t domain = dzero_;
  double bound = task_->blc[r];
  if (key == ZLM_BK_LO) domain = dplus_;
  if (key == ZLM_BK_UP) {
    domain = dminus_;
    bound = task_->buc[r];
  }
  const int64_t domains[2] = {dzero_, domain};
  const int64_t afes[2] = {a, a + 1};
  const double b[2] = {1.0 - f.f4, bound};
  const int64_t terms[2] = {1, 1};
  return ZLM_putdjc(task_, d, 2, domains, 2, afes, b, 2, terms);
}

int32_t mpsreader::indicators()
{
  std::vector<uint8_t> flagged(task_->numcon, 0);
  indicatordomains_ = false;  // each section appends its own three domains
  for (;;) {
    readmps_fields f;
    bool header = false;
    if (const int32_t r = nextdata(READMPS_INDICATORS, &f, &header)) return r;
    if (header) break;
    if (std::strcmp(f.f1, "IF") != 0) continue;
    if (const int32_t r = indicatorline(f)) return r;
    int32_t row = -1;
    conindex(f.f2, &row);
    if (row >= 0) flagged[row] = 1;
  }
  ZLM_echotask(task_, ZLM_STREAM_MSG, "numcon: %d\n", task_->numcon);
  for (int32_t i = 0; i < task_->numcon; ++i)
    if (flagged[i])
      if (const int32_t r = ZLM_putconbound(task_, i, ZLM_BK_FR, 0.0, 0.0)) return r;
  return ZLM_RES_OK;
}

// ---- CSECTION ------------------------------------------------------------------------------

int32_t mpsreader::csection(const readmps_fields &args)
{
  const std::string name = args.f3;
  const std::string type = args.f5;
  const double parameter = args.f4;
  if (!name.empty()) {
    int32_t found = 0, k = 0;
    if (const int32_t r = ZLM_getconenameindex(task_, name.c_str(), &found, &k)) return r;
    if (found) return located(resreport_err_mps_mul_csec(SRC, __LINE__, task_, name.c_str()));
  }
  const char *const kTypes[] = {"QUAD", "RQUAD", "PEXP", "DEXP", "PPOW", "DPOW", "ZERO"};
  int32_t ct = -1;
  for (int32_t t = 0; t < 7; ++t)
    if (type == kTypes[t]) ct = t;
  if (ct < 0) return located(resreport_err_mps_cone_type(SRC, __LINE__, task_, type.c_str()));

  // One entry per member line; a variable listed more often than the task
  // has variables is left to the cone's own checks.
  std::vector<int32_t> members;
  for (;;) {
    readmps_fields f;
    bool header = false;
    if (const int32_t r = nextdata(READMPS_CSECTION, &f, &header)) return r;
    if (header) break;
    if (f.f1[0] != '\0')
      return located(resreport_err_mps_invalid_bound_key(SRC, __LINE__, task_, f.f1));
    const int32_t j = varindex(f.f2);
    if (j < 0) return located(resreport_err_mps_undef_var_name(SRC, __LINE__, task_, f.f2));
    members.push_back(j);
  }
  if (const int32_t r = ZLM_appendcone(task_, ct, parameter, static_cast<int32_t>(members.size()),
                                       members.data()))
    return r;
  return ZLM_putconename(task_, numcsection_++, name.c_str());
}

// ---- Final steps ----------------------------------------------------------------------------

int32_t mpsreader::finish()
{
  growmarks();
  for (int32_t j = 0; j < task_->numvar; ++j)
    if (binmark_[j])
      if (const int32_t r = ZLM_putvarbound(task_, j, ZLM_BK_RA, 0.0, 1.0)) return r;
  if (const int32_t r = ZLM_putcfix(task_, objconst_)) return r;
  const bool keepfree = ipar(ZLM_IPAR_READ_KEEP_FREE_CON) != 0;
  if (objrow_ >= 0) {
    int32_t n = 0;
    if (const int32_t r = ZLM_getnumqconknz(task_, objrow_, &n)) return r;
    std::vector<int32_t> qi(n), qj(n);
    std::vector<double> qv(n);
    if (const int32_t r = ZLM_getqconk(task_, objrow_, n, &n, qi.data(), qj.data(), qv.data()))
      return r;
    if (!keepfree && n > 0)
      if (const int32_t r = ZLM_putqconk(task_, objrow_, 0, nullptr, nullptr, nullptr)) return r;
    if (const int32_t r = ZLM_putqobj(task_, n, qi.data(), qj.data(), qv.data())) return r;
  }
  if (keepfree) return ZLM_RES_OK;
  std::vector<int32_t> freerows;
  for (int32_t i = 0; i < task_->numcon; ++i)
    if (task_->bkc[i] == ZLM_BK_FR) freerows.push_back(i);
  if (freerows.empty()) return ZLM_RES_OK;
  return ZLM_removecons(task_, static_cast<int32_t>(freerows.size()), freerows.data());
}

}  // namespace

int32_t mps_read(zlmtaskt *task, int32_t form, sysfilet *stream)
{
  const int32_t width = zolmatask_getint(task, ZLM_IPAR_READ_MPS_WIDTH);
  readmpst *rd = readmps_create(task->sys, task->dtoa, form, width,
                                zolmatask_getint(task, ZLM_IPAR_READ_DEBUG), stream,
                                mps_readline_cb);
  if (!rd) return resreport_err_space(SRC, __LINE__, task);
  int32_t r = ZLM_RES_OK;
  try {
    mpsreader reader(task, rd, static_cast<uint64_t>(width > 0 ? width : 1));
    r = reader.run();
  } catch (...) {
    readmps_delete(&rd);
    throw;
  }
  readmps_delete(&rd);
  // The name index of the rows served the reading's lookups (the column
  // names had the reader's table), and no index is kept through the solve:
  // over a million items one holds 32 MB. They go now and are built again
  // at the next lookup.
  zolmanam_dropconindex(task);
  zolmanam_dropvarindex(task);
  if (r != ZLM_RES_OK || !task->astore) return r;
  // The matrix grew by steps while the columns came in: the room left over
  // goes back when it is large. When the smaller copy cannot be had the
  // store stays as it is.
  int64_t nz = 0;
  if (const int32_t rr = ZLM_getnumanz64(task, &nz)) return rr;
  const int64_t room = zolmaa_getmaxnumanz(task), fit = nz + task->maxnumcon;
  if (room - fit > std::max<int64_t>(nz / 8, int64_t{1} << 16) &&
      sprmat32_setmaxsize(task->astore, fit) == SPRMAT_OK)
    zolmaa_notegrowth(task, room);
  return r;
}
