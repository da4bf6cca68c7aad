#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/domain_list.h"
#include "engine/filter_parser.h"
#include "engine/token_index.h"

namespace adblock::engine {

// Element-hiding filters, arranged for the two questions a page asks: which selectors does my host get, and
// which generic selectors name one of my classes or ids. Generic selectors that begin with a class or an id
// are stored under that name; all other generic ones apply to every page.
class CosmeticIndex {
 public:
  // Room for the filters of about that many bytes of list text.
  void reserve(std::size_t listBytes);
  void add(const ParsedCosmeticFilter& filter);
  // Ends the build: applies the generic exceptions and freezes the indexes.
  void finish();

  // Site-specific selectors for the host (into hide, unless specificHide) and the selectors excepted on it.
  void forHost(const HostContext& host, bool specificHide, std::vector<std::string>& hide,
               std::unordered_set<std::string>& exceptions) const;
  // Generic selectors that apply to every page, without the excepted ones.
  void unkeyedGeneric(const std::unordered_set<std::string>& exceptions,
                      std::vector<std::string>& hide) const;
  std::vector<std::string> byClassesAndIds(std::span<const std::string> classes,
                                           std::span<const std::string> ids,
                                           const std::unordered_set<std::string>& exceptions) const;

  std::size_t size() const { return selectors_.size(); }

 private:
  struct Selector {
    std::uint32_t offset;
    std::uint32_t length;
  };
  struct SiteRule {
    std::uint32_t selector;
    std::uint32_t domainsBegin;
    std::uint16_t domainsCount;
    bool exception;
  };

  std::uint32_t intern(std::string_view selector);
  std::string_view text(std::uint32_t selector) const;
  void addSiteRule(std::uint32_t selector, const std::vector<ParsedDomain>& domains, bool exception);
  void collect(const TokenIndex& index, char prefix, std::span<const std::string> names,
               const std::unordered_set<std::string>& exceptions, std::vector<std::string>& out) const;

  std::string arena_;
  std::vector<Selector> selectors_;
  std::vector<DomainEntry> domains_;
  std::vector<SiteRule> siteRules_;
  std::vector<std::uint32_t> unkeyed_;
  TokenIndex byClass_;
  TokenIndex byId_;
  TokenIndex byHost_;

  // Only while building.
  std::unordered_map<std::string, std::uint32_t> interned_;
  std::vector<std::uint32_t> generic_;
  std::unordered_set<std::string> genericExceptions_;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> hostKeys_;
};

}  // namespace adblock::engine
