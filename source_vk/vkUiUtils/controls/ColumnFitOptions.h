// How the toolkit's list fits its report columns: which columns, to what (header texts, cell
// contents, the client width), and what it measured so far, so that scrolling measures only the
// rows not measured before.
#pragma once

#include <vector>

#include "platform/ui/UiTypes.h"

constexpr UINT kFitMeasureContents = 0x1;
constexpr UINT kFitHeaderWidths = 0x2;
constexpr UINT kFitGrowToClient = 0x100;
constexpr UINT kFitShrinkToClient = 0x200;
constexpr UINT kFitSpreadGrowth = 0x10000;
constexpr UINT kFitSpreadShrinking = 0x20000;

struct ColumnFitOptions {
    UINT flags = kFitHeaderWidths | kFitGrowToClient;
    int growColumn = -1;  // -1: the last column
    int shrinkColumn = -1;
    UINT lastColumnMode = 1;  // 1: only the last column is fitted
    int firstColumn = -1;     // fitted columns firstColumn to endColumn - 1; -1 unset
    int endColumn = -1;
    std::vector<int> headerWidths;   // per fitted column
    std::vector<int> contentWidths;  // per fitted column
    int reserved = -1;
    int measuredFirstRow = -1;  // rows measured: measuredFirstRow to measuredLastRow - 1
    int measuredLastRow = -1;
    int lastTopIndex = -1;
    int lastClientWidth = -1;
    int totalWidth = -1;

    // Forgets the fitted columns and everything measured (the columns changed).
    void reset()
    {
        firstColumn = endColumn = -1;
        headerWidths.clear();
        contentWidths.clear();
        measuredFirstRow = measuredLastRow = -1;
        lastTopIndex = -1;
        totalWidth = -1;
    }
};

// The rows a fit measures next, end exclusive; empty (first >= end) for none.
struct RowRange {
    int first = 0;
    int end = 0;
};
// With `count` rows, `perPage` of them visible from `top`, and rows measuredFirst to
// measuredEnd - 1 measured already (-1 none): the rows around the visible ones that still need
// measuring.
RowRange rowsToMeasure(int count, int top, int perPage, int measuredFirst, int measuredEnd);
