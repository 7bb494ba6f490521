#pragma once
// A medium's decoded sound as the source of a speed change: the decoder's 16-bit frames, read on
// the speed change's worker. A decoder that gives up raises std::runtime_error naming the file.

#include "wave/StretchTypes.h"

#include "platform/media/sound_decoder.h"

#include <memory>
#include <string>

class CDecodedSource : public CStretchSource {
public:
    CDecodedSource(std::shared_ptr<platform::media::SoundDecoder> decoder, std::string name)
        : m_decoder(std::move(decoder)), m_name(std::move(name))
    {
    }
    std::size_t Read(std::int16_t* samples, std::size_t count) override;

private:
    std::shared_ptr<platform::media::SoundDecoder> m_decoder;
    std::string m_name;  // the file, as the user knows it
};
