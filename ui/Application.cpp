/*
 * Sets the application's names, icon and Russian texts for Qt's own widgets, and picks the form's
 * font. The font lookup needs a constructed QApplication and runs once, on the first FormFont
 * call.
 */
#include "Application.h"

#include "Text.h"
#include "config.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

namespace pocherkon {
namespace {

constexpr int kFormFontPixelSize = 11;

QFont ResolveFormFont() {
    const QStringList families = FormFontFamilies();
    // The last family stands in when none is installed, so the list must not be empty.
    QString chosen = families.last();
    for (const QString &family : families) {
        if (QFontDatabase::hasFamily(family)) {
            chosen = family;
            break;
        }
    }
    QFont font(chosen);
    // Pixels, not points, so the size does not follow the screen's DPI setting.
    font.setPixelSize(kFormFontPixelSize);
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
    QIcon icon;
    // Both %1 take the size: 32 gives :/icons/32x32/pocherkon.png.
    for (const int size : {32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/pocherkon.png").arg(size), QSize(size, size));
    return icon;
}

void ConfigureApplication(QApplication &app) {
    // No display name: the platform would append it to every window title.
    QApplication::setApplicationName(ToQString(ApplicationTitle));
    QApplication::setApplicationVersion(ToQString(Version));
    QApplication::setOrganizationName(ToQString(AuthorName));
    QApplication::setDesktopFileName(QStringLiteral("pocherkon"));
    QApplication::setWindowIcon(ApplicationIcon());

    // Parented to the application because installing a translator does not pass on its ownership;
    // one that fails to load is deleted at once.
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace pocherkon
