#pragma once
// Pooled motion-sample holder of the screen's own sample upload.
#include "net/RecyclePool.h"
#include "protocol/Smartdevice.pb.h"

class RobotMotionTrailData {
public:
    RobotMotionTrailResult reslut;
    bool IsRecycled = false;

    static RobotMotionTrailData* Allocate() { return RecyclePool<RobotMotionTrailData>::Allocate(); }
    void Recycle2Cache() { RecyclePool<RobotMotionTrailData>::Recycle(this); }
    // Every field the upload uses is cleared; signal is not one of them.
    void OnRecycled() {
        reslut.set_deviceid("");
        reslut.set_jxid("");
        reslut.set_pos("");
        reslut.set_rot("");
        reslut.set_info("");
        reslut.set_clienttype("");
        reslut.set_trainid(0);
        reslut.set_taskid(0);
        reslut.set_timestamp(0);
    }
};
