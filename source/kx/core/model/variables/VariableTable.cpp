/*
 * Keeps shared variables in insertion order and compares their names without regard to case.
 * Adding does not check for duplicates or null; lookups skip null entries and the first match
 * wins, while replacing leaves one variable of a name, at the end.
 */
#include "source/kx/core/model/variables/VariableTable.h"

#include <algorithm>

VariableTable::~VariableTable() = default;

void VariableTable::add(std::shared_ptr<InstallerVariable> variable)
{
    variables_.push_back(std::move(variable));
}

void VariableTable::replace(std::shared_ptr<InstallerVariable> variable)
{
    if (!variable)
        return;
    // This reference points into the new variable, so the parameter may be moved from only after
    // the erase.
    const CString& name = variable->getName();
    std::erase_if(variables_, [&name](const std::shared_ptr<InstallerVariable>& existing) {
        return existing && existing->getName().CompareNoCase(name) == 0;
    });
    variables_.push_back(std::move(variable));
}

void VariableTable::remove(const std::shared_ptr<InstallerVariable>& variable)
{
    std::erase(variables_, variable);
}

std::shared_ptr<InstallerVariable> VariableTable::findVariable(const CString& name) const
{
    const auto found = std::find_if(variables_.begin(), variables_.end(), [&name](const auto& variable) {
        return variable && variable->getName().CompareNoCase(name) == 0;
    });
    return found == variables_.end() ? nullptr : *found;
}

void VariableTable::copyPersistent(const VariableTable& source, VariableTable& target)
{
    // A copy, so that a table can take its own persistent variables again.
    const std::vector<std::shared_ptr<InstallerVariable>> variables = source.variables_;
    // Among persistent variables of one name in the source, the last one stays in the target.
    for (const std::shared_ptr<InstallerVariable>& variable : variables) {
        if (variable && variable->isPersistent())
            target.replace(variable);
    }
}
