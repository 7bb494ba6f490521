#pragma once
// The open-file dialog: the current folder's subfolders and files (those of the chosen filter),
// a name field and the filters. It lists a folder by its bytes: a name that is not UTF-8 (made in
// another locale), which the toolkit's own dialog leaves out, is shown with a replacement
// character and opens its file. Internal to platform/ui.

#include <QDialog>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace platform::ui::detail {

class OpenFileDialog final : public QDialog {
public:
    // `filters`: "Shown text (*.a *.b)" each; the one at `selected` applies first.
    OpenFileDialog(QWidget* owner, const QString& title, const QStringList& filters, int selected);

    // The chosen file's bytes, once the dialog was accepted.
    const std::string& chosen() const { return m_chosen; }

    // The patterns of a filter's text, as fnmatch takes them ("*.pcm"); none: every file.
    static std::vector<std::string> patternsOf(const QString& filter);
    // Whether a file named `name` (bytes) passes `patterns`, letters of either case alike.
    static bool passes(const std::string& name, const std::vector<std::string>& patterns);

    // Open: the file the name field (or the list's item) names; a folder is entered instead.
    void accept() override;

private:
    void showFolder(const std::string& folder);
    void openItem(QListWidgetItem* item);
    // The bytes of what the name field names, from the shown folder.
    std::string namedPath() const;

    std::string m_folder;  // bytes, absolute
    std::string m_chosen;
    QLabel* m_where = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_filters = nullptr;
};

}  // namespace platform::ui::detail
