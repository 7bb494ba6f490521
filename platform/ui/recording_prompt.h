#pragma once
// A Prompt for tests: keeps every message shown and answers file dialogs from a queue.
// Thread-safe: boxes may come from any thread.

#include "platform/ui/prompt.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform::ui {

class RecordingPrompt : public Prompt {
public:
    // Installs itself as the prompt; the destructor puts the previous one back.
    RecordingPrompt();
    ~RecordingPrompt() override;

    int showMessage(const MessageRequest& request) override;
    std::optional<std::vector<std::string>> openFile(const OpenFileRequest& request) override;

    // Queues the answer of the next file dialog: a path, or nothing for Cancel.
    void answerOpenFile(std::optional<std::string> path);

    std::vector<MessageRequest> messages() const;
    std::vector<std::string> texts() const;  // texts of messages(), in order
    std::vector<OpenFileRequest> fileDialogs() const;
    void clear();
    // Waits until at least `count` messages were shown; false on time-out.
    bool waitForMessages(std::size_t count, int timeoutMs) const;

private:
    mutable std::mutex m_mutex;  // guards everything below
    mutable std::condition_variable m_changed;
    std::vector<MessageRequest> m_messages;
    std::vector<OpenFileRequest> m_fileDialogs;
    std::deque<std::optional<std::string>> m_fileAnswers;
    Prompt* m_previous = nullptr;
};

}  // namespace platform::ui
