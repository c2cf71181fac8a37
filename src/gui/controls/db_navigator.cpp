/*
 * Builds one row of tool buttons that move through and change a linked record set. The constructor
 * creates a button for each kind, hidden and disabled; setVisibleButtons then picks the ones that
 * show, and LayoutButtons divides the width among them. A click runs BtnClick under RunGuarded,
 * while the record set's events arrive through DataEvent and make UpdateButtons recompute what is
 * enabled. Hints take a separate path: the event filter on the buttons starts and stops one shared
 * timer, which shows the hint of the button entered last.
 */
#include "gui/controls/db_navigator.h"

#include <QEnterEvent>
#include <QEvent>
#include <QPainter>
#include <QPolygonF>
#include <QShortcut>
#include <QStringList>
#include <QToolButton>
#include <QToolTip>

#include "gui/controls/accessibility.h"
#include "gui/controls/application_link.h"
#include "lib/data/sql_query.h"

namespace {

// Indexed by TDBNavButtonType, as is kHints, so both must keep the enum's order. These strings are
// also the buttons' object names and the words VisibleButtons reads and writes.
constexpr const char* kKindNames[kNavButtonCount] = {"nbFirst",  "nbPrior",  "nbNext", "nbLast",
                                                     "nbInsert", "nbDelete", "nbEdit", "nbPost",
                                                     "nbCancel", "nbRefresh"};
constexpr const char* kHints[kNavButtonCount] = {"First",  "Prior", "Next", "Last",   "Insert",
                                                 "Delete", "Edit",  "Post", "Cancel", "Refresh"};

// The keys that click Prior and Next from anywhere in the window.
const QKeySequence kPriorKeys(Qt::ALT | Qt::Key_Left);
const QKeySequence kNextKeys(Qt::ALT | Qt::Key_Right);

// A hint appears this long after the mouse enters a button and hides this
// long after it appeared, whatever the style's own tooltip delays.
constexpr int kHintPauseMs = 500;
constexpr int kHintHideMs = 2500;

// A 16 x 16 arrow in `color`: a filled triangle pointing left or right, drawn
// at 1x, 2x and 3x so that it stays sharp on scaled screens.
QIcon ArrowIcon(bool pointsLeft, const QColor& color) {
  QIcon icon;
  for (int scale = 1; scale <= 3; ++scale) {
    QPixmap pixmap(16 * scale, 16 * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Lets one set of 16-unit coordinates serve each size: at scale 2 the tip (4, 8) lands on (8,
    // 16) of the 32 x 32 pixmap.
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QPolygonF left({QPointF(4, 8), QPointF(11, 2), QPointF(11, 14)});
    const QPolygonF right({QPointF(12, 8), QPointF(5, 2), QPointF(5, 14)});
    painter.drawPolygon(pointsLeft ? left : right);
    // Painting has to end before the pixmap is copied into the icon, as a pixmap should not be
    // copied while a painter is active on it.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QFrame(parent) {
  InstallAccessibleInterfaces();
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  setFocusPolicy(Qt::NoFocus);
  for (int kind = 0; kind < kNavButtonCount; ++kind) {
    auto* button = new QToolButton(this);
    button->setObjectName(kKindNames[kind]);
    button->setToolTip(kHints[kind]);
    button->setAccessibleName(kHints[kind]);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    button->setIconSize(QSize(16, 16));
    // Stays disabled until a data event reaches UpdateButtons, so a navigator without a record set
    // offers nothing to click.
    button->setEnabled(false);
    button->setVisible(false);
    button->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, [this, kind] {
      RunGuarded([this, kind] { BtnClick(static_cast<TDBNavButtonType>(kind)); });
    });
    buttons_[kind] = button;
  }
  // Both calls read buttons_ and replace the plain hint set in the loop, so they have to come
  // after it.
  GiveKeys(nbPrior, kPriorKeys, "Moves to the prior record");
  GiveKeys(nbNext, kNextKeys, "Moves to the next record");
  hintTimer_.setSingleShot(true);
  hintTimer_.setTimerType(Qt::PreciseTimer);
  hintTimer_.setInterval(kHintPauseMs);
  connect(&hintTimer_, &QTimer::timeout, this, [this] {
    if (hintButton_ != nullptr)
      QToolTip::showText(hintPos_, hintButton_->toolTip(), hintButton_, QRect(), kHintHideMs);
  });
  PaintArrows();
  setVisibleButtons("nbPrior,nbNext");
}

void TDBNavigator::GiveKeys(TDBNavButtonType kind, const QKeySequence& keys,
                            const QString& description) {
  QToolButton* button = buttons_[kind];
  const QString keyText = keys.toString(QKeySequence::NativeText);
  // Gives, for example, "Prior (Alt+Left)" where the platform spells the keys that way.
  button->setToolTip(QString("%1 (%2)").arg(kHints[kind], keyText));
  button->setAccessibleDescription(QString("%1 (%2)").arg(description, keyText));
  // Owned by the button, the shortcut is live only while the button is
  // visible and enabled; a disabled arrow's key does nothing.
  new QShortcut(keys, button, button, &QToolButton::click, Qt::WindowShortcut);
}

bool TDBNavigator::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QToolButton*>(watched);
  if (button == nullptr) return QFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Enter:
      // A QPointer turns null when its button is destroyed, which is why the timer's handler tests
      // it before use.
      hintButton_ = button;
      hintPos_ = static_cast<QEnterEvent*>(event)->globalPosition().toPoint();
      // Starting a running timer restarts it: moving on to a second button within the pause drops
      // the first hint and waits the full pause again.
      hintTimer_.start();
      break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
      // Cancels a hint still pending. After a press, none is scheduled until the mouse enters a
      // button again.
      hintTimer_.stop();
      break;
    case QEvent::ToolTip:
      return true;  // the style's own delay; the hint timer shows the hint
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

void TDBNavigator::PaintArrows() {
  const QColor color = palette().color(QPalette::ButtonText);
  buttons_[nbPrior]->setIcon(ArrowIcon(true, color));
  buttons_[nbNext]->setIcon(ArrowIcon(false, color));
}

void TDBNavigator::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // The arrows are pixmaps with the colour already drawn in, so a new palette shows only once they
  // are redrawn.
  if (event->type() == QEvent::PaletteChange) PaintArrows();
}

QString TDBNavigator::VisibleButtons() const {
  QStringList kinds;
  for (int kind = 0; kind < kNavButtonCount; ++kind) {
    // isHidden reports the button's own flag, whereas isVisible would be false for each button
    // until the navigator's window is shown.
    if (!buttons_[kind]->isHidden()) kinds << kKindNames[kind];
  }
  return kinds.join(',');
}

void TDBNavigator::setVisibleButtons(const QString& kinds) {
  const QStringList names = kinds.split(',', Qt::SkipEmptyParts);
  // Names must match exactly, including case; a name that belongs to no kind has no effect. Kind
  // order decides the layout, so "nbNext,nbPrior" still shows Prior first.
  for (int kind = 0; kind < kNavButtonCount; ++kind)
    buttons_[kind]->setHidden(!names.contains(kKindNames[kind]));
  LayoutButtons();
}

void TDBNavigator::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  LayoutButtons();
}

void TDBNavigator::LayoutButtons() {
  std::vector<QToolButton*> shown;
  for (QToolButton* button : buttons_) {
    if (!button->isHidden()) shown.push_back(button);
  }
  // Also keeps `count` below from being a zero divisor.
  if (shown.empty()) return;
  const QRect area = contentsRect();
  const int count = static_cast<int>(shown.size());
  for (int i = 0; i < count; ++i) {
    // Each edge is computed from the whole width, so one button's right edge is the next one's
    // left and rounding leaves no gap. A width of 100 with three buttons has edges 0, 33, 66 and
    // 100, giving widths of 33, 33 and 34.
    const int left = area.left() + area.width() * i / count;
    const int right = area.left() + area.width() * (i + 1) / count;
    shown[i]->setGeometry(left, area.top(), right - left, area.height());
  }
}

void TDBNavigator::BtnClick(TDBNavButtonType kind) {
  // Guards the dereference of DataSet() below, since callers may reach this without a click on an
  // enabled button.
  if (!Active()) return;
  TSQLQuery& dataSet = *DataSet();
  switch (kind) {
    case nbFirst:
      dataSet.First();
      break;
    case nbPrior:
      dataSet.Prior();
      break;
    case nbNext:
      dataSet.Next();
      break;
    case nbLast:
      dataSet.Last();
      break;
    case nbInsert:
      dataSet.Insert();
      break;
    case nbDelete:
      dataSet.Delete();
      break;
    case nbEdit:
      dataSet.Edit();
      break;
    case nbPost:
      dataSet.Post();
      break;
    case nbCancel:
      dataSet.Cancel();
      break;
    case nbRefresh:
      // Comes before Close so that an exception thrown here leaves the record set open.
      dataSet.CheckBrowseMode();
      dataSet.Close();
      dataSet.Open();
      break;
  }
}

void TDBNavigator::DataEvent(TDataEvent event, TField*) {
  if (event != TDataEvent::UpdateRecord) UpdateButtons();
}

void TDBNavigator::UpdateButtons() {
  const bool active = Active();
  // Null when inactive; each use below sits behind `active &&`, which has to stay first in its
  // condition.
  const TSQLQuery* dataSet = active ? DataSet() : nullptr;
  const bool bof = active && dataSet->Bof();
  const bool eof = active && dataSet->Eof();
  // Implies `active`, so Post and Cancel need no further test.
  const bool editing = active && (dataSet->State() == TDataSetState::dsEdit ||
                                  dataSet->State() == TDataSetState::dsInsert);
  buttons_[nbFirst]->setEnabled(active && !bof);
  buttons_[nbPrior]->setEnabled(active && !bof);
  buttons_[nbNext]->setEnabled(active && !eof);
  buttons_[nbLast]->setEnabled(active && !eof);
  buttons_[nbInsert]->setEnabled(active && dataSet->CanModify());
  // Unlike Insert, this needs a row to act on: an empty record set that can be modified enables
  // Insert but not Delete.
  buttons_[nbDelete]->setEnabled(active && dataSet->CanModify() && !dataSet->IsEmpty());
  buttons_[nbEdit]->setEnabled(active && dataSet->CanModify() && !editing);
  buttons_[nbPost]->setEnabled(editing);
  buttons_[nbCancel]->setEnabled(editing);
  buttons_[nbRefresh]->setEnabled(active);
}
