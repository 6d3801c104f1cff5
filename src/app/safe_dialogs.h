// The boxes of a backend that shows text as it is, bidirectional controls and all (a page's
// <dialog>s): every line of a box's text goes through TerminalText first, as drovik-scores prints
// it, so that a name from an edited score file cannot reorder the score list around it.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace drovik {

class SafeDialogs final : public Dialogs {
 public:
  explicit SafeDialogs(Dialogs& shown) : shown_(shown) {}

  void MessageBox(std::string_view text, std::string_view title, BoxText layout) override;
  std::string InputBox(std::string_view prompt, std::string_view title) override;
  void Beep() override { shown_.Beep(); }

  // Each line made safe; the lines stay apart ("\r").
  static std::string SafeLines(std::string_view text);

 private:
  Dialogs& shown_;
};

}  // namespace drovik
