// Every window within reach on a real X server with a window manager
// (Xvfb and openbox, started by the test's command): on small screens and at
// scale factors, the main window and the report window lie whole on the
// screen, title bar and buttons included, and the report window, the Save
// dialog and the message boxes are transient for the window they block.
// What the server and the window manager hold is read with xwininfo and
// xprop, in the screen's own pixels.

#include "UiTestSupport.h"

#include "Geometry.h"
#include "captions.h"
#include "layout.h"

#include <QFileDialog>
#include <QPlainTextEdit>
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
constexpr int kLimit = 120000;

QString Run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kLimit) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString Id(WId window) { return QString::number(window); }

int Field(const QString &text, const QString &name) {
    const QRegularExpression pattern(QRegularExpression::escape(name) +
                                     QStringLiteral(":\\s*(-?\\d+)"));
    return pattern.match(text).captured(1).toInt();
}

// The client area as the server places it, in pixels of the screen.
QRect ClientOnScreen(WId window) {
    const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Id(window)});
    return {Field(info, QStringLiteral("Absolute upper-left X")),
            Field(info, QStringLiteral("Absolute upper-left Y")),
            Field(info, QStringLiteral("Width")), Field(info, QStringLiteral("Height"))};
}

QRect RootWindow() {
    const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    return {0, 0, Field(info, QStringLiteral("Width")), Field(info, QStringLiteral("Height"))};
}

// The window with the frame the window manager put round it: title bar and
// borders, as it announces them in _NET_FRAME_EXTENTS.
QRect FrameOnScreen(WId window) {
    const QString extents = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), Id(window),
                                                          QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!m.hasMatch())
        return {};
    const int left = m.captured(1).toInt(), right = m.captured(2).toInt();
    const int top = m.captured(3).toInt(), bottom = m.captured(4).toInt();
    return ClientOnScreen(window).adjusted(-left, -top, right, bottom);
}

// The window a window is transient for, 0 for none.
WId TransientFor(WId window) {
    const QString text = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), Id(window),
                                                       QStringLiteral("WM_TRANSIENT_FOR")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)")).match(text);
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

bool Iconic(WId window) {
    return Run(QStringLiteral("xprop"),
               {QStringLiteral("-id"), Id(window), QStringLiteral("WM_STATE")})
        .contains(QStringLiteral("Iconic"));
}

QString Describe(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Waits until the window is shown, framed by the window manager and placed.
bool WaitFramed(QWidget &window) {
    if (!QTest::qWaitForWindowExposed(&window, kLimit)) {
        qWarning() << "not exposed, state" << window.windowState();
        return false;
    }
    const bool framed =
        QTest::qWaitFor([&] { return !FrameOnScreen(window.winId()).isEmpty(); }, kLimit);
    // Qt knows the frame, and the window's watcher for it (placing it once
    // more where the frame differs from the guess) has done its work; then
    // the server shows the window where the application last put it.
    const bool settled = QTest::qWaitFor(
        [&] {
            QApplication::sync();
            return !FrameMargins(window).isNull() &&
                   window
                       .findChildren<QObject *>(QStringLiteral("FrameArrival"),
                                                Qt::FindDirectChildrenOnly)
                       .isEmpty();
        },
        kLimit);
    const qreal scale = window.devicePixelRatioF();
    const bool placed = QTest::qWaitFor(
        [&] {
            const QPoint there = ClientOnScreen(window.winId()).topLeft();
            const QPoint meant = (QPointF(window.geometry().topLeft()) * scale).toPoint();
            return qAbs(there.x() - meant.x()) <= 1 && qAbs(there.y() - meant.y()) <= 1;
        },
        kLimit);
    if (!(framed && settled && placed))
        qWarning().noquote() << "not framed and placed:" << framed << settled << placed << "frame"
                             << Describe(FrameOnScreen(window.winId())) << "client"
                             << Describe(ClientOnScreen(window.winId())) << "Qt geometry"
                             << Describe(window.geometry());
    return framed && settled && placed;
}

// Runs the dialog for real; `look` runs once it is up and framed, then the
// dialog is closed.
DialogScript::Step ShowAndLook(std::function<void(QDialog &)> look) {
    return [look](QDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&dialog, look] {
            if (WaitFramed(dialog))
                look(dialog);
            dialog.done(QDialog::Rejected);
        });
        QTimer::singleShot(5 * kLimit, &dialog, [&dialog] { dialog.done(-1); }); // never hang
        return dialog.exec();
    };
}

// A rectangle in device-independent pixels of a window, on the screen.
QRect OnScreen(const QWidget &window, const QWidget &child) {
    const qreal scale = window.devicePixelRatioF();
    const QRect client = ClientOnScreen(window.winId());
    const QRect inWindow(child.mapTo(&window, QPoint(0, 0)), child.size());
    return QRect(client.topLeft() + (QPointF(inWindow.topLeft()) * scale).toPoint(),
                 (QSizeF(inWindow.size()) * scale).toSize());
}

} // namespace

class X11ReachTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsWholeOnTheScreenAndTransient();
};

void X11ReachTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    qInfo().noquote() << "screen" << Describe(RootWindow()) << "scale"
                      << qgetenv("QT_SCALE_FACTOR");
}

void X11ReachTest::windowsWholeOnTheScreenAndTransient() {
    const QRect root = RootWindow();
    QVERIFY(!root.isEmpty());
    Forms forms;
    TForm1 &form = *Form1;
    form.show();
    QVERIFY(WaitFramed(form));
    // Active, as a user finds it before opening the menu.
    QVERIFY(QTest::qWaitForWindowActive(&form, kLimit));
    const qreal scale = form.devicePixelRatioF();

    // The main window: its size at 96 dpi times the scale, whole on the
    // screen, centred where the screen is wide enough.
    const QRect mainClient = ClientOnScreen(form.winId());
    const QRect mainFrame = FrameOnScreen(form.winId());
    qInfo().noquote() << "main window: client" << Describe(mainClient) << "frame"
                      << Describe(mainFrame);
    QCOMPARE(mainClient.width(), qRound(kForm1ClientSize.width * scale));
    QVERIFY2(root.contains(mainFrame), qPrintable(Describe(mainFrame)));
    QVERIFY(qAbs(mainFrame.left() - (root.width() - mainFrame.width()) / 2) <= qCeil(scale));
    QVERIFY(qAbs(mainFrame.top() - (root.height() - mainFrame.height()) / 2) <= qCeil(scale));

    struct ReportSeen {
        QRect client, frame, close, save;
        WId id = 0, transientFor = 0;
        bool modal = false;
        WId saveTransientFor = 0, saveDialog = 0;
        QRect saveFrame;
        WId errorTransientFor = 0;
        QRect errorFrame;
        bool minimisedTogether = false, restoredTogether = false;
    } seen;
    DialogScript script;
    script.then(ShowAndLook([&](QDialog &dialog) {
        auto &report = static_cast<TForm2 &>(dialog);
        seen.id = report.winId();
        seen.client = ClientOnScreen(report.winId());
        seen.frame = FrameOnScreen(report.winId());
        seen.close = OnScreen(report, *report.Button1);
        seen.save = OnScreen(report, *report.Button2);
        seen.transientFor = TransientFor(report.winId());
        seen.modal = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), Id(report.winId()),
                                                   QStringLiteral("_NET_WM_STATE")})
                         .contains(QStringLiteral("_NET_WM_STATE_MODAL"));

        // "Сохранить": the Save dialog, then an error box over the report.
        script.then(ShowAndLook([&](QDialog &save) {
            seen.saveDialog = save.winId();
            seen.saveTransientFor = TransientFor(save.winId());
            seen.saveFrame = FrameOnScreen(save.winId());
        }));
        report.Button2->click();
        script.then(ShowAndLook([&](QDialog &box) {
            seen.errorTransientFor = TransientFor(box.winId());
            seen.errorFrame = FrameOnScreen(box.winId());
        }));
        Dialogs::ShowError(&report, QStringLiteral("Stream write error"));

        // Minimised with the main window, and restored with it.
        // The report's activation after the error box, which Qt may still
        // hold in its buffer, goes out before the minimise, as it would long
        // before a user's click: sent after, it would bring the windows back.
        QApplication::sync();
        Run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), Id(report.winId())});
        seen.minimisedTogether = QTest::qWaitFor(
            [&] { return Iconic(report.winId()) && Iconic(Form1->winId()); }, kLimit);
        Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), Id(report.winId())});
        seen.restoredTogether = QTest::qWaitFor(
            [&] { return !Iconic(report.winId()) && !Iconic(Form1->winId()); }, kLimit);
    }));
    form.N7->trigger();
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));

    qInfo().noquote() << "report window: client" << Describe(seen.client) << "frame"
                      << Describe(seen.frame) << "buttons" << Describe(seen.save)
                      << Describe(seen.close);
    QCOMPARE(seen.client.size(), (QSizeF(ToQSize(kForm2ClientSize)) * scale).toSize());
    QVERIFY2(root.contains(seen.frame), qPrintable(Describe(seen.frame)));
    QVERIFY(root.contains(seen.close));
    QVERIFY(root.contains(seen.save));
    // At its first place where that fits, otherwise against the screen's
    // right or bottom edge: moved just enough.
    const QPoint first = (QPointF(ToQPoint(kForm2FirstPosition)) * scale).toPoint();
    QVERIFY2(qAbs(seen.frame.left() - first.x()) <= 1 ||
                 qAbs(seen.frame.right() - root.right()) <= 1,
             qPrintable(Describe(seen.frame)));
    QVERIFY2(qAbs(seen.frame.top() - first.y()) <= 1 ||
                 qAbs(seen.frame.bottom() - root.bottom()) <= 1,
             qPrintable(Describe(seen.frame)));

    // Tied to the window each one blocks.
    QCOMPARE(seen.transientFor, form.winId());
    QVERIFY(seen.modal);
    QVERIFY(seen.saveDialog != 0);
    QCOMPARE(seen.saveTransientFor, seen.id);
    QVERIFY2(root.contains(seen.saveFrame.topLeft()), qPrintable(Describe(seen.saveFrame)));
    QCOMPARE(seen.errorTransientFor, seen.id);
    QVERIFY2(root.contains(seen.errorFrame), qPrintable(Describe(seen.errorFrame)));
    QVERIFY(seen.minimisedTogether);
    QVERIFY(seen.restoredTogether);

    // Shown again, the report window opens where it was left, frame and
    // all: nothing shifts it by its title bar from one showing to the next.
    QRect again;
    script.then(ShowAndLook([&](QDialog &dialog) { again = FrameOnScreen(dialog.winId()); }));
    form.N7->trigger();
    QCOMPARE(script.pending(), std::size_t{0});
    QCOMPARE(again, seen.frame);

    // A box over the main window.
    WId aboutTransientFor = 0;
    QRect aboutFrame;
    script.then(ShowAndLook([&](QDialog &box) {
        aboutTransientFor = TransientFor(box.winId());
        aboutFrame = FrameOnScreen(box.winId());
    }));
    form.N3->trigger();
    QCOMPARE(aboutTransientFor, form.winId());
    QVERIFY2(root.contains(aboutFrame), qPrintable(Describe(aboutFrame)));
    QVERIFY(script.unexpected.isEmpty());
}

POCHERKON_UI_TEST_MAIN(X11ReachTest)
#include "tst_x11_reach.moc"
