/*
 * Builds a series label from an automation date and a locale. An invalid date, or one that fails
 * to convert to parts, gives the catalogue's invalid text. Otherwise the label is the short date,
 * followed by a seconds-bearing time whenever the time is not exactly midnight.
 */
#include "app/browser/LocaleDateTime.h"

#include <QDateTime>

#include "annotate/ProgramText.h"
#include "catalogue/messages.h"

namespace {

// The locale's short time format with seconds: after the minutes when it has none.
QString TimeFormatWithSeconds(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1Char('s')))
        return format;
    // Seconds go right after the last minute letter, so "h:mm AP" becomes "h:mm:ss AP". A format
    // with no minute letter gets ":ss" at its end.
    const qsizetype minutes = format.lastIndexOf(QLatin1Char('m'));
    if (minutes < 0)
        return format + QStringLiteral(":ss");
    format.insert(minutes + 1, QStringLiteral(":ss"));
    return format;
}

} // namespace

std::string FormatDateTimeLocale(const dcm::AutomationDate& dateTime, const QLocale& locale) {
    dcm::DateTimeParts parts;
    if (!dateTime.valid || !dateTime.ToParts(parts))
        return catalogue::msg::kInvalidDateTime;
    const QDate date(parts.year, parts.month, parts.day);
    const QTime time(parts.hour, parts.minute, parts.second);
    QString text = locale.toString(date, QLocale::ShortFormat);
    // Only 00:00:00 counts as midnight, so 00:00:01 still shows its time.
    if (time != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(time, TimeFormatWithSeconds(locale));
    return ToProgramText(text);
}
