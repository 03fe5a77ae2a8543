// The body of a Date field (RFC 5322 date-time and the obsolete forms).
//
// Use:
//     mime::DateTime& d = static_cast<mime::DateTime&>(field.fieldBody());
//     d.year(); d.month(); d.day(); d.hour(); d.minute(); d.second();  // as written
//     d.zone();            // minutes east of UTC
//     d.asCalendarTime();  // seconds since 1970-01-01 00:00:00 UTC
// A date that cannot be read gives 0 for every field and for asCalendarTime.
#pragma once

#include <cstdint>

#include "mime/FieldBody.h"

namespace mime {

class DateTime : public FieldBody {
public:
    DateTime();
    ~DateTime() override;

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    int second() const { return m_second; }
    int zone() const { return m_zone; }
    bool isValid() const { return m_valid; }
    int64_t asCalendarTime() const;
    // Sets the date from seconds since 1970 (UTC) and a zone in minutes; the
    // text is written anew as RFC 5322 date-time.
    void fromCalendarTime(int64_t seconds, int zoneMinutes = 0);

    // date-time = [ day-of-week "," ] date time [CFWS], leniently.
    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    void writeChildren(String& out) const override;

private:
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
    int m_zone = 0;
    bool m_valid = false;
};

}  // namespace mime
