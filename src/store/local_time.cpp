// SPDX-License-Identifier: GPL-3.0-or-later
// Stored UTC timestamps to local moments and back, through Qt's time zone conversion so that
// zones with daylight saving and zones behind UTC come out right.
#include "store/local_time.h"

#include "store/date_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace store {
namespace {

// YYYY-MM-DD, then optionally " HH:MM[:SS[.fraction]]".
const QRegularExpression kStoredTimestamp(QStringLiteral(
    R"(^(\d{4})-(\d{2})-(\d{2})(?: (\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?$)"));

int microseconds_of(QStringView fraction) {
    if (fraction.isEmpty()) return 0;
    QString digits = fraction.left(6).toString();
    while (digits.size() < 6) digits += QLatin1Char('0');
    return digits.toInt();
}

LocalDateTime moment_of(const QDateTime& time, int microsecond) {
    const QTime clock = time.time();
    return LocalDateTime{time.date(), clock.hour(), clock.minute(), clock.second(), microsecond};
}

}  // namespace

std::optional<LocalDateTime> stored_to_local(const QString& stored) {
    const QRegularExpressionMatch match = kStoredTimestamp.match(stored);
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime utc(date, time, QTimeZone::utc());
    return moment_of(utc.toTimeZone(QTimeZone::systemTimeZone()),
                     microseconds_of(match.capturedView(7)));
}

QString to_local_shamsi(const QString& stored) {
    const std::optional<LocalDateTime> local = stored_to_local(stored);
    if (!local) return to_shamsi(stored);
    return to_shamsi(timestamp_text(*local));
}

QVariant to_local_shamsi(const QVariant& stored) {
    if (stored.isNull() || stored.typeId() != QMetaType::QString) return stored;
    return to_local_shamsi(stored.toString());
}

QString local_to_stored(const LocalDateTime& local) {
    const QDateTime moment(local.date, QTime(local.hour, local.minute, local.second),
                           QTimeZone::systemTimeZone());
    return timestamp_text(moment_of(moment.toUTC(), local.microsecond));
}

}  // namespace store
