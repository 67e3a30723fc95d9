// Build tool: turns resource descriptions (see ResourceScript.h) into the C++ source of a resource
// module. Usage: kx_resource_compiler FUNCTION OUTPUT.cpp DESCRIPTION...
// The output defines `HINSTANCE FUNCTION()`, which registers the module on first use.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/resources/ResourceScript.h"

namespace {

using platform::ui::NameOrOrdinal;

// Gathers the resources of one or more descriptions as typed, named byte blocks and prints them as
// C++ source. Each description is parsed, its dialogs and menus are turned into binary templates
// and its listed files are read whole; the blocks are then checked for duplicates across the run.
// Only when all of that has succeeded is the source built in memory and put in place of the output
// file. A failure prints one message and ends the run with exit code 1, before the old output is
// replaced.
struct Blob {
    WORD type;
    NameOrOrdinal name;
    std::vector<BYTE> bytes;
};

bool readFile(const std::filesystem::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Spells the text as a u"" literal in plain ASCII. A hex escape in C++ takes in as many hex digits
// as follow, so the literal is closed and reopened after each one: é followed by a becomes u"\xe9"
// u"a", which the compiler joins again, where u"\xe9a" would be a single character.
std::string wideLiteral(const std::u16string& text)
{
    std::ostringstream out;
    out << "u\"";
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\')
            out << '\\' << static_cast<char>(c);
        else if (c >= 0x20 && c < 0x7F)
            out << static_cast<char>(c);
        else
            out << "\\x" << std::hex << static_cast<unsigned>(c) << std::dec << "\" u\"";
    }
    out << "\"";
    return out.str();
}

// Appends to blobs and may already have added some when it returns false, so the caller must give
// up the whole list then.
bool collect(const std::filesystem::path& description, std::vector<Blob>& blobs)
{
    std::string text;
    if (!readFile(description, text)) {
        std::fprintf(stderr, "%s: cannot be read\n", description.string().c_str());
        return false;
    }
    platform::ui::ResourceScript script;
    std::string error;
    if (!platform::ui::parseResourceScript(text, script, error)) {
        std::fprintf(stderr, "%s: %s\n", description.string().c_str(), error.c_str());
        return false;
    }
    for (const auto& dialog : script.dialogs)
        blobs.push_back(Blob {kResourceDialog, dialog.name, platform::ui::writeDialogTemplate(dialog.description)});
    for (const auto& menu : script.menus)
        blobs.push_back(Blob {kResourceMenu, menu.name, platform::ui::writeMenuTemplate(menu.items)});
    for (const auto& file : script.files) {
        std::string bytes;
        // File paths are taken relative to the description's own folder, not the working
        // directory; an absolute path replaces that folder.
        const std::filesystem::path path = description.parent_path() / file.path;
        if (!readFile(path, bytes)) {
            std::fprintf(stderr, "%s: %s cannot be read\n", description.string().c_str(), path.string().c_str());
            return false;
        }
        blobs.push_back(Blob {file.type, file.name, std::vector<BYTE>(bytes.begin(), bytes.end())});
    }
    return true;
}

void write(std::ostream& out, const std::string& function, const std::vector<Blob>& blobs)
{
    out << "// Made by the resource compiler from the resource descriptions; not to be edited.\n"
        << "#include <memory>\n\n#include \"platform/ui/resources/ResourceApi.h\"\n\nnamespace {\n";
    for (size_t i = 0; i < blobs.size(); ++i) {
        out << "const BYTE blob" << i << "[] = {";
        // A line break goes before bytes 0, 24, 48 and so on. The cast matters: a BYTE streamed
        // directly would come out as a character, not as a number.
        for (size_t k = 0; k < blobs[i].bytes.size(); ++k)
            out << (k % 24 ? "" : "\n    ") << static_cast<unsigned>(blobs[i].bytes[k]) << ",";
        out << "\n};\n";
    }
    // The arrays sit in an unnamed namespace, so several generated modules can each have a blob0
    // in one program. The static inside the function makes registration run once, on the first
    // call.
    out << "}  // namespace\n\nHINSTANCE " << function << "()\n{\n    static const HINSTANCE module = [] {\n"
        << "        auto resources = std::make_shared<platform::ui::ResourceModule>();\n";
    for (size_t i = 0; i < blobs.size(); ++i) {
        // The index ties this entry to the array printed above, so both loops must walk the list
        // in the same order.
        out << "        resources->add(platform::ui::Resource {" << blobs[i].type << ", " << blobs[i].name.ordinal
            << ", " << wideLiteral(blobs[i].name.name) << ", blob" << i << ", sizeof(blob" << i << ")});\n";
    }
    out << "        return platform::ui::registerResourceModule(resources);\n    }();\n    return module;\n}\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FUNCTION OUTPUT.cpp DESCRIPTION...\n", argv[0]);
        return 2;
    }
    std::vector<Blob> blobs;
    // A resource listed by two descriptions of one module would shadow the other's: refused.
    std::map<std::tuple<WORD, WORD, std::u16string>, std::string> listedBy;
    for (int i = 3; i < argc; ++i) {
        // Marks where this description's blobs begin, so that just the new ones are checked
        // against those listed so far. A repeat inside one description is caught too.
        const size_t first = blobs.size();
        if (!collect(argv[i], blobs))
            return 1;
        for (size_t k = first; k < blobs.size(); ++k) {
            const Blob& blob = blobs[k];
            const auto [at, added] = listedBy.emplace(
                    std::make_tuple(blob.type, blob.name.ordinal, blob.name.name), std::string(argv[i]));
            if (!added) {
                // A zero ordinal means the resource goes by its name, so the message shows
                // whichever of the two identifies it.
                std::fprintf(stderr, "%s: resource %s of type %u is also listed in %s\n", argv[i],
                             blob.name.ordinal ? std::to_string(blob.name.ordinal).c_str()
                                               : platform::utf16ToUtf8Lossy(blob.name.name).c_str(),
                             static_cast<unsigned>(blob.type), at->second.c_str());
                return 1;
            }
        }
    }
    std::ostringstream source;
    write(source, argv[1], blobs);
    // Written beside the target and renamed at the end, so a failed write never leaves a
    // half-finished output for the build to pick up.
    const std::string temporary = std::string(argv[2]) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << source.str();
        // A stream that failed to open or to write stays failed, so this one test covers opening,
        // writing and flushing. The block then closes the file before the rename, which Windows
        // may refuse for an open file.
        if (!out.flush()) {
            std::fprintf(stderr, "%s: cannot be written\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, argv[2], ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", argv[2], ec.message().c_str());
        return 1;
    }
    return 0;
}
