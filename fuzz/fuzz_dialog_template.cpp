// Feeds arbitrary bytes to the dialog-template and menu-template readers and, as text, to the
// resource-description reader. A template that reads must write back to bytes that read to the
// same description.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/menu/MenuApi.h"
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
    std::vector<platform::ui::MenuItemDescription> menu;
    if (platform::ui::parseMenuTemplate(data, size, menu)) {
        const std::vector<BYTE> bytes = platform::ui::writeMenuTemplate(menu);
        std::vector<platform::ui::MenuItemDescription> again;
        if (!platform::ui::parseMenuTemplate(bytes.data(), bytes.size(), again) || !(again == menu))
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
