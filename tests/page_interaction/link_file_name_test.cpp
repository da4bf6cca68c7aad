/*
 * Tests the file name that linkFileName takes from the address of a link. Each row of the table
 * pairs an address with the decoded last segment of its path, or with nullptr where no segment can
 * be used and a made-up name is expected instead.
 */
#include "varnel/browser/link_file_name.h"

#include <gtest/gtest.h>

namespace varnel::browser {
namespace {

struct LinkNameCase {
  const char* url;
  const char* name;  // nullptr: the "download_" name of the moment
};

class LinkFileNameTest : public ::testing::TestWithParam<LinkNameCase> {};

// Links are read as every other address is: what a browser loads gives its last segment.
TEST_P(LinkFileNameTest, TakesTheLastSegmentOfWhatTheBrowserLoads) {
  const QString name = linkFileName(QString::fromUtf8(GetParam().url));
  if (GetParam().name) {
    EXPECT_EQ(name, QString::fromUtf8(GetParam().name)) << GetParam().url;
  } else {
    // The rest of such a name changes with the time, so only its start can be compared.
    EXPECT_TRUE(name.startsWith(QStringLiteral("download_"))) << GetParam().url << " " << name.toStdString();
  }
}

// In 50%off.pdf the percent sign starts no valid escape and is kept, as are the braces in
// {id}.csv. Port 99999 is above the highest port, 65535, so that address yields no name although
// its path ends in x.pdf.
INSTANTIATE_TEST_SUITE_P(Table, LinkFileNameTest,
                         ::testing::Values(LinkNameCase{"https://a.test/docs/My%20Doc.pdf", "My Doc.pdf"},
                                           LinkNameCase{"https://shop.test/sale/50%off.pdf", "50%off.pdf"},
                                           LinkNameCase{"https://a.test/files/{id}.csv", "{id}.csv"},
                                           LinkNameCase{"https://a.test/caf%C3%A9.txt?x=1#y", "café.txt"},
                                           LinkNameCase{"https://%61.test/report.pdf", "report.pdf"},
                                           LinkNameCase{"https://a.test/", nullptr},
                                           LinkNameCase{"https://a.test:99999/x.pdf", nullptr},
                                           LinkNameCase{"not an address", nullptr}));

}  // namespace
}  // namespace varnel::browser
