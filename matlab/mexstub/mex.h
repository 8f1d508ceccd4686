/* Our own stand-in for the classic MEX and matrix interface that a MATLAB
 * extension module is written against, for machines without MATLAB. It
 * offers the array kinds the modules use (double, integer, logical, char,
 * cell, structure and sparse double arrays, stored column by column), the
 * command-window and evaluation services, module locking and the user
 * interrupt flag, with the behaviour the modules rely on. The mexstub_*
 * functions at the end are for test programs: they capture the printed
 * text, register MATLAB functions by name and raise user interrupts. */
#ifndef ZOLMA_MEXSTUB_MEX_H
#define ZOLMA_MEXSTUB_MEX_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MEXSTUB_API __attribute__((visibility("default")))

typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef size_t mwIndex;
typedef char mxChar;

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* Creation. */
MEXSTUB_API mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity c);
MEXSTUB_API mxArray *mxCreateDoubleScalar(double value);
MEXSTUB_API mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity c);
MEXSTUB_API mxArray *mxCreateLogicalScalar(bool value);
MEXSTUB_API mxArray *mxCreateString(const char *str);
MEXSTUB_API mxArray *mxCreateCharMatrixFromStrings(mwSize m, const char **str);
MEXSTUB_API mxArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity c);
MEXSTUB_API mxArray *mxCreateCellMatrix(mwSize m, mwSize n);
MEXSTUB_API mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char **fieldnames);
MEXSTUB_API mxArray *mxDuplicateArray(const mxArray *a);
MEXSTUB_API void mxDestroyArray(mxArray *a);

/* Shape and class. */
MEXSTUB_API mxClassID mxGetClassID(const mxArray *a);
MEXSTUB_API size_t mxGetM(const mxArray *a);
MEXSTUB_API size_t mxGetN(const mxArray *a);
MEXSTUB_API size_t mxGetNumberOfElements(const mxArray *a);
MEXSTUB_API bool mxIsEmpty(const mxArray *a);
MEXSTUB_API bool mxIsChar(const mxArray *a);
MEXSTUB_API bool mxIsDouble(const mxArray *a);
MEXSTUB_API bool mxIsSparse(const mxArray *a);
MEXSTUB_API bool mxIsStruct(const mxArray *a);
MEXSTUB_API bool mxIsCell(const mxArray *a);
MEXSTUB_API bool mxIsLogical(const mxArray *a);
MEXSTUB_API bool mxIsNumeric(const mxArray *a);
MEXSTUB_API bool mxIsInt32(const mxArray *a);

/* Data. */
MEXSTUB_API double *mxGetPr(const mxArray *a);
MEXSTUB_API void *mxGetData(const mxArray *a);
MEXSTUB_API double mxGetScalar(const mxArray *a);
MEXSTUB_API mwIndex *mxGetIr(const mxArray *a);
MEXSTUB_API mwIndex *mxGetJc(const mxArray *a);
MEXSTUB_API mwSize mxGetNzmax(const mxArray *a);
/* Copies at most buflen - 1 characters and a terminating zero; returns 0 when
   the whole text fitted, 1 when it was cut or the array is not char. */
MEXSTUB_API int mxGetString(const mxArray *a, char *buf, mwSize buflen);
/* A new zero-terminated copy of the characters (mxFree releases it). */
MEXSTUB_API char *mxArrayToString(const mxArray *a);

/* Structures and cells. A set value is owned by the container; setting
   does not destroy the value it replaces. */
MEXSTUB_API int mxGetNumberOfFields(const mxArray *a);
MEXSTUB_API const char *mxGetFieldNameByNumber(const mxArray *a, int k);
MEXSTUB_API int mxGetFieldNumber(const mxArray *a, const char *name);
MEXSTUB_API mxArray *mxGetField(const mxArray *a, mwIndex i, const char *name);
MEXSTUB_API mxArray *mxGetFieldByNumber(const mxArray *a, mwIndex i, int k);
MEXSTUB_API void mxSetField(mxArray *a, mwIndex i, const char *name, mxArray *value);
MEXSTUB_API void mxSetFieldByNumber(mxArray *a, mwIndex i, int k, mxArray *value);
MEXSTUB_API int mxAddField(mxArray *a, const char *name);
MEXSTUB_API mxArray *mxGetCell(const mxArray *a, mwIndex i);
MEXSTUB_API void mxSetCell(mxArray *a, mwIndex i, mxArray *value);

/* MATLAB's allocator: memory still held when a MEX call ends is released. */
MEXSTUB_API void *mxCalloc(size_t n, size_t size);
MEXSTUB_API void *mxMalloc(size_t n);
MEXSTUB_API void mxFree(void *p);

/* Command window, evaluation and errors. mexErrMsgTxt ends the MEX call:
   here it unwinds to the mexstub_call that started it. */
MEXSTUB_API int mexPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
MEXSTUB_API int mexEvalString(const char *cmd);
MEXSTUB_API void mexErrMsgTxt(const char *msg) __attribute__((noreturn));
/* Calls a registered MATLAB function; returns NULL on success, or an
   exception array (a structure with the field "message") when the function
   raised an error or is not known. */
MEXSTUB_API mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[],
                                           const char *name);
MEXSTUB_API void mexLock(void);
MEXSTUB_API void mexUnlock(void);
MEXSTUB_API bool mexIsLocked(void);

/* User interrupts (Ctrl-C). */
MEXSTUB_API bool utIsInterruptPending(void);
MEXSTUB_API bool utSetInterruptPending(bool pending);
MEXSTUB_API bool utSetInterruptEnabled(bool enabled);

/* ---- For test programs ---------------------------------------------------- */

typedef void (*mexstub_entry)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
/* A MATLAB function callable through mexCallMATLABWithTrap; a non-zero
   result stands for a MATLAB error raised inside it. */
typedef int (*mexstub_function)(void *data, int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[]);

/* Runs a MEX entry as MATLAB does: outputs start empty, memory left from
   mxCalloc and mxMalloc is released afterwards. Returns 0, or 1 when the
   call ended in a MATLAB error (its text is kept, see mexstub_last_error). */
MEXSTUB_API int mexstub_call(mexstub_entry entry, int nlhs, mxArray *plhs[], int nrhs,
                             const mxArray *prhs[]);
MEXSTUB_API const char *mexstub_last_error(void);
/* Text printed in the command window since the last clear. */
MEXSTUB_API const char *mexstub_output(void);
MEXSTUB_API void mexstub_clear_output(void);
/* Number of mexEvalString calls with "drawnow" since the last clear. */
MEXSTUB_API int mexstub_drawnow_count(void);
MEXSTUB_API void mexstub_register_function(const char *name, mexstub_function fn, void *data);
MEXSTUB_API bool mexstub_interrupt_enabled(void);
/* Number of arrays alive (created and not destroyed). */
MEXSTUB_API long mexstub_live_arrays(void);

#ifdef __cplusplus
}
#endif

#endif
