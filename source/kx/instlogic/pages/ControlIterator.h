// Steps through a custom page layout's controls in name order. The controls are taken when the
// iterator is made, so a layout laid out again meanwhile does not disturb it.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "source/kx/instlogic/pages/CustomPageLayout.h"

class ControlIterator {
public:
    explicit ControlIterator(const CustomPageLayout& layout)
        : controls_(layout.getControls().begin(), layout.getControls().end())
    {
    }

    // False after the last control.
    bool next(CString& name, std::shared_ptr<ControlRecord>& record)
    {
        if (index_ >= controls_.size())
            return false;
        name = controls_[index_].first;
        record = controls_[index_].second;
        ++index_;
        return true;
    }

private:
    std::vector<std::pair<CString, std::shared_ptr<ControlRecord>>> controls_;
    size_t index_ = 0;
};
