/*
 * Stores element-hiding selectors once each and finds them again by host, class or id. While
 * building, add() sorts filters into generic selectors, generic exceptions and site rules;
 * finish() then settles the exceptions and builds the lookup indexes, so it must run after the
 * last add() and before any query. A page query starts with forHost, whose exception set is then
 * passed to unkeyedGeneric and byClassesAndIds. Selectors and domain names share one arena and are
 * referred to by offset.
 */
#include "engine/cosmetic_index.h"

#include <algorithm>

namespace adblock::engine {

namespace {

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The class or id a generic selector begins with (".ad-box > img" gives "ad-box"), or empty when the selector
// could match elements without that name (a selector list, an escape, or no leading name at all).
std::string_view leadingName(std::string_view selector) {
  if (selector.size() < 2 || (selector[0] != '.' && selector[0] != '#')) return {};
  // ".ad, .banner" also hides elements without the class "ad", so filing it under "ad" would miss
  // them.
  if (selector.find(',') != std::string_view::npos) return {};
  std::size_t end = 1;
  while (end < selector.size() && isIdentifierChar(selector[end])) ++end;
  // In ".ad\:top" the class is "ad:top", not "ad", so an escape right after the name leaves the
  // selector unkeyed.
  if (end == 1 || (end < selector.size() && selector[end] == '\\')) return {};
  return selector.substr(1, end - 1);
}

}  // namespace

void CosmeticIndex::reserve(std::size_t listBytes) {
  arena_.reserve(listBytes / 2);
  selectors_.reserve(listBytes / 64);
  domains_.reserve(listBytes / 16);
  siteRules_.reserve(listBytes / 64);
  interned_.reserve(listBytes / 128);
}

// The number is the selector's index in selectors_, taken before the push; equal texts share one
// number, which lets later steps remove duplicates by number.
std::uint32_t CosmeticIndex::intern(std::string_view selector) {
  auto [it, inserted] =
      interned_.try_emplace(std::string(selector), static_cast<std::uint32_t>(selectors_.size()));
  if (inserted) {
    selectors_.push_back(
        {static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(selector.size())});
    arena_ += selector;
  }
  return it->second;
}

// The view points into arena_, so it must not be held across an add(), which may move the buffer.
std::string_view CosmeticIndex::text(std::uint32_t selector) const {
  const Selector& s = selectors_[selector];
  return std::string_view(arena_).substr(s.offset, s.length);
}

void CosmeticIndex::addSiteRule(std::uint32_t selector, const std::vector<ParsedDomain>& domains,
                                bool exception) {
  // domainsBegin is read before the loop appends, so the rule's domains form one unbroken run.
  SiteRule rule{selector, static_cast<std::uint32_t>(domains_.size()),
                static_cast<std::uint16_t>(domains.size()), exception};
  for (const ParsedDomain& domain : domains) {
    domains_.push_back({static_cast<std::uint32_t>(arena_.size()),
                        static_cast<std::uint16_t>(domain.name.size()), domain.negated, domain.entity});
    arena_ += domain.name;
    // Negated names get no key. A host that only they cover finds no rule, which agrees with
    // domainListAdmits, as a list with a positive entry refuses such a host.
    if (!domain.negated) {
      hostKeys_.emplace_back(domainKey(domain.name, domain.entity),
                             static_cast<std::uint32_t>(siteRules_.size()));
    }
  }
  // Pushed last, because the host keys above use the size before the push as this rule's number.
  siteRules_.push_back(rule);
}

void CosmeticIndex::add(const ParsedCosmeticFilter& filter) {
  if (filter.domains.size() > 0xffff || filter.selector.size() > 0xffffff) return;
  bool anyPositive = std::any_of(filter.domains.begin(), filter.domains.end(),
                                 [](const ParsedDomain& d) { return !d.negated; });
  if (filter.domains.empty()) {
    if (filter.exception) {
      // Only noted for now, since the selector it cancels may come later in the lists.
      genericExceptions_.insert(filter.selector);
    } else {
      generic_.push_back(intern(filter.selector));
    }
    return;
  }
  // One positive domain makes the whole filter site-specific, as in "a.example,~b.a.example##.ad".
  if (anyPositive) {
    addSiteRule(intern(filter.selector), filter.domains, filter.exception);
    return;
  }
  // "~a.example##.ad" is the generic ".ad" with an exception on a.example.
  if (filter.exception) return;
  std::uint32_t selector = intern(filter.selector);
  generic_.push_back(selector);
  for (ParsedDomain domain : filter.domains) {
    // The loop variable is a copy, so the flag can be flipped. Each domain gets an exception rule
    // of its own, which forHost reports on that site.
    domain.negated = false;
    addSiteRule(selector, {domain}, true);
  }
}

void CosmeticIndex::finish() {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> classes, ids;
  std::sort(generic_.begin(), generic_.end());
  generic_.erase(std::unique(generic_.begin(), generic_.end()), generic_.end());
  for (std::uint32_t selector : generic_) {
    std::string_view selectorText = text(selector);
    // A generic exception removes the selector from the generic sets only; site rules with the
    // same text stay.
    if (genericExceptions_.contains(std::string(selectorText))) continue;
    std::string_view name = leadingName(selectorText);
    if (name.empty()) {
      unkeyed_.push_back(selector);
    } else {
      (selectorText[0] == '.' ? classes : ids).emplace_back(hashName(name), selector);
    }
  }
  byClass_ = TokenIndex(classes);
  byId_ = TokenIndex(ids);
  byHost_ = TokenIndex(hostKeys_);
  // The build-time tables are released here. A filter added afterwards would not reach the
  // finished indexes.
  interned_ = {};
  generic_ = {};
  genericExceptions_ = {};
  hostKeys_ = {};
}

void CosmeticIndex::forHost(const HostContext& host, bool specificHide, std::vector<std::string>& hide,
                            std::unordered_set<std::string>& exceptions) const {
  std::vector<std::uint64_t> keys;
  // Adds a key for the name and each parent: "ads.example.com" gives itself, "example.com" and
  // "com".
  auto addSuffixes = [&](std::string_view name, bool entity) {
    while (!name.empty()) {
      keys.push_back(domainKey(name, entity));
      std::size_t dot = name.find('.');
      if (dot == std::string_view::npos) break;
      name.remove_prefix(dot + 1);
    }
  };
  addSuffixes(host.host(), false);
  addSuffixes(host.withoutPublicSuffix(), true);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<std::uint32_t> hidden;
  for (std::uint64_t key : keys) {
    for (std::uint32_t ruleNumber : byHost_.find(key)) {
      const SiteRule& rule = siteRules_[ruleNumber];
      // The key only proposes a rule. This check rejects hash collisions and hosts that a more
      // specific negated entry excludes.
      if (!domainListAdmits(domains_.data() + rule.domainsBegin, rule.domainsCount, arena_, host)) continue;
      // Exceptions are gathered even under specificHide, because the generic queries need them
      // too.
      if (rule.exception) {
        exceptions.insert(std::string(text(rule.selector)));
      } else if (!specificHide) {
        hidden.push_back(rule.selector);
      }
    }
  }
  // Hiding waits until all keys are read, as an exception may sit under a later key than the
  // selector it cancels. A rule found under two keys appears twice, hence the deduplication.
  std::sort(hidden.begin(), hidden.end());
  hidden.erase(std::unique(hidden.begin(), hidden.end()), hidden.end());
  for (std::uint32_t selector : hidden) {
    std::string selectorText(text(selector));
    if (!exceptions.contains(selectorText)) hide.push_back(std::move(selectorText));
  }
}

void CosmeticIndex::unkeyedGeneric(const std::unordered_set<std::string>& exceptions,
                                   std::vector<std::string>& hide) const {
  for (std::uint32_t selector : unkeyed_) {
    std::string selectorText(text(selector));
    if (!exceptions.contains(selectorText)) hide.push_back(std::move(selectorText));
  }
}

void CosmeticIndex::collect(const TokenIndex& index, char prefix, std::span<const std::string> names,
                            const std::unordered_set<std::string>& exceptions,
                            std::vector<std::string>& out) const {
  // A name given twice yields its selectors twice; nothing here removes repeats.
  for (const std::string& name : names) {
    for (std::uint32_t selector : index.find(hashName(name))) {
      std::string_view selectorText = text(selector);
      // The hash found the group; the text confirms the name, so a hash collision never hides anything.
      if (selectorText[0] != prefix || leadingName(selectorText) != name) continue;
      if (!exceptions.contains(std::string(selectorText))) out.emplace_back(selectorText);
    }
  }
}

std::vector<std::string> CosmeticIndex::byClassesAndIds(
    std::span<const std::string> classes, std::span<const std::string> ids,
    const std::unordered_set<std::string>& exceptions) const {
  std::vector<std::string> out;
  collect(byClass_, '.', classes, exceptions, out);
  collect(byId_, '#', ids, exceptions, out);
  return out;
}

}  // namespace adblock::engine
