/*
 * Builds iCalendar text for one weekly plan and writes it to a file. PlanCalendarText emits a
 * fixed Europe/Berlin time zone, then reads each plan variant from the context's file. It turns
 * every lesson cell into a weekly recurring event, running from the Monday of the range's first
 * week up to its last day. A variant's week set decides, week by week, which variant applies, and
 * the other weeks are listed as exceptions. Lines pass through escaped and folded, and
 * WritePlanCalendar stores the result through SafeFile under CalendarFileName.
 */
#include "PlanCalendar.h"

#include "Exceptions.h"
#include "KvUtils.h"
#include "SafeFile.h"
#include "Wpdb.h"
#include "uOptions.h"
#include "uPlanUtils.h"
#include "uPlandatei.h"
#include "uStdPlan.h"

#include <QTimeZone>
#include <cmath>

namespace {
// Used as the TZID of every start, end and exception, and to compute the UTC end of the
// recurrence.
const QString kTzid = QStringLiteral("Europe/Berlin");

// Central European time with its daylight-saving rules since 1996.
const char* const kBerlin =
    "BEGIN:VTIMEZONE\r\n"
    "TZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\n"
    "TZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0200\r\n"
    "TZNAME:CEST\r\n"
    "DTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
    "END:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\n"
    "TZOFFSETFROM:+0200\r\n"
    "TZOFFSETTO:+0100\r\n"
    "TZNAME:CET\r\n"
    "DTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

// Text values escape backslash, semicolon, comma and line breaks.
QString escaped(QString s) {
    // Backslash goes first so the backslashes added for the other characters are not doubled: a;b
    // becomes a\;b.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    s.replace(QLatin1Char(','), QStringLiteral("\\,"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return s;
}

// Content lines longer than 75 octets are folded, never inside a UTF-8 sequence.
QByteArray folded(const QString& line) {
    const QByteArray b = line.toUtf8();
    QByteArray out;
    int used = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        // UTF-8 continuation bytes have the pattern 10xxxxxx; a break is placed only before a byte
        // that starts a character, once 74 octets are on the line.
        const bool continuation = (uint8_t(b[i]) & 0xC0) == 0x80;
        if (!continuation && used >= 74) {
            out += "\r\n ";
            // The leading space of the continuation line counts as its first octet.
            used = 1;
        }
        out += b[i];
        ++used;
    }
    return out + "\r\n";
}

// Floating local time without a zone suffix; the TZID parameter of each property supplies the
// zone.
QString local(const QDateTime& dt) { return dt.toString(QStringLiteral("yyyyMMdd'T'HHmmss")); }

QString nameOf(const TPlanContext& ctx, int i) { return IsFreeKuerzel(ctx, i) ? QString() : KuerzelName(ctx, i); }

bool inWeekSet(TPeriode weeks, const QDate& d) {
    // QDate::weekNumber gives the ISO week; week w is bit w-1, so week 3 tests bit 2, and weeks
    // outside 1..64 are never in the set.
    const int w = d.weekNumber();
    return w >= 1 && w <= 64 && ((weeks >> (w - 1)) & 1u);
}
}  // namespace

TCalendarRange DefaultCalendarRange(TCalendarRange r, QDate today) {
    if (!r.From.isValid()) r.From = today;
    // dayOfWeek runs from 1 on Monday to 7 on Sunday, so a Wednesday moves back two days.
    r.From = r.From.addDays(1 - r.From.dayOfWeek());
    if (!r.Until.isValid()) {
        int year = 0, section = 0;
        CurrentSchoolYear(year, section, today);
        // When CurrentSchoolYear reports year Y, the range ends on 31 July of Y+1.
        r.Until = QDate(year + 1, 7, 31);
    }
    return r;
}

QByteArray PlanCalendarText(const TPlanContext& ctx, TStdPlan& aPlan, const TCalendarRange& aRange) {
    const TVeltraplanOptions& o = ctx.Options();
    const TKueart kind = aPlan.PlanTyp();
    const int owner = aPlan.Kuerzel;
    // Out-of-range settings are clamped so the loops stay within MaxPlanDays and MaxPlanPeriods.
    const int days = std::clamp<int>(o.TageProWoche, 1, MaxPlanDays);
    const int periods = std::clamp<int>(o.StundenProTag, 1, MaxPlanPeriods);
    const QDate monday = aRange.From.addDays(1 - aRange.From.dayOfWeek());
    // One DTSTAMP, in UTC, is shared by all events of the file.
    const QString stamp = PlanUtils::now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // With a zoned start the end of the recurrence is given in UTC.
    const QString until = QDateTime(aRange.Until, QTime(23, 59, 59), QTimeZone(kTzid.toUtf8()))
                              .toUTC()
                              .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));

    QByteArray out;
    out += "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Veltra//Horavia Stundenplan//DE\r\nCALSCALE:GREGORIAN\r\n";
    out += folded(QStringLiteral("X-WR-CALNAME:") + escaped(aPlan.KuerzelStr(ctx)));
    out += kBerlin;
    // At most two variants are read; a header maximum of 0 still reads one, and without a file the
    // single pass is skipped by the next check.
    const int variants = ctx.File() ? std::clamp<int>(ctx.File()->Header().MaxVersion, 1, 2) : 1;
    for (int v = 1; v <= variants; ++v) {
        TStdPlan plan;
        // The plan is addressed by its position within its kind, owner minus KueFirst[kind]; a
        // variant that does not load is left out.
        if (!ctx.File() || ctx.File()->GetPlanVar(kind, owner - KueFirst[kind], plan, v) <= 0) continue;
        const TPeriode weeks = plan.Woche;
        // Without a week set the second variant is never used.
        if (v == 2 && weeks == 0) continue;
        for (int d = 1; d <= days; ++d) {
            QDate first = monday.addDays(d - 1);
            // The weeks of the range in which this variant does not apply.
            QList<QDate> excluded;
            // Variant 1 drops the weeks in the set and variant 2 the weeks outside it: with only
            // ISO week 10 set, variant 1 excludes that week and variant 2 excludes every other
            // one.
            if (weeks != 0)
                for (QDate w = first; w <= aRange.Until; w = w.addDays(7))
                    if (inWeekSet(weeks, w) != (v == 2)) excluded << w;
            // A weekday whose first date already lies after the range gets no events.
            if (first > aRange.Until) continue;
            for (int p = 1; p <= periods; ++p) {
                const TPlanCell& c = plan.cell(p, d);
                // Blocked cells and cells whose first partner is free yield no event.
                if (c.blocked || IsFreeKuerzel(ctx, c.partner[0])) continue;
                QString subject, other, room;
                // Teacher and class plans take the subject from partner 1, the other party from
                // partner 0 and the room from partner 2; other kinds take the subject from partner
                // 2, the other party from partner 1, and the owner itself as room.
                switch (kind) {
                case leh: subject = nameOf(ctx, c.partner[1]); other = nameOf(ctx, c.partner[0]); room = nameOf(ctx, c.partner[2]); break;
                case kla: subject = nameOf(ctx, c.partner[1]); other = nameOf(ctx, c.partner[0]); room = nameOf(ctx, c.partner[2]); break;
                default: subject = nameOf(ctx, c.partner[2]); other = nameOf(ctx, c.partner[1]); room = KuerzelName(ctx, owner); break;
                }
                const double begin = o.optStundenbeginn[size_t(p - 1)];
                // The period start is a fraction of a day, and its fractional part in milliseconds
                // gives the time: 0.3125 gives 27000000 ms, which is 07:30. The modulo turns a
                // value that rounds up to a full day into midnight.
                const QTime t = QTime::fromMSecsSinceStartOfDay(int(std::llround((begin - std::floor(begin)) * 86400000.0)) % 86400000);
                const QDateTime start(first, t);
                // A duration below one minute is raised to one.
                const QDateTime end = start.addSecs(qint64(std::max(o.optStundenDauer, 1)) * 60);
                QStringList parts;
                for (const QString& s : {subject, other, room})
                    if (!s.isEmpty()) parts << s;
                out += "BEGIN:VEVENT\r\n";
                // Owner, variant, day and period together keep each event's UID unique within the
                // file.
                out += folded(QStringLiteral("UID:%1-%2-%3-%4@horavia.veltra").arg(owner).arg(v).arg(d).arg(p));
                out += folded(QStringLiteral("DTSTAMP:") + stamp);
                out += folded(QStringLiteral("DTSTART;TZID=%1:%2").arg(kTzid, local(start)));
                out += folded(QStringLiteral("DTEND;TZID=%1:%2").arg(kTzid, local(end)));
                out += folded(QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=") + until);
                for (const QDate& x : excluded)
                    out += folded(QStringLiteral("EXDATE;TZID=%1:%2").arg(kTzid, local(QDateTime(x, t))));
                // Empty names are left out of the summary, and the rest are joined by an en dash.
                out += folded(QStringLiteral("SUMMARY:") + escaped(parts.join(QStringLiteral(" – "))));
                if (!room.isEmpty()) out += folded(QStringLiteral("LOCATION:") + escaped(room));
                out += "END:VEVENT\r\n";
            }
        }
    }
    out += "END:VCALENDAR\r\n";
    return out;
}

QString CalendarFileName(const TPlanContext& ctx, const TStdPlan& aPlan, const QString& aDirectory) {
    QString dir = aDirectory;
    // Appending the slash only when it is missing makes dir and dir/ give the same path.
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir + PlanFileName(aPlan.KuerzelStr(ctx)) + QStringLiteral(".ics");
}

void WritePlanCalendar(const TPlanContext& ctx, TStdPlan& aPlan, const TCalendarRange& aRange, const QString& aDirectory,
                       SafeFileBatch* aBatch) {
    SafeFile f(CalendarFileName(ctx, aPlan, aDirectory));
    f.setBatch(aBatch);
    const QByteArray text = PlanCalendarText(ctx, aPlan, aRange);
    // Any failed step (the open, a short write or the commit) raises EInOutError with the file's
    // error text.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) throw EInOutError(f.errorString());
}
