// Date and time pictures: formatting a date or a time of day by a picture
// such as "yymmdd", "hhmm" or "DD nnnnnnnnn yyyy", and reading a date back
// from text by a picture.
//
// A picture is a string in which runs of field letters stand for fields and
// every other character is copied as it stands. Date letters:
//   y  year: a run of three or more gives the full year, a shorter run the
//      last two digits; zero-filled to the run's width
//   m  month number, zero-filled        M  month number, blank-filled
//   d  day of the month, zero-filled    D  day of the month, blank-filled
//   n  month name as the host's locale  N  the same in upper case
//      gives it, blank-filled on the right and cut to the run's width,
//      counted in characters (the host's text is UTF-8)
//   w  weekday name, as n               W  the same in upper case
// Time letters (FormatTimePicture only): h/H hours 0..23, m/M minutes,
// s/S seconds; lower case zero-filled, upper case blank-filled.
// Numbers wider than their run keep their last digits.
//
// Packing removes the blanks that fill a field, but only under the letters
// D H M N S W n w t; zero-filled fields never hold blanks.
#pragma once

#include <optional>
#include <string>

#include "platform/date_picture.h"

namespace tavzip {

struct TCalendarDate {
    int Year = 0;
    int Month = 0;  // 1..12
    int Day = 0;    // 1..31
};

struct TTimeOfDay {
    int Hour = 0;    // 0..23
    int Minute = 0;  // 0..59
    int Second = 0;  // 0..59
};

// Gregorian rules as the date routines apply them: years divisible by 4 are
// leap years, except those divisible by 100 but not by 400, and except those
// divisible by 4000.
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Year 1600..3999, month 1..12, day 1..DaysInMonth.
bool IsValidDate(int year, int month, int day);

// Formats date by picture. An absent date (the invalid-date mark) turns
// every letter of the picture into a blank and is never packed.
std::string FormatDatePicture(const std::string& picture, const std::optional<TCalendarDate>& date, bool pack);
// Formats a time of day by picture.
std::string FormatTimePicture(const std::string& picture, const TTimeOfDay& time, bool pack);

// Reads a date from text by picture (fields y, m, d in either case).
// Fields start at their defaults: day 1, month and year of `defaults`. When
// text and picture differ in length every field keeps its default. Otherwise
// each field is read from the characters of text under its letters, blanks
// left out; no characters left keeps the default, anything but decimal
// digits gives the invalid-date mark. A year below 100 is placed in the
// hundred years starting at epoch (epoch 1950: 50 -> 1950, 49 -> 2049).
// Returns nullopt (the invalid-date mark) when the result is not a valid date.
std::optional<TCalendarDate> ParseDatePicture(const std::string& picture, const std::string& text, int epoch,
                                              const TCalendarDate& defaults);
// As above with the month and year current when the program started.
std::optional<TCalendarDate> ParseDatePicture(const std::string& picture, const std::string& text, int epoch);

}  // namespace tavzip
