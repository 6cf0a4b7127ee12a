#include "SampleImage.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace pocherkon {

namespace {

using measure::FileFailure;
using measure::kSampleLimits;

FileFailure OpenFailure(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileFailure::Missing;
    case EACCES:
    case EPERM:
        return FileFailure::NoAccess;
    default:
        return FileFailure::Unreadable;
    }
}

SampleImage Failed(FileFailure failure) {
    SampleImage sample;
    sample.failure = failure;
    return sample;
}

// The size to decode to: the picture itself, or scaled down to the
// measured limit with its proportions kept.
QSize DecodedSize(QSize stored) {
    const double pixels = double(stored.width()) * stored.height();
    if (pixels <= double(kSampleLimits.measuredPixels))
        return stored;
    const double factor = std::sqrt(double(kSampleLimits.measuredPixels) / pixels);
    return {std::max(1, int(stored.width() * factor)), std::max(1, int(stored.height() * factor))};
}

// Transparent pixels lie on white paper, as they are shown: with
// premultiplied colours the grey over white is the colour's grey plus what
// the paper gives through.
QImage GreyOnWhite(const QImage &image) {
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage grey(premultiplied.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        uchar *out = grey.scanLine(y);
        for (int x = 0; x < premultiplied.width(); ++x)
            out[x] = uchar(std::min(255, qGray(in[x]) + 255 - qAlpha(in[x])));
    }
    return grey;
}

// Whether the decoder's allocation limit, rather than damage, is the likely
// reason it failed: Qt says only that it could not read the picture. At
// most it allocates the picture at its stored size (some decoders that
// take a smaller size decode whole all the same) in the format it decodes
// to.
bool BeyondDecoderLimit(QSize stored, QImage::Format format) {
    const double bytesPerPixel =
        format == QImage::Format_Invalid ? 8 : QImage::toPixelFormat(format).bitsPerPixel() / 8.0;
    return double(stored.width()) * stored.height() * bytesPerPixel >
           double(kSampleLimits.decoderMegabytes) * 1024 * 1024;
}

// Qt's JPEG decoder goes on past damaged or missing data, fills the rest of
// the picture with grey and only warns: measuring that would measure the
// fill. So while a sample is decoded, the decoder's warnings are listened
// to, and those that mean lost data make the sample damaged (not the
// extraneous bytes before a marker that many cameras write, which lose
// nothing). The others go on to where they would have gone.
class DecoderWarnings {
public:
    DecoderWarnings() : previous_(qInstallMessageHandler(&Handle)) { current_ = this; }
    ~DecoderWarnings() {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    DecoderWarnings(const DecoderWarnings &) = delete;
    DecoderWarnings &operator=(const DecoderWarnings &) = delete;

    bool lostData() const { return lostData_; }

private:
    static bool LosesData(const QMessageLogContext &context, const QString &message) {
        return context.category != nullptr &&
               std::string_view(context.category) == "qt.gui.imageio.jpeg" &&
               (message.startsWith(QLatin1String("Corrupt JPEG data")) ||
                message.startsWith(QLatin1String("Premature end of JPEG file"))) &&
               !message.contains(QLatin1String("extraneous bytes"));
    }

    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        DecoderWarnings *self = current_;
        if (self != nullptr && LosesData(context, message)) {
            self->lostData_ = true;
            return;
        }
        if (self != nullptr && self->previous_ != nullptr) {
            self->previous_(type, context, message);
            return;
        }
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }

    static inline DecoderWarnings *current_ = nullptr;
    QtMessageHandler previous_;
    bool lostData_ = false;
};

} // namespace

measure::GreyImage SampleImage::View() const { return {greyWidth, greyHeight, grey}; }

void SampleImage::TurnClockwise() {
    std::vector<std::uint8_t> turned(grey.size());
    // The old row y becomes the new column (height - 1 - y).
    for (int y = 0; y < greyHeight; ++y)
        for (int x = 0; x < greyWidth; ++x)
            turned[size_t(x) * size_t(greyHeight) + size_t(greyHeight - 1 - y)] =
                grey[size_t(y) * size_t(greyWidth) + size_t(x)];
    grey = std::move(turned);
    std::swap(greyWidth, greyHeight);
}

SampleImage ReadSample(const std::string &path) {
    // Opened by its bytes, which need not be UTF-8; without waiting for a
    // pipe's writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return Failed(OpenFailure(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Failed(FileFailure::NotAFile);
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Failed(FileFailure::Unreadable);
    }

    QImageReader::setAllocationLimit(kSampleLimits.decoderMegabytes);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        return Failed(reader.error() == QImageReader::DeviceError ? FileFailure::Unreadable
                                                                  : FileFailure::NotAnImage);
    }
    const QSize stored = reader.size(); // invalid where the format does not say
    if (stored.isValid()) {
        if (double(stored.width()) * stored.height() > double(kSampleLimits.filePixels))
            return Failed(FileFailure::TooLarge);
        reader.setScaledSize(DecodedSize(stored));
    }
    const QImage::Format format = reader.imageFormat();
    DecoderWarnings warnings;
    const QImage image = reader.read();
    if (warnings.lostData())
        return Failed(FileFailure::Damaged);
    if (image.isNull()) {
        switch (reader.error()) {
        case QImageReader::DeviceError:
            return Failed(FileFailure::Unreadable);
        case QImageReader::UnsupportedFormatError:
            return Failed(FileFailure::NotAnImage);
        default:
            return Failed(stored.isValid() && BeyondDecoderLimit(stored, format)
                              ? FileFailure::NoMemory
                              : FileFailure::Damaged);
        }
    }

    const QImage grey = GreyOnWhite(image);
    SampleImage sample;
    sample.greyWidth = grey.width();
    sample.greyHeight = grey.height();
    // As shown: the stored size, turned as the decoder turned it.
    QSize shown = grey.size();
    if (stored.isValid()) {
        const QSize decoded = DecodedSize(stored);
        if (grey.size() == decoded)
            shown = stored;
        else if (grey.size() == decoded.transposed())
            shown = stored.transposed();
    }
    sample.width = shown.width();
    sample.height = shown.height();
    sample.pixelScale = double(shown.width()) / grey.width();
    // The rows one after another, without the image's padding.
    sample.grey.resize(size_t(grey.width()) * size_t(grey.height()));
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(sample.grey.data() + size_t(y) * size_t(grey.width()), grey.constScanLine(y),
                    size_t(grey.width()));
    return sample;
}

} // namespace pocherkon
