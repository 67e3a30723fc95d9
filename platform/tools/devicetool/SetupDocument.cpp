/*
 * Turns the setup document into a list of folders with their files, using expat's callbacks.
 * `frames` holds one entry per open element, pushed by onStart and popped by onEnd, and its top
 * decides what a nested characteristic means. A folder or file is appended when its element opens,
 * so the last folder and its last file are the ones being filled. Parsing accepts whatever paths
 * the document names; checkSetupPaths is a separate pass that has to succeed before they are used.
 */
#include "platform/tools/devicetool/SetupDocument.h"

#include <expat.h>

#include <memory>

#include "platform/tools/devicetool/ToolText.h"

namespace devicetool {
namespace {

// The role of an open element. Other marks one without a role, and characteristics nested directly
// in it get none either, apart from a FileOperation.
enum class Frame { Other, FileOperation, Folder, File, Extract };

struct ParseState {
    XML_Parser parser = nullptr;
    std::vector<Frame> frames;
    std::vector<SetupFolder>* folders = nullptr;
    // Set when a rule of this parser, not of XML, is broken; it stops the parse and takes
    // precedence over expat's message.
    std::string error;
};

// expat passes names and values in turn, ended by a null. A missing attribute reads as "", so
// `present` is what tells it from an empty one: translation="" still counts as given.
const char* attribute(const XML_Char** attributes, const char* name, bool* present = nullptr)
{
    const char* value = nullptr;  // the last one wins
    for (int i = 0; attributes[i]; i += 2) {
        if (std::string_view(attributes[i]) == name)
            value = attributes[i + 1];
    }
    if (present)
        *present = value != nullptr;
    return value ? value : "";
}

Frame startCharacteristic(ParseState& state, const XML_Char** attributes)
{
    bool translated = false;
    attribute(attributes, "translation", &translated);
    const std::string type = attribute(attributes, "type");
    const Frame parent = state.frames.empty() ? Frame::Other : state.frames.back();
    if (equalsNoCase(type, "FileOperation")) {
        // Looks at every open element, not just the parent, so a FileOperation buried under an
        // unknown characteristic inside another is caught as well.
        for (Frame frame : state.frames) {
            if (frame != Frame::Other) {
                state.error = "a FileOperation inside another";
                return Frame::Other;
            }
        }
        return Frame::FileOperation;
    }
    std::vector<SetupFolder>& folders = *state.folders;
    switch (parent) {
    case Frame::FileOperation:
        if (!translated)
            return Frame::Other;
        folders.push_back(SetupFolder {fromUtf8(type), false, false, {}});
        return Frame::Folder;
    case Frame::Folder:
        // These two words are tested before `translated`, so they are flags of the folder even
        // when they carry a translation attribute, never file names.
        if (equalsNoCase(type, "MakeDir"))
            folders.back().make = true;
        else if (equalsNoCase(type, "Delete"))
            folders.back().remove = true;
        else if (translated) {
            folders.back().files.push_back(SetupFile {fromUtf8(type), {}, false});
            return Frame::File;
        }
        return Frame::Other;
    case Frame::File:
        // Extract sets no flag, because a file is placed unless a Delete says otherwise; the frame
        // only lets the Source parm be recognized.
        if (equalsNoCase(type, "Extract"))
            return Frame::Extract;
        if (equalsNoCase(type, "Delete"))
            folders.back().files.back().remove = true;
        return Frame::Other;
    default:
        return Frame::Other;
    }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& state = *static_cast<ParseState*>(data);
    Frame frame = Frame::Other;
    const std::string_view element(name);
    if (element == "characteristic") {
        frame = startCharacteristic(state, attributes);
    } else if (element == "parm" && !state.frames.empty() && state.frames.back() == Frame::Extract) {
        if (equalsNoCase(std::string_view(attribute(attributes, "name")), "Source"))
            state.folders->back().files.back().source = fromUtf8(attribute(attributes, "value"));
    }
    if (!state.error.empty()) {
        // XML_FALSE makes the stop final, so XML_Parse returns an error.
        XML_StopParser(state.parser, XML_FALSE);
        return;
    }
    state.frames.push_back(frame);
}

void XMLCALL onEnd(void* data, const XML_Char*)
{
    auto& state = *static_cast<ParseState*>(data);
    // After a stop, expat may still report the end of an empty element whose frame was never
    // pushed, hence the test.
    if (!state.frames.empty())
        state.frames.pop_back();
}

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

bool isFolderComponentSound(std::u16string_view component)
{
    // Empty components pass, since the leading backslash of a device path produces one.
    return component != u"." && component != u"..";
}

}  // namespace

bool parseSetupDocument(std::string_view bytes, std::vector<SetupFolder>& folders, std::string& reason)
{
    std::string text(bytes);
    // Markup starts with an ASCII character, so a zero second byte shows two-byte units: "<" is 3C
    // 00.
    if (bytes.size() >= 2 && bytes[1] == '\0') {
        std::u16string wide(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                            static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        if (!wide.empty() && wide.front() == u'\xFEFF')
            wide.erase(0, 1);
        text = toUtf8(wide);
    }
    // Naming the encoding overrides the document's own declaration, which may still say UTF-16
    // although the text has been converted.
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
    if (!parser) {
        reason = "out of memory";
        return false;
    }
    ParseState state;
    state.parser = parser.get();
    // Folders are appended as they are met, so after a failure the caller's list may hold part of
    // the document.
    state.folders = &folders;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    // The whole text goes in as the final piece, so a document that is cut short is an error.
    if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK) {
        reason = !state.error.empty() ? state.error : XML_ErrorString(XML_GetErrorCode(parser.get()));
        return false;
    }
    return true;
}

bool checkSetupPaths(const std::vector<SetupFolder>& folders, std::string& reason)
{
    for (const SetupFolder& folder : folders) {
        const std::u16string& path = folder.path;
        bool sound = path.find_first_of(u"/:") == std::u16string::npos;
        // "\App\.." is split into "", "App" and "..", and the last one fails. The `<=` lets a
        // trailing backslash end in one more empty component.
        for (size_t start = 0; sound && start <= path.size();) {
            size_t end = path.find(u'\\', start);
            if (end == std::u16string::npos)
                end = path.size();
            sound = isFolderComponentSound(std::u16string_view(path).substr(start, end - start));
            start = end + 1;
        }
        if (!sound) {
            reason = "folder \"" + toUtf8(path) + "\" leaves the device";
            return false;
        }
        for (const SetupFile& file : folder.files) {
            // The installer joins folder, backslash and name, so a separator inside the name would
            // bring in components that the folder check never saw.
            if (file.name.empty() || file.name.find_first_of(u"\\/:") != std::u16string::npos ||
                !isFolderComponentSound(file.name)) {
                reason = "file name \"" + toUtf8(file.name) + "\" is not a plain name";
                return false;
            }
        }
    }
    return true;
}

}  // namespace devicetool
