// Texts of any length and script, as a person types and pastes them and as
// the file holds them: the code box counts whole characters, long texts are
// shown and written back whole, user data in a dialog is plain text, and a
// long code shows from its first character. Checked in the file through a
// connection of the test's own.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest/QTest>

#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/qstring_printer.h"

namespace {

// MATHEMATICAL DOUBLE-STRUCK DIGIT ONE, outside the Basic Multilingual Plane:
// one character, two UTF-16 units.
const QString kAstral = QString::fromUtf8("\xF0\x9D\x9F\x99");

// Types `text` at the end of `box`'s text, one key per character: a
// character outside the Basic Multilingual Plane is one key, as an input
// method or a keyboard layout delivers it.
void TypeCharacters(QWidget* box, const QString& text) {
  for (const uint character : text.toUcs4()) {
    const QString typed = QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1);
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, typed, Qt::NoModifier);
  }
}

void Paste(QWidget* box, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

class WholeTextsTest : public ::testing::Test {
 protected:
  std::optional<std::string> Value(const std::string& sql) {
    return QueryValue(session.DatabasePath(), sql);
  }

  EditorSession session;
  DialogAnswers answers;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

TEST_F(WholeTextsTest, TheCodeBoxKeepsEightWholeCharactersTypedOrPasted) {
  const struct {
    int position;  // of the astral character, counting from 1
    QString entered;
    QString stored;
  } cases[] = {
      {7, "123456" + kAstral + "789", "123456" + kAstral + "7"},
      {8, "1234567" + kAstral + "89", "1234567" + kAstral},
      {9, "12345678" + kAstral, "12345678"},
  };
  session.CreateSampleDatabase();
  form = session.Start();
  for (const bool pasted : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE((pasted ? "pasted, position " : "typed, position ") +
                   std::to_string(c.position));
      QTest::mouseClick(form->cmdNew, Qt::LeftButton);
      TypeInto(form->dbcboEllipsoidName, "Astral " + QString::number(c.position));
      TypeInto(form->dbtxtEllipsoidCode, "");
      if (pasted) {
        Paste(form->dbtxtEllipsoidCode, c.entered);
      } else {
        TypeCharacters(form->dbtxtEllipsoidCode, c.entered);
      }
      EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), c.stored);
      TypeInto(form->dbtxtSemiMajorAxis, "6378137");
      TypeInto(form->dbtxtFlattening, "298.257223563");
      QTest::mouseClick(form->cmdApply, Qt::LeftButton);
      EXPECT_EQ(Value("SELECT CODE FROM ELLIPSOIDS WHERE NAME = 'Astral " +
                      std::to_string(c.position) + "'"),
                c.stored.toStdString());
      EXPECT_EQ(
          Value("SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = '" + c.stored.toStdString() + "'"),
          "1");
      answers.Expect(PressEnter());  // the confirmation: the next case starts afresh
      QTest::mouseClick(form->cmdDelete, Qt::LeftButton);
    }
  }
  EXPECT_EQ(answers.Unanswered(), 0u);
}

TEST(WholeTexts, LongNamesAndCodesAreShownAndWrittenBackWhole) {
  for (const int length : {32767, 32768, 40000}) {
    SCOPED_TRACE(length);
    EditorSession session;
    DialogAnswers answers;
    // Thai, so that the text is not one byte a character either.
    std::string name(length - 1, 'n');
    name += "ก";
    std::string code(length, 'c');
    code[0] = 'C';
    session.CreateTableWithRows({"'" + name + "', '" + code + "', 6378137, 0, 298.257223563"});
    TfrmSetEllipsoid* form = session.Start();
    EXPECT_EQ(form->dbcboEllipsoidName->Text().size(), length);
    EXPECT_EQ(form->dbtxtEllipsoidCode->Text().size(), length);
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);  // the update, by the shown code
    EXPECT_EQ(QueryValue(session.DatabasePath(), "SELECT NAME FROM ELLIPSOIDS"), name);
    EXPECT_EQ(QueryValue(session.DatabasePath(), "SELECT CODE FROM ELLIPSOIDS"), code);
    EXPECT_EQ(QueryValue(session.DatabasePath(), "SELECT B > 0 FROM ELLIPSOIDS"), "1")
        << "the update found its row";

    // A long name pasted into a new entry is taken whole.
    const QString pasted = QString(length, QChar(u'p'));
    QTest::mouseClick(form->cmdNew, Qt::LeftButton);
    FocusByTab(form->dbcboEllipsoidName);
    Paste(form->dbcboEllipsoidName->lineEdit(), pasted);
    TypeInto(form->dbtxtEllipsoidCode, "P");
    TypeInto(form->dbtxtSemiMajorAxis, "6378137");
    TypeInto(form->dbtxtFlattening, "298.257223563");
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    EXPECT_EQ(QueryValue(session.DatabasePath(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = 'P'"),
              pasted.toStdString());
  }
}

TEST_F(WholeTextsTest, ACodeInAWarningIsShownAsPlainText) {
  session.CreateSampleDatabase();
  form = session.Start();
  std::vector<Qt::TextFormat> formats;
  const auto noteFormat = [&](QMessageBox* box) {
    formats.push_back(box->textFormat());
    PressEnter()(box);
  };
  // The no-match warnings of an update and of a delete.
  answers.Expect(noteFormat);
  TypeInto(form->dbtxtEllipsoidCode, "<b>Q</b>");
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  answers.Expect(PressEnter());
  answers.Expect(noteFormat);
  TypeInto(form->dbtxtEllipsoidCode, "<b>Q</b>");
  QTest::mouseClick(form->cmdDelete, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 3u);
  EXPECT_TRUE(answers.Seen()[0].text.contains("<b>Q</b>")) << answers.Seen()[0].text.toStdString();
  EXPECT_TRUE(answers.Seen()[2].text.contains("<b>Q</b>")) << answers.Seen()[2].text.toStdString();
  EXPECT_EQ(formats, (std::vector<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
}

TEST_F(WholeTextsTest, ACodeWiderThanItsBoxShowsFromItsFirstCharacter) {
  session.CreateTableWithRows({"'International 2003', 'IERS2003', 6378136.6, 0, 298.25642"});
  form = session.Start();
  QLineEdit* box = form->dbtxtEllipsoidCode;
  ASSERT_GT(box->fontMetrics().horizontalAdvance(box->text()), box->contentsRect().width())
      << "the code must be wider than its box for this test";
  // The shown part follows the cursor: at 0 the text shows from its start.
  EXPECT_EQ(box->cursorPosition(), 0) << "on opening";
  FocusByTab(box);
  EXPECT_EQ(box->selectedText(), "IERS2003");
  EXPECT_EQ(box->cursorPosition(), 0) << "selected on gaining the focus";
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_EQ(box->cursorPosition(), 0) << "after Escape";
  FocusByTab(form->dbtxtSemiMajorAxis);
  EXPECT_EQ(box->cursorPosition(), 0) << "after losing the focus";
}
