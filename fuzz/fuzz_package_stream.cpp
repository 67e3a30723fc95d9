// Feature package streams from untrusted bytes, fed to the package sink in pieces of a size the
// input chooses: the sink never crashes, never reads past a piece, and never writes outside the
// folder of the target. Every file it writes lands below "\out" of a temporary device root; after
// each input nothing else may have appeared in the root, and the undo and resume paths run on
// whatever the stream left.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "FuzzDeviceRoot.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/content/ItemPath.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"
#include "source/kx/instlogic/archive/PackageHeaderReader.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

std::filesystem::path g_root;

// Writes below "\out", each entry at its place in the tree with the token's brackets dropped.
class OutTarget : public PackageTarget {
public:
    explicit OutTarget(LocalHal& hal) : hal_(hal) { }
    ~OutTarget() override { close(); }

    bool createFolder(const std::shared_ptr<FileList>& node, const CString& path) override
    {
        return hal_.createDirectory(place(*node, path));
    }
    bool createFile(const std::shared_ptr<FileComponent>& node, const CString& path) override
    {
        close();
        file_ = hal_.openForWrite(place(*node, path));
        return file_ != HAL_NO_FILE;
    }
    bool write(DWORD count, const std::uint8_t* bytes) override
    {
        return hal_.write(file_, bytes, count) == static_cast<std::int32_t>(count);
    }
    bool endFile() override { return close(); }

private:
    // The names were checked by the sink: one that could leave the folder is a finding.
    static CString place(const FileEntryBase& node, const CString& name)
    {
        if (name != node.getName())
            std::abort();
        std::u16string path;
        for (const FileEntryBase* entry = &node; entry && entry->getParent(); entry = entry->getParent().get()) {
            std::u16string piece = entry->getName().str();
            const bool top = !entry->getParent()->getParent();
            if (!(isPlainPackageName(piece) || (top && isPackageTokenName(piece))))
                std::abort();
            if (top && piece.front() == u'<')
                piece = piece.substr(1, piece.size() - 2);
            path = u"\\" + piece + path;
        }
        return CString(u"\\out" + path);
    }
    bool close()
    {
        if (file_ == HAL_NO_FILE)
            return false;
        const bool closed = hal_.closeFile(file_);
        file_ = HAL_NO_FILE;
        return closed;
    }

    LocalHal& hal_;
    HalFileHandle file_ = HAL_NO_FILE;
};

// Nothing but "\out" and the process log's folders may be in the root.
void checkRoot()
{
    for (const auto& entry : std::filesystem::directory_iterator(g_root)) {
        const std::string name = entry.path().filename().string();
        if (name != "out" && name != "logs" && name != ".device")
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRootWithLog("kx-fuzz-package");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    std::error_code ignored;
    std::filesystem::remove_all(g_root / "out", ignored);
    std::filesystem::create_directories(g_root / "out");
    const size_t piece = 1 + data[0] % 97;
    LocalHal hal;
    OutTarget target(hal);
    FeaturePackageSink sink(nullptr, target, hal);
    sink.disablePathExpansion();
    for (int pass = 0; pass < 2; ++pass) {
        sink.begin(size - 1);
        for (size_t at = 1; at < size; at += piece) {
            const size_t count = size - at < piece ? size - at : piece;
            // A copy of exactly the piece, so that a read past it is seen by the sanitizer.
            const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[count]);
            std::copy(data + at, data + at + count, bytes.get());
            if (!sink.write(static_cast<DWORD>(count), bytes.get()))
                break;
        }
        sink.end();
        DWORD bytes = 0;
        if (pass == 0)
            sink.prepareResume(bytes);
        else
            sink.discardWritten(bytes);
    }
    checkRoot();
    return 0;
}
