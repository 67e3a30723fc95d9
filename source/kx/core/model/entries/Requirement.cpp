/*
 * Fills a requirement from its XML definition. The reader walks the buffer and calls a handler for
 * each element, and the handler writes straight into the requirement, so parameters are added to
 * those already there and stay even if a later part of the document is refused.
 */
#include "source/kx/core/model/entries/Requirement.h"

#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

class RequirementDefinitionHandler : public XmlHandler {
public:
    explicit RequirementDefinitionHandler(Requirement& requirement) : requirement_(requirement) { }

    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) override
    {
        if (xmlNameEquals(name, "Requirement"))
            return readRequirement(attributes);
        // The element's text comes with its start call, so nothing has to be collected until the
        // end call.
        if (xmlNameEquals(name, "Parameter") && !text.IsEmpty())
            requirement_.addParameter(text);
        return true;
    }
    bool endElement(std::string_view) override { return true; }

private:
    bool readRequirement(std::span<const XmlAttribute> attributes)
    {
        // Values are gathered in locals first, since attributes may come in either order and a
        // refused element must leave the requirement's prompt and platforms as they were.
        CString prompt;
        PlatformMask platforms = PLATFORM_MASK_ALL;
        for (const XmlAttribute& attribute : attributes) {
            if (xmlNameEquals(attribute.name, "FullName"))
                prompt = attribute.value;
            else if (xmlNameEquals(attribute.name, "Platforms"))
                platforms = platformMaskFromNames(attribute.value);
        }
        if (prompt.IsEmpty()) {
            LogPrintf(u"Requirement definition without a FullName");
            return false;
        }
        requirement_.setPrompt(prompt);
        requirement_.setPlatformMask(platforms);
        return true;
    }

    Requirement& requirement_;
};

}  // namespace

bool Requirement::readDefinition(const std::vector<BYTE>& buffer)
{
    XmlReader reader;
    RequirementDefinitionHandler handler(*this);
    // The order matters: the buffer is handed over only when it holds bytes, and parsing starts
    // only once the reader has accepted it.
    if (buffer.empty() || !reader.setBuffer(buffer.data(), buffer.size()) || !reader.parse(handler)) {
        LogPrintf(u"Requirement %s: the definition cannot be read (%d bytes)", getName().GetString(),
                  static_cast<int>(buffer.size()));
        return false;
    }
    return true;
}
