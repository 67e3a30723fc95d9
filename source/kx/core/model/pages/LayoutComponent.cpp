/*
 * Defines the virtual destructor through which layout components are destroyed.
 */
#include "source/kx/core/model/pages/LayoutComponent.h"

LayoutComponent::~LayoutComponent() = default;
