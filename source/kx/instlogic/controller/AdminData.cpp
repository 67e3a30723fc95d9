/*
 * Holds the administrative settings of an installation and moves them to and from an XML document.
 * Saving builds the whole document in memory before a file is touched; loading reads the file into
 * memory and lets an XML handler work on this object. Reading and parsing are separate steps, so
 * that a caller can tell an unreadable file from one with unusable content. The device access
 * given to the constructor serves both directions.
 */
#include "source/kx/instlogic/controller/AdminData.h"

#include "zellibs/zelutils/fs/FileFunctions.h"

#include <utility>

#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/xml/InstallDataXmlWriter.h"
#include "source/kx/instlogic/controller/AdminDataXmlHandler.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/MemoryStream.h"
#include "zellibs/zelutils/xml/XmlReader.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

namespace {

constexpr DWORD kMoveReplaceExisting = 1;

const char* yesNo(bool value)
{
    return value ? "Yes" : "No";
}

// The number is formatted as text first, because the attribute is written from a string.
void addDecimal(XmlWriter& writer, const char* name, int value)
{
    CString text;
    text.Format(u"%d", value);
    writer.addAttribute(name, text.GetString());
}

// The new content goes to "<path>.tmp" first; only a complete copy takes the file's place. When
// the device access cannot replace in one move, the old file steps aside to "<path>.old" for the
// moment of the swap and comes back when the swap fails.
}  // namespace

AdminData::AdminData(std::shared_ptr<HalInterface> hal) : hal_(std::move(hal)) { }

AdminData::~AdminData() = default;

void AdminData::setRebootInfo(int wizardMode, int startingPage)
{
    wizardMode_ = wizardMode;
    startingPage_ = startingPage;
}

void AdminData::getRebootInfo(int& wizardMode, int& startingPage) const
{
    wizardMode = wizardMode_;
    startingPage = startingPage_;
}

// The direction and the path belong together and are written side by side in the FullBackup
// element.
void AdminData::setFullBackup(bool restore, const CString& path)
{
    fullBackupRestore_ = restore;
    fullBackupPath_ = path;
}

void AdminData::getFullBackup(bool& restore, CString& path) const
{
    restore = fullBackupRestore_;
    path = fullBackupPath_;
}

// Replaces the content of the buffer with the complete document. Elements are closed in the
// reverse order of their opening, so a new section has to end before the next one starts, and the
// root element comes last.
void AdminData::writeXml(std::vector<BYTE>& bytes) const
{
    // The stream fills this buffer, so what a caller left in it must go first.
    bytes.clear();
    MemoryStream stream(bytes, false);
    XmlWriter writer(stream, true);
    writer.startElement("AdministrativeData");

    CString language;
    // The language is stored as its number, not as a name.
    language.Format(u"%d", static_cast<int>(language_));
    writer.startElement("Language");
    writer.writeText(language.GetString());
    writer.endElement("Language");

    writer.startElement("Destination");
    writer.addNarrowAttribute("IsTethered", yesNo(tethered_));
    writer.addAttribute("TargetPlatform", platformName(targetPlatform_, false).GetString());
    writer.addAttribute("TargetDir", targetFolder_.GetString());
    writer.addNarrowAttribute("WipeOldInst", yesNo(wipeOldInstallation_));
    writer.addNarrowAttribute("IsForAnyone", yesNo(forAnyone_));
    writer.endElement("Destination");

    writer.startElement("Misc");
    writer.addNarrowAttribute("UseOnlineFeature", yesNo(useOnlineFeature_));
    writer.addNarrowAttribute("RevertToPreviousRevision", yesNo(revertToPreviousRevision_));
    writer.endElement("Misc");

    writer.startElement("FeaturesToInstall");
    // Each feature gets an element of its own; without features the enclosing element is still
    // written, just empty.
    for (const CString& feature : features_) {
        writer.startElement("Feature");
        writer.writeText(feature.GetString());
        writer.endElement("Feature");
    }
    writer.endElement("FeaturesToInstall");

    writeInstallerVariablesXml(writer, *this);

    writer.startElement("FullBackup");
    writer.addNarrowAttribute("Restore", yesNo(fullBackupRestore_));
    writer.addAttribute("Path", fullBackupPath_.GetString());
    writer.endElement("FullBackup");

    writer.startElement("RebootInfo");
    // The revision comes from a constant rather than from a field, so a saved document carries the
    // number of the program that wrote it.
    addDecimal(writer, "Revision", ADMIN_DATA_REVISION);
    addDecimal(writer, "WizardMode", wizardMode_);
    addDecimal(writer, "StartingPage", startingPage_);
    writer.endElement("RebootInfo");

    writer.endElement("AdministrativeData");
}

bool AdminData::save(const CString& path) const
{
    if (!hal_)
        return false;
    std::vector<BYTE> bytes;
    writeXml(bytes);
    // Whole or not at all: a run killed while saving leaves the previous settings.
    if (!replaceWholeFile(path, bytes.data(), bytes.size()))
        return false;
    // By now the content is in place, so failing to open the file to other users is logged but
    // does not turn the save into a failure.
    if (!hal_->setFileForEveryone(path, false))
        LogPrintf(u"Could not open %s to every user", path.GetString());
    return true;
}

// The handler receives this object itself, and nothing here puts earlier values back when parsing
// stops halfway; after false the settings should not be relied on.
bool AdminData::parse(const std::vector<BYTE>& bytes)
{
    if (bytes.empty())
        return false;
    XmlReader reader;
    if (!reader.setBuffer(bytes.data(), bytes.size()))
        return false;
    AdminDataXmlHandler handler(*this);
    if (!reader.parse(handler))
        return false;
    // The parser may finish without error and still have met no element, which must not pass for
    // loaded settings.
    if (!handler.sawRoot()) {
        LogPrintf(u"Administrative data: the document has no elements");
        return false;
    }
    return true;
}

bool AdminData::load(const CString& path, bool& invalid)
{
    // Cleared at the start, so it is true only when the file was read and its content was then
    // refused.
    invalid = false;
    std::vector<BYTE> bytes;
    // An empty file reads as a failed read: it is not found data, not wrong data.
    if (!readWholeFile(hal_, bytes, path)) {
        LogPrintf(u"Cannot read the administrative data %s", path.GetString());
        return false;
    }
    if (!parse(bytes)) {
        LogPrintf(u"The administrative data %s is not valid", path.GetString());
        invalid = true;
        return false;
    }
    return true;
}

// Takes the flag that load sets, and makes sense only after load has returned false.
int adminDataFailureCode(bool invalid)
{
    return invalid ? ADMIN_DATA_INCOMPATIBLE : ADMIN_DATA_NOT_READABLE;
}

CString getPreviousSettingsPath(const CString& deploymentFolder)
{
    return joinPath(deploymentFolder, u"PreviousSettings.xml");
}
