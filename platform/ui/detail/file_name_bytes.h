#pragma once
// The toolkit shows file names as text: a name that is not UTF-8 (made in another locale) comes
// back from its file dialog with a replacement character where its bytes were, naming no file.
// This finds the file the text stands for. Internal to platform/ui.

#include <QString>

#include <string>

namespace platform::ui::detail {

// The bytes of the path `shown` names: its UTF-8 when that names something; otherwise, folder
// by folder, the one entry whose name shows as that text. The UTF-8 when none or several do.
std::string fileNameBytes(const QString& shown);

}  // namespace platform::ui::detail
