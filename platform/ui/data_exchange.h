#pragma once
// Data exchange between a dialog's members and its controls, in either direction.
// To the controls: integers as decimal text, floats with 6 significant digits, text as is.
// From the controls: a field that does not parse shows the standard prompt ("Please enter an
// integer." / "Please enter a number."), puts the focus on it and fails the whole exchange.
// A field the user has typed into since the last transfer to the controls keeps what was typed
// through every transfer to the controls until a transfer from the controls has read it.

#include <stdexcept>
#include <string>

namespace platform::ui {

class Dialog;
class Window;

// Thrown by a failed field; Dialog::updateData catches it and returns false.
class DataExchangeFailure : public std::runtime_error {
public:
    explicit DataExchangeFailure(int controlId);
    int controlId() const { return m_controlId; }

private:
    int m_controlId;
};

class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate);

    bool saving() const { return m_save; }

    // Binds `member` to control `id` the first time (either direction).
    void control(int id, Window& member);
    void text(int id, int& value);
    void text(int id, float& value);
    void text(int id, double& value);
    void text(int id, std::string& value);

    // Parsing and writing as the exchange does it (exposed for tests): leading and trailing
    // blanks allowed; numbers have a point as their decimal separator, whatever the locale.
    static bool parseInt(const std::string& text, int& value);
    static bool parseDouble(const std::string& text, double& value);
    static std::string formatFloat(double value, int digits);

private:
    [[noreturn]] void fail(int id, const char* prompt);
    Dialog& m_dialog;
    bool m_save;
};

}  // namespace platform::ui
