#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace varnel::services {

// Where site icons come from; the widgets take this so tests can hand them a fake.
class FaviconSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // The icon file of the address's site as fetched (ICO, PNG, GIF, JPEG, BMP or WebP), or nothing yet;
  // never waits. Bytes that do not decode show the monogram, like no icon at all.
  virtual std::optional<QByteArray> iconFor(const QString& url) = 0;

 signals:
  // A host whose icon was stored or whose fetch failed: elements showing that host redraw.
  void updated(const QString& host);
};

}  // namespace varnel::services
