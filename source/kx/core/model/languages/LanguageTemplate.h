// How a project ships its program in several languages: a language feature (each language a
// sub-feature) and the path pattern of its language files, whose file-name part holds the
// language: "%5" a culture name ("de-DE"), "%d" a decimal language id, "*" any text.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

// IniGen.
constexpr int INI_GEN_NONE = 0;
constexpr int INI_GEN_LIKE_TARVEN = 1;
// InstallMode.
constexpr int LANGUAGE_INSTALL_SELECTED_ONLY = 0;
constexpr int LANGUAGE_INSTALL_USER_SELECTS_OTHERS = 1;
constexpr int LANGUAGE_INSTALL_ALL = 2;

class LanguageTemplate : public std::enable_shared_from_this<LanguageTemplate> {
public:
    virtual ~LanguageTemplate();

    // Matches the file-name part of `path` against the file-name part of the pattern; on a match
    // `languageId` is the language the name holds (0 when the pattern names none). Letters compare
    // without regard to case, except the character after "*", which is searched with case and
    // without backtracking. A "%" followed by anything but "5", "d" or "D" fails the match.
    bool matchFileName(const CString& path, std::uint16_t& languageId) const;

    const CString& getFeature() const { return feature_; }
    void setFeature(const CString& feature) { feature_ = feature; }
    const CString& getPattern() const { return pattern_; }
    void setPattern(const CString& pattern) { pattern_ = pattern; }
    int getIniGen() const { return iniGen_; }
    void setIniGen(int iniGen) { iniGen_ = iniGen; }
    bool isMain() const { return main_; }
    void setMain(bool main) { main_ = main; }
    int getInstallMode() const { return installMode_; }
    void setInstallMode(int mode) { installMode_ = mode; }
    const CString& getInstallScript() const { return installScript_; }
    void setInstallScript(const CString& script) { installScript_ = script; }
    const CString& getUninstallScript() const { return uninstallScript_; }
    void setUninstallScript(const CString& script) { uninstallScript_ = script; }

private:
    CString feature_;
    CString pattern_ = u"<TARGETDIR>";
    int iniGen_ = INI_GEN_NONE;
    bool main_ = false;
    int installMode_ = LANGUAGE_INSTALL_SELECTED_ONLY;
    CString installScript_;
    CString uninstallScript_;
};

// Splits the template's pattern at its first separator ("\" or "/") into the root token ("<TARGETDIR>"
// for an empty pattern, the whole pattern when it has none) and the rest, and the rest at its
// last separator into folder and file (no folder and the whole rest as file when it has none).
void splitPathTemplate(const LanguageTemplate& languageTemplate, CString& root, CString& folder, CString& file);

// "SelLanguageOnly", "UserSelectOthers", "InstallAll" for 0 to 2, empty otherwise; reading gives 0
// for any other text. Compared without regard to case.
CString installModeName(int mode);
int installModeFromName(const CString& name);
