// Language files that lie beside the installer (or were just downloaded) become language
// sub-features of the project whose package is that one file, copied unchanged to where the
// language template puts its files.
#pragma once

#include "platform/base/CString.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/Offers.h"

class InstallData;

// Adds the file to the language feature of the first template whose pattern matches its name:
// the sub-feature of the language the name holds, made (named in English) when the feature has
// none. False, and the project unchanged, when no template matches, the template has no feature
// in the project or a new language has no English name. `besideProgram`: the file lies in a
// folder beside the running program (read there also when that is the program's host folder).
// The file is read through the run's input side; its package source goes into the item map.
bool addLanguagePackage(const DeviceServices& device, FeatureServices& features, const CString& path,
                        bool besideProgram = false);
template <Offers<DeviceServices, FeatureServices> Run>
bool addLanguagePackage(Run& run, const CString& path, bool besideProgram = false)
{
    return addLanguagePackage(run, run, path, besideProgram);
}

// Every file of a folder beside the program that a language template names is added to its
// language feature, as above.
void addLanguagePackagesIn(const DeviceServices& device, FeatureServices& features, const CString& folder);
// The last file of a folder beside the program with the main template's extension becomes a
// language of its own: the sub-feature of that name, or else the custom language.
void useCustomLanguageIn(const DeviceServices& device, FeatureServices& features, const CString& folder);
// The name the custom language file is installed under: the custom language's file, else the
// language's name with the main template's extension.
CString customLanguageFileName(const InstallData& project, const CString& languageName);
