#pragma once
// Files that are not regular files, made at test time in a test's own folder: a FIFO, a
// character device node (a copy of /dev/null's numbers, made only where the test may: root, or
// a user namespace that allows it), a symbolic link to either. And a guard that opens a FIFO's
// other end should the code under test still wait on it after a while, and again as long as it
// waits, so that a fault shows as a failed test within seconds, not as a hung one.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

inline bool makeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0644) == 0;
}

// False where device nodes cannot be made (no privilege): the caller skips that case.
inline bool makeCharDevice(const std::string& path)
{
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
}

// Whether `path` is still a node of the kind it was made as (not removed, not replaced).
inline bool isFifo(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}
inline bool isCharDevice(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// After `ms`, and every 100 ms from then on while it lives, opens each FIFO once for writing and
// once for reading (without waiting), which lets an open that waits on it return (the code under
// test may open it again, as a media source does for each of its queries); blocked() then says
// so.
class FifoUnblocker {
public:
    FifoUnblocker(std::vector<std::string> fifos, int ms = 2000)
        : m_fifos(std::move(fifos)), m_thread([this, ms] { run(ms); })
    {
    }
    ~FifoUnblocker()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool blocked() const { return m_blocked; }

private:
    void run(int ms)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (auto wait = std::chrono::milliseconds(ms);; wait = std::chrono::milliseconds(100)) {
            if (m_wake.wait_for(lock, wait, [this] { return m_done; })) return;
            m_blocked = true;
            for (const std::string& f : m_fifos) {
                for (const int mode : {O_WRONLY, O_RDONLY}) {
                    const int fd = ::open(f.c_str(), mode | O_NONBLOCK);
                    if (fd >= 0) ::close(fd);
                }
            }
        }
    }
    std::vector<std::string> m_fifos;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_blocked{false};
    std::thread m_thread;
};

}  // namespace testsupport
