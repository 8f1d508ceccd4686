// The CBF reader: a conic problem in the CBF text format into an empty task.
//
// A file holds the version, optional power-cone tables, header sections that
// declare the scalar variables and constraint rows with their domains, the
// integer and semidefinite variables, the semidefinite constraints and the
// objective sense, and then coordinate sections with the coefficients. The
// declared structure becomes the task's variables, affine expressions,
// domains and affine conic constraints before any coefficient is read:
//   - constraint row r is affine expression r; each CON block is one affine
//     conic constraint over its rows, in the block's domain;
//   - each semidefinite constraint of order d is d(d+1)/2 affine expressions
//     (lower triangle, column by column, off-diagonal values scaled by
//     sqrt 2) in one constraint over the scaled-vectorized PSD cone;
//   - a VAR block of F, L+, L- or L= sets the variables' bounds, any other
//     domain adds a conic constraint over one expression per variable.
//
// Lines end at LF (a CR before it is dropped) and are read 511 bytes at a
// time; blanks at the end are dropped; empty lines and lines starting with
// '#' are skipped. Fields are separated by blanks.
//
// Result: 0, or the code of the first error, reported once; most errors are
// followed by the position echo on the message channel. The task keeps what
// was stored before the error.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpub/dtoaenv.h"
#include "cpub/sysfile.h"
#include "zolma.h"
#include "zolma/formats/zolmareadwrite.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmatask.h"

namespace {

// Passed with __LINE__ to the resreport functions as the place an error was raised.
const char *const SRC = "src/zolma/zolmacbf";
// Size of the line buffers including the terminator, so one read delivers at most 511 characters.
// A longer line arrives in pieces, and each piece is then handled as a line of its own.
constexpr size_t LINE_BUFFER = 512;
constexpr int64_t PROGRESS_STEP = 500000;
// The scaled-vectorized PSD cone stores each off-diagonal pair once, while the matrix inner
// product counts it twice. A factor of sqrt 2 on the stored value keeps inner products equal,
// because its square is 2.
constexpr double SQRT2 = 1.4142135623730951;

// Integer text of a whole field; values beyond 32 bits give the nearest limit.
bool parseint(const char *text, int32_t *value)
{
  // field() hands out the empty text once a line is used up, so a missing integer reads as 0: a
  // line "3" read for two integers gives 3 and 0. parsereal treats the same case as a failure.
  if (text[0] == '\0') {
    *value = 0;
    return true;
  }
  errno = 0;
  char *end = nullptr;
  // strtoll works in 64 bits and saturates at its own limits, so the 32-bit clamp below covers
  // text of any length: "3000000000" becomes 2147483647.
  const long long v = std::strtoll(text, &end, 10);
  // The three tests refuse text without digits, text with a tail such as "1.5" or "7x", and a
  // leading whitespace character, which strtoll would skip silently. Fields are split at blanks
  // only, so a tab stays in its field and fails here.
  if (end == text || *end != '\0' || std::isspace(static_cast<unsigned char>(text[0])))
    return false;
  *value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
  return true;
}

// A real text that the number parser uses completely.
bool parsereal(dtoaenv *numenv, const char *text, double *value)
{
  // A real has no default: a coordinate line that ends before its value is an error.
  if (text[0] == '\0') return false;
  const char *end = text;
  *value = dtoaenv_strtod(numenv, text, &end);
  return end != text && *end == '\0';
}

int32_t zolmacbf_firstduplicate(int32_t c, int32_t keys, int32_t *const *key, const int32_t *bounds,
                                std::vector<int32_t> &order);

// The integer columns of a coordinate section, one vector per key.
using keycolumns = std::vector<std::vector<int32_t> *>;

// A count read from the file promises lines that the file may not hold:
// tables filled line by line reserve at most this many entries ahead and
// grow with what is actually read.
constexpr int32_t RESERVE_AHEAD = 1 << 16;

// Empties the columns and the values and reserves room for a section of c entries. The count c
// must not be negative, since the cast to size_t would turn it into a huge number; sectioncount
// refuses such counts before any entries are read.
void reserveahead(int32_t c, const keycolumns &key, std::vector<double> &values)
{
  const size_t n = static_cast<size_t>(std::min(c, RESERVE_AHEAD));
  for (std::vector<int32_t> *k : key) {
    k->clear();
    k->reserve(n);
  }
  values.clear();
  values.reserve(n);
}

// Raw pointers to the columns for zolmacbf_firstduplicate. They hold only while the vectors do not
// grow, so they are taken after the last entry has been pushed.
std::vector<int32_t *> columnpointers(const keycolumns &key)
{
  std::vector<int32_t *> p;
  for (std::vector<int32_t> *k : key) p.push_back(k->data());
  return p;
}

// Power-cone parameters in packed form: cone c owns the exponents from offsets[c] up to, but not
// including, offsets[c + 1]. After a successful read offsets has count + 1 entries. Cones with 2
// and 3 exponents give the offsets 0, 2, 5.
struct zolmacbf_powtable {
  int32_t count = 0;
  std::vector<int32_t> offsets;
  std::vector<double> exponents;
};

// What the header sections leave for buildtask. The domains themselves are already in the task;
// each first...domain field is the index of a section's first domain, and since one header line
// appends one domain, line k of the section has domain first + k.
struct zolmacbf_header {
  int32_t numvar = 0, numvarlines = 0;
  int64_t firstvardomain = 0;
  std::vector<int32_t> ints;
  std::vector<int32_t> psdvar;
  int32_t numcon = 0, numconlines = 0;
  int64_t firstcondomain = 0;
  int32_t numpsdcon = 0;
  int64_t firstpsdcondomain = 0;
  // One flag per header keyword, indexed by the SEEN_ constants, to refuse a repeated section.
  bool seen[6] = {};
};

// These values index both h_.seen and the keyword table in headersections, so the two lists must
// keep the same order.
enum { SEEN_OBJ, SEEN_CON, SEEN_PSDCON, SEEN_VAR, SEEN_PSDVAR, SEEN_INT };

// The line state: the pending line with its scan position and number, and
// a copy of it for the position echo when reading in debug mode.
struct zolmacbf_linereader {
  sysfilet *stream;
  bool debug;
  char line[LINE_BUFFER] = {0};
  char copy[LINE_BUFFER] = {0};
  size_t length = 0;
  size_t pos = 0;
  // True while the line in the buffer has been read but not accepted. zolmacbf_nextline then
  // returns it again without reading, which lets one stage look at a keyword and leave it to the
  // next stage.
  bool pending = false;
  // Set at the first nonzero read status and never cleared, so the stream is not read again after
  // its end.
  bool ended = false;
  int64_t lineno = 0;
};

// One reader serves one stream and one task. Each stage peeks at the pending line, consumes it
// when it belongs to the stage, and otherwise returns with the line still pending. The methods
// return 0 or the code of an error that has already been reported, so a caller passes a nonzero
// code up and reports nothing more.
class cbfreader {
public:
  cbfreader(zlmtaskt *task, sysfilet *stream)
      : task_(task), in_{stream, zolmatask_getint(task, ZLM_IPAR_READ_DEBUG) != 0}
  {}

  int32_t run();

private:
  // ---- Lines and fields ----
  bool zolmacbf_nextline();
  // Accepts the pending line. The buffer keeps its text until the next read, so pointers from
  // field() stay usable up to the next zolmacbf_nextline that really reads.
  void consume() { in_.pending = false; }
  bool is(const char *keyword)
  {
    return zolmacbf_nextline() && std::strcmp(in_.line, keyword) == 0;
  }
  const char *field();
  bool restblank();
  bool zolmacbf_readints(int32_t n, int32_t *out);
  bool zolmacbf_readdomainline(const char **name, int32_t *d);
  bool readreal(double *value);
  void echo();
  // Adds the position echo to an error and hands its code through. The report is the argument, so
  // it is made first and the echo follows it on the message channel.
  int32_t echoed(int32_t r)
  {
    echo();
    return r;
  }
  int32_t eof() { return resreport_err_end_of_file(SRC, __LINE__, task_); }
  int32_t zolmacbf_syntaxerror(int32_t check);

  // ---- Version, power cones, header ----
  int32_t version();
  int32_t zolmacbf_readpowcones(zolmacbf_powtable &t);
  int32_t headersections();
  int32_t domainlines(bool var, int32_t declared, int32_t lines);
  int32_t appenddomain(bool var, const char *name, int32_t d);
  int32_t zolmacbf_parsepowref(const char *name, int32_t *kind, int32_t *cone);
  int32_t count(int32_t *c);

  // ---- Task and coordinates ----
  // The task's structure from the header summary, then the coordinates.
  int32_t zolmacbf_readdata()
  {
    // The structure must exist first: coefficients refer to variables and affine expressions by
    // index, and psdfirst_ and psdorder_, filled here, are needed to place HCOORD and DCOORD
    // entries.
    if (const int32_t r = buildtask()) return r;
    return coordinates();
  }
  int32_t buildtask();
  int32_t coordinates();
  int32_t objbcoord();
  int32_t objfcoord();
  int32_t objacoord();
  int32_t acoord();
  int32_t bcoord();
  int32_t fcoord();
  int32_t hcoord(bool constants);
  int32_t hcoordvars() { return hcoord(false); }
  int32_t dcoord() { return hcoord(true); }
  using countcode = int32_t (*)(const char *, int, zlmtaskt *, int64_t);
  int32_t sectioncount(int32_t *c, countcode negative);
  int32_t zolmacbf_readcheckedentries(int32_t c, const keycolumns &key, const int32_t *bounds,
                                      std::vector<double> &values, std::vector<int32_t> &order,
                                      int32_t *dup);
  int32_t zolmacbf_readentries(int32_t c, const keycolumns &key, std::vector<double> &values);
  int32_t zolmacbf_progress();
  // Index of the affine expression for element (row, col) of semidefinite constraint s, with row
  // >= col. Columns of the lower triangle follow one another, column col being d - col long. For d
  // = 3 the element (2,1) is at 1*3 - 1*2/2 + 2 = 4, after (0,0), (1,0), (2,0) and (1,1).
  int64_t afe(int32_t s, int32_t row, int32_t col) const
  {
    // Held in 64 bits so that col * d below is a 64-bit product.
    const int64_t d = psdorder_[s];
    return psdfirst_[s] + col * d - static_cast<int64_t>(col) * (col + int64_t{1}) / 2 + row;
  }

  zlmtaskt *task_;
  zolmacbf_linereader in_;
  // Line number from which the next progress callback is due. Starting at 0, it makes the first
  // call of zolmacbf_progress report.
  int64_t threshold_ = 0;
  zolmacbf_powtable pow_, powstar_;
  zolmacbf_header h_;
  // Per semidefinite constraint, its first affine expression and its matrix order; both are set in
  // buildtask and read by afe().
  std::vector<int64_t> psdfirst_;
  std::vector<int32_t> psdorder_;
};

// Makes sure a line is pending and returns false only at the end of the stream. A pending line is
// never empty and never a comment, and it has no blanks at its end, so keywords can be compared
// with strcmp on the whole buffer.
bool cbfreader::zolmacbf_nextline()
{
  if (in_.pending) return true;
  if (in_.ended) return false;
  for (;;) {
    int32_t status = 0;
    uint64_t n = 0;
    sysfile_getline(in_.stream, LINE_BUFFER, &n, in_.line, &status);
    // Any nonzero status counts as the end of the input; callers that need a further line turn it
    // into the end-of-file error.
    if (status != 0) {
      in_.ended = true;
      return false;
    }
    // Counts every read, skipped lines included, so that messages refer to the position in the
    // file and not to the number of lines used.
    ++in_.lineno;
    // Copied before blanks are cut and before field() writes terminators into the line, so the
    // echo can show the line as read. The extra byte is the terminator.
    if (in_.debug) std::memcpy(in_.copy, in_.line, n + 1);
    while (n > 0 && in_.line[n - 1] == ' ') in_.line[--n] = '\0';
    if (n == 0 || in_.line[0] == '#') continue;
    in_.length = n;
    in_.pos = 0;
    in_.pending = true;
    return true;
  }
}

// The next blank-separated field from the scan position, terminated in the
// line buffer; the empty text at the end of the line.
const char *cbfreader::field()
{
  while (in_.pos < in_.length && in_.line[in_.pos] == ' ') ++in_.pos;
  // b marks the start of the field. On "3 0 1.5" the first call has b = 0, puts a terminator over
  // the blank at 1 and leaves the scan at 2, the start of the next field.
  const size_t b = in_.pos;
  while (in_.pos < in_.length && in_.line[in_.pos] != ' ') ++in_.pos;
  // Overwrites the blank after the field, which is why the text can be returned in place without a
  // copy. The last field needs no write, as the line already ends there.
  if (in_.pos < in_.length) in_.line[in_.pos++] = '\0';
  while (in_.pos < in_.length && in_.line[in_.pos] == ' ') ++in_.pos;
  return b < in_.length ? in_.line + b : "";
}

bool cbfreader::restblank()
{
  for (size_t i = in_.pos; i < in_.length; ++i)
    if (in_.line[i] != ' ') return false;
  return true;
}

// Reads n integers and accepts the line only if nothing follows them. The caller must have a line
// pending with its scan at the start. On failure the line is not consumed and part of out may
// already be written.
bool cbfreader::zolmacbf_readints(int32_t n, int32_t *out)
{
  for (int32_t k = 0; k < n; ++k)
    if (!parseint(field(), &out[k])) return false;
  if (!restblank()) return false;
  consume();
  return true;
}

// A name and a dimension, with nothing after them. The name points into the line buffer and is
// valid only until the next line is read; domainlines uses it up before that.
bool cbfreader::zolmacbf_readdomainline(const char **name, int32_t *d)
{
  *name = field();
  if ((*name)[0] == '\0' || !parseint(field(), d) || !restblank()) return false;
  consume();
  return true;
}

bool cbfreader::readreal(double *value) { return parsereal(task_->dtoa, field(), value); }

// Prints where the scan stood, which is just behind the last field taken and the blanks after it.
// The text of the line is available only in debug mode, since the buffer itself has been cut up by
// field().
void cbfreader::echo()
{
  ZLM_echotask(task_, ZLM_STREAM_MSG, "Error (line=%lld,pos=%d):\n",
               static_cast<long long>(in_.lineno), static_cast<int>(in_.pos));
  if (in_.debug)
    ZLM_echotask(task_, ZLM_STREAM_MSG, "%s\n", in_.copy);
  else
    ZLM_echotask(task_, ZLM_STREAM_MSG, "Source line is not available.\n");
}

// The check number, 1 to 7, tells which of the calls in this reader refused the line, as they
// share one error code.
int32_t cbfreader::zolmacbf_syntaxerror(int32_t check)
{
  ZLM_echotask(task_, ZLM_STREAM_MSG, "%d: CBF syntax\n", check);
  return echoed(resreport_err_cbf_syntax(SRC, __LINE__, task_, in_.lineno));
}

// ---- Version and power cones --------------------------------------------------------------

int32_t cbfreader::version()
{
  if (!zolmacbf_nextline()) return eof();
  if (std::strcmp(in_.line, "VER") != 0)
    return resreport_err_cbf_no_version_specified(SRC, __LINE__, task_);
  consume();
  if (!zolmacbf_nextline()) return eof();
  int32_t v = 0;
  // The number only has to be an integer; it is not kept, and the rest of the reading does not
  // depend on it.
  if (!zolmacbf_readints(1, &v)) return zolmacbf_syntaxerror(1);
  return ZLM_RES_OK;
}

// Reads one table: a line with the number of cones and the total number of exponents, then for
// each cone its length and that many exponents, one to a line. Used for both POWCONES and
// POW*CONES, with the table to fill as the argument.
int32_t cbfreader::zolmacbf_readpowcones(zolmacbf_powtable &t)
{
  if (!zolmacbf_nextline()) return eof();
  int32_t nt[2] = {0, 0};
  if (!zolmacbf_readints(2, nt)) return zolmacbf_syntaxerror(2);
  if (nt[0] <= 0) return echoed(resreport_err_cbf_invalid_number_of_cones(SRC, __LINE__, task_, nt[0]));
  if (nt[1] <= 0)
    return echoed(resreport_err_cbf_invalid_dimension_of_cones(SRC, __LINE__, task_, nt[1]));
  // The tables grow with the cone and exponent lines read: the counts are
  // limits that a short file does not reach.
  t.count = 0;
  t.offsets.assign(1, 0);
  t.exponents.clear();
  for (int32_t c = 0; c < nt[0]; ++c) {
    if (!zolmacbf_nextline()) return eof();
    int32_t m = 0;
    if (!zolmacbf_readints(1, &m)) return zolmacbf_syntaxerror(3);
    // The length is checked against the declared total before its exponents are read, in 64 bits
    // so that the sum cannot overflow. With a total of 5 and 3 exponents stored, a cone of length
    // 3 is refused.
    if (static_cast<int64_t>(t.offsets[c]) + m > nt[1])
      return echoed(resreport_err_cbf_power_cone_is_too_long(SRC, __LINE__, task_));
    for (int32_t k = 0; k < m; ++k) {
      if (!zolmacbf_nextline()) return eof();
      double a = 0.0;
      if (!readreal(&a)) return zolmacbf_syntaxerror(4);
      consume();
      // Written as a negated comparison so that a NaN is refused together with zero and negative
      // exponents.
      if (!(a > 0.0)) return echoed(resreport_err_cbf_invalid_power(SRC, __LINE__, task_, a));
      t.exponents.push_back(a);
    }
    // Closes cone c: the end offset is the number of exponents stored so far, which is also where
    // the next cone begins. The count follows each finished cone, so it never exceeds the offsets
    // available.
    t.offsets.push_back(static_cast<int32_t>(t.exponents.size()));
    t.count = c + 1;
  }
  return ZLM_RES_OK;
}

// ---- Header sections --------------------------------------------------------------------------

int32_t cbfreader::zolmacbf_parsepowref(const char *name, int32_t *kind, int32_t *cone)
{
  const char *colon = std::strchr(name, ':');
  if (!colon) return zolmacbf_syntaxerror(5);
  const std::string number(name + 1, colon);
  if (!parseint(number.c_str(), cone)) return zolmacbf_syntaxerror(6);
  if (std::strcmp(colon + 1, "POW") == 0)
    *kind = 0;
  else if (std::strcmp(colon + 1, "POW*") == 0)
    *kind = 1;
  else
    return zolmacbf_syntaxerror(7);
  return ZLM_RES_OK;
}

// Appends exactly one domain on success, which the index arithmetic in zolmacbf_header depends on.
// The new index idx is not used, because buildtask finds domains by their position. The flag var
// only selects the error for an unknown name.
int32_t cbfreader::appenddomain(bool var, const char *name, int32_t d)
{
  int64_t idx = 0;
  const std::string n = name;
  if (n == "F") return ZLM_appendrdomain(task_, d, &idx);
  if (n == "L+") return ZLM_appendrplusdomain(task_, d, &idx);
  if (n == "L-") return ZLM_appendrminusdomain(task_, d, &idx);
  if (n == "L=") return ZLM_appendrzerodomain(task_, d, &idx);
  if (n == "Q") return ZLM_appendquadraticconedomain(task_, d, &idx);
  if (n == "QR") return ZLM_appendrquadraticconedomain(task_, d, &idx);
  if (n == "GMEANABS") return ZLM_appendprimalgeomeanconedomain(task_, d, &idx);
  if (n == "GMEANABS*") return ZLM_appenddualgeomeanconedomain(task_, d, &idx);
  // The exponential cones take no dimension; zolmacbf_domaindimok has already required it to be 3.
  if (n == "EXP") return ZLM_appendprimalexpconedomain(task_, &idx);
  if (n == "EXP*") return ZLM_appenddualexpconedomain(task_, &idx);
  if (n[0] == '@') {
    int32_t kind = 0, c = 0;
    if (const int32_t r = zolmacbf_parsepowref(name, &kind, &c)) return r;
    const zolmacbf_powtable &t = kind == 0 ? pow_ : powstar_;
    // Also covers a table that was never given: its count is 0, so every index is refused before
    // offsets is touched.
    if (c < 0 || c >= t.count)
      return echoed(kind == 0
                        ? resreport_err_cbf_invalid_power_cone_index(SRC, __LINE__, task_, c)
                        : resreport_err_cbf_invalid_power_star_cone_index(SRC, __LINE__, task_, c));
    const int32_t m = t.offsets[c + 1] - t.offsets[c];
    // A power cone needs at least as many members as exponents. This also stops negative
    // dimensions, which the general dimension rule lets pass for '@' names, because m is a
    // difference of growing offsets and so at least 0.
    if (d < m)
      return echoed(kind == 0 ? resreport_err_cbf_power_cone_mismatch(SRC, __LINE__, task_, c)
                              : resreport_err_cbf_power_star_cone_mismatch(SRC, __LINE__, task_, c));
    const double *alpha = t.exponents.data() + t.offsets[c];
    return kind == 0 ? ZLM_appendprimalpowerconedomain(task_, d, m, alpha, &idx)
                     : ZLM_appenddualpowerconedomain(task_, d, m, alpha, &idx);
  }
  return echoed(var ? resreport_err_cbf_invalid_var_type(SRC, __LINE__, task_, in_.lineno)
                    : resreport_err_cbf_invalid_con_type(SRC, __LINE__, task_, in_.lineno));
}

// The dimension rule of a domain name; true for power-cone references and
// names that are no domain (those fail when appended).
bool zolmacbf_domaindimok(int32_t d, const char *name)
{
  const std::string n = name;
  if (n == "F" || n == "Q" || n == "GMEANABS" || n == "GMEANABS*") return d > 0;
  if (n == "L+" || n == "L-" || n == "L=") return d >= 0;
  if (n == "QR") return d > 1;
  if (n == "EXP" || n == "EXP*") return d == 3;
  return true;
}

// Reads the domain lines of a CON or VAR block. The dimensions must add up to the declared number
// exactly: going over is reported at the line that does it, falling short after the last line.
int32_t cbfreader::domainlines(bool var, int32_t declared, int32_t lines)
{
  int64_t sum = 0;
  for (int32_t k = 0; k < lines; ++k) {
    if (!zolmacbf_nextline()) return eof();
    const char *name = nullptr;
    int32_t d = 0;
    if (!zolmacbf_readdomainline(&name, &d))
      return echoed(resreport_err_cbf_parse(SRC, __LINE__, task_, in_.lineno));
    if (!zolmacbf_domaindimok(d, name))
      return echoed(resreport_err_cbf_invalid_domain_dimension(SRC, __LINE__, task_, in_.lineno));
    // Tested before the domain is appended, with a 64-bit sum. For 5 declared rows and lines of 3
    // and 3, the second gives 6 > 5 and is refused.
    if (sum + d > declared)
      return echoed(var ? resreport_err_cbf_too_many_variables(SRC, __LINE__, task_, in_.lineno)
                        : resreport_err_cbf_too_many_constraints(SRC, __LINE__, task_, in_.lineno));
    if (const int32_t r = appenddomain(var, name, d)) return r;
    sum += d;
  }
  if (sum < declared)
    return var ? resreport_err_cbf_too_few_variables(SRC, __LINE__, task_, declared,
                                                      static_cast<int32_t>(sum))
               : resreport_err_cbf_too_few_constraints(SRC, __LINE__, task_, declared,
                                                        static_cast<int32_t>(sum));
  return ZLM_RES_OK;
}

// One integer on the line after a keyword.
int32_t cbfreader::count(int32_t *c)
{
  if (!zolmacbf_nextline()) return eof();
  if (!zolmacbf_readints(1, c))
    return echoed(resreport_err_cbf_parse(SRC, __LINE__, task_, in_.lineno));
  return ZLM_RES_OK;
}

// Handles header sections in any order, each at most once, until another keyword or the end of the
// stream appears. That keyword stays pending for coordinates(), so a header section that comes
// after the first coordinate section is no longer recognized as one.
int32_t cbfreader::headersections()
{
  const char *const kHeaders[] = {"OBJSENSE", "CON", "PSDCON", "VAR", "PSDVAR", "INT"};
  for (;;) {
    if (!zolmacbf_nextline()) return ZLM_RES_OK;
    int32_t which = -1;
    for (int32_t k = 0; k < 6; ++k)
      if (std::strcmp(in_.line, kHeaders[k]) == 0) which = k;
    if (which < 0) return ZLM_RES_OK;
    // Integer indices are checked against the number of variables, so VAR has to come before INT.
    if (which == SEEN_INT && !h_.seen[SEEN_VAR])
      return echoed(resreport_err_cbf_no_variables(SRC, __LINE__, task_, in_.lineno));
    if (h_.seen[which]) {
      switch (which) {
      case SEEN_OBJ:
        return echoed(resreport_err_cbf_duplicate_obj(SRC, __LINE__, task_, in_.lineno));
      case SEEN_CON:
        return echoed(resreport_err_cbf_duplicate_con(SRC, __LINE__, task_, in_.lineno));
      case SEEN_PSDCON:
        return echoed(resreport_err_cbf_duplicate_psdcon(SRC, __LINE__, task_, in_.lineno));
      case SEEN_VAR:
        return echoed(resreport_err_cbf_duplicate_var(SRC, __LINE__, task_, in_.lineno));
      case SEEN_PSDVAR:
        return echoed(resreport_err_cbf_duplicate_psdvar(SRC, __LINE__, task_, in_.lineno));
      default: return echoed(resreport_err_cbf_duplicate_int(SRC, __LINE__, task_, in_.lineno));
      }
    }
    h_.seen[which] = true;
    consume();
    int32_t r = ZLM_RES_OK;
    int32_t nk[2] = {0, 0};
    switch (which) {
    case SEEN_OBJ: {
      if (!zolmacbf_nextline()) return eof();
      // A copy, since the line is consumed before the sense is used.
      const std::string sense = in_.line;
      if (sense != "MIN" && sense != "MAX")
        return echoed(resreport_err_cbf_obj_sense(SRC, __LINE__, task_, in_.lineno));
      consume();
      r = ZLM_putobjsense(task_, sense == "MIN" ? ZLM_OBJECTIVE_SENSE_MINIMIZE
                                                : ZLM_OBJECTIVE_SENSE_MAXIMIZE);
      break;
    }
    case SEEN_PSDCON: {
      int32_t c = 0;
      if ((r = count(&c))) return r;
      if (c < 0)
        return echoed(resreport_err_cbf_invalid_num_psdcon(SRC, __LINE__, task_, in_.lineno));
      h_.numpsdcon = c;
      // Taken before the loop appends anything, so that constraint s has domain firstpsdcondomain
      // + s.
      h_.firstpsdcondomain = zolmadomain_getnumdomain(task_);
      for (int32_t s = 0; s < c && r == ZLM_RES_OK; ++s) {
        int32_t d = 0;
        if ((r = count(&d))) return r;
        if (d <= 0)
          return echoed(
              resreport_err_cbf_invalid_dimension_of_psdcon(SRC, __LINE__, task_, in_.lineno));
        int64_t idx = 0;
        // The domain is sized by its vector length, computed in 64 bits: order 3 gives 3*4/2 = 6
        // elements. buildtask recovers the order from this length.
        r = ZLM_appendsvecpsdconedomain(
            task_, static_cast<int64_t>(d) * (static_cast<int64_t>(d) + 1) / 2, &idx);
      }
      break;
    }
    case SEEN_VAR:
    case SEEN_CON: {
      if (!zolmacbf_nextline()) return eof();
      if (!zolmacbf_readints(2, nk))
        return echoed(resreport_err_cbf_parse(SRC, __LINE__, task_, in_.lineno));
      const bool var = which == SEEN_VAR;
      (var ? h_.numvar : h_.numcon) = nk[0];
      (var ? h_.numvarlines : h_.numconlines) = nk[1];
      (var ? h_.firstvardomain : h_.firstcondomain) = zolmadomain_getnumdomain(task_);
      r = domainlines(var, nk[0], nk[1]);
      break;
    }
    case SEEN_PSDVAR: {
      int32_t c = 0;
      if ((r = count(&c))) return r;
      // A negative count has no lines to read; it is refused as unparsable.
      if (c < 0) return echoed(resreport_err_cbf_parse(SRC, __LINE__, task_, in_.lineno));
      h_.psdvar.clear();
      h_.psdvar.reserve(static_cast<size_t>(std::min(c, RESERVE_AHEAD)));
      // The packed lower triangles of all matrix variables are indexed in 64
      // bits: a dimension whose triangle would carry the total past that is
      // refused as well.
      int64_t total = 0;
      for (int32_t s = 0; s < c; ++s) {
        int32_t d = 0;
        if ((r = count(&d))) return r;
        // A nonpositive dimension gets length 0 only to keep the arithmetic defined; the next test
        // refuses it.
        const int64_t len = d > 0 ? int64_t{d} * (int64_t{d} + 1) / 2 : 0;
        // Compares by subtraction so that the test itself cannot overflow. The largest dimension,
        // 2147483647, has a triangle of 2^61 - 2^30 elements; four of them still fit into 64 bits
        // and a fifth is refused.
        if (d <= 0 || len > INT64_MAX - total)
          return echoed(
              resreport_err_cbf_invalid_psdvar_dimension(SRC, __LINE__, task_, in_.lineno, d));
        total += len;
        h_.psdvar.push_back(d);
      }
      break;
    }
    default: {
      int32_t c = 0;
      if ((r = count(&c))) return r;
      if (c < 0) return resreport_err_cbf_too_few_ints(SRC, __LINE__, task_, h_.numvar, c);
      if (c > h_.numvar) return resreport_err_cbf_too_many_ints(SRC, __LINE__, task_, h_.numvar, c);
      h_.ints.clear();
      h_.ints.reserve(static_cast<size_t>(std::min(c, RESERVE_AHEAD)));
      for (int32_t k = 0; k < c; ++k) {
        int32_t j = 0;
        if ((r = count(&j))) return r;
        if (j < 0 || j >= h_.numvar)
          return resreport_err_cbf_invalid_int_index(SRC, __LINE__, task_, in_.lineno, j);
        h_.ints.push_back(j);
      }
      break;
    }
    }
    if (r != ZLM_RES_OK) return r;
  }
}

// ---- Building the task ------------------------------------------------------------------------

int32_t cbfreader::buildtask()
{
  // Number of the next affine expression. It starts at 0, which relies on the task holding no
  // expressions yet.
  int64_t f = 0;
  // Appends n expressions and one conic constraint over precisely those, f to f + n - 1, then
  // moves f behind them. A caller that needs the first index must save f beforehand.
  const auto conic = [&](int64_t domain, int64_t n) {
    if (const int32_t r = ZLM_appendafes(task_, n)) return r;
    const int32_t r = ZLM_appendaccseq(task_, domain, n, f, nullptr);
    f += n;
    return r;
  };
  for (int32_t k = 0; k < h_.numconlines; ++k) {
    const int64_t domain = h_.firstcondomain + k;
    int64_t n = 0;
    if (const int32_t r = ZLM_getdomainn(task_, domain, &n)) return r;
    if (const int32_t r = conic(domain, n)) return r;
  }
  psdfirst_.assign(h_.numpsdcon, 0);
  psdorder_.assign(h_.numpsdcon, 0);
  for (int32_t s = 0; s < h_.numpsdcon; ++s) {
    const int64_t domain = h_.firstpsdcondomain + s;
    int64_t n = 0;
    if (const int32_t r = ZLM_getdomainn(task_, domain, &n)) return r;
    psdfirst_[s] = f;
    // Inverts n = d(d+1)/2: 8n + 1 is the square of 2d + 1. For n = 6 the root of 49 is 7, and (7
    // - 1)/2 = 3. Rounding the root keeps a small floating-point error from lowering the order by
    // one.
    psdorder_[s] = static_cast<int32_t>((std::llround(std::sqrt(8.0 * n + 1)) - 1) / 2);
    if (const int32_t r = conic(domain, n)) return r;
  }
  // Without domain lines there are no variables to add, since domainlines refuses a positive count
  // that no line covers.
  if (h_.numvarlines > 0) {
    if (const int32_t r = ZLM_appendvars(task_, h_.numvar)) return r;
    int32_t v = 0;
    for (int32_t k = 0; k < h_.numvarlines; ++k) {
      const int64_t domain = h_.firstvardomain + k;
      int64_t n = 0;
      int32_t type = 0;
      if (const int32_t r = ZLM_getdomainn(task_, domain, &n)) return r;
      if (const int32_t r = ZLM_getdomaintype(task_, domain, &type)) return r;
      const int32_t last = v + static_cast<int32_t>(n);
      // The linear domains need no conic constraint. The table below is indexed by the domain
      // type, so it relies on the types being numbered from 0 as free, zero, nonnegative and
      // nonpositive.
      if (type <= ZLM_DOMAIN_RMINUS) {
        const int32_t keys[] = {ZLM_BK_FR, ZLM_BK_FX, ZLM_BK_LO, ZLM_BK_UP};
        if (const int32_t r = ZLM_putvarboundsliceconst(task_, v, last, keys[type], 0.0, 0.0))
          return r;
      } else {
        // Saved because conic() advances f; the expressions of this block start here.
        const int64_t first = f;
        if (const int32_t r = conic(domain, n)) return r;
        // The variables themselves are left free, as the cone alone restricts them.
        if (const int32_t r = ZLM_putvarboundsliceconst(task_, v, last, ZLM_BK_FR, 0.0, 0.0))
          return r;
        const double one = 1.0;
        // Expression first + (x - v) becomes the plain variable x with coefficient 1. With v = 4
        // and first = 10, variable 6 is expression 12.
        for (int32_t x = v; x < last; ++x)
          if (const int32_t r = ZLM_putafefrow(task_, first + (x - v), 1, &x, &one)) return r;
      }
      v = last;
    }
  }
  for (int32_t j : h_.ints)
    if (const int32_t r = ZLM_putvartype(task_, j, ZLM_VAR_TYPE_INT)) return r;
  if (!h_.psdvar.empty())
    return ZLM_appendbarvars(task_, static_cast<int32_t>(h_.psdvar.size()), h_.psdvar.data());
  return ZLM_RES_OK;
}

// Runs the stages in file order. The two power-cone tables may come in either order but must
// precede the header sections, whose domain names refer to them.
int32_t cbfreader::run()
{
  if (const int32_t r = version()) return r;
  for (;;) {
    if (!zolmacbf_nextline()) break;
    const bool plain = std::strcmp(in_.line, "POWCONES") == 0;
    const bool star = std::strcmp(in_.line, "POW*CONES") == 0;
    if (!plain && !star) break;
    zolmacbf_powtable &t = plain ? pow_ : powstar_;
    // The count doubles as the mark that the table was read: zolmacbf_readpowcones accepts only
    // positive cone numbers, so a table read without error has a count of at least 1.
    if (t.count > 0)
      return echoed(plain ? resreport_err_cbf_duplicate_pow_cones(SRC, __LINE__, task_)
                          : resreport_err_cbf_duplicate_pow_star_cones(SRC, __LINE__, task_));
    consume();
    if (const int32_t r = zolmacbf_readpowcones(t)) return r;
  }
  if (const int32_t r = headersections()) return r;
  return zolmacbf_readdata();
}

// ---- Coordinate sections ----------------------------------------------------------------------

// The read progress point: once per 500,000 lines, starting at the first
// checked entry of the file.
int32_t cbfreader::zolmacbf_progress()
{
  if (in_.lineno < threshold_) return ZLM_RES_OK;
  threshold_ += PROGRESS_STEP;
  // A nonzero code from the callback goes up through the callers and ends the reading.
  return zolmalog_logcallbackcode(task_, ZLM_CALLBACK_IM_READ);
}

// Reads the entry count of a coordinate section. The argument negative is the report function for
// a negative count, which lets all sections share this code.
int32_t cbfreader::sectioncount(int32_t *c, countcode negative)
{
  if (!zolmacbf_nextline()) return eof();
  if (!zolmacbf_readints(1, c))
    return echoed(resreport_err_cbf_parse(SRC, __LINE__, task_, in_.lineno));
  if (*c < 0) return echoed(negative(SRC, __LINE__, task_, in_.lineno));
  // OBJFCOORD is recognized by its report function and gets no debug line for its count.
  if (in_.debug && negative != resreport_err_cbf_invalid_num_objfcoord)
    ZLM_echotask(task_, ZLM_STREAM_MSG, "(line=%llu) #%lld\n",
                 static_cast<unsigned long long>(in_.lineno), static_cast<long long>(*c));
  return ZLM_RES_OK;
}

// c lines of `ints` integers and one real each, without range checks.
int32_t cbfreader::zolmacbf_readentries(int32_t c, const keycolumns &key,
                                        std::vector<double> &values)
{
  reserveahead(c, key, values);
  for (int32_t e = 0; e < c; ++e) {
    if (!zolmacbf_nextline()) return eof();
    bool ok = true;
    for (std::vector<int32_t> *k : key) {
      int32_t x = 0;
      // Once a field fails, the remaining ones are not parsed, but a value is still pushed for
      // each column, so the columns keep equal lengths until the error returns.
      ok = ok && parseint(field(), &x);
      k->push_back(x);
    }
    double v = 0.0;
    ok = ok && readreal(&v) && restblank();
    if (!ok) return echoed(resreport_err_cbf_parse(SRC, __LINE__, task_, in_.lineno));
    values.push_back(v);
    consume();
  }
  return ZLM_RES_OK;
}

// c lines of `keys` integers in [0, bound) and one real each, then the
// first repeated key tuple (its place in order, c when none).
int32_t cbfreader::zolmacbf_readcheckedentries(int32_t c, const keycolumns &key,
                                               const int32_t *bounds, std::vector<double> &values,
                                               std::vector<int32_t> &order, int32_t *dup)
{
  reserveahead(c, key, values);
  const size_t keys = key.size();
  for (int32_t e = 0; e < c; ++e) {
    if (!zolmacbf_nextline()) return eof();
    for (size_t t = 0; t < keys; ++t) {
      int32_t x = 0;
      if (!parseint(field(), &x))
        return echoed(resreport_err_cbf_parse(SRC, __LINE__, task_, in_.lineno));
      // Checked while reading, because the counting sorts and the mark table in
      // zolmacbf_firstduplicate use the keys as array indices.
      if (x < 0 || x >= bounds[t]) return resreport_err_cbf_invalid_index(SRC, __LINE__, task_, x);
      key[t]->push_back(x);
    }
    double v = 0.0;
    if (!readreal(&v) || !restblank())
      return echoed(resreport_err_cbf_parse(SRC, __LINE__, task_, in_.lineno));
    values.push_back(v);
    consume();
    if (const int32_t r = zolmacbf_progress()) return r;
  }
  *dup = zolmacbf_firstduplicate(c, static_cast<int32_t>(keys), columnpointers(key).data(), bounds,
                                 order);
  return ZLM_RES_OK;
}

// Orders the entries by the leading keys (stable counting sorts, so entries
// that agree on them keep their file order) and returns the place in that
// order of the first entry whose last key repeats within its group; c when
// no key tuple repeats.
int32_t zolmacbf_firstduplicate(int32_t c, int32_t keys, int32_t *const *key, const int32_t *bounds,
                                std::vector<int32_t> &order)
{
  // The caller gets this permutation back: order[p] is the entry at place p. It is complete even
  // when a repeat is found.
  order.resize(c);
  for (int32_t e = 0; e < c; ++e) order[e] = e;
  std::vector<int32_t> scratch(c);
  // Sorts by the least significant leading key first; stability then leaves the entries ordered by
  // key 0, then key 1 and so on. The last key is left unsorted. With a single key the loop does
  // not run and all entries form one group in file order.
  for (int32_t t = keys - 2; t >= 0; --t) {
    std::vector<int32_t> start(static_cast<size_t>(bounds[t]) + 1, 0);
    // Counts are stored one slot higher, so the running sum turns start[v] into the first place of
    // value v. For keys 1, 0, 1 with bound 2 it becomes 0, 1, 3, and the entries come out in the
    // order 1, 0, 2.
    for (int32_t e = 0; e < c; ++e) ++start[key[t][e] + 1];
    for (int32_t v = 0; v < bounds[t]; ++v) start[v + 1] += start[v];
    for (int32_t p = 0; p < c; ++p) scratch[start[key[t][order[p]]]++] = order[p];
    order.swap(scratch);
  }
  const int32_t last = keys - 1;
  // One flag per value of the last key, which finds a repeat without sorting that key. Between
  // groups all flags are 0.
  std::vector<uint8_t> mark(bounds[last] > 0 ? bounds[last] : 1, 0);
  const auto samegroup = [&](int32_t a, int32_t b) {
    for (int32_t t = 0; t < last; ++t)
      if (key[t][a] != key[t][b]) return false;
    return true;
  };
  int32_t begin = 0;
  while (begin < c) {
    int32_t end = begin + 1;
    while (end < c && samegroup(order[begin], order[end])) ++end;
    int32_t found = -1;
    for (int32_t p = begin; p < end && found < 0; ++p) {
      uint8_t &m = mark[key[last][order[p]]];
      if (m) found = p;
      m = 1;
    }
    // Clears only the flags this group may have set, so the work follows the number of entries and
    // not the number of groups times the bound.
    for (int32_t p = begin; p < end; ++p) mark[key[last][order[p]]] = 0;
    // A place in order, not an entry number: callers look up order[dup] to name the entry.
    if (found >= 0) return found;
    begin = end;
  }
  return c;
}

int32_t cbfreader::objbcoord()
{
  if (!zolmacbf_nextline()) return eof();
  double v = 0.0;
  if (!readreal(&v)) return echoed(resreport_err_cbf_parse(SRC, __LINE__, task_, in_.lineno));
  consume();
  return ZLM_putcfix(task_, v);
}

int32_t cbfreader::objfcoord()
{
  int32_t c = 0;
  if (const int32_t r = sectioncount(&c, resreport_err_cbf_invalid_num_objfcoord)) return r;
  std::vector<int32_t> j, k, l;
  std::vector<double> v;
  if (const int32_t r = zolmacbf_readentries(c, {&j, &k, &l}, v)) return r;
  // With no entries the vectors are empty and there is nothing to hand over.
  if (c == 0) return ZLM_RES_OK;
  return ZLM_putbarcblocktriplet(task_, c, j.data(), k.data(), l.data(), v.data());
}

int32_t cbfreader::objacoord()
{
  int32_t c = 0;
  if (const int32_t r = sectioncount(&c, resreport_err_cbf_invalid_num_objacoord)) return r;
  std::vector<int32_t> j, order;
  std::vector<double> v;
  const int32_t bounds[] = {h_.numvar};
  int32_t dup = c;
  if (const int32_t r = zolmacbf_readcheckedentries(c, {&j}, bounds, v, order, &dup)) return r;
  // dup equals c when no index repeats, so this test also keeps order from being read past its
  // end.
  if (dup < c) return resreport_err_cbf_duplicate_objacoord(SRC, __LINE__, task_, j[order[dup]]);
  if (c == 0) return ZLM_RES_OK;
  return ZLM_putclist(task_, c, j.data(), v.data());
}

int32_t cbfreader::acoord()
{
  int32_t c = 0;
  if (const int32_t r = sectioncount(&c, resreport_err_cbf_invalid_num_acoord)) return r;
  std::vector<int32_t> i, j, order;
  std::vector<double> v;
  // One bound per key column, in the same order as the columns passed to the reading call.
  const int32_t bounds[] = {h_.numcon, h_.numvar};
  int32_t dup = c;
  if (const int32_t r = zolmacbf_readcheckedentries(c, {&i, &j}, bounds, v, order, &dup)) return r;
  if (dup < c)
    return resreport_err_cbf_duplicate_acoord(SRC, __LINE__, task_, i[order[dup]], j[order[dup]]);
  std::vector<int32_t> cols;
  std::vector<double> vals;
  // The order is sorted by row, so all entries of a row lie next to each other and each row is put
  // once, with its complete list. Columns within a row keep their file order. The row number is
  // the expression index, as buildtask places the CON rows first.
  for (int32_t p = 0; p < c;) {
    const int32_t row = i[order[p]];
    cols.clear();
    vals.clear();
    for (; p < c && i[order[p]] == row; ++p) {
      cols.push_back(j[order[p]]);
      vals.push_back(v[order[p]]);
    }
    if (const int32_t r = ZLM_putafefrow(task_, row, static_cast<int32_t>(cols.size()),
                                         cols.data(), vals.data()))
      return r;
  }
  return ZLM_RES_OK;
}

int32_t cbfreader::bcoord()
{
  int32_t c = 0;
  if (const int32_t r = sectioncount(&c, resreport_err_cbf_invalid_num_bcoord)) return r;
  std::vector<int32_t> i, order;
  std::vector<double> v;
  const int32_t bounds[] = {h_.numcon};
  int32_t dup = c;
  if (const int32_t r = zolmacbf_readcheckedentries(c, {&i}, bounds, v, order, &dup)) return r;
  if (dup < c) return resreport_err_cbf_duplicate_bcoord(SRC, __LINE__, task_, i[order[dup]]);
  for (int32_t e = 0; e < c; ++e)
    if (const int32_t r = ZLM_putafeg(task_, i[e], v[e])) return r;
  return ZLM_RES_OK;
}

int32_t cbfreader::fcoord()
{
  int32_t c = 0;
  if (const int32_t r = sectioncount(&c, resreport_err_cbf_invalid_num_fcoord)) return r;
  std::vector<int32_t> i, j, k, l;
  std::vector<double> v;
  if (const int32_t r = zolmacbf_readentries(c, {&i, &j, &k, &l}, v)) return r;
  // Rows index the scalar constraint rows only; the affine expressions
  // behind them belong to the semidefinite constraints and VAR cones.
  std::vector<int64_t> rows(c);
  for (int32_t e = 0; e < c; ++e) {
    if (i[e] < 0 || i[e] >= h_.numcon)
      return resreport_err_cbf_invalid_index(SRC, __LINE__, task_, i[e]);
    rows[e] = i[e];
  }
  if (c == 0) return ZLM_RES_OK;
  return ZLM_putafebarfblocktriplet(task_, c, rows.data(), j.data(), k.data(), l.data(), v.data());
}

// HCOORD (variable coefficients) or DCOORD (constants) of the semidefinite
// constraints: entries checked in file order, moved to the lower triangle,
// off-diagonal values scaled by sqrt 2, then put per vector element.
int32_t cbfreader::hcoord(bool constants)
{
  int32_t c = 0;
  if (const int32_t r = sectioncount(&c, constants ? resreport_err_cbf_invalid_num_dcoord
                                                   : resreport_err_cbf_invalid_num_hcoord))
    return r;
  std::vector<int32_t> s, j, k, l;
  std::vector<double> v;
  // DCOORD lines have no variable column. The order of the columns here is the order of the fields
  // on a line: constraint, variable for HCOORD only, then the two matrix indices.
  keycolumns keys = {&s};
  if (!constants) keys.push_back(&j);
  keys.push_back(&k);
  keys.push_back(&l);
  if (const int32_t r = zolmacbf_readentries(c, keys, v)) return r;
  // Keeps j as long as the other columns when the file gives none.
  if (constants) j.assign(static_cast<size_t>(c), 0);
  int32_t maxorder = 1;
  // The orders differ between constraints, but the sort needs one bound for each key. The largest
  // order covers them all; the exact limit of each constraint is checked entry by entry below.
  for (int32_t d : psdorder_) maxorder = std::max(maxorder, d);
  for (int32_t e = 0; e < c; ++e) {
    // Must come before psdorder_ is indexed with s[e]. All lines of the section have been read by
    // now, so the echo shows its last line and the report carries the entry number e.
    if (s[e] < 0 || s[e] >= h_.numpsdcon)
      return echoed(resreport_err_cbf_invalid_psdcon_index(SRC, __LINE__, task_, e, s[e]));
    if (!constants && (j[e] < 0 || j[e] >= h_.numvar))
      return echoed(resreport_err_cbf_invalid_psdcon_variable_index(SRC, __LINE__, task_, e, j[e]));
    const int32_t d = psdorder_[s[e]];
    if (k[e] < 0 || k[e] >= d)
      return echoed(resreport_err_cbf_invalid_psdcon_block_index(SRC, __LINE__, task_, e, k[e]));
    if (l[e] < 0 || l[e] >= d)
      return echoed(resreport_err_cbf_invalid_psdcon_block_index(SRC, __LINE__, task_, e, l[e]));
    // Scaled before the indices are swapped, which makes no difference to the test. An entry 3.0
    // at (0,2) is stored as about 4.2426 at row 2, column 0.
    if (k[e] != l[e]) v[e] *= SQRT2;
    const int32_t row = std::max(k[e], l[e]), col = std::min(k[e], l[e]);
    k[e] = row;
    l[e] = col;
  }
  // The matrix position comes first and the variable last, so after sorting, the entries of one
  // vector element are neighbours and a repeated variable within them counts as a duplicate. For
  // DCOORD the column index is the last key, and a repeated position is the duplicate.
  std::vector<int32_t *> sortkeys = {s.data(), k.data(), l.data()};
  std::vector<int32_t> bounds = {h_.numpsdcon, maxorder, maxorder};
  if (!constants) {
    sortkeys.push_back(j.data());
    bounds.push_back(h_.numvar);
  }
  std::vector<int32_t> order;
  const int32_t dup = zolmacbf_firstduplicate(c, static_cast<int32_t>(sortkeys.size()),
                                              sortkeys.data(), bounds.data(), order);
  if (dup < c) {
    // A position given twice (also as (k, l) and (l, k)) has no single value.
    ZLM_echotask(task_, ZLM_STREAM_MSG, "Entry %d of %s repeats an earlier entry.\n", order[dup],
                 constants ? "DCOORD" : "HCOORD");
    return echoed(resreport_err_cbf_parse(SRC, __LINE__, task_, in_.lineno));
  }
  if (constants) {
    // Positions are distinct at this point, so each constant is put exactly once.
    for (int32_t p = 0; p < c; ++p) {
      const int32_t e = order[p];
      if (const int32_t r = ZLM_putafeg(task_, afe(s[e], k[e], l[e]), v[e])) return r;
    }
    return ZLM_RES_OK;
  }
  std::vector<int32_t> cols;
  std::vector<double> vals;
  // Each run with equal (s, k, l) is one affine expression; its variables and values are gathered
  // and put as one row.
  for (int32_t p = 0; p < c;) {
    const int32_t e0 = order[p];
    cols.clear();
    vals.clear();
    for (; p < c && s[order[p]] == s[e0] && k[order[p]] == k[e0] && l[order[p]] == l[e0]; ++p) {
      cols.push_back(j[order[p]]);
      vals.push_back(v[order[p]]);
    }
    if (const int32_t r = ZLM_putafefrow(task_, afe(s[e0], k[e0], l[e0]),
                                         static_cast<int32_t>(cols.size()), cols.data(),
                                         vals.data()))
      return r;
  }
  return ZLM_RES_OK;
}

// Reads sections until the stream ends, which is the normal way for a file to finish. The
// coordinate sections may come in any order, since each needs only the structure built earlier.
int32_t cbfreader::coordinates()
{
  while (zolmacbf_nextline()) {
    // The keyword and its line number are copied because reading the section overwrites the line
    // buffer and advances the count, while the debug message still needs both.
    const std::string keyword = in_.line;
    const int64_t at = in_.lineno;
    int32_t r = ZLM_RES_OK;
    // Consumes the keyword before the section reader runs; otherwise that reader would get the
    // keyword line again as its first data line.
    const auto section = [&](int32_t (cbfreader::*read)()) {
      consume();
      if (in_.debug)
        ZLM_echotask(task_, ZLM_STREAM_MSG, "(line=%llu) %s\n", static_cast<unsigned long long>(at),
                     keyword.c_str());
      return (this->*read)();
    };
    if (keyword == "OBJBCOORD")
      r = section(&cbfreader::objbcoord);
    else if (keyword == "OBJFCOORD")
      r = section(&cbfreader::objfcoord);
    else if (keyword == "OBJACOORD")
      r = section(&cbfreader::objacoord);
    else if (keyword == "ACOORD")
      r = section(&cbfreader::acoord);
    else if (keyword == "FCOORD")
      r = section(&cbfreader::fcoord);
    else if (keyword == "BCOORD")
      r = section(&cbfreader::bcoord);
    else if (keyword == "HCOORD")
      r = section(&cbfreader::hcoordvars);
    else if (keyword == "DCOORD")
      r = section(&cbfreader::dcoord);
    else if (keyword == "FCORD")
      r = resreport_err_cbf_unsupported(SRC, __LINE__, task_, in_.lineno);
    else if (keyword == "CHANGE")
      r = echoed(resreport_err_cbf_unsupported_change(SRC, __LINE__, task_));
    else
      r = echoed(resreport_err_cbf_expected_a_keyword(SRC, __LINE__, task_, in_.lineno));
    if (r != ZLM_RES_OK) return r;
  }
  return ZLM_RES_OK;
}

}  // namespace

// The reader and its tables live only for this call. The stream is neither opened nor closed here,
// which leaves both to the caller.
int32_t zolmacbf_read(zlmtaskt *task, sysfilet *stream)
{
  cbfreader reader(task, stream);
  return reader.run();
}
