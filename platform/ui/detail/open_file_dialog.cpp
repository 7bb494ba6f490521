#include "platform/ui/detail/open_file_dialog.h"

#include "platform/ui/detail/file_name_bytes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

namespace platform::ui::detail {

namespace {

constexpr int kBytesRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::vector<std::string> OpenFileDialog::patternsOf(const QString& filter)
{
    std::vector<std::string> patterns;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\(([^()]*)\\)\\s*$")).match(filter);
    if (!m.hasMatch()) return patterns;
    for (const QString& p : m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("*") || p == QLatin1String("*.*")) return {};  // every file, dotted or not
        patterns.push_back(p.toStdString());
    }
    return patterns;
}

bool OpenFileDialog::passes(const std::string& name, const std::vector<std::string>& patterns)
{
    if (patterns.empty()) return true;
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return ::fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0; });
}

OpenFileDialog::OpenFileDialog(QWidget* owner, const QString& title, const QStringList& filters, int selected)
    : QDialog(owner)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("Open") : title);
    auto* grid = new QGridLayout(this);
    auto* up = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogToParent), QString(), this);
    up->setToolTip(QStringLiteral("Up one folder"));
    up->setAccessibleName(QStringLiteral("Up one folder"));
    up->setAutoDefault(false);
    m_where = new QLabel(this);
    m_list = new QListWidget(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("fileNameEdit"));
    m_filters = new QComboBox(this);
    m_filters->addItems(filters);
    if (selected >= 0 && selected < filters.size()) m_filters->setCurrentIndex(selected);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);

    grid->addWidget(new QLabel(QStringLiteral("Look in:"), this), 0, 0);
    grid->addWidget(m_where, 0, 1);
    grid->addWidget(up, 0, 2);
    grid->addWidget(m_list, 1, 0, 1, 3);
    auto* nameLabel = new QLabel(QStringLiteral("File &name:"), this);
    nameLabel->setBuddy(m_name);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(m_name, 2, 1, 1, 2);
    auto* typeLabel = new QLabel(QStringLiteral("Files of &type:"), this);
    typeLabel->setBuddy(m_filters);
    grid->addWidget(typeLabel, 3, 0);
    grid->addWidget(m_filters, 3, 1, 1, 2);
    grid->addWidget(buttons, 4, 0, 1, 3);
    resize(520, 380);

    connect(buttons, &QDialogButtonBox::accepted, this, &OpenFileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OpenFileDialog::reject);
    connect(up, &QPushButton::clicked, this, [this] {
        const std::string parent = std::filesystem::path(m_folder).parent_path().string();
        showFolder(parent.empty() ? "/" : parent);
    });
    connect(m_filters, &QComboBox::currentIndexChanged, this, [this] { showFolder(m_folder); });
    connect(m_list, &QListWidget::itemActivated, this, &OpenFileDialog::openItem);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item != nullptr && !item->data(kFolderRole).toBool()) m_name->setText(item->text());
    });

    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    showFolder(ec ? "/" : cwd.string());
    m_name->setFocus();
}

void OpenFileDialog::showFolder(const std::string& folder)
{
    m_folder = folder;
    m_where->setText(QString::fromUtf8(folder.c_str()));
    m_list->clear();
    std::vector<std::string> folders, files;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.empty() || name[0] == '.') continue;  // hidden, as the desktop's dialogs have it
            (isFolder(joined(folder, name)) ? folders : files).push_back(name);
        }
        ::closedir(dir);
    }
    // As the desktop's dialogs sort: letters of either case alike.
    const auto byName = [](const std::string& a, const std::string& b) {
        const int c = ::strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    const std::vector<std::string> patterns = patternsOf(m_filters->currentText());
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const auto add = [&](const std::string& name, bool isDir) {
        // A name that is not UTF-8 shows with a replacement character; the item keeps its bytes.
        auto* item =
            new QListWidgetItem(isDir ? folderIcon : fileIcon, QString::fromUtf8(name.data(), qsizetype(name.size())));
        item->setData(kBytesRole, QByteArray::fromStdString(name));
        item->setData(kFolderRole, isDir);
        m_list->addItem(item);
    };
    for (const std::string& name : folders)
        add(name, true);
    for (const std::string& name : files)
        if (passes(name, patterns)) add(name, false);
}

void OpenFileDialog::openItem(QListWidgetItem* item)
{
    if (item == nullptr) return;
    const std::string path = joined(m_folder, item->data(kBytesRole).toByteArray().toStdString());
    if (item->data(kFolderRole).toBool()) {
        showFolder(path);
        m_name->clear();
        return;
    }
    m_chosen = path;
    QDialog::accept();
}

std::string OpenFileDialog::namedPath() const
{
    const QString text = m_name->text();
    // The list's own item, by the name it shows: its bytes, whatever they are.
    if (const QListWidgetItem* item = m_list->currentItem(); item != nullptr && item->text() == text)
        return joined(m_folder, item->data(kBytesRole).toByteArray().toStdString());
    if (text.startsWith(QLatin1Char('/'))) return fileNameBytes(text);
    return fileNameBytes(QString::fromUtf8(joined(m_folder, std::string()).c_str()) + text);
}

void OpenFileDialog::accept()
{
    if (m_name->text().isEmpty()) {
        openItem(m_list->currentItem());
        return;
    }
    const std::string path = namedPath();
    if (isFolder(path)) {
        showFolder(path);
        m_name->clear();
        return;
    }
    if (!exists(path)) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("%1\nFile not found.").arg(QString::fromUtf8(path.c_str())));
        return;
    }
    m_chosen = path;
    QDialog::accept();
}

}  // namespace platform::ui::detail
