// The settings store: identifiers mapped to places in "TARVEN_Field.ini", typed values as text.
#include "source_vk/vkutils/SettingsStore.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/os/files/FileApi.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/ini/IniFile.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"

namespace {

constexpr int kFirstId = 1;
// Must grow with the table: placeOf turns down a larger identifier before it looks for an entry,
// so an entry 2075 could not be reached while this stays 2074.
constexpr int kLastId = 2074;

// The try-get operations' no-value markers: a stored value equal to one counts as absent.
constexpr std::uint32_t kNoUInt = 0;
constexpr int kNoInt = -1111111111;
constexpr std::int64_t kNoInt64 = -1111111111;
// A whole number of this size is exact in a double, so the == in tryGet can be relied on.
constexpr double kNoDouble = -1111111111.0;
const WCHAR kNoString[] = u"660BC401-0CA4-453d-BDB0-6C4EB506DBDB";

const WCHAR kComm[] = u"Comm";
const WCHAR kSettings[] = u"Settings";
const WCHAR kWindows[] = u"Windows";
const WCHAR kDontAsk[] = u"DontAsk";

struct Entry {
    int id;
    const WCHAR* section;
    const WCHAR* key;
};

// The order of the rows does not matter, but identifiers must be unique: the map built in placeOf
// keeps the first of two equal ones and drops the other silently. The key spellings are the file
// format, "UseDefaultMeasurmentAccuracies" included; changing one makes values already stored
// under it read as missing.
const Entry kEntries[] = {
        {1, kComm, u"LastCtrlerPortGps"}, {4, kComm, u"LastCtrlerPortTs"}, {2000, kComm, u"BtGps"},
        {2001, kComm, u"BtTs"}, {2004, kComm, u"DebugComms"}, {2005, kComm, u"BtPortGps"},
        {2006, kComm, u"BtPortOptical"}, {2007, kComm, u"ExternalRcv"}, {2008, kComm, u"ExternalRcvPort"},
        {2030, kComm, u"SerialPortGps"}, {2031, kComm, u"SerialPortOptical"}, {2036, kComm, u"BtPort2PC"},
        {2, kSettings, u"MenuType"}, {3, kSettings, u"MenuDispType"}, {5, kSettings, u"BoldFont"},
        {6, kSettings, u"ShowStrings"}, {8, kSettings, u"CtrlerBaudGps"}, {9, kSettings, u"CtrlerBaudTs"},
        {10, kSettings, u"StakeIncPtBy"}, {11, kSettings, u"RangeDelimiter"}, {2002, kSettings, u"CtrlerDelimTs"},
        {2003, kSettings, u"StkAutoAdv"}, {2011, kSettings, u"EstimateScale"},
        {2012, kSettings, u"UseCalculatedScale"}, {2013, kSettings, u"3DResect"},
        {2014, kSettings, u"3DResectMethod"}, {2015, kSettings, u"BasicResectVert"},
        {2016, kSettings, u"UseDefaultMeasurmentAccuracies"}, {2017, kSettings, u"DistanceError"},
        {2018, kSettings, u"DistancePPM"}, {2019, kSettings, u"HorizontalError"},
        {2020, kSettings, u"VerticalError"}, {2021, kSettings, u"MenuVal"}, {2022, kSettings, u"NtripVal"},
        {2023, kSettings, u"SoftKeyboard"}, {2024, kSettings, u"QwertyKeyboard"},
        {2025, kSettings, u"KeyboardCapslock"}, {2026, kSettings, u"KeyboardSet"},
        {2027, kSettings, u"ColorScheme"}, {2028, kSettings, u"FullScreen"}, {2029, kSettings, u"PortLogging"},
        {2037, kSettings, u"ShowGeoTagCoord"}, {2038, kSettings, u"ShowGeoTagCompass"},
        {2039, kSettings, u"ShowGeoTagCompassClbr"}, {2040, kSettings, u"EnableRoboticArrowKeyControl"},
        {2041, kSettings, u"EnableVirtualJoystickControl"}, {2043, kSettings, u"EnableSetupQMX4"},
        {2044, kSettings, u"ManualEntry"}, {2045, kSettings, u"LastFirmwareCheck2"},
        {2046, kSettings, u"AllNtripMps"}, {2047, kSettings, u"MapFontSize"}, {2048, kSettings, u"MapFontType"},
        {2049, kSettings, u"MapFontItalic"}, {2050, kSettings, u"MapLabelsFontSize"},
        {2051, kSettings, u"MapLabelsFontType"}, {2052, kSettings, u"MapLabelsFontItalic"},
        {2054, kSettings, u"lng"}, {2055, kSettings, u"lng_from_installer"}, {2056, kSettings, u"lng_zip_size"},
        {2057, kSettings, u"CustomMyDocFolder"}, {2058, kSettings, u"enterprise_inbox_id"},
        {2059, kSettings, u"enterprise_project_id"}, {2060, kSettings, u"enterprise_history"},
        {2061, kSettings, u"ptlist_sort_order"}, {2062, kSettings, u"ptlist_sort_asc"},
        {2063, kSettings, u"MapBackgroundType"}, {2064, kSettings, u"MapLabelNameType"},
        {2065, kSettings, u"PromptForObsSettingsInBS"}, {2066, kSettings, u"PromptForObsSettingsInSets"},
        {2067, kSettings, u"PromptForPredefinedPoints"}, {2069, kSettings, u"ShowMapZoomButtons"},
        {2070, kSettings, u"ShowMapLayersButton"}, {2071, kSettings, u"ShowMapPointsButton"},
        {2072, kSettings, u"ShowMapTopoButton"}, {2073, kSettings, u"RoadPointsNumbering"},
        {2074, kSettings, u"CableLocatorPortLogging"}, {2032, kWindows, u"MainWindow_1"},
        {2033, kWindows, u"MainWindow_2"}, {2034, kWindows, u"MainWindow_3"}, {2035, kWindows, u"MainWindow_4"},
        {2053, kDontAsk, u"WiFiDriverSettings"}, {2068, kDontAsk, u"QMX4Resect"},
};

bool holdsLineBreak(const CString& text)
{
    // The explicit length 3 makes the NUL part of the searched set; without it the view would end
    // before the NUL and hold only the two line break characters.
    return text.str().find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos;
}

// A double as listeners see it: truncated toward zero, clamped to 32 bits, NaN as 0.
std::int32_t truncatedToInt32(double value)
{
    // NaN compares false with both limits below, so without this test it would reach the cast.
    if (std::isnan(value))
        return 0;
    // The limits are tested before the cast because converting a double outside the range of the
    // integer is undefined. For example 1e10 gives 2147483647 and -2.9 gives -2.
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace

SettingsStore::SettingsStore(const CString& path) : path_(path)
{
    // The result is not needed: a file that does not exist yet leaves writable_ true, so a later
    // save can create it.
    readFile();
}

SettingsStore::~SettingsStore()
{
    // A virtual call in a destructor runs this class's own version, even if a derived class
    // overrides save.
    save();
}

// Turns an identifier into its section and key, or null, which is what makes the typed operations
// return false. The map is built on the first call and never changed, so the returned pointer
// stays valid for the rest of the process.
const SettingsStore::Place* SettingsStore::placeOf(int id)
{
    static const std::map<int, Place> places = [] {
        std::map<int, Place> made;
        for (const Entry& entry : kEntries)
            made.emplace(entry.id, Place{entry.section, entry.key});
        return made;
    }();
    if (id < kFirstId || id > kLastId) {
        DBGCHK("");
        return nullptr;
    }
    // The range has gaps: 7 and 2042 pass the test above but have no entry, and end here.
    const auto found = places.find(id);
    if (found == places.end()) {
        DBGCHK("");
        return nullptr;
    }
    return &found->second;
}

bool SettingsStore::readFile()
{
    if (path_.IsEmpty())
        return false;
    const bool read = loadIniFile(path_, content_, &encoding_);
    // Separates a file that is absent, which may be created later, from one that is there but
    // cannot be read. Only the second turns writing off, and nothing in this function turns it on
    // again.
    if (!read && GetFileAttributesW(path_) != INVALID_FILE_ATTRIBUTES) {
        writable_ = false;
        LogPrintf(u"Settings file %s does not read: it is not written in this run", path_.GetString());
    }
    return read;
}

// A new path starts afresh: an earlier ban on writing is lifted before the file is read, and
// reading may impose it again. An empty path reads the current file again and leaves writable_ as
// it is. Nothing is saved first, so values set without flush are not written to the old path; call
// save before if they matter. Listeners are not told.
bool SettingsStore::load(const CString& path)
{
    if (!path.IsEmpty()) {
        path_ = path;
        encoding_ = TEXT_FILE_UTF16LE;
        writable_ = true;
    }
    return readFile();
}

void SettingsStore::save()
{
    if (!writable_ || path_.IsEmpty())
        return;
    // Whole or nothing: a kill or a full disk during the save leaves the old file.
    saveIniFile(path_, content_, TEXT_FILE_UTF16LE);
}

// The shared end of all setters. The value is stored before the listeners run, so one that reads
// the setting back sees the new value. They are told even when the text equals the old one, so a
// listener that sets the same setting again is called again. True means that the value is held in
// memory; save reports nothing about the disk.
bool SettingsStore::setText(int id, const CString& text, std::int32_t value, bool flush)
{
    const Place* place = placeOf(id);
    if (!place)
        return false;
    content_.setString(place->section, place->key, text);
    if (flush)
        save();
    // A listener may add or remove listeners while it is told.
    const auto listeners = listeners_;
    for (const auto& weak : listeners) {
        // The locked pointer keeps the listener alive during the call. As the loop runs over a
        // copy, a listener removed by an earlier one in this round is still told if its object
        // lives.
        if (const auto listener = weak.lock())
            listener->onSettingChanged(id, value, flush);
    }
    return true;
}

bool SettingsStore::setUInt(int id, std::uint32_t value, bool flush)
{
    // The file gets the unsigned text, but listeners see a value above 2147483647 as negative:
    // 4294967295 arrives as -1.
    return setText(id, uintToString(value), static_cast<std::int32_t>(value), flush);
}

bool SettingsStore::setInt(int id, int value, bool flush)
{
    return setText(id, intToString(value), value, flush);
}

bool SettingsStore::setInt64(int id, std::int64_t value, bool flush)
{
    // The step through the unsigned type keeps exactly the low 32 bits: 4294967297 reaches
    // listeners as 1.
    return setText(id, int64ToString(value), static_cast<std::int32_t>(static_cast<std::uint32_t>(value)), flush);
}

bool SettingsStore::setDouble(int id, double value, bool flush)
{
    // Listeners get the whole part only, 2 for 2.75; one that needs the fraction has to read the
    // setting back.
    return setText(id, doubleToString(value), truncatedToInt32(value), flush);
}

bool SettingsStore::setString(int id, const CString& value, bool flush)
{
    // Tested before anything is stored, so a refused text leaves the old value in place and no
    // listener is told.
    if (holdsLineBreak(value)) {
        DBGCHK("a setting's text holds a line break or NUL");
        return false;
    }
    return setText(id, value, 0, flush);
}

// The default is assigned first, so the out value is set even for an unknown identifier. The
// result says only that the identifier has a place: a known one whose key is missing gives the
// default and true. The other get operations follow the same pattern.
bool SettingsStore::getUInt(int id, std::uint32_t& value, std::uint32_t defaultValue)
{
    value = defaultValue;
    const Place* place = placeOf(id);
    if (place)
        value = IniSectionMap::getUInt(content_, place->section, place->key, defaultValue);
    return place != nullptr;
}

bool SettingsStore::getInt(int id, int& value, int defaultValue)
{
    value = defaultValue;
    const Place* place = placeOf(id);
    if (place)
        value = content_.getInt(place->section, place->key, defaultValue);
    return place != nullptr;
}

bool SettingsStore::getInt64(int id, std::int64_t& value, std::int64_t defaultValue)
{
    value = defaultValue;
    const Place* place = placeOf(id);
    CString text;
    std::int64_t parsed = 0;
    // Parses into a separate variable, so a garbled text cannot disturb the default already in
    // place.
    if (place && content_.getString(place->section, place->key, text) && parseInt64(text.GetString(), parsed))
        value = parsed;
    return place != nullptr;
}

bool SettingsStore::getDouble(int id, double& value, double defaultValue)
{
    value = defaultValue;
    const Place* place = placeOf(id);
    if (place)
        value = IniSectionMap::getDouble(content_, place->section, place->key, defaultValue);
    return place != nullptr;
}

bool SettingsStore::getString(int id, CString& value, const CString& defaultValue)
{
    value = defaultValue;
    const Place* place = placeOf(id);
    if (place)
        value = IniSectionMap::getStringOrDefault(content_, place->section, place->key, defaultValue);
    return place != nullptr;
}

namespace {

// Try-get over a get with default: the marker as the default, a result equal to it absent.
template <typename Value, typename Get>
bool tryGet(const IniSectionMap& content, const WCHAR* section, const WCHAR* key, Value& value, const Value& marker,
            Get get)
{
    // Only the presence of the key matters here; the text is dropped and `get` reads the value
    // again with its type.
    CString stored;
    if (!content.getString(section, key, stored))
        return false;
    // With the marker as the default, a text that does not parse comes back as the marker and is
    // treated like a missing key. For unsigned values both "abc" and "0" end as 0, and so as
    // absent.
    Value read = marker;
    get(read, marker);
    if (read == marker)
        return false;
    // The only write to the caller's variable, which is why it keeps its old content whenever the
    // result is false.
    value = read;
    return true;
}

}  // namespace

// A caller that has to see a stored 0 must use getUInt, since 0 is the marker here. As in the
// other try-get operations, the place is tested first because tryGet needs its section and key.
bool SettingsStore::tryGetUInt(int id, std::uint32_t& value)
{
    const Place* place = placeOf(id);
    return place && tryGet(content_, place->section, place->key, value, kNoUInt,
                           [&](std::uint32_t& out, std::uint32_t marker) { getUInt(id, out, marker); });
}

bool SettingsStore::tryGetInt(int id, int& value)
{
    const Place* place = placeOf(id);
    return place &&
           tryGet(content_, place->section, place->key, value, kNoInt, [&](int& out, int marker) { getInt(id, out, marker); });
}

bool SettingsStore::tryGetInt64(int id, std::int64_t& value)
{
    const Place* place = placeOf(id);
    return place && tryGet(content_, place->section, place->key, value, kNoInt64,
                           [&](std::int64_t& out, std::int64_t marker) { getInt64(id, out, marker); });
}

bool SettingsStore::tryGetDouble(int id, double& value)
{
    const Place* place = placeOf(id);
    return place && tryGet(content_, place->section, place->key, value, kNoDouble,
                           [&](double& out, double marker) { getDouble(id, out, marker); });
}

bool SettingsStore::tryGetString(int id, CString& value)
{
    const Place* place = placeOf(id);
    // The marker is wrapped because the template deduces one type from both it and `value`. The
    // temporary lives until the whole expression ends, so the references to it hold during the
    // call.
    return place && tryGet(content_, place->section, place->key, value, CString(kNoString),
                           [&](CString& out, const CString& marker) { getString(id, out, marker); });
}

// A key that is not stored is no error: the result is true for every identifier with a place.
bool SettingsStore::remove(int id, bool flush)
{
    const Place* place = placeOf(id);
    if (!place)
        return false;
    if (IniSection* section = content_.findSection(place->section)) {
        section->erase(place->key);
        // The section pointer must not be used after this, since the section it points to is
        // removed.
        if (section->empty())
            content_.removeSection(place->section);
    }
    if (flush)
        save();
    return true;
}

// The set orders weak pointers by the object they share, so adding a listener twice keeps one
// entry and it is told once. The caller has to hold its own shared pointer, as the store does not
// keep the listener alive.
void SettingsStore::addListener(const std::shared_ptr<SettingsListener>& listener)
{
    if (listener)
        listeners_.insert(listener);
}

void SettingsStore::removeListener(const std::shared_ptr<SettingsListener>& listener)
{
    // Matches by the shared object too; a listener that was never added is no error.
    listeners_.erase(listener);
}

// Local statics are destroyed in reverse order of construction. A static object that uses the
// store in its destructor must therefore have called this in its constructor, so that the store
// outlives it.
SettingsStore& GetSettingsStore()
{
    // Destroyed, and so saved, at exit.
    static SettingsStore store(getFieldFolder() + u"/TARVEN_Field.ini");
    return store;
}
