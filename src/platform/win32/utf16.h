// The game's UTF-8 texts as the UTF-16 the Windows API takes, and back.
#pragma once

#include <string>
#include <string_view>

namespace drovik::win32 {

std::wstring Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::wstring_view utf16);
// The game separates lines by a lone "\r"; Windows controls want "\r\n".
std::wstring WindowsLines(std::string_view utf8);
// The text of a Windows error code in the system's language, as UTF-8.
std::string ErrorText(unsigned long error);

}  // namespace drovik::win32
