// The window layer connects the trace to the "plyra.trace" logging category when the
// application object is made: warnings are shown by default, details once the rules ask for them.

#include "platform/trace/trace.h"
#include "platform/ui/application.h"

#include <QLoggingCategory>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Logged {
    QtMsgType type;
    std::string category;
    std::string text;
    friend bool operator==(const Logged&, const Logged&) = default;
};

std::vector<Logged> g_logged;

void keep(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_logged.push_back({type, context.category ? context.category : "", text.toStdString()});
}

TEST(TraceCategory, LinesGoToPlyraTraceWithTheirLevel)
{
    ASSERT_TRUE(platform::ui::ensureApplication());
    const QtMessageHandler before = qInstallMessageHandler(keep);
    g_logged.clear();

    platform::trace("popup menu %d", 129);
    platform::traceWarning("no menu %d", 5);
    EXPECT_FALSE(platform::traceEnabled()) << "details are off by default";
    EXPECT_EQ(g_logged, (std::vector<Logged>{{QtWarningMsg, "plyra.trace", "no menu 5"}}));

    QLoggingCategory::setFilterRules(QStringLiteral("plyra.trace=true"));
    g_logged.clear();
    EXPECT_TRUE(platform::traceEnabled());
    platform::trace("message box: %s | %s", "Plyra", "Recording...");
    EXPECT_EQ(g_logged, (std::vector<Logged>{{QtDebugMsg, "plyra.trace", "message box: Plyra | Recording..."}}));

    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(before);
}

}  // namespace
