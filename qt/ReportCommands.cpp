// The report window's commands beyond its two buttons: the text's context
// menu (copy, select all, print) and the window's keys for them and for
// saving.

#include "Unit2.h"

#include "Application.h"
#include "ReportPrint.h"
#include "Text.h"
#include "captions.h"
#include "commands.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

namespace pocherkon {
namespace {

// Opens the text's menu from the mouse and the keyboard: the context-menu
// key and Shift+F10 open it at the caret, the right mouse button where it
// was pressed.
class ContextMenuKeys : public QObject {
public:
    explicit ContextMenuKeys(TForm2 &form) : QObject(&form), form_(form) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::ContextMenu) {
            auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            if (menuEvent->reason() == QContextMenuEvent::Mouse)
                form_.PopupMenu1Popup(
                    form_.Memo1->viewport()->mapFromGlobal(menuEvent->globalPos()));
            else
                form_.PopupMenu1Popup(AtCaret());
            return true;
        }
        if (event->type() == QEvent::KeyPress && watched == form_.Memo1) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The text's own copy would take the text from the memo.
            if (key->matches(QKeySequence::Copy)) {
                form_.CopyItemClick();
                return true;
            }
            const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if ((key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) ||
                (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)) {
                form_.PopupMenu1Popup(AtCaret());
                return true;
            }
        }
        return false;
    }

private:
    // Just below the caret, kept inside the visible text.
    QPoint AtCaret() const {
        const QRect caret = form_.Memo1->cursorRect();
        const QRect view = form_.Memo1->viewport()->rect();
        return QPoint(std::clamp(caret.left(), view.left(), view.right()),
                      std::clamp(caret.bottom(), view.top(), view.bottom()));
    }

    TForm2 &form_;
};

QAction *CreateCommand(QWidget &window, std::string_view caption, const QKeySequence &keys) {
    auto *action = new QAction(PlainCaption(caption), &window);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
    return action;
}

} // namespace

TForm2::~TForm2() = default;

void TForm2::CreateCommands() {
    CopyItem = CreateCommand(*this, kMenuCopy, QKeySequence::Copy);
    CopyItem->setEnabled(false);
    connect(Memo1, &QPlainTextEdit::copyAvailable, CopyItem, &QAction::setEnabled);
    connect(CopyItem, &QAction::triggered, this, &TForm2::CopyItemClick);

    SelectAllItem = CreateCommand(*this, kMenuSelectAll, QKeySequence::SelectAll);
    connect(SelectAllItem, &QAction::triggered, Memo1, &QPlainTextEdit::selectAll);

    PrintItem = CreateCommand(*this, kMenuPrint, QKeySequence::Print);
    connect(PrintItem, &QAction::triggered, this, &TForm2::PrintItemClick);

    SaveKey = CreateCommand(*this, {}, QKeySequence::Save);
    connect(SaveKey, &QAction::triggered, this, &TForm2::Button2Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(CopyItem);
    PopupMenu1->addAction(SelectAllItem);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(PrintItem);

    // Ahead of the text's own menu, which never opens.
    auto *keys = new ContextMenuKeys(*this);
    Memo1->installEventFilter(keys);
    Memo1->viewport()->installEventFilter(keys);
}

void TForm2::PopupMenu1Popup(const QPoint &at) {
    PopupMenu1->popup(Memo1->viewport()->mapToGlobal(at));
}

QPrinter &TForm2::Printer() {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

QString TForm2::PrintFamily() const {
    const QString family = Memo1->font().family();
    if (QFontDatabase::isScalable(family))
        return family;
    return FormFontFamilies().constLast();
}

void TForm2::CopyItemClick() {
    const QTextCursor selection = Memo1->textCursor();
    if (!selection.hasSelection())
        return;
    // The memo shows the lines one block each: a position in it is the same
    // position in the lines joined by line feeds.
    QGuiApplication::clipboard()->setText(
        ToQString(SelectedText(Lines(), "\n", static_cast<std::size_t>(selection.selectionStart()),
                               static_cast<std::size_t>(selection.selectionEnd()))));
}

void TForm2::PrintItemClick() { RunPrintCommand(this, Lines(), Printer(), PrintFamily()); }

} // namespace pocherkon
