// The built program's "--measure FILE...": with no display to reach, it
// reads samples drawn here with a known truth, and every kind of bad input,
// and answers each with its line of JSON and the exit status.

#include "DrawnSample.h"
#include "SampleImage.h"
#include "measure/json.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

using namespace pocherkon;
using namespace pocherkon::test;

namespace {

struct Run {
    int status = -1;
    QList<QJsonObject> lines;
    QByteArray out;
    QByteArray err;
};

// The program with no display at all: a program that tried to open a
// window, or a GUI application, could not start.
Run Measure(const QStringList &arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(POCHERKON_PROGRAM), arguments);
    Run run;
    // A hang guard only, generous for the sanitizer build on a busy machine.
    if (!process.waitForFinished(10 * 60 * 1000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qWarning("not a JSON object: %s", line.constData());
            run.lines.append(QJsonObject{{"not_json", QString::fromUtf8(line)}});
            continue;
        }
        run.lines.append(document.object());
    }
    return run;
}

// The raster as the core takes it: rows one after another.
std::vector<std::uint8_t> Pixels(const QImage &grey) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < grey.height(); ++y)
        pixels.insert(pixels.end(), grey.constScanLine(y), grey.constScanLine(y) + grey.width());
    return pixels;
}

// Of the ink pixels of `a`, the share that is not ink in `b` (or the other
// way round, whichever is more): near 0 for the same picture, near 1 for
// writing that lies elsewhere.
double InkMismatch(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b) {
    if (a.size() != b.size())
        return 1;
    size_t inkA = 0, inkB = 0, onlyA = 0, onlyB = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const bool darkA = a[i] < 128, darkB = b[i] < 128;
        inkA += darkA;
        inkB += darkB;
        onlyA += darkA && !darkB;
        onlyB += darkB && !darkA;
    }
    return std::max(double(onlyA) / std::max<size_t>(inkA, 1),
                    double(onlyB) / std::max<size_t>(inkB, 1));
}

bool Write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool Save(const QString &path, const QImage &image, const char *format) {
    return Write(path, Encode(image, format));
}

// Every field a script may rely on, of the JSON type it promises.
void VerifyMeasuredFields(const QJsonObject &line) {
    const auto numberOrNull = [&line](const char *name) {
        return line.contains(name) && (line[name].isDouble() || line[name].isNull());
    };
    QVERIFY2(line["file"].isString(), "file");
    QCOMPARE(line["ok"], QJsonValue(true));
    QVERIFY(!line.contains("error"));
    for (const char *name : {"lines", "baseline_deg", "stroke_px", "stroke_ratio", "x_height_px",
                             "width", "height", "turned_deg"})
        QVERIFY2(line[name].isDouble(), name);
    for (const char *name : {"slant_deg", "slant_spread_deg", "mm_per_px", "connected_ratio"})
        QVERIFY2(numberOrNull(name), name);
    const QString shape = line["line_shape"].toString();
    QVERIFY2(shape == "straight" || shape == "wavy" || shape == "arched", qPrintable(shape));
    QVERIFY(line["suggest"].isObject());
    const QJsonObject suggest = line["suggest"].toObject();
    for (auto it = suggest.begin(); it != suggest.end(); ++it) {
        QVERIFY2(it.key().startsWith("RG"), qPrintable(it.key()));
        QVERIFY2(it.value().isDouble() && it.value().toDouble() >= 0 &&
                     it.value().toDouble() == std::floor(it.value().toDouble()),
                 qPrintable(it.key()));
    }
}

} // namespace

class MeasureCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eachFile_data();
    void eachFile();
    void rasterReachesTheCore_data();
    void rasterReachesTheCore();
    void transparentPaperIsWhite();
    void turningAQuarterClockwise();
    void orientedAsTheCameraSaid_data();
    void orientedAsTheCameraSaid();
    void turnedPhotoMeasuredAsShown_data();
    void turnedPhotoMeasuredAsShown();
    void largePhotoMeasuredInItsOwnPixels_data();
    void largePhotoMeasuredInItsOwnPixels();
    void batchKeepsOrderAndStatus();

private:
    QTemporaryDir dir_;
    QString Path(const QString &name) const { return dir_.filePath(name); }
};

void MeasureCommandTest::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(Save(Path("writing.png"), DrawGrey({}), "png"));
    QVERIFY(Save(Path("writing.jpg"), DrawGrey({}), "jpeg"));
    DrawnSample transparent;
    transparent.transparentPaper = true;
    QVERIFY(Save(Path("transparent.png"), Draw(transparent), "png"));
    DrawnSample blank;
    blank.lines = 0;
    QVERIFY(Save(Path("blank.png"), DrawGrey(blank), "png"));
    // Squared notebook paper with nothing written on it: its lines are not
    // ink.
    QImage squared = DrawGrey(blank);
    {
        QPainter painter(&squared);
        painter.setPen(QPen(QColor(150, 170, 210), 1));
        for (int x = 10; x < squared.width(); x += 24)
            painter.drawLine(x, 0, x, squared.height());
        for (int y = 10; y < squared.height(); y += 24)
            painter.drawLine(0, y, squared.width(), y);
    }
    QVERIFY(Save(Path("squared.png"), squared, "png"));
    QVERIFY(Save(Path("tiny.png"), DrawGrey({.width = 1, .height = 1}), "png"));
    // Not writing: a shaded picture with a few large dark shapes.
    QImage shapes(1200, 800, QImage::Format_RGB32);
    {
        QPainter painter(&shapes);
        QLinearGradient gradient(0, 0, 1200, 800);
        gradient.setColorAt(0, QColor(230, 230, 230));
        gradient.setColorAt(1, QColor(120, 120, 120));
        painter.fillRect(shapes.rect(), gradient);
        painter.setBrush(QColor(30, 30, 30));
        painter.drawEllipse(QPoint(400, 400), 250, 250);
        painter.drawRect(750, 150, 300, 500);
    }
    QVERIFY(Save(Path("shapes.png"), shapes, "png"));
    QVERIFY(Write(Path("notes.txt"), "Образец почерка будет завтра.\n"));
    QVERIFY(Write(Path("empty.png"), ""));
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QVERIFY(Write(Path("noise.jpg"), noise));
    // A JPEG cut off before its picture starts, and one whose header claims
    // 60000 x 60000 pixels.
    const QByteArray jpeg = Encode(DrawGrey({}), "jpeg");
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    QVERIFY(scan > 0);
    QVERIFY(Write(Path("cut-header.jpg"), jpeg.left(scan)));
    // Cut off halfway through its picture, and with a run of bytes in the
    // middle lost: the decoder would fill the rest with grey.
    QVERIFY(Write(Path("cut-picture.jpg"), jpeg.left(scan + (jpeg.size() - scan) / 2)));
    QByteArray garbled = jpeg;
    garbled.replace(scan + (jpeg.size() - scan) / 2, 16, QByteArray(16, '\xFF'));
    QVERIFY(Write(Path("garbled.jpg"), garbled));
    QVERIFY(Write(Path("huge-header.jpg"), JpegClaimingSize(DrawGrey({}), 60000, 60000)));
    // 100 megapixels: at 16 bits a channel of RGBA more than the decoder
    // may hold; in 8-bit grey it may, but the data ends after a few rows.
    QVERIFY(Write(Path("deep-100mp.png"), PngClaimingSize(10000, 10000, 16, 6)));
    QVERIFY(Write(Path("grey-100mp-cut.png"), PngClaimingSize(10000, 10000, 8, 0)));
    QVERIFY(QDir(dir_.path()).mkdir("folder.png"));
    QVERIFY(::mkfifo(QFile::encodeName(Path("pipe.png")).constData(), 0600) == 0);
    QVERIFY(Save(Path("locked.png"), DrawGrey({}), "png"));
    QVERIFY(QFile::setPermissions(Path("locked.png"), QFileDevice::Permissions()));
}

// Each file alone: its status, and its line's verdict.
void MeasureCommandTest::eachFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // empty: measured
    QTest::addColumn<QString>("message");
    QTest::newRow("writing, PNG") << "writing.png" << 0 << ""
                                  << "";
    QTest::newRow("writing, JPEG") << "writing.jpg" << 0 << ""
                                   << "";
    QTest::newRow("ink on transparent") << "transparent.png" << 0 << ""
                                        << "";
    QTest::newRow("empty page") << "blank.png" << 1 << "no_writing"
                                << "На изображении не найден почерк";
    QTest::newRow("squared paper, nothing written") << "squared.png" << 1 << "no_writing"
                                                    << "На изображении не найден почерк";
    QTest::newRow("one pixel") << "tiny.png" << 1 << "no_writing"
                               << "На изображении не найден почерк";
    QTest::newRow("not writing") << "shapes.png" << 1 << "no_writing"
                                 << "На изображении не найден почерк";
    QTest::newRow("text file") << "notes.txt" << 1 << "not_image"
                               << "Это не изображение или его формат неизвестен";
    QTest::newRow("empty file") << "empty.png" << 1 << "not_image"
                                << "Это не изображение или его формат неизвестен";
    QTest::newRow("noise named .jpg") << "noise.jpg" << 1 << "not_image"
                                      << "Это не изображение или его формат неизвестен";
    QTest::newRow("JPEG cut before its picture") << "cut-header.jpg" << 1 << "damaged"
                                                 << "Изображение повреждено и не читается целиком";
    QTest::newRow("JPEG cut halfway through its picture")
        << "cut-picture.jpg" << 1 << "damaged"
        << "Изображение повреждено и не читается целиком";
    QTest::newRow("JPEG with bytes lost in its picture")
        << "garbled.jpg" << 1 << "damaged"
        << "Изображение повреждено и не читается целиком";
    QTest::newRow("JPEG claiming 3.6 gigapixels")
        << "huge-header.jpg" << 1 << "too_large"
        << "Изображение слишком велико: больше 120 мегапикселей";
    QTest::newRow("PNG beyond the decoder's memory") << "deep-100mp.png" << 1 << "too_large"
                                                     << "Для этого изображения не хватает памяти";
    QTest::newRow("PNG within it, cut short") << "grey-100mp-cut.png" << 1 << "damaged"
                                              << "Изображение повреждено и не читается целиком";
    QTest::newRow("missing") << "no-such.png" << 1 << "unreadable"
                             << "Файл не найден";
    QTest::newRow("under a file") << "writing.png/x.png" << 1 << "unreadable"
                                  << "Файл не найден";
    QTest::newRow("folder") << "folder.png" << 1 << "unreadable"
                            << "Это не файл, а папка или устройство";
    QTest::newRow("pipe with no writer") << "pipe.png" << 1 << "unreadable"
                                         << "Это не файл, а папка или устройство";
    // Root reads whatever the permissions say.
    if (::geteuid() != 0)
        QTest::newRow("no permission") << "locked.png" << 1 << "unreadable"
                                       << "Нет прав на чтение файла";
}

void MeasureCommandTest::eachFile() {
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QString, message);
    const Run run = Measure({"--measure", Path(file)});
    QCOMPARE(run.status, status);
    QCOMPARE(run.lines.size(), 1);
    const QJsonObject line = run.lines.front();
    QCOMPARE(line["file"].toString(), Path(file));
    if (error.isEmpty()) {
        VerifyMeasuredFields(line);
        QCOMPARE(run.err, QByteArray());
        return;
    }
    QCOMPARE(line["ok"], QJsonValue(false));
    QCOMPARE(line["error"].toString(), error);
    QCOMPARE(line["message"].toString(), message);
    QCOMPARE(line.keys(), QStringList({"error", "file", "message", "ok"}));
    // Standard error names the file and says what is wrong, on the line
    // the program writes (Qt's own warnings may come before it).
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.endsWith("pocherkon: «" + Path(file) + "»: " + message + "\n"), qPrintable(err));
}

// The picture reaches the core as drawn: for a lossless file the line is
// exactly the core's on the drawn raster, whatever the file's pixel
// format; a transposed, padded, inverted or wrongly weighted raster would
// change it.
void MeasureCommandTest::rasterReachesTheCore_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("width");
    QTest::newRow("grey PNG") << "grey" << 1200;
    QTest::newRow("grey PNG, odd width (padded rows)") << "grey" << 1203;
    QTest::newRow("16-bit grey PNG") << "grey16" << 1200;
    QTest::newRow("colour PNG") << "colour" << 1201;
    QTest::newRow("indexed PNG") << "indexed" << 1200;
}

void MeasureCommandTest::rasterReachesTheCore() {
    QFETCH(QString, format);
    QFETCH(int, width);
    DrawnSample drawn;
    drawn.width = width;
    const QImage grey = DrawGrey(drawn);
    QImage file = grey;
    if (format == "grey16")
        file = grey.convertToFormat(QImage::Format_Grayscale16);
    else if (format == "colour")
        file = grey.convertToFormat(QImage::Format_RGB32);
    else if (format == "indexed")
        file = grey.convertToFormat(QImage::Format_Indexed8);
    const QString path = Path(QStringLiteral("raster-%1-%2.png").arg(format).arg(width));
    QVERIFY(Save(path, file, "png"));

    const std::vector<std::uint8_t> pixels = Pixels(grey);
    const measure::Measurement expected = measure::Measure({grey.width(), grey.height(), pixels});
    QCOMPARE(expected.failure, measure::Failure::None);
    const std::string name = QFile::encodeName(path).toStdString();
    const QByteArray line = QByteArray::fromStdString(measure::JsonLine(
        {name, measure::FileFailure::None, grey.width(), grey.height(), 1, &expected}));

    const Run run = Measure({"--measure", path});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, line);
    QCOMPARE(run.lines.size(), 1);
    VerifyMeasuredFields(run.lines.front());
}

// Ink on transparent paper is ink on white, as a viewer shows it (not on
// the black that transparent pixels hold).
void MeasureCommandTest::transparentPaperIsWhite() {
    DrawnSample onWhite;
    DrawnSample onNothing;
    onNothing.transparentPaper = true;
    const QString path = Path("transparent-paper.png");
    QVERIFY(Save(path, Draw(onNothing), "png"));
    const SampleImage sample = ReadSample(QFile::encodeName(path).toStdString());
    QCOMPARE(sample.failure, measure::FileFailure::None);
    const std::vector<std::uint8_t> white = Pixels(DrawGrey(onWhite));
    QVERIFY(sample.grey.size() == white.size());
    int worst = 0;
    for (size_t i = 0; i < white.size(); ++i)
        worst = std::max(worst, std::abs(int(sample.grey[i]) - int(white[i])));
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
}

// A raster whose lines run up the picture, turned a quarter clockwise, is
// the upright one, pixel for pixel; its picture's size and scale stay.
void MeasureCommandTest::turningAQuarterClockwise() {
    DrawnSample drawn;
    drawn.width = 301; // odd sizes: no row or column lost or doubled
    drawn.height = 199;
    const QImage shown = DrawGrey(drawn);
    const QString path = Path("up-the-picture.png");
    QVERIFY(Save(path, StoredFor(shown, 6), "png"));
    SampleImage sample = ReadSample(QFile::encodeName(path).toStdString());
    QCOMPARE(sample.failure, measure::FileFailure::None);
    QCOMPARE(sample.greyWidth, shown.height());
    sample.TurnClockwise();
    QCOMPARE(sample.greyWidth, shown.width());
    QCOMPARE(sample.greyHeight, shown.height());
    QVERIFY(sample.grey == Pixels(shown));
    QCOMPARE(sample.width, shown.height());
    QCOMPARE(sample.height, shown.width());
    QCOMPARE(sample.pixelScale, 1.0);
}

// Every Exif orientation turns or mirrors the stored picture back to the
// one that was drawn; the stored one itself differs from it, so the check
// can fail.
void MeasureCommandTest::orientedAsTheCameraSaid_data() {
    QTest::addColumn<int>("orientation");
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::addRow("orientation %d", orientation) << orientation;
}

void MeasureCommandTest::orientedAsTheCameraSaid() {
    QFETCH(int, orientation);
    DrawnSample drawn;
    drawn.width = 900;
    drawn.height = 600;
    drawn.lines = 4;
    const QImage shown = DrawGrey(drawn);
    const QImage stored = StoredFor(shown, orientation);
    const QString path = Path(QStringLiteral("oriented-%1.jpg").arg(orientation));
    QVERIFY(Write(path, JpegWithOrientation(stored, orientation)));
    const SampleImage sample = ReadSample(QFile::encodeName(path).toStdString());
    QCOMPARE(sample.failure, measure::FileFailure::None);
    QCOMPARE(sample.width, shown.width());
    QCOMPARE(sample.height, shown.height());
    QCOMPARE(sample.greyWidth, shown.width());
    QCOMPARE(sample.greyHeight, shown.height());
    QCOMPARE(sample.pixelScale, 1.0);
    const std::vector<std::uint8_t> want = Pixels(shown);
    QVERIFY2(InkMismatch(sample.grey, want) < 0.15,
             qPrintable(QString::number(InkMismatch(sample.grey, want))));
    if (orientation != 1 && stored.size() == shown.size())
        QVERIFY(InkMismatch(Pixels(stored), want) > 0.5);
}

// End to end: a photo on its side is measured at the size it is shown;
// without the tag, as stored or turned a quarter. (Every orientation's picture is checked
// above.)
void MeasureCommandTest::turnedPhotoMeasuredAsShown_data() {
    QTest::addColumn<int>("orientation");
    QTest::newRow("turn clockwise (6)") << 6;
    QTest::newRow("turn anticlockwise (8)") << 8;
}

void MeasureCommandTest::turnedPhotoMeasuredAsShown() {
    QFETCH(int, orientation);
    const QImage shown = DrawGrey({});
    const QImage stored = StoredFor(shown, orientation);
    const QString tagged = Path(QStringLiteral("exif-%1.jpg").arg(orientation));
    const QString untagged = Path(QStringLiteral("stored-%1.jpg").arg(orientation));
    QVERIFY(Write(tagged, JpegWithOrientation(stored, orientation)));
    QVERIFY(Save(untagged, stored, "jpeg"));
    const Run run = Measure({"--measure", tagged, untagged});
    QCOMPARE(run.lines.size(), 2);
    VerifyMeasuredFields(run.lines[0]);
    QCOMPARE(run.lines[0]["width"].toInt(), shown.width());
    QCOMPARE(run.lines[0]["height"].toInt(), shown.height());
    QCOMPARE(run.lines[0]["turned_deg"].toInt(), 0);
    // Without the tag its lines run up or down the picture: where the core
    // sees that, it is turned a quarter to be read, and says so.
    VerifyMeasuredFields(run.lines[1]);
    QCOMPARE(run.lines[1]["width"].toInt(), stored.width());
    QCOMPARE(run.lines[1]["height"].toInt(), stored.height());
    const int turned = run.lines[1]["turned_deg"].toInt();
    QVERIFY2(turned == 0 || turned == 90, qPrintable(run.out));
    if (turned == 90)
        QCOMPARE(run.lines[1]["lines"], run.lines[0]["lines"]);
}

// A 50-megapixel photo is measured scaled down to the measured limit, and
// its lengths come back in the photo's own pixels: they are those of the
// raster measured, saved as a file of its own, times the scale.
void MeasureCommandTest::largePhotoMeasuredInItsOwnPixels_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("orientation");
    QTest::newRow("JPEG (decoded straight to the smaller size)") << QByteArray("jpeg") << 1;
    QTest::newRow("PNG (decoded whole, then scaled)") << QByteArray("png") << 1;
    // Scaled as stored, then turned: not squeezed into the shown shape.
    QTest::newRow("JPEG on its side") << QByteArray("jpeg") << 6;
}

void MeasureCommandTest::largePhotoMeasuredInItsOwnPixels() {
    QFETCH(QByteArray, format);
    QFETCH(int, orientation);
    DrawnSample drawn;
    drawn.width = 1443;
    drawn.height = 962;
    constexpr int kEnlarge = 6; // 8658 x 5772, 50 megapixels
    const QImage small = DrawGrey(drawn);
    const QImage large = small.scaled(small.width() * kEnlarge, small.height() * kEnlarge,
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(double(large.width()) * large.height() > 49e6);
    const QString largePath =
        Path(QStringLiteral("large-%1.%2").arg(orientation).arg(QString::fromLatin1(format)));
    QVERIFY(orientation == 1 ? Save(largePath, large, format.constData())
                             : Write(largePath, JpegWithOrientation(StoredFor(large, orientation),
                                                                    orientation)));

    const SampleImage sample = ReadSample(QFile::encodeName(largePath).toStdString());
    QCOMPARE(sample.failure, measure::FileFailure::None);
    const double measured = double(sample.greyWidth) * sample.greyHeight;
    QVERIFY(measured <= double(measure::kSampleLimits.measuredPixels));
    QVERIFY(measured > 0.99 * double(measure::kSampleLimits.measuredPixels));
    QCOMPARE(sample.pixelScale, double(large.width()) / sample.greyWidth);
    const QImage expected = small.scaled(sample.greyWidth, sample.greyHeight, Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
    QVERIFY2(InkMismatch(sample.grey, Pixels(expected)) < 0.3,
             qPrintable(QString::number(InkMismatch(sample.grey, Pixels(expected)))));
    const QString rasterPath = Path(QStringLiteral("raster-of-large-%1-%2.png")
                                        .arg(orientation)
                                        .arg(QString::fromLatin1(format)));
    QImage raster(sample.grey.data(), sample.greyWidth, sample.greyHeight, sample.greyWidth,
                  QImage::Format_Grayscale8);
    QVERIFY(Save(rasterPath, raster, "png"));

    const Run run = Measure({"--measure", largePath, rasterPath});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.lines.size(), 2);
    const QJsonObject &line = run.lines[0];
    const QJsonObject &one = run.lines[1];
    VerifyMeasuredFields(line);
    QCOMPARE(line["width"].toInt(), large.width());
    QCOMPARE(line["height"].toInt(), large.height());
    for (const char *same : {"lines", "slant_deg", "baseline_deg", "line_shape", "stroke_ratio",
                             "words", "connected_ratio", "suggest"})
        QCOMPARE(line[same], one[same]);
    for (const char *length : {"x_height_px", "stroke_px", "capital_height_px"}) {
        if (one[length].isNull()) {
            QVERIFY(line[length].isNull());
            continue;
        }
        const double want = one[length].toDouble() * sample.pixelScale;
        QVERIFY2(std::abs(line[length].toDouble() - want) <= 0.01 * sample.pixelScale + 0.01,
                 qPrintable(QStringLiteral("%1: %2, want %3")
                                .arg(length)
                                .arg(line[length].toDouble())
                                .arg(want)));
    }
    if (!one["mm_per_px"].isNull()) {
        const double want = one["mm_per_px"].toDouble() / sample.pixelScale;
        QVERIFY(std::abs(line["mm_per_px"].toDouble() - want) <= want * 1e-3);
    }
}

// Files measured and not, in one run: a line for each in the order given,
// status 1 for the whole; and a name that breaks a line or quotes stays
// inside its JSON string.
void MeasureCommandTest::batchKeepsOrderAndStatus() {
    const QString odd = Path("ряд \"1\"\n\tобразец.png");
    QVERIFY(QFile::copy(Path("writing.png"), odd));
    const QStringList files{Path("writing.png"), Path("no-such.png"), odd, Path("notes.txt"),
                            Path("writing.png")};
    const Run run = Measure(QStringList{"--measure"} + files);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out.count('\n'), files.size());
    QCOMPARE(run.lines.size(), files.size());
    const QList<bool> ok{true, false, true, false, true};
    for (int i = 0; i < files.size(); ++i) {
        QCOMPARE(run.lines[i]["file"].toString(), files[i]);
        QCOMPARE(run.lines[i]["ok"].toBool(), ok[i]);
    }
    QCOMPARE(run.lines[2]["lines"], run.lines[0]["lines"]);
    // Every file measured: status 0.
    QCOMPARE(Measure({"--measure", Path("writing.png"), odd}).status, 0);
}

QTEST_GUILESS_MAIN(MeasureCommandTest)
#include "tst_measure_command.moc"
