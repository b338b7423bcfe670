#include "CNumericLocale.h"

CNumericLocaleGuard::CNumericLocaleGuard() {
    // A copy of the thread's current locale with only the number category replaced.
    locale_t current = duplocale(uselocale(nullptr));
    if (!current) return;
    FC = newlocale(LC_NUMERIC_MASK, "C", current);
    if (!FC) {
        freelocale(current);
        return;
    }
    FPrevious = uselocale(FC);
}

CNumericLocaleGuard::~CNumericLocaleGuard() {
    if (!FC) return;
    uselocale(FPrevious);
    freelocale(FC);
}
