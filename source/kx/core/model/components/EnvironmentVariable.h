// An environment variable that a feature creates, sets or removes on the target.
#pragma once

#include <memory>

#include "platform/base/CString.h"

// Type: where the variable lives.
constexpr int ENV_VAR_AUTO = 0;
constexpr int ENV_VAR_SYSTEM = 1;
constexpr int ENV_VAR_USER = 2;
// AddMode.
constexpr int ENV_VAR_CREATE = 0;
constexpr int ENV_VAR_SET = 1;
constexpr int ENV_VAR_REMOVE = 2;
// Placement of the value beside an existing one.
constexpr int ENV_VAR_APPEND = 0;
constexpr int ENV_VAR_PREFIX = 1;
constexpr int ENV_VAR_REPLACE = 2;
// WasPresent: what the installation found.
constexpr int ENV_VAR_PRESENCE_UNKNOWN = 0;
constexpr int ENV_VAR_WAS_PRESENT = 1;
constexpr int ENV_VAR_WAS_ABSENT = 2;

class EnvironmentVariable : public std::enable_shared_from_this<EnvironmentVariable> {
public:
    const CString& getName() const { return name_; }
    void setName(const CString& name) { name_ = name; }
    const CString& getValue() const { return value_; }
    void setValue(const CString& value) { value_ = value; }
    int getType() const { return type_; }
    void setType(int type) { type_ = type; }
    int getAddMode() const { return addMode_; }
    void setAddMode(int mode) { addMode_ = mode; }
    int getPlacement() const { return placement_; }
    void setPlacement(int placement) { placement_ = placement; }
    // Read and written with the project; nothing acts on it.
    bool getRepInUpgrade() const { return repInUpgrade_; }
    void setRepInUpgrade(bool value) { repInUpgrade_ = value; }
    int getWasPresent() const { return wasPresent_; }
    void setWasPresent(int presence) { wasPresent_ = presence; }
    bool getRemoveTrailingSlash() const { return removeTrailingSlash_; }
    void setRemoveTrailingSlash(bool value) { removeTrailingSlash_ = value; }

    std::shared_ptr<EnvironmentVariable> clone() const { return std::make_shared<EnvironmentVariable>(*this); }

private:
    CString name_;
    CString value_;
    int type_ = ENV_VAR_AUTO;
    int addMode_ = ENV_VAR_SET;
    int placement_ = ENV_VAR_REPLACE;
    bool repInUpgrade_ = true;
    int wasPresent_ = ENV_VAR_PRESENCE_UNKNOWN;
    bool removeTrailingSlash_ = false;
};
