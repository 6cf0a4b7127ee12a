/*
 * Turns report lines into printed pages. The print command runs a dialog that leaves the user's
 * choices in the QPrinter, and the print reads paper, range, copies and order back from that same
 * object. The lines are measured with the printer's own metrics, the core places them as runs of
 * text, and a painter draws the runs page by page. Failures travel back as text, empty when there
 * is none.
 */
#include "ReportPrint.h"

#include "Dialogs.h"
#include "Text.h"
#include "captions.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace pocherkon {
namespace {

// Measured at the largest size the rule allows, where rounding matters least.
constexpr double kReferencePointSize = 10;

// Both measuring and drawing take their font from here, so the drawn text keeps the widths the
// layout counted on.
QFont PrintFontAt(const QString &family, double pointSize) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    // Widths that scale with the size, as the layout assumes.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

// All lengths are in device pixels. The two differences are the margins between the sheet's edge
// and the printable area: a quarter inch at 600 dpi gives 150.
PrintDevice DeviceOf(const QPrinter &printer) {
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    return PrintDevice{paper.width(),
                       paper.height(),
                       page.left() - paper.left(),
                       page.top() - paper.top(),
                       page.width(),
                       page.height(),
                       static_cast<double>(printer.logicalDpiX()),
                       static_cast<double>(printer.logicalDpiY())};
}

void Draw(QPainter &painter, const PrintRun &run) {
    if (!run.text.empty())
        painter.drawText(QPointF(run.x, run.baseline), QString::fromStdString(run.text));
}

// Why the printer would not take the pages, in the system's words where it
// gives any: for a file, the reason the file cannot be written.
QString FailureReason(const QPrinter &printer) {
    const QString path = printer.outputFileName();
    if (!path.isEmpty()) {
        // Asked before the open, which creates a missing file; only a file the probe itself made
        // is removed. Append mode keeps the content of an existing one.
        const bool existed = QFileInfo::exists(path);
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            return probe.errorString();
        probe.close();
        if (!existed)
            probe.remove();
    }
    return ToQString(kPrinterRefused).arg(path.isEmpty() ? printer.printerName() : path);
}

} // namespace

PrintLayout LayOutForPrinter(const ReportLines &lines, QPrinter &printer, const QString &family) {
    const QFontMetricsF metrics(PrintFontAt(family, kReferencePointSize), &printer);
    PrintFont font;
    font.referencePointSize = kReferencePointSize;
    // Holds a reference to the local metrics, so the font must not be used after this function
    // returns.
    font.textWidth = [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
    };
    font.lineSpacing = metrics.lineSpacing();
    font.ascent = metrics.ascent();
    return LayOutReport(lines, DeviceOf(printer), font);
}

QString PrintReport(const ReportLines &lines, QPrinter &printer, const QString &family) {
    printer.setDocName(ToQString(kReportWindowCaption));
    // Puts the painter's origin at the corner of the printable area. It comes before the layout,
    // which reads that area from the printer.
    printer.setFullPage(false);
    const PrintLayout layout = LayOutForPrinter(lines, printer, family);

    PrintJob job;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        job.firstPage = printer.fromPage();
        // An end before the start prints one page: from 3 to 0 becomes 3 to 3.
        job.lastPage = std::max(job.firstPage, printer.toPage());
    }
    // A printer that cannot make copies itself gets each page as often as
    // asked, in sets when collated.
    job.copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    job.collate = printer.collateCopies();
    job.lastPageFirst = printer.pageOrder() == QPrinter::LastPageFirst;
    const std::vector<int> order = PageSequence(job, static_cast<int>(layout.pages.size()));
    if (order.empty())
        return {}; // the range holds none of the pages: nothing to print

    // Begun only once there is a page to print, so an empty range starts no print job.
    QPainter painter;
    if (!painter.begin(&printer))
        return FailureReason(printer);
    painter.setFont(PrintFontAt(family, layout.pointSize));
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Beginning the painter already opened the first page: three entries need two calls.
        if (i > 0 && !printer.newPage()) {
            painter.end();
            return FailureReason(printer);
        }
        // The sequence counts pages from 1, the vector from 0.
        const PrintPage &page = layout.pages[order[i] - 1];
        for (const PrintRun &run : page.lines)
            Draw(painter, run);
        Draw(painter, page.footerTitle);
        Draw(painter, page.footerPageNumber);
    }
    // Ending the painter finishes the output, so the printer's state is read after it.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return FailureReason(printer);
    return {};
}

void RunPrintCommand(QWidget *parent, const ReportLines &lines, QPrinter &printer,
                     const QString &family) {
    // Also the name the dialog proposes for a PDF file.
    printer.setDocName(ToQString(kReportWindowCaption));
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    // This layout only supplies the page count for the dialog. The dialog may change paper or
    // orientation, so the print lays the lines out again.
    dialog.setMinMax(1, static_cast<int>(LayOutForPrinter(lines, printer, family).pages.size()));
    if (Dialogs::Run(dialog) != QDialog::Accepted)
        return;
    const QString reason = PrintReport(lines, printer, family);
    if (!reason.isEmpty())
        Dialogs::ShowError(parent, ToQString(kPrintFailedMessage).arg(reason));
}

} // namespace pocherkon
