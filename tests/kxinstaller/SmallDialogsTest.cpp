// The installer's small dialogs driven as the user drives them: their buttons, keys and title-bar
// buttons with the results they end with, the files-in-use list and the file-exists text, the
// About box's lines and its hidden toolkit lines, the dates of the About box by language, and the
// templates' sizes on every screen type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxinstaller/InstallerDialogsTestSupport.h"
#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/window/WindowMessages.h"
#include "source/kx/installer/AboutDlg.h"
#include "source/kx/installer/FileExistsDlg.h"
#include "source/kx/installer/FileInUseDlg.h"
#include "source/kx/installer/InstallerRun.h"
#include "source/kx/installer/TextViewerDlgs.h"
#include "source/kx/installer/WizardQuestions.h"
#include "source_vk/vkUiUtils/CMessageBoxDlg.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"
#include "tools/gallery/layout/LayoutCheck.h"

namespace {

using dlgprobe::Probe;
using dlgprobe::ShownDialogs;
using dlgprobe::textOf;
using Step = Probe::Step;

// Builds a step that carries its own copy of the control id, so it still works when it runs later,
// inside the dialog's modal loop. A step returns true when it is done; false means it has to be
// tried again, as in confirm.
Step tap(int id)
{
    return [id](HWND dialog) {
        dlgprobe::tapItem(dialog, id);
        return true;
    };
}

Step key(int virtualKey)
{
    // The dialog handle is ignored: the key press names no window, unlike a tap, which is aimed at
    // a control.
    return [virtualKey](HWND) {
        platform::ui::pressKey(virtualKey);
        return true;
    };
}

// The title bar's button at the close position.
Step tapTitleButton()
{
    return [](HWND dialog) {
        HWND button = dlgprobe::titleButton(dialog, 'Z');
        // This has to be an EXPECT: gtest's ASSERT macros return without a value, which a lambda
        // returning bool does not allow. Without a button the step still returns true, so the
        // failure is recorded once and the step is not repeated.
        EXPECT_NE(button, nullptr);
        if (button)
            platform::ui::tap(dlgprobe::centreOf(button));
        return true;
    };
}

// Goes after a key or tap that must not close the dialog. It changes nothing, so the list still
// needs a later step that ends the dialog.
Step stillOpen()
{
    return [](HWND dialog) {
        EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog)) << "the dialog ended";
        return true;
    };
}

// Waits for the exit confirmation in front and taps its Yes (record 3) or No (record 4).
Step confirm(bool yes)
{
    return [yes](HWND dialog) {
        HWND box = GetForegroundWindow();
        // The foreground window may still be the dialog itself, or another window without the
        // message box's text control. Returning false leaves the step pending until the box has
        // come to the front; tapping earlier would hit the wrong window.
        if (box == dialog || !GetDlgItem(box, static_cast<int>(kBoxTextId)))
            return false;
        EXPECT_EQ(textOf(GetDlgItem(box, static_cast<int>(kBoxTextId))),
                  u"Are you sure you want to exit Field Maps Installer?");
        // Button ids run on from kBoxFirstButtonId by record, so Yes is that id plus 3 and No is
        // that id plus 4.
        platform::ui::tap(dlgprobe::centreOf(GetDlgItem(box, static_cast<int>(kBoxFirstButtonId) + (yes ? 3 : 4))));
        return true;
    };
}

// InUse and InUseNoExit open the same class; they differ in the flag passed to its constructor,
// which takes the Exit button away.
enum class Kind { Exists, InUse, InUseNoExit, About, ReleaseNotes, Details };

// What a dialog left behind. applyToAll is filled for Kind::Exists alone and stays false for the
// other kinds, which is why their rows in the case table expect false.
struct Outcome {
    INT_PTR result = 0;
    bool applyToAll = false;
};

// Opens one dialog of the given kind, lets the steps drive it and returns how it ended. DoModal
// blocks until the dialog closes, so the steps must include one that closes it, normally the last.
// Checks made inside a step may capture the caller's locals by reference, because they run before
// this function returns.
Outcome run(ShownDialogs& shown, Kind kind, std::vector<Step> steps)
{
    WizardQuestions questions;
    questions.setOwner(shown.controller.get());
    // The two text dialogs get a pointer to this string, so it is declared outside the switch and
    // outlives them.
    const CString text = u"Line one\r\nLine two";
    // The id of a control that belongs to the dialog about to open; the probe is given it to
    // recognise that dialog. A new Kind needs its own marker here as well as a case below.
    const int marker = kind == Kind::Exists ? kFileExistsText
                       : kind == Kind::InUse || kind == Kind::InUseNoExit ? kFileInUseText
                       : kind == Kind::About ? kAboutToolkitPicture
                       : kind == Kind::ReleaseNotes ? kReleaseNotesEdit
                                                    : kDetailsEdit;
    // The probe must exist before DoModal is called, since no code here runs again until the
    // dialog has closed.
    Probe probe(marker, std::move(steps));
    Outcome outcome;
    switch (kind) {
    // The braces give each dialog its own scope: C++ does not let a switch jump past an
    // initialised variable into a later case.
    case Kind::Exists: {
        CFileExistsDlg dialog(u"\\Data\\maps.db", nullptr);
        outcome.result = dialog.DoModal();
        // Read here because the dialog object, and the check box state it holds, is gone at the
        // closing brace.
        outcome.applyToAll = dialog.isApplyToAll();
        break;
    }
    case Kind::InUse:
    case Kind::InUseNoExit: {
        CFileInUseDlg dialog(questions, {{42, u"maps.exe"}}, kind == Kind::InUseNoExit, nullptr);
        outcome.result = dialog.DoModal();
        break;
    }
    case Kind::About: {
        CAboutDlg dialog(1033, u"About Field Maps", u"Field Maps", u"2.0", VersionNumber(u"2.1.7"), u"2018-09-18",
                         u"(c) Tarven", nullptr);
        outcome.result = dialog.DoModal();
        break;
    }
    case Kind::ReleaseNotes: {
        CReleaseNotesDlg dialog(&text, nullptr);
        outcome.result = dialog.DoModal();
        break;
    }
    case Kind::Details: {
        CDetailsDlg dialog(&text, nullptr);
        outcome.result = dialog.DoModal();
        break;
    }
    }
    EXPECT_NE(Probe::seen(), nullptr) << "no dialog";
    // Catches a dialog that closed too early. If Escape ended the file-exists dialog, stillOpen
    // and the tap on Skip would remain, giving 2 instead of 0, even where the result happened to
    // match.
    EXPECT_EQ(Probe::stepsLeft(), 0u);
    return outcome;
}

}  // namespace

TEST(SmallDialogs, ButtonsKeysAndTitleBarEndWithTheirResults)
{
    ShownDialogs shown;
    // The check box takes taps on its mark and its text only: tap the mark.
    const Step applyToAll = [](HWND dialog) {
        // GetWindowRect gives screen coordinates, which tap expects. The point is 6 pixels in from
        // the left edge and halfway down, so it meets the mark however wide the control is.
        RECT r {};
        GetWindowRect(GetDlgItem(dialog, kFileExistsApplyToAll), &r);
        platform::ui::tap({r.left + 6, (r.top + r.bottom) / 2});
        return true;
    };
    // One row is one dialog run from opening to closing. In "checked twice" the first tap sets the
    // mark and the second clears it, so the expected applyToAll is false; "skip for all" taps once
    // and expects true.
    struct Case {
        const char* what;
        Kind kind;
        std::vector<Step> steps;
        INT_PTR result;
        bool applyToAll;
    } cases[] = {
            {"overwrite", Kind::Exists, {tap(kFileExistsOverwrite)}, kFileExistsOverwrite, false},
            {"skip for all", Kind::Exists, {applyToAll, tap(kFileExistsSkip)}, kFileExistsSkip, true},
            {"rename", Kind::Exists, {tap(kFileExistsRename)}, kFileExistsRename, false},
            {"checked twice", Kind::Exists, {applyToAll, applyToAll, tap(kFileExistsOverwrite)}, kFileExistsOverwrite,
             false},
            // Only the three buttons end it.
            {"file exists: Escape", Kind::Exists, {key(VK_ESCAPE), stillOpen(), tap(kFileExistsSkip)}, kFileExistsSkip,
             false},
            {"file exists: title bar", Kind::Exists, {tapTitleButton(), stillOpen(), tap(kFileExistsRename)},
             kFileExistsRename, false},
            {"ignore", Kind::InUse, {tap(kFileInUseIgnore)}, kFileInUseIgnore, false},
            {"retry", Kind::InUse, {tap(kFileInUseRetry)}, kFileInUseRetry, false},
            {"exit confirmed", Kind::InUse, {tap(kFileInUseExit), confirm(true)}, kFileInUseExit, false},
            {"exit refused", Kind::InUse, {tap(kFileInUseExit), confirm(false), stillOpen(), tap(kFileInUseIgnore)},
             kFileInUseIgnore, false},
            {"in use: Escape is Exit", Kind::InUse, {key(VK_ESCAPE), confirm(true)}, kFileInUseExit, false},
            {"in use: title bar is Exit", Kind::InUse, {tapTitleButton(), confirm(false), stillOpen(), tap(kFileInUseRetry)},
             kFileInUseRetry, false},
            // Without the way out, leaving means retrying.
            {"no exit: Escape", Kind::InUseNoExit, {key(VK_ESCAPE)}, kFileInUseRetry, false},
            {"no exit: title bar", Kind::InUseNoExit, {tapTitleButton()}, kFileInUseRetry, false},
            {"no exit: ignore", Kind::InUseNoExit, {tap(kFileInUseIgnore)}, kFileInUseIgnore, false},
            {"about: OK", Kind::About, {tapTitleButton()}, IDOK, false},
            {"about: Escape", Kind::About, {key(VK_ESCAPE)}, IDCANCEL, false},
            {"release notes: OK", Kind::ReleaseNotes, {tapTitleButton()}, IDOK, false},
            {"details: OK", Kind::Details, {tapTitleButton()}, IDOK, false},
    };
    // The reference is not const because the steps are moved out of the row, so a row can be run
    // just once.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = run(shown, c.kind, std::move(c.steps));
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.applyToAll, c.applyToAll);
    }
}

TEST(SmallDialogs, WhatEachDialogShows)
{
    ShownDialogs shown;
    // IsWindowVisible also needs the parent to be visible, so this has meaning only in a step,
    // while the dialog is on screen. An id without a control gives a null handle and counts as not
    // visible.
    auto visible = [](HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; };
    // The controls exist only while the dialog is open, so their texts are compared inside a step,
    // and a second step then closes the dialog.
    run(shown, Kind::Exists, {[&](HWND d) {
                                  EXPECT_EQ(textOf(d), u"File in Use");
                                  EXPECT_EQ(textOf(GetDlgItem(d, kFileExistsText)),
                                            u"The file \\Data\\maps.db already exists.\n\nWhat do you want to do "
                                            u"with it?");
                                  return true;
                              },
                              tap(kFileExistsSkip)});
    run(shown, Kind::InUse, {[&](HWND d) {
                                 HWND list = GetDlgItem(d, kFileInUseList);
                                 EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
                                 // LB_GETTEXT takes no buffer size, so the array must be large
                                 // enough for the whole line. The expected one has 18 characters
                                 // plus the terminator; a longer program name in run would need
                                 // this checked again.
                                 WCHAR line[64] {};
                                 SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
                                 // The line joins both fields of the process passed in run, {42,
                                 // "maps.exe"}: name first, then the id in brackets.
                                 EXPECT_EQ(std::u16string(line), u"maps.exe (PID: 42)");
                                 EXPECT_TRUE(visible(d, kFileInUseExit));
                                 return true;
                             },
                             tap(kFileInUseIgnore)});
    run(shown, Kind::InUseNoExit, {[&](HWND d) {
                                       // Same dialog with the no-exit flag set: Exit is hidden
                                       // while Ignore stays available.
                                       EXPECT_FALSE(visible(d, kFileInUseExit));
                                       EXPECT_TRUE(visible(d, kFileInUseIgnore));
                                       return true;
                                   },
                                   tap(kFileInUseIgnore)});
    run(shown, Kind::About, {[&](HWND d) {
                                 EXPECT_EQ(textOf(d), u"About Field Maps");
                                 EXPECT_EQ(textOf(GetDlgItem(d, kAboutProgramName)), u"Field Maps");
                                 // Version "2.0" and build "2.1.7" from run are joined in one
                                 // line, and the date "2018-09-18" below is written out in the
                                 // form of language 1033.
                                 EXPECT_EQ(textOf(GetDlgItem(d, kAboutVersion)), u"Version 2.0 (build 2.1.7)");
                                 EXPECT_EQ(textOf(GetDlgItem(d, kAboutRevisionDate)), u"Tuesday, September 18, 2018");
                                 EXPECT_EQ(textOf(GetDlgItem(d, kAboutCopyright)), u"(c) Tarven");
                                 // The toolkit line already has its text while hidden, so the text
                                 // and the visibility are checked separately.
                                 EXPECT_EQ(textOf(GetDlgItem(d, kAboutToolkitVersion)),
                                           u"Version 5.2 alpha (build 166337)");
                                 EXPECT_FALSE(visible(d, kAboutToolkitVersion));
                                 return true;
                             },
                             tapTitleButton()});
    run(shown, Kind::ReleaseNotes, {[&](HWND d) {
                                        EXPECT_EQ(textOf(d), u"Release Notes");
                                        EXPECT_EQ(textOf(GetDlgItem(d, kReleaseNotesEdit)), u"Line one\r\nLine two");
                                        return true;
                                    },
                                    tapTitleButton()});
}

// A tap on the small picture shows the installer's own lines, a second one hides them again; a
// tap elsewhere changes nothing.
TEST(SmallDialogs, AboutPictureTapTogglesTheToolkitLines)
{
    ShownDialogs shown;
    std::vector<std::pair<bool, bool>> seen;  // version line, date line
    // The list of steps holds copies of this lambda. Capturing seen by reference makes all the
    // copies add to the one vector, in the order they run.
    auto look = [&seen](HWND d) {
        seen.emplace_back(IsWindowVisible(GetDlgItem(d, kAboutToolkitVersion)) != FALSE,
                          IsWindowVisible(GetDlgItem(d, kAboutToolkitDate)) != FALSE);
        return true;
    };
    run(shown, Kind::About,
        {look, tap(kAboutToolkitPicture), look, tap(kAboutProgramName), look, tap(kAboutToolkitPicture), look,
         tapTitleButton()});
    // The four looks are: at opening, hidden; after the picture, shown; after the program name,
    // still shown; after the picture again, hidden. Both lines must change together.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>> {{false, false}, {true, true}, {true, true}, {false, false}}));
}

TEST(SmallDialogs, AboutDatesByLanguage)
{
    // Language 0 passes the text through unread, even "not a date". For the other languages the
    // text must be year-month-day and a real day, so "18.09.2018" and "2018-02-31" give an empty
    // string, as does a language without a known date form.
    struct Case {
        std::uint16_t language;
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
            {0, u"2018-09-18", u"2018-09-18"},
            {0, u"not a date", u"not a date"},
            {1033, u"2018-09-18", u"Tuesday, September 18, 2018"},
            {1031, u"2018-09-18", u"Dienstag, 18. September 2018"},
            {1033, u"18.09.2018", u""},
            // Hostile revision dates: no such day, out of range, overlong, empty; an unknown language.
            {1033, u"2018-02-31", u""},
            {1033, u"2018-13-01", u""},
            {1033, u"99999-01-01", u""},
            {1033, u"2018-09-18-2018-09-18-2018-09-18-2018-09-18-2018-09-18-2018-09-18-2018-09-18-2018-09-18",
             u"Tuesday, September 18, 2018"},  // the date's three pieces are read
            {1033, u"", u""},
            {0x0419, u"2018-09-18", u""},
    };
    for (const Case& c : cases) {
        // Several rows share a language, so the row's index is added to tell them apart. The
        // subtraction works because c is a reference into the array, not a copy.
        SCOPED_TRACE(testing::Message() << c.language << " case " << (&c - cases));
        // One side is made a std::u16string so that the texts are compared; two plain pointers
        // would be compared by address.
        EXPECT_EQ(std::u16string(formatDateForLanguage(c.language, c.text).GetString()), c.shown);
    }
    // With an empty build the whole bracket is dropped, not just the number in it.
    EXPECT_EQ(formatVersionLine(u"2.0", u""), u"Version 2.0");
    EXPECT_EQ(formatVersionLine(u"2.0", u"3.1"), u"Version 2.0 (build 3.1)");
}

// The About command builds its box from the run's controller.
TEST(SmallDialogs, AboutCommandShowsTheProject)
{
    ShownDialogs shown;
    // Held by reference, so the values set next land in the controller's own install data, where
    // the About command finds them.
    auto& properties = shown.controller->getInstallData()->getProperties();
    ASSERT_TRUE(properties.setValue(ProjectProperty::Copyright, u"(c) 2026 Tarven"));
    ASSERT_TRUE(properties.setValue(ProjectProperty::RevisionDate, u"2026-12-13"));
    // showAboutBox takes no arguments; the current controller is its way to the project, so this
    // must be set before the call.
    setCurrentController(shown.controller.get());
    std::u16string caption;
    std::u16string copyright;
    std::u16string date;
    {
        // The texts are copied out to locals in the step and compared after the box has closed.
        Probe probe(kAboutToolkitPicture, std::vector<Step> {[&](HWND d) {
                                                                  caption = textOf(d);
                                                                  copyright = textOf(GetDlgItem(d, kAboutCopyright));
                                                                  date = textOf(GetDlgItem(d, kAboutRevisionDate));
                                                                  return true;
                                                              },
                                                              tapTitleButton()});
        showAboutBox();
        EXPECT_NE(Probe::seen(), nullptr);
    }
    // The controller belongs to shown and goes with it at the end of the test. Clearing the
    // pointer keeps later tests from reaching a destroyed object.
    setCurrentController(nullptr);
    EXPECT_EQ(caption, u"About Field Maps Installer");
    EXPECT_EQ(copyright, u"(c) 2026 Tarven");
    // The test sets no language, so the wording of the date is left open. Its being non-empty
    // shows that the revision date was accepted.
    EXPECT_FALSE(date.empty());
}

// Hostile input: 500 programs holding files, a 32,000-character path; an empty list shows the
// other explanation only.
TEST(SmallDialogs, LongListsAndPaths)
{
    ShownDialogs shown;
    WizardQuestions questions;
    questions.setOwner(shown.controller.get());
    std::vector<FileInUseProcess> many;
    // Ids run from 1 to 500 and the names follow them, program1.exe to program500.exe, so no two
    // entries are alike.
    for (DWORD i = 1; i <= 500; ++i)
        many.push_back({i, CString(u"program") + CString(std::to_string(i).c_str()) + u".exe"});
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "500");
        // The start values are ones the checks reject: a count of -1 is not 500, and a list
        // reported as shown fails the empty pass. Results that were never filled in cannot pass.
        LRESULT count = -1;
        bool listShown = true;
        std::u16string text;
        // Declared inside the loop, so each pass has a fresh probe with its own steps, and the
        // previous one is destroyed first.
        Probe probe(kFileInUseText, std::vector<Step> {[&](HWND d) {
                                                          count = SendMessageW(GetDlgItem(d, kFileInUseList),
                                                                               LB_GETCOUNT, 0, 0);
                                                          listShown = IsWindowVisible(GetDlgItem(d, kFileInUseList));
                                                          text = textOf(GetDlgItem(d, kFileInUseText));
                                                          return true;
                                                      },
                                                      tap(kFileInUseRetry)});
        CFileInUseDlg dialog(questions, empty ? std::vector<FileInUseProcess> {} : many, false, nullptr);
        EXPECT_EQ(dialog.DoModal(), kFileInUseRetry);
        EXPECT_EQ(listShown, !empty);
        if (empty) {
            // rfind with position 0 can match at the very start only, so a result of 0 means
            // "begins with". The rest of the explanation is not fixed here.
            EXPECT_EQ(text.rfind(u"Some files that should be updated are locked.", 0), 0u);
        } else {
            EXPECT_EQ(count, 500);
            EXPECT_EQ(text.rfind(u"The following applications are using files", 0), 0u);
        }
    }
    // A backslash and 32,000 letters, 32,001 characters in all.
    const CString longPath = CString(u"\\") + CString(std::u16string(32000, u'a').c_str());
    std::u16string shownText;
    Probe probe(kFileExistsText, std::vector<Step> {[&](HWND d) {
                                                       HWND item = GetDlgItem(d, kFileExistsText);
                                                       // The 40,000 characters leave room for the path and
                                                       // the sentence around it. GetWindowTextW returns the
                                                       // length it copied, and shrinking to that removes
                                                       // the unused zeros.
                                                       std::u16string buffer(40000, u'\0');
                                                       buffer.resize(static_cast<size_t>(GetWindowTextW(
                                                               item, buffer.data(), static_cast<int>(buffer.size()))));
                                                       shownText = buffer;
                                                       return true;
                                                   },
                                                   tap(kFileExistsOverwrite)});
    // Starts as true although the box is never ticked, so the check for false below proves that
    // the call writes the flag.
    bool all = true;
    // Goes through the question interface instead of the dialog class, so it also covers the
    // translation from the button tapped to the interface's answer.
    EXPECT_EQ(questions.askFileExists(longPath, all), InstallerQuestions::kFileOverwrite);
    EXPECT_FALSE(all);
    // A search, not an equality check, because the path stands inside a longer sentence. Finding
    // all of it shows that nothing was cut off.
    EXPECT_NE(shownText.find(std::u16string(longPath.GetString())), std::u16string::npos);
}

// Every template of the small dialogs has the size the toolkit's size check accepts for its
// screen type (a template the toolkit's module shadows has another).
TEST(SmallDialogs, TemplatesHaveTheCheckedSizes)
{
    // One template id per screen type, in the order ppc, ppcWide, qvga, ic, though ic has the
    // lowest id of each group. A row with its ids in another order would be checked against the
    // wrong sizes.
    struct Dialog {
        const char* name;
        UINT ppc, ppcWide, qvga, ic;
    } dialogs[] = {
            {"About", 1159, 1160, 1161, 1158},       {"Release Notes", 1151, 1152, 1153, 1150},
            {"Details", 1155, 1156, 1157, 1154},     {"file in use", 1170, 1171, 1172, 1169},
            {"file exists", 1181, 1182, 1183, 1180},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        // For About this means 1159 is 137 by 183, 1160 and 1161 are 183 by 137, and 1158 is 315
        // by 166. The sizes are read from the templates in dialog units, so no dialog is opened.
        for (auto [id, cx, cy] : {std::tuple {d.ppc, 137, 183}, std::tuple {d.ppcWide, 183, 137},
                                  std::tuple {d.qvga, 183, 137}, std::tuple {d.ic, 315, 166}}) {
            const SIZE size = getTemplateDialogUnits(kxInstallerResources(), id);
            EXPECT_EQ(size.cx, cx) << id;
            EXPECT_EQ(size.cy, cy) << id;
        }
    }
}

// The release notes are read, not looked past: on the screen their text stands out from the
// text box's background by 4.5:1 or more in every colour scheme (dimmed to mid-grey it fell
// below 4:1 on the light schemes).
TEST(SmallDialogs, ReleaseNotesReadInEveryScheme)
{
    ShownDialogs shown;
    // The scheme outlives this test, so the one in use is kept and put back at the end.
    const int scheme = getColorScheme();
    for (int s = 0; s <= 5; ++s) {
        SCOPED_TRACE("scheme " + std::to_string(s));
        // Switched before run, so that the dialog is created under the scheme being measured.
        switchColorScheme(s);
        double strongest = 0;
        run(shown, Kind::ReleaseNotes, {[&](HWND dialog) {
                                            HWND edit = GetDlgItem(dialog, static_cast<int>(kReleaseNotesEdit));
                                            // RDW_UPDATENOW paints the edit before the call
                                            // returns; without it the pixels read below could
                                            // predate the painting.
                                            RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                                            RECT r {};
                                            GetWindowRect(edit, &r);
                                            // Inside the frame, left of the scroll bar: the first
                                            // pixel is the background.
                                            const COLORREF background = platform::ui::screenPixel(r.left + 3, r.top + 3);
                                            // Scans 37 rows of the left half and keeps the highest
                                            // contrast, since smoothed letter edges give weaker
                                            // values than the strokes themselves. If no text were
                                            // drawn, background against background would give 1
                                            // and the check would fail.
                                            for (int y = r.top + 3; y < r.top + 40; ++y)
                                                for (int x = r.left + 3; x < (r.left + r.right) / 2; ++x)
                                                    strongest = std::max(strongest,
                                                                         layout::contrastRatio(
                                                                                 platform::ui::screenPixel(x, y),
                                                                                 background));
                                            return true;
                                        },
                                        tapTitleButton()});
        // A non-fatal check, so a scheme that fails neither stops the others nor skips the restore
        // after the loop.
        EXPECT_GE(strongest, 4.5);
    }
    switchColorScheme(scheme);
}
