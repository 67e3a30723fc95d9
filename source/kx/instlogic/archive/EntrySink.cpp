/*
 * Defines the destructor that lets sinks be deleted through the base.
 */
#include "source/kx/instlogic/archive/EntrySink.h"

EntrySink::~EntrySink() = default;
