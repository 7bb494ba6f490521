// A name the file dialog gives back as text finds its file whatever the file's bytes: names
// that are not UTF-8 show with a replacement character, folder names too.

#include "platform/ui/detail/file_name_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace {

using platform::ui::detail::fileNameBytes;

TEST(FileNameBytesTest, TheTextOfANameFindsItsFile)
{
    char made[] = "/tmp/plyra-names.XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::string dir = made;
    std::filesystem::create_directory(dir + "/d\xe9j\xe0");
    std::ofstream(dir + "/d\xe9j\xe0/caf\xe9.wav") << "x";
    std::ofstream(dir + "/caf\xc3\xa9.wav") << "x";
    std::ofstream(dir + "/a\xe9.wav") << "x";  // two names that show alike
    std::ofstream(dir + "/a\xe8.wav") << "x";
    const QString shownDir = QString::fromStdString(dir);
    struct Case {
        QString shown;
        std::string found;
    };
    const Case cases[] = {
        {shownDir + QStringLiteral("/d\uFFFDj\uFFFD/caf\uFFFD.wav"), dir + "/d\xe9j\xe0/caf\xe9.wav"},
        {shownDir + QStringLiteral("/caf\u00e9.wav"), dir + "/caf\xc3\xa9.wav"},
        {shownDir + QStringLiteral("/a\uFFFD.wav"), dir + "/a\xef\xbf\xbd.wav"},  // which one is not known
        {shownDir + QStringLiteral("/gone.wav"), dir + "/gone.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileNameBytes(c.shown), c.found) << c.shown.toStdString();
    std::filesystem::remove_all(dir);
}

}  // namespace
