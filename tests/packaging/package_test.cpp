// Installing as a user or a package would: `cmake --install` into a scratch DESTDIR holds the
// programs, the desktop entry, the icons, the metainfo, the media type, the man pages and the
// package's documents, and the desktop's validators accept the entry and the metainfo; CPack's
// Debian package is named for its version and architecture, names what the player needs in its
// Depends, passes Debian's own package checker (lintian) without an error or a warning, and the
// program unpacked from it starts and shows its window.

#include "tests/e2e/program_session.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr Millis kTool{120000};

class PackageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (HasFailure()) {
            m_dir.keep();
            std::cerr << "the installed tree is kept in " << m_dir.path() << "\n";
        }
    }

    ToolResult run(const std::vector<std::string>& argv, const Environment& env = Environment::current())
    {
        const ToolResult r = runTool(argv, env, kTool);
        EXPECT_TRUE(r.status.isSuccess())
            << argv.front() << " " << (argv.size() > 1 ? argv[1] : "") << ": " << r.status.describe() << "\n"
            << r.out << r.err;
        return r;
    }

    WorkDir m_dir{"plyra-packaging"};
};

TEST_F(PackageTest, InstallIntoADestdirHoldsTheFilesAndTheValidatorsPass)
{
    const std::string root = m_dir.file("root");
    Environment env = Environment::current();
    env.set("DESTDIR", root);
    run({"cmake", "--install", PLYRA_BINARY_DIR, "--prefix", "/usr/local"}, env);

    const fs::path share = fs::path(root) / "usr/local/share";
    std::vector<fs::path> expected = {
        fs::path(root) / "usr/local/bin/plyra", fs::path(root) / "usr/local/libexec/plyra/plyra-window",
        share / "applications/plyra.desktop",   share / "metainfo/plyra.metainfo.xml",
        share / "mime/packages/plyra-pcm.xml",  share / "man/man1/plyra.1.gz",
        share / "doc/plyra/copyright",          share / "doc/plyra/changelog.gz",
    };
    if (PLYRA_HAS_STRETCH) {
        expected.push_back(fs::path(root) / "usr/local/bin/plyra-stretch");
        expected.push_back(share / "man/man1/plyra-stretch.1.gz");
    }
    for (const int size : {16, 32, 48, 128})
        expected.push_back(share / ("icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size)) /
                           "apps/plyra.png");
    for (const fs::path& file : expected)
        EXPECT_TRUE(fs::is_regular_file(file)) << file << " is not installed";
    EXPECT_EQ(fs::status(fs::path(root) / "usr/local/bin/plyra").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);

    // Each icon is a PNG of its own size.
    for (const int size : {16, 32, 48, 128}) {
        const std::string n = std::to_string(size);
        const ToolResult kind =
            run({"file", "-b", (share / ("icons/hicolor/" + n + "x" + n) / "apps/plyra.png").string()});
        EXPECT_NE(kind.out.find("PNG image data, " + n + " x " + n), std::string::npos) << kind.out;
    }

    // The 128-pixel icon is drawn at that size: its edge is a thin ring of part-transparent
    // pixels (about the circumference, 402), where one scaled up from 48 pixels blurs it into a
    // band some four pixels wide (about 1,900 of them).
    const QImage icon128((share / "icons/hicolor/128x128/apps/plyra.png").c_str());
    ASSERT_EQ(icon128.size(), QSize(128, 128));
    int partial = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            partial += qAlpha(icon128.pixel(x, y)) > 2 && qAlpha(icon128.pixel(x, y)) < 253;
    EXPECT_LT(partial, 800) << "the 128-pixel icon's edge is soft: scaled up rather than drawn at 128";
    EXPECT_GT(partial, 200) << "the 128-pixel icon's edge is not smoothed";

    const ToolResult entry = run({"desktop-file-validate", (share / "applications/plyra.desktop").string()});
    EXPECT_EQ(entry.out + entry.err, "") << "the validator has remarks";
    // Not even a pedantic note (an upper-case id was one).
    const ToolResult appstream =
        run({"appstreamcli", "validate", "--pedantic", "--no-net", (share / "metainfo/plyra.metainfo.xml").string()});
    EXPECT_EQ(appstream.out.find("P: "), std::string::npos) << appstream.out;
    const std::string metainfo = readFile((share / "metainfo/plyra.metainfo.xml").string());
    EXPECT_NE(metainfo.find("<release version=\"" PLYRA_VERSION "\""), std::string::npos) << metainfo;

    // The man pages read as such: man's formatter takes them without a warning.
    std::vector<std::string> pages{"plyra.1"};
    if (PLYRA_HAS_STRETCH) pages.push_back("plyra-stretch.1");
    for (const std::string& name : pages) {
        const std::string plain = m_dir.file(name);
        std::ofstream(plain, std::ios::binary)
            << run({"gzip", "-dc", (share / "man/man1" / (name + ".gz")).string()}).out;
        const ToolResult page = run({"groff", "-man", "-Tutf8", "-ww", "-z", plain});
        EXPECT_EQ(page.err, "") << name;
    }
    // The changelog is Debian's format and its latest entry is this version.
    const ToolResult changes =
        run({"dpkg-parsechangelog", "-l", (share / "doc/plyra/changelog.gz").string(), "-S", "Version"});
    EXPECT_EQ(changes.out, PLYRA_VERSION "\n");
}

TEST_F(PackageTest, TheDebianPackageNamesWhatItNeedsAndItsProgramStarts)
{
    const std::string arch = runTool({"dpkg", "--print-architecture"}, Environment::current(), kTool).out;
    const std::string scratch = m_dir.file("cpack");
    run({"cpack", "-G", "DEB", "--config", std::string(PLYRA_BINARY_DIR) + "/CPackConfig.cmake", "-B", scratch});
    const std::string deb =
        scratch + "/plyra_" PLYRA_VERSION "_" + arch.substr(0, arch.find_last_not_of("\n") + 1) + ".deb";
    ASSERT_TRUE(fs::is_regular_file(deb)) << deb << " was not made";

    const std::string depends = run({"dpkg-deb", "-f", deb, "Depends"}).out;
    // What the programs link (from dpkg-shlibdeps) and what they load at run time.
    for (const char* package : {"libqt6widgets6", "libqt6dbus6", "libgstreamer1.0-0", "libasound2", "libc6",
                                "gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good", "gstreamer1.0-plugins-ugly",
                                "gstreamer1.0-libav", "gstreamer1.0-alsa | gstreamer1.0-pulseaudio", "fonts-wine"})
        EXPECT_NE(depends.find(package), std::string::npos) << "Depends lacks " << package << ": " << depends;

    const std::string root = m_dir.file("unpacked");
    run({"dpkg", "-x", deb, root});
    const std::string contents = run({"dpkg-deb", "-c", deb}).out;
    for (const char* file :
         {"./usr/bin/plyra", "./usr/libexec/plyra/plyra-window", "./usr/share/applications/plyra.desktop",
          "./usr/share/metainfo/plyra.metainfo.xml", "./usr/share/icons/hicolor/48x48/apps/plyra.png",
          "./usr/share/man/man1/plyra.1.gz", "./usr/share/doc/plyra/copyright", "./usr/share/doc/plyra/changelog.gz"})
        EXPECT_NE(contents.find(file), std::string::npos) << file << " is not in the package";

    // Debian's checker, as strict as it goes: every tag it finds is listed; errors and warnings
    // fail the package (E: and W: lines), and so does a failure of the checker itself.
    const ToolResult lint = runTool({"lintian", "-E", "-I", "--pedantic", "--fail-on", "error,warning", deb},
                                    Environment::current(), kTool);
    EXPECT_TRUE(lint.status.isSuccess()) << "lintian: " << lint.status.describe() << "\n" << lint.out << lint.err;
    std::istringstream tags(lint.out);
    for (std::string line; std::getline(tags, line);)
        EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;

    // The programs are built hardened and stripped.
    for (const std::string program : {"/usr/bin/plyra", "/usr/libexec/plyra/plyra-window", "/usr/bin/plyra-stretch"}) {
        if (program == "/usr/bin/plyra-stretch" && !PLYRA_HAS_STRETCH) continue;
        const ToolResult headers = run({"readelf", "-W", "-d", "-S", "-s", root + program});
        EXPECT_NE(headers.out.find("BIND_NOW"), std::string::npos) << program << " is not linked with -z now";
        EXPECT_NE(headers.out.find("__stack_chk_fail"), std::string::npos) << program << " has no stack protector";
        EXPECT_NE(headers.out.find("_chk@"), std::string::npos) << program << " calls no checked functions";
        EXPECT_EQ(headers.out.find(".debug_info"), std::string::npos) << program << " is not stripped";
        EXPECT_EQ(headers.out.find(" .comment"), std::string::npos) << program << " keeps the compiler's notes";
    }

    // The program the user starts loads neither Qt nor GStreamer: a second start hands its file
    // over with the bus library alone.
    const std::string launcher = run({"readelf", "-W", "-d", root + "/usr/bin/plyra"}).out;
    EXPECT_NE(launcher.find("libdbus-1"), std::string::npos) << launcher;
    for (const char* library : {"libQt6", "libgst", "libasound", "libglib"})
        EXPECT_EQ(launcher.find(library), std::string::npos) << "/usr/bin/plyra links " << library << ":\n" << launcher;

    // The program from the package, under its own X server: the main window shows.
    SessionOptions options;
    options.program = root + "/usr/bin/plyra";
    ProgramSession session(options);
    EXPECT_TRUE(session.isMainWindowVisible());
    EXPECT_EQ(session.tracedBoxes(), std::vector<TracedBox>{}) << session.trace();
}

}  // namespace
}  // namespace e2e
