#include "foundation/state_holder.h"

#include <gtest/gtest.h>
#include <QString>

#include <optional>
#include <vector>

namespace {

TEST(StateHolder, ReplacesTheValueAndTellsEveryListener) {
  foundation::StateHolder<QString> holder(QStringLiteral("a"));
  std::vector<QString> first;
  std::vector<QString> second;
  auto s1 = holder.listen([&](const QString& v) { first.push_back(v); });
  auto s2 = holder.listen([&](const QString& v) { second.push_back(v); });
  holder.set(QStringLiteral("b"));
  s2.cancel();
  holder.set(QStringLiteral("c"));
  EXPECT_EQ(holder.state(), QStringLiteral("c"));
  EXPECT_EQ(first, (std::vector<QString>{QStringLiteral("b"), QStringLiteral("c")}));
  EXPECT_EQ(second, (std::vector<QString>{QStringLiteral("b")}));
}

TEST(StateHolder, DroppingTheHandleUnsubscribesEvenAfterTheHolderIsGone) {
  std::vector<int> seen;
  std::optional<foundation::Subscription> late;
  {
    foundation::StateHolder<int> holder(0);
    {
      auto subscription = holder.listen([&](int v) { seen.push_back(v); });
      holder.set(1);
    }
    holder.set(2);
    late = holder.listen([&](int v) { seen.push_back(v * 10); });
  }
  late.reset();
  EXPECT_EQ(seen, std::vector<int>{1});
}

TEST(StateHolder, ListenersMayUnsubscribeOthersWhileBeingTold) {
  foundation::StateHolder<int> holder(0);
  std::vector<int> seen;
  foundation::Subscription second;
  auto first = holder.listen([&](int) { second.cancel(); });
  second = holder.listen([&](int v) { seen.push_back(v); });
  holder.set(1);
  EXPECT_TRUE(seen.empty());
}

TEST(StateHolder, NobodyIsToldAfterDispose) {
  foundation::StateHolder<int> holder(0);
  int calls = 0;
  auto subscription = holder.listen([&](int) { ++calls; });
  holder.dispose();
  holder.set(5);
  auto afterwards = holder.listen([&](int) { ++calls; });
  holder.set(6);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(holder.state(), 6);
  EXPECT_TRUE(holder.isDisposed());
}

}  // namespace
