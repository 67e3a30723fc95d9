// The provisioning document "_setup.xml" of a device CAB: what the CAB installer places and
// deletes. Inside a characteristic of type "FileOperation", each characteristic with a
// "translation" attribute names a device folder; inside a folder, "MakeDir" creates it, "Delete"
// removes it when it is empty, and each characteristic with "translation" names a file in it.
// A file is placed from the CAB member that the "Source" parm of its "Extract" characteristic
// names (the file's own name without one), or deleted when it holds a "Delete" characteristic:
//
//   <characteristic type="FileOperation">
//    <characteristic type="\Program Files\App" translation="install">
//     <characteristic type="MakeDir"/>
//     <characteristic type="app.exe" translation="install">
//      <characteristic type="Extract"><parm name="Source" value="APP.001"/></characteristic>
//     </characteristic>
//    </characteristic>
//   </characteristic>
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace devicetool {

struct SetupFile {
    std::u16string name;    // file name in its folder
    std::u16string source;  // CAB member to place; empty: the file's own name
    bool remove = false;    // deleted instead of placed
};

struct SetupFolder {
    std::u16string path;  // device folder
    bool make = false;
    bool remove = false;  // removed when empty, after its files
    std::vector<SetupFile> files;
};

// Parses the document's bytes: UTF-8, or UTF-16LE when the second byte is 0. False with the
// reason for text that is not well-formed XML or a FileOperation inside another.
bool parseSetupDocument(std::string_view bytes, std::vector<SetupFolder>& folders, std::string& reason);

// Checks every folder path and file name before anything is placed: a folder is a device path
// without ".", ".." components, drives or forward slashes; a file name is one plain component.
bool checkSetupPaths(const std::vector<SetupFolder>& folders, std::string& reason);

}  // namespace devicetool
