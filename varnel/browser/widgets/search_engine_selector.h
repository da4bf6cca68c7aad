#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace varnel::browser {

// Shows the selected search engine and lets the user pick another from a menu. It holds no engine of
// its own: it reads the stored id through `currentId` and stores a choice through `choose`.
class SearchEngineSelectorButton : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    double size = 23;
    bool showEngineIcon = false;
    bool showArrow = false;
    QMargins padding{4, 4, 4, 4};
  };

  SearchEngineSelectorButton(Options options, std::function<QString()> currentId,
                             std::function<void(const QString&)> choose, QWidget* parent = nullptr);

  // The image asset of an engine's icon; the first rule that matches the lower-cased, trimmed id wins.
  static QString getEngineAsset(const QString& id);
  // The asset of the engine mark the button shows, or empty while it shows the plain search glyph.
  QString shownAsset() const;
  // Builds the engine menu; `exec`-free so tests can look at it.
  QMenu* buildMenu();
  void refresh();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  Options options_;
  std::function<QString()> currentId_;
  std::function<void(const QString&)> choose_;
};

}  // namespace varnel::browser
