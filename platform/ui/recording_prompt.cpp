/*
 * Stands in for real dialogs while an object of the class lives: each request is stored and
 * answered at once, so no caller waits for a user. One mutex covers the records and the queued
 * answers, the accessors return copies taken under it, and each new record wakes threads blocked
 * in waitForMessages().
 */
#include "platform/ui/recording_prompt.h"

#include <chrono>

namespace platform::ui {

// The current prompt is saved before setPrompt() replaces it. Nested recorders must be destroyed
// in reverse order of creation.
RecordingPrompt::RecordingPrompt() : m_previous(&prompt())
{
    setPrompt(this);
}

RecordingPrompt::~RecordingPrompt()
{
    setPrompt(m_previous);
}

int RecordingPrompt::showMessage(const MessageRequest& request)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back(request);
    m_changed.notify_all();
    // The low four bits hold the button set: MB_YESNO | MB_ICONQUESTION is 0x24, masked to 0x04,
    // so IDYES.
    return (request.style & 0x0F) == MB_YESNO ? IDYES : IDOK;
}

std::optional<std::vector<std::string>> RecordingPrompt::openFile(const OpenFileRequest& request)
{
    std::lock_guard lock(m_mutex);
    m_fileDialogs.push_back(request);
    m_changed.notify_all();
    // With no answer queued, the dialog counts as cancelled.
    if (m_fileAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    if (!answer) return std::nullopt;
    return std::vector<std::string>{*answer};
}

void RecordingPrompt::answerOpenFile(std::optional<std::string> path)
{
    std::lock_guard lock(m_mutex);
    m_fileAnswers.push_back(std::move(path));
}

std::vector<MessageRequest> RecordingPrompt::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::string> RecordingPrompt::texts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const MessageRequest& m : m_messages)
        out.push_back(m.text);
    return out;
}

std::vector<OpenFileRequest> RecordingPrompt::fileDialogs() const
{
    std::lock_guard lock(m_mutex);
    return m_fileDialogs;
}

void RecordingPrompt::clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
    m_fileDialogs.clear();
    m_fileAnswers.clear();
}

bool RecordingPrompt::waitForMessages(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // Counts messages since the last clear().
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_messages.size() >= count; });
}

}  // namespace platform::ui
