// The main window on real widgets: questionnaire controls, menu, layout,
// keyboard order, the diagnosis and reset commands and "Выход".

#include "UiTestSupport.h"

#include "LocaleNames.h"
#include "RadioGroup.h"
#include "captions.h"
#include "config.h"
#include "model.h"
#include "report.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFontInfo>
#include <QGroupBox>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>

using namespace pocherkon;
using pocherkon::test::DialogScript;
using pocherkon::test::Forms;

namespace {

TRadioGroup *GroupControl(TForm1 &form, std::string_view name) {
    return form.findChild<TRadioGroup *>(ToQString(name));
}

QCheckBox *MarkControl(TForm1 &form, std::string_view name) {
    return form.findChild<QCheckBox *>(ToQString(name));
}

// Every group on another option than its default, every mark ticked.
TSelection NonDefaultSelection() {
    TSelection selection;
    for (const GroupModel &group : Groups())
        selection.*group.field =
            (group.defaultIndex + 1) % static_cast<std::int32_t>(group.options.size());
    for (const MarkModel &mark : Marks())
        selection.*mark.field = true;
    return selection;
}

// Sets the questionnaire by clicking the controls, as a user would.
void ClickSelection(TForm1 &form, const TSelection &selection) {
    for (const GroupModel &group : Groups()) {
        QRadioButton *button = GroupControl(form, group.name)->button(selection.*group.field);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    for (const MarkModel &mark : Marks()) {
        QCheckBox *box = MarkControl(form, mark.name);
        if (box->isChecked() != selection.*mark.field)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
}

ReportLines MemoLines() { return Form2->Lines(); }

// Runs "Диагноз" with the report window answered at once, and returns the
// clock readings just before and after.
std::pair<QDateTime, QDateTime> RunDiagnosis(TForm1 &form, DialogScript &script) {
    script.then([](QDialog &dialog) {
        return qobject_cast<TForm2 *>(&dialog) ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    const QDateTime before = QDateTime::currentDateTime();
    form.N7->trigger();
    const QDateTime after = QDateTime::currentDateTime();
    return {before, after};
}

// The report the memo must hold: the composer's, with the clock read at
// some moment during the command.
bool MemoHoldsReport(const TSelection &selection, std::pair<QDateTime, QDateTime> clock) {
    const DateNames names = LocaleDateNames(QLocale::system());
    const ReportLines shown = MemoLines();
    for (const QDateTime &when : {clock.first, clock.second})
        if (shown == ComposeReport(selection, ToLocalDateTime(when), names))
            return true;
    return false;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlsShowTheModel();
    void defaultsAtStartAndAfterReset();
    void diagnosisFillsMemoWithTheReport();
    void diagnosisTwiceShowsOneReport();
    void menuStructure();
    void fixedSizeAndLayout();
    void centredOnceOnTheDesktop();
    void tabOrderAndFirstFocus();
    void noClippedText();
    void narrowerFontIsNeeded();
    void exitEndsTheProcessThroughItsSeam();
};

void MainWindowTest::controlsShowTheModel() {
    Forms forms;
    TForm1 &form = *forms.form1;
    QCOMPARE(form.windowTitle(), ToQString(ApplicationTitle));
    for (const GroupModel &group : Groups()) {
        TRadioGroup *control = GroupControl(form, group.name);
        QVERIFY2(control, group.name.data());
        QCOMPARE(control->title(), ToQString(group.caption));
        QCOMPARE(control->count(), static_cast<int>(group.options.size()));
        for (int i = 0; i < control->count(); ++i)
            QCOMPARE(control->button(i)->text(), ToQString(group.options[std::size_t(i)]));
    }
    QCOMPARE(form.GroupBox1->title(), ToQString(kMarksCaption));
    for (const MarkModel &mark : Marks()) {
        QCheckBox *box = MarkControl(form, mark.name);
        QVERIFY2(box, mark.name.data());
        QCOMPARE(box->parentWidget(), form.GroupBox1);
        QCOMPARE(box->text(), ToQString(mark.caption));
    }
    // The named members are the controls of the same name.
    QCOMPARE(form.RG4, GroupControl(form, "RG4"));
    QCOMPARE(form.RG14, GroupControl(form, "RG14"));
    QCOMPARE(form.B2, MarkControl(form, "B2"));
}

void MainWindowTest::defaultsAtStartAndAfterReset() {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Snapshot(), DefaultSelection());
    for (const GroupModel &group : Groups())
        QVERIFY(GroupControl(form, group.name)->button(group.defaultIndex)->isChecked());

    const TSelection changed = NonDefaultSelection();
    ClickSelection(form, changed);
    QCOMPARE(form.Snapshot(), changed);

    Form2->Memo1->setPlainText(QStringLiteral("earlier report"));
    form.N2->trigger();
    QCOMPARE(form.Snapshot(), DefaultSelection());
    QCOMPARE(Form2->Memo1->toPlainText(), QStringLiteral("earlier report"));
    QVERIFY(!Form2->isVisible());

    // Resetting the defaults changes nothing.
    form.N2->trigger();
    QCOMPARE(form.Snapshot(), DefaultSelection());

    // A group can hold no choice at all; the snapshot says -1.
    form.RG7->setItemIndex(-1);
    QCOMPARE(form.Snapshot().RG7, -1);
    form.N2->trigger();
    QCOMPARE(form.Snapshot(), DefaultSelection());
}

void MainWindowTest::diagnosisFillsMemoWithTheReport() {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    DialogScript script;

    TSelection firstOptions;
    firstOptions.B2 = true;
    firstOptions.B4 = true;
    for (const TSelection &selection : {NonDefaultSelection(), firstOptions}) {
        ClickSelection(form, selection);
        const auto clock = RunDiagnosis(form, script);
        QCOMPARE(script.pending(), std::size_t{0});
        QVERIFY(MemoHoldsReport(selection, clock));
        // One line of the memo per report line, nothing wrapped.
        QCOMPARE(Form2->Memo1->document()->blockCount(), static_cast<int>(MemoLines().size()));
    }
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
}

void MainWindowTest::diagnosisTwiceShowsOneReport() {
    Forms forms;
    TForm1 &form = *forms.form1;
    DialogScript script;
    ClickSelection(form, NonDefaultSelection());
    RunDiagnosis(form, script);
    const auto clock = RunDiagnosis(form, script);
    QVERIFY(MemoHoldsReport(NonDefaultSelection(), clock));

    // "Очистить" then "Диагноз" gives the default report: 46 lines.
    form.N2->trigger();
    const auto resetClock = RunDiagnosis(form, script);
    QVERIFY(MemoHoldsReport(DefaultSelection(), resetClock));
    QCOMPARE(MemoLines().size(), std::size_t{46});
    QVERIFY(script.unexpected.isEmpty());
}

void MainWindowTest::menuStructure() {
    Forms forms;
    TForm1 &form = *forms.form1;
    QCOMPARE(form.menuBar(), form.MainMenu1);
    QCOMPARE(form.MainMenu1->actions(), (QList<QAction *>{form.N1, form.N2, form.N7, form.N5}));
    QMenu *program = form.N1->menu<QMenu *>();
    QVERIFY(program);
    QCOMPARE(program->actions(), (QList<QAction *>{form.N3, form.N4, form.N8, form.N6}));
    for (QAction *command : {form.N2, form.N7, form.N5, form.N3, form.N4, form.N8, form.N6})
        QVERIFY(!command->menu<QMenu *>());

    const std::pair<QAction *, std::string_view> captions[] = {
        {form.N1, kMenuN1}, {form.N2, kMenuN2}, {form.N3, kMenuN3}, {form.N4, kMenuN4},
        {form.N5, kMenuN5}, {form.N6, kMenuN6}, {form.N7, kMenuN7}, {form.N8, kMenuN8}};
    for (const auto &[action, caption] : captions) {
        QCOMPARE(action->text(), ToQString(caption));
        // No shortcut keys and no accelerator letters.
        QVERIFY(action->shortcuts().isEmpty());
        QVERIFY(QKeySequence::mnemonic(action->text()).isEmpty());
    }
    // All four fit on one row of the bar.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect last = form.MainMenu1->actionGeometry(form.N5);
    QVERIFY(last.right() < form.MainMenu1->width());
    QCOMPARE(last.top(), form.MainMenu1->actionGeometry(form.N1).top());
}

void MainWindowTest::fixedSizeAndLayout() {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize client(782, 479);
    QCOMPARE(form.centralWidget()->size(), client);
    QCOMPARE(form.centralWidget()->y(), form.MainMenu1->height());
    const QSize full = form.size();
    QCOMPARE(full, QSize(782, 479 + form.MainMenu1->height()));
    QCOMPARE(form.minimumSize(), full);
    QCOMPARE(form.maximumSize(), full);
    form.resize(1000, 700);
    QCOMPARE(form.size(), full);
    form.showMaximized();
    QTest::qWait(50);
    QCOMPARE(form.size(), full);
    form.showNormal();

    const std::pair<QWidget *, QRect> places[] = {
        {form.RG1, {8, 8, 201, 121}},      {form.RG2, {384, 8, 121, 121}},
        {form.RG3, {512, 8, 145, 121}},    {form.RG4, {8, 136, 409, 105}},
        {form.RG5, {8, 248, 169, 145}},    {form.RG6, {216, 8, 161, 121}},
        {form.RG7, {8, 400, 241, 73}},     {form.RG8, {608, 384, 169, 89}},
        {form.RG9, {608, 272, 169, 105}},  {form.GroupBox1, {256, 384, 345, 89}},
        {form.RG11, {664, 8, 113, 121}},   {form.RG12, {608, 136, 169, 129}},
        {form.RG13, {184, 272, 417, 105}}, {form.RG14, {424, 136, 177, 129}},
    };
    for (const auto &[control, rect] : places) {
        QCOMPARE(control->parentWidget(), form.centralWidget());
        QCOMPARE(control->geometry(), rect);
    }
    // The marks keep their sizes, spacing and left edge; a style that puts
    // the box caption above the frame may move them down together.
    const QRect marks[] = {{8, 16, 321, 17}, {8, 32, 329, 17}, {8, 48, 321, 17}, {8, 64, 321, 17}};
    const int shift = form.B1->y() - marks[0].y();
    QVERIFY(shift >= 0);
    QCheckBox *boxes[] = {form.B1, form.B2, form.B3, form.B4};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(boxes[i]->geometry(), marks[i].translated(0, shift));
        QVERIFY(boxes[i]->geometry().top() >= GroupBoxContents(*form.GroupBox1).top());
        QVERIFY(boxes[i]->geometry().bottom() <= GroupBoxContents(*form.GroupBox1).bottom());
    }
}

void MainWindowTest::centredOnceOnTheDesktop() {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect desktop = form.screen()->virtualGeometry();
    const QSize outer = form.frameGeometry().size();
    QCOMPARE(form.frameGeometry().topLeft(),
             QPoint(std::max(0, (desktop.width() - outer.width()) / 2),
                    std::max(0, (desktop.height() - outer.height()) / 2)));
    form.hide();
    form.move(3, 4);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.pos(), QPoint(3, 4));
}

void MainWindowTest::tabOrderAndFirstFocus() {
    Forms forms;
    TForm1 &form = *forms.form1;
    // Not on the default everywhere, so that Tab is seen to find the chosen
    // option rather than the first one.
    TSelection selection = DefaultSelection();
    selection.RG2 = 3;
    form.Apply(selection);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.RG1->button(1));

    QList<QWidget *> expected;
    for (TRadioGroup *group :
         {form.RG2, form.RG3, form.RG4, form.RG5, form.RG6, form.RG7, form.RG8, form.RG9})
        expected.append(group->button(group->itemIndex()));
    expected.append({form.B1, form.B2, form.B3, form.B4});
    for (TRadioGroup *group : {form.RG11, form.RG12, form.RG13, form.RG14})
        expected.append(group->button(group->itemIndex()));
    expected.append(form.RG1->button(1)); // round again

    QList<QWidget *> visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    QCOMPARE(visited, expected);

    // Arrow keys choose within a group; Tab then stops at the new choice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(form.RG1->itemIndex(), 2);
    QCOMPARE(QApplication::focusWidget(), form.RG1->button(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.RG1->button(2));
}

void MainWindowTest::noClippedText() {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    qInfo() << "form font:" << QFontInfo(form.font()).family() << form.font().pixelSize() << "px";
    QVERIFY(FormFontFamilies().contains(QFontInfo(form.font()).family()));

    for (QGroupBox *box : form.centralWidget()->findChildren<QGroupBox *>()) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        const int needed = box->fontMetrics().horizontalAdvance(box->title());
        QVERIFY2(label.width() >= needed && label.left() >= 0 && label.right() < box->width(),
                 qPrintable(box->title()));

        const QRect inside = GroupBoxContents(*box);
        const QRect frame = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxFrame, box);
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
            const QSize hint = button->sizeHint();
            const QStyle::PixelMetric indicator = qobject_cast<QRadioButton *>(button)
                                                      ? QStyle::PM_ExclusiveIndicatorHeight
                                                      : QStyle::PM_IndicatorHeight;
            const int height = std::max(button->fontMetrics().height(),
                                        button->style()->pixelMetric(indicator, nullptr, button));
            QVERIFY2(hint.width() <= button->width(), qPrintable(button->text()));
            QVERIFY2(height <= button->height(), qPrintable(button->text()));
            QVERIFY2(button->geometry().left() >= inside.left(), qPrintable(button->text()));
            QVERIFY2(button->geometry().right() < frame.right() - 1, qPrintable(button->text()));
            QVERIFY2(button->geometry().top() >= inside.top(), qPrintable(button->text()));
            QVERIFY2(button->geometry().bottom() <= inside.bottom() + 1,
                     qPrintable(button->text()));
        }
    }
}

// The reason for the font choice: with the machine's default sans the
// longest labels would not fit.
void MainWindowTest::narrowerFontIsNeeded() {
    QFont wide(QStringLiteral("DejaVu Sans"));
    wide.setPixelSize(FormFont().pixelSize());
    if (QFontInfo(wide).family() != QLatin1String("DejaVu Sans"))
        QSKIP("DejaVu Sans is not installed");
    Forms forms;
    TForm1 &form = *forms.form1;
    form.setFont(wide);
    const QRadioButton *longest = form.RG4->button(0);
    QVERIFY(longest->sizeHint().width() > longest->width());
    QVERIFY(form.B2->sizeHint().width() > form.B2->width());
}

void MainWindowTest::exitEndsTheProcessThroughItsSeam() {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    struct CloseWatch : QObject {
        int closes = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            closes += event->type() == QEvent::Close;
            return false;
        }
    } watch;
    form.installEventFilter(&watch);
    Form2->installEventFilter(&watch);

    QList<int> codes;
    const ExitProcessFunction previous = SetExitProcess([&codes](int code) { codes.append(code); });
    form.N6->trigger();
    SetExitProcess(previous);
    QCOMPARE(codes, QList<int>{0});
    QCOMPARE(watch.closes, 0);
    QVERIFY(form.isVisible());
}

POCHERKON_UI_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
