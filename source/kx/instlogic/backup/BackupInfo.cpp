/*
 * Writes and reads the small XML document that describes a full backup. Writing goes straight
 * through an XmlWriter into the caller's byte vector; the overload for a run only gathers the
 * version and feature names and passes them on. Reading feeds the elements to a handler that fills
 * a BackupInfo, whose version then decides whether the document counts.
 */
#include "source/kx/instlogic/backup/BackupInfo.h"

#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "zellibs/zelutils/xml/MemoryStream.h"
#include "zellibs/zelutils/xml/XmlReader.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

namespace {

// Leading blanks, an optional sign and the decimal digits that follow; 0 when there are none or
// the number leaves the int range.
int decimalValue(const CString& text)
{
    const std::u16string& s = text.str();
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n'))
        ++i;
    const bool negative = i < s.size() && s[i] == u'-';
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    long long value = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        value = value * 10 + (s[i] - u'0');
        // Tested after each digit, so the long long never comes near overflowing: 2147483647 is
        // accepted, 2147483648 gives 0.
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

// Recognizes elements by name alone, wherever they are nested. A repeated version element replaces
// the earlier value, while each "Feature" adds to the list. Returning the result of parseVersion
// is what makes a malformed program version fail the whole parse.
class InfoHandler : public XmlHandler {
public:
    explicit InfoHandler(BackupInfo& info) : info_(info) { }

    bool startElement(std::string_view name, std::span<const XmlAttribute>, const CString& text) override
    {
        if (xmlNameEquals(name, "BackupVersion"))
            info_.backupVersion = decimalValue(text);
        else if (xmlNameEquals(name, "ProgramVersion"))
            return parseVersion(info_.programVersion, text);
        else if (xmlNameEquals(name, "Feature"))
            info_.features.push_back(text);
        return true;
    }
    bool endElement(std::string_view) override { return true; }

private:
    BackupInfo& info_;
};

}  // namespace

void writeBackupInfo(const VersionNumber& programVersion, const std::vector<CString>& features,
                     std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    MemoryStream stream(bytes, false);
    XmlWriter writer(stream, true);
    writer.startElement("info");
    writer.startElement("BackupVersion");
    writer.writeNarrowText("1");
    writer.endElement("BackupVersion");
    writer.startElement("ProgramVersion");
    writer.writeText(versionToString(programVersion));
    writer.endElement("ProgramVersion");
    writer.startElement("Features");
    for (const CString& feature : features) {
        writer.startElement("Feature");
        writer.writeText(feature);
        writer.endElement("Feature");
    }
    writer.endElement("Features");
    writer.endElement("info");
}

bool parseBackupInfo(const std::vector<std::uint8_t>& bytes, BackupInfo& info)
{
    // Needed for a reused object: features are appended, and a leftover version would hide that
    // the document has none. After a false result info may be partly filled.
    info = BackupInfo();
    XmlReader reader;
    InfoHandler handler(info);
    return reader.setBuffer(bytes.data(), bytes.size()) && reader.parse(handler) && info.backupVersion != 0;
}

void writeBackupInfo(FeatureServices& run, std::vector<std::uint8_t>& bytes)
{
    std::vector<CString> features;
    for (const auto& feature : run.getSelectedFeatures())
        features.push_back(feature->getName());
    writeBackupInfo(run.getInstallData()->getProperties().getProgramVersion(), features, bytes);
}
