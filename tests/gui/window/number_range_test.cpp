// Numbers beyond what the extended type holds, typed into the real window:
// reported as an overflow, never stored as zero or infinity.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"

TEST(NumberRange, ANumberTooSmallOrTooLargeIsAnOverflowAndNothingIsWritten) {
  for (const QString text : {"1e-5000", "1e5000"}) {
    SCOPED_TRACE(text.toStdString());
    EditorSession session;
    session.CreateSampleDatabase();
    DialogAnswers answers;
    TfrmSetEllipsoid* form = session.Start();
    const std::string before = FileBytes(session.DatabasePath());

    // Leaving the box writes the text into the row; the overflow stops it.
    answers.Expect(PressEnter());
    TypeInto(form->dbtxtSemiMajorAxis, text);
    QTest::keyClick(form->dbtxtSemiMajorAxis, Qt::Key_Tab);
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_TRUE(answers.Seen()[0].text.startsWith("Floating point overflow."))
        << answers.Seen()[0].text.toStdString();

    // Apply reads the box's text: the same overflow, and no update.
    answers.Expect(PressEnter());
    form->cmdApply->click();
    ASSERT_EQ(answers.Seen().size(), 2u);
    EXPECT_TRUE(answers.Seen()[1].text.startsWith("Floating point overflow."))
        << answers.Seen()[1].text.toStdString();
    EXPECT_TRUE(form->cmdApply->isEnabled());
    EXPECT_EQ(FileBytes(session.DatabasePath()), before);
  }
}
