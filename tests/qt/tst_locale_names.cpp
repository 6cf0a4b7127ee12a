// The locale's date names and time separator as the report's date line
// takes them from Qt.

#include "UiTestSupport.h"

#include "LocaleNames.h"

#include <QDateTime>
#include <QLocale>

using namespace pocherkon;

// For a test with a matching _data slot, QtTest runs that slot first and then calls the test once
// for each row it added.
class LocaleNamesTest : public QObject {
    Q_OBJECT

private slots:
    void timeSeparator_data();
    void timeSeparator();
    void russianNames();
    void standaloneWeekdays_data();
    void standaloneWeekdays();
    void clockReading();
};

void LocaleNamesTest::timeSeparator_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("separator");
    QTest::newRow("24-hour") << "HH:mm" << true << ":";
    QTest::newRow("12-hour") << "h:mm AP" << true << ":";
    QTest::newRow("dot") << "H.mm" << true << ".";
    QTest::newRow("with seconds") << "HH:mm:ss" << true << ":";
    // An empty separator is still a separator: hour and minutes are both there with nothing
    // between them. This differs from the last three rows, where no separator can be given.
    QTest::newRow("fields touch") << "HHmm" << true << "";
    // The quotes mark literal text and are not part of the result: HH'h'mm gives h, which must not
    // be taken for another hour field.
    QTest::newRow("quoted text") << "HH'h'mm" << true << "h";
    QTest::newRow("designator first") << "AP h:mm" << true << ":";
    // Both an hour and a minutes field are needed. The separator column is not looked at in rows
    // where present is false.
    QTest::newRow("no hour") << "mm:ss" << false << "";
    QTest::newRow("no minutes") << "HH" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void LocaleNamesTest::timeSeparator() {
    QFETCH(QString, format);
    QFETCH(bool, present);
    QFETCH(QString, separator);
    const std::optional<std::string> found = TimeSeparatorOf(format);
    QCOMPARE(found.has_value(), present);
    // The value is read only when there is one; after the comparison above, present and
    // has_value() are known to agree.
    if (present)
        QCOMPARE(ToQString(*found), separator);
}

void LocaleNamesTest::russianNames() {
    // A fixed locale keeps the result independent of the machine's settings.
    const DateNames names = LocaleDateNames(QLocale(QLocale::Russian, QLocale::Russia));
    // Weekdays are counted from Sunday as 0 to Saturday as 6, and months from January as 0, so
    // March is at index 2.
    QCOMPARE(ToQString(names.weekdays[0]), QStringLiteral("воскресенье"));
    QCOMPARE(ToQString(names.weekdays[1]), QStringLiteral("понедельник"));
    QCOMPARE(ToQString(names.weekdays[6]), QStringLiteral("суббота"));
    // Stand-alone forms: "март", not "марта".
    QCOMPARE(ToQString(names.months[0]), QStringLiteral("январь"));
    QCOMPARE(ToQString(names.months[2]), QStringLiteral("март"));
    QCOMPARE(ToQString(names.months[11]), QStringLiteral("декабрь"));
    QCOMPARE(names.timeSeparator, std::optional<std::string>(":"));
}

// The date line names the day on its own: the nominative, not the form a
// full date would inflect it to (Finnish "keskiviikkona", Polish "środę"
// in some formats).
void LocaleNamesTest::standaloneWeekdays_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("sunday");
    QTest::addColumn<QString>("wednesday");
    QTest::newRow("fi_FI") << "fi_FI"
                           << "sunnuntai"
                           << "keskiviikko";
    QTest::newRow("ru_RU") << "ru_RU"
                           << "воскресенье"
                           << "среда";
    QTest::newRow("en_US") << "en_US"
                           << "Sunday"
                           << "Wednesday";
}

void LocaleNamesTest::standaloneWeekdays() {
    QFETCH(QString, locale);
    QFETCH(QString, sunday);
    QFETCH(QString, wednesday);
    const QLocale named(locale);
    // QLocale silently falls back to another locale when it does not know a name. Without this
    // check the names of that other locale would be compared.
    QCOMPARE(named.name(), locale);
    const DateNames names = LocaleDateNames(named);
    QCOMPARE(ToQString(names.weekdays[0]), sunday);
    // Index 3 is Wednesday, counted from Sunday as 0.
    QCOMPARE(ToQString(names.weekdays[3]), wednesday);
    // The report's date line under that locale.
    const ReportLines lines = ComposeReport(
        DefaultSelection(), ToLocalDateTime(QDateTime(QDate(2008, 3, 5), QTime(14, 7))), names);
    // 5 March 2008 is a Wednesday, so at least one line of the report must contain the expected
    // name. Which line it is does not matter here.
    bool found = false;
    for (const std::string &line : lines)
        found = found || ToQString(line).contains(wednesday);
    QVERIFY2(found, qPrintable(wednesday));
}

void LocaleNamesTest::clockReading() {
    // The expected weekday is 3, the same numbering that indexes DateNames::weekdays, so the two
    // have to change together.
    const LocalDateTime wednesday = ToLocalDateTime(QDateTime(QDate(2008, 3, 5), QTime(14, 7)));
    QCOMPARE(wednesday.year, 2008);
    QCOMPARE(wednesday.month, 3);
    QCOMPARE(wednesday.day, 5);
    QCOMPARE(wednesday.dayOfWeek, 3);
    QCOMPARE(wednesday.hour, 14);
    QCOMPARE(wednesday.minute, 7);
    // Qt numbers the days from Monday as 1 to Sunday as 7, so Sunday is the one day whose number
    // changes: 7 has to become 0.
    QCOMPARE(ToLocalDateTime(QDateTime(QDate(2008, 3, 9), QTime(0, 0))).dayOfWeek, 0); // Sunday
    // One minute before the midnight tested above, the day must still be Saturday, 6.
    QCOMPARE(ToLocalDateTime(QDateTime(QDate(2008, 3, 8), QTime(23, 59))).dayOfWeek, 6);
}

POCHERKON_UI_TEST_MAIN(LocaleNamesTest)
#include "tst_locale_names.moc"
