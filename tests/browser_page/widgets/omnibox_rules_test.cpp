#include "varnel/browser/omnibox_classifier.h"
#include "varnel/browser/omnibox_submit.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/widgets/omnibox_display.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

using varnel::browser::OmniboxClassifier;
using varnel::browser::OmniboxDisplay;
using varnel::browser::OmniboxInputKind;
using varnel::browser::OmniboxSubmit;
using varnel::browser::SearchEngineRegistry;

struct Case {
  const char* text;
  OmniboxInputKind kind;
  const char* value;  // the address for url and addressOrSearch, the query for search
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class OmniboxClassifierTable : public ::testing::TestWithParam<Case> {};

TEST_P(OmniboxClassifierTable, Classifies) {
  const Case& c = GetParam();
  const auto input = OmniboxClassifier::classify(QString::fromUtf8(c.text));
  EXPECT_EQ(input.kind, c.kind) << c.text;
  if (c.kind == OmniboxInputKind::url || c.kind == OmniboxInputKind::addressOrSearch) {
    EXPECT_EQ(input.url, QString::fromUtf8(c.value)) << c.text;
  }
  if (c.kind == OmniboxInputKind::search) {
    EXPECT_EQ(input.query, QString::fromUtf8(c.value)) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Omnibox, OmniboxClassifierTable,
    ::testing::Values(
        Case{"", OmniboxInputKind::empty, ""}, Case{"   \t ", OmniboxInputKind::empty, ""},
        Case{"  example.com  ", OmniboxInputKind::url, "https://example.com"},
        Case{"example.com:8080/a?b=1", OmniboxInputKind::url, "https://example.com:8080/a?b=1"},
        Case{"www.example.org/path", OmniboxInputKind::url, "https://www.example.org/path"},
        Case{"localhost:3000", OmniboxInputKind::url, "http://localhost:3000"},
        Case{"localhost", OmniboxInputKind::url, "http://localhost"},
        Case{"192.168.1.10:8080/x", OmniboxInputKind::url, "http://192.168.1.10:8080/x"},
        Case{"HTTPS://Example.COM:443/A", OmniboxInputKind::url, "https://example.com/A"},
        // Text that can only be an http address is told when it is none, never searched.
        Case{"http://", OmniboxInputKind::invalidAddress, ""},
        // A "%" that starts no escape is part of the address, as in a browser.
        Case{"https://shop.example/sale/50%off", OmniboxInputKind::url, "https://shop.example/sale/50%25off"},
        Case{"shop.example/search?q=100%", OmniboxInputKind::url, "https://shop.example/search?q=100%25"},
        // A port past 65535 is no port: never wrapped to a small one.
        Case{"http://f:18446744073709551697/c", OmniboxInputKind::invalidAddress, ""},
        Case{"varnel://home", OmniboxInputKind::url, "varnel://home"},
        Case{"varnel://search?q=a%20b", OmniboxInputKind::url, "varnel://search?q=a%20b"},
        Case{"mailto:someone@example.com", OmniboxInputKind::url, "mailto:someone@example.com"},
        Case{"javascript:alert(1)", OmniboxInputKind::url, "javascript:alert(1)"},
        Case{"file:///etc/passwd", OmniboxInputKind::url, "file:///etc/passwd"},
        // A word before a colon that is no scheme anybody knows is text to search.
        Case{"c++:tutorial", OmniboxInputKind::search, "c++:tutorial"},
        Case{"re:invent", OmniboxInputKind::search, "re:invent"},
        Case{"cats", OmniboxInputKind::search, "cats"},
        Case{"two words", OmniboxInputKind::search, "two words"},
        Case{"what is example.com?", OmniboxInputKind::search, "what is example.com?"},
        Case{"user@example.com", OmniboxInputKind::search, "user@example.com"},
        // A name whose last label is a public suffix, in any script or in its ASCII form, is an address;
        // a single word in any script is a search.
        Case{"пример.рф", OmniboxInputKind::url, "https://xn--e1afmkfd.xn--p1ai"},
        Case{"उदाहरण.भारत", OmniboxInputKind::url, "https://xn--p1b6ci4b4b3a.xn--h2brj9c"},
        Case{"食狮.中国", OmniboxInputKind::url, "https://xn--85x722f.xn--fiqs8s"},
        Case{"shishi.xn--fiqs8s", OmniboxInputKind::url, "https://shishi.xn--fiqs8s"},
        Case{"пример.рф:8080/путь", OmniboxInputKind::url,
             "https://xn--e1afmkfd.xn--p1ai:8080/%D0%BF%D1%83%D1%82%D1%8C"},
        // The dots of other scripts are dots to the host reader (IDNA maps them), and one dot may end a
        // name, as in the WHATWG URL Standard.
        Case{"食狮。中国", OmniboxInputKind::url, "https://xn--85x722f.xn--fiqs8s"},
        Case{"пример．рф", OmniboxInputKind::url, "https://xn--e1afmkfd.xn--p1ai"},
        Case{"example｡com/a", OmniboxInputKind::url, "https://example.com/a"},
        Case{"пример.рф.", OmniboxInputKind::url, "https://xn--e1afmkfd.xn--p1ai."},
        Case{"example.com.", OmniboxInputKind::url, "https://example.com."},
        Case{"example.com.:8080/a", OmniboxInputKind::url, "https://example.com.:8080/a"},
        Case{"example.", OmniboxInputKind::search, "example."},
        Case{"пример。", OmniboxInputKind::search, "пример。"},
        Case{".com", OmniboxInputKind::search, ".com"}, Case{"a..com", OmniboxInputKind::search, "a..com"},
        Case{"пример", OmniboxInputKind::search, "пример"}, Case{"भारत", OmniboxInputKind::search, "भारत"},
        Case{"中国", OmniboxInputKind::search, "中国"},
        Case{"пример.путь", OmniboxInputKind::search, "пример.путь"},
        Case{"version 2.5", OmniboxInputKind::search, "version 2.5"},
        Case{"3.14", OmniboxInputKind::search, "3.14"},
        // Addresses with spaces, as documents and file managers hold them: a scheme before the first space
        // makes the text an address, its spaces encoded. A name with a port before it could be the address
        // or a search that would carry it: the user chooses.
        Case{"http://127.0.0.1:8080/My Doc.html", OmniboxInputKind::url,
             "http://127.0.0.1:8080/My%20Doc.html"},
        Case{" HTTPS://Example.com/a b/c  d?q=e f#g h ", OmniboxInputKind::url,
             "https://example.com/a%20b/c%20%20d?q=e%20f#g%20h"},
        Case{"file:///home/user/My Doc.html", OmniboxInputKind::url, "file:///home/user/My%20Doc.html"},
        Case{"example.com:8080?q=a b", OmniboxInputKind::addressOrSearch, "https://example.com:8080?q=a%20b"},
        Case{"localhost:3000/my file", OmniboxInputKind::addressOrSearch, "http://localhost:3000/my%20file"},
        Case{"127.0.0.1:8080/My Doc.html", OmniboxInputKind::addressOrSearch,
             "http://127.0.0.1:8080/My%20Doc.html"},
        Case{"пример.рф:8080/мой файл", OmniboxInputKind::addressOrSearch,
             "https://xn--e1afmkfd.xn--p1ai:8080/%D0%BC%D0%BE%D0%B9%20%D1%84%D0%B0%D0%B9%D0%BB"},
        Case{"example.com:80/100% done", OmniboxInputKind::addressOrSearch,
             "https://example.com:80/100%25%20done"},
        // A host with a path followed by words is how questions about networks and tools begin: searched.
        Case{"127.0.0.1/8 loopback range meaning", OmniboxInputKind::search,
             "127.0.0.1/8 loopback range meaning"},
        Case{"192.168.1.1/ login help", OmniboxInputKind::search, "192.168.1.1/ login help"},
        Case{"10.0.0.1/8 private range explained", OmniboxInputKind::search,
             "10.0.0.1/8 private range explained"},
        Case{"node.js/express tutorial for beginners", OmniboxInputKind::search,
             "node.js/express tutorial for beginners"},
        Case{"ASP.NET/MVC routing explained", OmniboxInputKind::search, "ASP.NET/MVC routing explained"},
        Case{"example.com/My Doc.html", OmniboxInputKind::search, "example.com/My Doc.html"},
        Case{"пример.рф/мой файл", OmniboxInputKind::search, "пример.рф/мой файл"},
        // A pasted address broken over lines is one address, as the URL Standard reads it.
        Case{"http://example.com/a\tb\nc", OmniboxInputKind::url, "http://example.com/abc"},
        // Spaces anywhere else leave a search.
        Case{"http://exa mple.com/x", OmniboxInputKind::search, "http://exa mple.com/x"},
        Case{"example.com is down", OmniboxInputKind::search, "example.com is down"},
        Case{"example.com? is it down", OmniboxInputKind::search, "example.com? is it down"},
        Case{"what is http://example.com/a b", OmniboxInputKind::search, "what is http://example.com/a b"},
        Case{"docs/My Doc.html", OmniboxInputKind::search, "docs/My Doc.html"},
        Case{"1/2 cup sugar", OmniboxInputKind::search, "1/2 cup sugar"},
        Case{"mailto:a b", OmniboxInputKind::search, "mailto:a b"},
        // A scheme's name and a colon without its address form start a sentence.
        Case{"file: not found error", OmniboxInputKind::search, "file: not found error"},
        Case{"http: error codes list", OmniboxInputKind::search, "http: error codes list"},
        Case{"https: vs http", OmniboxInputKind::search, "https: vs http"},
        Case{"HTTP:/ slash", OmniboxInputKind::search, "HTTP:/ slash"},
        Case{"file:notes on it", OmniboxInputKind::search, "file:notes on it"},
        Case{"file:/home/user/My Doc.html", OmniboxInputKind::url, "file:/home/user/My%20Doc.html"},
        Case{"localhost is slow", OmniboxInputKind::search, "localhost is slow"},
        // As the URL Standard reads them, the slashes after "http:" are any number of them, and a
        // bracketed IPv6 address is a host, followed by spaces left to the user as an IPv4 address is.
        Case{"http:/127.0.0.1:8885/oneslash", OmniboxInputKind::url, "http://127.0.0.1:8885/oneslash"},
        Case{"HTTPS:///example.com/three", OmniboxInputKind::url, "https://example.com/three"},
        Case{"[::1]:8885/v6", OmniboxInputKind::url, "http://[::1]:8885/v6"},
        Case{"[::1]:8885/v6 page", OmniboxInputKind::addressOrSearch, "http://[::1]:8885/v6%20page"},
        Case{"[2001:db8::1]/x", OmniboxInputKind::url, "http://[2001:db8::1]/x"},
        Case{"[::1]/v6 page", OmniboxInputKind::addressOrSearch, "http://[::1]/v6%20page"},
        // The rest of the URL Standard's reading of an http or https address: a backslash is a slash up to
        // the query, the host follows "http:" also without slashes, controls after the host are escaped and
        // controls and spaces around the text go. The first rows are inputs of its web-platform tests
        // (web-platform-tests/wpt, url/resources/urltestdata.json) and the href it makes of each.
        Case{"http:\\\\www.google.com\\foo", OmniboxInputKind::url, "http://www.google.com/foo"},
        Case{"http://example.com\\\\foo\\\\bar", OmniboxInputKind::url, "http://example.com//foo//bar"},
        Case{"\x1b\x04\x12 http://example.com/\x1f \r ", OmniboxInputKind::url, "http://example.com/"},
        Case{"http:127.0.0.1:8885/nos", OmniboxInputKind::url, "http://127.0.0.1:8885/nos"},
        Case{"http:\\\\127.0.0.1:8885\\bs1", OmniboxInputKind::url, "http://127.0.0.1:8885/bs1"},
        Case{"http://127.0.0.1:8885\\bs3", OmniboxInputKind::url, "http://127.0.0.1:8885/bs3"},
        Case{"http://127.0.0.1:8885/c0\x01x\x7Fy", OmniboxInputKind::url, "http://127.0.0.1:8885/c0%01x%7Fy"},
        Case{"\x01http://127.0.0.1:8885/lead", OmniboxInputKind::url, "http://127.0.0.1:8885/lead"},
        Case{"http:\\\\127.0.0.1:8885\\My Doc.html", OmniboxInputKind::url,
             "http://127.0.0.1:8885/My%20Doc.html"},
        // A no-break space typed or pasted reads as a space; the address the user may open keeps it, escaped.
        Case{"127.0.0.1:8885/p\u00A0q", OmniboxInputKind::addressOrSearch, "http://127.0.0.1:8885/p%C2%A0q"},
        Case{"localhost:3000/a\u00A0b c", OmniboxInputKind::addressOrSearch,
             "http://localhost:3000/a%C2%A0b%20c"},
        Case{"[::1]:8885/p\u00A0q", OmniboxInputKind::addressOrSearch, "http://[::1]:8885/p%C2%A0q"},
        // localhost and IP addresses, with or without a port, and a host with a port are addresses also
        // when a query or a fragment follows them at once: sent to a search engine, the text would carry
        // a local address and its token away. A word followed by a question mark is still a question.
        Case{"localhost:18947?token=s3cret", OmniboxInputKind::url, "http://localhost:18947?token=s3cret"},
        Case{"127.0.0.1:18947#top", OmniboxInputKind::url, "http://127.0.0.1:18947#top"},
        Case{"127.0.0.1?x=1", OmniboxInputKind::url, "http://127.0.0.1?x=1"},
        Case{"localhost?x=1", OmniboxInputKind::url, "http://localhost?x=1"},
        Case{"127.0.0.1:18947?q=a b", OmniboxInputKind::addressOrSearch, "http://127.0.0.1:18947?q=a%20b"},
        Case{"localhost:3000?debug=1", OmniboxInputKind::url, "http://localhost:3000?debug=1"},
        Case{"192.168.1.1?user=admin", OmniboxInputKind::url, "http://192.168.1.1?user=admin"},
        Case{"[::1]#top", OmniboxInputKind::url, "http://[::1]#top"},
        Case{"why?", OmniboxInputKind::search, "why?"},
        Case{"localhost? what is it", OmniboxInputKind::search, "localhost? what is it"},
        // An http or https address without its slashes, or with one, keeps its spaces encoded after the host
        // as with two; a space in the host leaves words. Inputs of the web-platform tests come first.
        Case{"http:/example.com/", OmniboxInputKind::url, "http://example.com/"},
        Case{"https:example.com/", OmniboxInputKind::url, "https://example.com/"},
        Case{"http://f:21/ b ? d # e ", OmniboxInputKind::url, "http://f:21/%20b%20?%20d%20#%20e"},
        Case{"http://f: 21 / b ? d # e ", OmniboxInputKind::search, "http://f: 21 / b ? d # e"},
        Case{"http:127.0.0.1:18947/a b", OmniboxInputKind::url, "http://127.0.0.1:18947/a%20b"},
        Case{"http:/127.0.0.1:18947/c d", OmniboxInputKind::url, "http://127.0.0.1:18947/c%20d"},
        Case{"https:\\\\example.com\\My Doc.html", OmniboxInputKind::url,
             "https://example.com/My%20Doc.html"},
        Case{"http:127.0.0.1 is my server", OmniboxInputKind::search, "http:127.0.0.1 is my server"},
        // A path of this machine is neither opened nor searched, whether anything stands there or not.
        Case{"/home/alice/Documents/medical/biopsy-results.pdf", OmniboxInputKind::path, ""},
        Case{"~/Documents/missing-contract.pdf", OmniboxInputKind::path, ""},
        Case{"./notes.txt", OmniboxInputKind::path, ""},
        Case{"../notes/plan b.txt", OmniboxInputKind::path, ""},
        Case{"C:\\Users\\alice\\Desktop\\tax 2025.pdf", OmniboxInputKind::path, ""},
        Case{"d:/reports/q3.xlsx", OmniboxInputKind::path, ""},
        Case{"\\\\fileserver\\hr\\salaries.xlsx", OmniboxInputKind::path, ""},
        Case{"~", OmniboxInputKind::path, ""},
        Case{"\\frac{1}{2} latex", OmniboxInputKind::search, "\\frac{1}{2} latex"},
        Case{"~tilde operator", OmniboxInputKind::search, "~tilde operator"},
        // A backslash in the query or the fragment of an http address stays, as the URL Standard reads it, in
        // the escaped form the address holds it in; after the host it is a slash, with a scheme or without.
        // Inputs of the web-platform tests come first.
        Case{"http:\\\\a\\b:c\\d@foo.com\\", OmniboxInputKind::url, "http://a/b:c/d@foo.com/"},
        Case{"http:\\\\foo.com\\", OmniboxInputKind::url, "http://foo.com/"},
        Case{"http://foo.com/\\@", OmniboxInputKind::url, "http://foo.com//@"},
        Case{"http://127.0.0.1:18947/open?file=C:\\Users\\alice\\tax.pdf", OmniboxInputKind::url,
             "http://127.0.0.1:18947/open?file=C:%5CUsers%5Calice%5Ctax.pdf"},
        Case{"localhost:18947/?re=\\d+", OmniboxInputKind::url, "http://localhost:18947/?re=%5Cd+"},
        Case{"localhost:18947#a\\b", OmniboxInputKind::url, "http://localhost:18947#a%5Cb"},
        Case{"http://example.com/?q=a\\b", OmniboxInputKind::url, "http://example.com/?q=a%5Cb"},
        Case{"127.0.0.1:18947\\a", OmniboxInputKind::url, "http://127.0.0.1:18947/a"},
        Case{"http:\\\\127.0.0.1:18947\\a", OmniboxInputKind::url, "http://127.0.0.1:18947/a"},
        Case{"example.com\\docs?q=a\\b", OmniboxInputKind::url, "https://example.com/docs?q=a%5Cb"},
        // An IP address is what the standard's host parser reads as one, localhost with a final dot is
        // localhost, each with or without a port before "/", "?" or "#". Numbers written otherwise than as
        // four decimal ones are an address only with a port or a scheme, outside 0.0.0.0/8 ("this
        // network", which no packet is sent to), and where the text is not numbers joined by "/" and ":".
        // The first two are inputs of the web-platform tests.
        Case{"http://1.2.3.4./", OmniboxInputKind::url, "http://1.2.3.4/"},
        Case{"http://1.2.3.4.5", OmniboxInputKind::invalidAddress, ""},
        Case{"127.0.0.1.:18947/", OmniboxInputKind::url, "http://127.0.0.1:18947/"},
        Case{"localhost.:18947?x", OmniboxInputKind::url, "http://localhost.:18947?x"},
        Case{"http://localhost.:18947?x", OmniboxInputKind::url, "http://localhost.:18947?x"},
        Case{"127.1:18947/x", OmniboxInputKind::url, "http://127.0.0.1:18947/x"},
        Case{"2130706433:18947/", OmniboxInputKind::url, "http://127.0.0.1:18947/"},
        Case{"0x7f.1:18947/", OmniboxInputKind::url, "http://127.0.0.1:18947/"},
        Case{"127.0.0.1./", OmniboxInputKind::url, "http://127.0.0.1/"},
        Case{"localhost.?x", OmniboxInputKind::url, "http://localhost.?x"},
        Case{"127.1/x", OmniboxInputKind::search, "127.1/x"},
        Case{"2130706433/", OmniboxInputKind::search, "2130706433/"},
        Case{"0x7f.1#top", OmniboxInputKind::search, "0x7f.1#top"},
        Case{"http://0x7f.1#top", OmniboxInputKind::url, "http://127.0.0.1#top"},
        Case{"0.0.0.0:8000/", OmniboxInputKind::url, "http://0.0.0.0:8000/"},
        Case{"127.1", OmniboxInputKind::search, "127.1"},
        Case{"2130706433", OmniboxInputKind::search, "2130706433"},
        Case{"1:2/3", OmniboxInputKind::search, "1:2/3"}, Case{"1/2c", OmniboxInputKind::search, "1/2c"},
        Case{"3.14/2", OmniboxInputKind::search, "3.14/2"},
        Case{"1.85:1", OmniboxInputKind::search, "1.85:1"}, Case{"c++?", OmniboxInputKind::search, "c++?"},
        Case{"a.b?", OmniboxInputKind::search, "a.b?"},
        Case{"what is 127.0.0.1?", OmniboxInputKind::search, "what is 127.0.0.1?"},
        // A single name with a port and then a path, a query or a fragment names a machine of the user's
        // network, opened over http as localhost is, and told when it is none: searched, its token would
        // go to the engine. Alone, or made of signs, it is words; a scheme's name starts that scheme's
        // address.
        Case{"devbox:3000/x", OmniboxInputKind::url, "http://devbox:3000/x"},
        Case{"devbox:3000/x?token=s3cret", OmniboxInputKind::url, "http://devbox:3000/x?token=s3cret"},
        Case{"DevBox:3000?token=s3cret", OmniboxInputKind::url, "http://devbox:3000?token=s3cret"},
        Case{"devbox:3000#top", OmniboxInputKind::url, "http://devbox:3000#top"},
        Case{"my_app-2:8080/", OmniboxInputKind::url, "http://my_app-2:8080/"},
        Case{"devbox:3000/My Doc.html", OmniboxInputKind::addressOrSearch,
             "http://devbox:3000/My%20Doc.html"},
        Case{"ratio:16/9", OmniboxInputKind::url, "http://ratio:16/9"},
        Case{"devbox:0/x", OmniboxInputKind::url, "http://devbox:0/x"},
        Case{"devbox:99999/x?token=s3cret", OmniboxInputKind::invalidAddress, ""},
        Case{"user:pw@devbox:3000/", OmniboxInputKind::invalidAddress, ""},
        Case{"devbox:3000", OmniboxInputKind::search, "devbox:3000"},
        Case{"c++:11/14", OmniboxInputKind::search, "c++:11/14"},
        Case{"sms:5551234?body=hi", OmniboxInputKind::url, "sms:5551234?body=hi"},
        // An address of this machine or its network that is none is told, never searched: the password or
        // token typed with it would go to the engine. So is a name with a port after user information. A
        // known scheme before the "@" is that scheme's address. The first two are failures of the
        // web-platform tests.
        Case{"http://[::1.2.3.]", OmniboxInputKind::invalidAddress, ""},
        Case{"http://[0:1:2:3:4:5:6:7:8]", OmniboxInputKind::invalidAddress, ""},
        Case{"user:pw@localhost:18947/", OmniboxInputKind::invalidAddress, ""},
        Case{"admin@192.168.1.1", OmniboxInputKind::invalidAddress, ""},
        Case{"user:pw@example.com:8443/", OmniboxInputKind::invalidAddress, ""},
        Case{"localhost:99999?token=s3cret", OmniboxInputKind::invalidAddress, ""},
        Case{"http://localhost:99999?token=s3cret", OmniboxInputKind::invalidAddress, ""},
        Case{"[fe80::1%25eth0]:18947/", OmniboxInputKind::invalidAddress, ""},
        Case{"https://user:pw@localhost:18947/", OmniboxInputKind::url, "https://user:pw@localhost:18947/"},
        Case{"localhost:0/", OmniboxInputKind::url, "http://localhost:0/"},
        Case{"127.0.0.1:0/x", OmniboxInputKind::url, "http://127.0.0.1:0/x"},
        Case{"mailto:root@127.0.0.1", OmniboxInputKind::url, "mailto:root@127.0.0.1"},
        Case{"user@example.com", OmniboxInputKind::search, "user@example.com"},
        // Without a port, localhost and an IP address followed by spaces are left to the user too, unless a
        // sign alone or a slash and a prefix length comes first, as questions about networks begin.
        Case{"127.0.0.1/a b", OmniboxInputKind::addressOrSearch, "http://127.0.0.1/a%20b"},
        Case{"localhost?q=a b", OmniboxInputKind::addressOrSearch, "http://localhost?q=a%20b"},
        Case{"127.0.0.1/24 subnet mask", OmniboxInputKind::search, "127.0.0.1/24 subnet mask"},
        // Paths as they are copied and pasted: between quotation marks of any kind, after invisible format
        // characters (Unicode's class Cf), from another user's home folder or a drive's working folder.
        Case{"\"C:\\Users\\alice\\Desktop\\tax 2025.pdf\"", OmniboxInputKind::path, ""},
        Case{"'/home/alice/My Doc.pdf'", OmniboxInputKind::path, ""},
        Case{"\"/home/alice/Documents/x.pdf\"", OmniboxInputKind::path, ""},
        Case{"\u201C~/Documents/x.pdf\u201D", OmniboxInputKind::path, ""},
        Case{"\"file:///home/alice/x.pdf\"", OmniboxInputKind::url, "file:///home/alice/x.pdf"},
        Case{"\u200B/home/alice/x.pdf", OmniboxInputKind::path, ""},
        Case{"\u202AC:\\Users\\alice\\x.pdf", OmniboxInputKind::path, ""},
        Case{"\u2060\uFEFF/home/alice/x.pdf", OmniboxInputKind::path, ""},
        Case{"\u2066~/x.pdf\u2069", OmniboxInputKind::path, ""},
        Case{"\U000E0001/home/alice/x.pdf", OmniboxInputKind::path, ""},
        Case{"\u200Bexample.com", OmniboxInputKind::url, "https://example.com"},
        Case{"~alice/Documents/x.pdf", OmniboxInputKind::path, ""},
        Case{"C:relative\\x.txt", OmniboxInputKind::path, ""},
        Case{"\"exact phrase\"", OmniboxInputKind::search, "\"exact phrase\""},
        // Wrappings around words leave words; a scheme's name and a colon before words start a sentence.
        Case{"(see above)", OmniboxInputKind::search, "(see above)"},
        Case{"`ls -la`", OmniboxInputKind::search, "`ls -la`"},
        Case{"[docs](notes)", OmniboxInputKind::search, "[docs](notes)"},
        Case{"<3 you", OmniboxInputKind::search, "<3 you"},
        Case{"jdbc: driver not found", OmniboxInputKind::search, "jdbc: driver not found"},
        // Four numbers with leading zeros that read alike as octal and decimal name the host they seem to;
        // written with a scheme, any form is the address the URL Standard reads.
        Case{"192.168.001.001/x", OmniboxInputKind::url, "http://192.168.1.1/x"},
        Case{"0x7f.0.0.1:8080/x", OmniboxInputKind::addressOrSearch, "http://127.0.0.1:8080/x"},
        Case{"http://010.0.0.1/", OmniboxInputKind::url, "http://8.0.0.1/"},
        // A path handing nothing over after a name with a dot, followed by words, is words.
        Case{"example.com/docs is down", OmniboxInputKind::search, "example.com/docs is down"},
        Case{"~50 calories", OmniboxInputKind::search, "~50 calories"},
        Case{"Q: how to escape \\ in regex", OmniboxInputKind::search, "Q: how to escape \\ in regex"}));

// The field holds an address as people read it; pressing Enter on it opens the address it showed, byte
// for byte.
TEST(OmniboxClassifierTest, TheAddressAsTheFieldShowsItOpensTheSameAddress) {
  for (const char* address : {
           "http://127.0.0.1:8080/v/caf%C3%A9.html",
           "https://hi.example/wiki/%E0%A4%AD%E0%A4%BE%E0%A4%B0%E0%A4%A4?q=%D0%BA%D0%BE%D1%82#%C3%A9",
           "https://d.example/My%20Doc/%E2%80%AE%E2%88%95x%E3%80%82",
           "https://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C",
           "https://d.example/e%CC%81%F0%9F%98%80",
           "https://d.example/a%2Fb%3F%23%25?q=men%27s&r=%26%2B",
           "http://127.0.0.1:8861/%D8%AD/www.bank.example/signin%E3%83%8E",
       }) {
    const QString shown = OmniboxDisplay::editAddress(QString::fromUtf8(address));
    const auto input = OmniboxClassifier::classify(shown);
    EXPECT_EQ(input.kind, OmniboxInputKind::url) << address;
    EXPECT_EQ(input.url, QString::fromUtf8(address)) << shown.toStdString();
  }
}

TEST(OmniboxSubmitTest, SearchGoesToTheEnginesResultsWithQueryAndTitle) {
  const auto bing = SearchEngineRegistry::resolve(QStringLiteral("bing"));
  const auto plan = OmniboxSubmit::plan(QStringLiteral("  kittens "), bing);
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->url.startsWith(QStringLiteral("https://www.bing.com/search?q=kittens")))
      << plan->url.toStdString();
  EXPECT_EQ(plan->displayText, QStringLiteral("kittens"));
  EXPECT_EQ(plan->title, QStringLiteral("kittens — Bing"));
  EXPECT_EQ(plan->query, QStringLiteral("kittens"));

  const auto address = OmniboxSubmit::plan(QStringLiteral("example.com"), bing);
  ASSERT_TRUE(address);
  EXPECT_EQ(address->url, QStringLiteral("https://example.com"));
  EXPECT_FALSE(address->query);
  EXPECT_FALSE(OmniboxSubmit::plan(QStringLiteral("  "), bing));
  EXPECT_FALSE(OmniboxSubmit::plan(QStringLiteral("/home/alice/notes.txt"), bing)) << "a path goes nowhere";
}

TEST(OmniboxSubmitTest, AssistantQuestionsAreTakenFromTheAskPrefix) {
  const std::pair<const char*, std::optional<QString>> cases[] = {
      {"ask: what is x", QStringLiteral("what is x")},
      {"  Ask:   spaced  ", QStringLiteral("spaced")},
      {"ASK:", QString()},
      {"ask:x", QStringLiteral("x")},
      {"asking for help", std::nullopt},
      {"please ask: me", std::nullopt},
      {"task: list", std::nullopt},
  };
  for (const auto& [text, question] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(OmniboxSubmit::assistantQuestion(QString::fromUtf8(text)), question);
  }
}

TEST(OmniboxSubmitTest, TitlesAndNavigability) {
  EXPECT_EQ(OmniboxSubmit::navigationTitle(QStringLiteral("https://www.example.com/a"), std::nullopt),
            QStringLiteral("example.com"));
  EXPECT_EQ(OmniboxSubmit::navigationTitle(QStringLiteral("varnel://other"), std::nullopt),
            QStringLiteral("other"));
  // As the address field shows the host: a look-alike name in another script is not spelt in it, and
  // only a leading "www." goes.
  EXPECT_EQ(OmniboxSubmit::navigationTitle(QStringLiteral("http://xn--80ak6aa92e.com/"), std::nullopt),
            QStringLiteral("xn--80ak6aa92e.com"));
  EXPECT_EQ(OmniboxSubmit::navigationTitle(QStringLiteral("https://paypal.www.com/login"), std::nullopt),
            QStringLiteral("paypal.www.com"));
  EXPECT_EQ(OmniboxSubmit::navigationTitle(QStringLiteral("x"), QStringLiteral("Given")),
            QStringLiteral("Given"));
  EXPECT_TRUE(OmniboxSubmit::isNavigable(QStringLiteral("varnel://home")));
  EXPECT_TRUE(OmniboxSubmit::isNavigable(QStringLiteral("https://example.com/")));
  EXPECT_FALSE(OmniboxSubmit::isNavigable(QStringLiteral("mailto:a@b.c")));
  EXPECT_FALSE(OmniboxSubmit::isNavigable(QStringLiteral("file:///etc/passwd")));
  EXPECT_FALSE(OmniboxSubmit::isNavigable(QStringLiteral("https://user@example.com/")));
}

TEST(OmniboxSubmitTest, InternalSearchGoesToTheCloudSearchPageWithTheQueryEncoded) {
  const varnel::services::OlvekCloudOriginOverride origin(QUrl(QStringLiteral("https://api.cloud.example")));
  EXPECT_EQ(OmniboxSubmit::searchRedirectTarget(QStringLiteral("varnel://search?q=two%20words")),
            QStringLiteral("https://api.cloud.example/search?q=two%20words"));
  EXPECT_EQ(OmniboxSubmit::searchRedirectTarget(QStringLiteral("varnel://search?q=a+b%26c")),
            QStringLiteral("https://api.cloud.example/search?q=a%20b%26c"));
  EXPECT_EQ(OmniboxSubmit::searchRedirectTarget(QStringLiteral("varnel://search")),
            QStringLiteral("https://api.cloud.example/search?q="));
}

TEST(OmniboxSubmitTest, AnOlvekSearchGoesToTheCloudOriginOnly) {
  const auto hostOf = [](const std::optional<varnel::browser::NavigationRequest>& plan) {
    return plan ? QUrl(plan->url).host() : QString();
  };
  // This build has no cloud: a profile that never chose an engine searches with Google, a stored
  // Olvek choice and the internal search address go to the reserved origin, which nothing answers.
  EXPECT_EQ(
      hostOf(OmniboxSubmit::plan(QStringLiteral("two words"), SearchEngineRegistry::resolve(std::nullopt))),
      QStringLiteral("www.google.com"));
  EXPECT_EQ(hostOf(OmniboxSubmit::plan(QStringLiteral("two words"),
                                       SearchEngineRegistry::resolve(QStringLiteral("olvek")))),
            QStringLiteral("api.olvek.invalid"));
  EXPECT_EQ(QUrl(OmniboxSubmit::searchRedirectTarget(QStringLiteral("varnel://search?q=x"))).host(),
            QStringLiteral("api.olvek.invalid"));

  const varnel::services::OlvekCloudOriginOverride origin(QUrl(QStringLiteral("http://127.0.0.1:8123")));
  const auto plan =
      OmniboxSubmit::plan(QStringLiteral("two words"), SearchEngineRegistry::resolve(std::nullopt));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->url, QStringLiteral("http://127.0.0.1:8123/search?q=two%20words"));
  EXPECT_EQ(plan->title, QStringLiteral("two words — Olvek Search"));
}

}  // namespace
