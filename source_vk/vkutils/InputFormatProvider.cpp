/*
 * Supplies fixed answers through one shared, stateless object, so callers depend on the interface
 * alone.
 */
#include "source_vk/vkutils/InputFormatProvider.h"

namespace {

class DefaultInputFormats final : public InputFormatProvider {
public:
    std::int32_t inputFormat1() const override { return 1; }
    std::int32_t inputFormat2() const override { return 5; }
    std::int32_t inputFormat3() const override { return 5; }
    std::int32_t inputFormat4() const override { return 0; }
    std::int32_t inputFormat5() const override { return 0; }
    std::int32_t inputFormat6() const override { return 0; }
    std::int32_t inputFormat7() const override { return 0; }
};

}  // namespace

const InputFormatProvider& getInputFormatProvider()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // but never delete it.
    static const DefaultInputFormats formats;
    return formats;
}
