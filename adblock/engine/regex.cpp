/*
 * Turns a regular expression into an RE2 automaton plus a list of literal strings, and uses the
 * strings as a cheap test before the automaton runs. The compiler parses the pattern into a tree
 * whose leaves are byte sets and assertions, refuses it when the tree would make too large a
 * program, collects literals from the top level and writes the tree back out in RE2's syntax. A
 * construct the parser refuses yields no Regex at all. A search tries the literals first, so they
 * must be strings that no match can lack.
 */
#include "engine/regex.h"

#include <re2/re2.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/ascii.h"

namespace adblock::engine {

namespace {

// Which patterns are kept is decided by their size as a small program of byte tests, branches and jumps:
// every copy a counted repetition makes counts.
constexpr std::size_t kMaxProgram = 20000;
// RE2 refuses a counted repetition nested in others when the counts multiply past this; such a repetition
// is written out as copies instead, which mean the same.
constexpr int kMaxNestedRepeat = 1000;

// Which fields count depends on kind: kClass uses classIndex, an index into the compiler's
// classes_; kRepeat uses min, max and exactly one child; kConcat and kAlternation use children
// alone; the four assertions use none. A kConcat without children matches the empty string, as on
// the right side of "a|".
struct Node {
  enum class Kind {
    kClass,
    kConcat,
    kAlternation,
    kRepeat,
    kLineStart,
    kLineEnd,
    kWordBoundary,
    kNotWordBoundary
  };
  Kind kind;
  std::uint32_t classIndex = 0;
  int min = 0;
  int max = 0;  // -1: no upper bound
  std::vector<std::unique_ptr<Node>> children;
};

using NodePtr = std::unique_ptr<Node>;

NodePtr makeNode(Node::Kind kind) {
  auto node = std::make_unique<Node>();
  node->kind = kind;
  return node;
}

// Thrown by the parse methods at whatever depth they have reached and caught in run, so they need
// no failure result of their own.
struct Unsupported {};

}  // namespace

// Good for a single run, since pos_, depth_ and classes_ are not reset. It keeps a view of the
// pattern and a reference to the Regex it fills, so both must outlive it.
class RegexCompiler {
 public:
  RegexCompiler(std::string_view pattern, bool caseSensitive, Regex& out)
      : pattern_(pattern), caseSensitive_(caseSensitive), out_(out) {}

  bool run() {
    try {
      NodePtr root = parseAlternation();
      // parseConcat stops at a ")" that no group opened, which leaves input unread: "a)b" gets
      // here with pos_ at 1.
      if (pos_ != pattern_.size()) return false;
      // One more for the final match.
      if (programSize(*root) + 1 > kMaxProgram) return false;
      // Fills out_ before RE2 has accepted the syntax; if RE2 refuses it, compile drops the
      // half-filled Regex.
      findLiteralRuns(*root);
      std::string syntax;
      write(*root, kMaxNestedRepeat, syntax);
      RE2::Options options;
      // In Latin-1 each byte is one character, so the sets written below test single bytes and not
      // decoded UTF-8.
      options.set_encoding(RE2::Options::EncodingLatin1);
      // The byte sets fold case already.
      options.set_case_sensitive(true);
      options.set_never_capture(true);
      options.set_log_errors(false);
      auto automaton = std::make_unique<RE2>(syntax, options);
      if (!automaton->ok()) return false;
      out_.automaton_ = std::move(automaton);
      return true;
    } catch (const Unsupported&) {
      return false;
    }
  }

 private:
  bool atEnd() const { return pos_ >= pattern_.size(); }
  // The NUL given at the end equals no syntax character, so callers can compare without a bounds
  // check. A pattern may hold a NUL byte of its own, so only atEnd tells where the pattern ends.
  char peek() const { return atEnd() ? '\0' : pattern_[pos_]; }

  static std::bitset<256> foldCase(std::bitset<256> set) {
    for (int c = 'a'; c <= 'z'; ++c) {
      if (set[static_cast<std::size_t>(c)] || set[static_cast<std::size_t>(c - 'a' + 'A')]) {
        set.set(static_cast<std::size_t>(c));
        set.set(static_cast<std::size_t>(c - 'a' + 'A'));
      }
    }
    return set;
  }

  // Hands out an index and not a pointer, because classes_ may move its elements as it grows.
  std::uint32_t addClass(std::bitset<256> set, bool fold = true) {
    if (fold && !caseSensitive_) set = foldCase(set);
    classes_.push_back(set);
    return static_cast<std::uint32_t>(classes_.size() - 1);
  }

  NodePtr classNode(const std::bitset<256>& set, bool fold = true) {
    NodePtr node = makeNode(Node::Kind::kClass);
    node->classIndex = addClass(set, fold);
    return node;
  }

  static std::size_t firstBit(const std::bitset<256>& set) {
    for (std::size_t i = 0; i < 256; ++i) {
      if (set[i]) return i;
    }
    return 0;
  }

  NodePtr parseAlternation() {
    // Bounds the recursion here and in the later walks over the tree. The top level takes the
    // first of the 200, so 199 nested groups pass and one more is refused.
    if (++depth_ > 200) throw Unsupported{};
    NodePtr first = parseConcat();
    if (peek() != '|') {
      --depth_;
      return first;
    }
    NodePtr alternation = makeNode(Node::Kind::kAlternation);
    alternation->children.push_back(std::move(first));
    while (peek() == '|') {
      ++pos_;
      alternation->children.push_back(parseConcat());
    }
    --depth_;
    return alternation;
  }

  NodePtr parseConcat() {
    NodePtr concat = makeNode(Node::Kind::kConcat);
    while (!atEnd() && peek() != '|' && peek() != ')') {
      NodePtr atom = parseAtom();
      atom = parseQuantifier(std::move(atom));
      concat->children.push_back(std::move(atom));
    }
    return concat;
  }

  // Wraps the atom in a kRepeat, or returns it as it is when no quantifier follows. The second
  // turn of the loop exists to refuse a stacked quantifier: "a**" comes round with a kRepeat as
  // the atom and throws, while "(?:a*)*" passes because the group is a kConcat.
  NodePtr parseQuantifier(NodePtr atom) {
    while (true) {
      int min = 0, max = 0;
      char c = peek();
      std::size_t save = pos_;
      if (c == '*') {
        min = 0, max = -1, ++pos_;
      } else if (c == '+') {
        min = 1, max = -1, ++pos_;
      } else if (c == '?') {
        min = 0, max = 1, ++pos_;
      } else if (c == '{' && parseBraces(min, max)) {
      } else {
        pos_ = save;
        return atom;
      }
      if (atom->kind == Node::Kind::kLineStart || atom->kind == Node::Kind::kLineEnd ||
          atom->kind == Node::Kind::kWordBoundary || atom->kind == Node::Kind::kNotWordBoundary ||
          atom->kind == Node::Kind::kRepeat) {
        throw Unsupported{};
      }
      // A lazy mark changes which match is preferred, not whether there is one, and search only
      // answers whether there is one, so it is dropped.
      if (peek() == '?') ++pos_;
      NodePtr repeat = makeNode(Node::Kind::kRepeat);
      repeat->min = min;
      repeat->max = max;
      repeat->children.push_back(std::move(atom));
      atom = std::move(repeat);
    }
  }

  // Reads {n}, {n,} or {n,m}. When the text has no such form, pos_ goes back to the brace and
  // parseQuantifier returns the atom; the next parseAtom then takes "{" as an ordinary byte, so
  // "a{x}" matches those four characters.
  bool parseBraces(int& min, int& max) {
    std::size_t save = pos_;
    ++pos_;
    auto number = [&](int& value) {
      std::size_t begin = pos_;
      value = 0;
      while (peek() >= '0' && peek() <= '9') {
        value = value * 10 + (peek() - '0');
        // Keeps value from overflowing on a long row of digits, and RE2 takes no count above 1000
        // either.
        if (value > 1000) throw Unsupported{};
        ++pos_;
      }
      return pos_ > begin;
    };
    if (!number(min)) {
      pos_ = save;
      return false;
    }
    max = min;
    if (peek() == ',') {
      ++pos_;
      // With no digit after the comma, number has set max to 0, which would mean an upper bound of
      // none; -1 makes "{2,}" unbounded.
      if (!number(max)) max = -1;
    }
    if (peek() != '}' || (max >= 0 && max < min)) {
      pos_ = save;
      return false;
    }
    ++pos_;
    return true;
  }

  NodePtr parseAtom() {
    char c = pattern_[pos_++];
    std::bitset<256> set;
    switch (c) {
      case '^':
        return makeNode(Node::Kind::kLineStart);
      case '$':
        return makeNode(Node::Kind::kLineEnd);
      case '.':
        set.set();
        set.reset('\n');
        set.reset('\r');
        return classNode(set);
      case '(': {
        // Capturing and "(?:" groups give the same tree, since captures are not reported. Other
        // "(?" forms, such as lookaheads and named groups, are refused.
        if (peek() == '?') {
          if (pos_ + 1 < pattern_.size() && pattern_[pos_ + 1] == ':') {
            pos_ += 2;
          } else {
            throw Unsupported{};
          }
        }
        NodePtr inner = parseAlternation();
        if (peek() != ')') throw Unsupported{};
        ++pos_;
        return inner;
      }
      case ')':
      case '*':
      case '+':
      case '?':
        throw Unsupported{};
      case '[':
        // parseClass folds case itself, before a negation is applied.
        return classNode(parseClass(), false);
      case '\\':
        return parseEscape();
      default:
        set.set(static_cast<unsigned char>(c));
        return classNode(set);
    }
  }

  // Escapes that stand for a set of bytes, shared by atoms and classes; false when c is not one of them.
  static bool classEscape(char c, std::bitset<256>& set) {
    std::bitset<256> part;
    switch (c) {
      case 'd':
      case 'D':
        for (int k = '0'; k <= '9'; ++k) part.set(static_cast<std::size_t>(k));
        break;
      case 'w':
      case 'W':
        for (int k = '0'; k <= '9'; ++k) part.set(static_cast<std::size_t>(k));
        for (int k = 'a'; k <= 'z'; ++k) part.set(static_cast<std::size_t>(k));
        for (int k = 'A'; k <= 'Z'; ++k) part.set(static_cast<std::size_t>(k));
        part.set('_');
        break;
      case 's':
      case 'S':
        for (char k : {' ', '\t', '\n', '\r', '\f', '\v'}) part.set(static_cast<unsigned char>(k));
        break;
      default:
        return false;
    }
    // Only this escape's own bytes are inverted, before they join the set, so "[5\D]" keeps the 5
    // next to all the non-digits.
    if (c >= 'A' && c <= 'Z') part.flip();
    set |= part;
    return true;
  }

  // A single-byte escape (\n, \x41, \/ ...); throws for escapes outside the supported subset.
  unsigned char byteEscape(char c) {
    switch (c) {
      case 'n':
        return '\n';
      case 'r':
        return '\r';
      case 't':
        return '\t';
      case 'f':
        return '\f';
      case 'v':
        return '\v';
      case '0':
        // "\0" with a digit after it could be read as an octal escape, so it is refused rather
        // than taken as a NUL and a digit.
        if (peek() >= '0' && peek() <= '9') throw Unsupported{};
        return 0;
      case 'x': {
        if (pos_ + 2 > pattern_.size()) throw Unsupported{};
        int value = 0;
        for (int k = 0; k < 2; ++k) {
          char h = pattern_[pos_++];
          int digit = (h >= '0' && h <= '9')   ? h - '0'
                      : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                      : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                               : -1;
          // A first digit above 7 would give 0x80 or more, beyond the ASCII range where a
          // character is one byte in UTF-8. "\x41" passes and gives 4 * 16 + 1 = 65, the letter A.
          if (digit < 0 || (k == 0 && digit > 7)) throw Unsupported{};
          value = value * 16 + digit;
        }
        return static_cast<unsigned char>(value);
      }
      default:
        // A backslash before ASCII punctuation just yields that byte. Letters and digits that
        // reach this point would be escapes with a meaning not handled here, such as the
        // backreference "\1", and must not pass as plain characters.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            static_cast<unsigned char>(c) >= 0x80) {
          throw Unsupported{};
        }
        return static_cast<unsigned char>(c);
    }
  }

  NodePtr parseEscape() {
    if (atEnd()) throw Unsupported{};
    char c = pattern_[pos_++];
    if (c == 'b' || c == 'B') {
      return makeNode(c == 'b' ? Node::Kind::kWordBoundary : Node::Kind::kNotWordBoundary);
    }
    std::bitset<256> set;
    if (!classEscape(c, set)) set.set(byteEscape(c));
    return classNode(set);
  }

  std::bitset<256> parseClass() {
    std::bitset<256> set;
    bool negated = false;
    if (peek() == '^') {
      negated = true;
      ++pos_;
    }
    bool first = true;
    while (true) {
      if (atEnd()) throw Unsupported{};
      char c = pattern_[pos_++];
      // A "]" in first place is a member and does not close the class, so "[]a]" holds "]" and
      // "a".
      if (c == ']' && !first) break;
      first = false;
      int low = -1;
      if (c == '\\') {
        if (atEnd()) throw Unsupported{};
        char e = pattern_[pos_++];
        if (classEscape(e, set)) continue;
        low = e == 'b' ? '\b' : byteEscape(e);
      } else {
        if (static_cast<unsigned char>(c) >= 0x80) throw Unsupported{};
        low = static_cast<unsigned char>(c);
      }
      int high = low;
      // A "-" makes a range only with an upper end after it: in "[a-]" it is a plain member. After
      // an escape such as "\w" the loop has already moved on, so in "[\w-x]" it is a plain member
      // too.
      if (peek() == '-' && pos_ + 1 < pattern_.size() && pattern_[pos_ + 1] != ']') {
        ++pos_;
        char h = pattern_[pos_++];
        if (h == '\\') {
          if (atEnd()) throw Unsupported{};
          char e = pattern_[pos_++];
          std::bitset<256> probe;
          // A set of bytes cannot be the upper end of a range, so "[a-\d]" is refused.
          if (classEscape(e, probe)) throw Unsupported{};
          high = e == 'b' ? '\b' : byteEscape(e);
        } else {
          if (static_cast<unsigned char>(h) >= 0x80) throw Unsupported{};
          high = static_cast<unsigned char>(h);
        }
        if (high < low) throw Unsupported{};
      }
      for (int k = low; k <= high; ++k) set.set(static_cast<std::size_t>(k));
    }
    // Folding has to come before the negation. For a caseless "[^a]" the set becomes a and A, and
    // its complement lacks both; folding the complement of a alone would find A in it, add a back
    // and match every byte.
    if (!caseSensitive_) set = foldCase(set);
    if (negated) set.flip();
    return set;
  }

  // The runs of single bytes that every match holds, in order and apart: only atoms of the top-level
  // sequence count, since anything inside an alternation or a repetition may be skipped. The longest is the
  // required literal.
  void findLiteralRuns(const Node& root) {
    out_.literalCaseSensitive_ = caseSensitive_;
    if (root.kind != Node::Kind::kConcat) return;
    const auto& children = root.children;
    std::string current;
    // Closes the run that ends just before child number end. In "^ads[0-9]+track$" the children
    // are numbered 0 to 10: "ads" closes at 4, so it begins at 1, right after "^", and sets
    // firstRunOpens_; "track" closes at 10, right before "$", and sets lastRunCloses_. That flag
    // is rewritten for each run, so the last one decides it. Of runs equally long, the first stays
    // the required literal.
    auto endRun = [&](std::size_t end) {
      if (current.empty()) return;
      if (current.size() > out_.requiredLiteral_.size()) out_.requiredLiteral_ = current;
      if (out_.literalRuns_.empty()) {
        std::size_t begin = end - current.size();
        out_.firstRunOpens_ = begin == 1 && children.front()->kind == Node::Kind::kLineStart;
      }
      out_.lastRunCloses_ = end + 1 == children.size() && children.back()->kind == Node::Kind::kLineEnd;
      out_.literalRuns_.push_back(std::move(current));
      current.clear();
    };
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Node& child = *children[i];
      // A class counts as a literal byte when it allows one byte only, or, in a caseless pattern,
      // the two cases of one letter. Every other child ends the run, even an assertion that takes
      // up no text.
      if (child.kind == Node::Kind::kClass && classes_[child.classIndex].count() == 1) {
        current.push_back(static_cast<char>(firstBit(classes_[child.classIndex])));
      } else if (child.kind == Node::Kind::kClass && !caseSensitive_ && isCaselessLetter(child.classIndex)) {
        current.push_back(static_cast<char>(lowestLetter(child.classIndex)));
      } else {
        endRun(i);
      }
    }
    endRun(children.size());
    if (!caseSensitive_) {
      for (char& ch : out_.requiredLiteral_) ch = toLowerAscii(ch);
      for (std::string& run : out_.literalRuns_) {
        for (char& ch : run) ch = toLowerAscii(ch);
      }
    }
  }

  // The pair must be the two cases of the same letter: "[ab]" without folding would also have two
  // bytes, yet names no single letter.
  bool isCaselessLetter(std::uint32_t index) const {
    const auto& set = classes_[index];
    if (set.count() != 2) return false;
    for (int c = 'a'; c <= 'z'; ++c) {
      if (set[static_cast<std::size_t>(c)] && set[static_cast<std::size_t>(c - 'a' + 'A')]) return true;
    }
    return false;
  }

  std::size_t lowestLetter(std::uint32_t index) const {
    for (std::size_t c = 'a'; c <= 'z'; ++c) {
      if (classes_[index][c]) return c;
    }
    return 0;
  }

  // The size of the node as a program: one step per byte test or assertion, a branch and a jump per
  // alternative but the last, a branch per optional copy and a branch and a jump per unbounded loop.
  std::size_t programSize(const Node& node) const {
    // Stopping just past the limit keeps nested repetitions from overflowing the sum; with counts
    // of at most 1000 the products below stay small as well.
    auto capped = [](std::size_t value) { return std::min(value, kMaxProgram + 1); };
    std::size_t size = 0;
    switch (node.kind) {
      case Node::Kind::kConcat:
        for (const NodePtr& child : node.children) size = capped(size + programSize(*child));
        return size;
      case Node::Kind::kAlternation:
        for (const NodePtr& child : node.children) size = capped(size + programSize(*child) + 2);
        return capped(size - 2);
      case Node::Kind::kRepeat: {
        std::size_t body = programSize(*node.children.front());
        // For "a{2,5}" the body is 1, the fixed copies take 2 and the three optional ones 3 * 2 =
        // 6, so the size is 8.
        std::size_t copies = capped(static_cast<std::size_t>(node.min) * body);
        std::size_t rest =
            node.max < 0 ? body + 2 : static_cast<std::size_t>(node.max - node.min) * (body + 1);
        return capped(copies + capped(rest));
      }
      default:
        return 1;
    }
  }

  // Writes node in RE2's syntax: every byte test as an explicit set of bytes, so that nothing depends on
  // how RE2 reads ".", "\s" or case. repeatBudget is what RE2 still allows counted repetitions around node
  // to multiply to.
  void write(const Node& node, int repeatBudget, std::string& out) const {
    switch (node.kind) {
      case Node::Kind::kClass:
        writeClass(classes_[node.classIndex], out);
        break;
      case Node::Kind::kLineStart:
        out += "\\A";
        break;
      case Node::Kind::kLineEnd:
        out += "\\z";
        break;
      case Node::Kind::kWordBoundary:
        out += "\\b";
        break;
      case Node::Kind::kNotWordBoundary:
        out += "\\B";
        break;
      case Node::Kind::kConcat:
        // Needs no parentheses: an alternation brings its own and writeRepeat groups its body, so
        // neighbours cannot bind to part of a child.
        for (const NodePtr& child : node.children) write(*child, repeatBudget, out);
        break;
      case Node::Kind::kAlternation:
        out += "(?:";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (i > 0) out += '|';
          write(*node.children[i], repeatBudget, out);
        }
        out += ')';
        break;
      case Node::Kind::kRepeat:
        writeRepeat(node, repeatBudget, out);
        break;
    }
  }

  void writeRepeat(const Node& node, int repeatBudget, std::string& out) const {
    const Node& body = *node.children.front();
    auto group = [&](int budget) {
      out += "(?:";
      write(body, budget, out);
      out += ')';
    };
    int count = node.max < 0 ? node.min : node.max;
    // What is left for repetitions inside the body. In "(?:a{100}){20}" the outer one leaves 1000
    // / 20 = 50; the inner then gets 50 / 100 = 0 and is written as 100 copies. The budget passed
    // down is at least 1, so only a count above it leads to copies.
    int bodyBudget = count > 0 ? repeatBudget / count : repeatBudget;
    if (bodyBudget > 0) {
      group(bodyBudget);
      if (node.max < 0) {
        out += node.min == 0 ? "*" : node.min == 1 ? "+" : "{" + std::to_string(node.min) + ",}";
      } else if (node.min == 0 && node.max == 1) {
        out += '?';
      } else {
        out += "{" + std::to_string(node.min) + "," + std::to_string(node.max) + "}";
      }
      return;
    }
    // Copies carry no count, so the body keeps the whole budget. "{2,4}" becomes two plain copies
    // and two optional ones, "{2,}" two plain copies and a starred one.
    for (int i = 0; i < node.min; ++i) group(repeatBudget);
    if (node.max < 0) {
      group(repeatBudget);
      out += '*';
      return;
    }
    for (int i = node.min; i < node.max; ++i) {
      group(repeatBudget);
      out += '?';
    }
  }

  // A set of bytes as a class of byte ranges; the empty set as an assertion no position meets.
  static void writeClass(const std::bitset<256>& set, std::string& out) {
    // "[^\s\S]" gives such a set. No position is both a word boundary and not one, so this never
    // matches.
    if (set.none()) {
      out += "\\b\\B";
      return;
    }
    // Writing each byte in hex keeps bytes such as "]", "-" or "\" from being read as syntax; the
    // digits come out as [\x30-\x39].
    auto writeByte = [&](std::size_t byte) {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(byte));
      out += text;
    };
    if (set.count() == 1) {
      writeByte(firstBit(set));
      return;
    }
    out += '[';
    for (std::size_t low = 0; low < 256;) {
      if (!set[low]) {
        ++low;
        continue;
      }
      std::size_t high = low;
      while (high + 1 < 256 && set[high + 1]) ++high;
      writeByte(low);
      if (high > low) {
        out += '-';
        writeByte(high);
      }
      low = high + 1;
    }
    out += ']';
  }

  std::string_view pattern_;
  bool caseSensitive_;
  Regex& out_;
  std::vector<std::bitset<256>> classes_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

Regex::Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

// Nothing is returned for a refused pattern, so a Regex obtained here has its automaton set.
std::optional<Regex> Regex::compile(std::string_view pattern, bool caseSensitive) {
  Regex regex;
  RegexCompiler compiler(pattern, caseSensitive, regex);
  if (!compiler.run()) return std::nullopt;
  return regex;
}

// Looks for the runs in order and without overlap. Taking the earliest place for each leaves the
// most room for the rest, so a failure means that no placement works and the pattern cannot match.
// True proves nothing, as what lies between the runs is not looked at; with no runs it is always
// true.
bool Regex::literalRunsAdmit(std::string_view haystack) const {
  std::size_t from = 0;
  for (std::size_t i = 0; i < literalRuns_.size(); ++i) {
    const std::string& run = literalRuns_[i];
    std::size_t at = 0;
    if (i + 1 == literalRuns_.size() && lastRunCloses_) {
      // The closing run may not reach back into the one before. For "^ab.*ba$" and the text "aba",
      // from is 2 and 2 + 2 exceeds the length of 3, although "aba" both starts with "ab" and ends
      // with "ba".
      if (haystack.size() < from + run.size()) return false;
      at = haystack.size() - run.size();
      if (!haystack.ends_with(run) || (i == 0 && firstRunOpens_ && at != 0)) return false;
    } else if (i == 0 && firstRunOpens_) {
      if (!haystack.starts_with(run)) return false;
    } else {
      at = haystack.find(run, from);
      if (at == std::string_view::npos) return false;
    }
    from = at + run.size();
  }
  return true;
}

// lowered must be text in ASCII lower case, because the runs of a caseless pattern are stored that
// way and a capital left in it could hide a match. The automaton reads text itself, since its byte
// sets already hold both cases.
bool Regex::search(std::string_view text, std::string_view lowered) const {
  // Most URLs lack one of the runs, and are turned away without touching the automaton.
  if (!literalRunsAdmit(literalCaseSensitive_ ? text : lowered)) return false;
  re2::StringPiece piece(text.data(), text.size());
  // Asking for no submatches leaves RE2 with a plain yes or no to find, without the bounds of the
  // match.
  return automaton_->Match(piece, 0, piece.size(), RE2::UNANCHORED, nullptr, 0);
}

}  // namespace adblock::engine
