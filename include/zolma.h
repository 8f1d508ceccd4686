/*
 * zolma.h: the C interface of the optimization library zolma64_12_0.
 *
 * Every function returns a response code: 0 is success, codes below 1000 are
 * warnings, from 1000 errors, from 100000 termination codes.
 */
#ifndef ZOLMA_H
#define ZOLMA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ZLM_EXTERN_C extern "C"
#else
#define ZLM_EXTERN_C
#endif

#define ZLMAPI ZLM_EXTERN_C __attribute__((visibility("default")))

#define ZLM_VERSION_MAJOR 12
#define ZLM_VERSION_MINOR 0
#define ZLM_VERSION_REVISION 2

typedef int32_t ZLMint32t;
typedef int64_t ZLMint64t;
typedef double ZLMrealt;
typedef int32_t ZLMbooleant;
typedef int32_t ZLMrescodee;

typedef struct zlmenvt *ZLMenv_t;
typedef struct zlmtaskt *ZLMtask_t;

/* ---- Response codes ------------------------------------------------------ */

/* ---- Enumerations and symbolic constants --------------------------------- */

/* ---- Parameters ---------------------------------------------------------- */

/* ---- Information items --------------------------------------------------- */

/* ---- Functions ----------------------------------------------------------- */

/* Library version: writes 12, 0 and 2 to the pointers given (null allowed). */
ZLMAPI ZLMrescodee ZLM_getversion(ZLMint32t *major, ZLMint32t *minor, ZLMint32t *revision);

#endif /* ZOLMA_H */
