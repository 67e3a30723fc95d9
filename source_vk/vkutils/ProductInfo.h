// Process-wide facts about the product the toolkit serves: its kind and resource interface, the
// own-brand skin flag, its display name and version texts, and the field software's data folders.
#pragma once

#include "platform/base/CString.h"

// The product's pictures and resource module, implemented by the application (not owned here).
class ProductResources;

constexpr int PRODUCT_KIND_FIELD = 0;
constexpr int PRODUCT_KIND_FIELD_LAYOUT = 2;
constexpr int PRODUCT_KIND_INSTALLER = 7;

// Registers the product; the resource interface must outlive its registration (null unregisters).
void setProductKind(int kind, ProductResources* resources);
int getProductKind();  // PRODUCT_KIND_FIELD until one is registered
ProductResources* getProductResources();

// While false, the toolkit shows its neutral colours without product backgrounds. Until set, it is
// the answer of probeOwnBrand, asked once.
bool isOwnBrandSkin();
void setOwnBrandSkin(bool ownBrand);
// True unless a sister-brand library ("*pellor.dll") lies beside the program, or the program's
// path cannot be read.
bool probeOwnBrand();
// True when the folder (a device path, with or without a final "\") holds a "*pellor.dll" file.
bool hasSisterBrandLibrary(const CString& folder);

// By product kind and skin: "TARVEN Installer", "TARVEN Field Layout", "TARVEN Field", or the
// sister brand's name for the field software without the own-brand skin.
CString getProductDisplayName();
CString getProductVersionText();
CString getProductBuildText();
// False for a test build: a version text holding "alpha", "beta" or "rc" in any case, or an empty
// one. Decided once for the process.
bool isReleaseVersion();
// Fills each text given (null outputs are skipped): the display name, the version with its build
// number (" (build N)", through the translation table when `translate`), the build date, and a
// fourth text that is empty.
void getVersionInfoEx(CString* productName, CString* version, CString* date, CString* other, bool translate);
void getVersionInfo(CString* productName, CString* version, CString* date, CString* other);

// Module folder + "/zeldata", + "/zeldata/sounds".
CString getDataFolder();
CString getSoundsFolder();
// The folder of the toolkit's pictures: the folder set with setImagesFolder, or data folder +
// "/images" while none is set (an empty text restores that).
void setImagesFolder(const CString& folder);
CString getImagesFolder();
// The field software's hidden folder "kvf_field" in the log folder, created on the first call and
// kept for the process; the path is returned even when it could not be created.
CString getFieldFolder();
// Creates "kvf_field" in the folder (and the folder itself) and hides it; returns its path.
// Failures are not reported. The work behind getFieldFolder.
CString makeFieldFolder(const CString& logFolder);
// folder + "/mapcache"; getMapCacheFolder takes the log folder.
CString appendMapCacheFolder(const CString& folder);
CString getMapCacheFolder();
// The title of the field software's 3D view window.
CString get3DWindowTitle();
CString makeEmptyString();
