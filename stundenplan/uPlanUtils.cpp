/*
 * Implements the byte-field, text and date helpers declared beside it. Length-prefixed strings go
 * through a byte layer, and the text versions add Windows-1252 conversion on top of it. Dates move
 * between QDateTime, day counts as doubles from 30 December 1899, and packed DOS words; the
 * DOS-to-double path goes through QDateTime. The clock is a function held in a function-local
 * static, and now() calls it whenever it is non-empty.
 */
#include "uPlanUtils.h"

#include "Codec1252.h"

#include <QTimeZone>
#include <cmath>

namespace PlanUtils {

QByteArray getSSBytes(const uint8_t* p, int off, int n) {
    int len = p[off];
    if (len > n) len = n;
    // The text starts one byte after the length byte, so an SS[n] field spans off to off + n.
    return QByteArray(reinterpret_cast<const char*>(p + off + 1), len);
}

QString getSS(const uint8_t* p, int off, int n) { return Codec1252::decode(getSSBytes(p, off, n)); }

void putSSBytes(uint8_t* p, int off, int n, const QByteArray& bytes) {
    // With n = 20, a 25-byte text stores length 20 and only its first 20 bytes; "Abc" stores
    // length 3 followed by 17 zero bytes.
    const int len = int(std::min<qsizetype>(bytes.size(), n));
    p[off] = uint8_t(len);
    std::memcpy(p + off + 1, bytes.constData(), size_t(len));
    std::memset(p + off + 1 + len, 0, size_t(n - len));
}

void putSS(uint8_t* p, int off, int n, const QString& text) { putSSBytes(p, off, n, Codec1252::encode(text)); }

QByteArray trimBytes(const QByteArray& s) {
    // Every byte up to 0x20 counts as blank, control characters included; an all-blank input ends
    // with b == e and yields an empty array.
    qsizetype b = 0, e = s.size();
    while (b < e && uint8_t(s[b]) <= ' ') ++b;
    while (e > b && uint8_t(s[e - 1]) <= ' ') --e;
    return s.mid(b, e - b);
}

QString trimText(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ') ++b;
    while (e > b && s[e - 1].unicode() <= ' ') --e;
    return s.mid(b, e - b);
}

QString numberText(int n) {
    // 5 gives "05", -5 gives "-05", 123 stays "123": padding applies to the digits only, and the
    // sign goes in front afterwards.
    QString digits = QString::number(std::abs(n)).rightJustified(2, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

int numberValue(const QString& text) {
    bool ok = false;
    // " 12 " gives 12; "12a" and an empty text fail toInt and give 0, the same as a literal "0".
    const int v = trimText(text).toInt(&ok);
    return ok ? v : 0;
}

namespace {
std::function<QDateTime()>& clockFn() {
    // Stays empty until setClockForTesting stores a function, so now() falls back to the system
    // clock.
    static std::function<QDateTime()> fn;
    return fn;
}
const QDateTime& epoch() {
    // Only the date part of this value is used below, so the UTC spec never affects a result.
    static const QDateTime e(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return e;
}
}  // namespace

QDateTime now() { return clockFn() ? clockFn()() : QDateTime::currentDateTime(); }
void setClockForTesting(std::function<QDateTime()> clock) { clockFn() = std::move(clock); }

double dateTimeToTDateTime(const QDateTime& dt) {
    // Local wall time, as the runtime counts it: whole days plus the fraction of the day.
    const qint64 days = epoch().date().daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // For negative days the fraction is subtracted, so its magnitude still counts the time. 31 Dec
    // 1899 06:00 gives 1.25; 29 Dec 1899 12:00 gives -1.5.
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

QDateTime tDateTimeToDateTime(double value) {
    // NaN, infinities and values beyond three million days give an invalid QDateTime instead of an
    // overflowing day count.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return {};
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    const QDate d = epoch().date().addDays(qint64(whole));
    // trunc and fabs mirror the signed encoding: -1.5 gives day -1 at 12:00. The modulo turns a
    // fraction that rounds up to a whole day into 00:00 of the same date.
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(std::llround(frac * 86400000.0)) % 86400000));
}

uint32_t dateTimeToDosDate(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (!d.isValid() || d.year() < 1980 || d.year() > 2107) return 0;
    // The year offset takes 7 bits (1980 is 0, 2107 is 127), the month 4 bits and the day 5 bits.
    // The time stores seconds halved, so an odd second is lost.
    const uint32_t date = uint32_t(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    const uint32_t time = uint32_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    return (date << 16) | time;
}

QDateTime dosDateToDateTime(uint32_t dos) {
    const uint32_t date = dos >> 16, time = dos & 0xFFFF;
    // A zero value decodes as month 0 and day 0, so QDate is invalid; a seconds field of 30 or 31
    // gives 60 or 62 and makes QTime invalid.
    const QDate d(int(date >> 9) + 1980, int((date >> 5) & 15), int(date & 31));
    const QTime t(int(time >> 11), int((time >> 5) & 63), int(time & 31) * 2);
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

double dosDateToTDateTime(uint32_t dos) {
    const QDateTime dt = dosDateToDateTime(dos);
    return dt.isValid() ? dateTimeToTDateTime(dt) : 0.0;
}

uint32_t dayCountToDosDate(int32_t days) {
    // The count is taken as midnight of that day; counts before 1980 or after 2107 give 0.
    return dateTimeToDosDate(QDateTime(epoch().date().addDays(days), QTime(0, 0)));
}



}  // namespace PlanUtils
