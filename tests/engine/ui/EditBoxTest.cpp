// The edit box: the UTF-8-safe byte limit, the edit cycle through a tap and typed text (inside a
// modal popup, as the profile editor has it), what the box shows, and the message box's record.
#include <gmock/gmock.h>

#include "InputHarness.h"
#include "RenderAssets.h"
#include "TouchProbe.h"
#include "render/BitmapFontLabel.h"
#include "render/NineSliceSprite.h"
#include "ui/MessageBox.h"

namespace eng::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using EditBoxInput = EngineTest;

bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0x80           ? 1
                       : (c >> 5) == 0x6  ? 2
                       : (c >> 4) == 0xE  ? 3
                       : (c >> 3) == 0x1E ? 4
                                          : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

TEST(Utf8Cut, NeverSplitsACharacter) {
  struct Case {
    std::string text;
    size_t max;
    std::string cut;
  };
  const std::vector<Case> cases = {
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"a\xC3\xA9", 2, "a"},  // é needs two bytes
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 7,
       "\xE6\x97\xA5\xE6\x9C\xAC"},  // three-byte letters
      {"\xF0\x9F\x98\x80x", 3, ""},  // a four-byte emoji does not fit
      {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"},
      {"", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cutUtf8(c.text, c.max), c.cut);
  }
}

struct Recorder : EditBoxDelegate {
  std::vector<std::string> events;
  void editBoxEditingDidBegin(EditBox*) override { events.push_back("began"); }
  void editBoxEditingDidEnd(EditBox* box) override { events.push_back("ended " + box->getText()); }
  void editBoxTextChanged(EditBox*, const std::string& text) override {
    events.push_back("changed " + text);
  }
  void editBoxReturn(EditBox* box) override { events.push_back("return " + box->getText()); }
};

// A 750x40 box with its left edge at x = 350 (anchor (0, 0.5)), inside a popup that claims every
// touch at -100; the box registers at the same priority after the popup, so it is served first.
EditBox* boxInPopup(Node* scene, Recorder* recorder, std::vector<std::string>* journal) {
  TouchProbe* popup = TouchProbe::create("popup", journal, {.priority = -100});
  scene->addChild(popup);
  EditBox* box = EditBox::create({750, 40}, nullptr);
  box->setAnchorPoint({0, 0.5f});
  box->setPosition(Point{350, 300});
  box->setTouchPriority(-100);
  box->setReturnType(KeyboardReturnType::Done);
  box->setInputMode(EditBoxInputMode::SingleLine);
  box->setDelegate(recorder);
  popup->addChild(box);
  return box;
}

TEST_F(EditBoxInput, ATapStartsTheEditTypingChangesAndReturnEndsIt) {
  Recorder rec;
  EditBox* box = boxInPopup(scene(), &rec, &journal);
  EXPECT_FALSE(typeText(h(), "x"));  // nobody has the focus yet
  h().tap({200, 300});               // beside the box: the popup takes it
  EXPECT_EQ(EditBox::focused(), nullptr);
  ASSERT_TRUE(typeInto(h(), box, "Ann"));
  ASSERT_TRUE(typeText(h(), "a"));
  ASSERT_TRUE(pressReturn(h()));
  EXPECT_THAT(rec.events,
              ElementsAre("began", "changed Ann", "changed Anna", "ended Anna", "return Anna"));
  EXPECT_THAT(journal,
              ElementsAre("popup:began@0", "popup:ended@0"));  // the box swallowed its taps
  EXPECT_FALSE(box->isEditing());
  EXPECT_EQ(EditBox::focused(), nullptr);

  rec.events.clear();
  box->setText("Code");  // set by code: no call-backs
  EXPECT_EQ(box->getText(), "Code");
  ASSERT_TRUE(typeInto(h(), box, "r\nignored"));  // a line break presses return
  EXPECT_THAT(rec.events, ElementsAre("began", "changed Coder", "ended Coder", "return Coder"));
  EXPECT_FALSE(box->insertText("late"));
  EXPECT_EQ(box->getText(), "Coder");
}

TEST_F(EditBoxInput, TypedTextStopsAtTheByteLimitAndStaysValidUtf8) {
  Recorder rec;
  EditBox* box = boxInPopup(scene(), &rec, &journal);
  box->setMaxLength(20);
  ASSERT_TRUE(typeInto(h(), box, "Jos\xC3\xA9phine M\xC3\xBCllers"));  // 19 bytes
  ASSERT_TRUE(typeText(h(), "\xC3\xB6"));   // ö would make 21: nothing fits, no change
  ASSERT_TRUE(typeText(h(), "a\xC3\xB6"));  // the a fits, the ö does not
  EXPECT_EQ(box->getText(), "Jos\xC3\xA9phine M\xC3\xBCllersa");
  EXPECT_EQ(box->getText().size(), 20u);
  EXPECT_THAT(rec.events, ElementsAre("began", "changed Jos\xC3\xA9phine M\xC3\xBCllers",
                                      "changed Jos\xC3\xA9phine M\xC3\xBCllersa"));
  box->endEditing();
  box->setText(
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5");  // 21 bytes
  EXPECT_EQ(box->getText().size(), 18u);
  EXPECT_TRUE(validUtf8(box->getText()));
  box->deleteBackward();  // not editing: nothing
  EXPECT_EQ(box->getText().size(), 18u);
  box->beginEditing();
  box->deleteBackward();
  EXPECT_EQ(box->getText().size(), 15u);
  EXPECT_TRUE(validUtf8(box->getText()));
  box->endEditing();  // while `rec` still lives
}

TEST_F(EditBoxInput, OneBoxHoldsTheFocusAndLeavingTheStageEndsTheEdit) {
  Recorder first, second;
  EditBox* a = boxInPopup(scene(), &first, &journal);
  EditBox* b = EditBox::create({100, 40}, nullptr);
  b->setPosition(Point{100, 600});
  b->setTouchPriority(-100);
  b->setDelegate(&second);
  a->getParent()->addChild(b);
  ASSERT_TRUE(typeInto(h(), a, "x"));
  ASSERT_TRUE(typeInto(h(), b, "y"));
  EXPECT_THAT(first.events, ElementsAre("began", "changed x", "ended x"));
  EXPECT_EQ(EditBox::focused(), b);
  b->removeFromParent();  // its last owner: b is gone now
  EXPECT_THAT(second.events, ElementsAre("began", "changed y", "ended y"));
  EXPECT_EQ(EditBox::focused(), nullptr);
  a->setVisible(false);
  h().tapNode(a);  // a hidden box takes no touch: the popup gets it
  EXPECT_EQ(EditBox::focused(), nullptr);
}

TEST_F(EditBoxInput, ShowsThePlaceholderUntilThereIsTextOnAStretchedBackground) {
  const std::string dir = h().writableDir();
  writeSyntheticFont(dir, "font");
  writePng(dir + "text_edit.png", 30, 30, Color4B{255, 255, 255, 255});
  NineSliceSprite* frame =
      NineSliceSprite::create(dir + "text_edit.png", Rect{}, Rect{10, 10, 10, 10});
  ASSERT_NE(frame, nullptr);
  EditBox* box = EditBox::create({750, 40}, frame);
  EXPECT_EQ(box->getBackground()->getContentSize(), Size(750, 40));
  EXPECT_FALSE(box->setFont(dir + "missing.fnt"));
  ASSERT_TRUE(box->setFont(dir + "font.fnt"));
  box->setFontColor({0, 0, 0});
  box->setPlaceholderFontColor({200, 200, 200});
  box->setPlaceHolder("Your name");
  EXPECT_EQ(box->getLabel()->getString(), "Your name");
  EXPECT_EQ(box->getLabel()->getColor(), (Color3B{200, 200, 200}));
  box->setText("Ann");
  EXPECT_EQ(box->getLabel()->getString(), "Ann");
  EXPECT_EQ(box->getLabel()->getColor(), (Color3B{0, 0, 0}));
  EXPECT_EQ(box->getLabel()->getPosition(), Point(EditBox::kTextMargin, 20));
  box->setText("");
  EXPECT_EQ(box->getLabel()->getString(), "Your name");
}

using MessageBoxes = EngineTest;

TEST_F(MessageBoxes, EachBoxIsRecordedAndLoggedWithItsExactTexts) {
  std::vector<MessageBoxRecord> presented;
  setMessageBoxPresenter([&presented](const MessageBoxRecord& r) { presented.push_back(r); });
  MessageBox("/tmp/w/file.bin", "Error Write Fail");
  MessageBox("", "");
  const std::vector<MessageBoxRecord> expected = {{"/tmp/w/file.bin", "Error Write Fail"},
                                                  {"", ""}};
  EXPECT_EQ(messageBoxHistory(), expected);
  EXPECT_EQ(presented, expected);
  EXPECT_TRUE(logs->contains("MessageBox [Error Write Fail] /tmp/w/file.bin"));
  resetAllForTests();
  EXPECT_THAT(messageBoxHistory(), IsEmpty());
  MessageBox("again", "t");
  EXPECT_EQ(presented.size(), 2u);  // the reset removed the presenter too
}

}  // namespace
}  // namespace eng::test
