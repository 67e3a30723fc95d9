// Reading the installer's command line: plain words without dashes, compared without regard to
// case, some followed by values. Tokens are separated by spaces (U+0020 only); a token that begins
// with a double quote runs to the next double quote, which lets a value hold spaces.
#pragma once

#include "platform/base/CString.h"
#include "source/kx/instlogic/controller/InstallerOptions.h"

// The next token at or after `position`, which then stands right after it. False when only spaces
// remain, or when a quoted token is never closed (the rest of the line is no token).
bool NextCommandLineToken(const CString& line, int& position, CString& token);

// Applies every word of the line to `options`, in order; unknown words are passed over, and a word
// given twice applies twice. The path of `use_full_installer` goes to `payloadPath`. False (with a
// log line) when a word lacks a value, `update_mode` is neither "newversion" nor "features", or
// `reboot_as_admin` names no platform; what was read before stays in `options`.
bool ParseOptions(const CString& line, InstallerOptions& options, CString& payloadPath);
