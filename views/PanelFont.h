#pragma once
// The key panel's label font: a Chinese UI face that may be missing on this system.

#include <QFont>
#include <QString>

namespace tavik {

// `preferred` when installed, else the first installed face of a short list of
// Simplified Chinese UI faces, else any installed face that covers Simplified
// Chinese; the returned name is always usable with QFont.
QString ChooseCjkFamily(const QString& preferred);

// The panel font: "微软雅黑" at 10 points, or its stand-in.
QFont PanelFont();

} // namespace tavik
