#include "platform/ui/data_exchange.h"

#include "platform/ui/detail/widgets.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prompt.h"

#include <QLineEdit>

#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace platform::ui {

DataExchangeFailure::DataExchangeFailure(int controlId)
    : std::runtime_error("data exchange failed"), m_controlId(controlId)
{
}

DataExchange::DataExchange(Dialog& dialog, bool saveAndValidate) : m_dialog(dialog), m_save(saveAndValidate) {}

void DataExchange::control(int id, Window& member)
{
    if (member.isAttached()) return;
    if (QWidget* w = widgetOf(m_dialog.getDlgItem(id))) member.bind(w, id);
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

bool DataExchange::parseInt(const std::string& text, int& value)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::size_t digitsAt = i;
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
        ++i;
    }
    if (i == digitsAt) return false;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i != text.size()) return false;
    v = negative ? -v : v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return false;
    value = static_cast<int>(v);
    return true;
}

bool DataExchange::parseDouble(const std::string& text, double& value)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i == text.size()) return false;
    // strtod in the "C" manner whatever the locale: a point is the decimal separator.
    const char* begin = text.c_str() + i;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(v)) return false;
    for (const char* p = end; *p != '\0'; ++p)
        if (!isBlank(*p)) return false;
    value = v;
    return true;
}

std::string DataExchange::formatFloat(double value, int digits)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    return buf;
}

void DataExchange::fail(int id, const char* promptText)
{
    prompt().showMessage(MessageRequest{promptText, appTitle(), MB_OK | MB_ICONEXCLAMATION, &m_dialog});
    if (Window* w = m_dialog.getDlgItem(id)) {
        w->setFocus();
        // The whole text is selected, so that what the user types next replaces it.
        if (auto edit = qobject_cast<QLineEdit*>(widgetOf(w))) edit->selectAll();
    }
    throw DataExchangeFailure(id);
}

void DataExchange::text(int id, int& value)
{
    Window* w = m_dialog.getDlgItem(id);
    if (w == nullptr) return;
    if (!m_save) {
        w->setText(std::to_string(value));
        return;
    }
    int v = 0;
    if (!parseInt(w->text(), v)) fail(id, "Please enter an integer.");
    value = v;
}

void DataExchange::text(int id, double& value)
{
    Window* w = m_dialog.getDlgItem(id);
    if (w == nullptr) return;
    if (!m_save) {
        w->setText(formatFloat(value, DBL_DIG));
        return;
    }
    double v = 0;
    if (!parseDouble(w->text(), v)) fail(id, "Please enter a number.");
    value = v;
}

void DataExchange::text(int id, float& value)
{
    Window* w = m_dialog.getDlgItem(id);
    if (w == nullptr) return;
    if (!m_save) {
        w->setText(formatFloat(value, FLT_DIG));
        return;
    }
    double v = 0;
    if (!parseDouble(w->text(), v) || std::fabs(v) > FLT_MAX) fail(id, "Please enter a number.");
    value = static_cast<float>(v);
}

void DataExchange::text(int id, std::string& value)
{
    Window* w = m_dialog.getDlgItem(id);
    if (w == nullptr) return;
    if (!m_save)
        w->setText(value);
    else
        value = w->text();
}

}  // namespace platform::ui
