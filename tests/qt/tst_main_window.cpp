// The main window on real widgets: questionnaire controls, menu, layout,
// keyboard order and the menu from the keyboard, the look in light and dark
// palettes, the diagnosis and reset commands and "Выход".

#include "UiTestSupport.h"

#include "Contrast.h"
#include "Geometry.h"
#include "LocaleNames.h"
#include "RadioGroup.h"
#include "Style.h"
#include "model.h"
#include "questionnaire_texts.h"
#include "report.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <vector>

using namespace pocherkon;
using pocherkon::test::DialogScript;
using pocherkon::test::Forms;
using pocherkon::test::GroupTexts;
using pocherkon::test::kMarksBoxCaption;
using pocherkon::test::MarkTexts;
using pocherkon::test::QuestionnaireGroups;
using pocherkon::test::QuestionnaireMarks;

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

// The states a window system reported for a window, in order: each report
// comes after the resize the window system made with it.
class StateReports : public QObject {
public:
    explicit StateReports(QWindow *window) : window_(window) { window->installEventFilter(this); }

    bool Saw(Qt::WindowStates states) const { return seen_.contains(states); }
    // The state last reported.
    Qt::WindowStates Last() const { return seen_.isEmpty() ? Qt::WindowStates() : seen_.last(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == window_ && event->type() == QEvent::WindowStateChange)
            seen_.append(window_->windowStates());
        return false;
    }

private:
    QWindow *window_;
    QList<Qt::WindowStates> seen_;
};

// What the memo displays, one entry per line.
ReportLines MemoLines() {
    ReportLines lines;
    const QTextDocument &document = *Form2->Memo1->document();
    if (document.isEmpty())
        return lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines.push_back(ToUtf8(block.text()));
    return lines;
}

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
    const ReportLines shown = Form2->Lines();
    // The memo displays exactly the lines the window keeps.
    if (MemoLines() != shown)
        return false;
    for (const QDateTime &when : {clock.first, clock.second})
        if (shown == ComposeReport(selection, ToLocalDateTime(when), names))
            return true;
    return false;
}

// The palettes a desktop may give: Qt's own light one, and a dark one.
QPalette LightPalette() { return QApplication::style()->standardPalette(); }

QPalette DarkPalette() {
    QPalette palette;
    const QColor window(49, 54, 59), base(35, 38, 41), text(239, 240, 241);
    const QColor button(49, 54, 59), highlight(61, 174, 233);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Light, window.lighter(150));
        palette.setColor(group, QPalette::Midlight, window.lighter(125));
        palette.setColor(group, QPalette::Mid, window.darker(120));
        palette.setColor(group, QPalette::Dark, window.darker(150));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    return palette;
}

// Puts a palette on the whole application for the lifetime of the object.
class ScopedPalette {
public:
    explicit ScopedPalette(const QPalette &palette) : previous_(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~ScopedPalette() { QApplication::setPalette(previous_); }
    ScopedPalette(const ScopedPalette &) = delete;
    ScopedPalette &operator=(const ScopedPalette &) = delete;

private:
    QPalette previous_;
};

Rgb ToRgb(QRgb pixel) { return {qRed(pixel), qGreen(pixel), qBlue(pixel)}; }
Rgb ToRgb(const QColor &colour) { return {colour.red(), colour.green(), colour.blue()}; }

// The highest contrast against `background` among the pixels of an image.
double StrongestContrast(const QImage &image, const QColor &background) {
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, ContrastRatio(ToRgb(image.pixel(x, y)), ToRgb(background)));
    return best;
}

// An indicator as the application's style draws it on a window background.
QImage DrawIndicator(const QWidget &widget, QStyle::PrimitiveElement element, bool on) {
    QStyleOptionButton option;
    option.initFrom(&widget);
    option.state |= QStyle::State_Active | QStyle::State_Enabled;
    option.state &= ~QStyle::State_HasFocus;
    option.state |= on ? QStyle::State_On : QStyle::State_Off;
    const int size = widget.style()->pixelMetric(element == QStyle::PE_IndicatorRadioButton
                                                     ? QStyle::PM_ExclusiveIndicatorWidth
                                                     : QStyle::PM_IndicatorWidth,
                                                 &option, &widget);
    option.rect = QRect(0, 0, size, size);
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(option.palette.color(QPalette::Active, QPalette::Window));
    QPainter painter(&image);
    widget.style()->drawPrimitive(element, &option, &painter, &widget);
    return image;
}

// Pixels that differ between two pictures of the same size.
int ChangedPixels(const QImage &a, const QImage &b) {
    int changed = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

// Answers a modal window as a user would meet it: the window shows, takes
// the activation and the focus from the main window, and closes.
int ShowAndClose(QDialog &dialog) {
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    if (!QTest::qWaitForWindowActive(&dialog, 120000))
        return int(QDialog::Rejected);
    dialog.hide();
    return int(QDialog::Accepted);
}

} // namespace

Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(QList<Qt::Key>)
Q_DECLARE_METATYPE(pocherkon::Monitor)

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlsShowTheModel();
    void defaultsAtStartAndAfterReset();
    void diagnosisFillsMemoWithTheReport();
    void diagnosisTwiceShowsOneReport();
    void reportWindowMadeWhenFirstNeeded();
    void menuStructure();
    void fixedSizeAndLayout();
    void centredOnceOnTheDesktop();
    void onTheMonitorItOverlapsMost_data();
    void onTheMonitorItOverlapsMost();
    void tabOrderAndFirstFocus();
    void noClippedText_data();
    void noClippedText();
    void indicatorsStandOut_data();
    void indicatorsStandOut();
    void fusionWhateverTheDesktopAsks();
    void menuFromTheKeyboard_data();
    void menuFromTheKeyboard();
    void focusBackAfterCommands_data();
    void focusBackAfterCommands();
    void narrowerFontIsNeeded();
    void exitEndsTheProcessThroughItsSeam();
};

void MainWindowTest::controlsShowTheModel() {
    Forms forms;
    TForm1 &form = *forms.form1;
    QCOMPARE(form.windowTitle(), QStringLiteral("Почеркон"));
    for (const GroupTexts &group : QuestionnaireGroups()) {
        TRadioGroup *control = GroupControl(form, group.name);
        QVERIFY2(control, group.name.data());
        QCOMPARE(control->title(), ToQString(group.caption));
        QCOMPARE(control->count(), static_cast<int>(group.options.size()));
        for (int i = 0; i < control->count(); ++i)
            QCOMPARE(control->button(i)->text(), ToQString(group.options[std::size_t(i)]));
    }
    QCOMPARE(form.GroupBox1->title(), ToQString(kMarksBoxCaption));
    for (const MarkTexts &mark : QuestionnaireMarks()) {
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

    Form2->SetReport({"earlier report"});
    form.N2->trigger();
    QCOMPARE(form.Snapshot(), DefaultSelection());
    QCOMPARE(Form2->Lines(), ReportLines{"earlier report"});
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

// The program starts with the main window alone: "Диагноз" makes the report
// window, the next one shows the same window again, and it goes with the
// main window.
void MainWindowTest::reportWindowMadeWhenFirstNeeded() {
    QCOMPARE(Form2, nullptr);
    {
        auto form = std::make_unique<TForm1>();
        Form1 = form.get();
        const auto cleanup = qScopeGuard([] { Form1 = nullptr; });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(Form2, nullptr);

        DialogScript script;
        QList<QDialog *> shown;
        for (int i = 0; i < 2; ++i)
            script.then([&shown](QDialog &dialog) {
                shown.append(&dialog);
                return int(QDialog::Accepted);
            });
        ClickSelection(*form, NonDefaultSelection());
        const QDateTime before = QDateTime::currentDateTime();
        form->N7->trigger();
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(Form2);
        QCOMPARE(shown, QList<QDialog *>{Form2});
        QVERIFY(!Form2->isVisible());
        QVERIFY(MemoHoldsReport(NonDefaultSelection(), {before, after}));
        QCOMPARE(Form2->Memo1->textCursor().position(), 0);

        TForm2 *first = Form2;
        form->N7->trigger();
        QCOMPARE(shown, (QList<QDialog *>{first, first}));
        QCOMPARE(Form2, first);
        QVERIFY(script.unexpected.isEmpty());
    }
    QCOMPARE(Form2, nullptr);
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

    const std::pair<QAction *, const char *> captions[] = {{form.N1, "Программа"},
                                                           {form.N2, "Очистить"},
                                                           {form.N3, "О программе"},
                                                           {form.N4, "Источник"},
                                                           {form.N5, "Как проводить исследование"},
                                                           {form.N6, "Выход"},
                                                           {form.N7, "Диагноз"},
                                                           {form.N8, "Образцы для исследования"}};
    for (const auto &[action, caption] : captions) {
        QCOMPARE(action->text(), QString::fromUtf8(caption));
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
    // So the bar's overflow button, which the style gives no picture, never
    // shows.
    const auto *overflow =
        form.MainMenu1->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(overflow);
    QVERIFY(overflow->icon().isNull());
    QVERIFY(!overflow->isVisible());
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
    // Maximised, the window puts itself back as it was. Compared once the
    // window system has reported both states, each after the resize it
    // made with it.
    StateReports reports(form.windowHandle());
    form.showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(reports.Saw(Qt::WindowMaximized), 120000);
    QTRY_COMPARE_WITH_TIMEOUT(reports.Last(), Qt::WindowStates(Qt::WindowNoState), 120000);
    QCOMPARE(form.size(), full);
    QVERIFY(!form.isMaximized());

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

// Several monitors, faked through the screens' seam: the window takes the
// monitor the shared rule gives, not the one under some point of its own.
void MainWindowTest::onTheMonitorItOverlapsMost_data() {
    QTest::addColumn<std::vector<Monitor>>("monitors");
    QTest::addColumn<int>("expected"); // the monitor whose free area holds it
    const Monitor primary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    const Monitor wideLeft{{-2560, 0, 2560, 1440}, {-2560, 0, 2560, 1440}};
    const Monitor small{{0, 0, 800, 600}, {0, 0, 800, 600}};
    const Monitor farRight{{2400, 0, 1600, 1200}, {2400, 0, 1600, 1200}};
    // Centred on the desktop, the window's middle lies left of the primary
    // monitor while most of what it overlaps of a monitor is the primary's.
    QTest::newRow("wider monitor left of the primary")
        << std::vector<Monitor>{primary, wideLeft} << 0;
    QTest::newRow("the same, listed the other way") << std::vector<Monitor>{wideLeft, primary} << 1;
    QTest::newRow("on no monitor: the nearest") << std::vector<Monitor>{small, farRight} << 1;
}

void MainWindowTest::onTheMonitorItOverlapsMost() {
    QFETCH(std::vector<Monitor>, monitors);
    QFETCH(int, expected);
    const ScopedMonitors fake([monitors] { return monitors; });
    Forms forms;
    TForm1 &form = *forms.form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect frame = form.frameGeometry();
    const QRect area = ToQRect(monitors[std::size_t(expected)].area);
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())));
    // As near the desktop's centre as that area allows: against its left or
    // right edge, whichever side the centre lies on.
    const QRect desktop = ToQRect(DesktopOf(monitors));
    const int centredLeft = (desktop.width() - frame.width()) / 2;
    QCOMPARE(frame.left(), std::clamp(centredLeft, area.left(), area.right() + 1 - frame.width()));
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

void MainWindowTest::noClippedText_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << LightPalette();
    QTest::newRow("dark") << DarkPalette();
}

// Every caption and option whole inside its frame, nothing overlapping or
// touching, and the texts readable on the window.
void MainWindowTest::noClippedText() {
    QFETCH(QPalette, palette);
    ScopedPalette scoped(palette);
    Forms forms;
    TForm1 &form = *forms.form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    qInfo() << "form font:" << QFontInfo(form.font()).family() << form.font().pixelSize() << "px";
    QVERIFY(FormFontFamilies().contains(QFontInfo(form.font()).family()));

    const QList<QGroupBox *> boxes = form.centralWidget()->findChildren<QGroupBox *>();
    QCOMPARE(boxes.size(), 14);
    for (QGroupBox *box : boxes) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        const int needed = box->fontMetrics().horizontalAdvance(box->title());
        QVERIFY2(label.width() >= needed && label.left() >= 0 && label.right() < box->width(),
                 qPrintable(box->title()));
        QVERIFY2(label.height() >= box->fontMetrics().height(), qPrintable(box->title()));
        const double captionContrast =
            ContrastRatio(ToRgb(box->palette().color(QPalette::WindowText)),
                          ToRgb(box->palette().color(QPalette::Window)));
        QVERIFY2(captionContrast >= 4.5, qPrintable(box->title()));
        for (QGroupBox *other : boxes)
            QVERIFY2(other == box || !other->geometry().intersects(box->geometry()),
                     qPrintable(box->title() + QStringLiteral(" / ") + other->title()));

        const QRect inside = GroupBoxContents(*box);
        // The options have the frame's inside below the caption.
        QVERIFY2(inside.top() <= label.bottom() + 2, qPrintable(box->title()));
        const QRect frame = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxFrame, box);
        QRect previousIndicator;
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
            const QString text = button->text();
            const QSize hint = button->sizeHint();
            const bool radio = qobject_cast<QRadioButton *>(button);
            const QStyle::PixelMetric indicator =
                radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight;
            const int height = std::max(button->fontMetrics().height(),
                                        button->style()->pixelMetric(indicator, nullptr, button));
            QVERIFY2(hint.width() <= button->width(), qPrintable(text));
            QVERIFY2(height <= button->height(), qPrintable(text));
            QVERIFY2(button->geometry().left() >= inside.left(), qPrintable(text));
            QVERIFY2(button->geometry().right() < frame.right() - 1, qPrintable(text));
            QVERIFY2(button->geometry().top() >= inside.top(), qPrintable(text));
            QVERIFY2(button->geometry().bottom() <= inside.bottom() + 1, qPrintable(text));
            // Where the style draws the circle or box: whole inside the
            // button, and a free pixel row at least from the one above.
            QStyleOptionButton buttonOption;
            buttonOption.initFrom(button);
            const QRect mark = button->style()
                                   ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator
                                                          : QStyle::SE_CheckBoxIndicator,
                                                    &buttonOption, button)
                                   .translated(button->pos());
            QVERIFY2(button->geometry().contains(mark), qPrintable(text));
            if (previousIndicator.isValid())
                QVERIFY2(mark.top() > previousIndicator.bottom() + 1, qPrintable(text));
            previousIndicator = mark;
        }
    }
}

void MainWindowTest::indicatorsStandOut_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << LightPalette();
    QTest::newRow("dark") << DarkPalette();
}

// Radio circles and check boxes stand out from the window at least 3:1, and
// so does the mark of a chosen one from the inside.
void MainWindowTest::indicatorsStandOut() {
    QFETCH(QPalette, palette);
    ScopedPalette scoped(palette);
    QRadioButton radio;
    QCheckBox check;
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor inside = palette.color(QPalette::Active, QPalette::Base);
    struct Case {
        const char *name;
        QWidget *widget;
        QStyle::PrimitiveElement element;
    };
    const Case cases[] = {{"radio circle", &radio, QStyle::PE_IndicatorRadioButton},
                          {"check box", &check, QStyle::PE_IndicatorCheckBox}};
    for (const Case &c : cases) {
        const QImage off = DrawIndicator(*c.widget, c.element, false);
        const QImage on = DrawIndicator(*c.widget, c.element, true);
        const double outline = StrongestContrast(off, window);
        // The mark: what changes when the option is chosen, against the
        // indicator's inside.
        QImage mark(on.size(), QImage::Format_RGB32);
        mark.fill(inside);
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < on.width(); ++x)
                if (on.pixel(x, y) != off.pixel(x, y))
                    mark.setPixel(x, y, on.pixel(x, y));
        const double markContrast = StrongestContrast(mark, inside);
        qInfo("%s, %s palette: outline %.2f:1 against the window, mark %.2f:1 against the inside",
              c.name, QTest::currentDataTag(), outline, markContrast);
        QVERIFY2(outline >= kIndicatorContrast, c.name);
        QVERIFY2(markContrast >= kIndicatorContrast, c.name);
    }
    // What Fusion alone would give in this palette: its outline, the window
    // colour 40 % darker.
    qInfo("without the outline, %s palette: %.2f:1", QTest::currentDataTag(),
          ContrastRatio(ToRgb(window.darker(140)), ToRgb(window)));
}

void MainWindowTest::fusionWhateverTheDesktopAsks() {
    // The suite runs with QT_STYLE_OVERRIDE asking for another style.
    QVERIFY(!qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"));
    auto *style = qobject_cast<TFormStyle *>(QApplication::style());
    QVERIFY(style);
    QCOMPARE(style->baseStyle()->name(), QStringLiteral("fusion"));
    Forms forms;
    QCOMPARE(forms.form1->RG1->style(), style);
    QCOMPARE(Form2->Button1->style(), style);
}

void MainWindowTest::menuFromTheKeyboard_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<Qt::Key>("key");
    for (const char *base : {"Fusion", "Windows"}) {
        QTest::addRow("%s, F10", base) << QString::fromLatin1(base) << Qt::Key_F10;
        QTest::addRow("%s, Alt", base) << QString::fromLatin1(base) << Qt::Key_Alt;
    }
}

// F10 or a tap of Alt opens the menu bar with its first entry highlighted;
// the arrows move the highlight; Enter runs the entry, Escape leaves.
void MainWindowTest::menuFromTheKeyboard() {
    QFETCH(QString, base);
    QFETCH(Qt::Key, key);
    // The application takes the style and deletes the one before.
    const QString previous =
        qobject_cast<QProxyStyle *>(QApplication::style())->baseStyle()->name();
    QApplication::setStyle(new TFormStyle(base));
    const auto restore =
        qScopeGuard([previous] { QApplication::setStyle(new TFormStyle(previous)); });

    Forms forms;
    TForm1 &form = *forms.form1;
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget *firstFocus = QApplication::focusWidget();
    QCOMPARE(firstFocus, form.RG1->button(form.RG1->itemIndex()));
    QMenuBar *bar = form.MainMenu1;
    const auto entry = [bar](QAction *action) {
        return bar->grab(bar->actionGeometry(action)).toImage();
    };
    const QImage plainN1 = entry(form.N1);
    const QImage plainN7 = entry(form.N7);

    const auto open = [&] {
        if (key == Qt::Key_Alt) {
            QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::NoModifier);
        } else {
            QTest::keyClick(QApplication::focusWidget(), key);
        }
    };
    open();
    QCOMPARE(bar->activeAction(), form.N1);
    QVERIFY(bar->hasFocus());
    QVERIFY(!form.N1->menu<QMenu *>()->isVisible());
    // Highlighted: a good part of the entry looks different.
    const int area = plainN1.width() * plainN1.height();
    QVERIFY2(ChangedPixels(plainN1, entry(form.N1)) * 4 > area, "first entry not highlighted");

    // Escape leaves the bar; the focus goes back where it was.
    QTest::keyClick(bar, Qt::Key_Escape);
    QCOMPARE(bar->activeAction(), nullptr);
    QCOMPARE(QApplication::focusWidget(), firstFocus);

    // Right twice: "Программа", "Очистить", "Диагноз"; Enter runs it.
    open();
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->activeAction(), form.N2);
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->activeAction(), form.N7);
    QVERIFY2(ChangedPixels(plainN7, entry(form.N7)) * 4 > plainN7.width() * plainN7.height(),
             "\"Диагноз\" not highlighted");
    QVERIFY(ChangedPixels(plainN1, entry(form.N1)) == 0);

    DialogScript script;
    QDialog *shown = nullptr;
    script.then([&shown](QDialog &dialog) {
        shown = &dialog;
        return int(QDialog::Accepted);
    });
    QTest::keyClick(bar, Qt::Key_Return);
    QCOMPARE(shown, static_cast<QDialog *>(Form2));
    QVERIFY(!Form2->Memo1->document()->isEmpty());
    QVERIFY(script.unexpected.isEmpty());
    QCOMPARE(bar->activeAction(), nullptr);

    // Down on "Программа" opens its drop-down at its first command.
    open();
    QTest::keyClick(bar, Qt::Key_Down);
    QMenu *program = form.N1->menu<QMenu *>();
    QTRY_VERIFY(program->isVisible());
    QCOMPARE(program->activeAction(), form.N3);
    QTest::keyClick(program, Qt::Key_Escape);
    QTRY_VERIFY(!program->isVisible());
    QTest::keyClick(bar, Qt::Key_Escape);
}

void MainWindowTest::focusBackAfterCommands_data() {
    QTest::addColumn<QList<Qt::Key>>("keys"); // after F10; Return runs the entry
    QTest::addColumn<int>("windows");         // modal windows the command opens
    QTest::addColumn<bool>("resets");
    QTest::newRow("Очистить") << QList<Qt::Key>{Qt::Key_Right, Qt::Key_Return} << 0 << true;
    QTest::newRow("Диагноз") << QList<Qt::Key>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Return} << 1
                             << false;
    QTest::newRow("Как проводить исследование")
        << QList<Qt::Key>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return} << 11
        << false;
    QTest::newRow("О программе") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Return} << 1 << false;
    QTest::newRow("Образцы для исследования")
        << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << 1 << false;
}

// A command run from the keyboard leaves the focus on the control that had
// it, not on the menu bar, whatever windows it opened meanwhile; after
// "Очистить", on the option now chosen in that group.
void MainWindowTest::focusBackAfterCommands() {
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(int, windows);
    QFETCH(bool, resets);
    Forms forms;
    TForm1 &form = *forms.form1;
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), form.RG2->button(1));
    QCOMPARE(form.RG2->itemIndex(), 1);

    DialogScript script;
    for (int i = 0; i < windows; ++i)
        script.then(ShowAndClose);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QVERIFY(form.MainMenu1->hasFocus());
    for (Qt::Key key : keys) {
        QWidget *target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget();
        QTest::keyClick(target, key);
        if (key == Qt::Key_Down)
            QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget(); }, 120000));
    }
    QCOMPARE(script.pending(), std::size_t(0));
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));

    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form, 120000));
    QWidget *expected = form.RG2->button(resets ? 0 : 1);
    if (!QTest::qWaitFor([expected] { return QApplication::focusWidget() == expected; }, 120000))
        QCOMPARE(QApplication::focusWidget(), expected);
    QCOMPARE(form.RG2->itemIndex(), resets ? 0 : 1);
    QVERIFY(!form.MainMenu1->hasFocus());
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
