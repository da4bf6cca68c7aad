#pragma once

#include "varnel/app/license_registry.h"

#include <QWidget>

class QPlainTextEdit;

namespace varnel::pages {

// One package's licence notices, read-only and selectable.
class LicenseTextPage : public QWidget {
  Q_OBJECT

 public:
  explicit LicenseTextPage(const app::LicensePackage& package, QWidget* parent = nullptr);

  QPlainTextEdit* text() const { return text_; }

 private:
  QPlainTextEdit* text_;
};

}  // namespace varnel::pages
