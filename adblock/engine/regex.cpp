#include "engine/regex.h"

#include <memory>

#include "engine/ascii.h"

namespace adblock::engine {

namespace {

constexpr std::size_t kMaxProgram = 20000;
constexpr std::size_t kMaxVisitedBits = 1u << 20;
constexpr std::size_t kStepBudget = 200000;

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

struct Unsupported {};

}  // namespace

class RegexCompiler {
 public:
  RegexCompiler(std::string_view pattern, bool caseSensitive, Regex& out)
      : pattern_(pattern), caseSensitive_(caseSensitive), out_(out) {}

  bool run() {
    try {
      NodePtr root = parseAlternation();
      if (pos_ != pattern_.size()) return false;
      findRequiredLiteral(*root);
      out_.anchoredAtStart_ = startsAnchored(*root);
      emit(*root);
      out_.program_.push_back({Regex::Op::kMatch});
      return out_.program_.size() <= kMaxProgram;
    } catch (const Unsupported&) {
      return false;
    }
  }

 private:
  bool atEnd() const { return pos_ >= pattern_.size(); }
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

  std::uint32_t addClass(std::bitset<256> set, bool fold = true) {
    if (fold && !caseSensitive_) set = foldCase(set);
    out_.classes_.push_back(set);
    return static_cast<std::uint32_t>(out_.classes_.size() - 1);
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
      if (peek() == '?') ++pos_;
      NodePtr repeat = makeNode(Node::Kind::kRepeat);
      repeat->min = min;
      repeat->max = max;
      repeat->children.push_back(std::move(atom));
      atom = std::move(repeat);
    }
  }

  bool parseBraces(int& min, int& max) {
    std::size_t save = pos_;
    ++pos_;
    auto number = [&](int& value) {
      std::size_t begin = pos_;
      value = 0;
      while (peek() >= '0' && peek() <= '9') {
        value = value * 10 + (peek() - '0');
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
          if (digit < 0 || (k == 0 && digit > 7)) throw Unsupported{};
          value = value * 16 + digit;
        }
        return static_cast<unsigned char>(value);
      }
      default:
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
      if (peek() == '-' && pos_ + 1 < pattern_.size() && pattern_[pos_ + 1] != ']') {
        ++pos_;
        char h = pattern_[pos_++];
        if (h == '\\') {
          if (atEnd()) throw Unsupported{};
          char e = pattern_[pos_++];
          std::bitset<256> probe;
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
    if (!caseSensitive_) set = foldCase(set);
    if (negated) set.flip();
    return set;
  }

  // The longest run of single bytes that every match must contain: only atoms of the top-level sequence
  // count, since anything inside an alternation or a repetition may be skipped.
  void findRequiredLiteral(const Node& root) {
    if (root.kind != Node::Kind::kConcat) return;
    std::string best, current;
    for (const NodePtr& child : root.children) {
      if (child->kind == Node::Kind::kClass && out_.classes_[child->classIndex].count() == 1) {
        current.push_back(static_cast<char>(firstBit(out_.classes_[child->classIndex])));
      } else if (child->kind == Node::Kind::kClass && !caseSensitive_ &&
                 isCaselessLetter(child->classIndex)) {
        current.push_back(static_cast<char>(lowestLetter(child->classIndex)));
      } else {
        if (current.size() > best.size()) best = current;
        current.clear();
      }
    }
    if (current.size() > best.size()) best = current;
    out_.requiredLiteral_ = best;
    out_.literalCaseSensitive_ = caseSensitive_;
    if (!caseSensitive_) {
      for (char& ch : out_.requiredLiteral_) ch = toLowerAscii(ch);
    }
  }

  bool isCaselessLetter(std::uint32_t index) const {
    const auto& set = out_.classes_[index];
    if (set.count() != 2) return false;
    for (int c = 'a'; c <= 'z'; ++c) {
      if (set[static_cast<std::size_t>(c)] && set[static_cast<std::size_t>(c - 'a' + 'A')]) return true;
    }
    return false;
  }

  std::size_t lowestLetter(std::uint32_t index) const {
    for (std::size_t c = 'a'; c <= 'z'; ++c) {
      if (out_.classes_[index][c]) return c;
    }
    return 0;
  }

  static bool startsAnchored(const Node& root) {
    return root.kind == Node::Kind::kConcat && !root.children.empty() &&
           root.children.front()->kind == Node::Kind::kLineStart;
  }

  std::uint32_t here() const { return static_cast<std::uint32_t>(out_.program_.size()); }

  void push(Regex::Op op, std::uint32_t a = 0, std::uint32_t b = 0) {
    if (out_.program_.size() > kMaxProgram) throw Unsupported{};
    out_.program_.push_back({op, a, b});
  }

  void emit(const Node& node) {
    switch (node.kind) {
      case Node::Kind::kClass:
        push(Regex::Op::kClass, node.classIndex);
        break;
      case Node::Kind::kLineStart:
        push(Regex::Op::kLineStart);
        break;
      case Node::Kind::kLineEnd:
        push(Regex::Op::kLineEnd);
        break;
      case Node::Kind::kWordBoundary:
        push(Regex::Op::kWordBoundary);
        break;
      case Node::Kind::kNotWordBoundary:
        push(Regex::Op::kNotWordBoundary);
        break;
      case Node::Kind::kConcat:
        for (const NodePtr& child : node.children) emit(*child);
        break;
      case Node::Kind::kAlternation:
        emitAlternation(node, 0);
        break;
      case Node::Kind::kRepeat:
        emitRepeat(node);
        break;
    }
  }

  void emitAlternation(const Node& node, std::size_t index) {
    if (index + 1 == node.children.size()) {
      emit(*node.children[index]);
      return;
    }
    std::uint32_t split = here();
    push(Regex::Op::kSplit);
    out_.program_[split].a = here();
    emit(*node.children[index]);
    std::uint32_t jump = here();
    push(Regex::Op::kJump);
    out_.program_[split].b = here();
    emitAlternation(node, index + 1);
    out_.program_[jump].a = here();
  }

  void emitRepeat(const Node& node) {
    const Node& body = *node.children.front();
    for (int i = 0; i < node.min; ++i) emit(body);
    if (node.max < 0) {
      std::uint32_t split = here();
      push(Regex::Op::kSplit);
      out_.program_[split].a = here();
      emit(body);
      push(Regex::Op::kJump, split);
      out_.program_[split].b = here();
      return;
    }
    std::vector<std::uint32_t> splits;
    for (int i = node.min; i < node.max; ++i) {
      splits.push_back(here());
      push(Regex::Op::kSplit);
      out_.program_[splits.back()].a = here();
      emit(body);
    }
    for (std::uint32_t split : splits) out_.program_[split].b = here();
  }

  std::string_view pattern_;
  bool caseSensitive_;
  Regex& out_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

std::optional<Regex> Regex::compile(std::string_view pattern, bool caseSensitive) {
  Regex regex;
  RegexCompiler compiler(pattern, caseSensitive, regex);
  if (!compiler.run()) return std::nullopt;
  return regex;
}

bool Regex::search(std::string_view text, std::string_view lowered) const {
  if (!requiredLiteral_.empty()) {
    std::string_view haystack = literalCaseSensitive_ ? text : lowered;
    if (haystack.find(requiredLiteral_) == std::string_view::npos) return false;
  }
  // A state that failed from one start fails from every start (nothing is captured), so one visited set
  // serves the whole search.
  std::vector<std::uint64_t> visited;
  std::size_t bits = program_.size() * (text.size() + 1);
  if (bits <= kMaxVisitedBits) visited.assign((bits + 63) / 64, 0);
  std::size_t budget = kStepBudget;
  std::size_t lastStart = anchoredAtStart_ ? 0 : text.size();
  for (std::size_t start = 0; start <= lastStart; ++start) {
    if (runFrom(text, start, visited, budget)) return true;
    if (budget == 0) return false;
  }
  return false;
}

bool Regex::runFrom(std::string_view text, std::size_t start, std::vector<std::uint64_t>& visited,
                    std::size_t& budget) const {
  auto isWord = [&](std::size_t pos) {
    if (pos >= text.size()) return false;
    unsigned char c = static_cast<unsigned char>(text[pos]);
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  struct State {
    std::uint32_t pc;
    std::size_t pos;
  };
  std::vector<State> stack{{0, start}};
  while (!stack.empty()) {
    State state = stack.back();
    stack.pop_back();
    while (true) {
      if (budget == 0) return false;
      --budget;
      if (!visited.empty()) {
        std::size_t bit = state.pc * (text.size() + 1) + state.pos;
        if (visited[bit / 64] & (1ull << (bit % 64))) break;
        visited[bit / 64] |= 1ull << (bit % 64);
      }
      const Instruction& in = program_[state.pc];
      bool ok = true;
      switch (in.op) {
        case Op::kClass:
          ok = state.pos < text.size() && classes_[in.a][static_cast<unsigned char>(text[state.pos])];
          ++state.pos;
          ++state.pc;
          break;
        case Op::kSplit:
          stack.push_back({in.b, state.pos});
          state.pc = in.a;
          break;
        case Op::kJump:
          state.pc = in.a;
          break;
        case Op::kMatch:
          return true;
        case Op::kLineStart:
          ok = state.pos == 0;
          ++state.pc;
          break;
        case Op::kLineEnd:
          ok = state.pos == text.size();
          ++state.pc;
          break;
        case Op::kWordBoundary:
        case Op::kNotWordBoundary: {
          bool boundary = (state.pos > 0 && isWord(state.pos - 1)) != isWord(state.pos);
          ok = boundary == (in.op == Op::kWordBoundary);
          ++state.pc;
          break;
        }
      }
      if (!ok) break;
    }
  }
  return false;
}

}  // namespace adblock::engine
