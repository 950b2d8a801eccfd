#pragma once
// Gives the heap's free memory back to the system now and then. malloc keeps
// what start-up and the driver's shader compiles freed (tens of megabytes
// when drawing) resident for good. Trimming costs milliseconds, so it is
// done at gaps that double (5, 10, 20 s ... up to 5 minutes: start-up churns
// for a while) and whenever the process grew by a fair amount since the last
// trim; in between, one read of the resident size every few seconds.
#include <cstddef>
#include <functional>

namespace engine {
class Loop;
}

namespace groundscreen {

class HeapTrim {
public:
    struct Options {
        double everySeconds = 5.0;                  // between looks
        std::size_t growthBytes = 16u * 1024 * 1024;  // growth since the last trim that trims again
        double longestGapSeconds = 300.0;             // between trims that no growth called for
    };
    // The process' resident bytes, and the call that returns the heap's free pages.
    using Resident = std::function<std::size_t()>;
    using Trim = std::function<void()>;

    HeapTrim();  // /proc/self/statm and malloc_trim
    HeapTrim(Options options, Resident resident, Trim trim);

    // `now` in seconds of unscaled engine time; true when it trimmed.
    bool OnFrame(double now);
    int trims() const { return trims_; }

    // Looks at the end of each of the loop's frames.
    static void Install(engine::Loop& loop);

private:
    Options options_;
    Resident resident_;
    Trim trim_;
    double next_ = -1.0;       // next look
    double scheduled_ = 0.0;   // next trim whatever the growth
    double gap_ = 0.0;         // to the one after
    std::size_t afterTrim_ = 0;  // resident bytes after the last trim (none yet: 0)
    int trims_ = 0;
};

}  // namespace groundscreen
