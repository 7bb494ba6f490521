#pragma once
// A file written as its owner would expect: the speed change's outputs.
//
// A new name, or a regular file that the process may write, is written to a temporary file of a
// short name of its own (".plyra-XXXXXX", so every name the folder takes can be the output's) in
// the same folder, which takes the name at commit(): a run that fails or is cut off leaves what
// had the name as it was. A replaced file keeps its owner, group and permission bits; through a
// link, the file it names is replaced, not the link.
//
// A file the process cannot write is refused with the system's reason, as is a name in a folder
// it cannot write. Where the temporary file cannot be made or cannot take the file's owner (the
// folder is not writable, or the file belongs to another user who lets us write it), the file is
// written in place: then a failed run leaves what it had written of the output (and, when it
// wrote nothing, the file as it was), and readers see the output grow.
//
// A FIFO or a device is refused, or written into as it is when the caller allows it (and never
// removed or truncated).
//
// Threads: one object is used by one thread; abandonFromSignal() may run in a signal handler on
// any thread while others are made and committed.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace platform::mm {

enum class OutputNodes {
    refuse,      // a FIFO or a device in the output's place is refused
    write_into,  // it is written into, as a program writing to it expects
};

class OutputFile {
public:
    // Opens the output `path`, whose writes are gathered into blocks of `bufferBytes` (0: the C
    // library's own). Raises FileError: "Unable to write to file '…': <reason>." when the file or
    // its folder may not be written, and the usual causes otherwise (a folder, a missing folder, a
    // name too long for the file system, a FIFO or device refused).
    OutputFile(const std::string& path, OutputNodes nodes, std::size_t bufferBytes = 0);
    // An output not committed: its temporary file is removed; written in place, the file is cut
    // to what was written (kept as it was when nothing was).
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return m_stream; }
    // The name as the caller gave it: what the errors say.
    const std::string& path() const { return m_path; }
    // The file the bytes go to now: the temporary file until commit(), else the output itself.
    const std::string& writing() const { return m_temp.empty() ? m_path : m_tempPath; }
    // The output is written in place (see above), not through a temporary file.
    bool inPlace() const { return m_inPlace; }

    // Writes what is buffered, closes the file and gives the temporary file the output's name
    // (written in place: cuts the file to what was written). Raises FileError.
    void commit();

    // For a handler of an ending signal: does to every output of the process not committed what
    // the destructor would (removes its temporary file, or cuts the file written in place to what
    // has reached it). Async-signal-safe. The process is to end right after it.
    static void abandonFromSignal() noexcept;

private:
    void open(OutputNodes nodes, std::size_t bufferBytes);
    void openReplacing(int writableFd, const struct stat& old);
    void openNew();
    int makeTemp(mode_t mode);  // the descriptor (also in m_fd), or -1 with errno
    void dropTemp();
    void useInPlace(int fd);
    void startStream(std::size_t bufferBytes);
    void release() noexcept;  // what the destructor does
    void watch();             // the output is seen by abandonFromSignal
    void unwatch();           // … and no longer

    std::string m_path;
    std::string m_final;     // the name the temporary file takes at commit, in m_folderFd
    std::string m_temp;      // the temporary file's name in m_folderFd while it exists
    std::string m_tempPath;  // the same with the folder, for readers
    int m_folderFd = -1;     // the folder of both names (O_PATH)
    int m_fd = -1;           // the stream's descriptor
    bool m_inPlace = false;
    int m_slot = -1;                   // its place among the outputs abandonFromSignal sees
    std::unique_ptr<char[]> m_buffer;  // the stream's buffer; outlives the stream
    std::FILE* m_stream = nullptr;
};

}  // namespace platform::mm
