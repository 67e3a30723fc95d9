#include "zellibs/zelutils/log/TextTranslator.h"

#include <atomic>

namespace {

std::atomic<TextTranslator*> g_translator {nullptr};

}  // namespace

TextTranslator::~TextTranslator() = default;

CString TextTranslator::translateA(const char* text)
{
    return text ? CString(text) : CString();
}

CString TextTranslator::translate(const CString& text)
{
    return text;
}

void setTextTranslator(TextTranslator* translator)
{
    g_translator.store(translator);
}

TextTranslator* getTextTranslator()
{
    if (TextTranslator* installed = g_translator.load())
        return installed;
    static TextTranslator fallback;
    return &fallback;
}
