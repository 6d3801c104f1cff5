/*
 * Builds two modal dialogs from templates assembled in memory. Each Run function lays out its
 * controls in a DialogTemplate and passes a state struct from its own stack as the LPARAM of
 * DialogBoxIndirectParamW. The dialog procedure receives it with WM_INITDIALOG and sets the texts
 * then. The call returns only once the box is closed, so the state and the caller's strings it
 * points to outlive their use.
 */
#include "platform/win32/dialogs.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/win32/dpi.h"

namespace drovik::win32 {

namespace {

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
constexpr int kPromptId = 100;
constexpr int kEditId = 101;

// An in-memory DLGTEMPLATE: the dialog's header, then its controls, each on a DWORD boundary.
// Texts are set after creation, so the template carries none.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, short cx, short cy) {
    // DS_SETFONT promises a point size and a face name after the title; without the flag those
    // words would be read as the first control.
    PutDword(style | DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    PutDword(0);
    // An index, not a pointer, since the vector may move its words as it grows.
    countAt_ = words_.size();
    words_.push_back(0);  // number of controls
    Put({0, 0, static_cast<WORD>(cx), static_cast<WORD>(cy)});
    Put({0, 0, 0});  // no menu, the default class, empty title
    Put({8});        // point size of the dialog font
    for (wchar_t c : std::wstring_view(L"MS Shell Dlg")) words_.push_back(static_cast<WORD>(c));
    words_.push_back(0);
  }

  void Add(WORD windowClass, int id, DWORD style, short x, short y, short cx, short cy) {
    // An even count of words ends on a DWORD boundary. The header takes 26 words, so the first
    // control needs no padding; it takes 13, and the second starts at word 40 after one padding
    // word.
    if (words_.size() % 2 != 0) words_.push_back(0);
    PutDword(style | WS_CHILD | WS_VISIBLE);
    PutDword(0);
    Put({static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(cx), static_cast<WORD>(cy),
         static_cast<WORD>(id), 0xFFFF, windowClass, 0, 0});
    ++words_[countAt_];
  }

  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Put(std::initializer_list<WORD> words) {
    for (WORD word : words) words_.push_back(word);
  }
  void PutDword(DWORD value) {
    Put({static_cast<WORD>(value & 0xFFFF), static_cast<WORD>(value >> 16)});
  }

  std::vector<WORD> words_;
  size_t countAt_ = 0;
};

struct InputState {
  const std::wstring* prompt;
  const std::wstring* title;
  std::wstring answer;
};

std::wstring WindowText(HWND window) {
  // One more for the terminating null that GetWindowTextW writes; its result leaves that out, so
  // the resize cuts the text to what was copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

INT_PTR CALLBACK InputProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores it; a message that can come earlier, such as WM_SETFONT, must
  // not use it.
  auto* state = reinterpret_cast<InputState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<InputState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SetWindowTextW(dialog, state->title->c_str());
      SetDlgItemTextW(dialog, kPromptId, state->prompt->c_str());
      SetDlgItemTextW(dialog, IDOK, L"OK");
      SetDlgItemTextW(dialog, IDCANCEL, L"Cancel");
      HWND edit = GetDlgItem(dialog, kEditId);
      SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);  // no length limit of our own
      SetForegroundWindow(dialog);
      SetFocus(edit);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        state->answer = WindowText(GetDlgItem(dialog, kEditId));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

struct TextBoxState {
  const std::wstring* text;
  const std::wstring* title;
  HFONT font;
};

INT_PTR CALLBACK TextBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* state = reinterpret_cast<const TextBoxState*>(lParam);
      SetWindowTextW(dialog, state->title->c_str());
      HWND label = GetDlgItem(dialog, kPromptId);
      HWND ok = GetDlgItem(dialog, IDOK);
      SetWindowTextW(ok, L"OK");
      SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
      SetWindowTextW(label, state->text->c_str());

      // Size the box to its text, as MessageBoxW does: margins, the text, the OK button under it.
      HDC dc = GetDC(label);
      // A fresh device context holds the system font, so the label's font must be selected for the
      // measurement to match what is drawn.
      HGDIOBJ old = SelectObject(dc, state->font);
      RECT textRect{0, 0, 0, 0};
      DrawTextW(dc, state->text->c_str(), -1, &textRect, DT_CALCRECT | DT_NOPREFIX);
      SelectObject(dc, old);
      ReleaseDC(label, dc);
      RECT unit{0, 0, 7, 14};  // the margin and the button height in dialog units
      MapDialogRect(dialog, &unit);
      const int margin = unit.right, buttonHeight = unit.bottom;
      RECT buttonUnits{0, 0, 50, 0};
      MapDialogRect(dialog, &buttonUnits);
      const int buttonWidth = buttonUnits.right;
      const int clientWidth = std::max<int>(textRect.right, buttonWidth) + 2 * margin;
      // For a text of 300 by 120 pixels, a margin of 10 and a button of 75 by 23, the client area
      // is 320 by 173 and the button sits at 122, 140.
      const int clientHeight = textRect.bottom + buttonHeight + 3 * margin;
      MoveWindow(label, margin, margin, textRect.right, textRect.bottom, FALSE);
      MoveWindow(ok, (clientWidth - buttonWidth) / 2, textRect.bottom + 2 * margin, buttonWidth,
                 buttonHeight, FALSE);
      // MoveWindow takes the outer size, so the caption and frame are added here; left and top
      // turn negative, which is why the size is a difference.
      RECT outer{0, 0, clientWidth, clientHeight};
      AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
      const int width = outer.right - outer.left, height = outer.bottom - outer.top;
      MoveWindow(dialog, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, FALSE);
      SetForegroundWindow(dialog);
      // TRUE lets the system give the focus to the OK button, the only tab stop.
      return TRUE;
    }
    case WM_COMMAND:
      // The box has no Cancel button, but Esc and the close box still send IDCANCEL.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

std::wstring RunInputDialog(HWND owner, const std::wstring& prompt, const std::wstring& title) {
  DialogTemplate dialog(DS_CENTER, 242, 84);
  dialog.Add(kStaticClass, kPromptId, SS_LEFT | SS_NOPREFIX, 7, 7, 170, 48);
  dialog.Add(kEditClass, kEditId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 63, 228, 14);
  dialog.Add(kButtonClass, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 185, 7, 50, 14);
  dialog.Add(kButtonClass, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 185, 25, 50, 14);
  InputState state{&prompt, &title, {}};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner,
                                                 InputProc, reinterpret_cast<LPARAM>(&state));
  // A failure to create the box also gives "", and so does OK on an empty field.
  return result == IDOK ? state.answer : std::wstring();
}

void RunFixedPitchBox(HWND owner, const std::wstring& text, const std::wstring& title) {
  // MS Gothic sets a Japanese character in exactly two columns, the width the score list's
  // header assumes; without it the font mapper still picks a fixed-pitch face.
  // 9 points on the owner's monitor, the scale Windows sets the box's own font in there.
  const int height = -MulDiv(9, DpiOf(owner), 72);
  // A negative height means the character height without internal leading: 9 points give -12 at 96
  // dpi and -18 at 144.
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           FIXED_PITCH | FF_MODERN, L"MS Gothic");
  // These sizes last only until TextBoxProc fits the box to its text.
  DialogTemplate dialog(0, 200, 80);
  dialog.Add(kStaticClass, kPromptId, SS_LEFT | SS_NOPREFIX, 7, 7, 186, 40);
  dialog.Add(kButtonClass, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 75, 55, 50, 14);
  TextBoxState state{&text, &title, font};
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner, TextBoxProc,
                          reinterpret_cast<LPARAM>(&state));
  // WM_SETFONT leaves the font with its sender, so it is freed here, once the box that draws with
  // it is gone.
  DeleteObject(font);
}

}  // namespace drovik::win32
