#pragma once

#include "varnel/workspace/workspace_rules.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::workspace {

// The workspace's own glyphs, on the developer tools' 24-unit grid and stroke.
enum class WorkspaceGlyph { folder, file, settings, link, power, save, robot, arrowRight, arrowDown };

void paintWorkspaceGlyph(QPainter& painter, WorkspaceGlyph glyph, const QRectF& box, const QColor& color);

// An explorer row's type icon.
void paintWorkspaceIcon(QPainter& painter, WorkspaceIcon icon, const QRectF& box, const QColor& color);

}  // namespace varnel::workspace
