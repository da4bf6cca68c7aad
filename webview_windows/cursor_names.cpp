/*
 * Turns a cursor name into a Qt shape by searching a fixed table from top to bottom. Several names
 * share a shape, but no name appears twice, so the order of the rows does not change the result.
 * Supporting another name takes only a new row.
 */
#include "webview_windows/cursor_names.h"

#include <utility>

namespace webview_windows {

namespace {

// Qt has fewer shapes than the host has names: the nearest shape stands in for the rest.
const std::pair<const char*, Qt::CursorShape> kCursors[] = {
    {"none", Qt::BlankCursor},
    {"basic", Qt::ArrowCursor},
    {"click", Qt::PointingHandCursor},
    {"forbidden", Qt::ForbiddenCursor},
    {"wait", Qt::WaitCursor},
    {"progress", Qt::BusyCursor},
    {"contextMenu", Qt::ArrowCursor},
    {"help", Qt::WhatsThisCursor},
    {"text", Qt::IBeamCursor},
    {"verticalText", Qt::IBeamCursor},
    {"cell", Qt::CrossCursor},
    {"precise", Qt::CrossCursor},
    {"move", Qt::SizeAllCursor},
    {"grab", Qt::OpenHandCursor},
    {"grabbing", Qt::ClosedHandCursor},
    {"noDrop", Qt::ForbiddenCursor},
    {"alias", Qt::DragLinkCursor},
    {"copy", Qt::DragCopyCursor},
    {"disappearing", Qt::DragMoveCursor},
    {"allScroll", Qt::SizeAllCursor},
    {"resizeLeftRight", Qt::SizeHorCursor},
    {"resizeUpDown", Qt::SizeVerCursor},
    {"resizeUpLeftDownRight", Qt::SizeFDiagCursor},
    {"resizeUpRightDownLeft", Qt::SizeBDiagCursor},
    {"resizeUp", Qt::SizeVerCursor},
    {"resizeDown", Qt::SizeVerCursor},
    {"resizeLeft", Qt::SizeHorCursor},
    {"resizeRight", Qt::SizeHorCursor},
    {"resizeUpLeft", Qt::SizeFDiagCursor},
    {"resizeUpRight", Qt::SizeBDiagCursor},
    {"resizeDownLeft", Qt::SizeBDiagCursor},
    {"resizeDownRight", Qt::SizeFDiagCursor},
    {"resizeColumn", Qt::SplitHCursor},
    {"resizeRow", Qt::SplitVCursor},
    {"zoomIn", Qt::CrossCursor},
    {"zoomOut", Qt::CrossCursor},
};

}  // namespace

// "resizeUpLeft" and "resizeDownRight" both give SizeFDiagCursor, as Qt's diagonal shapes stand
// for an axis and not for one direction along it.
Qt::CursorShape getCursorByName(const QString& name) {
  for (const auto& [cursorName, shape] : kCursors) {
    // The match is exact and case-sensitive: "Click" does not find "click" and ends up as the
    // arrow.
    if (name == QLatin1String(cursorName)) {
      return shape;
    }
  }
  // An empty name also ends here, as no row has one.
  return Qt::ArrowCursor;
}

}  // namespace webview_windows
