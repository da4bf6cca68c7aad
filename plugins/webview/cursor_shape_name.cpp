/*
 * Translates Qt's cursor shapes into the protocol's names through one stateless switch, with a
 * fallback name for shapes that have no case.
 */
#include "plugins/webview/cursor_shape_name.h"

namespace plugins::webview {

QString cursorShapeName(Qt::CursorShape shape) {
  switch (shape) {
    case Qt::BlankCursor:
      return QStringLiteral("none");
    case Qt::PointingHandCursor:
      return QStringLiteral("click");
    case Qt::ForbiddenCursor:
      return QStringLiteral("forbidden");
    case Qt::WaitCursor:
      return QStringLiteral("wait");
    case Qt::BusyCursor:
      return QStringLiteral("progress");
    case Qt::WhatsThisCursor:
      return QStringLiteral("help");
    case Qt::IBeamCursor:
      return QStringLiteral("text");
    case Qt::CrossCursor:
      return QStringLiteral("precise");
    case Qt::SizeAllCursor:
      return QStringLiteral("move");
    case Qt::OpenHandCursor:
      return QStringLiteral("grab");
    case Qt::ClosedHandCursor:
      return QStringLiteral("grabbing");
    case Qt::DragLinkCursor:
      return QStringLiteral("alias");
    case Qt::DragCopyCursor:
      return QStringLiteral("copy");
    case Qt::SizeHorCursor:
      return QStringLiteral("resizeLeftRight");
    case Qt::SizeVerCursor:
      return QStringLiteral("resizeUpDown");
    // Qt's F diagonal runs like a backslash and its B diagonal like a slash, so these two names
    // must not be swapped.
    case Qt::SizeFDiagCursor:
      return QStringLiteral("resizeUpLeftDownRight");
    case Qt::SizeBDiagCursor:
      return QStringLiteral("resizeUpRightDownLeft");
    // The H shape belongs to a handle dragged sideways, which resizes columns; the V shape resizes
    // rows.
    case Qt::SplitHCursor:
      return QStringLiteral("resizeColumn");
    case Qt::SplitVCursor:
      return QStringLiteral("resizeRow");
    // Qt::ArrowCursor ends here, as do Qt::UpArrowCursor and Qt::BitmapCursor.
    default:
      return QStringLiteral("basic");
  }
}

}  // namespace plugins::webview
