#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

namespace varnel::extensions {

// An extension's icon in a rounded square: its icon text (an emoji) when it has one and the desktop has
// a font that draws it, else a puzzle piece.
class ExtensionIconBadge : public QWidget {
  Q_OBJECT

 public:
  ExtensionIconBadge(const std::optional<QString>& icon, int size, QWidget* parent = nullptr);

  // The icon text shown, empty when the puzzle piece stands in.
  QString iconText() const { return text_; }

  // Whether the fonts installed draw every character of the text: without an emoji font the icons of
  // the built-ins would be empty boxes.
  static bool drawable(const QString& text, const QFont& font);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace varnel::extensions
