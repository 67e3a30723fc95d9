/*
 * Compares features by version, digest and timestamp and carries the bulletin's first version over
 * into the project. A patcher gets its bulletin from the constructor or parseBulletin;
 * applyBulletinFeatures then adds or updates features and marks each one it touches.
 * markChangedInstalledFeatures works on these marks, so it belongs after that step: it takes away
 * those whose installed record is already the same. The services are held const, yet the project
 * reached through them is modified.
 */
#include "source/kx/instlogic/update/UpdatePatcher.h"

#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/BulletinXmlHandler.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "zellibs/zelutils/log/Log.h"

bool isFeatureChanged(int mode, const Feature& current, const Feature& other)
{
    if (current.isFailed())
        return true;
    const CString& mine = current.getVersion();
    const CString& theirs = other.getVersion();
    if (mine != theirs) {
        // With one text empty, the filled one wins: empty against 1.2 is a change, 1.2 against
        // empty is not. Two filled texts that differ always count, even when the other version is
        // lower.
        if (mine.IsEmpty() != theirs.IsEmpty())
            return mine.IsEmpty();
        return true;
    }
    if (other.getInstallState() != 0 || current.getDigest() == other.getDigest())
        return false;
    // The digests differ here. In the default mode the other feature must also be later: time 100
    // against 200 is a change, 200 against 100 is not.
    return mode == FEATURE_CHANGE_ANY_DIGEST || current.getTimestamp().isLess(other.getTimestamp());
}

bool markChangedInstalledFeatures(const InstalledLog& log, const std::shared_ptr<Feature>& node)
{
    bool changed = false;
    if (node->getSelectionState() != FEATURE_MARK_NONE) {
        const CString path = node->getEntryPath();
        for (int i = 0; i < log.getFeatureCount(); ++i) {
            const auto& record = log.getFeature(i);
            if (record->getName().CompareNoCase(path) != 0)
                continue;
            // The installed record is the current side and the project's node the replacement. A
            // node without a record keeps its mark but does not make the result true.
            if (isFeatureChanged(0, *record, *node))
                changed = true;
            else
                node->setSelectionState(FEATURE_MARK_NONE);
        }
    }
    // The call stands left of the ||, so the subtree is still visited when a change has already
    // been found.
    for (int i = 0; i < node->getSubFeatureCount(); ++i)
        changed = markChangedInstalledFeatures(log, node->getSubFeature(i)) || changed;
    return changed;
}

bool UpdatePatcher::parseBulletin(const std::vector<std::uint8_t>& bytes)
{
    bulletin_ = std::make_shared<UpdateBulletin>();
    const CString location = features_.getInstallData()->getProperties().getLiveUpdateUrl();
    if (parseBulletinXml(*bulletin_, bytes, location, true, false))
        return true;
    bulletin_ = std::make_shared<UpdateBulletin>();
    return false;
}

bool UpdatePatcher::hasBulletin() const
{
    return bulletin_ && bulletin_->getFirstVersion() != nullptr;
}

bool UpdatePatcher::isFeatureChanged(const Feature& projectFeature, const Feature& bulletinFeature) const
{
    return ::isFeatureChanged(0, projectFeature, bulletinFeature);
}

bool UpdatePatcher::applyBulletinFeatures(bool alsoUpdate)
{
    const auto version = bulletin_ ? bulletin_->getFirstVersion() : nullptr;
    if (!version)
        return false;
    const auto& project = features_.getInstallData();
    // A new feature needs its parent in the project already, so a new parent has to stand before
    // its children in the bulletin.
    for (int i = 0; i < version->getFeatureCount(); ++i) {
        const auto& offered = version->getFeature(i);
        if (!isOfferedUnderStatus(bulletin_->getStatus(), *offered))
            continue;
        const auto existing = project->findNode(offered->getName());
        if (!existing) {
            addBulletinFeature(*offered);
        } else if (alsoUpdate && ::isFeatureChanged(0, *existing, *offered)) {
            copyFeatureProperties(*existing, *offered);
            existing->setSelectionState(FEATURE_MARK_CHANGED);
        }
    }
    if (alsoUpdate) {
        for (int i = 0; i < version->getInstallerVariableCount(); ++i)
            project->replace(version->getInstallerVariable(i));
    }
    return true;
}

void UpdatePatcher::addBulletinFeature(const Feature& bulletinFeature)
{
    const auto& project = features_.getInstallData();
    const CString& path = bulletinFeature.getName();
    // Feature/Tools/Editor is split into the parent path Feature/Tools and the name Editor.
    const int cut = path.ReverseFind(u'/');
    std::shared_ptr<Feature> parent;
    if (cut >= 0)
        parent = project->findNode(path.Left(cut));
    else
        parent = path == u"Feature" ? project->getFeatureRoot() : project->getExtraDataRoot();
    if (!parent) {
        DBGCHK("bulletin feature without a parent in the project");
        return;
    }
    const auto copy = bulletinFeature.clone(false);
    copy->setName(path.Mid(cut + 1));
    copy->setSelectionState(FEATURE_MARK_ADDED);
    parent->addSubFeature(copy);
}

// Name and selection state are left alone; the caller sets the mark. An empty description keeps
// the project's text, while an empty prompt replaces it.
void UpdatePatcher::copyFeatureProperties(Feature& projectFeature, const Feature& bulletinFeature)
{
    projectFeature.setPrompt(bulletinFeature.getPrompt());
    if (!bulletinFeature.getDescription().IsEmpty())
        projectFeature.setDescription(bulletinFeature.getDescription());
    projectFeature.setPreselection(bulletinFeature.getPreselection());
    projectFeature.setDisplayMode(bulletinFeature.getDisplayMode());
    projectFeature.setSkippable(bulletinFeature.isSkippable());
    projectFeature.setInstallAsAdmin(bulletinFeature.isInstallAsAdmin());
    projectFeature.setPlatformMask(bulletinFeature.getPlatformMask());
    projectFeature.setLocaleId(bulletinFeature.getLocaleId());
    projectFeature.setRequiredSpace(bulletinFeature.getRequiredSpace());
    projectFeature.setCompressedSize(bulletinFeature.getCompressedSize());
    projectFeature.setUrl(bulletinFeature.getUrl());
    projectFeature.setDigest(bulletinFeature.getDigest());
    projectFeature.setTimestamp(bulletinFeature.getTimestamp());
    projectFeature.setVersion(bulletinFeature.getVersion());
    // Cleared first, so that components the bulletin no longer lists do not stay.
    projectFeature.clearComponentFeatures();
    for (int i = 0; i < bulletinFeature.getComponentFeatureCount(); ++i)
        projectFeature.addComponentFeature(bulletinFeature.getComponentFeature(i));
}
