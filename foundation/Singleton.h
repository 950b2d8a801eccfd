#pragma once
// Plain single instance, made with T's parameterless constructor on the first
// read of Instance() and kept for the life of the process (never destroyed,
// so late users during shutdown still find it). Main thread; no lock.
//   class EventManager : public qorvi::Common::Singleton<EventManager> { ... };
#include <string>

#include "foundation/LogType.h"
#include "foundation/RobotCommonLog.h"

namespace qorvi::Common {

template <class T>
class Singleton {
public:
    static T& Instance() {
        if (!_instance) _instance = new T();
        return *_instance;
    }

    // One log line with the class name as tag; the message is not formatted.
    virtual void Trace(const std::string& cClassName, const std::string& msg, LogType lType) {
        RobotCommonLog::Trace(cClassName, lType, msg);
    }

    virtual ~Singleton() = default;

protected:
    Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    static inline T* _instance = nullptr;
};

}  // namespace qorvi::Common
