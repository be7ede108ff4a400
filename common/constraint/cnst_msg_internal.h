// Pieces shared by the message builders and the message boxes: texts are
// assembled as std::u16string and only copied into global memory, within
// their bound, when a message is complete.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "constraint/cnst_msg.h"

namespace cnstmsg {

using Text = std::u16string;

// Longest name or value name put into a line or a message; a longer one is
// cut at a character boundary so that a message's fixed part stays small.
inline constexpr size_t kNameMax = 128;

// Cuts a text to at most maxLen characters without splitting a surrogate
// pair.
void cutAtCharacter(Text& text, size_t maxLen);
// Cuts a list of lines (each starting with a line feed) to at most maxLen
// characters: after its last whole line, or at a character boundary when not
// even the first line fits.
void cutLines(Text& text, size_t maxLen);

// Loads a string resource; false when it is missing or empty.
bool loadString(HINSTANCE resources, UINT id, Text& out);

// Formats string `id` with the ordered printf, every argument a string; the
// whole result, never cut. false when the string is missing.
bool formatOrdered(HINSTANCE resources, UINT id, const std::vector<Text>& args, Text& out);

// Builds message `id` into a new global buffer of maxChars characters. The
// arguments at the positions in `lists` are lists of lines and are cut so
// that the message fits; the others are taken whole. false (*text null) when
// the string is missing or the fixed part alone does not fit.
bool makeFitted(HINSTANCE resources, LPWSTR* text, INT maxChars, UINT id, std::vector<Text> args,
                std::initializer_list<size_t> lists);

// A new zero-filled global buffer of `chars` characters holding the text
// (cut to chars - 1 characters). Null when out of memory.
LPWSTR toGlobal(const Text& text, size_t chars);

// Value text; false for a type without a text or a divisor of 0.
bool local_ValueToString(BOOL wholeNumber, WORD divisor, WORD type, const void* value, Text& out);

// Reads a setting's current value into a buffer that holds any value (a
// string as its pointer). false when the read fails.
bool readCurrent(CnstSettings* settings, WORD id, WORD* type, DWORD_PTR* buffer);

// Display name of a setting or a value (CnsMkMsg_MakeFunctionItemName).
bool itemName(BOOL sizeSuffix, HINSTANCE resources, CnstSettings* settings, WORD id, const void* value,
              Text& out);

// One line: the setting's name and the name of the value (706); empty for
// settings that never show and for names starting with "!".
bool local_MakeConditionString(BOOL sizeSuffix, HINSTANCE resources, CnstSettings* settings, WORD id,
                               const void* value, Text& out);

// The lists of lines of a message.
bool local_MakeConstraintsItemString(BOOL sizeSuffix, HINSTANCE resources, CnstSettings* settings,
                                     const DevmodeValue* value, WORD ruleCount, const WORD* rules, WORD* used,
                                     Text& out);
bool local_MakeSolutionItemString(BOOL sizeSuffix, HINSTANCE resources, CnstSettings* settings,
                                  WORD ruleCount, const WORD* rules, Text& out);
bool local_MakePaperTrayConstString(HINSTANCE resources, CnstSettings* settings, WORD checkedId,
                                    WORD sizeBits, WORD* used, Text& out);
// Lines of the current values of settings (count 0: ids is zero-terminated).
bool local_MakeConditionEnum_AcceptNoMessage(HINSTANCE resources, CnstSettings* settings, const WORD* ids,
                                             WORD count, Text& out);
// The same, failing when no setting gives a line.
bool local_MakeConditionEnum(HINSTANCE resources, CnstSettings* settings, const WORD* ids, WORD count,
                             Text& out);

}  // namespace cnstmsg
