#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace varnel::browser {

struct TranslationBarCallbacks {
  std::function<void()> original;
  std::function<void()> translate;
  std::function<void()> close;
};

// The row under a translated page: switch the tab between the page as it is and its translation into
// the chosen language, or close the row. The tab's present form is the highlighted choice.
class TranslationBar : public QWidget {
  Q_OBJECT

 public:
  explicit TranslationBar(TranslationBarCallbacks callbacks, QWidget* parent = nullptr);

  void setTranslated(bool translated);
  // The name of the language the translation choice translates into.
  void setTargetLabel(const QString& label);
  bool translated() const { return translated_; }
  QPushButton* originalButton() const { return original_; }
  QPushButton* translateButton() const { return translate_; }
  QPushButton* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle();

  TranslationBarCallbacks callbacks_;
  QPushButton* original_;
  QPushButton* translate_;
  QPushButton* close_;
  bool translated_ = false;
};

}  // namespace varnel::browser
