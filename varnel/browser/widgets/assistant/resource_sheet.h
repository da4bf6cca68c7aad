#pragma once

#include "varnel/browser/widgets/assistant/ai_message.h"
#include "varnel/services/favicon_source.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace varnel::browser {

// The sheet an answer's "Links" or "Sources" chip opens: one row per entry; choosing a row closes the
// sheet with that entry.
class ResourceSheet : public QWidget {
  Q_OBJECT

 public:
  ResourceSheet(const QString& label, const QList<AISource>& items, bool sources, bool isPrivate,
                services::FaviconSource* favicons, QWidget* parent = nullptr);

  // Shows the sheet over `window` and completes with the chosen entry, or none when it was closed
  // otherwise.
  static QCoro::Task<std::optional<AISource>> show(QWidget* window, QString label, QList<AISource> items,
                                                   bool sources, bool isPrivate,
                                                   services::FaviconSource* favicons);

 signals:
  void chosen(int index);
  void closeRequested();
};

}  // namespace varnel::browser
