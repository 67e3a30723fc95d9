// Keeps the columns of a dialog's list views in proportion across a relayout: widths are taken
// as whole percentages of each list's client width at construction and given back against the
// new client width at destruction (33 % of 300 pixels is 99).
#pragma once

#include <vector>

#include "platform/ui/UiTypes.h"

class ListColumnKeeper {
public:
    explicit ListColumnKeeper(HWND dialog);
    ~ListColumnKeeper();
    ListColumnKeeper(const ListColumnKeeper&) = delete;
    ListColumnKeeper& operator=(const ListColumnKeeper&) = delete;

private:
    struct KeptList {
        HWND list;
        std::vector<int> percents;  // per column, in column order
    };
    std::vector<KeptList> lists_;  // list views with at least one column
};
