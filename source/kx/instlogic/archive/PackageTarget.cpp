/*
 * Gives the abstract target its virtual destructor, for deletion through a base pointer.
 */
#include "source/kx/instlogic/archive/PackageTarget.h"

PackageTarget::~PackageTarget() = default;
