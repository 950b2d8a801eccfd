/*
 * Pairs descriptions with voice keys in a list, not a map, so order is kept and duplicate
 * descriptions are possible.
 */
#pragma once
// The packaged settings "AudioDate": error description -> voice key.
#include <string>
#include <vector>

#include "foundation/Reflection.h"

struct AudioErrorDate {
    std::string des;
    std::string key;
    GS_RECORD(AudioErrorDate, "AudioErrorDate", des, key)
};

struct ErrorAudio {
    std::string audioDictonry;
    std::vector<AudioErrorDate> audioErrorDate;
    GS_RECORD(ErrorAudio, "ErrorAudio", audioDictonry, audioErrorDate)
};
