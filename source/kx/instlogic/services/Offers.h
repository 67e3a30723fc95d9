// A run object that offers every one of the named services, as the controller offers them all: a
// step built from one such object takes each service it needs from it.
#pragma once

#include <type_traits>

template <class Run, class... Services>
concept Offers = (std::is_base_of_v<Services, Run> && ...);
