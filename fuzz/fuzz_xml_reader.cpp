// Feeds arbitrary bytes to XmlReader with a handler that looks at everything it is given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

class TouchingHandler : public XmlHandler {
public:
    size_t sum = 0;
    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) override
    {
        touch(name);
        for (const XmlAttribute& a : attributes) {
            touch(a.name);
            for (char16_t u : a.value.str())
                sum += u;
        }
        for (char16_t u : text.str())
            sum += u;
        // Refuse now and then, so that the paths after a handler's refusal are taken too.
        return name.size() != 7;
    }
    bool endElement(std::string_view name) override
    {
        touch(name);
        return true;
    }

private:
    void touch(std::string_view s)
    {
        for (char c : s)
            sum += static_cast<unsigned char>(c);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past its end is caught.
    std::vector<std::uint8_t> copy(data, data + size);
    XmlReader reader;
    TouchingHandler handler;
    if (reader.setBuffer(copy.data(), copy.size()))
        reader.parse(handler);
    return 0;
}
