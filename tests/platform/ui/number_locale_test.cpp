// The number fields under a locale whose decimal separator is a comma: they still read and
// write a point. The locale is made at test time with localedef into a private folder (no
// locales package needed) and set for the whole process, as the application object sets the
// user's locale.

#include "platform/ui/data_exchange.h"

#include "tests/support/command.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

using platform::ui::DataExchange;

namespace {

class CommaLocaleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/plyra-locale-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_dir = pattern;
        const auto made = testsupport::runCommand({"localedef", "-i", "de_DE", "-f", "UTF-8", s_dir + "/de_DE.UTF-8"});
        // localedef warns about some sources and exits 1 while still writing the locale.
        ASSERT_TRUE(made.status == 0 || made.status == 1) << "localedef failed: " << made.status;
        setenv("LOCPATH", s_dir.c_str(), 1);
        s_previous = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the comma locale did not load";
    }

    static void TearDownTestSuite()
    {
        std::setlocale(LC_ALL, s_previous.c_str());
        unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(s_dir, ignored);
    }

    static std::string s_dir;
    static std::string s_previous;
};

std::string CommaLocaleTest::s_dir;
std::string CommaLocaleTest::s_previous;

TEST_F(CommaLocaleTest, TheLocaleReallyUsesAComma)
{
    // What a locale-bound parser makes of the field: it stops at the point.
    char* end = nullptr;
    EXPECT_EQ(std::strtod("22.05", &end), 22.0);
    EXPECT_STREQ(end, ".05");
}

TEST_F(CommaLocaleTest, FieldsReadAPoint)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"22.05", true, 22.05}, {" 44.1 ", true, 44.1}, {"8", true, 8.0},      {"+11.025", true, 11.025},
        {"-0.5", true, -0.5},   {"1e3", true, 1000.0},  {"22,05", false, 0.0}, {"+-1", false, 0.0},
        {"", false, 0.0},       {"  ", false, 0.0},     {"nan", false, 0.0},   {"1e999", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        double v = -1;
        EXPECT_EQ(DataExchange::parseDouble(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
}

TEST_F(CommaLocaleTest, FieldsWriteAPointWithSixDigits)
{
    EXPECT_EQ(DataExchange::formatFloat(22.05f, 6), "22.05");
    EXPECT_EQ(DataExchange::formatFloat(44.1f, 6), "44.1");
    EXPECT_EQ(DataExchange::formatFloat(8.0f, 6), "8");
    EXPECT_EQ(DataExchange::formatFloat(1.0 / 3.0, 6), "0.333333");
    EXPECT_EQ(DataExchange::formatFloat(1234567.0, 6), "1.23457e+06");
}

}  // namespace
