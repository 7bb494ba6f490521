#include "platform/ui/data_exchange.h"

#include "platform/ui/detail/widgets.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prompt.h"

#include <QLineEdit>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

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

// What the user typed into a field since the last transfer to it is kept until it has been
// read: a refresh of the controls (a timer's, an Open's) must not throw it away.
bool holdsTypedText(Window* w)
{
    auto edit = qobject_cast<QLineEdit*>(widgetOf(w));
    return edit != nullptr && edit->isModified();
}

// The field's text has been taken into its member: the next refresh shows the member again.
void markRead(Window* w)
{
    if (auto edit = qobject_cast<QLineEdit*>(widgetOf(w))) edit->setModified(false);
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
    // A point is the decimal separator whatever the process locale says: from_chars reads the
    // "C" form and never looks at the locale.
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    std::size_t end = text.size();
    while (end > i && isBlank(text[end - 1]))
        --end;
    // from_chars takes a minus sign but no plus sign.
    if (i < end && text[i] == '+' && (i + 1 == end || text[i + 1] != '-')) ++i;
    if (i == end) return false;
    const char* first = text.data() + i;
    const char* last = text.data() + end;
    double v = 0;
    const auto [stop, error] = std::from_chars(first, last, v, std::chars_format::general);
    if (error != std::errc() || stop != last || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string DataExchange::formatFloat(double value, int digits)
{
    // As %g does in the "C" locale, whatever the process locale says.
    char buf[64];
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    if (error != std::errc()) return {};
    return std::string(buf, end);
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
        if (!holdsTypedText(w)) w->setText(std::to_string(value));
        return;
    }
    int v = 0;
    if (!parseInt(w->text(), v)) fail(id, "Please enter an integer.");
    value = v;
    markRead(w);
}

void DataExchange::text(int id, double& value)
{
    Window* w = m_dialog.getDlgItem(id);
    if (w == nullptr) return;
    if (!m_save) {
        if (!holdsTypedText(w)) w->setText(formatFloat(value, DBL_DIG));
        return;
    }
    double v = 0;
    if (!parseDouble(w->text(), v)) fail(id, "Please enter a number.");
    value = v;
    markRead(w);
}

void DataExchange::text(int id, float& value)
{
    Window* w = m_dialog.getDlgItem(id);
    if (w == nullptr) return;
    if (!m_save) {
        if (!holdsTypedText(w)) w->setText(formatFloat(value, FLT_DIG));
        return;
    }
    double v = 0;
    if (!parseDouble(w->text(), v) || std::fabs(v) > FLT_MAX) fail(id, "Please enter a number.");
    value = static_cast<float>(v);
    markRead(w);
}

void DataExchange::text(int id, std::string& value)
{
    Window* w = m_dialog.getDlgItem(id);
    if (w == nullptr) return;
    if (!m_save) {
        if (!holdsTypedText(w)) w->setText(value);
        return;
    }
    value = w->text();
    markRead(w);
}

}  // namespace platform::ui
