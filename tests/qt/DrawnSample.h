#pragma once

// Handwriting-like samples drawn with Qt's painter, with the truth known:
// lines of words of letters like "n" and "u" whose strokes lean at a known
// slant, joined or not, now and then a tall letter, ink on paper. And the
// pictures a sample may come as: a JPEG whose camera says how to turn it,
// a JPEG whose header claims an absurd size. Nothing here needs a display.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <numbers>
#include <random>

namespace pocherkon::test {

struct DrawnSample {
    int width = 1200;
    int height = 800;
    int lines = 5;
    double slantDeg = 70;   // from the baseline: 90 upright, under 90 leaning right
    double baselineDeg = 0; // positive rising to the right
    double xHeight = 24;
    double stroke = 3;
    bool joined = true;
    unsigned seed = 1;
    // Paper and ink, 0 black to 255 white.
    int paper = 255;
    int ink = 20;
    bool transparentPaper = false; // ink on nothing, as some scans are saved
};

inline QImage Draw(const DrawnSample &s) {
    QImage image(s.width, s.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(s.transparentPaper ? QColor(0, 0, 0, 0) : QColor(s.paper, s.paper, s.paper));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(QColor(s.ink, s.ink, s.ink), s.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.translate(s.width / 2.0, s.height / 2.0);
    painter.rotate(-s.baselineDeg); // the painter turns clockwise on screen
    painter.translate(-s.width / 2.0, -s.height / 2.0);

    std::mt19937 random(s.seed);
    const auto pick = [&random](int from, int to) {
        return from + int(random() % (to - from + 1));
    };
    const double lean = 1 / std::tan(s.slantDeg * std::numbers::pi / 180);
    const double pitch = s.height * 0.8 / s.lines;
    const double letter = s.xHeight * 0.8;
    for (int line = 0; line < s.lines; ++line) {
        const double base = s.height * 0.1 + pitch * (line + 0.75);
        // A point `h` above the baseline at `x`, leaning with the slant.
        const auto at = [&](double x, double h) { return QPointF(x + h * lean, base - h); };
        double x = s.width * 0.08;
        while (x < s.width * 0.85) {
            const int letters = pick(2, 7);
            QPainterPath path;
            path.moveTo(at(x, 0));
            for (int i = 0; i < letters; ++i) {
                const bool tall = pick(0, 5) == 0;
                const double top = tall ? s.xHeight * 2.2 : s.xHeight;
                if (!s.joined && i > 0)
                    path.moveTo(at(x, 0));
                // Up, over the top, down: an "n"; the tall ones are an "h".
                path.lineTo(at(x, top));
                if (tall)
                    path.moveTo(at(x, s.xHeight * 0.6));
                path.cubicTo(at(x + letter * 0.2, s.xHeight * 1.1),
                             at(x + letter * 0.8, s.xHeight * 1.1),
                             at(x + letter, s.xHeight * 0.9));
                path.lineTo(at(x + letter, 0));
                // The join: a hook along the baseline to the next letter.
                if (s.joined && i + 1 < letters)
                    path.quadTo(at(x + letter * 1.2, -s.xHeight * 0.1), at(x + letter * 1.4, 0));
                x += letter * 1.4;
            }
            painter.drawPath(path);
            x += s.xHeight * 1.5; // the space between words
        }
    }
    painter.end();
    return image;
}

inline QImage DrawGrey(const DrawnSample &s) {
    return Draw(s).convertToFormat(QImage::Format_Grayscale8);
}

inline QByteArray Encode(const QImage &image, const char *format, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A JPEG with an Exif block whose only tag is the orientation (1 to 8), as
// cameras write it: the picture stored as the sensor saw it, and how to
// turn it to be shown.
inline QByteArray JpegWithOrientation(const QImage &stored, int orientation) {
    const auto be16 = [](int v) {
        return QByteArray(1, char((v >> 8) & 0xFF)) + QByteArray(1, char(v & 0xFF));
    };
    const auto be32 = [&be16](int v) { return be16(v >> 16) + be16(v & 0xFFFF); };
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A", 4) + be32(8); // big-endian TIFF, first directory at 8
    exif += be16(1);                             // one entry:
    exif += be16(0x0112) + be16(3) + be32(1) + be16(orientation) + be16(0); // Orientation, SHORT
    exif += be32(0);                                                        // no next directory
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + be16(int(exif.size()) + 2) + exif;
    const QByteArray jpeg = Encode(stored, "jpeg");
    return jpeg.left(2) + segment + jpeg.mid(2); // right after the start of image
}

// The picture stored so that the Exif `orientation` (1 to 8) shows it as
// `shown`: the inverse of what the orientation asks the viewer to do.
inline QImage StoredFor(const QImage &shown, int orientation) {
    switch (orientation) {
    case 2: // mirrored left to right
        return shown.mirrored(true, false);
    case 3: // upside down
        return shown.transformed(QTransform().rotate(180));
    case 4: // mirrored top to bottom
        return shown.mirrored(false, true);
    case 5: // mirrored across the main diagonal
        return shown.transformed(QTransform(0, 1, 1, 0, 0, 0));
    case 6: // to be turned a quarter clockwise
        return shown.transformed(QTransform().rotate(-90));
    case 7: // mirrored across the other diagonal
        return shown.transformed(QTransform(0, -1, -1, 0, 0, 0));
    case 8: // to be turned a quarter anticlockwise
        return shown.transformed(QTransform().rotate(90));
    default:
        return shown;
    }
}

// A small JPEG whose frame header claims `width` x `height`.
inline QByteArray JpegClaimingSize(const QImage &image, int width, int height) {
    QByteArray jpeg = Encode(image, "jpeg");
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2)); // baseline frame header
    if (frame < 0)
        return {};
    // Marker, length (2), precision (1), then height and width, big-endian.
    jpeg[frame + 5] = char((height >> 8) & 0xFF);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char((width >> 8) & 0xFF);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

// A PNG whose header claims `width` x `height` at `bitDepth` bits a channel
// of `colourType` (0 grey, 6 RGBA), with only a few rows of data after it.
inline QByteArray PngClaimingSize(int width, int height, int bitDepth, int colourType) {
    const auto be32 = [](quint32 v) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((v >> (24 - 8 * i)) & 0xFF);
        return bytes;
    };
    const auto crc = [](const QByteArray &bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFu;
    };
    const auto chunk = [&](const char *type, const QByteArray &data) {
        const QByteArray body = QByteArray(type, 4) + data;
        return be32(quint32(data.size())) + body + be32(crc(body));
    };
    QByteArray header = be32(quint32(width)) + be32(quint32(height));
    header += char(bitDepth);
    header += char(colourType);
    header += QByteArray(3, '\0'); // deflate, adaptive filters, not interlaced
    // qCompress puts the length before the zlib stream.
    const QByteArray rows = qCompress(QByteArray(4096, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", rows) +
           chunk("IEND", {});
}

} // namespace pocherkon::test
