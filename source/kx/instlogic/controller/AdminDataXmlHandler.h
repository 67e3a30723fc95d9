// Reads administrative data into an AdminData, in any element order below the root
// "AdministrativeData". The file is refused when its root is another element, when a
// "Destination" has fewer than three attributes, a "RebootInfo" has none or a revision other than
// 40, or an installer variable or one of its definitions is malformed. Yes/No values follow the
// file's history: the destination's flags count only for the exact text "Yes", the others for
// "Yes" in any case. Elements it does not know are ignored.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "source/kx/instlogic/controller/AdminData.h"
#include "zellibs/zelutils/xml/XmlHandler.h"

class AdminDataXmlHandler : public XmlHandler {
public:
    explicit AdminDataXmlHandler(AdminData& data) : data_(data) { }

    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) override;
    bool endElement(std::string_view name) override;
    // False until the root element was read: a document without it is no administrative data.
    bool sawRoot() const { return sawRoot_; }

private:
    using Attributes = std::span<const XmlAttribute>;

    bool readDestination(Attributes attributes);
    void readMisc(Attributes attributes);
    void readFullBackup(Attributes attributes);
    bool readRebootInfo(Attributes attributes);
    bool startInstallerVariable(Attributes attributes);
    bool startDefinition(Attributes attributes, const CString& text);

    AdminData& data_;
    std::shared_ptr<InstallerVariable> pendingVariable_;
    bool sawRoot_ = false;
};
