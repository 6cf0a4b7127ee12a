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

using namespace pocherkon;
using pocherkon::test::Forms;
using pocherkon::test::GroupTexts;
using pocherkon::test::kMarksBoxCaption;
using pocherkon::test::MarkTexts;
using pocherkon::test::QuestionnaireGroups;
using pocherkon::test::QuestionnaireMarks;

namespace {

QString Name(QObject *object) {
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(object);
    return item ? item->text(QAccessible::Name) : QStringLiteral("<not accessible>");
}

QAccessible::Role Role(QObject *object) {
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(object);
    return item ? item->role() : QAccessible::NoRole;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void questionnaireControlsByCaption() {
        Forms forms;
        TForm1 &form = *forms.form1;
        form.show();
        for (const GroupTexts &group : QuestionnaireGroups()) {
            auto *box = form.findChild<TRadioGroup *>(ToQString(group.name));
            QVERIFY2(box, group.name.data());
            QCOMPARE(Name(box), ToQString(group.caption));
            QCOMPARE(Role(box), QAccessible::Grouping);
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
                if (!(widget->focusPolicy() & Qt::TabFocus))
                    continue;
                ++focusable;
                QVERIFY2(!Name(widget).isEmpty(), qPrintable(widget->objectName() + u' ' +
                                                             widget->metaObject()->className()));
            }
            QVERIFY(focusable >= 3);
        }
    }

    void reportTextIsReadable() {
        Forms forms;
        TForm2 &report = *forms.form2;
        Dialogs::ScopedRunner runner([](QDialog &) { return int(QDialog::Accepted); });
        forms.form1->N7->trigger();
        QVERIFY(!report.Memo1->toPlainText().isEmpty());

        QAccessibleInterface *memo = QAccessible::queryAccessibleInterface(report.Memo1);
        QVERIFY(memo);
        QVERIFY(memo->state().readOnly);
        QAccessibleTextInterface *text = memo->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), report.Memo1->toPlainText());

        QCOMPARE(Name(report.Memo1), QStringLiteral("Текст заключения"));
        QCOMPARE(Name(report.Button1), QStringLiteral("Закрыть"));
        QCOMPARE(Name(report.Button2), QStringLiteral("Сохранить"));
        QCOMPARE(Role(report.Button1), QAccessible::Button);
    }
};

POCHERKON_UI_TEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
