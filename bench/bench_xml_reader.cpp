// XmlReader against expat on a 20 MB document (or KX_BENCH_MIB) of the kind XmlWriter writes.
#include <expat.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/DataSize.h"
#include "bench/PeerRatio.h"
#include "zellibs/zelutils/xml/MemoryStream.h"
#include "zellibs/zelutils/xml/XmlReader.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

namespace {

// Features with files, registry values and shortcuts, as a large project description holds.
const std::vector<BYTE>& document()
{
    // Built by the lambda on the first call and kept, so both benchmarks parse the very same
    // bytes. Each calls this before its timed loop, which keeps the generation out of the measured
    // time.
    static const std::vector<BYTE> bytes = [] {
        const size_t size = benchDataBytes(20u * 1000 * 1000);
        std::vector<BYTE> out;
        MemoryStream stream(out, false);
        XmlWriter writer(stream, true);
        writer.startElement("Project");
        writer.addAttribute("Name", u"Benchmark \u00C9dition");
        // The size is tested only between features, so the document ends with a whole feature and
        // may run past the requested size by part of one.
        for (int feature = 0; out.size() < size; ++feature) {
            std::u16string number(u"0000");
            // Fills the four digits from the right: feature 123 becomes "0123". Higher digits are
            // dropped, so feature 10000 is "0000" again and the ids repeat in a very large
            // document.
            for (int i = 3, v = feature; i >= 0; --i, v /= 10)
                number[static_cast<size_t>(i)] = static_cast<char16_t>(u'0' + v % 10);
            writer.startElement("Feature");
            writer.addAttribute("Id", (u"F" + number).c_str());
            // The ampersand here and the angle brackets in the description must be escaped in the
            // output, and the dash takes three bytes in UTF-8, so both parsers also meet entities
            // and multi-byte characters.
            writer.addAttribute("Title", (u"Feature & tools \u2013 " + number).c_str());
            writer.addNarrowAttribute("Default", "Yes");
            writer.startElement("Description");
            writer.writeText((u"Tools for the device <" + number + u"> with \"quoted\" notes").c_str());
            writer.endElement("Description");
            for (int file = 0; file < 20; ++file) {
                writer.startElement("File");
                writer.addAttribute("Source", (u"bin\\release\\module_" + number + u".dll").c_str());
                writer.addAttribute("Target", (u"%InstallDir%\\Program Files\\Module " + number + u".dll").c_str());
                writer.addAttribute("Size", u"1048576");
                writer.addAttribute("Sha1", u"A9993E364706816ABA3E25717850C26C9CD0D89D");
                writer.endElement("File");
            }
            writer.startElement("Registry");
            writer.addAttribute("Key", u"HKLM\\Software\\Vendor\\Product");
            writer.writeText(u"value data");
            writer.endElement("Registry");
            writer.endElement("Feature");
        }
        writer.endElement("Project");
        return out;
    }();
    return bytes;
}

// Adds up the lengths of values and texts in UTF-16 units, while the expat side counts UTF-8
// bytes, so the two totals differ for the same document: the dash in a title is 1 here and 3
// there.
class CountingHandler : public XmlHandler {
public:
    size_t elements = 0;
    size_t units = 0;
    bool startElement(std::string_view, std::span<const XmlAttribute> attributes, const CString& text) override
    {
        ++elements;
        for (const XmlAttribute& a : attributes)
            units += a.value.str().size();
        units += text.str().size();
        return true;
    }
    bool endElement(std::string_view) override { return true; }
};

void XmlReaderOurs(benchmark::State& state)
{
    const auto& doc = document();
    for (auto _ : state) {
        // Reader and handler are made anew in each iteration, so their setup is timed, as the
        // parser's creation is on the expat side.
        XmlReader reader;
        CountingHandler handler;
        reader.setBuffer(doc.data(), doc.size());
        if (!reader.parse(handler))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.units);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

struct ExpatCounts {
    size_t elements = 0;
    size_t bytes = 0;
};

void XMLCALL expatStart(void* data, const XML_Char*, const XML_Char** attributes)
{
    auto* counts = static_cast<ExpatCounts*>(data);
    ++counts->elements;
    // Expat passes names and values alternately, ended by a null: the value stands at i + 1, and
    // Size="1048576" adds 7.
    for (int i = 0; attributes[i]; i += 2)
        counts->bytes += std::strlen(attributes[i + 1]);
}

void XMLCALL expatEnd(void*, const XML_Char*) { }

void XMLCALL expatText(void* data, const XML_Char*, int length)
{
    // Expat may split one text over several calls and does not null-terminate it, so the given
    // lengths are summed.
    static_cast<ExpatCounts*>(data)->bytes += static_cast<size_t>(length);
}

void XmlReaderExpat(benchmark::State& state)
{
    const auto& doc = document();
    for (auto _ : state) {
        ExpatCounts counts;
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetUserData(parser, &counts);
        XML_SetElementHandler(parser, expatStart, expatEnd);
        XML_SetCharacterDataHandler(parser, expatText);
        // The whole document goes in as one final chunk (the last argument), so an element left
        // open would be an error.
        if (XML_Parse(parser, reinterpret_cast<const char*>(doc.data()), static_cast<int>(doc.size()), 1) !=
            XML_STATUS_OK)
            state.SkipWithError("expat failed");
        // Reached after a failed parse too, since SkipWithError does not leave the loop body.
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(counts.bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

BENCHMARK(XmlReaderOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlReaderExpat)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The names must match the registered benchmarks, ours first and its peer second.
    return runWithRatios(argc, argv, {{"XmlReaderOurs", "XmlReaderExpat"}});
}
