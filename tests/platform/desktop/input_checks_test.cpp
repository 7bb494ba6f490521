// What the desktop layer takes from outside: the command line, and the names other programs
// hand over on the session bus (only existing regular local files pass).

#include "platform/desktop/detail/command_line.h"
#include "platform/desktop/detail/local_file.h"
#include "platform/desktop/detail/name_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QUrl>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform::desktop::detail;
namespace fs = std::filesystem;

namespace {

// Each command line is parsed with no toolkit started and no file present: the parser only settles
// what the file is called.
TEST(CommandLineTest, FileOptionsAndMistakes)
{
    // Relative names come back absolute, so the expected paths are built from the directory the
    // test runs in.
    const std::string cwd = fs::current_path().string();
    struct Case {
        QStringList args;
        bool ok, help, version, toolkitOnly;
        std::string file;
    };
    // The columns are the arguments, then ok, help, version, toolkitOnly and the file. An empty
    // file column stands for no file at all, as after --help or a mistake.
    const Case cases[] = {
        {{"plyra"}, true, false, false, false, ""},
        {{"plyra", "song.mp3"}, true, false, false, false, cwd + "/song.mp3"},
        {{"plyra", "/music/a b.mp3"}, true, false, false, false, "/music/a b.mp3"},
        {{"plyra", "--", "--odd.mp3"}, true, false, false, false, cwd + "/--odd.mp3"},
        {{"plyra", ":take.wav"}, true, false, false, false, cwd + "/:take.wav"},  // not a toolkit resource
        {{"plyra", "./a/../b.mp3"}, true, false, false, false, cwd + "/b.mp3"},
        // A stream stays its URL; a file: URL, as a desktop passes it, names its local file.
        {{"plyra", "https://radio.example/live?x=1"}, true, false, false, false, "https://radio.example/live?x=1"},
        {{"plyra", "file:///music/a%20b.mp3"}, true, false, false, false, "/music/a b.mp3"},
        {{"plyra", "file://otherhost/a.mp3"}, false, false, false, false, ""},
        {{"plyra", "--help"}, true, true, false, false, ""},
        {{"plyra", "-h"}, true, true, false, false, ""},
        {{"plyra", "--version"}, true, false, true, false, ""},
        {{"plyra", "a.mp3", "b.mp3"}, false, false, false, false, ""},
        {{"plyra", "--bogus"}, false, false, false, false, ""},
        {{"plyra", "-platform", "xcb"}, false, false, false, true, ""},
        {{"plyra", "-display", ":1", "-bogus"}, false, false, false, false, ""},
    };
    for (const Case& c : cases) {
        // Names the command line in any failure below, since all the cases share the same checks.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine line = parseCommandLine(c.args);
        EXPECT_EQ(line.ok, c.ok) << line.error;
        // A refused command line must come with a message, also when only toolkit options were the
        // trouble.
        if (!c.ok) {
            EXPECT_FALSE(line.error.empty());
        }
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        EXPECT_EQ(line.toolkitOptionsOnly, c.toolkitOnly);
        EXPECT_EQ(line.file.value_or(""), c.file);
    }
}

// Names are bytes: every byte string comes back from its text whole, and the text of valid
// UTF-8 is that text.
TEST(NameBytesTest, EveryNameComesBackWholeFromItsText)
{
    // Besides plain and accented names these hold bytes that are not valid UTF-8: a lone Latin-1
    // byte, sequences cut short, an encoded surrogate and an overlong slash. The name with a zero
    // byte needs its length given, or it would end after the "a".
    const std::string names[] = {
        "song.mp3", "caf\xc3\xa9.wav",  "caf\xe9.wav",          "\xff\xfe",          "\xc3",
        "\xe2\x82", "\xed\xa0\x80",     "\xf0\x9f\x8e\xb5.ogg", "\xc0\xaf overlong", std::string("a\0b", 3),
        "",         "\xef\xbb\xbf.wav", "a\xef\xbb\xbf"};
    for (const std::string& name : names) {
        const QString text = textOfBytes(name);
        EXPECT_EQ(bytesOfText(text), name) << text.toStdString();
    }
    // A round trip alone would pass with any reversible mapping, so valid UTF-8 is also compared
    // with the real character, both ways.
    EXPECT_EQ(textOfBytes("caf\xc3\xa9"), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(bytesOfText(QStringLiteral("caf\u00e9")), "caf\xc3\xa9");
    // A zero-width no-break space is a character like any other, at the start of a name too.
    EXPECT_EQ(textOfBytes("\xef\xbb\xbf.wav"), QStringLiteral("\ufeff.wav"));

    // The bytes must also survive the whole parser, in the directory part as well as in the file
    // name.
    const std::string cwd = fs::current_path().string();
    const CommandLine line = parseCommandLine({QStringLiteral("plyra"), textOfBytes("d\xe9j\xe0/caf\xe9.wav")});
    ASSERT_TRUE(line.ok) << line.error;
    EXPECT_EQ(line.file.value_or(""), cwd + "/d\xe9j\xe0/caf\xe9.wav");

    // In a URI each byte outside ASCII is escaped by itself: \xe9 becomes %E9 and not the %C3%A9
    // of the UTF-8 character, and the space becomes %20.
    EXPECT_EQ(fileUriOfBytes("/m/caf\xe9 1.wav"), QStringLiteral("file:///m/caf%E9%201.wav"));
    EXPECT_EQ(localPathBytes(QUrl(QStringLiteral("file:///m/caf%E9%201.wav"), QUrl::StrictMode)).value_or(""),
              "/m/caf\xe9 1.wav");
    // The two escaped bytes of a UTF-8 character come back as those two bytes, and a URL that
    // names another host has no local path.
    EXPECT_EQ(localPathBytes(QUrl(QStringLiteral("file:///m/caf%C3%A9.wav"))).value_or(""), "/m/caf\xc3\xa9.wav");
    EXPECT_FALSE(localPathBytes(QUrl(QStringLiteral("file://host/m.wav"))));
}

// Gives each test a directory with a regular file, a symbolic link to it and a named pipe.
class LocalFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs that go on at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("plyra-local-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The space and the percent sign must be escaped in a URI, so a missing or a doubled
        // decoding would miss this file.
        std::ofstream(dir / "song one%.mp3") << "x";
        fs::create_symlink(dir / "song one%.mp3", dir / "link.mp3");
        // If the pipe can't be made, the test body is not run, as its refusal would prove nothing.
        ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
    }
    // Removes the link itself, not what it points to.
    void TearDown() override { fs::remove_all(dir); }

    // The fully encoded file URI of a name in the directory; the file need not exist. "song
    // one%.mp3" ends as song%20one%25.mp3.
    QString uri(const std::string& name) const
    {
        return QUrl::fromLocalFile(QString::fromStdString((dir / name).string())).toString(QUrl::FullyEncoded);
    }

    fs::path dir;
};

TEST_F(LocalFileTest, OnlyExistingRegularLocalFilesPass)
{
    const std::string song = (dir / "song one%.mp3").string();
    EXPECT_EQ(localFileOfUri(uri("song one%.mp3")).value_or("-"), song);
    // The link passes because it leads to a regular file, and it comes back under its own path,
    // not that of its target.
    EXPECT_EQ(localFileOfUri(uri("link.mp3")).value_or("-"), (dir / "link.mp3").string());
    EXPECT_EQ(
        localFileOfUri("file://localhost" + QUrl::fromLocalFile(QString::fromStdString(song)).path(QUrl::FullyEncoded))
            .value_or("-"),
        song);
    // Several of these name the existing song and differ from a good URI in one thing only, the
    // host, the scheme or an added query, so the refusal can't come from a missing file.
    const QString refused[] = {
        uri("missing.mp3"),
        uri("pipe.mp3"),  // opening it would wait for a writer
        QUrl::fromLocalFile(QString::fromStdString(dir.string())).toString(),
        "file://otherhost" + QUrl::fromLocalFile(QString::fromStdString(song)).path(QUrl::FullyEncoded),
        "http://localhost" + QUrl::fromLocalFile(QString::fromStdString(song)).path(QUrl::FullyEncoded),
        uri("song one%.mp3") + "?x=1",
        "song.mp3",
        "file:song.mp3",
        "",
        "file:///dev/zero",
    };
    for (const QString& u : refused)
        EXPECT_FALSE(localFileOfUri(u)) << u.toStdString();

    // isOpenableFile takes a path, not a URI, and wants it absolute.
    EXPECT_TRUE(isOpenableFile(song));
    EXPECT_FALSE(isOpenableFile("relative.mp3"));
    // The 13 bytes hold a zero after "/etc/passwd". Handed on as a C string, the path would be cut
    // there and name a different file.
    EXPECT_FALSE(isOpenableFile(std::string("/etc/passwd\0x", 13)));
    EXPECT_FALSE(isOpenableFile((dir / "pipe.mp3").string()));
}

}  // namespace
