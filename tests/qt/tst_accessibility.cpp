// What a screen reader finds: every control by its caption, in the role a
// user expects, and the report's text.

#include "UiTestSupport.h"

#include "RadioGroup.h"
#include "model.h"
#include "questionnaire_texts.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace pocherkon;
using pocherkon::test::Forms;
using pocherkon::test::GroupTexts;
using pocherkon::test::kMarksBoxCaption;
using pocherkon::test::MarkTexts;
using pocherkon::test::QuestionnaireGroups;
using pocherkon::test::QuestionnaireMarks;

namespace {

// Falls back to a visible placeholder when Qt has no accessibility interface for the object, so a
// comparison with a caption fails with a readable value instead of a null pointer being followed.
QString Name(QObject *object) {
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(object);
    return item ? item->text(QAccessible::Name) : QStringLiteral("<not accessible>");
}

// Gives NoRole for an object without an interface; that differs from the four roles the tests
// expect, so a missing interface shows up as a failed comparison.
QAccessible::Role Role(QObject *object) {
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(object);
    return item ? item->role() : QAccessible::NoRole;
}

} // namespace

// Each test builds its own Forms, so selections, caret positions and report text do not carry over
// from one test to the next.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Walks the table of expected texts, not the widgets, and finds the control for each entry by
    // object name. Options are compared by index, so a changed order fails as surely as a changed
    // caption.
    void questionnaireControlsByCaption() {
        Forms forms;
        TForm1 &form = *forms.form1;
        form.show();
        for (const GroupTexts &group : QuestionnaireGroups()) {
            auto *box = form.findChild<TRadioGroup *>(ToQString(group.name));
            // Leaves the test when the group is not found, since the lines below dereference the
            // pointer. The name is passed as a plain C string and so has to be null-terminated.
            QVERIFY2(box, group.name.data());
            QCOMPARE(Name(box), ToQString(group.caption));
            QCOMPARE(Role(box), QAccessible::Grouping);
            // Has to come before the loop: equal counts keep the index within the expected
            // options.
            QCOMPARE(box->count(), qsizetype(group.options.size()));
            for (int i = 0; i < box->count(); ++i) {
                QCOMPARE(Name(box->button(i)), ToQString(group.options[std::size_t(i)]));
                QCOMPARE(Role(box->button(i)), QAccessible::RadioButton);
            }
        }
        QCOMPARE(Name(form.GroupBox1), ToQString(kMarksBoxCaption));
        for (const MarkTexts &mark : QuestionnaireMarks()) {
            auto *check = form.findChild<QCheckBox *>(ToQString(mark.name));
            QVERIFY2(check, mark.name.data());
            QCOMPARE(Name(check), ToQString(mark.caption));
            QCOMPARE(Role(check), QAccessible::CheckBox);
        }
    }

    // Nothing the Tab key reaches is heard as a bare role.
    void everyFocusableControlNamed() {
        Forms forms;
        for (QWidget *window : {static_cast<QWidget *>(forms.form1.get()),
                                static_cast<QWidget *>(forms.form2.get())}) {
            int focusable = 0;
            for (QWidget *widget : window->findChildren<QWidget *>()) {
                // TabFocus is one bit of the policy and is also contained in StrongFocus and
                // WheelFocus, so masking finds those controls too. Controls with ClickFocus or
                // NoFocus are skipped.
                if (!(widget->focusPolicy() & Qt::TabFocus))
                    continue;
                ++focusable;
                QVERIFY2(!Name(widget).isEmpty(), qPrintable(widget->objectName() + u' ' +
                                                             widget->metaObject()->className()));
            }
            // Counted for each window separately, so that a window in which the loop found next to
            // nothing to check cannot pass unnoticed.
            QVERIFY(focusable >= 3);
        }
    }

    void reportTextIsReadable() {
        Forms forms;
        TForm2 &report = *forms.form2;
        // Must be in place before the command is triggered, because the report dialog is answered
        // while trigger() is still running.
        Dialogs::ScopedRunner runner([](QDialog &) { return int(QDialog::Accepted); });
        forms.form1->N7->trigger();
        QVERIFY(!report.Memo1->toPlainText().isEmpty());

        QAccessibleInterface *memo = QAccessible::queryAccessibleInterface(report.Memo1);
        QVERIFY(memo);
        QVERIFY(memo->state().readOnly);
        QAccessibleTextInterface *text = memo->textInterface();
        QVERIFY(text);
        // Reads the whole range through the accessibility interface and expects the same string
        // the widget holds, so no line may be lost or altered on the way to a reader.
        QCOMPARE(text->text(0, text->characterCount()), report.Memo1->toPlainText());

        QCOMPARE(Name(report.Memo1), QStringLiteral("Текст заключения"));
        QCOMPARE(Name(report.Button1), QStringLiteral("Закрыть"));
        QCOMPARE(Name(report.Button2), QStringLiteral("Сохранить"));
        QCOMPARE(Role(report.Button1), QAccessible::Button);
    }

    // A screen reader hands back positions it learnt from the last report,
    // the end of a longer one among them: on a shorter report they are left
    // alone, without a word from Qt, while those in the text still work.
    void positionsFromALongerReportAreLeftAlone() {
        Forms forms;
        TForm1 &form = *forms.form1;
        TForm2 &report = *forms.form2;
        Dialogs::ScopedRunner runner([](QDialog &) { return int(QDialog::Accepted); });
        // Starting from the defaults and ticking every mark gives the longer of the two reports;
        // the plain defaults further down give the shorter one.
        TSelection longer = DefaultSelection();
        for (const MarkModel &mark : Marks())
            longer.*mark.field = true;
        form.Apply(longer);
        form.N7->trigger();
        // Fetched once and kept across both reports, as a screen reader would hold on to it.
        QAccessibleTextInterface *text =
            QAccessible::queryAccessibleInterface(report.Memo1)->textInterface();
        QVERIFY(text);
        const int end = text->characterCount();
        // Leaves the caret at the end of the long report, so that the later check for position 0
        // proves that the new report moved it.
        text->setCursorPosition(end);
        QCOMPARE(report.Memo1->textCursor().position(), end);

        form.Apply(DefaultSelection());
        form.N7->trigger();
        const int shorter = text->characterCount();
        // Everything below relies on this: only if the second report is shorter does the old end
        // lie outside the text.
        QVERIFY(shorter < end);
        QCOMPARE(report.Memo1->textCursor().position(), 0);

        // From here to the end of the test, a Qt warning that matches the pattern counts as a
        // failure. This catches a cursor set beyond the text even where the visible result looks
        // right.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("out of range")));
        int start = 0;
        int stop = 0;
        // The old end is far outside, shorter + 1 is the first position past the last valid one,
        // and -1 lies before the start.
        for (const int stale : {end, shorter + 1, -1}) {
            text->setCursorPosition(stale);
            text->setSelection(0, 0, stale);
            text->addSelection(stale, 0);
            QCOMPARE(report.Memo1->textCursor().position(), 0);
            QVERIFY(!report.Memo1->textCursor().hasSelection());
            // Read as the text's end or not at all; either way without a
            // cursor set beyond the text.
            text->textAtOffset(stale, QAccessible::LineBoundary, &start, &stop);
            text->textBeforeOffset(stale, QAccessible::WordBoundary, &start, &stop);
            text->textAfterOffset(stale, QAccessible::WordBoundary, &start, &stop);
            text->attributes(stale, &start, &stop);
            QCOMPARE(text->characterRect(stale), QRect());
            // An end past the text is cut to the text's length and gives the whole report; a
            // negative end gives an empty string.
            QCOMPARE(text->text(0, stale), stale < 0 ? QString() : report.Memo1->toPlainText());
        }

        // Within the text: the caret, a selection and the line at an offset.
        const QString firstLine = report.Memo1->document()->firstBlock().text();
        // The position equal to the character count is still valid, being the place after the last
        // character. It is the neighbour of the stale value shorter + 1 tried above.
        text->setCursorPosition(shorter);
        QCOMPARE(report.Memo1->textCursor().position(), shorter);
        // The end offset is exclusive: 0 to 3 selects the characters 0, 1 and 2, which is what
        // left(3) returns.
        text->setSelection(0, 0, 3);
        QCOMPARE(report.Memo1->textCursor().selectedText(), firstLine.left(3));
        // Offset 1 lies inside the first line, so the call must return that whole line and set
        // start back to 0. Both sides are trimmed so that a line break at the end does not matter.
        QCOMPARE(text->textAtOffset(1, QAccessible::LineBoundary, &start, &stop).trimmed(),
                 firstLine.trimmed());
        QCOMPARE(start, 0);
    }
};

POCHERKON_UI_TEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
