#pragma once
// What CWave::Serialize works on: an open file and whether it is being loaded or stored.
// The archive borrows the file; the file must outlive it.

#include "wave/BinaryFile.h"

class CWaveArchive {
public:
    enum class Mode { load, store };

    CWaveArchive(CBinaryFile& file, Mode mode) : m_file(file), m_mode(mode) {}

    bool IsLoading() const { return m_mode == Mode::load; }
    bool IsStoring() const { return m_mode == Mode::store; }
    CBinaryFile& GetFile() const { return m_file; }

private:
    CBinaryFile& m_file;
    Mode m_mode;
};
