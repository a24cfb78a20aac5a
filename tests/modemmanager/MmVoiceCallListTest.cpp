// What the program hears of ModemManager's calls: stage codes, announcements and the caller list.
#include "MmVoiceCallList.h"

#include <gtest/gtest.h>

namespace {

using L = MmVoiceCallList;

// One changeState call: the state and reason given, and the stage codes and announcement it must
// return; most steps announce nothing.
struct Step {
  int state;
  int reason;
  QList<int> stages;
  L::Announcement announce = L::kNoAnnouncement;
};

// A call's direction and the steps it goes through, in order, on a list of its own.
struct Story {
  const char *name;
  int direction;
  QList<Step> steps;
};

// "answered before the start was seen" gets delivered and established together, so the program
// never misses delivery; "told twice" gets nothing for a state after termination; a missed or
// rejected incoming call gives 7, a waiting call taken gives 5.
TEST(MmVoiceCallList, StagesFollowEachCallsStates) {
  const Story stories[] = {
      {"dialled, answered, hung up",
       L::kOutgoing,
       {{L::kDialing, 1, {L::kDelivered}},
        {L::kRingingOut, 1, {}},
        {L::kActive, 3, {L::kEstablished}},
        {L::kTerminated, 4, {L::kReleased}}}},
      {"answered before the start was seen", L::kOutgoing, {{L::kActive, 3, {L::kDelivered, L::kEstablished}}}},
      {"busy", L::kOutgoing, {{L::kDialing, 1, {L::kDelivered}}, {L::kTerminated, L::kRefusedOrBusy, {L::kFailed}}}},
      {"not answered, ended by the far end",
       L::kOutgoing,
       {{L::kRingingOut, 1, {L::kDelivered}}, {L::kTerminated, 4, {L::kReleased}}}},
      {"ended in an error after it was up",
       L::kOutgoing,
       {{L::kActive, 3, {L::kDelivered, L::kEstablished}}, {L::kTerminated, L::kError, {L::kReleased}}}},
      {"incoming answered, held, back, ended",
       L::kIncoming,
       {{L::kRingingIn, 2, {}, L::kAnnounceIncoming},
        {L::kActive, 3, {L::kEstablished}},
        {L::kHeld, 3, {}},
        {L::kActive, 3, {}},
        {L::kTerminated, 4, {L::kReleased}}}},
      {"incoming missed", L::kIncoming, {{L::kRingingIn, 2, {}, L::kAnnounceIncoming}, {L::kTerminated, 4, {7}}}},
      {"waiting, taken", L::kIncoming, {{L::kWaiting, 2, {}, L::kAnnounceWaiting}, {L::kActive, 3, {5}}}},
      {"waiting, rejected", L::kIncoming, {{L::kWaiting, 2, {}, L::kAnnounceWaiting}, {L::kTerminated, 4, {7}}}},
      {"told twice", L::kOutgoing, {{L::kTerminated, 4, {L::kReleased}}, {L::kActive, 3, {}}}},
  };
  for (const Story &s : stories) {
    SCOPED_TRACE(s.name);
    // A fresh list for each story, so no state carries over between them.
    L list;
    ASSERT_TRUE(list.add("/c/1", s.direction, "+491701234"));
    for (const Step &step : s.steps) {
      const L::Outcome out = list.changeState("/c/1", step.state, step.reason);
      EXPECT_EQ(out.stages, step.stages) << "state " << step.state;
      EXPECT_EQ(out.announce, step.announce) << "state " << step.state;
    }
  }
}

TEST(MmVoiceCallList, AFailedStartIsToldOnceAndItsEndNotAgain) {
  L list;
  list.add("/c/1", L::kOutgoing, "123");
  // Failure is told once; a second failed, a later started and the call's termination all return
  // nothing.
  EXPECT_EQ(list.failed("/c/1"), QList<int>{L::kFailed});
  EXPECT_TRUE(list.failed("/c/1").isEmpty());
  EXPECT_TRUE(list.started("/c/1").isEmpty());
  EXPECT_TRUE(list.changeState("/c/1", L::kTerminated, 4).stages.isEmpty());

  // A start confirmed after the call was already seen dialling tells nothing new.
  list.add("/c/2", L::kOutgoing, "456");
  // Stage delivered is already told by the dialling state, so started adds nothing.
  EXPECT_EQ(list.changeState("/c/2", L::kDialing, 1).stages, QList<int>{L::kDelivered});
  EXPECT_TRUE(list.started("/c/2").isEmpty());
}

TEST(MmVoiceCallList, CallerListKeepsIdsAndMapsStates) {
  L list;
  list.add("/c/a", L::kOutgoing, "111");
  list.add("/c/b", L::kIncoming, "222");
  list.add("/c/c", L::kIncoming, "333");
  list.changeState("/c/a", L::kHeld);
  list.changeState("/c/b", L::kActive);
  list.changeState("/c/c", L::kWaiting);
  list.remove("/c/a");
  // The freed id is taken by the next call, as a handset numbers its calls.
  list.add("/c/d", L::kOutgoing, "444");
  list.changeState("/c/d", L::kRingingOut);

  // Records come in the order the calls were added, not by id: b (2), c (3), then d (1), the id
  // freed by a; the mapped states are 0 active, 5 waiting, 3 alerting.
  const QList<L::Record> records = list.records();
  ASSERT_EQ(records.size(), 3);
  EXPECT_EQ(records[0].id, 2);
  EXPECT_EQ(records[0].direction, 1);
  EXPECT_EQ(records[0].state, 0); // active
  EXPECT_EQ(records[1].id, 3);
  EXPECT_EQ(records[1].state, 5); // waiting
  EXPECT_EQ(records[2].id, 1);
  EXPECT_EQ(records[2].direction, 0);
  EXPECT_EQ(records[2].state, 3); // alerting
  EXPECT_EQ(records[2].number, "444");

  // An ended call leaves the list; the list holds at most eight.
  list.changeState("/c/b", L::kTerminated);
  EXPECT_EQ(list.records().size(), 2);
  // Ten more on top of the two left: only kMaxCalls are kept, the rest are not added.
  for (int i = 0; i < 10; ++i)
    list.add(QStringLiteral("/c/x%1").arg(i), L::kIncoming, "5");
  EXPECT_EQ(list.calls().size(), L::kMaxCalls);
}

} // namespace
