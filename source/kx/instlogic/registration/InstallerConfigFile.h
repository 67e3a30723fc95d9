// "_config.xml" of an installed product: the user-interface language and the colour theme it was
// set up with. The installation writes it into the installation folder; the controller reads it
// back before it chooses the installer's own theme.
//
//   <data>
//    <Lang>de-DE</Lang>
//    <Theme>Blue</Theme>
//   </data>
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "zellibs/zelutils/xml/ByteStream.h"

class HalInterface;

class InstallerConfigFile {
public:
    InstallerConfigFile() = default;
    virtual ~InstallerConfigFile() = default;

    std::uint16_t getLanguage() const { return language_; }
    void setLanguage(std::uint16_t lcid) { language_ = lcid; }
    std::int32_t getTheme() const { return theme_; }
    void setTheme(std::int32_t theme) { theme_ = theme; }
    // The language of a culture name ("custm" is the custom language); false, the language
    // unchanged, for a name that is neither a known culture nor "custm".
    bool setLanguageFromCultureName(const CString& name);

    // Reads "Lang" and "Theme" from the document; other elements are passed over. False for no
    // bytes, a document the reader refuses or that holds no element, a culture name it does not
    // know and the theme "NoTheme". A theme name it does not know gives the dark theme (0).
    bool read(const std::vector<BYTE>& bytes);
    // Writes the document (byte-order mark, declaration, one blank of indentation per level).
    // False, nothing written, without a language, with no theme (-1) or with a language that has
    // no culture name.
    bool write(ByteStream& stream) const;
    // Writes the document as the file `path`, whole or not at all: the bytes go to "<path>.tmp"
    // first, which then takes the file's place in one step. False with a log line.
    bool save(const CString& path) const;

private:
    std::uint16_t language_ = 0;
    std::int32_t theme_ = 0;
};
