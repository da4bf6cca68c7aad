#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace varnel::extensions {

// An extension's icon in a rounded square: its icon text (an emoji) when it has one, else a puzzle piece.
class ExtensionIconBadge : public QWidget {
  Q_OBJECT

 public:
  ExtensionIconBadge(const std::optional<QString>& icon, int size, QWidget* parent = nullptr);

  // The icon text shown, empty when the puzzle piece stands in.
  QString iconText() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace varnel::extensions
