/*
 * Ties an image address and its correction text to a user and course; an unfilled record has zero
 * ids, a zero timestamp and empty texts.
 */
#pragma once
// One error screenshot of a student's course.
#include <cstdint>
#include <string>

#include "foundation/Reflection.h"

struct AllErrorCorrectionImages {
    std::int64_t jxId = 0;
    std::int64_t userId = 0;
    std::string correctionInfo;
    std::string courseKey;
    std::string imageUrl;
    // Milliseconds since 1970-01-01 UTC.
    std::int64_t imageTimestamp = 0;
    std::string courseName;
    GS_RECORD(AllErrorCorrectionImages, "AllErrorCorrectionImages", jxId, userId, correctionInfo, courseKey, imageUrl,
              imageTimestamp, courseName)
};
