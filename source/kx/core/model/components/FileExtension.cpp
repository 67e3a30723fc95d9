/*
 * Keeps one command per shell verb and translates verbs and reset modes to and from text. Verbs
 * without a command have no map entry, as setting an empty text erases it.
 */
#include "source/kx/core/model/components/FileExtension.h"

namespace {

// Indexed by verb id minus 1, so the order must follow the FILE_VERB constants.
constexpr const WCHAR* kVerbNames[] = {u"open", u"edit", u"play", u"print", u"preview", u"explore", u"find"};

}  // namespace

void FileExtension::setAction(int verb, const CString& command)
{
    if (command.IsEmpty())
        actions_.erase(verb);
    else
        actions_[verb] = command;
}

bool FileExtension::addAction(int verb, const CString& command)
{
    if (verb == FILE_VERB_NONE || command.IsEmpty())
        return false;
    setAction(verb, command);
    return true;
}

CString FileExtension::getCommand(int verb) const
{
    // A lookup with find adds no empty entry for a missing verb.
    const auto found = actions_.find(verb);
    return found == actions_.end() ? CString() : found->second;
}

CString fileVerbName(int verb)
{
    // Verb 1 takes the fallback, which is the same text. Verb 0 is also written as "open" and so
    // reads back as 1.
    return verb >= FILE_VERB_EDIT && verb <= FILE_VERB_FIND ? CString(kVerbNames[verb - 1]) : CString(u"open");
}

int fileVerbFromName(const CString& name)
{
    for (int verb = FILE_VERB_OPEN; verb <= FILE_VERB_FIND; ++verb) {
        if (name == kVerbNames[verb - 1])
            return verb;
    }
    return FILE_VERB_NONE;
}

CString fileExtensionResetName(int reset)
{
    return reset == FILE_EXTENSION_RESET_NONE ? CString(u"None") : CString(u"RemoveAll");
}

int fileExtensionResetFromName(const CString& name)
{
    return name == u"None" ? FILE_EXTENSION_RESET_NONE : FILE_EXTENSION_RESET_ALL;
}
