// What the toolkit asks the product for: its logo picture and the module that holds its icons.
// The application implements it and registers it with setProductKind (ProductInfo.h).
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

class ProductResources {
public:
    virtual ~ProductResources() = default;
    // Flag 0: the logo for the current screen type; null when there is none.
    virtual HBITMAP getProductLogoBitmap(int flag) = 0;
    // The module of the product's resources; for kind 1 `iconId` names the product icon.
    virtual HINSTANCE getProductResourceModule(int kind, int& iconId) = 0;
};
