// Date and time pictures. Formatting walks the picture once, run by run:
// each run of one field letter is rendered to exactly the run's width in
// characters, and packing drops the filling blanks of a run whose letter
// allows it, so a blank is dropped only where the picture holds a
// blank-filled field letter.

#include "formats/date_picture.h"

#include <cctype>
#include <string_view>

#include "platform/clock.h"

namespace tavzip {

namespace {

// value as decimal, filled to width with zeros or blanks; keeps the last
// `width` digits of a wider number.
std::string Number(int value, size_t width, char fill) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() > width) digits = digits.substr(digits.size() - width);
    return std::string(width - digits.size(), fill) + digits;
}

// name blank-filled on the right and cut to width, both counted in
// characters: the host's text is UTF-8, where a character of a month name
// ("październik", "сентября") takes more than one byte and cutting by bytes
// would split it.
std::string Name(std::string name, size_t width, bool upper) {
    if (upper)
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    size_t characters = 0;
    size_t end = 0;
    while (end < name.size()) {
        if (!isContinuation(name[end])) {
            if (characters == width) break;
            ++characters;
        }
        ++end;
    }
    name.resize(end);
    name.append(width - characters, ' ');
    return name;
}

bool IsPackedLetter(char c) { return std::string_view("DHMNSWnwt").find(c) != std::string_view::npos; }

// Day of week, 0 = Sunday (Zeller's rule in the Gregorian calendar).
int DayOfWeek(const TCalendarDate& d) {
    static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = d.Year - (d.Month < 3 ? 1 : 0);
    return (y + y / 4 - y / 100 + y / 400 + offsets[d.Month - 1] + d.Day) % 7;
}

// Renders each run of picture through field(letter, width); other characters
// are copied. field returns nullopt for letters that are not fields. With
// pack, the blanks that fill a field are dropped where its letter is one
// of D H M N S W n w t.
template <typename Field>
std::string Render(const std::string& picture, bool pack, Field field) {
    std::string out;
    size_t i = 0;
    while (i < picture.size()) {
        const char letter = picture[i];
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == letter) ++run;
        if (std::optional<std::string> text = field(letter, run)) {
            if (pack && IsPackedLetter(letter)) std::erase(*text, ' ');
            out += *text;
        } else {
            out += picture.substr(i, run);
        }
        i += run;
    }
    return out;
}

TCalendarDate StartupDate() {
    static const TCalendarDate date = [] {
        const TLocalDateTime now = Now();
        return TCalendarDate{now.year, now.month, now.day};
    }();
    return date;
}

}  // namespace

bool IsLeapYear(int year) {
    if (year % 4 != 0) return false;
    if (year % 100 == 0 && year % 400 != 0) return false;
    return year % 4000 != 0;
}

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1600 && year <= 3999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

std::string FormatDatePicture(const std::string& picture, const std::optional<TCalendarDate>& date, bool pack) {
    if (!date) {
        std::string blanks = picture;
        for (char& c : blanks)
            if (std::isalpha(static_cast<unsigned char>(c))) c = ' ';
        return blanks;
    }
    const TCalendarDate& d = *date;
    return Render(picture, pack, [&](char letter, size_t width) -> std::optional<std::string> {
        switch (letter) {
            case 'y': return Number(width >= 3 ? d.Year : d.Year % 100, width, '0');
            case 'm': return Number(d.Month, width, '0');
            case 'M': return Number(d.Month, width, ' ');
            case 'd': return Number(d.Day, width, '0');
            case 'D': return Number(d.Day, width, ' ');
            case 'n': return Name(LocaleMonthName(d.Month), width, false);
            case 'N': return Name(LocaleMonthName(d.Month), width, true);
            case 'w': return Name(LocaleWeekdayName(DayOfWeek(d)), width, false);
            case 'W': return Name(LocaleWeekdayName(DayOfWeek(d)), width, true);
            default: return std::nullopt;
        }
    });
}

std::string FormatTimePicture(const std::string& picture, const TTimeOfDay& time, bool pack) {
    return Render(picture, pack, [&](char letter, size_t width) -> std::optional<std::string> {
        switch (letter) {
            case 'h': return Number(time.Hour, width, '0');
            case 'H': return Number(time.Hour, width, ' ');
            case 'm': return Number(time.Minute, width, '0');
            case 'M': return Number(time.Minute, width, ' ');
            case 's': return Number(time.Second, width, '0');
            case 'S': return Number(time.Second, width, ' ');
            default: return std::nullopt;
        }
    });
}

std::optional<TCalendarDate> ParseDatePicture(const std::string& picture, const std::string& text, int epoch,
                                              const TCalendarDate& defaults) {
    int year = defaults.Year;
    int month = defaults.Month;
    int day = 1;
    if (text.size() == picture.size()) {
        // Reads the field under `letter`; false when it holds a non-digit.
        auto readField = [&](char letter, int& value) {
            std::string digits;
            for (size_t i = 0; i < picture.size(); ++i) {
                if (std::tolower(static_cast<unsigned char>(picture[i])) != letter || text[i] == ' ') continue;
                if (text[i] < '0' || text[i] > '9') return false;
                digits += text[i];
            }
            if (digits.empty()) return true;
            if (digits.size() > 9) return false;  // no calendar field is that wide
            value = std::stoi(digits);
            return true;
        };
        if (!readField('y', year) || !readField('m', month) || !readField('d', day)) return std::nullopt;
        if (year < 100) {
            const int century = epoch / 100 * 100;
            year += (year < epoch % 100) ? century + 100 : century;
        }
    }
    if (!IsValidDate(year, month, day)) return std::nullopt;
    return TCalendarDate{year, month, day};
}

std::optional<TCalendarDate> ParseDatePicture(const std::string& picture, const std::string& text, int epoch) {
    return ParseDatePicture(picture, text, epoch, StartupDate());
}

}  // namespace tavzip
