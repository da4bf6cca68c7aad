/*
 * Checks how an extension record and its manifest are read from one flat JSON object and written
 * back to it. Missing or null values take defaults, unknown permission names are dropped, and
 * values of the wrong type fail the whole read. The round trip compares the exact text first and
 * then the fields read back from it. Two further tests cover when a manifest's script counts as
 * doing something and the fixed table that links permissions to their ids and texts.
 */
#include "record_test_support.h"

#include "foundation/errors.h"
#include "varnel_core/varnel_extension.h"

using varnel::ExtensionManifest;
using varnel::ExtensionPermission;
using varnel::ExtensionPermissionInfo;
using varnel::VarnelExtension;

namespace {

using ExtensionJson = test::FixedClockTest;

TEST_F(ExtensionJson, AnObjectWithOnlyAnIdTakesEveryDefault) {
  const VarnelExtension extension = VarnelExtension::fromFullJson(test::json(R"({"id":"x"})"));
  EXPECT_EQ(extension.manifest.id, "x");
  EXPECT_EQ(extension.manifest.name, "Untitled extension");
  EXPECT_EQ(extension.manifest.version, "1.0.0");
  EXPECT_EQ(extension.manifest.description, "");
  EXPECT_EQ(extension.manifest.author, "Unknown");
  EXPECT_FALSE(extension.manifest.icon.has_value());
  EXPECT_TRUE(extension.manifest.permissions.isEmpty());
  EXPECT_TRUE(extension.manifest.hostPermissions.isEmpty());
  EXPECT_FALSE(extension.manifest.contentScript.has_value());
  EXPECT_FALSE(extension.manifest.builtIn);
  EXPECT_FALSE(extension.enabled);
  // With no install time in the input the reader takes the clock's. FixedClockTest holds that
  // clock still, so both sides agree to the microsecond.
  EXPECT_EQ(extension.installedAt.microsecondsSinceEpoch(), clock_.now().microsecondsSinceEpoch());
}

// Ids are matched by exact case, so "AllSites" is dropped just like the unknown "camera". The two
// that remain keep the order of the input.
TEST(ExtensionJsonPermissions, UnknownIdsAreDroppedAndOrderKept) {
  const ExtensionManifest manifest = ExtensionManifest::fromJson(
      test::json(R"({"id":"x","permissions":["storage","camera","activeTab","AllSites"]})"));
  // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
  // without them the comma in the list would split the macro's arguments.
  EXPECT_EQ(manifest.permissions, (QList{ExtensionPermission::storage, ExtensionPermission::activeTab}));
}

struct ExtensionReadCase {
  const char* name;
  const char* json;
  bool fails;
};

class ExtensionRead : public test::FixedClockTest, public ::testing::WithParamInterface<ExtensionReadCase> {};

TEST_P(ExtensionRead, FailsOnAMissingIdOrWrongTypes) {
  const ExtensionReadCase& c = GetParam();
  if (c.fails) {
    EXPECT_THROW(VarnelExtension::fromFullJson(test::json(c.json)), foundation::FormatError);
  } else {
    EXPECT_NO_THROW(VarnelExtension::fromFullJson(test::json(c.json)));
  }
}

// A null counts as a missing key, and an install time that is a number is let through, unlike a
// download's creation time. An unknown permission name is merely dropped, but an element that is
// not text, such as the 1 here, fails the read. Numbers and text do not stand in for booleans:
// neither 1 nor "true" is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionRead,
    ::testing::Values(
        ExtensionReadCase{"nulls", R"({"id":"x","name":null,"icon":null,"permissions":null,"enabled":null})",
                          false},
        ExtensionReadCase{"installedAtAsNumber", R"({"id":"x","installedAt":5})", false},
        ExtensionReadCase{"noId", R"({"name":"n"})", true},
        ExtensionReadCase{"numberInPermissions", R"({"id":"x","permissions":["storage",1]})", true},
        ExtensionReadCase{"permissionsAsText", R"({"id":"x","permissions":"storage"})", true},
        ExtensionReadCase{"builtInAsText", R"({"id":"x","builtIn":"true"})", true},
        ExtensionReadCase{"enabledAsNumber", R"({"id":"x","enabled":1})", true},
        ExtensionReadCase{"hostAsNumber", R"({"id":"x","hostPermissions":[1]})", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The install time ends in 457 microseconds, so losing anything below a millisecond on the way out
// or back shows up in the last comparison.
TEST(ExtensionJsonRoundTrip, KeepsEveryFieldAndTheInstallTimeToTheMicrosecond) {
  const VarnelExtension extension{
      .manifest = {.id = "x",
                   .name = "N",
                   .version = "2.0",
                   .description = "D",
                   .author = "A",
                   .icon = QString("🧩"),
                   .permissions = {ExtensionPermission::allSites, ExtensionPermission::storage},
                   .hostPermissions = {"*"},
                   .contentScript = QString("console.log(1)"),
                   .builtIn = true},
      .enabled = true,
      .installedAt = foundation::Time::fromMicrosecondsSinceEpoch(1714567890123457),
  };
  const nlohmann::ordered_json json = extension.toFullJson();
  // The raw strings need the delimiter j because the script's text contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early. The time is taken from the same
  // value's toIso8601 and not spelled out, and fromUtf8 decodes the icon.
  EXPECT_EQ(foundation::dumpJson(json),
            QString::fromUtf8(
                R"j({"id":"x","name":"N","version":"2.0","description":"D","author":"A","icon":"🧩",)j"
                R"j("permissions":["allSites","storage"],"hostPermissions":["*"],)j"
                R"j("contentScript":"console.log(1)","builtIn":true,"enabled":true,"installedAt":")j") +
                extension.installedAt.toIso8601() + "\"}");
  const VarnelExtension back = VarnelExtension::fromFullJson(json);
  EXPECT_EQ(back.manifest.name, "N");
  EXPECT_EQ(back.manifest.icon, QString("🧩"));
  EXPECT_EQ(back.manifest.permissions, extension.manifest.permissions);
  EXPECT_EQ(back.manifest.hostPermissions, extension.manifest.hostPermissions);
  EXPECT_EQ(back.manifest.contentScript, extension.manifest.contentScript);
  EXPECT_TRUE(back.manifest.builtIn);
  EXPECT_TRUE(back.enabled);
  EXPECT_EQ(back.installedAt.microsecondsSinceEpoch(), extension.installedAt.microsecondsSinceEpoch());
}

TEST(ExtensionManifestBehaviour, ABlankScriptDoesNothing) {
  ExtensionManifest manifest{.id = "x"};
  EXPECT_FALSE(manifest.hasRuntimeBehaviour());
  // Spaces, tabs and line breaks alone count as no script. Such space around real code, as in the
  // next value, does not matter.
  manifest.contentScript = QString(" \n\t\r\n ");
  EXPECT_FALSE(manifest.hasRuntimeBehaviour());
  manifest.contentScript = QString("\n alert(1) \n");
  EXPECT_TRUE(manifest.hasRuntimeBehaviour());
}

TEST(ExtensionPermissionTable, IdsAreExactAndTextsFixed) {
  EXPECT_EQ(ExtensionPermissionInfo::fromId(u"activeTab"), ExtensionPermission::activeTab);
  // One letter in the wrong case is enough to get no permission back; there is no looser match to
  // fall back on.
  EXPECT_FALSE(ExtensionPermissionInfo::fromId(u"activetab").has_value());
  const ExtensionPermissionInfo allSites = ExtensionPermissionInfo::of(ExtensionPermission::allSites);
  EXPECT_EQ(allSites.id, "allSites");
  EXPECT_EQ(allSites.label, "All sites");
  EXPECT_EQ(allSites.description, "Run automatically on every website you open.");
  // These texts are compared word for word, so rewording one in the table means changing it here
  // too.
  EXPECT_EQ(ExtensionPermissionInfo::of(ExtensionPermission::storage).description,
            "Save its own settings on this device.");
}

}  // namespace
