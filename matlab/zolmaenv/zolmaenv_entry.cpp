// zolmaenv: the entry object, the dispatch on the operation word, the small
// operations "version" and "intro", and the error model shared by every
// operation (ZolmaError, conversion into MATLAB errors, interruption).
#include <cstdio>
#include <iostream>
#include <new>
#include <stdexcept>

#include "zolmaenv.h"

namespace zolmaenv {

namespace {

using handler = void (MexFunction::*)(ArgumentList, ArgumentList);

struct operation {
  const char *word;
  handler fn;
};

// Maps the operation word to a member function. operator() scans it in order with an exact,
// case-sensitive comparison, so a new operation needs a row here and a handler with the same
// two-list signature.
const operation k_operations[] = {
    {"solve", &MexFunction::handleSolve},
    {"write", &MexFunction::handleWrite},
    {"solvelinear", &MexFunction::handleSolveLinear},
    {"writelinear", &MexFunction::handleWriteLinear},
    {"version", &MexFunction::handleVersion},
    {"intro", &MexFunction::handleIntro},
};

}  // namespace

// Converts UTF-16 code units to UTF-8 bytes. A code point takes one to four bytes by its size; for
// example 0xE9 falls in the second range and becomes C3 A9.
std::string toUtf8(const matlab::data::String &s)
{
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // A high surrogate is joined with the low one after it, and the bound on i + 1 keeps the read
    // inside the string. For D83D DE00 the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600, written as
    // F0 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) {
      uint32_t low = s[i + 1];
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        // The low half is consumed here, otherwise the loop would encode it a second time.
        ++i;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void logToCout(void *, const char *text)
{
  std::cout << text;
  std::cout.flush();
}

void printIntro()
{
  // The log stream is linked just for the echo and unlinked afterwards, so that later log text
  // does not reach logToCout through this link.
  ZLM_linkfunctoenvstream(nullptr, ZLM_STREAM_LOG, nullptr, logToCout);
  ZLM_echointro(nullptr, 1);
  ZLM_unlinkfuncfromenvstream(nullptr, ZLM_STREAM_LOG);
}

void queryVersion(int32_t *major, int32_t *minor, int32_t *revision)
{
  ZLM_getversion(major, minor, revision);
}

void shutdownThreadPool()
{
  ZLM_shutdownglobalthreadpool();
}

// The caller owns the returned task; task_holder is the usual owner. Failure is thrown as plain
// text, a type that both linearSolve and operator() catch.
ZLMtask_t makeEmptyTask()
{
  ZLMtask_t task = nullptr;
  if (ZLM_makeemptytask(nullptr, &task) != ZLM_RES_OK) throw "Failed to create ZOLMA Task";
  return task;
}

ErrorTriple lastError(ZLMtask_t task)
{
  ZLMrescodee code = ZLM_RES_OK;
  ZLMint64t len = 0;
  // The first call passes no buffer and asks for the length alone. The second fills a buffer one
  // byte longer for the terminator, so a reported length of 12 gives 13 bytes, and zero or a
  // negative length still gives a valid empty string.
  ZLM_getlasterror64(task, &code, 0, &len, nullptr);
  std::vector<char> msg(static_cast<size_t>(len > 0 ? len : 0) + 1, 0);
  ZLM_getlasterror64(task, &code, static_cast<ZLMint64t>(msg.size()), nullptr, msg.data());
  char name[1024] = {};
  ZLM_rescodetostr(code, name);
  return {code, name, msg.data()};
}

// The ZLM_RES_ prefix is added here, which is why outOfSpace passes the bare name ERR_SPACE and
// the text starts with ZLM_RES_ERR_SPACE followed by the code in parentheses.
matlab::engine::Exception toMatlabException(const ZolmaError &e)
{
  return matlab::engine::Exception("ZLM_RES_" + e.codeName + "(" + std::to_string(e.code) +
                                   "):" + e.message);
}

// A model too large for the heap ends the call as a MATLAB error with the
// out-of-memory code, never by taking MATLAB down.
matlab::engine::Exception outOfSpace()
{
  return toMatlabException(
      ZolmaError(__FILE__, __LINE__, ErrorTriple{ZLM_RES_ERR_SPACE, "ERR_SPACE", "Out of space."}));
}

MexFunction::MexFunction() : engine(getEngine())
{
  // One empty array is built up front and reused by pollInterrupt, which runs repeatedly during a
  // solve.
  pollArgs.push_back(factory.createArray<double>({0, 0}));
}

MexFunction::~MexFunction()
{
  shutdownThreadPool();
}

// Callers rely on this never returning: operator(), for one, dereferences op right after its null
// check.
void MexFunction::raiseMatlabError(const std::string &message)
{
  engine->feval(u"error", 0,
                std::vector<matlab::data::Array>{factory.createScalar(message)});
  // MATLAB's error function does not return.
  throw matlab::engine::Exception(message);
}

void MexFunction::operator()(ArgumentList outputs, ArgumentList inputs)
{
  if (lockPending) {
    mexLock();
    lockPending = 0;
  }
  // The object outlives a single call, so a flag left by an interrupted call must be cleared
  // before the next one.
  interrupted = false;
  if (inputs.empty()) return;
  matlab::data::StringArray words(inputs[0]);
  if (words.getNumberOfElements() == 0 || !words[0])
    raiseMatlabError("Invalid functionality selection argument");
  const std::string word = toUtf8(*words[0]);
  const operation *op = nullptr;
  for (const operation &o : k_operations)
    if (word == o.word) {
      op = &o;
      break;
    }
  if (!op) raiseMatlabError("Invalid functionality selection argument");
  try {
    (this->*(op->fn))(outputs, inputs);
  } catch (const char *text) {
    // Handlers throw several unrelated types, and each is turned into an engine exception here.
    // Engine exceptions, such as those from raiseMatlabError, match none of these clauses and pass
    // through unchanged.
    throw matlab::engine::Exception(text);
  } catch (const std::string &text) {
    throw matlab::engine::Exception(text);
  } catch (const ZolmaError &e) {
    throw toMatlabException(e);
  } catch (const std::bad_alloc &) {
    throw outOfSpace();
  } catch (const std::length_error &) {
    throw outOfSpace();
  }
  // pollInterrupt can only set the flag while the solver is running, so the cancellation is raised
  // here, even if the handler has already filled its outputs. If the handler threw, that error is
  // reported instead.
  if (interrupted)
    throw matlab::engine::CancelledException("Interrupted", "ZOLMA evaluation interrupted");
}

void MexFunction::handleVersion(ArgumentList outputs, ArgumentList)
{
  int32_t v[3] = {};
  queryVersion(&v[0], &v[1], &v[2]);
  // Fills as many of major, minor and revision as the caller asked for, in that order.
  for (size_t k = 0; k < 3 && k < outputs.size(); ++k) outputs[k] = factory.createScalar<int32_t>(v[k]);
}

void MexFunction::handleIntro(ArgumentList, ArgumentList)
{
  printIntro();
}

}  // namespace zolmaenv

// The entry points through which MATLAB makes and destroys the object.
extern "C" __attribute__((visibility("default"))) matlab::mex::Function *mexCreateMexFunction()
{
  return new zolmaenv::MexFunction();
}

extern "C" __attribute__((visibility("default"))) void mexDestroyMexFunction(
    matlab::mex::Function *f)
{
  // Deleting through the base pointer runs ~MexFunction, which also shuts down the solver's global
  // thread pool.
  delete f;
}
