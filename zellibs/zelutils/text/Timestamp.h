// A 16-byte time value: signed seconds, then a double that orders values with equal seconds.
#pragma once

#include <cstdint>

class Timestamp {
public:
    Timestamp() = default;
    explicit Timestamp(std::int64_t seconds) : seconds_(seconds) { }

    // Seconds first; the double decides only between equal seconds.
    bool isLess(const Timestamp& other) const;
    bool isGreater(const Timestamp& other) const;

    std::int64_t getSeconds() const { return seconds_; }
    void setZero();

private:
    std::int64_t seconds_ = 0;
    double fraction_ = 0.0;
};

static_assert(sizeof(Timestamp) == 16, "Timestamp is stored as 16 bytes");
