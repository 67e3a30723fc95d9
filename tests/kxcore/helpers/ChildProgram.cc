// A program that tests start on the emulated device.
//   kxcore_child <exit code>                   exits with that code
//   kxcore_child <exit code> <report> [args]   first writes to the host file <report> the value
//                                              of KX_DEVICE_ROOT and each further argument, one a line
//   kxcore_child sleep                         sleeps for a minute (to be waited for or ended)
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 99;
    if (std::strcmp(argv[1], "sleep") == 0) {
        std::this_thread::sleep_for(std::chrono::minutes(1));
        return 0;
    }
    if (argc >= 3) {
        std::ofstream report(argv[2], std::ios::binary);
        const char* root = std::getenv("KX_DEVICE_ROOT");
        report << (root ? root : "") << '\n';
        for (int i = 3; i < argc; ++i)
            report << argv[i] << '\n';
    }
    return std::atoi(argv[1]);
}
