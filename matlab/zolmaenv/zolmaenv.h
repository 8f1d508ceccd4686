// zolmaenv: the class-based MEX module. One MexFunction object serves every
// call of the MATLAB function zolmaenv(word, ...): the word selects the
// operation ("solve", "write", "solvelinear", "writelinear", "version",
// "intro"); each builds a fresh task, and failed library calls travel as
// ZolmaError up to the entry, which turns them into MATLAB errors.
#ifndef ZOLMA_MATLAB_ZOLMAENV_H
#define ZOLMA_MATLAB_ZOLMAENV_H

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "mex.hpp"
#include "zolma.h"

namespace zolmaenv {

// Response code, symbolic name without "ZLM_RES_", message.
using ErrorTriple = std::tuple<int32_t, std::string, std::string>;

// A failed library call (or a plain message) with its source place.
struct ZolmaError {
  const char *file;
  int32_t line;
  int32_t code;
  std::string codeName;
  std::string message;
  std::string text;

  ZolmaError(const char *f, int32_t l, const std::string &msg)
      : file(f), line(l), code(0), message(msg), text(msg)
  {
  }
  ZolmaError(const char *f, int32_t l, const ErrorTriple &e)
      : file(f), line(l), code(std::get<0>(e)), codeName(std::get<1>(e)),
        message(std::get<2>(e)), text(codeName + ": " + message)
  {
  }
};

// A conic model: n free variables, objective c'x + cfix, affine
// expressions F x + g (F by columns), conic domain entries each used by N
// consecutive ACCs, disjunctive constraints, names and named ACC blocks.
struct ConicModel {
  int32_t numVar = 0;
  std::vector<uint8_t> varType;
  std::vector<std::string> varNames;
  std::string objSense = "min";
  std::vector<double> c;
  double cfix = 0;
  int64_t afeRows = 0;
  int32_t ftRows = 0;
  int64_t numAfe = 0;
  int64_t fNnz = 0;
  std::vector<int64_t> fColCount, fColStart, fRows;
  std::vector<double> fVals, g;
  int64_t numConDom = 0;
  std::vector<int32_t> conDomType;
  std::vector<int64_t> conDomDim, conDomN, conDomParCount;
  std::vector<double> conDomPar;
  std::vector<int64_t> conIndexes;
  std::vector<double> conDomOfs;
  std::vector<int64_t> conBlockSize;
  std::vector<std::string> conBlockNames;
  std::vector<double> initX, initY;
  std::vector<bool> initSk;
  std::vector<int64_t> djcIndexes, djcClauseNTerm, djcNumClauses, djcDomParCount;
  std::vector<double> djcDomPar;
  std::vector<int64_t> djcDomN, djcDomDim;
  std::vector<double> djcDomOfs;
  std::vector<int32_t> djcDomType;
  std::vector<std::string> djcNames;
};

// A linear model: n variables with bounds, objective c'x + cfix, rows
// A x = b stored by rows, names and an optional initial solution.
struct LinearModel {
  int32_t numvar = 0;
  int32_t numcon = 0;
  std::vector<std::string> varnames, connames;
  std::string objSense = "min";
  std::vector<double> c;
  double cfix = 0;
  std::vector<double> blx, bux;
  int64_t aRows = 0;
  int32_t atRows = 0;
  int64_t numRows = 0;
  int64_t aNnz = 0;
  std::vector<int64_t> aRowPtr;
  std::vector<int32_t> aCols;
  std::vector<double> aVals;
  std::vector<double> b;
  std::vector<double> initXx, initSlx, initSux, initY;
  std::vector<int32_t> initSkx, initSkc;
};

using matlab::mex::ArgumentList;

class MexFunction : public matlab::mex::Function {
public:
  MexFunction();
  ~MexFunction() override;
  void operator()(ArgumentList outputs, ArgumentList inputs) override;

  void handleVersion(ArgumentList outputs, ArgumentList inputs);
  void handleIntro(ArgumentList outputs, ArgumentList inputs);
  void handleSolve(ArgumentList outputs, ArgumentList inputs);
  void handleWrite(ArgumentList outputs, ArgumentList inputs);
  void handleSolveLinear(ArgumentList outputs, ArgumentList inputs);
  void handleWriteLinear(ArgumentList outputs, ArgumentList inputs);

  [[noreturn]] void raiseMatlabError(const std::string &message);
  void readConicModel(const matlab::data::Array &model, ConicModel &m);
  void readLinearModel(const matlab::data::Array &model, LinearModel &m);

  matlab::data::ArrayFactory factory;
  std::shared_ptr<matlab::engine::MATLABEngine> engine;
  int32_t lockPending = 1;
  bool interrupted = false;
  std::vector<matlab::data::Array> pollArgs;
};

void logToCout(void *handle, const char *text);
void printIntro();
void queryVersion(int32_t *major, int32_t *minor, int32_t *revision);
void shutdownThreadPool();
ZLMtask_t makeEmptyTask();
ErrorTriple lastError(ZLMtask_t task);
matlab::engine::Exception toMatlabException(const ZolmaError &e);
std::string toUtf8(const matlab::data::String &s);

// Throws the task's last error from the calling place when r is not 0.
#define ZOLMAENV_CHECK(task, r)                                                   \
  do {                                                                            \
    if ((r) != ZLM_RES_OK) throw ::zolmaenv::ZolmaError(__FILE__, __LINE__,       \
                                                        ::zolmaenv::lastError(task)); \
  } while (0)

}  // namespace zolmaenv

#endif
