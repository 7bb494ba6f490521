#pragma once
// A RIFF WAVE sound file written or read one buffer at a time.
//
// Written files: "RIFF" (38 + n, +1 when n is odd) "WAVE", an 18-byte "fmt " chunk holding the
// format record (the extra size included), then "data" (n) and the n sample bytes: a 46-byte
// header. While the file is written, every flush of its I/O buffer (at least one a second) also
// writes the two sizes of what is then in the file, so that the file is a valid RIFF WAVE file
// whenever its writer stops; Close writes the true sizes (with the pad byte) and waits until the
// file is on the disk.
//
// Reading: a RIFF size smaller than the file (a take that was never finished) is read as reaching
// to the end of the file.
//
// Threads: no lock. The pipe creates and deletes a sound file on the window thread and keeps
// its uses on other threads apart (see Pipe.h).

#include "sound/Buffer.h"
#include "sound/SoundBase.h"

#include "platform/mm/riff.h"

#include <chrono>
#include <cstdint>
#include <string>

class CSoundFile : public CSoundBase {
public:
    static constexpr std::int32_t SF_NONE = 0;  // opening or creating failed
    static constexpr std::int32_t SF_READ = 1;
    static constexpr std::int32_t SF_WRITE = 2;

    // With a format: creates `path` for writing in that format (an existing file is replaced).
    // Without one: opens `path` for reading; the format is the one found in the file. A file
    // that is there but not a readable RIFF WAVE file shows its reading error in a message box;
    // a path that cannot be opened or created shows nothing.
    CSoundFile(const std::string& path, const WAVEFORMATEX* format);
    ~CSoundFile() override;
    CSoundFile(const CSoundFile&) = delete;
    CSoundFile& operator=(const CSoundFile&) = delete;

    bool IsReady() const { return m_mode != SF_NONE; }
    // Writing: why the file could not be created ("Is a directory"), when IsReady is false.
    const std::string& GetCreateError() const { return m_createError; }
    std::int32_t GetMode() const { return m_mode; }

    // Writing only: true when all m_length bytes of the buffer were taken.
    bool Write(CBuffer* buffer);
    // Reading only: reads up to m_length bytes, sets m_length to the bytes read; true when that
    // is above 0. Reads go on past the data chunk to the end of the file.
    bool Read(CBuffer* buffer);
    // Reading only: a new buffer of one device buffer's bytes, owned by the caller, or null when
    // nothing could be read.
    CBuffer* Read();

    // Writes the final chunk sizes (when writing), waits until the file is on the disk and closes.
    // False when the file could not be completed (a write of the closing bytes or the wait for the
    // disk failed); it then holds what was written before.
    // Afterwards no Write or Read succeeds; m_mode is kept.
    bool Close();

private:
    bool CreateForWriting();
    bool OpenForReading();
    // Shows `text` in the standard box and leaves the file closed and failed.
    bool FailReading(const char* text);
    // A RIFF chunk that claims less than the file holds after it takes in the rest of the file.
    void ReachToTheEndOfTheFile(platform::mm::MMCKINFO& riff);

    static constexpr std::chrono::seconds kFlushInterval{1};

    platform::mm::HMMIO m_hFile = nullptr;
    std::string m_path;
    std::int32_t m_mode = SF_NONE;
    platform::mm::MMCKINFO m_riffChunk{};
    platform::mm::MMCKINFO m_subChunk{};  // "fmt ", then "data"
    std::string m_createError;
    std::chrono::steady_clock::time_point m_lastFlush;  // writing: the last flush asked for by time
};
