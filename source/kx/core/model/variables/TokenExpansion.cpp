/*
 * Replaces the tokens of a text one at a time until none is left or one cannot be replaced. The
 * public functions build a context and hand it to expand, which finds a token, gets its value
 * through expandToken, splices that in and reads again from the front. Program tokens recurse into
 * expand with a context that holds properties alone; folder and variable values go in as they are,
 * and their own tokens are met on the next reading. The visited names and the path-start flag are
 * shared by reference across the run, so each replacement limits what later tokens may do.
 */
#include "source/kx/core/model/variables/TokenExpansion.h"

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/properties/PropertySet.h"
#include "source/kx/core/model/variables/ProjectData.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Failed inside a program text is absorbed: its leftover tokens go to the outer expansion, which
// goes on. Cycle is handed up through each level unchanged and ends the run.
enum class Outcome {
    Expanded,
    Failed,
    // A program text that names a program token whose own expansion is under way: a cycle that
    // ends the whole expansion.
    Cycle,
};

// What one expansion reads its values from.
struct ExpansionContext {
    const PropertySet* properties;
    const ProjectData* project;
    bool forAllUsers;
    HalInterface* hal;
    PlatformId platform;
    const CString& installFolder;
    // Program tokens whose texts are being expanded around this expansion.
    const TokenNameSet& programChain;
};

Outcome expand(const ExpansionContext& context, const CString& text, TokenNameSet& visited, bool& pathStart,
               CString& out);

// The text of a program property with its own program tokens expanded, as its getter would give it.
// The tokens already being expanded around it are not expanded again: naming one is a cycle.
// A token that cannot be expanded there stays in the text for the caller's expansion to meet.
Outcome programText(const ExpansionContext& context, const CString& upperName, ProjectProperty id, CString& value)
{
    TokenNameSet chain = context.programChain;
    chain.insert(upperName);
    const CString none;
    // With no hal and no project, folder and variable tokens fail here and stay in the value. For
    // a program name "Tool <INSTALLDIR>" the caller gets that very text and meets INSTALLDIR with
    // its own hal and flag. The context keeps references to none and chain, so both must outlive
    // it.
    const ExpansionContext nested {context.properties, nullptr, true, nullptr, PLATFORM_UNKNOWN, none, chain};
    // Starting from the chain turns a self-reference into a repeated name: a program name
    // containing <PROGRAMNAME> finds it already inserted and ends as Cycle. The caller's visited
    // set is not touched.
    TokenNameSet visited = chain;
    bool pathStart = false;
    const Outcome outcome = expand(nested, context.properties->getRaw(id), visited, pathStart, value);
    if (outcome == Outcome::Expanded)
        value = normalizeUrlSeparators(value);
    return outcome;
}

Outcome expandProgramToken(const ExpansionContext& context, const CString& upperName, CString& value)
{
    if (!context.properties)
        return Outcome::Failed;
    if (upperName == u"PROGRAMNAME") {
        const Outcome outcome = programText(context, upperName, ProjectProperty::ProgramName, value);
        return outcome == Outcome::Cycle ? outcome : Outcome::Expanded;
    }
    const bool revision = upperName == u"PROGRAMVERSION_REVISION";
    CString text;
    const ProjectProperty id = revision ? ProjectProperty::RevisionNumber : ProjectProperty::ProgramVersion;
    if (programText(context, upperName, id, text) == Outcome::Cycle)
        return Outcome::Cycle;
    if (upperName == u"PROGRAMVERSION") {
        value = text;
        return Outcome::Expanded;
    }
    const VersionNumber version(text);
    if (revision) {
        value = versionToString(version);
        return Outcome::Expanded;
    }
    // The part index must stay below the part count. For a two-part version the third part gives
    // an empty value that still counts as expanded, so the token vanishes together with its prefix
    // and suffix.
    const int part = upperName == u"PROGRAMVERSION_MAJOR" ? 0 : upperName == u"PROGRAMVERSION_MINOR" ? 1 : 2;
    value.Empty();
    if (version.getPartCount() > part)
        value.Format(u"%d", version.getPart(part));
    return Outcome::Expanded;
}

bool expandVariableToken(const ExpansionContext& context, const CString& upperName, CString& value, bool& pathStart)
{
    const std::shared_ptr<InstallerVariable> variable = context.project->findVariable(upperName);
    if (!variable)
        return false;
    // A rooted value at the front of the text gets the flag back from expand when its own folder
    // token is read at position 0. Behind a prefix it does not: "<DATA/x>" with the value
    // "<WINDOWS>a" becomes "x<WINDOWS>a", and the folder at position 1 finds the flag clear.
    if (isFolderRootedForAllPlatforms(*context.project, *variable)) {
        if (!pathStart)
            return false;
        pathStart = false;
    }
    const bool perUser = isWindowsPlatformId(context.platform) && !context.forAllUsers;
    value = variable->getValueForPlatform(context.platform, perUser);
    return true;
}

Outcome expandToken(const ExpansionContext& context, const CString& upperName, CString& value, bool& pathStart)
{
    if (isProgramTokenName(upperName))
        return expandProgramToken(context, upperName, value);
    bool found = false;
    // With a hal, a folder name is not tried as a variable even when the folder fails; without
    // one, the same name is looked up among the variables.
    if (context.hal && isFolderTokenName(upperName))
        found = expandFolderToken(context.forAllUsers, *context.hal, context.installFolder, upperName, value,
                                  pathStart);
    else if (context.project)
        found = expandVariableToken(context, upperName, value, pathStart);
    return found ? Outcome::Expanded : Outcome::Failed;
}

Outcome expand(const ExpansionContext& context, const CString& text, TokenNameSet& visited, bool& pathStart,
               CString& out)
{
    out = text;
    int start = 0;
    TokenSegment segment;
    while (nextTokenSegment(out, start, segment)) {
        if (!segment.isToken) {
            start = segment.end;
            continue;
        }
        if (segment.begin == 0)
            pathStart = true;
        CString upperName = segment.name;
        upperName.MakeUpper();
        // The name is recorded before its value is fetched, and this ends the loop: with A = "<B>"
        // and B = "<A>", A and B are inserted, then A is met again and the result is Failed. A
        // name that fails stays in the set too.
        if (!visited.insert(upperName).second) {
            const bool cycle = context.programChain.count(upperName) != 0;
            LogPrintf(u"Tokens of %s: <%s> %s", text.GetString(), upperName.GetString(),
                      cycle ? u"names a program text that contains it" : u"met again in one expansion");
            return cycle ? Outcome::Cycle : Outcome::Failed;
        }
        CString value;
        const Outcome outcome = expandToken(context, upperName, value, pathStart);
        if (outcome != Outcome::Expanded)
            return outcome;
        if (!value.IsEmpty())
            value = segment.prefix + value + segment.suffix;
        out = out.Left(segment.begin) + value + out.Mid(segment.end);
        start = 0;
    }
    return Outcome::Expanded;
}

}  // namespace

bool expandTokens(const CString& text, const PropertySet* properties, const ProjectData* project, bool forAllUsers,
                  HalInterface* hal, PlatformId platform, const CString& installFolder, TokenNameSet& visited,
                  bool& pathStart, CString& out)
{
    const TokenNameSet noChain;
    const ExpansionContext context {properties, project, forAllUsers, hal, platform, installFolder, noChain};
    return expand(context, text, visited, pathStart, out) == Outcome::Expanded;
}

bool expandTokensForDevice(const CString& text, const ProjectData& project, bool forAllUsers, HalInterface& hal,
                           const CString& installFolder, CString& out)
{
    DeviceCode code = DeviceCode::None;
    hal.getDeviceType(code, false);
    TokenNameSet visited;
    bool pathStart = true;
    if (!expandTokens(text, &project.getProperties(), &project, forAllUsers, &hal, deviceCodeToPlatformId(code),
                      installFolder, visited, pathStart, out))
        return false;
    // A special folder ends with '\', so "<WINDOWS>\a.ini" has two separators after expansion;
    // this leaves one.
    out = normalizeUrlSeparators(out);
    return true;
}

bool expandPropertyTokens(const CString& text, const PropertySet& properties, CString& out)
{
    TokenNameSet visited;
    bool pathStart = false;
    if (!expandTokens(text, &properties, nullptr, true, nullptr, PLATFORM_UNKNOWN, CString(), visited, pathStart, out))
        return false;
    out = normalizeUrlSeparators(out);
    return true;
}

bool canExpandTokens(const CString& text, const ProjectData* project, HalInterface* hal, PlatformId platform,
                     TokenNameSet& visited)
{
    // Names left in visited by an earlier call count as already met, so a second path with the
    // same token fails unless the caller passes a fresh set.
    bool pathStart = true;
    CString dropped;
    return expandTokens(text, project ? &project->getProperties() : nullptr, project, true, hal, platform, CString(),
                        visited, pathStart, dropped);
}
