// Progress reporting of the mixed-integer optimizer: on every event the
// task's mixed-integer information items are published, a new best integer
// solution is written into the task's integer solution, the log router
// writes the event's lines and the user's progress callback is called; a
// stop request becomes ZLMI_RES_TRM_USER_CB.
#ifndef ZOLMA_CMIO_MIOREPORT_H
#define ZOLMA_CMIO_MIOREPORT_H

#include <cstdint>

#include "zolma/messages/zolmalog.h"

struct zlmtaskt;
struct ZLMI_zlmi;

struct ZLMI_mainreporting {
  zlmtaskt *task = nullptr;
  ZLMI_zlmi *optimizer = nullptr;
  zolmalog_miostate log{0, 0, -1, 0};
  int64_t written = 0;  // the optimizer's incumbent version in the task's integer solution
};

// Installs the reporting as the optimizer's progress callback.
void ZLMI_mainreporting_attach(ZLMI_mainreporting *rep, ZLMI_zlmi *optimizer, zlmtaskt *task);
// The report of one event; a ZLMI_res_e (0 to go on).
int32_t ZLMI_mainreporting_callback(ZLMI_mainreporting *rep, int32_t event);
// The library callback code of an event, for the log and for the user.
int32_t ZLMI_mainreporting_logcode(int32_t event);
int32_t ZLMI_mainreporting_usercode(int32_t event);

#endif
