/*
 * Turns one XML document of item records into entries of a feature. The registry document goes
 * whole to the feature's registry, while other types are parsed through a handler whose element
 * callbacks build entries and add them to the feature. An association spans several nested
 * elements, so the handler keeps the open association and extension between start and end calls.
 * Entries are added as their elements come, and a failure later in the document does not take them
 * back out here.
 */
#include "source/kx/instlogic/archive/PackageItemXml.h"

#include "source/kx/core/xml/ComponentXml.h"
#include "source/kx/core/xml/IisXmlReader.h"
#include "source/kx/core/xml/XmlAttributeValues.h"
#include "source/kx/instlogic/archive/PackageRecord.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

using Attributes = std::span<const XmlAttribute>;

// One handler for every document type: it takes only the elements of its own type and passes
// over the rest (the documents' root elements among them).
class ItemHandler : public XmlHandler {
public:
    ItemHandler(const std::shared_ptr<Feature>& feature, std::uint32_t type) : feature_(feature), type_(type) { }

    bool startElement(std::string_view name, Attributes attributes, const CString&) override
    {
        switch (type_) {
        case PACKAGE_ITEM_ENVIRONMENT:
            if (xmlNameEquals(name, "EnvironmentVar")) {
                auto variable = std::make_shared<EnvironmentVariable>();
                readEnvironmentVariable(attributes, *variable);
                feature_->addEnvironmentVariable(variable);
            }
            return true;
        case PACKAGE_ITEM_ASSOCIATIONS:
            return startAssociationElement(name, attributes);
        case PACKAGE_ITEM_SCRIPTS:
            if (xmlNameEquals(name, "FeatureScript")) {
                auto script = std::make_shared<FeatureScript>();
                if (!readFeatureScript(attributes, *script))
                    return refuse(name);
                feature_->addScript(script);
            }
            return true;
        case PACKAGE_ITEM_SHORTCUTS:
            if (xmlNameEquals(name, "Shortcut")) {
                auto shortcut = std::make_shared<Shortcut>();
                // Refused in two cases: its attributes cannot be read, or the feature does not
                // take the shortcut.
                if (!readShortcut(attributes, *shortcut) || !feature_->addShortcut(shortcut))
                    return refuse(name);
            }
            return true;
        case PACKAGE_ITEM_IIS:
            // The same reader object gets the start elements and, in endElement, the end of each
            // WebSite, so it has to live as long as the parse.
            return !IisXmlReader::isIisElement(name) || iis_.startElement(feature_, name, attributes);
        // A type with no case adds nothing, though its document must still parse. Registry
        // documents do not come this way, as readPackageItemXml branches them off first.
        default:
            return true;
        }
    }

    bool endElement(std::string_view name) override
    {
        if (type_ == PACKAGE_ITEM_IIS && xmlNameEquals(name, "WebSite"))
            return iis_.endWebSite();
        if (type_ != PACKAGE_ITEM_ASSOCIATIONS)
            return true;
        if (xmlNameEquals(name, "FileExtension")) {
            // The extension joins its association only at its end tag, when the FileAction
            // elements inside it have been read into it.
            const bool added = extension_ && association_ && association_->addExtension(extension_);
            extension_.reset();
            return added || refuse(name);
        }
        if (xmlNameEquals(name, "FileAssociation")) {
            if (!association_)
                return refuse(name);
            // Added at the end tag, so the feature gets the association with its extensions
            // already in place.
            feature_->addFileAssociation(association_);
            association_.reset();
        }
        return true;
    }

private:
    bool startAssociationElement(std::string_view name, Attributes attributes)
    {
        if (xmlNameEquals(name, "FileAssociation")) {
            // There is one slot for an open association, so one nested in another is refused
            // rather than replacing it.
            if (association_)
                return refuse(name);
            association_ = std::make_shared<FileAssociation>();
            return readFileAssociation(attributes, *association_) || refuse(name);
        }
        if (xmlNameEquals(name, "FileExtension")) {
            // An extension needs an open association to join at its end, and no other extension
            // still open.
            if (!association_ || extension_)
                return refuse(name);
            extension_ = std::make_shared<FileExtension>();
            return readFileExtension(attributes, *extension_) || refuse(name);
        }
        if (xmlNameEquals(name, "FileAction"))
            return (extension_ && readFileAction(attributes, *extension_)) || refuse(name);
        return true;
    }

    bool refuse(std::string_view name)
    {
        LogFailureReason(u"Package item records: the element %hs is refused", xmlNameText(name).c_str());
        return false;
    }

    std::shared_ptr<Feature> feature_;
    std::uint32_t type_;
    std::shared_ptr<FileAssociation> association_;
    std::shared_ptr<FileExtension> extension_;
    IisXmlReader iis_;
};

}  // namespace

bool isPackageItemXmlType(std::uint32_t type)
{
    // The range covers types 3 to 6. Type 7 is an end item, so shortcuts (8) and IIS (9) are named
    // one by one instead of widening the range.
    return (type >= PACKAGE_ITEM_REGISTRY && type <= PACKAGE_ITEM_SCRIPTS) || type == PACKAGE_ITEM_SHORTCUTS ||
           type == PACKAGE_ITEM_IIS;
}

bool readPackageItemXml(const std::shared_ptr<Feature>& feature, std::uint32_t type,
                        const std::vector<std::uint8_t>& document)
{
    bool read = false;
    if (type == PACKAGE_ITEM_REGISTRY) {
        read = feature->getRegistry()->loadFromXml(document);
    } else {
        // The handler is made anew for each document, so an association left open by a failed one
        // cannot carry over into the next.
        ItemHandler handler(feature, type);
        XmlReader reader;
        read = reader.setBuffer(document.data(), document.size()) && reader.parse(handler);
    }
    // Logged after any reason refuse gave, adding which record type the element belonged to.
    if (!read)
        LogFailureReason(u"Package item records of type %u could not be read", type);
    return read;
}
