#pragma once
// Pooled envelope holder of every send.
#include "net/RecyclePool.h"
#include "protocol/Smartdevice.pb.h"

class SendData {
public:
    TwinkleMessage message;
    bool IsRecycled = false;

    static SendData* Allcoat() { return RecyclePool<SendData>::Allocate(); }
    void Recycle2Cache() { RecyclePool<SendData>::Recycle(this); }
    // bytesData stays; the next send overwrites it.
    void OnRecycled() {
        message.set_token("");
        message.set_msgtype("");
    }
};
