/*
 * Turns a message into what its answer shows around the text: the body, the link and source lists,
 * follow-up suggestions, domain labels and the height of the resource sheet. The parsed content's
 * source links are merged into the message's own sources first, because the links of the text are
 * then looked up in that merged list. Nothing is kept between calls.
 */
#include "varnel/browser/widgets/assistant/answer_resources.h"

#include "foundation/url.h"
#include "varnel/agent/answer_link_presentation.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace varnel::browser {

namespace {

QString shownHostOf(const QString& url) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  return parsed ? foundation::shownHost(*parsed) : QString();
}

// Compares addresses as exact strings, so two spellings of one page count as two sources. The
// pointer leads into `sources` and holds only until that list changes.
const AISource* findByUrl(const QList<AISource>& sources, const QString& url) {
  const auto found =
      std::find_if(sources.begin(), sources.end(), [&](const AISource& s) { return s.url == url; });
  return found == sources.end() ? nullptr : &*found;
}

}  // namespace

AnswerResources answerResources(const AIMessage& message) {
  const auto presentation = agent::AnswerLinkPresentation::parse(message.content);
  AnswerResources resources;
  resources.body = presentation.body;
  resources.sources = message.sources.value_or(QList<AISource>{});
  for (const agent::AnswerLink& link : presentation.sourceLinks) {
    // The search runs on the list as it grows, so an address listed twice in the text is added
    // once.
    if (!findByUrl(resources.sources, link.url))
      resources.sources.append({link.title, link.url, shownHostOf(link.url)});
  }
  for (const agent::AnswerLink& link : presentation.links) {
    const AISource* source = findByUrl(resources.sources, link.url);
    resources.links.append(source ? *source : AISource{link.title, link.url, link.domain()});
  }
  return resources;
}

QStringList answerFollowUps(const AIMessage& message) {
  // Tested before the sources, so such a task gets no suggestions even when its message carries
  // some.
  if (message.taskProgress && message.taskProgress->savedOnly) return {};
  if (message.sources && !message.sources->isEmpty())
    return {QStringLiteral("Go deeper"), QStringLiteral("Compare sources"), QStringLiteral("Key takeaways")};
  return {QStringLiteral("Summarize more"), QStringLiteral("Key takeaways"),
          QStringLiteral("Explain simply")};
}

QString answerUtteranceId(const AIMessage& message) { return QString::number(message.timestamp.count()); }

QString sourceDisplayDomain(const AISource& source) {
  return source.domain.isEmpty() ? shownHostOf(source.url) : source.domain;
}

QString sourceLetter(const QString& domain) {
  if (domain.isEmpty()) return QStringLiteral("·");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, domain);
  const qsizetype end = finder.toNextBoundary();
  // Cutting at a grapheme boundary keeps a letter together with its combining marks or surrogate
  // half.
  return domain.left(end > 0 ? end : domain.size()).toUpper();
}

double resourceSheetHeight(int count, double textScale, double windowHeight) {
  const double title = 22 * textScale;
  const double subtitle = 12 * textScale;
  const double row = 14 * textScale;
  const double domain = 11 * textScale;
  // At scale 1, three rows need 82 + 3 * 78 = 316; ten need 862, which a window 800 high caps at
  // 576.
  const double height = title + 48 + subtitle + count * (2 * row + 36 + domain + 3);
  return std::clamp(height, 0.0, std::min(600.0, 0.72 * windowHeight));
}

std::optional<QUrl> answerUrlTarget(const QString& text) {
  const std::optional<QUrl> parsed = foundation::parseUrl(text);
  if (!parsed) return std::nullopt;
  const QString scheme = parsed->scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  if (parsed->host().isEmpty() || !parsed->userInfo().isEmpty()) return std::nullopt;
  return parsed;
}

}  // namespace varnel::browser
