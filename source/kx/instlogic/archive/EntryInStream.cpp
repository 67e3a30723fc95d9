/*
 * Defines the destructor that lets input streams be deleted through the base.
 */
#include "source/kx/instlogic/archive/EntryInStream.h"

EntryInStream::~EntryInStream() = default;
