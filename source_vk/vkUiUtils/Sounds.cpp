/*
 * Turns a sound index into a wave file path and plays it through the platform. The paths are built
 * once, on the first valid lookup, so the sounds folder is read at that moment and kept. Clicks
 * take the same route as other sounds, behind an atomic switch that playClickSound reads first.
 */
#include "source_vk/vkUiUtils/Sounds.h"

#include <array>
#include <atomic>

#include "platform/ui/shell/ShellUiApi.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "source_vk/vkutils/SettingsFuncs.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr int kFolderSoundCount = 18;  // the entries before these are files of the sounds folder
// The position is the public index, so entries must not be moved: kClickSound, 11, is click.wav.
constexpr const char16_t* kSoundFiles[kSoundCount] = {
        u"alarm.wav",          u"connected.wav",        u"epochaccepted.wav",    u"sideshot.wav",
        u"calccomplete.wav",   u"popup.wav",            u"buzz.wav",             u"fix.wav",
        u"float.wav",          u"measure.wav",          u"camera.wav",           u"click.wav",
        u"notify.wav",         u"error.wav",            u"beep.wav",             u"above.wav",
        u"intol.wav",          u"below.wav",            u"/Windows/TsBz1.wav",   u"/Windows/Windmax.wav",
        u"/Windows/default.wav", u"/Windows/empty.wav",
};

const std::array<CString, kSoundCount>& soundTable()
{
    static const std::array<CString, kSoundCount> table = [] {
        std::array<CString, kSoundCount> paths;
        const CString folder = getSoundsFolder();
        // Index 17 becomes the sounds folder plus /below.wav, while 18 keeps its path as written.
        for (int i = 0; i < kSoundCount; ++i)
            paths[static_cast<size_t>(i)] =
                    i < kFolderSoundCount ? folder + u"/" + kSoundFiles[i] : CString(kSoundFiles[i]);
        return paths;
    }();
    return table;
}

std::atomic<bool> g_clickSound {false};

bool isSoundIndex(int index)
{
    if (index >= 0 && index < kSoundCount)
        return true;
    DBGCHK("no such sound");
    return false;
}

}  // namespace

CString getSoundPath(int index)
{
    if (!isSoundIndex(index))
        return CString();
    return soundTable()[static_cast<size_t>(index)];
}

void playSound(int index)
{
    // kNoSound is tested before the index check so that it is not reported as a fault; silent mode
    // also returns before that check.
    if (index == kNoSound || GetDebugModeSettings().silentMode || !isSoundIndex(index))
        return;
    // SND_NODEFAULT keeps a missing file silent instead of playing the system's default sound.
    PlaySoundW(getSoundPath(index).GetString(), nullptr, SND_ASYNC | SND_FILENAME | SND_NODEFAULT);
}

void setClickSound(bool on)
{
    g_clickSound = on;
}

void playClickSound()
{
    if (g_clickSound)
        playSound(kClickSound);
}
