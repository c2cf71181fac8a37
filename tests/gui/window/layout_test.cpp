// The window's layout: every control where it belongs, readable, in tab order.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include "support/dialogs.h"
#include "support/editor_session.h"

namespace {

// Checks the started window's look and keyboard behaviour widget by widget: positions, sizes,
// captions, tab order, icons, accessible names and palette colours. The fixture makes a sample
// database, starts an editor session on it and hands the resulting window to the test through
// `form`. Googletest builds a new fixture for each test, so a test may disable a button or change
// a palette without touching the next one. Expected positions are relative to the parent's client
// area, and `ClientPos` converts the real positions to match.
class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.CreateSampleDatabase();
    form = session.Start();
  }
  EditorSession session;
  TfrmSetEllipsoid* form = nullptr;
};

// Position in the parent's client area: a group box's children are placed
// below its frame and caption.
QPoint ClientPos(const QWidget* widget) {
  // Qt counts a child's position from the group box's outer corner, so the frame and caption are
  // taken off here. Label3, expected at (11, 24), must therefore really stand at (13, 40).
  // GroupBox1 itself has the form as parent and is not shifted.
  const QPoint origin = qobject_cast<QGroupBox*>(widget->parentWidget()) ? QPoint(2, 16) : QPoint();
  return widget->pos() - origin;
}

}  // namespace

TEST_F(LayoutTest, WindowCaptionPositionAndClientSize) {
  EXPECT_EQ(form->windowTitle(), "Set Ellipsoid");
  EXPECT_EQ(form->pos(), QPoint(0, 189));
  EXPECT_EQ(form->size(), QSize(549, 280));
  // The tab order test relies on this starting point: its first Tab leaves from the name box.
  EXPECT_EQ(QApplication::focusWidget(), form->dbcboEllipsoidName);
  EXPECT_EQ(form->dbcboEllipsoidName->parentWidget(), form);
}

TEST_F(LayoutTest, EveryControlWithItsParentGeometryAndCaption) {
  // Positions are in client coordinates of the `parent` column. An empty caption marks a control
  // that is neither label, button nor group box, and it is not compared.
  const struct {
    QWidget* widget;
    QWidget* parent;
    QRect geometry;
    QString caption;
  } cases[] = {
      {form->Label2, form, {24, 11, 75, 14}, "Ellipsoid Name: "},
      {form->Label1, form, {24, 54, 73, 14}, "Ellipsoid Code :"},
      {form->GroupBox1, form, {24, 93, 284, 128}, "Ellipsoid Parameters"},
      {form->Label3, form->GroupBox1, {11, 24, 86, 14}, "Semi Major Axis : "},
      {form->Label4, form->GroupBox1, {11, 63, 84, 14}, "Flattening (1/f) : "},
      {form->dbtxtSemiMajorAxis, form->GroupBox1, {142, 21, 116, 21}, ""},
      {form->dbtxtFlattening, form->GroupBox1, {142, 58, 114, 21}, ""},
      {form->cmdOK, form, {352, 237, 88, 29}, "OK"},
      {form->cmdCancel, form, {451, 237, 85, 29}, "Cancel"},
      {form->cmdNew, form, {32, 237, 83, 29}, "New..."},
      {form->cmdDelete, form, {128, 237, 101, 29}, "Delete..."},
      {form->dbcboEllipsoidName, form, {144, 8, 313, 21}, ""},
      {form->dbtxtEllipsoidCode, form, {144, 48, 51, 21}, ""},
      {form->DBNavigator1, form, {468, 5, 72, 30}, ""},
      {form->cmdApply, form, {240, 237, 101, 29}, "Apply"},
  };
  for (const auto& c : cases) {
    const std::string name = c.widget->objectName().toStdString();
    EXPECT_EQ(c.widget->parentWidget(), c.parent) << name;
    EXPECT_EQ(ClientPos(c.widget), c.geometry.topLeft()) << name;
    EXPECT_TRUE(c.widget->isVisible()) << name;
    EXPECT_TRUE(c.widget->isEnabled()) << name;
    // The kind of widget decides what is compared: labels may grow beyond the listed size, buttons
    // must match it exactly, and a group box is checked for its title only.
    if (auto* label = qobject_cast<QLabel*>(c.widget)) {
      EXPECT_EQ(label->text(), c.caption) << name;
      // Labels size themselves to their captions; they keep at least the
      // layout's size and show the whole caption.
      EXPECT_GE(label->width(), c.geometry.width()) << name;
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
    } else if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
      EXPECT_EQ(button->text(), c.caption) << name;
      EXPECT_EQ(button->size(), c.geometry.size()) << name;
      // The caption must leave more than 8 pixels free: cmdNew is 83 wide, so "New..." has to take
      // less than 75.
      EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width())
          << name;
      EXPECT_FALSE(button->isDefault()) << name;
    } else if (auto* box = qobject_cast<QGroupBox*>(c.widget)) {
      EXPECT_EQ(box->title(), c.caption);
      EXPECT_LT(box->fontMetrics().horizontalAdvance(box->title()), box->width());
    } else {
      // The edits, the name box and the navigator end up here, where only the exact size matters.
      EXPECT_EQ(c.widget->size(), c.geometry.size()) << name;
    }
  }
}

TEST_F(LayoutTest, NoLabelOverlapsTheControlItCaptions) {
  // `right()` is the last pixel column inside the label, so a label may touch its control but not
  // cover it. At its minimum width Label2 spans 24 to 98, well before the box at 144. Each pair
  // shares a parent, so raw coordinates can be compared without `ClientPos`.
  EXPECT_LT(form->Label2->geometry().right(), form->dbcboEllipsoidName->x());
  EXPECT_LT(form->Label1->geometry().right(), form->dbtxtEllipsoidCode->x());
  EXPECT_LT(form->Label3->geometry().right(), form->dbtxtSemiMajorAxis->x());
  EXPECT_LT(form->Label4->geometry().right(), form->dbtxtFlattening->x());
}

TEST_F(LayoutTest, TypedTextFitsTheEdits) {
  // One edit's font metrics serve for all three edits, which holds only while they share a font.
  const QFontMetrics metrics = form->dbtxtSemiMajorAxis->fontMetrics();
  // The 6 pixels are kept free of text: of the 116 pixel width, the sample number must take less
  // than 110.
  EXPECT_LT(metrics.horizontalAdvance("6378137.123456"), form->dbtxtSemiMajorAxis->width() - 6);
  EXPECT_LT(metrics.horizontalAdvance("298.257223563"), form->dbtxtFlattening->width() - 6);
  EXPECT_LT(metrics.horizontalAdvance("EPSG:70"), form->dbtxtEllipsoidCode->width());
  EXPECT_LE(metrics.height(), form->dbtxtEllipsoidCode->height() - 4);
}

TEST_F(LayoutTest, ControlSettings) {
  EXPECT_EQ(form->dbtxtEllipsoidCode->MaxLength(), 8);
  // Zero does not keep text out: the lookup tests type 298.257223563 into the flattening edit and
  // read it back.
  EXPECT_EQ(form->dbtxtSemiMajorAxis->MaxLength(), 0);
  EXPECT_EQ(form->dbtxtFlattening->MaxLength(), 0);
  EXPECT_TRUE(form->dbcboEllipsoidName->isEditable());
  EXPECT_TRUE(form->dbcboEllipsoidName->AutoDropDown());
  EXPECT_EQ(form->dbcboEllipsoidName->count(), 0);
  EXPECT_EQ(form->dbcboEllipsoidName->Color(), "clBtnFace");
  for (QWidget* edit : std::initializer_list<QWidget*>{
           form->dbtxtEllipsoidCode, form->dbtxtSemiMajorAxis, form->dbtxtFlattening}) {
    // The cast is unchecked, so only TDBEdit widgets may be added to the list above.
    EXPECT_FALSE(static_cast<TDBEdit*>(edit)->ReadOnly());
  }
  // A missing property would read as 0, so these lines also prove that it is set.
  EXPECT_EQ(form->cmdOK->property("ModalResult").toInt(), 1);
  EXPECT_EQ(form->cmdCancel->property("ModalResult").toInt(), 2);
}

TEST_F(LayoutTest, NavigatorShowsPriorAndNextFillingItsClientArea) {
  TDBNavigator* navigator = form->DBNavigator1;
  // The navigator is 72 by 30, so its frame takes 4 pixels from each dimension.
  EXPECT_EQ(navigator->contentsRect().size(), QSize(68, 26));
  QToolButton* prior = navigator->Button(nbPrior);
  QToolButton* next = navigator->Button(nbNext);
  EXPECT_EQ(navigator->VisibleButtons(), "nbPrior,nbNext");
  EXPECT_EQ(prior->toolTip(), "Prior (Alt+Left)");
  EXPECT_EQ(next->toolTip(), "Next (Alt+Right)");
  // `united` gives the smallest rectangle around both buttons, so equality means that together
  // they reach all four edges of the client area.
  EXPECT_EQ(prior->geometry().united(next->geometry()), navigator->contentsRect());
  EXPECT_LT(prior->x(), next->x());
  EXPECT_EQ(prior->iconSize(), QSize(16, 16));
  EXPECT_FALSE(prior->icon().isNull());
  EXPECT_EQ(prior->focusPolicy(), Qt::NoFocus);
  // Hidden buttons must exist too: the lookup tests fetch and click nbLast, which is not shown
  // here.
  for (int kind = 0; kind < kNavButtonCount; ++kind) {
    EXPECT_NE(navigator->Button(static_cast<TDBNavButtonType>(kind)), nullptr);
    EXPECT_EQ(navigator->Button(static_cast<TDBNavButtonType>(kind))->isVisible(),
              kind == nbPrior || kind == nbNext);
  }
}

TEST_F(LayoutTest, TabVisitsTheControlsInOrderAndPassesOverDisabledButtons) {
  // The name box comes last because focus starts there, so nine Tabs close the circle. The
  // navigator's arrows take no focus and are absent.
  const std::vector<QWidget*> order = {form->dbtxtEllipsoidCode,
                                       form->cmdApply,
                                       form->dbtxtSemiMajorAxis,
                                       form->dbtxtFlattening,
                                       form->cmdOK,
                                       form->cmdCancel,
                                       form->cmdNew,
                                       form->cmdDelete,
                                       form->dbcboEllipsoidName};
  for (QWidget* expected : order) {
    // The key goes to whichever widget has the focus now, so one wrong stop also shifts the checks
    // after it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }
  // Focus is back on the name box. The first Tab reaches the code edit, and the second must pass
  // over Apply to the semi-major axis.
  form->cmdApply->setEnabled(false);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->dbtxtSemiMajorAxis);
}

TEST_F(LayoutTest, TheWindowShowsTheApplicationIcon) {
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), 4);
  // A widget without an icon of its own returns the application's, so either source satisfies
  // this.
  EXPECT_FALSE(form->windowIcon().isNull());
}

TEST_F(LayoutTest, ScreenReadersAnnounceEveryControlByItsLabel) {
  // The names are the captions without their colons and trailing blanks: Label2 shows "Ellipsoid
  // Name: " but "Ellipsoid Name" is announced.
  const struct {
    QWidget* widget;
    QString name;
  } cases[] = {
      {form->dbcboEllipsoidName, "Ellipsoid Name"},
      {form->dbtxtEllipsoidCode, "Ellipsoid Code"},
      {form->dbtxtSemiMajorAxis, "Semi Major Axis"},
      {form->dbtxtFlattening, "Flattening (1/f)"},
      {form->DBNavigator1->Button(nbPrior), "Prior"},
      {form->DBNavigator1->Button(nbNext), "Next"},
      {form->cmdApply, "Apply"},
      {form->cmdDelete, "Delete..."},
  };
  for (const auto& c : cases) {
    // Qt's accessibility cache owns the interface, so it is not deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(c.widget->accessibleName(), c.name);
    // On Linux an editable combo box announces its text as its name and its
    // label through the buddy relation.
    if (!qobject_cast<QComboBox*>(c.widget)) {
      EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
    }
    // Only boxes that take text must carry a description; the buttons are not asked for one.
    if (qobject_cast<QLineEdit*>(c.widget) || qobject_cast<QComboBox*>(c.widget)) {
      EXPECT_FALSE(accessible->text(QAccessible::Description).isEmpty());
    }
  }
  EXPECT_EQ(form->Label2->buddy(), form->dbcboEllipsoidName);
  EXPECT_EQ(form->Label3->buddy(), form->dbtxtSemiMajorAxis);
}

TEST_F(LayoutTest, TheArrowsFollowTheButtonTextColourOfThePalette) {
  QPalette dark = form->palette();
  dark.setColor(QPalette::ButtonText, Qt::white);
  form->DBNavigator1->setPalette(dark);
  // The icon is fetched again after the palette change, with no event loop run between, so the new
  // colour must already be in effect when the icon is asked for.
  const QImage arrow = form->DBNavigator1->Button(nbNext)->icon().pixmap(QSize(16, 16)).toImage();
  // Pixel (8, 8) lies at the middle of the 16 by 16 image, inside the arrow. The comparison
  // includes alpha, so it must be fully opaque white.
  EXPECT_EQ(arrow.pixelColor(8, 8), QColor(Qt::white));
}
