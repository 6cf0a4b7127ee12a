// The menu's information boxes: the walkthrough, what is needed, the source
// and the about box, each checked on the real QMessageBox the command builds.

#include "UiTestSupport.h"
#include "config.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

using namespace pocherkon;
using namespace pocherkon::test;

namespace {

// Both strings are UTF-8 and become QString only when compared. The order of the array is the
// order in which the boxes have to appear.
struct Expected {
    const char *caption;
    const char *text; // lines separated by '\n'
};

// The texts as the program must show them, typed independently of the
// program's own tables.
const Expected kWalkthrough[] = {
    {"ШАГ 1", "Возьмите четверть странички из тетрадки или(что лучше)\n"
              "кусочек нелинованного чистого листка"},
    {"ШАГ 2", "Проверьте ручку. Ручка должна средне писать и не мазать, при нажиме\n"
              "на ручку должны получаться более толстые следы на бумаге"},
    {"ШАГ 3", "Поставьте на листке свою роспись"},
    {"ШАГ 4", "Напишите текст на свою внутреннюю тему - абзац из 5 строк или (что много хуже)\n"
              "перепешите несколько строк из справки Windows. Идеальный вариант текста для\n"
              "анализа - записи в дневнике, ежедневнике"},
    {"ШАГ 5", "Теперь непосредственно по анализу"},
    {"ШАГ 5,5", "КРУПНЫЙ/мелкий - величина высоты более/менее 3mm\n"
                "размашистый или широкий/сжатый - ширина более/менее 3mm"},
    {"ШАГ 6", "Открытый гласный - вверху или внизу, где должна быть черточка, она отсутствует\n"
              "Пример: написание \"а\",\"о\" как \"и\" - открытый сверху вариант"},
    {"ШАГ 7", "Закрытый гласный - написанный полностью по всем правилам пунктуации"},
    {"ШАГ 8", "Сплошные связи - написание слова, при которым все буквы в нем связаны друг с "
              "другом черточками\n"
              "ПЕРЕРЫВЫ - раздельное написание(без черточки) букв в слове"},
    {"ШАГ 9", "\"НОРМАЛЬНОЕ\" - соответствующее правилам каллиграфии. При обилии "
              "каллиграфических паттернов написания можно сделать\n"
              " вывод о недостатке инициативы и некотором приспособленчестве чела"},
    {"ПОЕХАЛИ !!!", "GO !!!\n  GO !!!\n      GO !!!"},
};

enum class Dismiss { Ok, Escape, CloseBox };

// Shows the real box and dismisses it the way a user would, then returns
// the box's result as exec() would.
int DismissBox(QMessageBox &box, Dismiss how) {
    // show() returns at once, whereas exec() would wait for an answer, so the code below can act
    // on the open box itself.
    box.show();
    switch (how) {
    case Dismiss::Ok:
        box.button(QMessageBox::Ok)->click();
        break;
    case Dismiss::Escape:
        // A message box with a single button uses that button as its escape button too. Escape and
        // closing the window therefore end an OK-only box with the same result as a click on OK.
        QTest::keyClick(&box, Qt::Key_Escape);
        break;
    case Dismiss::CloseBox:
        box.close();
        break;
    }
    return box.result();
}

} // namespace

// Has to stand at global scope, because the macro specialises a Qt template. It lets Dismiss be
// used as a test data column and fetched again with QFETCH.
Q_DECLARE_METATYPE(Dismiss)

class TestGuidance : public QObject {
    Q_OBJECT

private:
    // Runs a menu command and records every box it shows, dismissing each
    // one as `how` says.
    QList<BoxSeen> Run(QAction *command, Dismiss how, bool *allDismissed) {
        // The callback writes to this list and to the flag by reference, which works because the
        // boxes are answered during trigger(), before this function returns. The flag starts as
        // true and, once a box has cleared it, stays false for the rest of the run.
        QList<BoxSeen> seen;
        *allDismissed = true;
        Dialogs::ScopedRunner runner([&](QDialog &dialog) {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            // A dialog that is not a message box is rejected without being recorded, and the
            // cleared flag makes the calling test fail.
            if (!box) {
                *allDismissed = false;
                return static_cast<int>(QDialog::Rejected);
            }
            // Recorded before dismissal, while the callback still has the box; the tests look at
            // the copy after the command has finished.
            seen.append(Describe(*box));
            const int result = DismissBox(*box, how);
            // The result alone does not prove that the box has closed, so a box still on screen
            // after the user's action counts as not dismissed.
            if (box->isVisible())
                *allDismissed = false;
            return result;
        });
        command->trigger();
        return seen;
    }

    // A failing QCOMPARE returns from this helper only. The test is marked as failed, but the
    // caller goes on, so one run can report several wrong boxes of the walkthrough.
    static void CompareBox(const BoxSeen &box, const QString &caption, const QString &text) {
        QCOMPARE(box.title, caption);
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(box.parent, static_cast<QWidget *>(Form1));
    }

private slots:
    void walkthroughShowsAllElevenBoxesHoweverDismissed_data() {
        // Every row runs the whole walkthrough again with one way of dismissing, so a command that
        // stopped early after Escape or a closed window would show up as a short list.
        QTest::addColumn<Dismiss>("how");
        QTest::newRow("OK") << Dismiss::Ok;
        QTest::newRow("Escape") << Dismiss::Escape;
        QTest::newRow("close box") << Dismiss::CloseBox;
    }

    void walkthroughShowsAllElevenBoxesHoweverDismissed() {
        QFETCH(Dismiss, how);
        Forms forms;
        forms.form1->show();
        bool allDismissed = false;
        const QList<BoxSeen> seen = Run(forms.form1->N5, how, &allDismissed);
        QVERIFY(allDismissed);
        // Checked before the loop, which uses the same index for both lists; a mismatch leaves the
        // test here, so the index cannot run past the expected table.
        QCOMPARE(seen.size(), qsizetype(std::size(kWalkthrough)));
        for (qsizetype i = 0; i < seen.size(); ++i)
            CompareBox(seen[i], QString::fromUtf8(kWalkthrough[i].caption),
                       QString::fromUtf8(kWalkthrough[i].text));
        // Dismissing the boxes must not take the main window down with them.
        QVERIFY(forms.form1->isVisible());
    }

    void singleBoxes_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("N8") << "N8" << QString::fromUtf8("ИНГРИДИЕНТЫ УСПЕШНОГО ИССЛЕДОВАНИЯ")
                            << QString::fromUtf8("Для успешного исследования понадобиться:\n"
                                                 "   1. Отрывок обычного письма\n"
                                                 "   2. Роспись");
        QTest::newRow("N4") << "N4" << QString::fromUtf8("Источник вдохновения")
                            << QString::fromUtf8("В качестве источника взята книга выдающегося "
                                                 "русского графолога Вельтрусова \"Подчерк и "
                                                 "личность\"");
        // Author, e-mail and site come from the program's constants, so the test follows a change
        // to them. The wording, the line breaks and the order around them are typed out here and
        // must match exactly.
        QTest::newRow("N3") << "N3" << QString::fromUtf8("О программе")
                            << QString::fromUtf8("Почеркон 1.0.0.0\n"
                                                 "Инструмент для исследования почерка\n"
                                                 "\n"
                                                 "Автор: ") +
                                   ToQString(AuthorName) + QString::fromUtf8("\nE-mail: ") +
                                   ToQString(ContactEmail) + QString::fromUtf8("\nСайт: ") +
                                   ToQString(ContactSite);
    }

    void singleBoxes() {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        Forms forms;
        forms.form1->show();
        // A name other than N8 or N4 ends up at N3, so a new data row for another command needs a
        // branch of its own.
        QAction *action = command == QLatin1String("N8")   ? forms.form1->N8
                          : command == QLatin1String("N4") ? forms.form1->N4
                                                           : forms.form1->N3;
        bool allDismissed = false;
        const QList<BoxSeen> seen = Run(action, Dismiss::Escape, &allDismissed);
        QVERIFY(allDismissed);
        // Guards the access to the first element and also catches a command that shows a second
        // box.
        QCOMPARE(seen.size(), 1);
        CompareBox(seen[0], caption, text);
    }

    // Quotes, tags and leading spaces reach the box as they are.
    void informationTextIsNotMarkup() {
        Forms forms;
        DialogScript script;
        BoxSeen seen;
        // The step is queued before the box is opened: it copies what the box shows into seen and
        // answers with OK.
        script.thenBox(&seen, QMessageBox::Ok);
        // Read as rich text, this would lose its tags and the three spaces before the last word.
        // The string therefore has to come back unchanged, and the format has to be PlainText.
        const QString text = QStringLiteral("\"<b>кавычки</b>\"\n   отступ");
        Dialogs::ShowInformation(Form1, QStringLiteral("Заголовок"), text);
        QCOMPARE(seen.title, QStringLiteral("Заголовок"));
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.parent, static_cast<QWidget *>(Form1));
    }

    // Every box is wide enough for a title bar to show its whole caption:
    // the caption in the title-bar font, and room for the window icon and
    // two buttons at least. Its text can be selected and copied.
    void boxesAsWideAsTheirCaptionsAndTextSelectable() {
        Forms forms;
        forms.form1->show();
        QFontMetrics title(Dialogs::TitleBarFont());
        // The width needed below is partly a multiple of this height, so an implausibly small font
        // would make that check too easy to pass.
        QVERIFY(title.height() >= 12);
        // Holds copies of the measured values, because the comparison runs only after all the
        // commands have returned.
        struct Seen {
            QString caption;
            int width = 0;
            bool selectable = false;
        };
        QList<Seen> seen;
        Dialogs::ScopedRunner runner([&](QDialog &dialog) {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            if (!box)
                return static_cast<int>(QDialog::Rejected);
            // Shown before it is measured, since a box gets its final size only when it is laid
            // out for display.
            box->show();
            seen.append({box->windowTitle(), box->width(),
                         box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)});
            box->hide();
            return static_cast<int>(QMessageBox::Ok);
        });
        for (QAction *command :
             {forms.form1->N5, forms.form1->N8, forms.form1->N4, forms.form1->N3})
            command->trigger();
        // The narrow error box of a failed write, under the short title.
        Dialogs::ShowError(Form2, QStringLiteral("Stream write error"));
        // N5 shows eleven boxes, N8, N4 and N3 one each, and the error box is the fifteenth.
        QCOMPARE(seen.size(), 15);
        for (const Seen &box : seen) {
            // Three title heights stand for the icon and two buttons. With a caption 200 pixels
            // wide and a title height of 16, the box must be at least 200 + 3 * 16 = 248 pixels
            // wide.
            const int needed = title.horizontalAdvance(box.caption) + 3 * title.height();
            QVERIFY2(
                box.width >= needed,
                qPrintable(
                    QStringLiteral("%1: %2 < %3").arg(box.caption).arg(box.width).arg(needed)));
            QVERIFY2(box.selectable, qPrintable(box.caption));
        }

        // The about box's e-mail: selected with the mouse, and copied.
        DialogScript script;
        QString selected;
        QString copied;
        // This step, not the runner still alive above, has to answer the about box opened below;
        // otherwise both strings stay empty and the final comparisons fail.
        script.then([&](QDialog &dialog) {
            auto &box = static_cast<QMessageBox &>(dialog);
            box.show();
            // This is the object name Qt itself gives to the label with a message box's main text.
            auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            if (!label || !QTest::qWaitForWindowExposed(&box))
                return static_cast<int>(QMessageBox::Ok);
            const QString email = ToQString(ContactEmail);
            // Finds the line by its full content. In the about text the title, the description, an
            // empty line and the author come first, so the e-mail has index 4.
            const int line = static_cast<int>(
                label->text().split(u'\n').indexOf(QStringLiteral("E-mail: ") + email));
            const QFontMetrics metrics(label->font());
            const QRect text = label->contentsRect();
            const int y = text.top() + line * metrics.lineSpacing() + metrics.height() / 2;
            const int x = metrics.horizontalAdvance(QStringLiteral("E-mail: "));
            // Press, move and release together make a drag: the press sets the start just after
            // the "E-mail: " prefix, and the move extends the selection. It ends two pixels past
            // the address so that the last character is included.
            QTest::mousePress(label, Qt::LeftButton, {}, QPoint(text.left() + x, y));
            QTest::mouseMove(label,
                             QPoint(text.left() + x + metrics.horizontalAdvance(email) + 2, y));
            QTest::mouseRelease(label, Qt::LeftButton, {},
                                QPoint(text.left() + x + metrics.horizontalAdvance(email) + 2, y));
            selected = label->selectedText();
            // Emptied first, so that text found afterwards can only come from the copy made here.
            QGuiApplication::clipboard()->clear();
            QApplication::setActiveWindow(&box);
            // The shortcut goes to the focused widget, which exists only in an active window. If
            // activation fails, no key is sent, the clipboard stays empty and the test fails
            // below.
            if (QTest::qWaitForWindowActive(&box))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
            return static_cast<int>(QMessageBox::Ok);
        });
        forms.form1->N3->trigger();
        QCOMPARE(selected.trimmed(), ToQString(ContactEmail));
        QCOMPARE(copied.trimmed(), ToQString(ContactEmail));
    }

    // While a box is up, the application's other windows take no input.
    void boxesAreApplicationModal() {
        Forms forms;
        forms.form1->show();
        // Starts with a value other than the expected one, so the test also fails if no box
        // appears at all.
        Qt::WindowModality modality = Qt::NonModal;
        Dialogs::ScopedRunner runner([&](QDialog &dialog) {
            modality = dialog.windowModality();
            return static_cast<int>(QMessageBox::Ok);
        });
        forms.form1->N4->trigger();
        QCOMPARE(modality, Qt::ApplicationModal);
    }
};

POCHERKON_UI_TEST_MAIN(TestGuidance)
#include "tst_guidance.moc"
