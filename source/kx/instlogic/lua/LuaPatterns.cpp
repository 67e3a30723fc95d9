#include "source/kx/instlogic/lua/LuaPatterns.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include <lua.hpp>

#include "source/kx/instlogic/lua/LuaSandbox.h"

// Every function here may leave through a Lua error (a malformed pattern, memory, the run's
// cancel): no frame holds anything that needs a destructor.
namespace luapatterns {
namespace {

constexpr int kMaxCaptures = 32;  // as the library allows
// Nesting of the matcher's own calls before a pattern is "too complex": bounds the C stack.
constexpr int kMaxDepth = 200;
constexpr char kEscape = '%';
constexpr char kSpecials[] = "^$*+?.([%-";
// Steps (a call of the matcher, a byte scanned or compared) charged as one round of the hook.
constexpr std::size_t kStepsPerCharge = 1000;

// A capture's length while it is open, and the length that marks a position capture "()".
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPosition = -2;

struct Capture {
    const char* start;
    std::ptrdiff_t length;
};

struct Matcher {
    lua_State* state;
    const char* subjectStart;
    const char* subjectEnd;
    const char* patternEnd;
    int depth;  // calls left before the pattern is too complex
    int level;  // captures open or closed so far
    std::size_t steps;
    Capture captures[kMaxCaptures];
};

void prepare(Matcher& m, lua_State* state, const char* subject, std::size_t subjectLength, const char* pattern,
             std::size_t patternLength)
{
    m.state = state;
    m.subjectStart = subject;
    m.subjectEnd = subject + subjectLength;
    m.patternEnd = pattern + patternLength;
    m.steps = 0;
}

void restart(Matcher& m)
{
    m.level = 0;
    m.depth = kMaxDepth;
}

void spend(Matcher& m, std::size_t steps)
{
    m.steps += steps;
    while (m.steps >= kStepsPerCharge) {
        m.steps -= kStepsPerCharge;
        chargeScriptWork(m.state);
    }
}

unsigned char byteAt(const char* p)
{
    return static_cast<unsigned char>(*p);
}

// The pattern byte at p, or 0 at its end (a pattern's text always ends in a 0 byte).
char patternAt(const Matcher& m, const char* p)
{
    return p < m.patternEnd ? *p : '\0';
}

// Past the single-character class that starts at p.
const char* classEnd(const Matcher& m, const char* p)
{
    const char first = *p++;
    if (first == kEscape) {
        if (p >= m.patternEnd)
            luaL_error(m.state, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (first != '[')
        return p;
    if (p < m.patternEnd && *p == '^')
        ++p;
    // The set's first member is taken as it is, even a ']'.
    do {
        if (p >= m.patternEnd)
            luaL_error(m.state, "malformed pattern (missing ']')");
        if (*p++ == kEscape && p < m.patternEnd)
            ++p;
    } while (p >= m.patternEnd || *p != ']');
    return p + 1;
}

bool inClass(int c, int letter)
{
    bool member = false;
    switch (std::tolower(letter)) {
    case 'a':
        member = std::isalpha(c);
        break;
    case 'c':
        member = std::iscntrl(c);
        break;
    case 'd':
        member = std::isdigit(c);
        break;
    case 'g':
        member = std::isgraph(c);
        break;
    case 'l':
        member = std::islower(c);
        break;
    case 'p':
        member = std::ispunct(c);
        break;
    case 's':
        member = std::isspace(c);
        break;
    case 'u':
        member = std::isupper(c);
        break;
    case 'w':
        member = std::isalnum(c);
        break;
    case 'x':
        member = std::isxdigit(c);
        break;
    case 'z':  // the 0 byte, kept for old scripts
        member = c == 0;
        break;
    default:
        return letter == c;  // an escaped character stands for itself
    }
    return std::isupper(letter) ? !member : member;
}

// Whether c is in the set from p ('[') to last (its ']').
bool inSet(int c, const char* p, const char* last)
{
    bool wanted = true;
    if (p[1] == '^') {
        wanted = false;
        ++p;
    }
    while (++p < last) {
        if (*p == kEscape) {
            ++p;
            if (inClass(c, byteAt(p)))
                return wanted;
        } else if (p[1] == '-' && p + 2 < last) {
            if (byteAt(p) <= c && c <= byteAt(p + 2))
                return wanted;
            p += 2;
        } else if (byteAt(p) == c) {
            return wanted;
        }
    }
    return !wanted;
}

// Whether the subject byte at s matches the class from p to classEnd.
bool matchesOne(const Matcher& m, const char* s, const char* p, const char* end)
{
    if (s >= m.subjectEnd)
        return false;
    const int c = byteAt(s);
    switch (*p) {
    case '.':
        return true;
    case kEscape:
        return inClass(c, byteAt(p + 1));
    case '[':
        return inSet(c, p, end - 1);
    default:
        return byteAt(p) == c;
    }
}

const char* match(Matcher& m, const char* s, const char* p);

// %bxy at s, p pointing at x.
const char* matchBalance(Matcher& m, const char* s, const char* p)
{
    if (p + 1 >= m.patternEnd)
        luaL_error(m.state, "malformed pattern (missing arguments to '%%b')");
    if (s >= m.subjectEnd || *s != p[0])
        return nullptr;
    const char* start = s;
    int open = 1;
    while (++s < m.subjectEnd) {
        if (*s == p[1]) {
            if (--open == 0) {
                spend(m, static_cast<std::size_t>(s - start));
                return s + 1;
            }
        } else if (*s == p[0]) {
            ++open;
        }
    }
    spend(m, static_cast<std::size_t>(s - start));
    return nullptr;
}

// The longest run of the class first, then shorter ones, until the rest matches.
const char* matchGreedy(Matcher& m, const char* s, const char* p, const char* end)
{
    std::ptrdiff_t count = 0;
    while (matchesOne(m, s + count, p, end))
        ++count;
    spend(m, static_cast<std::size_t>(count));
    for (; count >= 0; --count) {
        if (const char* found = match(m, s + count, end + 1))
            return found;
    }
    return nullptr;
}

// The shortest run of the class first, then longer ones, until the rest matches.
const char* matchLazy(Matcher& m, const char* s, const char* p, const char* end)
{
    for (;;) {
        if (const char* found = match(m, s, end + 1))
            return found;
        if (!matchesOne(m, s, p, end))
            return nullptr;
        ++s;
    }
}

const char* openCapture(Matcher& m, const char* s, const char* p, std::ptrdiff_t kind)
{
    if (m.level >= kMaxCaptures)
        luaL_error(m.state, "too many captures");
    m.captures[m.level] = {s, kind};
    ++m.level;
    const char* found = match(m, s, p);
    if (!found)
        --m.level;
    return found;
}

const char* closeCapture(Matcher& m, const char* s, const char* p)
{
    int open = m.level - 1;
    while (open >= 0 && m.captures[open].length != kUnfinished)
        --open;
    if (open < 0)
        luaL_error(m.state, "invalid pattern capture");
    m.captures[open].length = s - m.captures[open].start;
    const char* found = match(m, s, p);
    if (!found)
        m.captures[open].length = kUnfinished;
    return found;
}

// %1 to %9: the text of a closed capture again.
const char* matchBackReference(Matcher& m, const char* s, int digit)
{
    const int index = digit - '1';
    if (index < 0 || index >= m.level || m.captures[index].length == kUnfinished)
        luaL_error(m.state, "invalid capture index %%%d", index + 1);
    const std::ptrdiff_t length = m.captures[index].length;
    if (length < 0 || m.subjectEnd - s < length)
        return nullptr;
    spend(m, static_cast<std::size_t>(length));
    return std::memcmp(m.captures[index].start, s, static_cast<std::size_t>(length)) == 0 ? s + length : nullptr;
}

// %f[set]: the position where the byte before is outside the set and the byte at s inside.
bool atFrontier(const Matcher& m, const char* s, const char* p, const char* end)
{
    const int before = s == m.subjectStart ? 0 : byteAt(s - 1);
    const int here = s < m.subjectEnd ? byteAt(s) : 0;
    return !inSet(before, p, end - 1) && inSet(here, p, end - 1);
}

// The end of the match of p at s, or null. The loop stands for the calls that would end the
// function (the rest of the pattern after an item that matched in one way only).
const char* matchHere(Matcher& m, const char* s, const char* p)
{
    while (p < m.patternEnd) {
        switch (*p) {
        case '(':
            return p[1] == ')' ? openCapture(m, s, p + 2, kPosition) : openCapture(m, s, p + 1, kUnfinished);
        case ')':
            return closeCapture(m, s, p + 1);
        case '$':
            if (p + 1 == m.patternEnd)
                return s == m.subjectEnd ? s : nullptr;
            break;
        case kEscape:
            if (p[1] == 'b') {
                s = matchBalance(m, s, p + 2);
                if (!s)
                    return nullptr;
                p += 4;
                continue;
            }
            if (p[1] == 'f') {
                p += 2;
                if (patternAt(m, p) != '[')
                    luaL_error(m.state, "missing '[' after '%%f' in pattern");
                const char* end = classEnd(m, p);
                if (!atFrontier(m, s, p, end))
                    return nullptr;
                p = end;
                continue;
            }
            if (std::isdigit(byteAt(p + 1))) {
                s = matchBackReference(m, s, byteAt(p + 1));
                if (!s)
                    return nullptr;
                p += 2;
                continue;
            }
            break;
        default:
            break;
        }
        const char* end = classEnd(m, p);
        const char suffix = patternAt(m, end);
        if (!matchesOne(m, s, p, end)) {
            if (suffix != '*' && suffix != '?' && suffix != '-')
                return nullptr;
            p = end + 1;  // the item may match nothing
            continue;
        }
        switch (suffix) {
        case '?':
            if (const char* found = match(m, s + 1, end + 1))
                return found;
            p = end + 1;
            continue;
        case '+':
            return matchGreedy(m, s + 1, p, end);
        case '*':
            return matchGreedy(m, s, p, end);
        case '-':
            return matchLazy(m, s, p, end);
        default:
            ++s;
            p = end;
            continue;
        }
    }
    return s;
}

const char* match(Matcher& m, const char* s, const char* p)
{
    if (m.depth == 0)
        luaL_error(m.state, "pattern too complex");
    --m.depth;
    spend(m, 1);
    const char* found = matchHere(m, s, p);
    ++m.depth;
    return found;
}

// Capture i of a match from s to e; capture 0 of a pattern without captures is the match.
void pushCapture(const Matcher& m, int i, const char* s, const char* e)
{
    if (i >= m.level) {
        if (i != 0)
            luaL_error(m.state, "invalid capture index %%%d", i + 1);
        lua_pushlstring(m.state, s, static_cast<std::size_t>(e - s));
        return;
    }
    const Capture& capture = m.captures[i];
    if (capture.length == kUnfinished)
        luaL_error(m.state, "unfinished capture");
    if (capture.length == kPosition)
        lua_pushinteger(m.state, static_cast<lua_Integer>(capture.start - m.subjectStart) + 1);
    else
        lua_pushlstring(m.state, capture.start, static_cast<std::size_t>(capture.length));
}

// Every capture, or the match itself (s not null) when the pattern has none. Returns the count.
int pushCaptures(const Matcher& m, const char* s, const char* e)
{
    const int count = m.level == 0 && s ? 1 : m.level;
    luaL_checkstack(m.state, count, "too many captures");
    for (int i = 0; i < count; ++i)
        pushCapture(m, i, s, e);
    return count;
}

bool hasSpecials(const char* pattern, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (pattern[i] != '\0' && std::strchr(kSpecials, pattern[i]))
            return true;
    }
    return false;
}

// A start position as the string functions read it: negative counts from the end.
lua_Integer startPosition(lua_Integer position, std::size_t length)
{
    if (position >= 0)
        return position;
    if (0u - static_cast<std::size_t>(position) > length)
        return 0;
    return static_cast<lua_Integer>(length) + position + 1;
}

int findOrMatch(lua_State* state, bool find)
{
    std::size_t subjectLength = 0;
    std::size_t patternLength = 0;
    const char* subject = luaL_checklstring(state, 1, &subjectLength);
    const char* pattern = luaL_checklstring(state, 2, &patternLength);
    lua_Integer start = startPosition(luaL_optinteger(state, 3, 1), subjectLength);
    if (start < 1)
        start = 1;
    if (start > static_cast<lua_Integer>(subjectLength) + 1) {
        lua_pushnil(state);
        return 1;
    }
    if (find && (lua_toboolean(state, 4) || !hasSpecials(pattern, patternLength))) {
        // A plain search: linear in the subject whatever the text.
        const char* from = subject + start - 1;
        const auto* found = static_cast<const char*>(
                patternLength == 0 ? from : memmem(from, subjectLength - static_cast<std::size_t>(start - 1), pattern,
                                                   patternLength));
        if (!found) {
            lua_pushnil(state);
            return 1;
        }
        lua_pushinteger(state, static_cast<lua_Integer>(found - subject) + 1);
        lua_pushinteger(state, static_cast<lua_Integer>(found - subject + patternLength));
        return 2;
    }
    Matcher m;
    prepare(m, state, subject, subjectLength, pattern, patternLength);
    const bool anchored = *pattern == '^';
    if (anchored)
        ++pattern;
    const char* from = subject + start - 1;
    do {
        restart(m);
        if (const char* end = match(m, from, pattern)) {
            if (!find)
                return pushCaptures(m, from, end);
            lua_pushinteger(state, static_cast<lua_Integer>(from - subject) + 1);
            lua_pushinteger(state, static_cast<lua_Integer>(end - subject));
            return pushCaptures(m, nullptr, nullptr) + 2;
        }
    } while (from++ < m.subjectEnd && !anchored);
    lua_pushnil(state);
    return 1;
}

int stringFind(lua_State* state)
{
    return findOrMatch(state, true);
}

int stringMatch(lua_State* state)
{
    return findOrMatch(state, false);
}

// What one gmatch iterator keeps between its calls; its subject and pattern are its upvalues.
struct Iteration {
    const char* from;
    const char* pattern;
    const char* lastEnd;  // the end of the last match: an empty match there is skipped
    Matcher matcher;
};

int gmatchStep(lua_State* state)
{
    auto* iteration = static_cast<Iteration*>(lua_touserdata(state, lua_upvalueindex(3)));
    Matcher& m = iteration->matcher;
    m.state = state;  // the iterator may be called from another coroutine
    for (const char* from = iteration->from; from <= m.subjectEnd; ++from) {
        restart(m);
        const char* end = match(m, from, iteration->pattern);
        if (end && end != iteration->lastEnd) {
            iteration->from = iteration->lastEnd = end;
            return pushCaptures(m, from, end);
        }
    }
    return 0;
}

int stringGmatch(lua_State* state)
{
    std::size_t subjectLength = 0;
    std::size_t patternLength = 0;
    const char* subject = luaL_checklstring(state, 1, &subjectLength);
    const char* pattern = luaL_checklstring(state, 2, &patternLength);
    lua_settop(state, 2);
    auto* iteration = static_cast<Iteration*>(lua_newuserdata(state, sizeof(Iteration)));
    prepare(iteration->matcher, state, subject, subjectLength, pattern, patternLength);
    iteration->from = subject;
    iteration->pattern = pattern;
    iteration->lastEnd = nullptr;
    lua_pushcclosure(state, &gmatchStep, 3);
    return 1;
}

// The replacement text (argument 3) with %0 to %9 replaced by the match and its captures.
void addReplacementText(const Matcher& m, luaL_Buffer& buffer, const char* s, const char* e)
{
    lua_State* state = m.state;
    std::size_t length = 0;
    const char* text = lua_tolstring(state, 3, &length);
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != kEscape) {
            luaL_addchar(&buffer, text[i]);
            continue;
        }
        ++i;  // the text ends in a 0 byte, so a last '%' looks at it
        if (!std::isdigit(byteAt(text + i))) {
            if (text[i] != kEscape)
                luaL_error(state, "invalid use of '%c' in replacement string", kEscape);
            luaL_addchar(&buffer, text[i]);
        } else if (text[i] == '0') {
            luaL_addlstring(&buffer, s, static_cast<std::size_t>(e - s));
        } else {
            pushCapture(m, text[i] - '1', s, e);
            luaL_tolstring(state, -1, nullptr);
            lua_remove(state, -2);
            luaL_addvalue(&buffer);
        }
    }
}

// Adds what replaces the match from s to e: the text, the table's value for the first capture
// or the function's result; false or nil keeps the match.
void addReplacement(const Matcher& m, luaL_Buffer& buffer, const char* s, const char* e, int kind)
{
    lua_State* state = m.state;
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(state, 3);
        const int count = pushCaptures(m, s, e);
        lua_call(state, count, 1);
    } else if (kind == LUA_TTABLE) {
        pushCapture(m, 0, s, e);
        lua_gettable(state, 3);
    } else {
        addReplacementText(m, buffer, s, e);
        return;
    }
    if (!lua_toboolean(state, -1)) {
        lua_pop(state, 1);
        lua_pushlstring(state, s, static_cast<std::size_t>(e - s));
    } else if (!lua_isstring(state, -1)) {
        luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1));
    }
    luaL_addvalue(&buffer);
}

int stringGsub(lua_State* state)
{
    std::size_t subjectLength = 0;
    std::size_t patternLength = 0;
    const char* subject = luaL_checklstring(state, 1, &subjectLength);
    const char* pattern = luaL_checklstring(state, 2, &patternLength);
    const int kind = lua_type(state, 3);
    const lua_Integer most = luaL_optinteger(state, 4, static_cast<lua_Integer>(subjectLength) + 1);
    luaL_argcheck(state,
                  kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    Matcher m;
    prepare(m, state, subject, subjectLength, pattern, patternLength);
    const bool anchored = *pattern == '^';
    if (anchored)
        ++pattern;
    const char* from = subject;
    const char* lastEnd = nullptr;
    lua_Integer count = 0;
    while (count < most) {
        restart(m);
        const char* end = match(m, from, pattern);
        if (end && end != lastEnd) {
            ++count;
            addReplacement(m, buffer, from, end, kind);
            from = lastEnd = end;
        } else if (from < m.subjectEnd) {
            luaL_addchar(&buffer, *from++);
        } else {
            break;
        }
        if (anchored)
            break;
    }
    luaL_addlstring(&buffer, from, static_cast<std::size_t>(m.subjectEnd - from));
    luaL_pushresult(&buffer);
    lua_pushinteger(state, count);
    return 2;
}

}  // namespace
}  // namespace luapatterns

void openPatternFunctions(lua_State* state)
{
    const luaL_Reg functions[] = {{"find", &luapatterns::stringFind},
                                  {"match", &luapatterns::stringMatch},
                                  {"gmatch", &luapatterns::stringGmatch},
                                  {"gsub", &luapatterns::stringGsub},
                                  {nullptr, nullptr}};
    lua_getglobal(state, "string");
    luaL_setfuncs(state, functions, 0);
    lua_pop(state, 1);
}
