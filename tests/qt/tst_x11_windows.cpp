// The two windows on a real X server with a window manager (run under Xvfb
// and openbox): the titles the server shows, and screenshots of the windows
// and boxes, with their frames, for a person to look at.

#include "UiTestSupport.h"

#include "RadioGroup.h"
#include "messages.h"
#include "model.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>

#include <map>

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
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The title as the X server holds it for the window.
QString ServerTitle(const QWidget &window) {
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("getwindowname"), QString::number(window.winId())});
}

// The window with its frame as the server shows it, as a plain picture;
// empty when it cannot be captured.
QByteArray Capture(const QWidget &window) {
    QProcess process;
    process.start(QStringLiteral("import"),
                  {QStringLiteral("-silent"), QStringLiteral("-frame"), QStringLiteral("-window"),
                   QString::number(window.winId()), QStringLiteral("ppm:-")});
    if (!process.waitForFinished(kLimit) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// Saves a picture of the window once what the server shows has settled:
// captured, with the application's events handled in between, until a
// capture equals one taken before (a window still being drawn changes from
// one capture to the next; a blinking caret repeats itself). Empty when
// nothing could be captured.
QString Screenshot(const QWidget &window, const QString &name) {
    const QString dir = QStringLiteral(POCHERKON_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(name);
    QFile::remove(file);
    QList<QByteArray> captures;
    const bool settled = QTest::qWaitFor(
        [&] {
            QApplication::sync();
            const QByteArray capture = Capture(window);
            if (capture.isEmpty())
                return false;
            if (captures.contains(capture))
                return true;
            captures.append(capture);
            return false;
        },
        kLimit);
    if (!settled)
        qWarning().noquote() << name << "did not settle; its last look is kept";
    if (captures.isEmpty() || !QImage::fromData(captures.last(), "PPM").save(file, "PNG"))
        return {};
    return file;
}

} // namespace

class X11WindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void titlesAndScreenshots_data();
    void titlesAndScreenshots();
    void informationBoxScreenshots();
};

void X11WindowsTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
}

void X11WindowsTest::titlesAndScreenshots_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void X11WindowsTest::titlesAndScreenshots() {
    QFETCH(bool, dark);
    const QPalette light = QApplication::palette();
    if (dark) {
        // As a dark desktop gives it.
        QPalette palette;
        const QColor window(49, 54, 59), base(35, 38, 41), text(239, 240, 241);
        for (auto [role, colour] : {std::pair{QPalette::Window, window},
                                    {QPalette::Base, base},
                                    {QPalette::AlternateBase, window},
                                    {QPalette::Button, window},
                                    {QPalette::WindowText, text},
                                    {QPalette::Text, text},
                                    {QPalette::ButtonText, text},
                                    {QPalette::Highlight, QColor(61, 174, 233)},
                                    {QPalette::Light, window.lighter(150)},
                                    {QPalette::Mid, window.darker(120)},
                                    {QPalette::Dark, window.darker(150)}})
            palette.setColor(role, colour);
        QApplication::setPalette(palette);
    }
    const auto restore = qScopeGuard([light] { QApplication::setPalette(light); });
    const QString suffix = dark ? QStringLiteral("-dark") : QString();
    Forms forms;
    TForm1 &form = *Form1;
    // The longest option of every group chosen and every mark ticked, so
    // the screenshot shows the widest texts in their checked state too.
    TSelection selection;
    for (const GroupModel &group : Groups()) {
        std::size_t longest = 0;
        for (std::size_t i = 0; i < group.options.size(); ++i)
            if (group.options[i].size() > group.options[longest].size())
                longest = i;
        selection.*group.field = static_cast<std::int32_t>(longest);
    }
    selection.B1 = selection.B2 = selection.B3 = selection.B4 = true;
    form.Apply(selection);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, kLimit));
    QCOMPARE(ServerTitle(form), QStringLiteral("Почеркон"));
    const QString mainShot = Screenshot(form, QStringLiteral("main-window%1.png").arg(suffix));
    QVERIFY2(QFileInfo(mainShot).size() > 0, qPrintable(mainShot));

    DialogScript script;
    QString reportTitle;
    QString reportShot;
    script.then([&](QDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&] {
            if (QTest::qWaitForWindowExposed(&dialog, kLimit)) {
                reportTitle = ServerTitle(dialog);
                reportShot = Screenshot(dialog, QStringLiteral("report-window%1.png").arg(suffix));
            }
            dialog.close();
        });
        QTimer::singleShot(5 * kLimit, &dialog, [&dialog] { dialog.done(-1); }); // never hang
        return dialog.exec();
    });
    form.N7->trigger();
    QVERIFY(script.unexpected.isEmpty());
    QCOMPARE(reportTitle, QStringLiteral("Врачебное заключение"));
    QVERIFY2(QFileInfo(reportShot).size() > 0, qPrintable(reportShot));
    qInfo().noquote() << "screenshots:" << mainShot << reportShot;
}

// The about box and walkthrough boxes (the first, the widest text, the last),
// shown for real.
void X11WindowsTest::informationBoxScreenshots() {
    Forms forms;
    TForm1 &form = *Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, kLimit));

    struct Shot {
        QString title;
        QString file;
    };
    const auto photograph = [](Shot *shot, const QString &name) {
        return [shot, name](QDialog &dialog) {
            QTimer::singleShot(0, &dialog, [&dialog, shot, name] {
                if (QTest::qWaitForWindowExposed(&dialog, kLimit)) {
                    shot->title = ServerTitle(dialog);
                    shot->file = Screenshot(dialog, name);
                }
                dialog.close();
            });
            QTimer::singleShot(5 * kLimit, &dialog, [&dialog] { dialog.done(-1); }); // never hang
            return dialog.exec();
        };
    };
    const auto pass = [](QDialog &) { return static_cast<int>(QMessageBox::Ok); };

    DialogScript script;
    Shot about;
    script.then(photograph(&about, QStringLiteral("about-box.png")));
    form.N3->trigger();
    QCOMPARE(about.title, QStringLiteral("О программе"));
    QVERIFY2(QFileInfo(about.file).size() > 0, qPrintable(about.file));

    // Step 10 ("ШАГ 9") has the walkthrough's longest line, step 11 the
    // longest caption over a short text.
    const std::size_t steps = WalkthroughSteps().size();
    std::map<std::size_t, Shot> shots{{0, {}}, {9, {}}, {steps - 1, {}}};
    for (std::size_t i = 0; i < steps; ++i)
        script.then(shots.count(i)
                        ? photograph(&shots[i], QStringLiteral("walkthrough-box-%1.png").arg(i + 1))
                        : DialogScript::Step(pass));
    form.N5->trigger();
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY(script.unexpected.isEmpty());
    QStringList files{about.file};
    for (const auto &[index, shot] : shots) {
        QCOMPARE(shot.title, ToQString(WalkthroughSteps()[index].caption));
        QVERIFY2(QFileInfo(shot.file).size() > 0, qPrintable(shot.file));
        files.append(shot.file);
    }
    qInfo().noquote() << "screenshots:" << files.join(u' ');
}

POCHERKON_UI_TEST_MAIN(X11WindowsTest)
#include "tst_x11_windows.moc"
