// The project's installer variables: an ordered list of shared variables, looked up by name
// without regard to case.
#pragma once

#include <memory>
#include <vector>

#include "source/kx/core/model/variables/InstallerVariable.h"

class VariableTable {
public:
    VariableTable() = default;
    virtual ~VariableTable();
    VariableTable(const VariableTable&) = default;
    VariableTable& operator=(const VariableTable&) = default;

    void add(std::shared_ptr<InstallerVariable> variable);
    // Removes every variable of the same name, then appends this one.
    void replace(std::shared_ptr<InstallerVariable> variable);
    // Removes that very object, when it is in the table.
    void remove(const std::shared_ptr<InstallerVariable>& variable);
    void clear() { variables_.clear(); }
    int count() const { return static_cast<int>(variables_.size()); }
    // The index must be below count().
    const std::shared_ptr<InstallerVariable>& at(int index) const { return variables_.at(static_cast<size_t>(index)); }
    // The first variable of that name, else an empty reference.
    std::shared_ptr<InstallerVariable> findVariable(const CString& name) const;

    // Puts every persistent variable of `source` into `target` (replacing those of the same name);
    // the target then shares the very objects.
    static void copyPersistent(const VariableTable& source, VariableTable& target);

private:
    std::vector<std::shared_ptr<InstallerVariable>> variables_;
};
