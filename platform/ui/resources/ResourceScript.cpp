/*
 * Turns the text description of dialogs, menus, bitmaps and icons into a ResourceScript, one line
 * at a time. Each line is split into tokens, its first word is taken as the keyword, and
 * ScriptParser dispatches on what is open: a dialog, a menu level or nothing. LineParser reads the
 * remaining tokens in order and records the first problem it meets. DIALOG and MENU open a block
 * that later lines fill through pointers into the output, until END closes it. Parsing stops at
 * the first bad line, and a block still open at the end of the text is an error too.
 */
#include "platform/ui/resources/ResourceScript.h"

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "platform/base/Utf8.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/WindowStyles.h"

namespace platform::ui {

namespace {

// Names are matched exactly, case included, and one that is not listed makes its line fail.
// LineParser::flags also takes plain numbers, so a style without an entry here can still be
// written as its value.
const std::map<std::string, DWORD>& flagNames()
{
    static const std::map<std::string, DWORD> names = {
            {"WS_POPUP", WS_POPUP},
            {"WS_CHILD", WS_CHILD},
            {"WS_VISIBLE", WS_VISIBLE},
            {"WS_DISABLED", WS_DISABLED},
            {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
            {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
            {"WS_CAPTION", WS_CAPTION},
            {"WS_BORDER", WS_BORDER},
            {"WS_DLGFRAME", WS_DLGFRAME},
            {"WS_VSCROLL", WS_VSCROLL},
            {"WS_HSCROLL", WS_HSCROLL},
            {"WS_SYSMENU", WS_SYSMENU},
            {"WS_GROUP", WS_GROUP},
            {"WS_TABSTOP", WS_TABSTOP},
            {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME},
            {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY},
            {"WS_EX_TOPMOST", WS_EX_TOPMOST},
            {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
            {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW},
            {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE},
            {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
            {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT},
            {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
            {"DS_ABSALIGN", DS_ABSALIGN},
            {"DS_SETFONT", DS_SETFONT},
            {"DS_MODALFRAME", DS_MODALFRAME},
            {"DS_SETFOREGROUND", DS_SETFOREGROUND},
            {"DS_CONTROL", DS_CONTROL},
            {"DS_CENTER", DS_CENTER},
            {"BS_PUSHBUTTON", BS_PUSHBUTTON},
            {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
            {"BS_CHECKBOX", BS_CHECKBOX},
            {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
            {"BS_RADIOBUTTON", BS_RADIOBUTTON},
            {"BS_3STATE", BS_3STATE},
            {"BS_AUTO3STATE", BS_AUTO3STATE},
            {"BS_GROUPBOX", BS_GROUPBOX},
            {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
            {"BS_OWNERDRAW", BS_OWNERDRAW},
            {"BS_LEFTTEXT", BS_LEFTTEXT},
            {"BS_LEFT", BS_LEFT},
            {"BS_RIGHT", BS_RIGHT},
            {"BS_CENTER", BS_CENTER},
            {"BS_VCENTER", BS_VCENTER},
            {"BS_MULTILINE", BS_MULTILINE},
            {"BS_NOTIFY", BS_NOTIFY},
            {"SS_LEFT", SS_LEFT},
            {"SS_CENTER", SS_CENTER},
            {"SS_RIGHT", SS_RIGHT},
            {"SS_ICON", SS_ICON},
            {"SS_BLACKRECT", SS_BLACKRECT},
            {"SS_WHITERECT", SS_WHITERECT},
            {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP},
            {"SS_OWNERDRAW", SS_OWNERDRAW},
            {"SS_BITMAP", SS_BITMAP},
            {"SS_NOPREFIX", SS_NOPREFIX},
            {"SS_NOTIFY", SS_NOTIFY},
            {"SS_CENTERIMAGE", SS_CENTERIMAGE},
            {"SS_REALSIZEIMAGE", SS_REALSIZEIMAGE},
            {"SS_SUNKEN", SS_SUNKEN},
    };
    return names;
}

// Maps an unquoted class name of a CONTROL line to its ordinal in the template. The match is case
// sensitive: Button becomes 0x80, while button stays a class name.
const std::map<std::string, WORD>& classOrdinals()
{
    static const std::map<std::string, WORD> names = {
            {"Button", 0x80},  {"Edit", 0x81},      {"Static", 0x82},
            {"ListBox", 0x83}, {"ScrollBar", 0x84}, {"ComboBox", 0x85},
    };
    return names;
}

// Quoted texts and bare words stay separate kinds because the grammar decides by them: MENUITEM
// followed by a word is a separator, followed by a text it is a normal item.
enum class TokenKind { Word, Number, Text, Bar, Comma };

struct Token {
    TokenKind kind;
    // For a Text, the content without quotes and with its escapes resolved; for the other kinds,
    // the characters as written.
    std::string text;
    // Set for Number tokens; the others leave it 0.
    long long number = 0;
};

// Splits one line; false for an unterminated text or a stray character.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#' && out.empty()) {
            // Only a # before the first token starts a comment. Further on in the line it is a
            // stray character and an error, though inside quotes it is ordinary text.
            return true;  // a comment line
        } else if (c == '|' || c == ',') {
            out.push_back(Token {c == '|' ? TokenKind::Bar : TokenKind::Comma, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            std::string text;
            ++i;
            while (i < line.size() && line[i] != '"') {
                // "\n" is a line break; a backslash before any other character keeps that one.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    // Skipping the backslash lets the character after it be copied below without
                    // being tested as a closing quote, so a\"b gives a"b. A doubled backslash
                    // followed by n gives one backslash and the letter n, not a line break.
                    ++i;
                    if (line[i] == 'n') {
                        text += '\n';
                        ++i;
                        continue;
                    }
                }
                text += line[i++];
            }
            // The line ran out before a closing quote, so a text cannot span lines.
            if (i >= line.size()) {
                error = "a text without its closing quote";
                return false;
            }
            ++i;
            out.push_back(Token {TokenKind::Text, text});
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            size_t end = i + 1;
            // Letters are taken in as well, so 12ab becomes one token that is refused below
            // instead of a number followed by a word.
            while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end])))
                ++end;
            const std::string digits(line.substr(i, end - i));
            try {
                size_t used = 0;
                // Only a lowercase 0x prefix selects hexadecimal. Leading zeros do not mean octal:
                // 010 is ten.
                const bool hex = digits.rfind("0x", 0) == 0 || digits.rfind("-0x", 0) == 0;
                const long long value = std::stoll(digits, &used, hex ? 16 : 10);
                // stoll stops quietly at the first character it cannot use, so a count short of
                // the whole token means trailing rubbish. The throw joins that case with stoll's
                // own failures, such as a lone minus or a value too large for long long.
                if (used != digits.size())
                    throw std::invalid_argument(digits);
                out.push_back(Token {TokenKind::Number, digits, value});
            } catch (const std::exception&) {
                error = "not a number: " + digits;
                return false;
            }
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = i + 1;
            while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
                ++end;
            out.push_back(Token {TokenKind::Word, std::string(line.substr(i, end - i))});
            i = end;
        } else {
            error = std::string("unexpected character '") + c + "'";
            return false;
        }
    }
    return true;
}

// A cursor over the tokens of one line. The readers return an empty optional or false on failure,
// after noting the reason through fail, so callers can chain them and simply give up. A token of
// the wrong kind is not consumed. The error string is held by reference and must outlive the
// parser.
class LineParser {
public:
    LineParser(std::vector<Token> tokens, std::string& error) : tokens_(std::move(tokens)), error_(error) { }

    bool atEnd() const { return pos_ >= tokens_.size(); }
    bool nextIs(TokenKind kind) const { return !atEnd() && tokens_[pos_].kind == kind; }
    // Keeps the first message, which lies closest to the cause, and returns false so that a caller
    // can fail and return in one statement.
    bool fail(const std::string& what)
    {
        if (error_.empty())
            error_ = what;
        return false;
    }
    std::optional<std::string> word()
    {
        if (atEnd() || tokens_[pos_].kind != TokenKind::Word)
            return fail("a name expected"), std::nullopt;
        return tokens_[pos_++].text;
    }
    std::optional<std::u16string> text()
    {
        if (atEnd() || tokens_[pos_].kind != TokenKind::Text)
            return fail("a quoted text expected"), std::nullopt;
        std::u16string out;
        // The token is consumed before the conversion, so the position has moved even when the
        // text is refused.
        if (!utf8ToUtf16(tokens_[pos_++].text, out))
            return fail("a text that is not UTF-8"), std::nullopt;
        return out;
    }
    // Both bounds are inclusive.
    std::optional<long long> number(long long low, long long high)
    {
        if (atEnd() || tokens_[pos_].kind != TokenKind::Number)
            return fail("a number expected"), std::nullopt;
        const long long value = tokens_[pos_++].number;
        if (value < low || value > high)
            return fail("a number out of range: " + std::to_string(value)), std::nullopt;
        return value;
    }
    bool comma()
    {
        if (atEnd() || tokens_[pos_].kind != TokenKind::Comma)
            return fail("a comma expected");
        ++pos_;
        return true;
    }
    bool commaIfMore() { return atEnd() || comma(); }
    // name | name | 0x10 ...
    // FLAG | FLAG ...; a flag after NOT goes into `removed` instead (a control's default styles).
    std::optional<DWORD> flags(DWORD* removed = nullptr)
    {
        DWORD value = 0;
        for (;;) {
            bool negated = false;
            // NOT applies to the one flag after it: NOT WS_VISIBLE | WS_TABSTOP removes the first
            // and sets the second. Without a `removed` target it is looked up as a flag name and
            // refused.
            if (removed && !atEnd() && tokens_[pos_].kind == TokenKind::Word && tokens_[pos_].text == "NOT") {
                negated = true;
                ++pos_;
            }
            DWORD flag = 0;
            if (!atEnd() && tokens_[pos_].kind == TokenKind::Number) {
                flag = static_cast<DWORD>(*number(0, 0xFFFFFFFFll));
            } else {
                const auto name = word();
                if (!name)
                    return std::nullopt;
                auto it = flagNames().find(*name);
                if (it == flagNames().end())
                    return fail("unknown flag " + *name), std::nullopt;
                flag = it->second;
            }
            if (negated)
                *removed |= flag;
            else
                value |= flag;
            // The list ends at the first token that is not a bar, which stays unread for the
            // caller. A bar must be followed by another flag.
            if (atEnd() || tokens_[pos_].kind != TokenKind::Bar)
                return value;
            ++pos_;
        }
    }
    // 4001 or IDD_NAME
    std::optional<NameOrOrdinal> resourceName()
    {
        NameOrOrdinal out;
        if (!atEnd() && tokens_[pos_].kind == TokenKind::Number) {
            // 0 is refused because an ordinal of 0 marks a resource that goes by its name.
            const auto id = number(1, 0xFFFF);
            if (!id)
                return std::nullopt;
            out.ordinal = static_cast<WORD>(*id);
            return out;
        }
        const auto name = word();
        if (!name)
            return std::nullopt;
        // A word holds only letters, digits and underscores, so it is widened character by
        // character without decoding.
        out.name.assign(name->begin(), name->end());
        return out;
    }
    // The bounds are those of a 16-bit short, so the narrowing cannot change the value.
    std::optional<short> coordinate() { return static_cast<std::optional<short>>(number(-32768, 32767)); }

private:
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    std::string& error_;
};

// A title such as "#101" refers to a resource by ordinal, as an icon or bitmap control needs;
// other titles stay text. "#0", "#70000" and "#12a" are kept as text, since none of them is an
// ordinal from 1 to 65535.
NameOrOrdinal controlTitle(const std::u16string& text)
{
    NameOrOrdinal out;
    // At most five digits reach stoul, so it cannot throw for range, and the digit check rules out
    // its other failure.
    if (text.size() > 1 && text[0] == u'#' && text.find_first_not_of(u"0123456789", 1) == std::u16string::npos &&
        text.size() <= 6) {
        const unsigned long id = std::stoul(std::string(text.begin() + 1, text.end()));
        if (id > 0 && id <= 0xFFFF) {
            out.ordinal = static_cast<WORD>(id);
            return out;
        }
    }
    out.name = text;
    return out;
}

// Reads title, id, class, style, x, y, cx, cy and an optional extended style, separated by commas.
// The item is built locally and added last, so a line that fails leaves no partial item in the
// dialog.
bool parseControl(LineParser& p, DialogDescription& d)
{
    DialogItemDescription item;
    const auto title = p.text();
    if (!title || !p.comma())
        return false;
    item.title = controlTitle(*title);
    const auto id = p.number(-1, 0xFFFF);
    if (!id || !p.comma())
        return false;
    // Ids are kept as 16 bits: -1, the usual id of a control that is never addressed, becomes
    // 0xFFFF.
    item.id = static_cast<DWORD>(*id) & 0xFFFF;
    // A quoted class is taken literally as a name; only a bare word is tried against the class
    // ordinals.
    if (p.nextIs(TokenKind::Text)) {
        item.windowClass.name = *p.text();
    } else {
        const auto name = p.word();
        if (!name)
            return false;
        auto it = classOrdinals().find(*name);
        if (it != classOrdinals().end())
            item.windowClass.ordinal = it->second;
        else
            item.windowClass.name.assign(name->begin(), name->end());
    }
    DWORD removed = 0;
    const auto style = p.comma() ? p.flags(&removed) : std::nullopt;
    if (!style || !p.comma())
        return false;
    // Controls are visible children unless told otherwise. Removal comes last, so NOT WS_VISIBLE
    // takes away the default, and a flag both set and negated ends up cleared.
    item.style = (*style | WS_CHILD | WS_VISIBLE) & ~removed;
    short* fields[] = {&item.x, &item.y, &item.cx, &item.cy};
    for (int i = 0; i < 4; ++i) {
        const auto v = p.coordinate();
        // A comma is required after the first three values only; what follows the fourth is the
        // optional extended style.
        if (!v || (i < 3 && !p.comma()))
            return false;
        *fields[i] = *v;
    }
    if (!p.atEnd()) {
        const auto ex = p.comma() ? p.flags() : std::nullopt;
        if (!ex)
            return false;
        item.exStyle = *ex;
    }
    d.items.push_back(item);
    return true;
}

// Handles one line inside an open dialog. The setters store the value only when it was read, using
// a comma expression that yields true. A repeated STYLE, CAPTION or the like overwrites the
// earlier one, while each CONTROL adds an item.
bool parseDialogLine(const std::string& keyword, LineParser& p, DialogDescription& d)
{
    if (keyword == "STYLE") {
        const auto v = p.flags();
        return v && (d.style = *v, true);
    }
    if (keyword == "EXSTYLE") {
        const auto v = p.flags();
        return v && (d.exStyle = *v, true);
    }
    if (keyword == "CAPTION") {
        const auto v = p.text();
        return v && (d.title = *v, true);
    }
    if (keyword == "CLASS") {
        const auto v = p.text();
        return v && (d.windowClass.name = *v, true);
    }
    if (keyword == "EXTENDED") {
        d.extended = true;
        return true;
    }
    if (keyword == "FONT") {
        const auto size = p.number(1, 0xFFFF);
        // Each step is tried only if the one before succeeded, so checking the last value covers
        // the whole chain, and `size` can be dereferenced below.
        const auto face = size && p.comma() ? p.text() : std::nullopt;
        if (!face)
            return false;
        d.pointSize = static_cast<WORD>(*size);
        d.typeface = *face;
        // FONT takes either size and face alone or all five values; stopping after the weight or
        // the italic flag is an error.
        if (p.atEnd())
            return true;
        const auto weight = p.comma() ? p.number(0, 1000) : std::nullopt;
        const auto italic = weight && p.comma() ? p.number(0, 1) : std::nullopt;
        const auto charset = italic && p.comma() ? p.number(0, 255) : std::nullopt;
        if (!charset)
            return false;
        d.weight = static_cast<WORD>(*weight);
        d.italic = static_cast<BYTE>(*italic);
        d.charset = static_cast<BYTE>(*charset);
        return true;
    }
    if (keyword == "CONTROL")
        return parseControl(p, d);
    return p.fail("unknown keyword " + keyword);
}

// One line at a time: top-level entries, the lines of an open dialog, the items of an open menu.
class ScriptParser {
public:
    explicit ScriptParser(ResourceScript& out) : out_(out) { }

    bool line(const std::string& keyword, LineParser& p)
    {
        // An open dialog takes every line until END, so a dialog and a menu are never open
        // together.
        if (dialog_)
            return keyword == "END" ? (dialog_ = nullptr, true) : parseDialogLine(keyword, p, dialog_->description);
        if (!menuLevels_.empty())
            return menuLine(keyword, p);
        if (keyword == "DIALOG")
            return openDialog(p);
        if (keyword == "MENU") {
            const auto name = p.resourceName();
            if (!name || !firstOfItsName(keyword, *name, p))
                return false;
            out_.menus.push_back(ScriptMenu {*name, {}});
            // The pointer stays valid because no other menu is added to the vector until this one
            // is closed.
            menuLevels_.push_back(&out_.menus.back().items);
            return true;
        }
        if (keyword == "BITMAP" || keyword == "ICON")
            return file(keyword == "BITMAP" ? kResourceBitmap : kResourceIcon, p);
        if (keyword == "END")
            return p.fail("END without DIALOG or MENU");
        return p.fail("unknown keyword " + keyword);
    }
    // Asked once after the last line; null means that every block was closed.
    const char* unfinished() const
    {
        return dialog_ ? "a DIALOG without END" : !menuLevels_.empty() ? "a MENU without END" : nullptr;
    }

private:
    // A second resource of one kind and name would silently replace or shadow the first: a
    // description that lists one twice (two blocks merged into one file) is refused.
    bool firstOfItsName(const std::string& kind, const NameOrOrdinal& name, LineParser& p)
    {
        // The kind is part of the key, so BITMAP 5 and ICON 5 can stand side by side while a
        // second ICON 5 is refused.
        if (seen_.insert({kind, name.ordinal, name.name}).second)
            return true;
        return p.fail("a second " + kind + " " +
                      (name.ordinal ? std::to_string(name.ordinal) : utf16ToUtf8Lossy(name.name)));
    }

    // The name and the four coordinates follow each other without commas, unlike the values of a
    // CONTROL line.
    bool openDialog(LineParser& p)
    {
        ScriptDialog dialog;
        const auto name = p.resourceName();
        if (!name || !firstOfItsName("DIALOG", *name, p))
            return false;
        short* fields[] = {&dialog.description.x, &dialog.description.y, &dialog.description.cx,
                           &dialog.description.cy};
        for (short* field : fields) {
            const auto v = p.coordinate();
            if (!v)
                return false;
            *field = *v;
        }
        dialog.name = *name;
        out_.dialogs.push_back(dialog);
        // Later lines must fill the stored copy, not the local one. The pointer holds because no
        // dialog is added until END resets it.
        dialog_ = &out_.dialogs.back();
        return true;
    }

    // Records the type, the name and the path as UTF-8; the file itself is not opened here.
    bool file(WORD type, LineParser& p)
    {
        const auto name = p.resourceName();
        if (name && !firstOfItsName(type == kResourceBitmap ? "BITMAP" : "ICON", *name, p))
            return false;
        const auto path = name ? p.text() : std::nullopt;
        if (!path)
            return false;
        out_.files.push_back(ScriptFile {type, *name, utf16ToUtf8Lossy(*path)});
        return true;
    }

    // Works on the innermost open level. POPUP adds an item and opens its list as a new level,
    // MENUITEM adds an item to the current one, and END returns to the level above. Closing the
    // outermost level ends the menu, and top-level keywords are accepted again.
    bool menuLine(const std::string& keyword, LineParser& p)
    {
        std::vector<MenuItemDescription>& items = *menuLevels_.back();
        if (keyword == "END") {
            // A template cannot hold an empty level: its END would close the level above.
            if (items.empty())
                return p.fail(menuLevels_.size() > 1 ? "a POPUP without items" : "a MENU without items");
            menuLevels_.pop_back();
            return true;
        }
        MenuItemDescription item;
        if (keyword == "POPUP") {
            const auto text = p.text();
            if (!text)
                return false;
            item.flags = MF_POPUP;
            item.text = *text;
            items.push_back(item);
            menuLevels_.push_back(&items.back().items);  // items of a level are not added to meanwhile
            return true;
        }
        if (keyword != "MENUITEM")
            return p.fail("unknown keyword " + keyword);
        // SEPARATOR is the one bare word allowed here, and it takes neither text nor id.
        if (p.nextIs(TokenKind::Word)) {
            const auto word = p.word();
            if (*word != "SEPARATOR")
                return p.fail("unknown keyword " + *word);
            item.flags = MF_SEPARATOR;
            items.push_back(item);
            return true;
        }
        const auto text = p.text();
        const auto id = text && p.comma() ? p.number(0, 0xFFFF) : std::nullopt;
        if (!id)
            return false;
        item.text = *text;
        item.id = static_cast<UINT>(*id);
        // Options may come in any order and combine: "Copy", 100, CHECKED, GRAYED sets both flags.
        while (!p.atEnd()) {
            const auto option = p.comma() ? p.word() : std::nullopt;
            if (!option)
                return false;
            if (*option == "CHECKED")
                item.flags |= MF_CHECKED;
            else if (*option == "GRAYED")
                item.flags |= MF_GRAYED;
            else if (*option == "DISABLED")
                item.flags |= MF_DISABLED;
            else
                return p.fail("unknown menu option " + *option);
        }
        items.push_back(item);
        return true;
    }

    // Owned by the caller. The pointers below reach into it, so it must stay in place while lines
    // are parsed.
    ResourceScript& out_;
    // The dialog being filled, or null when none is open.
    ScriptDialog* dialog_ = nullptr;
    // The open item lists, outermost first; empty outside a menu.
    std::vector<std::vector<MenuItemDescription>*> menuLevels_;
    std::set<std::tuple<std::string, WORD, std::u16string>> seen_;  // kind, ordinal, name
};

}  // namespace

// On failure `error` gives the reason, with the line number counted from 1 unless the trouble is a
// block left open at the end. `out` then holds whatever was read before, so callers should use it
// only when the result is true.
bool parseResourceScript(std::string_view text, ResourceScript& out, std::string& error)
{
    out = ResourceScript {};
    ScriptParser parser(out);
    int lineNumber = 0;
    size_t start = 0;
    // The <= lets the last line be read without a newline. For "a\nb" start goes 0, 2, 4 and the
    // loop ends after two lines. Text that ends in a newline gives one more, empty line, which
    // does no harm.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        std::string problem;
        std::vector<Token> tokens;
        bool ok = tokenize(line, tokens, problem);
        // Blank lines and comments give no tokens and are skipped, inside an open block as well,
        // but they still count towards the line number.
        if (ok && !tokens.empty()) {
            LineParser p(tokens, problem);
            const auto keyword = p.word();
            // A line must be used up entirely: leftover tokens after a valid entry are refused
            // rather than ignored.
            ok = keyword && parser.line(*keyword, p) && (p.atEnd() || p.fail("more than expected at the end"));
        }
        if (!ok) {
            error = "line " + std::to_string(lineNumber) + ": " + (problem.empty() ? "not understood" : problem);
            return false;
        }
    }
    // Every line was fine by itself, so only a missing END can still be wrong.
    if (const char* reason = parser.unfinished()) {
        error = reason;
        return false;
    }
    return true;
}

}  // namespace platform::ui
