#pragma once

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace varnel::services {

// What asking the desktop to open web links with this program came to.
enum class DefaultBrowserOutcome {
  // The desktop now names this program for http and https links.
  made,
  // The program's desktop entry could not be saved in the user's data folder.
  entryNotSaved,
  // xdg-mime is not installed.
  noTool,
  // xdg-mime failed, took too long or could not say what opens web links afterwards.
  refused,
  // xdg-mime ended well, yet the desktop still names another program (its own list of defaults wins).
  elsewhere,
};

// Makes this program the desktop's default web browser: it installs the program's desktop entry in the
// user's data folder, then asks xdg-mime to choose it for http and https links, all the entry claims,
// and asks xdg-mime again what opens them now. Only the app passes the user's real data folder and
// environment; everything else gives folders of its own, so nothing changes the desktop the tests run
// on.
class DefaultBrowserService {
 public:
  static constexpr const char* kDesktopFileName = "varnel.desktop";
  // xdg-mime may ask the desktop's own tools for each type it sets, which a busy machine makes slow. The
  // onboarding button shows it is working meanwhile. Each run of the tool has this long.
  static constexpr std::chrono::seconds kToolTimeout{120};

  // `dataHome`: the XDG data folder the entry goes into (its "applications" folder). `environment`: what
  // the tool runs with. `program`: the absolute path the entry starts.
  DefaultBrowserService(QString dataHome, QProcessEnvironment environment, QString program,
                        QString tool = QStringLiteral("xdg-mime"));

  // Made only when the entry was written, the tool ended with exit code 0 and the desktop then names the
  // entry for both http and https links.
  QCoro::Task<DefaultBrowserOutcome> request() const;

  // The entry's text for a program path.
  static QString desktopEntry(const QString& program);
  // The path as one argument of an Exec line: as it is when it needs no quoting, else quoted and escaped.
  static QString execArgument(const QString& program);
  static QStringList toolArguments();
  // The tool's question of what opens links of `scheme`.
  static QStringList queryArguments(const QString& scheme);

  QString desktopFilePath() const;

 private:
  bool writeEntry() const;
  // What the tool wrote, when it ended with exit code 0 within the limit.
  QCoro::Task<std::optional<QString>> run(QString tool, QStringList arguments) const;

  QString dataHome_;
  QProcessEnvironment environment_;
  QString program_;
  QString tool_;
};

}  // namespace varnel::services
