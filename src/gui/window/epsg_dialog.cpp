/*
 * Offers a list of EPSG ellipsoids, hides the rows that do not fit the typed text, and hands one
 * entry back to the caller. The constructor builds every row once and stores in it the entry's
 * index in the list; Narrow and accept go back through that index to the full record. Each change
 * of the text runs Narrow, which also keeps the current row on a visible one, since accept takes
 * whatever row is current. The list belongs to the caller and must outlive both the dialog and the
 * pointer Taken returns.
 */
#include "gui/window/epsg_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/controls/message_dlg.h"
#include "lib/figures/ellipsoid_figures.h"
#include "lib/figures/shortest_number.h"
#include "lib/rules/ellipsoid_rules.h"

namespace {

// The order must match the header labels and the strings each row is built from in the
// constructor.
enum TColumn { kCode, kName, kSemiMajorAxis, kInverseFlattening, kInTable, kRefused };

// A name as search compares it: case folded, without blanks, hyphens,
// underscores and dots, so that "PZ 90" finds "PZ-90" and "wgs72" "WGS 72".
QString Folded(const QString& text) {
  QString folded;
  for (const QChar c : text.toCaseFolded()) {
    if (!c.isSpace() && c != '-' && c != '_' && c != '.') folded += c;
  }
  return folded;
}

// Every name of the ellipsoid search looks in, folded, one a line: EPSG's,
// its aliases and PROJ's own names of the same figure.
QString Searchable(const TEpsgEllipsoid& ellipsoid) {
  QStringList names{Folded(QString::fromStdString(ellipsoid.name))};
  for (const auto* list : {&ellipsoid.aliases, &ellipsoid.projNames}) {
    for (const std::string& name : *list) names << Folded(QString::fromStdString(name));
  }
  // Folded drops all white space, so a search text never holds a line break and cannot match
  // across two names: "bc" does not find "ab" followed by "cd".
  return names.join('\n');
}

bool Matches(const TEpsgEllipsoid& ellipsoid, const QString& text) {
  const QString folded = Folded(text);
  // The code is compared whole and unfolded, so "703" does not find 7030 by its code. A text of
  // nothing but blanks, hyphens, underscores or dots folds to nothing and matches every entry.
  return folded.isEmpty() || QString::fromStdString(ellipsoid.code) == text ||
         Searchable(ellipsoid).contains(folded);
}

// Why New would refuse the ellipsoid's numbers; empty when it takes them. A
// sphere (no 1/f to take) is refused before any bound is tested.
QString Refusal(const TEpsgEllipsoid& ellipsoid, const std::optional<double>& inverseFlattening) {
  if (!inverseFlattening) return kEpsgRefusedSphere;
  switch (CheckNewEllipsoid({true, ellipsoid.semiMajorAxis}, {true, *inverseFlattening})) {
    case TEllipsoidCheck::SemiMajorAxisRefused:
      return kEpsgRefusedSemiMajorAxis;
    case TEllipsoidCheck::FlatteningRefused:
      return kEpsgRefusedFlattening;
    case TEllipsoidCheck::Accepted:
      break;
  }
  // Reached for accepted numbers; the empty text leaves the last column blank.
  return {};
}

}  // namespace

std::optional<double> InverseFlatteningTaken(const TEpsgEllipsoid& ellipsoid) {
  // Tested before the axes are used, because a / (a − b) has no finite value when they are equal.
  if (ellipsoid.IsSphere()) return std::nullopt;
  // For example, a 6378206.4 and b 6356583.8 give 6378206.4 / 21622.6, about 294.9787.
  if (ellipsoid.semiMinorAxisGiven)
    return InverseFlatteningFromAxes(ellipsoid.semiMajorAxis, ellipsoid.semiMinorAxis);
  // Zero is no usable 1/f, so it counts as having none, and accept then refuses the entry as it
  // does a sphere.
  if (ellipsoid.inverseFlattening == 0) return std::nullopt;
  return ellipsoid.inverseFlattening;
}

// The table's names are copied into the rows, so that map is needed only during construction,
// unlike the list, which is kept by reference.
TEpsgDialog::TEpsgDialog(QWidget* parent, const TEpsgList& list,
                         const std::map<std::string, std::string>& namesInTable)
    : QDialog(parent),
      ellipsoids_(list),
      filter_(new QLineEdit(this)),
      list_(new QTreeWidget(this)) {
  setObjectName("EpsgDialog");
  setWindowTitle(kEpsgCaption);
  setModal(true);
  auto* prompt = new QLabel(kEpsgPrompt, this);
  prompt->setBuddy(filter_);
  filter_->setObjectName("EpsgFilter");
  filter_->setAccessibleName(kEpsgPrompt);
  filter_->installEventFilter(this);

  list_->setObjectName("EpsgList");
  list_->setAccessibleName("EPSG ellipsoids");
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setHeaderLabels({"Code", "Name", "a (m)", "1/f", "In the table as", "New refuses"});
  for (size_t i = 0; i < list.ellipsoids.size(); ++i) {
    const TEpsgEllipsoid& ellipsoid = list.ellipsoids[i];
    const std::optional<double> inverseFlattening = InverseFlatteningTaken(ellipsoid);
    // A code found with an empty name looks the same in the list as a code that is not in the
    // table: both leave the cell blank.
    const auto inTable = namesInTable.find(ellipsoid.code);
    auto* row = new QTreeWidgetItem(
        list_, {QString::fromStdString(ellipsoid.code), QString::fromStdString(ellipsoid.name),
                QString::fromStdString(ShortestText(ellipsoid.semiMajorAxis)),
                inverseFlattening ? QString::fromStdString(ShortestText(*inverseFlattening))
                                  : QString("sphere"),
                inTable != namesInTable.end() ? QString::fromStdString(inTable->second) : QString(),
                Refusal(ellipsoid, inverseFlattening)});
    // The index travels with the row, so finding the record does not depend on where the row
    // stands in the tree.
    row->setData(kCode, Qt::UserRole, static_cast<qulonglong>(i));
    QStringList otherNames;
    for (const auto* list : {&ellipsoid.aliases, &ellipsoid.projNames}) {
      for (const std::string& name : *list) otherNames << QString::fromStdString(name);
    }
    if (!otherNames.isEmpty()) row->setToolTip(kName, "Also: " + otherNames.join(", "));
  }
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(filter_, &QLineEdit::textChanged, this, &TEpsgDialog::Narrow);

  auto* source = new QLabel(
      QString("EPSG dataset %1 in PROJ's database. A code already in the table shows the name it "
              "has there; an entry whose numbers New refuses says why. Search also finds PROJ's "
              "own names of the same figure (intl, krass, GRS67).")
          .arg(list.datasetVersion.empty() ? QString("(version not named)")
                                           : QString::fromStdString(list.datasetVersion)),
      this);
  source->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("&New Entry");
  // accept is virtual, so this connection reaches the override below with its checks, not
  // QDialog's own version.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(filter_);
  layout->addWidget(list_, 1);
  layout->addWidget(source);
  layout->addWidget(buttons);
  // The box starts empty and has sent no change signal, so this first call is what makes a row
  // current and lets Enter work at once.
  Narrow({});
  resize(760, 480);
}

void TEpsgDialog::Narrow(const QString& typed) {
  // Blanks around the text would make the exact comparison with a code fail.
  const QString text = typed.trimmed();
  QTreeWidgetItem* first = nullptr;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = list_->topLevelItem(i);
    const auto index = row->data(kCode, Qt::UserRole).toULongLong();
    const bool shown = Matches(ellipsoids_.ellipsoids[index], text);
    row->setHidden(!shown);
    if (shown && first == nullptr) first = row;
  }
  QTreeWidgetItem* current = list_->currentItem();
  // A current row that is still visible is kept, so typing on does not undo a choice made with the
  // arrow keys. With no match, first is null and no row becomes current.
  if (current == nullptr || current->isHidden()) list_->setCurrentItem(first);
  if (first == nullptr) list_->clearSelection();
}

void TEpsgDialog::accept() {
  QTreeWidgetItem* row = list_->currentItem();
  // Returning without calling QDialog::accept keeps the dialog open, here with the focus back in
  // the box for another text.
  if (row == nullptr || row->isHidden()) {
    MessageDlg(kEpsgCaption, EpsgNoMatchText(filter_->text().trimmed()), mtInformation,
               MsgDlgSet({mbOK}), 0);
    filter_->setFocus();
    return;
  }
  const TEpsgEllipsoid& ellipsoid =
      ellipsoids_.ellipsoids[row->data(kCode, Qt::UserRole).toULongLong()];
  // Only a missing 1/f stops an entry here. One whose last column names a bound on a or 1/f is
  // still taken.
  if (!InverseFlatteningTaken(ellipsoid)) {
    MessageDlg(kEpsgCaption,
               EpsgSphereText(QString::fromStdString(ellipsoid.name),
                              QString::fromStdString(ellipsoid.code)),
               mtInformation, MsgDlgSet({mbOK}), 0);
    return;
  }
  // Set before the base call, which ends the dialog and signals acceptance, so that whoever reacts
  // to it already finds the entry through Taken.
  taken_ = &ellipsoid;
  QDialog::accept();
}

bool TEpsgDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Left, Right, Home and End are not in this set and go on editing the text.
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
        key == Qt::Key_PageDown) {
      // sendEvent delivers before it returns, so an event on the stack is enough. The modifiers go
      // along with the key.
      QKeyEvent copy(QEvent::KeyPress, key, static_cast<QKeyEvent*>(event)->modifiers());
      QCoreApplication::sendEvent(list_, &copy);
      // True ends the handling here, so the box does not act on the same key as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
