// Feeds arbitrary bytes to XmlReader with a handler that looks at everything it is given, whole
// and again in three pieces cut where the input's length says: both readings see the same events
// and give the same answer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

class TouchingHandler : public XmlHandler {
public:
    size_t sum = 0;
    size_t events = 0;
    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) override
    {
        ++events;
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
        ++events;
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
    TouchingHandler whole;
    const bool read = reader.setBuffer(copy.empty() ? "" : static_cast<const void*>(copy.data()), copy.size()) &&
                      reader.parse(whole);

    // Each piece in a buffer of its own size too.
    const size_t first = size == 0 ? 0 : (size * 7919) % (size + 1);
    const size_t second = first + (size - first) / 2;
    TouchingHandler pieces;
    XmlReader pieceReader;
    pieceReader.begin();
    bool fed = true;
    size_t from = 0;
    for (const size_t to : {first, second, size}) {
        const std::vector<std::uint8_t> piece(data + from, data + to);
        fed = fed && pieceReader.feed(pieces, piece.data(), piece.size());
        from = to;
    }
    fed = fed && pieceReader.finish(pieces);
    check(fed == read && pieces.sum == whole.sum && pieces.events == whole.events);
    return 0;
}
