#include "shell/SpeedJob.h"

#include "platform/ui/window_thread.h"

#include <chrono>
#include <cmath>
#include <cstdio>

CSpeedJob::~CSpeedJob()
{
    Cancel();
    Join();
}

bool CSpeedJob::Start(StretchFileJob job, std::function<void(int percent)> onProgress,
                      std::function<void(const StretchFileResult&)> onDone)
{
    std::string output = job.output;
    Work work = [job = std::move(job)](const std::function<bool(double)>& progress,
                                       const StretchWrittenCallback& written) mutable {
        job.options.onProgress = progress;
        job.onWritten = written;
        return StretchFile(job);
    };
    return Start(std::move(output), std::move(work), std::move(onProgress), std::move(onDone));
}

bool CSpeedJob::Start(std::string output, Work work, std::function<void(int percent)> onProgress,
                      std::function<void(const StretchFileResult&)> onDone,
                      std::function<void(const std::string& file, std::uint64_t bytes)> onWritten)
{
    if (m_running) return false;
    Join();  // a finished run's thread, if its end was handed over already
    m_running = true;
    m_output = std::move(output);
    m_current = std::make_shared<bool>(true);
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_written = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<bool> current = m_current;
    std::shared_ptr<std::atomic<bool>> stop = m_stop;
    std::shared_ptr<std::atomic<bool>> written = m_written;
    m_thread = std::thread([this, work = std::move(work), current, stop, written, onProgress = std::move(onProgress),
                            onDone = std::move(onDone), onWritten = std::move(onWritten)]() mutable {
        int shown = -1;
        const std::function<bool(double)> progress = [&](double done) {
            const int percent = int(std::floor(done * 100.0));
            if (percent > shown) {
                shown = percent;
                platform::ui::postToWindowThread([current, onProgress, percent] {
                    if (*current) onProgress(percent);
                });
            }
            return !stop->load(std::memory_order_relaxed);
        };
        // The first growth is told at once (the window may start playing it), later ones at most
        // every kWrittenEveryMs: the window only needs to stay ahead of the sound.
        std::chrono::steady_clock::time_point toldAt{};
        const StretchWrittenCallback grown = [&](const std::string& file, std::uint64_t bytes) {
            if (!onWritten) return;
            const auto now = std::chrono::steady_clock::now();
            if (toldAt != std::chrono::steady_clock::time_point{} &&
                now - toldAt < std::chrono::milliseconds(kWrittenEveryMs))
                return;
            toldAt = now;
            platform::ui::postToWindowThread([current, onWritten, file, bytes] {
                if (*current) onWritten(file, bytes);
            });
        };
        const StretchFileResult result = work(progress, onWritten ? grown : StretchWrittenCallback{});
        written->store(result.written);
        // The end is handed over on the window thread, where m_running is kept.
        platform::ui::postToWindowThread([this, current, onDone = std::move(onDone), result] {
            if (!*current) return;
            *current = false;
            m_running = false;
            onDone(result);
        });
    });
    return true;
}

void CSpeedJob::Cancel()
{
    if (!m_running) return;
    *m_current = false;
    m_stop->store(true, std::memory_order_relaxed);
    m_running = false;
    Join();
    // A run stopped half way has removed its own temporary file. One that had just finished
    // gave the output its name: a cancelled run leaves no file, but only this run's file goes.
    if (m_written->load()) std::remove(m_output.c_str());
}

void CSpeedJob::Join()
{
    if (m_thread.joinable()) m_thread.join();
}
