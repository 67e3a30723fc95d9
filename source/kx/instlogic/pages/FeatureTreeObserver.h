// What the feature selection page shows of its logic: the items of the feature tree as the
// logic builds them, and the features a user change ticked or cleared through their dependencies.
#pragma once

#include <memory>

#include "source/kx/instlogic/controller/ObservedPageLogic.h"

class Feature;

class FeatureTreeObserver : public PageObserver {
public:
    virtual void beginUpdate() = 0;
    // `parent` is null for a top-level item.
    virtual void addFeatureItem(const std::shared_ptr<Feature>& parent, const std::shared_ptr<Feature>& feature,
                                bool checked) = 0;
    // Every child of the item has been added; `expanded` is false for a collapsed feature.
    virtual void endFeatureItem(const std::shared_ptr<Feature>& feature, bool expanded) = 0;
    virtual void endUpdate() = 0;
    // A feature changed because another one needs it or was cleared.
    virtual void selectionChanged(const std::shared_ptr<Feature>& feature, bool selected) = 0;
};
