// What comes from outside the window cannot freeze it: a FIFO, a device node or a folder chosen
// in the dialog, named on the command line or handed over is refused with a box, at once, and
// nothing of it is opened.

#include "media_fixture.h"

#include "shell/PlyraDesktop.h"

#include "tests/support/fifo_and_device.h"

#include <filesystem>

namespace {

using testsupport::FifoUnblocker;

class OutsideInputTest : public ScriptedMediaTest {};

TEST_F(OutsideInputTest, NodesThatAreNotFilesAreRefusedAtOnce)
{
    struct Case {
        const char* name;
        std::string (*make)(const std::filesystem::path& folder);  // the path, or empty to skip
        const char* said;
    };
    const Case cases[] = {
        {"a FIFO",
         [](const std::filesystem::path& f) {
             return testsupport::makeFifo(f / "pipe.mp3") ? (f / "pipe.mp3").string() : "";
         },
         "is not a file that can be played."},
        {"a FIFO named as raw PCM",
         [](const std::filesystem::path& f) {
             return testsupport::makeFifo(f / "pipe.pcm") ? (f / "pipe.pcm").string() : "";
         },
         "is not a file that can be played."},
        {"a link to a FIFO",
         [](const std::filesystem::path& f) {
             if (!testsupport::makeFifo(f / "target")) return std::string();
             std::filesystem::create_symlink(f / "target", f / "link.wav");
             return (f / "link.wav").string();
         },
         "is not a file that can be played."},
        {"a device node",
         [](const std::filesystem::path& f) {
             return testsupport::makeCharDevice(f / "null.wav") ? (f / "null.wav").string() : "";
         },
         "is not a file that can be played."},
        {"a folder",
         [](const std::filesystem::path& f) {
             std::filesystem::create_directory(f / "album.mp3");
             return (f / "album.mp3").string();
         },
         "is a folder, not a file."},
    };
    CPlyraDesktop player(*dlg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string path = c.make(folder);
        if (path.empty()) {
            std::printf("skipped %s: it cannot be made here\n", c.name);
            continue;
        }
        const std::string expected = "'" + path + "' " + c.said;
        for (const bool dialog : {true, false}) {
            SCOPED_TRACE(dialog ? "chosen in the dialog" : "handed over");
            prompt.clear();
            FifoUnblocker guard(
                {(folder / "pipe.mp3").string(), (folder / "pipe.pcm").string(), (folder / "target").string()});
            if (dialog)
                open(path);
            else
                player.openFiles({path});
            EXPECT_FALSE(guard.blocked()) << "the window waited on the node";
            EXPECT_EQ(prompt.texts(), std::vector<std::string>{expected});
            EXPECT_EQ(media(), nullptr);
            EXPECT_EQ(dlg->m_loaded, 0);
        }
    }
}

// A name that is not UTF-8 is the name of its file: handed over, it opens, and the title shows
// it with a replacement character for the byte that is no character.
TEST_F(OutsideInputTest, ANameThatIsNotUtf8OpensItsFileAndShowsAReplacementCharacter)
{
    std::filesystem::create_directories(folder / "d\xe9j\xe0");
    const std::string path = file("d\xe9j\xe0/caf\xe9.mp3", 3000);
    CPlyraDesktop player(*dlg);
    player.openFiles({path});
    EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
    ASSERT_NE(media(), nullptr);
    EXPECT_EQ(media()->request().path, path);
    EXPECT_EQ(dlg->m_curPath, path);
    EXPECT_EQ(field(1011), "CAF\xef\xbf\xbd");  // the field shows capitals
}

}  // namespace
