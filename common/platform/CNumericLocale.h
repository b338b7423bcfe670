#pragma once
// Numbers in the files we write never follow the desktop's locale: C libraries
// that format with printf (libxlsxwriter) would write "0,7" on a German system.
// While a guard lives, this thread formats and parses numbers the C way; the
// locale of the process and of other threads stays as it was.
#include <locale.h>

class CNumericLocaleGuard {
public:
    CNumericLocaleGuard();
    ~CNumericLocaleGuard();
    CNumericLocaleGuard(const CNumericLocaleGuard&) = delete;
    CNumericLocaleGuard& operator=(const CNumericLocaleGuard&) = delete;

private:
    locale_t FC = nullptr;
    locale_t FPrevious = nullptr;
};
