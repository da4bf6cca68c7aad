#pragma once

#include "foundation/async/lifetime.h"
#include "varnel/services/olvek_stream_result.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;
class QToolButton;

namespace varnel::services {
class OlvekCloudClient;
}

namespace varnel::browser {

// The full page that answers a search with the Olvek cloud: an AI answer over the results, the results
// as source cards and a field for follow-up questions to the assistant. A newer search supersedes an
// older one, whose late outcome changes nothing; leaving the page cancels the search in flight.
class OlvekSearchPage : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    // Loads a result in the tab the search started from; the page stays open.
    std::function<void(QString url)> openUrl;
    // Asks the assistant in the active tab's conversation.
    std::function<void(QString text)> followUp;
    std::function<void()> back;
    std::function<std::shared_ptr<services::OlvekCloudClient>()> newCloudClient;
  };

  static inline const QString kErrorHeading = QStringLiteral("Search Encountered an Issue");

  OlvekSearchPage(const QString& query, Callbacks callbacks, QWidget* parent = nullptr);
  ~OlvekSearchPage() override;

  // Ignores a blank query.
  void executeSearch(const QString& query);
  void submitFollowUp();
  void selectCategory(const QString& category);

  const QString& currentQuery() const { return currentQuery_; }
  const QString& selectedCategory() const { return selectedCategory_; }
  bool isLoading() const { return isLoading_; }

 private:
  QCoro::Task<void> runSearch(QString query, int generation);
  void buildTopBar(QVBoxLayout* column);
  void buildCategoryBar(QVBoxLayout* column);
  void buildFollowUpBar(QVBoxLayout* column);
  void showState();
  void showResult();

  Callbacks callbacks_;
  QString currentQuery_;
  QString selectedCategory_;
  bool isLoading_ = true;
  std::optional<services::OlvekStreamResult> result_;
  std::optional<QString> errorText_;
  std::shared_ptr<services::OlvekCloudClient> cloudClient_;
  int searchGeneration_ = 0;
  foundation::async::LifetimeGuard lifetime_;

  QLineEdit* queryField_ = nullptr;
  QToolButton* clearButton_ = nullptr;
  QHBoxLayout* categoryRow_ = nullptr;
  QStackedWidget* resultArea_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QWidget* resultView_ = nullptr;
  QLineEdit* followUpField_ = nullptr;
};

}  // namespace varnel::browser
