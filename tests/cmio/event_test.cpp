// The event dispatcher: payloads and accessors per type, the order of the
// handlers after an unsubscription, a nonzero answer that stops the
// dispatch, handlers subscribed during a dispatch, and a list taken
// beforehand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmio/include/event.h"

namespace {

// A handler's log of the events it saw, and what it answers.
struct watcher {
  std::string tag;
  std::vector<std::string> *log = nullptr;
  int32_t answer = 0;
  // Subscribed to type 4 of this dispatcher at the first call, when set.
  ZLMI_eventdispatcher *late = nullptr;
  ZLMI_eventhandler *latehandler = nullptr;
};

int32_t record(void *user, const ZLMI_event *ev)
{
  auto *w = static_cast<watcher *>(user);
  w->log->push_back(w->tag + ":" + std::to_string(ZLMI_event_gettype(ev)) + ":" +
                    std::to_string(ZLMI_event_getcon(ev)) + ":" +
                    std::to_string(ZLMI_event_getvar(ev)) + ":" +
                    std::to_string(static_cast<int>(ZLMI_event_getvalue(ev))));
  if (w->late) {
    EXPECT_EQ(ZLMI_eventdispatcher_subscribe(w->late, w->latehandler, ZLMI_EVENTTYPE_LBCHANGED), 0);
    w->late = nullptr;
  }
  return w->answer;
}

class Events : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLMI_eventdispatcher_create(&d), 0);
    for (int k = 0; k < 4; ++k) {
      w[k].tag = std::string(1, static_cast<char>('A' + k));
      w[k].log = &log;
      ASSERT_EQ(ZLMI_eventhandler_create(record, &w[k], w[k].tag.c_str(), &h[k]), 0);
    }
  }
  void TearDown() override
  {
    ZLMI_eventdispatcher_free(&d);
    for (ZLMI_eventhandler *&x : h) ZLMI_eventhandler_free(&x);
  }
  ZLMI_eventdispatcher *d = nullptr;
  watcher w[4];
  ZLMI_eventhandler *h[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<std::string> log;
};

TEST_F(Events, PayloadsPerType)
{
  for (int32_t type = 1; type <= 5; ++type)
    ASSERT_EQ(ZLMI_eventdispatcher_subscribe(d, h[0], type), 0);
  EXPECT_EQ(h[0]->name, "A");
  EXPECT_EQ(ZLMI_eventdispatcher_raiseconmodified(d, 7), 0);
  EXPECT_EQ(ZLMI_eventdispatcher_raisedomreduction(d, 3, 9), 0);
  EXPECT_EQ(ZLMI_eventdispatcher_raiseconflict(d, 4, -1), 0);
  EXPECT_EQ(ZLMI_eventdispatcher_raiselbchanged(d, 2, 5.0), 0);
  EXPECT_EQ(ZLMI_eventdispatcher_raiseubchanged(d, 6, 8.0), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"A:1:7:-1:0", "A:2:3:9:0", "A:3:4:-1:0", "A:4:-1:2:5",
                                           "A:5:-1:6:8"}));
}

TEST_F(Events, UnsubscribingMovesTheLastHandler)
{
  // A, B, C on type 4: without A the order is C, B. A handler never
  // subscribed changes nothing.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(ZLMI_eventdispatcher_subscribe(d, h[k], 4), 0);
  ZLMI_eventdispatcher_unsubscribe(d, h[3], 4);
  EXPECT_EQ(ZLMI_eventdispatcher_getnumhandlers(d, 4), 3);
  ZLMI_eventdispatcher_unsubscribe(d, h[0], 4);
  ASSERT_EQ(ZLMI_eventdispatcher_getnumhandlers(d, 4), 2);
  EXPECT_EQ(ZLMI_eventdispatcher_gethandlers(d, 4)[0], h[2]);
  EXPECT_EQ(ZLMI_eventdispatcher_gethandlers(d, 4)[1], h[1]);
  EXPECT_EQ(ZLMI_eventdispatcher_raiselbchanged(d, 0, 1.0), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"C:4:-1:0:1", "B:4:-1:0:1"}));
}

TEST_F(Events, NonzeroAnswerStopsTheDispatch)
{
  ASSERT_EQ(ZLMI_eventdispatcher_subscribe(d, h[0], 5), 0);
  ASSERT_EQ(ZLMI_eventdispatcher_subscribe(d, h[1], 5), 0);
  ASSERT_EQ(ZLMI_eventdispatcher_subscribe(d, h[2], 5), 0);
  w[1].answer = 12;
  EXPECT_EQ(ZLMI_eventdispatcher_raiseubchanged(d, 1, 2.0), 12);
  EXPECT_EQ(log, (std::vector<std::string>{"A:5:-1:1:2", "B:5:-1:1:2"}));
}

TEST_F(Events, HandlerSubscribedDuringTheDispatchIsCalled)
{
  w[0].late = d;
  w[0].latehandler = h[1];
  ASSERT_EQ(ZLMI_eventdispatcher_subscribe(d, h[0], 4), 0);
  EXPECT_EQ(ZLMI_eventdispatcher_raiselbchanged(d, 3, 0.0), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"A:4:-1:3:0", "B:4:-1:3:0"}));
}

TEST_F(Events, ListTakenBeforehandKeepsItsCount)
{
  // Row events to the list as it was: a handler subscribed meanwhile is not
  // called; other types' lists are not touched.
  ASSERT_EQ(ZLMI_eventdispatcher_subscribe(d, h[0], 1), 0);
  ASSERT_EQ(ZLMI_eventdispatcher_subscribe(d, h[3], 4), 0);
  w[0].late = d;
  w[0].latehandler = h[1];
  ZLMI_eventhandler *const *list = ZLMI_eventdispatcher_gethandlers(d, 1);
  const int32_t count = ZLMI_eventdispatcher_getnumhandlers(d, 1);
  for (int32_t row : {4, 5})
    EXPECT_EQ(ZLMI_eventdispatcher_raiseconmodifiedlist(list, count, row), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"A:1:4:-1:0", "A:1:5:-1:0"}));
  EXPECT_EQ(ZLMI_eventdispatcher_getnumhandlers(d, 4), 2);
}

}  // namespace
