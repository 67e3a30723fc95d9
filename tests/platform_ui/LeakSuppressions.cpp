// Fontconfig keeps what it parsed of its configuration for the life of the process; the leak
// checker of the sanitizer build is told so, and nothing else is hidden from it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
