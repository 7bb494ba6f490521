#pragma once
// One speed change on a worker thread of its own, so that the window stays responsive while a
// long file is re-timed. Started, cancelled and ended on the window thread; the worker posts its
// progress and its end to the window thread (platform::ui::postToWindowThread) and touches
// nothing else: the callbacks run on the window thread, never after Cancel or the destructor.

#include "wave/StretchFile.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class CSpeedJob {
public:
    CSpeedJob() = default;
    // Cancels a run still going and waits for its thread.
    ~CSpeedJob();
    CSpeedJob(const CSpeedJob&) = delete;
    CSpeedJob& operator=(const CSpeedJob&) = delete;

    // True from Start until the end has been handed to onDone, or until Cancel.
    bool Running() const { return m_running; }

    // What runs on the worker: the re-timing into `output`, which calls `progress` with the part
    // done (0 … 1) and stops when it answers false, and `written` as the output grows.
    using Work = std::function<StretchFileResult(const std::function<bool(double done)>& progress,
                                                 const StretchWrittenCallback& written)>;

    // Runs StretchFile(job) on the worker. onProgress gets the whole percent done each time it
    // grows; onDone gets the result once. Refused (false) while a run is going.
    bool Start(StretchFileJob job, std::function<void(int percent)> onProgress,
               std::function<void(const StretchFileResult&)> onDone);
    // The same for any work that writes `output`. onWritten, if set, gets the file being written
    // and its bytes so far now and then (at most every kWrittenEveryMs, and not after onDone).
    bool Start(std::string output, Work work, std::function<void(int percent)> onProgress,
               std::function<void(const StretchFileResult&)> onDone,
               std::function<void(const std::string& file, std::uint64_t bytes)> onWritten = {});

    // How often the window hears of the output's growth at most.
    static constexpr int kWrittenEveryMs = 50;

    // Stops the run and waits for the worker; the run's own output (partial or whole) is removed
    // by then, and nothing else. No
    // callback of the run is called afterwards. Does nothing when nothing runs.
    void Cancel();

private:
    void Join();

    bool m_running = false;                        // window thread only
    std::string m_output;                          // the running job's output file
    std::shared_ptr<bool> m_current;               // the run's callbacks may still run; window thread only
    std::shared_ptr<std::atomic<bool>> m_stop;     // set by Cancel, read by the worker
    std::shared_ptr<std::atomic<bool>> m_written;  // set by the worker: the run gave the output its name
    std::thread m_thread;
};
