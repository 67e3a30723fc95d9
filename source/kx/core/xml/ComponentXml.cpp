/*
 * Turns shortcuts, environment variables, scripts and file associations into XML elements and
 * fills the same objects from the attributes of one element at a time. The writers walk a feature
 * and nest the elements themselves; the readers see no nesting, so their caller must pass the
 * object that the element belongs to. Several values are left out when they equal a default, and
 * the matching reader puts that default back for a missing attribute. A default changed on one
 * side must therefore be changed on the other.
 */
#include "source/kx/core/xml/ComponentXml.h"

#include "source/kx/core/model/components/EnvironmentVariableNames.h"
#include "source/kx/core/xml/XmlAttributeValues.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"

namespace {

void writeShortcut(XmlWriter& writer, const Shortcut& shortcut)
{
    writer.startElement("Shortcut");
    addXmlText(writer, "Name", shortcut.getName());
    addXmlText(writer, "LinkPos", shortcutLinkPosName(shortcut.getLinkPos()));
    addXmlText(writer, "LinkedTo", shortcut.getLinkedTo());
    if (!shortcut.getFolderName().IsEmpty())
        addXmlText(writer, "FolderName", shortcut.getFolderName());
    if (!shortcut.getIconPath().IsEmpty())
        addXmlText(writer, "IconPath", shortcut.getIconPath());
    // For shortcuts the index left out is 0; for file associations it is -1. The two must not be
    // mixed up when code is shared between them.
    if (shortcut.getIconIndex() != 0)
        addXmlText(writer, "IconIndex", intToString(shortcut.getIconIndex()));
    writer.endElement("Shortcut");
}

void writeEnvironmentVariable(XmlWriter& writer, const EnvironmentVariable& variable)
{
    writer.startElement("EnvironmentVar");
    addXmlText(writer, "Name", variable.getName());
    addXmlText(writer, "Value", variable.getValue());
    // Type, AddMode and Placement are written only when they differ from automatic, set and
    // replace. The reader falls back to these same three for any text it does not recognise.
    if (variable.getType() != ENV_VAR_AUTO)
        addXmlText(writer, "Type", envVarTypeName(variable.getType()));
    if (variable.getAddMode() != ENV_VAR_SET)
        addXmlText(writer, "AddMode", envVarAddModeName(variable.getAddMode()));
    if (variable.getPlacement() != ENV_VAR_REPLACE)
        addXmlText(writer, "Placement", envVarPlacementName(variable.getPlacement()));
    // One flag fills both attributes, so they agree in everything written here. The reader looks
    // at the second only when the first is missing.
    const char* flag = variable.getRepInUpgrade() ? "Yes" : "No";
    writer.addNarrowAttribute("RepInUpgrade", flag);
    writer.addNarrowAttribute("RemoveOnUninst", flag);
    // This value has three states, and the unknown one is expressed by leaving the attribute out.
    // Writing "No" for it would read back as a variable known to have been absent.
    if (variable.getWasPresent() != ENV_VAR_PRESENCE_UNKNOWN)
        writer.addNarrowAttribute("WasPresent", variable.getWasPresent() == ENV_VAR_WAS_ABSENT ? "No" : "Yes");
    writer.addNarrowAttribute("RemoveTrailingSlash", variable.getRemoveTrailingSlash() ? "Yes" : "No");
    writer.endElement("EnvironmentVar");
}

void writeFileExtension(XmlWriter& writer, const FileExtension& extension)
{
    writer.startElement("FileExtension");
    addXmlText(writer, "Name", extension.getName());
    addXmlText(writer, "Command", extension.getExtensionCommand());
    addXmlText(writer, "ExpAssReset", fileExtensionResetName(extension.getExpAssReset()));
    // Attributes belong to the start tag, so those of the extension are added before this child
    // element opens. An extension without actions gets no FileActions element at all.
    if (!extension.getActions().empty()) {
        writer.startElement("FileActions");
        for (const auto& [verb, command] : extension.getActions()) {
            writer.startElement("FileAction");
            addXmlText(writer, "Type", fileVerbName(verb));
            addXmlText(writer, "Arguments", command);
            writer.endElement("FileAction");
        }
        writer.endElement("FileActions");
    }
    writer.endElement("FileExtension");
}

void writeFileAssociation(XmlWriter& writer, const FileAssociation& association)
{
    writer.startElement("FileAssociation");
    addXmlText(writer, "ProgId", association.getProgId());
    addXmlText(writer, "Description", association.getDescription());
    addXmlText(writer, "IconPath", association.getIconPath());
    // Index 0 is a real value here and is written; only -1 is left out, which the reader restores
    // when the attribute is missing.
    if (association.getIconIndex() != -1)
        addXmlText(writer, "IconIndex", intToString(association.getIconIndex()));
    if (association.getExtensionCount() > 0) {
        writer.startElement("FileExtensions");
        for (int i = 0; i < association.getExtensionCount(); ++i)
            writeFileExtension(writer, *association.getExtension(i));
        writer.endElement("FileExtensions");
    }
    writer.endElement("FileAssociation");
}

}  // namespace

bool readShortcut(std::span<const XmlAttribute> attributes, Shortcut& shortcut)
{
    // The size test comes first, so with fewer than two attributes the shortcut is not touched. A
    // refused name also returns before the other fields are set, and both cases share one log
    // message.
    if (attributes.size() < 2 || !shortcut.setName(xmlAttributeText(attributes, "Name"))) {
        LogPrintf(u"Shortcut: %d attributes or no name", static_cast<int>(attributes.size()));
        return false;
    }
    shortcut.setLinkPos(shortcutLinkPosFromName(xmlAttributeText(attributes, "LinkPos")));
    shortcut.setLinkedTo(xmlAttributeText(attributes, "LinkedTo"));
    shortcut.setFolderName(xmlAttributeText(attributes, "FolderName"));
    shortcut.setIconPath(xmlAttributeText(attributes, "IconPath"));
    shortcut.setIconIndex(xmlDecimal(xmlAttributeText(attributes, "IconIndex")));
    return true;
}

bool readEnvironmentVariable(std::span<const XmlAttribute> attributes, EnvironmentVariable& variable)
{
    CString type = xmlAttributeText(attributes, "Type");
    CString addMode = xmlAttributeText(attributes, "AddMode");
    CString placement = xmlAttributeText(attributes, "Placement");
    // A pointer is used where a missing attribute must be told from one with text.
    // RepInUpgrade="Yes" beside RemoveOnUninst="No" gives true, since the second is then not
    // looked up.
    const CString* flag = findXmlAttribute(attributes, "RepInUpgrade");
    if (!flag)
        flag = findXmlAttribute(attributes, "RemoveOnUninst");
    const CString* wasPresent = findXmlAttribute(attributes, "WasPresent");
    const CString* trailingSlash = findXmlAttribute(attributes, "RemoveTrailingSlash");
    variable.setName(xmlAttributeText(attributes, "Name"));
    variable.setValue(xmlAttributeText(attributes, "Value"));
    // Only the two named texts select a special type; a missing or unknown one becomes automatic
    // instead of an error. AddMode and Placement follow the same pattern.
    variable.setType(xmlTextIs(type, u"System") ? ENV_VAR_SYSTEM
                     : xmlTextIs(type, u"User") ? ENV_VAR_USER
                                                : ENV_VAR_AUTO);
    variable.setAddMode(xmlTextIs(addMode, u"Create")   ? ENV_VAR_CREATE
                        : xmlTextIs(addMode, u"Remove") ? ENV_VAR_REMOVE
                                                        : ENV_VAR_SET);
    variable.setPlacement(xmlTextIs(placement, u"Append")   ? ENV_VAR_APPEND
                          : xmlTextIs(placement, u"Prefix") ? ENV_VAR_PREFIX
                                                            : ENV_VAR_REPLACE);
    // The defaults of the flags differ: with neither attribute present this one is true, while a
    // missing RemoveTrailingSlash gives false. In both, a text that is present counts as yes
    // unless it is "No".
    variable.setRepInUpgrade(!(flag && xmlTextIs(*flag, u"No")));
    variable.setWasPresent(!wasPresent                     ? ENV_VAR_PRESENCE_UNKNOWN
                           : xmlTextIs(*wasPresent, u"No") ? ENV_VAR_WAS_ABSENT
                                                           : ENV_VAR_WAS_PRESENT);
    variable.setRemoveTrailingSlash(trailingSlash && !xmlTextIs(*trailingSlash, u"No"));
    return true;
}

bool readFeatureScript(std::span<const XmlAttribute> attributes, FeatureScript& script)
{
    script.setName(xmlAttributeText(attributes, "Name"));
    script.setScript(xmlAttributeText(attributes, "Script"));
    // Anything but "onUninstall" makes an install script, including a missing attribute, so a
    // misspelt time runs the script at installation.
    script.setExecutionTime(xmlTextIs(xmlAttributeText(attributes, "ExecutionTime"), u"onUninstall")
                                    ? FEATURE_SCRIPT_ON_UNINSTALL
                                    : FEATURE_SCRIPT_ON_INSTALL);
    return true;
}

bool readFileAssociation(std::span<const XmlAttribute> attributes, FileAssociation& association)
{
    const CString* iconIndex = findXmlAttribute(attributes, "IconIndex");
    association.setProgId(xmlAttributeText(attributes, "ProgId"));
    association.setDescription(xmlAttributeText(attributes, "Description"));
    association.setIconPath(xmlAttributeText(attributes, "IconPath"));
    // Testing the pointer keeps a written 0 apart from a missing index, which becomes -1.
    association.setIconIndex(iconIndex ? xmlDecimal(*iconIndex) : -1);
    return true;
}

bool readFileExtension(std::span<const XmlAttribute> attributes, FileExtension& extension)
{
    const CString* reset = findXmlAttribute(attributes, "ExpAssReset");
    extension.setName(xmlAttributeText(attributes, "Name"));
    extension.setExtensionCommand(xmlAttributeText(attributes, "Command"));
    // Without the attribute the extension gets the reset-all setting; a text that is present goes
    // through the name conversion instead.
    extension.setExpAssReset(reset ? fileExtensionResetFromName(*reset) : FILE_EXTENSION_RESET_ALL);
    return true;
}

bool readFileAction(std::span<const XmlAttribute> attributes, FileExtension& extension)
{
    const CString* type = findXmlAttribute(attributes, "Type");
    const CString* arguments = findXmlAttribute(attributes, "Arguments");
    // Both attributes must exist, but their text may be empty. When both are missing the log names
    // only "Type". Nothing is added to the extension on failure.
    if (!type || !arguments) {
        LogPrintf(u"FileAction without %hs", type ? "Arguments" : "Type");
        return false;
    }
    // The action goes into the extension passed in, so the caller must still hold the one whose
    // FileActions element encloses this element.
    extension.addAction(fileVerbFromName(*type), xmlValueText(*arguments));
    return true;
}

void writeShortcuts(XmlWriter& writer, const Feature& feature)
{
    writer.startElement("Shortcuts");
    for (int i = 0; i < feature.getShortcutCount(); ++i)
        writeShortcut(writer, *feature.getShortcut(i));
    writer.endElement("Shortcuts");
}

void writeEnvironmentVariables(XmlWriter& writer, const Feature& feature)
{
    // The variables are written in index order, so the document keeps the order they have in the
    // feature.
    writer.startElement("EnvironmentVars");
    for (int i = 0; i < feature.countEnvironmentVariables(); ++i)
        writeEnvironmentVariable(writer, *feature.getEnvironmentVariable(i));
    writer.endElement("EnvironmentVars");
}

void writeFeatureScripts(XmlWriter& writer, const Feature& feature)
{
    writer.startElement("FeatureScripts");
    for (int i = 0; i < feature.getScriptCount(); ++i) {
        const FeatureScript& script = *feature.getScript(i);
        writer.startElement("FeatureScript");
        addXmlText(writer, "Name", script.getName());
        // The time is written for each script, also for the install default. The spelling
        // "onUninstall" must match the text readFeatureScript compares with, or an uninstall
        // script would read back as an install script.
        writer.addNarrowAttribute("ExecutionTime", script.getExecutionTime() == FEATURE_SCRIPT_ON_UNINSTALL
                                                           ? "onUninstall"
                                                           : "onInstall");
        // The whole script text is stored as an attribute value, not as element content, because
        // readFeatureScript receives attributes only.
        addXmlText(writer, "Script", script.getScript());
        writer.endElement("FeatureScript");
    }
    writer.endElement("FeatureScripts");
}

void writeFileAssociations(XmlWriter& writer, const Feature& feature)
{
    writer.startElement("FileAssociations");
    // Each association writes its own extensions and their actions before it closes, so one call
    // here produces the full tree below it.
    for (int i = 0; i < feature.getFileAssociationCount(); ++i)
        writeFileAssociation(writer, *feature.getFileAssociation(i));
    writer.endElement("FileAssociations");
}
