// What the page-logic tests share: a controller on a fresh device with a feature tree built per
// test, the script events it fires, and recording observers and questions.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"
#include "source/kx/instlogic/pages/FeatureTreeObserver.h"
#include "zellibs/zelutils/text/TextEncoding.h"

inline std::string featureName(const std::shared_ptr<Feature>& feature)
{
    return feature ? toUtf8(feature->getName()) : "-";
}

// The feature tree's calls, one line each: "begin", "add <parent> <feature> <checked>",
// "end <feature> <expanded>", "done", "changed <feature> <selected>".
class RecordingTreeObserver : public FeatureTreeObserver {
public:
    void beginUpdate() override { calls.push_back("begin"); }
    void addFeatureItem(const std::shared_ptr<Feature>& parent, const std::shared_ptr<Feature>& feature,
                        bool checked) override
    {
        calls.push_back("add " + featureName(parent) + " " + featureName(feature) + " " + std::to_string(checked));
    }
    void endFeatureItem(const std::shared_ptr<Feature>& feature, bool expanded) override
    {
        calls.push_back("end " + featureName(feature) + " " + std::to_string(expanded));
    }
    void endUpdate() override { calls.push_back("done"); }
    void selectionChanged(const std::shared_ptr<Feature>& feature, bool selected) override
    {
        calls.push_back("changed " + featureName(feature) + " " + std::to_string(selected));
    }

    std::vector<std::string> calls;
};

// Silent answers; the messages shown are kept.
class RecordingQuestions : public SilentInstallerQuestions {
public:
    using SilentInstallerQuestions::SilentInstallerQuestions;
    void showMessage(const CString& text, int, bool) override { messages.push_back(toUtf8(text)); }

    std::vector<std::string> messages;
};

// A controller of ControllerDevice whose project has no features yet; its events go to `events`.
class PageDevice : public ControllerDevice {
public:
    explicit PageDevice(const InstallerOptions& options = {}) : controller(makeController(options))
    {
        root()->clearSubFeatures();
        controller->getInitHooks().runEvent = [this](const CString& name) {
            events.push_back(toUtf8(name));
            return true;
        };
        questions = std::make_shared<RecordingQuestions>(controller.get());
        controller->setQuestions(questions);
    }

    std::shared_ptr<Feature> root() const { return controller->getFeatureRoot(); }

    // A feature under `parent`, with a package in the payload unless `packaged` is false.
    std::shared_ptr<Feature> add(const std::shared_ptr<Feature>& parent, const char16_t* name,
                                 int preselection = FEATURE_NOT_PRESELECTED, int displayMode = FEATURE_EXPANDED,
                                 bool packaged = true)
    {
        auto feature = Feature::create(name);
        feature->setPreselection(preselection);
        feature->setDisplayMode(displayMode);
        EXPECT_TRUE(parent->addSubFeature(feature));
        if (packaged)
            controller->getItemMap().addItem(*feature, ITEM_ARCHIVE_ENTRY, feature->getEntryPath(), 1);
        return feature;
    }

    // The selected features' names, sorted.
    std::vector<std::string> selected() const
    {
        std::vector<std::string> names;
        for (const auto& feature : controller->getSelectedFeatures())
            names.push_back(featureName(feature));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<InstallerController> controller;
    std::shared_ptr<RecordingQuestions> questions;
    std::vector<std::string> events;
};
