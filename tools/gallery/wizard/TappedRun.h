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

enum class RunKind { Install, Update, Uninstall };

struct TappedRun {
    RunKind kind = RunKind::Install;
    // The words of the run, as the device hands them to the program (no silent_mode).
    std::u16string commandLine;
    // The language chosen in the prerequisites page's list; 0 keeps the one shown.
    std::uint16_t language = 0;
    // A pause before each tap, for a person watching; 0 taps as soon as a page is ready.
    unsigned paceMs = 0;
    // Called with a name ("03_licence", "05_box") when a page or box is ready for its first tap;
    // the screen shows it then.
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
};

// The run of the kind as a user gives it: the install chooses Danish in the prerequisites page's
// list, the update and the removal keep the language shown. Every run keeps the installed version
// on the new-version page, accepts the licence, keeps the features and storage offered, taps Next
// on a custom page, Install and Finish, and answers each box with Yes or OK. The words name the
// installer's path on the device and the update location (empty: the one the product names).
TappedRun tappedRun(RunKind kind, const std::u16string& installer, const std::string& bulletinUrl);
// The words of the silent run that ends as the tapped run of the kind does (the language a silent
// run takes is the one the install picks).
std::vector<std::string> silentWords(RunKind kind, const std::string& bulletinUrl);

// Runs the application with the boxes shown and the wizard answered by the run kind's table. The
// device is the one KX_DEVICE_ROOT names.
TappedRunResult runTapped(const TappedRun& run);

}  // namespace tapped
