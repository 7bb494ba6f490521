#pragma once
// The wave model: one block of PCM samples and the format record that describes them.
//
// It fills itself from a raw PCM file (bare samples, no header) with the format taken from
// m_rateKHz, m_bitsPerSample and m_numChannels, which the owner sets before each load, and it
// writes itself out as a 44-byte-header RIFF WAVE file. A raw file is always taken as two-byte
// samples: the record says 16000 bytes per second and block alignment 2 whatever the fields
// say; only the channels, the rate and the bits follow them.
//
// Failures: a path that cannot be opened or created, and a read or write error, raise
// platform::mm::FileError out of Load, Save, ReadRaw, WriteRiff and Serialize; a block that
// cannot be had raises std::bad_alloc; refused arguments raise std::invalid_argument. A load
// that fails leaves the wave as it was.
//
// Copies share the samples (copy-on-write, see CWaveBuffer): the wave-out player's own copy
// costs no second block, and a wave changed after the copy gets a block of its own, so neither
// sees the other's changes.
//
// Threads: none of its own; one thread at a time per wave. Two waves sharing samples may be on
// different threads.

#include "wave/BinaryFile.h"
#include "wave/WaveArchive.h"
#include "wave/WaveBuffer.h"

#include "platform/mm/wave_types.h"

#include <cstdint>
#include <memory>
#include <string>

class CWave {
public:
    static constexpr std::uint32_t kRiffHeaderBytes = 44;

    // Empty name, no samples, a format record of zeros but the PCM format tag.
    CWave();
    // The format record and the samples; not the raw-format members, not the name.
    CWave(const CWave& other);
    CWave& operator=(const CWave& other);
    virtual ~CWave();

    // Loading: ReadRaw on the archive's file; storing: WriteRiff. So a stored wave loads back
    // with its 44 header bytes as 22 more samples.
    virtual void Serialize(CWaveArchive& archive);

    // Opens `path` read-only and loads it raw, as ReadRaw does, but without reading it: the
    // samples are a read-only mapping of the file (see CWaveBuffer), so a file of any length
    // loads at once and costs the memory of the part being played. `reserveBytes`, for a file
    // still being written, maps that much so that Refresh can follow it as it grows.
    void Load(const std::string& path, std::uint64_t reserveBytes = 0);
    // The same from a mapping made already (whose file may have been renamed or removed since).
    void Load(std::shared_ptr<const platform::mm::FileMapping> mapping);
    // For a wave loaded from a file still being written: takes in what the file holds now (whole
    // samples, up to the reserve). The new count.
    std::uint64_t Refresh();
    // Copies up to `bytes` bytes of the samples from byte `fromByte` into `to`: a loaded wave's
    // are read from its file, so a file cut short by another process since it was loaded gives
    // fewer bytes, never a fault (see CWaveBuffer::Read). The bytes copied. Any thread that may
    // read the samples.
    std::uint64_t ReadBytes(std::uint64_t fromByte, void* to, std::uint64_t bytes) const
    {
        return m_buffer.Read(fromByte, to, bytes);
    }
    // Opens `path` read-only and loads `bytes` bytes from byte `offset` raw, mapped as Load maps:
    // the sound data of a file with a header of its own. A file shorter than that raises
    // FileError end_of_file.
    void LoadPart(const std::string& path, std::uint64_t offset, std::uint64_t bytes);
    // Creates `path` (an existing file is truncated) and writes the RIFF WAVE form. A wave
    // without samples is refused before anything is created.
    void Save(const std::string& path) const;
    // Raw load from the file's current position into a block of the heap: length / 2 two-byte
    // samples, a trailing odd byte ignored. A file of 4 GiB or more raises FileError too_large.
    void ReadRaw(CBinaryFile& file);
    // "RIFF", D + 36, "WAVEfmt ", 16, the six format fields, "data", D, then the D sample bytes,
    // with D = samples × block alignment. Refuses a wave without samples (invalid_argument) and
    // one whose sizes do not fit the 32-bit fields (FileError too_large), writing nothing.
    void WriteRiff(CBinaryFile& file) const;

    platform::mm::WAVEFORMATEX GetFormat() const { return m_format; }
    // Format tag 1 and the given fields; average bytes per second and block alignment derived;
    // the extra size kept. Leaves an empty block of the new block alignment (no block when the
    // alignment is 0, as for fewer than 8 bits).
    void SetFormat(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample);
    // With `copy`: copies into the block held now (after SetFormat that is 0 samples, so nothing
    // is copied). Without it: takes ownership of `samples` (allocated with new std::uint8_t[])
    // as the block of `count` samples. Refused (invalid_argument, nothing changed, the caller
    // keeps its block): null samples, a count of 0, a block alignment of 0.
    void SetData(std::uint8_t* samples, std::uint32_t count, bool copy);

    std::uint8_t* GetData() { return m_buffer.GetData(); }
    const std::uint8_t* GetData() const { return m_buffer.GetData(); }
    std::uint64_t GetNumSamples() const { return m_buffer.GetNumSamples(); }
    // Samples × block alignment.
    std::uint64_t GetNumBytes() const;

    // The raw load's format, set by the owner before each Load (0 until then).
    int m_rateKHz = 0;           // whole kHz
    std::uint32_t m_rateHz = 0;  // when not 0, the rate in Hz in place of m_rateKHz (44.1 kHz is 44,100 Hz, not 44,000)
    int m_bitsPerSample = 0;     // its low 16 bits are used
    int m_numChannels = 0;       // its low 16 bits are used
    std::string m_name;          // the file the samples came from; kept for the owner, never read here

private:
    // The raw load of `length` bytes from the file's current position.
    void ReadRawBytes(CBinaryFile& file, std::uint64_t length);
    // The record of a raw load, from the three raw-format members.
    platform::mm::WAVEFORMATEX RawFormat() const;

    // Every path that gives m_buffer a block gives it m_format's block alignment as its sample
    // size, so samples × block alignment is the block's size.
    CWaveBuffer m_buffer;
    platform::mm::WAVEFORMATEX m_format;
};
