#include "varnel/agent/answer_link_presentation.h"

#include "foundation/regex.h"

#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

namespace varnel::agent {

namespace {

using foundation::Regex;

enum class Section { none, sources, links };

// Adds the link unless its address is listed already.
void addOnce(QList<AnswerLink>& list, const AnswerLink& link) {
  for (const AnswerLink& known : list) {
    if (known.url == link.url) return;
  }
  list.append(link);
}

// Which lines are code: fenced blocks (``` or ~~~, closed by a run at least as long) and lines
// indented by four spaces or a tab. An unclosed fence runs to the end.
std::vector<bool> codeLines(const QStringList& lines) {
  static const Regex kFence(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
  std::vector<bool> code(static_cast<std::size_t>(lines.size()), false);
  std::optional<QString> open;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    const auto fence = kFence.match(line);
    if (open) {
      code[i] = true;
      if (fence && fence->captured(1).startsWith(open->front()) && fence->length(1) >= open->size())
        open.reset();
    } else if (fence) {
      code[i] = true;
      open = fence->captured(1);
    } else {
      code[i] = line.startsWith(QLatin1String("    ")) || line.startsWith(QLatin1Char('\t'));
    }
  }
  return code;
}

// A line that is nothing but a link, after one list marker: a Markdown link or a bare address.
std::optional<AnswerLink> standalone(const QString& line) {
  static const Regex kMarker(QStringLiteral("^(?:[-*+]\\s+|\\d+[.)]\\s+)"));
  static const Regex kMarkdown(QStringLiteral("^\\[([^\\]\\r\\n]*)\\]\\((https?://\\S+)\\)$"));
  static const Regex kBare(QStringLiteral("^(?:<(https?://[^\\s<>]+)>|(https?://[^\\s<>]+))$"));
  const QString rest = kMarker.replace(line.trimmed(), QString());
  if (const auto link = kMarkdown.match(rest)) return AnswerLink::make(link->captured(2), link->captured(1));
  if (const auto bare = kBare.match(rest)) {
    return AnswerLink::make(bare->matched(1) ? bare->captured(1) : bare->captured(2), QString());
  }
  return std::nullopt;
}

Section sectionOf(const QString& line) {
  static const Regex kHashes(QStringLiteral("^#{1,6}\\s*"));
  static const Regex kEmphasis(QStringLiteral("\\*\\*|__"), u"g");
  static const Regex kColon(QStringLiteral(":\\s*$"));
  QString name = kHashes.replace(line.trimmed(), QString());
  name = kColon.replace(kEmphasis.replace(name, QString()), QString()).trimmed().toLower();
  if (name == QLatin1String("sources")) return Section::sources;
  if (name == QLatin1String("links")) return Section::links;
  return Section::none;
}

bool isHeading(const QString& line) {
  static const Regex kHeading(QStringLiteral("^ {0,3}#{1,6}\\s"));
  return kHeading.test(line);
}

// The links inside a line of text; inline code spans are blanked out first, so links in them are not.
void inlineLinks(const QString& line, QList<AnswerLink>& links) {
  static const Regex kCodeSpan(QStringLiteral("`+[^`]*`+"), u"g");
  static const Regex kMarkdown(QStringLiteral("(?<!!)\\[([^\\]\\r\\n]*)\\]\\((https?://[^\\s)]+)\\)"), u"g");
  static const Regex kAutolink(QStringLiteral("<(https?://[^\\s<>]+)>"), u"g");
  const QString text = kCodeSpan.replace(
      line, [](const foundation::RegexMatch& span) { return QString(span.length(), QLatin1Char(' ')); });
  for (const auto& match : kMarkdown.matchAll(text)) {
    if (const auto link = AnswerLink::make(match.captured(2), match.captured(1))) addOnce(links, *link);
  }
  for (const auto& match : kAutolink.matchAll(text)) {
    if (const auto link = AnswerLink::make(match.captured(1), QString())) addOnce(links, *link);
  }
}

// What the rules above make of one line of text outside code.
struct LineFacts {
  Section section = Section::none;
  bool heading = false;
  std::optional<AnswerLink> standalone{};
  QList<AnswerLink> inlineLinks{};
};

// A streamed answer is read again with every piece, and all but its last lines were read before: the
// facts of a line are kept, a bounded number of lines per thread.
const LineFacts& factsOf(const QString& line) {
  static constexpr qsizetype kKept = 4096;
  thread_local QHash<QString, LineFacts> kept;
  if (const auto found = kept.constFind(line); found != kept.constEnd()) return *found;
  if (kept.size() >= kKept) kept.clear();
  LineFacts facts;
  facts.section = sectionOf(line);
  facts.heading = isHeading(line);
  facts.standalone = standalone(line);
  if (!facts.standalone) inlineLinks(line, facts.inlineLinks);
  return *kept.insert(line, std::move(facts));
}

}  // namespace

AnswerLinkPresentation AnswerLinkPresentation::parse(const QString& answer) {
  AnswerLinkPresentation result;
  const QStringList lines = answer.split(QLatin1Char('\n'));
  const std::vector<bool> code = codeLines(lines);
  std::vector<bool> removed(code.size(), false);
  const auto isBoundary = [&](qsizetype at) {
    if (code[at]) return false;
    const LineFacts& facts = factsOf(lines.at(at));
    return facts.section != Section::none || facts.heading;
  };

  qsizetype i = 0;
  while (i < lines.size()) {
    const Section section = code[i] ? Section::none : factsOf(lines.at(i)).section;
    if (section == Section::none) {
      ++i;
      continue;
    }
    qsizetype end = i + 1;
    QList<AnswerLink> found;
    bool onlyLinks = true;
    for (; end < lines.size() && !isBoundary(end); ++end) {
      if (lines.at(end).trimmed().isEmpty()) continue;
      const std::optional<AnswerLink> link = code[end] ? std::nullopt : factsOf(lines.at(end)).standalone;
      if (!link) onlyLinks = false;
      if (link) found.append(*link);
    }
    if (!onlyLinks || found.isEmpty()) {
      ++i;
      continue;
    }
    for (const AnswerLink& link : found)
      addOnce(section == Section::sources ? result.sourceLinks : result.links, link);
    for (qsizetype at = i; at < end; ++at) removed[at] = true;
    i = end;
  }

  QStringList body;
  for (qsizetype at = 0; at < lines.size(); ++at) {
    if (removed[at]) continue;
    if (!code[at]) {
      const LineFacts& facts = factsOf(lines.at(at));
      if (facts.standalone) {
        addOnce(result.links, *facts.standalone);
        continue;
      }
      for (const AnswerLink& link : facts.inlineLinks) addOnce(result.links, link);
    }
    body.append(lines.at(at));
  }
  result.body = body.size() == lines.size() ? answer : body.join(QLatin1Char('\n'));
  return result;
}

}  // namespace varnel::agent
