/*
 * Carries trace lines into a Qt logging category through a sink that connectTrace() installs.
 */
#include "platform/ui/detail/qt_trace.h"

#include "platform/trace/trace.h"

#include <QLoggingCategory>
#include <QString>

namespace platform::ui::detail {

namespace {

// Off by default but for warnings; QT_LOGGING_RULES="plyra.trace=true" shows the details too.
Q_LOGGING_CATEGORY(traceCategory, "plyra.trace", QtWarningMsg)

class CategorySink : public TraceSink {
public:
    bool shows(TraceLevel level) const override
    {
        // Only two switches exist: levels other than warning follow the category's debug setting.
        return level == TraceLevel::warning ? traceCategory().isWarningEnabled() : traceCategory().isDebugEnabled();
    }
    void write(TraceLevel level, std::string_view line) override
    {
        // The length is passed because a string_view need not end in a null character.
        const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        if (level == TraceLevel::warning)
            qCWarning(traceCategory).noquote() << text;
        else
            qCDebug(traceCategory).noquote() << text;
    }
};

}  // namespace

void connectTrace()
{
    // Static, so the installed pointer outlives this call.
    static CategorySink sink;
    setTraceSink(&sink);
}

}  // namespace platform::ui::detail
