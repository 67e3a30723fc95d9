// Loading a 4000 x 3000 JPEG picture (1000 x 750 in a quick run, KX_BENCH_MIB set) into a DIB
// section at full and quarter size, against libjpeg with the same settings (fast integer
// transform, blue-green-red output) decoding straight into a whole-picture buffer. Ours and the
// peer's loads run interleaved, one of each a round, so that a busy machine slows both alike;
// each benchmark reports the median of its rounds.
//   ratio JpegOurs/<scale> / JpegLibjpeg/<scale>   in time: above 1, ours is slower
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "bench/PeerRatio.h"
#include "source_vk/JPEG_LIB/JpegInterface.h"

namespace {

bool quickRun()
{
    const char* mib = std::getenv("KX_BENCH_MIB");
    return mib && *mib;
}

struct Picture {
    std::filesystem::path host;
    int width;
    int height;
};

// A photograph-like picture: smooth gradients with grain, compressed at quality 90.
const Picture& picture()
{
    static const Picture made = [] {
        const std::filesystem::path root = makeBenchDeviceRoot("kx-bench-jpeg");
        // A device with room for the full-size bitmap and the decoder's buffers.
        std::filesystem::create_directories(root / ".device");
        std::ofstream(root / ".device/profile.ini") << "[Memory]\nTotalPhys=1073741824\nAvailPhys=805306368\n";
        platform::resetDeviceRootForTests();
        Picture p {root / "picture.jpg", quickRun() ? 1000 : 4000, quickRun() ? 750 : 3000};
        jpeg_compress_struct info {};
        jpeg_error_mgr errors {};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        FILE* out = std::fopen(p.host.c_str(), "wb");
        if (!out)
            std::abort();
        jpeg_stdio_dest(&info, out);
        info.image_width = static_cast<JDIMENSION>(p.width);
        info.image_height = static_cast<JDIMENSION>(p.height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        std::vector<JSAMPLE> line(static_cast<size_t>(p.width) * 3);
        unsigned seed = 7;
        while (info.next_scanline < info.image_height) {
            const unsigned y = info.next_scanline;
            for (int x = 0; x < p.width; ++x) {
                seed = seed * 1103515245u + 12345u;
                const unsigned grain = (seed >> 16) % 24;
                line[3 * x] = static_cast<JSAMPLE>((x / 16 + grain) & 0xFF);
                line[3 * x + 1] = static_cast<JSAMPLE>((y / 12 + grain) & 0xFF);
                line[3 * x + 2] = static_cast<JSAMPLE>(((x + y) / 28 + grain) & 0xFF);
            }
            JSAMPROW row = line.data();
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::fclose(out);
        return p;
    }();
    return made;
}

// Output bytes of a load, the same for both.
size_t outputBytes(int scale)
{
    return static_cast<size_t>(picture().width / scale) * 3 * static_cast<size_t>(picture().height / scale);
}

bool loadOurs(int scale)
{
    CJpegInterface jpeg;
    return jpeg.open(u"\\picture.jpg") && jpeg.loadImage(scale, nullptr) && jpeg.getPixels();
}

// The peer: libjpeg decoding every line straight into its place in a bottom-up picture buffer.
bool loadPeer(int scale)
{
    FILE* in = std::fopen(picture().host.c_str(), "rb");
    if (!in)
        return false;
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(scale);
    info.dct_method = JDCT_IFAST;
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    const size_t stride = (static_cast<size_t>(info.output_width) * 3 + 3) / 4 * 4;
    std::vector<JSAMPLE> pixels(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + (info.output_height - 1 - info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    benchmark::DoNotOptimize(pixels.data());
    return true;
}

int roundCount()
{
    return quickRun() ? 3 : 15;
}

struct Rounds {
    std::vector<double> ours;
    std::vector<double> peer;
};

// The interleaved rounds of one scale, measured once for both benchmarks of the pair.
const Rounds& rounds(int scale)
{
    static std::map<int, Rounds> measured;
    auto found = measured.find(scale);
    if (found != measured.end())
        return found->second;
    picture();
    Rounds r;
    const int count = roundCount();
    const auto seconds = [](bool (*load)(int), int s) {
        const auto start = std::chrono::steady_clock::now();
        if (!load(s))
            std::abort();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    seconds(loadOurs, scale);  // warm: the file in the page cache, the allocator's pools
    seconds(loadPeer, scale);
    for (int i = 0; i < count; ++i) {
        r.ours.push_back(seconds(loadOurs, scale));
        r.peer.push_back(seconds(loadPeer, scale));
    }
    return measured.emplace(scale, std::move(r)).first->second;
}

// Every iteration reports the median round, so that one round slowed by another program on the
// machine does not move the ratio.
void report(benchmark::State& state, std::vector<double> times, int scale)
{
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    const double median = times[times.size() / 2];
    for (auto _ : state)
        state.SetIterationTime(median);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(outputBytes(scale)));
}

void JpegOurs(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    report(state, rounds(scale).ours, scale);
}

void JpegLibjpeg(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    report(state, rounds(scale).peer, scale);
}

BENCHMARK(JpegOurs)->Arg(1)->Arg(4)->UseManualTime()->Iterations(roundCount())->Unit(benchmark::kMillisecond);
BENCHMARK(JpegLibjpeg)->Arg(1)->Arg(4)->UseManualTime()->Iterations(roundCount())->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv,
                         {{"JpegOurs/1/iterations:" + std::to_string(roundCount()) + "/manual_time",
                           "JpegLibjpeg/1/iterations:" + std::to_string(roundCount()) + "/manual_time"},
                          {"JpegOurs/4/iterations:" + std::to_string(roundCount()) + "/manual_time",
                           "JpegLibjpeg/4/iterations:" + std::to_string(roundCount()) + "/manual_time"}},
                         RatioOf::Time);
}
