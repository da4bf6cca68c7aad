#pragma once

#include "varnel/app/license_registry.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace varnel::pages {

// The open-source licences: every package the registry names, each opening its notices.
class LicensePage : public QWidget {
  Q_OBJECT

 public:
  // `push` shows a page over this one.
  explicit LicensePage(std::function<void(QWidget* page)> push, QWidget* parent = nullptr);

  const QList<app::LicensePackage>& packages() const { return packages_; }
  bool isLoaded() const { return loaded_; }

 private:
  void showPackages(QList<app::LicensePackage> packages);

  std::function<void(QWidget* page)> push_;
  QList<app::LicensePackage> packages_;
  bool loaded_ = false;
  QVBoxLayout* list_;
  QWidget* loading_;
};

}  // namespace varnel::pages
