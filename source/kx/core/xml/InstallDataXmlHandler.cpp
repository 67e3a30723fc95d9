/*
 * Fills an InstallData project from XML start and end events. A start event is offered to five
 * groups of element names in turn; the group that knows the name sets `handled` and its answer is
 * final, and what none of them knows goes to the registry and custom page readers. Nesting is kept
 * in the stacks openFeatures_ and openFolders_, and in single pending objects that are stored when
 * their end event comes. Variables, redistributables and folders go to the target that is open at
 * that moment, so the order of events decides where they end up.
 */
#include "source/kx/core/xml/InstallDataXmlHandler.h"

#include "source/kx/core/model/ThemeNames.h"
#include "source/kx/core/xml/ComponentXml.h"
#include "source/kx/core/xml/InstallerConfigurationXml.h"
#include "source/kx/core/xml/InstallerVariableXml.h"
#include "source/kx/core/xml/PayloadEntryXml.h"
#include "source/kx/core/xml/XmlAttributeValues.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"

namespace {

// Logs the reason and gives false, so that a check and its refusal fit in one return statement.
// Both texts must be narrow strings, because the format prints them with %hs.
bool refuse(const char* element, const char* reason)
{
    LogPrintf(u"data.xml: %hs %hs", element, reason);
    return false;
}

// A missing attribute and an unknown name lead to different slots: no attribute gives the QVGA
// slot, while a name other than "PPC", "QVGA" and "IC" gives the wide PPC slot.
int bannerScreenSlot(const CString* screen)
{
    if (!screen)
        return BANNER_SCREEN_QVGA;
    if (*screen == u"PPC")
        return BANNER_SCREEN_PPC;
    if (*screen == u"QVGA")
        return BANNER_SCREEN_QVGA;
    return *screen == u"IC" ? BANNER_SCREEN_PC : BANNER_SCREEN_PPC_WIDE;
}

}  // namespace

// Variables go to the project's own properties until a "Platform" element opens. variableTarget_
// points into the project, so the project must outlive the handler.
InstallDataXmlHandler::InstallDataXmlHandler(InstallData& project)
    : project_(project), variableTarget_(&project.getProperties())
{
}

bool InstallDataXmlHandler::startElement(std::string_view name, Attributes attributes, const CString& elementText)
{
    // An element's text, like an attribute's value, is kept up to its first NUL.
    const CString text = xmlValueText(elementText);
    // Each group sets the flag itself, and its result counts only when the flag is up. The first
    // group that knows a name wins, so a name must not be claimed by two groups.
    bool handled = false;
    bool result = startProjectElement(name, attributes, text, handled);
    if (!handled)
        result = startVariableElement(name, attributes, text, handled);
    if (!handled)
        result = startEntryElement(name, attributes, text, handled);
    if (!handled)
        result = startComponentElement(name, attributes, handled);
    if (!handled)
        result = startBannerElement(name, attributes, handled);
    if (handled)
        return result;
    // The registry reader comes first, and the page reader sees the element only if the first
    // accepts it. The page reader answers true for names it does not know, so it does not refuse
    // an unknown element.
    return readRegistryStartElement(registry_, name, attributes) && pages_.startElement(name, attributes);
}

bool InstallDataXmlHandler::startProjectElement(std::string_view name, Attributes attributes, const CString& text,
                                                bool& handled)
{
    // Raised at the start so that each branch can simply return its answer; only falling through
    // to the end takes it back. The other groups work the same way.
    handled = true;
    if (xmlNameEquals(name, "Version")) {
        // Starts at 0, so a text from which parseInt stores no number is refused as well.
        int version = 0;
        parseInt(text.GetString(), version);
        return version == 3 || refuse("Version", "is not 3");
    }
    if (startLegacyProperty(name, text, handled))
        return true;
    // startLegacyProperty has just lowered the flag for a name it does not know. Left down, the
    // answers below would be ignored and the element offered to the other groups too.
    handled = true;
    if (xmlNameEquals(name, "IncludeFile")) {
        includes_.push_back(text);
        return true;
    }
    if (xmlNameEquals(name, "Platform"))
        return startPlatform(attributes);
    if (xmlNameEquals(name, "Requirement")) {
        // A requirement has no project-wide place to go, unlike a variable, so it needs an open
        // platform.
        if (!platform_)
            return refuse("Requirement", "outside a platform");
        platform_->setRequirement(xmlAttributeText(attributes, "name"), xmlAttributeText(attributes, "param"));
        return true;
    }
    if (xmlNameEquals(name, "Variable"))
        return startVariable(attributes);
    if (xmlNameEquals(name, "AvailablePlatforms"))
        return startAvailablePlatforms(text);
    if (xmlNameEquals(name, "CustomActionsSequence")) {
        project_.setCustomActionsSequence(text);
        return true;
    }
    if (xmlNameEquals(name, "CustomPagesSequence")) {
        project_.setCustomPagesSequence(text);
        return true;
    }
    if (xmlNameEquals(name, "CustomPage"))
        return pages_.startPage(attributes);
    handled = false;
    return false;
}

// Project properties given as element texts by older projects; sets `handled` when it was one.
bool InstallDataXmlHandler::startLegacyProperty(std::string_view name, const CString& text, bool& handled)
{
    // Most of these texts are stored as they are, but the theme is given by name and has to be
    // turned into its id first.
    PropertySet& properties = project_.getProperties();
    handled = true;
    if (xmlNameEquals(name, "ProgramName"))
        properties.setValue(ProjectProperty::ProgramName, text);
    else if (xmlNameEquals(name, "ProgramVersion"))
        properties.setValue(ProjectProperty::ProgramVersion, text);
    else if (xmlNameEquals(name, "Author"))
        properties.setValue(ProjectProperty::Author, text);
    else if (xmlNameEquals(name, "PackageUuid"))
        properties.setProgramUuid(text);
    else if (xmlNameEquals(name, "LiveUpdate"))
        properties.setValue(ProjectProperty::LiveUpdateUrl, text);
    else if (xmlNameEquals(name, "Theme"))
        properties.setBackgroundTheme(themeIdFromName(text));
    else
        handled = false;
    return handled;
}

bool InstallDataXmlHandler::startPlatform(Attributes attributes)
{
    if (attributes.size() != 1)
        return refuse("Platform", "needs exactly one attribute");
    // The single attribute is read by position, whatever its name is.
    PlatformId id = platformIdFromName(attributes[0].value);
    if (id == PLATFORM_UNKNOWN)
        return refuse("Platform", "names no platform");
    platform_ = project_.getOrCreatePlatform(id);
    // From here to the end of the element, "Variable" elements are stored with this platform and
    // not with the project; endElement points the target back.
    variableTarget_ = &platform_->getProperties();
    return true;
}

bool InstallDataXmlHandler::startVariable(Attributes attributes)
{
    if (attributes.size() != 2)
        return refuse("Variable", "needs exactly two attributes");
    // An unknown type is passed over and the document goes on, whereas a wrong number of
    // attributes refuses it.
    ProjectProperty id = propertyIdFromName(xmlAttributeText(attributes, "Type"));
    if (id != ProjectProperty::Unknown)
        variableTarget_->setValue(id, xmlAttributeText(attributes, "Value"));
    return true;
}

bool InstallDataXmlHandler::startAvailablePlatforms(const CString& text)
{
    std::int32_t mask = xmlDecimal(text);
    // -1 is replaced by 511, the nine low bits, before it is used, so "511" is also what the
    // property holds afterwards. Bit n asks for platform id n: a mask of 5 has bits 0 and 2 set
    // and so creates the platforms with ids 0 and 2.
    if (mask == -1)
        mask = 511;
    for (PlatformId id = 0; id < PLATFORM_COUNT; ++id) {
        if (mask & (1 << id))
            project_.getOrCreatePlatform(id);
    }
    project_.getProperties().setValue(ProjectProperty::AvailablePlatforms, intToString(mask));
    return true;
}

bool InstallDataXmlHandler::startVariableElement(std::string_view name, Attributes attributes, const CString& text,
                                                 bool& handled)
{
    handled = true;
    if (xmlNameEquals(name, "UserFolder")) {
        if (attributes.size() != 3)
            return refuse("UserFolder", "needs exactly three attributes");
        auto folder = makeUserFolder(xmlAttributeText(attributes, "name"), xmlAttributeText(attributes, "windef"),
                                     xmlAttributeText(attributes, "cntrldef"));
        if (!folder)
            return refuse("UserFolder", "without a name");
        project_.add(std::move(folder));
        return true;
    }
    if (xmlNameEquals(name, "InstallerVariable"))
        return startInstallerVariable(attributes);
    if (xmlNameEquals(name, "Definition"))
        return startDefinition(attributes, text);
    handled = false;
    return false;
}

bool InstallDataXmlHandler::startInstallerVariable(Attributes attributes)
{
    // The helper answers with the reason for a refusal, or with null when there is none. The
    // variable stays in pendingVariable_ for the "Definition" elements that follow and joins the
    // project at its end event.
    const char* refused = startInstallerVariableElement(attributes, pendingVariable_);
    return refused ? refuse("InstallerVariable", refused) : true;
}

bool InstallDataXmlHandler::startDefinition(Attributes attributes, const CString& text)
{
    const char* refused = startDefinitionElement(attributes, text, pendingVariable_.get());
    return refused ? refuse("Definition", refused) : true;
}

bool InstallDataXmlHandler::startEntryElement(std::string_view name, Attributes attributes, const CString& text,
                                              bool& handled)
{
    handled = true;
    if (xmlNameEquals(name, "Feature"))
        return startFeature(attributes);
    if (xmlNameEquals(name, "ComponentFeature")) {
        // openFeature has already logged the reason when it gives nothing back, so only the false
        // answer is left to produce.
        std::shared_ptr<Feature> feature = openFeature(name);
        if (feature)
            feature->addComponentFeature(text);
        return feature != nullptr;
    }
    if (xmlNameEquals(name, "CustomAction"))
        return startCustomAction(attributes);
    if (xmlNameEquals(name, "Folder"))
        return startFolder(attributes);
    if (xmlNameEquals(name, "File"))
        return startFile(attributes);
    if (xmlNameEquals(name, "LanguageTemplate"))
        return startLanguageTemplate(attributes);
    if (xmlNameEquals(name, "Redistributables")) {
        // Until the end event, startCustomAction keeps the actions it reads out of the project.
        insideRedistributables_ = true;
        return true;
    }
    if (xmlNameEquals(name, "Redist")) {
        // The entry is the feature or custom action that was aimed at last, so a name inside an
        // action goes to the action even when a feature is open around it.
        if (!currentEntry_ || text.IsEmpty())
            return refuse("Redist", currentEntry_ ? "without a name" : "outside a feature or custom action");
        currentEntry_->addRequiredRedist(text);
        return true;
    }
    if (xmlNameEquals(name, "BuildConfiguration")) {
        auto configuration = std::make_shared<InstallerConfiguration>();
        if (!readBuildConfiguration(attributes, *configuration))
            return false;
        project_.addBuildConfiguration(configuration);
        return true;
    }
    handled = false;
    return false;
}

bool InstallDataXmlHandler::startFeature(Attributes attributes)
{
    if (attributes.size() < 6)
        return refuse("Feature", "with fewer than six attributes");
    if (openFeatures_.size() >= INSTALL_DATA_MAX_DEPTH)
        return refuse("Feature", "nested too deeply");
    // A folder left open outside this feature would otherwise become the parent of this feature's
    // folders, because startFolder looks at this stack first.
    openFolders_.clear();
    // Read into a new record first, because the name in it decides below which node is used.
    std::shared_ptr<Feature> feature = Feature::create();
    if (!readFeatureAttributes(attributes, *feature))
        return false;
    std::shared_ptr<Feature> extraData = project_.getExtraDataRoot();
    std::shared_ptr<Feature> used;
    // The outermost feature stands for a node the project already has: "ExtraData" means the extra
    // data root, another name the feature root. Directly below the extra data root, a sub-feature
    // that already has the name is used again. In the remaining cases `used` stays empty and the
    // new record joins the tree: with "Main" outermost and "Tools" inside it, "Main" selects the
    // feature root and "Tools" becomes a new child of it.
    if (openFeatures_.empty())
        used = feature->getName() == u"ExtraData" ? extraData : project_.getFeatureRoot();
    else if (openFeatures_.back() == extraData)
        used = extraData->findSubFeature(feature->getName());
    if (used) {
        // A node that was there before may hold files already; they are cleared so that the
        // document's files replace them and are not added to them.
        used->clearFiles();
    } else {
        // The feature joins its parent before its content is read, so a clash of names is found at
        // once.
        if (!openFeatures_.back()->addSubFeature(feature)) {
            LogPrintf(u"data.xml: Feature \"%s\" has the name of a sibling", feature->getName().GetString());
            return false;
        }
        used = feature;
    }
    openFeatures_.push_back(used);
    aimAt(used);
    return true;
}

bool InstallDataXmlHandler::endFeature()
{
    if (openFeatures_.empty())
        return refuse("Feature", "end without an open feature");
    openFeatures_.pop_back();
    // The enclosing feature becomes the target again, so that what follows a nested feature goes
    // to the outer one. After the outermost feature there is no target left.
    aimAt(openFeatures_.empty() ? nullptr : openFeatures_.back());
    return true;
}

// Moves the redistributable target and the registry root together, so that both kinds of content
// reach the same feature. Without a feature both are empty.
void InstallDataXmlHandler::aimAt(const std::shared_ptr<Feature>& feature)
{
    currentEntry_ = feature;
    registry_.root = feature ? feature->getRegistry() : nullptr;
}

bool InstallDataXmlHandler::startCustomAction(Attributes attributes)
{
    std::shared_ptr<CustomAction> action = CustomAction::create();
    // Cleared before anything is read, so that the action holds only the files the document gives
    // it.
    action->clearFiles();
    if (!readCustomActionAttributes(attributes, *action))
        return false;
    // While action_ is set, startFolder prefers it to an open feature. The folder stack is emptied
    // below so that the action's first folder becomes a top-level one.
    action_ = action;
    currentEntry_ = action;
    openFolders_.clear();
    // Custom actions inside "Redistributables" are read whole and then dropped.
    if (!insideRedistributables_)
        project_.addCustomAction(action);
    return true;
}

bool InstallDataXmlHandler::startFolder(Attributes attributes)
{
    if (attributes.empty() || (openFeatures_.empty() && !action_))
        return refuse("Folder", attributes.empty() ? "without attributes" : "outside a feature or custom action");
    if (openFolders_.size() >= INSTALL_DATA_MAX_DEPTH)
        return refuse("Folder", "nested too deeply");
    CString name = xmlAttributeText(attributes, "Name");
    // A top-level folder name is put in angle brackets unless it starts with one: "Data" becomes
    // "<Data>" and an empty name "<>", while "<Data>" stays. Nested folders keep their names.
    // Format writes into `name` itself, so its argument is a copy.
    if (openFolders_.empty() && (name.IsEmpty() || name[0] != u'<'))
        name.Format(u"<%s>", CString(name).GetString());
    std::shared_ptr<FileList> folder = FileList::create(name);
    folder->setFlags(static_cast<std::uint32_t>(xmlDecimal(xmlAttributeText(attributes, "Flags"))));
    // Only the presence of "DynFileLk" counts; its value is not read. The two include settings are
    // looked up by pointer because leaving them out means yes, while self-registration needs an
    // explicit "Yes".
    if (findXmlAttribute(attributes, "DynFileLk")) {
        DynamicFolderAttributes* link = folder->getAttributes(true);
        const CString* subFolders = findXmlAttribute(attributes, "DflIncludeSubFolders");
        const CString* allFiles = findXmlAttribute(attributes, "DflIncludeAllFiles");
        link->sourceFolder = xmlAttributeText(attributes, "DflSourceFolder");
        link->includeSubFolders = !subFolders || *subFolders == u"Yes";
        link->selfRegister = xmlAttributeText(attributes, "DflSelfRegister") == u"Yes";
        link->includeAllFiles = !allFiles || *allFiles == u"Yes";
        link->filterInclude = xmlAttributeText(attributes, "DflFilterInclude");
        link->filterExclude = xmlAttributeText(attributes, "DflFilterExclude");
    }
    // The innermost open folder takes precedence, then the open custom action, then the open
    // feature. The folder is attached while still empty and is filled later through the shared
    // pointer on the stack.
    if (!openFolders_.empty())
        openFolders_.back()->addChild(folder);
    else if (action_)
        action_->addFile(folder);
    else
        openFeatures_.back()->addFile(folder);
    openFolders_.push_back(folder);
    return true;
}

bool InstallDataXmlHandler::startFile(Attributes attributes)
{
    // A file can only hang on a folder, never directly on a feature or custom action.
    if (attributes.size() < 2 || openFolders_.empty())
        return refuse("File", openFolders_.empty() ? "outside a folder" : "with fewer than two attributes");
    std::shared_ptr<FileComponent> file = FileComponent::create(xmlAttributeText(attributes, "Name"));
    file->setFlags(static_cast<std::uint32_t>(xmlDecimal(xmlAttributeText(attributes, "Flags"))));
    file->setOrigPath(xmlAttributeText(attributes, "OrigPath"));
    openFolders_.back()->addChild(file);
    return true;
}

bool InstallDataXmlHandler::startLanguageTemplate(Attributes attributes)
{
    if (attributes.size() < 4)
        return refuse("LanguageTemplate", "with fewer than four attributes");
    auto languageTemplate = std::make_shared<LanguageTemplate>();
    // Attributes are applied in the order of the document, so if "installall" and "installMode"
    // both set a mode, the later one stays. An "installall" other than "Yes" changes nothing. For
    // "inigen" every value but "None" means INI_GEN_LIKE_TARVEN.
    for (const XmlAttribute& attribute : attributes) {
        if (xmlNameEquals(attribute.name, "feature"))
            languageTemplate->setFeature(xmlValueText(attribute.value));
        else if (xmlNameEquals(attribute.name, "pattern"))
            languageTemplate->setPattern(xmlValueText(attribute.value));
        else if (xmlNameEquals(attribute.name, "inigen"))
            languageTemplate->setIniGen(attribute.value == u"None" ? INI_GEN_NONE : INI_GEN_LIKE_TARVEN);
        else if (xmlNameEquals(attribute.name, "ismain"))
            languageTemplate->setMain(attribute.value == u"Yes");
        else if (xmlNameEquals(attribute.name, "installall") && attribute.value == u"Yes")
            languageTemplate->setInstallMode(LANGUAGE_INSTALL_ALL);
        else if (xmlNameEquals(attribute.name, "installMode"))
            languageTemplate->setInstallMode(installModeFromName(attribute.value));
        else if (xmlNameEquals(attribute.name, "instscript"))
            languageTemplate->setInstallScript(xmlValueText(attribute.value));
        else if (xmlNameEquals(attribute.name, "uninstscript"))
            languageTemplate->setUninstallScript(xmlValueText(attribute.value));
    }
    project_.addLanguageTemplate(languageTemplate);
    return true;
}

// Gives the innermost open feature to the elements that cannot do without one. The reason is
// logged here, so callers only turn the empty pointer into false.
std::shared_ptr<Feature> InstallDataXmlHandler::openFeature(std::string_view element) const
{
    if (openFeatures_.empty()) {
        LogPrintf(u"data.xml: %hs outside a feature", xmlNameText(element).c_str());
        return nullptr;
    }
    return openFeatures_.back();
}

bool InstallDataXmlHandler::startComponentElement(std::string_view name, Attributes attributes, bool& handled)
{
    handled = true;
    // Extensions and actions hang on the pending association and extension and not directly on the
    // feature, so they are dealt with before openFeature is asked.
    if (xmlNameEquals(name, "FileExtension")) {
        if (!association_ || extension_)
            return refuse("FileExtension", association_ ? "inside another one" : "outside a file association");
        extension_ = std::make_shared<FileExtension>();
        return readFileExtension(attributes, *extension_);
    }
    if (xmlNameEquals(name, "FileAction")) {
        if (!extension_)
            return refuse("FileAction", "outside a file extension");
        return readFileAction(attributes, *extension_);
    }
    // Settled before openFeature is called, which logs and fails when no feature is open. A
    // "LinearLayout" outside a feature, for example, has to leave here as not handled and must not
    // be refused.
    bool component = xmlNameEquals(name, "Shortcut") || xmlNameEquals(name, "EnvironmentVar") ||
                     xmlNameEquals(name, "FeatureScript") || xmlNameEquals(name, "FileAssociation") ||
                     IisXmlReader::isIisElement(name);
    if (!component) {
        handled = false;
        return false;
    }
    std::shared_ptr<Feature> feature = openFeature(name);
    if (!feature)
        return false;
    if (xmlNameEquals(name, "Shortcut")) {
        auto shortcut = std::make_shared<Shortcut>();
        // Fails when the attributes are refused and also when the feature does not take the
        // shortcut.
        return readShortcut(attributes, *shortcut) && feature->addShortcut(shortcut);
    }
    if (xmlNameEquals(name, "EnvironmentVar")) {
        auto variable = std::make_shared<EnvironmentVariable>();
        readEnvironmentVariable(attributes, *variable);
        feature->addEnvironmentVariable(variable);
        return true;
    }
    if (xmlNameEquals(name, "FeatureScript")) {
        auto script = std::make_shared<FeatureScript>();
        readFeatureScript(attributes, *script);
        feature->addScript(script);
        return true;
    }
    if (xmlNameEquals(name, "FileAssociation")) {
        if (association_)
            return refuse("FileAssociation", "inside another one");
        // Held back until its end event, so that its extensions are in it when the feature
        // receives it.
        association_ = std::make_shared<FileAssociation>();
        return readFileAssociation(attributes, *association_);
    }
    // Only the IIS names are left at this point, as startElement of that reader requires.
    return iis_.startElement(feature, name, attributes);
}

bool InstallDataXmlHandler::startBannerElement(std::string_view name, Attributes attributes, bool& handled)
{
    handled = true;
    if (xmlNameEquals(name, "Banners")) {
        // The interval is recognized only as the first attribute; in another position it is passed
        // over.
        if (!attributes.empty() && xmlNameEquals(attributes[0].name, "Interval"))
            project_.setBannerInterval(static_cast<std::uint32_t>(xmlDecimal(attributes[0].value)));
        return true;
    }
    if (xmlNameEquals(name, "BannerElement")) {
        CString baseName = xmlAttributeText(attributes, "BaseName");
        if (attributes.size() < 2 || baseName.IsEmpty())
            return refuse("BannerElement", "with fewer than two attributes or no base name");
        // Stays open until its end event, so that "BannerScreenElement" can set the screens on it
        // before the project gets it.
        banner_ = std::make_shared<BannerElement>();
        banner_->setOrigPath(xmlAttributeText(attributes, "OrigPath"));
        banner_->setBaseName(baseName);
        banner_->setLink(xmlAttributeText(attributes, "Link"));
        return true;
    }
    if (xmlNameEquals(name, "BannerScreenElement")) {
        if (!banner_ || attributes.size() < 3)
            return refuse("BannerScreenElement", banner_ ? "with fewer than three attributes" : "outside a banner");
        // Each screen sets its own slot, so a slot named twice keeps the later values. The format
        // is 0 for "Jpeg" and 1 for another text.
        int slot = bannerScreenSlot(findXmlAttribute(attributes, "Screen"));
        banner_->setScreenAvailable(slot, xmlAttributeText(attributes, "Available") == u"Yes");
        banner_->setScreenFormat(slot, xmlAttributeText(attributes, "Format") == u"Jpeg" ? 0 : 1);
        return true;
    }
    handled = false;
    return false;
}

// Closes what startElement opened and stores the objects that had to wait until they were
// complete. Most ends are refused when nothing matching is open; the end of "Platform" only resets
// the variable target.
bool InstallDataXmlHandler::endElement(std::string_view name)
{
    if (xmlNameEquals(name, "Platform")) {
        platform_.reset();
        variableTarget_ = &project_.getProperties();
        return true;
    }
    if (xmlNameEquals(name, "Feature"))
        return endFeature();
    if (xmlNameEquals(name, "CustomAction")) {
        if (!action_)
            return refuse("CustomAction", "end without an open custom action");
        // The action joined the project at its start, unless it was inside "Redistributables", so
        // only the handler's own pointers are dropped here. From now on folders go to an open
        // feature again.
        action_.reset();
        currentEntry_.reset();
        return true;
    }
    if (xmlNameEquals(name, "Folder")) {
        if (openFolders_.empty())
            return refuse("Folder", "end without an open folder");
        // A folder of many files read whole holds no room beyond them until the run ends.
        if (auto* folder = dynamic_cast<FileList*>(openFolders_.back().get()))
            folder->shrinkToFit();
        openFolders_.pop_back();
        return true;
    }
    if (xmlNameEquals(name, "Redistributables")) {
        // Read before it is cleared, since the old value tells whether there was a start.
        bool wasInside = insideRedistributables_;
        insideRedistributables_ = false;
        return wasInside || refuse("Redistributables", "end without a start");
    }
    if (xmlNameEquals(name, "BannerElement")) {
        if (!banner_)
            return refuse("BannerElement", "end without a start");
        project_.addBanner(banner_);
        banner_.reset();
        return true;
    }
    if (xmlNameEquals(name, "FileAssociation")) {
        // The association goes to the feature on top of the stack, so one must still be open.
        if (!association_ || openFeatures_.empty())
            return refuse("FileAssociation", "end without a start");
        openFeatures_.back()->addFileAssociation(association_);
        association_.reset();
        return true;
    }
    if (xmlNameEquals(name, "FileExtension")) {
        if (!association_ || !extension_)
            return refuse("FileExtension", "end without a start");
        association_->addExtension(extension_);
        extension_.reset();
        return true;
    }
    if (xmlNameEquals(name, "WebSite"))
        return iis_.endWebSite();
    if (xmlNameEquals(name, "InstallerVariable")) {
        if (!pendingVariable_)
            return refuse("InstallerVariable", "end without a start");
        project_.add(pendingVariable_);
        pendingVariable_.reset();
        return true;
    }
    if (xmlNameEquals(name, "CustomPage")) {
        // endPage gives an empty pointer when no page was open, so its result serves as the check.
        std::shared_ptr<CustomPage> page = pages_.endPage();
        if (!page)
            return refuse("CustomPage", "end without a start");
        project_.addCustomPage(page);
        return true;
    }
    // The remaining names take the same path as in startElement, registry reader first. The page
    // reader acts on the end of a "LinearLayout" and answers true for other names.
    return readRegistryEndElement(registry_, name) && pages_.endElement(name);
}
