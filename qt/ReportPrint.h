#pragma once

#include "report.h"
#include "report_pages.h"

#include <QString>

class QPrinter;
class QWidget;

namespace pocherkon {

// The report on paper: laid out by the core's rule for the printer's sheet,
// in the given font family, and drawn page by page.

// The layout for the printer as it is set up now (paper, orientation,
// resolution), measured with the family on the printer itself.
PrintLayout LayOutForPrinter(const ReportLines &lines, QPrinter &printer, const QString &family);

// Prints the report: the page range the printer asks for, as many copies as
// it asks for where the printer does not make them itself. Returns an empty
// text when the pages went out, otherwise the reason the system gave.
QString PrintReport(const ReportLines &lines, QPrinter &printer, const QString &family);

// The print command: the print dialog (through the dialog seam) for the
// printer, then the print; a failure is reported in the error box. A
// cancelled dialog does nothing.
void RunPrintCommand(QWidget *parent, const ReportLines &lines, QPrinter &printer,
                     const QString &family);

} // namespace pocherkon
