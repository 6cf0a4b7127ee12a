#include "Application.h"

#include "Style.h"
#include "Text.h"
#include "config.h"
#include "layout.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

namespace pocherkon {
namespace {

QFont ResolveFormFont() {
    // Looked up in the list of installed families: asking for a missing
    // family by name makes the font configuration resolve aliases for it.
    const QStringList installed = QFontDatabase::families();
    const QStringList wanted = FormFontFamilies();
    QString chosen = wanted.last();
    for (const QString &family : wanted) {
        if (installed.contains(family)) {
            chosen = family;
            break;
        }
    }
    QFont font(chosen);
    font.setPixelSize(kFormFontPixelHeight);
    return font;
}

} // namespace

QStringList FormFontFamilies() {
    return {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")};
}

const QFont &FormFont() {
    static const QFont font = ResolveFormFont();
    return font;
}

QIcon ApplicationIcon() {
    // One picture: the platform converts every size an icon holds for each
    // window at start-up, and the desktop's launchers take the installed
    // icon theme's larger pictures anyway. Read as PNG outright: guessing
    // the format would load the image format plugins.
    QImageReader reader(QStringLiteral(":/icons/32x32/pocherkon.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

void ConfigureApplication(QApplication &app) {
    // No display name: the platform would append it to every window title.
    QApplication::setApplicationName(ToQString(ApplicationTitle));
    QApplication::setApplicationVersion(ToQString(Version));
    QApplication::setOrganizationName(ToQString(AuthorName));
    QApplication::setDesktopFileName(ToQString(ApplicationId));
    // The menu bar stays inside the main window, so the client area is the
    // same on every desktop; asking the desktop for a global menu bar would
    // also cost a session-bus connection at start-up.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication::setWindowIcon(ApplicationIcon());
    // The look the layout was made for, whatever style the desktop asks for;
    // the desktop's palette stays.
    QApplication::setStyle(new TFormStyle);
    // One font for everything the application shows, its own dialogs and
    // menus included.
    QApplication::setFont(FormFont());

    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace pocherkon
