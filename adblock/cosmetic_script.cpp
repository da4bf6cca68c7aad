/*
 * Builds the style sheet that hides page elements and the script that installs it. buildHidingCss
 * filters and joins the selectors under a byte budget; buildCosmeticScript then embeds that CSS
 * and the page address as string literals made by jsonStringLiteral, so neither can end its
 * literal early.
 */
#include "cosmetic_script.h"

#include <algorithm>

namespace adblock {

namespace {

constexpr std::string_view kRuleBody = "{display:none!important;}\n";
// Covers the 26 bytes of kRuleBody with 6 to spare, so the finished CSS stays below
// kCssBudgetBytes. A longer rule body needs a larger margin.
constexpr std::size_t kBudgetMargin = 32;

// A selector that could break out of its rule (braces, at-rules) or carries control characters, including the
// C1 range U+0080 to U+009F, which UTF-8 writes as C2 80 to C2 9F.
bool isUnsafeSelector(std::string_view selector) {
  for (std::size_t i = 0; i < selector.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(selector[i]);
    if (c == '@' || c == '{' || c == '}' || c < 0x20 || c == 0x7f) return true;
    // Only the pair counts: C2 A0, a no-break space, passes.
    if (c == 0xc2 && i + 1 < selector.size()) {
      unsigned char next = static_cast<unsigned char>(selector[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

}  // namespace

std::string jsonStringLiteral(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char ch : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and fall under the c <
    // 0x20 test; unsigned keeps it as text.
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xf]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string buildHidingCss(std::vector<std::string> selectors) {
  // unique() drops only neighbouring duplicates, so the sort must come first; it also makes the
  // output independent of input order.
  std::sort(selectors.begin(), selectors.end());
  selectors.erase(std::unique(selectors.begin(), selectors.end()), selectors.end());
  std::string css;
  for (const std::string& selector : selectors) {
    if (selector.size() > kMaxSelectorBytes || isUnsafeSelector(selector)) continue;
    // Stops instead of skipping, so a shorter selector further on is not squeezed in.
    if (css.size() + selector.size() + kBudgetMargin > kCssBudgetBytes) break;
    css += selector;
    css += kRuleBody;
  }
  return css;
}

std::string buildCosmeticScript(std::string_view pageUrl, std::string_view css) {
  // The comparison is exact, fragment included: on any other address the script returns without
  // touching the page.
  std::string script = "(()=>{if(location.href!==";
  script += jsonStringLiteral(pageUrl);
  script +=
      ")return;let s=document.getElementById('__varnel_ad_filter');if(!s){s=document.createElement('style');"
      "s.id='__varnel_ad_filter';(document.head||document.documentElement).appendChild(s);}s.textContent=";
  // Assigning textContent replaces the earlier CSS, so running the script again does not pile up
  // rules.
  script += jsonStringLiteral(css);
  script += ";})()";
  return script;
}

}  // namespace adblock
