// The runs of setup these tests make, in this process or as children, are not meant to be seen: a
// run that is not silent opens the live view on a display, so the display named by the
// environment the tests started in is forgotten before the first test.
#include <stdlib.h>

namespace {

const bool displayForgottenBeforeTheTests = [] {
    ::unsetenv("DISPLAY");
    return true;
}();

}  // namespace
