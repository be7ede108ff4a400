// Ordered printf: builds user messages from numbered resource strings, whose
// translations may name their arguments in any order.
//
// Placeholders: %s (a wide string) and %d (a signed 32-bit number) take the
// next argument; %1s-%9s and %1d-%9d name argument n; the capital forms %S, %D,
// %1S-%9D consume their argument and write nothing; %% is one %. A % followed
// by anything else is ordinary text. Arguments are passed in the order of the
// placeholders' argument numbers, one per placeholder.
#pragma once
#include <cstdarg>

#include "plat/win.h"

// Most placeholders a format may hold (the argument slots).
#define ORDERED_SPRINTF_MAX_ARGS 9

// Formats into `destination`, which holds `capacity` characters including the
// terminator (0: the caller guarantees room for any result). A piece of the
// result (a run of text or one placeholder's text) that would not fit is left
// out; the destination is always terminated. Answers the length of the result
// in characters. A format with more than 9 placeholders is refused: the
// result is empty and the answer 0.
INT OrderedSprintf(LPWSTR destination, INT capacity, LPCWSTR format, ...);
INT OrderedVSprintf(LPWSTR destination, INT capacity, LPCWSTR format, va_list args);

// TRUE when `format` holds exactly the given conversions in order (each the
// letter after its '%', e.g. u"sdd"; "%%" is text), so that a resource text
// cannot make wsprintfW read arguments that are not there. A null format
// holds nothing.
BOOL FormatHoldsConversions(LPCWSTR format, const char16_t* conversions);
