#pragma once

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QGridLayout;
class QLineEdit;
class QPushButton;

namespace varnel::design {
class IconButton;
}

namespace varnel::browser {

class SearchEngineSelectorButton;

// Where submitted text goes: the web search (through the omnibox) or the assistant.
enum class HomeSearchMode { search, ai };

// The home search box: the engine selector (or the assistant's mark in AI mode), the field with its
// clear button, the two mode chips, the voice button and the submit button. One row on a wide page,
// two on a narrow one. It only reports what the user does; the page decides.
class HomeSearchBox : public QFrame {
  Q_OBJECT

 public:
  struct Engine {
    std::function<QString()> currentId;
    std::function<void(const QString&)> choose;
  };

  explicit HomeSearchBox(Engine engine, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  void setMode(HomeSearchMode mode);
  void setWide(bool wide);
  bool isWide() const { return wide_; }
  // Follows a change of the page between light and dark.
  void refreshLook() { restyle(); }

 signals:
  void submitted(const QString& text);
  void modeChosen(HomeSearchMode mode);
  void voicePressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void arrange();
  void restyle();
  // The checked chip in semi-bold; each chip as wide as its checked label, so neither changes its width
  // when the mode changes, at any text size.
  void fitChips();

  HomeSearchMode mode_ = HomeSearchMode::search;
  bool wide_ = true;
  std::optional<std::pair<bool, bool>> styled_;
  QGridLayout* grid_;
  SearchEngineSelectorButton* engine_;
  QWidget* aiMark_;
  QLineEdit* field_;
  design::IconButton* clear_;
  QPushButton* searchChip_;
  QPushButton* aiChip_;
  design::IconButton* voice_;
  design::IconButton* submit_;
};

}  // namespace varnel::browser
