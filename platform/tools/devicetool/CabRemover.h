// The device's CAB remover ("unload.exe"): its whole command line is the installation's name,
// "<provider> <program>", either of which may hold blanks. It deletes the files that
// "\Windows\<name>.unload" lists, the key "SOFTWARE\Apps\<name>" of HKEY_LOCAL_MACHINE, and last
// the ".unload" file itself, which tells a watcher that the removal is complete. Exit code 0, or 1
// when there is no ".unload" file for the name (nothing is changed then).
#pragma once

#include <string>
#include <vector>

namespace devicetool {

int runCabRemover(const std::vector<std::u16string>& args);

// The files a ".unload" text lists: each is "0\n <folder>\n <name>\n". Entries whose folder is
// not an absolute device path are passed over; the list ends at an entry cut short.
std::vector<std::u16string> unloadFileList(std::u16string_view text);

}  // namespace devicetool
