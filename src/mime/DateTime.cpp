// Date fields (RFC 5322 section 3.3 and the obsolete forms of 4.3).
//
// Lenient on purpose, as mail readers are: the weekday, the seconds and the
// zone may be missing; two-digit years are 19xx from 50 on and 20xx below,
// three-digit years add 1900; zone names (UT, GMT, EST ... PDT) and military
// letters are read (letters as +0000, RFC 5322 4.3); comments, extra white
// space, '-' between day, month and year, month names in any case, the
// asctime order "Mon Mar  5 09:07:02 2011" and ISO "2011-03-05 09:07:02" are
// read. A date missing its time reads as midnight. A date that still cannot
// be read gives 0 in every field (reported).
#include "mime/DateTime.h"

#include <cstdio>
#include <vector>

#include "mime/ParseSupport.h"

namespace mime {

namespace {

// A piece of a date text. `text` is a view into the string given to Lex, so a token must not
// outlive that string.
struct Token {
    enum Kind { Number, Word, Zone, Time } kind;
    std::string_view text;
    int value = 0;            // Number: value; Zone: minutes east
    int digits = 0;           // Number: digit count
    int h = 0, m = 0, s = 0;  // Time
};

// Month number 1 to 12, or 0 for no month. Three letters decide, so "Mar" and "March" both give 3,
// while "Mon" gives 0.
int MonthOf(std::string_view word) {
    static const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                    "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() < 3) {
        return 0;
    }
    for (int i = 0; i < 12; ++i) {
        if (Strncasecmp(word, kMonths[i], 3) == 0) {
            return i + 1;
        }
    }
    return 0;
}

bool ZoneName(std::string_view word, int* minutes) {
    static const struct {
        const char* name;
        int hours;
    } kZones[] = {{"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4},
                  {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const auto& z : kZones) {
        if (EqualsNoCase(word, z.name)) {
            *minutes = z.hours * 60;
            return true;
        }
    }
    if (word.size() == 1 && parse::IsAlpha(word[0]) && word[0] != 'j' && word[0] != 'J') {
        *minutes = 0;
        return true;
    }
    return false;
}

// Days from 1970-01-01 to y-m-d (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day falls at the end of its year; January and
    // February belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The shift by 399 makes the division round down for
    // negative years, which keeps `yoe` within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: (153 * mp + 2) / 5 is the number of days before month mp, with
    // March as 0. April is 1 and gives 155 / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 0000-03-01 to 1970-01-01, so 1970-01-01 comes out as 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil; the two must keep the same epoch shift and March-based year. Day 0
// gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1970-01-01.
void CivilFromDays(int64_t z, int* y, int* m, int* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365; without them the last days of
    // a long run of years would land in the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (*m <= 2));
}

std::vector<Token> Lex(std::string_view text) {
    std::vector<Token> out;
    // Room for a usual date's tokens (day, date, month, year, time, zone).
    constexpr size_t kUsualTokens = 12;
    out.reserve(kUsualTokens);
    size_t i = 0;
    while (i < text.size() && out.size() < 64) {
        char c = text[i];
        if (c == '(') {
            size_t end = parse::CommentEnd(text, i);
            i = end == std::string_view::npos ? text.size() : end;
            continue;
        }
        if ((c == '+' || c == '-') && i + 1 < text.size() && parse::IsDigit(text[i + 1]) &&
            !out.empty() && out.back().kind == Token::Time) {
            size_t j = i + 1;
            int v = 0;
            while (j < text.size() && parse::IsDigit(text[j]) && j - i <= 4) {
                v = v * 10 + (text[j] - '0');
                ++j;
            }
            int digits = static_cast<int>(j - i - 1);
            int minutes = digits <= 2 ? v * 60 : (v / 100) * 60 + v % 100;
            out.push_back({Token::Zone, text.substr(i, j - i), c == '-' ? -minutes : minutes});
            i = j;
            continue;
        }
        if (parse::IsDigit(c)) {
            size_t j = i;
            int v = 0;
            while (j < text.size() && parse::IsDigit(text[j])) {
                if (v < 100000) {
                    v = v * 10 + (text[j] - '0');
                }
                ++j;
            }
            Token t{Token::Number, text.substr(i, j - i), v, static_cast<int>(j - i)};
            if (j < text.size() && text[j] == ':' && t.digits <= 2) {
                // time-of-day = hour ":" minute [ ":" second ]
                int parts[3] = {v, 0, 0};
                int count = 1;
                size_t k = j;
                while (count < 3 && k < text.size() && text[k] == ':' && k + 1 < text.size() &&
                       parse::IsDigit(text[k + 1])) {
                    size_t e = k + 1;
                    int pv = 0;
                    while (e < text.size() && parse::IsDigit(text[e]) && e - k <= 2) {
                        pv = pv * 10 + (text[e] - '0');
                        ++e;
                    }
                    parts[count++] = pv;
                    k = e;
                }
                if (count >= 2) {
                    Token time{Token::Time, text.substr(i, k - i)};
                    time.h = parts[0];
                    time.m = parts[1];
                    time.s = parts[2];
                    out.push_back(time);
                    i = k;
                    continue;
                }
            }
            out.push_back(t);
            i = j;
            continue;
        }
        if (parse::IsAlpha(c)) {
            size_t j = i;
            while (j < text.size() && parse::IsAlpha(text[j])) {
                ++j;
            }
            out.push_back({Token::Word, text.substr(i, j - i)});
            i = j;
            continue;
        }
        ++i;  // separators: white space, ',', '-', '/', '.'
    }
    return out;
}

}  // namespace

const Class& DateTime::staticClass() {
    static const Class c(ClassId::DateTime, "DateTime", &FieldBody::staticClass());
    return c;
}

DateTime::DateTime() = default;
DateTime::~DateTime() = default;

// Seconds since 1970 in UTC. The fields hold local time, so the zone is subtracted: 09:07:02 at
// +0100 is 08:07:02 UTC.
int64_t DateTime::asCalendarTime() const {
    if (!m_valid) {
        return 0;
    }
    int64_t days =
        DaysFromCivil(m_year, static_cast<unsigned>(m_month), static_cast<unsigned>(m_day));
    return days * 86400 + m_hour * 3600 + m_minute * 60 + m_second - int64_t{m_zone} * 60;
}

void DateTime::fromCalendarTime(int64_t seconds, int zoneMinutes) {
    int64_t local = seconds + int64_t{zoneMinutes} * 60;
    // Rounds down also before 1970, so that `rest` stays within 0 to 86399. For local = -1, days
    // is -1 and rest 86399, which is 23:59:59 on 1969-12-31.
    int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    int64_t rest = local - days * 86400;
    CivilFromDays(days, &m_year, &m_month, &m_day);
    m_hour = static_cast<int>(rest / 3600);
    m_minute = static_cast<int>(rest / 60 % 60);
    m_second = static_cast<int>(rest % 60);
    m_zone = zoneMinutes;
    m_valid = true;
    setModified();
}

// date-time = [ day-of-week "," ] date time [CFWS]
// date = day month year; time = time-of-day zone
void DateTime::parse() {
    m_year = m_month = m_day = m_hour = m_minute = m_second = m_zone = 0;
    m_valid = false;
    std::string_view text = getString();
    std::vector<Token> tokens = Lex(text);
    int year = -1, month = 0, day = 0, zone = 0;
    const Token* time = nullptr;
    std::vector<const Token*> numbers;
    numbers.reserve(tokens.size());
    for (const Token& t : tokens) {
        if (t.kind == Token::Time && !time) {
            time = &t;
        } else if (t.kind == Token::Zone) {
            zone = t.value;
        } else if (t.kind == Token::Word) {
            if (int mo = MonthOf(t.text); mo && !month) {
                month = mo;
            } else if (time) {
                int minutes = 0;
                if (ZoneName(t.text, &minutes)) {
                    zone = minutes;
                }
            }
        } else if (t.kind == Token::Number) {
            numbers.push_back(&t);
        }
    }
    if (month) {
        // day month year, or (asctime) month day ... year: the number of four
        // digits (or the one that is no day) is the year.
        for (const Token* n : numbers) {
            if (n->digits >= 3 && year < 0) {
                year = n->value;
            } else if (!day && n->value >= 1 && n->value <= 31 && n->digits <= 2) {
                day = n->value;
            } else if (year < 0) {
                year = n->value;
            }
        }
    } else if (numbers.size() >= 3 && numbers[0]->digits == 4) {
        year = numbers[0]->value;  // ISO 8601: year-month-day
        month = numbers[1]->value;
        day = numbers[2]->value;
    }
    if (year >= 0 && year < 50 && year < 100) {
        year += 2000;
    } else if (year >= 50 && year < 1000) {
        year += 1900;
    }
    int h = time ? time->h : 0;
    int mi = time ? time->m : 0;
    int s = time ? time->s : 0;
    // A zone of a day or more ("-3000") is no zone any mail means: the date
    // is still the sender's, read as UTC.
    if (zone <= -24 * 60 || zone >= 24 * 60) {
        zone = 0;
    }
    bool valid = year >= 1000 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                 day <= 31 && h <= 23 && mi <= 59 && s <= 60;
    if (!valid) {
        if (!parse::Trim(text).empty()) {
            report(RepairKind::DateUnparseable, 0);
        }
        return;
    }
    m_year = year;
    m_month = month;
    m_day = day;
    m_hour = h;
    m_minute = mi;
    m_second = s;
    m_zone = zone;
    m_valid = true;
}

// Writes the date in RFC 5322 form from the fields; an invalid date writes nothing.
void DateTime::writeChildren(String& out) const {
    if (!m_valid) {
        return;
    }
    // Starts with Thursday because day 0, 1970-01-01, was one.
    static const char* kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int64_t days =
        DaysFromCivil(m_year, static_cast<unsigned>(m_month), static_cast<unsigned>(m_day));
    // The remainder is negative for days before 1970, so 7 is added: day -1 gives 6, "Wed".
    int weekday = static_cast<int>(((days % 7) + 7) % 7);
    // The sign is printed on its own, so hours and minutes come from the absolute value: -330 is
    // written "-0530".
    int zone = m_zone < 0 ? -m_zone : m_zone;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[weekday],
                  m_day, kMonths[m_month - 1], m_year, m_hour, m_minute, m_second,
                  m_zone < 0 ? '-' : '+', zone / 60, zone % 60);
    out += buffer;
}

}  // namespace mime
