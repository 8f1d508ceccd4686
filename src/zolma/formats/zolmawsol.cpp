// The plain-text solution file: one solution of a task (interior, basic or
// integer) as a head block with the statuses and objective values, then
// fixed-width sections for the constraints, the affine conic constraints,
// the variables and the semidefinite variables.
//
// Values are written with 14 significant digits in 24 columns, limits with
// 8 in 18, indexes in 10 columns; names fill a column 18 wider than the
// task's longest name. A name of ".gz" or ".zst" compresses the file.
// Generic names replace the task's names for the whole file when asked for
// or when a name of a written item is unfit (with a warning).
//
// Failures: a stream error gives ZLM_RES_ERR_FILE_OPEN with the name; an
// undefined solution ZLM_RES_ERR_UNDEF_SOLUTION; the file may stay partly
// written.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmareadwrite.h"
#include "zolma/messages/logmsg.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmawsol";
constexpr uint64_t WRITE_BUFFER = 32768;
constexpr int COMPRESSION_LEVEL = 3;
const char *const kKeys[] = {"UN", "BS", "SB", "LL", "UL", "EQ", "**"};
const int32_t kHeadParam[3] = {ZLM_IPAR_WRITE_SOL_HEAD, ZLM_IPAR_WRITE_BAS_HEAD,
                               ZLM_IPAR_WRITE_INT_HEAD};
const int32_t kConParam[3] = {ZLM_IPAR_WRITE_SOL_CONSTRAINTS, ZLM_IPAR_WRITE_BAS_CONSTRAINTS,
                              ZLM_IPAR_WRITE_INT_CONSTRAINTS};
const int32_t kVarParam[3] = {ZLM_IPAR_WRITE_SOL_VARIABLES, ZLM_IPAR_WRITE_BAS_VARIABLES,
                              ZLM_IPAR_WRITE_INT_VARIABLES};
const int32_t kFileParam[3] = {ZLM_SPAR_ITR_SOL_FILE_NAME, ZLM_SPAR_BAS_SOL_FILE_NAME,
                               ZLM_SPAR_INT_SOL_FILE_NAME};

// One of the four row filters: off, or a bound a in the absolute mode (the
// value itself is compared) or the relative mode (a is added to the row's
// bound).
struct filter {
  bool on = false;
  bool relative = false;
  double number = 0.0;
};

bool haslower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
bool hasupper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }

class solwriter {
public:
  solwriter(zlmtaskt *task, int32_t s, ZLM::IO::AbstractWriter &out)
      : task_(task), s_(s), out_(&out)
  {}

  void write();

private:
  int32_t ipar(int32_t p) const { return zolmatask_getint(task_, p); }
  template <class... Args>
  void put(fmt::format_string<Args...> f, Args &&...args)
  {
    fmt::format_to(fmt::appender(buffer_), f, std::forward<Args>(args)...);
    if (buffer_.size() >= WRITE_BUFFER) flush();
  }
  void flush()
  {
    if (buffer_.size() > 0) out_->write_all(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  // The row lines are built piece by piece without a format string, straight
  // into the buffer: a line first takes room for its longest text, each piece
  // is left-aligned in its column and padded with blanks, and the line gives
  // back what it did not use. Numbers are the shortest text of the
  // printf-style "%.Ng" form (what the format string "{:<W.Ng}" writes, byte
  // for byte).
  static constexpr size_t kNumberRoom = 48;
  void beginline(size_t most)
  {
    const size_t used = buffer_.size();
    buffer_.resize(used + most);
    at_ = buffer_.data() + used;
  }
  void endline()
  {
    *at_++ = '\n';
    buffer_.resize(static_cast<size_t>(at_ - buffer_.data()));
    if (buffer_.size() >= WRITE_BUFFER) flush();
  }
  void text(std::string_view t)
  {
    std::memcpy(at_, t.data(), t.size());
    at_ += t.size();
  }
  void pad(const char *start, int64_t width)
  {
    const int64_t n = width - (at_ - start);
    if (n <= 0) return;
    std::memset(at_, ' ', static_cast<size_t>(n));
    at_ += n;
  }
  void padded(std::string_view t, int64_t width)
  {
    const char *start = at_;
    text(t);
    pad(start, width);
  }
  void integer(int64_t v, int64_t width)
  {
    const char *start = at_;
    at_ = std::to_chars(at_, at_ + kNumberRoom, v).ptr;
    pad(start, width);
  }
  // An integral value below 10^precision in magnitude has no exponent and no
  // point in the "%g" form: its digits are those of the integer (a negative
  // zero keeps its sign, so it takes the general path). The general path of
  // the two precisions in use is fmt's compiled "g" form, the same bytes as
  // "%.Ng" in well under the time of the library's precision conversion.
  void real(double v, int precision, int64_t width)
  {
    const char *start = at_;
    const double limit = precision >= 14 ? 1e14 : 1e8;
    if ((precision == 14 || precision == 8) && std::fabs(v) < limit && v == std::trunc(v) &&
        !(v == 0.0 && std::signbit(v)))
      at_ = std::to_chars(at_, at_ + kNumberRoom, static_cast<int64_t>(v)).ptr;
    else if (precision == 14)
      at_ = fmt::format_to(at_, FMT_COMPILE("{:.14g}"), v);
    else if (precision == 8)
      at_ = fmt::format_to(at_, FMT_COMPILE("{:.8g}"), v);
    else
      at_ = std::to_chars(at_, at_ + kNumberRoom, v, std::chars_format::general, precision).ptr;
    pad(start, width);
  }

  void choosenames();
  filter readfilter(int32_t param, char relativesign);
  bool passes(const filter &low, const filter &upr, int32_t sk, double v, int32_t bk, double lo,
              double up) const;
  // The name of item k, or its generic name, formatted into a buffer the
  // writer reuses: a line costs no allocation.
  std::string_view name(int32_t nameclass, int64_t k, const char *prefix)
  {
    if (generic_) {
      const size_t n = std::strlen(prefix);
      if (n + 24 > sizeof namebuf_) return {};
      std::memcpy(namebuf_, prefix, n);
      const std::to_chars_result r = std::to_chars(namebuf_ + n, namebuf_ + sizeof namebuf_, k + 1);
      return {namebuf_, static_cast<size_t>(r.ptr - namebuf_)};
    }
    const char *n = zolmanam_getname(task_, nameclass, k);
    return n ? std::string_view(n) : std::string_view();
  }
  const char *key(int32_t sk)
  {
    if (sk >= 0 && sk <= ZLM_SK_INF) return kKeys[sk];
    resreport_err_inv_sk(SRC, __LINE__, task_, sk);
    return "";
  }
  void limits(int32_t bk, double lo, double up)
  {
    text(" ");
    if (haslower(bk))
      real(lo, 8, 18);
    else
      padded("NONE", 18);
    text(" ");
    if (hasupper(bk))
      real(up, 8, 18);
    else
      padded("NONE", 18);
  }
  // One row of the constraint or variable section.
  void row(int64_t k, std::string_view n, int32_t sk, double v, int32_t bk, double lo, double up)
  {
    const char *sktext = key(sk);
    // Index, name, key, value, two limits, up to three duals, the blanks
    // between them and the line's end.
    beginline(8 * kNumberRoom + n.size() + static_cast<size_t>(width_ > 0 ? width_ : 0) +
              std::strlen(sktext) + 16);
    integer(k, 10);
    text(" ");
    padded(n, width_);
    text(" ");
    padded(sktext, 2);
    text(" ");
    real(v, 14, 24);
    limits(bk, lo, up);
  }
  void dual(double v)
  {
    text(" ");
    real(v, 14, 24);
  }
  void heads()
  {
    put("{:<10s} {:<{}s} {:<2s} {:<{}s} {:<{}s} {:<{}s}", "INDEX", "NAME", width_, "AT",
        "ACTIVITY", 24, "LOWER LIMIT", 18, "UPPER LIMIT", 18);
    if (zolmasol_hasduals(s_)) put(" {:<{}s} {:<{}s}", "DUAL LOWER", 24, "DUAL UPPER", 24);
    put("\n");
  }

  void head();
  void constraints();
  void accs();
  void variables();
  void barvariables();

  zlmtaskt *task_;
  int32_t s_;
  ZLM::IO::AbstractWriter *out_;
  fmt::memory_buffer buffer_;
  char *at_ = nullptr;  // the end of the line being built
  char namebuf_[64] = {0};
  bool generic_ = false;
  int32_t width_ = 18;
  filter xclow_, xcupr_, xxlow_, xxupr_;
};

void solwriter::choosenames()
{
  if (ipar(ZLM_IPAR_WRITE_SOL_IGNORE_INVALID_NAMES) == 1) return;
  if (ipar(ZLM_IPAR_WRITE_GENERIC_NAMES) == 1) {
    generic_ = true;
    return;
  }
  std::vector<int32_t> classes;
  if (ipar(kConParam[s_]) != 0) {
    classes.push_back(ZOLMANAM_CON);
    if (s_ != ZLM_SOL_BAS) classes.push_back(ZOLMANAM_ACC);
  }
  if (ipar(kVarParam[s_]) != 0) classes.push_back(ZOLMANAM_VAR);
  if (s_ == ZLM_SOL_ITR && ipar(ZLM_IPAR_WRITE_SOL_BARVARIABLES) != 0)
    classes.push_back(ZOLMANAM_BARVAR);
  classes.push_back(7);
  if (!zolmanam_allvalid(task_, 0, classes.data())) {
    generic_ = true;
    zolmaerror_check(resreport_wrn_using_generic_names(SRC, __LINE__, task_));
  }
}

// A filter text: leading blanks skipped; empty: off; the relative sign
// ('+' for the lower, '-' for the upper filters) selects the relative mode.
// An unreadable number gives a warning; the filter stays on with what the
// number parser left.
filter solwriter::readfilter(int32_t param, char relativesign)
{
  filter f;
  const char *text = zolmaparam_getstr(&task_->param, param);
  if (!text) return f;
  while (*text == ' ') ++text;
  if (*text == '\0') return f;
  f.on = true;
  const char *number = text;
  if (*text == relativesign) {
    f.relative = true;
    ++number;
  }
  if (!sysenv_strtodouble(number, &f.number))
    zolmaerror_check(resreport_wrn_sol_filter(SRC, __LINE__, task_, text));
  return f;
}

// The row filter: a basic row is kept when ZLM_IPAR_SOL_FILTER_KEEP_BASIC
// asks for it; otherwise the value must pass both filters that are on (a
// relative filter passes rows without the bound; NaN fails every test).
bool solwriter::passes(const filter &low, const filter &upr, int32_t sk, double v, int32_t bk,
                       double lo, double up) const
{
  if (sk == ZLM_SK_BAS && ipar(ZLM_IPAR_SOL_FILTER_KEEP_BASIC) != 0) return true;
  if (low.on && !(low.relative ? !haslower(bk) || v >= lo + low.number : v >= low.number))
    return false;
  if (upr.on && !(upr.relative ? !hasupper(bk) || v <= up + upr.number : v <= upr.number))
    return false;
  return true;
}

void solwriter::head()
{
  if (ipar(kHeadParam[s_]) != 0) put("{:<20s}: {:<s}\n", "NAME", task_->taskname ? task_->taskname : "");
  char text[ZLM_MAX_STR_LEN + 1] = {0};
  ZLM_prostatostr(task_, zolmasol_getprosta(task_, s_), text);
  put("{:<20s}: {:<s}\n", "PROBLEM STATUS", text);
  ZLM_solstatostr(task_, zolmasol_getsolsta(task_, s_), text);
  put("{:<20s}: {:<s}\n", "SOLUTION STATUS", text);
  put("{:<20s}: {:<s}\n", "OBJECTIVE NAME",
      generic_ ? std::string("OBJ") : std::string(zolmanam_getobjname(task_)));
  double pobj = 0.0;
  zolmaerror_check(ZLM_getprimalobj(task_, s_, &pobj));
  put("{:<20s}: {:<{}.{}g}\n", "PRIMAL OBJECTIVE", pobj, 24, 14);
  if (s_ != ZLM_SOL_ITG) {
    double dobj = 0.0;
    zolmaerror_check(ZLM_getdualobj(task_, s_, &dobj));
    put("{:<20s}: {:<{}.{}g}\n", "DUAL OBJECTIVE", dobj, 24, 14);
  }
}

void solwriter::constraints()
{
  if (ipar(kConParam[s_]) == 0 || task_->numcon == 0) return;
  put("\nCONSTRAINTS\n");
  heads();
  const int32_t *skc = zolmasol_getskc(task_, s_);
  const double *xc = zolmasol_getxc(task_, s_);
  const bool duals = zolmasol_hasduals(s_);
  const double *slc = duals ? zolmasol_getslc(task_, s_) : nullptr;
  const double *suc = duals ? zolmasol_getsuc(task_, s_) : nullptr;
  for (int32_t i = 0; i < task_->numcon; ++i) {
    const int32_t bk = task_->bkc[i];
    const double lo = task_->blc[i], up = task_->buc[i];
    if (!passes(xclow_, xcupr_, skc[i], xc[i], bk, lo, up)) continue;
    row(i, name(ZOLMANAM_CON, i, "C"), skc[i], xc[i], bk, lo, up);
    if (duals) {
      dual(slc[i]);
      dual(suc[i]);
    }
    endline();
  }
}

void solwriter::accs()
{
  const int64_t numacc = zolmaacc_getnumacc(task_);
  if (ipar(kConParam[s_]) == 0 || numacc == 0) return;
  put("\nAFFINE CONIC CONSTRAINTS\n");
  if (s_ == ZLM_SOL_BAS) return;
  const bool interior = s_ == ZLM_SOL_ITR;
  put("{:<10s} {:<{}s} {:<10s} {:<{}s} {:<{}s}\n", "INDEX", "NAME", width_, "I", "ACTIVITY", 24,
      interior ? "DUAL" : "B", interior ? 24 : 18);
  const double w = zolmasol_isprimalfeaslike(task_, s_);
  const double *xx = zolmasol_getxx(task_, s_);
  // The integer solution holds no semidefinite values: the semidefinite
  // terms of the rows count as zero there.
  std::vector<double> zeros;
  const double *barx = interior ? zolmasol_getbarx(task_, s_) : nullptr;
  if (!barx && task_->numbarvar > 0) {
    zeros.assign(static_cast<size_t>(zolmadat_getlenbarvartot(task_)), 0.0);
    barx = zeros.data();
  }
  std::vector<double> act;
  int64_t row = 0;
  for (int64_t a = 0; a < numacc; ++a) {
    const int64_t dim = zolmaacc_getdim(task_, a);
    act.assign(dim > 0 ? dim : 1, 0.0);
    zolmaerror_check(zolmaacc_evalactivity(task_, a, 1.0, w, w, xx, barx,
                                           barx ? task_->barvaroffset : nullptr, 0.0, act.data()));
    const std::string n(name(ZOLMANAM_ACC, a, "A"));
    const double *doty = interior ? zolmasol_getdoty(task_, s_, a) : nullptr;
    const double *b = zolmaacc_getb(task_, a);
    for (int64_t t = 0; t < dim; ++t, ++row) {
      if (interior)
        put("{:<10d} {:<{}s} {:<10d} {:<{}.{}g} {:<{}.{}g}\n", row, n, width_, t, act[t],
            24, 14, doty ? doty[t] : 0.0, 24, 14);
      else
        put("{:<10d} {:<{}s} {:<10d} {:<{}.{}g} {:<{}.{}g}\n", row, n, width_, t, act[t],
            24, 14, b ? b[t] : 0.0, 18, 8);
    }
  }
}

void solwriter::variables()
{
  if (ipar(kVarParam[s_]) == 0) return;
  put("\nVARIABLES\n");
  heads();
  const int32_t *skx = zolmasol_getskx(task_, s_);
  const double *xx = zolmasol_getxx(task_, s_);
  const bool duals = zolmasol_hasduals(s_);
  const bool snx = s_ == ZLM_SOL_ITR && task_->numcone > 0;
  const double *slx = duals ? zolmasol_getslx(task_, s_) : nullptr;
  const double *sux = duals ? zolmasol_getsux(task_, s_) : nullptr;
  const double *snxv = snx ? zolmasol_getsnx(task_, s_) : nullptr;
  for (int32_t j = 0; j < task_->numvar; ++j) {
    const int32_t bk = task_->bkx[j];
    const double lo = task_->blx[j], up = task_->bux[j];
    if (!passes(xxlow_, xxupr_, skx[j], xx[j], bk, lo, up)) continue;
    row(j, name(ZOLMANAM_VAR, j, "X"), skx[j], xx[j], bk, lo, up);
    if (duals) {
      dual(slx[j]);
      dual(sux[j]);
    }
    if (snx) dual(snxv[j]);
    endline();
  }
}

void solwriter::barvariables()
{
  if (s_ != ZLM_SOL_ITR || ipar(ZLM_IPAR_WRITE_SOL_BARVARIABLES) == 0 ||
      ipar(kVarParam[s_]) == 0 || task_->numbarvar == 0)
    return;
  put("\nSYMMETRIC MATRIX VARIABLES\n");
  put("{:<10s} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}\n", "INDEX", "NAME", width_, "I", 9, "J",
      9, "PRIMAL", 24, "DUAL", 24);
  const int64_t total = zolmadat_getlenbarvartot(task_);
  std::vector<double> barx(total > 0 ? total : 1), bars(barx.size());
  zolmaerror_check(ZLM_getbarxslice(task_, s_, 0, task_->numbarvar, total, barx.data()));
  zolmaerror_check(ZLM_getbarsslice(task_, s_, 0, task_->numbarvar, total, bars.data()));
  int64_t k = 0;
  for (int32_t j = 0; j < task_->numbarvar; ++j) {
    const int32_t d = zolmadat_getdimbarvar(task_, j);
    const std::string n(name(ZOLMANAM_BARVAR, j, "BARX"));
    for (int32_t col = 0; col < d; ++col)
      for (int32_t r = col; r < d; ++r, ++k)
        put("{:<10d} {:<{}s} {:<9d} {:<9d} {:<{}.{}g} {:<{}.{}g}\n", k, n, width_, r,
            col, barx[k], 24, 14, bars[k], 24, 14);
  }
}

void solwriter::write()
{
  choosenames();
  int32_t maxlen = 0;
  zolmaerror_check(ZLM_getmaxnamelen(task_, &maxlen));
  width_ = maxlen + 18;
  xclow_ = readfilter(ZLM_SPAR_SOL_FILTER_XC_LOW, '+');
  xcupr_ = readfilter(ZLM_SPAR_SOL_FILTER_XC_UPR, '-');
  xxlow_ = readfilter(ZLM_SPAR_SOL_FILTER_XX_LOW, '+');
  xxupr_ = readfilter(ZLM_SPAR_SOL_FILTER_XX_UPR, '-');
  if (!zolmasol_isdefined(task_, s_))
    zolmaerror_raise(resreport_err_undef_solution(SRC, __LINE__, task_, s_));
  head();
  constraints();
  accs();
  variables();
  barvariables();
  flush();
}

bool compressedname(const std::string &name, const char *ext)
{
  size_t start = name.find_last_of("\\/");
  start = start == std::string::npos ? 0 : start + 1;
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && dot >= start && name.compare(dot, std::string::npos, ext) == 0;
}

}  // namespace

ZLMrescodee ZLM_writesolution(ZLMtask_t task, ZLMint32t whichsol, const char *filename)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  std::string name = filename ? filename : "";
  if (name.empty()) {
    const char *param = zolmaparam_getstr(&task->param, kFileParam[whichsol]);
    name = param ? param : "";
  }
  // A failed write leaves no file behind (a compressed one would otherwise
  // keep its header and trailer).
  bool created = false;
  const int32_t result = [&]() -> int32_t {
    try {
      ZLM::IO::FileWriter file(task->sys, name.c_str(), false, false);
      created = true;
      if (zolmatask_getint(task, ZLM_IPAR_LOG_LOCAL_INFO) == 1) logmsg_openfile(task, name.c_str());
      std::optional<ZLM::IO::GZipWriter> gzip;
      std::optional<ZLM::IO::ZSTDWriter> zstd;
      ZLM::IO::AbstractWriter *below = &file;
      if (compressedname(name, ".gz")) below = &gzip.emplace(file, COMPRESSION_LEVEL);
      if (compressedname(name, ".zst")) below = &zstd.emplace(file, COMPRESSION_LEVEL);
      ZLM::IO::BufferedWriter buffered(*below, WRITE_BUFFER, false);
      systimert start;
      sysenv_timerstart(task->sys, &start);
      logmsg_writingstarted(task);
      solwriter writer(task, whichsol, buffered);
      writer.write();
      systimert elapsed;
      sysenv_timerelapsed(task->sys, &elapsed, nullptr, &start);
      logmsg_writingterminated(task, 2, sysenv_timersec(task->sys, &elapsed));
      buffered.close();
      if (below != &file) below->close();
      file.close();
      if (!buffered.good() || file.has_failed())
        return resreport_err_file_open(SRC, __LINE__, task, name.c_str());
      return ZLM_RES_OK;
    } catch (const ZLM::ZolmaError &e) {
      return e.code();
    } catch (const ZLM::IO::Error &) {
      return resreport_err_file_open(SRC, __LINE__, task, name.c_str());
    } catch (const std::bad_alloc &) {
      return resreport_err_space(SRC, __LINE__, task);
    } catch (...) {
      return resreport_err_unknown(SRC, __LINE__, task);
    }
  }();
  if (result != ZLM_RES_OK && created) ZLM::IO::remove_failed_output(name.c_str());
  return result;
}
