// The shape of the samples a voice produces.
#pragma once

namespace speech {

struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

} // namespace speech
