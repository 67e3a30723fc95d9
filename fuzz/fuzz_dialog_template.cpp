// Feeds arbitrary bytes to the dialog-template reader and, as text, to the resource-description
// reader. A template that reads must write back to bytes that read to the same description.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/resources/ResourceScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::ui::DialogDescription description;
    if (platform::ui::parseDialogTemplate(data, size, description)) {
        const std::vector<BYTE> bytes = platform::ui::writeDialogTemplate(description);
        platform::ui::DialogDescription again;
        if (!platform::ui::parseDialogTemplate(bytes.data(), bytes.size(), again) || !(again == description))
            std::abort();
    }
    platform::ui::ResourceScript script;
    std::string error;
    if (!platform::ui::parseResourceScript(std::string_view(reinterpret_cast<const char*>(data), size), script,
                                           error) &&
        error.empty())
        std::abort();
    return 0;
}
