// The open-file dialog lists a folder by its bytes: subfolders first, then the files of the
// chosen filter (letters of either case alike, in the filter and in the order; "*.*" is every file), no hidden ones,
// and a name that is not UTF-8 shows with a replacement character and opens its own file.

#include "platform/ui/application.h"
#include "platform/ui/detail/open_file_dialog.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>
#include <unistd.h>

namespace {

using platform::ui::detail::OpenFileDialog;

QStringList shown(const OpenFileDialog& dialog)
{
    QStringList names;
    const auto* list = dialog.findChild<QListWidget*>();
    for (int i = 0; list != nullptr && i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

TEST(OpenFileDialogTest, ListsEveryFileOfTheFilterWhateverItsBytesAndOpensIt)
{
    ASSERT_TRUE(platform::ui::ensureApplication());
    char made[] = "/tmp/plyra-dialog.XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::string dir = made;
    std::filesystem::create_directory(dir + "/sub");
    for (const char* name : {"a.pcm", "B.PCM", "caf\xe9.pcm", "song.wav", "noext", ".hidden.pcm"})
        std::ofstream(dir + "/" + name) << "x";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);  // the dialog starts in the current folder

    const QString replaced = QStringLiteral("caf\uFFFD.pcm");
    {
        OpenFileDialog all(nullptr, {}, {"All Files(*.*) (*.*)", "PCM Files(*.pcm) (*.pcm)"}, 0);
        EXPECT_EQ(shown(all), (QStringList{"sub", "a.pcm", "B.PCM", replaced, "noext", "song.wav"}));
    }
    OpenFileDialog pcm(nullptr, {}, {"All Files(*.*) (*.*)", "PCM Files(*.pcm) (*.pcm)"}, 1);
    EXPECT_EQ(shown(pcm), (QStringList{"sub", "a.pcm", "B.PCM", replaced}));
    auto* list = pcm.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    list->setCurrentRow(3);
    pcm.accept();  // Open, the name field holding the item's name
    EXPECT_EQ(pcm.result(), QDialog::Accepted);
    EXPECT_EQ(pcm.chosen(), dir + "/caf\xe9.pcm");

    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
}

TEST(OpenFileDialogTest, FilterPatterns)
{
    EXPECT_TRUE(OpenFileDialog::patternsOf("All Files(*.*) (*.*)").empty());
    EXPECT_EQ(OpenFileDialog::patternsOf("MP3 Files (*.mp3) (*.mp3 *.mp2)"),
              (std::vector<std::string>{"*.mp3", "*.mp2"}));
    EXPECT_TRUE(OpenFileDialog::passes("noext", {}));
    EXPECT_TRUE(OpenFileDialog::passes("X.WAV", {"*.wav"}));
    EXPECT_FALSE(OpenFileDialog::passes("x.wav.txt", {"*.wav"}));
}

}  // namespace
