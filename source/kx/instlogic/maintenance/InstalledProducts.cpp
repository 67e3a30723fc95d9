/*
 * Keeps a table that turns the name of an installed product into an integer handle, and the handle
 * back into its name, log and queued actions. Loading a name reads and parses its log outside the
 * lock and then appends an entry; the other methods look the handle up under the same mutex.
 * Entries are appended and not moved or erased, so a handle stays good as long as the table does.
 */
#include "source/kx/instlogic/maintenance/InstalledProducts.h"

#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FolderServices.h"
#include "zellibs/zelutils/log/Log.h"

InstalledProducts::InstalledProducts(DeviceServices& device) : device_(device) { }

InstalledProducts::~InstalledProducts() = default;

int InstalledProducts::load(const CString& name)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        const auto found = handlesByName_.find(name);
        if (found != handlesByName_.end())
            return found->second;
    }
    // The log is read and parsed without the lock: other threads may use the table meanwhile.
    const auto hal = device_.getHalOut();
    const CString path = joinPath(FolderServices::composeInstallFolder(*hal, false, name), u"InstalledLog.xml");
    auto product = std::make_shared<InstalledProduct>();
    product->name = name;
    std::vector<std::uint8_t> bytes;
    if (readWholeFile(hal, bytes, path)) {
        // The log is attached only once it has parsed, so a failed parse leaves no half-filled
        // entry and a later load of the same name tries again.
        auto log = std::make_shared<InstalledLog>();
        if (!log->parse(bytes)) {
            LogPrintf(u"Installed product %s: %s does not parse", name.GetString(), path.GetString());
            return 0;
        }
        product->log = std::move(log);
    }
    std::lock_guard<std::mutex> lock(lock_);
    // Another thread may have opened the same product meanwhile: the first one stays.
    const auto found = handlesByName_.find(name);
    if (found != handlesByName_.end())
        return found->second;
    products_.push_back(std::move(product));
    // The size after the append is the handle: the first product gets 1, which findLocked maps
    // back to index 0.
    const int handle = static_cast<int>(products_.size());
    handlesByName_[name] = handle;
    return handle;
}

std::shared_ptr<InstalledProduct> InstalledProducts::findLocked(int handle) const
{
    // Handle 0 must be refused here, as subtracting 1 from it as size_t would wrap around to a
    // huge index. With two products, 1 and 2 pass and 3 gives null.
    if (handle <= 0 || static_cast<size_t>(handle) > products_.size())
        return nullptr;
    return products_[static_cast<size_t>(handle) - 1];
}

CString InstalledProducts::getName(int handle) const
{
    std::lock_guard<std::mutex> lock(lock_);
    const auto product = findLocked(handle);
    return product ? product->name : CString();
}

std::shared_ptr<InstalledLog> InstalledProducts::getLog(int handle) const
{
    std::lock_guard<std::mutex> lock(lock_);
    const auto product = findLocked(handle);
    // Null also for a valid handle whose log file could not be read; otherwise the shared pointer
    // keeps the log usable after the lock is released.
    return product ? product->log : nullptr;
}

void InstalledProducts::addAction(int handle, std::int32_t code, const CString& text)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (const auto product = findLocked(handle))
        product->actions.push_back(ProductAction {code, text});
}

bool InstalledProducts::collectWithActions(std::vector<int>& handles) const
{
    std::lock_guard<std::mutex> lock(lock_);
    handles.clear();
    // Handles are rebuilt from the index: actions on the first and third products give 1 and 3.
    for (size_t i = 0; i < products_.size(); ++i)
        if (!products_[i]->actions.empty())
            handles.push_back(static_cast<int>(i) + 1);
    return !handles.empty();
}
