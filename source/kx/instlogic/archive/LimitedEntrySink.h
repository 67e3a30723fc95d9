// A sink that takes at most the announced size, and a stream without a recorded size up to a
// limit; a larger announced size is refused, and every later write and the end then fail. What it
// takes goes on to `take`.
#pragma once

#include <cstdint>

#include "source/kx/instlogic/archive/EntrySink.h"

class LimitedEntrySink : public EntrySink {
public:
    explicit LimitedEntrySink(std::uint64_t limit) : limit_(limit) { }

    void begin(std::uint64_t size) override;
    // False beyond the announced size (or the limit), after a refused size, before begin, and
    // where `take` refuses.
    bool write(DWORD count, const std::uint8_t* bytes) override;
    // True when every announced byte arrived; for an unrecorded size, when nothing was refused.
    bool end() override;

protected:
    // At begin, before any bytes: `accepted` is false for a refused size.
    virtual void started(std::uint64_t size, bool accepted) = 0;
    virtual bool take(DWORD count, const std::uint8_t* bytes) = 0;

private:
    std::uint64_t limit_;
    std::uint64_t announced_ = 0;
    std::uint64_t taken_ = 0;
    bool begun_ = false;
    bool failed_ = false;
};
