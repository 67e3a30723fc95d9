// The input formats the field software configures (coordinates, angles, distances, ...), as the
// soft keyboards and the themed edit ask them to pick a keyboard for a field.
#pragma once

#include <cstdint>

// Seven answers, each a small code of the field software. The soft keyboard host reads the first
// five to choose between the numeric layouts of an input kind.
class InputFormatProvider {
public:
    virtual ~InputFormatProvider() = default;
    virtual std::int32_t inputFormat1() const = 0;
    virtual std::int32_t inputFormat2() const = 0;
    virtual std::int32_t inputFormat3() const = 0;
    virtual std::int32_t inputFormat4() const = 0;
    virtual std::int32_t inputFormat5() const = 0;
    virtual std::int32_t inputFormat6() const = 0;
    virtual std::int32_t inputFormat7() const = 0;
};

// The process-wide provider. The installer configures no formats: it answers 1, 5, 5, 0, 0, 0, 0.
const InputFormatProvider& getInputFormatProvider();
