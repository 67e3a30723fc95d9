// The other installed products that the project's scripts opened, each with its installed log and
// the actions asked of it. A product's handle is its position counted from 1; 0 and handles past
// the last product are invalid and answer empty results. Products stay until the table goes.
// Safe to use from several threads.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/lua/ScriptProductTable.h"
#include "source/kx/instlogic/maintenance/InstalledProduct.h"
#include "source/kx/instlogic/maintenance/InstalledProductNames.h"

class DeviceServices;
class InstalledLog;

class InstalledProducts : public InstalledProductNames, public ScriptProductTable {
public:
    // The device accesses are not owned and outlive the table.
    explicit InstalledProducts(DeviceServices& device);
    ~InstalledProducts() override;
    InstalledProducts(const InstalledProducts&) = delete;
    InstalledProducts& operator=(const InstalledProducts&) = delete;

    // The handle of the product installed in the folder of that name, opened on first use: its
    // "InstalledLog.xml" is read on the output side. A log that cannot be read leaves the product
    // without log; a log that does not parse gives 0 and adds nothing.
    int load(const CString& name) override;
    CString getName(int handle) const override;
    std::shared_ptr<InstalledLog> getLog(int handle) const;
    std::shared_ptr<InstalledLog> getLog(int handle) override
    {
        return static_cast<const InstalledProducts&>(*this).getLog(handle);
    }
    void addAction(int handle, std::int32_t code, const CString& text) override;
    // The handles of the products with at least one action, in handle order; false when none.
    bool collectWithActions(std::vector<int>& handles) const;

private:
    friend class ProductActionIterator;
    // Null for an invalid handle; the caller holds the lock.
    std::shared_ptr<InstalledProduct> findLocked(int handle) const;

    mutable std::mutex lock_;
    DeviceServices& device_;
    std::vector<std::shared_ptr<InstalledProduct>> products_;
    std::map<CString, int> handlesByName_;
};
