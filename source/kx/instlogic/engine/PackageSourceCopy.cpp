/*
 * Brings a feature's package onto the target in one of two ways. A downloaded file, a package file
 * or a payload entry is decoded into the package sink, which is then asked whether the last record
 * arrived. Single files bypass the sink: the feature's content tree is walked and drives the copy
 * stage directly. The source reported to the caller is set for a downloaded file and for the
 * payload, and stays None otherwise.
 */
#include "source/kx/instlogic/engine/PackageSourceCopy.h"

#include <vector>

#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/CopyStage.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "zellibs/zelutils/log/FailureReason.h"

namespace {

bool decodePackageFile(const std::shared_ptr<HalInterface>& hal, const Feature& feature, const CString& path,
                       EntrySink& sink)
{
    HalFile file;
    std::uint64_t size = 0;
    // The decoder is given the file's size, so a size that cannot be read counts as a failed open.
    if (!file.openForRead(hal, path) || !file.getSize64(size)) {
        LogFailureReason(u"The package of %s cannot be opened (%s)", feature.getEntryPath().GetString(), path.GetString());
        return false;
    }
    if (decodeLzmaEntry(*hal, file.handle(), size, sink))
        return true;
    LogFailureReason(u"The package of %s does not decode (%s)", feature.getEntryPath().GetString(), path.GetString());
    return false;
}

// A decoder that found its stream whole has not seen the package: a stream of the first bytes of
// a package ends well and leaves the package short of its last records. Only the sink can tell.
bool isPackageComplete(FeaturePackageSink& sink, const Feature& feature, const CString& name)
{
    if (sink.end())
        return true;
    LogFailureReason(u"The package of %s ends before its last record (%s)", feature.getEntryPath().GetString(),
                     name.GetString());
    return false;
}

// Copies a node and all below it, a folder before its children so that they have a place to go.
// The first failure ends the whole walk, and what was copied before it is not undone here.
bool copyNode(const std::shared_ptr<FileEntryBase>& node, const HalPathContext& context, CopyStage& stage)
{
    CString path;
    if (context.resolveItemPath(path, *node).IsEmpty())
        return false;
    if (!node->isFile()) {
        // The casts here and below are unchecked: they rely on isFile() telling a FileComponent
        // from a FileList.
        if (!stage.createFolder(std::static_pointer_cast<FileList>(node), path))
            return false;
        for (int i = 0; i < node->getChildCount(); ++i)
            if (!copyNode(node->getChild(i), context, stage))
                return false;
        return true;
    }
    traceFileCreated(path, true, false);
    if (!stage.createFile(std::static_pointer_cast<FileComponent>(node), path))
        return false;
    // Each file created must be ended before the next one starts, and a failure at this point
    // fails the copy too.
    if (!stage.endFile()) {
        traceCloseFailed();
        return false;
    }
    return true;
}

}  // namespace

bool copyFromPackageSource(const DeviceServices& device, const FolderServices& folders, const FeatureServices& features,
                           PayloadArchive& archive, const std::shared_ptr<Feature>& feature, bool fromLocalFile, const CString& path,
                           FeaturePackageSink& sink, CopyStage& stage, PackageSource& source)
{
    // Set first, so that every early return leaves a defined value.
    source = PackageSource::None;
    if (fromLocalFile) {
        source = PackageSource::LocalFile;
        return decodePackageFile(device.getHalIn(), *feature, path, sink) && isPackageComplete(sink, *feature, path);
    }
    std::vector<ItemRecord> records;
    if (!features.getItemMap().findAll(*feature, records) || records.empty())
        return false;
    // Only the first record decides; further ones are not tried if it fails.
    const ItemRecord& record = records.front();
    // Returns before the sink is asked, since a package without records would have nothing to
    // complete.
    if (record.value == 0)
        return true;  // an empty package
    switch (record.kind) {
    case ITEM_PACKAGE_FILE:
        return decodePackageFile(device.getHalIn(), *feature, record.text, sink) &&
               isPackageComplete(sink, *feature, record.text);
    case ITEM_ARCHIVE_ENTRY:
        source = PackageSource::Payload;
        return archive.extractEntry(feature->getEntryPath(), sink) &&
               isPackageComplete(sink, *feature, feature->getEntryPath());
    case ITEM_SINGLE_FILE: {
        const auto& tree = feature->getContentTree();
        // A feature without a content tree skips the loop and counts as copied.
        for (int i = 0; tree && i < tree->getChildCount(); ++i)
            if (!copyNode(tree->getChild(i), folders.getPathContext(), stage))
                return false;
        return true;
    }
    default:
        return false;
    }
}
