// The feature selection page over its real logic: the tree the logic fills (top-level children
// sorted, deeper levels in the logic's order), the description and requirement line of the
// selected feature, the dependency questions asked before a change, the summary, Next's caption,
// unavailable features, and a huge tree.
#include "kxinstaller/pages/FeaturePagesTestSupport.h"
#include "source/kx/installer/pages/CPageFeatureSelection.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "zellibs/zelutils/text/TextEncoding.h"

using namespace pagetest;
using namespace wizardtest;
using dlgtest::Script;
using FeaturePage = CPageFeatureSelection;

namespace {

// Sets up a new installation on an emulated device whose one storage holds the installation
// folder. Tests add their features first, then choose the pages, build the wizard and run a script
// of steps while its DoModal is running.
class FeatureSelectionPage : public FeaturePagesFixture {
protected:
    explicit FeatureSelectionPage(int width = 480, int height = 640) : FeaturePagesFixture(width, height) { }
    void SetUp() override
    {
        FeaturePagesFixture::SetUp();
        // The installation folder lies on a storage with room for the selection.
        storages->addStorage(u"\\", 1u << 30, 1u << 29);
        // The device is replaced before makeController runs, and the mode and folder are set on
        // controller_ after it, so that they apply to the controller the test uses.
        hal_ = storages;
        makeController(InstallerOptions());
        controller_->setWizardMode(WIZARD_MODE_NEW_INSTALL);
        // The folder starts with the root "\" added above, a storage of 1 GiB (1 << 30) with 512
        // MiB (1 << 29) free.
        controller_->getPathContext().setBaseFolder(u"\\Program Files\\Field Maps");
    }
    // Gives null while the wizard shows another page, since the lookup is a dynamic_cast. The
    // first steps therefore assert the result before they use it.
    FeaturePage* page(const PagesWizard& wizard) const { return wizard.page<FeaturePage>(); }
    // A feature that needs the internet, whose description wraps to several lines on every
    // screen, and a plain one.
    std::shared_ptr<Feature> addLongDescribedOnlineFeature()
    {
        // Added without a package in the payload, so the download item below is the one source it
        // gets. That is what brings up the requirement line about the Internet.
        const auto online = addFeature(nullptr, u"Online", FEATURE_PRESELECTED, false);
        online->setCompressedSize(100);
        online->setDescription(u"The field program with its projects, point and line templates, areas, the "
                               u"coordinate systems of the region, and the reports that the office reads back.");
        controller_->getItemMap().addItem(*online, ITEM_DOWNLOAD, u"http://example.invalid/online.pkg", 5);
        addFeature(nullptr, u"Plain");
        return online;
    }
};

// The items as "text state" with their children in brackets, e.g. "A 1 [B 2, C 1]".
std::string dumpItems(CTreeCtrl& tree, HTREEITEM first)
{
    std::string text;
    // Walks the siblings from `first` on and goes one call deeper for an item with children. A
    // null `first` gives an empty text.
    for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item)) {
        if (!text.empty())
            text += ", ";
        // The state image's index lies in bits 12 to 15 of the item's state, so 0x2000 becomes 2.
        // In the expected texts 1 is a checked box, 2 an unchecked one and 3 a group whose members
        // differ.
        text += toUtf8(tree.GetItemText(item)) + " " + std::to_string(tree.GetItemState(item, TVIS_STATEIMAGEMASK) >> 12);
        if (HTREEITEM child = tree.GetChildItem(item))
            text += " [" + dumpItems(tree, child) + "]";
    }
    return text;
}

// The page on the smallest screen.
class FeatureSelectionPageQvga : public FeatureSelectionPage {
protected:
    FeatureSelectionPageQvga() : FeatureSelectionPage(320, 240) { }
};

// Toggles the item's box by the space key.
void toggle(FeaturePage& page, const std::shared_ptr<Feature>& feature)
{
    // A feature without an item in the tree stops the helper here, before a key could toggle
    // whichever item happens to be selected.
    HTREEITEM item = page.itemOf(feature.get());
    ASSERT_NE(item, nullptr);
    // The space key acts on the selected item of the window with the focus, so both the focus and
    // the selection are set before it is pressed. The tests look at the outcome in the script's
    // next step.
    page.tree().SetFocus();
    page.tree().SelectItem(item);
    platform::ui::pressKey(VK_SPACE);
}

// Answers the box on top with Yes or No, keeping its text.
Script::Step answerQuestion(std::vector<std::u16string>& texts, int answer)
{
    // The step runs later, from within DoModal, so the answer is copied while the list of texts is
    // held by reference and has to outlive the script.
    return [&texts, answer] {
        HWND top = DialogStack::top();
        // When no question was asked, the top dialog has no box text: the step fails here and
        // posts no command to a window that is not a box.
        ASSERT_NE(GetDlgItem(top, kBoxTextId), nullptr) << "no box";
        texts.push_back(windowText(GetDlgItem(top, kBoxTextId)));
        // Yes is the button 3 above the first button's id and No the one 4 above it. The command
        // is posted, so this step returns before the box handles it and closes.
        PostMessageW(top, WM_COMMAND, kBoxFirstButtonId + (answer == IDYES ? 3 : 4), 0);
    };
}

// Children are added out of alphabetical order on two levels, so that the expected text shows
// which level gets sorted and which keeps the order of adding.
TEST_F(FeatureSelectionPage, ShowsTheLogicsTreeSortingOnlyTheSecondLevel)
{
    const auto maps = addFeature(nullptr, u"Maps");
    addFeature(maps, u"Tiles");
    const auto base = addFeature(maps, u"Base");
    addFeature(base, u"Zeta", FEATURE_NOT_PRESELECTED);
    addFeature(base, u"Alpha");
    const auto editor = addFeature(nullptr, u"Editor", FEATURE_NOT_PRESELECTED);
    // The prompt takes the place of the name in the tree: this item reads "Drawing editor", not
    // "Editor".
    editor->setPrompt(u"Drawing editor");
    editor->setDescription(u"Draws on the map");
    addFeature(nullptr, u"Core", FEATURE_REQUIRED);
    usePages({PAGE_FEATURE_SELECTION, PAGE_LICENSE, PAGE_END});
    PagesWizard wizard(options_, controller_);
    // The steps run one after the other while DoModal below is running. The last one posts Cancel,
    // which closes the wizard and lets DoModal return.
    Script script({
            [&] {
                FeaturePage* shown = page(wizard);
                ASSERT_NE(shown, nullptr);
                HWND dialog = shown->m_hWnd;
                // Tiles was added before Base but comes after it, while Zeta stays before Alpha
                // and the top level keeps Maps, Editor, Core. Zeta shows 1 although it was added
                // as not preselected, below the preselected Base.
                EXPECT_EQ(dumpItems(shown->tree(), shown->tree().GetRootItem()),
                          "Maps 1 [Base 1 [Zeta 1, Alpha 1], Tiles 1], Drawing editor 2, Core 1");
                EXPECT_EQ(itemText(dialog, kPageTitleId), u"Select Features");
                EXPECT_EQ(itemText(dialog, FeaturePage::kHeadingId), u"Select the features setup will install.");
                EXPECT_EQ(itemText(dialog, FeaturePage::kSpaceLabelId), u"Space required:");
                const std::u16string summary = itemText(dialog, FeaturePage::kSpaceId);
                // The amounts are left open; what is checked is that the summary sets one against
                // another with " of ".
                EXPECT_NE(summary.find(u" of "), std::u16string::npos) << toUtf8(CString(summary.c_str()));
                EXPECT_EQ(itemText(dialog, kPageNextId), u"Next");
                EXPECT_TRUE(itemEnabled(dialog, kPageNextId));
                // The first item is selected: no description, no requirement.
                EXPECT_EQ(shown->tree().GetSelectedItem(), shown->tree().GetRootItem());
                EXPECT_FALSE(itemVisible(dialog, FeaturePage::kRequirementId));
                EXPECT_FALSE(itemVisible(dialog, FeaturePage::kRequirementIconId));
                shown->tree().SelectItem(shown->itemOf(editor.get()));
                EXPECT_EQ(itemText(dialog, FeaturePage::kDescriptionId), u"Draws on the map");
                // A required feature cannot be cleared; an available one is not greyed out.
                HTREEITEM core = shown->tree().GetNextSiblingItem(shown->itemOf(editor.get()));
                EXPECT_FALSE(shown->tree().isItemChangeable(core));
                EXPECT_FALSE(shown->tree().isItemUnavailable(core));
                EXPECT_TRUE(shown->tree().isItemChangeable(shown->itemOf(editor.get())));
                // No question while the tree was filled.
                EXPECT_EQ(DialogStack::top(), wizard.m_hWnd);
            },
            [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); },
    });
    wizard.DoModal();
    // The logic outlives the page that Cancel removed: it no longer reports to it.
    auto* logic = dynamic_cast<PageFeatureSelectionLogic*>(controller_->getCurrentPage());
    // The logic is fetched after DoModal has returned, when the page's window is gone but the
    // controller still holds its current page logic.
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->getObserver(), nullptr);
}

// The requirement line shows the first that applies, with its icon, and the description takes the
// line's room when there is none.
TEST_F(FeatureSelectionPage, TheRequirementLineNamesWhatTheFeatureNeeds)
{
    const auto plain = addFeature(nullptr, u"Plain");
    const auto admin = addFeature(nullptr, u"Admin");
    admin->setInstallAsAdmin(true);
    const auto online = addFeature(nullptr, u"Online", FEATURE_PRESELECTED, false);
    online->setCompressedSize(100);
    controller_->getItemMap().addItem(*online, ITEM_DOWNLOAD, u"http://example.invalid/online.pkg", 5);
    // Without administrator rights the Admin feature's need is not met, which brings up its line
    // and makes it unavailable.
    controller_->setAdministrator(false);
    usePages({PAGE_FEATURE_SELECTION, PAGE_END});
    PagesWizard wizard(options_, controller_);
    struct Row {
        std::shared_ptr<Feature> feature;
        const char16_t* line;  // null: hidden
        UINT icon;             // on this PPC screen
    } rows[] = {
            {admin, u"Requires administrative rights.", 240},
            {online, u"Requires Internet connection", 227},
            {plain, nullptr, 0},
    };
    Script script({
            [&] {
                FeaturePage* shown = page(wizard);
                ASSERT_NE(shown, nullptr);
                HWND dialog = shown->m_hWnd;
                RECT plainRect {};
                RECT lineRect {};
                // Plain comes last on purpose of the check: the line and icon have been shown for
                // two features by then, so this row also proves that they are hidden again and
                // that the description grows back.
                for (const Row& row : rows) {
                    SCOPED_TRACE(toUtf8(row.feature->getName()));
                    shown->tree().SelectItem(shown->itemOf(row.feature.get()));
                    EXPECT_EQ(itemVisible(dialog, FeaturePage::kRequirementId), row.line != nullptr);
                    EXPECT_EQ(itemVisible(dialog, FeaturePage::kRequirementIconId), row.line != nullptr);
                    // The bitmap's id is 0 when no requirement is shown, as in the row for Plain.
                    EXPECT_EQ(shown->requirementBitmap(), row.icon);
                    if (row.line) {
                        EXPECT_EQ(itemText(dialog, FeaturePage::kRequirementId), row.line);
                    }
                    // Rows with a line share one rectangle, so lineRect ends up with the
                    // description's place for Online, the last of them.
                    GetWindowRect(GetDlgItem(dialog, FeaturePage::kDescriptionId), row.line ? &lineRect : &plainRect);
                }
                RECT requirement {};
                // The line is hidden by now, as Plain is still selected, but a hidden window keeps
                // its rectangle and can be measured.
                GetWindowRect(GetDlgItem(dialog, FeaturePage::kRequirementId), &requirement);
                EXPECT_EQ(plainRect.top, lineRect.top);
                // Adding 1 lets the two touch: a rectangle's bottom is the first row below it, so
                // a description ending at 200 may have the line start at 200.
                EXPECT_LT(lineRect.bottom, requirement.top + 1);
                // With no line to show, the description reaches down to where the line would have
                // ended.
                EXPECT_EQ(plainRect.bottom, requirement.bottom);
                // Needing rights the installer lacks makes a feature unavailable: not changeable,
                // drawn in the disabled colours.
                HTREEITEM adminItem = shown->itemOf(admin.get());
                EXPECT_TRUE(shown->tree().isItemUnavailable(adminItem));
                EXPECT_FALSE(shown->tree().isItemChangeable(adminItem));
            },
            [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); },
    });
    wizard.DoModal();
}

// A feature whose package is missing cannot be checked and is drawn in the disabled colours;
// every item asks for its post-paint stage.
TEST_F(FeatureSelectionPage, AFeatureWithoutItsPackageIsGreyedOutAndStaysUnchecked)
{
    const auto present = addFeature(nullptr, u"Present");
    present->setCompressedSize(100);
    // Missing gets a size but no item in the payload, in contrast to Present, which has both.
    const auto missing = addFeature(nullptr, u"Missing", FEATURE_NOT_PRESELECTED, false);
    missing->setCompressedSize(100);
    usePages({PAGE_FEATURE_SELECTION, PAGE_END});
    PagesWizard wizard(options_, controller_);
    Script script({
            [&] {
                FeaturePage* shown = page(wizard);
                ASSERT_NE(shown, nullptr);
                struct Row {
                    std::shared_ptr<Feature> feature;
                    bool selected;
                    COLORREF text;
                    COLORREF back;
                } rows[] = {
                        {missing, false, getThemeColor(30), getThemeColor(2)},
                        {missing, true, getThemeColor(12), getThemeColor(11)},
                        {present, false, getThemeColor(3), getThemeColor(2)},
                };
                for (const Row& row : rows) {
                    // The notification is built by hand and sent to the page as the tree would
                    // send it, so the chosen colours can be read from the structure without
                    // painting anything.
                    NMTVCUSTOMDRAW draw {};
                    draw.nmcd.hdr.hwndFrom = shown->tree().m_hWnd;
                    draw.nmcd.hdr.idFrom = FeaturePage::kTreeId;
                    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
                    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
                    draw.nmcd.uItemState = row.selected ? CDIS_SELECTED : 0;
                    // The page learns which feature is being drawn from the item's data, which
                    // holds the Feature pointer.
                    draw.nmcd.lItemlParam = reinterpret_cast<LPARAM>(row.feature.get());
                    const LRESULT result = shown->SendMessage(WM_NOTIFY, FeaturePage::kTreeId, reinterpret_cast<LPARAM>(&draw));
                    EXPECT_EQ(draw.clrText, row.text);
                    EXPECT_EQ(draw.clrTextBk, row.back);
                    // Unless the answer to the pre-paint stage has this flag, the tree control
                    // does not send the item's post-paint notification.
                    EXPECT_TRUE(result & CDRF_NOTIFYPOSTPAINT);
                }
                toggle(*shown, missing);
            },
            [&] {
                FeaturePage* shown = page(wizard);
                EXPECT_EQ(shown->tree().GetItemState(shown->itemOf(missing.get()), TVIS_STATEIMAGEMASK) >> 12,
                          kTreeUnchecked);
                // The tree's box and the controller's selection are kept apart, so both are
                // checked: the key must have changed neither.
                EXPECT_FALSE(controller_->isFeatureSelected(missing));
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            },
    });
    wizard.DoModal();
}

// Ticking a feature that needs another asks first: No leaves both as they were and tells the
// logic nothing; Yes ticks both. Clearing the needed one asks the other question.
TEST_F(FeatureSelectionPage, DependencyQuestionsDecideTheChange)
{
    const auto viewer = addFeature(nullptr, u"Viewer", FEATURE_NOT_PRESELECTED);
    // The dependency is given as a path of names from the root, "Feature/Maps". The prompt set
    // below changes what the question shows, not this path.
    viewer->addComponentFeature(u"Feature/Maps");
    const auto maps = addFeature(nullptr, u"Maps", FEATURE_NOT_PRESELECTED);
    maps->setPrompt(u"Map tiles");
    usePages({PAGE_FEATURE_SELECTION, PAGE_END});
    PagesWizard wizard(options_, controller_);
    std::vector<std::u16string> texts;
    std::vector<std::string> states;
    // Notes the boxes in the tree and, after the slash, what the controller holds for Viewer and
    // then Maps. "Viewer 1, Map tiles 1 / 11" means that both sides have both features selected.
    auto note = [&] {
        FeaturePage* shown = page(wizard);
        states.push_back(dumpItems(shown->tree(), shown->tree().GetRootItem()) + " / " +
                         std::to_string(controller_->isFeatureSelected(viewer)) +
                         std::to_string(controller_->isFeatureSelected(maps)));
    };
    auto noteAndToggle = [&](const std::shared_ptr<Feature>& feature) -> Script::Step {
        // The feature is copied into the step because the parameter is gone by the time the step
        // runs; the other names live in the test itself and are held by reference.
        return [&, feature] {
            note();
            toggle(*page(wizard), feature);
        };
    };
    // A toggle opens a question that the following step answers. As a state is noted before the
    // toggle, it shows the outcome of the previous answer, and a last note after the fourth
    // question catches the final one.
    Script script({
            noteAndToggle(viewer),
            answerQuestion(texts, IDNO),
            noteAndToggle(viewer),
            answerQuestion(texts, IDYES),
            noteAndToggle(maps),
            answerQuestion(texts, IDNO),
            noteAndToggle(maps),
            answerQuestion(texts, IDYES),
            [&] {
                note();
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            },
    });
    wizard.DoModal();
    EXPECT_EQ(texts, (std::vector<std::u16string> {
                             u"In order to install this feature the following dependent features will also be "
                             u"selected:\n\nMap tiles\n\nDo you want to continue?",
                             u"In order to install this feature the following dependent features will also be "
                             u"selected:\n\nMap tiles\n\nDo you want to continue?",
                             u"This feature is needed by the the following features:\n\nViewer\n\nDo you want to "
                             u"continue and deselect also those features?",
                             u"This feature is needed by the the following features:\n\nViewer\n\nDo you want to "
                             u"continue and deselect also those features?",
                     }));
    // Both start cleared; No keeps 00 and Yes gives 11. Clearing Maps then asks in turn: No keeps
    // 11 and Yes clears Viewer as well, back to 00.
    EXPECT_EQ(states, (std::vector<std::string> {
                              "Viewer 2, Map tiles 2 / 00",
                              "Viewer 2, Map tiles 2 / 00",
                              "Viewer 1, Map tiles 1 / 11",
                              "Viewer 1, Map tiles 1 / 11",
                              "Viewer 2, Map tiles 2 / 00",
                      }));
}

// A group shows what its members hold as soon as the page shows it, and again when a dependency
// changes one of its members.
TEST_F(FeatureSelectionPage, AGroupShowsItsMembersStatesFromTheStart)
{
    const auto languages = addFeature(nullptr, u"Languages", FEATURE_NOT_PRESELECTED);
    addFeature(languages, u"English", FEATURE_NOT_PRESELECTED);
    addFeature(languages, u"Dansk");
    const auto tools = addFeature(nullptr, u"Tools", FEATURE_NOT_PRESELECTED);
    const auto grids = addFeature(tools, u"Grids", FEATURE_NOT_PRESELECTED);
    addFeature(grids, u"Fine", FEATURE_NOT_PRESELECTED);
    addFeature(grids, u"Coarse");
    const auto viewer = addFeature(nullptr, u"Viewer", FEATURE_NOT_PRESELECTED);
    // The needed feature is a member of a group, so ticking Viewer changes Languages from below,
    // without the group itself being touched.
    viewer->addComponentFeature(u"Feature/Languages/English");
    usePages({PAGE_FEATURE_SELECTION, PAGE_END});
    PagesWizard wizard(options_, controller_);
    std::vector<std::u16string> texts;
    std::vector<std::string> states;
    Script script({
            [&] {
                FeaturePage* shown = page(wizard);
                ASSERT_NE(shown, nullptr);
                states.push_back(dumpItems(shown->tree(), shown->tree().GetRootItem()));
                toggle(*shown, viewer);
            },
            answerQuestion(texts, IDYES),
            [&] {
                FeaturePage* shown = page(wizard);
                states.push_back(dumpItems(shown->tree(), shown->tree().GetRootItem()));
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            },
    });
    wizard.DoModal();
    // Languages goes from 3 to 1 once English joins Dansk. Tools shows 3 because its single member
    // Grids is mixed, so a mixed state climbs through the levels; the dependency leaves it alone.
    // Dansk stands before English as the second level is sorted.
    EXPECT_EQ(states, (std::vector<std::string> {
                              "Languages 3 [Dansk 1, English 2], Tools 3 [Grids 3 [Fine 2, Coarse 1]], Viewer 2",
                              "Languages 1 [Dansk 1, English 1], Tools 3 [Grids 3 [Fine 2, Coarse 1]], Viewer 1",
                      }));
}

// On the smallest screen the sample's six features do not fit the tree: its scroll bar brings the
// last into view, tap by tap.
TEST_F(FeatureSelectionPageQvga, TheLastFeatureIsReachedByTheTreesScrollBar)
{
    addFeature(nullptr, u"Main", FEATURE_REQUIRED)->setPrompt(u"Survey Pad");
    addFeature(nullptr, u"GridTool")->setPrompt(u"Grid Check");
    const auto languages = addFeature(nullptr, u"Languages", FEATURE_NOT_PRESELECTED);
    addFeature(languages, u"English", FEATURE_NOT_PRESELECTED);
    addFeature(languages, u"Dansk");
    const auto help = addFeature(nullptr, u"Help");
    help->setPrompt(u"Help files");
    usePages({PAGE_FEATURE_SELECTION, PAGE_END});
    PagesWizard wizard(options_, controller_);
    // True when the whole row of Help lies within the tree's client area; a row cut off at the
    // bottom counts as not shown. A failed GetItemRect counts as not shown too.
    auto lastShown = [&] {
        CTreeCtrl& tree = page(wizard)->tree();
        RECT row {};
        RECT client {};
        tree.GetClientRect(&client);
        return tree.GetItemRect(page(wizard)->itemOf(help.get()), &row, FALSE) && row.top >= 0 &&
               row.bottom <= client.bottom;
    };
    bool hiddenAtFirst = false;
    auto tapLowerEnd = [&]() -> Script::Step {
        return [&] {
            RECT whole {};
            GetWindowRect(page(wizard)->tree(), &whole);
            // Aims 4 pixels inside the lower right corner of the tree's window, where a vertical
            // scroll bar has its lower arrow. A tree ending at (300, 200) is tapped at (296, 196).
            platform::ui::tap(POINT {whole.right - 4, whole.bottom - 4});
        };
    };
    Script script({
            [&] {
                ASSERT_NE(page(wizard), nullptr);
                // Kept for the check after DoModal. It also stays false when the page never
                // appeared, so that check fails then as well.
                hiddenAtFirst = !lastShown();
                EXPECT_TRUE(page(wizard)->tree().GetStyle() & WS_VSCROLL);
            },
            tapLowerEnd(),
            tapLowerEnd(),
            tapLowerEnd(),
            tapLowerEnd(),
            tapLowerEnd(),
            tapLowerEnd(),
            [&] {
                EXPECT_TRUE(lastShown());
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            },
    });
    wizard.DoModal();
    // Guards the test's premise: if all six rows fitted from the start, the taps would prove
    // nothing.
    EXPECT_TRUE(hiddenAtFirst) << "the tree is to be too small for the six features";
}

// The selected feature's description, of at least `lines` lines as the static wraps it, shows
// whole between the tree and the requirement line.
void expectWholeDescription(FeaturePage& shown, int lines)
{
    HWND dialog = shown.m_hWnd;
    // Checked before the device context is taken, so that leaving early here has nothing to
    // release.
    ASSERT_TRUE(itemVisible(dialog, FeaturePage::kRequirementId));
    HWND field = GetDlgItem(dialog, FeaturePage::kDescriptionId);
    RECT box {};
    GetClientRect(field, &box);
    const std::u16string text = itemText(dialog, FeaturePage::kDescriptionId);
    HDC dc = GetDC(field);
    // A fresh device context carries the system font, so the field's own font is selected first;
    // otherwise the lines would break elsewhere than in the field.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(field, WM_GETFONT, 0, 0)));
    // The width is fixed to the field's client width and the height starts at 0. DT_CALCRECT then
    // draws nothing and sets the bottom to the height that the wrapped text needs.
    RECT measured {0, 0, box.right, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
              DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    TEXTMETRICW metrics {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(field, dc);
    // Makes sure the text really wraps: with 3 lines and a font height of 13 it has to measure at
    // least 39. A text that fits one line would pass the checks below without testing the layout.
    EXPECT_GE(measured.bottom, lines * metrics.tmHeight) << "the description is to need " << lines << " lines";
    EXPECT_GE(box.bottom, measured.bottom);
    RECT description {};
    RECT requirement {};
    RECT tree {};
    GetWindowRect(field, &description);
    GetWindowRect(GetDlgItem(dialog, FeaturePage::kRequirementId), &requirement);
    GetWindowRect(shown.tree(), &tree);
    // In screen coordinates the order from the top is tree, description, requirement line. Edges
    // may touch but not overlap.
    EXPECT_LE(description.bottom, requirement.top);
    EXPECT_LE(tree.bottom, description.top);
}

// A description of three lines shows whole above the requirement line on the smallest screen: the
// room comes from the tree, which scrolls.
TEST_F(FeatureSelectionPageQvga, TheWholeDescriptionShowsAboveTheRequirementLine)
{
    const auto online = addLongDescribedOnlineFeature();
    usePages({PAGE_FEATURE_SELECTION, PAGE_END});
    PagesWizard wizard(options_, controller_);
    Script script({
            [&] {
                ASSERT_NE(page(wizard), nullptr);
                // Selecting the feature is what puts its description and requirement line on the
                // page, so it has to come before the measuring.
                page(wizard)->tree().SelectItem(page(wizard)->itemOf(online.get()));
                expectWholeDescription(*page(wizard), 3);
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            },
    });
    wizard.DoModal();
}

// A screen turned to another type lays the page out from its template: the description is fitted
// to the new layout.
TEST_F(FeatureSelectionPage, TheDescriptionIsFittedAgainOnATurnedScreen)
{
    const auto online = addLongDescribedOnlineFeature();
    usePages({PAGE_FEATURE_SELECTION, PAGE_END});
    PagesWizard wizard(options_, controller_);
    // The profile's screen comes back for the tests after this one, whatever the steps reach.
    struct ProfileScreenBack {
        // As a destructor it also runs when the test ends early. Size 0 by 0 stands for the
        // profile's own screen, as in the steps below.
        ~ProfileScreenBack() { platform::ui::setScreenSize(0, 0); }
    } screenBack;
    Script script({
            [&] {
                ASSERT_NE(page(wizard), nullptr);
                page(wizard)->tree().SelectItem(page(wizard)->itemOf(online.get()));
                expectWholeDescription(*page(wizard), 2);
                // The turn is the step's last act, and the new layout is measured in the next
                // step, after the page has had its messages.
                platform::ui::setScreenSize(640, 480);
            },
            [&] {
                // The feature is not selected again: the selection and its fitted description have
                // to survive the new layout by themselves.
                expectWholeDescription(*page(wizard), 2);
                platform::ui::setScreenSize(0, 0);
            },
            [&] {
                expectWholeDescription(*page(wizard), 2);
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            },
    });
    wizard.DoModal();
}

// Next reads "Install" exactly when the installation follows; Next and Back move on.
TEST_F(FeatureSelectionPage, NextReadsInstallBeforeTheInstallationAndMovesOn)
{
    addFeature(nullptr, u"Maps");
    for (bool installationNext : {true, false}) {
        SCOPED_TRACE(installationNext);
        if (installationNext)
            usePages({PAGE_WELCOME, PAGE_FEATURE_SELECTION, PAGE_INSTALLATION, PAGE_END});
        else
            usePages({PAGE_WELCOME, PAGE_FEATURE_SELECTION, PAGE_LICENSE, PAGE_END});
        // Moves the sequence from the welcome page to the feature page before the wizard opens, so
        // that Back has a page to return to. It follows usePages, which sets the sequence anew in
        // each round.
        controller_->getPageSequence().next();
        PagesWizard wizard(options_, controller_);
        std::vector<int> pages;
        Script script({
                [&] {
                    ASSERT_NE(page(wizard), nullptr);
                    HWND dialog = page(wizard)->m_hWnd;
                    EXPECT_EQ(itemText(dialog, kPageNextId), installationNext ? u"Install" : u"Next");
                    // Posts what a click on the button would send: its id with BN_CLICKED and its
                    // window handle.
                    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kPageNextId, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kPageNextId)));
                },
                [&] {
                    pages.push_back(currentPageId());
                    // The way back from the following page goes by the wizard's own message, so
                    // the step does not depend on which page that is.
                    wizard.PostMessage(kWizardPreviousPageMessage, 0, 0);
                },
                [&] {
                    pages.push_back(currentPageId());
                    ASSERT_NE(page(wizard), nullptr);
                    HWND dialog = page(wizard)->m_hWnd;
                    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kPageBackId, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kPageBackId)));
                },
                [&] {
                    pages.push_back(currentPageId());
                    wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
                },
        });
        wizard.DoModal();
        // For the first round the path is installation, feature selection, welcome; in the second
        // the licence page takes the place of the installation.
        EXPECT_EQ(pages, (std::vector<int> {installationNext ? PAGE_INSTALLATION : PAGE_LICENSE, PAGE_FEATURE_SELECTION,
                                            PAGE_WELCOME}));
    }
}

// 2,000 features nested 100 deep, each with a name of 10,000 characters and none with a prompt:
// the page shows them with their names cut, and moves on.
TEST_F(FeatureSelectionPage, AHugeDeepTreeLeavesThePageUsable)
{
    // 20 chains of 100 features give the 2,000 items counted below.
    for (int chain = 0; chain < 20; ++chain) {
        std::shared_ptr<Feature> parent;
        for (int depth = 0; depth < 100; ++depth) {
            CString name;
            name.Format(u"f%d_%d_", chain, depth);
            // The number prefix, such as "f3_42_", keeps the names apart, since the 10,000
            // characters after it are the same in all of them.
            name += CString(u'n', 10000);
            // The new feature becomes the parent of the next, which makes the chain one level
            // deeper. A null parent starts each chain at the root.
            parent = addFeature(parent, name, depth % 2 ? FEATURE_PRESELECTED : FEATURE_NOT_PRESELECTED, false);
            parent->setPrompt(u"");
        }
    }
    usePages({PAGE_FEATURE_SELECTION, PAGE_LICENSE, PAGE_END});
    PagesWizard wizard(options_, controller_);
    Script script({
            [&] {
                FeaturePage* shown = page(wizard);
                ASSERT_NE(shown, nullptr);
                CTreeCtrl& tree = shown->tree();
                EXPECT_EQ(tree.GetCount(), 2000u);
                HTREEITEM item = tree.GetRootItem();
                int depth = 1;
                // Follows the first child down from the first chain's top item. That item counts
                // as 1, so a chain of 100 ends at depth 100.
                while (HTREEITEM child = tree.GetChildItem(item)) {
                    item = child;
                    ++depth;
                }
                EXPECT_EQ(depth, 100);
                // The deepest item's name is longer than 10,000 characters, and its text in the
                // tree is exactly the page's limit.
                EXPECT_EQ(tree.GetItemText(item).GetLength(), FeaturePage::kMaxItemText);
                HWND dialog = shown->m_hWnd;
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kPageNextId, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, kPageNextId)));
            },
            [&] {
                // Reaching the next page shows that the page still handles its Next button with
                // the whole tree loaded.
                EXPECT_EQ(currentPageId(), PAGE_LICENSE);
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            },
    });
    wizard.DoModal();
}

}  // namespace
