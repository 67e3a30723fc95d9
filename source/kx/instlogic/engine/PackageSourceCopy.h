// A feature's package, from the source the item map names for it (a package file, an entry of the
// payload archive or single files) or from a downloaded file, copied through the package sink and
// the copy stage onto the target.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/FolderServices.h"
#include "source/kx/instlogic/services/Offers.h"

class CopyStage;
class Feature;
class FeaturePackageSink;
class PayloadArchive;

// Where a copied package came from.
enum class PackageSource { None = 0, Payload = 1, LocalFile = 2 };

// Copies the feature's package: from the file at `path` when `fromLocalFile`, else from the first
// source the item map has for it. False, with the failure's reason logged, when the package is
// missing, does not decode or is cut short. The run's input side reads package files, its item map
// names the source and its path context places single files.
bool copyFromPackageSource(const DeviceServices& device, const FolderServices& folders, const FeatureServices& features,
                           PayloadArchive& archive, const std::shared_ptr<Feature>& feature, bool fromLocalFile,
                           const CString& path, FeaturePackageSink& sink, CopyStage& stage, PackageSource& source);
template <Offers<DeviceServices, FolderServices, FeatureServices> Run>
bool copyFromPackageSource(const Run& run, PayloadArchive& archive, const std::shared_ptr<Feature>& feature,
                           bool fromLocalFile, const CString& path, FeaturePackageSink& sink, CopyStage& stage,
                           PackageSource& source)
{
    return copyFromPackageSource(run, run, run, archive, feature, fromLocalFile, path, sink, stage, source);
}
