/*
 * Words the question asked before a download is deleted, based on what is known about its file.
 * With no check, or with a file still as saved, it speaks of deleting; a missing, changed or
 * unchecked file leads to removing the entry only. The two helpers keep title, button text and
 * deletesFile in step, so the wording cannot promise one thing and the flag another.
 */
#include "varnel/browser/widgets/download_delete_question.h"

#include "varnel/services/download_files.h"
#include "varnel/services/download_rules.h"

namespace varnel::browser {

namespace {

using State = services::DownloadFileCheck::State;
using services::DownloadFiles;

DownloadDeleteQuestion deleting(const QString& name) {
  return {QStringLiteral("Delete download?"),
          QStringLiteral("Delete ") + name + QStringLiteral(" from your device and downloads?"),
          QStringLiteral("Delete"), true};
}

DownloadDeleteQuestion removing(const QString& sentence) {
  return {QStringLiteral("Remove download?"), sentence, QStringLiteral("Remove"), false};
}

// "thesis.pdf", or "thesis.pdf (in /home/ana/Documents)" outside the download folder; a relative path
// as the record gives it, since it names no folder.
QString placeOf(const services::DownloadFileCheck& check) {
  // Returned whole, before the path is split into name and folder.
  if (!services::DownloadRules::isAbsolutePath(check.path)) return check.path;
  const QString name = DownloadFiles::nameOf(check.path);
  if (check.inDownloadFolder) return name;
  return name + QStringLiteral(" (in ") + DownloadFiles::folderOf(check.path) + u')';
}

}  // namespace

DownloadDeleteQuestion DownloadDeleteQuestion::of(const QString& shownName,
                                                  const std::optional<services::DownloadFileCheck>& check) {
  if (!check) return deleting(shownName);
  const QString place = placeOf(*check);
  // For a missing file at /home/ana/Documents/thesis.pdf outside the download folder, the text
  // starts "thesis.pdf (in /home/ana/Documents) is no longer on your device" and deletesFile is
  // false.
  switch (check->state) {
    case State::saved:
      return deleting(place);
    case State::missing:
      return removing(place + QStringLiteral(" is no longer on your device. Remove it from downloads?"));
    case State::changed:
      return removing(place + QStringLiteral(" has changed since it was downloaded, so it stays on your "
                                             "device. Remove it from downloads only?"));
    case State::unchecked:
      return removing(QStringLiteral("Varnel can't tell if ") + place +
                      QStringLiteral(" is still the downloaded file, so it stays on your device. Remove it "
                                     "from downloads only?"));
  }
  return deleting(shownName);
}

}  // namespace varnel::browser
