#pragma once
// An icon drawn from an SVG file at each size it is asked for, kept by the icon itself rather than
// in Qt's pixmap cache: that cache trims itself on a timer, which would wake the idle tray
// application once, 30 s after the icon was first drawn.

#include <QIcon>
#include <QString>

namespace UncachedIcon {

QIcon fromSvg(const QString& path);

} // namespace UncachedIcon
