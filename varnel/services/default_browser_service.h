#pragma once

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

namespace varnel::services {

// Makes this program the desktop's default web browser: it installs the program's desktop entry in the
// user's data folder, then asks xdg-mime to choose it for http and https links, all the entry claims.
// Only the app passes the user's real data folder and environment; everything else gives folders of its
// own, so nothing changes the desktop the tests run on.
class DefaultBrowserService {
 public:
  static constexpr const char* kDesktopFileName = "varnel.desktop";
  // xdg-mime may ask the desktop's own tools for each type it sets, which a busy machine makes slow. The
  // onboarding button shows it is working meanwhile.
  static constexpr std::chrono::seconds kToolTimeout{120};

  // `dataHome`: the XDG data folder the entry goes into (its "applications" folder). `environment`: what
  // the tool runs with. `program`: the absolute path the entry starts.
  DefaultBrowserService(QString dataHome, QProcessEnvironment environment, QString program,
                        QString tool = QStringLiteral("xdg-mime"));

  // True when the entry was written and the tool ended with exit code 0; false when the entry could not
  // be written or the tool is missing, fails or takes longer than the limit. Whether the desktop then
  // really opens links here is not checked.
  QCoro::Task<bool> request() const;

  // The entry's text for a program path.
  static QString desktopEntry(const QString& program);
  // The path as one argument of an Exec line: as it is when it needs no quoting, else quoted and escaped.
  static QString execArgument(const QString& program);
  static QStringList toolArguments();

  QString desktopFilePath() const;

 private:
  bool writeEntry() const;

  QString dataHome_;
  QProcessEnvironment environment_;
  QString program_;
  QString tool_;
};

}  // namespace varnel::services
