/*
 * Reads and writes the small XML record of an installation's language and theme. On reading, the
 * XML reader hands each element to a handler, which sets the values directly in the
 * InstallerConfigFile. On saving, the document is built in memory first and reaches the disk only
 * when it is complete.
 */
#include "source/kx/instlogic/registration/InstallerConfigFile.h"

#include "zellibs/zelutils/fs/FileFunctions.h"

#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/ThemeNames.h"
#include "source/kx/core/model/languages/LanguageNames.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/MemoryStream.h"
#include "zellibs/zelutils/xml/XmlReader.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

namespace {

// Gets an element's text together with its name, so no state is kept between elements. Values are
// stored as they arrive: when a later element is refused, a language already taken stays set
// although read returns false.
class ConfigFileHandler : public XmlHandler {
public:
    explicit ConfigFileHandler(InstallerConfigFile& file) : file_(file) { }

    bool startElement(std::string_view name, std::span<const XmlAttribute>, const CString& text) override
    {
        // Counts unknown elements too, so a document with only an empty "data" counts 1 and is
        // accepted with both values unchanged.
        ++elements_;
        if (xmlNameEquals(name, "Lang")) {
            if (!file_.setLanguageFromCultureName(text)) {
                LogPrintf(u"_config.xml: unknown language \"%s\"", text.GetString());
                return false;
            }
        } else if (xmlNameEquals(name, "Theme")) {
            const std::int32_t theme = themeIdFromName(text);
            if (theme == THEME_NONE) {
                LogPrintf(u"_config.xml: the theme \"%s\" is no theme", text.GetString());
                return false;
            }
            file_.setTheme(theme);
        }
        return true;
    }
    bool endElement(std::string_view) override { return true; }
    int elements() const { return elements_; }

private:
    InstallerConfigFile& file_;
    int elements_ = 0;
};

}  // namespace

bool InstallerConfigFile::setLanguageFromCultureName(const CString& name)
{
    // Looked up into a local first, so that an unknown name leaves language_ as it was.
    std::uint16_t lcid = 0;
    if (!lcidFromCultureName(name, lcid))
        return false;
    language_ = lcid;
    return true;
}

bool InstallerConfigFile::read(const std::vector<BYTE>& bytes)
{
    if (bytes.empty()) {
        LogPrintf(u"_config.xml: empty");
        return false;
    }
    XmlReader reader;
    ConfigFileHandler handler(*this);
    // A file cut down to its first bytes holds no element at all: that is no record either.
    if (!reader.setBuffer(bytes.data(), bytes.size()) || !reader.parse(handler) || handler.elements() == 0) {
        LogPrintf(u"_config.xml: not read");
        return false;
    }
    return true;
}

bool InstallerConfigFile::write(ByteStream& stream) const
{
    CString culture;
    // Checked before the writer exists, so a refusal leaves the stream untouched. A new object is
    // refused until a language is set, as language_ starts at 0; theme_ also starts at 0, but that
    // is a real theme.
    if (language_ == 0 || theme_ == THEME_NONE || !getCultureName(language_, culture)) {
        LogPrintf(u"_config.xml: nothing to write (language %u, theme %d)", static_cast<unsigned>(language_),
                  static_cast<int>(theme_));
        return false;
    }
    XmlWriter writer(stream, true);
    writer.startElement("data");
    writer.startElement("Lang");
    writer.writeText(culture.GetString());
    writer.endElement("Lang");
    writer.startElement("Theme");
    writer.writeText(themeName(theme_).GetString());
    writer.endElement("Theme");
    writer.endElement("data");
    return true;
}

bool InstallerConfigFile::save(const CString& path) const
{
    std::vector<BYTE> bytes;
    {
        // A refusal by write returns here, before the file on disk is touched.
        MemoryStream stream(bytes, false);
        if (!write(stream))
            return false;
    }  // the writer has flushed into the buffer
    // Whole or not at all: a run killed while saving leaves the previous file.
    if (!replaceWholeFile(path, bytes.data(), bytes.size())) {
        LogPrintf(u"_config.xml: cannot write %s", path.GetString());
        return false;
    }
    return true;
}
