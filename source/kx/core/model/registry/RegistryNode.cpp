/*
 * Child operations for nodes that cannot hold children: they throw std::exception, whereas
 * childCount answers 0, so a loop bounded by it ends on a value before childAt can throw.
 */
#include "source/kx/core/model/registry/RegistryNode.h"

#include <exception>

RegistryNode::~RegistryNode() = default;

std::shared_ptr<RegistryNode> RegistryNode::findChild(const CString&, RegistryNodeKind) const
{
    throw std::exception();
}

bool RegistryNode::addChild(const std::shared_ptr<RegistryNode>&)
{
    throw std::exception();
}

void RegistryNode::removeChild(const std::shared_ptr<RegistryNode>&)
{
    throw std::exception();
}

void RegistryNode::clearChildren()
{
    throw std::exception();
}

int RegistryNode::childCount() const
{
    return 0;
}

std::shared_ptr<RegistryNode> RegistryNode::childAt(int) const
{
    throw std::exception();
}
