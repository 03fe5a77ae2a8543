// The posix build's ANSI code page: PELLORI_ACP, else the locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Platform.h"

namespace {

// Saves and restores the variables the code page is chosen from.
class AnsiCodePageTest : public ::testing::Test {
protected:
    // Unsets all four, so that no test sees the locale or the override of the machine it runs on.
    void SetUp() override {
        for (const char* name : kNames) {
            std::string value;
            // A braced list is evaluated left to right, so GetEnvironment fills `value` before it
            // is copied.
            m_saved.push_back({name, platform::GetEnvironment(name, &value), value});
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const Saved& s : m_saved) {
            if (s.set) {
                ::setenv(s.name, s.value.c_str(), 1);
            } else {
                ::unsetenv(s.name);
            }
        }
    }

    static constexpr const char* kNames[] = {"PELLORI_ACP", "LC_ALL", "LC_CTYPE", "LANG"};
    // `set` tells an absent variable from one set to empty text, so that TearDown can unset the
    // former again.
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

// The language picks the page and the encoding suffix does not count: ru_RU.KOI8-R still gives
// 1251. Among these cases only Chinese needs the country: 936 for CN, 950 for TW and HK.
TEST_F(AnsiCodePageTest, ChosenFromTheLocaleAsWindowsWould) {
    struct Case {
        const char* locale;
        uint32_t want;
    };
    const Case cases[] = {
        {"ko_KR.UTF-8", 949},  {"ko_KR", 949},       {"ja_JP.UTF-8", 932},   {"zh_CN.GB18030", 936},
        {"zh_TW.UTF-8", 950},  {"zh_HK.UTF-8", 950}, {"ru_RU.KOI8-R", 1251}, {"uk_UA", 1251},
        {"pl_PL", 1250},       {"el_GR", 1253},      {"tr_TR", 1254},        {"he_IL", 1255},
        {"ar_EG", 1256},       {"lt_LT", 1257},      {"vi_VN", 1258},        {"th_TH", 874},
        {"en_US.UTF-8", 1252}, {"C.UTF-8", 1252},    {"POSIX", 1252},        {"", 1252},
    };
    for (const Case& c : cases) {
        ::setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(platform::AnsiCodePage(), c.want) << "LC_ALL=" << c.locale;
    }
    ::unsetenv("LC_ALL");
    EXPECT_EQ(platform::AnsiCodePage(), 1252u);
    // LC_ALL before LC_CTYPE before LANG, as setlocale reads them.
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    // Each step leaves the lower variables set, so 932, 949 and 1251 in turn show the higher one
    // winning.
    EXPECT_EQ(platform::AnsiCodePage(), 932u);
    ::setenv("LC_CTYPE", "ko_KR.UTF-8", 1);
    EXPECT_EQ(platform::AnsiCodePage(), 949u);
    ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(platform::AnsiCodePage(), 1251u);
}

// The locale stays Japanese, so a fallback shows as 932, distinct from both 949 and the default
// 1252.
TEST_F(AnsiCodePageTest, PelloriAcpComesFirstWhenItNamesAUsablePage) {
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    ::setenv("PELLORI_ACP", "949", 1);
    EXPECT_EQ(platform::AnsiCodePage(), 949u);
    ::setenv("PELLORI_ACP", "65001", 1);
    EXPECT_EQ(platform::AnsiCodePage(), 65001u);
    // 949x and -949 contain a usable number, yet the whole text has to be one; 99999999999 does
    // not fit 32 bits.
    for (const char* unusable : {"", "0", "50220", "12345", "949x", "-949", "99999999999"}) {
        ::setenv("PELLORI_ACP", unusable, 1);
        EXPECT_EQ(platform::AnsiCodePage(), 932u) << "PELLORI_ACP=" << unusable;
    }
}

TEST_F(AnsiCodePageTest, AScopeHoldsThePageUntilTheOutermostEnds) {
    ::setenv("PELLORI_ACP", "949", 1);
    {
        const platform::AnsiCodePageScope outer;
        ::setenv("PELLORI_ACP", "932", 1);
        EXPECT_EQ(platform::AnsiCodePage(), 949u);
        {
            const platform::AnsiCodePageScope inner;
            EXPECT_EQ(platform::AnsiCodePage(), 949u);
        }
        // The inner scope's end leaves the outer one's page held.
        EXPECT_EQ(platform::AnsiCodePage(), 949u);
    }
    EXPECT_EQ(platform::AnsiCodePage(), 932u);
    // A scope begun now holds the page as it stands now.
    const platform::AnsiCodePageScope later;
    ::setenv("PELLORI_ACP", "1251", 1);
    EXPECT_EQ(platform::AnsiCodePage(), 932u);
}

}  // namespace
