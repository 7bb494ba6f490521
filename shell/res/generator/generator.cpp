// Draws the player's skin (button bitmaps, animation pictures, application icon) and writes
// them as BMP and ICO files into the folder given on the command line, then reads them back and
// checks them. The output depends on nothing but this code.

#include "buttons.h"
#include "bytes.h"
#include "expected.h"
#include "icon.h"
#include "pictures.h"
#include "verify.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <set>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "generator") << " OUTPUT_FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        std::vector<skin::OutputFile> files = skin::makeButtonBitmaps();
        for (skin::OutputFile& f : skin::makePictures(skin::pictureSizes()))
            files.push_back(std::move(f));
        files.push_back(skin::makeIcon());
        files.push_back(skin::makeThemeIcon());

        // Exactly the expected set: nothing missing, nothing extra.
        std::set<std::string> expected{skin::kIconFile, skin::kThemeIconFile};
        for (const skin::ExpectedBitmap& e : skin::expectedBitmaps())
            expected.insert(e.file);
        std::set<std::string> made;
        for (const skin::OutputFile& f : files)
            made.insert(f.name);
        if (made != expected || made.size() != files.size()) {
            std::cerr << "generator: the drawn files are not the expected set\n";
            return 1;
        }

        for (const skin::OutputFile& f : files)
            skin::writeFile(folder / f.name, f.bytes);
        const std::vector<std::string> problems = skin::verifyResources(folder);
        for (const std::string& p : problems)
            std::cerr << "generator: " << p << '\n';
        if (!problems.empty()) return 1;
        std::cout << "wrote " << files.size() << " files to " << folder.string() << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "generator: " << e.what() << '\n';
        return 1;
    }
}
