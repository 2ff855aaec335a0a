#include "ReplayBudget.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

using namespace std::chrono_literals;

// A key is let in while in credit, charged an estimate at once and settled with what the replay used:
// a run dearer than the credit left puts it in debt, which it earns back at its rate.
TEST(ReplayBudgetTest, RunsAreLetInWhileInCreditAndTheirCostIsSettledAfter) {
  ReplayBudget budget(0.5, 2);  // half a CPU second earned a second, two at once
  const auto t0 = ReplayBudget::Clock::time_point{} + 1h;
  EXPECT_EQ(budget.Reserve("a", 0.1, t0), 0);
  EXPECT_DOUBLE_EQ(budget.Left("a", t0), 1.9) << "the estimate is charged at once";
  budget.Settle("a", 0.1, 5, t0);  // the replay took five seconds
  EXPECT_DOUBLE_EQ(budget.Left("a", t0), -3);
  EXPECT_EQ(budget.Reserve("a", 0.1, t0), 7) << "three seconds of debt at half a second a second, rounded up";
  EXPECT_DOUBLE_EQ(budget.Left("a", t0), -3) << "a run not let in is not charged";
  EXPECT_EQ(budget.Reserve("b", 0.1, t0), 0) << "keys are counted apart";
  EXPECT_EQ(budget.Reserve("a", 0.1, t0 + 6s), 1);
  EXPECT_EQ(budget.Reserve("a", 0.1, t0 + 7s), 0);
  // A long pause refills to the burst, no further.
  EXPECT_DOUBLE_EQ(budget.Left("a", t0 + 1h), 2);
}

// Runs sent at once each take their estimate, so they cannot all pass on one credit; a run the server
// did not decide is settled as costing nothing.
TEST(ReplayBudgetTest, RunsSentTogetherEachTakeTheirEstimateAndAnUndecidedOneIsRefunded) {
  ReplayBudget budget(0.001, 1);
  const auto t0 = ReplayBudget::Clock::time_point{} + 1h;
  int in = 0;
  for (int i = 0; i < 10; ++i) in += budget.Reserve("a", 0.4, t0) == 0;
  EXPECT_EQ(in, 3) << "1, 0.6 and 0.2 seconds left were each credit";
  budget.Settle("a", 0.4, 0, t0);
  budget.Settle("a", 0.4, 0, t0);
  EXPECT_NEAR(budget.Left("a", t0), 0.6, 1e-9);
}

TEST(ReplayBudgetTest, TheTableStaysBoundedAndKeepsItsDebtors) {
  ReplayBudget budget(0.001, 1);
  const auto t0 = ReplayBudget::Clock::time_point{} + 1h;
  ASSERT_EQ(budget.Reserve("debtor", 0, t0), 0);
  budget.Settle("debtor", 0, 10, t0);
  for (size_t i = 0; i < ReplayBudget::kMaxKeys + 10; ++i) budget.Reserve(std::to_string(i) + "k", 0.01, t0);
  EXPECT_GT(budget.Reserve("debtor", 0, t0), 0) << "a key in debt is not forgiven by the trim";
}

}  // namespace
}  // namespace hm
