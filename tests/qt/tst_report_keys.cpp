// The report window from the keyboard and the mouse, with input delivered
// through the window system's path (QTest on the QWindow, so shortcuts and
// context-menu events arise as they do for a user): the text's context menu
// by the right mouse button, the context-menu key and Shift+F10; copying to
// the clipboard; Ctrl+P and Ctrl+S anywhere in the window; Tab and Shift+Tab
// through the text and the buttons with a visible focus frame, Enter on the
// focused button only, Escape doing nothing.

#include "UiTestSupport.h"

#include "captions.h"
#include "report.h"
#include "sample_report.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTextBlock>

using namespace pocherkon;
using pocherkon::test::DialogScript;
using pocherkon::test::Forms;

namespace {

ReportLines SampleReport() {
    return test::SampleReport(test::WithMarks(false, true, false, false));
}

// A key as the window system delivers it to the active window.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Form2->windowHandle(), key, modifiers);
}

QMenu *OpenPopup() { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }

bool WaitForPopup(bool open) {
    return QTest::qWaitFor([open] { return (OpenPopup() == Form2->PopupMenu1) == open; }, 10000);
}

void ClosePopup() {
    if (QMenu *menu = OpenPopup())
        QTest::keyClick(menu, Qt::Key_Escape);
}

// The clipboard's text, set to a marker first so that a copy that does not
// happen shows.
const QString kNothingCopied = QStringLiteral("(nothing copied)");

QString ReportText(const ReportLines &lines, qsizetype count) {
    QStringList text;
    for (qsizetype i = 0; i < count; ++i)
        text.append(ToQString(lines[i]));
    return text.join(u'\n');
}

} // namespace

class ReportKeysTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void contextMenuOpens_data();
    void contextMenuOpens();
    void copiesToTheClipboard();
    void printAndSaveKeysAnywhere_data();
    void printAndSaveKeysAnywhere();
    void tabEnterAndEscape();

private:
    std::unique_ptr<Forms> forms_;
    ReportLines lines_;
};

void ReportKeysTest::init() {
    forms_ = std::make_unique<Forms>();
    lines_ = SampleReport();
    Form2->SetReport(lines_);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    Form2->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QApplication::setActiveWindow(Form2);
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    Form2->Memo1->setFocus();
    QVERIFY(QTest::qWaitFor([] { return Form2->Memo1->hasFocus(); }, 10000));
    QGuiApplication::clipboard()->setText(kNothingCopied);
}

void ReportKeysTest::cleanup() {
    ClosePopup();
    forms_.reset();
}

void ReportKeysTest::contextMenuOpens_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("right mouse button") << QStringLiteral("mouse");
    QTest::newRow("context-menu key") << QStringLiteral("menu key");
    QTest::newRow("Shift+F10") << QStringLiteral("shift+f10");
}

void ReportKeysTest::contextMenuOpens() {
    QFETCH(QString, how);
    TForm2 &form = *Form2;
    QPlainTextEdit &memo = *form.Memo1;
    const QPoint click(200, 150); // in the text's viewport
    if (how == QLatin1String("mouse")) {
        const QPoint inWindow = memo.viewport()->mapTo(&form, click);
        QTest::mouseClick(form.windowHandle(), Qt::RightButton, Qt::NoModifier, inWindow);
    } else if (how == QLatin1String("menu key")) {
        Press(Qt::Key_Menu);
    } else {
        Press(Qt::Key_F10, Qt::ShiftModifier);
    }
    QVERIFY(WaitForPopup(true));
    QMenu &menu = *form.PopupMenu1;

    // Russian items in order, a separator before printing, with their keys;
    // nothing is selected, so nothing can be copied.
    const QList<QAction *> items = menu.actions();
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[0]->text(), ToQString(kMenuCopy));
    QCOMPARE(items[1]->text(), ToQString(kMenuSelectAll));
    QVERIFY(items[2]->isSeparator());
    QCOMPARE(items[3]->text(), ToQString(kMenuPrint));
    QCOMPARE(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    QCOMPARE(items[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QVERIFY(!items[0]->isEnabled());
    QVERIFY(items[1]->isEnabled() && items[3]->isEnabled());

    // Where it was asked for: at the pointer, or at the caret (the start of
    // the text) for the keys.
    const QPoint expected = memo.viewport()->mapToGlobal(
        how == QLatin1String("mouse") ? click : memo.cursorRect().bottomLeft());
    QVERIFY2((menu.pos() - expected).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2 against %3,%4")
                            .arg(menu.pos().x())
                            .arg(menu.pos().y())
                            .arg(expected.x())
                            .arg(expected.y())));

    // Escape closes the menu, not the window.
    QTest::keyClick(&menu, Qt::Key_Escape);
    QVERIFY(WaitForPopup(false));
    QVERIFY(form.isVisible());
}

void ReportKeysTest::copiesToTheClipboard() {
    TForm2 &form = *Form2;
    QClipboard &clipboard = *QGuiApplication::clipboard();

    // Ctrl+A, Ctrl+C: the whole report, lines ended by LF only.
    Press(Qt::Key_A, Qt::ControlModifier);
    QVERIFY(form.CopyItem->isEnabled());
    Press(Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(clipboard.text(), ReportText(lines_, qsizetype(lines_.size())),
                              10000);
    QVERIFY(!clipboard.text().contains(u'\r'));
    QVERIFY(!clipboard.text().contains(QChar::ParagraphSeparator));

    // The first two lines selected from the keyboard, copied from the menu
    // with the mouse.
    clipboard.setText(kNothingCopied);
    Press(Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(!form.CopyItem->isEnabled());
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(form.CopyItem->isEnabled());
    Press(Qt::Key_Menu);
    QVERIFY(WaitForPopup(true));
    QMenu &menu = *form.PopupMenu1;
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier,
                      menu.actionGeometry(form.CopyItem).center());
    QVERIFY(WaitForPopup(false));
    QTRY_COMPARE_WITH_TIMEOUT(clipboard.text(), ReportText(lines_, 2) + u'\n', 10000);

    // "Выделить всё" from the menu by the keyboard, then Ctrl+C with the
    // focus on a button: the window's key copies the text's selection.
    Press(Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(WaitForPopup(true));
    QTest::keyClick(&menu, Qt::Key_Down); // "Копировать"
    QTest::keyClick(&menu, Qt::Key_Down); // "Выделить всё"
    QCOMPARE(menu.activeAction(), form.SelectAllItem);
    QTest::keyClick(&menu, Qt::Key_Return);
    QVERIFY(WaitForPopup(false));
    QCOMPARE(form.Memo1->textCursor().selectedText().size(), form.Memo1->toPlainText().size());
    clipboard.setText(kNothingCopied);
    form.Button1->setFocus();
    QVERIFY(QTest::qWaitFor([&form] { return form.Button1->hasFocus(); }, 10000));
    Press(Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(clipboard.text(), ReportText(lines_, qsizetype(lines_.size())),
                              10000);
    QVERIFY(form.isVisible());
}

void ReportKeysTest::printAndSaveKeysAnywhere_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("dialog");
    const QString print = QString::fromLatin1(QPrintDialog::staticMetaObject.className());
    const QString save = QString::fromLatin1(QFileDialog::staticMetaObject.className());
    for (const char *focus : {"Memo1", "Button1", "Button2"}) {
        QTest::addRow("Ctrl+P, focus on %s", focus) << focus << "ctrl+p" << print;
        QTest::addRow("Ctrl+S, focus on %s", focus) << focus << "ctrl+s" << save;
    }
    QTest::addRow("menu item by the mouse") << "Memo1"
                                            << "menu" << print;
}

void ReportKeysTest::printAndSaveKeysAnywhere() {
    QFETCH(QString, focus);
    QFETCH(QString, input);
    QFETCH(QString, dialog);
    TForm2 &form = *Form2;
    auto *target = form.findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QVERIFY(QTest::qWaitFor([target] { return target->hasFocus(); }, 10000));
    const QString memo = form.Memo1->toPlainText();

    // The dialog comes up over the report window and is cancelled.
    DialogScript script;
    QString seen;
    QWidget *parent = nullptr;
    script.then([&](QDialog &shown) {
        seen = QString::fromLatin1(shown.metaObject()->className());
        parent = shown.parentWidget();
        return int(QDialog::Rejected);
    });
    if (input == QLatin1String("ctrl+p")) {
        Press(Qt::Key_P, Qt::ControlModifier);
    } else if (input == QLatin1String("ctrl+s")) {
        Press(Qt::Key_S, Qt::ControlModifier);
    } else {
        Press(Qt::Key_Menu);
        QVERIFY(WaitForPopup(true));
        QTest::mouseClick(form.PopupMenu1, Qt::LeftButton, Qt::NoModifier,
                          form.PopupMenu1->actionGeometry(form.PrintItem).center());
    }
    QTRY_COMPARE_WITH_TIMEOUT(script.pending(), std::size_t{0}, 10000);
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
    QCOMPARE(seen, dialog);
    QCOMPARE(parent, &form);
    QVERIFY(form.isVisible());
    QCOMPARE(form.Memo1->toPlainText(), memo);
}

void ReportKeysTest::tabEnterAndEscape() {
    TForm2 &form = *Form2;
    QWidget *const memo = form.Memo1;
    QPushButton *const close = form.Button1;
    QPushButton *const save = form.Button2;
    const auto focusAfter = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        Press(key, modifiers);
        return QApplication::focusWidget();
    };

    // Tab: text, "Закрыть", "Сохранить", text; Shift+Tab the other way.
    QCOMPARE(QApplication::focusWidget(), memo);
    QCOMPARE(focusAfter(Qt::Key_Tab, Qt::NoModifier), close);
    const QImage closeFocused = close->grab().toImage();
    QCOMPARE(focusAfter(Qt::Key_Tab, Qt::NoModifier), save);
    const QImage saveFocused = save->grab().toImage();
    const QImage closeUnfocused = close->grab().toImage();
    QCOMPARE(focusAfter(Qt::Key_Tab, Qt::NoModifier), memo);
    const QImage saveUnfocused = save->grab().toImage();
    QCOMPARE(focusAfter(Qt::Key_Backtab, Qt::ShiftModifier), save);
    QCOMPARE(focusAfter(Qt::Key_Backtab, Qt::ShiftModifier), close);
    QCOMPARE(focusAfter(Qt::Key_Backtab, Qt::ShiftModifier), memo);
    // The focused button is drawn differently: its focus frame shows.
    QVERIFY(closeFocused != closeUnfocused);
    QVERIFY(saveFocused != saveUnfocused);

    // Escape and Enter in the text do nothing.
    DialogScript script;
    Press(Qt::Key_Escape);
    Press(Qt::Key_Return);
    QVERIFY(form.isVisible());
    QVERIFY(script.unexpected.isEmpty());

    // Enter on "Сохранить" runs the Save dialog only, Escape on a button
    // does nothing, Enter on "Закрыть" closes the window.
    QString seen;
    script.then([&](QDialog &shown) {
        seen = QString::fromLatin1(shown.metaObject()->className());
        return int(QDialog::Rejected);
    });
    focusAfter(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), save);
    Press(Qt::Key_Return);
    QCOMPARE(seen, QString::fromLatin1(QFileDialog::staticMetaObject.className()));
    QVERIFY(form.isVisible());
    Press(Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QCOMPARE(focusAfter(Qt::Key_Backtab, Qt::ShiftModifier), close);
    Press(Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&form] { return !form.isVisible(); }, 10000));
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
}

POCHERKON_UI_TEST_MAIN(ReportKeysTest)
#include "tst_report_keys.moc"
