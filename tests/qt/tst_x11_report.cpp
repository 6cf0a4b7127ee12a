// The report window on a real X server with a window manager (Xvfb and
// openbox, started by the test's command), driven by real input through the
// server (xdotool): minimised with the main window and restored with it, the
// report on top, active and focused; Tab, Shift+Tab, the context-menu key,
// Shift+F10 and the right mouse button as a user presses them.

#include "UiTestSupport.h"

#include "captions.h"
#include "report.h"

#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace pocherkon;
using pocherkon::test::DialogScript;
using pocherkon::test::Forms;

namespace {

// Every wait's limit: ample for a loaded machine, where the window manager
// and the X server share the processors with much else.
constexpr int kWaitMs = 120000;

bool Run(const QString &program, const QStringList &arguments, QString *output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

QString Id(WId window) { return QString::number(window); }

QString Xprop(const QStringList &arguments) {
    QString text;
    Run(QStringLiteral("xprop"), arguments, &text);
    return text;
}

QList<WId> Windows(const QString &text) {
    QList<WId> ids;
    const QRegularExpression hex(QStringLiteral("0x[0-9a-f]+"));
    for (const QRegularExpressionMatch &m : hex.globalMatch(text.section(u'#', 1)))
        ids.append(m.captured().toULongLong(nullptr, 16));
    return ids;
}

bool Iconic(WId window) {
    return Xprop({QStringLiteral("-id"), Id(window), QStringLiteral("WM_STATE")})
        .contains(QStringLiteral("Iconic"));
}

WId ActiveWindow() {
    return Windows(Xprop({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})).value(0);
}

// Whether `upper` is stacked above `lower`, as the window manager lists them.
bool Above(WId upper, WId lower) {
    const QList<WId> stacking =
        Windows(Xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
    return stacking.contains(upper) && stacking.contains(lower) &&
           stacking.indexOf(upper) > stacking.indexOf(lower);
}

void Key(const QString &keys) { Run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }

// Minimised as from its title bar. The report's own activation, which Qt
// asks of the window manager as it opens and may still hold in its buffer,
// goes out first, as it would long before a user's click: sent after the
// minimise, it would bring the windows back.
void Minimise(WId window) {
    QApplication::sync();
    Run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), Id(window)});
}

QString Kind(QDialog &dialog) {
    if (qobject_cast<QPrintDialog *>(&dialog))
        return QStringLiteral("print");
    if (qobject_cast<QFileDialog *>(&dialog))
        return QStringLiteral("save");
    return QString::fromLatin1(dialog.metaObject()->className());
}

// The report window up for real, modally, as "Диагноз" shows it; `look`
// runs once it is active, then the window is closed if it is still open.
DialogScript::Step ShowAndLook(std::function<void(TForm2 &)> look) {
    return [look](QDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&dialog, look] {
            auto &report = static_cast<TForm2 &>(dialog);
            if (QTest::qWaitForWindowActive(&report, kWaitMs) &&
                QTest::qWaitFor([&] { return ActiveWindow() == report.winId(); }, kWaitMs))
                look(report);
            if (report.isVisible())
                report.done(QDialog::Rejected);
        });
        QTimer::singleShot(5 * kWaitMs, &dialog, [&dialog] { dialog.done(-1); }); // never hang
        return dialog.exec();
    };
}

// The main window shown and active, as a user finds it before opening the
// menu.
bool ShowMainWindow() {
    Form1->show();
    return QTest::qWaitForWindowActive(Form1, kWaitMs) &&
           QTest::qWaitFor([] { return ActiveWindow() == Form1->winId(); }, kWaitMs);
}

} // namespace

class X11ReportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void minimisedAndRestoredTogether_data();
    void minimisedAndRestoredTogether();
    void closedWhileMinimisedOpensInSight();
    void realKeysAndMouse();
};

void X11ReportTest::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(
        !Xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).isEmpty());
}

void X11ReportTest::minimisedAndRestoredTogether_data() {
    QTest::addColumn<bool>("minimiseReport"); // else the main window
    QTest::addColumn<bool>("activateReport"); // else the main window
    QTest::newRow("report minimised, report activated") << true << true;
    QTest::newRow("report minimised, main window activated") << true << false;
    QTest::newRow("main window minimised, main window activated") << false << false;
    QTest::newRow("main window minimised, report activated") << false << true;
}

void X11ReportTest::minimisedAndRestoredTogether() {
    QFETCH(bool, minimiseReport);
    QFETCH(bool, activateReport);
    Forms forms;
    QVERIFY(ShowMainWindow());

    struct Seen {
        bool minimisedTogether = false, restoredTogether = false;
        bool reportActive = false, reportOnTop = false, focused = false;
        bool closedByKeys = false;
    } seen;
    DialogScript script;
    script.then(ShowAndLook([&](TForm2 &report) {
        const WId main = Form1->winId(), dialog = report.winId();
        Minimise(minimiseReport ? dialog : main);
        seen.minimisedTogether =
            QTest::qWaitFor([&] { return Iconic(dialog) && Iconic(main); }, kWaitMs);
        // As the taskbar or Alt+Tab would bring it back.
        Run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), Id(activateReport ? dialog : main)});
        seen.restoredTogether =
            QTest::qWaitFor([&] { return !Iconic(dialog) && !Iconic(main); }, kWaitMs);
        seen.reportActive = QTest::qWaitFor(
            [&] { return ActiveWindow() == dialog && QApplication::activeWindow() == &report; },
            kWaitMs);
        seen.reportOnTop = Above(dialog, main);
        seen.focused = report.focusWidget() == report.Memo1 && report.Memo1->hasFocus();
        // The keyboard reaches it: Tab to "Закрыть", Enter closes it.
        Key(QStringLiteral("Tab"));
        if (QTest::qWaitFor([&] { return report.Button1->hasFocus(); }, kWaitMs)) {
            Key(QStringLiteral("Return"));
            seen.closedByKeys = QTest::qWaitFor([&] { return !report.isVisible(); }, kWaitMs);
        }
    }));
    Form1->N7->trigger();
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
    QVERIFY(seen.minimisedTogether);
    QVERIFY(seen.restoredTogether);
    QVERIFY(seen.reportActive);
    QVERIFY(seen.reportOnTop);
    QVERIFY(seen.focused);
    QVERIFY(seen.closedByKeys);
    // The main window takes over again.
    QVERIFY(QTest::qWaitFor([] { return ActiveWindow() == Form1->winId(); }, kWaitMs));
}

// Closed while minimised, as a taskbar's "Close" does: the next "Диагноз"
// shows the report in sight, not minimised where nobody sees it while it
// blocks the main window.
void X11ReportTest::closedWhileMinimisedOpensInSight() {
    Forms forms;
    QVERIFY(ShowMainWindow());
    const WId main = Form1->winId();
    bool minimised = false;
    DialogScript script;
    script.then(ShowAndLook([&](TForm2 &report) {
        Minimise(report.winId());
        minimised = QTest::qWaitFor(
            [&] {
                return Iconic(report.winId()) && Iconic(main) &&
                       report.windowState() & Qt::WindowMinimized;
            },
            kWaitMs);
        report.close();
    }));
    Form1->N7->trigger();
    QVERIFY(minimised);
    // The main window back from its taskbar entry.
    Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), Id(main)});
    QVERIFY(QTest::qWaitFor([&] { return !Iconic(main) && ActiveWindow() == main; }, kWaitMs));

    bool inSight = false;
    script.then(ShowAndLook([&](TForm2 &report) { inSight = !Iconic(report.winId()); }));
    Form1->N7->trigger();
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY(inSight);
}

void X11ReportTest::realKeysAndMouse() {
    Forms forms;
    QVERIFY(ShowMainWindow());
    TSelection selection = DefaultSelection();
    Form2->SetReport(ComposeReport(selection, LocalDateTime{}, DateNames{}));

    struct Seen {
        QList<QWidget *> tabs, backtabs;
        bool menuByKey = false, menuByShiftF10 = false, menuByMouse = false;
        bool openAfterEscape = false;
        QString screenshot;
        QStringList dialogsByKeys; // class names, in order
        QString printDialogShot;
        bool activeAfterPrintDialog = false, saveByKey = false;
    } seen;
    DialogScript script;
    script.then(ShowAndLook([&](TForm2 &report) {
        const auto focusAfter = [&report](const QString &keys) {
            QWidget *before = QApplication::focusWidget();
            Key(keys);
            // Nothing when the focus stays where it was.
            const bool moved = QTest::qWaitFor(
                [before] { return QApplication::focusWidget() != before; }, kWaitMs);
            return moved ? QApplication::focusWidget() : nullptr;
        };
        report.Memo1->setFocus();
        for (int i = 0; i < 3; ++i)
            seen.tabs.append(focusAfter(QStringLiteral("Tab")));
        for (int i = 0; i < 3; ++i)
            seen.backtabs.append(focusAfter(QStringLiteral("shift+Tab")));

        const auto menuOpen = [&report] {
            return QTest::qWaitFor(
                [&report] { return QApplication::activePopupWidget() == report.PopupMenu1; },
                kWaitMs);
        };
        const auto menuClosed = [] {
            return QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; },
                                   kWaitMs);
        };
        Key(QStringLiteral("Menu"));
        seen.menuByKey = menuOpen();
        Key(QStringLiteral("Escape"));
        menuClosed();
        Key(QStringLiteral("shift+F10"));
        seen.menuByShiftF10 = menuOpen();
        Key(QStringLiteral("Escape"));
        menuClosed();

        const QPoint at =
            report.Memo1->viewport()->mapToGlobal(QPoint(150, 120)) * report.devicePixelRatioF();
        Run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("3")});
        seen.menuByMouse = menuOpen();
        if (seen.menuByMouse) {
            QApplication::sync();
            const QString dir = QStringLiteral(POCHERKON_SCREENSHOT_DIR);
            QDir().mkpath(dir);
            const QString file = QDir(dir).filePath(QStringLiteral("report-context-menu.png"));
            // The menu drawn: its items laid out and exposed.
            if (QTest::qWaitForWindowExposed(report.PopupMenu1, kWaitMs) &&
                Run(QStringLiteral("import"),
                    {QStringLiteral("-window"), QStringLiteral("root"), file}))
                seen.screenshot = file;
        }
        Key(QStringLiteral("Escape"));
        menuClosed();
        Key(QStringLiteral("Escape"));
        seen.openAfterEscape = report.isVisible();

        // Ctrl+P and Ctrl+S from the keyboard; the print dialog is shown and
        // photographed, then both are cancelled.
        script.then([&seen](QDialog &dialog) {
            seen.dialogsByKeys.append(Kind(dialog));
            dialog.show();
            const QString file = QDir(QStringLiteral(POCHERKON_SCREENSHOT_DIR))
                                     .filePath(QStringLiteral("report-print-dialog.png"));
            auto *printers = dialog.findChild<QWidget *>(QStringLiteral("printers"));
            if (QTest::qWaitForWindowExposed(&dialog, kWaitMs) && printers &&
                QTest::qWaitFor([&] { return ActiveWindow() == dialog.winId(); }, kWaitMs)) {
                QApplication::sync();
                if (Run(QStringLiteral("import"),
                        {QStringLiteral("-window"), QStringLiteral("root"), file}))
                    seen.printDialogShot = file;
            }
            dialog.hide();
            return int(QDialog::Rejected);
        });
        script.then([&seen](QDialog &dialog) {
            seen.dialogsByKeys.append(Kind(dialog));
            return int(QDialog::Rejected);
        });
        report.Memo1->setFocus();
        Key(QStringLiteral("ctrl+p"));
        // The report active again before the next key goes to it.
        seen.activeAfterPrintDialog =
            QTest::qWaitFor([&] { return seen.dialogsByKeys.size() == 1; }, kWaitMs) &&
            QTest::qWaitFor([&] { return ActiveWindow() == report.winId(); }, kWaitMs);
        Key(QStringLiteral("ctrl+s"));
        seen.saveByKey = QTest::qWaitFor([&] { return seen.dialogsByKeys.size() == 2; }, kWaitMs);
    }));
    Form1->N7->trigger();
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));

    const QList<QWidget *> forward{Form2->Button1, Form2->Button2, Form2->Memo1};
    const QList<QWidget *> backward{Form2->Button2, Form2->Button1, Form2->Memo1};
    QCOMPARE(seen.tabs, forward);
    QCOMPARE(seen.backtabs, backward);
    QVERIFY(seen.menuByKey);
    QVERIFY(seen.menuByShiftF10);
    QVERIFY(seen.menuByMouse);
    QVERIFY(seen.openAfterEscape);
    QVERIFY(!seen.screenshot.isEmpty());
    qInfo().noquote() << "context menu:" << seen.screenshot;
    QCOMPARE(seen.dialogsByKeys, (QStringList{QStringLiteral("print"), QStringLiteral("save")}));
    QVERIFY(seen.activeAfterPrintDialog);
    QVERIFY(seen.saveByKey);
    QVERIFY(!seen.printDialogShot.isEmpty());
    qInfo().noquote() << "print dialog:" << seen.printDialogShot;
}

POCHERKON_UI_TEST_MAIN(X11ReportTest)
#include "tst_x11_report.moc"
