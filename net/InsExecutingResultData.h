/*
 * Keeps the outcome of one instruction in plain fields, with instances borrowed from and given
 * back to RecyclePool through raw pointers.
 */
#pragma once
// Pooled instruction-result record (nothing sends it yet).
#include <string>

#include "net/RecyclePool.h"

class InsExecutingResultData {
public:
    int duration = 0;
    std::string instructKey, optValue, errKey, operationKey;
    bool isSuccess = false;
    std::string rightValue, errDesc;
    int score = 0;
    std::string stageKey, phase, subStageKey, courseKey, courseLevel, Task_id, subCourseKey, courseType;
    bool IsRecycled = false;

    static InsExecutingResultData* Allocate() { return RecyclePool<InsExecutingResultData>::Allocate(); }
    // Gives the object itself back, so the caller must not use its pointer afterwards; another
    // Allocate may hand out the same record.
    void Recycle2Cache() { RecyclePool<InsExecutingResultData>::Recycle(this); }
    void OnRecycled() {
        duration = 0;
        score = 0;
        stageKey.clear();
        phase.clear();
        errKey.clear();
        operationKey.clear();
        instructKey.clear();
        optValue.clear();
        rightValue.clear();
        errDesc.clear();
        courseKey.clear();
        courseLevel.clear();
    }
};
