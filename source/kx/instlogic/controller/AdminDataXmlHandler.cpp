/*
 * Fills an AdminData from the XML reader's element events. The first element must be the root;
 * after it, start events are dispatched by name. Most elements are stored as soon as they start,
 * but an InstallerVariable is held in pendingVariable_ while its Definition elements arrive, and
 * joins the variable table at its end event. A false return means the document is refused, with
 * the reason logged, and what was stored up to then stays in the AdminData.
 */
#include "source/kx/instlogic/controller/AdminDataXmlHandler.h"

#include "source/kx/core/xml/InstallerVariableXml.h"
#include "source/kx/core/xml/XmlAttributeValues.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Returns false in every case, so that a caller can log the reason and refuse the document in one
// return statement.
bool refuse(const char* element, const char* reason)
{
    LogPrintf(u"Administrative data: %hs %hs", element, reason);
    return false;
}

// The destination's flags were always written "Yes" and are read as written.
bool exactYes(const CString* value)
{
    return value && *value == u"Yes";
}

// A missing attribute reads as No, so a setting that defaults to Yes has to test for absence
// itself, as readMisc does.
bool anyCaseYes(const CString* value)
{
    return value && xmlTextIs(*value, u"Yes");
}

// A missing attribute and an unknown name both end as PLATFORM_UNKNOWN, which readers of the value
// treat as "none named".
PlatformId platformOf(const CString* value)
{
    return value ? platformIdFromName(*value) : PLATFORM_UNKNOWN;
}

}  // namespace

bool AdminDataXmlHandler::startElement(std::string_view name, Attributes attributes, const CString& text)
{
    // Another program's XML (a project file, a bulletin) must not pass for a run with defaults.
    if (!sawRoot_) {
        if (!xmlNameEquals(name, "AdministrativeData"))
            return refuse("Document", "is not administrative data");
        sawRoot_ = true;
        return true;
    }
    if (xmlNameEquals(name, "Language")) {
        data_.language_ = static_cast<std::uint16_t>(xmlDecimal(text));
        return true;
    }
    if (xmlNameEquals(name, "Feature")) {
        // Appends, so file order is kept and a path listed twice is stored twice.
        data_.features_.push_back(text);
        return true;
    }
    if (xmlNameEquals(name, "Destination"))
        return readDestination(attributes);
    if (xmlNameEquals(name, "Misc")) {
        readMisc(attributes);
        return true;
    }
    if (xmlNameEquals(name, "FullBackup")) {
        readFullBackup(attributes);
        return true;
    }
    if (xmlNameEquals(name, "RebootInfo"))
        return readRebootInfo(attributes);
    if (xmlNameEquals(name, "InstallerVariable"))
        return startInstallerVariable(attributes);
    if (xmlNameEquals(name, "Definition"))
        return startDefinition(attributes, text);
    return true;
}

bool AdminDataXmlHandler::endElement(std::string_view name)
{
    if (!xmlNameEquals(name, "InstallerVariable"))
        return true;
    // pendingVariable_ is empty here when no start came before, or when the previous end already
    // handed its variable over.
    if (!pendingVariable_)
        return refuse("InstallerVariable", "ends without a start");
    // Added only now because the Definition elements between start and end still change the
    // variable. The reset keeps a later Definition from reaching a variable that is already in the
    // table.
    data_.add(pendingVariable_);
    pendingVariable_.reset();
    return true;
}

bool AdminDataXmlHandler::readDestination(Attributes attributes)
{
    // The number of attributes is checked, not their names: an absent flag reads as false and an
    // absent TargetDir as an empty folder.
    if (attributes.size() < 3)
        return refuse("Destination", "needs at least three attributes");
    const CString* folder = findXmlAttribute(attributes, "TargetDir");
    data_.targetFolder_ = folder ? *folder : CString();
    data_.wipeOldInstallation_ = exactYes(findXmlAttribute(attributes, "WipeOldInst"));
    data_.forAnyone_ = exactYes(findXmlAttribute(attributes, "IsForAnyone"));
    data_.tethered_ = exactYes(findXmlAttribute(attributes, "IsTethered"));
    data_.targetPlatform_ = platformOf(findXmlAttribute(attributes, "TargetPlatform"));
    return true;
}

void AdminDataXmlHandler::readMisc(Attributes attributes)
{
    const CString* online = findXmlAttribute(attributes, "UseOnlineFeature");
    // Online use is on unless the file says otherwise: no attribute gives true, "yes" gives true,
    // "No" gives false.
    data_.useOnlineFeature_ = !online || anyCaseYes(online);
    data_.revertToPreviousRevision_ = anyCaseYes(findXmlAttribute(attributes, "RevertToPreviousRevision"));
}

void AdminDataXmlHandler::readFullBackup(Attributes attributes)
{
    data_.fullBackupRestore_ = anyCaseYes(findXmlAttribute(attributes, "Restore"));
    const CString* path = findXmlAttribute(attributes, "Path");
    data_.fullBackupPath_ = path ? *path : CString();
}

bool AdminDataXmlHandler::readRebootInfo(Attributes attributes)
{
    if (attributes.empty())
        return refuse("RebootInfo", "has no attributes");
    const CString* revision = findXmlAttribute(attributes, "Revision");
    // Checked before anything is stored, so a refused RebootInfo leaves the wizard mode and
    // starting page as they were.
    if (!revision || xmlDecimal(*revision) != ADMIN_DATA_REVISION)
        return refuse("RebootInfo", "is of another revision");
    const CString* mode = findXmlAttribute(attributes, "WizardMode");
    const CString* page = findXmlAttribute(attributes, "StartingPage");
    // The fallbacks 1 and 2 equal the initial values in AdminData, so a missing attribute means
    // the same as a missing RebootInfo.
    data_.wizardMode_ = mode ? xmlDecimal(*mode) : 1;
    data_.startingPage_ = page ? xmlDecimal(*page) : 2;
    // The destination's platform wins; this one only fills in when the destination named none.
    const PlatformId platform = platformOf(findXmlAttribute(attributes, "TargetPlatform"));
    if (platform != PLATFORM_UNKNOWN && data_.targetPlatform_ == PLATFORM_UNKNOWN)
        data_.targetPlatform_ = platform;
    return true;
}

bool AdminDataXmlHandler::startInstallerVariable(Attributes attributes)
{
    // The helper answers null for success or the reason for refusal. The variable it starts stays
    // in pendingVariable_ until endElement.
    const char* refused = startInstallerVariableElement(attributes, pendingVariable_);
    return refused ? refuse("InstallerVariable", refused) : true;
}

bool AdminDataXmlHandler::startDefinition(Attributes attributes, const CString& text)
{
    // The pointer is null when no InstallerVariable is open, so the helper is told when a
    // definition stands outside a variable.
    const char* refused = startDefinitionElement(attributes, text, pendingVariable_.get());
    return refused ? refuse("Definition", refused) : true;
}
