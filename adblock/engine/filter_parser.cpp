/*
 * Turns one line of a filter list into a comment marker, a network filter, a hiding rule or a
 * refusal with its reason. parseFilterLine tries the cosmetic reading first and hands what is left
 * to the network parser, which cuts the line into exception sign, pattern and options. The helpers
 * report failure by returning false, with network reasons passed up through a string that ends in
 * RefusedLine. Options are read before the pattern is finished, since they decide whether its case
 * is kept, and after the exception sign, which some of them depend on. badfilterKey cuts lines
 * with the same optionsSeparator, so both agree on where options begin.
 */
#include "engine/filter_parser.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/ascii.h"
#include "engine/host_parser.h"
#include "engine/request_type.h"

namespace adblock::engine {

namespace {

// Strips by narrowing the view, so the result still points into the caller's text. The carriage
// return is included for lists with CRLF line ends.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = toLowerAscii(c);
  }
  return out;
}

// Gives at least one part: empty text yields one empty part, and "a,,b" yields "a", "" and "b".
// Callers rely on the empty parts to notice a stray separator. The parts are views into text.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// One domain of a "domain=" option or of a cosmetic filter's prefix; false when it is not a usable name. An
// IPv6 address is written in brackets as in a URL ("~[::1]") and kept in the form the URL reader gives hosts.
bool parseDomain(std::string_view text, ParsedDomain& out) {
  // Taken off before the bracket test, so that "~[::1]" reaches the IPv6 branch.
  if (!text.empty() && text.front() == '~') {
    out.negated = true;
    text.remove_prefix(1);
  }
  // A bracketed address returns from here because the character check at the end would refuse its
  // colons and brackets.
  if (text.starts_with('[')) {
    auto host = parseHost(text);
    if (!host || !host->starts_with('[')) return false;
    out.name = std::move(*host);
    return true;
  }
  // "example.*" is stored as the name "example" with entity set. A bare ".*" leaves nothing and is
  // refused just below.
  if (text.ends_with(".*")) {
    out.entity = true;
    text.remove_suffix(2);
  }
  if (text.empty()) return false;
  // An ASCII name is lower-cased and otherwise kept as written, whereas parseHost would rewrite
  // one that ends in a number. Other names need parseHost for their "xn--" form, which is how
  // hosts appear in URLs.
  bool ascii =
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    out.name = lowerAscii(text);
  } else {
    auto host = parseHost(text);
    if (!host) return false;
    out.name = *host;
  }
  // Checks the converted name, so a "*" anywhere but in a final ".*" is refused here.
  for (char c : out.name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  // The name cannot be empty at this point: empty text was refused above, and parseHost does not
  // return an empty host.
  return out.name.front() != '.' && out.name.back() != '.';
}

// One unusable name fails the whole list, and an empty part counts as one ("a.com|"). Names read
// before the failure stay in out, so a caller has to drop the filter, as both do here.
bool parseDomainList(std::string_view text, char separator, std::vector<ParsedDomain>& out) {
  for (std::string_view part : split(text, separator)) {
    ParsedDomain domain;
    if (!parseDomain(part, domain)) return false;
    out.push_back(std::move(domain));
  }
  return true;
}

// The position in this array is the bit number in a filter's method masks: "connect" is bit 0 and
// "put" bit 7. Eight entries fill the std::uint8_t, and reordering them changes the meaning of
// every mask.
constexpr std::array<std::string_view, 8> kMethods{"connect", "delete", "get",  "head",
                                                   "options", "patch",  "post", "put"};

// Plain and negated names go to separate masks and may be mixed: "~get|post" sets bit 2 of
// negatedMethods and bit 6 of methods.
bool parseMethods(std::string_view value, ParsedNetworkFilter& filter, std::string& why) {
  for (std::string_view part : split(value, '|')) {
    bool negated = part.starts_with('~');
    if (negated) part.remove_prefix(1);
    std::uint8_t bit = methodBit(part);
    if (bit == 0) {
      why = "unknown method";
      return false;
    }
    (negated ? filter.negatedMethods : filter.methods) |= bit;
  }
  return true;
}

// Options that change nothing this engine decides (element collapsing is the caller's affair).
bool isNeutralOption(std::string_view name) { return name == "collapse"; }

// Accepts both cases because startsOptions sees the line before parseOptions lower-cases it.
bool isOptionNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isOptionName(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isOptionNameChar);
}

// Whether text, what follows a "$" of a network filter, begins as a list of options does: a name, "~" before
// it allowed, then "=", "," or the end. Reads no further than the name, so that trying every "$" of a line
// stays linear.
bool startsOptions(std::string_view text) {
  if (text.starts_with('~')) text.remove_prefix(1);
  std::size_t end = 0;
  while (end < text.size() && isOptionNameChar(text[end])) ++end;
  return end > 0 && (end == text.size() || text[end] == '=' || text[end] == ',');
}

// The length test keeps "/" from serving as both slashes and "//" from being an empty expression.
// An address part such as "/ads/" also counts as an expression.
bool isRegexPattern(std::string_view pattern) {
  return pattern.size() > 2 && pattern.front() == '/' && pattern.back() == '/';
}

// Where a network filter's options begin: at the last "$" that options follow. A regular expression ("/.../")
// holds "$" as its end anchor, and option values hold expressions of their own (removeparam=/^utm_.*$/), so
// after an expression only a "$" right after its closing slash starts them. npos when the filter has none,
// nothing when it has a "$" that starts nothing readable.
std::optional<std::size_t> optionsSeparator(std::string_view body) {
  std::optional<std::size_t> last;
  // Walks from the last "$" to the first. Position 0 needs its own exit, as at - 1 would wrap
  // round to npos and start the search over.
  for (std::size_t at = body.rfind('$'); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : body.rfind('$', at - 1)) {
    if (!startsOptions(body.substr(at + 1))) continue;
    // In "/a$/$image" the last "$" is at 4 and "/a$/" stands before it, so 4 is returned at once.
    if (isRegexPattern(body.substr(0, at))) return at;
    // Keeps the rightmost candidate while the walk goes on, since a "$" further left may still
    // follow a closed expression.
    if (!last) last = at;
  }
  // Must come before last is used: in "/foo$bar,x/" the "$" looks like the start of options, but
  // the whole body is one expression.
  if (isRegexPattern(body)) return std::string_view::npos;
  if (last) return last;
  if (body.find('$') != std::string_view::npos) return std::nullopt;
  return std::string_view::npos;
}

// Gathers flags and type masks over all options and settles the types after the loop, so the order
// of options does not matter. filter.flags must already hold kException, which decides how
// "document" and the page options are taken. On false the filter may be half filled and why is
// set.
bool parseOptions(std::string_view text, ParsedNetworkFilter& filter, std::string& why) {
  std::uint32_t positiveTypes = 0, negatedTypes = 0;
  // Records that a page option such as elemhide was seen; request types may still be named beside
  // it.
  bool pageLevelOnly = false;
  for (std::string_view raw : split(text, ',')) {
    // name and value are views into this string, which lasts for one turn of the loop, so whatever
    // is kept from them has to be copied.
    std::string option = lowerAscii(trim(raw));
    bool negated = option.starts_with('~');
    std::string_view name = std::string_view(option).substr(negated ? 1 : 0);
    std::string_view value;
    if (std::size_t equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    // A type given with a value, such as "image=x", is not taken here; it falls through to the
    // refusal at the end of the chain.
    if (std::uint32_t mask = typeMaskFromOption(name); mask != 0 && value.empty()) {
      (negated ? negatedTypes : positiveTypes) |= mask;
      if (!negated && mask == kDocument && (filter.flags & kException)) filter.flags |= kDocumentException;
      continue;
    }
    if ((name == "third-party" || name == "3p" || name == "first-party" || name == "1p") && value.empty()) {
      // Negation swaps the two parties: "~third-party" gives true != true, hence first party, and
      // "~1p" gives false != true, hence third party.
      bool third = (name == "third-party" || name == "3p") != negated;
      filter.flags |= third ? kThirdParty : kFirstParty;
    } else if ((name == "domain" || name == "from") && !negated && !value.empty()) {
      // Names are separated by "|" because the comma already separates options.
      if (!parseDomainList(value, '|', filter.domains)) {
        why = "unreadable domain";
        return false;
      }
    } else if (name == "method" && !negated && !value.empty()) {
      if (!parseMethods(value, filter, why)) return false;
    } else if (name == "important" && !negated && value.empty()) {
      filter.flags |= kImportant;
    } else if (name == "match-case" && !negated && value.empty()) {
      filter.flags |= kMatchCase;
    } else if (name == "badfilter" && !negated && value.empty()) {
      filter.badfilter = true;
    } else if ((name == "elemhide" || name == "ehide") && !negated && value.empty()) {
      filter.flags |= kElemHide;
      pageLevelOnly = true;
    } else if ((name == "generichide" || name == "ghide") && !negated && value.empty()) {
      filter.flags |= kGenericHide;
      pageLevelOnly = true;
    } else if (name == "genericblock" && !negated && value.empty()) {
      filter.flags |= kGenericBlock;
      pageLevelOnly = true;
    } else if ((name == "specifichide" || name == "shide") && !negated && value.empty()) {
      filter.flags |= kSpecificHide;
      pageLevelOnly = true;
    } else if (isNeutralOption(name) && value.empty()) {
      continue;
    } else {
      // Named without its value, so that lines refused for one option are counted together.
      why = isOptionName(name) ? std::string("option ") + (negated ? "~" : "") + std::string(name)
                               : std::string("unreadable options");
      return false;
    }
  }
  // Tested after the loop, once every option has been seen. "document" does not count as a page
  // option here, as it is also an ordinary request type.
  if (pageLevelOnly && !(filter.flags & kException)) {
    why = "page option on a blocking filter";
    return false;
  }
  // With no type named the defaults apply, or none at all for a pure page exception. "~image"
  // alone means the defaults without images, while "script,~script" leaves 0 and is refused below.
  if (positiveTypes == 0 && negatedTypes == 0) {
    filter.types = pageLevelOnly ? 0 : kDefaultTypes;
  } else if (positiveTypes == 0) {
    filter.types = kDefaultTypes & ~negatedTypes;
  } else {
    filter.types = positiveTypes & ~negatedTypes;
  }
  // A filter whose negations took away every type it named can never match; it is dropped like a broken one.
  if (filter.types == 0 && !pageLevelOnly) {
    why = "no request type left";
    return false;
  }
  return true;
}

bool parseNetworkFilter(std::string_view line, ParsedNetworkFilter& filter, std::string& why) {
  // A view of the caller's text, valid while that text lives; the pattern and the domains are
  // copies.
  filter.line = line;
  std::string_view body = line;
  if (body.starts_with("@@")) {
    filter.flags |= kException;
    body.remove_prefix(2);
  }
  std::optional<std::size_t> optionsAt = optionsSeparator(body);
  if (!optionsAt) {
    why = "unreadable options";
    return false;
  }
  // When there are no options the separator is npos, and substr then takes the whole body.
  std::string_view pattern = body.substr(0, *optionsAt);
  if (*optionsAt != std::string_view::npos) {
    if (!parseOptions(body.substr(*optionsAt + 1), filter, why)) return false;
  } else {
    filter.types = kDefaultTypes;
  }
  // An expression is stored without its slashes and returned here, so "|", "*", spaces and
  // capitals in it keep their meaning.
  if (isRegexPattern(pattern)) {
    filter.flags |= kRegex;
    filter.pattern = std::string(pattern.substr(1, pattern.size() - 2));
    return true;
  }
  // The double bar has to be tested first, or "||" would be read as a start anchor followed by a
  // literal "|".
  if (pattern.starts_with("||")) {
    filter.flags |= kHostAnchor;
    pattern.remove_prefix(2);
  } else if (pattern.starts_with('|')) {
    filter.flags |= kStartAnchor;
    pattern.remove_prefix(1);
  }
  if (pattern.ends_with('|')) {
    filter.flags |= kEndAnchor;
    pattern.remove_suffix(1);
  }
  // A star next to an anchor can absorb anything, which makes the anchor void: "|*ads*|" ends up
  // as the floating pattern "ads" without either anchor.
  if (pattern.starts_with('*')) {
    filter.flags &= ~(kHostAnchor | kStartAnchor);
    while (pattern.starts_with('*')) pattern.remove_prefix(1);
  }
  if (pattern.ends_with('*')) {
    filter.flags &= ~kEndAnchor;
    while (pattern.ends_with('*')) pattern.remove_suffix(1);
  }
  if (pattern.find_first_of(" \t") != std::string_view::npos) {
    why = "space in pattern";
    return false;
  }
  // The glob matcher compares bytes exactly, so a pattern lowered here has to be matched against a
  // lower-cased URL. This reads kMatchCase, which parseOptions set above.
  filter.pattern = (filter.flags & kMatchCase) ? std::string(pattern) : lowerAscii(pattern);
  return true;
}

// Searched for anywhere in a selector. An entry ending in "(" matches that operator alone, hence
// separate entries for ":if(" and ":if-not(", while an open one such as ":matches-css" also covers
// longer names that begin with it.
constexpr std::array<std::string_view, 25> kProceduralOperators{
    ":-abp-",
    ":has-text(",
    ":contains(",
    ":xpath(",
    ":upward(",
    ":remove(",
    ":style(",
    ":matches-css",
    ":min-text-length(",
    ":watch-attr(",
    ":others(",
    ":matches-path(",
    ":if(",
    ":if-not(",
    ":nth-ancestor(",
    ":matches-attr(",
    ":matches-prop(",
    ":spath(",
    ":shadow(",
    ":remove-attr(",
    ":remove-class(",
    ":matches-media(",
    ":-ext-",
    ":matches-property(",
    ":properties(",
};

// Why a hiding rule's selector is not one this engine applies, or empty when it is a plain CSS selector.
std::string_view selectorRefusal(std::string_view selector) {
  if (selector.empty()) return "empty selector";
  if (selector.starts_with("+js(")) return "scriptlet";
  if (selector.starts_with('^')) return "HTML filter";
  bool procedural =
      std::any_of(kProceduralOperators.begin(), kProceduralOperators.end(),
                  [&](std::string_view op) { return selector.find(op) != std::string_view::npos; });
  return procedural ? "procedural selector" : "";
}

// Tells a cosmetic rule from an address that happens to hold "##": the slash in "example.com/a##b"
// fails the test and the line goes to the network parser. Empty text passes, which is the prefix
// of a rule for every site.
bool looksLikeDomainPrefix(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '-' || c == '_' || c == '~' || c == ',' || c == '*';
  });
}

// Separators of the cosmetic forms, longest first so that "#@#" is not read as "#" plus "@#".
constexpr std::array<std::string_view, 10> kCosmeticSeparators{"#@$?#", "#@?#", "#@$#", "#@%#", "#$?#",
                                                               "#@#",   "#?#",  "#$#",  "#%#",  "##"};

// The cosmetic forms other than plain hiding, by their separators without the exception sign.
std::string_view cosmeticFormName(std::string_view separator) {
  if (separator == "#$#") return "style injection";
  if (separator == "#$?#") return "extended style injection";
  if (separator == "#?#") return "extended selector";
  return "script injection";
}

// True when the line is cosmetic in any form; out is filled with the plain hiding forms, or why it is
// refused.
bool parseCosmeticFilter(std::string_view line, ParsedFilter& out) {
  // Just the first "#" is considered; when no separator starts there, the line is not cosmetic,
  // even if "##" follows later.
  std::size_t hash = line.find('#');
  if (hash == std::string_view::npos) return false;
  std::string_view rest = line.substr(hash);
  auto separator = std::find_if(kCosmeticSeparators.begin(), kCosmeticSeparators.end(),
                                [&](std::string_view s) { return rest.starts_with(s); });
  if (separator == kCosmeticSeparators.end()) return false;
  std::string_view prefix = line.substr(0, hash);
  if (!looksLikeDomainPrefix(prefix)) return false;
  if (*separator != "##" && *separator != "#@#") {
    std::string form(*separator);
    // Dropping the exception sign lets both variants share a name: "#@$?#" becomes "#$?#".
    if (form.size() > 2 && form[1] == '@') form.erase(1, 1);
    out = RefusedLine{std::string(cosmeticFormName(form))};
    return true;
  }
  std::string_view selector = trim(rest.substr(separator->size()));
  if (std::string_view refusal = selectorRefusal(selector); !refusal.empty()) {
    // A refused line still returns true, or parseFilterLine would go on to read it as a network
    // filter.
    out = RefusedLine{std::string(refusal)};
    return true;
  }
  ParsedCosmeticFilter filter;
  filter.exception = *separator == "#@#";
  filter.selector = std::string(selector);
  // An empty prefix is skipped because split would turn it into one empty part, which parseDomain
  // refuses.
  if (!prefix.empty() && !parseDomainList(prefix, ',', filter.domains)) {
    out = RefusedLine{"unreadable domain"};
    return true;
  }
  out = std::move(filter);
  return true;
}

}  // namespace

// Compares without regard to case, so "GET" and "get" both give 1 << 2 = 4.
std::uint8_t methodBit(std::string_view method) {
  for (std::size_t i = 0; i < kMethods.size(); ++i) {
    if (equalsIgnoringAsciiCase(method, kMethods[i])) return static_cast<std::uint8_t>(1u << i);
  }
  return 0;
}

ParsedFilter parseFilterLine(std::string_view line) {
  line = trim(line);
  // A list cannot be followed into another one fetched from elsewhere.
  if (line.starts_with("!#include")) return RefusedLine{"!#include"};
  // Has to follow the include test, since "!#include" begins with "!" and would pass for a
  // comment.
  if (isCommentLine(line)) return std::monostate{};
  ParsedFilter cosmetic;
  // Goes before the network parser, which would accept "example.com##.ad" as an ordinary address
  // pattern.
  if (parseCosmeticFilter(line, cosmetic)) return cosmetic;
  ParsedNetworkFilter filter;
  std::string why;
  if (!parseNetworkFilter(line, filter, why)) return RefusedLine{std::move(why)};
  // "domain=a.com|~b.a.com" sets the flag; "domain=~a.com" does not, as it names no site the
  // filter is confined to.
  if (std::any_of(filter.domains.begin(), filter.domains.end(),
                  [](const ParsedDomain& d) { return !d.negated; })) {
    filter.flags |= kHasPositiveDomain;
  }
  return filter;
}

bool isCommentLine(std::string_view line) {
  line = trim(line);
  return line.empty() || line.front() == '!' || line.front() == '[';
}

// For "@@X.com$Script,badfilter,image" the result is "@@x.com$image,script". Two lines name the
// same filter when their keys are equal, so both sides must be built by this function.
std::string badfilterKey(std::string_view line) {
  line = trim(line);
  // The exception sign is left out of the search because an expression is recognised by its first
  // character being "/"; its length is added back to the position found.
  std::size_t prefix = line.starts_with("@@") ? 2 : 0;
  std::optional<std::size_t> separator = optionsSeparator(line.substr(prefix));
  std::size_t optionsAt =
      separator && *separator != std::string_view::npos ? *separator + prefix : std::string_view::npos;
  std::string pattern = lowerAscii(line.substr(0, optionsAt));
  if (optionsAt == std::string_view::npos) return pattern;
  std::vector<std::string> options;
  for (std::string_view option : split(line.substr(optionsAt + 1), ',')) {
    std::string lowered = lowerAscii(trim(option));
    if (lowered != "badfilter") options.push_back(std::move(lowered));
  }
  std::sort(options.begin(), options.end());
  // The "$" is written with the first option kept, so "x$badfilter" gives plain "x", the key of
  // the filter "x".
  for (std::size_t i = 0; i < options.size(); ++i) pattern += (i == 0 ? "$" : ",") + options[i];
  return pattern;
}

}  // namespace adblock::engine
