#pragma once

#include <clocale>
#include <locale>
#include <string>

/** A comma as decimal point and "." as thousands separator, as in German or French
    number formatting. */
struct CommaDecimalPunct : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

/** Installs a comma-decimal global C++ locale and, when the system has it, the named C
    locale (a German or French one); restores both on destruction. */
class ScopedCommaLocale
{
public:
    explicit ScopedCommaLocale (const char* systemLocaleName)
        : previousCpp (std::locale::global (std::locale (std::locale::classic(), new CommaDecimalPunct))),
          previousC (std::setlocale (LC_ALL, nullptr))
    {
        systemLocaleInstalled = systemLocaleName != nullptr && std::setlocale (LC_ALL, systemLocaleName) != nullptr;
    }

    ~ScopedCommaLocale()
    {
        std::setlocale (LC_ALL, previousC.c_str());
        std::locale::global (previousCpp);
    }

    ScopedCommaLocale (const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator= (const ScopedCommaLocale&) = delete;

    bool systemLocaleInstalled = false;

private:
    std::locale previousCpp;
    std::string previousC;
};
