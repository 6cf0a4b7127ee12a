#include "Dialogs.h"

#include "Text.h"
#include "config.h"
#include "report_file.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QShortcut>
#include <QSpacerItem>

namespace pocherkon::Dialogs {
namespace {

// Qt sizes a box by its text; a short text under a long caption would
// leave the window manager to cut the caption. A row as wide as the
// caption's title bar keeps the box at least that wide.
void WidenForCaption(QMessageBox &box) {
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = TitleBarWidth(box.windowTitle()) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

int RunBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
           QMessageBox::StandardButtons buttons) {
    // Owned by the window it blocks, so that the window manager keeps it
    // above that window.
    if (!parent)
        parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(icon, caption, text, buttons, parent);
    // Fixed texts are shown as they are: quotes, '<' and leading spaces
    // must not be taken for markup.
    box.setTextFormat(Qt::PlainText);
    // The text can be selected with the mouse and copied: Ctrl+C copies
    // the selection, or the whole text when nothing is selected.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *copy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(copy, &QShortcut::activated, &box, [&box] {
        QString copied = box.text();
        for (const QLabel *label : box.findChildren<QLabel *>())
            if (label->text() == box.text() && label->hasSelectedText())
                copied = label->selectedText();
        QGuiApplication::clipboard()->setText(copied);
    });
    WidenForCaption(box);
    return Run(box);
}

} // namespace

QFont TitleBarFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    // Title bars are seldom smaller than this, whatever the platform knows.
    if (font.pointSizeF() > 0 && font.pointSizeF() < kTitleBarPointSize)
        font.setPointSizeF(kTitleBarPointSize);
    return font;
}

int TitleBarWidth(const QString &caption) {
    const QFontMetrics metrics(TitleBarFont());
    // The window icon and three buttons, each about a square of the title
    // bar's height, and a margin at either end.
    const int square = metrics.height() + 8;
    return metrics.horizontalAdvance(caption) + 4 * square + 2 * 8;
}

int Run(QDialog &dialog) {
    if (const Runner &runner = Hook<Runner>::Installed())
        return runner(dialog);
    return dialog.exec();
}

Runner SetRunner(Runner runner) { return Hook<Runner>::Install(std::move(runner)); }

void ShowInformation(QWidget *parent, const QString &caption, const QString &text) {
    RunBox(parent, QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
}

void ShowError(QWidget *parent, const QString &message) {
    RunBox(parent, QMessageBox::Critical, ToQString(ApplicationTitle),
           ToQString(DefaultErrorText(ToUtf8(message))), QMessageBox::Ok);
}

void ShowWarning(QWidget *parent, const QString &text) {
    RunBox(parent, QMessageBox::Warning, ToQString(ApplicationTitle), text, QMessageBox::Ok);
}

bool AskYesNo(QWidget *parent, const QString &text) {
    return RunBox(parent, QMessageBox::Question, ToQString(ApplicationTitle), text,
                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace pocherkon::Dialogs
