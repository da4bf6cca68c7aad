#include "varnel/browser/widgets/assistant/markdown_inline_spans.h"

#include <algorithm>

namespace varnel::browser {

namespace {

// Nesting deeper than this in a link's address is not followed.
constexpr int kDeepestParentheses = 32;
// A closing run whose partner is not among this many openers is not followed: the text is read in linear
// time, whatever its runs.
constexpr qsizetype kLongestSearch = 64;

char32_t codePointBefore(QStringView text, qsizetype at) {
  const QChar low = text.at(at - 1);
  if (low.isLowSurrogate() && at >= 2 && text.at(at - 2).isHighSurrogate())
    return QChar::surrogateToUcs4(text.at(at - 2), low);
  return low.unicode();
}

char32_t codePointAt(QStringView text, qsizetype at) {
  const QChar high = text.at(at);
  if (high.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
    return QChar::surrogateToUcs4(high, text.at(at + 1));
  return high.unicode();
}

bool isAsciiPunctuation(char32_t c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// Whitespace as the reader sees it: ASCII blanks, line ends, and the space separators.
bool isSpace(char32_t c) {
  if (c < 0x80) return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  return QChar::category(c) == QChar::Separator_Space;
}

// What stands beside a run of markers, as the reader ranks it: 0 whitespace or the edge of the text,
// 1 punctuation, 2 anything else.
int rank(std::optional<char32_t> c) {
  if (!c || isSpace(*c)) return 0;
  if (*c < 0x80) return isAsciiPunctuation(*c) ? 1 : 2;
  switch (QChar::category(*c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
      return 1;
    default:
      return 2;
  }
}

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool isMailNameCharacter(QChar c) {
  return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'+' || c == u'-';
}

// The rule of three, for "*": a run that stands inside a word pairs with another only when their lengths
// do not add up to a multiple of three, unless the opener's length is one.
bool pairs(const QChar mark, qsizetype openerLength, bool openerIntraword, qsizetype closerLength,
           bool closerIntraword) {
  if (mark == u'_') return true;
  return openerLength % 3 == 0 || (openerLength + closerLength) % 3 != 0 ||
         (!openerIntraword && !closerIntraword);
}

}  // namespace

MarkdownInlineSpans::MarkdownInlineSpans(QStringView text) : text_(text) {}

bool MarkdownInlineSpans::closedAt(qsizetype at) {
  while (!unsure_ && next_ < at) step();
  const bool insideAddress = at > addressFrom_ && at < wordEnd_;
  return !unsure_ && next_ == at && !bracket_ && openers_.isEmpty() && !insideAddress;
}

void MarkdownInlineSpans::step() {
  const QChar c = text_.at(next_);
  if (isSpace(c.unicode())) {
    ++next_;
    return;
  }
  if (next_ >= wordEnd_) enterWord();
  switch (c.unicode()) {
    case u'\\':
      readEscape();
      return;
    case u'`':
      readCode();
      return;
    case u'*':
    case u'_':
    case u'~':
      readRun();
      return;
    case u'<':
      readAngle();
      return;
    case u'[':
      openBracket(1);
      return;
    case u'!':
      if (next_ + 1 < text_.size() && text_.at(next_ + 1) == u'[') {
        openBracket(2);
      } else {
        ++next_;
      }
      return;
    case u']':
      closeBracket();
      return;
    default:
      ++next_;
  }
}

// An address written out (a scheme and "://", "www.", or a mail address) runs to the end of its word,
// and a marker inside it marks nothing: the reader takes the address whole.
void MarkdownInlineSpans::enterWord() {
  qsizetype end = next_;
  while (end < text_.size() && !isSpace(text_.at(end).unicode())) ++end;
  wordEnd_ = end;
  const QStringView word = text_.mid(next_, end - next_);
  qsizetype from = word.size();
  if (const qsizetype scheme = word.indexOf(u"://"); scheme >= 0) {
    qsizetype start = scheme;
    while (start > 0 && isAsciiLetter(word.at(start - 1))) --start;
    from = std::min(from, start);
  }
  if (const qsizetype www = word.indexOf(u"www.", 0, Qt::CaseInsensitive); www >= 0)
    from = std::min(from, www);
  if (const qsizetype at = word.indexOf(u'@'); at >= 0) {
    qsizetype start = at;
    while (start > 0 && isMailNameCharacter(word.at(start - 1))) --start;
    from = std::min(from, start);
  }
  addressFrom_ = next_ + from;
}

void MarkdownInlineSpans::readEscape() {
  const bool escapes = next_ + 1 < text_.size() && isAsciiPunctuation(text_.at(next_ + 1).unicode());
  next_ += escapes ? 2 : 1;
}

// A run of backticks opens code that the next run of the same length closes; until one does, it may.
// Code that runs over a line end is not followed: the reader shows its closing backticks in some texts
// and not in others.
void MarkdownInlineSpans::readCode() {
  qsizetype runEnd = next_;
  while (runEnd < text_.size() && text_.at(runEnd) == u'`') ++runEnd;
  const qsizetype length = runEnd - next_;
  for (qsizetype at = runEnd; at < text_.size();) {
    if (text_.at(at) == u'\n') break;
    if (text_.at(at) != u'`') {
      ++at;
      continue;
    }
    qsizetype end = at;
    while (end < text_.size() && text_.at(end) == u'`') ++end;
    if (end - at == length) {
      next_ = end;
      return;
    }
    at = end;
  }
  unsure_ = true;
}

void MarkdownInlineSpans::readRun() {
  if (next_ >= addressFrom_) {
    unsure_ = true;
    return;
  }
  const QChar mark = text_.at(next_);
  qsizetype end = next_;
  while (end < text_.size() && text_.at(end) == mark) ++end;
  const qsizetype length = end - next_;
  const int before = rank(next_ > 0 ? std::optional(codePointBefore(text_, next_)) : std::nullopt);
  const int after = rank(end < text_.size() ? std::optional(codePointAt(text_, end)) : std::nullopt);
  next_ = end;
  if (mark == u'~') {
    // Strikethrough takes runs of one or two that touch text; how the reader pairs them depends on the
    // runs that come after, up to the paragraph's end.
    unsure_ = length <= 2 && (before != 0 || after != 0);
    return;
  }
  // An underscore between two letters or digits is part of the word.
  if (mark == u'_' && before == 2 && after == 2) return;
  const bool mayClose = before > 0 && before >= after;
  const bool mayOpen = after > 0 && after >= before;
  runInBracket_ = runInBracket_ || bracket_.has_value();
  const Opener run{mark, length, length, before == 2 && after == 2};
  if (mayClose) {
    close(run, mayOpen);
  } else if (mayOpen) {
    openers_.append(run);
  }
}

// Pairs a closing run as the reader does, with the latest opener of the same mark that the rule of three
// allows. The openers after the partner are dropped, as the reader drops them; what is left of a longer
// run closes on, or opens.
void MarkdownInlineSpans::close(Opener closer, bool mayOpen) {
  while (closer.count > 0) {
    const std::optional<qsizetype> partner = partnerOf(closer);
    if (unsure_) return;
    if (!partner) break;
    openers_.resize(*partner + 1);
    Opener& opener = openers_.last();
    const qsizetype used = std::min(opener.count, closer.count);
    opener.count -= used;
    closer.count -= used;
    if (opener.count == 0) openers_.removeLast();
  }
  if (closer.count > 0 && mayOpen) openers_.append(closer);
}

// Where the partner of `closer` stands among the openers, looking no further down than the open bracket.
std::optional<qsizetype> MarkdownInlineSpans::partnerOf(const Opener& closer) {
  const qsizetype bottom = bracket_.value_or(0);
  const qsizetype candidates = openers_.size() - bottom;
  for (qsizetype step = 0; step < candidates; ++step) {
    if (step == kLongestSearch) {
      unsure_ = true;
      return std::nullopt;
    }
    const qsizetype at = openers_.size() - 1 - step;
    const Opener& opener = openers_.at(at);
    if (opener.mark == closer.mark &&
        pairs(closer.mark, opener.length, opener.intraword, closer.length, closer.intraword)) {
      return at;
    }
  }
  return std::nullopt;
}

// "<" before an address or a mail address makes it a link, whose markers mark nothing.
void MarkdownInlineSpans::readAngle() {
  for (qsizetype at = next_ + 1; at < text_.size(); ++at) {
    const QChar c = text_.at(at);
    if (c == u'>' || isSpace(c.unicode())) break;
    if (c == u'*' || c == u'_' || c == u'~' || c == u'`' || c == u'[' || c == u']') {
      unsure_ = true;
      return;
    }
  }
  ++next_;
}

void MarkdownInlineSpans::openBracket(qsizetype width) {
  if (bracket_) {
    unsure_ = true;
    return;
  }
  bracket_ = openers_.size();
  next_ += width;
}

// "](" with an address that has no space, quote or angle bracket, and whose parentheses balance, makes
// the bracket a link: the markers inside its text paired among themselves, and those left unpaired
// are gone. Any other "](" might still be a link, or not.
void MarkdownInlineSpans::closeBracket() {
  ++next_;
  if (!bracket_) return;
  const qsizetype bottom = *std::exchange(bracket_, std::nullopt);
  if (next_ >= text_.size() || text_.at(next_) != u'(') {
    // Not a link: the reader pairs the runs inside it with those outside, which were kept apart here.
    unsure_ = std::exchange(runInBracket_, false);
    return;
  }
  runInBracket_ = false;
  int depth = 0;
  for (qsizetype at = next_; at < text_.size(); ++at) {
    const QChar c = text_.at(at);
    if (c == u'\\' && at + 1 < text_.size() && isAsciiPunctuation(text_.at(at + 1).unicode())) {
      ++at;
    } else if (c == u'(') {
      if (++depth > kDeepestParentheses) break;
    } else if (c == u')') {
      if (--depth == 0) {
        openers_.resize(bottom);
        next_ = at + 1;
        return;
      }
    } else if (c.unicode() < 0x20 || isSpace(c.unicode()) || c == u'<' || c == u'"' || c == u'\'' ||
               c == u'`') {
      break;
    }
  }
  unsure_ = true;
}

}  // namespace varnel::browser
