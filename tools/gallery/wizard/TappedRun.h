// A run of the `setup` application in this process whose wizard is answered by taps, as a user
// would: each page by its id (a choice in its list, its own buttons, then Next), each box that
// comes up by one of its buttons. The tests compare such runs with silent ones; the wizard's
// gallery saves every page on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tapped {

// Install, Update and Uninstall are the plain runs; Change adds a feature to the installed program
// through the maintenance copy's wizard, and Download takes the newer installer that the update
// bulletin offers.
enum class RunKind { Install, Update, Uninstall, Change, Download };

struct TappedRun {
    RunKind kind = RunKind::Install;
    // The words of the run, as the device hands them to the program (no silent_mode).
    std::u16string commandLine;
    // The language chosen in the prerequisites page's list; 0 keeps the one shown.
    std::uint16_t language = 0;
    // The new-version page's choice: Download and install the new version, else keep the current one.
    bool downloadNewVersion = false;
    // The welcome page's action (a wizard mode) where it offers a choice; 0 keeps the one shown.
    int welcomeAction = 0;
    // The features, by their items' texts, that are ticked on the feature page before its Next.
    std::vector<std::u16string> addedFeatures;
    // A pause before each tap, for a person watching; 0 taps as soon as a page is ready.
    unsigned paceMs = 0;
    // Called with a name ("03_licence", "05_box") when a page or box is ready for its first tap
    // (on the new-version, welcome and feature pages: once the run's choices beyond the page's
    // defaults are made there); the screen shows it then.
    std::function<void(const std::string& name)> onShown;
    // Asked on every look at the installation page while the run goes on: true taps the close
    // button of the wizard's title bar (once).
    std::function<bool()> closeWhen;
    // Asked on every look at a box, with its text: the box is answered once it says true (absent:
    // at once).
    std::function<bool(const std::string& text)> answerWhen;
};

struct TappedRunResult {
    int code = 0;  // what the application's run returned
    // What the driver saw and did, one line each: "page licence: accept", "box: <text>: Yes",
    // "language shown <the text of the prerequisites page's list>".
    std::vector<std::string> steps;
    // Empty when the wizard ended as the table leads it; else why the driver gave up.
    std::string failure;
    // The programs the run started, as the device records them: "program<TAB>command line".
    std::vector<std::string> started;
};

// The run of the kind as a user gives it: the install and the download choose Danish in the
// prerequisites page's list, the others keep the language shown. The download taps "Download and
// install the new version" on the new-version page, every other run keeps the installed version;
// the change chooses Change on the welcome page and ticks English on the feature page. Every run
// accepts the licence, keeps the other features and the storage offered, taps Next on a custom
// page, Install and Finish, and answers each box with Yes or OK. The words name the installer's
// path on the device and the update location (empty: the one the product names).
TappedRun tappedRun(RunKind kind, const std::u16string& installer, const std::string& bulletinUrl);
// The words of the silent run that ends as the tapped run of the kind does (the language a silent
// run takes is the one the install picks).
std::vector<std::string> silentWords(RunKind kind, const std::string& bulletinUrl);

// Waits at most `withinMs` for the run of a program that a run started (its device path as
// `started` names it) to end, and returns its log once the log names the exit code; empty when
// none did in time. The log lies in the device's work folder, named after the program without its
// extension.
std::string waitForEndedRun(const std::string& program, unsigned withinMs);

// Runs the application with the boxes shown and the wizard answered by the run kind's table. The
// device is the one KX_DEVICE_ROOT names.
TappedRunResult runTapped(const TappedRun& run);

}  // namespace tapped
