#include "report_pages.h"

#include "captions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace pocherkon {
namespace {

constexpr double kMmPerInch = 25.4;
// How many spaces a wrapped line's later pieces are indented by, beyond the
// line's own leading spaces.
constexpr std::size_t kHangingIndent = 4;

std::string_view TrimTrailingSpaces(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimLeadingSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The font at one chosen size: widths from the reference measurements.
class ScaledFont {
public:
    ScaledFont(const PrintFont &font, double pointSize)
        : font_(font), scale_(pointSize / font.referencePointSize) {}

    double Width(std::string_view text) const {
        text = TrimTrailingSpaces(text);
        return text.empty() ? 0.0 : font_.textWidth(text) * scale_;
    }
    double LineSpacing() const { return font_.lineSpacing * scale_; }
    double Ascent() const { return font_.ascent * scale_; }

private:
    const PrintFont &font_;
    double scale_;
};

struct Piece {
    double indent = 0;
    std::string text;
};

// The longest prefix of `text` that fits `room`, ending before a space where
// possible and otherwise between characters; never empty when `text` is not.
std::size_t FittingPrefix(std::string_view text, double room, const ScaledFont &font) {
    std::vector<std::size_t> breaks; // ends of the prefixes to try, increasing
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == ' ' && text[i - 1] != ' ')
            breaks.push_back(i);
    breaks.push_back(text.size());
    // Widths grow with the prefix, so the last fitting break is found by halving.
    const auto fits = [&](std::size_t end) { return font.Width(text.substr(0, end)) <= room; };
    const auto firstTooLong = std::partition_point(breaks.begin(), breaks.end(), fits);
    if (firstTooLong != breaks.begin())
        return *(firstTooLong - 1);

    // Not even the first word fits: break it between characters.
    std::vector<std::size_t> chars;
    for (std::size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || !IsContinuationByte(text[i]))
            chars.push_back(i);
    const auto firstTooLongChar = std::partition_point(chars.begin(), chars.end(), fits);
    return firstTooLongChar == chars.begin() ? chars.front() : *(firstTooLongChar - 1);
}

// One report line as pieces of at most `width`: the line itself when it fits,
// otherwise wrapped with its later pieces indented.
std::vector<Piece> WrapLine(std::string_view line, double width, const ScaledFont &font) {
    if (font.Width(line) <= width)
        return {Piece{0, std::string(line)}};

    // Spaces alone measure nothing (trailing spaces are trimmed), so they are
    // measured in front of a letter.
    const auto spaces = [&font](std::size_t count) {
        return font.Width(std::string(count, ' ') + "x") - font.Width("x");
    };
    const std::size_t lead = line.size() - TrimLeadingSpaces(line).size();
    const double indent = std::min(spaces(lead + kHangingIndent), width / 2);

    std::vector<Piece> pieces;
    std::string_view rest = line;
    double x = 0;
    while (!rest.empty()) {
        const std::size_t end = FittingPrefix(rest, width - x, font);
        pieces.push_back(Piece{x, std::string(TrimTrailingSpaces(rest.substr(0, end)))});
        rest = TrimLeadingSpaces(rest.substr(end));
        x = indent;
    }
    return pieces;
}

// The largest allowed size at which `widest` (at the reference size) fits.
double ChooseSize(double widest, double width, const PrintFont &font, const PrintOptions &options,
                  bool &fits) {
    const int steps = std::max(
        0, static_cast<int>(std::floor(
               (options.maxPointSize - options.minPointSize) / options.pointSizeStep + 1e-9)));
    for (int k = 0; k <= steps; ++k) {
        const double size = options.maxPointSize - k * options.pointSizeStep;
        if (widest * size / font.referencePointSize <= width) {
            fits = true;
            return size;
        }
    }
    fits = false;
    return options.minPointSize;
}

PrintArea TextArea(const PrintDevice &device, const PrintOptions &options) {
    const double marginX = options.minMarginMm * device.dpiX / kMmPerInch;
    const double marginY = options.minMarginMm * device.dpiY / kMmPerInch;
    const double left = std::max(marginX, device.printableLeft);
    const double top = std::max(marginY, device.printableTop);
    const double right =
        std::min(device.paperWidth - marginX, device.printableLeft + device.printableWidth);
    const double bottom =
        std::min(device.paperHeight - marginY, device.printableTop + device.printableHeight);
    return PrintArea{left - device.printableLeft, top - device.printableTop,
                     std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

} // namespace

std::vector<int> PageSequence(const PrintJob &job, int pageCount) {
    const int first = std::max(job.firstPage, 1);
    const int last = std::min(job.lastPage, pageCount);
    const int copies = std::max(job.copies, 1);
    std::vector<int> sequence;
    if (first > last)
        return sequence;
    if (job.collate) {
        for (int copy = 0; copy < copies; ++copy)
            for (int page = first; page <= last; ++page)
                sequence.push_back(page);
    } else {
        for (int page = first; page <= last; ++page)
            sequence.insert(sequence.end(), static_cast<std::size_t>(copies), page);
    }
    if (job.lastPageFirst)
        std::reverse(sequence.begin(), sequence.end());
    return sequence;
}

std::string PageNumberText(int page, int pageCount) {
    std::string text(kPrintPageNumber);
    const auto replace = [&text](std::string_view mark, int value) {
        const auto at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, mark.size(), std::to_string(value));
    };
    replace("%1", page);
    replace("%2", pageCount);
    return text;
}

PrintLayout LayOutReport(const std::vector<std::string> &lines, const PrintDevice &device,
                         const PrintFont &font, const PrintOptions &options) {
    if (!font.textWidth || font.referencePointSize <= 0 || font.lineSpacing <= 0 ||
        options.pointSizeStep <= 0 || options.minPointSize > options.maxPointSize)
        throw std::invalid_argument("LayOutReport: unusable font or sizes");

    PrintLayout layout;
    layout.area = TextArea(device, options);

    double widest = 0;
    for (const std::string &line : lines)
        widest = std::max(widest, ScaledFont(font, font.referencePointSize).Width(line));
    bool fits = false;
    layout.pointSize = ChooseSize(widest, layout.area.width, font, options, fits);
    layout.wrapped = !fits;
    const ScaledFont scaled(font, layout.pointSize);

    // The body leaves one blank line and the footer line at the bottom.
    const double spacing = scaled.LineSpacing();
    layout.linesPerPage =
        std::max(1, static_cast<int>(std::floor(layout.area.height / spacing + 1e-9)) - 2);

    std::vector<std::vector<PrintRun>> pages(1);
    int row = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<Piece> pieces = WrapLine(lines[i], layout.area.width, scaled);
        const int count = static_cast<int>(pieces.size());
        // A line's pieces stay together unless they are more than a page.
        if (row > 0 && row + count > layout.linesPerPage && count <= layout.linesPerPage) {
            pages.emplace_back();
            row = 0;
        }
        for (const Piece &piece : pieces) {
            if (row == layout.linesPerPage) {
                pages.emplace_back();
                row = 0;
            }
            pages.back().push_back(PrintRun{layout.area.left + piece.indent,
                                            layout.area.top + row * spacing + scaled.Ascent(),
                                            piece.text, static_cast<int>(i)});
            ++row;
        }
    }

    const int pageCount = static_cast<int>(pages.size());
    const double footerBaseline = layout.area.top + layout.area.height - spacing + scaled.Ascent();
    for (int n = 0; n < pageCount; ++n) {
        PrintPage page;
        page.lines = std::move(pages[n]);
        page.footerTitle =
            PrintRun{layout.area.left, footerBaseline, std::string(kPrintFooterTitle)};
        const std::string number = PageNumberText(n + 1, pageCount);
        page.footerPageNumber = PrintRun{
            layout.area.left + layout.area.width - scaled.Width(number), footerBaseline, number};
        layout.pages.push_back(std::move(page));
    }
    return layout;
}

} // namespace pocherkon
