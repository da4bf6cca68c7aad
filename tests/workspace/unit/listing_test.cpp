/*
 * Checks how a listing in JSON becomes workspace files and how two lists of them are merged. Both
 * tests compare through one string per list, so paths, order and the directory flag are checked
 * together.
 */
#include "foundation/json.h"
#include "varnel/workspace/workspace_listing.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using varnel::WorkspaceFile;
using varnel::workspace::mapWorkspaceFiles;
using varnel::workspace::mergeWorkspaceFiles;

// A directory is marked by a slash at its end. An empty list gives an empty string, which is how
// the table below says that no entry was accepted.
QString shown(const QList<WorkspaceFile>& files) {
  QStringList parts;
  for (const WorkspaceFile& file : files) parts.append(file.isDirectory ? file.path + u'/' : file.path);
  return parts.join(u' ');
}

TEST(WorkspaceListing, EntriesAreMappedFromAnyShapeOfListing) {
  // A name is joined to the base with a single slash, and a usable path wins over the name. The
  // type "dir" or a boolean true marks a directory, the string "true" does not. Unsuitable entries
  // are dropped one by one without losing the rest. Dots are refused as whole path segments, so
  // "ok..name" stays, and a control character drops its entry.
  const struct {
    const char* listing;
    const char* base;
    const char* expected;
  } cases[] = {
      {R"([{"name":"a"}])", "/", "/a"},
      {R"([{"name":"a"}])", "/home/u/", "/home/u/a"},
      {R"([{"name":"src","type":"dir"}])", "/w", "/w/src/"},
      {R"([{"name":"x","isDirectory":true},{"name":"y","isDirectory":"true"}])", "/w", "/w/x/ /w/y"},
      {R"([{"name":"y","isDirectory":"true","type":"dir"}])", "/w", "/w/y/"},
      {R"([{"path":"/abs/file","name":"ignored"}])", "/w", "/abs/file"},
      {R"([{"path":null,"name":"n"}])", "/w", "/w/n"},
      {R"([{"name":7},{"name":true}])", "/w", "/w/7 /w/true"},
      {R"([{"name":""},{"other":1},{"path":null,"name":null}])", "/w", ""},
      {R"([3,"text",null,[{"name":"deep"}],{"name":"kept"}])", "/w", "/w/kept"},
      {R"([{"name":"."},{"name":".."},{"path":"/w/../etc"},{"path":"/w/./x"},{"name":"ok..name"}])", "/w",
       "/w/ok..name"},
      {R"([{"name":"bad\u0007bell"},{"name":"tab\tname"},{"name":"c1\u0085"}])", "/w", ""},
      {R"({"files":[{"name":"a"}]})", "/w", ""},
      {R"("not a list")", "/w", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        shown(mapWorkspaceFiles(foundation::parseJson(QByteArray(c.listing)), QString::fromUtf8(c.base))),
        QString::fromUtf8(c.expected))
        << c.listing;
  }
}

TEST(WorkspaceListing, MergingReplacesKnownPathsInPlaceAndSortsDirectoriesFirstByCodeUnits) {
  const QList<WorkspaceFile> current = {{QStringLiteral("/w/b"), false}, {QStringLiteral("/w/a"), true}};
  const QList<WorkspaceFile> incoming = {
      {QStringLiteral("/w/b"), true},      {QStringLiteral("/w/a/deep/dir"), true},
      {QStringLiteral("/w/B"), false},     {QStringLiteral("/top"), false},
      {QStringLiteral("/w/a.txt"), false}, {QStringLiteral("/w/a"), true}};
  // /w/b was a file and now arrives as a directory, so it moves to the front group. Among the
  // files, "B" (0x42) sorts before "a" (0x61), which a comparison ignoring case would turn round.
  EXPECT_EQ(shown(mergeWorkspaceFiles(current, incoming)), "/w/a/ /w/a/deep/dir/ /w/b/ /top /w/B /w/a.txt");
  // Listing the same folder again keeps one of each, and an entry the backend no longer lists stays.
  const QList<WorkspaceFile> once = mergeWorkspaceFiles({}, incoming);
  EXPECT_EQ(shown(mergeWorkspaceFiles(once, {{QStringLiteral("/w/B"), false}})), shown(once));
}

}  // namespace
