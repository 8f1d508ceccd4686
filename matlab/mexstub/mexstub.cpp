// Our stand-in for MATLAB's classic MEX and matrix interface (see mex.h):
// arrays are plain C++ records stored column by column, the command window
// is a text buffer, MATLAB functions are a table filled by test programs,
// and a MATLAB error unwinds to the mexstub_call that started the MEX call.
#include "mex.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

// Arrays are heap records made by new_array and released by mxDestroyArray, which together keep
// the live count. Numbers and logicals lie as raw bytes in data, text in chars, and cells and
// structures hold pointers to arrays they own. Memory from mxCalloc and mxMalloc is tracked apart
// in g_blocks, and mexstub_call frees what is left of it after the entry returns or raises an
// error through mexErrMsgTxt. The window text, interrupt flags and function table are plain
// globals without locking, so calls must not overlap between threads.
struct mxArray_tag {
  mxClassID cls = mxDOUBLE_CLASS;
  size_t m = 0, n = 0;
  // A sparse array keeps the class mxDOUBLE_CLASS, so this flag is what tells it from a full one.
  // Its data then holds nzmax values instead of m * n.
  bool sparse = false;
  std::vector<unsigned char> data;      // numeric and logical elements
  std::vector<mwIndex> ir, jc;          // sparse pattern
  std::string chars;                    // char elements
  std::vector<std::string> fields;      // structure field names
  // Null marks a cell or field that has not been set. The other pointers are owned and destroyed
  // with the container.
  std::vector<mxArray *> items;         // cell elements, or structure values (element-major)
};

namespace {

// Carries the text of mexErrMsgTxt up to mexstub_call. Module code that catches std::exception on
// the way would stop it there.
struct matlab_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct registered_function {
  mexstub_function fn;
  void *data;
};

std::string g_output;
std::string g_last_error;
int g_drawnow = 0;
bool g_locked = false;
bool g_interrupt_pending = false;
// Recorded for mexstub_interrupt_enabled; the pending flag is set and read without regard to it.
bool g_interrupt_enabled = true;
long g_live = 0;
// Blocks handed out and not yet freed. Arrays are not in here, so they outlive the call that made
// them.
std::unordered_set<void *> g_blocks;
std::map<std::string, registered_function> g_functions;

// The default covers the one-byte classes, among them logical, char, int8 and uint8.
size_t element_size(mxClassID cls)
{
  switch (cls) {
  case mxDOUBLE_CLASS: case mxINT64_CLASS: case mxUINT64_CLASS: return 8;
  case mxSINGLE_CLASS: case mxINT32_CLASS: case mxUINT32_CLASS: return 4;
  case mxINT16_CLASS: case mxUINT16_CLASS: return 2;
  default: return 1;
  }
}

// The one place where the live count goes up, so create arrays through it; nested arrays are
// counted too.
mxArray *new_array(mxClassID cls, size_t m, size_t n)
{
  auto *a = new mxArray;
  a->cls = cls;
  a->m = m;
  a->n = n;
  ++g_live;
  return a;
}

// With 2 fields, field 1 of element 1 is at 1 * 2 + 1 = 3. Callers check i and k first.
size_t struct_slot(const mxArray *a, mwIndex i, int k)
{
  return i * a->fields.size() + static_cast<size_t>(k);
}

}  // namespace

extern "C" {

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity)
{
  return mxCreateNumericMatrix(m, n, mxDOUBLE_CLASS, mxREAL);
}

mxArray *mxCreateDoubleScalar(double value)
{
  mxArray *a = mxCreateDoubleMatrix(1, 1, mxREAL);
  *mxGetPr(a) = value;
  return a;
}

mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity)
{
  mxArray *a = new_array(cls, m, n);
  // Zero bytes read as 0 in the integer classes and as 0.0 in floating point. A 3 x 2 double
  // matrix takes 48 bytes; if m or n is 0, data stays empty and the data getters return null.
  a->data.assign(m * n * element_size(cls), 0);
  return a;
}

mxArray *mxCreateLogicalScalar(bool value)
{
  mxArray *a = mxCreateNumericMatrix(1, 1, mxLOGICAL_CLASS, mxREAL);
  a->data[0] = value ? 1 : 0;
  return a;
}

mxArray *mxCreateString(const char *str)
{
  size_t len = str ? std::strlen(str) : 0;
  // Null or empty text becomes 0 x 0, not 1 x 0.
  mxArray *a = new_array(mxCHAR_CLASS, len ? 1 : 0, len);
  if (len) a->chars.assign(str, len);
  return a;
}

mxArray *mxCreateCharMatrixFromStrings(mwSize m, const char **str)
{
  size_t width = 0;
  // The longest string sets the number of columns; the entries of str must not be null.
  for (mwSize i = 0; i < m; ++i) width = std::max(width, std::strlen(str[i]));
  mxArray *a = new_array(mxCHAR_CLASS, m, width);
  // Shorter rows keep these blanks at their end.
  a->chars.assign(m * width, ' ');
  // Characters of one row lie m apart. For "ab" and "c", chars becomes "acb ": column one is a, c
  // and column two is b, blank.
  for (mwSize i = 0; i < m; ++i)
    for (size_t j = 0; str[i][j]; ++j) a->chars[j * m + i] = str[i][j];
  return a;
}

mxArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity)
{
  mxArray *a = new_array(mxDOUBLE_CLASS, m, n);
  a->sparse = true;
  // Room for at least one entry keeps the value and row-index pointers usable when no entries are
  // asked for.
  if (nzmax == 0) nzmax = 1;
  a->data.assign(nzmax * sizeof(double), 0);
  a->ir.assign(nzmax, 0);
  // Column c owns the entries from jc[c] up to but not including jc[c + 1], which takes n + 1
  // offsets. All zeros describe a matrix without entries until the caller fills them in.
  a->jc.assign(n + 1, 0);
  return a;
}

mxArray *mxCreateCellMatrix(mwSize m, mwSize n)
{
  mxArray *a = new_array(mxCELL_CLASS, m, n);
  a->items.assign(m * n, nullptr);
  return a;
}

mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char **fieldnames)
{
  mxArray *a = new_array(mxSTRUCT_CLASS, m, n);
  for (int k = 0; k < nfields; ++k) {
    // Names are compared with those added so far, so the second of two equal names is the one
    // refused.
    if (!fieldnames[k] || !*fieldnames[k] || mxGetFieldNumber(a, fieldnames[k]) >= 0) {
      mxDestroyArray(a);  // MATLAB refuses empty and repeated field names
      return nullptr;
    }
    a->fields.emplace_back(fieldnames[k]);
  }
  // Must follow the loop, as the number of slots depends on the final number of fields.
  a->items.assign(m * n * a->fields.size(), nullptr);
  return a;
}

mxArray *mxDuplicateArray(const mxArray *a)
{
  // Also ends the recursion for unset cells and fields, which stay null in the copy.
  if (!a) return nullptr;
  mxArray *d = new_array(a->cls, a->m, a->n);
  *d = *a;
  // The assignment above copied the item pointers, so at this point both arrays refer to the same
  // children. Giving the copy its own is what allows the two to be destroyed separately.
  for (auto &item : d->items) item = mxDuplicateArray(item);
  return d;
}

void mxDestroyArray(mxArray *a)
{
  if (!a) return;
  // Children go first, since the container owns them. A value must therefore sit in one slot of
  // one container, and must not be destroyed on its own while it is there.
  for (mxArray *item : a->items) mxDestroyArray(item);
  delete a;
  --g_live;
}

mxClassID mxGetClassID(const mxArray *a) { return a ? a->cls : mxUNKNOWN_CLASS; }
size_t mxGetM(const mxArray *a) { return a ? a->m : 0; }
size_t mxGetN(const mxArray *a) { return a ? a->n : 0; }
size_t mxGetNumberOfElements(const mxArray *a) { return a ? a->m * a->n : 0; }
bool mxIsEmpty(const mxArray *a) { return !a || a->m == 0 || a->n == 0; }
bool mxIsChar(const mxArray *a) { return a && a->cls == mxCHAR_CLASS; }
bool mxIsDouble(const mxArray *a) { return a && a->cls == mxDOUBLE_CLASS; }
bool mxIsSparse(const mxArray *a) { return a && a->sparse; }
bool mxIsStruct(const mxArray *a) { return a && a->cls == mxSTRUCT_CLASS; }
bool mxIsCell(const mxArray *a) { return a && a->cls == mxCELL_CLASS; }
bool mxIsLogical(const mxArray *a) { return a && a->cls == mxLOGICAL_CLASS; }
bool mxIsInt32(const mxArray *a) { return a && a->cls == mxINT32_CLASS; }

bool mxIsNumeric(const mxArray *a)
{
  // Relies on the numeric classes standing together in mxClassID, from double to uint64. Logical
  // and char come before that range and are not numeric.
  return a && a->cls >= mxDOUBLE_CLASS && a->cls <= mxUINT64_CLASS;
}

double *mxGetPr(const mxArray *a)
{
  // Other classes give null, so a caller cannot read integers as doubles. For a sparse array this
  // points to the nonzero values.
  if (!a || a->cls != mxDOUBLE_CLASS || a->data.empty()) return nullptr;
  return reinterpret_cast<double *>(const_cast<unsigned char *>(a->data.data()));
}

void *mxGetData(const mxArray *a)
{
  // Char arrays keep their text in chars, so they give null here; mxGetString and mxArrayToString
  // read them.
  if (!a || a->data.empty()) return nullptr;
  return const_cast<unsigned char *>(a->data.data());
}

double mxGetScalar(const mxArray *a)
{
  if (!a || a->data.empty()) return 0.0;
  const void *p = a->data.data();
  switch (a->cls) {
  case mxDOUBLE_CLASS: return *static_cast<const double *>(p);
  case mxINT32_CLASS: return *static_cast<const int32_t *>(p);
  // A double holds integers exactly up to 2^53; larger values are rounded.
  case mxINT64_CLASS: return static_cast<double>(*static_cast<const int64_t *>(p));
  case mxLOGICAL_CLASS: return *static_cast<const unsigned char *>(p);
  default: return 0.0;
  }
}

mwIndex *mxGetIr(const mxArray *a)
{
  return a && a->sparse ? const_cast<mwIndex *>(a->ir.data()) : nullptr;
}

mwIndex *mxGetJc(const mxArray *a)
{
  return a && a->sparse ? const_cast<mwIndex *>(a->jc.data()) : nullptr;
}

// The capacity, not the number of entries in use, which is the last offset in jc.
mwSize mxGetNzmax(const mxArray *a) { return a && a->sparse ? a->ir.size() : 0; }

int mxGetString(const mxArray *a, char *buf, mwSize buflen)
{
  // Checked first because buflen - 1 below would wrap around for 0.
  if (!buf || buflen == 0) return 1;
  // Leaves a valid empty string for callers that ignore the result when the array is not char.
  buf[0] = 0;
  if (!mxIsChar(a)) return 1;
  // With "hello" and a buffer of 4, three characters are copied, the zero follows, and the result
  // is 1.
  size_t len = std::min(a->chars.size(), static_cast<size_t>(buflen - 1));
  std::memcpy(buf, a->chars.data(), len);
  buf[len] = 0;
  return len == a->chars.size() ? 0 : 1;
}

char *mxArrayToString(const mxArray *a)
{
  if (!mxIsChar(a)) return nullptr;
  // The extra byte is already zero from mxCalloc and ends the string. The copy is a tracked block,
  // so it lasts no longer than the current MEX call.
  auto *s = static_cast<char *>(mxCalloc(a->chars.size() + 1, 1));
  if (s) std::memcpy(s, a->chars.data(), a->chars.size());
  return s;
}

int mxGetNumberOfFields(const mxArray *a)
{
  return mxIsStruct(a) ? static_cast<int>(a->fields.size()) : 0;
}

const char *mxGetFieldNameByNumber(const mxArray *a, int k)
{
  if (!mxIsStruct(a) || k < 0 || k >= mxGetNumberOfFields(a)) return nullptr;
  // Points into the array's own name, so copy it if it must outlive the array or a later
  // mxAddField.
  return a->fields[k].c_str();
}

int mxGetFieldNumber(const mxArray *a, const char *name)
{
  if (!mxIsStruct(a) || !name) return -1;
  for (size_t k = 0; k < a->fields.size(); ++k)
    if (a->fields[k] == name) return static_cast<int>(k);
  return -1;
}

mxArray *mxGetFieldByNumber(const mxArray *a, mwIndex i, int k)
{
  if (!mxIsStruct(a) || k < 0 || k >= mxGetNumberOfFields(a) || i >= a->m * a->n) return nullptr;
  return a->items[struct_slot(a, i, k)];
}

mxArray *mxGetField(const mxArray *a, mwIndex i, const char *name)
{
  // An unknown name gives field number -1, which the call rejects with null. mxSetField relies on
  // the same check.
  return mxGetFieldByNumber(a, i, mxGetFieldNumber(a, name));
}

void mxSetFieldByNumber(mxArray *a, mwIndex i, int k, mxArray *value)
{
  // Nothing is stored when this returns early, so the value still belongs to the caller.
  if (!mxIsStruct(a) || k < 0 || k >= mxGetNumberOfFields(a) || i >= a->m * a->n) return;
  a->items[struct_slot(a, i, k)] = value;
}

void mxSetField(mxArray *a, mwIndex i, const char *name, mxArray *value)
{
  mxSetFieldByNumber(a, i, mxGetFieldNumber(a, name), value);
}

int mxAddField(mxArray *a, const char *name)
{
  if (!mxIsStruct(a) || !name || !*name) return -1;
  int k = mxGetFieldNumber(a, name);
  // An existing field keeps its values, and its number is returned.
  if (k >= 0) return k;
  size_t nf = a->fields.size();
  std::vector<mxArray *> items;
  // Slots are grouped by element, so a new field widens every group and the list has to be
  // rebuilt. Two elements with fields a and b go from a0 b0 a1 b1 to a0 b0 null a1 b1 null.
  for (size_t e = 0; e < a->m * a->n; ++e) {
    items.insert(items.end(), a->items.begin() + e * nf, a->items.begin() + (e + 1) * nf);
    items.push_back(nullptr);
  }
  a->items = std::move(items);
  a->fields.emplace_back(name);
  return static_cast<int>(nf);
}

mxArray *mxGetCell(const mxArray *a, mwIndex i)
{
  return mxIsCell(a) && i < a->items.size() ? a->items[i] : nullptr;
}

void mxSetCell(mxArray *a, mwIndex i, mxArray *value)
{
  if (mxIsCell(a) && i < a->items.size()) a->items[i] = value;
}

void *mxCalloc(size_t n, size_t size)
{
  // Zero sizes are raised to one, so a null result means that memory ran out.
  void *p = std::calloc(n ? n : 1, size ? size : 1);
  if (p) g_blocks.insert(p);
  return p;
}

void *mxMalloc(size_t n)
{
  void *p = std::malloc(n ? n : 1);
  if (p) g_blocks.insert(p);
  return p;
}

void mxFree(void *p)
{
  // A pointer that is not in g_blocks is ignored, which covers null and blocks from other
  // allocators.
  if (p && g_blocks.erase(p)) std::free(p);
}

int mexPrintf(const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  va_list copy;
  va_copy(copy, ap);
  // The first pass only measures. It uses up its argument list, hence the copy; the second pass
  // reads the original.
  int len = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (len > 0) {
    // One more than the length, because vsnprintf also writes a terminating zero, which pop_back
    // then removes.
    std::string text(static_cast<size_t>(len) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, ap);
    text.pop_back();
    g_output += text;
  }
  va_end(ap);
  return len;
}

int mexEvalString(const char *cmd)
{
  // Matches the exact text, so "drawnow;" is not counted and returns 1 like any other command.
  if (cmd && std::strcmp(cmd, "drawnow") == 0) {
    ++g_drawnow;
    return 0;
  }
  return 1;
}

void mexErrMsgTxt(const char *msg)
{
  throw matlab_error(msg ? msg : "");
}

mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[],
                               const char *name)
{
  auto it = name ? g_functions.find(name) : g_functions.end();
  // The name is checked before the function runs. Unknown names and failing functions give the
  // same exception array, which the caller then owns.
  if (it == g_functions.end() || it->second.fn(it->second.data, nlhs, plhs, nrhs, prhs) != 0) {
    const char *field = "message";
    mxArray *exception = mxCreateStructMatrix(1, 1, 1, &field);
    mxSetField(exception, 0, "message", mxCreateString("error in MATLAB function"));
    return exception;
  }
  return nullptr;
}

void mexLock(void) { g_locked = true; }
void mexUnlock(void) { g_locked = false; }
bool mexIsLocked(void) { return g_locked; }

bool utIsInterruptPending(void) { return g_interrupt_pending; }

// Returns the old value so that the caller can restore it. Reading the flag does not clear it; a
// module that has handled an interrupt must set it to false.
bool utSetInterruptPending(bool pending)
{
  bool previous = g_interrupt_pending;
  g_interrupt_pending = pending;
  return previous;
}

bool utSetInterruptEnabled(bool enabled)
{
  bool previous = g_interrupt_enabled;
  g_interrupt_enabled = enabled;
  return previous;
}

int mexstub_call(mexstub_entry entry, int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
  // Lets the caller tell which outputs the entry set, even if an error ended it early.
  for (int i = 0; i < nlhs; ++i) plhs[i] = nullptr;
  int result = 0;
  g_last_error.clear();
  try {
    entry(nlhs, plhs, nrhs, prhs);
  } catch (const matlab_error &e) {
    g_last_error = e.what();
    result = 1;
  }
  // Reached after success and after a MATLAB error alike. A block from mxMalloc kept in a static
  // variable would dangle from here on.
  for (void *p : g_blocks) std::free(p);
  g_blocks.clear();
  return result;
}

// The pointer is good until the next mexstub_call, which clears the text.
const char *mexstub_last_error(void) { return g_last_error.c_str(); }
const char *mexstub_output(void) { return g_output.c_str(); }

void mexstub_clear_output(void)
{
  g_output.clear();
  g_drawnow = 0;
}

int mexstub_drawnow_count(void) { return g_drawnow; }

void mexstub_register_function(const char *name, mexstub_function fn, void *data)
{
  // A null fn removes the name; otherwise an earlier entry is replaced. data is handed back to fn
  // on each call.
  if (fn) g_functions[name] = {fn, data};
  else g_functions.erase(name);
}

bool mexstub_interrupt_enabled(void) { return g_interrupt_enabled; }
// Equal counts before and after a call, once its outputs are destroyed, show that the module left
// no array behind.
long mexstub_live_arrays(void) { return g_live; }

}  // extern "C"
