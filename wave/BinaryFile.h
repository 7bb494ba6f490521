#pragma once
// A file of bytes opened for reading or created for writing, whose every failure raises
// platform::mm::FileError naming the path: the file the wave model loads from and saves to.
//
// Writes are buffered; Close flushes and reports what the buffer could not write (a full disk
// shows there). The destructor closes without reporting, for the paths an exception already
// leaves. Used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CBinaryFile {
public:
    enum class Mode {
        read,    // the file must exist; read-only
        create,  // created for writing; an existing file is truncated
    };

    // Opens or creates `path`; raises FileError when that fails (a folder cannot be opened).
    CBinaryFile(const std::string& path, Mode mode);
    ~CBinaryFile();
    CBinaryFile(const CBinaryFile&) = delete;
    CBinaryFile& operator=(const CBinaryFile&) = delete;

    // The file's whole length in bytes, whatever the current position.
    std::uint64_t GetLength();
    // Moves the position to byte `offset` from the start (a read from there past the end then
    // raises end_of_file).
    void Seek(std::uint64_t offset);
    // Each of these raises FileError after Close.
    // Reads exactly `bytes` bytes from the current position; a file that ends first raises
    // FileError end_of_file.
    void Read(void* data, std::size_t bytes);
    void Write(const void* data, std::size_t bytes);
    // Flushes and closes; raises FileError when the last bytes could not be written. Closing a
    // closed file does nothing.
    void Close();

    const std::string& GetPath() const { return m_path; }
    Mode GetMode() const { return m_mode; }

private:
    void RequireOpen() const;  // raises FileError after Close
    [[noreturn]] void Fail(int errnum) const;

    std::string m_path;
    Mode m_mode;
    std::FILE* m_file = nullptr;
};
