/*
 * Holds the lookup data for abbreviation kinds and file versions: display names by kind, the
 * signature list whose position gives the version, and the record size that each version stored
 * for each kind.
 */
#include "PlanVersions.h"

QString KueArtName(TKueart k) {
    // Indexed by TKueart: num0 and num share a name, err and proz have none, and any kind after
    // jahrg yields an empty string.
    static const char* names[] = {"Lehrer", "Klasse", "Raum", "Fach", "Kopplung", "Abteilung", "Raumgruppe", "Zahlen", "Zahlen", "", "", "Jahrgang"};
    return k <= jahrg ? QString::fromLatin1(names[k]) : QString();
}

QString KueArtPrefix(TKueart k) {
    static const char* names[] = {"Lehrer", "Klassen", "Raum", "Fach", "Kopplungs", "Abteilungs", "Raumgruppen", "Zahlen", "Zahlen", "", "", "Jahrgang"};
    return k <= jahrg ? QString::fromLatin1(names[k]) : QString();
}

const QStringList& PlanSignatures() {
    static const QStringList s{"KV1193", "KV0594", "KV0694", "KV0894", "KV894a", "KV894b", "KV894c", "KV894d",
                               "KV0295", "KV595A", "KV595B", "KV0596", "KV0696", "KV1196", "KV1296", "KV0297",
                               "KV0397", "KV0898", "KV0502", "KV0107", "KV0207", "KV0903", "KV0910", "KV0710",
                               "KV1008", "KV0113", "KV0614", "KV0714", "KV0814", "KV1115"};
    return s;
}

const QStringList& PlanSignatureDates() {
    static const QStringList s{
        QStringLiteral("01. Nov. 1993"), QStringLiteral("01. Mai 1994"), QStringLiteral("01. Jun. 1994"),
        QStringLiteral("01. Aug. 1994"), QStringLiteral("01. Aug. 1994"), QStringLiteral("02. Aug. 1994"),
        QStringLiteral("03. Aug. 1994"), QStringLiteral("04. Aug. 1994"), QStringLiteral("01. Feb. 1995"),
        QStringLiteral("01. Mai 1995"), QStringLiteral("02. Mai 1995"), QStringLiteral("03. Mai 1996"),
        QStringLiteral("01. Jun. 1996"), QStringLiteral("01. Nov. 1996"), QStringLiteral("01. Dez. 1996"),
        QStringLiteral("01. Feb. 1997"), QStringLiteral("01. Mär. 1997"), QStringLiteral("01. Aug. 1998"),
        QStringLiteral("23. Mai 2002"), QStringLiteral("31. Jan. 2007"), QStringLiteral("02. Feb. 2007"),
        QStringLiteral("09. Sep. 2003"), QStringLiteral("31. Okt. 2009"), QStringLiteral("29. Jul. 2010"),
        QStringLiteral("02. Aug. 2010"), QStringLiteral("26. Jan. 2013"), QStringLiteral("10. Jun. 2014"),
        QStringLiteral("05. Jul. 2014"), QStringLiteral("25. Aug. 2014"), QStringLiteral("23. Nov. 2015")};
    return s;
}

int StoredDataSize(TKueart k, int v) {
    switch (k) {
    case leh:
        // Lehrer record sizes change across versions: 23 stores 665 bytes, 24 only 589, 25 to 27
        // store 737, 28 stores 777, and 29 onward the current 907.
        if (v <= 21) return 517;
        if (v <= 23) return 665;
        if (v == 24) return 589;
        if (v <= 27) return 737;
        if (v == 28) return 777;
        return 907;
    case kla:
        if (v <= 21) return 302;
        if (v <= 23) return 342;
        if (v == 24) return 304;
        if (v <= 26) return 412;
        return 414;
    case kop:
        // Only version 19 stores the 195-byte Kopplung record; 20 to 23 store 580 and later
        // versions 582.
        if (v == 19) return 195;
        if (v <= 23) return 580;
        return 582;
    default:
        // Every version stores the other kinds at their current RecSize; kinds past raq are not
        // stored and give 0.
        return k < StoredKueArten ? RecSize[k] : 0;
    }
}

// True for 19, 20, 21 and 24; versions 22, 23 and 25 onward use the current layout.
bool UsesOldPlanLayout(int v) { return (v >= 19 && v <= 21) || v == 24; }
