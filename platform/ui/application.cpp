#include "platform/ui/application.h"

#include "platform/ui/detail/qt_trace.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/prompt.h"

#include <QApplication>
#include <QStyleFactory>

#include <cstdlib>

namespace platform::ui {

namespace {
Application* g_instance = nullptr;
std::vector<std::string> g_commandLine;  // window thread, written once by run()
}  // namespace

const std::vector<std::string>& commandLineBytes()
{
    return g_commandLine;
}

Application::Application()
{
    g_instance = this;
}

Application::~Application()
{
    if (g_instance == this) g_instance = nullptr;
}

Application* Application::instance()
{
    return g_instance;
}

int Application::run(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The toolkit has taken its own options out of argv; what is left keeps its bytes here, as
    // its own list of the arguments holds them only as text.
    g_commandLine.assign(argv, argv + argc);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QString::fromStdString(appTitle()));
    detail::connectTrace();
    registerDialogFonts();
    initInstance();
    return exitInstance();
}

void Application::setDialogBkColor(Rgb background, Rgb text)
{
    setDialogColors(background, text);
}

void Application::enable3dControls()
{
    // Fusion draws bevelled, three-dimensional controls the same way on every desktop.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
}

std::string Application::title() const
{
    return appTitle();
}

bool ensureApplication()
{
    // An existing application without widget support gives false, because a process can hold just
    // one application object.
    if (QApplication::instance() != nullptr) return qobject_cast<QApplication*>(QApplication::instance()) != nullptr;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "plyra-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives for the process
    QApplication::setQuitOnLastWindowClosed(false);
    detail::connectTrace();
    registerDialogFonts();
    return true;
}

}  // namespace platform::ui
