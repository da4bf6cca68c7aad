/*
 * Tests the gate that admits a context menu report only when a recent input in the active tab
 * allows it. Times are passed in, so the tests count from a fixed start and need no waiting. An
 * input is used up by the report it admits, and also by one that comes too late, so the tests note
 * a new one between cases.
 */
#include "varnel/browser/context_input_gate.h"

#include <gtest/gtest.h>

namespace varnel::browser {
namespace {

using std::chrono::milliseconds;
const ContextInputGate::Clock::time_point kStart{milliseconds(50'000)};
const QString kTab = QStringLiteral("a");
const QString kOther = QStringLiteral("b");

TEST(ContextInputGateTest, OneInputAdmitsOneReportOfTheActiveTabWithinASecond) {
  ContextInputGate gate;
  EXPECT_FALSE(gate.admit(kTab, kTab, kStart)) << "a report without any input";

  gate.noteInput(kTab, kStart);
  // The limit is inclusive: 1000 ms after the input is admitted, 1001 ms is not.
  EXPECT_TRUE(gate.admit(kTab, kTab, kStart + milliseconds(1000)));
  EXPECT_FALSE(gate.admit(kTab, kTab, kStart + milliseconds(1001))) << "a second report of one input";

  gate.noteInput(kTab, kStart);
  EXPECT_FALSE(gate.admit(kTab, kTab, kStart + milliseconds(1001))) << "a late report";
  EXPECT_FALSE(gate.admit(kTab, kTab, kStart + milliseconds(1002))) << "a late report uses the input up";
}

TEST(ContextInputGateTest, RefusesOtherTabsAndForgottenInput) {
  ContextInputGate gate;
  gate.noteInput(kTab, kStart);
  EXPECT_FALSE(gate.admit(kOther, kOther, kStart)) << "input in one view, report from another";
  // The refusal for the other tab left this tab's input unused, so it still admits a report.
  EXPECT_TRUE(gate.admit(kTab, kTab, kStart));

  gate.noteInput(kTab, kStart);
  EXPECT_FALSE(gate.admit(kTab, kOther, kStart)) << "a background tab's report";

  gate.noteInput(kTab, kStart);
  gate.forget(kTab);
  EXPECT_FALSE(gate.admit(kTab, kTab, kStart));
}

}  // namespace
}  // namespace varnel::browser
