#pragma once
// The application's resources: dialog templates, bitmaps, icons, menus, accelerators, strings.
// The program registers them at start-up (shell/res); the framework looks them up by number or
// name. Names are matched without regard to case, as resource names are.
//
// Threads: register on the window thread before any window exists; lookups from any thread.

#include "platform/ui/dialog_template.h"
#include "platform/ui/types.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::ui {

// A decoded bitmap (BMP file). Cheap to copy (shared pixels).
class Bitmap {
public:
    Bitmap();
    ~Bitmap();
    Bitmap(const Bitmap&);
    Bitmap& operator=(const Bitmap&);

    // Decodes a BMP file; an empty bitmap when the bytes are not one.
    static Bitmap fromBmp(std::span<const unsigned char> bytes);

    bool isNull() const;
    Size size() const;
    int bitsPerPixel() const;  // as stored in the file

    struct Data;
    const Data* data() const { return m_data.get(); }

private:
    std::shared_ptr<const Data> m_data;
};

// A multi-size icon (ICO file). Cheap to copy.
class Icon {
public:
    Icon();
    ~Icon();
    Icon(const Icon&);
    Icon& operator=(const Icon&);

    static Icon fromIco(std::span<const unsigned char> bytes);

    bool isNull() const;
    struct Entry {
        Size size;
        int bitsPerPixel = 0;
    };
    std::vector<Entry> entries() const;

    struct Data;
    const Data* data() const { return m_data.get(); }

private:
    std::shared_ptr<const Data> m_data;
};

struct MenuItem {
    std::string text;
    int command = 0;              // 0 for a popup
    std::vector<MenuItem> items;  // a popup's items
};

struct MenuTemplate {
    int id = 0;
    std::vector<MenuItem> items;
};

inline constexpr std::uint32_t ACCEL_VIRTKEY = 0x01;
inline constexpr std::uint32_t ACCEL_SHIFT = 0x04;
inline constexpr std::uint32_t ACCEL_CONTROL = 0x08;
inline constexpr std::uint32_t ACCEL_ALT = 0x10;

// Virtual keys an accelerator may name besides letters and digits.
inline constexpr int VK_BACK = 0x08;

struct Accelerator {
    std::uint32_t flags = 0;
    // With ACCEL_VIRTKEY: a key (a letter's upper-case code, a digit, VK_BACK). Without it: the
    // printable ASCII character the key types, whichever key of the layout that is.
    int key = 0;
    int command = 0;
};

struct AcceleratorTable {
    int id = 0;
    std::vector<Accelerator> entries;
};

namespace resources {

void addDialog(DialogTemplate dialog);
void addBitmap(const std::string& name, std::span<const unsigned char> bmpFile);
void addBitmap(int id, std::span<const unsigned char> bmpFile);
void addIcon(int id, std::span<const unsigned char> icoFile);
void addMenu(MenuTemplate menu);
void addAccelerators(AcceleratorTable table);
void addString(int id, std::string text);

const DialogTemplate* dialog(int id);
Bitmap bitmap(const std::string& name);  // case-insensitive; null bitmap when missing
Bitmap bitmap(int id);
Icon icon(int id);
const MenuTemplate* menu(int id);
const AcceleratorTable* accelerators(int id);
std::optional<std::string> string(int id);

// Forgets everything (tests).
void clear();

}  // namespace resources
}  // namespace platform::ui
