/*
 * Holds the installed translator in a process-wide slot, with a default object that
 * getTextTranslator falls back to.
 */
#include "zellibs/zelutils/log/TextTranslator.h"

#include "platform/base/HookSlot.h"

namespace {

platform::HookSlot<TextTranslator> g_translator;

}  // namespace

TextTranslator::~TextTranslator() = default;

CString TextTranslator::translateA(const char* text)
{
    // Null becomes an empty string, so the CString conversion never sees it.
    return text ? CString(text) : CString();
}

CString TextTranslator::translate(const CString& text)
{
    return text;
}

void setTextTranslator(TextTranslator* translator)
{
    g_translator.set(translator);
}

TextTranslator* getTextTranslator()
{
    static TextTranslator fallback;
    return g_translator.get(&fallback);
}
