#pragma once

#include <QFont>
#include <QIcon>

class QApplication;

namespace pocherkon {

// The font of both windows and all their controls: "MS Sans Serif" at
// 11 pixels where it is installed, otherwise the metric-compatible
// "Liberation Sans". Resolved on first use and kept.
const QFont &FormFont();

// The families tried, best first.
QStringList FormFontFamilies();

// The application's icon, the 32 by 32 picture of the windows' title bars.
QIcon ApplicationIcon();

// Application name, version, organisation, icon, the windows' style, the
// form font for everything shown, and Qt's own Russian translation (so its
// dialogs speak Russian whatever the system language).
// Call once, right after the QApplication is made.
void ConfigureApplication(QApplication &app);

} // namespace pocherkon
