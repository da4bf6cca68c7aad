/*
 * Gives each shared failure sentence one constant, so that a changed wording reaches the code that
 * raises it and the code that compares against it together, provided both use the constant and not
 * a copied text.
 */
#pragma once

#include <QString>

namespace varnel::services {

// Failure sentences that several download steps raise and that the failure texts recognise.
struct DownloadTexts {
  static inline const QString kTooManyRedirects = QStringLiteral("The download redirected too many times.");
  static inline const QString kInvalidRedirect =
      QStringLiteral("The download server returned an invalid redirect.");
  static inline const QString kInsecureRedirect =
      QStringLiteral("The download redirected to an insecure connection.");
  // Unlike the full sentences, this text and kCancelled have no full stop, which matters to exact
  // comparisons.
  static inline const QString kEmptyBody = QStringLiteral("Empty response body");
  static inline const QString kEndedEarly = QStringLiteral("The server ended the transfer early.");
  static inline const QString kCancelled = QStringLiteral("Cancelled");
  static inline const QString kClosed = QStringLiteral("The downloads are closed.");
  static inline const QString kDiskFull =
      QStringLiteral("The disk is full. Free some space, then retry the download.");
};

}  // namespace varnel::services
