// Turns a source text into the text shown to the user. The default converts narrow text with the
// device's default code page and leaves wide text unchanged; the message-box module installs one
// that looks texts up in the translation table.
#pragma once

#include "platform/base/CString.h"

class TextTranslator {
public:
    virtual ~TextTranslator();
    virtual CString translateA(const char* text);
    virtual CString translate(const CString& text);
};

// Installs (or with null removes) the process-wide translator. The object is not owned.
void setTextTranslator(TextTranslator* translator);
// The installed translator, else the default. Never null.
TextTranslator* getTextTranslator();
