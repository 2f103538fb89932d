// SPDX-License-Identifier: GPL-3.0-or-later
// Stored UTC timestamps to local moments and back, through the zone's own offsets so that zones
// with daylight saving, zones behind UTC and clock changes at midnight come out right.
#include "store/local_time.h"

#include "store/date_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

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

// Clock changes are looked for this far on either side of a local moment; no zone moves its
// clocks by a day.
constexpr qint64 kChangeWindowSeconds = 2 * 24 * 3600;

QDateTime utc_at(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

// The UTC second of a local wall clock reading in `zone`, whose fields are given as `wall`
// (seconds since the epoch as if the reading were UTC). A reading the clock shows twice gives
// its first or last occurrence; a reading skipped by a change gives the change itself, the
// first moment after it.
qint64 utc_seconds_of(const QTimeZone& zone, qint64 wall, LocalBound bound) {
    const QDateTime window_start = utc_at(wall - kChangeWindowSeconds);
    const QTimeZone::OffsetDataList changes =
        zone.transitions(window_start, utc_at(wall + kChangeWindowSeconds));
    std::optional<qint64> first;
    std::optional<qint64> last;
    const auto try_offset = [&](int offset) {
        const qint64 utc = wall - offset;
        if (zone.offsetFromUtc(utc_at(utc)) != offset) return;
        first = std::min(first.value_or(utc), utc);
        last = std::max(last.value_or(utc), utc);
    };
    int offset_before = zone.offsetFromUtc(window_start);
    try_offset(offset_before);
    for (const QTimeZone::OffsetData& change : changes) try_offset(change.offsetFromUtc);
    if (first) return bound == LocalBound::start ? *first : *last;
    for (const QTimeZone::OffsetData& change : changes) {
        const qint64 at = change.atUtc.toSecsSinceEpoch();
        if (wall - change.offsetFromUtc < at && at <= wall - offset_before) return at;
        offset_before = change.offsetFromUtc;
    }
    return wall - zone.offsetFromUtc(utc_at(wall));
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

QString to_local_jalali(const QString& stored) {
    const std::optional<LocalDateTime> local = stored_to_local(stored);
    if (!local) return to_shamsi(stored);
    return to_shamsi(timestamp_text(*local));
}

QVariant to_local_jalali(const QVariant& stored) {
    if (stored.isNull() || stored.typeId() != QMetaType::QString) return stored;
    return to_local_jalali(stored.toString());
}

QString local_to_stored(const LocalDateTime& local, LocalBound bound) {
    const qint64 wall =
        QDateTime(local.date, QTime(local.hour, local.minute, local.second), QTimeZone::utc())
            .toSecsSinceEpoch();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const qint64 utc = utc_seconds_of(zone, wall, bound);
    // A reading skipped by a clock change starts at the change's whole second.
    const bool skipped = zone.offsetFromUtc(utc_at(utc)) + utc != wall;
    return timestamp_text(moment_of(utc_at(utc), skipped ? 0 : local.microsecond));
}

}  // namespace store
