/*
 * Compares a name exactly, case included, taking a null literal as empty.
 */
#include "zellibs/zelutils/xml/XmlHandler.h"

#include <cstring>

bool xmlNameEquals(std::string_view name, const char* literal)
{
    std::string_view expected = literal ? std::string_view(literal) : std::string_view();
    return name == expected;
}
