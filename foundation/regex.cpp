/*
 * Runs regular expressions written for JavaScript on PCRE2, by rewriting the pattern once when a
 * Regex is built and compiling the result. The flags are parsed first, because what the Translator
 * writes depends on them; it walks the pattern from left to right and puts out the equivalent text
 * piece by piece. For matching, lone surrogates in the subject are replaced one for one, so the
 * indexes PCRE2 reports also hold in the original text, from which RegexMatch cuts its captures.
 * Searching and replacing keep no position from one call to the next.
 */
#include "foundation/regex.h"

#include "foundation/errors.h"

#include <QHash>

#include <utility>

namespace foundation {

namespace {

// JavaScript's WhiteSpace and LineTerminator characters, as the members of a PCRE2 class.
const QString kSpaceMembers = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r "
    "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
// Members without the brackets, so that "." and the multiline "^" and "$" can put them into a
// negated class.
const QString kLineTerminators = QStringLiteral("\\n\\r\\x{2028}\\x{2029}");

// Only ignoreCase reaches PCRE2 as an option. The Translator writes multiline and dotAll into the
// pattern itself, and global matters to replace alone.
struct Flags {
  bool global = false;
  bool ignoreCase = false;
  bool multiline = false;
  bool dotAll = false;
  bool unicode = false;
};

// Both texts go into a single arg call, so a "%2" inside the pattern is not taken for a
// placeholder.
[[noreturn]] void fail(const QString& pattern, const QString& reason) {
  throw FormatError(QStringLiteral("Invalid regular expression /%1/: %2.").arg(pattern, reason));
}

Flags parseFlags(const QString& pattern, QStringView text) {
  Flags flags;
  for (const QChar c : text) {
    // The field doubles as the "already seen" mark: in "gg" the second g finds it true and is
    // refused, like an unknown letter, which gives a null pointer.
    bool* flag = c == u'g'   ? &flags.global
                 : c == u'i' ? &flags.ignoreCase
                 : c == u'm' ? &flags.multiline
                 : c == u's' ? &flags.dotAll
                 : c == u'u' ? &flags.unicode
                             : nullptr;
    if (!flag || *flag) {
      fail(pattern, QStringLiteral("unsupported or repeated flag \"%1\"").arg(c));
    }
    *flag = true;
  }
  return flags;
}

QString codePointEscape(char32_t codePoint) {
  return QStringLiteral("\\x{%1}").arg(QString::number(static_cast<uint>(codePoint), 16));
}

// General categories by their long names, which PCRE2 does not know.
const QHash<QString, QString>& categoryNames() {
  static const QHash<QString, QString> names{
      {QStringLiteral("Letter"), QStringLiteral("L")},
      {QStringLiteral("Cased_Letter"), QStringLiteral("L&")},
      {QStringLiteral("Uppercase_Letter"), QStringLiteral("Lu")},
      {QStringLiteral("Lowercase_Letter"), QStringLiteral("Ll")},
      {QStringLiteral("Titlecase_Letter"), QStringLiteral("Lt")},
      {QStringLiteral("Modifier_Letter"), QStringLiteral("Lm")},
      {QStringLiteral("Other_Letter"), QStringLiteral("Lo")},
      {QStringLiteral("Mark"), QStringLiteral("M")},
      {QStringLiteral("Combining_Mark"), QStringLiteral("M")},
      {QStringLiteral("Nonspacing_Mark"), QStringLiteral("Mn")},
      {QStringLiteral("Spacing_Mark"), QStringLiteral("Mc")},
      {QStringLiteral("Enclosing_Mark"), QStringLiteral("Me")},
      {QStringLiteral("Number"), QStringLiteral("N")},
      {QStringLiteral("Decimal_Number"), QStringLiteral("Nd")},
      {QStringLiteral("digit"), QStringLiteral("Nd")},
      {QStringLiteral("Letter_Number"), QStringLiteral("Nl")},
      {QStringLiteral("Other_Number"), QStringLiteral("No")},
      {QStringLiteral("Punctuation"), QStringLiteral("P")},
      {QStringLiteral("punct"), QStringLiteral("P")},
      {QStringLiteral("Connector_Punctuation"), QStringLiteral("Pc")},
      {QStringLiteral("Dash_Punctuation"), QStringLiteral("Pd")},
      {QStringLiteral("Open_Punctuation"), QStringLiteral("Ps")},
      {QStringLiteral("Close_Punctuation"), QStringLiteral("Pe")},
      {QStringLiteral("Initial_Punctuation"), QStringLiteral("Pi")},
      {QStringLiteral("Final_Punctuation"), QStringLiteral("Pf")},
      {QStringLiteral("Other_Punctuation"), QStringLiteral("Po")},
      {QStringLiteral("Symbol"), QStringLiteral("S")},
      {QStringLiteral("Math_Symbol"), QStringLiteral("Sm")},
      {QStringLiteral("Currency_Symbol"), QStringLiteral("Sc")},
      {QStringLiteral("Modifier_Symbol"), QStringLiteral("Sk")},
      {QStringLiteral("Other_Symbol"), QStringLiteral("So")},
      {QStringLiteral("Separator"), QStringLiteral("Z")},
      {QStringLiteral("Space_Separator"), QStringLiteral("Zs")},
      {QStringLiteral("Line_Separator"), QStringLiteral("Zl")},
      {QStringLiteral("Paragraph_Separator"), QStringLiteral("Zp")},
      {QStringLiteral("Other"), QStringLiteral("C")},
      {QStringLiteral("Control"), QStringLiteral("Cc")},
      {QStringLiteral("cntrl"), QStringLiteral("Cc")},
      {QStringLiteral("Format"), QStringLiteral("Cf")},
      {QStringLiteral("Unassigned"), QStringLiteral("Cn")},
      {QStringLiteral("Private_Use"), QStringLiteral("Co")},
      {QStringLiteral("Surrogate"), QStringLiteral("Cs")},
  };
  return names;
}

// Turns the text between the braces into PCRE2's form: "Script=Greek" becomes "sc:Greek",
// "gc=Letter" becomes "L", and "Lu" stays as it is. Unknown names pass through unchanged, which
// leaves it to PCRE2 to refuse them when the constructor compiles the pattern.
QString translateProperty(const QString& body) {
  const qsizetype equals = body.indexOf(QLatin1Char('='));
  if (equals < 0) {
    return categoryNames().value(body, body);
  }
  const QString name = body.left(equals);
  const QString value = body.mid(equals + 1);
  if (name == u"General_Category" || name == u"gc") {
    return categoryNames().value(value, value);
  }
  if (name == u"Script" || name == u"sc") {
    return QStringLiteral("sc:") + value;
  }
  if (name == u"Script_Extensions" || name == u"scx") {
    return QStringLiteral("scx:") + value;
  }
  return body;
}

// Rewrites a JavaScript pattern into PCRE2 syntax with the same meaning (see Regex).
class Translator {
 public:
  Translator(const QString& pattern, const Flags& flags) : in_(pattern), flags_(flags) {}

  // Each branch must move pos_ past what it has read, or the loop would not end. Quantifiers, "|"
  // and ")" take the last branch and are copied unchanged.
  QString run() {
    while (pos_ < in_.size()) {
      const QChar c = in_[pos_];
      if (c == u'\\') {
        out_ += escape(false);
      } else if (c == u'[') {
        out_ += characterClass();
      } else if (c == u'(') {
        group();
      } else if (c == u'.') {
        ++pos_;
        out_ += flags_.dotAll ? QStringLiteral("(?s:.)") : QStringLiteral("[^") + kLineTerminators + u']';
      } else if (c == u'^') {
        ++pos_;
        // The double negative reads "not preceded by a character other than a line terminator",
        // which also holds where nothing precedes. In "a\nb" it holds at 0 and 2, and its
        // counterpart for "$" at 1 and 3.
        out_ += flags_.multiline ? QStringLiteral("(?<![^") + kLineTerminators + QStringLiteral("])")
                                 : QStringLiteral("\\A");
      } else if (c == u'$') {
        ++pos_;
        out_ += flags_.multiline ? QStringLiteral("(?![^") + kLineTerminators + QStringLiteral("])")
                                 : QStringLiteral("\\z");
      } else {
        ++pos_;
        out_ += literal(c);
      }
    }
    return out_;
  }

 private:
  // Without "u", JavaScript's case-insensitive matching never maps a non-ASCII letter onto an ASCII
  // one, while PCRE2 folds U+017F (long s) with s and U+212A (Kelvin sign) with k.
  QString literal(QChar c) const {
    if (flags_.ignoreCase && !flags_.unicode) {
      switch (c.unicode()) {
        case u's':
        case u'S':
          // The inner group switches case folding off, so both ASCII cases are listed to let "s"
          // still match "S". The group also keeps a quantifier that follows applying to the whole
          // letter.
          return QStringLiteral("(?-i:[sS])");
        case u'k':
        case u'K':
          return QStringLiteral("(?-i:[kK])");
        case 0x017F:
        case 0x212A:
          return QStringLiteral("(?-i:") + c + u')';
        default:
          break;
      }
    }
    return QString(c);
  }

  void group() {
    // Group names and the other "(?" forms are copied as they are; PCRE2 reads them alike.
    static const QRegularExpression namedGroup(QStringLiteral("\\A\\(\\?<[A-Za-z_$][A-Za-z0-9_$]*>"));
    const auto named = namedGroup.match(in_, pos_, QRegularExpression::NormalMatch,
                                        QRegularExpression::AnchorAtOffsetMatchOption);
    if (named.hasMatch()) {
      out_ += named.captured(0);
      pos_ += named.capturedLength(0);
      return;
    }
    // Only the parenthesis is consumed here; the "?:" or "?=" that may follow goes back through
    // run as plain characters.
    out_ += u'(';
    ++pos_;
  }

  // Reads exactly the given number of hex digits, and fails when the pattern ends too soon.
  // Callers must look at ok, since 0 is both the failure result and a valid value.
  char32_t readHex(qsizetype from, qsizetype digits, bool* ok) const {
    *ok = from + digits <= in_.size();
    for (qsizetype i = from; *ok && i < from + digits; ++i) {
      const QChar c = in_[i];
      *ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    return *ok ? in_.mid(from, digits).toUInt(nullptr, 16) : 0;
  }

  // "\u" escapes: a surrogate pair written as two escapes is one code point; a lone surrogate can
  // never match a valid subject.
  QString unicodeEscape() {
    bool ok = false;
    if (flags_.unicode && pos_ + 2 < in_.size() && in_[pos_ + 2] == u'{') {
      const qsizetype close = in_.indexOf(u'}', pos_ + 3);
      // Without a closing brace ok stays false, so the check below refuses that case together with
      // bad digits and values beyond the last Unicode code point.
      const char32_t codePoint = close < 0 ? 0 : in_.mid(pos_ + 3, close - pos_ - 3).toUInt(&ok, 16);
      if (!ok || codePoint > 0x10FFFF) {
        fail(in_, QStringLiteral("bad \\u{...} escape"));
      }
      pos_ = close + 1;
      return codePointEscape(codePoint);
    }
    const char32_t unit = readHex(pos_ + 2, 4, &ok);
    if (!ok) {
      if (flags_.unicode) {
        fail(in_, QStringLiteral("bad \\u escape"));
      }
      pos_ += 2;
      return QStringLiteral("u");
    }
    pos_ += 6;
    if (QChar::isHighSurrogate(unit) && in_.mid(pos_, 2) == u"\\u") {
      bool lowOk = false;
      const char32_t low = readHex(pos_ + 2, 4, &lowOk);
      if (lowOk && QChar::isLowSurrogate(low)) {
        pos_ += 6;
        return codePointEscape(
            QChar::surrogateToUcs4(static_cast<char16_t>(unit), static_cast<char16_t>(low)));
      }
    }
    if (QChar::isSurrogate(unit)) {
      // An empty negative lookahead fails at every position.
      return QStringLiteral("(?!)");
    }
    return codePointEscape(unit);
  }

  QString propertyEscape() {
    const QChar kind = in_[pos_ + 1];
    if (pos_ + 2 >= in_.size() || in_[pos_ + 2] != u'{') {
      fail(in_, QStringLiteral("bad \\%1 escape").arg(kind));
    }
    const qsizetype close = in_.indexOf(u'}', pos_ + 3);
    if (close < 0) {
      fail(in_, QStringLiteral("bad \\%1 escape").arg(kind));
    }
    // The body starts after the three characters "\p{". Both \p and \P keep their own letter, so
    // the negated form needs no separate handling.
    const QString body = in_.mid(pos_ + 3, close - pos_ - 3);
    pos_ = close + 1;
    return QStringLiteral("\\") + kind + u'{' + translateProperty(body) + u'}';
  }

  // Translates the escape at pos_. Inside a class \s and \S are reported through the out-parameters
  // instead of being written.
  QString escape(bool inClass, bool* space = nullptr, bool* nonSpace = nullptr) {
    // This check lets everything below read the character after the backslash without testing the
    // bounds again.
    if (pos_ + 1 >= in_.size()) {
      fail(in_, QStringLiteral("\\ at end of pattern"));
    }
    const QChar c = in_[pos_ + 1];
    switch (c.unicode()) {
      case u's':
      case u'S':
        pos_ += 2;
        if (inClass) {
          *(c == u's' ? space : nonSpace) = true;
          // The empty result adds nothing to the members; characterClass acts on the two
          // out-parameters once it has read the whole class.
          return {};
        }
        return (c == u's' ? QStringLiteral("[") : QStringLiteral("[^")) + kSpaceMembers + u']';
      case u'v':
        pos_ += 2;
        // In PCRE2 \v is a class of all vertical white space, so the single character is written
        // by its code.
        return QStringLiteral("\\x{0B}");
      case u'u':
        return unicodeEscape();
      case u'p':
      case u'P':
        // Without "u" JavaScript reads \p as the plain letter p, while PCRE2 would look for a
        // property.
        if (flags_.unicode) {
          return propertyEscape();
        }
        pos_ += 2;
        return QString(c);
      case u'0':
        if (pos_ + 2 >= in_.size() || !in_[pos_ + 2].isDigit()) {
          pos_ += 2;
          return QStringLiteral("\\x{0}");
        }
        break;
      case u'k':
        if (pos_ + 2 < in_.size() && in_[pos_ + 2] == u'<' && !inClass) {
          const qsizetype close = in_.indexOf(u'>', pos_);
          if (close > 0) {
            // The reference is copied whole. Read character by character with "i" set, an "s" or
            // "k" in the name would be rewritten by literal and the name broken.
            const QString reference = in_.mid(pos_, close - pos_ + 1);
            pos_ = close + 1;
            return reference;
          }
        }
        break;
      // \d, \w and \b keep to ASCII in PCRE2 because the constructor never sets
      // UseUnicodePropertiesOption.
      case u'd':
      case u'D':
      case u'w':
      case u'W':
      case u'b':
      case u'B':
      case u'n':
      case u'r':
      case u't':
      case u'f':
      case u'c':
        pos_ += 2;
        return QStringLiteral("\\") + c;
      case u'x': {
        bool ok = false;
        // Only the validity counts here, as the four characters are copied unchanged. With fewer
        // than two hex digits, as in "\x4", PCRE2 would still read a code, so that case goes on to
        // the unknown escapes below.
        readHex(pos_ + 2, 2, &ok);
        if (ok) {
          const QString hex = in_.mid(pos_, 4);
          pos_ += 4;
          return hex;
        }
        break;
      }
      default:
        break;
    }
    // Takes the backslash with all the digits after it, so that "\12" reaches PCRE2 as one escape.
    if (c.isDigit() && c != u'0' && !inClass) {
      qsizetype digitsEnd = pos_ + 1;
      while (digitsEnd < in_.size() && in_[digitsEnd].isDigit()) {
        ++digitsEnd;
      }
      const QString reference = in_.mid(pos_, digitsEnd - pos_);
      pos_ = digitsEnd;
      return reference;
    }
    pos_ += 2;
    if (c.isLetterOrNumber()) {
      // Without "u" an unknown escape such as \A or \Q is the letter itself; PCRE2 would read a command.
      if (flags_.unicode) {
        fail(in_, QStringLiteral("unknown escape \\%1").arg(c));
      }
      // Inside a class the "(?-i:...)" that literal may write would be read as single members, so
      // the bare letter is used there.
      return inClass ? QString(c) : literal(c);
    }
    // A backslash before punctuation makes it a literal character in PCRE2 too, so "\." and "\/"
    // can stay as they are.
    return QStringLiteral("\\") + c;
  }

  // This and the next test expect pos_ to stand on the hyphen and look only at what follows it.
  bool hyphenIsLast() const { return pos_ + 1 < in_.size() && in_[pos_ + 1] == u']'; }
  bool nextIsSpaceEscape() const {
    return pos_ + 2 < in_.size() && in_[pos_ + 1] == u'\\' &&
           (in_[pos_ + 2] == u's' || in_[pos_ + 2] == u'S');
  }

  // Collects the members first and picks the form of the result at the end, because \S cannot
  // simply be added to a list of members. On entry pos_ stands on the "[".
  QString characterClass() {
    ++pos_;
    bool negated = false;
    if (pos_ < in_.size() && in_[pos_] == u'^') {
      negated = true;
      ++pos_;
    }
    QString members;
    bool space = false;
    bool nonSpace = false;
    bool afterSpaceEscape = false;
    while (true) {
      if (pos_ >= in_.size()) {
        fail(in_, QStringLiteral("missing ]"));
      }
      const QChar c = in_[pos_];
      // The first unescaped "]" closes the class, even directly after "[" or "[^", where PCRE2
      // would take it as a member.
      if (c == u']') {
        ++pos_;
        break;
      }
      // Worked out before escape moves pos_, then kept for the next round. In "[\s-a]" the hyphen
      // follows \s, so the members become "\-a" and the white space is added after them.
      const bool spaceEscape =
          c == u'\\' && pos_ + 1 < in_.size() && (in_[pos_ + 1] == u's' || in_[pos_ + 1] == u'S');
      if (c == u'-' && (afterSpaceEscape || hyphenIsLast() || nextIsSpaceEscape())) {
        // \s and \S are written at the end of the class, so a hyphen beside one, or one that ends the
        // class, would otherwise join whatever stands next to it into a range.
        members += QStringLiteral("\\-");
        ++pos_;
      } else if (c == u'\\') {
        members += escape(true, &space, &nonSpace);
      } else if (c == u'[') {
        // PCRE2 would read "[:", "[." and "[=" as the start of a POSIX class.
        members += QStringLiteral("\\[");
        ++pos_;
      } else {
        members += c;
        ++pos_;
      }
      afterSpaceEscape = spaceEscape;
    }
    if (space) {
      members += kSpaceMembers;
    }
    // With \S the class becomes a choice: "[\Sx]" is a non-space or "[x]", and "[^\Sx]" is a white
    // space character that is not "x". In "[\s\S]" the members are the white space itself, so the
    // two halves together match anything. The groups do not capture, which leaves the numbering of
    // the pattern's own groups alone.
    if (nonSpace) {
      // With no other members "(?!)" stands in as the alternative that never matches. In the
      // negated form the lookahead around it then always succeeds, and "[^\S]" is plain white
      // space.
      const QString others =
          members.isEmpty() ? QStringLiteral("(?!)") : QStringLiteral("[") + members + u']';
      return negated ? QStringLiteral("(?:(?!") + others + QStringLiteral(")[") + kSpaceMembers +
                           QStringLiteral("])")
                     : QStringLiteral("(?:[^") + kSpaceMembers + QStringLiteral("]|") + others + u')';
    }
    if (members.isEmpty()) {
      return negated ? QStringLiteral("(?s:.)") : QStringLiteral("(?!)");
    }
    return (negated ? QStringLiteral("[^") : QStringLiteral("[")) + members + u']';
  }

  // Both are references, so the pattern and the flags must outlive the Translator.
  const QString& in_;
  const Flags& flags_;
  // The next character to read. Methods that translate a piece start here and leave it just past
  // that piece.
  qsizetype pos_ = 0;
  QString out_;
};

// QChar::isDigit also accepts the digits of other scripts, which must not count as group numbers
// in a replacement.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// PCRE2 refuses a subject with unpaired surrogates; U+FFFD in their place keeps every index.
QString matchableSubject(const QString& text) {
  // Read through a const view, so that a text without lone surrogates (nearly every one) is shared
  // rather than copied.
  QString subject = text;
  // It keeps pointing into text, so it stays valid when the first write below gives subject its
  // own copy.
  const QChar* chars = text.constData();
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (chars[i].isHighSurrogate() && i + 1 < text.size() && chars[i + 1].isLowSurrogate()) {
      ++i;
    } else if (chars[i].isSurrogate()) {
      subject[i] = QChar(QChar::ReplacementCharacter);
    }
  }
  return subject;
}

}  // namespace

RegexMatch::RegexMatch(QString subject, QRegularExpressionMatch match)
    : subject_(std::move(subject)), match_(std::move(match)) {}

// Cut from the original text by index, since the text held by match_ may have U+FFFD in place of
// lone surrogates. A group that took no part starts at -1.
QString RegexMatch::captured(int group) const {
  const qsizetype from = match_.capturedStart(group);
  return from < 0 ? QString() : subject_.mid(from, match_.capturedLength(group));
}

QString RegexMatch::captured(const QString& name) const {
  const qsizetype from = match_.capturedStart(name);
  return from < 0 ? QString() : subject_.mid(from, match_.capturedLength(name));
}

Regex::Regex(const QString& pattern, QStringView flags) : source_(pattern), flags_(flags.toString()) {
  const Flags parsed = parseFlags(pattern, flags);
  global_ = parsed.global;
  const QString translated = Translator(pattern, parsed).run();
  // The rewritten pattern already carries the meaning of "m" and "s"; setting the matching options
  // as well is not needed.
  compiled_ = QRegularExpression(translated, parsed.ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                                               : QRegularExpression::NoPatternOption);
  if (!compiled_.isValid()) {
    // The message shows the pattern as the caller wrote it, with PCRE2's reason for refusing the
    // translated one.
    fail(pattern, compiled_.errorString());
  }
  // Compiles now rather than at the first match.
  compiled_.optimize();
}

// Starts at 0 on every call, even with "g", where JavaScript would go on from lastIndex.
bool Regex::test(const QString& text) const { return match(text).has_value(); }

std::optional<RegexMatch> Regex::match(const QString& text, qsizetype from) const {
  // A start equal to the length is allowed, because an empty match can still be found at the end.
  if (from > text.size()) {
    return std::nullopt;
  }
  QRegularExpressionMatch found =
      compiled_.match(matchableSubject(text), from, QRegularExpression::NormalMatch,
                      QRegularExpression::DontCheckSubjectStringMatchOption);
  if (!found.hasMatch()) {
    return std::nullopt;
  }
  RegexMatch result(text, std::move(found));
  // Set from the compiled pattern, because the match itself knows only the last group that
  // captured something.
  result.groupCount_ = compiled_.captureCount();
  return result;
}

// Returns every match whether or not the pattern has "g".
std::vector<RegexMatch> Regex::matchAll(const QString& text) const { return matches(text, true); }

std::vector<RegexMatch> Regex::matches(const QString& text, bool all) const {
  const QString subject = matchableSubject(text);
  std::vector<RegexMatch> found;
  qsizetype from = 0;
  // The end position is searched too: "x*" on "ab" gives empty matches at 0, 1 and 2, then from
  // becomes 3 and the loop ends.
  while (from <= subject.size()) {
    // The subject holds no lone surrogate any more: without the check PCRE2 would scan the whole rest of
    // it again before each match, which makes many matches in a long text cost quadratic time.
    QRegularExpressionMatch next = compiled_.match(subject, from, QRegularExpression::NormalMatch,
                                                   QRegularExpression::DontCheckSubjectStringMatchOption);
    if (!next.hasMatch()) {
      break;
    }
    RegexMatch match(text, std::move(next));
    match.groupCount_ = compiled_.captureCount();
    from = match.end();
    // An empty match ends where it began, so without this step the same one would be found
    // forever.
    if (match.length() == 0) {
      // Step over a whole surrogate pair: PCRE2 cannot start inside one.
      const bool pair =
          from + 1 < subject.size() && subject[from].isHighSurrogate() && subject[from + 1].isLowSurrogate();
      from += pair ? 2 : 1;
    }
    found.push_back(std::move(match));
    if (!all) {
      break;
    }
  }
  return found;
}

QString Regex::replace(const QString& text, const QString& replacement) const {
  return replace(text, [&](const RegexMatch& match) { return expand(match, replacement); });
}

QString Regex::replace(const QString& text, const std::function<QString(const RegexMatch&)>& replacer) const {
  // Only here does "g" decide between one match and all of them.
  const std::vector<RegexMatch> found = matches(text, global_);
  if (found.empty()) {
    return text;
  }
  QString result;
  qsizetype copied = 0;
  for (const RegexMatch& match : found) {
    // Copies the stretch between the last match and this one from the original text. For "a1b2"
    // with /\d/g and "#" the pieces are "a", "#", "b", "#".
    result += QStringView(text).mid(copied, match.start() - copied);
    result += replacer(match);
    copied = match.end();
  }
  result += QStringView(text).mid(copied);
  return result;
}

// Scans the replacement once, so a "$" inside inserted text is not expanded again. Each branch
// leaves i on the last character it used, and the loop steps past it.
QString Regex::expand(const RegexMatch& match, const QString& replacement) const {
  const int groups = compiled_.captureCount();
  // The list has an empty entry for each unnamed group, so the joined text is empty exactly when
  // no group has a name. "$<" then stays as written.
  const bool hasNames = !compiled_.namedCaptureGroups().join(QString()).isEmpty();
  QString out;
  for (qsizetype i = 0; i < replacement.size(); ++i) {
    const QChar c = replacement[i];
    if (c != u'$' || i + 1 >= replacement.size()) {
      out += c;
      continue;
    }
    const QChar next = replacement[i + 1];
    if (next == u'$') {
      out += u'$';
      ++i;
    } else if (next == u'&') {
      out += match.captured(0);
      ++i;
    } else if (next == u'`') {
      out += match.subject().left(match.start());
      ++i;
    } else if (next == u'\'') {
      out += match.subject().mid(match.end());
      ++i;
    } else if (isAsciiDigit(next)) {
      const int one = next.digitValue();
      const bool twoDigits = i + 2 < replacement.size() && isAsciiDigit(replacement[i + 2]);
      const int two = twoDigits ? one * 10 + replacement[i + 2].digitValue() : -1;
      // Two digits win if such a group exists: with 12 groups "$12" is group 12, with 3 it is
      // group 1 followed by "2". "$01" is group 1, while "$0" stays as written.
      if (two >= 1 && two <= groups) {
        out += match.captured(two);
        i += 2;
      } else if (one >= 1 && one <= groups) {
        out += match.captured(one);
        i += 1;
      } else {
        out += c;
      }
    } else if (next == u'<' && hasNames) {
      const qsizetype close = replacement.indexOf(u'>', i + 2);
      if (close < 0) {
        out += c;
        continue;
      }
      // A name the pattern does not have yields an empty text, like a group that took no part.
      out += match.captured(replacement.mid(i + 2, close - i - 2));
      i = close;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace foundation
