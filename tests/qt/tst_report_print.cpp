// The report printed through the real print dialog and the real printing
// code to a PDF file, as a user prints to a file: the dialog answered
// through the dialog seam with its own widgets (printer "print to file",
// file name, page range, copies), then the PDF read back with poppler's
// tools: the text in order, every line whole, the pages and their footers,
// the fonts embedded, and a picture of the first page.

#include "UiTestSupport.h"

#include "ReportPrint.h"
#include "captions.h"
#include "config.h"
#include "report.h"
#include "report_pages.h"
#include "sample_report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace pocherkon;
using pocherkon::test::BoxSeen;
using pocherkon::test::DialogScript;
using pocherkon::test::Forms;

namespace {

ReportLines Report(bool allMarks) {
    return test::SampleReport(test::WithMarks(allMarks, allMarks, allMarks, allMarks));
}

void ShowInMemo(const ReportLines &lines) { Form2->SetReport(lines); }

// A tool's standard output; empty when it fails or takes longer than a
// minute, which a busy machine never needs for these small files.
QString Run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Runs of white space as one space, none at either end.
QString Collapsed(const QString &text) { return text.simplified(); }

QString WithoutSpaces(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// What the user chooses in the print dialog.
struct Choice {
    QString file;
    int from = 0, to = 0; // 0: all pages
    int copies = 1;
    bool collate = true;
};

struct PrintDialogSeen {
    bool seen = false;
    QWidget *parent = nullptr;
    bool pageRangeOffered = false;
    int maxPage = 0;
    QString title, filePrinter; // as the dialog shows them
};

bool IsRussian(const QString &text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

// The print dialog as a user fills it in: shown, the file printer chosen,
// the file name typed, the page range and copies set, then "Print".
DialogScript::Step PrintTo(Choice choice, PrintDialogSeen *seen = nullptr) {
    return [choice, seen](QDialog &dialog) {
        auto *print = qobject_cast<QPrintDialog *>(&dialog);
        if (!print)
            return int(QDialog::Rejected);
        if (seen) {
            seen->seen = true;
            seen->parent = print->parentWidget();
            seen->pageRangeOffered = print->testOption(QAbstractPrintDialog::PrintPageRange);
            seen->maxPage = print->maxPage();
        }
        if (choice.file.isEmpty())
            return int(QDialog::Rejected); // "Cancel"
        print->show();                     // the printers are listed as the dialog comes up
        auto *printers = print->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *file = print->findChild<QLineEdit *>(QStringLiteral("filename"));
        auto *range = print->findChild<QRadioButton *>(QStringLiteral("printRange"));
        auto *from = print->findChild<QSpinBox *>(QStringLiteral("from"));
        auto *to = print->findChild<QSpinBox *>(QStringLiteral("to"));
        auto *copies = print->findChild<QSpinBox *>(QStringLiteral("copies"));
        auto *collate = print->findChild<QCheckBox *>(QStringLiteral("collate"));
        if (!printers || !file || !range || !from || !to || !copies || !collate ||
            !QTest::qWaitFor([printers] { return printers->count() > 0; }, 10000))
            return int(QDialog::Rejected);
        // The file printer, "(PDF)" in every language, is listed last.
        printers->setCurrentIndex(printers->count() - 1);
        if (seen) {
            seen->title = print->windowTitle();
            seen->filePrinter = printers->currentText();
        }
        if (!printers->currentText().contains(QLatin1String("PDF")) || !file->isEnabled())
            return int(QDialog::Rejected);
        file->setText(choice.file);
        if (choice.from > 0) {
            range->setChecked(true);
            from->setValue(choice.from);
            to->setValue(choice.to);
        }
        copies->setValue(choice.copies);
        collate->setChecked(choice.collate);
        print->accept();
        return print->result();
    };
}

// The text of each page of a PDF file, as pdftotext lays it out.
QStringList PdfPages(const QString &pdf) {
    QStringList pages =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
            .split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast(); // after the last page's form feed
    return pages;
}

QString PdfInfo(const QString &pdf, const QString &field) {
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    return QRegularExpression(QRegularExpression::escape(field) + QStringLiteral(":\\s*(.*)"))
        .match(info)
        .captured(1)
        .trimmed();
}

// Every word of a PDF file inside the sheet less `margin` points on each
// side, as pdftotext places them; the words outside are listed.
QStringList WordsOutside(const QString &pdf, double margin) {
    const QString boxes =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
    const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                                 "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)<"));
    QStringList outside;
    int words = 0;
    double width = 0, height = 0;
    for (const QString &line : boxes.split(u'\n')) {
        if (const QRegularExpressionMatch m = page.match(line); m.hasMatch()) {
            width = m.captured(1).toDouble();
            height = m.captured(2).toDouble();
        } else if (const QRegularExpressionMatch w = word.match(line); w.hasMatch()) {
            ++words;
            // A little slack for the glyphs' side bearings.
            const double slack = 0.5;
            if (w.captured(1).toDouble() < margin - slack ||
                w.captured(2).toDouble() < margin - slack ||
                w.captured(3).toDouble() > width - margin + slack ||
                w.captured(4).toDouble() > height - margin + slack)
                outside.append(w.captured(5));
        }
    }
    if (words == 0)
        outside.append(QStringLiteral("(no words found)"));
    return outside;
}

// The report's text lines on a page, without the footer, trimmed.
QStringList BodyLines(const QString &page) {
    QStringList body;
    for (const QString &line : page.split(u'\n')) {
        if (line.trimmed().isEmpty() || line.contains(ToQString(kPrintFooterTitle)))
            continue;
        body.append(line.trimmed());
    }
    return body;
}

// The page number the footer of a page gives, "N из M".
QString FooterNumber(const QString &page) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("стр\\. (\\d+ из \\d+)")).match(page);
    return page.contains(ToQString(kPrintFooterTitle)) && m.hasMatch() ? m.captured(1) : QString();
}

// The longest line of the report by the characters it holds.
QString LongestLine(const ReportLines &lines) {
    QString longest;
    for (const std::string &line : lines)
        if (ToQString(line).trimmed().size() > longest.size())
            longest = ToQString(line).trimmed();
    return longest;
}

} // namespace

class ReportPrintTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void printsTheReportToPdf_data();
    void printsTheReportToPdf();
    void cancelPrintsNothing();
    void failingPrinterShowsTheReason();

private:
    std::unique_ptr<Forms> forms_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void ReportPrintTest::init() {
    forms_ = std::make_unique<Forms>();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void ReportPrintTest::cleanup() {
    dir_.reset();
    forms_.reset();
}

void ReportPrintTest::printsTheReportToPdf_data() {
    QTest::addColumn<bool>("allMarks");
    QTest::addColumn<QString>("paper"); // as pdfinfo names it
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    // The footers of the sheets printed, in order; the first number also
    // gives the pages of the whole report.
    QTest::addColumn<QStringList>("footers");
    QTest::addColumn<QString>("picture");

    const QString a4 = QStringLiteral("A4"), a5 = QStringLiteral("A5");
    // A4 portrait: the long sentences do not fit 180 mm even at 8 pt and
    // wrap; the report stays well within a page (about 80 lines of 8 pt).
    QTest::newRow("default report, portrait")
        << false << a4 << false << 0 << 0 << 1 << true << QStringList{"1 из 1"}
        << QStringLiteral("report-print-portrait-page1.png");
    QTest::newRow("four marks, portrait")
        << true << a4 << false << 0 << 0 << 1 << true << QStringList{"1 из 1"} << QString();
    // Landscape: 267 mm wide, the font larger, 180 mm high: two pages.
    QTest::newRow("default report, landscape")
        << false << a4 << true << 0 << 0 << 1 << true << QStringList{"1 из 2", "2 из 2"}
        << QStringLiteral("report-print-landscape-page1.png");
    QTest::newRow("four marks, landscape") << true << a4 << true << 0 << 0 << 1 << true
                                           << QStringList{"1 из 2", "2 из 2"} << QString();
    // A5: 118 mm of text width, many lines wrap, and the report runs over.
    QTest::newRow("four marks, A5")
        << true << a5 << false << 0 << 0 << 1 << true << QStringList{"1 из 2", "2 из 2"}
        << QStringLiteral("report-print-a5-page1.png");
    QTest::newRow("page 2 of 2, two copies") << true << a4 << true << 2 << 2 << 2 << true
                                             << QStringList{"2 из 2", "2 из 2"} << QString();
    QTest::newRow("two copies collated")
        << false << a4 << true << 0 << 0 << 2 << true
        << QStringList{"1 из 2", "2 из 2", "1 из 2", "2 из 2"} << QString();
    QTest::newRow("two copies uncollated")
        << false << a4 << true << 0 << 0 << 2 << false
        << QStringList{"1 из 2", "1 из 2", "2 из 2", "2 из 2"} << QString();
}

void ReportPrintTest::printsTheReportToPdf() {
    QFETCH(bool, allMarks);
    QFETCH(QString, paper);
    QFETCH(bool, landscape);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QStringList, footers);
    QFETCH(QString, picture);

    const ReportLines lines = Report(allMarks);
    ShowInMemo(lines);
    const QString pdf = dir_->filePath(QStringLiteral("заключение.pdf"));
    // Chosen on an earlier print: the printer keeps it.
    Form2->Printer().setPageSize(
        QPageSize(paper == QLatin1String("A5") ? QPageSize::A5 : QPageSize::A4));
    Form2->Printer().setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);

    DialogScript script;
    PrintDialogSeen seen;
    script.then(PrintTo({pdf, from, to, copies, collate}, &seen));
    Form2->PrintItem->trigger();
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
    QVERIFY(seen.seen);
    QCOMPARE(seen.parent, Form2);
    QVERIFY(seen.pageRangeOffered);
    // Qt's dialog in Russian, through the translation the application loads.
    QVERIFY2(IsRussian(seen.title) && IsRussian(seen.filePrinter),
             qPrintable(seen.title + u'/' + seen.filePrinter));
    const int pageCount = footers.first().section(u' ', -1).toInt();
    QCOMPARE(seen.maxPage, pageCount);
    QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(pdf));

    if (!picture.isEmpty()) {
        const QString dir = QStringLiteral(POCHERKON_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        const QString base = QDir(dir).filePath(QFileInfo(picture).completeBaseName());
        Run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
             QStringLiteral("-singlefile"), pdf, base});
        QVERIFY2(QFileInfo(base + QStringLiteral(".png")).size() > 0, qPrintable(base));
        qInfo().noquote() << "page 1:" << base + QStringLiteral(".png");
    }

    // The sheets, their size and the footer of each.
    QCOMPARE(PdfInfo(pdf, QStringLiteral("Pages")).toInt(), footers.size());
    const QStringList size = PdfInfo(pdf, QStringLiteral("Page size")).split(u' ');
    QVERIFY2(size.size() > 2, qPrintable(size.join(u' ')));
    QCOMPARE(size[0].toDouble() > size[2].toDouble(), landscape);
    QVERIFY2(size.contains(u'(' + paper + u')'), qPrintable(size.join(u' ')));
    const QStringList pages = PdfPages(pdf);
    QCOMPARE(pages.size(), footers.size());
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(FooterNumber(pages[i]), footers[i]);

    // The layout the printing code used, for what follows.
    const PrintLayout layout = LayOutForPrinter(lines, Form2->Printer(), Form2->PrintFamily());
    QCOMPARE(int(layout.pages.size()), pageCount);
    qInfo().noquote() << "layout:" << layout.pointSize << "pt," << layout.pages.size() << "pages,"
                      << layout.linesPerPage << "lines a page"
                      << (layout.wrapped ? ", wrapped" : "");
    QVERIFY(layout.pointSize >= 8 && layout.pointSize <= 10);
    QCOMPARE(layout.wrapped, !landscape); // A4 landscape is wide enough

    // Every line of the report, in order, nothing lost or cut: the pages'
    // text is the report's text. Only whole-report prints are compared.
    const QString longest = LongestLine(lines);
    if (from == 0 && copies == 1) {
        QStringList printed, expected;
        for (const QString &page : pages)
            printed += BodyLines(page);
        for (const std::string &line : lines)
            if (!ToQString(line).trimmed().isEmpty())
                expected.append(ToQString(line));
        // A word longer than a line is broken between letters, so the
        // text is compared without its spaces.
        QCOMPARE(WithoutSpaces(printed.join(u' ')), WithoutSpaces(expected.join(u' ')));
        QVERIFY(Collapsed(printed.join(u' ')).contains(Collapsed(longest)));
        if (!layout.wrapped) {
            // Not wrapped: the longest line is one line of the page.
            bool whole = false;
            for (const QString &line : printed)
                whole = whole || Collapsed(line) == Collapsed(longest);
            QVERIFY2(whole, qPrintable(longest));
        }
        // The page holds as many body lines as the layout gave it.
        QCOMPARE(BodyLines(pages.first()).size(),
                 std::count_if(layout.pages.front().lines.begin(), layout.pages.front().lines.end(),
                               [](const PrintRun &run) { return !run.text.empty(); }));
    }

    // Nothing nearer than 15 mm to an edge of the sheet.
    const QStringList outside = WordsOutside(pdf, 15 / 25.4 * 72);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u' ')));

    // Fonts: at least one, every one embedded.
    const QStringList fonts = Run(QStringLiteral("pdffonts"), {pdf}).split(u'\n');
    int embedded = 0;
    for (int i = 2; i < fonts.size(); ++i) { // after the heading and its rule
        if (fonts[i].trimmed().isEmpty())
            continue;
        const QStringList columns = fonts[i].simplified().split(u' ');
        QVERIFY2(columns.size() > 4, qPrintable(fonts[i]));
        QCOMPARE(columns[columns.size() - 5], QStringLiteral("yes")); // emb
        ++embedded;
    }
    QVERIFY2(embedded > 0, qPrintable(fonts.join(u'\n')));
}

void ReportPrintTest::cancelPrintsNothing() {
    ShowInMemo(Report(false));
    const QString pdf = dir_->filePath(QStringLiteral("отменено.pdf"));
    Form2->Printer().setOutputFileName(pdf);
    const QString memo = Form2->Memo1->toPlainText();

    DialogScript script;
    PrintDialogSeen seen;
    script.then(PrintTo({}, &seen)); // "Cancel"
    Form2->PrintItem->trigger();
    QVERIFY(seen.seen);
    QCOMPARE(script.pending(), std::size_t{0});
    // No error box, no file, the text as it was.
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
    QVERIFY(!QFileInfo::exists(pdf));
    QVERIFY(QDir(dir_->path()).isEmpty());
    QCOMPARE(Form2->Memo1->toPlainText(), memo);
}

void ReportPrintTest::failingPrinterShowsTheReason() {
    // The folder chosen in the dialog goes away before the pages are sent,
    // as a removed medium or a network folder gone away would.
    ShowInMemo(Report(false));
    const QString folder = dir_->filePath(QStringLiteral("папка"));
    QVERIFY(QDir().mkpath(folder));
    const QString pdf = QDir(folder).filePath(QStringLiteral("заключение.pdf"));
    const QString memo = Form2->Memo1->toPlainText();
    Form1->show();
    Form2->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));

    DialogScript script;
    BoxSeen error;
    bool visibleDuringError = false;
    const DialogScript::Step print = PrintTo({pdf});
    script.then([&](QDialog &dialog) {
        const int answer = print(dialog);
        QDir(folder).removeRecursively();
        return answer;
    });
    script.then([&](QDialog &dialog) {
        visibleDuringError = Form2->isVisible();
        if (auto *box = qobject_cast<QMessageBox *>(&dialog))
            error = pocherkon::test::Describe(*box);
        return int(QMessageBox::Ok);
    });
    Form2->PrintItem->trigger();
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));

    qInfo().noquote() << "error box:" << error.text;
    QCOMPARE(error.title, ToQString(ApplicationTitle));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(error.parent, Form2);
    // The message, then the system's reason (not the fallback naming the
    // file): the folder is missing.
    const QString heading = ToQString(kPrintFailedMessage).section(u'\n', 0, 0);
    QVERIFY2(error.text.startsWith(heading + u'\n'), qPrintable(error.text));
    const QString reason = error.text.mid(heading.size() + 1);
    QVERIFY2(reason.size() > 3 && !reason.contains(pdf), qPrintable(reason));
    QVERIFY(error.text.endsWith(u'.'));
    QVERIFY(visibleDuringError);
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->Memo1->toPlainText(), memo);
    QVERIFY(!QFileInfo::exists(pdf));
}

POCHERKON_UI_TEST_MAIN(ReportPrintTest)
#include "tst_report_print.moc"
