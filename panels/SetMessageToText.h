#pragma once
// The practice and error record panel. Only the error-notice flag that the
// dispatcher raises is here so far.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

class SetMessageToText : public engine::Component {
public:
    static inline engine::Handle<SetMessageToText> _instance;
    // An error notice arrived for the selected device.
    bool _isWrongDate = false;
    // Car visibility read by every car: 1 all shown, 2 only those in view, 0 leave as is.
    int mapState = 0;

protected:
    void Start() override { _instance = engine::Handle<SetMessageToText>(this); }
};
