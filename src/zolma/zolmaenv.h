// The environment record and the process-wide global environment.
//
// An environment owns its system environment, the parameter metadata from
// which its tasks take their defaults, two scratch allocators, the HTTP
// connection pool of its remote calls, its output
// channels, eight locks, the exit function of its fatal stop and the two
// counters of tasks made and deleted; it has living tasks while the second
// is below the first. A null environment handle stands for the global
// environment, which the library makes when it is loaded.
#ifndef ZOLMA_ZOLMA_ZOLMAENV_H
#define ZOLMA_ZOLMA_ZOLMAENV_H

#include <cstdint>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "zolma.h"
#include "zolma/zolmaparam.h"

struct httppool;
struct mathenvt;
struct zolmastrm_streamset;

constexpr int32_t ZOLMAENV_NUM_LOCKS = 8;

struct zlmenvt {
  int32_t collect;        // set by ZLM_enablegarcolenv
  int32_t deletepending;  // deletion asked for while tasks lived
  zolmaparam_meta meta;
  syslockt locks[ZOLMAENV_NUM_LOCKS];  // 0: deletion decision, 7: network layer
  int32_t locksmade;                   // number of locks initialized
  sysenvt *sys;
  bufenv *bufa;  // alignment 64, not zeroed
  bufenv *bufb;  // alignment 64, zeroed
  mathenvt *math;
  char *debugname;  // copy of the memory-debug file name, or null
  void *exithandle;
  ZLMexitfunc exitfunc;
  zolmastrm_streamset *streams;
  int64_t tasksmade;  // changed atomically
  int64_t tasksgone;  // changed atomically
  struct httppool *httppool;  // HTTP connections of the remote calls
  int32_t netstarted;         // network layer started (guarded by lock 7)
};

// The constructor behind ZLM_makeenvdebug.
int32_t zolma_makeenv(zlmenvt **env, int64_t alloclimit, const char *debugname);

zlmenvt *zolmaenv_getglobalenv();
// A null handle becomes the global environment; 1060 when there is none.
int32_t zolmaenv_resolveenv(zlmenvt **env);
sysenvt *zolmaenv_globalsysenv();
// The deletion shared by ZLM_deleteenv and the global-environment functions.
int32_t zolmaenv_deleteenv(zlmenvt **env);
// Under lock 7: when the network layer was started, cleans the socket
// library up (nothing to clean on this platform) and clears the
// environment's network state.
void zolma_netshutdown(zlmenvt *env);

// Counters of tasks made and deleted. Counting a task gone tells whether it
// was the last task of an environment whose deletion is pending; the caller
// then deletes the environment.
void zolmasys_counttaskmade(zlmenvt *env, int64_t *serial);
bool zolmasys_counttaskgone(zlmenvt *env);
int64_t zolmaenv_livingtasks(const zlmenvt *env);

#endif
