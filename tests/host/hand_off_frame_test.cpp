/*
 * Checks the byte format in which one start hands a BrowserLink to the running browser. A frame is
 * a four-byte tag, a four-byte size and the text with a final NUL, and the tag tells an address to
 * open from a sentence to tell. encodeHandOff builds frames, and readHandOffFrame answers
 * accepted, incomplete or refused. Damaged frames are put together by hand with header().
 */
#include "host/hand_off_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Status = host::HandOffRead::Status;
using Kind = host::BrowserLink::Kind;

host::BrowserLink toOpen(const std::string& url) { return {Kind::open, url}; }

// Gives exactly the length asked for, if that is at least 15: the 15-byte prefix replaces as many
// padding bytes.
std::string httpsOfLength(std::size_t length) {
  std::string url(length, 'a');
  url.replace(0, 15, "https://a.test/");
  return url;
}

// Writes both numbers with the highest byte first, whatever the machine's own order, so size 15
// becomes 00 00 00 0F.
std::string header(std::uint32_t tag, std::uint32_t size) {
  std::string bytes;
  for (std::uint32_t value : {tag, size}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
  }
  return bytes;
}

TEST(HandOffFrame, EncodesTagSizeAndTerminatedUrl) {
  const std::string frame = host::encodeHandOff(toOpen("https://a.test"));
  EXPECT_EQ(frame.substr(0, 4), "VNL1");
  // The size counts the final NUL: 14 bytes of address give 15, and an empty address gives 1.
  EXPECT_EQ(frame, header(0x564E4C31, 15) + std::string("https://a.test\0", 15));
  EXPECT_EQ(host::encodeHandOff(toOpen("")), header(0x564E4C31, 1) + std::string(1, '\0'));
}

// What the running browser opens, and what it tells the user it does not open, come through alike.
TEST(HandOffFrame, RoundTripsAUrlTextTheBrowserDoesNotOpenAndTheEmptyUrl) {
  for (const std::string url : {"https://example.com/caf\xC3\xA9", "ftp://a.test",
                                "file:///home/a/My Doc.html", "/home/a/My Doc.html", ""}) {
    const host::HandOffRead read = host::readHandOffFrame(host::encodeHandOff(toOpen(url)));
    EXPECT_EQ(read.status, Status::accepted);
    EXPECT_EQ(read.link, toOpen(url));
  }
}

// What a start tells the user instead of an address goes under a tag of its own, and is never empty.
TEST(HandOffFrame, CarriesASentenceToTellUnderItsOwnTag) {
  const host::BrowserLink tell{Kind::tell,
                               "Varnel opens one web address at a time and takes no other arguments."};
  const std::string frame = host::encodeHandOff(tell);
  EXPECT_EQ(frame.substr(0, 4), "VNLT");
  const host::HandOffRead read = host::readHandOffFrame(frame);
  EXPECT_EQ(read.status, Status::accepted);
  EXPECT_EQ(read.link, tell);
  // Under the other tag, the same single NUL is an accepted empty address.
  EXPECT_EQ(host::readHandOffFrame(header(0x564E4C54, 1) + std::string(1, '\0')).status, Status::refused);
}

TEST(HandOffFrame, WaitsForTheRestOfAPartialMessage) {
  const std::string frame = host::encodeHandOff(toOpen("https://example.com"));
  // The frame has 8 + 19 + 1 = 28 bytes, so each cut from 0 to 27 bytes must ask for more and none
  // may be refused.
  for (std::size_t length = 0; length < frame.size(); ++length) {
    EXPECT_EQ(host::readHandOffFrame(frame.substr(0, length)).status, Status::incomplete) << length;
  }
}

struct RefusedCase {
  std::string name;
  std::string bytes;
};

class RefusedFrame : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFrame, IsRefused) {
  EXPECT_EQ(host::readHandOffFrame(GetParam().bytes).status, Status::refused) << GetParam().name;
}

// The rows with size 0 and 16386 hold a header alone, so they must be refused at once without
// waiting for text. 16386 is one more than the longest address of 16384 bytes with its NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFrame,
    testing::Values(RefusedCase{"wrong tag", header(0x564E4C32, 1) + std::string(1, '\0')},
                    RefusedCase{"size 0", header(0x564E4C31, 0)},
                    RefusedCase{"size 16386", header(0x564E4C31, 16386)},
                    RefusedCase{"no final NUL", header(0x564E4C31, 3) + "abc"},
                    RefusedCase{"NUL inside", header(0x564E4C31, 6) + std::string("htt\0p\0", 6)},
                    RefusedCase{"bytes after the message",
                                host::encodeHandOff(toOpen("https://a.test")) + "x"},
                    RefusedCase{"invalid UTF-8", host::encodeHandOff(toOpen("https://a.test/\xFF"))},
                    RefusedCase{"16385-byte URL", host::encodeHandOff(toOpen(httpsOfLength(16385)))}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return "case" + std::to_string(info.index); });

TEST(HandOffFrame, AcceptsTheLongestUrl) {
  const std::string url = httpsOfLength(16384);
  // Makes sure the helper really built an address at the limit, since a shorter one would pass
  // without testing it.
  ASSERT_EQ(url.size(), 16384u);
  EXPECT_EQ(host::readHandOffFrame(host::encodeHandOff(toOpen(url))).status, Status::accepted);
}

}  // namespace
