// A file extension of a file association: its command and one command per shell verb.
#pragma once

#include <map>
#include <memory>

#include "platform/base/CString.h"

// Verb ids: 0 is no verb.
constexpr int FILE_VERB_NONE = 0;
constexpr int FILE_VERB_OPEN = 1;
constexpr int FILE_VERB_EDIT = 2;
constexpr int FILE_VERB_PLAY = 3;
constexpr int FILE_VERB_PRINT = 4;
constexpr int FILE_VERB_PREVIEW = 5;
constexpr int FILE_VERB_EXPLORE = 6;
constexpr int FILE_VERB_FIND = 7;

// ExpAssReset: whether existing associations of the extension are reset when it is registered.
constexpr int FILE_EXTENSION_RESET_NONE = 0;
constexpr int FILE_EXTENSION_RESET_ALL = 1;

class FileExtension : public std::enable_shared_from_this<FileExtension> {
public:
    const CString& getName() const { return name_; }
    void setName(const CString& name) { name_ = name; }
    const CString& getExtensionCommand() const { return command_; }
    void setExtensionCommand(const CString& command) { command_ = command; }
    int getExpAssReset() const { return expAssReset_; }
    void setExpAssReset(int reset) { expAssReset_ = reset; }

    // A non-empty text becomes the verb's command; an empty text removes the verb's entry.
    void setAction(int verb, const CString& command);
    // False for verb 0 or an empty text (an existing command stays); else as setAction.
    bool addAction(int verb, const CString& command);
    // The verb's command; empty when there is none.
    CString getCommand(int verb) const;
    // Verb to command, in verb order.
    const std::map<int, CString>& getActions() const { return actions_; }

    std::shared_ptr<FileExtension> clone() const { return std::make_shared<FileExtension>(*this); }

private:
    CString name_;
    CString command_;
    int expAssReset_ = FILE_EXTENSION_RESET_ALL;
    std::map<int, CString> actions_;
};

// "open", "edit", "play", "print", "preview", "explore", "find"; "open" for any other id.
CString fileVerbName(int verb);
// 1 to 7 for those texts (exact comparison), 0 otherwise.
int fileVerbFromName(const CString& name);
// "RemoveAll" for 1, "None" for 0; reading gives 0 only for the exact text "None".
CString fileExtensionResetName(int reset);
int fileExtensionResetFromName(const CString& name);
