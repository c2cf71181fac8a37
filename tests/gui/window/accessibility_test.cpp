// What a screen reader meets, read through Qt's accessibility interface.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <set>

#include "gui/window/details_dialog.h"
#include "support/editor_session.h"
#include "support/qstring_printer.h"

namespace {

class AccessibilityTest : public ::testing::Test {
 protected:
  // The database must exist before the window starts, since the tests expect its first row,
  // CGCS2000, to be on show. The form stays null until then.
  void SetUp() override {
    session.CreateSampleDatabase();
    form = session.Start();
  }
  // A label's text as a name: without its colon and the blanks around it.
  static QString LabelName(const QLabel* label) {
    // Blanks are trimmed before the colon is looked for, or a trailing blank would hide it. The
    // second trim removes a blank that stood before the colon: " Code : " becomes "Code :", then
    // "Code ", then "Code".
    QString text = label->text().trimmed();
    if (text.endsWith(':')) text.chop(1);
    return text.trimmed();
  }
  // Every interface below `root`, depth first.
  static void Collect(QAccessibleInterface* root, std::vector<QAccessibleInterface*>& out) {
    // A parent is added before its own children, and root itself is left out. Null children are
    // skipped, as Qt may return null for an index it cannot serve.
    for (int i = 0; i < root->childCount(); ++i) {
      QAccessibleInterface* child = root->child(i);
      if (child == nullptr) continue;
      out.push_back(child);
      Collect(child, out);
    }
  }

  EditorSession session;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

TEST_F(AccessibilityTest, TheWindowIsAWindowNamedByItsTitle) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), "Set Ellipsoid");
}

TEST_F(AccessibilityTest, EachBoxIsNamedByItsLabelAndValuedByItsText) {
  // Pairs a box with the label that must name it, so the expected name is taken from the label's
  // text at run time and a reworded label needs no change here.
  const struct {
    QWidget* box;
    QLabel* label;
    QString value;
  } cases[] = {
      {form->dbcboEllipsoidName, form->Label2, "CGCS2000"},
      {form->dbtxtEllipsoidCode, form->Label1, "1024"},
      {form->dbtxtSemiMajorAxis, form->Label3, "6378137"},
      {form->dbtxtFlattening, form->Label4, "298.257222101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box->objectName().toStdString());
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(c.box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), LabelName(c.label));
    EXPECT_EQ(box->text(QAccessible::Value), c.value);
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form->dbcboEllipsoidName)->role(),
            QAccessible::ComboBox);
}

TEST_F(AccessibilityTest, OnlyTheNavigatorsShownButtonsAreExposed) {
  QAccessibleInterface* navigator = QAccessible::queryAccessibleInterface(form->DBNavigator1);
  ASSERT_NE(navigator, nullptr);
  std::vector<QString> names;
  for (int i = 0; i < navigator->childCount(); ++i) {
    QAccessibleInterface* button = navigator->child(i);
    ASSERT_NE(button, nullptr);
    // Checks that child and indexOfChild agree. A navigator that skips its hidden buttons in one
    // but not in the other would give a screen reader wrong positions.
    EXPECT_EQ(navigator->indexOfChild(button), i);
    names.push_back(button->text(QAccessible::Name));
  }
  EXPECT_EQ(names, (std::vector<QString>{"Prior", "Next"}));
  // Nowhere in the window is a hidden control exposed.
  std::vector<QAccessibleInterface*> all;
  Collect(QAccessible::queryAccessibleInterface(form), all);
  for (QAccessibleInterface* item : all) {
    // On failure this prints the accessible name and the object name; an interface may have no
    // object behind it, hence the null check.
    EXPECT_FALSE(item->state().invisible)
        << item->text(QAccessible::Name).toStdString() << " ("
        << (item->object() != nullptr ? item->object()->objectName().toStdString() : "") << ")";
  }
  // The hidden kinds still act through BtnClick.
  EXPECT_TRUE(form->DBNavigator1->Button(nbInsert)->isHidden());
}

// Each value of Details is named by its label, the WKT2 and PROJ texts
// beside their Copy buttons included; no two values share a name.
TEST_F(AccessibilityTest, EveryValueOfTheDetailsIsNamed) {
  // Only the name and two figures are filled in. The other values keep their defaults, and their
  // boxes must have names all the same.
  TEllipsoidDetails details;
  details.name = "WGS 84";
  details.figures.semiMajorAxis = 6378137;
  details.figures.inverseFlattening = 298.257223563;
  TDetailsDialog dialog(form, details);
  std::set<QString> names;
  // The search goes through nested widgets too, so a value box added to the dialog later is
  // checked without a change here.
  for (QLineEdit* value : dialog.findChildren<QLineEdit*>()) {
    SCOPED_TRACE(value->objectName().toStdString());
    const QString name = QAccessible::queryAccessibleInterface(value)->text(QAccessible::Name);
    EXPECT_FALSE(name.isEmpty());
    // insert reports false in second when the name is already in the set, which is how two boxes
    // sharing a name are caught.
    EXPECT_TRUE(names.insert(name).second) << name.toStdString();
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.findChild<QLineEdit*>("wkt"))
                ->text(QAccessible::Name),
            "WKT2");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.findChild<QLineEdit*>("proj"))
                ->text(QAccessible::Name),
            "PROJ string");
}
