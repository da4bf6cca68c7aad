/*
 * Checks the in-memory store of site permissions, where a grant belongs to a tab but a block
 * applies to an origin and permission in all tabs. Granting, revoking, unblocking and closing a
 * tab each raise a revision number and notify the listener, and the tests follow both counters.
 * Revoking moves a pair from granted to blocked, and it can be granted again only after
 * allowAsking. A separate table covers the static check of whether a page may ask at all.
 */
#include "varnel/security/site_permissions.h"

#include "foundation/errors.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

namespace varnel::security {
namespace {

class SitePermissionsTest : public ::testing::Test {
 protected:
  SitePermissionsTest() : subscription_(permissions_.listen([this] { ++notifications_; })) {}

  QStringList grantIds() const {
    QStringList ids;
    for (const SitePermissionGrant& grant : permissions_.grants()) ids << grant.id();
    return ids;
  }

  // Must stay declared before subscription_: members are built in this order, and the constructor
  // calls listen on this object to create the subscription.
  SitePermissions permissions_;
  foundation::Subscription subscription_;
  int notifications_ = 0;
};

// The two microphone grants differ only in their tab, and the camera grant shares tab and origin
// with the first, so the tests can separate effects on a tab from effects on a pair.
const SitePermissionGrant kMicA{"tabA", "https://meet.example", "microphone"};
const SitePermissionGrant kMicB{"tabB", "https://meet.example", "microphone"};
const SitePermissionGrant kCamA{"tabA", "https://meet.example", "camera"};

TEST_F(SitePermissionsTest, GrantsPerTabInInsertionOrder) {
  permissions_.grant(kMicA);
  permissions_.grant(kCamA);
  permissions_.grant(kMicB);
  // Granting the same thing again adds no second entry and keeps its first position, yet it still
  // raises the revision and notifies, hence four.
  permissions_.grant(kMicA);
  EXPECT_EQ(grantIds(),
            QStringList({"tabA|https://meet.example|microphone", "tabA|https://meet.example|camera",
                         "tabB|https://meet.example|microphone"}));
  EXPECT_EQ(permissions_.revision(), 4u);
  EXPECT_EQ(notifications_, 4);
}

TEST_F(SitePermissionsTest, RevokingOneGrantBlocksThePairInEveryTab) {
  permissions_.grant(kMicA);
  permissions_.grant(kMicB);
  permissions_.grant(kCamA);
  // Tab B's grant is revoked, but tab A's microphone grant goes too; only the camera is left.
  // Three grants and one revoke make revision 4.
  permissions_.revoke(kMicB);
  EXPECT_EQ(grantIds(), QStringList({"tabA|https://meet.example|camera"}));
  EXPECT_EQ(permissions_.blocked(), QStringList({"https://meet.example|microphone"}));
  EXPECT_TRUE(permissions_.isBlocked("https://meet.example", "microphone"));
  EXPECT_FALSE(permissions_.isBlocked("https://meet.example", "camera"));
  EXPECT_EQ(permissions_.revision(), 4u);

  try {
    // The refused grant throws before anything changes, so the revision checked at the end is
    // still 4.
    permissions_.grant(kMicA);
    FAIL() << "a blocked pair was granted";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Permission was revoked."));
  }
  EXPECT_EQ(permissions_.revision(), 4u);
}

TEST_F(SitePermissionsTest, AllowAskingUnblocksWithoutRestoringGrants) {
  permissions_.grant(kMicA);
  permissions_.revoke(kMicA);
  // Tab B never had this grant. The revoke still counts as a change, but the pair is already
  // blocked and is not listed twice. With allowAsking the steps add up to revision 4.
  permissions_.revoke(kMicB);
  EXPECT_EQ(permissions_.blocked().size(), 1);
  permissions_.allowAsking("https://meet.example|microphone");
  EXPECT_TRUE(permissions_.blocked().isEmpty());
  EXPECT_TRUE(permissions_.grants().isEmpty());
  EXPECT_EQ(permissions_.revision(), 4u);
  permissions_.grant(kMicA);
  EXPECT_EQ(permissions_.grants().size(), 1);
}

TEST_F(SitePermissionsTest, ClosingATabDropsItsGrantsAndAlwaysRaisesTheRevision) {
  permissions_.grant(kMicA);
  permissions_.grant(kMicB);
  permissions_.closeTab("tabA");
  EXPECT_EQ(grantIds(), QStringList({"tabB|https://meet.example|microphone"}));
  EXPECT_EQ(permissions_.revision(), 3u);
  // A tab without grants raises the revision as well, so a new revision does not prove that the
  // list changed.
  permissions_.closeTab("no-such-tab");
  EXPECT_EQ(permissions_.revision(), 4u);
  EXPECT_EQ(notifications_, 4);
}

// Disposal stops the notifications, not the store: the grant is still counted.
TEST_F(SitePermissionsTest, DisposedStoreStillCountsButTellsNobody) {
  permissions_.dispose();
  permissions_.grant(kMicA);
  EXPECT_EQ(permissions_.revision(), 1u);
  EXPECT_EQ(notifications_, 0);
}

struct RequestCase {
  bool active;
  const char* requestOrigin;
  const char* pageUrl;
  bool allowed;
};

class CanRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(CanRequestTest, Table) {
  const RequestCase& c = GetParam();
  EXPECT_EQ(
      SitePermissions::canRequest(c.active, QString::fromUtf8(c.requestOrigin), QString::fromUtf8(c.pageUrl)),
      c.allowed)
      << c.requestOrigin << " on " << c.pageUrl;
}

// A request needs an active tab, https and equal origins on both sides. Origins are normalized
// first, so port 443 and "MEET" still match, while port 8443 makes a different origin. Plain http
// fails even when both sides agree.
INSTANTIATE_TEST_SUITE_P(
    Table, CanRequestTest,
    ::testing::Values(RequestCase{true, "https://meet.example", "https://meet.example/room/1", true},
                      RequestCase{true, "https://meet.example:443", "https://MEET.example/room", true},
                      RequestCase{true, "https://meet.example/", "https://meet.example:8443/room", false},
                      RequestCase{false, "https://meet.example", "https://meet.example/room", false},
                      RequestCase{true, "http://meet.example", "http://meet.example/room", false},
                      RequestCase{true, "https://ads.example", "https://meet.example/room", false},
                      RequestCase{true, "https://meet.example", "varnel://home", false},
                      RequestCase{true, "not an origin", "https://meet.example/", false},
                      RequestCase{true, "https://user@meet.example", "https://meet.example/", false}));

}  // namespace
}  // namespace varnel::security
