/*
 * Converts between PDF date text and Qt date-times, and between numbering schemes for handles,
 * review states and Roman numerals. Both date readers go through parsePdfDateFields, which checks
 * digits and the range of each field but not the calendar: 31 February passes there and is caught
 * by the callers' validity tests. The functions share no state, so they can be called in any
 * order.
 */
#include "VyPDFConversionUtils.h"

#include <cmath>
#include <cstdio>

namespace {

// Reads two digits at p_pos into p_value; false when they are not there.
bool readTwoDigits(const QString &p_text, int p_pos, int &p_value)
{
    // The length test comes first, since at() must not be asked for a position beyond the text.
    if (p_pos + 2 > p_text.size() || !p_text.at(p_pos).isDigit() || !p_text.at(p_pos + 1).isDigit())
        return false;
    p_value = p_text.mid(p_pos, 2).toInt();
    return true;
}

} // namespace

namespace {

// The fields of a PDF date as written; false when the text is none.
struct PdfDateFields
{
    QDate date;
    QTime time;
    bool zoned = false;
    int offset = 0; // seconds east of UTC
};

bool parsePdfDateFields(const QString &p_text, PdfDateFields &p_fields)
{
    int pos = p_text.startsWith(QLatin1String("D:"), Qt::CaseInsensitive) ? 2 : 0;
    if (p_text.size() < pos + 4)
        return false;
    for (int i = pos; i < pos + 4; ++i) {
        if (!p_text.at(i).isDigit())
            return false;
    }
    const int year = p_text.mid(pos, 4).toInt();
    pos += 4;

    // Month, day, hour, minute, second with their ranges; reading stops at
    // the first field that is not there.
    int fields[5] = {1, 1, 0, 0, 0};
    const int minimum[5] = {1, 1, 0, 0, 0};
    const int maximum[5] = {12, 31, 23, 59, 59};
    // A missing field leaves the defaults for itself and all later ones: "D:202403" becomes 1
    // March 2024, 00:00:00. A field that is there but out of range rejects the whole text instead.
    for (int f = 0; f < 5; ++f) {
        int value = 0;
        if (!readTwoDigits(p_text, pos, value))
            break;
        if (value < minimum[f] || value > maximum[f])
            return false;
        fields[f] = value;
        pos += 2;
    }

    if (pos < p_text.size()) {
        const QChar c = p_text.at(pos);
        if (c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('Z')) {
            // Z gives the factor 0, so digits after it cannot shift the offset.
            const int sign = c == QLatin1Char('-') ? -1 : (c == QLatin1Char('+') ? 1 : 0);
            ++pos;
            int hours = 0;
            int minutes = 0;
            if (pos < p_text.size() && p_text.at(pos) != QLatin1Char('Z') && readTwoDigits(p_text, pos, hours)) {
                pos += 2;
                // Minutes count only after an apostrophe; otherwise the offset is whole hours.
                if (pos < p_text.size() && p_text.at(pos) == QLatin1Char('\'')
                    && readTwoDigits(p_text, pos + 1, minutes)) {
                    if (minutes > 59)
                        return false;
                } else {
                    minutes = 0;
                }
            } else {
                hours = 0;
            }
            p_fields.zoned = true;
            // For "-05'30'" this is -1 * (30 + 300) * 60 = -19800 seconds.
            p_fields.offset = sign * (minutes + hours * 60) * 60;
        }
    }
    p_fields.date = QDate(year, fields[0], fields[1]);
    p_fields.time = QTime(fields[2], fields[3], fields[4]);
    return true;
}

} // namespace

bool parsePdfDateString(const QString &p_text, QDateTime &p_dateTime)
{
    PdfDateFields fields;
    if (!parsePdfDateFields(p_text, fields)) {
        // Qt's calendar has no year 0, so this value is invalid and replaces whatever the caller
        // passed in.
        p_dateTime = QDateTime(QDate(0, 1, 1), QTime(0, 0, 0, 0), Qt::LocalTime);
        return false;
    }
    // Built once: every local time costs a look at the time zone.
    p_dateTime = fields.zoned ? QDateTime(fields.date, fields.time, Qt::OffsetFromUTC, fields.offset)
                              : QDateTime(fields.date, fields.time, Qt::LocalTime);
    return p_dateTime.isValid();
}

QString pdfDateDisplayText(const QString &p_text)
{
    PdfDateFields fields;
    if (!parsePdfDateFields(p_text, fields) || !fields.date.isValid() || !fields.time.isValid())
        return p_text;
    return fields.date.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ')
           + fields.time.toString(QStringLiteral("hh:mm:ss"));
}

QString dateTimeToPdfDateString(const QDateTime &p_dateTime, bool p_forceZone)
{
    const QString digits = p_dateTime.toString(QStringLiteral("yyyyMMddhhmmss"));
    if (digits.isEmpty() || digits.startsWith(QLatin1Char('-')))
        return QString();

    QString zone;
    if (p_forceZone || p_dateTime.timeSpec() != Qt::LocalTime) {
        const int offset = p_dateTime.offsetFromUtc();
        const char sign = offset == 0 ? 'Z' : (offset > 0 ? '+' : '-');
        // The sign is written separately, so the split works on the absolute value: -19800 seconds
        // is 330 minutes, written as "-05'30'". Seconds of an offset are dropped.
        const int minutes = std::abs(offset) / 60;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%c%02d'%02d'", sign, minutes / 60, minutes % 60);
        zone = QString::fromLatin1(buffer);
    }
    return QStringLiteral("D:") + digits + zone;
}

int oppositeHandle(int p_handle)
{
    if (p_handle == -1)
        return -1;
    // Handle 6 gives 10 % 8 = 2. Adding 8 before the second remainder keeps the result in 0 to 7
    // for negative input too.
    return ((p_handle + 4) % 8 + 8) % 8;
}

int oppositeHandleOfCode(int p_handleCode)
{
    // Code 8 must be caught here, as oppositeHandle would wrap it to 4.
    if (p_handleCode == 8 || p_handleCode == -1)
        return -1;
    if (p_handleCode == 9)
        return oppositeHandle(7);
    if (p_handleCode == 10)
        return oppositeHandle(0);
    return oppositeHandle(p_handleCode);
}

int reviewStateIndex(int p_engineState)
{
    return p_engineState >= 2 && p_engineState <= 9 ? p_engineState - 2 : -1;
}

int reviewStateCode(int p_index)
{
    return p_index >= 0 && p_index <= 7 ? p_index + 2 : -1;
}

QString romanNumeral(int n)
{
    if (n <= 0)
        return QStringLiteral("<NON_EXISTANT_ROMAN_NUMERAL>");
    // The order must stay descending with the subtractive pairs included, because the loop takes
    // the largest value that fits: 1994 becomes M, CM, XC, IV.
    static const struct
    {
        int value;
        const char *text;
    } table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                 {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QString result;
    for (const auto &entry : table) {
        while (n >= entry.value) {
            result += QLatin1String(entry.text);
            n -= entry.value;
        }
    }
    return result;
}

QString trimTrailingNulls(const QString &p_text)
{
    int end = p_text.size();
    // Stops at the last character that is not NUL, so NULs inside the text stay.
    while (end > 0 && p_text.at(end - 1).unicode() == 0)
        --end;
    return p_text.left(end);
}
