/*
 * Words the notice about files left on the device from two counts, changed and unchecked. Small
 * helpers pick singular or plural for the parts of the sentence, and without a positive count
 * there is no notice.
 */
#include "varnel/pages/kept_files_notice.h"

namespace varnel::pages {

namespace {

QString files(int count) {
  return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

QString changedSince(int count) {
  return count == 1 ? QStringLiteral("changed since it was downloaded")
                    : QStringLiteral("changed since they were downloaded");
}

QString notTold(int count) {
  return count == 1 ? QStringLiteral("is still the downloaded file")
                    : QStringLiteral("are still the downloaded files");
}

QString stay(int count) { return count == 1 ? QStringLiteral("it stays") : QStringLiteral("they stay"); }

}  // namespace

std::optional<QString> keptFilesNotice(const services::KeptFiles& kept) {
  const int changed = kept.changed;
  const int unchecked = kept.unchecked;
  if (changed > 0 && unchecked > 0) {
    // With 2 changed and 1 unchecked: "3 files stay on your device: 2 changed since they were
    // downloaded, and Varnel can't tell if 1 is still the downloaded file." The sum is at least 2
    // here, so the plural "stay" is fixed.
    return files(changed + unchecked) + QStringLiteral(" stay on your device: %1 ").arg(changed) +
           changedSince(changed) + QStringLiteral(", and Varnel can't tell if %1 ").arg(unchecked) +
           notTold(unchecked) + u'.';
  }
  if (changed > 0) {
    return files(changed) + u' ' + changedSince(changed) + QStringLiteral(", so ") + stay(changed) +
           QStringLiteral(" on your device.");
  }
  if (unchecked > 0) {
    return QStringLiteral("Varnel can't tell if ") + files(unchecked) + u' ' + notTold(unchecked) +
           QStringLiteral(", so ") + stay(unchecked) + QStringLiteral(" on your device.");
  }
  return std::nullopt;
}

}  // namespace varnel::pages
