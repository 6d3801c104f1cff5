// The boxes, the window font and the data folder of the real platform.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <cstring>

#include "qt/qt_fixture.h"

namespace drovik::test {
namespace {

// Sorted, because the order of a button box's buttons depends on the platform's layout. A dialog
// without a button box gives an empty list.
std::vector<std::string> ButtonTexts(QWidget& dialog) {
  std::vector<std::string> texts;
  if (auto* box = dialog.findChild<QDialogButtonBox*>())
    for (QAbstractButton* button : box->buttons()) texts.push_back(button->text().toStdString());
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The box is modal, so the test reads it from inside: WhenModal's timer fires while MessageBox is
// waiting, copies what is shown into locals and closes the box, and the checks run after the call
// returns.
TEST_F(QtPlatformTest, MessageBoxShowsTitleAndLinesWithOnlyOkAndNoIcon) {
  struct Case {
    const char* title;
    const char* text;
    const char* shown;
    BoxText layout;
  };
  const Case cases[] = {
      {"Drovik Version", "Drovik Version 2.00\rcredit\rrights",
       "Drovik Version 2.00\ncredit\nrights", BoxText::Plain},
      {"Drovik", "<b>not markup</b>", "<b>not markup</b>", BoxText::Plain},
      {"Any title", "      得点\r 1-     7 :  : D--   :  Taro",
       "      得点\n 1-     7 :  : D--   :  Taro", BoxText::Columns},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string title, text;
    std::vector<std::string> buttons;
    // All start false, so a dialog that was not a QMessageBox fails the checks instead of passing
    // unread.
    bool plain = false, noIcon = false, equalWidths = false;
    // Must be set up before MessageBox is called, since that call does not return until the dialog
    // closes.
    WhenModal([&](QWidget& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (box != nullptr) {
        title = box->windowTitle().toStdString();
        text = box->text().toStdString();
        buttons = ButtonTexts(*box);
        plain = box->textFormat() == Qt::PlainText;
        noIcon = box->icon() == QMessageBox::NoIcon;
        // Qt's own object name for the label that holds the text. The label's font is the one the
        // player sees; the box's font stands in if there is no such label.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const QFontMetrics metrics(label != nullptr ? label->font() : box->font());
        // A narrow and a wide letter advance equally only in a fixed-pitch font.
        equalWidths = metrics.horizontalAdvance('i') == metrics.horizontalAdvance('W');
      }
      // Outside the if, so that any other modal dialog is closed too and the test does not hang.
      dialog.close();
    });
    platform.MessageBox(c.text, c.title, c.layout);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(text, c.shown);
    EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(plain);
    EXPECT_TRUE(noIcon);
    // Columns lined up with blanks stay lined up only in a fixed-pitch font.
    EXPECT_EQ(equalWidths, c.layout == BoxText::Columns);
  }
}

TEST_F(QtPlatformTest, InputBoxAsksWithAnEmptyFieldAndGivesTheTypedNameOrNothing) {
  struct Case {
    const char* name;
    // Has to end the dialog itself, by accept, reject or close, or InputBox would go on waiting.
    std::function<void(QInputDialog&, QLineEdit&)> answer;
    std::string given;
  };
  // Composed text arrives as an input method event, not as key presses. sendEvent delivers it at
  // once, so the text is in the field before the dialog is accepted.
  const auto commitFromInputMethod = [](QLineEdit& edit, const char* utf8) {
    QInputMethodEvent compose;
    compose.setCommitString(QString::fromUtf8(utf8));
    QCoreApplication::sendEvent(&edit, &compose);
  };
  const Case cases[] = {
      {"typed and composed, then OK",
       [&](QInputDialog& dialog, QLineEdit& edit) {
         QTest::keyClicks(&edit, "Taro ");
         commitFromInputMethod(edit, "山田");
         dialog.accept();
       },
       "Taro 山田"},
      {"OK on the empty field", [](QInputDialog& dialog, QLineEdit&) { dialog.accept(); }, ""},
      {"typed, then Cancel",
       [](QInputDialog& dialog, QLineEdit& edit) {
         QTest::keyClicks(&edit, "Taro");
         dialog.reject();
       },
       ""},
      {"typed, then closed",
       [](QInputDialog& dialog, QLineEdit& edit) {
         QTest::keyClicks(&edit, "Taro");
         dialog.close();
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "unset" differs from the empty text expected below, so a callback that never read the field
    // is noticed.
    std::string title, prompt, startText = "unset";
    std::vector<std::string> buttons;
    WhenModal([&](QWidget& dialog) {
      auto* input = qobject_cast<QInputDialog*>(&dialog);
      auto* edit = dialog.findChild<QLineEdit*>();
      if (input == nullptr || edit == nullptr) {
        dialog.close();
        return;
      }
      title = input->windowTitle().toStdString();
      prompt = input->labelText().toStdString();
      // Read before the answer types anything, as it is the starting text that must be empty.
      startText = edit->text().toStdString();
      buttons = ButtonTexts(dialog);
      c.answer(*input, *edit);
    });
    const std::string given = platform.InputBox("Entry your name!\rYou're No. 1", "You did it!");
    EXPECT_EQ(title, "You did it!");
    EXPECT_EQ(prompt, "Entry your name!\nYou're No. 1");
    EXPECT_EQ(startText, "");
    EXPECT_EQ(buttons, (std::vector<std::string>{"Cancel", "OK"}));
    // Cancel and closing give the same empty string as OK on an empty field, even after "Taro" was
    // typed.
    EXPECT_EQ(given, c.given);
  }
}

// The playfield's hit test treats every non-black pixel as an obstacle, so text may change only
// the pixels of its glyphs, and those to exactly the game's white; also on a field the scroll has
// left with its rows turned round their ring, the seam across the text's line.
TEST_F(QtPlatformTest, TextChangesOnlyWholeWhitePixelsOnItsLineRightOfItsCorner) {
  constexpr Colour kGround = 0x102030;
  constexpr int32_t kX = 40, kY = 20;
  const int32_t line = platform.LineHeight();
  // Each pass moves the rows down by one, so 25 passes turn the ring to a point inside the text's
  // line, which starts at row 20.
  for (const int32_t passes : {0, kY + 5}) {
    for (const char* text : {"Drovik Ver.2.00", "ｳｨﾝﾄﾞｳのｻｲｽﾞ 得点"}) {
      SCOPED_TRACE(testing::Message() << text << ", " << passes << " scroll passes");
      // Leaves 20 rows above the text and two line heights below it, where stray pixels would
      // show.
      OwnedSurface owned(450, 3 * line + kY);
      Surface& s = owned.surface();
      // One colour all over, so the scroll passes change nothing visible and any pixel that
      // differs afterwards came from DrawText.
      s.Fill(kGround);
      for (int32_t pass = 0; pass < passes; ++pass)
        SoftwareBitBlt(s, 0, 1, s.width, s.height - 2, s, 0, 0, kSrcCopy);
      platform.DrawText(s, kX, kY, text);
      int white = 0, other = 0, outside = 0;
      for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
          const Colour c = s.At(x, y);
          if (c == kGround) continue;
          if (c != 0xFFFFFF) ++other;
          // Counts every changed pixel, whatever its colour; a blended edge pixel is counted in
          // other as well.
          ++white;
          if (x < kX || y < kY || y >= kY + line) ++outside;
        }
      }
      // Without this, text that drew nothing would pass the two checks below.
      EXPECT_GT(white, 0);
      EXPECT_EQ(other, 0);
      EXPECT_EQ(outside, 0);
    }
  }
}

// The test program points XDG_DATA_HOME at a temporary directory before the application is made,
// so the expected path is read back from the variable.
TEST_F(QtPlatformTest, ScoresLiveInTheDataFolderOfTheXdgRules) {
  const std::optional<std::string> folder = platform.platform().files.DataFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, qgetenv("XDG_DATA_HOME").toStdString() + "/drovik");
}

}  // namespace
}  // namespace drovik::test
